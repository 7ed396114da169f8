// The Directories tab of the Project Settings dialog: the include directories (a Java project's
// class path), the library directories, the compiler's and the target's output directories, the
// source browser's exclude directories and its search path. Before the dialog may close the page
// checks that the directories exist (relative ones against the project directory) and offers to
// create a missing output directory.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "concierge.h"
#include "projpage.h"
#include "projset.h"
#include "roster.h"
#include "roster_parser.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {
namespace directories_page {

constexpr int kInclude = 251, kLibrary = 252, kCompilerOut = 253, kTargetOut = 254, kExclude = 256, kSearch = 257,
              kIncludeLabel = 280, kCompute = 281, kLibraryLabel = 278, kTargetLabel = 279, kExcludeLabel = 289;

// The fields with an edit of the page, in the order they are stored, with the typing limits and
// the change flag each reports.
struct Field {
  int id, offset, limit;
  unsigned flag;
};
constexpr Field kFields[] = {
    {kInclude, varopt::kIncludeDirs, 1023, 0x20000},    {kLibrary, varopt::kLibraryDirs, 1023, 0x40000},
    {kCompilerOut, varopt::kOutputDir, 259, 0x80000},   {kTargetOut, varopt::kTargetDir, 259, 0x100000},
    {kExclude, varopt::kParserText, 1023, 0x200000},
};

std::string g_browserSearchPath;  // the source browser's search path as last taken over
std::string g_editedSearchPath;   // the text of the search path's edit
int g_failedControl = 0;          // the control of the check that failed last
bool g_searchChanged = false;     // a changed search path was reported in this visit

bool Java() { return ptype::IsJava(EditedOpt().targetType); }
bool Limited() { return roster::IsLimitedEdition(); }

// Without the Compute button beside it the include field takes the row the button leaves free:
// as wide as the library field below it, like every other field of the page.
void WidenToLibraryField(HWND page) {
  HWND include = GetDlgItem(page, kInclude), library = GetDlgItem(page, kLibrary);
  RECT in{}, lib{};
  if (!include || !library || !GetWindowRect(include, &in) || !GetWindowRect(library, &lib)) return;
  SetWindowPos(include, nullptr, 0, 0, lib.right - lib.left, in.bottom - in.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Fill(HWND page) {
  tagALL_VAROPT& v = EditedVarOpt();
  SendDlgItemMessageA(page, kInclude, EM_LIMITTEXT, 1024, 0);
  if (Java()) {
    SetDlgItemTextA(page, kIncludeLabel, "Cl&ass Path:");
    std::string classPath = v.Text(varopt::kIncludeDirs);
    if (classPath.empty()) {
      char value[1100] = "";
      const DWORD n = GetEnvironmentVariableA("CLASSPATH", value, sizeof value);
      if (n > 0 && n < sizeof value) classPath = value;
    }
    SetDlgItemTextA(page, kInclude, classPath.c_str());
  } else {
    ShowWindow(GetDlgItem(page, kCompute), SW_HIDE);
    WidenToLibraryField(page);
    SetDlgItemTextA(page, kInclude, v.Text(varopt::kIncludeDirs));
  }
  for (const Field& f : kFields) {
    if (f.id == kInclude) continue;
    if (f.id == kExclude && Limited()) {
      Enable(page, kExclude, false);
      Enable(page, kExcludeLabel, false);
      continue;
    }
    SendDlgItemMessageA(page, f.id, EM_LIMITTEXT, static_cast<WPARAM>(f.limit), 0);
    SetDlgItemTextA(page, f.id, v.Text(f.offset));
  }
  const char* search = PilvoGetSearchPath();
  g_browserSearchPath = search ? search : "";
  g_editedSearchPath = g_browserSearchPath;
  SetDlgItemTextA(page, kSearch, g_editedSearchPath.c_str());
  if (Java())
    for (int id : {kLibraryLabel, kLibrary, kTargetLabel, kTargetOut}) Enable(page, id, false);
  if (g_failedControl) SetFocus(GetDlgItem(page, g_failedControl));
}

// Only the fields with an edit are stored: a list without a control keeps what it holds.
void Store(HWND page) {
  tagALL_VAROPT& v = EditedVarOpt();
  for (const Field& f : kFields) {
    if (f.id == kExclude && Limited()) continue;
    v.SetText(f.offset, ItemText(page, f.id, f.limit).c_str());
  }
  std::string search;
  const int n = GetWindowTextLengthA(GetDlgItem(page, kSearch));
  search.resize(static_cast<size_t>(n > 0 ? n : 0) + 1);
  GetDlgItemTextA(page, kSearch, search.data(), static_cast<int>(search.size()));
  search.resize(std::strlen(search.c_str()));
  g_editedSearchPath = search;
}

bool QueryEnd(HWND page) {
  CHDRIVEANDDIR(GETPROJECTDIRECTORY());
  tagALL_VAROPT& v = EditedVarOpt();
  HWND owner = page ? page : S().mainWindow;
  auto fail = [](int id) {
    g_failedControl = id;
    return false;
  };
  if (!CheckDirectoryList(owner, v.Text(varopt::kIncludeDirs))) return fail(kInclude);
  if (!CheckDirectoryList(owner, v.Text(varopt::kLibraryDirs))) return fail(kLibrary);
  for (const Field& f : {kFields[2], kFields[3]}) {
    char path[MAX_PATH + 2];
    lstrcpynA(path, v.Text(f.offset), sizeof path);
    if (!CheckDirectoryEx(owner, path, 0) && !AskCreateDirectory(owner, v.Text(f.offset))) return fail(f.id);
  }
  UPDATEPILVOINCLUDES();
  const bool excludeOk = CheckDirectoryList(owner, v.Text(varopt::kParserText)) != 0;
  UPDATEPILVOINCLUDES();
  if (!excludeOk) return fail(kExclude);
  return true;
}

LRESULT Changes() {
  if (!HaveWorkingSets()) return 0;
  LRESULT flags = 0;
  for (const Field& f : kFields)
    if (lstrcmpiA(EditedVarOpt().Text(f.offset), OriginalSet().var.Text(f.offset)) != 0) flags |= f.flag;
  // The changed path is taken over when reported: asked again, the page reports it no more.
  if (g_editedSearchPath != g_browserSearchPath) {
    flags |= 0x8000000;
    g_browserSearchPath = g_editedSearchPath;
    g_searchChanged = true;
  }
  return flags;
}

// The end's flags: a search path taken over by an earlier question is still handed on.
LRESULT EndFlags() {
  LRESULT flags = Changes();
  if (g_searchChanged) flags |= 0x8000000;
  g_searchChanged = false;
  return flags;
}

void Compute(HWND page) {
  HCURSOR was = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  char classPath[1026] = "";
  GetDlgItemTextA(page, kInclude, classPath, 1024);
  MaintainProjectPackageInfo(classPath, 1024);
  EditedVarOpt().SetText(varopt::kIncludeDirs, classPath);
  SetDlgItemTextA(page, kInclude, classPath);
  SetCursor(was);
}

}  // namespace directories_page

const std::string& DirectoriesSearchPath() { return directories_page::g_browserSearchPath; }

}  // namespace svc::projset

namespace dp = svc::projset::directories_page;

int AskCreateDirectory(HWND window, const char* path) {
  char question[400];
  std::snprintf(question, sizeof question, "Create directory: \"%s\"?", path ? path : "");
  if (MessageBoxA(window, question, svc::ProductCaption(), MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL) != IDOK) return 0;
  char was[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof was, was);
  char full[MAX_PATH] = "";
  if (!GetFullPathNameA(path, sizeof full, full, nullptr)) lstrcpynA(full, path, sizeof full);
  const int made = CreateDirectoryPath(full);
  SetCurrentDirectoryA(was);
  if (made) return 1;
  svc::BeginHostModal(window);
  MessageBoxA(window, "Cannot create the directory", "Error", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  svc::EndHostModal(window);
  return 0;
}

INT_PTR CALLBACK DirectorMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  switch (msg) {
    case WM_INITDIALOG:
      if (svc::projset::HaveWorkingSets()) dp::Fill(page);
      else dp::g_searchChanged = false;
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wp) == dp::kCompute && HIWORD(wp) == BN_CLICKED && dp::Java()) dp::Compute(page);
      return TRUE;
    case WM_DESTROY:
      if (svc::projset::HaveWorkingSets() && page) dp::Store(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, dp::Changes());
    case WM_TD_QUERYEND:
      return Answer(page, svc::projset::HaveWorkingSets() && !dp::QueryEnd(page) ? 0 : 1);
    case WM_TD_END: {
      const LRESULT flags = wp == 1 ? dp::EndFlags() : 0;
      dp::g_searchChanged = false;
      if (flags) {
        UPDATECURRENTPROJECT(16);
        QUERYSAVEIDEOPTIONS();
      }
      return Answer(page, flags);
    }
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}
