// The data tree as the graphic data display's source (treesource.h).
#include "treesource.h"

#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "dbgtext.h"
#include "sym/symread.h"
#include "sym/valuefmt.h"

namespace DataGraphic {
namespace {
bool TsRecordKind(uint8_t kind) { return kind == 37 || kind == 38 || kind == 65 || kind == 66 || kind == 61; }
bool TsStructuredKind(uint8_t kind) { return TsRecordKind(kind) || kind == 39 || kind == 40 || kind == 41 || kind == 60; }

// The kind a type stands for (a type record's own kind).
uint8_t TsKindOf(const TypeInfo::TypeRef& t, SymRead::TypeDescRec* d) {
  if (t.kind == 1 && t.recordPos) {
    SymRead::ReadType(t.recordPos, d);
    return d->kind;
  }
  return t.kind;
}
}  // namespace

uint32_t TreeSource::Count() { return tree_.Depth() ? tree_.Top().count : 0; }
uint32_t TreeSource::Current() { return tree_.Depth() ? tree_.Top().selected : 0; }
void TreeSource::Select(uint32_t n) {
  if (tree_.Depth()) tree_.Top().selected = uint16_t(n);
}

bool TreeSource::GetItem(uint32_t n, Item* out) {
  DataTree::Node node;
  if (n == 0 || n > 0xFFFF || !tree_.GetNode(uint16_t(n), &node)) return false;
  *out = Item{};
  // a member by its own name (the data view adds the declaring class), the object a pointer
  // points to as "*pointer"
  out->name = node.kind == 72 || node.kind == 73 ? node.title : node.name;
  if (out->name.empty()) out->name = node.kind == 36 ? "*" + tree_.Top().title : node.title;
  ValueFmt::TypeText(node.rec, &out->type);
  out->addr = node.rec.addr;
  if (node.pending || node.rec.addrUnknown) {
    out->invalid = true;
    out->kind = 20;
    return true;
  }
  ValueFmt::ValueRec v;
  ValueFmt::GetNodeValue(node.rec, 1, &v);
  out->kind = v.valueClass;
  out->invalid = v.invalid != 0;
  out->target = v.target;
  std::string text;
  ValueFmt::FormatValue(v, 80, &text);
  out->value = text;
  if (v.valueClass == 22 && v.elemClass == 0 && v.elemDisplay == 1) {
    out->charArray = true;
    out->length = v.count;
  }
  if (v.valueClass == 8 || v.valueClass == 34) {
    // a pointer of a type record points to a structure when its target is a record or array
    SymRead::TypeDescRec d, target;
    const uint8_t kind = TsKindOf(node.rec.type, &d);
    if (node.rec.type.kind == 1 && (kind == 36 || kind == 67))
      out->pointsToStructure = TsStructuredKind(TsKindOf(d.targetType, &target));
  }
  return true;
}

uint16_t TreeSource::Enter() {
  const uint16_t n = uint16_t(Current());
  if (!tree_.Depth() || n == 0) return DataTree::kNotStructured;
  if (const uint16_t code = tree_.Expand(n)) return code;
  int made = 1;
  // a pointer's level: its target record's members take the one object's place
  const DataTree::Level& top = tree_.Top();
  if (top.count == 1 && top.nodes.size() == 1 && (top.nodes.front().kind == 36 || top.nodes.front().kind == 67)) {
    SymRead::TypeDescRec d;
    if (TsRecordKind(TsKindOf(top.nodes.front().rec.type, &d)) && tree_.Expand(1) == 0) made = 2;
  }
  tree_.Top().selected = 1;
  entered_.push_back(made);
  return 0;
}

uint16_t TreeSource::Leave() {
  if (entered_.empty() || tree_.Depth() <= 1) return 24;
  for (int i = 0; i < entered_.back(); ++i) tree_.Up();
  entered_.pop_back();
  return 0;
}

bool TreeSource::Readable(const dbg::TargetAddrRec& a) { return Kernel::CheckDataAccess(a, 1) == 0; }

bool TreeSource::ReadChar(const dbg::TargetAddrRec& a, uint8_t* c) {
  if (Kernel::CheckDataAccess(a, 1) != 0) return false;
  uint16_t b = 0;
  Kernel::ReadByte(a, &b);
  *c = uint8_t(b & 0xFF);
  return true;
}

void TreeSource::ReportLeaveFailure(uint16_t code) {
  switch (code) {
    case 19: {
      char text[80] = {};
      DbgText::GetShortMessage(10, 79, text);
      DbgText::SetCustomMessage(int(std::string(text).size()), text);
      ViewMgr::RequestUpdate(true, 35);
      break;
    }
    case 20: ViewMgr::RequestUpdate(false, 14); break;
    case 21: ViewMgr::RequestUpdate(true, 21); break;
    case 22: ViewMgr::RequestUpdate(true, 7); break;
    case 23: ViewMgr::RequestUpdate(true, 48); break;
    case 24: ViewMgr::RequestUpdate(false, 13); break;
    case 25: ViewMgr::RequestUpdate(false, 87); break;
    default: break;
  }
}

}  // namespace DataGraphic
