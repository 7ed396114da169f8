// View kinds and the refresh broadcast (dbg/viewmgr.h).
#include "dbg/viewmgr.h"

#include <algorithm>

#include "dbg/kernel.h"

namespace ViewKinds {
namespace {
constexpr int kVmKinds = 32;
std::vector<std::vector<ViewRec*>> vm_lists(kVmKinds);
ViewRec* vm_current = nullptr;
uint32_t vm_open = 0;
const std::vector<ViewRec*> vm_none;
std::function<void(ViewRec&)> vm_setups[kVmKinds];

// The shell's default hit procedures: a row holds a line while the view is active and the row's
// line exists; selecting makes it current (clamped to the line count), resets the selection start
// and repaints the old and new rows.
bool VmRowIsLine(ViewRec& v, int row) {
  return v.contentShown && row >= 0 && int(v.firstLine) + row <= int(v.lineCount);
}
void VmRepaintRow(ViewRec& v) { v.dirty |= 1u << 4; }
void VmSelectRow(ViewRec& v, int row) {
  int line = int(v.firstLine) + row;
  if (line > int(v.lineCount)) line = v.lineCount;
  if (line < 1) line = 1;
  v.previousLine = v.currentLine;
  v.currentLine = uint16_t(line);
  v.selStart = 0;
  if (v.hits.repaintCurrentRow) v.hits.repaintCurrentRow(v);
}
}  // namespace

void SetSetup(int kind, std::function<void(ViewRec&)> setup) {
  if (kind > 0 && kind < kVmKinds) vm_setups[kind] = std::move(setup);
}
void CreateView(ViewRec* view) {
  Add(view);
  if (view && view->kind > 0 && view->kind < kVmKinds && vm_setups[view->kind]) vm_setups[view->kind](*view);
}

void Reset() {
  for (auto& l : vm_lists) l.clear();
  vm_current = nullptr;
  vm_open = 0;
}
void Add(ViewRec* view) {
  if (!view || view->kind <= 0 || view->kind >= kVmKinds) return;
  vm_lists[size_t(view->kind)].push_back(view);
  vm_open |= 1u << view->kind;
  // The saved hit procedures are the shell's defaults (kinds 1 and 11 to 13 never select a row);
  // thawing once makes them live and the view active.
  const bool selects = !(view->kind == 1 || (view->kind >= 11 && view->kind <= 13));
  view->hits.savedRowIsLine = selects ? std::function<bool(ViewRec&, int)>(VmRowIsLine)
                                      : [](ViewRec&, int) { return false; };
  view->hits.savedSelectRow = selects ? std::function<void(ViewRec&, int)>(VmSelectRow) : [](ViewRec&, int) {};
  view->hits.savedRepaintCurrentRow = VmRepaintRow;
  view->hits.savedWidth = view->width;
  view->contentShown = false;
  ViewMgr::Thaw(view);
}
void ClearOpen() {
  vm_open = 0;
  vm_current = nullptr;
}
void Remove(ViewRec* view) {
  if (!view || view->kind <= 0 || view->kind >= kVmKinds) return;
  auto& l = vm_lists[size_t(view->kind)];
  l.erase(std::remove(l.begin(), l.end(), view), l.end());
  if (vm_current == view) vm_current = nullptr;
}
void SetCurrentView(ViewRec* view) { vm_current = view; }
ViewRec* CurrentView() { return vm_current; }
uint32_t OpenKinds() { return vm_open; }
const std::vector<ViewRec*>& Views(int kind) {
  return kind > 0 && kind < kVmKinds ? vm_lists[size_t(kind)] : vm_none;
}
}  // namespace ViewKinds

namespace BitSet {
uint32_t Make32(std::initializer_list<int> kinds) {
  uint32_t m = 0;
  for (int k : kinds)
    if (k >= 0 && k < 32) m |= 1u << k;
  return m;
}
}  // namespace BitSet

namespace ViewMgr {
namespace {
std::function<void(ViewRec&)> vm_ensure_visible;
}  // namespace

void SetEnsureVisible(std::function<void(ViewRec&)> proc) { vm_ensure_visible = std::move(proc); }
void EnsureVisible(ViewRec& view) {
  if (vm_ensure_visible) vm_ensure_visible(view);
}

void RefreshKinds(uint32_t mask) {
  const uint32_t open = ViewKinds::OpenKinds();
  // Kind 1 (errors) is never redrawn by a mask; the others in increasing kind order.
  for (int k = 2; k < 32; ++k) {
    if (!(open & mask & (1u << k))) continue;
    std::vector<ViewRec*> views = ViewKinds::Views(k);
    for (ViewRec* v : views) {
      ViewRec* previous = ViewKinds::CurrentView();
      ViewKinds::SetCurrentView(v);
      v->dirty = 1;  // the set {0}
      if (v->redraw) v->redraw(*v);
      if (vm_ensure_visible) vm_ensure_visible(*v);
      ViewKinds::SetCurrentView(previous);
    }
  }
}
}  // namespace ViewMgr
