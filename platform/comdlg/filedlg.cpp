// The open and save file dialogs: a file list, a folder list, file types and drives, the name box,
// and the checks a chosen name goes through before it returns to the program.
//
// Rules:
//  - The dialog starts in the folder of a path given in lpstrFile, else in lpstrInitialDir, else in
//    the current folder. The current folder changes to the chosen file's folder on OK unless
//    OFN_NOCHANGEDIR; it never changes while the dialog is open.
//  - A hook procedure sees every message before the dialog (a non-zero answer means handled), but
//    WM_INITDIALOG after the dialog has filled its controls, with the record in lParam; its answer
//    decides the focus. Controls a custom template leaves out are simply not used.
//  - OK on a pattern lists that pattern; on a folder opens it; on a name checks it by the flags,
//    writes it into the record, asks the hook through "commdlg_FileNameOK" (non-zero: stay open)
//    and ends the dialog.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comdlg_internal.h"
#include "filename.h"

namespace pf::comdlg {
namespace {

// State of one open dialog, shared by the procedure and its handlers. RunFileDialog fills in the
// record, the flags and the hook, WM_INITDIALOG adds dlg, and InitDialog sets the rest. The
// handlers change folder, pattern or filter and then refill the lists from them, so the controls
// follow these fields and not the reverse.
struct FileDialog {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  bool multi = false;
  Hook hook = nullptr;
  HWND dlg = nullptr;
  std::vector<Filter> filters;  // the custom filter first when there is one
  bool hasCustom = false;
  int filter = 0;               // index into filters
  std::string folder;           // full path, no trailing backslash but at a drive's root
  std::string pattern;
  // Row i of lst2 stands for folderItems[i], so the two must be filled together and in the same
  // order.
  std::vector<std::string> folderItems;  // full paths behind the folder list's rows
  int openRows = 0;                      // rows of the path down to the open folder
};

// Also serves as the title of the message boxes, so the program's own title shows there too.
std::string Caption(const FileDialog& s) {
  if (s.ofn->lpstrTitle && *s.ofn->lpstrTitle) return s.ofn->lpstrTitle;
  return s.save ? "Save As" : "Open";
}

int Ask(const FileDialog& s, const std::string& text, UINT type) {
  return MessageBoxA(s.dlg, text.c_str(), Caption(s).c_str(), type);
}

// A path whose attributes cannot be read is neither a folder nor a file, so IsFolder and IsFile
// can both answer false for the same path.
bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A drive's root already ends in a backslash: "C:\" and "a.c" give "C:\a.c", while "C:\src" and
// "a.c" give "C:\src\a.c".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

bool LessNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }

// Names in `folder` matching a pattern (`wantFolders`: the sub-folders instead), hidden ones left out.
std::vector<std::string> List(const std::string& folder, const std::string& patterns, bool wantFolders) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  // The search takes everything and filters afterwards, because one filter may hold several
  // patterns and sub-folders are listed whatever the pattern is.
  HANDLE h = FindFirstFileA(Join(folder, "*").c_str(), &fd);
  // A folder that cannot be read gives an empty list, not an error.
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
    bool isFolder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != wantFolders) continue;
    if (!wantFolders && !MatchesPatterns(patterns, name)) continue;
    out.push_back(name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end(), LessNoCase);
  return out;
}

// Rebuilds the drive box and selects the open folder's drive. It also puts the selection back when
// a newly chosen drive turns out not to be ready.
void FillDrives(FileDialog& s) {
  HWND combo = GetDlgItem(s.dlg, cmb2);
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  char drives[512] = {};
  // The buffer receives strings such as "C:\", "D:\" one after another, each with its own NUL, and
  // an empty string ends them. The loop steps over each string and its NUL.
  DWORD n = GetLogicalDriveStringsA(sizeof drives - 1, drives);
  int current = -1;
  for (const char* p = drives; n && *p; p += lstrlenA(p) + 1) {
    std::string root = p;  // "C:\"
    std::string text = root.substr(0, 2);
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    char label[64] = {};
    // A drive without a readable volume or without a label is still listed, just by its letter.
    if (GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) && *label)
      text += std::string(" [") + label + "]";
    LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The upper-case letter goes with the row as item data, so OnDriveChosen need not take the
    // shown text apart.
    if (i >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(toupper(root[0])));
  }
  int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  // The current row is looked up after all drives are in, because a sorting combo box may move
  // rows while others are added. When no drive matches, -1 clears the selection.
  for (int i = 0; i < count; ++i)
    if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == toupper(static_cast<unsigned char>(s.folder[0]))) current = i;
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// Brings the file list, folder list, path label and drive box in line with s.folder and s.pattern.
// Both must be set before the call, and a control the template lacks is skipped.
void FillLists(FileDialog& s) {
  if (HWND files = GetDlgItem(s.dlg, lst1)) {
    // Redrawing is off while the rows go in, so the list does not flicker. The later
    // InvalidateRect paints what was held back.
    SendMessageA(files, WM_SETREDRAW, FALSE, 0);
    SendMessageA(files, LB_RESETCONTENT, 0, 0);
    for (auto& name : List(s.folder, s.pattern, false))
      SendMessageA(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(files, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(files, nullptr, TRUE);
  }
  s.folderItems.clear();
  if (HWND folders = GetDlgItem(s.dlg, lst2)) {
    SendMessageA(folders, WM_SETREDRAW, FALSE, 0);
    SendMessageA(folders, LB_RESETCONTENT, 0, 0);
    // The path from the drive's root down to the open folder, then the folders inside it.
    std::vector<std::string> parts;
    std::string root = s.folder.substr(0, 3);  // "C:\"
    std::string rest = s.folder.size() > 3 ? s.folder.substr(3) : std::string();
    std::string path = root;
    std::string shown = root;
    CharLowerBuffA(shown.data(), static_cast<DWORD>(shown.size()));
    // Adds a row and its full path in one step, which keeps folderItems parallel to the list. The
    // depth becomes the item data that DrawFolderItem turns into an indent.
    auto add = [&](const std::string& text, const std::string& full, int depth) {
      LRESULT i = SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (i >= 0) SendMessageA(folders, LB_SETITEMDATA, static_cast<WPARAM>(i), depth);
      s.folderItems.push_back(full);
    };
    add(shown, path, 0);
    int depth = 0;
    size_t start = 0;
    // For "C:\a\b" the rest is "a\b". The rows are "c:\" at depth 0, "a" at depth 1 with path
    // "C:\a", and "b" at depth 2 with path "C:\a\b". So openRows is 3, row 2 is selected, and
    // sub-folders follow at depth 3.
    while (start < rest.size()) {
      size_t end = rest.find('\\', start);
      if (end == std::string::npos) end = rest.size();
      std::string part = rest.substr(start, end - start);
      path = Join(path, part);
      add(part, path, ++depth);
      start = end + 1;
    }
    int open = depth;
    s.openRows = depth + 1;
    for (auto& name : List(s.folder, "", true)) add(name, Join(s.folder, name), depth + 1);
    SendMessageA(folders, LB_SETCURSEL, static_cast<WPARAM>(open), 0);
    SendMessageA(folders, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(folders, nullptr, TRUE);
  }
  if (HWND label = GetDlgItem(s.dlg, stc1)) {
    std::string shown = s.folder;
    CharLowerBuffA(shown.data(), static_cast<DWORD>(shown.size()));
    SetWindowTextA(label, shown.c_str());
  }
  FillDrives(s);
}

// Every change of folder while the dialog is open comes through here. The trailing backslash goes
// unless the path is a bare root of three characters such as "C:\", which keeps the form that
// folder promises.
void ChangeFolder(FileDialog& s, const std::string& folder) {
  s.folder = folder;
  if (s.folder.size() > 3 && s.folder.back() == '\\') s.folder.pop_back();
  FillLists(s);
}

void SetNameText(FileDialog& s, const std::string& text) { SetDlgItemTextA(s.dlg, edt1, text.c_str()); }

// Where the dialog starts, and the name it shows.
void StartingPoint(FileDialog& s, std::string& name) {
  std::string given = s.ofn->lpstrFile ? s.ofn->lpstrFile : "";
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof cwd, cwd);
  s.folder = cwd;
  // Each step resolves against the folder found so far: lpstrInitialDir against the current
  // folder, then a path in lpstrFile against the result. A folder that does not exist is passed
  // over and the earlier one stays.
  if (s.ofn->lpstrInitialDir && *s.ofn->lpstrInitialDir) {
    std::string dir = ResolveTyped(s.folder, s.ofn->lpstrInitialDir);
    if (!dir.empty() && IsFolder(dir)) s.folder = dir;
  }
  // A plain name without a backslash or colon cannot move the dialog, so it goes into the name box
  // untouched.
  if (!given.empty() && given.find_first_of("\\:") != std::string::npos) {
    std::string full = ResolveTyped(s.folder, given);
    std::string dir, file;
    SplitPath(full, dir, file);
    // When the folder is missing, the whole given text stays as the name, so the user sees the
    // path that was asked for.
    if (!dir.empty() && IsFolder(dir)) {
      s.folder = dir;
      given = file;
    }
  }
  if (s.folder.size() > 3 && s.folder.back() == '\\') s.folder.pop_back();
  name = given;
}

// Fills the controls once, before the hook sees WM_INITDIALOG. The filter has to be settled before
// the pattern, and folder and pattern before FillLists.
void InitDialog(FileDialog& s) {
  OPENFILENAMEA& ofn = *s.ofn;
  SetWindowTextA(s.dlg, Caption(s).c_str());
  if (s.save) SetDlgItemTextA(s.dlg, stc2, "Save file as &type:");
  // File types: the custom filter first.
  s.filters.clear();
  s.hasCustom = false;
  if (ofn.lpstrCustomFilter && *ofn.lpstrCustomFilter) {
    auto custom = ParseFilters(ofn.lpstrCustomFilter);
    // A custom filter without a pattern is ignored, and the numbering then runs as if none had
    // been given.
    if (!custom.empty() && !custom[0].patterns.empty()) {
      s.filters.push_back(custom[0]);
      s.hasCustom = true;
    }
  }
  for (auto& f : ParseFilters(ofn.lpstrFilter)) s.filters.push_back(f);
  // nFilterIndex counts the pairs of lpstrFilter from 1. With a custom filter in row 0, index 2 is
  // filters[2]; without one it is filters[1]. Finish does the reverse.
  int index = static_cast<int>(ofn.nFilterIndex);
  if (s.hasCustom)
    s.filter = index == 0 ? 0 : index;  // index n names the n-th pair of lpstrFilter
  else
    s.filter = index <= 0 ? 0 : index - 1;
  // An index past the end falls back to the first filter.
  if (s.filter >= static_cast<int>(s.filters.size())) s.filter = 0;
  if (HWND types = GetDlgItem(s.dlg, cmb1)) {
    for (auto& f : s.filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(s.filter), 0);
  }
  s.pattern = s.filters.empty() ? "*.*" : s.filters[s.filter].patterns;

  std::string name;
  StartingPoint(s, name);
  // A pattern in lpstrFile replaces the filter's own: "C:\src\*.c" opens C:\src, lists "*.c" and
  // shows that in the name box.
  if (!name.empty() && IsPattern(name)) {
    s.pattern = name;
    name.clear();
  }
  if (HWND edit = GetDlgItem(s.dlg, edt1)) {
    // One character is kept back for the NUL. A buffer of 1 is left out because a limit of 0 means
    // the largest possible length to an edit control.
    if (ofn.nMaxFile > 1) SendMessageA(edit, EM_LIMITTEXT, ofn.nMaxFile - 1, 0);
    SetWindowTextA(edit, name.empty() ? s.pattern.c_str() : name.c_str());
  }
  if (ofn.Flags & OFN_HIDEREADONLY) ShowItem(s.dlg, chx1, false);
  CheckDlgButton(s.dlg, chx1, (ofn.Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
  if (!(ofn.Flags & OFN_SHOWHELP)) ShowItem(s.dlg, pshHelp, false);
  FillLists(s);
  CenterOnOwner(s.dlg, ofn.hwndOwner);
}

// The names chosen in a multiple-selection file list.
std::vector<std::string> SelectedNames(FileDialog& s) {
  std::vector<std::string> names;
  HWND files = GetDlgItem(s.dlg, lst1);
  if (!files) return names;
  // A single-selection list answers this with an error, which is negative and so counts as nothing
  // selected.
  int count = static_cast<int>(SendMessageA(files, LB_GETSELCOUNT, 0, 0));
  if (count <= 0) return names;
  std::vector<int> items(static_cast<size_t>(count));
  count = static_cast<int>(SendMessageA(files, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(items.data())));
  for (int i = 0; i < count; ++i) {
    int len = static_cast<int>(SendMessageA(files, LB_GETTEXTLEN, items[i], 0));
    if (len < 0) continue;
    // LB_GETTEXTLEN does not count the NUL that LB_GETTEXT writes, so the buffer is one longer and
    // is cut back afterwards.
    std::string t(static_cast<size_t>(len) + 1, '\0');
    SendMessageA(files, LB_GETTEXT, items[i], reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(len));
    names.push_back(t);
  }
  return names;
}

// Copies a typed pattern into the custom filter's second string, as the program may keep it.
void RememberPattern(FileDialog& s, const std::string& pattern) {
  OPENFILENAMEA& ofn = *s.ofn;
  if (!ofn.lpstrCustomFilter || ofn.nMaxCustFilter == 0) return;
  std::string desc = ofn.lpstrCustomFilter;
  // Room is needed for the description and its NUL, the pattern and its NUL, and the empty string
  // that ends the list. "Mine" with "*.c" takes 4 + 1 + 3 + 2 = 10 characters. If they do not fit,
  // the old pattern stays whole.
  if (desc.size() + 1 + pattern.size() + 2 > ofn.nMaxCustFilter) return;
  char* p = ofn.lpstrCustomFilter + desc.size() + 1;
  lstrcpyA(p, pattern.c_str());
  p[pattern.size() + 1] = '\0';
}

// Writes back the parts of the record that do not depend on the name. It runs before the hook is
// asked, so the hook sees the final flags and filter index.
void Finish(FileDialog& s) {
  OPENFILENAMEA& ofn = *s.ofn;
  // A hidden or absent check box says nothing about the user's wish, so OFN_READONLY then stays as
  // the program set it.
  if (GetDlgItem(s.dlg, chx1) && IsWindowVisible(GetDlgItem(s.dlg, chx1))) {
    if (IsDlgButtonChecked(s.dlg, chx1) == BST_CHECKED)
      ofn.Flags |= OFN_READONLY;
    else
      ofn.Flags &= ~static_cast<DWORD>(OFN_READONLY);
  }
  ofn.nFilterIndex = static_cast<DWORD>(s.hasCustom ? s.filter : s.filter + 1);
}

// Answers true when the hook refused the name.
bool HookRefuses(FileDialog& s) {
  return s.hook && CallHook(s.hook, s.dlg, FileOkMessage(), 0, reinterpret_cast<LPARAM>(s.ofn)) != 0;
}

// An error closes the dialog with FALSE and leaves its code for the program; 0 closes it as a
// success.
void End(FileDialog& s, DWORD error) {
  if (error) {
    SetError(error);
    EndDialog(s.dlg, FALSE);
    return;
  }
  EndDialog(s.dlg, TRUE);
}

// Handles two or more selected files, all from the open folder. One missing file under
// OFN_FILEMUSTEXIST keeps the dialog open before anything is written to the record.
void OnMultipleOk(FileDialog& s, const std::vector<std::string>& names) {
  OPENFILENAMEA& ofn = *s.ofn;
  if (ofn.Flags & OFN_FILEMUSTEXIST)
    for (auto& n : names)
      if (!IsFile(Join(s.folder, n))) {
        Ask(s, n + "\nFile not found.\nPlease verify the correct file name was given.", MB_OK | MB_ICONEXCLAMATION);
        return;
      }
  Finish(s);
  // A buffer too small for the names ends the dialog, since the program has to supply a larger
  // one. The size needed is then in lpstrFile.
  if (DWORD e = StoreMultiResult(ofn, s.folder, names)) return End(s, e);
  if (HookRefuses(s)) return;
  End(s, 0);
}

// The order of the tests matters: several selected files, then a pattern, then a folder, then a
// file name. Only the last goes through the flag checks, and each refusal returns with the dialog
// still open and the record unwritten.
void OnOk(FileDialog& s) {
  OPENFILENAMEA& ofn = *s.ofn;
  std::string text = ItemText(s.dlg, edt1);
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (s.multi) {
    std::vector<std::string> names = SelectedNames(s);
    // With fewer than two rows selected the name box decides, so a typed name works in a
    // multiple-selection dialog too.
    if (names.size() > 1) return OnMultipleOk(s, names);
  }
  if (text.empty()) return;
  if (IsPattern(text)) {
    // The pattern may carry a path. In C:\src, "..\*.h" resolves to "C:\*.h", which opens "C:\"
    // with the pattern "*.h".
    std::string full = ResolveTyped(s.folder, text);
    std::string dir, pat;
    SplitPath(full, dir, pat);
    if (full.empty() || (!dir.empty() && !IsFolder(dir))) {
      Ask(s, text + "\nPath does not exist.\nPlease verify the correct path was given.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    s.pattern = pat;
    RememberPattern(s, pat);
    SetNameText(s, pat);
    ChangeFolder(s, dir);
    return;
  }
  std::string full = ResolveTyped(s.folder, text);
  if (full.empty()) {
    Ask(s, text + "\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (IsFolder(full)) {
    // The box goes back to the pattern, so that the next OK does not take the folder's name for a
    // file.
    SetNameText(s, s.pattern);
    ChangeFolder(s, full);
    return;
  }
  // The extension comes after the folder test. Otherwise typing "src" with the default "c" would
  // look for "src.c" instead of opening the folder src.
  full = WithDefaultExtension(full, ofn.lpstrDefExt);
  std::string dir, name;
  SplitPath(full, dir, name);
  bool validate = !(ofn.Flags & OFN_NOVALIDATE);
  // The name part is empty when the text ends in a backslash but is no existing folder, such as
  // "nosuch\".
  if (validate && (name.empty() || HasInvalidCharacters(name))) {
    Ask(s, text + "\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  bool exists = IsFile(full);
  if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(dir)) {
    Ask(s, full + "\nPath does not exist.\nPlease verify the correct path was given.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // This comes before the create prompt, so with both flags set a missing file is refused and the
  // user is not asked to create it.
  if ((ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
    Ask(s, name + "\nFile not found.\nPlease verify the correct file name was given.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if ((ofn.Flags & OFN_CREATEPROMPT) && !exists) {
    if (Ask(s, name + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  if (s.save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists) {
    if (Ask(s, full + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  }
  if ((ofn.Flags & OFN_NOREADONLYRETURN) && exists && (GetFileAttributesA(full.c_str()) & FILE_ATTRIBUTE_READONLY)) {
    Ask(s, name + "\nThis file exists and is read-only.\nUse a different file name.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Shows at once whether the name can be created, for instance in a write-protected folder. A
  // missing folder skips the test, since only the path flags above may refuse it.
  if (s.save && validate && !exists && !(ofn.Flags & OFN_NOTESTFILECREATE) && IsFolder(dir)) {
    // The test file is made new and removed at once; an existing file is never touched.
    HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_EXISTS) {
        Ask(s, name + "\nCannot create the file.\nMake sure the path and file name are correct.", MB_OK | MB_ICONEXCLAMATION);
        return;
      }
    } else {
      CloseHandle(h);
      DeleteFileA(full.c_str());
    }
  }
  Finish(s);
  if (DWORD e = StoreResult(ofn, full)) return End(s, e);
  if (HookRefuses(s)) return;
  // RunFileDialog makes this the current folder. It is set only after the hook agrees, because
  // until then the lists still show the old folder.
  s.folder = dir;
  End(s, 0);
}

void OnFileSelection(FileDialog& s) {
  HWND files = GetDlgItem(s.dlg, lst1);
  if (!files) return;
  std::string text;
  int caret;
  if (s.multi) {
    // The names are joined with spaces for display; OnOk takes two or more names from the list
    // itself.
    for (auto& n : SelectedNames(s)) text += (text.empty() ? "" : " ") + n;
    // In a multiple-selection list the caret marks the row the user just acted on, even if that
    // click deselected it.
    caret = static_cast<int>(SendMessageA(files, LB_GETCARETINDEX, 0, 0));
  } else {
    caret = static_cast<int>(SendMessageA(files, LB_GETCURSEL, 0, 0));
    if (caret >= 0) {
      int len = static_cast<int>(SendMessageA(files, LB_GETTEXTLEN, caret, 0));
      text.assign(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
      SendMessageA(files, LB_GETTEXT, caret, reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(len > 0 ? len : 0));
    }
  }
  // With nothing selected the name box keeps what it holds.
  if (!text.empty()) SetNameText(s, text);
  // The hook learns the row in the low word and the kind of change in the high word. It is told
  // after the name box has been updated.
  if (s.hook)
    CallHook(s.hook, s.dlg, SelChangeMessage(), lst1, MAKELPARAM(caret < 0 ? 0 : caret, caret < 0 ? CD_LBSELNOITEMS : CD_LBSELCHANGE));
}

void OnFolderChosen(FileDialog& s) {
  HWND folders = GetDlgItem(s.dlg, lst2);
  int i = folders ? static_cast<int>(SendMessageA(folders, LB_GETCURSEL, 0, 0)) : -1;
  // The row must have a path behind it; folderItems is empty until FillLists has run.
  if (i < 0 || i >= static_cast<int>(s.folderItems.size())) return;
  ChangeFolder(s, s.folderItems[static_cast<size_t>(i)]);
}

void OnTypeChosen(FileDialog& s) {
  int i = static_cast<int>(SendDlgItemMessageA(s.dlg, cmb1, CB_GETCURSEL, 0, 0));
  if (i < 0 || i >= static_cast<int>(s.filters.size())) return;
  s.filter = i;
  s.pattern = s.filters[static_cast<size_t>(i)].patterns;
  std::string typed = ItemText(s.dlg, edt1);
  // A typed file name survives a change of type. Only an empty box or an older pattern is
  // replaced.
  if (typed.empty() || IsPattern(typed)) SetNameText(s, s.pattern);
  FillLists(s);
}

void OnDriveChosen(FileDialog& s) {
  int i = static_cast<int>(SendDlgItemMessageA(s.dlg, cmb2, CB_GETCURSEL, 0, 0));
  if (i < 0) return;
  char letter = static_cast<char>(SendDlgItemMessageA(s.dlg, cmb2, CB_GETITEMDATA, i, 0));
  std::string drive = std::string(1, letter) + ":";
  char buf[MAX_PATH];
  // "D:" without a backslash means that drive's current folder, so the dialog returns to where the
  // drive was last used. If that folder is gone, the root is tried.
  DWORD n = GetFullPathNameA(drive.c_str(), sizeof buf, buf, nullptr);
  std::string folder = n && n < sizeof buf ? std::string(buf, n) : drive + "\\";
  if (!IsFolder(folder)) folder = drive + "\\";
  if (!IsFolder(folder)) {
    Ask(s, "Drive " + drive + " is not ready.", MB_OK | MB_ICONEXCLAMATION);
    // The box already shows the new drive, so it is refilled to show the drive of the open folder
    // again.
    FillDrives(s);
    return;
  }
  ChangeFolder(s, folder);
}

void DrawFolderItem(FileDialog* s, const DRAWITEMSTRUCT& di) {
  // An empty list asks for its focus to be drawn with item -1, which has no text or depth.
  if (di.itemID == static_cast<UINT>(-1)) return;
  int depth = static_cast<int>(di.itemData);
  char text[MAX_PATH] = {};
  SendMessageA(di.hwndItem, LB_GETTEXT, di.itemID, reinterpret_cast<LPARAM>(text));
  bool selected = (di.itemState & ODS_SELECTED) != 0;
  HDC dc = di.hDC;
  RECT r = di.rcItem;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // Each level indents by 6 pixels, so a folder at depth 3 starts 20 pixels from the left edge.
  int x = r.left + 2 + depth * 6;
  int mid = (r.top + r.bottom) / 2;
  // A small folder: open for the path down to the open folder, closed for those inside it.
  bool open = s && static_cast<int>(di.itemID) < s->openRows;
  HBRUSH face = CreateSolidBrush(open ? RGB(255, 255, 128) : RGB(224, 192, 64));
  RECT icon{x, mid - 4, x + 12, mid + 5};
  FillRect(dc, &icon, face);
  FrameRect(dc, &icon, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT tab{x, mid - 6, x + 5, mid - 3};
  FillRect(dc, &tab, face);
  // The brush is ours and must be deleted after its last use. The black frame brush is a stock
  // object and the background comes from GetSysColorBrush, so neither is deleted.
  DeleteObject(face);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT tr{x + 16, r.top, r.right, r.bottom};
  DrawTextA(dc, text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (di.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Windows sends this while it creates the owner-drawn list, before WM_INITDIALOG has attached
  // any state. It must therefore be answered before the state is looked up.
  if (msg == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    if (mi && mi->CtlID == lst2) {
      mi->itemHeight = 14;
      return TRUE;
    }
  }
  // WM_INITDIALOG brings the state in lParam from RunDialog; later messages find it through the
  // window. Messages without state get the default handling.
  FileDialog* s = static_cast<FileDialog*>(msg == WM_INITDIALOG ? reinterpret_cast<void*>(lp) : StateOf(dlg));
  if (!s) return FALSE;
  if (msg == WM_INITDIALOG) {
    s->dlg = dlg;
    AttachState(dlg, s);
    InitDialog(*s);
    // The hook gets the program's record in lParam in place of the internal state.
    if (s->hook) return static_cast<INT_PTR>(CallHook(s->hook, dlg, WM_INITDIALOG, wp, reinterpret_cast<LPARAM>(s->ofn)));
    return TRUE;
  }
  if (s->hook && CallHook(s->hook, dlg, msg, wp, lp)) return TRUE;
  switch (msg) {
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case IDOK:
          if (code == BN_CLICKED) OnOk(*s);
          return TRUE;
        case IDCANCEL:
        case IDABORT:  // an owner that holds the dialog inside its own window ends it this way
          // Error 0 with FALSE tells the program that the user cancelled and nothing failed.
          SetError(0);
          EndDialog(dlg, FALSE);
          return TRUE;
        case pshHelp:
          if (s->ofn->hwndOwner)
            SendMessageA(s->ofn->hwndOwner, HelpMessage(), reinterpret_cast<WPARAM>(dlg), reinterpret_cast<LPARAM>(s->ofn));
          return TRUE;
        case lst1:
          if (code == LBN_SELCHANGE) OnFileSelection(*s);
          // The first click of a double-click has already sent LBN_SELCHANGE, so the name box
          // holds this file when OnOk reads it.
          if (code == LBN_DBLCLK) OnOk(*s);
          return TRUE;
        case lst2:
          // A single click only moves the highlight; the folder opens on a double-click.
          if (code == LBN_DBLCLK) OnFolderChosen(*s);
          return TRUE;
        case cmb1:
          if (code == CBN_SELCHANGE) OnTypeChosen(*s);
          return TRUE;
        case cmb2:
          if (code == CBN_SELCHANGE) OnDriveChosen(*s);
          return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (di && di->CtlID == lst2) {
        DrawFolderItem(s, *di);
        return TRUE;
      }
      break;
    }
    case WM_NCDESTROY:
      DetachState(dlg);
      break;
  }
  return FALSE;
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
  // The record may be null here, so each argument tests the pointer before reading through it.
  if (!CheckRecord(ofn != nullptr, ofn ? ofn->lStructSize : 0, OPENFILENAME_SIZE_32, sizeof(OPENFILENAMEA),
                   ofn && (ofn->Flags & OFN_ENABLEHOOK), ofn && ofn->lpfnHook))
    return FALSE;
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  // The window keeps only a pointer to this object, so it must outlive the dialog. It does because
  // RunDialog returns after the dialog has ended.
  FileDialog s;
  s.ofn = ofn;
  s.save = save;
  // A save dialog ignores OFN_ALLOWMULTISELECT and uses the single-selection template.
  s.multi = !save && (ofn->Flags & OFN_ALLOWMULTISELECT);
  s.hook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
  const DLGTEMPLATE* tmpl = ChooseTemplate((ofn->Flags & OFN_ENABLETEMPLATE) != 0, (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) != 0,
                                           ofn->hInstance, ofn->lpTemplateName, s.multi ? MULTIFILEOPENORD : FILEOPENORD);
  if (!tmpl) return FALSE;
  INT_PTR r = RunDialog(ofn->hwndOwner, tmpl, FileDialogProc, &s);
  // Only TRUE is a chosen name. Cancel and a dialog that could not be created both end here, with
  // the current folder unchanged.
  if (r != TRUE) return FALSE;
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(s.folder.c_str());
  return TRUE;
}

}  // namespace
}  // namespace pf::comdlg

extern "C" PFAPI BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return pf::comdlg::RunFileDialog(ofn, false); }
extern "C" PFAPI BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return pf::comdlg::RunFileDialog(ofn, true); }
