// The tree view ("SysTreeView32"): a hierarchy of labelled items that expand and collapse.
//
// Items are nodes owned by the control; an HTREEITEM is a node's number (never reused while the
// control lives), so a stale handle is simply not found. The visible rows are the roots and the
// children of expanded items in order; row r is drawn at y = (r - top) * itemHeight. A row's
// content starts at level * indent (one more indent with TVS_LINESATROOT), the expand button sits
// in the indent column left of it.
//
// Selection goes through Select (TVN_SELCHANGING may refuse, TVN_SELCHANGED follows), expansion
// through Expand (TVN_ITEMEXPANDING may refuse, TVN_ITEMEXPANDED follows). As documented for
// TVM_EXPAND, once an item was expanded (TVIS_EXPANDEDONCE) TVM_EXPAND no longer notifies; the
// mouse and keyboard always do.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pfi/cc2common.h"

namespace treeview_detail {

using pf::cc2::Notify;

// Runs between a click on the selected item's label and the start of editing: ButtonUp sets it,
// the next ButtonDown or the timer's own message stops it.
const UINT_PTR kEditTimer = 0x5456;

// Nodes are owned by TreeView::nodes; parent and kids are plain pointers, so a node has to leave
// its siblings' list before it is freed. TVIS_SELECTED and TVIS_FOCUSED in state are set only by
// Select, to match the caret.
struct Node {
  ULONG_PTR id = 0;
  std::string text;
  bool textCallback = false;
  int image = 0, selImage = 0;
  int children = -2;  // -2: from the real children, -1: I_CHILDRENCALLBACK, else as given
  LPARAM lParam = 0;
  UINT state = 0;
  Node* parent = nullptr;  // null for roots
  std::vector<Node*> kids;
};

// A null node gives a null handle, so the results of Find, Next and Insert can be passed on
// untested.
HTREEITEM H(const Node* n) { return n ? reinterpret_cast<HTREEITEM>(n->id) : nullptr; }

// Holds one control's items, scroll position and press state. Changes to the rows end in Update,
// which clamps top and repaints. A notification runs code of the parent window that may delete
// items, so Select, Expand and the label editing keep a node's id across it and look the node up
// again.
struct TreeView {
  HWND hwnd = nullptr;
  std::map<ULONG_PTR, std::unique_ptr<Node>> nodes;
  std::vector<Node*> roots;
  // Starts above zero, as a zero handle means no item.
  ULONG_PTR nextId = 0x100;
  // The selected item, or null. It must not stay on a node that is deleted or hidden by a
  // collapse, so Delete and Expand move it.
  Node* caret = nullptr;
  Node* dropHilite = nullptr;
  int indent = 19;
  int top = 0;  // first visible row shown
  int scrollX = 0;
  HIMAGELIST images = nullptr, stateImages = nullptr;
  HFONT font = nullptr;
  bool hasFocus = false;
  // Mouse.
  Node* pressNode = nullptr;
  POINT pressAt{0, 0};
  // pressPending holds from the press until the drag threshold is passed or the button is
  // released; pressNode set with pressPending clear means a drag has begun.
  bool pressRight = false, pressPending = false;
  // The item whose label may be edited once the double-click time has run out without a second
  // click.
  Node* editCandidate = nullptr;
  pf::cc2::LabelEditor editor;
  Node* editNode = nullptr;
  // Characters typed so far for the search in Char; a pause of more than 1000 ms starts it afresh.
  std::string search;
  DWORD searchTime = 0;
  bool bulk = false;  // deleting everything: no repainting per item

  DWORD style() const { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

  // Looks the handle up as a number and does not follow it as a pointer, so null or a deleted
  // item's handle simply gives null.
  Node* Find(HTREEITEM h) const {
    auto it = nodes.find(reinterpret_cast<ULONG_PTR>(h));
    return it == nodes.end() ? nullptr : it->second.get();
  }
  // A root has no parent to hold the list, so roots takes its place.
  std::vector<Node*>& Siblings(Node* n) { return n->parent ? n->parent->kids : roots; }
  const std::vector<Node*>& Siblings(const Node* n) const { return n->parent ? n->parent->kids : roots; }
  int Level(const Node* n) const {
    int l = 0;
    for (const Node* p = n->parent; p; p = p->parent) ++l;
    return l;
  }
  Node* NextSibling(const Node* n) const {
    const auto& s = Siblings(n);
    auto it = std::find(s.begin(), s.end(), n);
    return (it != s.end() && it + 1 != s.end()) ? *(it + 1) : nullptr;
  }
  Node* PrevSibling(const Node* n) const {
    const auto& s = Siblings(n);
    auto it = std::find(s.begin(), s.end(), n);
    return (it != s.end() && it != s.begin()) ? *(it - 1) : nullptr;
  }
  bool Expanded(const Node* n) const { return (n->state & TVIS_EXPANDED) != 0; }

  // ---- display information ----

  std::string Text(Node* n) const {
    // With callback text each call asks the parent window, until it answers with TVIF_DI_SETITEM,
    // which makes the text the item's own and ends the asking.
    if (!n->textCallback) return n->text;
    char buf[264] = {};
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = H(n);
    di.item.pszText = buf;
    di.item.cchTextMax = 260;
    di.item.lParam = n->lParam;
    di.item.state = n->state;
    Notify(hwnd, TVN_GETDISPINFOA, &di.hdr);
    // The parent may fill buf or point pszText at a string of its own, so the text is read through
    // pszText.
    std::string out = di.item.pszText ? di.item.pszText : "";
    if (di.item.mask & TVIF_DI_SETITEM) {
      n->text = out;
      n->textCallback = false;
    }
    return out;
  }
  int ImageOf(Node* n, bool selected) const {
    int v = selected ? n->selImage : n->image;
    if (v != I_IMAGECALLBACK) return v;
    NMTVDISPINFOA di{};
    di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
    di.item.hItem = H(n);
    di.item.lParam = n->lParam;
    di.item.state = n->state;
    Notify(hwnd, TVN_GETDISPINFOA, &di.hdr);
    int got = selected ? di.item.iSelectedImage : di.item.iImage;
    if (di.item.mask & TVIF_DI_SETITEM) (selected ? n->selImage : n->image) = got;
    return got;
  }
  // Whether the item shows an expand button (children, or the parent says so).
  bool HasChildren(Node* n) const {
    if (n->children == -2) return !n->kids.empty();
    // A count given as 1 for an item without children yet still shows a button, so the parent can
    // add them on TVN_ITEMEXPANDING. A count of 0 does not hide real children.
    if (n->children != I_CHILDRENCALLBACK) return n->children > 0 || !n->kids.empty();
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = H(n);
    di.item.lParam = n->lParam;
    Notify(hwnd, TVN_GETDISPINFOA, &di.hdr);
    if (di.item.mask & TVIF_DI_SETITEM) n->children = di.item.cChildren;
    return di.item.cChildren > 0 || !n->kids.empty();
  }

  // ---- visible rows ----

  std::vector<Node*> Rows() const {
    std::vector<Node*> out;
    // Depth first with an explicit stack; pushing in reverse makes the first item come off first.
    // With roots A and B, and A open over A1 and A2, the stack goes B A, then B A2 A1, giving A,
    // A1, A2, B. Row numbers elsewhere are indexes into this list.
    std::vector<Node*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      out.push_back(n);
      if (Expanded(n))
        for (auto it = n->kids.rbegin(); it != n->kids.rend(); ++it) stack.push_back(*it);
    }
    return out;
  }
  int RowOf(const Node* n) const {
    // Gives -1 for an item under a closed ancestor, as it has no row then.
    std::vector<Node*> rows = Rows();
    auto it = std::find(rows.begin(), rows.end(), n);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
  }
  bool Shown(const Node* n) const {
    for (const Node* p = n->parent; p; p = p->parent)
      if (!Expanded(p)) return false;
    return true;
  }

  // ---- metrics ----

  int ItemH() const {
    SIZE s = pf::cc2::ImageSize(images);
    // The row must hold the taller of text and image. The result is a divisor in VisibleCount and
    // HitTest, so it has to stay above zero.
    return std::max(pf::cc2::LineHeight(font) + 3, static_cast<int>(s.cy) + 1);
  }
  bool RootLines() const {
    // TVS_LINESATROOT alone does nothing: the extra column is kept only if there are lines or
    // buttons to put in it.
    return (style() & TVS_LINESATROOT) && (style() & (TVS_HASLINES | TVS_HASBUTTONS));
  }
  // With an indent of 19 and no sideways scroll, a root's child starts at 19, or at 38 when the
  // roots have a column of their own.
  int ContentX(const Node* n) const { return (Level(n) + (RootLines() ? 1 : 0)) * indent - scrollX; }
  int ImageW() const {
    SIZE s = pf::cc2::ImageSize(images);
    return s.cx ? s.cx + 3 : 0;
  }
  int VisibleCount() const {
    RECT c;
    GetClientRect(hwnd, &c);
    // Only rows that fit whole are counted, so the result can be 0; callers that step or clamp by
    // it use at least 1.
    return std::max(0, static_cast<int>(c.bottom / ItemH()));
  }
  RECT RowRect(int row) const {
    RECT c;
    GetClientRect(hwnd, &c);
    int y = (row - top) * ItemH();
    return RECT{0, y, c.right, y + ItemH()};
  }
  RECT LabelRect(Node* n, int row) const {
    RECT r = RowRect(row);
    int x = ContentX(n) + ImageW();
    // The 4 extra pixels leave 2 on each side of the text, which Paint draws from left + 2.
    return RECT{x, r.top, x + pf::cc2::TextWidth(font, Text(n)) + 4, r.bottom};
  }
  RECT ButtonRect(const Node* n, int row) const {
    RECT r = RowRect(row);
    // Centred in the indent column before the content: for content at 38 and an indent of 19, cx
    // is 38 - 9 = 29 and the box covers 25 to 33, nine pixels, as the right edge is exclusive.
    int cx = ContentX(n) - indent / 2, cy = (r.top + r.bottom) / 2;
    return RECT{cx - 4, cy - 4, cx + 5, cy + 5};
  }
  bool ShowsButton(Node* n) const {
    if (!(style() & TVS_HASBUTTONS)) return false;
    // Without the root column a root's button would lie left of the window's edge, so it has none.
    if (!n->parent && !RootLines()) return false;
    return HasChildren(n);
  }

  // ---- scrolling ----

  void Clamp() {
    int n = static_cast<int>(Rows().size());
    // The last page stays full: with 30 rows and 10 visible, top is at most 20; with fewer rows
    // than fit it is 0.
    top = std::max(0, std::min(top, n - std::max(1, VisibleCount())));
  }
  void Update() {
    Clamp();
    if (!(style() & TVS_NOSCROLL)) {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      // The range is inclusive, hence the - 1. With 30 rows and a page of 10 the thumb's last
      // position is 29 - 10 + 1 = 20, the same limit as in Clamp.
      si.nMax = std::max(0, static_cast<int>(Rows().size()) - 1);
      si.nPage = static_cast<UINT>(VisibleCount());
      si.nPos = top;
      pf::cc2::SetScroll(hwnd, SB_VERT, si);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  void ScrollTo(int row) {
    // Any row may be asked for, negative or past the end; Update clamps it.
    top = row;
    Update();
  }
  // Returns whether the view had to scroll, not whether the item is visible: false stands both for
  // an item already in view and for one whose ancestor did not open.
  bool EnsureVisible(Node* n, bool notify = true) {
    // Ancestors open first, outermost first.
    std::vector<Node*> chain;
    for (Node* p = n->parent; p; p = p->parent) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if (!Expanded(*it)) Expand(*it, TVE_EXPAND, notify);
    int row = RowOf(n);
    if (row < 0) return false;
    int vis = std::max(1, VisibleCount());
    bool scrolled = false;
    if (row < top) {
      top = row;
      scrolled = true;
    } else if (row >= top + vis) {
      // The item becomes the last whole row: row 14 with 10 visible gives top = 5.
      top = row - vis + 1;
      scrolled = true;
    }
    Update();
    return scrolled;
  }

  // ---- notifications ----

  static void Describe(const Node* n, TVITEMA& out) {
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    out.hItem = H(n);
    out.state = n ? n->state : 0;
    out.stateMask = 0xFFFF;
    out.lParam = n ? n->lParam : 0;
  }
  // An item passed as null leaves its half of the structure zeroed. The result is the parent
  // window's answer; for the codes sent before a change, nonzero means refusal.
  LRESULT TreeNotify(UINT code, UINT action, const Node* oldN, const Node* newN, POINT drag = POINT{0, 0}) {
    NMTREEVIEWA nm{};
    nm.action = action;
    if (oldN) Describe(oldN, nm.itemOld);
    if (newN) Describe(newN, nm.itemNew);
    nm.ptDrag = drag;
    return Notify(hwnd, code, &nm.hdr);
  }

  // ---- operations ----

  bool Select(Node* n, UINT action) {
    // Choosing the selected item again sends no selection notification but still brings it into
    // view.
    if (n == caret) {
      if (n) EnsureVisible(n);
      return TRUE;
    }
    ULONG_PTR oldId = caret ? caret->id : 0;
    ULONG_PTR newId = n ? n->id : 0;
    if (TreeNotify(TVN_SELCHANGINGA, action, caret, n)) return false;
    // The parent may have deleted either item meanwhile.
    Node* old = oldId ? Find(reinterpret_cast<HTREEITEM>(oldId)) : nullptr;
    n = newId ? Find(reinterpret_cast<HTREEITEM>(newId)) : nullptr;
    if (newId && !n) return false;
    // The flags move only after the parent window has agreed; the old item may be gone by now, so
    // it is tested first.
    if (old) old->state &= ~(TVIS_SELECTED | TVIS_FOCUSED);
    caret = n;
    if (n) {
      n->state |= TVIS_SELECTED | TVIS_FOCUSED;
      EnsureVisible(n);
    }
    // Sent when caret and state flags already agree, so a handler that asks for the selection gets
    // the new item.
    TreeNotify(TVN_SELCHANGEDA, action, old, n);
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }

  // Returns true when the item is already in the wanted state, and false when it has no children
  // to show, the parent window refuses or the item is deleted during the first notification.
  bool Expand(Node* n, UINT code, bool notify) {
    UINT action = code & TVE_ACTIONMASK;
    bool open = Expanded(n);
    if (action == TVE_TOGGLE) action = open ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
    if (action == TVE_EXPAND && open) return true;
    // TVE_COLLAPSERESET goes on even for a closed item, as its children still have to be deleted.
    if (action == TVE_COLLAPSE && !open && !(code & TVE_COLLAPSERESET)) return true;
    if (action == TVE_EXPAND && !HasChildren(n)) return false;
    // TVM_EXPAND passes notify as false, so it tells the parent window until TVIS_EXPANDEDONCE is
    // set, and again after a reset has cleared that bit.
    bool tell = notify || !(n->state & TVIS_EXPANDEDONCE);
    ULONG_PTR id = n->id;
    if (tell && TreeNotify(TVN_ITEMEXPANDINGA, action, nullptr, n)) return false;
    n = Find(reinterpret_cast<HTREEITEM>(id));
    if (!n) return false;
    if (action == TVE_EXPAND) {
      n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
      n->state &= ~TVIS_EXPANDED;
      if (code & TVE_COLLAPSERESET) {
        n->state &= ~TVIS_EXPANDEDONCE;
        // A copy, as each Delete erases its node from n->kids.
        std::vector<Node*> kids = n->kids;
        for (Node* k : kids) Delete(k);
      }
      // A selection inside the collapsed part moves to the collapsed item.
      for (Node* p = caret ? caret->parent : nullptr; p; p = p->parent)
        if (p == n) {
          Select(n, TVC_UNKNOWN);
          break;
        }
    }
    if (tell) TreeNotify(TVN_ITEMEXPANDEDA, action, nullptr, n);
    Update();
    return true;
  }

  void ExpandAll(Node* n) {
    // Expanding first lets the parent window add children on TVN_ITEMEXPANDING, and the list
    // copied below then includes them. An item without children ends the recursion.
    ULONG_PTR id = n->id;
    Expand(n, TVE_EXPAND, true);
    n = Find(reinterpret_cast<HTREEITEM>(id));
    if (!n) return;
    std::vector<Node*> kids = n->kids;
    for (Node* k : kids) ExpandAll(k);
  }

  // Returns null if the parent handle is unknown. An insert-after handle that is null, unknown or
  // under another parent does not fail but puts the item last.
  Node* Insert(const TVINSERTSTRUCTA* in) {
    if (!in) return nullptr;
    Node* parent = nullptr;
    if (in->hParent && in->hParent != TVI_ROOT) {
      parent = Find(in->hParent);
      if (!parent) return nullptr;
    }
    auto owned = std::make_unique<Node>();
    Node* n = owned.get();
    n->id = nextId++;
    n->parent = parent;
    const TVITEMA& it = in->item;
    if (it.mask & TVIF_TEXT) {
      // LPSTR_TEXTCALLBACKA is a marker value and not a readable string, so it is tested before
      // any text is copied.
      n->textCallback = it.pszText == LPSTR_TEXTCALLBACKA;
      if (!n->textCallback && it.pszText) n->text = it.pszText;
    }
    if (it.mask & TVIF_IMAGE) n->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
    if (it.mask & TVIF_PARAM) n->lParam = it.lParam;
    if (it.mask & TVIF_CHILDREN) n->children = it.cChildren;
    // A new item cannot bring its own selection, as these two bits must match the caret.
    if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~(TVIS_SELECTED | TVIS_FOCUSED);
    std::vector<Node*>& sibs = parent ? parent->kids : roots;
    size_t at = sibs.size();
    HTREEITEM after = in->hInsertAfter;
    if (after == TVI_FIRST) {
      at = 0;
    } else if (after == TVI_SORT) {
      std::string t = Text(n);
      // The search is linear, expects sorted siblings and passes equal names: a new "b" among "a",
      // "B" and "c" lands at index 2, after "B".
      at = 0;
      while (at < sibs.size() && lstrcmpiA(Text(sibs[at]).c_str(), t.c_str()) <= 0) ++at;
    } else if (after && after != TVI_LAST) {
      Node* a = Find(after);
      auto p = std::find(sibs.begin(), sibs.end(), a);
      if (p != sibs.end()) at = static_cast<size_t>(p - sibs.begin()) + 1;
    }
    sibs.insert(sibs.begin() + static_cast<std::ptrdiff_t>(at), n);
    nodes[n->id] = std::move(owned);
    if (parent || Shown(n)) Update();
    return n;
  }

  // Works from the leaves up: the children go first, each with its own TVN_DELETEITEM, then the
  // fields that may point to the node are cleared and it is unlinked and freed. Pointers to it or
  // its children are invalid afterwards.
  void Delete(Node* n) {
    if (editNode == n) editor.End(true);
    std::vector<Node*> kids = n->kids;
    for (Node* k : kids) Delete(k);
    // The caret goes to the next sibling, else the previous one, else the parent, and so climbs
    // out of a branch that is deleted whole. If the parent window refuses the change the caret is
    // dropped, since it cannot stay on a node about to be freed.
    if (caret == n) {
      Node* next = NextSibling(n);
      if (!next) next = PrevSibling(n);
      if (!next) next = n->parent;
      if (!Select(next, TVC_UNKNOWN)) {
        caret = nullptr;
      }
    }
    if (dropHilite == n) dropHilite = nullptr;
    if (pressNode == n) pressNode = nullptr;
    if (editCandidate == n) editCandidate = nullptr;
    // Sent while the node is still in the map, so its handle can still be looked up during the
    // notification.
    TreeNotify(TVN_DELETEITEMA, 0, n, nullptr);
    auto& s = Siblings(n);
    s.erase(std::remove(s.begin(), s.end(), n), s.end());
    nodes.erase(n->id);
    if (!bulk) Update();
  }
  void DeleteAll() {
    editor.End(true);
    // With no caret, Delete does not move the selection from item to item, which would send a pair
    // of selection notifications each time.
    caret = nullptr;
    bulk = true;
    std::vector<Node*> r = roots;
    for (Node* n : r) Delete(n);
    bulk = false;
    top = 0;
    Update();
  }

  bool GetItem(TVITEMA* out) {
    if (!out) return false;
    Node* n = Find(out->hItem);
    if (!n) return false;
    UINT m = out->mask;
    if (m & TVIF_TEXT) pf::cc2::CopyOut(Text(n), out->pszText, out->cchTextMax);
    if (m & TVIF_IMAGE) out->iImage = n->image;
    if (m & TVIF_SELECTEDIMAGE) out->iSelectedImage = n->selImage;
    if (m & TVIF_PARAM) out->lParam = n->lParam;
    if (m & TVIF_STATE) out->state = n->state & out->stateMask;
    // The stored -2 is turned into 0 or 1 from the real children; other values go out as they are,
    // I_CHILDRENCALLBACK included.
    if (m & TVIF_CHILDREN) out->cChildren = n->children == -2 ? (n->kids.empty() ? 0 : 1) : n->children;
    return true;
  }
  bool SetItem(const TVITEMA* in) {
    if (!in) return false;
    Node* n = Find(in->hItem);
    if (!n) return false;
    UINT m = in->mask;
    if (m & TVIF_TEXT) {
      n->textCallback = in->pszText == LPSTR_TEXTCALLBACKA;
      // A change to callback text also drops the stored string.
      n->text = (!n->textCallback && in->pszText) ? in->pszText : "";
    }
    if (m & TVIF_IMAGE) n->image = in->iImage;
    if (m & TVIF_SELECTEDIMAGE) n->selImage = in->iSelectedImage;
    if (m & TVIF_PARAM) n->lParam = in->lParam;
    if (m & TVIF_CHILDREN) n->children = in->cChildren;
    if (m & TVIF_STATE) {
      // Selection and focus belong to the caret; the rest is set as given, without notifications.
      UINT mask = in->stateMask & ~(TVIS_SELECTED | TVIS_FOCUSED);
      n->state = (n->state & ~mask) | (in->state & mask);
    }
    // Needed even for a change of state alone: TVIS_EXPANDED set here changes which rows exist.
    Update();
    return true;
  }

  // Codes that start from the control itself are answered first and work with a null n; the rest
  // need an item.
  Node* Next(Node* n, UINT code) {
    std::vector<Node*> rows;
    switch (code) {
      case TVGN_ROOT: return roots.empty() ? nullptr : roots.front();
      case TVGN_CARET: return caret;
      case TVGN_DROPHILITE: return dropHilite;
      case TVGN_FIRSTVISIBLE: {
        rows = Rows();
        // The row at top, the first on screen, whereas TVGN_LASTVISIBLE gives the last row of all,
        // on screen or not.
        return top < static_cast<int>(rows.size()) ? rows[top] : nullptr;
      }
      case TVGN_LASTVISIBLE: {
        rows = Rows();
        return rows.empty() ? nullptr : rows.back();
      }
      default: break;
    }
    if (!n) return nullptr;
    switch (code) {
      case TVGN_NEXT: return NextSibling(n);
      case TVGN_PREVIOUS: return PrevSibling(n);
      case TVGN_PARENT: return n->parent;
      case TVGN_CHILD: return n->kids.empty() ? nullptr : n->kids.front();
      case TVGN_NEXTVISIBLE:
      case TVGN_PREVIOUSVISIBLE: {
        rows = Rows();
        auto it = std::find(rows.begin(), rows.end(), n);
        if (it == rows.end()) return nullptr;
        if (code == TVGN_NEXTVISIBLE) return it + 1 == rows.end() ? nullptr : *(it + 1);
        return it == rows.begin() ? nullptr : *(it - 1);
      }
      default: return nullptr;
    }
  }

  // A null parent sorts the roots. cmp gets the items' lParam values, not their handles; without
  // cmp the texts are compared regardless of case. The stable sort leaves equal items in their
  // order.
  void SortKids(Node* parent, bool recurse, PFNTVCOMPARE cmp, LPARAM data) {
    std::vector<Node*>& kids = parent ? parent->kids : roots;
    if (cmp)
      std::stable_sort(kids.begin(), kids.end(), [&](Node* a, Node* b) { return cmp(a->lParam, b->lParam, data) < 0; });
    else
      std::stable_sort(kids.begin(), kids.end(),
                       [&](Node* a, Node* b) { return lstrcmpiA(Text(a).c_str(), Text(b).c_str()) < 0; });
    if (recurse)
      for (Node* k : kids) SortKids(k, true, cmp, data);
    Update();
  }

  // Returns 1 only when a row is hit; out is null otherwise. A point outside the client area can
  // set two flags, such as above and to the left.
  int HitTest(POINT p, UINT* flags, Node** out) const {
    RECT c;
    GetClientRect(hwnd, &c);
    UINT f = 0;
    if (p.y < 0) f |= TVHT_ABOVE;
    if (p.y >= c.bottom) f |= TVHT_BELOW;
    if (p.x < 0) f |= TVHT_TOLEFT;
    if (p.x >= c.right) f |= TVHT_TORIGHT;
    *out = nullptr;
    if (f) {
      *flags = f;
      return 0;
    }
    std::vector<Node*> rows = Rows();
    // With top 3, rows 16 high and y 40, the row is 3 + 2 = 5.
    int row = top + p.y / ItemH();
    if (row >= static_cast<int>(rows.size())) {
      *flags = TVHT_NOWHERE;
      return 0;
    }
    Node* n = rows[row];
    *out = n;
    int x = ContentX(n);
    RECT button = ButtonRect(n, row);
    RECT label = LabelRect(n, row);
    // The area that reacts is 2 pixels larger on each side than the button Paint draws. It is
    // tested before the indent, because the button lies within that.
    InflateRect(&button, 2, 2);
    if (ShowsButton(n) && PtInRect(&button, p))
      f = TVHT_ONITEMBUTTON;
    else if (p.x < x)
      f = TVHT_ONITEMINDENT;
    else if (p.x < x + ImageW())
      f = TVHT_ONITEMICON;
    else if (p.x < label.right)
      f = TVHT_ONITEMLABEL;
    else
      f = TVHT_ONITEMRIGHT;
    *flags = f;
    return 1;
  }

  // ---- label editing ----

  HWND EditLabel(Node* n) {
    // Finishes an edit in progress without cancelling it, even when n is null and no new edit
    // follows.
    if (editor.active()) editor.End(false);
    if (!n) return nullptr;
    EnsureVisible(n);
    Select(n, TVC_UNKNOWN);
    std::string current = Text(n);
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    di.item.hItem = H(n);
    di.item.pszText = current.data();
    di.item.cchTextMax = static_cast<int>(current.size()) + 1;
    di.item.lParam = n->lParam;
    di.item.state = n->state;
    ULONG_PTR id = n->id;
    if (Notify(hwnd, TVN_BEGINLABELEDITA, &di.hdr)) return nullptr;
    n = Find(reinterpret_cast<HTREEITEM>(id));
    // After the notification the item may be gone or under a closed ancestor, and then there is no
    // place for the edit field.
    int row = n ? RowOf(n) : -1;
    if (row < 0) return nullptr;
    RECT r = LabelRect(n, row);
    // An empty or short label still gets a field at least 80 pixels wide.
    r.right = std::max(r.right, r.left + 80);
    r.top -= 1;
    r.bottom += 1;
    // Set before Begin, as EndEdit takes its item from here; it is cleared again if no edit window
    // came.
    editNode = n;
    HWND e = editor.Begin(hwnd, r, current, font, [this](const char* text) { EndEdit(text); });
    if (!e) editNode = nullptr;
    return e;
  }
  void EndEdit(const char* text) {
    Node* n = editNode;
    // Cleared before the notifications, so a second call made during them finds no item and does
    // nothing.
    editNode = nullptr;
    if (!n) return;
    std::string copy = text ? text : "";
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    di.item.hItem = H(n);
    // A null text means the edit was cancelled. The parent window sees that as a null pszText, and
    // the item keeps its label.
    di.item.pszText = text ? copy.data() : nullptr;
    di.item.cchTextMax = static_cast<int>(copy.size()) + 1;
    di.item.lParam = n->lParam;
    ULONG_PTR id = n->id;
    LRESULT keep = Notify(hwnd, TVN_ENDLABELEDITA, &di.hdr);
    n = Find(reinterpret_cast<HTREEITEM>(id));
    // New text is kept only if the parent window returned nonzero.
    if (!text || !keep || !n) return;
    // The control holds no text for such an item, so the parent window is told to store it.
    if (n->textCallback) {
      NMTVDISPINFOA set{};
      set.item.mask = TVIF_HANDLE | TVIF_TEXT;
      set.item.hItem = H(n);
      set.item.pszText = copy.data();
      set.item.lParam = n->lParam;
      Notify(hwnd, TVN_SETDISPINFOA, &set.hdr);
    } else {
      n->text = copy;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
  }

  // ---- painting ----

  static void Dotted(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    // Handles only upright and level lines; for a level one y1 is not used. Setting the pixels
    // where x + y is even keeps the dots in step where segments of neighbouring rows meet.
    if (x0 == x1) {
      for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        if (((x0 + y) & 1) == 0) SetPixelV(dc, x0, y, c);
    } else {
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        if (((x + y0) & 1) == 0) SetPixelV(dc, x, y0, c);
    }
  }

  // Redraws the whole client area whatever rectangle is passed. Rows run from top to the first
  // that begins below the window, so a partly visible last row is drawn as well.
  void Paint(HDC dc, const RECT&) {
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, pf::cc2::FontOr(font));
    SetBkMode(dc, TRANSPARENT);
    std::vector<Node*> rows = Rows();
    DWORD st = style();
    COLORREF line = GetSysColor(COLOR_GRAYTEXT);
    int h = ItemH();
    for (int row = top; row < static_cast<int>(rows.size()); ++row) {
      RECT rr = RowRect(row);
      if (rr.top >= c.bottom) break;
      Node* n = rows[row];
      int x = ContentX(n);
      int mid = (rr.top + rr.bottom) / 2;
      if (st & TVS_HASLINES) {
        // This item's own branch, then the continuing branches of its ancestors.
        int lx = x - indent / 2;
        bool rootLine = n->parent || RootLines();
        if (rootLine) {
          Dotted(dc, lx, mid, x - 2, mid, line);
          // The first root has nothing above it, so its line starts at the middle; a child's
          // starts at the row's top, to meet its parent or the sibling above. It runs on down only
          // if a sibling follows.
          bool above = n->parent || PrevSibling(n);
          Dotted(dc, lx, above ? rr.top : mid, lx, NextSibling(n) ? rr.bottom : mid, line);
        }
        int ax = lx;
        for (Node* p = n->parent; p; p = p->parent) {
          // Each step outward is one column to the left. An ancestor's line passes through this
          // row only if that ancestor has a later sibling still to be reached.
          ax -= indent;
          if ((p->parent || RootLines()) && NextSibling(p)) Dotted(dc, ax, rr.top, ax, rr.bottom, line);
        }
      }
      if (ShowsButton(n)) {
        RECT b = ButtonRect(n, row);
        // The button lies over the branch lines, so its box is filled before the marks are drawn.
        FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &b, GetSysColorBrush(COLOR_GRAYTEXT));
        RECT dash{b.left + 2, mid, b.right - 2, mid + 1};
        FillRect(dc, &dash, GetSysColorBrush(COLOR_WINDOWTEXT));
        if (!Expanded(n)) {
          int cx = (b.left + b.right) / 2;
          // This upright bar turns the minus into a plus. For a box from 25 to 34 it stands at 29,
          // the middle of the dash from 27 to 32.
          RECT bar{cx, b.top + 2, cx + 1, b.bottom - 2};
          FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
      }
      bool sel = n == caret && (hasFocus || (st & TVS_SHOWSELALWAYS));
      bool hilite = n == dropHilite;
      if (images) {
        SIZE s = pf::cc2::ImageSize(images);
        int img = ImageOf(n, n == caret);
        // A negative index draws nothing, but ImageW still keeps the room, so labels stay in line.
        if (img >= 0) pf::cc2::DrawImage(images, img, dc, x, rr.top + (h - s.cy) / 2, ILD_NORMAL);
      }
      RECT label = LabelRect(n, row);
      std::string t = Text(n);
      if (sel || hilite) {
        // A selection shown without focus, through TVS_SHOWSELALWAYS, gets the button colours; a
        // drop target is highlighted with or without focus.
        bool strong = hasFocus || hilite;
        FillRect(dc, &label, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(strong ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
      } else {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      }
      RECT tr = label;
      tr.left += 2;
      DrawTextA(dc, t.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      if (n == caret && hasFocus) DrawFocusRect(dc, &label);
    }
    SelectObject(dc, oldFont);
  }

  // ---- mouse and keyboard ----

  void ButtonDown(POINT p, bool right, bool dbl) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (editor.active()) editor.End(false);
    // The second press of a double click must not leave the label edit timer from the first one
    // running.
    KillTimer(hwnd, kEditTimer);
    UINT flags = 0;
    Node* n = nullptr;
    HitTest(p, &flags, &n);
    if (dbl) {
      editCandidate = nullptr;
      if (right) {
        Notify(hwnd, NM_RDBLCLK);
        return;
      }
      // A nonzero answer to NM_DBLCLK keeps the item from toggling.
      if (!Notify(hwnd, NM_DBLCLK) && n && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)))
        Expand(n, TVE_TOGGLE, true);
      return;
    }
    pressNode = nullptr;
    pressPending = false;
    if (!n) return;
    if (!right && (flags & TVHT_ONITEMBUTTON)) {
      Expand(n, TVE_TOGGLE, true);
      return;
    }
    bool onItem = (flags & TVHT_ONITEM) || ((flags & TVHT_ONITEMRIGHT) && (style() & TVS_FULLROWSELECT));
    if (!onItem) return;
    // Read before Select moves the caret: editing can follow only from a click on the label of an
    // item that was already selected.
    bool wasCaret = n == caret;
    // The right button leaves the selection alone; the pressed item is still known to a right drag
    // through pressNode.
    if (!right) {
      ULONG_PTR id = n->id;
      Select(n, TVC_BYMOUSE);
      n = Find(reinterpret_cast<HTREEITEM>(id));
      if (!n) return;
    }
    editCandidate = (!right && wasCaret && (flags & TVHT_ONITEMLABEL) && (style() & TVS_EDITLABELS)) ? n : nullptr;
    pressNode = n;
    pressAt = p;
    pressRight = right;
    pressPending = true;
    // Capture brings the moves and the release here even when the mouse leaves the window.
    SetCapture(hwnd);
  }
  void Move(POINT p, WPARAM keys) {
    if (!pressPending || !pressNode || !(keys & (MK_LBUTTON | MK_RBUTTON))) return;
    // Both distances must stay within the limit for a still press: with a limit of 4, a move of 4
    // is ignored and one of 5 begins the drag.
    if (std::abs(static_cast<int>(p.x - pressAt.x)) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(static_cast<int>(p.y - pressAt.y)) <= GetSystemMetrics(SM_CYDRAG))
      return;
    pressPending = false;
    editCandidate = nullptr;
    // Released before the notification, so the parent window can take the capture for its own
    // drag.
    if (GetCapture() == hwnd) ReleaseCapture();
    if (style() & TVS_DISABLEDRAGDROP) return;
    // Reports the point of the press, not the one where the threshold was passed.
    TreeNotify(pressRight ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, 0, nullptr, pressNode, pressAt);
  }
  void ButtonUp(bool right) {
    bool captured = GetCapture() == hwnd;
    if (captured) ReleaseCapture();
    // Taken before both fields are reset. Move clears pressPending but leaves pressNode, so the
    // two together tell a drag from a click, and a drag sends no click.
    bool dragged = !pressPending && pressNode;
    pressPending = false;
    pressNode = nullptr;
    if (dragged) return;
    Notify(hwnd, right ? NM_RCLICK : NM_CLICK);
    // Waits out the double-click time, so that a second press can still stop the edit.
    if (!right && editCandidate) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
  }

  void KeyDown(WPARAM vk, LPARAM lp) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    kd.flags = static_cast<UINT>(HIWORD(lp));
    Notify(hwnd, TVN_KEYDOWN, &kd.hdr);
    // Built after the notification, as the parent window may change the items during it.
    std::vector<Node*> rows = Rows();
    if (rows.empty()) return;
    int row = caret ? RowOf(caret) : -1;
    // Steps past either end stop at the first or last row.
    auto go = [&](int r) {
      r = std::max(0, std::min(r, static_cast<int>(rows.size()) - 1));
      Select(rows[r], TVC_BYKEYBOARD);
    };
    switch (vk) {
      case VK_UP: go(row < 0 ? 0 : row - 1); break;
      case VK_DOWN: go(row + 1); break;
      case VK_HOME: go(0); break;
      case VK_END: go(static_cast<int>(rows.size()) - 1); break;
      // A page is one row less than fits, so the old and the new view share a row.
      case VK_PRIOR: go(row - std::max(1, VisibleCount() - 1)); break;
      case VK_NEXT: go(row + std::max(1, VisibleCount() - 1)); break;
      // Left closes an open item and otherwise goes to its parent, so repeated presses climb the
      // tree. Right mirrors this: it opens the item, then goes to its first child.
      case VK_LEFT:
        if (!caret) go(0);
        else if (Expanded(caret)) Expand(caret, TVE_COLLAPSE, true);
        else if (caret->parent) Select(caret->parent, TVC_BYKEYBOARD);
        break;
      case VK_BACK:
        if (caret && caret->parent) Select(caret->parent, TVC_BYKEYBOARD);
        break;
      case VK_RIGHT:
        if (!caret) go(0);
        else if (!Expanded(caret)) {
          if (HasChildren(caret)) Expand(caret, TVE_EXPAND, true);
        } else if (!caret->kids.empty()) {
          Select(caret->kids.front(), TVC_BYKEYBOARD);
        }
        break;
      case VK_ADD:
        if (caret) Expand(caret, TVE_EXPAND, true);
        break;
      case VK_SUBTRACT:
        if (caret) Expand(caret, TVE_COLLAPSE, true);
        break;
      case VK_MULTIPLY:
        if (caret) ExpandAll(caret);
        break;
      case VK_RETURN: Notify(hwnd, NM_RETURN); break;
      case VK_F2:
        if ((style() & TVS_EDITLABELS) && caret) EditLabel(caret);
        break;
      default: break;
    }
  }
  void Char(char ch) {
    // The numeric pad's keys are handled as keys; their characters are not searched for.
    if (ch == '+' || ch == '-' || ch == '*' || static_cast<unsigned char>(ch) < ' ') return;
    std::vector<Node*> rows = Rows();
    if (rows.empty()) return;
    DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to zero.
    if (now - searchTime > 1000) search.clear();
    searchTime = now;
    search.push_back(ch);
    // The same letter typed again, as in "aaa", steps through the items that begin with it instead
    // of looking for that whole string.
    bool repeat = search.size() > 1 && std::all_of(search.begin(), search.end(), [&](char c) {
                    return tolower(static_cast<unsigned char>(c)) == tolower(static_cast<unsigned char>(ch));
                  });
    std::string key = repeat ? std::string(1, ch) : search;
    int start = caret ? RowOf(caret) : -1;
    int n = static_cast<int>(rows.size());
    // A single letter starts after the caret, to move on; a longer key starts at the caret, so an
    // item that still matches stays selected. With 5 rows and the caret on the last, 4 + 1 wraps
    // round to row 0.
    int from = (key.size() == 1) ? start + 1 : std::max(start, 0);
    for (int k = 0; k < n; ++k) {
      int r = (from + k) % n;
      std::string t = Text(rows[r]);
      if (t.size() >= key.size() && lstrcmpiA(t.substr(0, key.size()).c_str(), key.c_str()) == 0) {
        Select(rows[r], TVC_BYKEYBOARD);
        return;
      }
    }
  }
};

// Hands messages on to TreeView, turning handles into nodes with Find first; what no case returns
// for goes to DefWindowProcA.
LRESULT HandleMessage(TreeView* tv, HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_DESTROY:
      // The window still exists at this point, so the parent window can be sent TVN_DELETEITEM for
      // the items and free what their lParam refers to.
      tv->DeleteAll();
      return 0;
    case WM_SIZE:
    // More or fewer rows may fit now, so top and the scroll bar are worked out again.
    case WM_STYLECHANGED: tv->Update(); return 0;
    case WM_SETFONT:
      tv->font = reinterpret_cast<HFONT>(wp);
      tv->Update();
      return 0;
    case WM_TIMER:
      if (wp == kEditTimer) {
        KillTimer(hwnd, kEditTimer);
        Node* n = tv->editCandidate;
        tv->editCandidate = nullptr;
        // The caret may have moved while the timer ran; editing starts only if the item is still
        // selected.
        if (n && n == tv->caret) tv->EditLabel(n);
        return 0;
      }
      break;
    case WM_VSCROLL: {
      int rows = static_cast<int>(tv->Rows().size());
      int page = std::max(1, tv->VisibleCount() - 1);
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      pf::cc2::GetScroll(hwnd, SB_VERT, &si);
      switch (LOWORD(wp)) {
        case SB_LINEUP: tv->ScrollTo(tv->top - 1); break;
        case SB_LINEDOWN: tv->ScrollTo(tv->top + 1); break;
        case SB_PAGEUP: tv->ScrollTo(tv->top - page); break;
        case SB_PAGEDOWN: tv->ScrollTo(tv->top + page); break;
        // nTrackPos, the thumb's place during the drag, is what the scroll information is fetched
        // for.
        case SB_THUMBTRACK: tv->ScrollTo(si.nTrackPos); break;
        case SB_THUMBPOSITION: tv->ScrollTo(static_cast<short>(HIWORD(wp))); break;
        case SB_TOP: tv->ScrollTo(0); break;
        // One past the last row; Update clamps it to the last full page.
        case SB_BOTTOM: tv->ScrollTo(rows); break;
        default: break;
      }
      return 0;
    }

    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(H(tv->Insert(reinterpret_cast<const TVINSERTSTRUCTA*>(lp))));
    case TVM_DELETEITEM: {
      HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
      if (!h || h == TVI_ROOT) {
        tv->DeleteAll();
        return TRUE;
      }
      Node* n = tv->Find(h);
      if (!n) return FALSE;
      tv->Delete(n);
      return TRUE;
    }
    case TVM_EXPAND: {
      Node* n = tv->Find(reinterpret_cast<HTREEITEM>(lp));
      return n ? tv->Expand(n, static_cast<UINT>(wp), false) : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      HTREEITEM h;
      // The caller passes the item's handle in the first bytes of the rectangle, so it is read
      // before the result overwrites them. memcpy is used because a RECT need not be aligned for a
      // handle.
      std::memcpy(&h, r, sizeof h);
      Node* n = tv->Find(h);
      int row = n ? tv->RowOf(n) : -1;
      // An item under a closed ancestor has no rectangle, while one merely scrolled out of view
      // gets one outside the window.
      if (row < 0) return FALSE;
      *r = wp ? tv->LabelRect(n, row) : tv->RowRect(row);
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(tv->nodes.size());
    case TVM_GETINDENT: return tv->indent;
    case TVM_SETINDENT:
      tv->indent = std::max(static_cast<int>(wp), 5);
      tv->Update();
      return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? tv->stateImages : tv->images);
    case TVM_SETIMAGELIST: {
      // Kinds other than TVSIL_STATE use the normal list. The replaced list is handed back and not
      // destroyed here.
      HIMAGELIST& slot = wp == TVSIL_STATE ? tv->stateImages : tv->images;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lp);
      tv->Update();
      return reinterpret_cast<LRESULT>(old);
    }
    // An unknown handle becomes null, which Next still accepts for codes such as TVGN_ROOT.
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(H(tv->Next(tv->Find(reinterpret_cast<HTREEITEM>(lp)), static_cast<UINT>(wp))));
    case TVM_SELECTITEM: {
      HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
      Node* n = h ? tv->Find(h) : nullptr;
      // A null handle is valid and clears the selection or the drop target; one that is not found
      // fails.
      if (h && !n) return FALSE;
      switch (wp) {
        case TVGN_CARET: return tv->Select(n, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          tv->dropHilite = n;
          InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          if (!n) return FALSE;
          tv->EnsureVisible(n);
          // EnsureVisible has opened the ancestors, so the item can have a row; near the end of
          // the list the clamp leaves it lower than the first line.
          tv->ScrollTo(tv->RowOf(n));
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_GETITEMA: return tv->GetItem(reinterpret_cast<TVITEMA*>(lp));
    case TVM_SETITEMA: return tv->SetItem(reinterpret_cast<const TVITEMA*>(lp));
    case TVM_EDITLABELA: return reinterpret_cast<LRESULT>(tv->EditLabel(tv->Find(reinterpret_cast<HTREEITEM>(lp))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(tv->editor.edit());
    case TVM_ENDEDITLABELNOW:
      if (!tv->editor.active()) return FALSE;
      tv->editor.End(wp != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT: return tv->VisibleCount();
    case TVM_HITTEST: {
      auto* ht = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!ht) return 0;
      Node* n = nullptr;
      tv->HitTest(ht->pt, &ht->flags, &n);
      ht->hItem = H(n);
      return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_SORTCHILDREN: {
      HTREEITEM h = reinterpret_cast<HTREEITEM>(lp);
      Node* n = (h && h != TVI_ROOT) ? tv->Find(h) : nullptr;
      // Without this test a stale handle would turn into null and sort the roots.
      if (h && h != TVI_ROOT && !n) return FALSE;
      tv->SortKids(n, wp != 0, nullptr, 0);
      return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
      auto* cb = reinterpret_cast<const TVSORTCB*>(lp);
      // SortKids would take a null compare function as a request to sort by text.
      if (!cb || !cb->lpfnCompare) return FALSE;
      Node* n = (cb->hParent && cb->hParent != TVI_ROOT) ? tv->Find(cb->hParent) : nullptr;
      if (cb->hParent && cb->hParent != TVI_ROOT && !n) return FALSE;
      tv->SortKids(n, wp != 0, cb->lpfnCompare, cb->lParam);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = tv->Find(reinterpret_cast<HTREEITEM>(lp));
      return n ? tv->EnsureVisible(n) : FALSE;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

// The constructor of g_registrar registers the window class during static initialisation, so no
// explicit call is needed.
struct Registrar {
  Registrar() { pf::cc2::RegisterControlClass(WC_TREEVIEWA, pf::cc2::ControlProc<TreeView>); }
} g_registrar;

}  // namespace treeview_detail
