// The list view ("SysListView32"): items with sub-items shown as large icons, small icons, a list
// or a report with a header of columns.
//
// Geometry: report rows start under the header, one row per item from the top index, columns in
// the header's order; the list view fills columns top to bottom; the icon views place items on a
// grid of positions (kept per item, set by LVM_SETITEMPOSITION, re-gridded by LVM_ARRANGE and, with
// LVS_AUTOARRANGE, after every change) and scroll by an origin in pixels.
//
// Every state change goes through ChangeState: LVN_ITEMCHANGING (an answer of TRUE refuses), the
// change, LVN_ITEMCHANGED. Texts and images given as LPSTR_TEXTCALLBACK / I_IMAGECALLBACK, and all
// of an LVS_OWNERDATA list, are asked of the parent with LVN_GETDISPINFO when needed.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pfi/cc2common.h"

namespace listview_detail {

using pf::cc2::Notify;

// ButtonUp starts this timer and the next ButtonDown stops it, so that a double click does not
// open the editor.
const UINT_PTR kEditTimer = 0x4C56;  // a click on the focused item's label starts editing after this

// Either a text held here or, with callback set, a request to ask the parent for it when it is
// needed.
struct SubItem {
  std::string text;
  bool callback = false;
};

// An item of a list that holds its own data; an LVS_OWNERDATA list keeps none of these. The texts
// start with one entry, so the label can be read without a check.
struct Item {
  std::vector<SubItem> subs{1};  // [0] is the item's label
  int image = 0;
  LPARAM lParam = 0;
  UINT state = 0;
  int indent = 0;
  POINT pos{0, 0};  // icon views: top-left of the item's cell in view coordinates
};

// The column shows the item text numbered subItem, which need not equal the column's own index.
struct Column {
  int fmt = LVCFMT_LEFT;
  int width = 60;
  std::string text;
  int subItem = 0;
};

// State of one control. Index fields use -1 for none, and Insert and Delete shift focus, anchor
// and editItem along with the items. Methods ask and tell the parent through Notify in mid-work,
// and its handler may change the list, so ChangeState, SetText, Delete and others check their
// index with Valid again afterwards.
struct ListView {
  HWND hwnd = nullptr;
  HWND header = nullptr;
  std::vector<Item> items;
  int ownerCount = 0;               // LVS_OWNERDATA: the number of items
  // Grows on demand in StoreState, so it may be shorter than ownerCount; StateOf reads a missing
  // entry as 0.
  std::vector<UINT> ownerStates;    // LVS_OWNERDATA: selection and focus by index
  std::vector<Column> columns;
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  HFONT font = nullptr;
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  UINT callbackMask = 0;
  // The focus index mirrors the LVIS_FOCUSED bit of the items and is moved by ChangeState. The
  // anchor is the fixed end of a Shift selection.
  int focus = -1, anchor = -1;
  int top = 0;        // report: first row shown; list: first column shown
  int scrollX = 0;    // report: pixels scrolled to the left
  POINT origin{0, 0};  // icon views
  int listColumnWidth = 0;  // list view: 0 until set
  bool hasFocus = false;
  // Mouse.
  int pressItem = -1;
  POINT pressAt{0, 0};
  bool pressRight = false;
  bool pressPending = false;  // a button is down on an item and no drag has begun
  int editCandidate = -1;     // label clicked on the item that already had the focus
  pf::cc2::LabelEditor editor;
  int editItem = -1;
  std::string search;  // incremental search typed so far
  DWORD searchTime = 0;
  bool inChange = false;

  DWORD style() const { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
  int view() const { return static_cast<int>(style() & LVS_TYPEMASK); }
  bool ownerData() const { return (style() & LVS_OWNERDATA) != 0; }
  int Count() const { return ownerData() ? ownerCount : static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  UINT StateOf(int i) const {
    if (!Valid(i)) return 0;
    if (ownerData()) return i < static_cast<int>(ownerStates.size()) ? ownerStates[i] : 0;
    return items[i].state;
  }
  // The index has to be valid. For owner data the vector is grown up to it with zeros.
  void StoreState(int i, UINT s) {
    if (ownerData()) {
      if (static_cast<int>(ownerStates.size()) <= i) ownerStates.resize(i + 1, 0);
      ownerStates[i] = s;
    } else {
      items[i].state = s;
    }
  }
  LPARAM ParamOf(int i) const { return (!ownerData() && Valid(i)) ? items[i].lParam : 0; }

  // ---- metrics ----

  int TextH() const { return pf::cc2::LineHeight(font); }
  SIZE ImageSize(int which) const {
    return pf::cc2::ImageSize(images[which]);
  }
  // The text with 4 pixels of room or the small image with 1, whichever is higher: a text of 13
  // and an image of 16 both give 17.
  int RowH() const { return std::max(TextH() + 4, static_cast<int>(ImageSize(LVSIL_SMALL).cy) + 1); }
  // Gives 0 when no header shows, so row arithmetic can add it without a test.
  int HeaderH() const {
    if (view() != LVS_REPORT || !header || !IsWindowVisible(header)) return 0;
    RECT r;
    GetWindowRect(header, &r);
    return r.bottom - r.top;
  }
  RECT Client() const {
    RECT c;
    GetClientRect(hwnd, &c);
    return c;
  }
  // The image width with a gap of 2, or 0 without small images, which callers use to drop the icon
  // part of a row.
  int SmallIconW() const {
    SIZE s = ImageSize(LVSIL_SMALL);
    return s.cx ? s.cx + 2 : 0;
  }
  int IconCellW() const { return std::max(GetSystemMetrics(SM_CXICONSPACING), 64); }
  int IconCellH() const {
    SIZE s = ImageSize(LVSIL_NORMAL);
    return std::max(32, static_cast<int>(s.cy)) + 6 + 2 * TextH() + 6;
  }
  // Width of a small-icon cell: the longest label plus icon and 12 pixels, held between 64 and
  // 240. It reads each label, asking the parent where needed, so the grid can change when a label
  // does.
  int SmallCellW() const {
    int w = 0;
    for (int i = 0; i < Count(); ++i) w = std::max(w, pf::cc2::TextWidth(font, Text(i, 0)));
    return std::min(std::max(w + SmallIconW() + 12, 64), 240);
  }
  // A width set through LVM_SETCOLUMNWIDTH wins; otherwise the longest label decides, with a
  // minimum of 48.
  int ListColW() const {
    if (listColumnWidth > 0) return listColumnWidth;
    int w = 0;
    for (int i = 0; i < Count(); ++i) w = std::max(w, pf::cc2::TextWidth(font, Text(i, 0)));
    return std::max(w + SmallIconW() + 12, 48);
  }
  // At least 1, since callers divide by it.
  int RowsPerListColumn() const {
    RECT c = Client();
    return std::max(1, static_cast<int>((c.bottom - c.top) / RowH()));
  }
  // Report: x of each column's left edge in client coordinates, by column index.
  std::vector<int> ColumnLefts() const {
    std::vector<int> lefts(columns.size(), 0);
    std::vector<int> order(columns.size());
    // Index order to begin with, which stands when there is no header to ask.
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    if (header && !columns.empty())
      SendMessageA(header, HDM_GETORDERARRAY, columns.size(), reinterpret_cast<LPARAM>(order.data()));
    int x = -scrollX;
    for (int c : order) {
      if (c < 0 || c >= static_cast<int>(columns.size())) continue;
      lefts[c] = x;
      x += columns[c].width;
    }
    return lefts;
  }
  int TotalColumnsW() const {
    int w = 0;
    for (const Column& c : columns) w += c.width;
    return w;
  }

  // ---- texts and images ----

  // The text of an item's sub-item, asking the parent for callback texts.
  std::string Text(int i, int sub) const {
    if (!Valid(i)) return "";
    bool cb = ownerData();
    if (!cb) {
      const Item& it = items[i];
      if (sub >= static_cast<int>(it.subs.size())) return "";
      if (!it.subs[sub].callback) return it.subs[sub].text;
      cb = true;
    }
    // The parent may fill this buffer or point pszText at a text of its own, so the result is read
    // through pszText.
    char buf[264] = {};
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.pszText = buf;
    di.item.cchTextMax = 260;
    di.item.lParam = ParamOf(i);
    Notify(hwnd, LVN_GETDISPINFOA, &di.hdr);
    std::string out = di.item.pszText ? std::string(di.item.pszText) : std::string();
    // LVIF_DI_SETITEM is the parent's leave to keep the answer: the text is stored and the
    // callback mark cleared, so later calls do not ask again. The method is const for its callers,
    // hence the cast.
    if ((di.item.mask & LVIF_DI_SETITEM) && !ownerData()) {
      auto& self = const_cast<ListView&>(*this);
      if (sub < static_cast<int>(self.items[i].subs.size())) self.items[i].subs[sub] = SubItem{out, false};
    }
    return out;
  }
  // Takes the same path as Text for the image index: a stored index is returned as it is, a
  // callback or owner-data image is asked of the parent, and -1 answers an invalid item.
  int Image(int i) const {
    if (!Valid(i)) return -1;
    if (!ownerData() && items[i].image != I_IMAGECALLBACK) return items[i].image;
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = i;
    di.item.lParam = ParamOf(i);
    Notify(hwnd, LVN_GETDISPINFOA, &di.hdr);
    if ((di.item.mask & LVIF_DI_SETITEM) && !ownerData()) const_cast<ListView&>(*this).items[i].image = di.item.iImage;
    return di.item.iImage;
  }

  // ---- geometry of items (client coordinates) ----

  RECT Bounds(int i) const {
    RECT c = Client();
    int v = view();
    if (v == LVS_REPORT) {
      int y = HeaderH() + (i - top) * RowH();
      int w = std::max(TotalColumnsW(), 0);
      return RECT{-scrollX, y, -scrollX + w, y + RowH()};
    }
    if (v == LVS_LIST) {
      int rows = RowsPerListColumn(), w = ListColW();
      // With 10 rows to a column and top at 1, item 23 is in column 23 / 10 - 1 = 1, row 3.
      int col = i / rows - top, row = i % rows;
      return RECT{col * w, row * RowH(), col * w + w, row * RowH() + RowH()};
    }
    (void)c;
    // Owner-data lists store no positions, so theirs are worked out from the index each time.
    POINT p = ownerData() ? GridPos(i) : items[i].pos;
    int w = v == LVS_ICON ? IconCellW() : SmallCellW();
    int h = v == LVS_ICON ? IconCellH() : RowH();
    return RECT{p.x - origin.x, p.y - origin.y, p.x - origin.x + w, p.y - origin.y + h};
  }
  // Where the image goes and where a click counts as on it. The icon view centres a place of at
  // least 32 by 32 in the cell. The other views put it at the left of the row, in a report at the
  // left edge of column 0, wherever the header's order puts that column.
  RECT IconRect(int i) const {
    RECT b = Bounds(i);
    if (view() == LVS_ICON) {
      SIZE s = ImageSize(LVSIL_NORMAL);
      int w = std::max(32, static_cast<int>(s.cx)), h = std::max(32, static_cast<int>(s.cy));
      int x = b.left + (b.right - b.left - w) / 2;
      return RECT{x, b.top + 2, x + w, b.top + 2 + h};
    }
    RECT r = b;
    if (view() == LVS_REPORT && !columns.empty()) r.left = ColumnLefts()[0];
    r.left += 2;
    // The gap of 2 comes off again: a 16-pixel image gives 18 - 2 = 16. Without images this is -2,
    // which the next line turns into an empty rectangle.
    r.right = r.left + SmallIconW() - 2;
    if (r.right < r.left) r.right = r.left;
    return r;
  }
  // The label's box for painting, hit tests and editing. In the icon view it is centred under the
  // icon, no wider than the cell, and two lines high once the text plus 6 exceeds the cell: in a
  // cell of 75, a text of 70 gets two lines. In a report it ends with column 0, in the other views
  // with the text.
  RECT LabelRect(int i) const {
    RECT b = Bounds(i);
    if (view() == LVS_ICON) {
      RECT icon = IconRect(i);
      int w = std::min(pf::cc2::TextWidth(font, Text(i, 0)) + 6, static_cast<int>(b.right - b.left));
      int x = b.left + (b.right - b.left - w) / 2;
      int lines = pf::cc2::TextWidth(font, Text(i, 0)) + 6 > b.right - b.left ? 2 : 1;
      return RECT{x, icon.bottom + 4, x + w, icon.bottom + 4 + lines * TextH() + 2};
    }
    RECT icon = IconRect(i);
    RECT r{icon.right + (SmallIconW() ? 2 : 0), b.top, b.right, b.bottom};
    if (view() == LVS_REPORT) {
      if (!columns.empty()) r.right = ColumnLefts()[0] + columns[0].width;
    } else {
      r.right = std::min(static_cast<int>(r.right), r.left + pf::cc2::TextWidth(font, Text(i, 0)) + 6);
    }
    return r;
  }

  // Items of icon views laid on the grid row by row (LVS_ALIGNLEFT: column by column).
  POINT GridPos(int i) const {
    RECT c = Client();
    int v = view();
    int w = v == LVS_ICON ? IconCellW() : SmallCellW();
    int h = v == LVS_ICON ? IconCellH() : RowH();
    if (style() & LVS_ALIGNLEFT) {
      int rows = std::max(1, static_cast<int>(c.bottom / h));
      return POINT{(i / rows) * w, (i % rows) * h};
    }
    // At least one column, so that a very narrow window does not divide by zero. A width of 300
    // with cells of 75 gives 4 columns, and item 5 goes to column 1 of row 1.
    int cols = std::max(1, static_cast<int>(c.right / w));
    return POINT{(i % cols) * w, (i / cols) * h};
  }
  // Overwrites positions set by hand with grid places; an owner-data list has none to write.
  void Arrange() {
    if (ownerData()) return;
    for (int i = 0; i < Count(); ++i) items[i].pos = GridPos(i);
  }
  // A free grid place for a new item of an icon view that is not auto-arranged.
  POINT FreePos() const {
    // Ends by itself, because grid places differ from each other: among n items, one of the first
    // n + 1 places has to be free.
    for (int k = 0;; ++k) {
      POINT p = GridPos(k);
      bool used = false;
      for (const Item& it : items)
        if (it.pos.x == p.x && it.pos.y == p.y) used = true;
      if (!used) return p;
    }
  }
  bool IconView() const { return view() == LVS_ICON || view() == LVS_SMALLICON; }

  // Bounds gives client coordinates, so the origin is added back and the result does not move when
  // the view scrolls. UnionRect ignores empty rectangles, so the zero start does not pull the
  // result to the corner.
  RECT ViewRect() const {
    RECT r{0, 0, 0, 0};
    for (int i = 0; i < Count(); ++i) {
      RECT b = Bounds(i);
      OffsetRect(&b, origin.x, origin.y);
      UnionRect(&r, &r, &b);
    }
    return r;
  }

  // Returns the item at a point or -1, and the part hit if flags are wanted. A point outside the
  // client area yields direction flags alone. A report finds the row by division, while the other
  // views test item by item.
  int HitTest(POINT p, UINT* flags) const {
    RECT c = Client();
    UINT f = 0;
    if (p.y < c.top) f |= LVHT_ABOVE;
    if (p.y >= c.bottom) f |= LVHT_BELOW;
    if (p.x < c.left) f |= LVHT_TOLEFT;
    if (p.x >= c.right) f |= LVHT_TORIGHT;
    if (f) {
      if (flags) *flags = f;
      return -1;
    }
    int found = -1;
    UINT where = LVHT_NOWHERE;
    auto check = [&](int i) {
      RECT icon = IconRect(i), label = LabelRect(i), b = Bounds(i);
      if (PtInRect(&icon, p) && SmallIconOrIcon()) {
        found = i;
        where = LVHT_ONITEMICON;
      } else if (PtInRect(&label, p)) {
        found = i;
        where = LVHT_ONITEMLABEL;
      } else if (view() == LVS_REPORT && PtInRect(&b, p)) {
        found = i;
        where = LVHT_ONITEMLABEL;  // a sub-item counts as the item
      }
    };
    if (view() == LVS_REPORT) {
      int y = p.y - HeaderH();
      if (y >= 0) {
        int i = top + y / RowH();
        if (Valid(i)) check(i);
      }
    } else {
      // Backwards, because Paint draws in ascending order and a later item covers an earlier one
      // where they overlap.
      for (int i = Count() - 1; i >= 0 && found < 0; --i) check(i);
    }
    if (flags) *flags = where;
    return found;
  }
  // Without small images there is no icon to hit; the icon view has its place even with no image.
  bool SmallIconOrIcon() const { return view() == LVS_ICON || SmallIconW() > 0; }

  // ---- state ----

  // The one place that changes an item's state: LVN_ITEMCHANGING may refuse it.
  bool ChangeState(int i, UINT value, UINT mask) {
    if (!Valid(i)) return false;
    UINT old = StateOf(i);
    // Bits outside the mask keep their value: a focused and selected item given value 0 with mask
    // LVIS_SELECTED stays focused. When nothing changes, the parent is not told.
    UINT next = (old & ~mask) | (value & mask);
    if (next == old) return true;
    // A single-selection list clears the other selected item through this same method, so the
    // parent hears of that too. The nested call takes a bit away and does not come into this
    // branch, which ends the recursion.
    if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (style() & LVS_SINGLESEL)) {
      for (int k = 0; k < Count(); ++k)
        if (k != i && (StateOf(k) & LVIS_SELECTED)) ChangeState(k, 0, LVIS_SELECTED);
    }
    // One item holds the focus: the former holder gives up its bit first, and the new index is
    // stored further down.
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && focus >= 0 && focus != i && Valid(focus))
      ChangeState(focus, 0, LVIS_FOCUSED);
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uOldState = old;
    nm.uNewState = next;
    nm.uChanged = LVIF_STATE;
    nm.lParam = ParamOf(i);
    if (Notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
    // The parent's handler may have deleted items.
    if (!Valid(i)) return false;
    StoreState(i, next);
    if (next & LVIS_FOCUSED) focus = i;
    else if (focus == i) focus = -1;
    // Filled in again, because the handler got the structure by address and could have altered it.
    nm.iItem = i;
    nm.uOldState = old;
    nm.uNewState = next;
    nm.uChanged = LVIF_STATE;
    Notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    InvalidateItem(i);
    return true;
  }
  // Clears the others before selecting the item, and moves the focus with the selection. An
  // invalid index just clears the selection.
  void SelectOnly(int i) {
    for (int k = 0; k < Count(); ++k)
      if (k != i && (StateOf(k) & LVIS_SELECTED)) ChangeState(k, 0, LVIS_SELECTED);
    if (Valid(i)) ChangeState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Takes the two ends in either order. Items outside lose their selection unless keepOthers is
  // set, and items already in the wanted state are skipped, so they cause no notifications.
  void SelectRange(int from, int to, bool keepOthers) {
    int lo = std::min(from, to), hi = std::max(from, to);
    for (int k = 0; k < Count(); ++k) {
      bool in = k >= lo && k <= hi;
      if (in && !(StateOf(k) & LVIS_SELECTED))
        ChangeState(k, LVIS_SELECTED, LVIS_SELECTED);
      else if (!in && !keepOthers && (StateOf(k) & LVIS_SELECTED))
        ChangeState(k, 0, LVIS_SELECTED);
    }
  }
  int SelectedCount() const {
    int n = 0;
    for (int k = 0; k < Count(); ++k) n += (StateOf(k) & LVIS_SELECTED) != 0;
    return n;
  }

  // ---- invalidation, scrolling ----

  void InvalidateItem(int i) {
    if (!Valid(i)) return;
    RECT b = Bounds(i);
    if (view() == LVS_ICON) UnionRect(&b, &b, &static_cast<const RECT&>(LabelRect(i)));
    InflateRect(&b, 1, 1);
    InvalidateRect(hwnd, &b, TRUE);
  }
  // To be called after changes to items, columns, font or size. The order matters: positions
  // first, then the scroll limits that follow from them, then the bars that show both.
  void Changed() {
    if (IconView() && (style() & LVS_AUTOARRANGE)) Arrange();
    ClampScroll();
    UpdateScrollBars();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  int VisibleRows() const {
    RECT c = Client();
    return std::max(0, static_cast<int>((c.bottom - HeaderH()) / RowH()));
  }
  // Rounds up: 23 items at 10 rows make (23 + 9) / 10 = 3 columns.
  int ListColumns() const { return (Count() + RowsPerListColumn() - 1) / RowsPerListColumn(); }
  int VisibleListColumns() const {
    RECT c = Client();
    return std::max(1, static_cast<int>(c.right / ListColW()));
  }
  void ClampScroll() {
    RECT c = Client();
    int v = view();
    if (v == LVS_REPORT) {
      // With 30 items and 10 visible rows the last top index is 20; with fewer items than rows the
      // difference is negative and becomes 0.
      top = std::max(0, std::min(top, Count() - std::max(1, VisibleRows())));
      scrollX = std::max(0, std::min(scrollX, TotalColumnsW() - static_cast<int>(c.right)));
    } else if (v == LVS_LIST) {
      top = std::max(0, std::min(top, ListColumns() - VisibleListColumns()));
    } else {
      RECT vr = ViewRect();
      // Never past the items, and never left of or above both the items and the view's start.
      int lowX = std::min(0, static_cast<int>(vr.left)), lowY = std::min(0, static_cast<int>(vr.top));
      int highX = std::max(lowX, static_cast<int>(vr.right - c.right));
      int highY = std::max(lowY, static_cast<int>(vr.bottom - c.bottom));
      origin.x = std::max(lowX, std::min(static_cast<int>(origin.x), highX));
      origin.y = std::max(lowY, std::min(static_cast<int>(origin.y), highY));
    }
    top = std::max(0, top);
  }
  void SetBar(int bar, int min, int max, int page, int pos) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = min;
    si.nMax = max;
    si.nPage = static_cast<UINT>(std::max(page, 0));
    si.nPos = pos;
    pf::cc2::SetScroll(hwnd, bar, si);
  }
  void UpdateScrollBars() {
    if (style() & LVS_NOSCROLL) return;
    RECT c = Client();
    int v = view();
    if (v == LVS_REPORT) {
      // This bar counts rows, not pixels. Windows lets a thumb reach nMax - nPage + 1, so 30 items
      // with 10 in sight end at 29 - 10 + 1 = 20, the same limit as in ClampScroll.
      SetBar(SB_VERT, 0, std::max(Count() - 1, 0), VisibleRows(), top);
      SetBar(SB_HORZ, 0, std::max(TotalColumnsW() - 1, 0), c.right, scrollX);
    } else if (v == LVS_LIST) {
      SetBar(SB_VERT, 0, 0, 0, 0);
      SetBar(SB_HORZ, 0, std::max(ListColumns() - 1, 0), VisibleListColumns(), top);
    } else {
      RECT vr = ViewRect();
      // The range starts below zero when items were placed above or left of the view's start, so
      // that they can be scrolled to.
      SetBar(SB_VERT, std::min(0, static_cast<int>(vr.top)), std::max(static_cast<int>(vr.bottom) - 1, 0), c.bottom,
             origin.y);
      SetBar(SB_HORZ, std::min(0, static_cast<int>(vr.left)), std::max(static_cast<int>(vr.right) - 1, 0), c.right,
             origin.x);
    }
    if (header && v == LVS_REPORT) PlaceHeader();
  }
  void PlaceHeader() {
    RECT c = Client();
    // The header's area starts scrollX to the left and reaches at least to the window's edge, so
    // that its items stay over their columns when the rows scroll sideways.
    RECT area{-scrollX, 0, std::max(c.right, static_cast<LONG>(TotalColumnsW() - scrollX)), c.bottom};
    area.right = std::max(area.right, c.right);
    WINDOWPOS wp{};
    HDLAYOUT l{&area, &wp};
    SendMessageA(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&l));
    bool show = view() == LVS_REPORT && !(style() & LVS_NOCOLUMNHEADER);
    SetWindowPos(header, nullptr, wp.x, wp.y, wp.cx + scrollX, wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  // Scrolls by pixels (report: dy in rows of pixels; list: dx in columns of pixels).
  void ScrollBy(int dx, int dy) {
    int v = view();
    if (v == LVS_REPORT) {
      // Rows are scrolled whole, and part of a row counts as one in the direction of travel: with
      // rows of 17, a dy of 20 moves 2 rows down and a dy of -5 moves 1 up.
      top += dy / RowH() + (dy % RowH() ? (dy > 0 ? 1 : -1) : 0);
      scrollX += dx;
    } else if (v == LVS_LIST) {
      int w = ListColW();
      top += dx / w + (dx % w ? (dx > 0 ? 1 : -1) : 0);
    } else {
      origin.x += dx;
      origin.y += dy;
    }
    ClampScroll();
    UpdateScrollBars();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Scrolls no further than needed to show the item. The partial flag matters in the icon views
  // alone, where an item that shows in part is then left as it is.
  bool EnsureVisible(int i, bool partial) {
    if (!Valid(i)) return false;
    RECT c = Client();
    int v = view();
    if (v == LVS_REPORT) {
      // With top 0 and 10 rows, item 12 sets top to 12 - 10 + 1 = 3, which puts it in the last
      // row.
      int rows = std::max(1, VisibleRows());
      if (i < top) top = i;
      else if (i >= top + rows) top = i - rows + 1;
    } else if (v == LVS_LIST) {
      int col = i / RowsPerListColumn(), cols = VisibleListColumns();
      if (col < top) top = col;
      else if (col >= top + cols) top = col - cols + 1;
    } else {
      RECT b = Bounds(i);
      bool inside = partial ? (b.right > 0 && b.left < c.right && b.bottom > 0 && b.top < c.bottom)
                            : (b.left >= 0 && b.right <= c.right && b.top >= 0 && b.bottom <= c.bottom);
      if (!inside) {
        if (b.left < 0) origin.x += b.left;
        else if (b.right > c.right) origin.x += b.right - c.right;
        if (b.top < 0) origin.y += b.top;
        else if (b.bottom > c.bottom) origin.y += b.bottom - c.bottom;
      }
    }
    ClampScroll();
    UpdateScrollBars();
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }
  void OnScroll(int bar, WPARAM wp) {
    int code = LOWORD(wp);
    int v = view();
    RECT c = Client();
    // Amounts are in pixels for each view, since ScrollBy turns them back into rows or columns.
    int line = v == LVS_REPORT ? RowH() : (v == LVS_LIST ? ListColW() : 16);
    // One line less than the visible part, so that a page scroll keeps a line in sight.
    int page = (bar == SB_VERT) ? std::max(line, static_cast<int>(c.bottom - HeaderH()) - line)
                                : std::max(line, static_cast<int>(c.right) - line);
    int delta = 0;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    pf::cc2::GetScroll(hwnd, bar, &si);
    // The horizontal codes have the same values as the vertical ones (SB_LINELEFT equals
    // SB_LINEUP), so one switch serves both bars.
    switch (code) {
      case SB_LINEUP: delta = -line; break;
      case SB_LINEDOWN: delta = line; break;
      case SB_PAGEUP: delta = -page; break;
      case SB_PAGEDOWN: delta = page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        // While tracking, the 32-bit position comes from the scroll bar; the message itself has 16
        // bits for it.
        int pos = code == SB_THUMBTRACK ? si.nTrackPos : static_cast<short>(HIWORD(wp));
        int units = pos - si.nPos;
        bool byItem = (v == LVS_REPORT && bar == SB_VERT) || (v == LVS_LIST && bar == SB_HORZ);
        // Where the bar counts rows or columns, its units become pixels: 3 rows of 17 are 51,
        // which ScrollBy divides back into 3.
        delta = byItem ? units * line : units;
        break;
      }
      case SB_TOP: delta = -1000000; break;
      case SB_BOTTOM: delta = 1000000; break;
      default: return;
    }
    // The list view fills columns sideways, so vertical scrolling does not apply to it.
    if (bar == SB_VERT && v != LVS_LIST) ScrollBy(0, delta);
    else if (bar == SB_HORZ) ScrollBy(delta, 0);
  }

  // ---- items ----

  int Insert(const LVITEMA* in) {
    // Whole items are inserted here and sub-items are set afterwards. An owner-data list stores no
    // items; its number comes from LVM_SETITEMCOUNT.
    if (!in || in->iSubItem != 0 || ownerData()) return -1;
    Item it;
    if (in->mask & LVIF_TEXT) {
      it.subs[0].callback = in->pszText == LPSTR_TEXTCALLBACKA;
      if (!it.subs[0].callback && in->pszText) it.subs[0].text = in->pszText;
    }
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
    if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
    it.subs.resize(std::max<size_t>(1, columns.size()));
    int at = std::max(0, std::min(in->iItem, Count()));
    DWORD s = style();
    // A sorted list ignores the index asked for and takes the place before the first label that
    // sorts after the new one, so equal labels stay in the order they came. A callback label is
    // compared as empty text.
    if (s & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
      std::string t = it.subs[0].callback ? std::string() : it.subs[0].text;
      at = 0;
      while (at < Count()) {
        int cmp = lstrcmpiA(t.c_str(), Text(at, 0).c_str());
        if ((s & LVS_SORTASCENDING) ? cmp < 0 : cmp > 0) break;
        ++at;
      }
    }
    if (IconView()) it.pos = FreePos();
    items.insert(items.begin() + at, it);
    // These indices name items, so they move up with them: after an insertion at 2 or 3, a focus
    // of 3 becomes 4.
    if (focus >= at) ++focus;
    if (anchor >= at) ++anchor;
    if (editItem >= at) ++editItem;
    NMLISTVIEW nm{};
    nm.iItem = at;
    nm.lParam = it.lParam;
    Notify(hwnd, LVN_INSERTITEM, &nm.hdr);
    // Done once the item is in place, so that ChangeState and its notifications name an existing
    // item.
    if ((in->mask & LVIF_STATE) && (in->stateMask & in->state)) ChangeState(at, in->state, in->stateMask);
    Changed();
    return at;
  }

  // Tells the parent before the removal, while the item's lParam can still be read, and ends an
  // open label edit on the item before that. Indices above the removed one then move down.
  bool Delete(int i) {
    if (!Valid(i)) return false;
    if (editItem == i) editor.End(true);
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.lParam = ParamOf(i);
    Notify(hwnd, LVN_DELETEITEM, &nm.hdr);
    if (!Valid(i)) return false;
    if (ownerData()) {
      if (i < static_cast<int>(ownerStates.size())) ownerStates.erase(ownerStates.begin() + i);
      --ownerCount;
    } else {
      items.erase(items.begin() + i);
    }
    if (focus == i) focus = -1;
    else if (focus > i) --focus;
    if (anchor == i) anchor = -1;
    else if (anchor > i) --anchor;
    if (editItem > i) --editItem;
    Changed();
    return true;
  }

  bool DeleteAll() {
    editor.End(true);
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // An answer of TRUE means that the parent wants no LVN_DELETEITEM for the single items.
    bool quiet = Notify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (!quiet && !ownerData()) {
      for (int i = 0; i < Count(); ++i) {
        NMLISTVIEW d{};
        d.iItem = i;
        d.lParam = items[i].lParam;
        Notify(hwnd, LVN_DELETEITEM, &d.hdr);
      }
    }
    // Both kinds of storage are emptied, so the count is 0 whichever style is set when Changed
    // measures the list.
    items.clear();
    ownerCount = 0;
    ownerStates.clear();
    focus = anchor = -1;
    top = 0;
    origin = POINT{0, 0};
    Changed();
    return true;
  }

  // Fills in the fields named by the caller's mask. Sub-item 0 is valid even without columns,
  // since the label does not depend on one.
  bool GetItem(LVITEMA* out) {
    if (!out || !Valid(out->iItem)) return false;
    int i = out->iItem, sub = out->iSubItem;
    if (sub < 0 || (sub > 0 && sub >= static_cast<int>(std::max<size_t>(1, columns.size())))) return false;
    if (out->mask & LVIF_TEXT) pf::cc2::CopyOut(Text(i, sub), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE) out->iImage = sub == 0 ? Image(i) : 0;
    if (out->mask & LVIF_PARAM) out->lParam = ParamOf(i);
    if (out->mask & LVIF_STATE) out->state = StateOf(i) & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = ownerData() ? 0 : items[i].indent;
    return true;
  }

  // Sets a text, or with LPSTR_TEXTCALLBACK the request to ask for it; sub-items past 0 need a
  // column. An unchanged text succeeds without notifications, and the label is the one text whose
  // change is announced.
  bool SetText(int i, int sub, LPCSTR text) {
    if (ownerData() || !Valid(i) || sub < 0) return false;
    if (sub > 0 && sub >= static_cast<int>(columns.size())) return false;
    Item& it = items[i];
    if (static_cast<int>(it.subs.size()) <= sub) it.subs.resize(sub + 1);
    SubItem next{(text && text != LPSTR_TEXTCALLBACKA) ? text : "", text == LPSTR_TEXTCALLBACKA};
    if (next.text == it.subs[sub].text && next.callback == it.subs[sub].callback) return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.iSubItem = sub;
    nm.uChanged = LVIF_TEXT;
    nm.lParam = it.lParam;
    if (sub == 0 && Notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
    if (!Valid(i)) return false;
    // Looked up anew and not through the reference above, which would dangle if the handler had
    // inserted or deleted items.
    items[i].subs[sub] = next;
    if (sub == 0) Notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    InvalidateItem(i);
    return true;
  }

  // Image, lParam and indent change together under one LVN_ITEMCHANGING, and a refusal there ends
  // the call. Text and state then go by their own methods, and a refused text still lets the state
  // change; the result is false if one of them failed. Sub-items take text alone.
  bool SetItem(const LVITEMA* in) {
    if (!in || !Valid(in->iItem)) return false;
    int i = in->iItem;
    if (in->iSubItem != 0) return (in->mask & LVIF_TEXT) ? SetText(i, in->iSubItem, in->pszText) : false;
    bool ok = true;
    if (!ownerData()) {
      UINT changed = in->mask & (LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
      if (changed) {
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.uChanged = changed;
        nm.lParam = items[i].lParam;
        if (Notify(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
        if (!Valid(i)) return false;
        if (in->mask & LVIF_IMAGE) items[i].image = in->iImage;
        if (in->mask & LVIF_PARAM) items[i].lParam = in->lParam;
        if (in->mask & LVIF_INDENT) items[i].indent = in->iIndent;
        nm.lParam = items[i].lParam;
        Notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
      }
      if (in->mask & LVIF_TEXT) ok = SetText(i, 0, in->pszText) && ok;
    }
    if (in->mask & LVIF_STATE) ok = ChangeState(i, in->state, in->stateMask) && ok;
    InvalidateItem(i);
    return ok;
  }

  // Without a direction it goes up from start + 1, so a start of -1 covers the whole list. With
  // one it takes the nearest matching item exactly in line: the same left edge for above and
  // below, the same top for left and right. In a grid of 4 columns, the item below 5 is 9.
  int NextItem(int start, UINT flags) const {
    UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int k) {
      UINT s = StateOf(k);
      if ((want & LVNI_SELECTED) && !(s & LVIS_SELECTED)) return false;
      if ((want & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) return false;
      if ((want & LVNI_CUT) && !(s & LVIS_CUT)) return false;
      if ((want & LVNI_DROPHILITED) && !(s & LVIS_DROPHILITED)) return false;
      return true;
    };
    UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    if (!dir) {
      for (int k = start + 1; k < Count(); ++k)
        if (matches(k)) return k;
      return -1;
    }
    if (!Valid(start)) return -1;
    // The nearest matching item in the direction, by the items' places.
    RECT from = Bounds(start);
    int best = -1;
    long bestDist = 0;
    for (int k = 0; k < Count(); ++k) {
      if (k == start || !matches(k)) continue;
      RECT b = Bounds(k);
      long dx = b.left - from.left, dy = b.top - from.top;
      bool ok = (dir == LVNI_ABOVE && dy < 0 && b.left == from.left) || (dir == LVNI_BELOW && dy > 0 && b.left == from.left) ||
                (dir == LVNI_TOLEFT && dx < 0 && b.top == from.top) || (dir == LVNI_TORIGHT && dx > 0 && b.top == from.top);
      if (!ok) continue;
      long dist = std::abs(dx) + std::abs(dy);
      if (best < 0 || dist < bestDist) {
        best = k;
        bestDist = dist;
      }
    }
    return best;
  }

  // Searches from the item after the start; with LVFI_WRAP it goes on from 0 and the start item
  // comes last. With 5 items and start 2 the order is 3, 4, 0, 1, 2. LVFI_PARAM takes precedence
  // over a string, and strings are compared without regard to case.
  int Find(int start, const LVFINDINFOA* fi) const {
    if (!fi) return -1;
    int n = Count();
    if (n == 0) return -1;
    int first = start + 1;
    if (first >= n) {
      if (!(fi->flags & LVFI_WRAP)) return -1;
      first = 0;
    }
    int visited = 0;
    for (int k = first; visited < n; ++visited) {
      bool hit = false;
      if (fi->flags & LVFI_PARAM) {
        hit = ParamOf(k) == fi->lParam;
      } else if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz) {
        std::string t = Text(k, 0);
        if (fi->flags & LVFI_PARTIAL) {
          size_t len = strlen(fi->psz);
          hit = t.size() >= len && lstrcmpiA(t.substr(0, len).c_str(), fi->psz) == 0;
        } else {
          hit = lstrcmpiA(t.c_str(), fi->psz) == 0;
        }
      }
      if (hit) return k;
      if (++k >= n) {
        if (!(fi->flags & LVFI_WRAP)) break;
        k = 0;
      }
      if (k == first) break;
    }
    return -1;
  }

  // Sorts by the parent's comparison of the lParams. Indices are sorted, not the items, so the
  // list keeps its old order while the callback runs; the new order is then built and swapped in.
  // Items that compare as equal keep their order.
  bool Sort(PFNLVCOMPARE cmp, LPARAM data) {
    if (!cmp || ownerData()) return false;
    editor.End(true);
    int focusParamIndex = focus;
    // Keep track of the focused and anchor items across the sort through their positions.
    std::vector<int> idx(items.size());
    for (size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int>(k);
    std::stable_sort(idx.begin(), idx.end(),
                     [&](int a, int b) { return cmp(items[a].lParam, items[b].lParam, data) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    int nf = -1, na = -1;
    for (size_t k = 0; k < idx.size(); ++k) {
      sorted.push_back(items[idx[k]]);
      if (idx[k] == focusParamIndex) nf = static_cast<int>(k);
      if (idx[k] == anchor) na = static_cast<int>(k);
    }
    items.swap(sorted);
    focus = nf;
    anchor = na;
    // Icon positions travel with the items, so without a new grid the sorted order would not show.
    if (IconView()) Arrange();
    Changed();
    return true;
  }

  // ---- columns ----

  void SyncHeaderItem(int c, bool insert) {
    if (!header) return;
    HDITEMA hi{};
    hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    hi.pszText = const_cast<char*>(columns[c].text.c_str());
    hi.cxy = columns[c].width;
    int j = columns[c].fmt & LVCFMT_JUSTIFYMASK;
    hi.fmt = HDF_STRING | (j == LVCFMT_RIGHT ? HDF_RIGHT : j == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
    // The header may report this change back while the message is being sent; the flag makes
    // HandleMessage pass over it, as the column is already up to date.
    syncing = true;
    SendMessageA(header, insert ? HDM_INSERTITEMA : HDM_SETITEMA, c, reinterpret_cast<LPARAM>(&hi));
    syncing = false;
  }
  bool syncing = false;

  // Adds the column to the stored columns, then to the items' texts, then to the header, since
  // SyncHeaderItem reads the stored column. An index past the end appends; a negative one is
  // refused.
  int InsertColumn(int at, const LVCOLUMNA* in) {
    if (!in || at < 0) return -1;
    at = std::min(at, static_cast<int>(columns.size()));
    Column c;
    if (in->mask & LVCF_FMT) c.fmt = in->fmt;
    if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
    if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
    c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : at;
    if (at == 0 && !columns.empty()) {
      // The first column is always left-aligned and shows the labels.
      c.fmt &= ~LVCFMT_JUSTIFYMASK;
    }
    columns.insert(columns.begin() + at, c);
    if (at > 0) {
      // Sub-item texts follow the columns.
      for (Item& it : items) {
        // An item may have fewer texts than there are columns, so it is filled up first, or the
        // new text would land too early.
        if (static_cast<int>(it.subs.size()) < at) it.subs.resize(at);
        it.subs.insert(it.subs.begin() + std::min<size_t>(at, it.subs.size()), SubItem{});
      }
    } else {
      for (Item& it : items) it.subs.resize(std::max(it.subs.size(), columns.size()));
    }
    SyncHeaderItem(at, true);
    Changed();
    return at;
  }
  // Deleting column 0 leaves the items' labels in place; for a later column the text at that
  // position goes too.
  bool DeleteColumn(int at) {
    if (at < 0 || at >= static_cast<int>(columns.size())) return false;
    columns.erase(columns.begin() + at);
    if (at > 0)
      for (Item& it : items)
        if (at < static_cast<int>(it.subs.size())) it.subs.erase(it.subs.begin() + at);
    if (header) {
      syncing = true;
      SendMessageA(header, HDM_DELETEITEM, at, 0);
      syncing = false;
    }
    Changed();
    return true;
  }
  bool GetColumn(int at, LVCOLUMNA* out) const {
    if (!out || at < 0 || at >= static_cast<int>(columns.size())) return false;
    const Column& c = columns[at];
    if (out->mask & LVCF_FMT) out->fmt = c.fmt;
    if (out->mask & LVCF_WIDTH) out->cx = c.width;
    if (out->mask & LVCF_TEXT) pf::cc2::CopyOut(c.text, out->pszText, out->cchTextMax);
    if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
    return true;
  }
  bool SetColumn(int at, const LVCOLUMNA* in) {
    if (!in || at < 0 || at >= static_cast<int>(columns.size())) return false;
    Column& c = columns[at];
    // Column 0 loses its justification bits, which leaves it left-aligned.
    if (in->mask & LVCF_FMT) c.fmt = at == 0 ? (in->fmt & ~LVCFMT_JUSTIFYMASK) : in->fmt;
    if (in->mask & LVCF_WIDTH) c.width = std::max(0, in->cx);
    if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
    if (in->mask & LVCF_SUBITEM) c.subItem = in->iSubItem;
    SyncHeaderItem(at, false);
    Changed();
    return true;
  }
  // The widest text plus 12 and, for column 0, room for the icon: a text of 50 with 16-pixel
  // images gives 50 + 12 + 18 + 2 = 82. With useHeader the caption plus 14 counts as well.
  int AutoWidth(int at, bool useHeader) const {
    int w = 0;
    int sub = columns[at].subItem;
    for (int i = 0; i < Count(); ++i) w = std::max(w, pf::cc2::TextWidth(font, Text(i, sub)));
    w += 12;
    if (at == 0) w += SmallIconW() + 2;
    if (useHeader) w = std::max(w, pf::cc2::TextWidth(font, columns[at].text) + 14);
    return w;
  }
  // The list view has one width for its columns, which must be positive. A report works out the
  // two LVSCW codes from the texts and turns other negative widths into 0.
  bool SetColumnWidth(int at, int cx) {
    if (view() == LVS_LIST) {
      if (at != 0 || cx <= 0) return false;
      listColumnWidth = cx;
      Changed();
      return true;
    }
    if (view() != LVS_REPORT || at < 0 || at >= static_cast<int>(columns.size())) return false;
    if (cx == LVSCW_AUTOSIZE) cx = AutoWidth(at, false);
    else if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      // The last column takes what is left of the window unless its texts need more: in a width of
      // 300 with columns of 100, 80 and 60, that is 300 - (240 - 60) = 120.
      if (at == static_cast<int>(columns.size()) - 1) {
        RECT c = Client();
        int rest = c.right - (TotalColumnsW() - columns[at].width);
        cx = std::max(AutoWidth(at, true), rest);
      } else {
        cx = AutoWidth(at, true);
      }
    }
    columns[at].width = std::max(0, cx);
    SyncHeaderItem(at, false);
    Changed();
    return true;
  }

  // Created hidden and without a size; PlaceHeader gives it both place and visibility. It exists
  // in the other views too, so columns can be kept there before a change to the report.
  void MakeHeader() {
    if (header) return;
    header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, hwnd, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongA(hwnd, GWL_HINSTANCE)), nullptr);
    if (header) SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (style() & LVS_NOSORTHEADER) SetWindowLongA(header, GWL_STYLE, GetWindowLongA(header, GWL_STYLE) & ~HDS_BUTTONS);
  }

  // ---- label editing ----

  HWND EditLabel(int i) {
    if (editor.active()) editor.End(false);
    if (!Valid(i)) return nullptr;
    // Scrolled into view before LabelRect is read, since the edit box is placed in client
    // coordinates.
    EnsureVisible(i, false);
    NMLVDISPINFOA di{};
    std::string current = Text(i, 0);
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = i;
    di.item.pszText = current.data();
    di.item.cchTextMax = static_cast<int>(current.size()) + 1;
    di.item.lParam = ParamOf(i);
    di.item.state = StateOf(i);
    // TRUE from the parent refuses the edit.
    if (Notify(hwnd, LVN_BEGINLABELEDITA, &di.hdr)) return nullptr;
    if (!Valid(i)) return nullptr;
    RECT r = LabelRect(i);
    // At least 80 wide, so that a short label leaves room to type. The height is set anew for one
    // line, as the icon view's label may have two.
    r.right = std::max(r.right, r.left + 80);
    if (view() == LVS_ICON) r.bottom = r.top + TextH() + 6;
    else r.bottom = r.top + std::max(RowH(), TextH() + 4);
    // Set before the editor starts, as EndEdit finds its item through it; taken back if no edit
    // window was made.
    editItem = i;
    HWND e = editor.Begin(hwnd, r, current, font, [this](const char* text) { EndEdit(text); });
    if (!e) editItem = -1;
    return e;
  }
  // Receives the editor's text, or null when there is none to take. The item index is cleared
  // first, so a handler that starts another edit does not have it wiped afterwards. The label
  // changes just when there is a text and the parent's answer is not zero.
  void EndEdit(const char* text) {
    int i = editItem;
    editItem = -1;
    if (!Valid(i)) return;
    std::string copy = text ? text : "";
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM;
    di.item.iItem = i;
    di.item.pszText = text ? copy.data() : nullptr;
    di.item.cchTextMax = static_cast<int>(copy.size()) + 1;
    di.item.lParam = ParamOf(i);
    LRESULT keep = Notify(hwnd, LVN_ENDLABELEDITA, &di.hdr);
    if (!text || !keep || !Valid(i)) return;
    // This label is not held here, so the parent is asked to store it; a label held here goes
    // through SetText with its own notifications.
    if (ownerData() || items[i].subs[0].callback) {
      NMLVDISPINFOA set{};
      set.item.mask = LVIF_TEXT;
      set.item.iItem = i;
      set.item.pszText = copy.data();
      set.item.lParam = ParamOf(i);
      Notify(hwnd, LVN_SETDISPINFOA, &set.hdr);
      InvalidateItem(i);
    } else {
      SetText(i, 0, copy.c_str());
    }
  }

  // ---- painting ----

  COLORREF BkColor() const { return bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : bk; }
  COLORREF TextColor() const { return text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text; }

  // Draws a label with its selection, background and focus frame. While the control lacks the
  // focus, a selection shows just with LVS_SHOWSELALWAYS, in the button colours. The text colour
  // of dc is left changed, so Paint sets it again before the sub-items.
  void PaintLabel(HDC dc, int i, RECT r, const std::string& s, UINT fmt, bool selected, bool focused) {
    bool showSel = selected && (hasFocus || (style() & LVS_SHOWSELALWAYS));
    if (showSel) {
      HBRUSH b = GetSysColorBrush(hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
      FillRect(dc, &r, b);
      SetTextColor(dc, GetSysColor(hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    } else {
      if (textBk != CLR_DEFAULT && textBk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(textBk);
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      SetTextColor(dc, TextColor());
    }
    RECT t = r;
    InflateRect(&t, -2, 0);
    DrawTextA(dc, s.c_str(), -1, &t, fmt | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (focused && hasFocus) DrawFocusRect(dc, &r);
    (void)i;
  }

  // Paints the items that meet the dirty rectangle. Report and list view narrow the loop to the
  // rows or columns near the window; the icon views test each item, since positions can be
  // anywhere.
  void Paint(HDC dc, const RECT& dirty) {
    RECT c = Client();
    HBRUSH back = CreateSolidBrush(BkColor());
    if (bk != CLR_NONE) FillRect(dc, &c, back);
    DeleteObject(back);
    HGDIOBJ oldFont = SelectObject(dc, pf::cc2::FontOr(font));
    SetBkMode(dc, TRANSPARENT);
    int v = view();
    int first = 0, last = Count() - 1;
    if (v == LVS_REPORT) {
      first = top;
      // Row top + VisibleRows() is the one cut off at the bottom; a row beyond that is dropped by
      // the dirty test.
      last = std::min(Count() - 1, top + VisibleRows() + 1);
    } else if (v == LVS_LIST) {
      int rows = RowsPerListColumn();
      first = top * rows;
      last = std::min(Count() - 1, (top + VisibleListColumns() + 1) * rows);
    }
    std::vector<int> lefts = v == LVS_REPORT ? ColumnLefts() : std::vector<int>{};
    for (int i = first; i <= last; ++i) {
      RECT b = Bounds(i);
      RECT inter;
      RECT wide = b;
      if (v == LVS_ICON) UnionRect(&wide, &wide, &static_cast<const RECT&>(LabelRect(i)));
      if (!IntersectRect(&inter, &wide, &dirty)) continue;
      UINT st = StateOf(i);
      bool sel = (st & LVIS_SELECTED) != 0, foc = (st & LVIS_FOCUSED) != 0;
      if (v == LVS_ICON) {
        RECT icon = IconRect(i);
        if (images[LVSIL_NORMAL]) {
          int img = Image(i);
          if (img >= 0)
            pf::cc2::DrawImage(images[LVSIL_NORMAL], img, dc, icon.left, icon.top,
                           (sel && hasFocus) ? ILD_SELECTED : ILD_NORMAL);
        }
        PaintLabel(dc, i, LabelRect(i), Text(i, 0), DT_CENTER | DT_WORDBREAK, sel, foc);
        continue;
      }
      if (images[LVSIL_SMALL]) {
        int img = Image(i);
        RECT icon = IconRect(i);
        SIZE s = ImageSize(LVSIL_SMALL);
        if (img >= 0)
          pf::cc2::DrawImage(images[LVSIL_SMALL], img, dc, icon.left, icon.top + (b.bottom - b.top - s.cy) / 2,
                         (sel && hasFocus) ? ILD_SELECTED : ILD_NORMAL);
      }
      PaintLabel(dc, i, LabelRect(i), Text(i, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE, sel, foc);
      if (v == LVS_REPORT) {
        SetTextColor(dc, TextColor());
        for (size_t k = 1; k < columns.size(); ++k) {
          RECT cell{lefts[k], b.top, lefts[k] + columns[k].width, b.bottom};
          // A column without width is skipped before the parent might be asked for its text.
          if (cell.right <= cell.left) continue;
          InflateRect(&cell, -6, 0);
          int j = columns[k].fmt & LVCFMT_JUSTIFYMASK;
          UINT align = j == LVCFMT_RIGHT ? DT_RIGHT : j == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
          std::string s = Text(i, columns[k].subItem);
          DrawTextA(dc, s.c_str(), -1, &cell, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
      }
    }
    SelectObject(dc, oldFont);
  }

  // ---- mouse and keyboard ----

  static bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }
  static bool Shift() { return GetKeyState(VK_SHIFT) < 0; }

  // Handles a press of either button: ends editing, finds the item, updates the selection and
  // remembers the press for Move and ButtonUp. A plain click selects one item, Shift selects from
  // the anchor and Ctrl toggles. A right press on a selected item keeps the whole selection, and a
  // left press on empty space clears it, unless Ctrl or Shift is down in a multi-selection list.
  void ButtonDown(POINT p, bool right, bool dbl) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (editor.active()) editor.End(false);
    // A press during the wait cancels the pending edit, which leaves a double click to its own
    // meaning.
    KillTimer(hwnd, kEditTimer);
    UINT flags = 0;
    int i = HitTest(p, &flags);
    if (dbl) {
      editCandidate = -1;
      Notify(hwnd, right ? NM_RDBLCLK : NM_DBLCLK);
      return;
    }
    bool multi = !(style() & LVS_SINGLESEL);
    // Read before the selection changes below, after which a first click would look like one on an
    // item that already had the focus.
    bool wasFocusedOnly = Valid(i) && i == focus && (StateOf(i) & LVIS_SELECTED) && SelectedCount() == 1;
    if (!Valid(i)) {
      if (!right && !(multi && (Ctrl() || Shift())))
        for (int k = 0; k < Count(); ++k)
          if (StateOf(k) & LVIS_SELECTED) ChangeState(k, 0, LVIS_SELECTED);
      pressItem = -1;
    } else if (right) {
      if (!(StateOf(i) & LVIS_SELECTED)) SelectOnly(i);
      else ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
      anchor = i;
    } else if (multi && Shift()) {
      // The anchor is left where it is, so further Shift clicks turn around the same item.
      SelectRange(anchor >= 0 ? anchor : i, i, Ctrl());
      ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (multi && Ctrl()) {
      // The XOR flips the selected bit, and the focus is set in the same change, which makes one
      // pair of notifications for this item.
      ChangeState(i, (StateOf(i) ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      anchor = i;
    } else {
      if (!(StateOf(i) & LVIS_SELECTED) || SelectedCount() > 1) SelectOnly(i);
      else ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
      anchor = i;
    }
    // The first click selects and a later one on the label edits: the item must already have been
    // focused and the single one selected.
    editCandidate = (!right && wasFocusedOnly && (flags & LVHT_ONITEMLABEL) && (style() & LVS_EDITLABELS)) ? i : -1;
    pressItem = i;
    pressAt = p;
    pressRight = right;
    pressPending = Valid(i);
    SetCapture(hwnd);
  }
  // Starts a drag once the pointer has gone further than the system's drag distance on either
  // axis. Clearing pressPending makes that happen once for a press and tells ButtonUp that the
  // release is no click.
  void Move(POINT p, WPARAM keys) {
    if (!pressPending || !(keys & (MK_LBUTTON | MK_RBUTTON))) return;
    if (std::abs(static_cast<int>(p.x - pressAt.x)) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(static_cast<int>(p.y - pressAt.y)) <= GetSystemMetrics(SM_CYDRAG))
      return;
    pressPending = false;
    editCandidate = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    NMLISTVIEW nm{};
    nm.iItem = pressItem;
    // The point of the press, not the present one, so the parent can tell where the item was
    // grabbed.
    nm.ptAction = pressAt;
    nm.lParam = ParamOf(pressItem);
    Notify(hwnd, pressRight ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &nm.hdr);
  }
  void ButtonUp(bool right) {
    bool wasPressed = GetCapture() == hwnd;
    if (wasPressed) ReleaseCapture();
    // A press on empty space has pressItem -1 and counts as a click too.
    bool clicked = pressPending || pressItem < 0;
    pressPending = false;
    if (!wasPressed && !clicked) return;
    if (!clicked) return;
    Notify(hwnd, right ? NM_RCLICK : NM_CLICK);
    if (!right && editCandidate >= 0) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
  }

  // In a report one row less than fits, so a row stays in view; in the list view the columns in
  // sight times their rows.
  int PageStep() const {
    int v = view();
    if (v == LVS_REPORT) return std::max(1, VisibleRows() - 1);
    if (v == LVS_LIST) return RowsPerListColumn() * std::max(1, VisibleListColumns());
    return 1;
  }
  // Gives the item a key leads to, or -1 for an empty list or a key without meaning in the view.
  // Steps stop at the ends: Page Up by 9 from row 3 gives 0. With nothing focused, an arrow leads
  // to item 0.
  int KeyTarget(WPARAM vk) const {
    int n = Count();
    if (n == 0) return -1;
    int f = Valid(focus) ? focus : -1;
    int v = view();
    switch (vk) {
      case VK_HOME: return 0;
      case VK_END: return n - 1;
      case VK_PRIOR: return f < 0 ? 0 : std::max(0, f - PageStep());
      case VK_NEXT: return f < 0 ? 0 : std::min(n - 1, f + PageStep());
      default: break;
    }
    if (f < 0) return 0;
    if (v == LVS_REPORT) {
      if (vk == VK_UP) return std::max(0, f - 1);
      if (vk == VK_DOWN) return std::min(n - 1, f + 1);
      return -1;
    }
    if (v == LVS_LIST) {
      int rows = RowsPerListColumn();
      if (vk == VK_UP) return std::max(0, f - 1);
      if (vk == VK_DOWN) return std::min(n - 1, f + 1);
      // Left and right change the column and keep the row: with 10 rows, right from 13 leads to
      // 23, or stays at 13 if there are 23 items or fewer.
      if (vk == VK_LEFT) return f - rows >= 0 ? f - rows : f;
      if (vk == VK_RIGHT) return f + rows < n ? f + rows : f;
      return -1;
    }
    UINT dir = vk == VK_UP ? LVNI_ABOVE : vk == VK_DOWN ? LVNI_BELOW : vk == VK_LEFT ? LVNI_TOLEFT : vk == VK_RIGHT ? LVNI_TORIGHT : 0;
    if (!dir) return -1;
    int t = NextItem(f, dir);
    return t < 0 ? f : t;
  }
  // A plain key selects the target alone and Ctrl moves just the focus. Shift selects from the
  // anchor, which stays put, so going back makes the range smaller again.
  void MoveFocusTo(int t) {
    bool multi = !(style() & LVS_SINGLESEL);
    if (multi && Shift()) {
      SelectRange(anchor >= 0 ? anchor : t, t, Ctrl());
      ChangeState(t, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (multi && Ctrl()) {
      ChangeState(t, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
      SelectOnly(t);
      anchor = t;
    }
    EnsureVisible(t, false);
  }
  // The parent hears of the key before the list acts on it. Its answer is not used, but its
  // handler may change the list, so the target is worked out afterwards.
  void KeyDown(WPARAM vk, LPARAM lp) {
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    kd.flags = static_cast<UINT>(HIWORD(lp));
    Notify(hwnd, LVN_KEYDOWN, &kd.hdr);
    switch (vk) {
      case VK_UP:
      case VK_DOWN:
      case VK_LEFT:
      case VK_RIGHT:
      case VK_HOME:
      case VK_END:
      case VK_PRIOR:
      case VK_NEXT: {
        int t = KeyTarget(vk);
        if (Valid(t)) MoveFocusTo(t);
        break;
      }
      case VK_SPACE:
        if (Valid(focus)) {
          // Ctrl+Space toggles the focused item in a multi-selection list; otherwise Space selects
          // it and does not clear it.
          if (Ctrl() && !(style() & LVS_SINGLESEL))
            ChangeState(focus, StateOf(focus) ^ LVIS_SELECTED, LVIS_SELECTED);
          else if (!(StateOf(focus) & LVIS_SELECTED))
            ChangeState(focus, LVIS_SELECTED, LVIS_SELECTED);
          anchor = focus;
        }
        break;
      case VK_RETURN: Notify(hwnd, NM_RETURN); break;
      case VK_F2:
        if ((style() & LVS_EDITLABELS) && Valid(focus)) EditLabel(focus);
        break;
      default: break;
    }
  }
  void Char(char ch) {
    if (static_cast<unsigned char>(ch) < ' ' || Count() == 0) return;
    DWORD now = GetTickCount();
    // After a pause of more than a second the search starts anew. The subtraction is unsigned and
    // stays right when the tick count wraps.
    if (now - searchTime > 1000) search.clear();
    searchTime = now;
    bool same = search.size() == 1 && tolower(static_cast<unsigned char>(search[0])) == tolower(static_cast<unsigned char>(ch));
    search.push_back(ch);
    LVFINDINFOA fi{};
    fi.flags = LVFI_PARTIAL | LVFI_WRAP;
    // A repeated letter steps through the items that begin with it: "a" and "a" looks for "a"
    // again, whereas "a" and "b" looks for "ab".
    std::string key = same ? std::string(1, ch) : search;
    if (same) search = key;
    fi.psz = key.c_str();
    // A new search (or the same letter again) starts after the focus; a longer one at it.
    int start = (search.size() == 1) ? focus : focus - 1;
    int t = Find(start, &fi);
    if (Valid(t)) {
      SelectOnly(t);
      anchor = t;
      EnsureVisible(t, false);
    }
  }
};

// Answers the control's messages, largely by unpacking the parameters for a ListView method; what
// it does not handle goes to DefWindowProc.
LRESULT HandleMessage(ListView* lv, HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE:
      lv->MakeHeader();
      lv->Changed();
      return 0;
    case WM_DESTROY:
      lv->editor.End(true);
      // Emptied this way so that the parent still gets its delete notifications and can release
      // what the lParams stand for.
      lv->DeleteAll();
      return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
      // A style change may have switched the view, whose cells have another size, so the items are
      // gridded anew; a change of window size does that just with LVS_AUTOARRANGE.
      if (lv->IconView() && ((lv->style() & LVS_AUTOARRANGE) || m == WM_STYLECHANGED)) lv->Arrange();
      lv->Changed();
      // UpdateScrollBars places the header in the report view; this call also hides it in the
      // others.
      if (lv->header) lv->PlaceHeader();
      return 0;
    case WM_SETFONT:
      lv->font = reinterpret_cast<HFONT>(wp);
      if (lv->header) SendMessageA(lv->header, WM_SETFONT, wp, lp);
      lv->Changed();
      return 0;
    case WM_TIMER:
      if (wp == kEditTimer) {
        KillTimer(hwnd, kEditTimer);
        int i = lv->editCandidate;
        lv->editCandidate = -1;
        // Checked again, because the item may have gone or lost the focus while the timer ran.
        if (lv->Valid(i) && i == lv->focus) lv->EditLabel(i);
        return 0;
      }
      break;
    case WM_VSCROLL: lv->OnScroll(SB_VERT, wp); return 0;
    case WM_HSCROLL: lv->OnScroll(SB_HORZ, wp); return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm && nm->hwndFrom == lv->header && lv->header) {
        // The list made this change itself, and its columns hold it already.
        if (lv->syncing) return 0;
        auto* h = reinterpret_cast<NMHEADERA*>(nm);
        if (nm->code == HDN_ITEMCHANGEDA && h->pitem && (h->pitem->mask & HDI_WIDTH) && h->iItem >= 0 &&
            h->iItem < static_cast<int>(lv->columns.size())) {
          // The header is the source of this change, so the width is stored without being sent
          // back to it.
          lv->columns[h->iItem].width = h->pitem->cxy;
          lv->ClampScroll();
          lv->UpdateScrollBars();
          InvalidateRect(hwnd, nullptr, TRUE);
        } else if (nm->code == HDN_ITEMCLICKA) {
          // A click on the header reaches the parent as the list's own notification, and the
          // original is not passed on.
          NMLISTVIEW cl{};
          cl.iItem = -1;
          cl.iSubItem = h->iItem;
          Notify(hwnd, LVN_COLUMNCLICK, &cl.hdr);
          return 0;
        } else if (nm->code == HDN_DIVIDERDBLCLICKA && h->iItem >= 0) {
          lv->SetColumnWidth(h->iItem, LVSCW_AUTOSIZE);
        }
        // The list's parent hears what its header says, as the control's own notifications.
        HWND parent = GetParent(hwnd);
        return parent ? SendMessageA(parent, WM_NOTIFY, wp, lp) : 0;
      }
      return 0;
    }

    case LVM_GETBKCOLOR: return static_cast<LRESULT>(lv->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : lv->bk);
    case LVM_SETBKCOLOR: lv->bk = static_cast<COLORREF>(lp); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(lv->TextColor());
    case LVM_SETTEXTCOLOR: lv->text = static_cast<COLORREF>(lp); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(lv->textBk == CLR_DEFAULT ? lv->BkColor() : lv->textBk);
    case LVM_SETTEXTBKCOLOR: lv->textBk = static_cast<COLORREF>(lp); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST: return wp <= 2 ? reinterpret_cast<LRESULT>(lv->images[wp]) : 0;
    case LVM_SETIMAGELIST: {
      if (wp > 2) return 0;
      HIMAGELIST old = lv->images[wp];
      lv->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
      // Cell sizes follow the images, so the positions have to be worked out again.
      if (lv->IconView()) lv->Arrange();
      lv->Changed();
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return lv->Count();
    case LVM_SETITEMCOUNT:
      if (lv->ownerData()) {
        lv->ownerCount = std::max(0, static_cast<int>(wp));
        // States past the new end are dropped, so that they do not come back if the count grows
        // again.
        if (static_cast<int>(lv->ownerStates.size()) > lv->ownerCount) lv->ownerStates.resize(lv->ownerCount);
        if (lv->focus >= lv->ownerCount) lv->focus = -1;
        lv->Changed();
      } else {
        // For an ordinary list the count is a hint for memory; no items are made.
        lv->items.reserve(wp);
      }
      return TRUE;
    case LVM_GETITEMA: return lv->GetItem(reinterpret_cast<LVITEMA*>(lp));
    case LVM_SETITEMA: return lv->SetItem(reinterpret_cast<const LVITEMA*>(lp));
    case LVM_INSERTITEMA: return lv->Insert(reinterpret_cast<const LVITEMA*>(lp));
    case LVM_DELETEITEM: return lv->Delete(static_cast<int>(wp));
    case LVM_DELETEALLITEMS: return lv->DeleteAll();
    case LVM_GETCALLBACKMASK: return lv->callbackMask;
    case LVM_SETCALLBACKMASK: lv->callbackMask = static_cast<UINT>(wp); return TRUE;
    case LVM_GETNEXTITEM: return lv->NextItem(static_cast<int>(wp), LOWORD(lp));
    case LVM_FINDITEMA: return lv->Find(static_cast<int>(wp), reinterpret_cast<const LVFINDINFOA*>(lp));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      int i = static_cast<int>(wp);
      if (!r || !lv->Valid(i)) return FALSE;
      // The caller names the wanted part in the left field, so it has to be read before the
      // rectangle is overwritten.
      switch (r->left) {
        case LVIR_ICON: *r = lv->IconRect(i); break;
        case LVIR_LABEL: *r = lv->LabelRect(i); break;
        case LVIR_SELECTBOUNDS: {
          RECT a = lv->IconRect(i), b = lv->LabelRect(i);
          UnionRect(r, &a, &b);
          break;
        }
        default: {
          RECT b = lv->Bounds(i);
          if (lv->view() == LVS_ICON) {
            RECT l = lv->LabelRect(i);
            UnionRect(&b, &b, &l);
          }
          *r = b;
        }
      }
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(lp);
      int i = static_cast<int>(wp);
      if (!p || !lv->Valid(i)) return FALSE;
      RECT b = lv->Bounds(i);
      *p = POINT{b.left, b.top};
      return TRUE;
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32: {
      int i = static_cast<int>(wp);
      if (!lv->IconView() || lv->ownerData() || !lv->Valid(i)) return FALSE;
      // LVM_SETITEMPOSITION packs two signed 16-bit coordinates into lParam; the other message
      // points to a POINT.
      POINT p = m == LVM_SETITEMPOSITION ? POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}
                                         : *reinterpret_cast<const POINT*>(lp);
      // Client coordinates come in and view coordinates are stored: with the origin at y = 100, a
      // place at y = 20 is kept as 120.
      lv->items[i].pos = POINT{p.x + lv->origin.x, p.y + lv->origin.y};
      lv->UpdateScrollBars();
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: return lp ? pf::cc2::TextWidth(lv->font, reinterpret_cast<LPCSTR>(lp)) : 0;
    case LVM_HITTEST: {
      auto* ht = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!ht) return -1;
      ht->iItem = lv->HitTest(ht->pt, &ht->flags);
      return ht->iItem;
    }
    case LVM_ENSUREVISIBLE: return lv->EnsureVisible(static_cast<int>(wp), LOWORD(lp) != 0);
    case LVM_SCROLL: lv->ScrollBy(static_cast<int>(wp), static_cast<int>(lp)); return TRUE;
    case LVM_REDRAWITEMS: {
      // Both ends are included, and the range is cut to the items that exist.
      for (int i = std::max(0, static_cast<int>(wp)); i <= static_cast<int>(lp) && i < lv->Count(); ++i)
        lv->InvalidateItem(i);
      return TRUE;
    }
    case LVM_UPDATE:
      if (!lv->Valid(static_cast<int>(wp))) return FALSE;
      lv->Changed();
      return TRUE;
    case LVM_ARRANGE:
      if (!lv->IconView()) return FALSE;
      lv->Arrange();
      lv->Changed();
      return TRUE;
    case LVM_EDITLABELA: return reinterpret_cast<LRESULT>(lv->EditLabel(static_cast<int>(wp)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(lv->editor.edit());
    case LVM_GETCOLUMNA: return lv->GetColumn(static_cast<int>(wp), reinterpret_cast<LVCOLUMNA*>(lp));
    case LVM_SETCOLUMNA: return lv->SetColumn(static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_INSERTCOLUMNA: return lv->InsertColumn(static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_DELETECOLUMN: return lv->DeleteColumn(static_cast<int>(wp));
    case LVM_GETCOLUMNWIDTH: {
      int c = static_cast<int>(wp);
      if (lv->view() == LVS_LIST) return lv->ListColW();
      if (lv->view() != LVS_REPORT || c < 0 || c >= static_cast<int>(lv->columns.size())) return 0;
      return lv->columns[c].width;
    }
    // The cast to short keeps the sign, which LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER
    // (-2) need.
    case LVM_SETCOLUMNWIDTH: return lv->SetColumnWidth(static_cast<int>(wp), static_cast<short>(LOWORD(lp)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(lv->header);
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !lv->IconView()) return FALSE;
      *r = lv->ViewRect();
      OffsetRect(r, -lv->origin.x, -lv->origin.y);
      return TRUE;
    }
    case LVM_GETTOPINDEX: {
      if (lv->view() == LVS_REPORT) return lv->Count() ? lv->top : 0;
      // In the list view top counts columns: with top 2 and 10 rows, item 20 comes first.
      if (lv->view() == LVS_LIST) return lv->Count() ? lv->top * lv->RowsPerListColumn() : 0;
      return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
      if (lv->view() == LVS_REPORT) return lv->VisibleRows();
      if (lv->view() == LVS_LIST) {
        RECT c = lv->Client();
        return lv->RowsPerListColumn() * std::max(1, static_cast<int>(c.right / lv->ListColW()));
      }
      return lv->Count();
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(lp);
      if (!p) return FALSE;
      if (!lv->IconView()) {
        *p = POINT{0, 0};
        return FALSE;
      }
      *p = lv->origin;
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMA*>(lp);
      if (!in) return FALSE;
      int i = static_cast<int>(wp);
      if (i == -1) {
        bool ok = true;
        // ChangeState stands before the && so that a refusal for one item does not keep the rest
        // from being changed.
        for (int k = 0; k < lv->Count(); ++k) ok = lv->ChangeState(k, in->state, in->stateMask) && ok;
        return ok;
      }
      return lv->ChangeState(i, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: return lv->StateOf(static_cast<int>(wp)) & static_cast<UINT>(lp);
    case LVM_GETITEMTEXTA: {
      auto* io = reinterpret_cast<LVITEMA*>(lp);
      int i = static_cast<int>(wp);
      if (!io || !lv->Valid(i)) return 0;
      std::string t = lv->Text(i, io->iSubItem);
      pf::cc2::CopyOut(t, io->pszText, io->cchTextMax);
      // The length of what was copied, which may be less than the full text.
      return io->pszText && io->cchTextMax > 0 ? static_cast<LRESULT>(strlen(io->pszText)) : 0;
    }
    case LVM_SETITEMTEXTA: {
      auto* in = reinterpret_cast<const LVITEMA*>(lp);
      return in ? lv->SetText(static_cast<int>(wp), in->iSubItem, in->pszText) : FALSE;
    }
    case LVM_SORTITEMS: return lv->Sort(reinterpret_cast<PFNLVCOMPARE>(lp), static_cast<LPARAM>(wp));
    case LVM_GETSELECTEDCOUNT: return lv->SelectedCount();
    case LVM_GETITEMSPACING: {
      if (wp) return MAKELONG(lv->SmallCellW(), lv->RowH());
      return MAKELONG(lv->IconCellW(), lv->IconCellH());
    }
    default: break;
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

// Its constructor runs when the module's static objects are set up, so the window class is
// registered without a call from elsewhere in this code.
struct Registrar {
  Registrar() { pf::cc2::RegisterControlClass(WC_LISTVIEWA, pf::cc2::ControlProc<ListView>); }
} g_registrar;

}  // namespace listview_detail
