// File-dialog pages: a page of a tabbed dialog that is the common open-file dialog, ended on every
// switch away and started again when its tab comes back, with what the user had typed and chosen
// put back; and the full path of the typed name composed the way the file dialog itself would.
#include <windows.h>

#include <cstring>
#include <string>

#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace {

// Keeps a common open-file dialog's state in a CDSTATE while its page is away.
// SubDialogCDStateInit prepares the dialog's structure and SubDialogCDBegin empties the saved
// state before the first showing. SubDialogCDSuspend reads the controls while they still exist,
// then has SubDialogCDApply compose the full path; SubDialogRunCD starts the dialog again in the
// saved directory and SubDialogCDResume refills the controls. SubDialogCDDone releases the saved
// list selection that SubDialogCDBegin constructed.
constexpr int kEdt1 = 1152, kLst1 = 1120, kCmb1 = 1136;

char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Split {
  std::string drive, dir, name, ext;
};

// A path's drive ("X:"), directory (up to its last separator), name and extension (from the last
// dot of the rest).
Split SplitPath(const std::string& p) {
  Split s;
  size_t at = 0;
  if (p.size() >= 2 && p[1] == ':') {
    s.drive = p.substr(0, 2);
    at = 2;
  }
  const size_t slash = p.find_last_of("\\/");
  size_t nameAt = at;
  if (slash != std::string::npos && slash >= at) {
    // The directory keeps its closing separator, so the parts can be joined again without adding
    // one: "C:\src\a.tar.gz" gives "C:", "\src\", "a.tar" and ".gz".
    s.dir = p.substr(at, slash + 1 - at);
    nameAt = slash + 1;
  }
  const std::string rest = p.substr(nameAt);
  // Only the part after the last separator is searched, so a dot in a directory name starts no
  // extension.
  const size_t dot = rest.find_last_of('.');
  if (dot == std::string::npos) {
    s.name = rest;
  } else {
    s.name = rest.substr(0, dot);
    s.ext = rest.substr(dot);
  }
  return s;
}

// Without the closing separator SplitPath would take the last directory for a file name: "C:\work"
// would give the directory "\" and the name "work".
std::string WithSlash(const char* dir) {
  std::string d = dir;
  if (d.empty() || (d.back() != '\\' && d.back() != '/')) d += '\\';
  return d;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

bool StartsWithSeparator(const std::string& d) { return !d.empty() && (d[0] == '\\' || d[0] == '/'); }

void CopyText(char* to, size_t size, const std::string& from) {
  std::strncpy(to, from.c_str(), size - 1);
  to[size - 1] = 0;
}

}  // namespace

void SubDialogCDStateInit(HINSTANCE instance, TABDLG* tabDlg, LPCSTR dlgTemplate, LPOFNHOOKPROC hook, LPCSTR filter,
                          LPCSTR initialDir, DWORD flags, LPCSTR defExt, CDSTATE* cd) {
  if (!cd) return;
  // The caller has to hand in a state whose initialized field is zero the first time; later calls
  // keep the buffers' contents and the flags of the first call.
  if (!cd->initialized) {
    std::memset(cd, 0, sizeof *cd);
    // The structure's 32-bit layout that ends with lpTemplateName, written out instead of sizeof.
    cd->of.lStructSize = 76;
    cd->of.lpstrFile = cd->fileBuffer;
    cd->of.nMaxFile = sizeof cd->fileBuffer;
    cd->of.lpstrFileTitle = cd->titleBuffer;
    cd->of.nMaxFileTitle = sizeof cd->titleBuffer;
    cd->of.Flags = flags;
    cd->initialized = 1;
  }
  cd->tabDlg = tabDlg;
  cd->pageData = 0;
  cd->of.hInstance = instance;
  cd->of.hwndOwner = svc::S().mainWindow;
  // Only the pointers are kept here, so the filter, directory, template and extension strings must
  // outlive the dialog's use of them.
  cd->of.lpstrFilter = filter;
  cd->of.lpstrInitialDir = initialDir;
  cd->of.nFilterIndex = 0;
  cd->of.nFileOffset = 0;
  cd->of.nFileExtension = 0;
  cd->of.lCustData = reinterpret_cast<LPARAM>(cd);
  cd->of.lpfnHook = hook;
  cd->of.lpTemplateName = dlgTemplate;
  cd->of.lpstrDefExt = defExt;
}

int SubDialogCDBegin(CDSTATE* cd, HWND) {
  if (!cd) return 0;
  cd->editText[0] = 0;
  cd->editSel = 0;
  LBConstruct(&cd->lbSave);
  cd->curDir[0] = 0;
  cd->altDir[0] = 0;
  cd->typeSel = 0;
  return 1;
}

int SubDialogCDSuspend(CDSTATE* cd, HWND dialog) {
  if (!cd) return 0;
  GetDlgItemTextA(dialog, kEdt1, cd->editText, 260);
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(dialog, kEdt1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  cd->editSel = MAKELONG(start, end);
  const int saved = LBSuspend(&cd->lbSave, 0, GetDlgItem(dialog, kLst1));
  if (!GetCurrentDirectoryA(261, cd->curDir)) cd->curDir[0] = 0;
  const LRESULT type = SendDlgItemMessageA(dialog, kCmb1, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected; the first type is then saved.
  cd->typeSel = type >= 0 ? static_cast<int>(type) : 0;
  std::strcpy(cd->altDir, cd->curDir);
  const Split cur = SplitPath(WithSlash(cd->curDir));
  const Split typed = SplitPath(cd->editText);
  if (!typed.drive.empty() && !StartsWithSeparator(typed.dir) && !SameNoCase(typed.drive, cur.drive)) {
    // A drive-relative name on another drive: that drive's own current directory.
    char dir[MAX_PATH] = {};
    const std::string drive = std::string(1, Up(typed.drive[0])) + ":";
    const DWORD n = GetFullPathNameA(drive.c_str(), sizeof dir, dir, nullptr);
    // A result as large as the buffer or larger is the size needed, not a path; altDir then stays
    // the current directory.
    if (n > 0 && n < sizeof dir) CopyText(cd->altDir, sizeof cd->altDir, dir);
  }
  SubDialogCDApply(cd);
  return saved;
}

int SubDialogCDResume(CDSTATE* cd, HWND dialog) {
  if (!cd) return 0;
  SetDlgItemTextA(dialog, kEdt1, cd->editText);
  SendDlgItemMessageA(dialog, kEdt1, EM_SETSEL, LOWORD(cd->editSel), HIWORD(cd->editSel));
  // The dialog's start gives the edit the focus with all its text selected after this: the saved
  // selection is put back once more when the start is over.
  if (HWND edit = GetDlgItem(dialog, kEdt1)) PostMessageA(edit, EM_SETSEL, LOWORD(cd->editSel), HIWORD(cd->editSel));
  LBRestore(&cd->lbSave, 0, GetDlgItem(dialog, kLst1));
  SendDlgItemMessageA(dialog, kCmb1, CB_SETCURSEL, static_cast<WPARAM>(cd->typeSel), 0);
  return 1;
}

int SubDialogCDApply(CDSTATE* cd) {
  if (!cd) return 0;
  if (!cd->of.lpstrFile) {
    LBDestruct(&cd->lbSave);
    return 0;
  }
  const Split alt = SplitPath(WithSlash(cd->altDir));
  const Split cur = SplitPath(WithSlash(cd->curDir));
  // This changes the saved text itself, so SubDialogCDResume shows backslashes too, and the
  // network test below need look for only one separator.
  for (char* p = cd->editText; *p; ++p)
    if (*p == '/') *p = '\\';
  Split typed = SplitPath(cd->editText);
  // At most three characters of the default extension are used: "html" adds ".htm". A typed
  // closing dot counts as an extension and prevents the addition.
  if (typed.ext.empty() && cd->of.lpstrDefExt && *cd->of.lpstrDefExt)
    typed.ext = "." + std::string(cd->of.lpstrDefExt).substr(0, 3);
  const bool network = typed.dir.size() >= 2 && typed.dir[0] == '\\' && typed.dir[1] == '\\';
  if (typed.drive.empty() && !network) typed.drive = cur.drive;
  std::string path = typed.drive;
  // A relative name continues from the directory of its drive: with "C:\src" current, "inc\a.h"
  // becomes "C:\src\inc\a.h".
  if (!StartsWithSeparator(typed.dir)) path += SameNoCase(typed.drive, cur.drive) ? cur.dir : alt.dir;
  path += typed.dir + typed.name + typed.ext;
  char full[MAX_PATH * 2] = {};
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // The length leaves out the closing null, so a path exactly as long as nMaxFile does not fit
  // either.
  if (n == 0 || n >= sizeof full || n >= cd->of.nMaxFile) return 0;
  std::memcpy(cd->of.lpstrFile, full, n + 1);
  const size_t len = n;
  const size_t extLen = typed.ext.empty() ? 0 : typed.ext.size() - 1;
  // Both offsets are counted back from the end: "C:\src\a.cpp" has 12 characters, so the extension
  // starts at 9, after its dot, and the name at 7.
  cd->of.nFileExtension = static_cast<WORD>(typed.ext.empty() ? len : len - extLen);
  cd->of.nFileOffset = static_cast<WORD>(len - (typed.ext.size()) - typed.name.size());
  return 1;
}

void SubDialogCDDone(CDSTATE* cd) {
  if (cd) LBDestruct(&cd->lbSave);
}

namespace tabdlg_internal {

// The window argument carries the TABDLG pointer, and sel picks the page whose state is run.
INT_PTR CALLBACK SubDialogRunCD(HWND tabDlgWord, UINT sel, WPARAM, LPARAM) {
  auto* td = reinterpret_cast<TABDLG*>(tabDlgWord);
  auto* cd = reinterpret_cast<CDSTATE*>(td->tabInfo[sel].dlgState);
  if (!cd) return 0;
  cd->of.lpstrInitialDir = cd->curDir;
  // The dialog starts with no file name; the typed text comes back through SubDialogCDResume.
  cd->fileBuffer[0] = 0;
  return GetOpenFileNameA(&cd->of);
}

}  // namespace tabdlg_internal
