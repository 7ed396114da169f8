// The checks of directory fields the settings pages and the project wizard share, the creation of
// a directory path level by level, and the Create Directory dialog.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "svc.h"
#include "tabdlg.h"

namespace {

// Checks directory names typed by the user and creates directories, either for a caller or from a
// small dialog. The checks replace $(NAME) by the environment variable before looking at the disk;
// creation takes the path literally. Creation works by moving the process's current directory down
// the path, so it changes state shared by the whole process: success leaves it in the new
// directory, and CreateDirectoryPath puts it back on failure.
constexpr int kPathEdit = 401;
// A list whose items name lists again (through environment references) is checked this deep.
constexpr int kMaxListDepth = 16;

bool IsDirectory(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// An empty field, "." and ".\" pass without a look at the disk.
bool AcceptableAsIs(const char* p) {
  return !*p || lstrcmpiA(p, ".") == 0 || lstrcmpiA(p, ".\\") == 0;
}

void Report(HWND owner, const char* format, const std::string& what) {
  char text[1200];
  std::snprintf(text, sizeof text, format, what.c_str());
  MessageBoxA(owner, text, svc::ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

// Stops at the first item that fails, after one message that shows the item as it was typed, not
// its expansion.
int CheckList(HWND owner, const std::string& list, int depth) {
  if (AcceptableAsIs(list.c_str())) return 1;
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == ';')) ++at;
    if (at >= list.size()) break;
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    at = end;
    std::string expanded;
    // A variable may hold several directories, so its value is split again one level deeper:
    // $(LIBS) with "C:\A;C:\B" is checked as two items. An item that expands to nothing passes.
    if (ExpandEnvironmentReferences(item.c_str(), &expanded)) {
      // The item named a list of its own; one that names itself again is stopped.
      if (depth >= kMaxListDepth) {
        Report(owner, "\"%s\" does not exist", item);
        return 0;
      }
      if (!CheckList(owner, expanded, depth + 1)) return 0;
      continue;
    }
    if (!Exists(expanded)) {
      Report(owner, "\"%s\" does not exist", item);
      return 0;
    }
  }
  return 1;
}

std::string CurrentDirectory() {
  char dir[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof dir, dir);
  return dir;
}

// Makes and enters the first level, then calls itself with the rest, which is now relative.
// "C:\A\B" enters "C:\", then makes and enters "A", then "B".
int CreateLevels(const std::string& path) {
  if (path.empty()) return 1;
  size_t cut;
  if (path.rfind("\\\\", 0) == 0) {
    const size_t server = path.find('\\', 2);
    // Server and share stay together as the first level, since a server name alone can be neither
    // created nor entered: "\\SRV\PUB\X" is cut before "X".
    cut = server == std::string::npos ? std::string::npos : path.find('\\', server + 1);
  } else {
    cut = path.find('\\');
  }
  std::string first = path.substr(0, cut);
  const std::string rest = cut == std::string::npos ? std::string() : path.substr(cut + 1);
  // "C:" alone means the current directory of that drive, so the backslash is needed to start from
  // its root.
  if (!first.empty() && first.back() == ':') first += '\\';
  if (first.empty()) first = "\\";  // a path from the root of the current drive
  if (!rest.empty()) {
    if (!IsDirectory(first) && !CreateDirectoryA(first.c_str(), nullptr)) return 0;
    if (!SetCurrentDirectoryA(first.c_str())) return 0;
    return CreateLevels(rest);
  }
  // Levels on the way may exist already, but the last one must be new; the exception is a root
  // such as "C:\", which cannot be created.
  if (!CreateDirectoryA(first.c_str(), nullptr) && !(first.back() == '\\' && IsDirectory(first))) return 0;
  return SetCurrentDirectoryA(first.c_str()) ? 1 : 0;
}

void BeginModal(HWND dlg) {
  atrium::sIDEServices* r = svc::S().services;
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(dlg), 0, 0, 0, 0);
}
void EndModal(HWND dlg) {
  atrium::sIDEServices* r = svc::S().services;
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(dlg), 0, 0, 0, 0);
}

}  // namespace

// Answers whether the text held a reference, even if its variable is not set and adds nothing. The
// result is cleared first, so the text must not point into it.
int ExpandEnvironmentReferences(const char* text, std::string* result) {
  result->clear();
  int found = 0;
  for (const char* p = text ? text : ""; *p;) {
    if (p[0] == '$' && p[1] == '(') {
      found = 1;
      const char* name = p + 2;
      const char* close = std::strchr(name, ')');
      // Without a closing parenthesis the rest of the text is the name, and the loop ends after
      // it.
      const std::string var = close ? std::string(name, close) : std::string(name);
      char value[2048] = {};
      const DWORD n = GetEnvironmentVariableA(var.c_str(), value, sizeof value);
      // For a value that does not fit, the call returns the size it needs, which is above 2048, so
      // such a value is left out rather than cut.
      if (n > 0 && n < sizeof value) *result += value;
      p = close ? close + 1 : name + var.size();
      continue;
    }
    *result += *p++;
  }
  return found;
}

// Shortens the caller's buffer in place, so it must be writable. With report 0 a failure is
// answered without a message; a null path fails silently in either case.
int CheckDirectoryEx(HWND owner, char* path, int report) {
  if (!path) return 0;
  if (AcceptableAsIs(path)) return 1;
  size_t n = std::strlen(path);
  // The lengths 1 and 3 spare "\" and "C:\", which would change their meaning without the
  // backslash; "C:\A\" becomes "C:\A".
  if (n > 0 && path[n - 1] == '\\' && n != 1 && n != 3) path[--n] = 0;
  if (n > 0 && path[n - 1] == ';') path[--n] = 0;
  std::string expanded;
  ExpandEnvironmentReferences(path, &expanded);
  if (!Exists(expanded)) {
    if (report) Report(owner, "Invalid directory: \"%s\"", path);
    return 0;
  }
  return 1;
}

int CheckDirectory(HWND owner, char* path) { return CheckDirectoryEx(owner, path, 1); }

int CheckDirectoryList(HWND owner, const char* list) { return CheckList(owner, list ? list : "", 0); }

int CreateDirectoryPath(const char* path) {
  if (!path || !*path) return 0;
  // A path that cannot be made leaves the current directory where it was.
  const std::string was = CurrentDirectory();
  if (CreateLevels(path)) return 1;
  SetCurrentDirectoryA(was.c_str());
  return 0;
}

INT_PTR CALLBACK NewDirectoryDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // Both ways out of the dialog call EndModal to match this; a refused path keeps the dialog
      // open and must not call it.
      BeginModal(dlg);
      CenterDialog(dlg);
      SendDlgItemMessageA(dlg, kPathEdit, EM_LIMITTEXT, 128, 0);
      SetDlgItemTextA(dlg, kPathEdit, CurrentDirectory().c_str());
      return TRUE;
    case WM_ENTERIDLE:
      if (svc::S().mainWindow) SendMessageA(svc::S().mainWindow, msg, wp, lp);
      return FALSE;
    case WM_CLOSE:
      // Closing goes through the cancel command, so EndModal and EndDialog run in one place.
      PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          char typed[130] = {};
          // The count includes the terminating zero, so 129 takes the 128 characters the field
          // allows.
          GetDlgItemTextA(dlg, kPathEdit, typed, 129);
          std::string path = typed;
          if (IsDirectory(path)) {
            MessageBoxA(dlg, "Directory already exists", svc::ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            SetFocus(GetDlgItem(dlg, kPathEdit));
            return TRUE;
          }
          // A path with neither drive nor server gets the current drive: in "C:\WORK", "\TOOLS"
          // becomes "C:\TOOLS", and "TOOLS" becomes "C:TOOLS", which is still relative to the
          // current directory.
          if (path.find(':') == std::string::npos && path.rfind("\\\\", 0) != 0) {
            const std::string cwd = CurrentDirectory();
            if (cwd.size() >= 2 && cwd[1] == ':') path = cwd.substr(0, 2) + path;
          }
          if (!CreateDirectoryPath(path.c_str())) {
            MessageBoxA(dlg, "Invalid directory path", svc::ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            SetFocus(GetDlgItem(dlg, kPathEdit));
            return TRUE;
          }
          EndModal(dlg);
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndModal(dlg);
          EndDialog(dlg, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

namespace svc {

int CreateDirectoryDialog(HWND owner) {
  const INT_PTR r = DialogBoxParamA(S().moduleInstance, "DLG_NEWDIR", owner ? owner : S().mainWindow,
                                    NewDirectoryDlgProc, 0);
  Trace("create directory dialog: %s", r == 1 ? "created" : "cancelled");
  // DialogBoxParamA returns -1 if the dialog cannot be created; that counts as cancelled.
  return r == 1 ? 1 : 0;
}

}  // namespace svc
