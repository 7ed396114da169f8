// The class browser's outline (sym/classoutline.h).
#include "sym/classoutline.h"

#include <algorithm>

#include "sym/valuefmt.h"

namespace ViewData {
namespace {

// Turns a class record into a tree of rows for its bases and the class itself, and maps row
// numbers back to items. BuildClassOutline selects the record's symbol file, gathers the bases
// depth first, adds the named class last and has CoRecount fill in the visible counts.
// GetOutlineItem and OutlineCount rely on those counts, so a change of an expanded flag must be
// followed by a recount, as in Expand and Collapse. This table is indexed by category number;
// class items carry 12 to 14 as category, which lies outside it.
const char* const kCoCategories[] = {
    "Class members", "Unknown members", "Static data members", "Data members", "Methods", "Friend functions",
    "Friend Classes", "Enumerations", "Nested typedefs", "Operators", "Type Conversions", "Derived classes",
};

// The depth of a class: 1 without bases, else one more than its deepest base.
uint16_t CoDepth(const ClassInfo::ClassNode* n, int guard = 0) {
  uint16_t d = 0;
  // The guard ends the recursion if base links form a loop: at 64 levels a class simply counts as
  // depth 1.
  if (guard < 64)
    for (const ClassInfo::BaseLink& b : n->bases)
      if (b.node) d = std::max(d, CoDepth(b.node, guard + 1));
  return uint16_t(d + 1);
}

std::string CoLeafText(const SymRead::MemberNode& m) {
  std::string type;
  ValueFmt::TypeText(m.node, &type);
  const std::string name = ClassInfo::MemberName(m, "", false);
  if (type.empty() || type.rfind("method", 0) == 0) return name;
  return type + "  " + name;
}

OutlineItem CoClassItem(const ClassInfo::Rec& rec, ClassInfo::ClassNode* node, uint8_t kind) {
  OutlineItem item;
  item.kind = 0;
  item.category = kind;
  item.isVirtual = kind != 12;
  item.node = node;
  ClassInfo::FindEntryByType(rec, node, &item.text);
  item.depth = CoDepth(node);
  const ClassInfo::MemberLists& lists = ClassInfo::GetMembers(node);
  for (uint8_t k = 1; k <= 7; ++k) {
    if (lists.byKind[k].empty()) continue;
    OutlineItem group;
    group.kind = 1;
    group.category = k;
    group.node = node;
    group.text = kCoCategories[k];
    group.depth = uint16_t(item.depth + 1);
    for (size_t i : lists.byKind[k]) {
      OutlineItem leaf;
      leaf.kind = 2;
      leaf.category = k;
      leaf.node = node;
      // Points into the member list that GetMembers gives, so an outline must not outlive that
      // list or be kept across a change to it.
      leaf.member = &lists.all[i];
      leaf.text = CoLeafText(lists.all[i]);
      leaf.depth = uint16_t(item.depth + 2);
      group.children.push_back(std::move(leaf));
    }
    item.children.push_back(std::move(group));
  }
  return item;
}

// The bases of a class, most basic first: for each base link, its own bases, then the base.
void CoClassGroups(const ClassInfo::Rec& rec, ClassInfo::ClassNode* node, Outline* out, int guard) {
  if (guard > 64) return;
  for (const ClassInfo::BaseLink& b : node->bases) {
    if (!b.node) continue;
    // Repeats are kept: if D derives from B and C, and both from A, the rows are A, B, A, C and
    // then D.
    CoClassGroups(rec, b.node, out, guard + 1);
    uint8_t kind = b.virtualKind == 1 ? 13 : b.virtualKind == 0 ? 12 : 14;
    out->push_back(CoClassItem(rec, b.node, kind));
  }
}

// Stores the number of rows shown beneath an item, capped at 65535. A collapsed item gets 0 and
// its children are not visited; their expanded flags survive, so opening the item again brings
// back the same rows.
uint16_t CoCount(OutlineItem& item) {
  uint32_t n = 0;
  if (item.expanded)
    for (OutlineItem& c : item.children) n += 1 + CoCount(c);
  item.visible = uint16_t(std::min<uint32_t>(n, 0xFFFF));
  return item.visible;
}
void CoRecount(Outline& tree) {
  for (OutlineItem& i : tree) CoCount(i);
}

OutlineItem* CoFind(std::vector<OutlineItem>& items, uint32_t* n) {
  for (OutlineItem& i : items) {
    if (*n == 1) return &i;
    // Steps past this row, then past its visible rows. With a first item showing 3 rows, row 5
    // becomes 4, then 1, and the second item is the answer.
    --*n;
    if (!i.expanded) continue;
    if (*n <= i.visible) return CoFind(i.children, n);
    *n -= i.visible;
  }
  return nullptr;
}

void CoBuild(const ClassInfo::Rec& rec, const std::string& name, Outline* out) {
  ClassInfo::ClassNode* node = ClassInfo::FindNodeByName(rec, name);
  if (!node) return;
  CoClassGroups(rec, node, out, 0);
  out->push_back(CoClassItem(rec, node, 12));
  out->back().isVirtual = false;
  out->back().expanded = true;
  CoRecount(*out);
}

}  // namespace

const char* CategoryName(unsigned kind) { return kind < 12 ? kCoCategories[kind] : ""; }

void BuildClassOutline(const ClassInfo::Rec& rec, const std::string& name, Outline* out) {
  out->clear();
  // the texts are read from the record's file
  uint16_t current = 0;
  SymRead::CurrentSymbolFileId(&current);
  if (!SymRead::SelectSymbolFile(rec.fileId)) return;
  CoBuild(rec, name, out);
  if (current) SymRead::SelectSymbolFile(current);
}

std::string CurrentClassName(const SymRead::DataNodeRec& node) {
  auto isClass = [](uint8_t k) { return k == 37 || k == 38 || k == 65; };
  if (node.type.kind != 1 || !node.type.recordPos || !SymRead::CurrentFile()) return "";
  SymRead::TypeDescRec d;
  SymRead::ReadType(node.type.recordPos, &d);
  // Looks through one pointer level, so a pointer to a class names that class; a pointer to a
  // pointer still gives an empty name.
  if ((d.kind == 36 || d.kind == 67 || d.kind == 64) && d.targetType.kind == 1 && d.targetType.recordPos)
    SymRead::ReadType(d.targetType.recordPos, &d);
  if (!isClass(d.kind) || !d.namePos) return "";
  std::string name;
  SymRead::GetSymbolName(d.namePos, true, 256, &name);
  return name;
}

OutlineItem* GetOutlineItem(Outline& tree, uint16_t n) {
  if (n == 0) return nullptr;
  uint32_t left = n;
  return CoFind(tree, &left);
}

uint16_t OutlineCount(const Outline& tree) {
  uint32_t n = 0;
  for (const OutlineItem& i : tree) n += 1 + (i.expanded ? i.visible : 0);
  return uint16_t(std::min<uint32_t>(n, 0xFFFF));
}

void Expand(Outline& tree, uint16_t n) {
  // Leaves (kind 2) have nothing beneath them and stay unexpanded.
  if (OutlineItem* i = GetOutlineItem(tree, n); i && i->kind != 2) i->expanded = true;
  CoRecount(tree);
}
void Collapse(Outline& tree, uint16_t n) {
  if (OutlineItem* i = GetOutlineItem(tree, n)) i->expanded = false;
  CoRecount(tree);
}

}  // namespace ViewData
