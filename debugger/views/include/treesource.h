// The graphic data display's source over a data view's data tree: the tree's current level and
// its selected node, the values and type texts of the value formatter, the kernel's access test
// and memory. Entering a pointer to a record enters its target too, so that the pointer's level
// holds the record's members.
#pragma once

#include <vector>

#include "graphsource.h"
#include "sym/datatree.h"

namespace DataGraphic {

class TreeSource : public Source {
 public:
  explicit TreeSource(DataTree::Tree& tree) : tree_(tree) {}
  uint32_t Count() override;
  uint32_t Current() override;
  void Select(uint32_t n) override;
  bool GetItem(uint32_t n, Item* out) override;
  uint16_t Enter() override;
  uint16_t Leave() override;
  bool Readable(const dbg::TargetAddrRec& a) override;
  bool ReadChar(const dbg::TargetAddrRec& a, uint8_t* c) override;
  void ReportLeaveFailure(uint16_t code) override;

 private:
  DataTree::Tree& tree_;
  std::vector<int> entered_;  // the tree levels each Enter made
};

}  // namespace DataGraphic
