// The class information the class browser shows (classlines.h), over the symbol files' class
// records and the outline of one class.
#include "classlines.h"

#include <algorithm>

#include "sym/classinfo.h"
#include "sym/classoutline.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace ClassLines {
namespace {

// The tree is valid only while hasTree is set and generation equals that of ClassInfo; ClItem
// checks this. changed is raised by whatever alters the class list and lowered by TakeChanged.
struct ClState {
  bool loaded = false, changed = true;
  int module = 0;  // index into the open symbol files
  bool hasTree = false;
  uint32_t generation = 0;  // of the class information the tree was built from
  ViewData::Outline tree;
  std::string shown;
  std::string itemType;
  std::string (*itemSource)() = nullptr;
  void (*showData)() = nullptr;
  void (*showSource)() = nullptr;
};
ClState& Cl() {
  // Built on first use, so it does not depend on the order in which other static objects are set
  // up.
  static ClState s;
  return s;
}

// The record of the chosen symbol file, its classes read when they are queued or not yet read.
const ClassInfo::Rec* ClRecord() {
  if (!Cl().loaded) return nullptr;
  // Queued files are read before a record is chosen. This may make the present tree outdated, so
  // callers fetch the record first and the tree's items after it.
  ClassInfo::ProcessQueue();
  const std::vector<uint16_t> ids = SymRead::OpenFileIds();
  if (ids.empty()) return nullptr;
  // An index left from a longer list falls back to the last file: 5 with two files open gives the
  // second. The empty list had to be ruled out above, since clamp needs an upper bound not below
  // 0.
  const uint16_t id = ids[size_t(std::clamp(Cl().module, 0, int(ids.size()) - 1))];
  ClassInfo::Select(id);
  const ClassInfo::Rec* rec = ClassInfo::GetSelected();
  if (!rec) {
    ClassInfo::Read(id);
    rec = ClassInfo::GetSelected();
  }
  return rec;
}

std::string ClEntryName(const ClassInfo::ClassEntry& e) {
  std::string scope = e.qualifier;
  // Drops one trailing "::" because QualifiedName is given scope and name apart: qualifier
  // "A::B::" becomes "A::B".
  if (scope.size() >= 2 && scope.compare(scope.size() - 2, 2, "::") == 0) scope.resize(scope.size() - 2);
  return ClassInfo::QualifiedName(scope, e.name);
}

ViewData::OutlineItem* ClItem(int line) {
  // a tree of classes read again or dropped since (the program restarted) is gone
  if (Cl().hasTree && Cl().generation != ClassInfo::Generation()) Rebuild();
  if (!Cl().hasTree || line < 1 || line > 0xFFFF) return nullptr;
  return ViewData::GetOutlineItem(Cl().tree, uint16_t(line));
}

bool ClIsMethodKind(uint8_t k) { return k == 4 || k == 5 || k == 9 || k == 10; }
// The procedure of a method in the symbol file: the one with its class's name and its name whose
// type is the method's, or has the same signature text (a procedure record may name another type
// record of that signature than its class's method list does).
bool ClMethodProc(const ClassInfo::Rec& rec, const ViewData::OutlineItem& item, uint16_t* fileModule,
                  SymRead::ProcInfo* out) {
  std::string cls, member, want, got;
  SymRead::GetSymbolName(item.node->type.namePos, true, 256, &cls);
  SymRead::GetSymbolName(item.member->node.symPos, true, 256, &member);
  // Procedure records are compared by the full name, such as "Shape::Draw". Overloads share it,
  // which is why the type must be compared as well.
  const std::string full = cls + "::" + member;
  const uint16_t methodType = item.member->node.methodType;
  uint32_t pos = 0;
  SymRead::TypePosition(methodType, &pos);
  SymRead::TypeDescRec method;
  SymRead::ReadType(pos, &method);
  SymRead::ProcTypeText(method, 256, &want);
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    const ModTable::SymModuleRec* mod = ModTable::Get(m);
    // Selecting the file changes the reader's current symbol file, and it stays changed on return;
    // MethodSource puts the former one back.
    if (!mod || mod->symbolFile != rec.fileId || !SymRead::SelectSymbolFile(rec.fileId)) continue;
    for (const SymRead::ProcInfo& p : SymRead::ModuleProcedures(mod->fileModuleNo)) {
      if (p.name != full) continue;
      // a 32-bit procedure record: its type index 30 bytes into its body
      SymRead::SeekCurrent(p.pos + 2);
      if ((FileIO::ReadWord(SymRead::CurrentFile()) & 0xFF00) != 0x0200) continue;
      // The body starts 4 bytes into the record, after the two bytes skipped above and the word
      // just tested.
      SymRead::SeekCurrent(p.pos + 4 + 30);
      const uint16_t type = FileIO::ReadWord(SymRead::CurrentFile());
      bool same = type == methodType;
      // An empty signature text is not compared, because two types without a text would pass as
      // equal.
      if (!same && !want.empty()) {
        SymRead::TypePosition(type, &pos);
        SymRead::TypeDescRec proc;
        SymRead::ReadType(pos, &proc);
        same = SymRead::ProcTypeText(proc, 256, &got) && got == want;
      }
      if (same) {
        *fileModule = mod->fileModuleNo;
        *out = p;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Clears what is shown but keeps the loaded state and the registered callbacks.
void Init() {
  ClState& s = Cl();
  s.module = 0;
  s.hasTree = false;
  s.tree.clear();
  s.shown.clear();
  s.itemType.clear();
  s.changed = true;
}

void SetProgramLoaded(bool loaded) {
  // a program loaded or ended: other classes, the tree of the last one gone
  if (loaded != Cl().loaded) {
    Rebuild();
    Cl().changed = true;
  }
  Cl().loaded = loaded;
}
bool Live() { return Cl().loaded; }
void ResetView() { Cl().changed = true; }
// Asking clears the flag, so one change is reported once. A pending queue is not cleared here; it
// keeps reporting until the queue is processed, as ClRecord does.
bool TakeChanged() {
  // a symbol file opened since (a program or a DLL loaded) changes the list too
  const bool was = Cl().changed || (Cl().loaded && ClassInfo::QueuePending());
  Cl().changed = false;
  return was;
}

std::vector<std::string> ClassNames() {
  std::vector<std::string> names;
  if (const ClassInfo::Rec* rec = ClRecord())
    for (uint16_t n = 1; n <= rec->classCount; ++n) names.push_back(ClEntryName(*ClassInfo::GetClassEntry(*rec, n)));
  return names;
}

// Only drops the tree; a new one comes from the next BuildHierarchy.
void Rebuild() {
  Cl().hasTree = false;
  Cl().tree.clear();
  Cl().shown.clear();
}

void BuildHierarchy(const char* className) {
  Rebuild();
  const ClassInfo::Rec* rec = className ? ClRecord() : nullptr;
  if (!rec) return;
  ViewData::BuildClassOutline(*rec, className, &Cl().tree);
  // An empty outline leaves hasTree false, so the result is the same as having no class. The old
  // tree is gone in either case.
  if (Cl().tree.empty()) return;
  Cl().hasTree = true;
  // Noted after ClRecord has run, since reading classes there may change the number; an earlier
  // value would make the new tree look outdated at once.
  Cl().generation = ClassInfo::Generation();
  Cl().shown = className;
}

void Toggle(int line) {
  ViewData::OutlineItem* i = ClItem(line);
  // Items of kind 2 are not opened or closed. Toggling another one changes the line numbers of the
  // items below it.
  if (!i || i->kind == 2) return;
  if (i->expanded)
    ViewData::Collapse(Cl().tree, uint16_t(line));
  else
    ViewData::Expand(Cl().tree, uint16_t(line));
}

int LineCount() {
  ClItem(0);
  return Cl().hasTree ? ViewData::OutlineCount(Cl().tree) : 0;
}

namespace {
int ClLongest(const std::vector<ViewData::OutlineItem>& items) {
  int longest = 0;
  for (const ViewData::OutlineItem& i : items) {
    // Each level indents by 4 columns: a text of 10 characters at depth 2 needs 18. Children count
    // only under an expanded item, as the others are not on show.
    longest = std::max(longest, int(i.text.size()) + 4 * i.depth);
    if (i.expanded) longest = std::max(longest, ClLongest(i.children));
  }
  return longest;
}
}  // namespace

int LongestLine() { return LineCount() ? ClLongest(Cl().tree) : 0; }

std::string LineText(int line) {
  const ViewData::OutlineItem* i = ClItem(line);
  if (!i) return "";
  std::string t;
  // The line begins with one-character fields, each 32 plus its value, so none is a control
  // character: depth, kind and category for kind 2; depth, kind, expanded, virtual and category
  // for the others. An expanded virtual item of kind 0 at depth 1 with category 0 starts "! !! ".
  // The limit of 200 keeps the depth field within a byte, at 232 at most.
  t += char(32 + std::min<int>(i->depth, 200));
  t += char(32 + i->kind);
  if (i->kind == 2) {
    t += char(32 + i->category);
    return t + i->text.substr(0, 256);
  }
  t += char(32 + (i->expanded ? 1 : 0));
  t += i->kind == 0 ? char(32 + (i->isVirtual ? 1 : 0)) : ' ';
  t += char(32 + i->category);
  return t + i->text.substr(0, 256);
}

int LineNodeType(int line) {
  const ViewData::OutlineItem* i = ClItem(line);
  return i ? static_cast<int>(i->kind) : static_cast<int>(kNodeNone);
}
int LineMemberKind(int line) {
  const ViewData::OutlineItem* i = ClItem(line);
  return i ? i->category : 0;
}
std::string ShownClass() {
  ClItem(0);
  return Cl().hasTree ? Cl().shown : std::string();
}

// Returns 0, or the number of the text Message gives for the failure. The outputs may be null and
// are written only on success.
int MethodSource(int line, std::string* file, int* sourceLine) {
  const ClassInfo::Rec* rec = ClRecord();  // first: reading queued files may drop the tree
  const ViewData::OutlineItem* i = ClItem(line);
  if (!i || i->kind != 2 || !i->member || !ClIsMethodKind(i->category)) return 83;
  uint16_t fileModule = 0;
  SymRead::ProcInfo proc;
  uint16_t current = 0;
  // The searches below switch the symbol file. FindLineByAddr runs while the method's file is
  // still selected, and the former one is restored before any of the results is returned.
  SymRead::CurrentSymbolFileId(&current);
  const bool code = rec && ClMethodProc(*rec, *i, &fileModule, &proc);
  uint16_t l = 0;
  std::string f;
  const bool lines = code && SymRead::FindLineByAddr(fileModule, proc.segment, proc.offset, &l, &f) && l && !f.empty();
  if (current) SymRead::SelectSymbolFile(current);
  // Tested before lines, which is false as well when there is no code; the other order would
  // report missing source instead.
  if (!code) return 85;
  if (!lines) return 84;
  if (file) *file = f;
  if (sourceLine) *sourceLine = l;
  return 0;
}

void SetItemSource(std::string (*classOfCurrentItem)()) { Cl().itemSource = classOfCurrentItem; }
void SetCurrentItemType(const std::string& type) { Cl().itemType = type; }
bool CurrentItemClass(std::string* name) {
  // The callback's answer goes first; the type set by SetCurrentItemType is used when there is no
  // callback or it gives an empty text.
  std::string type = Cl().itemSource ? Cl().itemSource() : std::string();
  if (type.empty()) type = Cl().itemType;
  const ClassInfo::Rec* rec = ClRecord();
  if (!rec || type.empty()) return false;
  const ClassInfo::ClassEntry* e = ClassInfo::GetClassEntry(*rec, ClassInfo::FindClassByName(*rec, type));
  if (!e) return false;
  if (name) *name = ClEntryName(*e);
  return true;
}

std::vector<std::string> DebugModules() {
  std::vector<std::string> out;
  if (!Cl().loaded) return out;
  uint16_t current = 0;
  SymRead::CurrentSymbolFileId(&current);
  for (uint16_t id : SymRead::OpenFileIds()) {
    // The path can be read only from the selected file, so each is selected in turn and the former
    // one restored after the loop. The order is that of OpenFileIds, which makes a position in
    // this list the index UseModule takes.
    SymRead::SelectSymbolFile(id);
    const SymRead::SymFileRec* s = SymRead::Current();
    out.push_back(s->path.empty() ? s->displayName : s->path);
  }
  if (current) SymRead::SelectSymbolFile(current);
  return out;
}
void UseModule(int index) {
  const int count = int(SymRead::OpenFileIds().size());
  // An index out of range keeps the former module, yet the tree is still dropped and the list
  // reported as changed.
  if (index >= 0 && index < count) Cl().module = index;
  Rebuild();
  Cl().changed = true;
}
int CurrentModule() { return Cl().module; }

void SetShowProcs(void (*showData)(), void (*showSource)()) {
  Cl().showData = showData;
  Cl().showSource = showSource;
}
void ShowDataView() {
  if (Cl().showData) Cl().showData();
}
void ShowSourceView() {
  if (Cl().showSource) Cl().showSource();
}

std::string Message(int n) {
  // 83 to 85 are the results of MethodSource; a number without a text gives an empty string.
  switch (n) {
    case 83: return "Not a method";
    case 84: return "No source for this method";
    case 85: return "Method has no code";
    case 86: return "The type of this item is not a class";
    default: return "";
  }
}

}  // namespace ClassLines
