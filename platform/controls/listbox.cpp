// The "ListBox" class and a combo box's drop-down list ("ComboLBox", the same code in combo mode).
//
// Rules:
//  - State lives in a table by window handle, not in window extra bytes: programs register
//    classes over the list box's procedure with extra bytes of their own.
//  - Owner-draw and notification messages go to the parent (the combo box's parent, with
//    ODT_COMBOBOX and the combo box's id, for a combo box's list). LBN_* notifications need
//    LBS_NOTIFY, except LBN_ERRSPACE. LBN_SELCHANGE is sent when a mouse press ends or a key
//    moved the selection, never for changes made by messages.
//  - Painting: rows from the top index; the selected rows in the highlight colours, the caret row
//    with a focus rectangle while the box has the focus. Changes of selection and focus redraw
//    the rows at once (owner-drawn rows get ODA_SELECT / ODA_FOCUS).
//  - The window's own scroll bars show the rows (vertical) and the horizontal extent or the
//    columns (horizontal); a box made without WS_VSCROLL / WS_HSCROLL never gets them.
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pfi/control_look.h"
#include "pfi/listbox_internal.h"
#include "pfi/window.h"

namespace pf::ctl {
namespace {

// One row. When HasStrings() holds, the text is copied from the caller and data starts at 0;
// otherwise text stays empty and data holds the caller's LPARAM itself. The selected flag is what
// painting reads in both single and multiple selection.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  // Filled by MeasureItem when the row is inserted and changed by LB_SETITEMHEIGHT; RowHeight
  // ignores it in boxes with one height for all rows.
  int height = 0;  // LBS_OWNERDRAWVARIABLE
};

// The state of one box. In caret, anchor and cursel, -1 means none; Insert and Delete shift them
// so they keep naming the same row. In single selection cursel and the rows' selected flags must
// agree, which is why that selection goes through SetCurSel and not straight to SelectItem.
struct ListBox {
  HWND hwnd = nullptr;
  HWND combo = nullptr;  // set for a combo box's list
  // A copy taken at WM_NCCREATE with conflicting selection and owner-draw bits resolved. The code
  // below tests this copy and not the window's current style.
  DWORD style = 0;
  // The scroll bars asked for at creation. SetScrollInfo can bring up a bar the window was never
  // made with, so these flags decide whether it may be called at all.
  bool hadVScroll = false, hadHScroll = false;
  std::vector<Item> items;
  int top = 0;
  int caret = -1;
  int anchor = -1;
  int cursel = -1;  // single selection
  int itemHeight = 16;
  HFONT font = nullptr;
  std::vector<int> tabs;  // pixels
  bool tabsSet = false;
  int columnWidth = 0;
  int hExtent = 0;
  int hPos = 0;  // pixels scrolled to the left
  // While false, scroll bars are not updated, nothing is invalidated and WM_PAINT draws nothing;
  // WM_SETREDRAW catches up on all of it when it turns true.
  bool redraw = true;
  bool focused = false;
  // Never true together with dropTracking: ButtonDown sets it only outside drop tracking, and
  // BeginDropTracking clears it.
  bool tracking = false;      // mouse button held with capture
  bool dropTracking = false;  // a dropped combo list following the mouse
  // Collects changes between press and release, so that a whole drag ends in one selection report.
  bool selChangedInPress = false;
  // Guards IntegralHeight against itself: its SetWindowPos sends WM_SIZE, whose handler calls
  // IntegralHeight again.
  bool inIntegralSize = false;
  LCID locale = 0x0409;

  bool Multi() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool Extended() const { return (style & LBS_EXTENDEDSEL) != 0; }
  bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
  // A box that is not owner-drawn keeps strings whether or not LBS_HASSTRINGS is given; an
  // owner-drawn one needs the bit, or its rows are bare values.
  bool HasStrings() const { return !OwnerDraw() || (style & LBS_HASSTRINGS); }
  bool MultiColumn() const { return (style & LBS_MULTICOLUMN) != 0; }
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
};

// Owns each box from WM_NCCREATE to WM_NCDESTROY. A ListBox reference is dead once its entry is
// erased.
std::map<HWND, std::unique_ptr<ListBox>> g_boxes;

// Null before WM_NCCREATE and after WM_NCDESTROY, when Proc hands messages to DefWindowProcA, and
// also for handles that are not list boxes.
ListBox* Find(HWND hwnd) {
  auto it = g_boxes.find(hwnd);
  return it == g_boxes.end() ? nullptr : it->second.get();
}

// Case-insensitive comparison in the platform's way for list boxes (letters fold, then bytes).
int CompareNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()); }

// An empty prefix matches every string, since an empty substring is then compared with an empty
// key.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (prefix.size() > s.size()) return false;
  return lstrcmpiA(s.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

// ---- the owner and what it is told ----

HWND Owner(const ListBox& lb) {
  if (lb.combo) return GetParent(lb.combo);
  return GetParent(lb.hwnd);
}
UINT CtlType(const ListBox& lb) { return lb.combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT CtlId(const ListBox& lb) { return static_cast<UINT>(GetDlgCtrlID(lb.combo ? lb.combo : lb.hwnd)); }
HWND ItemWindow(const ListBox& lb) { return lb.combo ? lb.combo : lb.hwnd; }

// The send is synchronous, so the owner's code runs before this returns; callers bring the box's
// state up to date first. The cast to WORD lets negative codes fit the high word: LBN_ERRSPACE,
// -2, travels as 0xFFFE.
void Notify(const ListBox& lb, int code) {
  if (lb.combo) return;  // the combo box reports for its list
  if (code != LBN_ERRSPACE && !(lb.style & LBS_NOTIFY)) return;
  HWND owner = Owner(lb);
  if (owner)
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(CtlId(lb), static_cast<WORD>(code)), reinterpret_cast<LPARAM>(lb.hwnd));
}

// Does nothing in a plain list box, so a caller need not test for a combo box first.
void TellCombo(const ListBox& lb, ComboListEvent e) {
  if (lb.combo) SendMessageA(lb.combo, kComboListMsg, e, reinterpret_cast<LPARAM>(lb.hwnd));
}

// Must run while the row is still in items, because the owner gets its index and data.
void SendDeleteItem(const ListBox& lb, int index) {
  const Item& it = lb.items[index];
  // A row drawn by the box itself is reported only when it carries item data, since otherwise the
  // owner has nothing to free.
  if (!lb.OwnerDraw() && !it.data) return;
  DELETEITEMSTRUCT d{CtlType(lb), CtlId(lb), static_cast<UINT>(index), ItemWindow(lb), it.data};
  if (HWND owner = Owner(lb)) SendMessageA(owner, WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// ---- metrics ----

HFONT FontOf(const ListBox& lb) { return lb.font ? lb.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// A DC from GetDC does not carry the control's font, so the font is selected before measuring, and
// the old one is put back before the DC is released.
TEXTMETRICA Metrics(const ListBox& lb) {
  TEXTMETRICA tm{};
  HDC dc = GetDC(lb.hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(lb));
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(lb.hwnd, dc);
  return tm;
}

// The floor of 1 keeps divisions by a row height defined and makes every walk over rows advance.
// An index without a row, as in an empty variable-height box, gets the common height.
int RowHeight(const ListBox& lb, int i) {
  if (lb.Variable() && lb.Valid(i)) return std::max(lb.items[i].height, 1);
  return std::max(lb.itemHeight, 1);
}

RECT Client(const ListBox& lb) {
  RECT c;
  GetClientRect(lb.hwnd, &c);
  return c;
}

// Rows in one column (or on the page) of the client area, at least 1.
int RowsPerColumn(const ListBox& lb) {
  RECT c = Client(lb);
  // A client area 100 pixels high with 16-pixel rows gives 100 / 16 = 6; the partly visible
  // seventh row does not count.
  return std::max(1, static_cast<int>((c.bottom - c.top) / std::max(lb.itemHeight, 1)));
}

// With no width set, one column fills the client area.
int ColumnWidth(const ListBox& lb) {
  if (lb.columnWidth > 0) return lb.columnWidth;
  RECT c = Client(lb);
  return std::max(1, static_cast<int>(c.right - c.left));
}

int VisibleColumns(const ListBox& lb) {
  RECT c = Client(lb);
  // Whole columns only: 250 pixels with 100-pixel columns gives 2.
  return std::max(1, static_cast<int>((c.right - c.left) / ColumnWidth(lb)));
}

// Rows fully or partly visible from the top index.
int PageRows(const ListBox& lb, bool partial = false) {
  // In columns the partial flag has no effect; the page is whole rows times whole columns.
  if (lb.MultiColumn()) return RowsPerColumn(lb) * VisibleColumns(lb);
  if (!lb.Variable()) {
    RECT c = Client(lb);
    int h = c.bottom - c.top, rh = std::max(lb.itemHeight, 1);
    // With 100 pixels and 16-pixel rows, the whole rows are 100 / 16 = 6, and with the cut-off one
    // (100 + 15) / 16 = 7. Scrolling uses the first number, painting the second.
    return std::max(1, partial ? (h + rh - 1) / rh : h / rh);
  }
  RECT c = Client(lb);
  int y = 0, n = 0;
  // With rows of differing heights the count depends on the top index. For three rows of 20 in 50
  // pixels, y runs 20, 40, 60: the third crosses the bottom, so it counts only when partial rows
  // are wanted, giving 2 or 3.
  for (int i = lb.top; i < lb.Count(); ++i) {
    y += RowHeight(lb, i);
    if (y > c.bottom && !partial) break;
    ++n;
    if (y >= c.bottom) break;
  }
  return std::max(n, 1);
}

// The highest useful top index.
int MaxTop(const ListBox& lb) {
  if (lb.Count() == 0) return 0;
  if (lb.MultiColumn()) {
    int per = RowsPerColumn(lb);
    int columns = (lb.Count() + per - 1) / per;
    // Keeps the last page full and the result on a column start. 100 items at 6 per column make 17
    // columns; with 2 visible the top may reach (17 - 2) * 6 = 90.
    return std::max(0, columns - VisibleColumns(lb)) * per;
  }
  if (!lb.Variable()) return std::max(0, lb.Count() - PageRows(lb));
  RECT c = Client(lb);
  int y = 0, i = lb.Count() - 1;
  // Adds heights from the last row upwards until the client area overflows; the row after the
  // overflowing one is the highest useful top. When the last row alone is too tall, i + 1 would be
  // past the end, so the minimum picks the last row itself.
  for (; i >= 0; --i) {
    y += RowHeight(lb, i);
    if (y > c.bottom) return std::min(i + 1, lb.Count() - 1);
  }
  return 0;
}

// Gives client coordinates without clipping, so a row that is scrolled out still gets a rectangle,
// with a negative top if it lies above the top index. False means there is no such row.
bool ItemRect(const ListBox& lb, int i, RECT* r) {
  RECT c = Client(lb);
  // Index 0 is accepted in an empty box, so that there is a place for the focus rectangle and an
  // answer for LB_GETITEMRECT.
  if (i < 0 || (i >= lb.Count() && !(i == 0 && lb.Count() == 0))) return false;
  if (lb.MultiColumn()) {
    int per = RowsPerColumn(lb);
    // Columns count from the one that holds the top index. With 6 rows per column, top 6 and item
    // 14, the column is 14 / 6 - 6 / 6 = 1 and the row 14 % 6 = 2.
    int col = i / per - lb.top / per, row = i % per;
    int w = ColumnWidth(lb);
    *r = RECT{col * w, row * lb.itemHeight, (col + 1) * w, (row + 1) * lb.itemHeight};
    return true;
  }
  int y = 0;
  if (i >= lb.top) {
    for (int k = lb.top; k < i; ++k) y += RowHeight(lb, k);
  } else {
    for (int k = i; k < lb.top; ++k) y -= RowHeight(lb, k);
  }
  // A row spans the wider of client area and horizontal extent, shifted by the scroll position, so
  // the highlight still reaches the right edge when scrolled. Client 100, extent 300 and hPos 50
  // give -50 to 250.
  int width = std::max(static_cast<int>(c.right), lb.hExtent);
  *r = RECT{-lb.hPos, y, width - lb.hPos, y + RowHeight(lb, i)};
  return true;
}

// The row under a client point: the nearest row, and whether the point is outside every row.
int RowAt(const ListBox& lb, POINT p, bool* outside) {
  RECT c = Client(lb);
  *outside = !PtInRect(&c, p);
  if (lb.Count() == 0) {
    *outside = true;
    return 0;
  }
  if (lb.MultiColumn()) {
    int per = RowsPerColumn(lb);
    int col = std::max(0, static_cast<int>(p.x)) / ColumnWidth(lb);
    int row = std::clamp(static_cast<int>(p.y) / std::max(lb.itemHeight, 1), 0, per - 1);
    int i = lb.top + col * per + row;
    // A point in the empty cells after the last item answers the last item and counts as outside.
    if (i >= lb.Count()) {
      *outside = true;
      i = lb.Count() - 1;
    }
    return i;
  }
  if (p.y < 0) {
    *outside = true;
    // One row above the top index, the row that a drag past the upper edge would bring in.
    return std::max(lb.top - 1, 0);
  }
  int y = 0;
  for (int i = lb.top; i < lb.Count(); ++i) {
    y += RowHeight(lb, i);
    if (p.y < y) return i;
  }
  *outside = true;
  return lb.Count() - 1;
}

// ---- scroll bars ----

void UpdateScrollBars(ListBox& lb) {
  if (!lb.redraw) return;
  UINT extra = (lb.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  RECT c = Client(lb);
  if (lb.MultiColumn()) {
    if (!lb.hadHScroll) return;
    int per = RowsPerColumn(lb);
    int columns = (lb.Count() + per - 1) / per;
    // The greatest position a scroll bar reaches is maximum - page + 1. For 17 columns with 2
    // visible that is 16 - 2 + 1 = 15, and 15 columns of 6 rows is the same 90 that MaxTop allows.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, 0, std::max(columns - 1, 0),
                  static_cast<UINT>(VisibleColumns(lb)), lb.top / per, 0};
    SetScrollInfo(lb.hwnd, SB_HORZ, &si, TRUE);
    return;
  }
  if (lb.hadVScroll) {
    // Works like the column case: 100 rows with a page of 6 let the thumb reach 99 - 6 + 1 = 94,
    // the MaxTop of a box with equal row heights.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, 0, std::max(lb.Count() - 1, 0),
                  static_cast<UINT>(PageRows(lb)), lb.top, 0};
    SetScrollInfo(lb.hwnd, SB_VERT, &si, TRUE);
  }
  if (lb.hadHScroll) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, 0, std::max(lb.hExtent - 1, 0),
                  static_cast<UINT>(std::max(0, static_cast<int>(c.right))), lb.hPos, 0};
    SetScrollInfo(lb.hwnd, SB_HORZ, &si, TRUE);
  }
}

void Invalidate(ListBox& lb) {
  if (lb.redraw) InvalidateRect(lb.hwnd, nullptr, TRUE);
}

// Sole place where scrolling changes the top index. It limits any wish to 0 .. MaxTop, so callers
// may pass values out of range, and it repaints only on a real change.
void SetTop(ListBox& lb, int top) {
  if (lb.MultiColumn()) {
    int per = RowsPerColumn(lb);
    // In columns the top must be the first row of a column, because ItemRect counts whole columns
    // from it: 14 / 6 * 6 = 12.
    top = top / per * per;
  }
  top = std::clamp(top, 0, MaxTop(lb));
  if (top == lb.top) return;
  lb.top = top;
  UpdateScrollBars(lb);
  Invalidate(lb);
}

// Scrolls by the least amount: a row above the view becomes the top row, one below it becomes the
// last to fit, and a visible one moves nothing.
void EnsureVisible(ListBox& lb, int i) {
  if (!lb.Valid(i)) return;
  if (i < lb.top) {
    SetTop(lb, i);
    return;
  }
  if (lb.MultiColumn()) {
    int page = PageRows(lb);
    // Puts the item's column last in view. With 6 rows per column, a page of 12 and item 14, 14 -
    // 12 + 6 = 8, which SetTop rounds down to 6, so items 6 to 17 show.
    if (i >= lb.top + page) SetTop(lb, i - page + RowsPerColumn(lb));
    return;
  }
  RECT c = Client(lb), r;
  ItemRect(lb, i, &r);
  if (r.bottom <= c.bottom) return;
  // Move the top down until the row fits.
  int top = lb.top;
  // The row's bottom edge, reduced by the height of each row scrolled away. With 16-pixel rows,
  // 100 pixels, top 0 and row 8, it goes 144, 128, 112, 96 and the top becomes 3. The loop stops
  // at the row itself, so a row taller than the box ends up at the top.
  int y = r.bottom;
  while (top < i && y > c.bottom) y -= RowHeight(lb, top++);
  SetTop(lb, top);
}

// ---- painting ----

HBRUSH Background(const ListBox& lb, HDC dc) {
  // The owner may set text and background colours on the DC while answering, so this has to be
  // called before those colours are read or text is drawn.
  HWND owner = Owner(lb);
  HBRUSH b = nullptr;
  if (owner)
    b = reinterpret_cast<HBRUSH>(SendMessageA(owner, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                              reinterpret_cast<LPARAM>(ItemWindow(lb))));
  if (!b) b = DefaultControlColor(dc, WM_CTLCOLORLISTBOX);
  return b;
}

void DrawText1(const ListBox& lb, HDC dc, const RECT& r, const std::string& text) {
  int x = r.left + 2, y = r.top;
  if (lb.style & LBS_USETABSTOPS) {
    std::vector<int> tabs = lb.tabs;
    if (tabs.empty()) {
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      // One entry is enough, since TabbedTextOutA repeats a single tab stop at equal distances.
      // With an average character width of 8 it is 32 * 8 / 4 = 64 pixels.
      tabs.push_back(std::max(1, 32 * static_cast<int>(tm.tmAveCharWidth) / 4));  // every 32 dialog units
    }
    // Passing x as the tab origin measures the stops from the start of the text, so they move
    // along when the box is scrolled sideways.
    TabbedTextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()), static_cast<int>(tabs.size()), tabs.data(), x);
  } else {
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  }
}

// Draws one row in its present state; caret, focus and selection must therefore be updated before
// the call. An owner-drawn row is left entirely to the owner, with the action telling it what
// changed.
void PaintItem(const ListBox& lb, HDC dc, int i, UINT action, HBRUSH bg) {
  RECT r;
  if (!ItemRect(lb, i, &r)) return;
  bool enabled = IsWindowEnabled(lb.hwnd) != FALSE;
  bool empty = lb.Count() == 0;
  bool sel = !empty && lb.items[i].selected;
  bool caretHere = lb.focused && i == lb.caret;
  if (lb.OwnerDraw()) {
    if (empty) return;
    DRAWITEMSTRUCT d{};
    d.CtlType = CtlType(lb);
    d.CtlID = CtlId(lb);
    d.itemID = static_cast<UINT>(i);
    d.itemAction = action;
    d.itemState = (sel ? ODS_SELECTED : 0) | (caretHere ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    d.hwndItem = ItemWindow(lb);
    d.hDC = dc;
    d.rcItem = r;
    d.itemData = lb.items[i].data;
    if (HWND owner = Owner(lb)) SendMessageA(owner, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    return;
  }
  if (!empty) {
    if (sel) {
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    } else {
      FillRect(dc, &r, bg);
      SetTextColor(dc, enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    }
    // The row is already filled, so the text must not paint a background of its own over it.
    SetBkMode(dc, TRANSPARENT);
    DrawText1(lb, dc, r, lb.items[i].text);
  }
  // DrawFocusRect inverts pixels, and drawing it twice removes it. It therefore comes last, over a
  // freshly filled row.
  if (caretHere) DrawFocusRect(dc, &r);
}

void Paint(ListBox& lb, HDC dc, const RECT* clip) {
  HGDIOBJ oldFont = SelectObject(dc, FontOf(lb));
  HBRUSH bg = Background(lb, dc);
  // The colours the owner chose. Selected or disabled rows change them on the DC, so they are set
  // again before each row.
  COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  RECT c = Client(lb);
  FillRect(dc, clip ? clip : &c, bg);
  // An empty box still runs the loop for row 0 when it has the focus, to allow for a focus
  // rectangle; without the focus, -1 skips the loop. Otherwise the partly visible last row is
  // included.
  int last = lb.Count() == 0 ? (lb.focused ? 0 : -1) : std::min(lb.Count() - 1, lb.top + PageRows(lb, true) - 1);
  for (int i = lb.top; i <= last; ++i) {
    RECT r, x;
    ItemRect(lb, i, &r);
    if (clip && !IntersectRect(&x, &r, clip)) continue;
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    PaintItem(lb, dc, i, ODA_DRAWENTIRE, bg);
  }
  SelectObject(dc, oldFont);
}

// Redraws one row now, after its selection or focus changed.
void RedrawItem(ListBox& lb, int i, UINT action) {
  if (!lb.redraw || !IsWindowVisible(lb.hwnd) || !lb.Valid(i)) return;
  RECT r, c = Client(lb), x;
  // Rows scrolled fully out of view are skipped; they get their new look when they are next
  // painted.
  if (!ItemRect(lb, i, &r) || !IntersectRect(&x, &r, &c)) return;
  HDC dc = GetDC(lb.hwnd);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(lb));
  HBRUSH bg = Background(lb, dc);
  // Keeps drawing, the owner's included, inside the visible part of this row, as neighbouring rows
  // are not repainted here.
  IntersectClipRect(dc, x.left, x.top, x.right, x.bottom);
  // An owner-drawn row is not erased first, because the owner may draw only the change named by
  // the action.
  if (!lb.OwnerDraw()) FillRect(dc, &r, bg);
  PaintItem(lb, dc, i, action, bg);
  SelectObject(dc, oldFont);
  ReleaseDC(lb.hwnd, dc);
}

// ---- selection ----

void SetCaret(ListBox& lb, int i, bool scroll = true) {
  if (i == lb.caret) {
    if (scroll) EnsureVisible(lb, i);
    return;
  }
  // The new caret is stored before either redraw, since PaintItem compares each row with lb.caret:
  // the old row then loses its focus rectangle and the new one gains it. RedrawItem ignores -1, so
  // having no old caret is fine.
  int old = lb.caret;
  lb.caret = i;
  if (lb.focused) {
    RedrawItem(lb, old, ODA_FOCUS);
    RedrawItem(lb, i, ODA_FOCUS);
  }
  if (scroll) EnsureVisible(lb, i);
}

// Rows whose state does not change cost no redraw, which lets callers run it over the whole list.
// It leaves cursel alone.
void SelectItem(ListBox& lb, int i, bool on) {
  if (!lb.Valid(i) || lb.items[i].selected == on) return;
  lb.items[i].selected = on;
  RedrawItem(lb, i, ODA_SELECT);
}

// Single selection: moves the selection to i (-1: none).
void SetCurSel(ListBox& lb, int i) {
  // Only the selection moves here; a caller that wants the caret to follow calls SetCaret
  // afterwards.
  if (i == lb.cursel) return;
  if (lb.Valid(lb.cursel)) SelectItem(lb, lb.cursel, false);
  lb.cursel = lb.Valid(i) ? i : -1;
  if (lb.cursel >= 0) SelectItem(lb, lb.cursel, true);
}

// Both ends are included, may come in either order and are cut to the existing rows, so an end of
// 65535 just means the last row.
void SelectRange(ListBox& lb, int from, int to, bool on) {
  if (from > to) std::swap(from, to);
  from = std::max(from, 0);
  to = std::min(to, lb.Count() - 1);
  for (int k = from; k <= to; ++k) SelectItem(lb, k, on);
}

// A snapshot taken before and after an action. Comparing the two reports net changes only:
// clearing every row and selecting the same one again counts as no change.
std::vector<bool> Selection(const ListBox& lb) {
  std::vector<bool> s;
  for (const Item& it : lb.items) s.push_back(it.selected);
  return s;
}

// ---- items ----

// The index where a sorted box puts a new item.
int SortedIndex(ListBox& lb, const std::string& text, ULONG_PTR data) {
  // A binary search that needs the rows to be in order already. On a tie it goes right, so equal
  // items keep the order they were added in: adding "C" to a, c, c tries row 1, then row 2, and
  // ends at index 3.
  int lo = 0, hi = lb.Count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int c;
    if (lb.HasStrings()) {
      c = CompareNoCase(text, lb.items[mid].text);
    } else {
      // The new item has no row yet, so its index is sent as -1 and the owner must compare by the
      // data values.
      COMPAREITEMSTRUCT ci{CtlType(lb), CtlId(lb), ItemWindow(lb), static_cast<UINT>(-1), data,
                           static_cast<UINT>(mid), lb.items[mid].data, lb.locale};
      HWND owner = Owner(lb);
      c = owner ? static_cast<int>(SendMessageA(owner, WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci))) : 1;
    }
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// The common row height is filled in beforehand, so it stands when there is no owner or the owner
// leaves the field untouched.
int MeasureItem(ListBox& lb, int index, ULONG_PTR data) {
  MEASUREITEMSTRUCT m{CtlType(lb), CtlId(lb), static_cast<UINT>(index), 0, static_cast<UINT>(lb.itemHeight), data};
  if (HWND owner = Owner(lb)) SendMessageA(owner, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  return static_cast<int>(m.itemHeight);
}

// Adds one row and answers its index. In a sorted insert the given index is ignored; otherwise -1
// appends, and any other index outside 0 .. count is refused with LB_ERR.
LRESULT Insert(ListBox& lb, int index, LPARAM lp, bool sorted) {
  Item it;
  if (lb.HasStrings()) {
    const char* s = reinterpret_cast<const char*>(lp);
    it.text = s ? s : "";
  } else {
    it.data = static_cast<ULONG_PTR>(lp);
  }
  if (sorted) index = SortedIndex(lb, it.text, it.data);
  else if (index < 0 || index > lb.Count()) {
    if (index != -1) return LB_ERR;
    index = lb.Count();
  }
  try {
    lb.items.insert(lb.items.begin() + index, it);
  } catch (const std::bad_alloc&) {
    Notify(lb, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
  if (lb.Variable()) lb.items[index].height = MeasureItem(lb, index, it.data);
  // Rows from the new index on moved down by one: a selection at 3 becomes 4 when a row goes in at
  // 1. A value of -1 is below every index and stays.
  if (lb.cursel >= index) ++lb.cursel;
  // The count test covers the first row of an empty multiple-selection box, whose caret is already
  // 0 and must stay there.
  if (lb.caret >= index && lb.Count() > 1) ++lb.caret;
  if (lb.anchor >= index && lb.Count() > 1) ++lb.anchor;
  if (lb.caret < 0 && lb.Multi()) lb.caret = 0;  // a multiple-selection box always has a caret row
  UpdateScrollBars(lb);
  Invalidate(lb);
  return index;
}

LRESULT Delete(ListBox& lb, int index) {
  if (!lb.Valid(index)) return LB_ERR;
  // Sent before the erase, while the row's index and data still exist.
  SendDeleteItem(lb, index);
  lb.items.erase(lb.items.begin() + index);
  if (lb.cursel == index) lb.cursel = -1;
  else if (lb.cursel > index) --lb.cursel;
  // A caret below the deleted row moves up with its row; on the deleted row it stays and so lands
  // on the next one, unless that was the last. With 3 rows and caret 2, deleting row 2 gives caret
  // 1; emptying the box gives -1.
  if (lb.caret >= lb.Count() || (lb.caret > index)) lb.caret = std::max(lb.caret - 1, lb.Count() ? 0 : -1);
  if (lb.anchor > index) --lb.anchor;
  if (lb.anchor >= lb.Count()) lb.anchor = -1;
  lb.top = std::clamp(lb.top, 0, MaxTop(lb));
  UpdateScrollBars(lb);
  Invalidate(lb);
  return lb.Count();
}

void Reset(ListBox& lb) {
  // Every row is reported before any is removed, so the indices the owner sees are the ones it
  // knew.
  for (int i = 0; i < lb.Count(); ++i) SendDeleteItem(lb, i);
  lb.items.clear();
  lb.top = 0;
  lb.cursel = -1;
  lb.caret = lb.Multi() ? 0 : -1;
  lb.anchor = -1;
  lb.hPos = 0;
  UpdateScrollBars(lb);
  Invalidate(lb);
}

// Looks at the rows after start, wraps round and tests start itself last: with 5 rows and start 3
// the order is 4, 0, 1, 2, 3. A start of -1 or one out of range begins at row 0.
int FindString(const ListBox& lb, int start, const char* s, bool exact) {
  int n = lb.Count();
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  std::string key = s && lb.HasStrings() ? s : "";
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    if (lb.HasStrings()) {
      bool hit = exact ? CompareNoCase(lb.items[i].text, key) == 0 : StartsWithNoCase(lb.items[i].text, key);
      if (hit) return i;
    } else if (lb.items[i].data == reinterpret_cast<ULONG_PTR>(s)) {
      return i;
    }
  }
  return LB_ERR;
}

// ---- input ----

// Moves the caret to i by the user: the selection follows as the style says.
void UserMoveTo(ListBox& lb, int i, bool shift, bool ctrl) {
  if (lb.Count() == 0) return;
  // Lets KeyDown pass targets such as caret - 1 at row 0 or a page past the end.
  i = std::clamp(i, 0, lb.Count() - 1);
  std::vector<bool> before = Selection(lb);
  if (!lb.Multi()) {
    SetCurSel(lb, i);
    SetCaret(lb, i);
  } else if (lb.Extended()) {
    if (shift) {
      // The anchor is the fixed end of a shift selection. Without one, the caret's old row serves,
      // so it must be read before SetCaret moves the caret.
      if (lb.anchor < 0) lb.anchor = lb.caret >= 0 ? lb.caret : i;
      if (!ctrl)
        for (int k = 0; k < lb.Count(); ++k) SelectItem(lb, k, false);
      SelectRange(lb, lb.anchor, i, true);
    } else if (!ctrl) {
      // A plain move selects only the target and anchors there. With Ctrl alone neither branch
      // runs, and just the caret moves.
      for (int k = 0; k < lb.Count(); ++k) SelectItem(lb, k, k == i);
      lb.anchor = i;
    }
    SetCaret(lb, i);
  } else {
    SetCaret(lb, i);  // multiple selection: the caret moves, space selects
  }
  if (Selection(lb) != before) {
    if (lb.combo) TellCombo(lb, kListSelChange);
    else Notify(lb, LBN_SELCHANGE);
  }
}

void KeyDown(ListBox& lb, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if ((lb.style & LBS_WANTKEYBOARDINPUT) && !lb.combo) {
    HWND owner = Owner(lb);
    LRESULT r = owner ? SendMessageA(owner, WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(lb.caret)),
                                     reinterpret_cast<LPARAM>(lb.hwnd))
                      : -1;
    // The owner's answer decides: -2 means it handled the key completely, 0 or more is the row to
    // go to, and -1 leaves the key to the box.
    if (r == -2) return;
    if (r >= 0) {
      UserMoveTo(lb, static_cast<int>(r), false, false);
      return;
    }
  }
  int caret = std::max(lb.caret, 0);
  // One row less than a page, so a row of the old view stays in sight: 6 visible rows move the
  // caret by 5.
  int page = std::max(PageRows(lb) - 1, 1);
  int per = RowsPerColumn(lb);
  int target;
  switch (vk) {
    case VK_UP: target = caret - 1; break;
    // With no caret yet, the first press goes to row 0 and not past it.
    case VK_DOWN: target = lb.caret < 0 ? 0 : caret + 1; break;
    case VK_LEFT: target = lb.MultiColumn() ? caret - per : caret - 1; break;
    case VK_RIGHT: target = lb.MultiColumn() ? caret + per : caret + 1; break;
    case VK_PRIOR: target = caret - page; break;
    case VK_NEXT: target = caret + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = lb.Count() - 1; break;
    case VK_SPACE:
      if (lb.Multi() && lb.Valid(lb.caret)) {
        // In an extended box a plain Space selects the caret row as a plain move would, and Shift
        // extends from the anchor. Ctrl+Space, and Space in a multiple-selection box, toggles the
        // row instead.
        if (lb.Extended() && !ctrl) {
          UserMoveTo(lb, lb.caret, shift, false);
        } else {
          SelectItem(lb, lb.caret, !lb.items[lb.caret].selected);
          lb.anchor = lb.caret;
          Notify(lb, LBN_SELCHANGE);
        }
      }
      return;
    case VK_RETURN:
    case VK_ESCAPE:
      if (lb.combo) TellCombo(lb, vk == VK_RETURN ? kListChosen : kListCancel);
      return;
    default: return;
  }
  UserMoveTo(lb, target, shift, ctrl);
}

void Char(ListBox& lb, char ch) {
  // Control characters such as Backspace and Enter select nothing. The unsigned cast keeps
  // characters from 0x80 up from looking negative and being dropped here.
  if (static_cast<unsigned char>(ch) < ' ') return;
  int target = -1;
  if ((lb.style & LBS_WANTKEYBOARDINPUT) && !lb.HasStrings() && !lb.combo) {
    HWND owner = Owner(lb);
    LRESULT r = owner ? SendMessageA(owner, WM_CHARTOITEM, MAKEWPARAM(static_cast<BYTE>(ch), static_cast<WORD>(lb.caret)),
                                     reinterpret_cast<LPARAM>(lb.hwnd))
                      : -1;
    if (r == -2) return;
    target = static_cast<int>(r);
  }
  if (target < 0 && lb.HasStrings()) {
    char key[2] = {ch, 0};
    // The search begins after the caret, so pressing the same letter again steps through the
    // matches: with Apple, Avocado, Banana and the caret on Apple, "a" goes to Avocado and then
    // wraps to Apple.
    target = FindString(lb, lb.caret, key, false);
  }
  if (target >= 0) UserMoveTo(lb, target, false, false);
}

// A press at a client point (also a double click's press).
void ButtonDown(ListBox& lb, POINT p, WPARAM keys) {
  // A combo box's list never takes the focus for itself.
  if (!lb.focused && !lb.combo) SetFocus(lb.hwnd);
  bool outside;
  int i = RowAt(lb, p, &outside);
  if (outside || lb.Count() == 0) {
    if (lb.dropTracking && outside) {
      RECT c = Client(lb);
      // RowAt also says outside for blank space below the last row, so the client area is tested
      // separately: only a press off the list closes it.
      if (!PtInRect(&c, p)) TellCombo(lb, kListCancel);
    }
    return;
  }
  std::vector<bool> before = Selection(lb);
  bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  if (!lb.Multi()) {
    SetCurSel(lb, i);
    SetCaret(lb, i);
  } else if (lb.Extended()) {
    if (shift) {
      // A shift-click with no anchor yet starts the range at the clicked row.
      if (lb.anchor < 0) lb.anchor = i;
      if (!ctrl)
        for (int k = 0; k < lb.Count(); ++k) SelectItem(lb, k, false);
      SelectRange(lb, lb.anchor, i, true);
    } else if (ctrl) {
      SelectItem(lb, i, !lb.items[i].selected);
      lb.anchor = i;
    } else {
      for (int k = 0; k < lb.Count(); ++k) SelectItem(lb, k, k == i);
      lb.anchor = i;
    }
    SetCaret(lb, i);
  } else {
    SelectItem(lb, i, !lb.items[i].selected);
    lb.anchor = i;
    SetCaret(lb, i);
  }
  // Only noted here; ButtonUp, or the loss of capture, reports it.
  lb.selChangedInPress = Selection(lb) != before;
  // During drop tracking BeginDropTracking has already taken the capture.
  if (!lb.dropTracking) {
    lb.tracking = true;
    SetCapture(lb.hwnd);
  }
}

// The held button moves: single and extended boxes select what the mouse is on, scrolling at
// the edges.
void ButtonMove(ListBox& lb, POINT p) {
  if (lb.Count() == 0) return;
  RECT c = Client(lb);
  bool outside;
  int i = RowAt(lb, p, &outside);
  // Off a dropped list the highlight stays on the last row the mouse touched.
  if (lb.dropTracking && !PtInRect(&c, p)) return;
  if (!lb.MultiColumn()) {
    // Past an edge the target is the row just out of view, so SetCaret scrolls it in and each
    // further mouse message goes on from there. With top 0 and 6 whole rows, below the box means
    // row 6.
    if (p.y < c.top) i = std::max(lb.top - 1, 0);
    else if (p.y >= c.bottom) i = std::min(lb.top + PageRows(lb), lb.Count() - 1);
  }
  // A multiple-selection box toggles one row per press; dragging selects nothing more.
  if (lb.Multi() && !lb.Extended()) return;
  std::vector<bool> before = Selection(lb);
  if (!lb.Multi()) {
    SetCurSel(lb, i);
  } else {
    if (lb.anchor < 0) lb.anchor = i;
    // The selection becomes exactly the rows between anchor and mouse, so moving back towards the
    // anchor releases rows again.
    for (int k = 0; k < lb.Count(); ++k) SelectItem(lb, k, (k >= std::min(lb.anchor, i) && k <= std::max(lb.anchor, i)));
  }
  SetCaret(lb, i);
  // A dropped list only highlights what the mouse is on: the choice is reported when it is made.
  if (Selection(lb) != before) lb.selChangedInPress = true;
}

void ButtonUp(ListBox& lb, POINT p) {
  // With a dropped list, releasing over it makes the choice, while releasing elsewhere leaves it
  // open. The tracking state stays until EndDropTracking or the loss of capture.
  if (lb.dropTracking) {
    RECT c = Client(lb);
    if (PtInRect(&c, p)) TellCombo(lb, kListChosen);
    return;
  }
  if (!lb.tracking) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. That handler would
  // otherwise finish the press itself, and its Notify reports nothing for a combo box's list.
  lb.tracking = false;
  if (GetCapture() == lb.hwnd) ReleaseCapture();
  if (lb.selChangedInPress) {
    lb.selChangedInPress = false;
    if (lb.combo) TellCombo(lb, kListSelChange);
    else Notify(lb, LBN_SELCHANGE);
  }
}

// A scroll code applied to a value: lines and pages of the given sizes, clamped to 0 .. last;
// answers -1 for a code that moves nothing.
int Scrolled(HWND hwnd, int bar, int code, int value, int line, int page, int last) {
  switch (code) {
    case SB_LINEUP: value -= line; break;
    case SB_LINEDOWN: value += line; break;
    case SB_PAGEUP: value -= page; break;
    case SB_PAGEDOWN: value += page; break;
    case SB_TOP: value = 0; break;
    case SB_BOTTOM: value = last; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The scroll message carries only 16 bits of position; asking the bar gives the full 32-bit
      // thumb position.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, bar, &si);
      value = si.nTrackPos;
      break;
    }
    // SB_ENDSCROLL ends up here, and -1 tells Scroll to leave the position alone.
    default: return -1;
  }
  return std::clamp(value, 0, std::max(last, 0));
}

void Scroll(ListBox& lb, bool vertical, int code) {
  if (lb.MultiColumn()) {
    // Columns, whichever bar.
    int per = RowsPerColumn(lb);
    int columns = (lb.Count() + per - 1) / per;
    int col = Scrolled(lb.hwnd, SB_HORZ, code, lb.top / per, 1, VisibleColumns(lb), columns - VisibleColumns(lb));
    if (col >= 0) SetTop(lb, col * per);
  } else if (vertical) {
    // A page moves one row less than is visible, so one row carries over.
    int top = Scrolled(lb.hwnd, SB_VERT, code, lb.top, 1, std::max(PageRows(lb) - 1, 1), MaxTop(lb));
    if (top >= 0) SetTop(lb, top);
  } else {
    RECT c = Client(lb);
    int step = std::max(1, static_cast<int>(Metrics(lb).tmAveCharWidth));
    // Sideways the unit is the pixel: a line is one average character and a page is the client
    // width.
    int pos = Scrolled(lb.hwnd, SB_HORZ, code, lb.hPos, step, std::max(1, static_cast<int>(c.right)),
                       lb.hExtent - static_cast<int>(c.right));
    if (pos >= 0 && pos != lb.hPos) {
      lb.hPos = pos;
      UpdateScrollBars(lb);
      Invalidate(lb);
    }
  }
}

// Without LBS_NOINTEGRALHEIGHT a fixed-height box shows whole rows only.
void IntegralHeight(ListBox& lb) {
  if ((lb.style & LBS_NOINTEGRALHEIGHT) || lb.Variable() || lb.inIntegralSize || lb.combo) return;
  RECT c = Client(lb);
  int h = c.bottom - c.top, rh = std::max(lb.itemHeight, 1);
  int extra = h % rh;
  // A box lower than one row is left alone, as cutting the remainder would leave no row at all.
  // Otherwise 100 pixels with 16-pixel rows has 4 to spare, and the window loses 4.
  if (extra == 0 || h < rh) return;
  RECT w;
  // SetWindowPos takes the outer size, so the surplus is taken off the window rectangle and the
  // borders keep their thickness.
  GetWindowRect(lb.hwnd, &w);
  lb.inIntegralSize = true;
  SetWindowPos(lb.hwnd, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  lb.inIntegralSize = false;
}

// ---- LB_DIR ----

LRESULT AddDir(ListBox& lb, UINT attrs, const char* spec) {
  // Fills the box from a file pattern; null or empty text lists everything. The answer is the
  // index of the last row added, or LB_ERR when none was. A failed insert ends the loop it happens
  // in.
  std::string pattern = spec && *spec ? spec : "*.*";
  LRESULT last = LB_ERR;
  auto add = [&](const std::string& s) {
    LRESULT r = Insert(lb, -1, reinterpret_cast<LPARAM>(s.c_str()), (lb.style & LBS_SORT) != 0);
    if (r < 0) return false;
    last = r;
    return true;
  };
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      DWORD a = fd.dwFileAttributes;
      bool dir = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
      std::string name = fd.cFileName;
      if (dir) {
        // The entry for the directory itself is left out, but the parent entry ".." is listed as
        // "[..]".
        if (!(attrs & DDL_DIRECTORY) || name == ".") continue;
        if (!add("[" + name + "]")) break;
        continue;
      }
      if (attrs & DDL_EXCLUSIVE) {
        // Only files that have one of the named attributes.
        bool match = ((attrs & DDL_READONLY) && (a & FILE_ATTRIBUTE_READONLY)) ||
                     ((attrs & DDL_HIDDEN) && (a & FILE_ATTRIBUTE_HIDDEN)) ||
                     ((attrs & DDL_SYSTEM) && (a & FILE_ATTRIBUTE_SYSTEM)) ||
                     ((attrs & DDL_ARCHIVE) && (a & FILE_ATTRIBUTE_ARCHIVE));
        if (!match) continue;
      } else {
        // Without DDL_EXCLUSIVE, hidden and system files must be asked for, while read-only and
        // archive files are listed regardless.
        if ((a & FILE_ATTRIBUTE_HIDDEN) && !(attrs & DDL_HIDDEN)) continue;
        if ((a & FILE_ATTRIBUTE_SYSTEM) && !(attrs & DDL_SYSTEM)) continue;
      }
      if (!add(name)) break;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  if (attrs & DDL_DRIVES) {
    // Bit 0 is drive A, so a mask of 5 (bits 0 and 2) adds "[-a-]" and "[-c-]".
    DWORD drives = GetLogicalDrives();
    for (int d = 0; d < 26; ++d)
      if (drives & (1u << d)) {
        std::string s = "[-";
        s += static_cast<char>('a' + d);
        s += "-]";
        if (!add(s)) break;
      }
  }
  return last;
}

// ---- the procedure ----

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool comboList) {
  ListBox* p = Find(hwnd);
  // A window gets its state at WM_NCCREATE; messages that arrive earlier get the default handling.
  if (!p) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      auto box = std::make_unique<ListBox>();
      box->hwnd = hwnd;
      box->style = static_cast<DWORD>(cs->style);
      // Variable height wins over fixed, and on the next line extended selection over multiple, so
      // later tests see one mode of each kind.
      if (box->style & LBS_OWNERDRAWVARIABLE) box->style &= ~LBS_OWNERDRAWFIXED;
      if (box->style & LBS_EXTENDEDSEL) box->style &= ~LBS_MULTIPLESEL;
      box->hadVScroll = (cs->style & WS_VSCROLL) != 0;
      box->hadHScroll = (cs->style & WS_HSCROLL) != 0;
      box->redraw = !(box->style & LBS_NOREDRAW);
      box->caret = box->Multi() ? 0 : -1;
      // The creation parameter of a drop-down list is its combo box's handle; SetListCombo can
      // change it later.
      if (comboList) box->combo = static_cast<HWND>(cs->lpCreateParams);
      g_boxes[hwnd] = std::move(box);
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  ListBox& lb = *p;
  switch (msg) {
    case WM_CREATE: {
      // The row height comes first, because integral height and scroll bars are computed from it.
      // An owner-drawn box of fixed height then asks its owner, with the font's height as the
      // suggestion.
      lb.itemHeight = static_cast<int>(Metrics(lb).tmHeight);
      if (lb.style & LBS_OWNERDRAWFIXED) lb.itemHeight = MeasureItem(lb, 0, 0);
      // 15 average characters: a width of 8 gives 120 pixels. A width already set is kept.
      if (lb.MultiColumn() && !lb.columnWidth) lb.columnWidth = 15 * static_cast<int>(Metrics(lb).tmAveCharWidth);
      IntegralHeight(lb);
      UpdateScrollBars(lb);
      return 0;
    }
    case WM_NCDESTROY: {
      for (int i = 0; i < lb.Count(); ++i) SendDeleteItem(lb, i);
      // Destroys the object that lb refers to, so nothing after this may use lb.
      g_boxes.erase(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_SIZE:
      IntegralHeight(lb);
      // A taller box has a lower highest top: with 100 rows, growing from 6 to 10 visible rows
      // moves it from 94 to 90.
      lb.top = std::clamp(lb.top, 0, MaxTop(lb));
      UpdateScrollBars(lb);
      Invalidate(lb);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // A DC in wParam means drawing into it, with no BeginPaint and the whole client area as the
      // clip.
      HDC dc = wp ? reinterpret_cast<HDC>(wp) : BeginPaint(hwnd, &ps);
      // BeginPaint and EndPaint run even while redrawing is off; they validate the window, which
      // would otherwise keep receiving WM_PAINT.
      if (lb.redraw) Paint(lb, dc, wp ? nullptr : &ps.rcPaint);
      if (!wp) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // painting fills the background
    case WM_SETREDRAW:
      lb.redraw = wp != 0;
      if (lb.redraw) {
        UpdateScrollBars(lb);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_ENABLE: Invalidate(lb); return 0;
    case WM_SETFONT:
      lb.font = reinterpret_cast<HFONT>(wp);
      // An owner-drawn box keeps the height its owner gave, whatever the font.
      if (!lb.OwnerDraw()) lb.itemHeight = static_cast<int>(Metrics(lb).tmHeight);
      if (lb.MultiColumn() && !lb.columnWidth) lb.columnWidth = 15 * static_cast<int>(Metrics(lb).tmAveCharWidth);
      IntegralHeight(lb);
      UpdateScrollBars(lb);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lb.font);
    // Keeps the dialog manager from using arrow keys and characters for navigation, while Tab,
    // Enter and Escape stay with the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      lb.focused = true;
      if (lb.Valid(lb.caret) || lb.Count() == 0) RedrawItem(lb, lb.caret, ODA_FOCUS);
      Notify(lb, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Cleared before the redraw, so that the caret row is painted without its focus rectangle.
      lb.focused = false;
      RedrawItem(lb, lb.caret, ODA_FOCUS);
      // Ends a press still in progress. The point does not matter, as it is only read during drop
      // tracking.
      if (lb.tracking) ButtonUp(lb, POINT{-1, -1});
      Notify(lb, LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: KeyDown(lb, wp); return 0;
    case WM_CHAR: Char(lb, static_cast<char>(wp)); return 0;
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign: with the mouse captured, positions left of or above the
      // box are negative.
      ButtonDown(lb, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}, wp);
      return 0;
    case WM_LBUTTONDBLCLK: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // The second press selects like any other, so the row is current when the double click is
      // reported.
      ButtonDown(lb, pt, wp);
      bool outside;
      RowAt(lb, pt, &outside);
      if (!outside) {
        if (lb.combo) TellCombo(lb, kListDblClk);
        else Notify(lb, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lb.tracking || lb.dropTracking)
        ButtonMove(lb, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return 0;
    case WM_LBUTTONUP: ButtonUp(lb, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}); return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // During drop tracking the capture brings in presses from outside the list, and one with
      // either of these buttons closes it too.
      if (lb.dropTracking) {
        RECT c = Client(lb);
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (!PtInRect(&c, pt)) TellCombo(lb, kListCancel);
      }
      break;
    case WM_CAPTURECHANGED:
      // Another window took the capture in mid-press, so no release will come; the press ends here
      // and its change is still reported.
      if (lb.tracking) {
        lb.tracking = false;
        if (lb.selChangedInPress) {
          lb.selChangedInPress = false;
          Notify(lb, LBN_SELCHANGE);
        }
      }
      // lParam is the window that gains the capture, and taking it again for this list is no loss.
      // The flag is cleared before the combo box is told, so closing the list does not cancel it a
      // second time.
      if (lb.dropTracking && reinterpret_cast<HWND>(lp) != hwnd) {
        lb.dropTracking = false;
        TellCombo(lb, kListCancel);
      }
      return 0;
    case WM_VSCROLL: Scroll(lb, true, LOWORD(wp)); return 0;
    case WM_HSCROLL: Scroll(lb, false, LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL: {
      // One notch is 120 and moves three rows; a positive value, the wheel turned away from the
      // user, lowers the top index.
      int lines = static_cast<short>(HIWORD(wp)) / 120 * 3;
      SetTop(lb, lb.top - lines);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      // A click on the dropped list must not take the activation from the window the combo box is
      // in.
      if (comboList) return MA_NOACTIVATE;
      break;

    // ---- messages of the class ----
    case LB_ADDSTRING: return Insert(lb, -1, lp, (lb.style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(lb, static_cast<int>(wp), lp, false);
    case LB_ADDFILE: return Insert(lb, -1, lp, (lb.style & LBS_SORT) != 0);
    case LB_DELETESTRING: return Delete(lb, static_cast<int>(wp));
    case LB_RESETCONTENT: Reset(lb); return LB_OKAY;
    case LB_GETCOUNT: return lb.Count();
    case LB_GETTEXT: {
      int i = static_cast<int>(wp);
      if (!lb.Valid(i) || !lp) return LB_ERR;
      if (!lb.HasStrings()) {
        ULONG_PTR d = lb.items[i].data;
        // Without strings the raw item value is copied out, so the buffer needs sizeof(ULONG_PTR)
        // bytes, as LB_GETTEXTLEN answers.
        memcpy(reinterpret_cast<void*>(lp), &d, sizeof d);
        return sizeof d;
      }
      const std::string& t = lb.items[i].text;
      // No buffer size comes with the message: the caller must provide LB_GETTEXTLEN plus one byte
      // for the terminator.
      memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wp);
      if (!lb.Valid(i)) return LB_ERR;
      return lb.HasStrings() ? static_cast<LRESULT>(lb.items[i].text.size()) : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_FINDSTRING: return FindString(lb, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
    case LB_FINDSTRINGEXACT: return FindString(lb, static_cast<int>(wp), reinterpret_cast<const char*>(lp), true);
    case LB_SELECTSTRING: {
      int i = FindString(lb, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      if (i < 0) return LB_ERR;
      if (lb.Multi()) {
        SelectItem(lb, i, true);
      } else {
        SetCurSel(lb, i);
      }
      SetCaret(lb, i);
      return i;
    }
    case LB_GETCURSEL:
      // With multiple selection there is no single selected row, so the caret row is answered,
      // selected or not.
      if (lb.Multi()) return lb.Valid(lb.caret) ? lb.caret : LB_ERR;
      return lb.cursel;
    case LB_SETCURSEL: {
      if (lb.Multi()) return LB_ERR;
      int i = static_cast<int>(wp);
      if (!lb.Valid(i)) {
        // Passing -1 is the usual way to clear the selection, and LB_ERR is the answer even then.
        SetCurSel(lb, -1);
        return LB_ERR;
      }
      SetCurSel(lb, i);
      SetCaret(lb, i);
      return i;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wp);
      if (!lb.Valid(i)) return LB_ERR;
      return lb.items[i].selected ? 1 : 0;
    }
    case LB_SETSEL: {
      if (!lb.Multi()) return LB_ERR;
      int i = static_cast<int>(lp);
      // Here wParam is the on/off flag and lParam the row, with -1 standing for all rows.
      if (i == -1) {
        for (int k = 0; k < lb.Count(); ++k) SelectItem(lb, k, wp != 0);
        return LB_OKAY;
      }
      if (!lb.Valid(i)) return LB_ERR;
      SelectItem(lb, i, wp != 0);
      if (wp) SetCaret(lb, i, false);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (!lb.Multi()) return LB_ERR;
      return std::count_if(lb.items.begin(), lb.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!lb.Multi()) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      int n = 0, max = static_cast<int>(wp);
      // wParam is the room in the caller's array, so the copy stops there even if more rows are
      // selected.
      for (int i = 0; i < lb.Count() && n < max; ++i)
        if (lb.items[i].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!lb.Multi()) return LB_ERR;
      SelectRange(lb, LOWORD(lp), HIWORD(lp), wp != 0);
      return LB_OKAY;
    }
    case LB_SELITEMRANGEEX: {
      if (!lb.Multi()) return LB_ERR;
      int first = static_cast<int>(wp), last = static_cast<int>(lp);
      // The order of the ends carries the meaning: 2, 5 selects rows 2 to 5, while 5, 2 deselects
      // them.
      if (first <= last) SelectRange(lb, first, last, true);
      else SelectRange(lb, last, first, false);
      return LB_OKAY;
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wp);
      return lb.Valid(i) ? static_cast<LRESULT>(lb.items[i].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wp);
      if (!lb.Valid(i)) return LB_ERR;
      lb.items[i].data = static_cast<ULONG_PTR>(lp);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: {
      int i = static_cast<int>(wp);
      if (lb.Variable()) return lb.Valid(i) ? lb.items[i].height : LB_ERR;
      return lb.itemHeight;
    }
    case LB_SETITEMHEIGHT: {
      int h = LOWORD(lp);
      if (h <= 0 || h > 255) return LB_ERR;
      if (lb.Variable()) {
        int i = static_cast<int>(wp);
        if (!lb.Valid(i)) return LB_ERR;
        lb.items[i].height = h;
      } else {
        lb.itemHeight = h;
        IntegralHeight(lb);
      }
      lb.top = std::clamp(lb.top, 0, MaxTop(lb));
      UpdateScrollBars(lb);
      Invalidate(lb);
      return LB_OKAY;
    }
    case LB_GETTOPINDEX: return lb.top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wp);
      // 0 is accepted in an empty box, where it is the only top there can be.
      if (!lb.Valid(i) && !(i == 0 && lb.Count() == 0)) return LB_ERR;
      SetTop(lb, i);
      return LB_OKAY;
    }
    // A single-selection box without a caret falls back to the selected row and then to 0, so it
    // never answers -1.
    case LB_GETCARETINDEX: return lb.Multi() ? lb.caret : (lb.caret >= 0 ? lb.caret : (lb.cursel >= 0 ? lb.cursel : 0));
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wp);
      if (!lb.Valid(i)) return LB_ERR;
      // A low word of 0 in lParam scrolls the row into view; any other value moves the caret only.
      SetCaret(lb, i, LOWORD(lp) == 0);
      return LB_OKAY;
    }
    case LB_GETANCHORINDEX: return lb.anchor;
    case LB_SETANCHORINDEX: {
      int i = static_cast<int>(wp);
      if (!lb.Valid(i)) return LB_ERR;
      lb.anchor = i;
      return LB_OKAY;
    }
    case LB_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (!r || !ItemRect(lb, static_cast<int>(wp), r)) return LB_ERR;
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside;
      int i = RowAt(lb, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}, &outside);
      // The row goes in the low word, and the high word is 1 when the point lies outside every
      // row.
      return MAKELONG(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LB_DIR: return AddDir(lb, static_cast<UINT>(wp), reinterpret_cast<const char*>(lp));
    case LB_INITSTORAGE: {
      try {
        // Only the item count is used; the byte count in lParam is not needed, as each row owns
        // its text.
        lb.items.reserve(lb.items.size() + wp);
      } catch (const std::bad_alloc&) {
        return LB_ERRSPACE;
      }
      return static_cast<LRESULT>(lb.items.capacity());
    }
    case LB_SETTABSTOPS: {
      if (!(lb.style & LBS_USETABSTOPS)) return FALSE;
      int n = static_cast<int>(wp);
      const int* t = reinterpret_cast<const int*>(lp);
      int unit = std::max(1, static_cast<int>(Metrics(lb).tmAveCharWidth));
      lb.tabs.clear();
      // Tab stops arrive in dialog units, a quarter of the average character width each: 32 units
      // at width 8 are 64 pixels. A count of 0 leaves the list empty, and DrawText1 then uses its
      // default distance.
      if (n == 1 && t) lb.tabs.push_back(std::max(1, t[0] * unit / 4));
      for (int k = 0; n > 1 && t && k < n; ++k) lb.tabs.push_back(t[k] * unit / 4);
      Invalidate(lb);
      return TRUE;
    }
    case LB_GETHORIZONTALEXTENT: return lb.hExtent;
    case LB_SETHORIZONTALEXTENT:
      lb.hExtent = static_cast<int>(wp);
      {
        RECT c = Client(lb);
        // A smaller extent pulls the view back: with 100 client pixels and hPos 200, an extent of
        // 150 leaves hPos at 50.
        lb.hPos = std::clamp(lb.hPos, 0, std::max(0, lb.hExtent - static_cast<int>(c.right)));
      }
      UpdateScrollBars(lb);
      Invalidate(lb);
      return 0;
    case LB_SETCOLUMNWIDTH:
      lb.columnWidth = static_cast<int>(wp);
      UpdateScrollBars(lb);
      Invalidate(lb);
      return 0;
    case LB_GETLOCALE: return static_cast<LRESULT>(lb.locale);
    case LB_SETLOCALE: {
      LCID old = lb.locale;
      lb.locale = static_cast<LCID>(wp);
      return static_cast<LRESULT>(old);
    }
    case LB_SETCOUNT: return LB_ERR;  // only for LBS_NODATA boxes, which are not made here
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return Proc(hwnd, msg, wp, lp, false); }
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return Proc(hwnd, msg, wp, lp, true); }

// Its one static object registers both window classes during static initialization. The same
// structure serves twice, so the second call changes only style, procedure and name.
struct Registration {
  Registration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ListBoxProc;
    wc.lpszClassName = kListBoxClass;
    pf::user::RegisterSystemClass(wc);
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = ComboListProc;
    wc.lpszClassName = kComboListClass;
    pf::user::RegisterSystemClass(wc);
  }
} g_registration;

}  // namespace

// Ties a list to its combo box after creation; from then on owner messages go to the combo box's
// parent. Unknown handles are ignored.
void SetListCombo(HWND list, HWND combo) {
  if (ListBox* lb = Find(list)) lb->combo = combo;
}

// Starts following the mouse over a dropped list. The capture brings in presses outside the list
// too, which is how they can close it.
void BeginDropTracking(HWND list, bool buttonDown) {
  ListBox* lb = Find(list);
  if (!lb) return;
  lb->dropTracking = true;
  lb->tracking = false;
  (void)buttonDown;
  SetCapture(list);
}

void EndDropTracking(HWND list) {
  ListBox* lb = Find(list);
  if (!lb) return;
  // Cleared before the capture is released, because the WM_CAPTURECHANGED that follows would
  // otherwise send kListCancel to the combo box.
  lb->dropTracking = false;
  lb->tracking = false;
  if (GetCapture() == list) ReleaseCapture();
}

}  // namespace pf::ctl
