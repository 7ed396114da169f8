// The layout of the class-hierarchy graph: boxes and relation lines (see layout.h).
#include "layout.h"

#include <algorithm>
#include <string>

#include "dbgutil.h"

namespace {

// Turns a hierarchy of entities into positioned boxes and lines. Run starts at a root that has no
// visible box; LayoutChildren creates boxes for a node's entities, then sizes, places and descends
// into each primary child, and Adjust shifts a box once its children or further parents are known.
// The name index makes a repeated entity share one box, and the first edge to a box, its primary
// edge, decides where Place puts it. Subtree rectangles carry the occupied space to later siblings
// and up to the ancestors. Lines are computed last, when the boxes have stopped moving.
constexpr char kLayoutModule[] = "layout";
constexpr char kLayutilModule[] = "layutil";
constexpr int kLayoutBoxWidth = 150;
constexpr int kLayoutBoxHeight = 50;

POINT LayCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool LayIsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The union of two rectangles, an empty one counting for nothing.
RECT LayUnion(const RECT& a, const RECT& b) {
  if (LayIsEmpty(a)) return b;
  if (LayIsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool LayEqual(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void LayMoveTo(RECT& r, int x, int y) { OffsetRect(&r, x - r.left, y - r.top); }

// The result is the key of the node index, so entities with equal names share one box, and those
// without a name all fall under the empty key.
std::string LayName(iLayoutEntity* entity) {
  cStr name;
  entity->GetName(&name);
  const char* text = name;
  if (!text) {
    AssertionFailed("Entity without a name", kLayutilModule, 15);
    return std::string();
  }
  return text;
}

}  // namespace

// ---- nodes and edges ----

cLayoutNode::cLayoutNode(iLayoutEntity* entity, HFONT* fonts, bool root) : m_entity(entity), m_root(root), m_fonts(fonts) {
  // The node holds its own reference until its destructor; the root has no entity.
  if (m_entity) m_entity->AddRef();
}

cLayoutNode::~cLayoutNode() {
  if (m_entity) m_entity->Release();
}

bool cLayoutNode::GetLabel(cStr& out) const {
  out.Empty();
  if (!m_entity) return false;
  m_entity->GetName(&out);
  return !out.IsEmpty();
}

// The font array is not copied: it must outlive the node and have a second entry when an entity of
// kind 8 occurs.
HFONT cLayoutNode::GetFont() const {
  if (!m_fonts) return nullptr;
  return m_entity && m_entity->GetKind() == 8 ? m_fonts[1] : m_fonts[0];
}

bool cLayoutNode::GetLeftAnchor(POINT& p) const {
  if (m_root) {
    AssertionFailed("Anchor of the root", kLayoutModule, 657);
    p = POINT{0, 0};
    return false;
  }
  p = LayCentre(m_box.rect);
  // Both anchors lie just outside the box. A RECT's right edge is exclusive, so only the left side
  // needs the 1: box {30,10,180,60} has its anchors at (29,35) and (180,35).
  p.x = m_box.rect.left - 1;
  return true;
}

bool cLayoutNode::GetRightAnchor(POINT& p) const {
  if (m_root) {
    AssertionFailed("Anchor of the root", kLayoutModule, 683);
    p = POINT{0, 0};
    return false;
  }
  p = LayCentre(m_box.rect);
  p.x = m_box.rect.right;
  return true;
}

cLayoutEdge::cLayoutEdge(cLayoutNode* parent, cLayoutNode* child) : m_parent(parent), m_child(child) {
  if (!parent) AssertionFailed("Edge without a parent", kLayoutModule, 735);
  if (!child) AssertionFailed("Edge without a child", kLayoutModule, 736);
  if (child && child->m_root) AssertionFailed("Edge to the root", kLayoutModule, 737);
  // Must run before the edge joins m_parents, as a child without parents is what makes it primary.
  // The primary edge is therefore m_parents[0], which Resize, Place and Adjust rely on.
  m_primary = child && child->m_parents.empty();
  if (parent) parent->m_children.push_back(this);
  if (child) child->m_parents.push_back(this);
}

void cLayoutEdge::UpdateLine() {
  m_parent->GetRightAnchor(m_line.start);
  m_child->GetLeftAnchor(m_line.end);
  // The child may lie above or below its parent, so the bounds are sorted. A level line gives
  // bounds of zero height.
  m_line.bounds = RECT{std::min(m_line.start.x, m_line.end.x), std::min(m_line.start.y, m_line.end.y),
                       std::max(m_line.start.x, m_line.end.x), std::max(m_line.start.y, m_line.end.y)};
}

bool cLayoutEdge::GetParentName(cStr& out) const {
  if (!m_parent || !m_parent->Entity()) return false;
  m_parent->Entity()->GetName(&out);
  return true;
}

bool cLayoutEdge::GetChildName(cStr& out) const {
  if (!m_child || !m_child->Entity()) return false;
  m_child->Entity()->GetName(&out);
  return true;
}

// ---- the layout ----

cGraphLayout::cGraphLayout() = default;

cGraphLayout::~cGraphLayout() { Clear(); }

// Frees all nodes and edges, so pointers taken from Boxes, Edges, Find or Root are dead
// afterwards.
void cGraphLayout::Clear() {
  for (cLayoutEdge* e : m_edges) delete e;
  m_edges.clear();
  for (cLayoutNode* n : m_boxes) delete n;
  m_boxes.clear();
  m_index.clear();
  if (m_root) {
    // Edges from the root are not in m_edges; the root's child list is the only place left to free
    // them from, so this must come before the root is deleted.
    for (cLayoutEdge* e : m_root->m_children) delete e;
    delete m_root;
    m_root = nullptr;
  }
}

cLayoutNode* cGraphLayout::Find(iLayoutEntity* entity) const {
  auto it = m_index.find(LayName(entity));
  return it == m_index.end() ? nullptr : it->second;
}

bool cGraphLayout::Measure(const cLayoutNode* node, SIZE* out) const {
  cStr label;
  if (!node->GetLabel(label)) return false;
  SIZE s{0, 0};
  bool ok;
  if (m_measure) {
    ok = m_measure(label, node->GetFont(), &s);
  } else {
    HDC dc = GetDC(m_window);
    // A null font leaves the DC's own font in place. The old font is selected back before the DC
    // is released.
    HGDIOBJ old = node->GetFont() ? SelectObject(dc, node->GetFont()) : nullptr;
    ok = GetTextExtentPoint32A(dc, label, label.GetLength(), &s) != FALSE;
    if (old) SelectObject(dc, old);
    ReleaseDC(m_window, dc);
  }
  if (!ok || s.cx < 1 || s.cy < 1) return false;
  // The margin is half the text height, rounded up, added once to each dimension: text of 80 x 13
  // gives a margin of 7 and a box of 87 x 20.
  const int m = (s.cy + 1) / 2;
  *out = SIZE{s.cx + m, s.cy + m};
  return true;
}

cLayoutNode* cGraphLayout::NewNode(iLayoutEntity* entity, HFONT* fonts) {
  auto* node = new cLayoutNode(entity, fonts, false);
  node->m_box.rect = RECT{0, 0, kLayoutBoxWidth, kLayoutBoxHeight};
  m_boxes.push_back(node);
  return node;
}

cLayoutEdge* cGraphLayout::AddEdge(cLayoutNode* parent, cLayoutNode* child) {
  if (child->m_root) AssertionFailed("Edge to the root", kLayutilModule, 81);
  auto* edge = new cLayoutEdge(parent, child);
  // Lines from the root are never drawn.
  if (!parent->m_root) m_edges.push_back(edge);
  return edge;
}

// Children of one parent share a column width that grows with the widest label so far. For labels
// 60, 100 and 80 wide the boxes start as 60, 100 and 100; Resize later widens the first to 100.
void cGraphLayout::SizeNew(cLayoutNode* node, cLayoutNode* parent) {
  SIZE s;
  if (!Measure(node, &s)) s = SIZE{kLayoutBoxWidth, kLayoutBoxHeight};
  if (parent->m_columnWidth > s.cx)
    s.cx = parent->m_columnWidth;
  else
    parent->m_columnWidth = s.cx;
  node->m_box.rect = RECT{0, 0, s.cx, s.cy};
}

// False is not only failure: LayoutChildren also answers it when the root has fewer than two
// primary children. Nodes and index survive the run, so call Clear before laying out another
// graph.
bool cGraphLayout::Run(iLayoutList* rootSource, HFONT* fonts) {
  if (!m_root) {
    m_root = new cLayoutNode(nullptr, fonts, true);
    // Empty, so it adds nothing to a union, yet its position seeds the first box: with the default
    // gap of (30,10) that box lands at (30,10).
    m_root->m_subtree = RECT{0, m_gap.y, 0, m_gap.y};
  }
  bool result = LayoutChildren(m_root, rootSource, fonts);
  for (cLayoutEdge* e : m_edges) e->UpdateLine();
  return result;
}

// Works in two passes, because the column width is final only after all children have been added.
// The answer tells whether the node has several primary children and so needs centring by Adjust.
// When GetAt fails the second pass is not reached.
bool cGraphLayout::LayoutChildren(cLayoutNode* node, iLayoutList* source, HFONT* fonts) {
  if (!node) {
    AssertionFailed("No node to lay out", kLayoutModule, 108);
    return false;
  }
  const uint32_t n = source ? source->GetCount() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    iLayoutEntity* entity = nullptr;
    if (!source->GetAt(i, &entity)) return false;
    if (!entity) {
      AssertionFailed("Empty entity holder", kLayoutModule, 129);
      continue;
    }
    const std::string name = LayName(entity);
    auto found = m_index.find(name);
    if (found != m_index.end()) {
      cLayoutNode* x = found->second;
      if (node->m_root) AssertionFailed("Secondary edge from the root", kLayoutModule, 136);
      AddEdge(node, x);
      // Moves a box that is already placed to the right of its new parent. A sibling still waiting
      // for its turn has an empty subtree, so Adjust does nothing here and the check on m_parents
      // below catches it after Place.
      if (node->m_box.rect.right + m_gap.x > x->m_box.rect.left) Adjust(x);
    } else {
      cLayoutNode* x = NewNode(entity, fonts);
      SizeNew(x, node);
      m_index.emplace(name, x);
      AddEdge(node, x);
    }
    // Returns the reference GetAt gave; a new node has taken its own.
    entity->Release();
  }
  // Children added above may be followed by more edges while their subtrees are laid out: walk
  // by index.
  for (size_t i = 0; i < node->m_children.size(); ++i) {
    cLayoutEdge* e = node->m_children[i];
    cLayoutNode* c = e->m_child;
    if (!c) {
      AssertionFailed("Edge without a child", kLayoutModule, 179);
      continue;
    }
    // A cross line does not place its child: that happens under the primary parent.
    if (!e->m_primary) {
      if (node->m_root) AssertionFailed("Secondary edge from the root", kLayoutModule, 182);
      continue;
    }
    Resize(c, node);
    Place(c);
    bool r = LayoutSubtree(c, fonts);
    if (r || c->m_parents.size() > 1) Adjust(c);
    node->m_subtree = LayUnion(node->m_subtree, c->m_subtree);
    ++node->m_primaryChildren;
  }
  return node->m_primaryChildren > 1;
}

bool cGraphLayout::LayoutSubtree(cLayoutNode* node, HFONT* fonts) {
  if (node->m_root) AssertionFailed("Subtree of the root", kLayoutModule, 88);
  if (!node->m_entity) {
    AssertionFailed("Node without an entity", kLayoutModule, 89);
    return false;
  }
  iLayoutList* list = nullptr;
  if (!node->m_entity->GetHierarchySource(&list) || !list) return false;
  bool r = LayoutChildren(node, list, fonts);
  list->Release();
  return r;
}

void cGraphLayout::Resize(cLayoutNode* node, cLayoutNode* parent) {
  if (node->m_parents.empty() || node->m_parents[0]->m_parent != parent)
    AssertionFailed("Not the primary parent", kLayoutModule, 314);
  SIZE s;
  if (!Measure(node, &s)) s = SIZE{kLayoutBoxWidth, kLayoutBoxHeight};
  s.cx = std::max(static_cast<int>(s.cx), parent->m_columnWidth);
  RECT& r = node->m_box.rect;
  r = RECT{r.left, r.top, r.left + s.cx, r.top + s.cy};
}

// The first primary child goes right of the parent's box, at the top of the parent's subtree; a
// later one goes below the whole subtree of the primary sibling before it. After a sibling subtree
// {30,10,130,30}, a gap of 10 puts the next box at (30,40).
void cGraphLayout::Place(cLayoutNode* node) {
  if (node->m_root) return;
  if (node->m_parents.empty()) {
    AssertionFailed("Node without a primary edge", kLayoutModule, 364);
    return;
  }
  cLayoutEdge* primary = node->m_parents[0];
  cLayoutNode* p = primary->m_parent;
  if (!p) {
    AssertionFailed("Primary edge without a parent", kLayoutModule, 368);
    return;
  }
  cLayoutEdge* previous = nullptr;
  for (cLayoutEdge* e : p->m_children) {
    if (e == primary) break;
    if (e->m_primary) previous = e;
  }
  RECT& box = node->m_box.rect;
  if (!previous) {
    RECT base;
    if (p->m_root) {
      base = p->m_subtree;
    } else {
      base = p->m_box.rect;
      base.top = p->m_subtree.top;
      base.bottom = p->m_subtree.bottom;
    }
    if (base.left == 0 && base.top == 0 && base.right == 0 && base.bottom == 0)
      AssertionFailed("Nothing to place beside", kLayoutModule, 394);
    LayMoveTo(box, base.right + m_gap.x, base.top);
  } else {
    // The subtree keeps the left edge the sibling had before any push by Adjust, so later siblings
    // stay in the original column.
    const RECT& s = previous->m_child->m_subtree;
    LayMoveTo(box, s.left, s.bottom + m_gap.y);
  }
  node->m_subtree = LayIsEmpty(node->m_subtree) ? box : LayUnion(node->m_subtree, box);
}

// Makes up to two moves: right, past parents on cross lines, and down, to the middle of the first
// and last primary child. Answers whether the box's centre changed; the root and boxes not yet
// placed are left alone.
bool cGraphLayout::Adjust(cLayoutNode* node) {
  if (node->m_root || LayIsEmpty(node->m_subtree)) return false;
  RECT& box = node->m_box.rect;
  const POINT orig = LayCentre(box);
  POINT cur = orig;
  bool pushed = false;
  // Stops before index 0, the primary parent, which Place has already dealt with. Every push goes
  // to a larger limit, so the order of the parents does not matter.
  for (size_t i = node->m_parents.size(); i-- > 1;) {
    cLayoutNode* p = node->m_parents[i]->m_parent;
    const int limit = p->m_box.rect.right + m_gap.x;
    if (limit > box.left) {
      OffsetRect(&box, limit - box.left, 0);
      pushed = true;
      cur = LayCentre(box);
    }
  }
  if (node->m_primaryChildren == 0 && !pushed) return false;
  if (node->m_primaryChildren > 0) {
    const cLayoutEdge* first = nullptr;
    const cLayoutEdge* last = nullptr;
    for (cLayoutEdge* e : node->m_children)
      if (e->m_primary) {
        if (!first) first = e;
        last = e;
      }
    if (!first) AssertionFailed("No first primary child", kLayoutModule, 551);
    if (!last) AssertionFailed("No last primary child", kLayoutModule, 557);
    if (first && last) {
      const POINT a = LayCentre(first->m_child->m_box.rect);
      const POINT b = LayCentre(last->m_child->m_box.rect);
      // The box never moves up here. With child centres at 20 and 80, a box centred at 20 goes to
      // 50; a box already at 60 stays.
      cur.y = std::max(static_cast<int>((a.y + b.y) / 2), static_cast<int>(orig.y));
      const POINT now = LayCentre(box);
      OffsetRect(&box, cur.x - now.x, cur.y - now.y);
    }
  }
  const bool moved = cur.x != orig.x || cur.y != orig.y;
  // The subtree rectangle always holds the node's own box: a moved box takes it along, so that
  // the walk upwards and the siblings placed below see where the box went.
  if (moved) node->m_subtree = LayUnion(node->m_subtree, box);
  // Only a push to the right makes the children move along; a purely vertical move was derived
  // from where they already are.
  if (moved && pushed && node->m_primaryChildren > 0) RelayoutChildren(node);
  if (pushed) {
    cLayoutNode* n = node;
    while (!n->m_parents.empty()) {
      cLayoutNode* p = n->m_parents[0]->m_parent;
      if (!p) {
        AssertionFailed("Primary edge without a parent", kLayoutModule, 609);
        break;
      }
      const RECT u = LayUnion(n->m_subtree, p->m_subtree);
      // Once a parent's rectangle already holds the grown subtree, nothing changes further up and
      // the walk can stop.
      if (LayEqual(u, p->m_subtree)) break;
      p->m_subtree = u;
      n = p;
    }
  }
  return moved;
}

void cGraphLayout::Relayout(cLayoutNode* node) {
  // Without this reset Place would join the new box with the area of the old position.
  node->m_subtree = RECT{0, 0, 0, 0};
  Place(node);
  RelayoutChildren(node);
  Adjust(node);
}

// Goes in stored order, since Place reads the subtree of the sibling before. Children on cross
// lines are included: Place puts them back beside their primary parent, and Adjust then pushes
// them past this node again where needed.
void cGraphLayout::RelayoutChildren(cLayoutNode* node) {
  for (size_t i = 0; i < node->m_children.size(); ++i) {
    cLayoutNode* c = node->m_children[i]->m_child;
    if (!c) {
      AssertionFailed("Edge without a child", kLayoutModule, 271);
      continue;
    }
    Relayout(c);
  }
}
