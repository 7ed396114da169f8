// The rows of the project tree (treerows.h).
#include "treerows.h"

#include "projectdoc.h"

namespace treerows {

namespace {
bool TrLaterGroupSibling(const CPrjItem* entry) {
  for (const CPrjItem* s = entry->next; s; s = s->next)
    if (s->IsGroupItem()) return true;
  return false;
}

bool TrExpanded(const CPrjItem* entry) {
  return entry && entry->IsGroupItem() && static_cast<const CPrjGroupItem*>(entry)->expanded;
}

int TrSubGroups(const CPrjItem* entry) {
  if (!entry || !entry->IsGroupItem()) return 0;
  int n = 0;
  for (const CPrjItem* c = static_cast<const CPrjGroupItem*>(entry)->firstChild; c; c = c->next) n += c->IsGroupItem();
  return n;
}
}  // namespace

void TreeRows::FillFromRoot(CPrjGroupItem* root) {
  if (!root) return;
  // Depth first, each group followed by the rows of its sub-groups while it is expanded.
  std::vector<CPrjItem*> pending;
  auto push = [&](CPrjGroupItem* g) {
    std::vector<CPrjItem*> kids;
    for (CPrjItem* c = g->firstChild; c; c = c->next)
      if (c->IsGroupItem()) kids.push_back(c);
    pending.insert(pending.end(), kids.rbegin(), kids.rend());
  };
  push(root);
  while (!pending.empty()) {
    CPrjItem* at = pending.back();
    pending.pop_back();
    rows_.push_back(at);
    if (TrExpanded(at)) push(static_cast<CPrjGroupItem*>(at));
  }
}

void TreeRows::AddTopItem(CPrjNamedItem* root, CPrjNamedItem* entry) {
  if (!root || !entry) return;
  entry->AttachToParent(root, false);
  rows_.push_back(entry);
}

void TreeRows::InsertItem(CPrjNamedItem* entry, CPrjNamedItem* parent, CPrjGroupItem* root) {
  if (!entry || !parent) return;
  entry->AttachToParent(parent, false);
  if (!parent->expanded || !entry->IsGroupItem()) return;
  if (parent == root) {
    rows_.push_back(entry);
    return;
  }
  long at = IndexOf(parent);
  if (at < 0) return;
  rows_.insert(rows_.begin() + at + 1, entry);
}

void TreeRows::RemoveItem(CPrjItem* entry) {
  long at = IndexOf(entry);
  if (at < 0) return;
  if (TrExpanded(entry)) Collapse(entry);
  rows_.erase(rows_.begin() + IndexOf(entry));
}

void TreeRows::Expand(CPrjItem* entry) {
  long at = IndexOf(entry);
  if (at < 0 || !entry->IsGroupItem() || TrExpanded(entry)) return;
  auto* group = static_cast<CPrjGroupItem*>(entry);
  group->SetExpanded(true);
  std::size_t place = static_cast<std::size_t>(at) + 1;
  for (CPrjItem* c = group->firstChild; c; c = c->next)
    if (c->IsGroupItem()) rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(place++), c);
}

void TreeRows::Collapse(CPrjItem* entry) {
  long at = IndexOf(entry);
  if (at < 0 || !TrExpanded(entry)) return;
  static_cast<CPrjGroupItem*>(entry)->SetExpanded(false);
  // The rows below it that belong to it: its sub-groups and, when expanded, theirs.
  std::size_t i = static_cast<std::size_t>(at) + 1;
  while (i < rows_.size()) {
    CPrjItem* r = rows_[i];
    bool inside = false;
    for (const CPrjItem* p = r->parent; p; p = p->parent)
      if (p == entry) inside = true;
    if (!inside) break;
    if (r->IsGroupItem()) static_cast<CPrjGroupItem*>(r)->SetExpanded(false);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TreeRows::Toggle(std::size_t row) {
  CPrjItem* entry = At(row);
  if (!entry || !entry->IsGroupItem()) return;
  if (TrExpanded(entry))
    Collapse(entry);
  else
    Expand(entry);
}

long TreeRows::IndexOf(const CPrjItem* entry) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == entry) return static_cast<long>(i);
  return -1;
}

Sign BoxSign(const CPrjItem* entry) {
  if (TrSubGroups(entry) == 0) return Sign::kNone;
  return TrExpanded(entry) ? Sign::kMinus : Sign::kPlus;
}

Lines RowLines(const CPrjItem* entry) {
  Lines l;
  if (!entry) return l;
  l.down = TrExpanded(entry) && TrSubGroups(entry) > 0;
  // The top level hangs directly below the document's root.
  bool topLevel = !entry->parent || !entry->parent->parent;
  if (!topLevel) {
    l.upper = true;
    l.lower = TrLaterGroupSibling(entry);
  }
  for (const CPrjItem* a = entry->parent; a && a->parent && a->parent->parent; a = a->parent)
    if (TrLaterGroupSibling(a)) l.levels.push_back(a->depth);
  return l;
}

}  // namespace treerows
