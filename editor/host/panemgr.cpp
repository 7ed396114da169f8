// The tree of a pane manager: panes and the splits between them (see panemgr.h).
#include "panemgr.h"

#include <algorithm>

#include "apphost.h"
#include "appfw/window.h"
#include "resblock.h"
#include "colors.h"
#include "dbgutil.h"
#include "nefont.h"
#include "plugview.h"
#include "pv3daccy.h"
#include "quillids.h"

namespace {

// Builds, lays out, paints and takes apart a tree of panes that tiles one window. A split owns its
// children and cuts its rectangle at a ratio; a leaf holds a view and its status bar; the manager
// holds the root and the window. Layout flows down: a node gets SetRect, then Recalc hands the
// pieces to its children. A mouse press is offered to the status bars first, then to a splitter
// bar, whose drag sets a new ratio. The window must exist before panes are made, and a node must
// be unlinked from its parent before its base destructor runs.
constexpr char kPaneobjModule[] = "paneobj";
constexpr int kPaneMinimum = 30;

// PtInRect leaves out the right and bottom edges, so a point on the edge shared by a pane and a
// bar belongs to just one of them.
bool PaneContains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// Rectangles that merely touch do not overlap: IntersectRect reports an empty intersection as
// FALSE.
bool PaneOverlap(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != FALSE;
}

}  // namespace

// The result is not an area: right and bottom hold the smallest right and bottom edges the pane
// may shrink to, left and top the largest left and top edges. A pane 0,0,100,201 with an 18-pixel
// bar gives right 30, bottom 48, left 70, top 153.
RECT PaneLimits(const RECT& pane, int barHeight) {
  return RECT{pane.right - kPaneMinimum, pane.bottom - kPaneMinimum - barHeight, pane.left + kPaneMinimum,
              pane.top + kPaneMinimum + barHeight};
}

// ---- nodes ----

cPaneNode::~cPaneNode() {
  if (m_parent) AssertionFailed("Pane node destroyed while linked", kPaneobjModule, 7);
}

// Must be called from the leaf's own destructor, since the base destructor reports a parent that
// is still set. The tree is relinked but not laid out: the sibling keeps its old rectangle until
// somebody calls Recalc.
void cPaneNode::LeaveTree() {
  cPaneNode* parent = m_parent;
  if (!parent) return;
  cPaneNode* sibling = parent->OtherChild(this);
  // In this tree only a split answers with a sibling, which is what makes the cast valid. The
  // manager answers null, and a leaf at the root takes the other branch.
  if (sibling) {
    auto* split = static_cast<cSplitNode*>(parent);
    cPaneNode* above = split->Parent();
    // Release empties the split first, because its destructor would otherwise delete the sibling
    // and this node too. It also clears the sibling's parent, which ReplaceChild then sets to the
    // node above; without one the sibling stays a detached top node.
    split->Release();
    if (above) above->ReplaceChild(split, sibling);
    split->SetParent(nullptr);
    delete split;
  } else {
    parent->ReplaceChild(this, nullptr);
  }
  m_parent = nullptr;
}

// ---- splits ----

cSplitNode::cSplitNode(const RECT& rect, cPaneNode* first, cPaneNode* second)
    : cPaneNode(first ? first->Owner() : nullptr), m_first(first), m_second(second) {
  SetRect(rect, true);
}

// Called from the constructors of the concrete splits, not from the base constructor, because
// ComputeRects is pure virtual there. It links the children to this split, but the split itself
// gets its parent only when ReplaceChild puts it into the tree.
void cSplitNode::Build() {
  if (m_first) m_first->SetParent(this);
  if (m_second) m_second->SetParent(this);
  m_ratio = 0.5;
  RECT a, b;
  ComputeRects(a, b);
  if (m_first) {
    m_first->SetRect(a, true);
    m_first->Recalc(true);
  }
  if (m_second) {
    m_second->SetRect(b, true);
    m_second->Recalc(true);
  }
}

cSplitNode::~cSplitNode() {
  for (cPaneNode* child : {m_first, m_second}) {
    if (!child) continue;
    // With its parent cleared, a leaf's LeaveTree returns at once instead of restructuring the
    // split that is being destroyed, and the base destructor has nothing to report.
    child->SetParent(nullptr);
    delete child;
  }
}

// A child that has already been given another parent keeps it; only links that still point here
// are cleared.
void cSplitNode::Release() {
  if (m_first && m_first->Parent() == this) m_first->SetParent(nullptr);
  if (m_second && m_second->Parent() == this) m_second->SetParent(nullptr);
  m_first = m_second = nullptr;
}

// Only stores the rectangle. The children and the bar stay where they are until Recalc runs, so
// callers pair the two.
void cSplitNode::SetRect(const RECT& rect, bool) { m_rect = rect; }

cPaneNode* cSplitNode::FindPaneOfView(PlugView* view) {
  cPaneNode* found = m_first ? m_first->FindPaneOfView(view) : nullptr;
  if (!found && m_second) found = m_second->FindPaneOfView(view);
  return found;
}

// A point on the bar lies in neither child's rectangle and gives null.
cPaneNode* cSplitNode::PaneAt(POINT p) {
  if (!PaneContains(m_rect, p)) return nullptr;
  cPaneNode* found = m_first ? m_first->PaneAt(p) : nullptr;
  if (!found && m_second) found = m_second->PaneAt(p);
  return found;
}

// The stamp raised by the first child is the threshold for the second, so a non-null answer from
// the second is at least as recent and wins. With stamps 5 and 9 the second answers; with 9 and 1
// it returns null and the first stands.
cPaneNode* cSplitNode::MostRecentPane(uint32_t& stamp) {
  cPaneNode* a = m_first ? m_first->MostRecentPane(stamp) : nullptr;
  cPaneNode* b = m_second ? m_second->MostRecentPane(stamp) : nullptr;
  return b ? b : a;
}

cSplitNode* cSplitNode::SplitterAt(POINT p) {
  if (!PaneContains(m_rect, p)) return nullptr;
  if (PaneContains(m_bar, p)) return this;
  cSplitNode* found = m_first ? m_first->SplitterAt(p) : nullptr;
  if (!found && m_second) found = m_second->SplitterAt(p);
  return found;
}

bool cSplitNode::AccessoryClick(POINT p) {
  if (!PaneContains(m_rect, p) || PaneContains(m_bar, p)) return false;
  return (m_first && m_first->AccessoryClick(p)) || (m_second && m_second->AccessoryClick(p));
}

// The old node's parent pointer is left alone and the node is not deleted; both are up to the
// caller. A null new node leaves the slot empty, and an old node that is not a child changes
// nothing.
void cSplitNode::ReplaceChild(cPaneNode* oldNode, cPaneNode* newNode) {
  if (m_first == oldNode)
    m_first = newNode;
  else if (m_second == oldNode)
    m_second = newNode;
  else
    return;
  if (newNode) newNode->SetParent(this);
}

cPaneNode* cSplitNode::OtherChild(cPaneNode* child) {
  if (child == m_first) return m_second;
  if (child == m_second) return m_first;
  return nullptr;
}

void cSplitNode::GetLimits(RECT& out) {
  RECT a{}, b{};
  if (m_first) m_first->GetLimits(a);
  if (m_second) m_second->GetLimits(b);
  // Empty rectangles add nothing; two of them give all zeros.
  if (!UnionRect(&out, &a, &b)) out = RECT{0, 0, 0, 0};
}

void cSplitNode::Paint() {
  if (m_first) m_first->Paint();
  if (m_second) m_second->Paint();
  if (m_owner) m_owner->DrawBar(m_bar, false);
}

// With keepRatio the bar moves in proportion to the new rectangle. Without it the ratio is derived
// from where the bar is now. The flag is passed down, and since a nested split gets its new
// rectangle before its own Recalc, false keeps its bar at the same place in the window.
void cSplitNode::Recalc(bool keepRatio) {
  if (!keepRatio) UpdateRatio();
  RECT a, b;
  ComputeRects(a, b);
  // The child that must make room moves first.
  RECT firstNow{};
  if (m_first) m_first->GetRect(firstNow);
  cPaneNode* order[2] = {m_second, m_first};
  RECT rects[2] = {b, a};
  // If the first child still covers part of the second's new area, it has to shrink before the
  // second grows. With the first at 0 to 298 and the second about to start at 103, the first goes
  // first.
  if (PaneOverlap(firstNow, b)) {
    std::swap(order[0], order[1]);
    std::swap(rects[0], rects[1]);
  }
  for (int i = 0; i < 2; ++i) {
    if (!order[i]) continue;
    order[i]->SetRect(rects[i], true);
    order[i]->Recalc(keepRatio);
  }
}

void cSplitNode::NotifyViews() {
  if (m_first) m_first->NotifyViews();
  if (m_second) m_second->NotifyViews();
}

void cSplitNode::BeginDrag(POINT) {
  RECT a{}, b{};
  if (m_first) m_first->GetLimits(a);
  if (m_second) m_second->GetLimits(b);
  // The first child's limits end where it may shrink to (its right and bottom); the second's
  // begin where it may shrink to (its left and top).
  m_limits = RECT{a.right, a.bottom, b.left, b.top};
  if (m_owner) m_owner->DrawBar(m_bar, true);
}

// Inverting the same bar twice restores the pixels, so phase 3 erases the bar at the old place,
// moves it and draws it at the new one. Phase 2 skips the erasing.
void cSplitNode::TrackTo(POINT p, int phase) {
  if (phase != 2 && m_owner) m_owner->DrawBar(m_bar, true);
  if (phase != 1) MoveBar(p);
  if (m_owner) m_owner->DrawBar(m_bar, true);
}

void cSplitNode::EndDrag(POINT p) {
  // This erases the inverted bar and must come before MoveBar, which overwrites the position it
  // was drawn at.
  if (m_owner) m_owner->DrawBar(m_bar, true);
  MoveBar(p);
  Recalc(false);
  Paint();
}

cStackSplit::cStackSplit(const RECT& rect, cPaneNode* first, cPaneNode* second) : cSplitNode(rect, first, second) {
  Build();
}

// The split line is the middle row of the 5-pixel bar, rounded to the nearest pixel. For a
// rectangle 0 to 405 at ratio 0.5 it is 203: the first child ends at 201, the bar covers 201 to
// 206 and the second child starts at 206.
void cStackSplit::ComputeRects(RECT& first, RECT& second) {
  const int split = static_cast<int>((m_rect.bottom - m_rect.top) * m_ratio + m_rect.top + 0.5);
  first = RECT{m_rect.left, m_rect.top, m_rect.right, split - 2};
  m_bar = RECT{m_rect.left, split - 2, m_rect.right, split + 3};
  second = RECT{m_rect.left, split + 3, m_rect.right, m_rect.bottom};
}

void cStackSplit::UpdateRatio() {
  // A rectangle without height would divide by zero; the old ratio is kept for when it grows
  // again.
  if (m_rect.bottom == m_rect.top) return;
  // Adding 2 turns the bar's top back into the split line, the inverse of ComputeRects: a bar at
  // 201 in a height of 405 gives 203 / 405.
  m_ratio = static_cast<double>(m_bar.top - m_rect.top + 2) / static_cast<double>(m_rect.bottom - m_rect.top);
}

void cStackSplit::MoveBar(POINT p) {
  // m_limits: top = the first child's minimum bottom, bottom = the second child's maximum top.
  const int lo = m_limits.top + 2;
  // The offsets match the bar's extent around the split line: the first child ends 2 before it and
  // the second begins 3 after it. Limits of 48 and 357 let the line run from 50 to 354.
  const int hi = m_limits.bottom - 3;
  const int v = p.y < lo ? lo : std::min(static_cast<int>(p.y), hi);
  m_bar.top = v - 2;
  m_bar.bottom = v + 3;
  UpdateRatio();
}

cSideSplit::cSideSplit(const RECT& rect, cPaneNode* first, cPaneNode* second) : cSplitNode(rect, first, second) {
  Build();
}

// The same arithmetic as the stacked split, along x: a width of 405 at ratio 0.5 puts the bar at
// 201 to 206.
void cSideSplit::ComputeRects(RECT& first, RECT& second) {
  const int split = static_cast<int>((m_rect.right - m_rect.left) * m_ratio + m_rect.left + 0.5);
  first = RECT{m_rect.left, m_rect.top, split - 2, m_rect.bottom};
  m_bar = RECT{split - 2, m_rect.top, split + 3, m_rect.bottom};
  second = RECT{split + 3, m_rect.top, m_rect.right, m_rect.bottom};
}

void cSideSplit::UpdateRatio() {
  // As for height in the stacked split, zero width leaves the ratio untouched.
  if (m_rect.right == m_rect.left) return;
  m_ratio = static_cast<double>(m_bar.left - m_rect.left + 2) / static_cast<double>(m_rect.right - m_rect.left);
}

void cSideSplit::MoveBar(POINT p) {
  // m_limits: left = the first child's minimum right, right = the second child's maximum left.
  const int lo = m_limits.left + 2;
  const int hi = m_limits.right - 3;
  const int v = p.x < lo ? lo : std::min(static_cast<int>(p.x), hi);
  m_bar.left = v - 2;
  m_bar.right = v + 3;
  UpdateRatio();
}

// ---- view panes ----

namespace {

constexpr char kPaneClass[] = "QuillPaneManager";
constexpr char kPanemgrModule[] = "panemgr";
constexpr int kPaneMargin = 4;

// The status bars' font: 8-point "MS Sans Serif" on the screen.
HFONT PaneStatusFont() {
  cFont font("MS Sans Serif", 8, 0);
  return font.Detach();
}

}  // namespace

// The status bar is given the manager's window as it is at this moment, so CreatePaneWindow has to
// come before the first pane.
cViewPane::cViewPane(cPaneManager* manager, PlugView* view)
    : cPaneNode(manager), m_manager(manager), m_view(view),
      m_accessory(new c3DStatusAccessory(manager ? manager->Window() : nullptr, view)) {
  m_accessory->SetFont(PaneStatusFont());
  if (m_view) m_view->SetStatusAccessory(m_accessory);
}

cViewPane::~cViewPane() {
  // The view lets go of the status bar before either is deleted, so it is not left pointing at it
  // during its own destruction.
  if (m_view) m_view->SetStatusAccessory(nullptr);
  delete m_view;
  delete m_accessory;
  // Has to happen here, as the base destructor runs next. When a split or the manager deletes the
  // pane, the parent is already cleared and this does nothing.
  LeaveTree();
}

// The status bar takes the whole rectangle as its frame, and the view's window gets the area the
// bar leaves. A view without a window yet is skipped, and only the status bar is placed.
void cViewPane::SetRect(const RECT& rect, bool) {
  m_rect = rect;
  m_accessory->SetFrameRect(rect);
  if (m_view && m_view->GetWindow()) {
    const RECT v = m_accessory->ViewArea();
    MoveWindow(m_view->GetWindow(), v.left, v.top, v.right - v.left, v.bottom - v.top, TRUE);
  }
  Paint();
}

cPaneNode* cViewPane::MostRecentPane(uint32_t& stamp) {
  // An equal stamp still answers, so ties go to the pane asked later, and a view with stamp 0 is
  // found when the search starts at 0.
  if (!m_view || m_view->ActivationStamp() < stamp) return nullptr;
  stamp = m_view->ActivationStamp();
  return this;
}

bool cViewPane::AccessoryClick(POINT p) { return m_accessory->Click(p.x, p.y) != 0; }

void cViewPane::GetLimits(RECT& out) { out = PaneLimits(m_rect, m_accessory->BarHeight()); }

void cViewPane::Paint() {
  if (!m_manager || !m_manager->Window() || m_accessory->BarPosition() == 0) return;
  bool release = false;
  HDC dc = m_manager->PaneDC(&release);
  if (!dc) return;
  m_accessory->Paint(dc);
  // Only a context fetched for this call is released; the one from BeginPaint belongs to the
  // WM_PAINT handler.
  if (release) ReleaseDC(m_manager->Window(), dc);
}

void cViewPane::NotifyViews() {
  if (m_view) m_view->BeforeActivation();
}

void cViewPane::ConvertPoint(HWND from, POINT& p) {
  if (m_view && m_view->GetWindow()) MapWindowPoints(from, m_view->GetWindow(), &p, 1);
}

void cViewPane::Show() {
  if (m_view && m_view->GetWindow()) ShowWindow(m_view->GetWindow(), SW_SHOW);
}

void cViewPane::SetTitle(const char* text) { m_accessory->SetTitle(text); }

void cViewPane::SetBarPosition(bool bottom) { m_accessory->SetBarPosition(bottom ? 2 : 1); }

// ---- the manager ----

int32_t cPaneManager::cSink::OnChange(uint32_t flags) {
  // Asks for erasing as well, since the margin and background are filled with the scheme's colour
  // in WM_ERASEBKGND.
  if ((flags & 1) && m_manager->m_window) InvalidateRect(m_manager->m_window, nullptr, TRUE);
  return 0;
}

// The manager passes itself as the owner. Its panes carry that pointer on, and a split copies it
// from its first child, which is how bars get drawn on this window.
cPaneManager::cPaneManager() : cPaneNode(this) {
  m_scheme = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
  if (auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
    holder->Advise(&m_sink);
    holder->Release();
  } else {
    AssertionFailed("No application notification holder", kPanemgrModule, 24);
  }
  m_sideCursor = LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(668));
  m_stackCursor = LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(669));
}

cPaneManager::~cPaneManager() {
  if (m_sink.RefCount() != 0) AssertionFailed("Pane manager sink still referenced", kPanemgrModule, 39);
  if (auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
    holder->Unadvise(&m_sink);
    holder->Release();
  } else {
    AssertionFailed("No application notification holder", kPanemgrModule, 43);
  }
  if (m_root) {
    cPaneNode* root = m_root;
    // Unlinking the root first keeps a leaf from calling back into ReplaceChild and a split from
    // being reported as still linked.
    m_root = nullptr;
    root->SetParent(nullptr);
    delete root;
  }
  if (m_scheme) m_scheme->Release();
  if (m_window) {
    // Messages sent by DestroyWindow now go to the default procedure and not to an object that is
    // being destroyed. The WM_NCDESTROY branch is bypassed with them, so the frame view is
    // detached here.
    SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
    if (m_frameView && (m_frameView->GetFirstWindow() == m_window || m_frameView->GetWindow() == m_window))
      m_frameView->DetachWindow();
    DestroyWindow(m_window);
  }
}

// The window starts with zero size and is placed by SetRect. The class is registered only when it
// is not known yet; if that fails, the window creation fails too and the result is false.
bool cPaneManager::CreatePaneWindow(HWND parent, UINT id) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, kPaneClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kPaneClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
  m_window = CreateWindowExA(0, kPaneClass, "", 0x52000000, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  if (!m_window) return false;
  // Set only after creation, so messages sent while the window is being created get default
  // handling.
  SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

// The pane comes back unlinked: the caller puts it into the tree through ReplaceChild or as a
// split's child. The view has its source and status bar before Init is called. Null means there
// was no descriptor or it made no view.
cViewPane* cPaneManager::NewPane(PlugViewDesc* descriptor, cAgent* agent) {
  PlugView* view = descriptor ? descriptor->Create(0) : nullptr;
  if (!view) return nullptr;
  if (agent) view->AppendSource(agent, 0);
  auto* pane = new cViewPane(this, view);
  view->Init(m_window, nullptr);
  return pane;
}

void cPaneManager::AttachFrameView(PlugView* view) {
  if (m_frameView) AssertionFailed("Pane manager window has a frame view already", kPanemgrModule, 272);
  m_frameView = view;
  if (view && m_window) view->AttachWindow(m_window);
}

// In the window's own client coordinates, less the margin: a client area of 200 by 100 gives
// 4,4,196,96. SetRect takes the parent's coordinates instead, so the two are not a matching pair.
void cPaneManager::GetRect(RECT& out) {
  out = RECT{0, 0, 0, 0};
  if (m_window) GetClientRect(m_window, &out);
  InflateRect(&out, -kPaneMargin, -kPaneMargin);
}

void cPaneManager::SetRect(const RECT& rect, bool repaint) {
  if (m_window) MoveWindow(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

cPaneNode* cPaneManager::MostRecentPane(uint32_t& stamp) {
  // Restarting at 0 lets every pane compete, whatever the caller passed in.
  stamp = 0;
  return m_root ? m_root->MostRecentPane(stamp) : nullptr;
}

bool cPaneManager::AccessoryClick(POINT p) {
  if (!m_root) return false;
  // Splits refuse points on their bar here, so a press on a bar falls through to SplitterAt.
  if (m_root->AccessoryClick(p)) return true;
  cSplitNode* split = m_root->SplitterAt(p);
  if (!split) return false;
  cSplitterTracker tracker(split);
  tracker.Track(m_window);
  return true;
}

// There is just one slot, so the old node is ignored. An empty tree gets its first pane this way,
// and a null node empties the tree again.
void cPaneManager::ReplaceChild(cPaneNode*, cPaneNode* node) {
  m_root = node;
  if (node) node->SetParent(this);
}

void cPaneManager::GetLimits(RECT& out) {
  out = RECT{0, 0, 0, 0};
  if (m_root) m_root->GetLimits(out);
}

void cPaneManager::Paint() {
  if (m_root) m_root->Paint();
}

void cPaneManager::Recalc(bool keepRatio) {
  if (!m_root) return;
  RECT r;
  GetRect(r);
  m_root->SetRect(r, true);
  m_root->Recalc(keepRatio);
}

// During WM_PAINT the paint context is shared and must not be released. Otherwise release is set
// even if no context could be had, so callers test the handle first.
HDC cPaneManager::PaneDC(bool* release) {
  *release = m_paintDC == nullptr;
  return m_paintDC ? m_paintDC : (m_window ? GetDC(m_window) : nullptr);
}

void cPaneManager::DrawBar(const RECT& bar, bool invert) {
  if (!m_window) return;
  // The bars lie between the panes' windows: draw over them without clipping.
  const LONG style = GetWindowLongA(m_window, GWL_STYLE);
  SetWindowLongA(m_window, GWL_STYLE, style & ~WS_CLIPCHILDREN);
  bool release = false;
  HDC dc = PaneDC(&release);
  if (invert) {
    InvertRect(dc, &bar);
  } else {
    HBRUSH brush = CreateSolidBrush(m_scheme ? m_scheme->GetColor3() : 0xC0C0C0);
    FillRect(dc, &bar, brush);
    FrameRect(dc, &bar, brush);
    DeleteObject(brush);
  }
  if (release) ReleaseDC(m_window, dc);
  SetWindowLongA(m_window, GWL_STYLE, style);
}

// The pointer is null before CreatePaneWindow stores it and again after WM_NCDESTROY.
LRESULT CALLBACK cPaneManager::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cPaneManager*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self) return self->OnMessage(msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

namespace {

// The child window a notification to its parent comes from, or null for other messages.
HWND PaneNotifyingChild(UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem;
    case WM_DELETEITEM: return reinterpret_cast<const DELETEITEMSTRUCT*>(lp)->hwndItem;
    case WM_COMPAREITEM: return reinterpret_cast<const COMPAREITEMSTRUCT*>(lp)->hwndItem;
    case WM_NOTIFY: return reinterpret_cast<const NMHDR*>(lp)->hwndFrom;
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    // For WM_COMMAND from a menu or an accelerator this is null, so the message gets the ordinary
    // handling.
    case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<HWND>(lp);
    default: return nullptr;
  }
}

}  // namespace

LRESULT cPaneManager::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // A view's control in a pane handles its own notifications (an owner-drawn list draws its rows),
  // as it does under a window of the class library.
  if (HWND child = PaneNotifyingChild(msg, wp, lp); child && GetParent(child) == m_window) {
    if (CWnd* control = CWnd::FromHandlePermanent(child)) {
      LRESULT result = 0;
      // A handled WM_DRAWITEM must answer TRUE even if the control left the result at zero.
      if (control->OnChildNotify(msg, wp, lp, &result)) return result ? result : (msg == WM_DRAWITEM ? TRUE : 0);
    }
  }
  switch (msg) {
    case WM_SETCURSOR: {
      // Child windows pass this message to their parent first; answering 0 lets them set their own
      // cursor.
      if (reinterpret_cast<HWND>(wp) != m_window) return 0;
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(m_window, &p);
      if (cSplitNode* split = SplitterAt(p)) {
        SetCursor(split->IsStacked() ? m_stackCursor : m_sideCursor);
        return TRUE;
      }
      break;
    }
    case WM_SETFOCUS: {
      uint32_t stamp = 0;
      auto* pane = static_cast<cViewPane*>(MostRecentPane(stamp));
      if (pane && pane->View() && pane->View()->GetWindow()) SetFocus(pane->View()->GetWindow());
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      m_paintDC = BeginPaint(m_window, &ps);
      Paint();
      EndPaint(m_window, &ps);
      m_paintDC = nullptr;
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The casts keep the sign, as coordinates can be negative: a low word of 0xFFFB is -5, not
      // 65531.
      AccessoryClick(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return 0;
    case WM_SIZE:
      Recalc(true);
      return 0;
    case WM_NCDESTROY: {
      HWND window = m_window;
      // The members are cleared before the view is detached, and the manager can outlive its
      // window: its destructor then finds no window to destroy.
      m_window = nullptr;
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      PlugView* view = m_frameView;
      m_frameView = nullptr;
      // A floating frame view's outer window is its popup frame, which detaches it itself.
      if (view && (view->GetFirstWindow() == window || view->GetWindow() == window)) view->DetachWindow();
      return DefWindowProcA(window, msg, wp, lp);
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = CreateSolidBrush(m_scheme ? m_scheme->GetColor3() : 0xC0C0C0);
      // Larger than any expected client area; the device context clips the fill.
      RECT all{0, 0, 32767, 32767};
      FillRect(reinterpret_cast<HDC>(wp), &all, brush);
      DeleteObject(brush);
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcA(m_window, msg, wp, lp);
}
