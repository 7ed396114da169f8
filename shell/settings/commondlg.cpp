// The shell's common-dialog helpers (see commondlg.h).
#include "commondlg.h"

#include <dlgs.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "childwin.h"
#include "workarea.h"

namespace atrium::CommonDlg {
namespace {

// Fills the records for the open-file and colour dialogs, runs the open-file dialog and turns
// error codes into messages from string resources. OpenFileName has Prepare choose filter, flags
// and starting directory by kind, then remembers the directory and filter index for the next call.
// The records point into the module's own buffers, which the next Prepare overwrites, so one file
// dialog must be finished before another is prepared.
constexpr size_t kCdFileChars = 261, kCdTitleChars = 260, kCdFilterBytes = 1025, kCdStringChars = 256;
constexpr int kCdLoadStringFailed = 99, kCdFileMissing = 102;

std::string g_cdPatternDir, g_cdProgramDir, g_cdLastName;
DWORD g_cdLastFilter = 1;
// The filter and the initial directory live while the dialog runs.
char g_cdFilter[kCdFilterBytes];
std::string g_cdInitialDir;
char g_cdTitle[kCdTitleChars];

void CdBox(const std::string& text) {
  MessageBoxA(ChildWin::MainWindow(), text.c_str(), "Error", MB_OK | MB_ICONHAND | MB_TASKMODAL);
}

// Cuts before the last backslash: "C:\A\b.exe" gives "C:\A". A path without a backslash gives an
// empty string.
std::string CdDirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string();
}

bool CdFileExists(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Open-file dialogs hold the environment's other windows disabled, stand centred on the main
// window and, by kind, disable the file name or take the caption "Load".
UINT_PTR CALLBACK CdFileHook(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEA*>(lp);
    const int kind = record ? static_cast<int>(record->lCustData) : 0;
    // Paired with EndModal at WM_DESTROY, which is reached on OK and on cancel alike.
    ChildWin::BeginModal(dlg);
    if (HWND main = ChildWin::MainWindow()) Frame::CenterWindow(main, dlg);
    if (kind == kByPattern) EnableWindow(GetDlgItem(dlg, edt1), FALSE);
    if (kind == kProgram) SetWindowTextA(dlg, "Load");
    return 1;
  }
  if (msg == WM_DESTROY) ChildWin::EndModal();
  return 0;
}

UINT_PTR CALLBACK CdColourHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    if (HWND main = ChildWin::MainWindow()) Frame::CenterWindow(main, dlg);
    return 1;
  }
  return 0;
}

}  // namespace

// Maps the codes onto string ids 1 to 27 without gaps: 1 to 11 become 2 to 12, 0x1001 to 0x100B
// become 13 to 23, and 0x3002 becomes 26. Zero means no message, which also covers code 0, the one
// a cancelled dialog leaves.
int ErrorStringId(DWORD code) {
  if (code == 0xFFFF) return 1;
  if (code >= 1 && code <= 11) return static_cast<int>(code) + 1;
  if (code >= 0x1001 && code <= 0x100B) return static_cast<int>(code - 0x1001) + 13;
  if (code == 0x2001) return 24;
  if (code >= 0x3001 && code <= 0x3003) return static_cast<int>(code - 0x3001) + 25;
  return 0;
}

std::string String(int id) {
  char text[kCdStringChars + 1] = {};
  const int n = LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

void ReportError(DWORD code) {
  const int id = ErrorStringId(code);
  if (id) CdBox(String(id));
}

void Message(int id) {
  if (id < kCdLoadStringFailed || id > 104) return;
  const std::string text = String(id);
  // String 99 reports that a string could not be loaded and may itself fail to load, hence the
  // built-in text.
  CdBox(text.empty() && id == kCdLoadStringFailed ? "LoadString failed!" : text);
}

// Joins the strings of a zero-terminated id list into a common-dialog filter. On failure after the
// argument check, out holds an empty string, which Prepare turns into a null filter.
bool BuildFilter(const int* ids, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  std::string all;
  for (const int* id = ids; id && *id; ++id) {
    const std::string part = String(*id);
    if (part.empty()) {
      Message(kCdLoadStringFailed);
      return false;
    }
    all += part;
  }
  if (all.empty()) return false;
  // Leaves room for the closing NUL: a buffer of 1025 bytes takes at most 1023 characters.
  if (all.size() > size - 2) {
    ReportError(0x1001);
    return false;
  }
  // The last character names the separator.
  const char separator = all.back();
  // All the joined strings must use the same separator, as it is read from the last one alone.
  // With "|", "All|*.*|" becomes "All", NUL, "*.*", NUL, and the NUL added below makes the double
  // end the dialog expects.
  std::replace(all.begin(), all.end(), separator, '\0');
  std::memcpy(out, all.data(), all.size());
  out[all.size()] = '\0';
  return true;
}

// Leaves the record untouched for kinds that are not file dialogs. The caller still has to set
// lpstrFile and nMaxFile afterwards, since the record is cleared here.
void Prepare(int kind, OPENFILENAMEA* record, const char* path) {
  if (!record || kind == kUnused || kind == kColour || kind < kByPattern || kind > kLog) return;
  std::memset(record, 0, sizeof *record);
  record->lStructSize = sizeof *record;
  record->hwndOwner = ChildWin::MainWindow();
  record->hInstance = GetModuleHandleA(nullptr);
  record->lpfnHook = CdFileHook;
  record->lCustData = kind;
  record->nMaxFileTitle = kCdTitleChars;
  record->lpstrFileTitle = g_cdTitle;
  g_cdTitle[0] = '\0';
  // Without OFN_EXPLORER the hook gets the old-style dialog's own handle, so centring, the file
  // name field and the caption work on it directly. With that flag it would get a child dialog
  // instead.
  record->Flags = OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  g_cdFilter[0] = g_cdFilter[1] = '\0';
  switch (kind) {
    case kByPattern: {
      // One entry: the pattern as its description, the pattern with "*" (lower case) as the filter.
      const std::string pattern = path ? path : "";
      std::string filter = pattern + "*";
      for (char& c : filter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // For "Prog.C" the filter is "prog.c*" and need is 6 + 1 + 7 + 2 = 16, the last two bytes
      // being the double NUL. A pattern that does not fit leaves the filter empty.
      const size_t need = pattern.size() + 1 + filter.size() + 2;
      if (need <= kCdFilterBytes) {
        std::memcpy(g_cdFilter, pattern.c_str(), pattern.size() + 1);
        std::memcpy(g_cdFilter + pattern.size() + 1, filter.c_str(), filter.size() + 1);
        g_cdFilter[need - 1] = '\0';
      }
      record->Flags |= OFN_FILEMUSTEXIST;
      g_cdInitialDir = g_cdPatternDir;
      record->nFilterIndex = g_cdLastFilter;
      break;
    }
    case kProgram: {
      const int ids[] = {46, 42, 0};
      BuildFilter(ids, g_cdFilter, sizeof g_cdFilter);
      record->Flags |= OFN_FILEMUSTEXIST;
      record->lpstrDefExt = "EXE";
      record->lpstrTitle = "Load";
      g_cdInitialDir = g_cdProgramDir;
      record->nFilterIndex = 1;
      break;
    }
    case kSpyLog:
    case kLog: {
      const int ids[] = {kind == kSpyLog ? 51 : 50, 42, 0};
      BuildFilter(ids, g_cdFilter, sizeof g_cdFilter);
      g_cdInitialDir = g_cdPatternDir;
      record->nFilterIndex = g_cdLastFilter;
      break;
    }
    default: break;
  }
  record->lpstrFilter = g_cdFilter[0] ? g_cdFilter : nullptr;
  record->lpstrInitialDir = g_cdInitialDir.empty() ? nullptr : g_cdInitialDir.c_str();
}

void PrepareColour(CHOOSECOLORA* record, COLORREF initial, COLORREF* custom) {
  static COLORREF white[16];
  if (!record) return;
  std::memset(record, 0, sizeof *record);
  // Filled anew on each call, because the chooser may have written custom colours into the array
  // last time.
  std::fill(std::begin(white), std::end(white), RGB(255, 255, 255));
  record->lStructSize = sizeof *record;
  record->hwndOwner = ChildWin::MainWindow();
  record->rgbResult = initial;
  record->lpCustColors = custom ? custom : white;
  record->Flags = CC_RGBINIT | CC_ENABLEHOOK;
  record->lpfnHook = CdColourHook;
}

// For which 1, path is also an input: Prepare reads the pattern from it, so it must hold a
// terminated string. It is written only on success.
bool OpenFileName(size_t maxLength, char* path, int which) {
  static const int kKinds[] = {kProgram, kByPattern, kSpyLog, kLog};
  if (which < 0 || which > 3 || !path || maxLength == 0) return false;
  const int kind = kKinds[which];
  OPENFILENAMEA record;
  Prepare(kind, &record, path);
  char file[kCdFileChars] = {};
  record.lpstrFile = file;
  record.nMaxFile = sizeof file;
  if (!GetOpenFileNameA(&record)) {
    ReportError(CommDlgExtendedError());  // a cancel shows nothing
    return false;
  }
  // The log kinds also start in the pattern directory but do not move it.
  if (kind == kByPattern) g_cdPatternDir = CdDirectoryOf(file);
  if (kind == kProgram) g_cdProgramDir = CdDirectoryOf(file);
  g_cdLastFilter = record.nFilterIndex ? record.nFilterIndex : 1;
  g_cdLastName = g_cdTitle;
  // The directory and filter index above stay remembered even when this check fails.
  if ((record.Flags & OFN_FILEMUSTEXIST) && !CdFileExists(file)) {
    Message(kCdFileMissing);
    return false;
  }
  // maxLength counts the terminator: with 10, at most 9 characters are copied.
  const size_t n = std::min(std::strlen(file), maxLength - 1);
  std::memcpy(path, file, n);
  path[n] = '\0';
  return true;
}

std::string PatternDirectory() { return g_cdPatternDir; }
std::string ProgramDirectory() { return g_cdProgramDir; }
DWORD LastFilterIndex() { return g_cdLastFilter; }

// The filter, title and starting directory need no reset, as Prepare sets them again for each
// dialog.
void Reset() {
  g_cdPatternDir.clear();
  g_cdProgramDir.clear();
  g_cdLastName.clear();
  g_cdLastFilter = 1;
}

}  // namespace atrium::CommonDlg
