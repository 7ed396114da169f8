// The class information of the symbol files (sym/classinfo.h): one record per file read, its
// classes sorted by name in chunks, their hierarchy by derivation levels, the member lists of a
// class read when first asked for, the naming helpers, and the evaluator's view of a class.
#include "sym/classinfo.h"

#include <algorithm>
#include <list>
#include <map>

#include "dbg/bstr.h"
#include "dbglink.h"
#include "sym/fileio.h"
#include "sym/modtable.h"

namespace ClassInfo {
namespace {

// Keeps class information in one shared state: a record per symbol file, the selected record, a
// queue of files to read and two lookup tables. Read builds a record through CiRetrieve, which
// collects the classes, resolves their bases, links the nodes and sorts the entries; GetMembers
// reads a class's members on first use. The records own the nodes that entries and links point to,
// so dropping a file makes those pointers invalid, and the generation number changes with it.
// GetClass works apart from the records and keeps its own copies.
struct CiQueued {
  uint16_t fileId;
  std::string name;
};

struct CiState {
  std::list<std::unique_ptr<Rec>> records;  // reading order
  Rec* selected = nullptr;
  // While set, the next GetSelected takes the record of the reader's current file. Select and Read
  // turn it off.
  bool selectCurrent = true;
  std::list<CiQueued> queue;
  // The evaluator's classes, by (file, type position).
  std::map<std::pair<uint16_t, uint32_t>, ClassRec> classes;
  // The file each class node belongs to (member lists are read from it).
  std::map<const ClassNode*, uint16_t> nodeFile;
  // Goes up when a file's information is dropped or read again, so a holder of record or node
  // pointers can tell that they may be stale.
  uint32_t generation = 0;
};
CiState& Ci() {
  static CiState s;
  return s;
}

// A progress text over the main window's caption; an empty text rebuilds the caption.
// The read's progress notice stands in the status field while the read runs; at its end the field
// gets back what it showed before (a message of the command that led to the read, such as an
// error, must not go with the notice), or the caption when it showed nothing.
std::string ci_before;
int ci_beforeColour = 0;
bool ci_showing = false;

void CiShow(const std::string& text) {
  if (text.empty()) {
    if (!ci_showing) return;
    ci_showing = false;
    if (!ci_before.empty()) {
      TitleBar::PaintStatus(int(ci_before.size()), ci_before.c_str(), ci_beforeColour);
    } else {
      TitleBar::PaintStatus(0, "", 0);
      TitleBar::Update();
    }
  } else {
    // The old text is saved at the first notice alone. Otherwise a second notice would save the
    // one before it as the text to restore.
    if (!ci_showing) ci_before = TitleBar::Shown(&ci_beforeColour);
    ci_showing = true;
    TitleBar::PaintStatus(int(text.size()), text.c_str(), 0);
  }
}

std::string CiBaseName(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The symbol reader's current file, put back when the scope ends.
struct CiKeepCurrent {
  uint16_t id = 0;
  uint32_t pos = 0;
  // Must run before another file is selected, since it notes the file and position of that moment.
  // An id of 0 makes the destructor do nothing.
  CiKeepCurrent() {
    SymRead::CurrentSymbolFileId(&id);
    pos = SymRead::CurrentFile() ? SymRead::CurrentPos() : 0;
  }
  ~CiKeepCurrent() {
    if (id && SymRead::SelectSymbolFile(id) && SymRead::CurrentFile()) SymRead::SeekCurrent(pos);
  }
};

std::string CiRawName(uint32_t pos) {
  std::string s;
  if (pos) SymRead::GetSymbolName(pos, true, 512, &s);
  return s;
}

// Fills a record with the classes of the symbol reader's current file.
bool CiRetrieve(Rec* rec) {
  std::vector<SymRead::ClassDesc> read;
  SymRead::ClassDesc d;
  if (!SymRead::FirstClass(&d)) return false;
  CiShow("Retrieving class/structure information for " + CiBaseName(rec->fileName) + "...");
  do read.push_back(d);
  while (SymRead::NextClass(&d));
  SymRead::ClassNameTreeFree();
  // Class numbers and classCount are 16 bits wide, so at most 65535 classes are kept.
  if (read.size() > 0xFFFF) read.resize(0xFFFF);

  // Each class's bases, resolved against the classes read (by the position of the class's name in
  // its type record, else by the name itself, as a forward reference names it).
  struct CiClass {
    const SymRead::ClassDesc* desc;
    std::vector<SymRead::BaseClassNode> bases;
    std::vector<size_t> baseOf;  // index into `read` per base
    ClassNode* node = nullptr;
  };
  std::vector<CiClass> classes(read.size());
  std::map<uint32_t, size_t> byNamePos, byTypePos;
  std::map<std::string, size_t> byName;
  // emplace keeps the first entry for a key, so when a type or name was read more than once, bases
  // resolve to the earliest one.
  for (size_t i = 0; i < read.size(); ++i) {
    classes[i].desc = &read[i];
    if (read[i].type.namePos) byNamePos.emplace(read[i].type.namePos, i);
    byTypePos.emplace(read[i].typePos, i);
    byName.emplace(CiRawName(read[i].type.namePos), i);
  }
  for (CiClass& c : classes) {
    SymRead::BaseClasses(c.desc->type, &c.bases);
    for (const SymRead::BaseClassNode& b : c.bases) {
      if (auto byType = byTypePos.find(b.typePos); byType != byTypePos.end()) {
        c.baseOf.push_back(byType->second);
      } else if (auto byPos = byNamePos.find(b.namePos); byPos != byNamePos.end()) {
        c.baseOf.push_back(byPos->second);
      } else if (auto named = byName.find(CiRawName(b.namePos)); named != byName.end()) {
        c.baseOf.push_back(named->second);
      } else {
        return false;  // a base that is not one of the classes
      }
    }
  }

  // The entries: name, qualifier, type.
  std::vector<ClassEntry> entries(read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    const SymRead::ClassDesc& cd = read[i];
    ClassEntry& e = entries[i];
    e.typePos = cd.typePos;
    e.typeIndex = cd.typeIndex;
    SymRead::GetSymbolName(cd.type.namePos ? cd.type.namePos : cd.udtNamePos, false, 512, &e.name);
    // The scopes come innermost first and are walked backwards to put the outermost in front. A
    // class in block inner of procedure run in module main gets the qualifier "main.run::inner::".
    for (auto s = cd.scopes.rbegin(); s != cd.scopes.rend(); ++s) e.qualifier += CiRawName(s->namePos) + "::";
    if (cd.module) {
      uint32_t index = 0;
      ModTable::FindByFileModule(rec->fileId, cd.module, &index);
      if (index) e.qualifier = ModTable::Get(uint16_t(index))->name + "." + e.qualifier;
    }
  }

  // The hierarchy: the classes without bases first, then level by level those whose bases are
  // all placed.
  std::vector<bool> placed(read.size(), false);
  // Makes a class's node when it is first needed and notes its file for GetMembers. The slots for
  // its bases exist from the start, and a null node in one means that this base has not been
  // reached yet.
  auto node = [&](size_t i) {
    if (!classes[i].node) {
      auto n = std::make_unique<ClassNode>();
      n->type = read[i].type;
      n->typePos = read[i].typePos;
      n->typeIndex = read[i].typeIndex;
      n->bases.resize(classes[i].bases.size());
      classes[i].node = n.get();
      Ci().nodeFile[n.get()] = rec->fileId;
      rec->nodes.push_back(std::move(n));
    }
    return classes[i].node;
  };
  std::vector<size_t> level;
  rec->hierarchy.emplace_back();
  for (size_t i = 0; i < read.size(); ++i)
    if (classes[i].bases.empty()) {
      rec->hierarchy.back().push_back(node(i));
      placed[i] = true;
      level.push_back(i);
    }
  size_t waiting = read.size() - level.size();
  // Each round links the last level to the classes derived from it. Say A has no bases, B derives
  // from A, and D from A and B. The first round puts B and D in the second group but fills just
  // one of D's two bases, so B alone is placed. The next round fills the other, adds no group of
  // its own, and D is placed.
  while (waiting && !level.empty()) {
    std::vector<size_t> next;
    rec->hierarchy.emplace_back();
    for (size_t l : level)
      for (size_t w = 0; w < read.size(); ++w) {
        if (placed[w]) continue;
        CiClass& c = classes[w];
        for (size_t k = 0; k < c.bases.size(); ++k) {
          if (c.baseOf[k] != l) continue;
          bool first = !c.node;
          ClassNode* derived = node(w);
          if (first) rec->hierarchy.back().push_back(derived);
          const SymRead::BaseClassNode& b = c.bases[k];
          BaseLink link;
          link.attr = b.attr;
          link.virtualKind = b.isVirtualBase;
          link.offset = b.offset;
          link.tableIndex = uint16_t(b.vbOffset);
          link.vbptrDesc = b.vbptrDesc;
          link.node = derived;
          classes[l].node->derived.push_back(link);
          link.node = classes[l].node;
          derived->bases[k] = link;
        }
      }
    for (size_t w = 0; w < read.size(); ++w) {
      if (placed[w] || !classes[w].node) continue;
      bool all = true;
      for (const BaseLink& b : classes[w].node->bases) all = all && b.node;
      if (all) next.push_back(w);
    }
    for (size_t w : next) placed[w] = true;
    waiting -= next.size();
    if (rec->hierarchy.back().empty()) rec->hierarchy.pop_back();
    level = std::move(next);
  }
  if (waiting) return false;  // a derivation cycle: bases that never place

  // The nodes are handed out while entries and read still share their order, which the sort below
  // ends.
  for (size_t i = 0; i < read.size(); ++i) entries[i].node = classes[i].node;
  // Names are compared by their first 256 characters. The sort is stable, so classes with equal
  // names keep the order in which they were read, those from global symbols before those from
  // modules.
  std::stable_sort(entries.begin(), entries.end(), [](const ClassEntry& a, const ClassEntry& b) {
    return a.name.compare(0, 256, b.name, 0, 256) < 0;
  });
  rec->classCount = uint16_t(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i % kChunk == 0) rec->chunks.emplace_back();
    rec->chunks.back().push_back(std::move(entries[i]));
  }
  CiShow("");
  return true;
}

// Drops what is kept of a file, apart from a queued read. The node table is keyed by node address,
// so its entries go before the record frees the nodes. The generation goes up even when the file
// has no record.
void CiForgetFile(uint16_t fileId) {
  CiState& s = Ci();
  ++s.generation;
  for (auto it = s.records.begin(); it != s.records.end();) {
    if ((*it)->fileId != fileId) {
      ++it;
      continue;
    }
    for (const auto& n : (*it)->nodes) s.nodeFile.erase(n.get());
    if (s.selected == it->get()) s.selected = nullptr;
    it = s.records.erase(it);
  }
  std::erase_if(s.classes, [&](const auto& e) { return e.first.first == fileId; });
}

Rec* CiFind(uint16_t fileId) {
  for (auto& r : Ci().records)
    if (r->fileId == fileId) return r.get();
  return nullptr;
}

bool CiMatch(const std::string& name, const std::string& pattern) {
  if (pattern.empty()) return name.empty();
  // WildMatch is given the index of the last character instead of a length, so "Point" passes 4.
  // An empty text has no such index, hence the separate handling of an empty pattern and an empty
  // name.
  return Util::WildMatch(uint16_t(name.empty() ? 0 : name.size() - 1), name.empty() ? "" : name.c_str(),
                   uint16_t(pattern.size() - 1), pattern.c_str());
}

}  // namespace

// New files go to the front, so the one queued last is read first. As Read selects the record it
// makes, the file queued first ends up selected.
void QueueSymbolFile(uint16_t fileId, const std::string& name) {
  Ci().queue.push_front({fileId, name.substr(0, 256)});
}

bool ProcessQueue() {
  CiState& s = Ci();
  if (s.queue.empty()) return false;
  std::list<CiQueued> queue;
  queue.swap(s.queue);
  bool any = false;
  // Read stands left of the ||, so it runs for each file even after one has succeeded.
  for (const CiQueued& q : queue) any = Read(q.fileId) || any;
  CiShow("");
  return any;
}

bool QueuePending() { return !Ci().queue.empty(); }
void ClearQueue() { Ci().queue.clear(); }

// Replaces the file's record and selects the new one. When the file or its classes can't be read,
// the result is false, but an empty record stays in the list and stays selected.
bool Read(uint16_t fileId) {
  CiKeepCurrent keep;
  CiForgetFile(fileId);
  auto rec = std::make_unique<Rec>();
  rec->fileId = fileId;
  Rec* r = rec.get();
  Ci().records.push_back(std::move(rec));
  Ci().selected = r;
  Ci().selectCurrent = false;
  if (!SymRead::SelectSymbolFile(fileId) || !SymRead::CurrentFile()) return false;
  r->fileName = SymRead::Current()->path.empty() ? SymRead::Current()->displayName : SymRead::Current()->path;
  if (CiRetrieve(r)) return true;
  // an empty record: the class views show no classes
  for (const auto& n : r->nodes) Ci().nodeFile.erase(n.get());
  const uint16_t id = r->fileId;
  const std::string name = r->fileName;
  *r = Rec{};
  r->fileId = id;
  r->fileName = name;
  CiShow("");
  return false;
}

void DropCurrent() {
  uint16_t id = 0;
  SymRead::CurrentSymbolFileId(&id);
  if (id) CiForgetFile(id);
}
void DropFile(uint16_t fileId) {
  CiForgetFile(fileId);
  Ci().queue.remove_if([&](const CiQueued& q) { return q.fileId == fileId; });
}
uint32_t Generation() { return Ci().generation; }

void DropAll() {
  CiState& s = Ci();
  ++s.generation;
  s.records.clear();
  s.selected = nullptr;
  s.selectCurrent = true;
  s.queue.clear();
  s.classes.clear();
  s.nodeFile.clear();
}

void Select(uint16_t fileId) {
  // A file without a record leaves nothing selected, and GetSelected then returns null.
  Ci().selected = CiFind(fileId);
  Ci().selectCurrent = false;
}

const Rec* GetSelected() {
  CiState& s = Ci();
  if (s.selectCurrent) {
    uint16_t id = 0;
    SymRead::CurrentSymbolFileId(&id);
    if (Rec* r = CiFind(id)) s.selected = r;
    // One call uses up this mode, whether or not a record was found. Without a record for the
    // current file, the earlier selection stays.
    s.selectCurrent = false;
  }
  return s.selected;
}

const Rec* GetForCurrentFile() {
  uint16_t id = 0;
  SymRead::CurrentSymbolFileId(&id);
  return id ? CiFind(id) : nullptr;
}

// Class numbers start at 1 and follow the sorted order. Number kChunk + 1 is the first entry of
// the second chunk, and 0, the result of a failed search, gives null.
const ClassEntry* GetClassEntry(const Rec& rec, uint16_t n) {
  if (n == 0 || n > rec.classCount) return nullptr;
  return &rec.chunks[(n - 1) / kChunk][(n - 1) % kChunk];
}

ClassNode* FindNodeByType(const Rec& rec, uint32_t typePos) {
  for (const auto& group : rec.hierarchy)
    for (ClassNode* n : group)
      if (n->typePos == typePos) return n;
  return nullptr;
}

bool FindEntryByType(const Rec& rec, const ClassNode* node, std::string* name) {
  for (uint16_t n = 1; n <= rec.classCount; ++n) {
    const ClassEntry* e = GetClassEntry(rec, n);
    if (e->node == node) {
      *name = e->name;
      return true;
    }
  }
  return false;
}

// Returns the number of the first match in sorted order, or 0. A pattern of the form "(scope)name"
// is tried on classes with a qualifier, a plain one on those without, so "Point" does not find a
// Point that belongs to a module.
uint16_t FindClassByName(const Rec& rec, const std::string& pattern) {
  std::string name, scope;
  SplitQualified(pattern, &name, &scope);
  const bool scoped = !scope.empty();
  for (uint16_t n = 1; n <= rec.classCount; ++n) {
    const ClassEntry* e = GetClassEntry(rec, n);
    if (scoped != !e->qualifier.empty()) continue;
    if (!CiMatch(e->name, name)) continue;
    if (scoped && !CiMatch(e->qualifier, scope)) continue;
    return n;
  }
  return 0;
}

ClassNode* FindNodeByName(const Rec& rec, const std::string& pattern) {
  const ClassEntry* e = GetClassEntry(rec, FindClassByName(rec, pattern));
  return e ? e->node : nullptr;
}

// Reads the members once and keeps them in the node, so the reference lasts as long as the node.
// If the file can't be selected, an empty list is kept and later calls make no further attempt.
const MemberLists& GetMembers(ClassNode* node) {
  if (node->members) return *node->members;
  auto lists = std::make_unique<MemberLists>();
  auto file = Ci().nodeFile.find(node);
  CiKeepCurrent keep;
  if (file != Ci().nodeFile.end() && SymRead::SelectSymbolFile(file->second) && SymRead::CurrentFile()) {
    std::string name = CiRawName(node->type.namePos);
    CiShow("Retrieving members of class " + name + "...");
    SymRead::MemberNode m;
    for (bool more = SymRead::FirstMember(node->type, &m); more; more = SymRead::NextMember(&m)) {
      if (m.node.type.kind == 66) continue;
      lists->all.push_back(m);
    }
    for (size_t i = 0; i < lists->all.size(); ++i) {
      uint8_t k = lists->all[i].attr.memberKind;
      if (k >= 1 && k <= 7) lists->byKind[k].push_back(i);
    }
    CiShow("");
  }
  node->members = std::move(lists);
  return *node->members;
}

// Returns the file name and id of each record in reading order, not the classes in them.
std::vector<std::pair<std::string, uint16_t>> ListClasses() {
  std::vector<std::pair<std::string, uint16_t>> out;
  for (const auto& r : Ci().records) out.emplace_back(r->fileName, r->fileId);
  return out;
}

std::string QualifiedName(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : "(" + scope + ")" + name;
}

// Undoes QualifiedName: "(main.run::)Point" gives the name "Point" and the scope "main.run::". The
// scope ends at the first closing bracket; without a bracket pair that opens the text, all of it
// is the name.
void SplitQualified(const std::string& text, std::string* name, std::string* scope) {
  scope->clear();
  size_t close = text.find(')');
  if (!text.empty() && text[0] == '(' && close != std::string::npos) {
    *scope = text.substr(1, close - 1);
    *name = text.substr(close + 1);
  } else {
    *name = text;
  }
}

std::string MemberName(const SymRead::MemberNode& m, const std::string& className, bool withClass, bool pascal) {
  if (m.node.entryKind != 73) return "";
  std::string member;
  SymRead::GetSymbolName(m.node.symPos, false, 256, &member);
  if (member.empty()) return "";  // base classes and table pointers have no name
  const uint8_t k = m.attr.memberKind;
  const bool method = k == 4 || k == 9 || k == 10;
  std::string out = member;
  // the views' options: "Show Class of Members" and "Class After Member"
  const bool showClass = withClass || SymRead::UndecorateNames, classLast = SymRead::UndecorateFull;
  const std::string separator = pascal ? "." : "::";
  // The class is left off for kind 2 and for methods whose name already has a colon. Otherwise
  // Point and x give "Point::x", or "x::Point" when the class goes last.
  if (!className.empty() && showClass && k != 2 && !(method && member.find(':') != std::string::npos))
    out = classLast ? member + separator + className : className + separator + member;
  if (method && out.find('(') == std::string::npos) out += "()";
  return out;
}

// ---- The evaluator's view ----

namespace {
// This is the raw property number. DecodeMemberAttr renumbers it, so 4 and 6 here are 5 and 7
// there.
unsigned CiMethodProperty(uint16_t attr) { return (attr >> 2) & 7; }

// The overloads of a method list, each a member named `name`; a method whose one overload is
// given by its member-function type instead of a list is a plain method of that type.
void CiOverloads(uint16_t count, uint16_t list, const std::string& name, std::vector<Member>* out) {
  uint32_t pos = 0;
  SymRead::TypePosition(list, &pos);
  if (!pos) return;
  FileIO::FileRec* f = SymRead::CurrentFile();
  SymRead::SeekCurrent(pos);
  uint32_t end = pos + 2 + FileIO::ReadWord(f);
  uint16_t leaf = FileIO::ReadWord(f);
  if (leaf == 0x0207) {
    for (uint16_t i = 0; i < count && SymRead::CurrentPos() + 4 <= end; ++i) {
      Member m;
      m.memberKind = kMethod;
      m.name = name;
      m.attr = FileIO::ReadWord(f);
      m.type = FileIO::ReadWord(f);
      // Kind and attribute must be set before this test, since they decide whether a table index
      // follows. Skipping one that is present would shift the next overload by four bytes.
      if (m.IntroducesEntry()) m.tableIndex = FileIO::ReadLong(f);
      out->push_back(m);
    }
  } else if (leaf == 0x0009 && count == 1) {
    Member m;
    m.memberKind = kMethod;
    m.name = name;
    m.type = list;
    out->push_back(m);
  }
}
}  // namespace

bool Member::IsVirtualMethod() const {
  unsigned p = CiMethodProperty(attr);
  return memberKind == kMethod && (p == 1 || p == 4 || p == 5 || p == 6);
}
bool Member::IntroducesEntry() const {
  unsigned p = CiMethodProperty(attr);
  return memberKind == kMethod && (p == 4 || p == 6);
}
bool Member::IsDestructor() const { return memberKind == kMethod && !name.empty() && name[0] == '~'; }

// The leaves are all read before the first is turned into a member, so CiOverloads can move the
// file position without disturbing the list. The members keep the list's order, with the overloads
// of a method side by side.
std::vector<Member> FieldListMembers(uint32_t fieldListPos) {
  std::vector<Member> out;
  if (!SymRead::CurrentFile() || !fieldListPos) return out;
  uint32_t back = SymRead::CurrentPos();
  std::vector<SymRead::FieldLeaf> leaves;
  SymRead::ReadFieldLeaves(fieldListPos, &leaves);
  for (const SymRead::FieldLeaf& l : leaves) {
    Member m;
    SymRead::MemberAttr a;
    SymRead::DecodeMemberAttr(l.leaf, l.attr, &a);
    m.memberKind = a.memberKind;
    m.attr = l.attr;
    m.type = l.typeIndex;
    m.name = l.name;
    switch (l.leaf) {
      case 0x400: case 0x401: case 0x402:
        m.name.clear();
        m.offset = l.offset;
        m.tableIndex = uint32_t(l.tableIndex);
        break;
      case 0x403: case 0x406: m.offset = l.offset; break;
      case 0x404: case 0x409: m.attr = 0; break;
      case 0x408: CiOverloads(l.count, l.typeIndex, l.name, &out); continue;
      case 0x40C: m.tableIndex = uint32_t(l.tableIndex); break;
      case 0x40B: m.attr = 0; m.name.clear(); break;
      case 0x407: break;
      default: m.memberKind = kOther; m.attr = 0; m.name.clear(); break;
    }
    out.push_back(m);
  }
  SymRead::SeekCurrent(back);
  return out;
}

// Fills the class from its type record, or from the copy kept under file id and position. Type
// kinds other than 37, 38 and 65 are refused, and out is then left reset.
bool GetClass(uint32_t pos, ClassRec* out) {
  *out = ClassRec{};
  uint16_t id = 0;
  SymRead::CurrentSymbolFileId(&id);
  if (!pos || !id || !SymRead::CurrentFile()) return false;
  auto kept = Ci().classes.find({id, pos});
  if (kept != Ci().classes.end()) {
    *out = kept->second;
    return true;
  }
  uint32_t back = SymRead::CurrentPos();
  SymRead::TypeDescRec d;
  SymRead::ReadType(pos, &d);
  if (d.kind != 37 && d.kind != 38 && d.kind != 65) {
    SymRead::SeekCurrent(back);
    return false;
  }
  out->pos = pos;
  out->kind = d.kind;
  out->size = d.size;
  out->name = CiRawName(d.namePos);
  out->members = FieldListMembers(d.fieldListPos);
  SymRead::SeekCurrent(back);
  Ci().classes[{id, pos}] = *out;
  return true;
}

std::string ScopedName(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : scope + "::" + name;
}

// Point and move give "Point::move()". A name with a colon in it counts as qualified already and
// gets no class in front, and one with a bracket gets no second pair.
std::string ScopedMemberName(const ClassRec& cls, const Member& m) {
  if (m.name.empty()) return "";
  std::string out = m.name.find(':') != std::string::npos ? m.name : ScopedName(cls.name, m.name);
  if (m.memberKind == kMethod && out.find('(') == std::string::npos) out += "()";
  return out;
}

}  // namespace ClassInfo
