// The project's members in the project document: iteration with the one shared cursor, the file
// list's selection, lookup by name, per-member settings, revisions and the build-order list.
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>

#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace members {

CProjectmDoc* Doc() { return roster::ProjectDocument(); }

// A file item comes back unchanged and null passes through. Callers rely on this before NodeOf,
// whose cast to CPrjFileItem is unchecked and must not see a group.
CPrjItem* SkipGroups(CPrjItem* item) {
  while (item && item->IsGroupItem()) item = item->next;
  return item;
}

FILENODE* NodeOf(CPrjItem* item) { return item ? &static_cast<CPrjFileItem*>(item)->node : nullptr; }

// Gives the form of a name that the name maps are keyed on. A library name stays as written, cut
// to 258 characters, while any other name is expanded by QUALIFYFILENAME. The name must not be
// null, and the length test keeps the suffix pointer from falling before the start of a short
// name.
std::string Qualified(const char* name) {
  std::size_t n = std::strlen(name);
  if (n >= 4 && lstrcmpiA(name + n - 4, ".LIB") == 0) return std::string(name).substr(0, 258);
  char full[260];
  QUALIFYFILENAME(name, full);
  return full;
}

// Searches one group's map only. A hit also sets kNodeMark, so even a plain query counts as
// finding the member. The key must be built exactly as AddMemberItem builds it, or members already
// present would be missed.
CPrjFileItem* Lookup(CPrjNamedItem* group, const char* name) {
  if (!group || !name) return nullptr;
  auto it = group->nameMap.find(PrjMapKey(Qualified(name).c_str()));
  if (it == group->nameMap.end()) return nullptr;
  it->second->node.flags |= kNodeMark;
  return it->second;
}

// Walks the members without the shared cursor.
template <class F>
CPrjFileItem* Find(F match) {
  CProjectmDoc* d = Doc();
  if (!d || !d->currentGroup) return nullptr;
  // Only direct children are tried, in list order, and the first match wins. Groups are stepped
  // over, not entered.
  for (CPrjItem* i = d->currentGroup->firstChild; i; i = i->next)
    if (!i->IsGroupItem() && match(static_cast<CPrjFileItem*>(i))) return static_cast<CPrjFileItem*>(i);
  return nullptr;
}

// Compares the name as given with the stored one, ignoring case. Unlike Lookup it neither
// qualifies the name nor sets the mark, so a relative name does not match a member stored with its
// full path.
CPrjFileItem* ByFullName(const char* name) {
  return Find([&](CPrjFileItem* f) { return lstrcmpiA(f->node.name, name) == 0; });
}

bool IsDependency(const FILENODE& n) { return (n.flags & (kNodeParserDep | kNodeCompilerDep)) != 0; }

bool EndsNoCase(const char* s, const char* ext) {
  std::size_t n = std::strlen(s), e = std::strlen(ext);
  return n >= e && lstrcmpiA(s + n - e, ext) == 0;
}

// The sources the parser reads.
bool ParsableSource(const char* name) {
  // The dot is part of each suffix, so "a.cc" matches ".CC" but not ".C": its last two characters
  // are "cc".
  for (const char* ext : {".CPP", ".CXX", ".CC", ".CP", ".C", ".JAVA"})
    if (EndsNoCase(name, ext)) return true;
  return false;
}

// Both the first and the next call run through here and share the document's selectionCursor, so
// two selection walks cannot be interleaved. The buffer is emptied up front and therefore holds an
// empty string whenever FALSE is returned; it must have room for 260 characters.
BOOL Selected(char* buffer, bool inputsOnly, bool first) {
  if (buffer) buffer[0] = '\0';
  CProjectmDoc* d = Doc();
  if (!d) return FALSE;
  if (first) d->selectionCursor = 0;
  while (d->selectionCursor < d->selection.size()) {
    // The cursor moves on before the filter is applied, so a skipped item is not met again by the
    // next call.
    CPrjFileItem* item = d->selection[d->selectionCursor++];
    if (inputsOnly && !ISACOMPILERINPUTFILE(item->node.name)) continue;
    if (buffer) roster::CopyField(buffer, 260, item->node.name);
    return TRUE;
  }
  return FALSE;
}

}  // namespace members

// Restarts the document's one cursor. Calling this inside another GETFIRST/GETNEXT loop makes the
// outer loop lose its place.
FILENODE* GETFIRSTFILENODE(void) {
  CProjectmDoc* d = members::Doc();
  if (!d || !d->currentGroup) return nullptr;
  d->cursor = members::SkipGroups(d->currentGroup->firstChild);
  return members::NodeOf(d->cursor);
}

FILENODE* GETNEXTFILENODE(void) {
  CProjectmDoc* d = members::Doc();
  if (!d || !d->cursor) return nullptr;
  // Reads the link of the item returned last, so that item must still exist at this point. Once
  // the end is reached the cursor is null, and further calls return null until GETFIRSTFILENODE
  // starts again.
  d->cursor = members::SkipGroups(d->cursor->next);
  return members::NodeOf(d->cursor);
}

FILENODE* GetProjectFileList(void) { return GETFIRSTFILENODE(); }

// Yields 1 if the current group has at least one file member and 0 otherwise, not a count. It goes
// through Find and leaves the shared cursor alone.
int GETPROJECTLENGTH(void) {
  return members::Find([](CPrjFileItem*) { return true; }) ? 1 : 0;
}

// The index counts from 1: with members A, B and C, index 2 copies B. Index 0 or one past the end
// leaves the buffer empty. The walk moves the shared cursor.
void GETPROJECTFILE(int index, char* buffer) {
  if (!buffer) return;
  buffer[0] = '\0';
  int at = 0;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (++at == index) {
      roster::CopyField(buffer, 260, n->name);
      return;
    }
}

const char* GetCurrentProjectName(void) {
  CProjectmDoc* d = members::Doc();
  return d && d->currentGroup ? d->currentGroup->GetName() : nullptr;
}

BOOL GETFIRSTSELECTEDFILENODEBASE(char* buffer, int inputsOnly) { return members::Selected(buffer, inputsOnly != 0, true); }
BOOL GETNEXTSELECTEDFILENODEBASE(char* buffer, int inputsOnly) { return members::Selected(buffer, inputsOnly != 0, false); }
int GETNUMBEROFFILESSELECTEDBASE(int inputsOnly) {
  CProjectmDoc* d = members::Doc();
  if (!d) return 0;
  int n = 0;
  for (CPrjFileItem* i : d->selection)
    if (!inputsOnly || ISACOMPILERINPUTFILE(i->node.name)) ++n;
  return n;
}
BOOL GETFIRSTSELECTEDFILENODE(char* buffer) { return GETFIRSTSELECTEDFILENODEBASE(buffer, 0); }
BOOL GETNEXTSELECTEDFILENODE(char* buffer) { return GETNEXTSELECTEDFILENODEBASE(buffer, 0); }
int GETNUMBEROFFILESSELECTED(void) { return GETNUMBEROFFILESSELECTEDBASE(0); }

FILENODE* FILEISINPROJECT(const char* name) {
  CProjectmDoc* d = members::Doc();
  if (!d) return nullptr;
  return members::NodeOf(members::Lookup(d->CurrentNamedGroup(), name));
}

// Descends one group per entry of subProjects, outermost first, then looks the name up in the
// group reached. Depth 0 searches the current group just as FILEISINPROJECT does; a level that is
// not found ends the search with null.
FILENODE* fileIsInProjectEx(const char* name, int depth, const char* const* subProjects) {
  CProjectmDoc* d = members::Doc();
  if (!d) return nullptr;
  CPrjNamedItem* group = d->CurrentNamedGroup();
  for (int level = 0; level < depth; ++level) {
    if (!subProjects || !subProjects[level]) return nullptr;
    std::string want = members::Qualified(subProjects[level]);
    CPrjNamedItem* found = nullptr;
    // The loop runs on after a match, so of several groups with the same name the last one is
    // taken.
    for (CPrjItem* i = group->firstChild; i; i = i->next)
      if (i->IsGroupItem() && lstrcmpiA(i->GetName(), want.c_str()) == 0) found = static_cast<CPrjNamedItem*>(i);
    if (!found) return nullptr;
    group = found;
  }
  return members::NodeOf(members::Lookup(group, name));
}

namespace roster {
void StatusText(const char* text, int level);
CPrjFileItem* FindProjectItem(const char* name) {
  CProjectmDoc* d = members::Doc();
  return d ? members::Lookup(d->CurrentNamedGroup(), name) : nullptr;
}

bool SafeMemberName(const char* name) {
  // Names go into makefiles and command lines: characters that would change what those do are
  // refused.
  for (const char* c = name; *c; ++c)
    if (std::strchr("\"<>|*?$`", *c) || static_cast<unsigned char>(*c) < 32) {
      StatusText((std::string("Invalid file name: ") + name).c_str(), 3);
      return false;
    }
  return true;
}

FILENODE* AddMemberItem(const char* name, const FILENODE* from, bool tellParser) {
  CProjectmDoc* d = members::Doc();
  if (!d || !name || !*name) return nullptr;
  if (!SafeMemberName(name)) return nullptr;
  std::string full = members::Qualified(name);
  CPrjNamedItem* group = d->CurrentNamedGroup();
  std::string key = PrjMapKey(full.c_str());
  auto it = group->nameMap.find(key);
  if (it != group->nameMap.end()) {
    // The same file once more is the member already there, marked as found (a sweep after a mark
    // keeps it); a name that differs only in letter case would be a second member for one file:
    // refused.
    if (std::strcmp(it->second->node.name, full.c_str()) != 0) return nullptr;
    it->second->node.flags |= kNodeMark;
    return &it->second->node;
  }
  // A sub-project below the project's own group gets its group (and members) before its item.
  if (group != d->root && members::EndsNoCase(full.c_str(), ".prj")) {
    // The temporary node only borrows the storage of full, which lives until this function
    // returns.
    FILENODE sub{};
    sub.name = const_cast<char*>(full.c_str());
    LoadSubProject(&sub, nullptr);
  }
  CPrjFileItem* item;
  if (from) {
    FILENODE copy = *from;
    copy.name = const_cast<char*>(full.c_str());
    item = new CPrjFileItem(copy);
  } else {
    item = new CPrjFileItem(full.c_str());
    item->node.timeStamp = GETTIMESTAMP(full.c_str());
    std::strcpy(item->node.version, "1.0");
  }
  // The kind is worked out from the extension for a copied node too, so the value in *from is not
  // carried over.
  item->node.kind = GetFileKind(full.c_str());
  d->AddFileItem(group, item);
  // Registration comes after the member is in the group and is optional: with no parser link or
  // project the member is still added. A project obtained from AcquireProject is released again.
  if (tellParser && members::ParsableSource(full.c_str()) && !members::IsDependency(item->node) && item->node.moduleState != 1)
    if (ParserLink* link = CurrentParserLink())
      if (ParserProject* p = link->AcquireProject()) {
        item->parserFile = p->RegisterFile(item->node.name, true);
        p->Release();
      }
  return &item->node;
}

// Takes the value after the first keyword in the file: "$Revision: 1.4 $" gives "1.4". The result
// stays "0.0" if the file cannot be opened, has no keyword or has nothing after it.
std::string ReadFileRevision(const char* file) {
  std::string result = "0.0";
  FILE* f = file ? pf_fopen(file, "rb") : nullptr;
  if (!f) return result;
  const char kKey[] = "$Revision";
  const std::size_t keyLen = sizeof kKey - 1;
  std::string window;
  std::string tail;
  char block[2048];
  for (;;) {
    std::size_t got = std::fread(block, 1, sizeof block, f);
    window = tail + std::string(block, got);
    std::size_t at = window.find(kKey);
    if (at != std::string::npos) {
      std::size_t p = at + keyLen;
      // The rest of the text may lie in the next block: read on until a blank ends the value.
      std::string rest = window.substr(p);
      // 32 characters hold the colon, a value of up to 15 characters and 16 blanks between them.
      while (rest.size() < 32) {
        std::size_t more = std::fread(block, 1, sizeof block, f);
        if (more == 0) break;
        rest.append(block, more);
      }
      // Steps over the one character right after the keyword, normally the colon, and then over
      // blanks.
      std::size_t i = rest.empty() ? 0 : 1;
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
      std::size_t j = i;
      while (j < rest.size() && j - i < 15 && rest[j] != ' ' && rest[j] != '\t' && rest[j] != '\r' && rest[j] != '\n') ++j;
      if (j > i) result = rest.substr(i, j - i);
      break;
    }
    if (got < sizeof block) break;
    // Carries the last 9 characters over, so a keyword split between two blocks, such as "$Rev"
    // and "ision", is still found.
    tail = window.size() > keyLen ? window.substr(window.size() - keyLen) : window;
  }
  std::fclose(f);
  return result;
}

BuildOrderList::~BuildOrderList() {
  while (head) {
    Node* n = head;
    head = n->next;
    delete n;
  }
}

// Keeps the list ascending by makeStep. An equal step goes in front of those already there: adding
// c with step 2 to a(1), b(2) gives a, c, b. Since link points at the pointer to change, the head
// needs no special case. A step changed later does not move its node.
void BuildOrderList::Insert(FILENODE* file) {
  Node** link = &head;
  while (*link && (*link)->file->makeStep < file->makeStep) link = &(*link)->next;
  *link = new Node{file, *link};
}
}  // namespace roster

BOOL INCLUDEDOBJECT(const char* name) {
  CPrjFileItem* f = members::ByFullName(name ? name : "");
  return f && members::IsDependency(f->node);
}

BOOL baseIsInProject(const char* name) {
  if (!name) return FALSE;
  const char* base = BASEOF(name);
  CPrjFileItem* f = members::Find([&](CPrjFileItem* i) { return lstrcmpiA(BASEOF(i->node.name), base) == 0; });
  if (!f) return FALSE;
  // Find does not mark what it matches, so the mark that Lookup would set is set here.
  f->node.flags |= kNodeMark;
  return TRUE;
}

void SETINCLUDEDOBJECT(const char* name) {
  // A member that is neither a dependency already nor has moduleState 1 is left unchanged.
  if (FILENODE* n = FILEISINPROJECT(name))
    if (members::IsDependency(*n) || n->moduleState == 1) n->flags |= kNodeCompilerDep;
}
void SETNOTINCLUDEDOBJECT(const char* name) {
  // Clears the compiler's bit only; a member that also has kNodeParserDep still counts as a
  // dependency.
  if (FILENODE* n = FILEISINPROJECT(name)) n->flags &= ~kNodeCompilerDep;
}
void SETPRECOMPILEDHEADEROBJECT(const char* name) {
  if (FILENODE* n = FILEISINPROJECT(name)) n->flags |= kNodePchObject;
}
void SETNOTPRECOMPILEDHEADEROBJECT(const char* name) {
  if (FILENODE* n = FILEISINPROJECT(name)) n->flags &= ~kNodePchObject;
}
void SETMAKESTEP(const char* name, int step) {
  if (CPrjFileItem* f = members::ByFullName(name ? name : "")) f->node.makeStep = static_cast<int16_t>(step);
}
BOOL GETORDERED(void) {
  // Kinds 5 to 7 are what GetFileKind gives for .MAK, .PRJ and .BAT.
  return members::Find([](CPrjFileItem* f) { return f->node.kind >= 5 && f->node.kind <= 7; }) ? TRUE : FALSE;
}

void ADDTARGETPACKAGE(const char* name, const char* target, int depth, const char* const* subProjects) {
  FILENODE* n = fileIsInProjectEx(name, depth, subProjects);
  if (!n || !target) return;
  // An unchanged target returns before the project is marked for update.
  if (n->target && std::strcmp(n->target, target) == 0) return;
  std::size_t len = std::strlen(target);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (!copy) return;
  std::memcpy(copy, target, len + 1);
  // The old text is freed only once the copy exists, so a failed allocation keeps the old target.
  // As free is used, target must always hold memory from malloc.
  std::free(n->target);
  n->target = copy;
  UPDATECURRENTPROJECT(44);
}

void SETFILEVERSION(const char* name, const char* text) {
  if (FILENODE* n = FILEISINPROJECT(name)) roster::CopyField(n->version, sizeof n->version, text);
}

// A member's stored version wins unless it is "0.0", which means the revision is read from the
// file itself. A name outside the project is read directly from disk.
void GETFILEVERSION(const char* name, char* buffer) {
  if (!buffer || !name) return;
  FILENODE* n = FILEISINPROJECT(name);
  std::string v;
  if (!n)
    v = roster::ReadFileRevision(name);
  else if (lstrcmpiA(n->version, "0.0") == 0)
    v = roster::ReadFileRevision(n->name);
  else
    v = n->version;
  roster::CopyField(buffer, 260, v.c_str());
}

int GetFileKind(const char* name) {
  // The last dot of the whole path is taken, so "C:\dir.x\file" compares ".x\file", matches
  // nothing and gets 8, as does a name without a dot.
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot) return 8;
  auto in = [&](std::initializer_list<const char*> l) {
    for (const char* e : l)
      if (lstrcmpiA(dot, e) == 0) return true;
    return false;
  };
  if (in({".CPP", ".CXX", ".CC", ".CP", ".C", ".ASM", ".JAVA"})) return 0;
  if (in({".OBJ", ".CLASS"})) return 2;
  if (in({".H", ".HPP", ".HP", ".HXX"})) return 1;
  if (in({".RES", ".CUR", ".BMP", ".ICO", ".FNT"})) return 3;
  if (in({".RC"})) return 4;
  if (in({".MAK"})) return 5;
  if (in({".PRJ"})) return 6;
  if (in({".BAT"})) return 7;
  return 8;
}

void UPDATECURRENTPROJECT(unsigned bits) { roster::MarkProjectUpdate(bits); }
