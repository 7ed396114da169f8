// The class browser's outline of one class: its base classes, most basic first, then the class
// itself, each class opening into groups of its members by kind, each group into one line per
// member ("int  d", "scaled()"); and the visible items of the outline by number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sym/classinfo.h"

namespace ViewData {

struct OutlineItem {
  uint8_t kind = 0;       // 0 a class, 1 a group of members, 2 a member (a text leaf)
  bool expanded = false;
  uint16_t visible = 0;   // visible descendants
  std::vector<OutlineItem> children;
  uint8_t category = 0;   // classes: 12 plain base (and the class), 13 virtual, 14 indirect virtual
                          // base; groups and members: the member kind
  bool isVirtual = false;
  ClassInfo::ClassNode* node = nullptr;
  const SymRead::MemberNode* member = nullptr;  // members
  std::string text;
  uint16_t depth = 1;
};
using Outline = std::vector<OutlineItem>;

// The group titles by member kind (0 "Class members" .. 11 "Derived classes").
const char* CategoryName(unsigned kind);

// The outline of the first class whose name matches (ClassInfo::FindClassByName); empty when
// none matches. The class's own item ends the outline, expanded into its groups.
void BuildClassOutline(const ClassInfo::Rec& rec, const std::string& name, Outline* out);
// The n-th visible item (1-based; nullptr outside), their count, and opening or closing item n.
OutlineItem* GetOutlineItem(Outline& tree, uint16_t n);
uint16_t OutlineCount(const Outline& tree);
void Expand(Outline& tree, uint16_t n);
void Collapse(Outline& tree, uint16_t n);

// The class a data node shows: its class, structure or union, or the one a pointer, a reference or
// a member pointer leads to, by the name of its type record; "" for any other node.
std::string CurrentClassName(const SymRead::DataNodeRec& node);

}  // namespace ViewData
