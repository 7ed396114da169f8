// The view records of the shell's view windows over the debugger's view nodes (viewkinds.h).
#include "viewkinds.h"

#include <memory>
#include <vector>

#include "dbg/viewmgr.h"
#include "viewpaint.h"
#include "viewscroll.h"

namespace atrium::ViewKinds {
namespace {
struct VkEntry {
  std::unique_ptr<ViewRec> rec;
  std::unique_ptr<::ViewRec> node;
};
std::vector<VkEntry> g_vkRecords;
ViewRec* g_vkCurrent = nullptr;
ViewRec* g_vkPrevious = nullptr;
}  // namespace

ViewRec* CreateView(int kind, HWND window) {
  VkEntry e;
  e.rec = std::make_unique<ViewRec>();
  e.node = std::make_unique<::ViewRec>();
  e.rec->kind = kind;
  e.rec->window = window;
  e.rec->node = e.node.get();
  e.node->kind = kind;
  ViewRec* raw = e.rec.get();
  ViewRec* last = nullptr;
  for (auto& r : g_vkRecords)
    if (r.rec->kind == kind) last = r.rec.get();
  if (last) last->next = raw;
  ::ViewRec* node = e.node.get();
  g_vkRecords.push_back(std::move(e));
  // Registered with the view manager, the kind's set-up run and its content built once; every
  // rebuild by the view manager repaints the view's window.
  ::ViewMgr::SetEnsureVisible([](::ViewRec& n) {
    ViewRec* r = OfNode(&n);
    if (!r || !r->window) return;
    // The node's current line is the window's: moved there (and scrolled into sight).
    if (n.contentShown && n.currentLine > 0 && n.currentLine != r->currentLine)
      ViewPaint::MoveCurrentLine(r, n.currentLine);
    // The rebuilt text may have grown or shrunk: the bars follow it before the repaint.
    if (r->kind != 24) {
      RECT client;
      GetClientRect(r->window, &client);
      ViewWin::LayoutScrollBars(r->window, client.right, client.bottom);
    }
    InvalidateRect(r->window, nullptr, TRUE);
  });
  ::ViewKinds::CreateView(node);
  if (node->redraw) node->redraw(*node);
  return raw;
}

ViewRec* GetViewRec(HWND window) {
  for (auto& r : g_vkRecords)
    if (r.rec->window == window) return r.rec.get();
  return nullptr;
}

ViewRec* OfNode(const void* node) {
  for (auto& r : g_vkRecords)
    if (node && r.node.get() == node) return r.rec.get();
  return nullptr;
}

ViewRec* FirstOfKind(int kind) {
  for (auto& r : g_vkRecords)
    if (r.rec->kind == kind) return r.rec.get();
  return nullptr;
}

int CountOfKind(int kind) {
  int n = 0;
  for (auto& r : g_vkRecords)
    if (r.rec->kind == kind) ++n;
  return n;
}

bool IsLive(const ViewRec* rec) { return rec && rec->node && static_cast<const ::ViewRec*>(rec->node)->contentShown; }

bool SetCurrentView(ViewRec* rec) {
  g_vkPrevious = g_vkCurrent;
  bool changed = rec != g_vkCurrent;
  g_vkCurrent = rec;
  ::ViewKinds::SetCurrentView(rec ? static_cast<::ViewRec*>(rec->node) : nullptr);
  return changed;
}

ViewRec* CurrentView() { return g_vkCurrent; }

void RestorePrevious() {
  g_vkCurrent = g_vkPrevious;
  ::ViewKinds::SetCurrentView(g_vkCurrent ? static_cast<::ViewRec*>(g_vkCurrent->node) : nullptr);
}

void Forget(HWND window) {
  for (size_t i = 0; i < g_vkRecords.size(); ++i) {
    if (g_vkRecords[i].rec->window != window) continue;
    ViewRec* gone = g_vkRecords[i].rec.get();
    for (auto& r : g_vkRecords)
      if (r.rec->next == gone) r.rec->next = gone->next;
    if (g_vkCurrent == gone) g_vkCurrent = nullptr;
    if (g_vkPrevious == gone) g_vkPrevious = nullptr;
    ::ViewKinds::Remove(g_vkRecords[i].node.get());
    g_vkRecords.erase(g_vkRecords.begin() + static_cast<long>(i));
    return;
  }
}
}  // namespace atrium::ViewKinds
