// The data trees of the data and inspector views (datatree.h).
#include "sym/datatree.h"

#include "dbg/kernel.h"
#include "sym/calllist.h"
#include "sym/modtable.h"
#include "sym/objparts.h"
#include "sym/typeinfo.h"
#include "sym/valuefmt.h"

namespace DataTree {
namespace {
// Holds a data view as a stack of levels: the root lists variables, and each entered node pushes a
// level with its parts. BuildLocal, BuildGlobal or AddInspectorNode fills the root, Expand pushes,
// Up pops, and PathText reads the stack back as an expression. A level of array elements stores
// one template node and computes the rest in GetNode from base address and element size, so code
// that wants an element must go through GetNode and not index the nodes. Lines count from 1. This
// limit keeps element numbers within the 16-bit line numbers.
constexpr uint32_t kMaxElements = 65530;
// An array record with this size is taken as having no known size; Expand then assumes
// kUnknownArrayBytes, which for 4-byte elements shows 4096 of them.
constexpr uint32_t kUnknownArraySize = 65535;
constexpr uint32_t kUnknownArrayBytes = 16384;

bool DtIsArray(uint8_t kind) { return kind >= 39 && kind <= 41; }
bool DtIsRecord(uint8_t kind) { return kind == 37 || kind == 38 || kind == 65 || kind == 66; }

// The type record of a node whose type is one (kind 1); false for the short descriptors.
bool DtRecord(const SymRead::DataNodeRec& rec, SymRead::TypeDescRec* d) {
  if (rec.type.kind != 1 || !rec.type.recordPos) return false;
  SymRead::ReadType(rec.type.recordPos, d);
  return true;
}

// The kind a node's type stands for: the record's kind for a type record.
uint8_t DtTypeKind(const SymRead::DataNodeRec& rec) {
  SymRead::TypeDescRec d;
  return DtRecord(rec, &d) ? d.kind : rec.type.kind;
}

std::string DtSymbolName(uint32_t pos) {
  std::string name;
  if (pos) SymRead::GetSymbolName(pos, true, 259, &name);
  return name;
}

// The unsigned kind of the same size that shows an integer kind in hex; 0 for any other kind.
uint8_t DtHexKind(uint8_t kind) {
  switch (kind) {
    case 3: case 4: return 23;
    case 5: case 6: return 24;
    case 7: case 8: return 25;
    default: return 0;
  }
}
}  // namespace

uint16_t CallEntryScope(uint16_t n, CallScope* out) {
  uint16_t first = CallList::kEmpty;
  CallList::FirstIndex(&first);
  // Used entries run from the first index to the end of the list, so a line before the first one
  // has no call behind it.
  if (n < first || n < 1 || n > CallList::kEntries) return kNoCallChain;
  uint32_t module = 0;
  uint16_t proc = 0;
  dbg::TargetAddrRec frame;
  CallList::GetModule(n, &module);
  CallList::GetProc(n, &proc);
  CallList::GetFrameAddr(n, &frame);
  // Set before the procedure lookup, so the module is filled in even when kNoSymbols is returned.
  out->module = uint16_t(module & 0xFFFF);
  if (!ModTable::GetProcRecord(out->module, proc, &out->proc)) return kNoSymbols;
  out->frame = frame.offset;
  char title[260] = {};
  CallList::GetName(n, sizeof title - 1, title);
  out->title = title;
  return 0;
}

// Tells whether the procedure has yet to set up its frame, and works out where the frame will be
// if it begins with push ebp (0x55). With esp 0x1000 on entry the first case gives 0xFFC; after
// the push esp is 0xFFC and the second case gives the same. With another first byte, the answer at
// the start is true but *frame is left alone, so the caller must have given it a value.
bool PrologueFrame(uint32_t procStart, uint8_t firstByte, uint32_t eip, uint32_t esp, uint32_t* frame) {
  if (firstByte == 0x55 && eip == procStart) {
    *frame = esp - 4;
    return true;
  }
  if (firstByte == 0x55 && eip == procStart + 1) {
    *frame = esp;
    return true;
  }
  return eip == procStart;
}

uint16_t Tree::BuildLocal(uint16_t mod, uint32_t procPos, const std::string& title, const Frame& frame) {
  // Clearing comes first, so a failed build leaves an empty tree and not the former scope.
  Clear();
  if (!mod || !procPos || !SymRead::SelectModuleSymbols(mod)) return kNoSymbols;
  module = mod;
  ModTable::SetCurrentModule(mod);
  Level root;
  root.title = title;
  SymRead::DataNodeRec rec;
  rec.addr = dbg::FlatAddr(frame.frame);
  for (bool ok = SymRead::FirstLocal(procPos, &rec, &frame.regs); ok; ok = SymRead::NextLocal(&rec)) {
    Node node;
    node.rec = rec;
    node.kind = rec.entryKind == 45 ? 45 : 0;
    node.name = node.title = rec.entryKind == 45 ? "block" : DtSymbolName(rec.symPos);
    // below the frame, or counted from a stack pointer the prologue has not set yet
    node.pending = frame.notSetUp && !rec.inRegister &&
                   (rec.addr.offset < frame.frame || (rec.baseReg && rec.baseReg != 22));
    node.seq = uint16_t(root.nodes.size() + 1);
    root.nodes.push_back(std::move(node));
    // A fresh record keeps fields of one variable from showing up in the next; the frame address
    // has to be put in again before NextLocal, as it was before FirstLocal.
    rec = SymRead::DataNodeRec{};
    rec.addr = dbg::FlatAddr(frame.frame);
  }
  root.count = uint32_t(root.nodes.size());
  levels_.push_back(std::move(root));
  return 0;
}

uint16_t Tree::BuildGlobal(uint16_t mod) {
  Clear();
  const ModTable::SymModuleRec* m = mod ? ModTable::Get(mod) : nullptr;
  if (!m || !SymRead::SelectModuleSymbols(mod)) return kNoSymbols;
  module = mod;
  ModTable::SetCurrentModule(mod);
  Level root;
  root.title = m->name;
  SymRead::DataNodeRec rec;
  for (bool ok = SymRead::FirstModuleData(mod, &rec); ok; ok = SymRead::NextModuleData(&rec)) {
    Node node;
    node.rec = rec;
    // Kind 2 is kept apart because PathText writes such an entry as a qualifier followed by a dot,
    // while kind 0 starts the expression.
    node.kind = rec.entryKind == 2 ? 2 : 0;
    node.name = node.title = DtSymbolName(rec.symPos);
    node.seq = uint16_t(root.nodes.size() + 1);
    root.nodes.push_back(std::move(node));
    rec = SymRead::DataNodeRec{};
  }
  root.count = uint32_t(root.nodes.size());
  levels_.push_back(std::move(root));
  return 0;
}

// Appends to the root even while a deeper level is on top, and makes the root on first use. The
// sequence number in the given node is overwritten with its new line.
void Tree::AddInspectorNode(const Node& node) {
  if (levels_.empty()) {
    Level root;
    root.title = "inspector";
    levels_.push_back(std::move(root));
  }
  Level& root = levels_.front();
  root.nodes.push_back(node);
  root.nodes.back().seq = uint16_t(root.nodes.size());
  root.count = uint32_t(root.nodes.size());
}

bool Tree::RemoveInspectorNode(uint16_t n) {
  // Refused while a deeper level is open, since that level was entered from a root line whose
  // number could shift.
  if (levels_.size() != 1 || n == 0 || n > levels_[0].nodes.size()) return false;
  Level& root = levels_[0];
  root.nodes.erase(root.nodes.begin() + (n - 1));
  for (size_t i = 0; i < root.nodes.size(); ++i) root.nodes[i].seq = uint16_t(i + 1);
  root.count = uint32_t(root.nodes.size());
  if (root.selected > root.count) root.selected = uint16_t(root.count ? root.count : 1);
  return true;
}

// Judges by type alone and does not read the pointer, so Expand can still refuse a line that
// passes here, for example one holding a null pointer.
bool Tree::CanEnter(uint16_t n) const {
  Node node;
  if (!GetNode(n, &node) || node.pending || node.rec.addrUnknown) return false;
  if (node.asArray) return true;
  const uint8_t kind = DtTypeKind(node.rec);
  return kind == 36 || kind == 67 || DtIsArray(kind) || DtIsRecord(kind);
}

bool Tree::GetNode(uint16_t n, Node* out) const {
  if (levels_.empty()) return false;
  const Level& top = levels_.back();
  if (n == 0 || n > top.count || top.nodes.empty()) return false;
  if (DtIsArray(top.nodes.front().kind)) {
    // An element that PointerAsArray turned into an array has a node of its own, which takes the
    // place of the computed one.
    const auto own = top.elementsAsArrays.find(n);
    if (own != top.elementsAsArrays.end()) {
      *out = own->second;
      return true;
    }
    *out = top.nodes.front();
    out->rec.addr = top.base;
    out->rec.addr.offset += (n - 1) * top.elemSize;
    std::string index;
    TypeInfo::FormatScalar(n, top.indexType, 31, &index);
    out->name = "[" + index + "]";
    out->title = index;
    out->seq = n;
    return true;
  }
  *out = top.nodes[n - 1];
  return true;
}

uint16_t Tree::ExpandRecord(const Node& node, const SymRead::TypeDescRec& d, Level* level) {
  std::vector<ObjParts::Part> parts;
  if (!ObjParts::Parts(node.rec.type.recordPos, node.rec.addr, hideMethods, &parts)) return kNotStructured;
  level->secondTitle = ObjParts::ClassName(node.rec.type.recordPos);
  for (ObjParts::Part& p : parts) {
    // a class node of the kind that shows only what it inherits
    if (d.kind == 66 && p.declaringClass == level->secondTitle) continue;
    Node child;
    child.rec = p.node;
    child.kind = p.node.entryKind == 73 || d.kind == 65 || d.kind == 66 ? 73 : 72;
    child.title = p.name;
    // The name shown carries the declaring class, while the title stays bare because PathText
    // builds the expression from titles.
    child.name = p.declaringClass.empty() ? p.name : p.declaringClass + "::" + p.name;
    child.seq = uint16_t(level->nodes.size() + 1);
    level->nodes.push_back(std::move(child));
  }
  level->count = uint32_t(level->nodes.size());
  return 0;
}

// Builds the new level on the side and pushes it only once nothing can fail any more, so an error
// leaves the stack as it was. The level takes kind and title from the node entered, which is what
// PathText later reads.
uint16_t Tree::Expand(uint16_t n) {
  Node node;
  if (!GetNode(n, &node)) return kNotStructured;
  if (node.pending || node.rec.addrUnknown) return kAddrInvalid;
  Level level;
  level.kind = node.kind;
  level.title = node.title;
  level.expanded = node;
  SymRead::TypeDescRec d;
  const bool isRecord = DtRecord(node.rec, &d);
  const uint8_t kind = isRecord ? d.kind : node.rec.type.kind;
  // Tested before the type, because such a node already carries the element type and would
  // otherwise be opened as a single element.
  if (node.asArray) {
    // the elements from the address the pointer held, indexed from 0
    Node element;
    element.kind = 39;
    element.rec.type = node.rec.type;
    level.elemSize = node.elemSize;
    level.base = node.rec.addr;
    level.indexType.kind = 5;  // as the index of a C array
    level.indexType.low = 0;
    // Cannot wrap below zero: DtShowAsArray gives at least one element.
    level.indexType.high = node.elemCount - 1;
    level.count = node.elemCount;
    level.nodes.push_back(std::move(element));
  } else if (kind == 36 || kind == 67) {
    // the object pointed to, at the address the pointer holds
    ValueFmt::ValueRec v;
    ValueFmt::GetNodeValue(node.rec, 1, &v);
    if (v.invalid || v.target.tag == dbg::AddrInvalid || v.target.offset == 0) return kAddrInvalid;
    Node child;
    child.kind = kind;
    child.rec.addr = v.target;
    if (isRecord) {
      child.rec.type = d.targetType;
    } else {
      // A short descriptor has no type record to name its target, so the target type is made from
      // its kind and given that kind's bounds.
      child.rec.type.kind = node.rec.type.targetKind;
      TypeInfo::SetBounds(child.rec.type);
    }
    if (child.rec.type.kind == 0 || child.rec.type.kind == 28) return kNotStructured;  // void *
    if (Kernel::CheckDataAccess(child.rec.addr, 1) != 0) return kAddrInvalid;
    child.seq = 1;
    level.nodes.push_back(std::move(child));
    level.count = 1;
  } else if (isRecord && DtIsArray(kind)) {
    if (d.elemSize == 0) return kNotStructured;
    const uint32_t size = d.size == kUnknownArraySize ? kUnknownArrayBytes : d.size;
    Node element;
    element.kind = kind;
    element.rec.type = d.elemType;
    level.elemSize = d.elemSize;
    level.base = node.rec.addr;
    level.indexType = d.indexType;
    level.count = std::min(size / d.elemSize, kMaxElements);
    if (level.count == 0) return kNotStructured;
    level.nodes.push_back(std::move(element));
  } else if (isRecord && DtIsRecord(kind)) {
    if (const uint16_t error = ExpandRecord(node, d, &level)) return error;
  } else {
    return kNotStructured;
  }
  // Remembers the line entered, which StepElement needs to find the current element and retrace
  // the way down. It must be set before the push, which makes another level the last one.
  levels_.back().selected = n;
  levels_.push_back(std::move(level));
  return 0;
}

void Tree::Up() {
  if (!levels_.empty()) levels_.pop_back();
}

void Tree::Clear() { levels_.clear(); }

// Levels that enter p, then the object it points to, then member m give 'p', '*(p)' and '*(p).m'.
std::string Tree::PathText() const {
  // The root names the scope; the expression starts with the variable entered from it.
  std::string text, remembered;
  unsigned count = 0;
  auto flush = [&] {
    if (count > 1) text += "{" + std::to_string(count) + "}";
    remembered.clear();
    count = 0;
  };
  for (size_t i = 1; i < levels_.size(); ++i) {
    const Level& l = levels_[i];
    const bool last = i + 1 == levels_.size();
    switch (l.kind) {
      case 2:
        flush();
        text += l.title + ".";
        break;
      case 0:
        flush();
        text += l.title;
        break;
      case 67:
        flush();
        text = "&" + text;
        break;
      case 36:
        flush();
        text = "*(" + text + ")";
        break;
      case 72:
      case 73:
        // A run of equal member titles is written once with its length: three levels titled 'a' in
        // a row give '.a{3}'. The flush on the last level is needed because no further level
        // follows to write the count.
        if (count > 0 && l.title == remembered) {
          ++count;
          if (last) flush();
        } else {
          flush();
          text += "." + l.title;
          remembered = l.title;
          count = 1;
        }
        break;
      case 39:
      case 40:
      case 41:
        flush();
        text += "[" + l.title + "]";
        break;
      default:
        break;
    }
  }
  return text;
}

// Gives the distance from the current level up to the nearest level of array elements, 0 when the
// current level is one itself.
bool Tree::ArrayDepth(size_t* count) const {
  for (size_t up = 0; up < levels_.size(); ++up) {
    const Level& l = levels_[levels_.size() - 1 - up];
    if (!l.nodes.empty() && DtIsArray(l.nodes.front().kind)) {
      *count = up;
      return true;
    }
  }
  return false;
}

uint16_t Tree::StepElement(int step, uint16_t currentLine, uint16_t* newLine) {
  size_t up = 0;
  if (!ArrayDepth(&up)) return kNotElement;
  Level& array = levels_[levels_.size() - 1 - up];
  // On the array level itself the caller's line is the element; further down it is the line
  // through which the array was left.
  const uint16_t at = up == 0 ? currentLine : array.selected;
  if (step > 0 && at >= array.count) return kEndOfArray;
  if (step < 0 && at <= 1) return kStartOfArray;
  const uint16_t to = uint16_t(at + step);
  *newLine = to;
  if (up == 0) return 0;
  // the lines taken below the element, then the same levels for the next element
  std::vector<uint16_t> below;
  // Read before the levels are popped. With root, array, record and inner record open, this keeps
  // the line taken in the record; the innermost level has no line taken yet.
  for (size_t i = levels_.size() - up; i + 1 < levels_.size(); ++i) below.push_back(levels_[i].selected);
  const uint16_t current = currentLine;
  while (&levels_.back() != &array) levels_.pop_back();
  if (const uint16_t error = Expand(to)) return error;
  // If the next element cannot be followed as far, for instance because a pointer in it is null,
  // the view stays at the level reached and the step still succeeds.
  for (uint16_t n : below)
    if (n > Top().count || Expand(n) != 0) return 0;
  *newLine = current <= Top().count ? current : 1;
  return 0;
}

namespace {
// Makes a pointer node the array of its target type at the address it holds (0), or answers why
// it cannot be.
uint16_t DtShowAsArray(Node& node, uint16_t n) {
  if (node.rec.inRegister) return kInRegister;
  SymRead::TypeDescRec d;
  const bool isRecord = DtRecord(node.rec, &d);
  if ((isRecord ? d.kind : node.rec.type.kind) != 36 || node.hex) return kNotStructured;
  if (node.pending || node.rec.addrUnknown) return kAddrInvalid;
  ValueFmt::ValueRec v;
  ValueFmt::GetNodeValue(node.rec, n, &v);
  if (v.invalid || v.target.tag == dbg::AddrInvalid) return kAddrInvalid;
  TypeInfo::TypeRef element;
  if (isRecord) {
    element = d.targetType;
  } else {
    element.kind = node.rec.type.targetKind;
    TypeInfo::SetBounds(element);
  }
  const uint32_t size = TypeInfo::SizeOf(element);
  if (element.kind == 0 || element.kind == 28 || size == 0) return kNotStructured;  // void *
  // Checks the first element only; the count set below is an assumption about the memory after it.
  if (Kernel::CheckDataAccess(v.target, size) != 0) return kAddrInvalid;
  // The pointer's own type and address are kept so that a second call of PointerAsArray can put
  // them back.
  node.savedType = node.rec.type;
  node.savedAddr = node.rec.addr;
  node.rec.type = element;
  node.rec.addr = v.target;
  node.elemSize = size;
  // 4-byte elements give 4096 of them; an element larger than 16384 bytes gives 0, which is raised
  // to 1.
  node.elemCount = std::min(kUnknownArrayBytes / size, kMaxElements);
  if (node.elemCount == 0) node.elemCount = 1;
  node.asArray = true;
  return 0;
}
}  // namespace

uint16_t Tree::PointerAsArray(uint16_t n) {
  if (levels_.empty()) return kNotStructured;
  Level& top = levels_.back();
  if (n == 0 || n > top.count || top.nodes.empty()) return kNotStructured;
  if (DtIsArray(top.nodes.front().kind)) {
    // an element: shown back as the pointer it is, or as an array in a node of its own
    if (top.elementsAsArrays.erase(n)) return 0;
    Node element;
    // Works on a computed copy, because changing the template node would turn the whole array's
    // elements into arrays.
    if (!GetNode(n, &element)) return kNotStructured;
    if (const uint16_t error = DtShowAsArray(element, n)) return error;
    top.elementsAsArrays.emplace(n, std::move(element));
    return 0;
  }
  Node& node = top.nodes[n - 1];
  if (node.asArray) {
    node.rec.type = node.savedType;
    node.rec.addr = node.savedAddr;
    node.asArray = false;
    return 0;
  }
  return DtShowAsArray(node, n);
}

uint16_t Tree::ToggleHex(uint16_t n) {
  if (levels_.empty()) return kNotStructured;
  Level& top = levels_.back();
  if (n == 0 || n > top.count || top.nodes.empty()) return kNotStructured;
  // In an array the template node is switched, so the computed elements change together; those
  // with a node of their own keep their display.
  Node& node = DtIsArray(top.nodes.front().kind) ? top.nodes.front() : top.nodes[n - 1];
  if (node.hex) {
    node.rec.type.kind = node.savedKind;
    node.hex = false;
    return 0;
  }
  const uint8_t hexKind = DtHexKind(node.rec.type.kind);
  if (!hexKind) return kNotStructured;
  node.savedKind = node.rec.type.kind;
  node.rec.type.kind = hexKind;
  node.hex = true;
  return 0;
}

}  // namespace DataTree
