// The version-control dialogs: Get and Put (the file-open dialog with templates of this library
// and the hooks GetHook and PutHook), the configuration dialog, the VCS Manager, the Merge dialog
// and the VCS options dialog.
#include <windows.h>

#include <dlgs.h>
#include <pf/crt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "concierge.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"
#include "vcs.h"

namespace vcs {

namespace {

using svc::S;

// Gives the project directory without its closing backslash, or an empty string when no project is
// open. The length test spares a drive root: "c:\work\" becomes "c:\work", but "c:\" keeps its
// backslash, since "c:" alone would mean the current directory of that drive.
std::string ProjectDir() {
  std::string d = S().projectIsOpen ? GETPROJECTDIRECTORY() : "";
  if (d.size() > 3 && d.back() == '\\') d.pop_back();
  return d;
}

// Reads at most max characters from a control; longer text is cut. The buffer is one byte larger
// for the NUL, and starts zeroed, so a failed read gives an empty string.
std::string Text(HWND dialog, int id, int max) {
  std::vector<char> buf(size_t(max) + 1);
  GetDlgItemTextA(dialog, id, buf.data(), max + 1);
  return buf.data();
}

// An index outside the list makes LB_GETTEXTLEN return LB_ERR, which is negative, and the result
// is then empty. Otherwise the string is sized one over the length, because LB_GETTEXT also writes
// the NUL, and is cut back afterwards.
std::string ListText(HWND list, int index) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (n < 0) return {};
  std::string s(size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(s.data()));
  s.resize(size_t(n));
  return s;
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// DM_SETDEFID only decides which button Enter presses. Pass focus as well when the control that
// has the focus may just have been disabled, or the keyboard would be left without a target.
void MakeDefault(HWND dialog, int id, bool focus = false) {
  SendMessageA(dialog, DM_SETDEFID, id, 0);
  if (focus) SetFocus(GetDlgItem(dialog, id));
}

// A path without a backslash comes back whole, and one that ends in a backslash gives an empty
// name.
std::string NamePart(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// fromArchiveName changes its text in place, so it works on a copy with four zero bytes added:
// room for three more characters and the NUL.
std::string FromArchive(std::string name) {
  std::vector<char> b(name.begin(), name.end());
  b.resize(b.size() + 4, 0);
  fromArchiveName(b.data());
  return b.data();
}
// The counterpart of FromArchive, with the same spare room because toArchiveName also writes in
// place.
std::string ToArchive(std::string name) {
  std::vector<char> b(name.begin(), name.end());
  b.resize(b.size() + 4, 0);
  toArchiveName(b.data());
  return b.data();
}

std::string Trunk(const std::string& rev) {
  char out[40];
  trunkRevision(rev.c_str(), out);
  return out;
}

// The filter list of string-table entries, '|' turned into NULs.
std::string Filter(std::initializer_list<int> ids) {
  // The file dialog wants descriptions and patterns separated by NULs and the list closed by two
  // of them. The NUL added at the end and the one c_str() supplies make that pair, even if the
  // last entry has no closing '|'. The '|' are replaced only after the joining, since text is
  // appended as a C string and would stop at a NUL.
  std::string f;
  for (int id : ids) {
    char text[256] = "";
    LoadStringA(S().moduleInstance, UINT(id), text, sizeof text);
    f += text;
  }
  for (char& c : f)
    if (c == '|') c = 0;
  f += '\0';
  return f;
}

// Runs the file-open dialog with a template of this library and a hook; true when it ended with OK.
bool RunVcsFileDialog(int templateId, const char* caption, std::initializer_list<int> filters,
                      const std::string& initialDir, LPOFNHOOKPROC hook, DWORD extraFlags, char* file) {
  // The template is named by a string-table entry, not by its number, so templateId is the id of
  // that string. False covers both a cancelled dialog and one that could not be opened.
  char templ[64] = "";
  LoadStringA(S().moduleInstance, UINT(templateId), templ, sizeof templ);
  const std::string filter = Filter(filters);
  char title[260] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = S().mainWindow;
  ofn.hInstance = S().moduleInstance;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  // The caller's buffer must hold 260 bytes and already contain a string, because the dialog takes
  // its content as the first file name. The callers here pass an empty one.
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  // A null pointer leaves the choice of the starting directory to the dialog.
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | extraFlags;
  ofn.lpTemplateName = templ;
  ofn.lpstrTitle = caption;  // the template's own caption
  ofn.lpfnHook = hook;
  return GetOpenFileNameA(&ofn) != FALSE;
}

// Lowers the case in a local copy, so the text that getVCSDirectory returns stays as it is.
void ShowArchiveDirectory(HWND dialog) {
  char dir[260];
  lstrcpynA(dir, getVCSDirectory(), sizeof dir);
  CharLowerA(dir);
  SetDlgItemTextA(dialog, 1089, dir);
}

// ---- the list handling Get, Put and the VCS Manager share ----

struct ListDialog {
  // Control ids of one dialog, except shrink, which is the height in pixels that Shrink takes off
  // and Advanced gives back. An id of 0 means that the dialog has no such control, so the shared
  // functions test the optional ones before using them.
  int source, target, add, remove, selectAll, unselectAll, viewLog, viewChanges, action, advanced, shrink;
  // Id of the list last worked in, which SelectAll and UnselectAll act on; 0 counts as the source
  // list.
  int current = 0;
  // While running is set, the Cancel button only sets cancel, and the loop in RunGet or RunPut
  // stops before its next file instead of the dialog closing under it.
  bool cancel = false, running = false, advancedShown = false;
  // Id of the chosen filter button, or 0 when everything is listed.
  int filter = 0;
  // State of the dialog's own check box: for Get whether fetched files are added to the project,
  // for Put whether a new branch is created.
  bool check = false;
};

// The initializers follow the field order, so 1046 is the source list, 255 the target, 251 and 252
// the add and remove buttons, and the last number, 140, the pixels to shrink by. The shared
// functions tell the dialogs apart by the address of these objects, so a ListDialog must not be
// copied on its way to them.
ListDialog g_get{1046, 255, 251, 252, 254, 256, 244, 261, 248, 253, 140};
ListDialog g_put{lst1, 244, 245, 246, 253, 254, 247, 257, 252, 251, 116};
// The VCS Manager has no log, changes, action or advanced button here; its own buttons are handled
// by ManagerButtons and ManagerAction.
ListDialog g_man{lst1, 506, 517, 518, 507, 500, 0, 0, 0, 0, 0};

// Indices of the selected rows, at most 1000 of them; a larger selection is cut to that. An empty
// selection or an error from the list gives an empty vector. The second resize drops places that
// the list did not fill.
std::vector<int> Selection(HWND list) {
  LRESULT n = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  std::vector<int> out;
  if (n <= 0) return out;
  out.resize(size_t(std::min<LRESULT>(n, 1000)));
  LRESULT got = SendMessageA(list, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
  out.resize(size_t(std::max<LRESULT>(got, 0)));
  return out;
}

// A button that is missing (id 0) or disabled cannot be the default, so the close button takes
// over. This also moves the focus off a button that the caller has just disabled.
void SetDefaultOrClose(HWND d, const ListDialog& s, int preferred) {
  if (preferred && IsWindowEnabled(GetDlgItem(d, preferred)))
    MakeDefault(d, preferred, true);
  else
    MakeDefault(d, IDCANCEL, true);
}

void Add(HWND d, ListDialog& s);

// Keeps the selection in one of the two lists at a time: a click in one clears the other, and the
// button that belongs to the clicked list follows its selection count.
void ListClicked(HWND d, ListDialog& s, int list, int code) {
  const bool isSource = list == s.source;
  HWND lb = GetDlgItem(d, list);
  HWND other = GetDlgItem(d, isSource ? s.target : s.source);
  s.current = list;
  int count = int(SendMessageA(lb, LB_GETSELCOUNT, 0, 0));
  if (isSource) {
    // A double click on a single source row is a shortcut for the add button. Add sets the buttons
    // itself, so nothing below runs.
    if (code == LBN_DBLCLK && count == 1) return Add(d, s);
    // Log and changes are shown for one file, so two or more selected rows disable both buttons.
    if (s.viewLog) Enable(d, s.viewLog, count == 1);
    if (s.viewChanges) Enable(d, s.viewChanges, count == 1);
  }
  // With index -1, LB_SETSEL applies to the whole list.
  SendMessageA(other, LB_SETSEL, FALSE, -1);
  const int button = isSource ? s.add : s.remove;
  Enable(d, s.unselectAll, count > 0);
  Enable(d, button, count > 0);
  MakeDefault(d, count > 0 ? button : s.selectAll);
}

// Works on the list last used. Redrawing is off while the rows change, so the list is painted once
// at the end instead of row by row, and InvalidateRect asks for that one painting.
void SelectAll(HWND d, ListDialog& s) {
  HWND lb = GetDlgItem(d, s.current ? s.current : s.source);
  SendMessageA(lb, WM_SETREDRAW, FALSE, 0);
  SendMessageA(lb, LB_SETSEL, TRUE, -1);
  SendMessageA(lb, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(lb, nullptr, TRUE);
  SendMessageA(lb, LB_SETTOPINDEX, 0, 0);
  const bool isSource = !s.current || s.current == s.source;
  SendMessageA(GetDlgItem(d, isSource ? s.target : s.source), LB_SETSEL, FALSE, -1);
  Enable(d, s.add, isSource);
  Enable(d, s.remove, !isSource);
  MakeDefault(d, isSource ? s.add : s.remove);
  Enable(d, s.unselectAll, true);
}

// Disables what needs a selection, and puts the focus on the select-all button because the button
// just pressed is now disabled.
void UnselectAll(HWND d, ListDialog& s) {
  const int cur = s.current ? s.current : s.source;
  HWND lb = GetDlgItem(d, cur);
  SendMessageA(lb, LB_SETSEL, FALSE, -1);
  SendMessageA(lb, LB_SETTOPINDEX, 0, 0);
  Enable(d, s.unselectAll, false);
  Enable(d, cur == s.source ? s.add : s.remove, false);
  if (s.viewLog) Enable(d, s.viewLog, false);
  if (s.viewChanges) Enable(d, s.viewChanges, false);
  MakeDefault(d, s.selectAll, true);
}

void ManagerButtons(HWND d);

// Copies the selected source rows to the target list; the source rows stay and only lose their
// selection. What is stored differs by dialog: the VCS Manager keeps bare archive names, Get and
// Put keep work file names.
void Add(HWND d, ListDialog& s) {
  HWND src = GetDlgItem(d, s.source), dst = GetDlgItem(d, s.target);
  std::vector<int> sel = Selection(src);
  SendMessageA(src, WM_SETREDRAW, FALSE, 0);
  SendMessageA(dst, WM_SETREDRAW, FALSE, 0);
  char cur[MAX_PATH] = "";
  GetCurrentDirectoryA(80, cur);
  std::string dir = cur;
  // A drive root already ends in a backslash, other directories do not; the comparison with the
  // project directory below needs the closing one.
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  const std::string project = ProjectDir() + "\\";
  for (int index : sel) {
    std::string text = ListText(src, index);
    SendMessageA(src, LB_SETSEL, FALSE, index);
    std::string entry;
    if (&s == &g_man) {
      entry = NamePart(text);
    } else {
      // Inside the project directory the bare name is enough, because RunGet and RunPut change to
      // that directory before they qualify an entry. Elsewhere the directory is kept: with the
      // project in c:\work, main.c picked in c:\other is stored as c:\other\main.c.
      entry = lstrcmpiA(dir.c_str(), project.c_str()) == 0 ? NamePart(text) : dir + NamePart(text);
    }
    CharLowerA(entry.data());
    // The VCS Manager's entries keep their archive names here; ManagerAction converts them when it
    // uses them.
    if (&s != &g_man) entry = FromArchive(entry);
    // The same entry once; an entry that merely begins with it (main.cpp for main.c) is another.
    if (SendMessageA(dst, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(entry.c_str())) == LB_ERR) {
      SendMessageA(dst, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
      if (s.action) Enable(d, s.action, true);
    }
  }
  SendMessageA(src, WM_SETREDRAW, TRUE, 0);
  SendMessageA(dst, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(src, nullptr, TRUE);
  InvalidateRect(dst, nullptr, TRUE);
  // The loop has cleared the source selection, so the buttons that depend on one are disabled.
  Enable(d, s.unselectAll, false);
  Enable(d, s.add, false);
  if (s.viewLog) Enable(d, s.viewLog, false);
  if (s.viewChanges) Enable(d, s.viewChanges, false);
  if (&s == &g_man) ManagerButtons(d);
  // For the VCS Manager the action id is 0, so the close button becomes the default.
  SetDefaultOrClose(d, s, s.action);
  s.current = s.target;
}

// Takes the selected rows out of the target list only; no file is touched. With the last row gone,
// the action button is disabled too.
void Remove(HWND d, ListDialog& s) {
  HWND dst = GetDlgItem(d, s.target);
  std::vector<int> sel = Selection(dst);
  // Deletes from the highest index down, because a deletion moves the later rows up. With rows 1
  // and 3 selected, deleting 1 first would make the old row 3 row 2, and the next deletion would
  // hit its neighbour.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) SendMessageA(dst, LB_DELETESTRING, *it, 0);
  if (SendMessageA(dst, LB_GETCOUNT, 0, 0) == 0 && s.action) Enable(d, s.action, false);
  Enable(d, s.unselectAll, false);
  Enable(d, s.remove, false);
  if (&s == &g_man) ManagerButtons(d);
  MakeDefault(d, s.selectAll, true);
  s.current = s.source;
}

// Uses the row with the caret, which need not be selected. The bounds check turns an empty list
// into an empty string, which the callers answer with a status message.
std::string CaretEntry(HWND d, const ListDialog& s) {
  HWND src = GetDlgItem(d, s.source);
  LRESULT caret = SendMessageA(src, LB_GETCARETINDEX, 0, 0);
  if (caret < 0 || caret >= SendMessageA(src, LB_GETCOUNT, 0, 0)) return {};
  return ListText(src, int(caret));
}

void ViewLog(HWND d, const ListDialog& s) {
  std::string e = CaretEntry(d, s);
  if (e.empty()) return svc::ShowCaptionStatus("Select a file in the VCS File list.", 1);
  showLog(NamePart(FromArchive(e)).c_str());
}

// Compares the work file with the newest revision in its archive. The source list of Get holds
// archive names and that of Put holds work files, so the name is brought to one form first.
void ViewChanges(HWND d, const ListDialog& s) {
  std::string e = CaretEntry(d, s);
  if (e.empty()) return svc::ShowCaptionStatus("Select a file in the VCS File list.", 1);
  char master[20];
  // A Put name goes to its archive name and back, so both dialogs ask for the master revision with
  // a name that fromArchiveName produced.
  const std::string archive = &s == &g_put ? ToArchive(e) : e;
  getMasterRevision(NamePart(FromArchive(archive)).c_str(), master);
  // workFileOf looks for the real file here, since an archive such as x.hpv may belong to x.hpp,
  // which fromArchiveName cannot give back.
  showDifferences(NamePart(workFileOf(FromArchive(e))).c_str(), master);
}

// Gives back the height that Shrink took when the dialog opened. Disabling the button keeps a
// second press from growing the window again.
void Advanced(HWND d, ListDialog& s) {
  RECT r;
  GetWindowRect(d, &r);
  SetWindowPos(d, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + s.shrink, SWP_NOMOVE | SWP_NOZORDER);
  s.advancedShown = true;
  Enable(d, s.advanced, false);
  SetDefaultOrClose(d, s, s.action);
}

// Hides the lower part of the dialog by making the window shorter; the controls there still exist
// and keep their text. Must run once per opening, as a second call would cut off more.
void Shrink(HWND d, const ListDialog& s) {
  RECT r;
  GetWindowRect(d, &r);
  SetWindowPos(d, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - s.shrink, SWP_NOMOVE | SWP_NOZORDER);
}

// A file is addressed by revision or by version label, not both. Text in the field that changed
// disables the other field and its caption; emptying it enables them again. Typing 1.2 as the
// revision, for example, greys out the version until the 1.2 is deleted.
void ExcludeRevisionAndVersion(HWND d, int rev, int revLabel, int ver, int verLabel, int changed) {
  const bool revText = !Text(d, rev, 127).empty(), verText = !Text(d, ver, 127).empty();
  if (changed == rev) {
    Enable(d, ver, !revText);
    Enable(d, verLabel, !revText);
  } else {
    Enable(d, rev, !verText);
    Enable(d, revLabel, !verText);
  }
}

// ---- Get ----

void ChangeToProject() {
  // Without an open project the current directory stays as it is.
  const std::string p = ProjectDir();
  if (!p.empty()) CHDRIVEANDDIR(p.c_str());
}

// LB_DIR with a bare pattern reads the current directory, so the function moves to the archive
// directory for the listing and leaves it again afterwards.
void FillArchives(HWND d) {
  HWND list = GetDlgItem(d, 1046);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  char cur[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cur, cur);
  // With no archive directory set, or one that cannot be entered, the list stays empty rather than
  // showing files of some other directory. The pattern takes extensions ending in v, such as hpv.
  if (*getVCSDirectory() && SetCurrentDirectoryA(getVCSDirectory()))
    SendMessageA(list, LB_DIR, 0, reinterpret_cast<LPARAM>("*.??v"));
  // Back to the project directory; with no project, to the directory the dialog shows, so that
  // the files got land there and not in the archive directory.
  if (ProjectDir().empty())
    SetCurrentDirectoryA(cur);
  else
    ChangeToProject();
}

// Removes the rows that do not fit the chosen filter, so the list must be filled afresh before
// each call. The names are relative, so the current directory must already be the project's. It
// runs from the last row to the first, because a deletion would shift the rows still to be tested.
void FilterArchives(HWND d, int which) {
  HWND list = GetDlgItem(d, 1046);
  for (int i = int(SendMessageA(list, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
    std::string w = workFileOf(FromArchive(ListText(list, i)));
    const std::string name = NamePart(w);
    const bool exists = GetFileAttributesA(w.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool changed = isWorkFileChanged(w.c_str()) == 1;
    const bool inProject = FILEISINPROJECT(w.c_str()) != nullptr;
    char master[20], version[40] = "";
    getMasterRevision(name.c_str(), master);
    GETFILEVERSION(name.c_str(), version);
    // Trunk revisions are compared, so a file on a branch is measured against the trunk it came
    // from.
    const bool newer = isNewerRevision(Trunk(master).c_str(), Trunk(version).c_str()) == 1;
    bool keep = false;
    // A changed project file whose trunk revision is behind the archive shows the difference
    // between the filters: 245 and 247 keep it, 246 drops it unless its version is "0.0". A
    // missing work file is kept by 245 and 246, but not by 247.
    if (which == 245) {
      keep = !exists || (changed && (newer || !inProject));
    } else if (which == 247) {
      keep = changed && inProject && newer;
    } else {
      // Except Merges: the archives that can be fetched without a merge: no work file yet, or a
      // changed work file with nothing of the user's to merge (never fetched, or outside the
      // project while the archive moved on), never one on a branch.
      keep = !exists || (changed && !isBranchRevision(version) &&
                         (std::strcmp(version, "0.0") == 0 || (!inProject && newer)));
    }
    if (!keep) SendMessageA(list, LB_DELETESTRING, i, 0);
  }
}

// Fetches the target list from the top, removing each row once it is dealt with. After a cancel
// the rows not reached stay for another run; after a failure the list is emptied.
void RunGet(HWND d) {
  ListDialog& s = g_get;
  atrium::sIDEServices* r = S().services;
  // Undone by pfnDisableForModal at the end of the function; an early return in between would
  // leave the two calls unpaired.
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
  // Read once before the loop, so typing in these fields during the run does not change what the
  // remaining files are fetched with.
  const std::string version = Text(d, 242, 127), revision = Text(d, 241, 127), date = Text(d, 243, 127);
  SetDlgItemTextA(d, IDCANCEL, "Cancel");
  MakeDefault(d, IDCANCEL, true);
  HWND list = GetDlgItem(d, s.target);
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  bool success = true;
  // From here GetHook treats Cancel as a wish to stop, not to close the dialog.
  s.running = true;
  const bool readOnly = ProjectOptions() && (ProjectOptions()->vcsFlags & kGetReadOnly);
  for (int i = 0; i < n && !s.cancel; ++i) {
    // Row 0 on every pass, since the row just handled is deleted at the end of the pass. The loop
    // therefore counts passes with n, taken before the first deletion.
    std::string entry = ListText(list, 0);
    char qualified[MAX_PATH];
    lstrcpynA(qualified, entry.c_str(), sizeof qualified);
    // Repeated for every file, so a relative entry is qualified against the project directory even
    // if the previous file's work changed the current directory.
    ChangeToProject();
    QUALIFYFILENAME(entry.c_str(), qualified);
    // After the first failure the loop only removes rows. With three entries and the second
    // failing, the third is not fetched and the status reads "Get incomplete."
    if (success) success = getFile(d, qualified, readOnly, s.check, version.c_str(), revision.c_str(), date.c_str()) != 0;
    SendMessageA(list, LB_DELETESTRING, 0, 0);
  }
  if (!success) SendMessageA(list, LB_RESETCONTENT, 0, 0);
  s.running = false;
  SetDlgItemTextA(d, IDCANCEL, "&Close");
  MakeDefault(d, IDOK, true);
  svc::ShowCaptionStatus(success ? (s.cancel ? "Get cancelled." : "Get complete.") : "Get incomplete.", 1);
  if (SendMessageA(list, LB_GETCOUNT, 0, 0) == 0) Enable(d, s.action, false);
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
}

// True means that the command is finished here. Clicks in the source list are handled but still
// give false, so that the file dialog sees them too. The optional buttons are tested for 0 first,
// as a command with id 0 would otherwise match a button that the dialog does not have.
bool CommonCommand(HWND d, ListDialog& s, int id, int code) {
  if (id == s.source || id == s.target) {
    if (code == LBN_SELCHANGE || code == LBN_DBLCLK) ListClicked(d, s, id, code);
    return id == s.target;  // the source list goes on to the file dialog
  }
  if (id == s.add) return Add(d, s), true;
  if (id == s.remove) return Remove(d, s), true;
  if (id == s.selectAll) return SelectAll(d, s), true;
  if (id == s.unselectAll) return UnselectAll(d, s), true;
  if (s.viewLog && id == s.viewLog) return ViewLog(d, s), true;
  if (s.viewChanges && id == s.viewChanges) return ViewChanges(d, s), true;
  if (s.advanced && id == s.advanced) return Advanced(d, s), true;
  return false;
}

// The ListDialog objects are global and outlive the window, so the state of the previous opening
// is cleared here. It must run before the list is filled, as Put's filling reads the filter.
void StartList(HWND d, ListDialog& s) {
  s.current = s.source;
  s.cancel = s.running = s.advancedShown = false;
  s.filter = 0;
  s.check = false;
  for (int id : {s.action, s.unselectAll, s.remove, s.add, s.viewLog, s.viewChanges})
    if (id) Enable(d, id, false);
}

// ---- Put ----

WNDPROC g_listProc = nullptr;
// The Put dialog's list of candidates. It is subclassed: g_listProc holds the procedure that was
// there before, and both are set when the dialog opens and cleared when it is destroyed.
HWND g_candidates = nullptr;

// Decides whether a file may appear among the candidates: 240 wants it changed, 241 wants it
// changed and in the project, and no filter lets everything through.
bool Accepts(const char* name) {
  if (g_put.filter == 240) return isWorkFileChanged(name) == 1;
  if (g_put.filter == 241) return FILEISINPROJECT(name) && isWorkFileChanged(name) == 1;
  return true;
}

// The LB_DIR sent here is answered by PutListBoxSubclass, which is how the filter takes effect on
// "*.*". The wait cursor appears only with a filter, since each file is then checked.
void ReloadCandidates(HWND d) {
  HWND list = GetDlgItem(d, lst1);
  if (g_put.filter) SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SendMessageA(list, LB_DIR, 0, reinterpret_cast<LPARAM>("*.*"));
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Works through the target list as RunGet does, with the same rules for cancel and failure, and
// lends the project's option bits to the dialog for the time of the run.
void RunPut(HWND d) {
  ListDialog& s = g_put;
  atrium::sIDEServices* r = S().services;
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
  HWND list = GetDlgItem(d, s.target);
  std::string comment = Text(d, 8020, 2047);
  // With files to put, an empty comment is replaced by one space, so putFile gets a comment that
  // is not empty.
  if (comment.empty() && SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) comment = " ";
  const std::string version = Text(d, 249, 127), revision = Text(d, 248, 127), date = Text(d, 250, 127);
  SetDlgItemTextA(d, IDCANCEL, "Cancel");
  MakeDefault(d, IDCANCEL, true);
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  bool success = true;
  s.running = true;
  // The dialog's "Create New Branch" box drives the put.
  tagALL_OPT* o = ProjectOptions();
  // The branch choice holds for this run only: the bits are saved, changed for putFile and put
  // back after the loop. With saved bits 18 (16 for the new branch, 2 for read-only) and the box
  // unchecked, the run uses 2 and the options return to 18.
  const uint32_t saved = o ? o->vcsFlags : 0;
  if (o) o->vcsFlags = s.check ? (saved | kCreateNewBranch) : (saved & ~kCreateNewBranch);
  for (int i = 0; i < n && !s.cancel; ++i) {
    std::string entry = ListText(list, 0);
    char qualified[MAX_PATH];
    lstrcpynA(qualified, entry.c_str(), sizeof qualified);
    ChangeToProject();
    QUALIFYFILENAME(entry.c_str(), qualified);
    if (success) success = putFile(d, qualified, comment.c_str(), revision.c_str(), version.c_str(), date.c_str()) != 0;
    SendMessageA(list, LB_DELETESTRING, 0, 0);
  }
  // The loop has no other way out, so this line is reached after success, failure and cancel
  // alike. A return added inside the loop would leave the changed bits in the project.
  if (o) o->vcsFlags = saved;
  if (!success) SendMessageA(list, LB_RESETCONTENT, 0, 0);
  s.running = false;
  SetDlgItemTextA(d, IDCANCEL, "&Close");
  MakeDefault(d, IDOK, true);
  svc::ShowCaptionStatus(success ? (s.cancel ? "Put cancelled." : "Put complete.") : "Put incomplete.", 1);
  if (SendMessageA(list, LB_GETCOUNT, 0, 0) == 0) Enable(d, s.action, false);
  // A put can change whether a file counts as changed, so the candidates are read and filtered
  // again.
  ReloadCandidates(d);
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
}

// ---- VCS Manager ----

void ManagerButtons(HWND d) {
  // Locking and unlocking need only an entry. The label buttons need a version and no revision,
  // and deleting needs either of the two. Called after changes to the target list and to both text
  // fields, which are all that these rules depend on.
  const bool entries = SendDlgItemMessageA(d, 506, LB_GETCOUNT, 0, 0) > 0;
  const bool version = !Text(d, 508, 79).empty(), revision = !Text(d, 516, 79).empty();
  Enable(d, 510, entries);
  Enable(d, 511, entries);
  Enable(d, 512, entries && version && !revision);
  Enable(d, 513, entries && version && !revision);
  Enable(d, 509, entries && (version || revision));
}

// Applies one command to all entries of the target list, selected or not. The entries stay in the
// list, so further commands can follow, and a failure on one file does not stop the others.
void ManagerAction(HWND d, int id) {
  HWND list = GetDlgItem(d, 506);
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  const std::string revision = Text(d, 516, 79), version = Text(d, 508, 79);
  if ((id == 512 || id == 513) && version.empty()) return svc::ShowCaptionStatus("Enter the version string.", 1);
  for (int i = 0; i < n; ++i) {
    // The list holds archive names, and the operations take work files.
    const std::string work = FromArchive(ListText(list, i));
    switch (id) {
      case 509:
        // A revision takes precedence over a version label; deleteVersion accepts either in the
        // same parameter.
        if (!revision.empty())
          deleteVersion(work.c_str(), revision.c_str());
        else if (!version.empty())
          deleteVersion(work.c_str(), version.c_str());
        else
          svc::ShowCaptionStatus("Specify a version or revision.", 3);
        break;
      case 510: lockFile(work.c_str()); break;
      case 511: unlockFile(work.c_str()); break;
      case 512: assignVersionLabel(work.c_str(), version.c_str()); break;
      case 513: unassignVersionLabel(work.c_str(), version.c_str()); break;
    }
  }
}

UINT_PTR FrameOrCommand(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return svc::CommonFileHook(d, msg, wp, lp); }

// ---- Merge ----

std::vector<std::string> Columns(const std::string& line) {
  // Splits a list row at its tabs. The result has at least one element, even for an empty line, so
  // callers may use back() without a check. "1.2\tmain.c\tc:\work\main.c" gives three columns.
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

// Id of the list in the Merge dialog that holds the selection; 0 until the first one is made.
int g_mergeCurrent = 0;
int g_mergeResult = 0;

// Fills three lists from the project's changed source files: 1111 with the files themselves, 1112
// with those whose archive has a newer trunk revision, and 1113 with those to merge. The third is
// worked out from the rows of the first two, so the order of the loops matters.
void FillMerge(HWND d) {
  HWND mod = GetDlgItem(d, 1111), fresh = GetDlgItem(d, 1112), merge = GetDlgItem(d, 1113);
  // Inserting puts the row at index 0 whatever the list's style; LB_ADDSTRING lets a sorted list
  // choose the place.
  auto add = [](HWND list, const std::string& line, bool top) {
    SendMessageA(list, top ? LB_INSERTSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  };
  // A file both on a branch and behind a newer trunk revision is listed to merge once: a second
  // merge of it would write its backup again over the text the first one kept.
  auto addToMerge = [&](const std::string& line) {
    if (SendMessageA(merge, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(line.c_str())) == LB_ERR)
      add(merge, line, true);
  };
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    char path[MAX_PATH] = "";
    QUALIFYFILENAME(n->name, path);
    // Only a result of exactly 1 counts as changed; other answers, such as an error, leave the
    // file out of all three lists.
    if (!ISASOURCEFILE(path) || isWorkFileChanged(path) != 1) continue;
    char version[40] = "";
    GETFILEVERSION(path, version);
    const std::string name = NamePart(path);
    // The full path is the last column in every list here, which is what MergeCaretFile relies on.
    add(mod, std::string(version) + "\t" + name + "\t" + path, false);
    char master[20];
    getMasterRevision(name.c_str(), master);
    const std::string mt = Trunk(master);
    // A master trunk of "0.0" is left out, so such a file is not offered as having something
    // newer.
    if (isNewerRevision(mt.c_str(), Trunk(version).c_str()) && mt != "0.0")
      add(fresh, mt + "\t" + name + "\t" + path, false);
  }
  const int nf = int(SendMessageA(fresh, LB_GETCOUNT, 0, 0)), nm = int(SendMessageA(mod, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nf; ++i) {
    std::vector<std::string> c = Columns(ListText(fresh, i));
    for (int j = 0; j < nm; ++j) {
      std::vector<std::string> m = Columns(ListText(mod, j));
      // Rows are matched by bare name without regard to case; a row with fewer than three columns
      // is passed over before its columns are used.
      if (c.size() < 3 || m.size() < 3 || lstrcmpiA(c[1].c_str(), m[1].c_str()) != 0) continue;
      char version[40] = "", master[20];
      GETFILEVERSION(c[2].c_str(), version);
      // A file at "0.0" has no revision of its own to start a merge from.
      if (lstrcmpiA(version, "0.0") == 0) continue;
      getMasterRevision(c[1].c_str(), master);
      // Five columns, for example "1.2", "->", "1.4", "main.c" and "c:\work\main.c". The branch
      // loop below builds its rows in the same form, which lets addToMerge recognise a repeated
      // one.
      addToMerge(std::string(version) + "\t->\t" + master + "\t" + c[1] + "\t" + c[2]);
    }
  }
  // Files on a branch are offered even when the trunk has nothing newer.
  for (int j = 0; j < nm; ++j) {
    std::vector<std::string> m = Columns(ListText(mod, j));
    if (m.size() < 3 || m[0] == "0.0" || !isBranchRevision(m[0].c_str())) continue;
    char master[20];
    getMasterRevision(m[1].c_str(), master);
    addToMerge(m[0] + "\t->\t" + master + "\t" + m[1] + "\t" + m[2]);
  }
}

// Gives the path of the selected row, or an empty string without a selection. Taking the last
// column makes it work for three-column and five-column rows alike.
std::string MergeCaretFile(HWND d, int list) {
  HWND lb = GetDlgItem(d, list);
  LRESULT sel = SendMessageA(lb, LB_GETCURSEL, 0, 0);
  if (sel < 0) return {};
  std::vector<std::string> c = Columns(ListText(lb, int(sel)));
  return c.back();
}

// ---- options ----

int32_t g_model = 0;
// Working copies of the project's settings, g_model and g_flags. The options dialog edits only
// these, so Cancel needs nothing undone.
uint32_t g_flags = 0;

// Sets all controls from the working copies, so a handler changes the copies and calls this
// instead of touching the boxes. The lock-on-merge box is disabled in model 1, where its bit is
// cleared as well.
void ShowOptions(HWND d) {
  CheckDlgButton(d, 986, g_model == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, 989, g_model == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, 981, (g_flags & kGetReadOnly) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, 982, (g_flags & kGetAndLock) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, 985, (g_flags & kGetAndTouch) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, 984, (g_flags & kContinueOnOverwriteError) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, 987, (g_flags & kLockMasterFileOnMerge) ? BST_CHECKED : BST_UNCHECKED);
  Enable(d, 987, g_model != 1);
}

// Edits the working copies and writes them back on OK. The dialog ends with 1 only if something
// differed and was saved.
INT_PTR CALLBACK OptionsProc(HWND d, UINT msg, WPARAM wp, LPARAM) {
  atrium::sIDEServices* r = S().services;
  switch (msg) {
    case WM_INITDIALOG: {
      if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
      CenterDialog(d);
      const tagALL_OPT* o = ProjectOptions();
      g_model = o ? o->vcsLinear : 0;
      g_flags = o ? o->vcsFlags : 0;
      ShowOptions(d);
      return TRUE;
    }
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, msg, wp, 0);
      return FALSE;
    case WM_CLOSE:
      // Closing the window goes through the Cancel command, so it too reaches the call that
      // enables the main window again.
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const struct {
        int id;
        uint32_t bit;
      } boxes[] = {{981, kGetReadOnly}, {982, kGetAndLock}, {985, kGetAndTouch}, {984, kContinueOnOverwriteError},
                   {987, kLockMasterFileOnMerge}};
      switch (id) {
        case 986:
          g_model = 0;
          // Returning to model 0 drops both bits, so whatever the user had chosen for them must be
          // set again.
          g_flags &= ~(kGetAndLock | kGetReadOnly);
          ShowOptions(d);
          return TRUE;
        case 989:
          g_model = 1;
          // Model 1 fetches with a lock, and therefore neither read-only nor with the lock on
          // merge. Bits 34 (32 and 2) become 38 with the lock bit 4, then 4 once the other two are
          // cleared.
          g_flags |= kGetAndLock;
          g_flags &= ~(kLockMasterFileOnMerge | kGetReadOnly);
          ShowOptions(d);
          return TRUE;
        case IDOK: {
          tagALL_OPT* o = ProjectOptions();
          int result = 0;
          // The project is updated only for a real change; without a project there is nothing to
          // write and the result is 0.
          if (o && (o->vcsLinear != g_model || o->vcsFlags != g_flags)) {
            o->vcsLinear = g_model;
            o->vcsFlags = g_flags;
            UPDATECURRENTPROJECT(0x10);
            UPDATEPROJECT();
            result = 1;
          }
          // Comes before EndDialog, because Windows could otherwise activate another program's
          // window while the main window is still disabled.
          if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
          EndDialog(d, result);
          return TRUE;
        }
        case IDCANCEL:
          if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
          EndDialog(d, 0);
          return TRUE;
        default:
          for (const auto& b : boxes)
            if (b.id == id) {
              // The click flips the bit and ShowOptions sets the box from it, so the box shows the
              // stored state whatever the click itself did to it.
              g_flags ^= b.bit;
              ShowOptions(d);
              return TRUE;
            }
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

// The fetching happens in GetHook while the dialog is open; the file name that the dialog returns
// is not used, only whether it ended with OK.
int GetDialog() {
  char file[260] = "";
  return RunVcsFileDialog(52, "Get", {47, 45}, ProjectDir(), GetHook, 0, file) ? 1 : 0;
}

int PutDialog() {
  char file[260] = "";
  return RunVcsFileDialog(53, "Put", {45}, ProjectDir(), PutHook, 0, file) ? 1 : 0;
}

// path is written only when the dialog ends with OK; otherwise it keeps its content and the result
// is 0.
int ConfigurationDialog(char* path) {
  char file[260] = "";
  std::string dir = getVCSDirectory();
  // A directory that no longer exists is dropped, so the dialog starts where it would by default.
  if (!dir.empty() && GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES) dir.clear();
  if (!RunVcsFileDialog(50, "Set VCS Configuration", {46, 45}, dir, VCSDirHook, OFN_NOCHANGEDIR, file)) return 0;
  lstrcpynA(path, file, 260);
  return 1;
}

int ManagerDialog() {
  char file[260] = "";
  return RunVcsFileDialog(51, "VCS Manager", {47, 45}, getVCSDirectory(), VCSManHook, 0, file) ? 1 : 0;
}

int MergeDialog() {
  return int(DialogBoxParamA(S().moduleInstance, "DLG_VCSMERGE", S().mainWindow, MergeMsgProc, 0));
}

// 1 when options were changed and saved, 0 when nothing changed or the user cancelled; -1 from
// DialogBoxParamA means that the dialog could not be created.
int OptionsDialog() {
  return int(DialogBoxParamA(S().moduleInstance, "DLG_VCSOPT_DIRECT", S().mainWindow, OptionsProc, 0));
}

}  // namespace vcs

using namespace vcs;

// Drives the Get dialog. Commands go to the shared handler first, then to the cases of this
// dialog, and messages it does not handle to the common file hook.
UINT_PTR CALLBACK GetHook(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  ListDialog& s = g_get;
  switch (msg) {
    case WM_INITDIALOG:
      FrameOrCommand(d, msg, wp, lp);
      // Resets the state and disables the buttons before the list is filled; the checked box 260
      // below stands for the filter value 0 set here.
      StartList(d, s);
      Shrink(d, s);
      CheckDlgButton(d, 260, BST_CHECKED);
      ShowArchiveDirectory(d);
      SendDlgItemMessageA(d, 255, LB_SETHORIZONTALEXTENT, 512, 0);
      FillArchives(d);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (CommonCommand(d, s, id, code)) return TRUE;
      switch (id) {
        case 248:
          RunGet(d);
          return TRUE;
        case IDCANCEL:
          // During a run TRUE keeps the dialog open while the loop winds down; otherwise FALSE
          // lets the file dialog close itself.
          if (s.running) {
            s.cancel = true;
            return TRUE;
          }
          s.cancel = true;
          return FALSE;
        case 260:
          CheckRadioButton(d, 260, 260, 260);
          for (int b : {245, 246, 247}) CheckDlgButton(d, b, BST_UNCHECKED);
          s.filter = 0;
          FillArchives(d);
          return TRUE;
        case 245:
        case 246:
        case 247:
          SetCursor(LoadCursorA(nullptr, IDC_WAIT));
          CheckDlgButton(d, 260, BST_UNCHECKED);
          for (int b : {245, 246, 247}) CheckDlgButton(d, b, b == id ? BST_CHECKED : BST_UNCHECKED);
          s.filter = id;
          // FilterArchives only removes rows, so the full list is read again before each filter;
          // otherwise changing from one filter to another would leave only what fits both.
          FillArchives(d);
          ChangeToProject();
          FilterArchives(d, id);
          return TRUE;
        case 259:
          s.check = IsDlgButtonChecked(d, 259) == BST_CHECKED;
          return TRUE;
        case 241:
        case 242:
          // Only a change of the text matters; other notifications of the two fields, such as
          // losing the focus, are swallowed.
          if (code == EN_CHANGE) ExcludeRevisionAndVersion(d, 241, 257, 242, 258, id);
          return TRUE;
      }
      return FALSE;
    }
    default:
      return FrameOrCommand(d, msg, wp, lp);
  }
}

// Puts the filter between the Put dialog and its file list. The pair of globals shows whether the
// subclass is in force; outside that time, or for another window, messages get the default
// treatment.
LRESULT CALLBACK PutListBoxSubclass(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (w == g_candidates && g_listProc) {
    if (msg == LB_ADDSTRING && lp) {
      char* text = reinterpret_cast<char*>(lp);
      // Lowers the case in the sender's own buffer, so the text of an LB_ADDSTRING to this list
      // must be writable.
      CharLowerA(text);
      // A rejected name is reported as 1 and not as LB_ERR, so the sender does not take it for a
      // failure. The number is no usable row index.
      if (!Accepts(text)) return 1;
    } else if (msg == LB_DIR && lp) {
      // Reads the directory itself instead of leaving it to the list box, which would add the
      // names without asking the filter. Each file is sent to this same window as LB_ADDSTRING and
      // so passes the test above; directories are left out.
      WIN32_FIND_DATAA fd;
      HANDLE h = FindFirstFileA(reinterpret_cast<const char*>(lp), &fd);
      if (h != INVALID_HANDLE_VALUE) {
        do {
          if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
        } while (FindNextFileA(h, &fd));
        FindClose(h);
      }
      // The list box does not see LB_DIR, or it would add the files a second time.
      return 1;
    }
    return CallWindowProcA(g_listProc, w, msg, wp, lp);
  }
  return DefWindowProcA(w, msg, wp, lp);
}

UINT_PTR CALLBACK PutHook(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  ListDialog& s = g_put;
  switch (msg) {
    case WM_INITDIALOG:
      FrameOrCommand(d, msg, wp, lp);
      StartList(d, s);
      g_candidates = GetDlgItem(d, lst1);
      // The subclass must be in place before ReloadCandidates below, or the first listing would
      // not pass through the filter.
      g_listProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(g_candidates, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PutListBoxSubclass)));
      Shrink(d, s);
      ShowArchiveDirectory(d);
      SendDlgItemMessageA(d, 244, LB_SETHORIZONTALEXTENT, 512, 0);
      ReloadCandidates(d);
      CheckDlgButton(d, 260, BST_CHECKED);
      return TRUE;
    case WM_DESTROY:
      // The former procedure goes back before the globals are cleared, so the list's last messages
      // still reach the procedure it was created with.
      if (g_candidates && g_listProc)
        SetWindowLongPtrA(g_candidates, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
      g_candidates = nullptr;
      g_listProc = nullptr;
      return FrameOrCommand(d, msg, wp, lp);
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (CommonCommand(d, s, id, code)) return TRUE;
      switch (id) {
        case 252:
          RunPut(d);
          return TRUE;
        case IDCANCEL:
          // The flag stops a run before its next file; the return value keeps the dialog open only
          // while a run is going on.
          s.cancel = true;
          return s.running ? TRUE : FALSE;
        case 260:
        case 240:
        case 241:
          // Box 260 means no filter and is stored as 0, the value that Accepts and
          // ReloadCandidates treat as "show everything".
          s.filter = id == 260 ? 0 : id;
          for (int b : {260, 240, 241}) CheckDlgButton(d, b, b == id ? BST_CHECKED : BST_UNCHECKED);
          ReloadCandidates(d);
          return TRUE;
        case 242:
          s.check = IsDlgButtonChecked(d, 242) == BST_CHECKED;
          return TRUE;
        case 248:
        case 249:
          if (code == EN_CHANGE) ExcludeRevisionAndVersion(d, 248, 255, 249, 256, id);
          return TRUE;
      }
      return FALSE;
    }
    default:
      return FrameOrCommand(d, msg, wp, lp);
  }
}

UINT_PTR CALLBACK VCSDirHook(HWND d, UINT msg, WPARAM wp, LPARAM lp) { return FrameOrCommand(d, msg, wp, lp); }

UINT_PTR CALLBACK VCSManHook(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  ListDialog& s = g_man;
  switch (msg) {
    case WM_INITDIALOG:
      FrameOrCommand(d, msg, wp, lp);
      StartList(d, s);
      // The target list starts empty, so none of the commands has anything to work on;
      // ManagerButtons enables them as entries and texts arrive.
      for (int id : {510, 511, 512, 513, 509}) Enable(d, id, false);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      // The row is handled here and FALSE returned, so the file dialog also gets the click.
      if (id == s.source) {
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) ListClicked(d, s, id, code);
        return FALSE;
      }
      if (CommonCommand(d, s, id, code)) return TRUE;
      switch (id) {
        case 509:
        case 510:
        case 511:
        case 512:
        case 513:
          ManagerAction(d, id);
          return TRUE;
        case 508:
          if (code == EN_CHANGE) {
            // Version and revision exclude each other as in Get and Put, and the buttons follow
            // because their rules depend on both texts.
            const bool text = !Text(d, 508, 79).empty();
            Enable(d, 516, !text);
            Enable(d, 501, !text);
            ManagerButtons(d);
          }
          return TRUE;
        case 516:
          if (code == EN_CHANGE) {
            const bool text = !Text(d, 516, 79).empty();
            Enable(d, 508, !text);
            Enable(d, 502, !text);
            // The caption names the kind of text in use, and falls back to "Version" when the
            // revision is emptied.
            SetDlgItemTextA(d, 521, text ? "Revision" : "Version");
            ManagerButtons(d);
          }
          return TRUE;
      }
      return FALSE;
    }
    default:
      return FrameOrCommand(d, msg, wp, lp);
  }
}

// Runs the Merge dialog: FillMerge fills the lists, a selection decides which buttons work, and a
// merged row moves from list 1113 to list 1114, where it can be undone.
INT_PTR CALLBACK MergeMsgProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  atrium::sIDEServices* r = S().services;
  switch (msg) {
    case WM_INITDIALOG: {
      svc::CommonFileHook(d, msg, wp, lp);
      // Tab stops for the columns that FillMerge separates with tabs; the rows to merge have five
      // columns and so need other positions than the three-column ones.
      const int wide[] = {24, 88, 90, 100, 120}, merge[] = {24, 42, 66, 120, 150};
      SendDlgItemMessageA(d, 1111, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(wide));
      SendDlgItemMessageA(d, 1112, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(wide));
      SendDlgItemMessageA(d, 1113, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(merge));
      FillMerge(d);
      for (int id : {1113, 1112, 1111}) SendDlgItemMessageA(d, id, LB_SETHORIZONTALEXTENT, 600, 0);
      // These buttons act on a selected row, and there is none yet.
      for (int id : {1102, 1110, 1105, 1104}) Enable(d, id, false);
      MakeDefault(d, IDCANCEL);
      g_mergeCurrent = 0;
      g_mergeResult = 0;
      return TRUE;
    }
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, msg, wp, lp);
      return FALSE;
    case WM_CLOSE:
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case 1111:
        case 1112:
        case 1113:
        case 1114:
          if (code == LBN_SELCHANGE) {
            // Keeps one selection across the four lists. LB_SETCURSEL sends no LBN_SELCHANGE, so
            // clearing the others does not lead back here.
            for (int other : {1111, 1112, 1113, 1114})
              if (other != id) SendDlgItemMessageA(d, other, LB_SETCURSEL, WPARAM(-1), 0);
            Enable(d, 1110, true);
            Enable(d, 1105, true);
            // Merging is possible only from the list of files to merge, undoing only from the list
            // of merged ones.
            Enable(d, 1104, id == 1113);
            Enable(d, 1102, id == 1114);
            g_mergeCurrent = id;
          }
          return TRUE;
        case 1110: {
          std::string f = g_mergeCurrent ? MergeCaretFile(d, g_mergeCurrent) : "";
          if (!f.empty()) showLog(f.c_str());
          return TRUE;
        }
        case 1105: {
          std::string f = g_mergeCurrent ? MergeCaretFile(d, g_mergeCurrent) : "";
          if (!f.empty()) {
            char master[20];
            getMasterRevision(NamePart(f).c_str(), master);
            showDifferences(f.c_str(), master);
          }
          return TRUE;
        }
        case 1104: {
          HWND list = GetDlgItem(d, 1113);
          LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
          if (sel < 0) return TRUE;
          // Copied before the merge, because the row is deleted on success and the same text is
          // then added to the merged list.
          std::string line = ListText(list, int(sel));
          std::string file = Columns(line).back();
          CharLowerA(file.data());
          const tagALL_OPT* o = ProjectOptions();
          if (o && (o->vcsFlags & kLockMasterFileOnMerge)) lockArchive(file.c_str());
          // On failure the row stays where it is, so the merge can be tried again.
          if (mergeFile(file.c_str())) {
            SendMessageA(list, LB_DELETESTRING, sel, 0);
            SendDlgItemMessageA(d, 1114, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            // The deleted row was the selected one, so the buttons that need a selection are
            // disabled and undo becomes the default.
            for (int b : {1104, 1110, 1105}) Enable(d, b, false);
            Enable(d, 1102, true);
            MakeDefault(d, 1102, true);
            g_mergeResult = 1;
          }
          return TRUE;
        }
        case 1102: {
          std::string f = MergeCaretFile(d, 1114);
          if (!f.empty()) undoMerge(d, f.c_str());
          return TRUE;
        }
        case IDOK:
        case IDCANCEL:
          // OK and Cancel end alike except for the result; merges already done stay done after
          // Cancel.
          if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(d), 0, 0, 0, 0);
          EndDialog(d, id == IDOK ? 1 : 0);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
