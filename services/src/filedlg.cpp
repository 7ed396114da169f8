// The services' file dialogs: one record per dialog filled for a numbered kind (filter list from
// the string table, flags, hook, initial directory), the hooks that give every file dialog the
// environment's behaviour (a modal state of the main program, centred), the common-dialog error
// texts, and the section [Directories] of QOV.INI that remembers where projects were last created
// and opened.
#include <windows.h>

#include <cstring>
#include <string>

#include "concierge.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_paths.h"
#include "svc.h"

namespace filedlg_impl {

using svc::S;

// The record one dialog runs on: the dialog's OPENFILENAME and its two name buffers.
struct FileDialogRecord {
  OPENFILENAMEA ofn;
  char file[260];
  char title[260];
};

// Shared by the dialog kinds and rewritten by each setup. It is global because the OPENFILENAME
// still points to it after SetupFileDialog has returned.
char g_filter[1024] = "";
// Counted from 1, as nFilterIndex is. A confirmed dialog of kind 2 or 9 stores the user's pick
// here for the next one; kind 8 ignores it and starts at 1.
DWORD g_filterIndex = 1;
char g_initialDir[260] = "";
// While this is empty, SetInitialDirectory falls back to the current directory. It may keep a
// trailing backslash, which g_initialDir does not.
char g_lastProjectDir[260] = "";
char g_templateName[64] = "";

void Box(const char* text) { MessageBoxA(S().mainWindow, text, svc::ProductCaption(), MB_TASKMODAL); }

void ShowMemoryError(int code) {
  static const char* const texts[] = {nullptr, "Error Allocating Memory!", "Error Locking Memory!", "LoadString failed!"};
  if (code >= 1 && code <= 3) Box(texts[code]);
}

// A filter list of string-table entries: the entries one after another, every '|' then a NUL.
bool BuildFilterText(char* out, std::size_t size, std::initializer_list<int> ids) {
  out[0] = 0;
  // A string that fails to load is reported and skipped, and the rest are still appended; only the
  // return value tells the caller of the gap.
  bool complete = true;
  for (int id : ids) {
    char text[256] = "";
    if (LoadStringA(S().moduleInstance, static_cast<UINT>(id), text, sizeof text) <= 0) {
      ShowMemoryError(3);
      complete = false;
      continue;
    }
    // An entry that does not fit is left out whole, since a cut one would break the pairing of
    // label and pattern. The limit also keeps the closing out[n] inside the buffer.
    if (std::strlen(out) + std::strlen(text) < size - 1) std::strcat(out, text);
  }
  const std::size_t n = std::strlen(out);
  if (n == 0) {
    out[1] = 0;
    return complete;
  }
  // The separator is whatever character the finished text ends with, so the last string has to end
  // in one. "Text|*.txt|" becomes Text, NUL, *.txt, NUL, and the NUL at out[n] is the second one
  // that ends the list.
  const char bar = out[n - 1];
  for (std::size_t i = 0; i < n; ++i)
    if (out[i] == bar) out[i] = 0;
  out[n] = 0;
  return complete;
}
bool BuildFileFilter(std::initializer_list<int> ids) { return BuildFilterText(g_filter, sizeof g_filter, ids); }

void SetInitialDirectory(const char* dir) {
  if (dir && *dir)
    lstrcpynA(g_initialDir, dir, sizeof g_initialDir);
  else if (!GetCurrentDirectoryA(sizeof g_initialDir, g_initialDir))
    g_initialDir[0] = 0;
  const std::size_t n = std::strlen(g_initialDir);
  if (n && g_initialDir[n - 1] == '\\') g_initialDir[n - 1] = 0;
}

std::string MainProgramDir() {
  char path[262] = "";
  // The null module handle stands for the running executable, so the answer is the program's
  // directory even when this code sits in a DLL. It is empty on failure.
  if (!GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path)) return {};
  char* slash = std::strrchr(path, '\\');
  if (slash) *slash = 0;
  return path;
}

std::string IniPath() {
  char dir[MAX_PATH] = "";
  atrium::sIDEServices* r = S().services;
  if (r && r->pfnGetIniDir) r->pfnGetIniDir(reinterpret_cast<intptr_t>(dir), 0, 0, 0, 0);
  std::string path = dir;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path + "\\QOV.INI";
}

const char* DirectoryKey(int which) { return which == 0 ? "NEW" : which == 1 ? "OPEN" : nullptr; }

UINT_PTR CALLBACK CommonHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  atrium::sIDEServices* r = S().services;
  switch (msg) {
    case WM_INITDIALOG:
      // Paired with the enable call at WM_DESTROY, which runs however the dialog ends. A hook that
      // replaces this one has to make both calls itself or pass the messages on through
      // CommonFileHook.
      if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(dialog), 0, 0, 0, 0);
      // None of the kinds in SetupFileDialog sets OFN_EXPLORER, so the hook gets the messages of
      // the dialog itself, not of a child window in it, and this handle is the one to move.
      CenterDialog(dialog);
      return TRUE;
    case WM_ENTERIDLE:
      if (S().mainWindow && IsWindow(S().mainWindow)) SendMessageA(S().mainWindow, msg, wp, lp);
      return FALSE;
    case WM_DESTROY:
      if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(dialog), 0, 0, 0, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

// Fills the record for a kind: 2 new file name, 8 open project, 9 edit project (its own template),
// 16 browse for a project name.
void SetupFileDialog(int kind, FileDialogRecord& rec) {
  std::memset(&rec.ofn, 0, sizeof rec.ofn);
  rec.ofn.lStructSize = sizeof rec.ofn;
  rec.ofn.hwndOwner = S().mainWindow;
  rec.ofn.lpstrFilter = g_filter;
  rec.ofn.lpstrFile = rec.file;
  rec.ofn.nMaxFile = sizeof rec.file;
  rec.ofn.lpstrFileTitle = rec.title;
  rec.ofn.nMaxFileTitle = sizeof rec.title;
  rec.ofn.lpfnHook = CommonHook;
  switch (kind) {
    case 2:
      BuildFileFilter({37, 38, 40, 45});
      rec.ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
      SetInitialDirectory(g_lastProjectDir);
      rec.ofn.lpstrInitialDir = g_initialDir;
      rec.ofn.nFilterIndex = g_filterIndex;
      break;
    case 8:
      if (svc::IsCppEdition())
        BuildFileFilter({42, 57, 45});
      else
        BuildFileFilter({42, 45});
      rec.ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
      // Unlike the other kinds, this one takes g_initialDir as it stands, so it opens where
      // ReadDirectorySetting(1), RememberProjectDirectory or the setup of an earlier dialog left
      // it.
      rec.ofn.lpstrInitialDir = g_initialDir;
      rec.ofn.nFilterIndex = 1;
      rec.ofn.lpstrTitle = "Open Project";
      rec.ofn.lpstrDefExt = "PRJ";
      break;
    case 9:
      if (svc::IsCppEdition())
        BuildFileFilter({56, 37, 42, 38, 39, 40, 41, 43, 44, 49, 45});
      else
        BuildFileFilter({58, 59, 42, 38, 44, 45});
      rec.ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST;
      rec.ofn.hInstance = S().moduleInstance;
      if (LoadStringA(S().moduleInstance, 36, g_templateName, sizeof g_templateName) <= 0) ShowMemoryError(3);
      rec.ofn.lpTemplateName = g_templateName;
      SetInitialDirectory(g_lastProjectDir);
      rec.ofn.lpstrInitialDir = g_initialDir;
      rec.ofn.nFilterIndex = g_filterIndex;
      break;
    case 16:
      BuildFileFilter({42, 45});
      rec.ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
      SetInitialDirectory(g_lastProjectDir);
      rec.ofn.lpstrInitialDir = g_initialDir;
      rec.ofn.nFilterIndex = g_filterIndex;
      break;
    default:
      break;
  }
}

// The error text of a common-dialog failure (none for a cancel or an unknown code).
void ReportCommonDialogError(DWORD code) {
  // The position gives the string id: entry i has its text in string i + 1. Code 0x1001 is at
  // index 12 and so shows string 13. A code inserted in the middle would shift the ids of those
  // after it.
  static const DWORD codes[] = {0xFFFF, 1,      2,      3,      4,      5,      6,      7,      8,
                                9,      10,     11,     0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                                0x1007, 0x1008, 0x1009, 0x100A, 0x100B, 0x2001, 0x3001, 0x3002, 0x3003};
  for (int i = 0; i < static_cast<int>(sizeof codes / sizeof codes[0]); ++i) {
    if (codes[i] != code) continue;
    char text[256] = "";
    if (LoadStringA(S().moduleInstance, static_cast<UINT>(i + 1), text, sizeof text) <= 0) {
      ShowMemoryError(3);
      return;
    }
    Box(text);
    return;
  }
}

// Runs one dialog of a kind; the chosen path in `out` (260 bytes) when the user confirmed it. A
// hook given replaces the kind's. `confirmed`, when given, decides instead of the dialog's own
// result whether the dialog's choice counts (the Edit Project dialog always ends through Cancel).
bool RunFileDialog(int kind, bool save, char* out, WORD* fileOffset, DWORD* filterIndex, LPOFNHOOKPROC hook = nullptr,
                   const int* confirmed = nullptr) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, sizeof(FileDialogRecord));
  if (!handle) {
    ShowMemoryError(1);
    return false;
  }
  auto* rec = static_cast<FileDialogRecord*>(GlobalLock(handle));
  if (!rec) {
    GlobalFree(handle);
    ShowMemoryError(2);
    return false;
  }
  // GMEM_MOVEABLE memory is not cleared, and the dialog would take whatever stood in file as its
  // initial name.
  rec->file[0] = rec->title[0] = 0;
  SetupFileDialog(kind, *rec);
  if (hook) rec->ofn.lpfnHook = hook;
  BOOL chosen = save ? GetSaveFileNameA(&rec->ofn) : GetOpenFileNameA(&rec->ofn);
  // Read only after the dialog has returned, so a hook can still set it while the dialog is open.
  if (confirmed) chosen = *confirmed ? TRUE : FALSE;
  if (chosen) {
    lstrcpynA(out, rec->file, 260);
    if (fileOffset) *fileOffset = rec->ofn.nFileOffset;
    if (filterIndex) *filterIndex = rec->ofn.nFilterIndex;
  } else {
    // After a plain cancel the code is 0, which the table does not hold, so nothing is shown.
    ReportCommonDialogError(CommDlgExtendedError());
  }
  GlobalUnlock(handle);
  GlobalFree(handle);
  return chosen != FALSE;
}

}  // namespace filedlg_impl

namespace svc {

// Makes the stored directory the current one: 0 is NEW, 1 is OPEN, and other values do nothing.
// Only OPEN also sets where the Open Project dialog starts.
void ReadDirectorySetting(int which) {
  namespace fi = filedlg_impl;
  const char* key = fi::DirectoryKey(which);
  if (!key) return;
  char value[262] = "";
  GetPrivateProfileStringA("Directories", key, which == 0 ? "..\\PROJECTS" : "..\\SAMPLES\\JAVA", value, sizeof value,
                           fi::IniPath().c_str());
  // A relative setting, as both defaults are, counts from the main program's directory and not
  // from the current one, which can change during a session.
  if (IsRelativePath(value)) {
    char* joined = nullptr;
    const std::string base = fi::MainProgramDir();
    if (AddFilename(&joined, value, base.c_str()) && joined) lstrcpynA(value, joined, 262);
    if (joined) freeMe(joined);
  }
  if (which == 1) fi::SetInitialDirectory(value);
  SetCurrentDirectoryA(value);
}

// Stores the process's current directory, so it must be called while that is still the one to
// remember. The file dialogs can move it, as no kind sets OFN_NOCHANGEDIR.
void WriteDirectorySetting(int which) {
  const char* key = filedlg_impl::DirectoryKey(which);
  if (!key) return;
  char current[262] = "";
  if (!GetCurrentDirectoryA(sizeof current, current)) return;
  WritePrivateProfileStringA("Directories", key, current, filedlg_impl::IniPath().c_str());
}

bool BuildFilterText(char* out, std::size_t size, std::initializer_list<int> ids) {
  return filedlg_impl::BuildFilterText(out, size, ids);
}

// The offset is where the file name starts in chosen. lstrcpynA counts the NUL, hence the + 1: for
// "C:\P\A.PRJ" and offset 5 it copies "C:\P\", and SetInitialDirectory drops the last backslash
// from its own copy.
void RememberProjectDirectory(const char* chosen, unsigned offset) {
  namespace fi = filedlg_impl;
  lstrcpynA(fi::g_lastProjectDir, chosen, offset < sizeof fi::g_lastProjectDir ? static_cast<int>(offset) + 1 : sizeof fi::g_lastProjectDir);
  fi::SetInitialDirectory(fi::g_lastProjectDir);
}

int OpenProjectDialog(char* path, int* exists) {
  namespace fi = filedlg_impl;
  if (exists) *exists = 0;
  char chosen[260] = "";
  WORD offset = 0;
  if (!fi::RunFileDialog(8, false, chosen, &offset, nullptr)) return 0;
  RememberProjectDirectory(chosen, offset);
  if (exists) *exists = FileReallyExists(chosen);
  lstrcpynA(path, chosen, 260);
  return 1;
}

int NewFileNameDialog(char* path) {
  namespace fi = filedlg_impl;
  char chosen[260] = "";
  DWORD index = 0;
  if (!fi::RunFileDialog(2, true, chosen, nullptr, &index)) return 0;
  fi::g_filterIndex = index ? index : 1;
  lstrcpynA(path, chosen, 260);
  return 1;
}

// The directory reaches the dialog through g_lastProjectDir, which the setup of kind 9 reads; null
// leads to the current directory. The chosen name is not handed back, so a caller that needs it
// has to collect it in its hook.
int EditProjectDialog(const char* projectDirectory, LPOFNHOOKPROC hook, const int* confirmed) {
  namespace fi = filedlg_impl;
  std::string dir = projectDirectory ? projectDirectory : "";
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  lstrcpynA(fi::g_lastProjectDir, dir.c_str(), sizeof fi::g_lastProjectDir);
  char chosen[260] = "";
  DWORD index = 0;
  if (!fi::RunFileDialog(9, false, chosen, nullptr, &index, hook, confirmed)) return 0;
  fi::g_filterIndex = index ? index : 1;
  return 1;
}

UINT_PTR CommonFileHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) { return filedlg_impl::CommonHook(dialog, msg, wp, lp); }

std::string MainProgramDir() { return filedlg_impl::MainProgramDir(); }

int FileExistsOrLibrary(const char* path) {
  if (!path || !*path) return 0;
  const char* dot = std::strrchr(path, '.');
  // A library counts as present without a look at the disk. For "a.lib\b" the text compared is
  // ".lib\b", so a directory's extension does not match.
  if (dot && lstrcmpiA(dot, ".LIB") == 0) return 1;
  return FileReallyExists(path);
}

}  // namespace svc

// Runs a save dialog, so the name may be a new one. path needs room for 260 bytes and is left
// alone on a cancel.
int fileBrowseDlg(char* path) {
  char chosen[260] = "";
  if (!filedlg_impl::RunFileDialog(16, true, chosen, nullptr, nullptr)) return 0;
  lstrcpynA(path, chosen, 260);
  return 1;
}

UINT_PTR CALLBACK FileOpenHook(HWND d, UINT m, WPARAM w, LPARAM l) { return filedlg_impl::CommonHook(d, m, w, l); }
UINT_PTR CALLBACK FileSaveAsHook(HWND d, UINT m, WPARAM w, LPARAM l) { return filedlg_impl::CommonHook(d, m, w, l); }
UINT_PTR CALLBACK OptSetHook(HWND d, UINT m, WPARAM w, LPARAM l) { return filedlg_impl::CommonHook(d, m, w, l); }
