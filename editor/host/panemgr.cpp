#include "panemgr.h"

#include <algorithm>

#include "dbgutil.h"

namespace {

constexpr char kPaneobjModule[] = "paneobj";
constexpr int kPaneMinimum = 30;

bool PaneContains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

bool PaneOverlap(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != FALSE;
}

}  // namespace

RECT PaneLimits(const RECT& pane, int barHeight) {
  return RECT{pane.right - kPaneMinimum, pane.bottom - kPaneMinimum - barHeight, pane.left + kPaneMinimum,
              pane.top + kPaneMinimum + barHeight};
}

// ---- nodes ----

cPaneNode::~cPaneNode() {
  if (m_parent) AssertionFailed("Pane node destroyed while linked", kPaneobjModule, 7);
}

void cPaneNode::LeaveTree() {
  cPaneNode* parent = m_parent;
  if (!parent) return;
  cPaneNode* sibling = parent->OtherChild(this);
  if (sibling) {
    auto* split = static_cast<cSplitNode*>(parent);
    cPaneNode* above = split->Parent();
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
    child->SetParent(nullptr);
    delete child;
  }
}

void cSplitNode::Release() {
  if (m_first && m_first->Parent() == this) m_first->SetParent(nullptr);
  if (m_second && m_second->Parent() == this) m_second->SetParent(nullptr);
  m_first = m_second = nullptr;
}

void cSplitNode::SetRect(const RECT& rect, bool) { m_rect = rect; }

cPaneNode* cSplitNode::FindPaneOfView(PlugView* view) {
  cPaneNode* found = m_first ? m_first->FindPaneOfView(view) : nullptr;
  if (!found && m_second) found = m_second->FindPaneOfView(view);
  return found;
}

cPaneNode* cSplitNode::PaneAt(POINT p) {
  if (!PaneContains(m_rect, p)) return nullptr;
  cPaneNode* found = m_first ? m_first->PaneAt(p) : nullptr;
  if (!found && m_second) found = m_second->PaneAt(p);
  return found;
}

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

void cSplitNode::Recalc(bool keepRatio) {
  if (!keepRatio) UpdateRatio();
  RECT a, b;
  ComputeRects(a, b);
  // The child that must make room moves first.
  RECT firstNow{};
  if (m_first) m_first->GetRect(firstNow);
  cPaneNode* order[2] = {m_second, m_first};
  RECT rects[2] = {b, a};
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

void cSplitNode::TrackTo(POINT p, int phase) {
  if (phase != 2 && m_owner) m_owner->DrawBar(m_bar, true);
  if (phase != 1) MoveBar(p);
  if (m_owner) m_owner->DrawBar(m_bar, true);
}

void cSplitNode::EndDrag(POINT p) {
  if (m_owner) m_owner->DrawBar(m_bar, true);
  MoveBar(p);
  Recalc(false);
  Paint();
}

cStackSplit::cStackSplit(const RECT& rect, cPaneNode* first, cPaneNode* second) : cSplitNode(rect, first, second) {
  Build();
}

void cStackSplit::ComputeRects(RECT& first, RECT& second) {
  const int split = static_cast<int>((m_rect.bottom - m_rect.top) * m_ratio + m_rect.top + 0.5);
  first = RECT{m_rect.left, m_rect.top, m_rect.right, split - 2};
  m_bar = RECT{m_rect.left, split - 2, m_rect.right, split + 3};
  second = RECT{m_rect.left, split + 3, m_rect.right, m_rect.bottom};
}

void cStackSplit::UpdateRatio() {
  if (m_rect.bottom == m_rect.top) return;
  m_ratio = static_cast<double>(m_bar.top - m_rect.top + 2) / static_cast<double>(m_rect.bottom - m_rect.top);
}

void cStackSplit::MoveBar(POINT p) {
  // m_limits: top = the first child's minimum bottom, bottom = the second child's maximum top.
  const int lo = m_limits.top + 2;
  const int hi = m_limits.bottom - 3;
  const int v = p.y < lo ? lo : std::min(static_cast<int>(p.y), hi);
  m_bar.top = v - 2;
  m_bar.bottom = v + 3;
  UpdateRatio();
}

cSideSplit::cSideSplit(const RECT& rect, cPaneNode* first, cPaneNode* second) : cSplitNode(rect, first, second) {
  Build();
}

void cSideSplit::ComputeRects(RECT& first, RECT& second) {
  const int split = static_cast<int>((m_rect.right - m_rect.left) * m_ratio + m_rect.left + 0.5);
  first = RECT{m_rect.left, m_rect.top, split - 2, m_rect.bottom};
  m_bar = RECT{split - 2, m_rect.top, split + 3, m_rect.bottom};
  second = RECT{split + 3, m_rect.top, m_rect.right, m_rect.bottom};
}

void cSideSplit::UpdateRatio() {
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
