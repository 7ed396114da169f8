// The Edit Project dialog (a file-open dialog with a project list beside the file list: its OK
// makes the project's members exactly the list's entries) and the rules of the member list that
// it, the Add File command and the project wizard share: whether a file may join a project, where
// an entry joins the ordered list, and the form in which a typed name joins it.
#include <windows.h>
#include <dlgs.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "crest.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_paths.h"
#include "concierge.h"
#include "svc.h"

namespace projedit_impl {

// Cuts after the last backslash, colon or slash, so "C:x.c" gives "x.c" just as "C:\src\x.c" does.
// A path that ends in a separator gives an empty name.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\:/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The result keeps its dot, so callers compare with ".OBJ" and not "OBJ". The search runs on the
// base name, so a dot in a directory does not count: "C:\a.b\make" has no extension.
std::string Extension(const std::string& path) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : base.substr(dot);
}

// Replaces the last extension and keeps the directory: "C:\a.b\x.tar.gz" with ".OBJ" becomes
// "C:\a.b\x.tar.OBJ". A name without a dot gets the extension appended.
std::string WithExtension(const std::string& path, const char* ext) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.rfind('.');
  const std::string stem = path.substr(0, path.size() - base.size()) + (dot == std::string::npos ? base : base.substr(0, dot));
  return stem + ext;
}

// Ignores case and compares the whole extension, so ".c" matches ".C" but not ".CPP".
bool ExtIs(const std::string& path, const char* ext) { return lstrcmpiA(Extension(path).c_str(), ext) == 0; }

bool ExtIn(const std::string& path, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (ExtIs(path, e)) return true;
  return false;
}

// The full form of a name against the current directory (a .LIB name as it stands).
std::string Qualified(const std::string& name) {
  // Library names are compared as written, so "foo.lib" and "C:\lib\foo.lib" count as two
  // different entries.
  if (name.empty() || ExtIs(name, ".LIB")) return name;
  char full[MAX_PATH];
  // The call returns 0 on failure and the size it needs when the buffer is too small; in both
  // cases the name is kept as given. It does not check that the file exists.
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : name;
}

// Whether the list holds the file, both sides compared in their full form.
bool Held(const std::vector<std::string>& list, const std::string& name) {
  // Relative names on both sides are resolved against the current directory, so the answer depends
  // on that directory being the right one at the time of the call.
  const std::string full = Qualified(name);
  for (const std::string& e : list)
    if (lstrcmpiA(Qualified(e).c_str(), full.c_str()) == 0) return true;
  return false;
}

// The directory of the name is kept while its extension is swapped, so a clash is found between
// files of the same directory: "C:\a\x.obj" clashes with "C:\a\x.c" but not with "C:\b\x.c".
bool HeldWithAny(const std::vector<std::string>& list, const std::string& name, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (Held(list, WithExtension(name, e))) return true;
  return false;
}

// The result is 0 whether or not the message is shown, so a rule can refuse and return in one
// statement.
int Refuse(bool show, const char* text) {
  if (show) MessageBoxA(svc::S().mainWindow, text, svc::ProductCaption(), MB_ICONEXCLAMATION | MB_TASKMODAL);
  return 0;
}

FARPROC CrestEntry(WORD ordinal) {
  // Loaded at the first call and kept for the life of the process. A failed load is kept too, so
  // later calls then return null without trying again.
  static HMODULE crest = LoadLibraryA("crest");
  return crest ? GetProcAddress(crest, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

bool IsJavaEdition() {
  auto answer = reinterpret_cast<CrestAnswerProc>(CrestEntry(kCrestIsJavaEdition));
  // Without the library or the entry the answer is no, and .JAVA and .CLASS files are then
  // refused.
  return answer ? answer() != 0 : false;
}

}  // namespace projedit_impl

namespace svc {

// Returns 1 when the file may join and 0 when not. The rules run in order and the first that fails
// decides the message. The clash rules look at the list passed in, so a caller can test against
// entries that are not yet project members. Relative names are resolved against the current
// directory.
int CheckFileForProject(const char* nameIn, const char* mainProject, bool show, const std::vector<std::string>& list) {
  namespace pi = projedit_impl;
  const std::string name = nameIn ? nameIn : "";
  const std::string base = pi::BaseName(name);
  const std::string main = mainProject ? mainProject : "";
  // 1: what this edition cannot build, and project files the project manager does not read.
  if (pi::ExtIs(name, ".PRJ")) {
    // A supported project file is not accepted at this point; it goes on through the rules below,
    // such as the one against the main project's own name.
    if (!isThisProjectFileSupported(name.c_str())) return 0;
  } else if ((pi::ExtIn(name, {".JAVA", ".CLASS"}) && !pi::IsJavaEdition()) ||
             (pi::ExtIn(name, {".CPP", ".CXX", ".CC", ".CP", ".C", ".RES", ".ASM"}) && !IsCppEdition())) {
    // This refusal gives no message, even when show is set.
    return 0;
  }
  // A long name is cut to fit in the message; the comparisons use the full strings.
  char text[256];
  // Just the base name is compared, so with the main project "APP.PRJ" a file "D:\other\app.prj"
  // is refused as well. For this to match, mainProject must be a bare file name with its
  // extension.
  if (lstrcmpiA(base.c_str(), main.c_str()) == 0) {
    std::snprintf(text, sizeof text, "You cannot include a project with the same name as the main project (\"%s\")", base.c_str());
    return pi::Refuse(show, text);
  }
  // The make file name is derived from the main project: "APP.PRJ" gives "APP.mak", which is
  // refused from whatever directory it comes.
  if (lstrcmpiA(base.c_str(), pi::WithExtension(main, ".mak").c_str()) == 0) {
    std::snprintf(text, sizeof text,
                  "You cannot include a make file with the same name as the main project make file (\"%s\")", base.c_str());
    return pi::Refuse(show, text);
  }
  if (pi::ExtIn(name, {".LNK", ".ZTQ", ".EXE", ".BPT", ".MAP", ".PIF", ".COM", ".ARF", ".OPN", ".OPT"}))
    return pi::Refuse(show, "You cannot include a file with that extension");
  // The clash rules come in pairs, one for each order of adding. Here the source arrives while its
  // .OBJ is already listed; the next rule covers the .OBJ arriving after the source. A change to
  // one half needs the same change in the other.
  if (ISACOMPILERINPUTFILE(name.c_str()) && pi::Held(list, pi::WithExtension(name, ".OBJ")))
    return pi::Refuse(show, "You cannot include this file because its output (.OBJ) file would conflict with another file in this project");
  if (ISACOMPILEROUTPUTFILE(name.c_str()) && pi::HeldWithAny(list, name, {".CPP", ".CXX", ".C"}))
    return pi::Refuse(show,
                      "You cannot include this file because it would get overwritten by the output (.OBJ) of another file already in this project");
  if (pi::ExtIs(name, ".RC") && pi::Held(list, pi::WithExtension(name, ".RES")))
    return pi::Refuse(show, "You cannot include this file because its output (.RES) file would conflict with another file in this project");
  if (pi::ExtIs(name, ".RES") && pi::Held(list, pi::WithExtension(name, ".RC")))
    return pi::Refuse(show,
                      "You cannot include this file because it would get overwritten by the output (.RES) of another file already in this project");
  if (ISAHEADERFILE(name.c_str()) && pi::Held(list, pi::WithExtension(name, ".SYM")))
    return pi::Refuse(show, "You cannot include this file because its output (.SYM) file would conflict with another file in this project");
  if (pi::ExtIs(name, ".SYM") && pi::HeldWithAny(list, name, {".HPP", ".HXX", ".H"}))
    return pi::Refuse(show,
                      "You cannot include this file because it would get overwritten by the output (.SYM) of another file already in this project");
  // 11: a bare name of letters spelling "untitled", a dot and at least one more character.
  const std::size_t dot = name.find('.');
  // "untitled" has eight letters, so its first dot must stand at index 8. "Untitled.c" is refused,
  // while "untitled1.c" (dot at 9), "untitled" and "untitled." pass.
  const bool untitled = dot == 8 && dot + 1 < name.size() && name.find_first_of("\\:/") == std::string::npos &&
                        lstrcmpiA(name.substr(0, dot).c_str(), "untitled") == 0;
  if (untitled) return pi::Refuse(show, "You cannot have an untitled file in this project");
  return 1;
}

// Keeps the list ordered by extension, then by base name, ignoring case and directories. The
// result is the index of the first entry that sorts after the name, or -1 for the end, which
// LB_INSERTSTRING takes as "append". With a.c, z.c and b.rc in the list, "m.c" gets 1 and "x.rc"
// gets -1. The list must already be in this order.
int ProjectListInsertPos(const std::vector<std::string>& list, const char* name) {
  namespace pi = projedit_impl;
  const std::string n = name ? name : "";
  const std::string ext = pi::Extension(n), base = pi::BaseName(n).substr(0, pi::BaseName(n).size() - ext.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string e = pi::Extension(list[i]);
    const std::string b = pi::BaseName(list[i]).substr(0, pi::BaseName(list[i]).size() - e.size());
    const int byExt = lstrcmpiA(ext.c_str(), e.c_str());
    // The comparison is strict, so a name that equals an entry in extension and base name goes
    // behind it.
    if (byExt < 0 || (byExt == 0 && lstrcmpiA(base.c_str(), b.c_str()) < 0)) return static_cast<int>(i);
  }
  return -1;
}

std::string QualifyTypedName(const char* typed, const char* projectDirectory) {
  const std::string name = typed ? typed : "";
  const char* dot = std::strrchr(name.c_str(), '.');
  // The second test asks whether the name starts with two backslashes. Such network names and
  // libraries are returned as typed.
  if ((dot && lstrcmpiA(dot, ".LIB") == 0) || name.rfind("\\\\", 0) == 0) return name;
  if (IsRelativePath(name.c_str())) {
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    std::string dir = current;
    // A drive root such as "C:\" already ends in a backslash and must not get a second one.
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    // A name typed while the project directory is current stays relative; elsewhere it gets the
    // current directory in front. With "C:\app\" as project directory, "x.c" stays "x.c" in C:\app
    // and becomes "C:\other\x.c" in C:\other. Since dir ends in a backslash here, projectDirectory
    // must as well to compare equal.
    std::string result = lstrcmpiA(dir.c_str(), projectDirectory ? projectDirectory : "") == 0 ? name : dir + name;
    char buffer[MAX_PATH];
    // ReduceDots works in place on a plain character buffer, hence the copy. It holds 259
    // characters, and a longer path is cut.
    lstrcpynA(buffer, result.c_str(), sizeof buffer);
    ReduceDots(buffer);
    return buffer;
  }
  char* full = nullptr;
  std::string result = name;
  // When no full path comes back, the typed name is returned unchanged. The buffer belongs to this
  // function and is released after its text has been copied into result.
  if (GetFullPath(&full, name.c_str()) && full) result = full;
  if (full) freeMe(full);
  return result;
}

}  // namespace svc

// The Edit Project dialog.

namespace projedit_impl {

// Control ids of the dialog's own list and buttons; they stand beside the common dialog's ids such
// as lst1, edt1 and cmb1.
constexpr int kProjectList = 2001, kAdd = 2002, kRemove = 2003, kUnselectAll = 2004, kSelectAll = 2005, kApply = 6667;
// Posted by the file list each time the common dialog has filled it again.
constexpr UINT kFileListFilled = svc::kProjectFileListFilled;

// The state of the one dialog that can be open.
struct EditDialog {
  // Nonzero for a new project; WM_INITDIALOG then skips the first fill from the project.
  int newProjectMode = 0;
  // Set to 1 by the kApply button. That button closes the dialog through IDCANCEL, so this flag is
  // what tells a confirmed edit from a cancelled one.
  int editConfirmed = 0;
  HWND fileList = nullptr;
  // The file list's procedure from before the subclassing. FileListSubclassProc forwards to it,
  // and it is put back when the dialog ends.
  WNDPROC fileListProc = nullptr;
  // The list that Select All and Unselect All act on: lst1 or kProjectList, whichever was used
  // last.
  int activeList = lst1;
  // The text of the name box as last read at EN_CHANGE; Add uses it when no file is selected.
  char typedName[260] = "";
  // Taken from WM_INITDIALOG in ProjectEditHook. It stays null when the state was set up by
  // BeginProjectList, so it is tested before use.
  OPENFILENAMEA* record = nullptr;
  // The rule a file must pass to join the list, and the directory typed names are relative to
  // (the project's when empty).
  int (*accepts)(const char* name) = nullptr;
  std::string projectDirectory;
};
// Replaced as a whole by ProjectEditDlg, BeginProjectList and EndProjectList, so no setting
// carries over from one dialog to the next.
EditDialog g_dlg;
// The project list the rules compare against (the dialog's, or the wizard's Add Files page's).
HWND g_projectListWindow = nullptr;

std::string EntryText(HWND list, int index) {
  const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index outside the list gives LB_ERR, which is negative, and so an empty string.
  if (len < 0) return {};
  std::string text(static_cast<std::size_t>(len) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  // Drops the extra NUL, and any surplus when LB_GETTEXTLEN reported more than the text's real
  // length, which it is allowed to do.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::vector<std::string> Entries(HWND list) {
  std::vector<std::string> out;
  // A null list gives no entries, and so does LB_ERR, because the loop does not run for a negative
  // count.
  const LRESULT n = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < n; ++i) out.push_back(EntryText(list, static_cast<int>(i)));
  return out;
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(Item(dialog, id), on ? TRUE : FALSE); }
void DefaultButton(HWND dialog, int id) { SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0); }
// An index of -1 addresses every entry of a multiple-selection list.
void ClearSelection(HWND list) { SendMessageA(list, LB_SETSEL, FALSE, -1); }
int SelectedCount(HWND list) {
  const LRESULT n = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  return n > 0 ? static_cast<int>(n) : 0;
}
void Redraw(HWND list, bool on) { SendMessageA(list, WM_SETREDRAW, on ? TRUE : FALSE, 0); }
void ClearNameBox(HWND dialog) {
  // Emptying the box raises EN_CHANGE, and OnCommand answers that by disabling Add and making OK
  // the default. Code that wants other button states must set them after this call.
  SetDlgItemTextA(dialog, edt1, "");
  g_dlg.typedName[0] = 0;
}

void Box(HWND owner, const char* text) { MessageBoxA(owner, text, svc::ProductCaption(), MB_ICONEXCLAMATION | MB_TASKMODAL); }

// The directory the dialog lists, spelt as the disk spells it (the dialog shows it in lower case).
std::string ListedDirectory(HWND dialog) {
  char shown[MAX_PATH] = "";
  GetDlgItemTextA(dialog, stc1, shown, sizeof shown);
  std::string path = shown;
  // Text that does not start with a drive letter and colon, such as a network path, cannot be
  // walked below; the current directory stands in for it.
  if (path.size() < 2 || path[1] != ':') {
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    return current;
  }
  // Rebuilds the path one part at a time from the root, asking the disk for the real spelling of
  // each. "c:\proj\src" may become "C:\Proj\" and then "C:\Proj\Src"; "c:\" has no parts and gives
  // "C:\".
  std::string out = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":\\";
  std::size_t start = path.size() > 2 && path[2] == '\\' ? 3 : 2;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((out + part).c_str(), &found);
    // A part that cannot be looked up keeps the spelling shown in the dialog.
    if (h != INVALID_HANDLE_VALUE) {
      part = found.cFileName;
      FindClose(h);
    }
    out += part;
    if (end < path.size()) out += '\\';
    start = end + 1;
  }
  return out;
}

// The names of the file list are the listed directory's: it becomes the current directory.
void FollowListedDirectory(HWND dialog) { SetCurrentDirectoryA(ListedDirectory(dialog).c_str()); }

void UpdateSelectButtons(HWND dialog) {
  // Both buttons share one state: they are enabled as soon as either list has an entry, whichever
  // list is active.
  const bool any = SendMessageA(Item(dialog, kProjectList), LB_GETCOUNT, 0, 0) > 0 || SendMessageA(Item(dialog, lst1), LB_GETCOUNT, 0, 0) > 0;
  Enable(dialog, kSelectAll, any);
  Enable(dialog, kUnselectAll, any);
}

int InsertPos(HWND dialog, const char* name) { return svc::ProjectListInsertPos(Entries(Item(dialog, kProjectList)), name); }

bool ListHasExtension(HWND dialog, const std::string& name, const char* ext) {
  // The question matters just for a name that has the extension itself; for other names the list
  // is not read.
  if (!ExtIs(name, ext)) return false;
  for (const std::string& e : Entries(Item(dialog, kProjectList)))
    if (ExtIs(e, ext)) return true;
  return false;
}

// True (after its message) when the name is a second .DEF or .RC file of the list.
bool CheckSingleDefRc(const std::string& name, HWND dialog) {
  if (ListHasExtension(dialog, name, ".DEF")) {
    Box(dialog, "Choose only one DEF file per project.");
    return true;
  }
  if (ListHasExtension(dialog, name, ".RC")) {
    Box(dialog, "Choose only one RC file per project.");
    return true;
  }
  return false;
}

// An empty directory stays empty; a backslash added to it would turn a relative name into one at
// the drive's root.
std::string WithBackslash(const std::string& dir) { return dir.empty() || dir.back() == '\\' ? dir : dir + '\\'; }

// Whether the project list holds the file under any spelling of its name: a member shown as its
// full path, or a name typed in the project directory and kept relative to it.
bool ListHoldsFile(HWND dialog, const std::string& name, const std::string& projectDir) {
  auto full = [&](const std::string& n) {
    return ExtIs(n, ".LIB") || !IsRelativePath(n.c_str()) ? n : WithBackslash(projectDir) + n;
  };
  // Relative names are completed with the project directory here, not with the current directory
  // as in Held. With C:\app as project directory, an entry "x.c" matches the wanted "C:\app\x.c"
  // while another directory is listed.
  const std::string wanted = full(name);
  for (const std::string& e : Entries(Item(dialog, kProjectList)))
    if (lstrcmpiA(full(e).c_str(), wanted.c_str()) == 0) return true;
  return false;
}

// The selected file-list indexes (null, with the memory message, when there is no room).
int* AllocSelectionArray(int* count, HWND dialog) {
  *count = SelectedCount(Item(dialog, lst1));
  // One element more than needed, so a count of zero still gives a valid array and null means a
  // failed allocation. The caller releases it with delete[].
  int* indexes = new (std::nothrow) int[static_cast<std::size_t>(*count) + 1];
  if (!indexes) svc::ShowCaptionStatus("Insufficient memory to complete operation.", 3);
  return indexes;
}

// Inserts an entry where the order puts it; its index.
int InsertEntry(HWND dialog, const std::string& entry, const std::string& orderName) {
  // The position comes from orderName and the text from entry, which may be a full path. A
  // position of -1 appends, and a negative result means the list box could not insert.
  const int at = InsertPos(dialog, BaseName(orderName).c_str());
  return static_cast<int>(SendMessageA(Item(dialog, kProjectList), LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry.c_str())));
}

// Adds either the selected files or, when none is selected, the typed name. Both go through the
// same tests: not yet listed, file exists, no second .DEF or .RC, and the accepts rule. What
// passes is inserted in order and taken out of the file list.
void Add(HWND dialog) {
  HWND files = Item(dialog, lst1), project = Item(dialog, kProjectList);
  int count = 0;
  int* selected = AllocSelectionArray(&count, dialog);
  if (!selected) return;
  // The indexes must be fetched before the selection is cleared on the next line.
  if (count) SendMessageA(files, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected));
  ClearSelection(files);
  Redraw(files, false);
  Redraw(project, false);
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The file list shows bare names, and the accepts rule below receives them bare. They resolve
  // correctly only while the listed directory is the current one.
  FollowListedDirectory(dialog);
  const std::string projectDir =
      !g_dlg.projectDirectory.empty() ? g_dlg.projectDirectory : GETPROJECTDIRECTORY() ? GETPROJECTDIRECTORY() : "";
  auto accepts = g_dlg.accepts ? g_dlg.accepts : CheckProjectFile;
  // Selected files take precedence; the typed name is used when there is no selection.
  if (count == 0 && g_dlg.typedName[0]) {
    const std::string typed = g_dlg.typedName;
    const std::string qualified = svc::QualifyTypedName(typed.c_str(), projectDir.c_str());
    SendDlgItemMessageA(dialog, edt1, EM_SETSEL, 0, -1);
    // A name already in the list is passed over without a message.
    if (!ListHoldsFile(dialog, qualified, projectDir)) {
      if (!svc::FileExistsOrLibrary(qualified.c_str())) {
        Box(dialog, "File not found.");
      } else if (!CheckSingleDefRc(typed, dialog) && accepts(typed.c_str())) {
        const int at = InsertEntry(dialog, qualified, typed);
        if (at >= 0) SendMessageA(project, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
        const LRESULT listed = SendMessageA(files, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(qualified.c_str()));
        if (listed >= 0) SendMessageA(files, LB_DELETESTRING, static_cast<WPARAM>(listed), 0);
      }
    }
  }
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  const std::string dir = WithBackslash(current);
  // Runs from the last index to the first because deleting an entry shifts those behind it. With 2
  // and 5 selected, removing 5 leaves 2 valid; removing 2 first would move the other file to 4.
  for (int i = count - 1; i >= 0; --i) {
    const std::string entry = EntryText(files, selected[i]);
    lstrcpynA(g_dlg.typedName, entry.c_str(), sizeof g_dlg.typedName);
    const std::string full = dir + entry;
    // A file that is gone is passed over without a word; a refused one after its rule's message.
    if (ListHoldsFile(dialog, full, projectDir) || !svc::FileExistsOrLibrary(full.c_str())) continue;
    if (CheckSingleDefRc(entry, dialog) || !accepts(entry.c_str())) continue;
    const int at = InsertEntry(dialog, full, entry);
    // A single added file is scrolled into view; with several, the list keeps its place.
    if (count == 1 && at >= 0) SendMessageA(project, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
    SendMessageA(files, LB_DELETESTRING, static_cast<WPARAM>(selected[i]), 0);
  }
  delete[] selected;
  Redraw(project, true);
  InvalidateRect(project, nullptr, TRUE);
  // Turning redraw on for the file list also passes through FileListSubclassProc, which posts
  // kFileListFilled. That message is handled after Add has returned.
  Redraw(files, true);
  InvalidateRect(files, nullptr, TRUE);
  SetCursor(before);
  Enable(dialog, kAdd, false);
  ClearSelection(files);
  // A double click calls Add without the button, so a name left here could be added again later.
  g_dlg.typedName[0] = 0;
  UpdateSelectButtons(dialog);
}

void Remove(HWND dialog) {
  HWND files = Item(dialog, lst1), project = Item(dialog, kProjectList);
  const LRESULT n = SendMessageA(project, LB_GETCOUNT, 0, 0);
  // Sized for the whole list, which is the most that can be selected; the extra element keeps the
  // size above zero.
  int* selected = new (std::nothrow) int[static_cast<std::size_t>(n > 0 ? n : 0) + 1];
  if (!selected) {
    svc::ShowCaptionStatus("Insufficient memory to complete operation.", 3);
    return;
  }
  Redraw(project, false);
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const LRESULT got = n > 0 ? SendMessageA(project, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(selected)) : 0;
  // Backwards, so that the remaining indexes stay valid while entries are deleted.
  for (LRESULT i = got - 1; i >= 0; --i) SendMessageA(project, LB_DELETESTRING, static_cast<WPARAM>(selected[i]), 0);
  delete[] selected;
  Redraw(files, false);
  // The common dialog fills its file list again when its file type is chosen anew; the files just
  // removed come back when they lie in the listed directory.
  HWND types = Item(dialog, cmb1);
  // The message passes through the hook first: OnCommand clears both selections and returns FALSE,
  // so the common dialog goes on to refill. The end of the refill posts kFileListFilled, whose
  // handler takes the remaining members out of the file list again.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
  Redraw(project, true);
  InvalidateRect(project, nullptr, TRUE);
  Redraw(files, true);
  InvalidateRect(files, nullptr, TRUE);
  SetCursor(before);
  Enable(dialog, kRemove, false);
  // The Remove button has just been disabled and could not take keys if it still had the focus.
  SetFocus(Item(dialog, edt1));
  UpdateSelectButtons(dialog);
}

void SelectAll(HWND dialog) {
  HWND files = Item(dialog, lst1), project = Item(dialog, kProjectList);
  HWND list = g_dlg.activeList == lst1 ? files : project;
  Redraw(list, false);
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  Redraw(list, true);
  InvalidateRect(list, nullptr, TRUE);
  if (list == files) {
    ClearSelection(project);
    // Must come before the Enable and DefaultButton calls: the EN_CHANGE it raises would otherwise
    // disable Add again and make OK the default.
    ClearNameBox(dialog);
    Enable(dialog, kAdd, true);
    Enable(dialog, kRemove, false);
    DefaultButton(dialog, kAdd);
  } else {
    ClearSelection(files);
    Enable(dialog, kAdd, false);
    Enable(dialog, kRemove, true);
    DefaultButton(dialog, kRemove);
  }
}

void UnselectAll(HWND dialog) {
  // Handling the active list is enough, because the other one was cleared when this one was
  // clicked or selected as a whole.
  HWND list = Item(dialog, g_dlg.activeList == lst1 ? lst1 : kProjectList);
  Redraw(list, false);
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) SendMessageA(list, LB_SETSEL, FALSE, i);
  Redraw(list, true);
  InvalidateRect(list, nullptr, TRUE);
  if (g_dlg.activeList == lst1) {
    ClearNameBox(dialog);
    Enable(dialog, kAdd, false);
  } else {
    Enable(dialog, kRemove, false);
  }
}

// Names typed in the project directory stay relative in the list; while that directory is
// listed, they leave the file list as the full names do.
void DropRelativeEntries(HWND dialog) {
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  const char* projectDir = GETPROJECTDIRECTORY();
  // Both sides get a trailing backslash, so "C:\app" and "C:\app\" compare equal. In other
  // directories a file of the same name is a different file and must stay listed.
  if (!projectDir || lstrcmpiA(WithBackslash(current).c_str(), WithBackslash(projectDir).c_str()) != 0) return;
  HWND files = Item(dialog, lst1);
  for (const std::string& entry : Entries(Item(dialog, kProjectList))) {
    // Entries with a directory or drive are not the relative names meant here.
    if (entry.find_first_of("\\:/") != std::string::npos) continue;
    // The search must be for the whole text: a prefix search for "x.c" could remove "x.cpp".
    const LRESULT at = SendMessageA(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    if (at >= 0) SendMessageA(files, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  }
}

// OK: the project's members become exactly the list's entries.
void ApplyProjectList(HWND project) {
  // The order matters: mark first, then add every entry, and sweep last, when the whole list has
  // been added. Entries are added in list order.
  MARKPROJECTFILES();
  for (const std::string& entry : Entries(project)) ADDPROJECTFILE(entry.c_str());
  SWEEPPROJECTFILES();
}

LRESULT CALLBACK FileListSubclassProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  // The original procedure runs first, so the list has done its work before the message is posted.
  // fileListProc must stay set for as long as this procedure is installed.
  const LRESULT answer = CallWindowProcA(g_dlg.fileListProc, list, msg, wp, lp);
  // Filled again: the project's files of the listed directory leave it once the dialog has
  // finished showing the directory.
  if (msg == WM_SETREDRAW && wp) PostMessageA(GetParent(list), kFileListFilled, 0, 0);
  return answer;
}

// TRUE means the command is finished here; FALSE lets the common dialog handle it as well. At most
// one of the two lists holds a selection: a click in one clears the other and switches Add and
// Remove to match.
UINT_PTR OnCommand(HWND dialog, int id, int code) {
  HWND files = Item(dialog, lst1), project = Item(dialog, kProjectList);
  // Focus passing through a list changes neither selection nor buttons.
  if ((id == lst1 || id == kProjectList) && (code == LBN_SETFOCUS || code == LBN_KILLFOCUS)) return FALSE;
  switch (id) {
    case lst1:
      if (code == LBN_DBLCLK) {
        // The second press of the double click toggles the entry's selection again: the entry
        // under the caret is the one to add, with its directory.
        const LRESULT caret = SendMessageA(files, LB_GETCARETINDEX, 0, 0);
        if (caret >= 0) SendMessageA(files, LB_SETSEL, TRUE, caret);
        Add(dialog);
        ClearSelection(files);
        return TRUE;
      }
      g_dlg.activeList = lst1;
      ClearSelection(project);
      Enable(dialog, kRemove, false);
      // A click can also deselect an entry, so the count decides and not the click itself.
      if (SelectedCount(files)) {
        Enable(dialog, kAdd, true);
        DefaultButton(dialog, kAdd);
      } else {
        ClearNameBox(dialog);
        Enable(dialog, kAdd, false);
        DefaultButton(dialog, IDOK);
      }
      // The common dialog then shows the entry under the caret in the name box.
      return FALSE;
    case kProjectList:
      DefaultButton(dialog, kRemove);
      if (code == LBN_DBLCLK) {
        if (SelectedCount(project)) {
          const LRESULT caret = SendMessageA(project, LB_GETCARETINDEX, 0, 0);
          if (caret >= 0) SendMessageA(project, LB_SETSEL, TRUE, caret);
        }
        Remove(dialog);
        return TRUE;
      }
      g_dlg.activeList = kProjectList;
      ClearSelection(files);
      Enable(dialog, kAdd, false);
      Enable(dialog, kRemove, SelectedCount(project) > 0);
      return FALSE;
    case kAdd:
      if (code == BN_CLICKED) Add(dialog);
      return TRUE;
    case kRemove:
      if (code == BN_CLICKED) Remove(dialog);
      return TRUE;
    case kSelectAll:
      if (code == BN_CLICKED) SelectAll(dialog);
      return TRUE;
    case kUnselectAll:
      if (code == BN_CLICKED) UnselectAll(dialog);
      return TRUE;
    case cmb1:
    case cmb2:
    case lst2:
      // For the file type box just a new choice counts; for the drive box and directory list any
      // notification does. The file list may be about to change, so selections and the buttons
      // that depend on them are reset.
      if (id != cmb1 || code == CBN_SELCHANGE) {
        ClearSelection(files);
        ClearSelection(project);
        Enable(dialog, kAdd, false);
        Enable(dialog, kRemove, false);
        DefaultButton(dialog, IDOK);
      }
      return FALSE;
    case edt1:
      if (code == EN_CHANGE) {
        GetDlgItemTextA(dialog, edt1, g_dlg.typedName, 259);
        // A pattern (or nothing) is for the common dialog's OK: it lists the pattern.
        const bool addable = g_dlg.typedName[0] && !std::strpbrk(g_dlg.typedName, "*?");
        Enable(dialog, kAdd, addable);
        DefaultButton(dialog, addable ? kAdd : IDOK);
      }
      return FALSE;
    case kApply:
      if (code != BN_CLICKED) return TRUE;
      g_dlg.editConfirmed = 1;
      if (g_dlg.record) {
        // The combo box counts from 0 and nFilterIndex from 1, so the third type is stored as 3.
        // Without a selection the first type is stored.
        const LRESULT type = SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
        g_dlg.record->nFilterIndex = type >= 0 ? static_cast<DWORD>(type) + 1 : 1;
      }
      // Must come before the dialog is closed, since the entries are read from the list window.
      ApplyProjectList(project);
      // Closes through Cancel so that the common dialog does not try to open whatever is in the
      // name box; editConfirmed has already recorded the OK.
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace projedit_impl

namespace svc {

std::vector<std::string> ProjectListEntries() {
  namespace pi = projedit_impl;
  // While a dialog is open, its list counts and not the project, so files added but not yet
  // applied are included in the clash rules. IsWindow guards against a handle that outlived its
  // window, as WM_DESTROY in ProjectEditHook does not clear it.
  if (pi::g_projectListWindow && IsWindow(pi::g_projectListWindow)) return pi::Entries(pi::g_projectListWindow);
  std::vector<std::string> members;
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE())
    if (node->name) members.push_back(node->name);
  return members;
}

// Sets up the shared state for a page that has the same controls; EndProjectList undoes it. A null
// accepts means CheckProjectFile, and an empty directory means the project's.
void BeginProjectList(HWND dialog, int (*accepts)(const char* name), const char* projectDirectory) {
  namespace pi = projedit_impl;
  pi::g_dlg = pi::EditDialog{};
  pi::g_dlg.accepts = accepts;
  pi::g_dlg.projectDirectory = projectDirectory ? projectDirectory : "";
  pi::g_projectListWindow = GetDlgItem(dialog, pi::kProjectList);
  pi::g_dlg.fileList = GetDlgItem(dialog, lst1);
  pi::g_dlg.activeList = lst1;
  // From here on each refill of the file list posts kFileListFilled to the list's parent, which
  // can answer with ProjectListFilled.
  pi::g_dlg.fileListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(pi::g_dlg.fileList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pi::FileListSubclassProc)));
}

UINT_PTR ProjectListCommand(HWND dialog, int id, int code) {
  // kApply is kept out, so nothing done through this function writes the list to the project.
  return id == projedit_impl::kApply ? FALSE : projedit_impl::OnCommand(dialog, id, code);
}

void ProjectListFilled(HWND dialog) {
  namespace pi = projedit_impl;
  // Comes first so that the names in the file list and the current directory belong together
  // during the fill.
  pi::FollowListedDirectory(dialog);
  FILLPROJEDITFILELISTBOX(GetDlgItem(dialog, pi::kProjectList), pi::g_dlg.fileList, 1, 0);
  pi::UpdateSelectButtons(dialog);
}

void EndProjectList() {
  namespace pi = projedit_impl;
  // The page's windows may already be gone. The old procedure must be put back before the state
  // holding it is reset.
  if (pi::g_dlg.fileList && pi::g_dlg.fileListProc && IsWindow(pi::g_dlg.fileList))
    SetWindowLongPtrA(pi::g_dlg.fileList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pi::g_dlg.fileListProc));
  pi::g_dlg = pi::EditDialog{};
  // From now on ProjectListEntries reads the project's members again.
  pi::g_projectListWindow = nullptr;
}

}  // namespace svc

int CheckProjectFile(const char* name) {
  char project[260] = "";
  GETPROJECTNAME(project);
  // CheckFileForProject needs the extension: for a project "APP" it compares with "APP.PRJ" and
  // derives "APP.mak" from it.
  const std::string main = std::string(project) + ".PRJ";
  return svc::CheckFileForProject(name, main.c_str(), true, svc::ProjectListEntries());
}

UINT_PTR CALLBACK ProjectEditHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  namespace pi = projedit_impl;
  switch (msg) {
    case WM_INITDIALOG: {
      pi::g_dlg.record = reinterpret_cast<OPENFILENAMEA*>(lp);
      HWND project = GetDlgItem(dialog, pi::kProjectList);
      pi::g_projectListWindow = project;
      pi::g_dlg.fileList = GetDlgItem(dialog, lst1);
      // Runs before the caption is set, so that the caption set below is the one that stays.
      svc::CommonFileHook(dialog, msg, wp, lp);
      // The common dialog titles itself "Open"; this one keeps its own caption.
      SetWindowTextA(dialog, "Edit Project");
      pi::FollowListedDirectory(dialog);
      if (!pi::g_dlg.newProjectMode) FILLPROJEDITFILELISTBOX(project, pi::g_dlg.fileList, 1, 1);
      pi::g_dlg.activeList = lst1;
      pi::g_dlg.editConfirmed = 0;
      pi::Enable(dialog, pi::kAdd, false);
      pi::Enable(dialog, pi::kRemove, false);
      pi::DefaultButton(dialog, pi::kApply);
      // Installed after the first fill, so redraw messages sent to the list before this point post
      // nothing.
      pi::g_dlg.fileListProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(pi::g_dlg.fileList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pi::FileListSubclassProc)));
      SetFocus(dialog);
      pi::UpdateSelectButtons(dialog);
      // FALSE tells the system that the focus has been set here and should not be moved to the
      // first control.
      return FALSE;
    }
    case WM_PAINT:
      pi::UpdateSelectButtons(dialog);
      return FALSE;
    case WM_DESTROY:
      // The parent gets WM_DESTROY before its children are destroyed, so the list still exists and
      // can get its procedure back. Clearing the field afterwards prevents a second restore.
      if (pi::g_dlg.fileList && pi::g_dlg.fileListProc)
        SetWindowLongPtrA(pi::g_dlg.fileList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pi::g_dlg.fileListProc));
      pi::g_dlg.fileListProc = nullptr;
      svc::CommonFileHook(dialog, msg, wp, lp);
      return FALSE;
    case pi::kFileListFilled:
      // Must precede the steps below: DropRelativeEntries compares the current directory with the
      // project's to decide whether it has anything to do.
      pi::FollowListedDirectory(dialog);
      FILLPROJEDITFILELISTBOX(GetDlgItem(dialog, pi::kProjectList), pi::g_dlg.fileList, 1, 0);
      pi::DropRelativeEntries(dialog);
      pi::UpdateSelectButtons(dialog);
      return TRUE;
    case WM_COMMAND:
      return pi::OnCommand(dialog, LOWORD(wp), HIWORD(wp));
    default:
      return svc::CommonFileHook(dialog, msg, wp, lp);
  }
}

int ProjectEditDlg(int newProject) {
  namespace pi = projedit_impl;
  pi::g_dlg = pi::EditDialog{};
  // Set before the dialog opens, because WM_INITDIALOG reads it; the reset above would wipe it if
  // it came later.
  pi::g_dlg.newProjectMode = newProject;
  svc::Received("ProjectEditDlg %d", newProject);
  long chosen;
  // When an answer has already been chosen, it is returned and no dialog is shown.
  if (svc::Chosen("ProjectEditDlg", chosen)) return static_cast<int>(chosen);
  // The hook sets editConfirmed while the dialog runs; the flag lives in the global state, so the
  // pointer stays valid throughout.
  return svc::EditProjectDialog(GETPROJECTDIRECTORY(), ProjectEditHook, &pi::g_dlg.editConfirmed);
}
