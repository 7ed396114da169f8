// View kinds, the per-kind lists of debugger views, the current view and the refresh broadcast
// that redraws every open view whose kind is in a 32-bit kind mask. The views' windows and painting
// belong to the debugger views; here a view is its record with a redraw procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct ViewRec {
  int kind = 0;
  uint32_t dirty = 0;
  std::function<void(ViewRec&)> redraw;
};

namespace ViewKinds {
void Reset();
// Adds a view of its kind (at the end of the kind's list) and marks the kind open.
void Add(ViewRec* view);
void Remove(ViewRec* view);
void SetCurrentView(ViewRec* view);
ViewRec* CurrentView();
uint32_t OpenKinds();
const std::vector<ViewRec*>& Views(int kind);
}  // namespace ViewKinds

namespace BitSet {
// The set of the given kinds as a 32-bit mask.
uint32_t Make32(std::initializer_list<int> kinds);
}  // namespace BitSet

namespace ViewMgr {
void RefreshKinds(uint32_t mask);
// Called for each redrawn view (the views scroll the current line into sight); empty by default.
void SetEnsureVisible(std::function<void(ViewRec&)> proc);
}  // namespace ViewMgr
