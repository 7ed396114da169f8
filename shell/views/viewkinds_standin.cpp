// Stand-in for the debugger's view records (see viewkinds.h): records kept per window in creation
// order, liveness by answer. Replaced by the debugger's own without touching the shell.
#include <memory>
#include <string>
#include <vector>

#include "atrium/standin.h"
#include "viewkinds.h"

namespace atrium::ViewKinds {
namespace {
// Each record is allocated on its own, so the raw pointers in next, g_vkCurrent and g_vkPrevious
// stay valid when the vector grows or closes a gap.
std::vector<std::unique_ptr<ViewRec>> g_vkRecords;
ViewRec* g_vkCurrent = nullptr;
ViewRec* g_vkPrevious = nullptr;
}  // namespace

ViewRec* CreateView(int kind, HWND window) {
  auto rec = std::make_unique<ViewRec>();
  rec->kind = kind;
  rec->window = window;
  ViewRec* raw = rec.get();
  ViewRec* last = nullptr;
  for (auto& r : g_vkRecords)
    if (r->kind == kind) last = r.get();
  // Links the newest record of the same kind to this one: with kinds 1, 2, 1 created in turn, the
  // first record's next is the third.
  if (last) last->next = raw;
  g_vkRecords.push_back(std::move(rec));
  standin::Log("viewkinds", "CreateView kind=%d", kind);
  return raw;
}

ViewRec* GetViewRec(HWND window) {
  for (auto& r : g_vkRecords)
    if (r->window == window) return r.get();
  return nullptr;
}

ViewRec* FirstOfKind(int kind) {
  for (auto& r : g_vkRecords)
    if (r->kind == kind) return r.get();
  return nullptr;
}

int CountOfKind(int kind) {
  int n = 0;
  for (auto& r : g_vkRecords)
    if (r->kind == kind) ++n;
  return n;
}

bool IsLive(const ViewRec* rec) {
  if (!rec) return false;
  // The key holds the kind, not the window, so views of kind 3 share the answer to "live.3".
  return standin::Answer("viewkinds", ("live." + std::to_string(rec->kind)).c_str(), 1) != 0;
}

bool SetCurrentView(ViewRec* rec) {
  // Saved even when rec is already current; previous then equals current and RestorePrevious
  // changes nothing.
  g_vkPrevious = g_vkCurrent;
  bool changed = rec != g_vkCurrent;
  g_vkCurrent = rec;
  return changed;
}

ViewRec* CurrentView() { return g_vkCurrent; }

void RestorePrevious() { g_vkCurrent = g_vkPrevious; }

void Forget(HWND window) {
  for (size_t i = 0; i < g_vkRecords.size(); ++i) {
    if (g_vkRecords[i]->window != window) continue;
    ViewRec* gone = g_vkRecords[i].get();
    // Unlinked before the erase frees the record: A, B, C without B leaves A pointing to C.
    for (auto& r : g_vkRecords)
      if (r->next == gone) r->next = gone->next;
    if (g_vkCurrent == gone) g_vkCurrent = nullptr;
    if (g_vkPrevious == gone) g_vkPrevious = nullptr;
    g_vkRecords.erase(g_vkRecords.begin() + static_cast<long>(i));
    return;
  }
}
}  // namespace atrium::ViewKinds
