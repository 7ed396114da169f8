// The rows of the project tree: one per group entry of the project document that is shown (the
// top level and the sub-groups of expanded groups), with the expand and collapse rules and what
// each row's connector box and lines show.
#pragma once

#include <pf/export.h>

#include <cstddef>
#include <vector>

class CPrjItem;
class CPrjGroupItem;
class CPrjNamedItem;

namespace treerows {

class PFAPI TreeRows {
 public:
  // Appends every group child of the root and, below each expanded group, its sub-groups (the
  // expanded part of the tree as stored).
  void FillFromRoot(CPrjGroupItem* root);
  void Clear() { rows_.clear(); }
  // Attaches a group below the root and appends its row.
  void AddTopItem(CPrjNamedItem* root, CPrjNamedItem* entry);
  // Attaches an entry to a parent; a group below an expanded parent with a row gets a row just
  // below the parent's (at the parent's place when the parent is the root).
  void InsertItem(CPrjNamedItem* entry, CPrjNamedItem* parent, CPrjGroupItem* root);
  // Collapses an expanded group and deletes its row.
  void RemoveItem(CPrjItem* entry);
  void Expand(CPrjItem* entry);
  void Collapse(CPrjItem* entry);
  // A double-click on a row: a group is expanded when collapsed, collapsed when expanded.
  void Toggle(std::size_t row);

  std::size_t Size() const { return rows_.size(); }
  CPrjItem* At(std::size_t i) const { return i < rows_.size() ? rows_[i] : nullptr; }
  long IndexOf(const CPrjItem* entry) const;

 private:
  std::vector<CPrjItem*> rows_;
};

enum class Sign { kNone, kMinus, kPlus };
// The box of a group: none without sub-groups (nothing to expand), else plus while collapsed
// and minus while expanded.
PFAPI Sign BoxSign(const CPrjItem* entry);
// The connector lines of a row.
struct Lines {
  bool down = false;        // below the picture to the row's bottom (expanded with sub-groups)
  bool upper = false;       // at the box from the row's top to its middle (below the top level)
  bool lower = false;       // continued to the row's bottom (a later sibling is a group)
  std::vector<int> levels;  // depths of ancestors whose full-height line passes this row
};
PFAPI Lines RowLines(const CPrjItem* entry);

}  // namespace treerows
