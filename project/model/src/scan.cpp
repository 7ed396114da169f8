// Changes of the member list after it was built: sub-projects loaded into groups of their own,
// members removed (by the user, by the parser or by the scans), the mark-and-sweep passes, the
// dependency clean-ups, and the lists of the build-order and Edit Project dialogs.
#include <windows.h>

#include <pf/crt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace project {
extern std::string g_prjPath, g_defFile;
}  // namespace project

namespace scan {

// Null when no project document exists; the callers below test for that before touching members.
CProjectmDoc* Doc() { return roster::ProjectDocument(); }

bool EndsNoCase(const char* s, const char* ext) {
  std::size_t n = s ? std::strlen(s) : 0, e = std::strlen(ext);
  return n >= e && lstrcmpiA(s + n - e, ext) == 0;
}

// A member the project itself lists: neither the parser nor the compiler brought it in, and its
// moduleState is not 1. The sweep deletes only these, and the Edit Project list shows only these.
bool IsOrdinary(const FILENODE& n) { return (n.flags & (kNodeParserDep | kNodeCompilerDep)) == 0 && n.moduleState != 1; }
bool IsDependencyOrModule(const FILENODE& n) { return !IsOrdinary(n); }

std::string FilePart(const char* path) {
  const char* slash = path ? std::strrchr(path, '\\') : nullptr;
  return slash ? slash + 1 : (path ? path : "");
}

// The name as the dependency roots keep it: relative to the project directory when inside it.
std::string RootName(const char* full) {
  // The cut assumes the directory ends in a backslash: with "C:\APP\" (7 characters),
  // "c:\app\SRC\A.C" becomes "SRC\A.C". A name outside the directory comes back whole.
  std::string dir = GETPROJECTDIRECTORY();
  if (!dir.empty() && std::strlen(full) > dir.size() && lstrcmpiA(std::string(full, dir.size()).c_str(), dir.c_str()) == 0)
    return full + dir.size();
  return full;
}

// The cast is valid only because group items are turned away first; a missing document or cursor
// also gives null.
CPrjFileItem* CursorItem(CProjectmDoc* d) {
  return d && d->cursor && !d->cursor->IsGroupItem() ? static_cast<CPrjFileItem*>(d->cursor) : nullptr;
}

// Moves the shared cursor past the item (group items skipped) and answers the next member.
FILENODE* AdvancePast(CProjectmDoc* d, CPrjItem* item) {
  CPrjItem* n = item ? item->next : nullptr;
  while (n && n->IsGroupItem()) n = n->next;
  d->cursor = n;
  return n ? &static_cast<CPrjFileItem*>(n)->node : nullptr;
}

// With drop the parser project is told to drop the file, otherwise merely to release it. The
// pointer is cleared even when no parser is linked, so a second call does nothing.
void ReleaseParserFile(CPrjFileItem* item, bool drop) {
  if (!item->parserFile) return;
  if (roster::ParserLink* link = roster::CurrentParserLink()) {
    if (roster::ParserProject* p = link->AcquireProject()) {
      if (drop)
        p->DropFile(item->parserFile);
      else
        p->ReleaseFile(item->parserFile);
      p->Release();
    }
  }
  item->parserFile = nullptr;
}

// RemoveFileLevelOptionsStruct works on the selected set and takes one entry per call, hence the
// switch of set and the inner loop. The set selected at entry is selected again at the end.
void RemoveFileOptionsFromBothSets(const char* name) {
  tagOPTION_SETS& s = roster::Options();
  int was = static_cast<int>(s.currentIndex);
  for (int i = 0; i < 2; ++i) {
    roster::Select(i);
    while (RemoveFileLevelOptionsStruct(name)) {
    }
  }
  roster::Select(was);
}

// The sub-projects being read, so that one that lists itself (directly or through another) is
// refused instead of recursing without end.
std::vector<std::string> g_loadingSubs;
// With 16 sub-projects already open on the chain, the next one is refused with the same message as
// a cycle.
constexpr std::size_t kMaxSubProjectDepth = 16;

// Falls back to the bare name when AddFileSpec yields nothing; its buffer is copied before being
// freed.
std::string JoinedWith(const std::string& dir, const char* name) {
  char* full = nullptr;
  std::string out = name;
  if (AddFileSpec(&full, name, dir.c_str()) && full) out = full;
  if (full) freeMe(full);
  return out;
}

// Declared ahead because the two functions recurse: a member that is itself a .prj opens another
// group.
bool LoadSubProjectInto(const char* prjName, CPrjNamedItem* parent);

void AddSubMember(CProjectmDoc* d, CPrjNamedItem* group, const FILENODE& line, const std::string& dir) {
  if (!roster::SafeMemberName(line.name)) return;
  // A library named without a path keeps its bare name; other names are joined to the directory of
  // the sub-project that lists them.
  std::string full = EndsNoCase(line.name, ".LIB") && !std::strchr(line.name, '\\') ? line.name : JoinedWith(dir, line.name);
  // Duplicates are refused per group, so the same file may still stand in two different groups.
  if (group->nameMap.count(PrjMapKey(full.c_str()))) return;
  // The nested group is made before the item of the .prj itself; DeleteCurrentFileNode looks for
  // that group in the entry just before the item. A refused nested project still gets its member
  // item.
  if (EndsNoCase(full.c_str(), ".prj")) LoadSubProjectInto(full.c_str(), group);
  FILENODE copy = line;
  copy.name = const_cast<char*>(full.c_str());
  auto* item = new CPrjFileItem(copy);
  item->node.kind = GetFileKind(full.c_str());
  d->AddFileItem(group, item);
}

bool LoadSubProjectInto(const char* prjName, CPrjNamedItem* parent) {
  CProjectmDoc* d = Doc();
  if (!d || !prjName) return false;
  std::string full = prjName;
  std::string key = PrjMapKey(full.c_str());
  for (const std::string& s : g_loadingSubs)
    if (s == key || g_loadingSubs.size() >= kMaxSubProjectDepth) {
      roster::ShowBox(("Invalid project file found " + full).c_str(), "Error", MB_OK);
      return false;
    }
  // The trailing backslash is kept: "C:\A\B.PRJ" gives "C:\A\". Without a backslash, npos + 1
  // wraps to 0 and the directory is empty.
  std::string dir = full.substr(0, full.find_last_of('\\') + 1);
  roster::PrjFileReader r(full.c_str());
  if (!r.ReadHeader()) roster::ShowBox(("Invalid project file found " + full).c_str(), "Error", MB_OK);
  // Without a parent the group goes under the current named group, and failing that under the
  // root.
  CPrjNamedItem* into = parent ? parent : d->CurrentNamedGroup();
  if (!into) into = d->root;
  auto* group = new CPrjNamedItem(full.c_str());
  group->AttachToParent(into, false);
  d->Notify("group");
  // The key stays on the list only while the members are read, so a project listing itself at any
  // depth is caught, yet two siblings may both list the same sub-project.
  g_loadingSubs.push_back(key);
  for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) AddSubMember(d, group, *n, dir);
  g_loadingSubs.pop_back();
  return true;
}

void UpdateViews(CProjectmDoc* d) {
  if (d) d->Notify("update");
}

}  // namespace scan

namespace roster {
// Answers 0 only when there is no node or name; a refused load still gives 1. Afterwards the
// current directory is the project directory, whatever it was at entry.
int LoadSubProject(const FILENODE* node, CPrjNamedItem* parent) {
  if (!node || !node->name) return 0;
  char full[MAX_PATH];
  QUALIFYFILENAME(node->name, full);
  std::string saved = GETPROJECTDIRECTORY();
  scan::LoadSubProjectInto(full, parent);
  SetCurrentDirectoryA(saved.c_str());
  return 1;
}
}  // namespace roster

// Removes the member under the shared cursor with all that hangs on it: run target, parser file,
// sub-project group, DEF file, file-level options and dependency root. Returns the next member
// with the cursor already on it, so a loop must not call GETNEXTFILENODE after it, or it would
// skip one.
FILENODE* DeleteCurrentFileNode(int dropFromParser) {
  CProjectmDoc* d = scan::Doc();
  CPrjFileItem* item = scan::CursorItem(d);
  if (!item) return nullptr;
  FILENODE& n = item->node;
  // The program name is emptied in each option set, not just the selected one, since it pointed at
  // the member now leaving.
  if (IsJavaRunTarget(&n)) {
    tagOPTION_SETS& s = roster::Options();
    for (tagOPTION_SET& set : s.slot) set.var.SetText(varopt::kProgramName, "");
  }
  scan::ReleaseParserFile(item, dropFromParser != 0);
  if (scan::EndsNoCase(n.name, ".prj") && item->prev && item->prev->IsGroupItem()) {
    CPrjItem* group = item->prev;
    delete group;  // with its members
    d->Notify("group");
  }
  if (DEFFILEFOUND() && lstrcmpiA(n.name, project::g_defFile.c_str()) == 0) {
    SETDEFFILEFOUND(0);
    project::g_defFile.clear();
    roster::MarkProjectUpdate(14);
  }
  // The node goes away with the item, so the name is copied for the option and dependency clean-up
  // that follows.
  std::string name = n.name;
  FILENODE* next = scan::AdvancePast(d, item);
  // The cursor is put back after the deletion, so callers can rely on it whatever DeleteFileItem
  // does to it.
  CPrjItem* keep = d->cursor;
  d->DeleteFileItem(item);
  d->cursor = keep;
  scan::RemoveFileOptionsFromBothSets(name.c_str());
  roster::ForgetDependency(scan::RootName(name.c_str()).c_str());
  roster::MarkProjectUpdate(13);
  return next;
}

// The lighter removal used by the dependency clean-ups: the parser file is released, not dropped,
// and file options, dependency root, DEF state and sub-project groups are left alone.
FILENODE* DeleteCurrentFileItem(void) {
  CProjectmDoc* d = scan::Doc();
  CPrjFileItem* item = scan::CursorItem(d);
  if (!item) return nullptr;
  scan::ReleaseParserFile(item, false);
  FILENODE* next = scan::AdvancePast(d, item);
  CPrjItem* keep = d->cursor;
  d->DeleteFileItem(item);
  d->cursor = keep;
  roster::MarkProjectUpdate(13);
  return next;
}

// Matches on the file part alone, ignoring case, and removes the first hit. The enumeration leaves
// the cursor on that hit, which is what DeleteCurrentFileNode acts on.
void DELETEPROJECTFILE(const char* name) {
  if (!name || !scan::Doc()) return;
  char q[300];
  std::snprintf(q, sizeof q, "Remove \"%s\" from project?", name);
  if (roster::ShowBox(q, nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  std::string want = scan::FilePart(name);
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (lstrcmpiA(scan::FilePart(n->name).c_str(), want.c_str()) == 0) {
      DeleteCurrentFileNode(1);
      return;
    }
}

// Unlike DELETEPROJECTFILE it asks nothing and compares the whole stored name, path included.
void deleteProjectFileNoMsg(const char* name) {
  if (!name) return;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (lstrcmpiA(n->name, name) == 0) {
      DeleteCurrentFileNode(1);
      return;
    }
}

int REMOVEPROJECTENTRY(const char* name) {
  CProjectmDoc* d = scan::Doc();
  if (!d || !name) return 0;
  CPrjFileItem* item = roster::FindProjectItem(name);
  if (!item) return 0;
  // Decided before the deletion, while the node can still be read; ADDFILETOPROJECTLIST uses the
  // same 8 and 12 for the two sorts of member.
  roster::MarkProjectUpdate(scan::IsDependencyOrModule(item->node) ? 8 : 12);
  if (item->parserFile) {
    scan::ReleaseParserFile(item, false);
    d->DeleteFileItem(item);
  }
  return 1;
}

void ResetCurrentProjectFileList(void) {
  CLEARMODULELIST();
  // Called for its side effect too: it puts the cursor on the first member, and each deletion then
  // moves it to the next until none is left.
  if (!GETFIRSTFILENODE()) return;
  while (DeleteCurrentFileNode(1)) {
  }
}

// First half of mark and sweep. Nodes created by ADDFILETOPROJECTLIST carry the mark from the
// start, so files added before SWEEPPROJECTFILES survive it.
void MARKPROJECTFILES(void) {
  SETDEFFILEFOUND(0);
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) n->flags &= ~kNodeMark;
}

// Deletes ordinary members whose mark is still clear; dependencies and modules stay whatever their
// mark.
void SWEEPPROJECTFILES(void) {
  FILENODE* n = GETFIRSTFILENODE();
  while (n) {
    if (!(n->flags & kNodeMark) && scan::IsOrdinary(*n)) {
      n = DeleteCurrentFileNode(1);  // drops the file's dependency root as well
      roster::MarkProjectUpdate(0x001);
    } else {
      n = GETNEXTFILENODE();
    }
  }
  // Tested after the sweep because deleting the DEF member resets the flag. With no DEF file, the
  // default name is built from directory and project, such as "C:\APP\" and "MAIN" giving
  // "C:\APP\MAIN.DEF"; an empty project name leaves the old value.
  if (DEFFILEFOUND()) {
    roster::StatusText("Parsing def file.", 1);
    PARSEDEFFILE(project::g_defFile.c_str());
  } else {
    char name[MAX_PATH];
    GETPROJECTNAME(name);
    if (*name) project::g_defFile = std::string(GETPROJECTDIRECTORY()) + name + ".DEF";
  }
}

// Clears the mark on compiler dependencies alone; those still unmarked later are what
// DeleteMarkedCompilerIncludedFiles removes.
void MarkCompilerIncludedFiles(void) {
  SETDEFFILEFOUND(0);
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (n->flags & kNodeCompilerDep) n->flags &= ~kNodeMark;
}

// Despite the name, a clear mark is what condemns a file. The count also includes files that
// merely lose the compiler flag.
int DeleteMarkedCompilerIncludedFiles(void) {
  int count = 0;
  FILENODE* n = GETFIRSTFILENODE();
  while (n) {
    if ((n->flags & kNodeCompilerDep) && !(n->flags & kNodeMark)) {
      ++count;
      // The parser still needs this file, so it stays a member and only the compiler's claim is
      // withdrawn.
      if (n->flags & kNodeParserDep) {
        n->flags &= ~kNodeCompilerDep;
      } else {
        n = DeleteCurrentFileNode(1);
        roster::MarkProjectUpdate(0x001);
        continue;
      }
    }
    n = GETNEXTFILENODE();
  }
  if (count) {
    scan::UpdateViews(scan::Doc());
    SetRedraw(1);
  }
  return count;
}

namespace scan {
// Withdraws one source's claim on its dependencies: a member with both flags loses the first, one
// with that flag alone is deleted. Redrawing is off during the walk and one update follows it.
void CleanDependencies(uint32_t flag, uint32_t other) {
  SetRedraw(0);
  FILENODE* n = GETFIRSTFILENODE();
  while (n) {
    if (n->flags & flag) {
      if (n->flags & other) {
        n->flags &= ~flag;
      } else {
        n = DeleteCurrentFileItem();
        continue;
      }
    }
    n = GETNEXTFILENODE();
  }
  SetRedraw(1);
  UpdateViews(Doc());
}
}  // namespace scan

void CLEANPROJECTOFCOMPILERDEPS(void) {
  if (!scan::Doc()) return;
  FREEDEPS();
  SetCurrentDirectoryA(GETPROJECTDIRECTORY());
  char name[MAX_PATH];
  GETPROJECTNAME(name);
  std::string dpd = std::string(GETPROJECTDIRECTORY()) + name + ".DPD";
  // Opening for writing and closing at once leaves an empty .DPD file, so no old dependencies
  // remain on disk.
  if (FILE* f = pf_fopen(dpd.c_str(), "wb")) std::fclose(f);
  scan::CleanDependencies(kNodeCompilerDep, kNodeParserDep);
}

void cleanProjectOfBrowserDeps(void) {
  if (!scan::Doc()) return;
  scan::CleanDependencies(kNodeParserDep, kNodeCompilerDep);
}

void SetRedraw(int on) {
  if (CProjectmDoc* d = scan::Doc()) {
    d->redraw = on != 0;
    d->Notify(on ? "redraw on" : "redraw off");
  }
}

void REFRESHDISPLAY(void) { scan::UpdateViews(scan::Doc()); }

namespace scan {
void AddListName(HWND list, const char* text) {
  if (!list) return;
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  HDC dc = GetDC(list);
  if (!dc) return;
  SIZE size{};
  if (GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size)) {
    // The horizontal extent only grows, so the list can scroll to its widest entry.
    LRESULT extent = SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0);
    if (size.cx > extent) SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(size.cx), 0);
  }
  ReleaseDC(list, dc);
}
bool Ordered(const FILENODE& n) { return n.kind == 5 || n.kind == 6 || n.kind == 7; }
}  // namespace scan

void ENUMERATEBUILDLIST(HWND list1, HWND list2, HWND list3, HWND list4) {
  roster::BuildOrderList order;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (!scan::Ordered(*n)) continue;
    // Step 0 means no place in the order: such files go straight to the first list, the rest are
    // collected for the ranges below.
    if (n->makeStep == 0)
      scan::AddListName(list1, n->name);
    else
      order.Insert(n);
  }
  struct Range {
    int from, to;
    HWND list;
    // High below low marks a range with no file yet. Steps 5, 20 and 150 give 5 to 20 for the
    // second list and 150 to 150 for the third; the fourth stays empty. Steps 100 and 1000 fall in
    // no range.
    int low = 0, high = -1;
  } ranges[3] = {{1, 99, list2}, {101, 999, list3}, {1001, 0x7fff, list4}};
  for (auto* o = order.head; o; o = o->next)
    for (Range& r : ranges) {
      int s = o->file->makeStep;
      if (s < r.from || s > r.to) continue;
      if (r.high < r.low) r.low = r.high = s;
      if (s < r.low) r.low = s;
      if (s > r.high) r.high = s;
    }
  for (Range& r : ranges) {
    if (r.high < r.low) continue;
    for (auto* o = order.head; o; o = o->next)
      if (o->file->makeStep >= r.low && o->file->makeStep <= r.high) scan::AddListName(r.list, o->file->name);
  }
}

// Fill adds the ordinary members to the project list; removePresent then takes out of the
// directory list those already in the project. The second part needs both lists.
void FILLPROJEDITFILELISTBOX(HWND projectList, HWND directoryList, int removePresent, int fill) {
  if (fill && projectList)
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (scan::IsOrdinary(*n)) SendMessageA(projectList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->name));
  if (!removePresent || !projectList || !directoryList) return;
  char cwd[MAX_PATH];
  if (!GetCurrentDirectoryA(sizeof cwd, cwd)) return;
  std::string here = cwd;
  // The directory cut from each entry below ends in a backslash, so this one must as well for the
  // comparison to match.
  if (here.empty() || here.back() != '\\') here += '\\';
  for (LRESULT i = SendMessageA(projectList, LB_GETCOUNT, 0, 0) - 1; i >= 0; --i) {
    LRESULT len = SendMessageA(projectList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len < 0) continue;
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence one byte more,
    // trimmed off again afterwards.
    std::string entry(static_cast<std::size_t>(len) + 1, '\0');
    SendMessageA(projectList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(std::strlen(entry.c_str()));
    std::string file = scan::FilePart(entry.c_str());
    std::string dir = entry.substr(0, entry.size() - file.size());
    if (lstrcmpiA(dir.c_str(), here.c_str()) != 0) continue;
    // Start index -1 searches the whole list; no match gives a negative answer and nothing is
    // deleted.
    LRESULT at = SendMessageA(directoryList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(file.c_str()));
    if (at >= 0) SendMessageA(directoryList, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  }
}

// Adds a file, or brings the flags of an existing member up to date. Answers 0 without an open
// project or a path, or when the member cannot be added; an existing member gives 1.
int ADDFILETOPROJECTLIST(const char* path, int parserDependency) {
  CProjectmDoc* d = scan::Doc();
  if (!d || !path || !*path || !roster::ProjectOpen()) return 0;
  char full[MAX_PATH];
  QUALIFYFILENAME(path, full);
  if (!parserDependency) roster::AddRunTargetPage(full);
  CPrjFileItem* existing = roster::FindProjectItem(full);
  if (!existing) {
    FILENODE node{};
    node.name = full;
    node.flags = kNodeMark | (parserDependency ? kNodeParserDep : 0u);
    node.timeStamp = GETTIMESTAMP(full);
    std::strcpy(node.version, "1.0");
    node.kind = GetFileKind(full);
    if (!roster::AddMemberItem(full, &node, false)) return 0;
    roster::MarkProjectUpdate(parserDependency ? 8 : 12);
  } else if (roster::ParserLink* link = roster::CurrentParserLink()) {
    if (roster::ParserProject* p = link->AcquireProject()) {
      FILENODE& n = existing->node;
      // An ordinary member is never turned into a dependency by the parser finding it. A call
      // without parserDependency clears the parser flag, but a compiler flag stays.
      if (scan::IsDependencyOrModule(n) && parserDependency)
        n.flags |= kNodeParserDep;
      else
        n.flags &= ~kNodeParserDep;
      // Registers only when no parser file is held; the parsed flag then follows the parser's
      // answer, with state 0 counting as parsed.
      if (!existing->parserFile) existing->parserFile = p->RegisterFile(n.name, false);
      if (existing->parserFile && p->FileState(existing->parserFile) == 0)
        n.flags |= kNodeParsed;
      else
        n.flags &= ~kNodeParsed;
      p->Release();
    }
  }
  roster::ResourceCommands();
  return 1;
}
