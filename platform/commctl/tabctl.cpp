// Tab controls ("SysTabControl32"): a row of tabs (TCS_MULTILINE: rows, wrapping at the window's
// width; TCS_BUTTONS: push buttons) over a display area. Choosing a tab by mouse or arrow key asks
// the parent first (TCN_SELCHANGING: a TRUE answer keeps the old tab), then reports TCN_SELCHANGE;
// every key first goes to the parent as TCN_KEYDOWN. TCM_SETCURSEL changes without notifying.
// The first tab inserted becomes the selected one. Rows keep their order when the selection
// moves (no rotation of the selected row to the front).
#include <algorithm>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// The rectangle is in client coordinates and is filled in by Layout. HitTest, Paint and
// TCM_GETITEMRECT read it as it stands, so a change that affects a tab's size or place has to be
// followed by Layout.
struct Item {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rect{};
};

struct Tabs {
  HWND hwnd = nullptr;
  std::vector<Item> items;
  // Both are -1 when there is none. They can differ: with TCS_BUTTONS, TCM_SETCURFOCUS moves the
  // focus without selecting.
  int sel = -1, focus = -1;
  HIMAGELIST images = nullptr;
  SIZE fixed{0, 0};  // TCM_SETITEMSIZE
  SIZE padding{6, 3};
  HFONT font = nullptr;
  HWND tips = nullptr;
  int rows = 1;
};

DWORD Style(const Tabs& t) { return static_cast<DWORD>(GetWindowLongA(t.hwnd, GWL_STYLE)); }

// A height from TCM_SETITEMSIZE wins. Otherwise the taller of text and image decides: with a
// padding of 3, a line of 13 gives 20 and an image of 16 gives 22.
int TabHeight(const Tabs& t) {
  if (t.fixed.cy > 0) return t.fixed.cy;
  int h = pf::cc2::LineHeight(t.font) + 2 * t.padding.cy + 1;
  if (t.images) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(t.images, &cx, &cy);
    h = std::max(h, cy + 2 * t.padding.cy);
  }
  return h;
}

// The width from TCM_SETITEMSIZE counts only with TCS_FIXEDWIDTH. Otherwise a text of 40 with a
// padding of 6 gives 52, and an image 16 wide makes it 52 + 16 + 6 = 74.
int TabWidth(const Tabs& t, const Item& it) {
  if ((Style(t) & TCS_FIXEDWIDTH) && t.fixed.cx > 0) return t.fixed.cx;
  int w = pf::cc2::TextWidth(t.font, it.text) + 2 * t.padding.cx;
  if (t.images && it.image >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(t.images, &cx, &cy);
    w += cx + t.padding.cx;
  }
  // Fixed width without a set size: no tab gets narrower than the widest text with its padding.
  if (Style(t) & TCS_FIXEDWIDTH) {
    int widest = 0;
    for (const Item& o : t.items) {
      widest = std::max(widest, pf::cc2::TextWidth(t.font, o.text) + 2 * t.padding.cx);
    }
    w = std::max(w, widest);
  }
  return std::max(w, 2 * t.padding.cx + 4);
}

// Places the tabs from left to right and counts the rows, which Strip needs. In a multiline
// control 200 wide, tabs of 80 take 2 to 82 and 82 to 162; the third would end at 242, past 198,
// and starts the next row at x = 2.
void Layout(Tabs& t) {
  RECT cr;
  GetClientRect(t.hwnd, &cr);
  bool multi = (Style(t) & TCS_MULTILINE) != 0, buttons = (Style(t) & TCS_BUTTONS) != 0;
  int h = TabHeight(t), x = 2, y = 2;
  t.rows = t.items.empty() ? 0 : 1;
  for (Item& it : t.items) {
    int w = TabWidth(t, it);
    // The test x > 2 lets a tab wider than the control stay first in its row; without it the row
    // before would be left empty.
    if (multi && x > 2 && x + w > cr.right - 2) {
      x = 2;
      y += h + (buttons ? 3 : 0);
      ++t.rows;
    }
    it.rect = {x, y, x + w, y + h};
    x += w + (buttons ? 3 : 0);
  }
}

// The height taken up by the rows, from the count Layout left in rows, so Layout must have run.
// Two rows of 20 give 42, or 48 with the buttons' gaps. Without tabs it is 0.
int Strip(const Tabs& t) {
  if (t.items.empty()) return 0;
  return 2 + t.rows * TabHeight(t) + ((Style(t) & TCS_BUTTONS) ? 3 * t.rows : 0);
}

void Invalidate(Tabs& t) {
  Layout(t);
  InvalidateRect(t.hwnd, nullptr, TRUE);
}

// PtInRect leaves out the right and bottom edges, so a point on the line between two adjoining
// tabs belongs to the second one only.
int HitTest(const Tabs& t, POINT p) {
  for (size_t i = 0; i < t.items.size(); ++i)
    if (PtInRect(&t.items[i].rect, p)) return static_cast<int>(i);
  return -1;
}

// Moves the selection the way a user does: asks the parent, then reports.
void Choose(Tabs& t, int i) {
  // Takes HitTest's -1 and the current tab quietly, so callers need not check and the parent hears
  // nothing when nothing changes.
  if (i < 0 || i >= static_cast<int>(t.items.size()) || i == t.sel) return;
  if (Notify(t.hwnd, TCN_SELCHANGING)) return;
  // Set between the two notifications: a parent that asks for TCM_GETCURSEL gets the old tab
  // during TCN_SELCHANGING and the new one during TCN_SELCHANGE.
  t.sel = i;
  t.focus = i;
  Invalidate(t);
  Notify(t.hwnd, TCN_SELCHANGE);
}

void Paint(Tabs& t, HDC dc) {
  RECT cr;
  GetClientRect(t.hwnd, &cr);
  FillSys(dc, cr, COLOR_BTNFACE);
  bool buttons = (Style(t) & TCS_BUTTONS) != 0;
  int strip = Strip(t);
  if (!buttons) {
    // Without tabs the strip is 0, and the max keeps the border's top from going to -2, outside
    // the window.
    RECT area{0, std::max(strip - 2, 0), cr.right, cr.bottom};
    DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
  }
  for (size_t i = 0; i < t.items.size(); ++i) {
    const Item& it = t.items[i];
    RECT r = it.rect;
    bool selected = static_cast<int>(i) == t.sel;
    if (buttons) {
      DrawEdge(dc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    } else {
      // Grows only the drawing copy; hit testing and TCM_GETITEMRECT keep the size from Layout.
      if (selected) InflateRect(&r, 2, 2);
      r.bottom = selected ? r.bottom - 1 : r.bottom;
      FillSys(dc, r, COLOR_BTNFACE);
      DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
      if (selected) {
        RECT join{r.left + 1, r.bottom - 1, r.right - 1, r.bottom + 2};
        FillSys(dc, join, COLOR_BTNFACE);
      }
    }
    RECT tr = r;
    // A selected button's image and text move by a pixel, so that it looks pressed in.
    int off = buttons && selected ? 1 : 0;
    OffsetRect(&tr, off, off);
    if (t.images && it.image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(t.images, &cx, &cy);
      ImageList_Draw(t.images, it.image, dc, tr.left + t.padding.cx, tr.top + (tr.bottom - tr.top - cy) / 2, ILD_TRANSPARENT);
      // Takes the image's room off the left, so the text is centred in what remains.
      tr.left += cx + t.padding.cx;
    }
    DrawSysText(dc, t.font, it.text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_BTNTEXT);
    // The focus frame depends on the window having the keyboard focus, which is why gaining and
    // losing it both repaint.
    if (static_cast<int>(i) == t.focus && GetFocus() == t.hwnd) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  }
}

// Fills only the fields the caller's mask asks for. For the text, pszText must point to a buffer
// of cchTextMax characters.
void CopyItem(const Item& it, TCITEMA* out) {
  if (out->mask & TCIF_TEXT) CopyOut(it.text, out->pszText, out->cchTextMax);
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

void SetItem(Item& it, const TCITEMA& in) {
  // LPSTR_TEXTCALLBACK is a marker value, not an address, so it must not be read; the old text
  // stays.
  if ((in.mask & TCIF_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACK) it.text = in.pszText;
  if (in.mask & TCIF_IMAGE) it.image = in.iImage;
  if (in.mask & TCIF_PARAM) it.param = in.lParam;
  // Only the bits in dwStateMask change: state 1 with mask 2 and new bits 2 becomes 3.
  if (in.mask & TCIF_STATE) it.state = (it.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto t = Attach<Tabs>(hwnd, msg);
  if (!t) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCDESTROY: Detach<Tabs>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    // The new width can move the points where rows wrap.
    case WM_SIZE: Layout(*t); return 0;
    case WM_SETFONT: t->font = reinterpret_cast<HFONT>(wp); Invalidate(*t); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*t, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    // Without this a dialog would use the arrow keys to move between its controls, and WM_KEYDOWN
    // would not get them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int i = HitTest(*t, p);
      if (i >= 0 && !(GetWindowLongA(hwnd, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(hwnd);
      // A click beside the tabs passes -1, which Choose drops.
      Choose(*t, i);
      return 0;
    }
    case WM_LBUTTONUP: Notify(hwnd, NM_CLICK); return 0;
    case WM_RBUTTONUP: Notify(hwnd, NM_RCLICK); return 0;
    case WM_KEYDOWN: {
      NMTCKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wp);
      kd.flags = static_cast<UINT>(HIWORD(lp));
      Notify(hwnd, TCN_KEYDOWN, &kd.hdr);
      // Read after the parent has handled TCN_KEYDOWN, so tabs it added or removed there are
      // counted.
      int n = static_cast<int>(t->items.size());
      if (n == 0) return 0;
      // With nothing selected, the arrows count from tab 0: right goes to tab 1 if there is one,
      // left to tab 0. At either end the index is held, so the selection does not wrap round.
      int at = t->sel < 0 ? 0 : t->sel;
      if (wp == VK_LEFT || wp == VK_UP) Choose(*t, std::max(at - 1, 0));
      if (wp == VK_RIGHT || wp == VK_DOWN) Choose(*t, std::min(at + 1, n - 1));
      if (wp == VK_HOME) Choose(*t, 0);
      if (wp == VK_END) Choose(*t, n - 1);
      return 0;
    }
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t->items.size());
    case TCM_INSERTITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lp);
      if (!in) return -1;
      // An index past the end appends: 100 with three tabs becomes 3, which is also the value
      // returned.
      int at = std::clamp(static_cast<int>(wp), 0, static_cast<int>(t->items.size()));
      Item it;
      SetItem(it, *in);
      t->items.insert(t->items.begin() + at, it);
      // Keeps the selection and focus on the same tabs: with tab 1 selected, inserting at 1 moves
      // it to 2.
      if (t->sel >= at) ++t->sel;
      if (t->focus >= at) ++t->focus;
      // This also applies after the selected tab was deleted: the next insertion selects tab 0,
      // wherever the new tab went, and sends no notification.
      if (t->sel < 0) t->sel = t->focus = 0;
      Invalidate(*t);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      t->items.erase(t->items.begin() + i);
      // Deleting the selected tab leaves none selected, and the parent is not notified. Deleting
      // an earlier one shifts the index: 3 becomes 2 when tab 1 goes.
      if (t->sel == i) t->sel = -1;
      else if (t->sel > i) --t->sel;
      if (t->focus == i) t->focus = -1;
      else if (t->focus > i) --t->focus;
      Invalidate(*t);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->sel = t->focus = -1;
      Invalidate(*t);
      return TRUE;
    case TCM_GETITEMA: {
      auto* out = reinterpret_cast<TCITEMA*>(lp);
      // wParam is unsigned, so a negative index becomes a huge one and fails the same test.
      if (!out || wp >= t->items.size()) return FALSE;
      CopyItem(t->items[wp], out);
      return TRUE;
    }
    case TCM_SETITEMA: {
      auto* in = reinterpret_cast<const TCITEMA*>(lp);
      if (!in || wp >= t->items.size()) return FALSE;
      SetItem(t->items[wp], *in);
      Invalidate(*t);
      return TRUE;
    }
    case TCM_GETCURSEL: return t->sel;
    case TCM_SETCURSEL: {
      int old = t->sel, i = static_cast<int>(wp);
      // A bad index, -1 included, leaves the selection alone. The result -1 can also mean that the
      // call worked and no tab was selected before.
      if (i < 0 || i >= static_cast<int>(t->items.size())) return -1;
      t->sel = t->focus = i;
      Invalidate(*t);
      return old;
    }
    case TCM_GETCURFOCUS: return t->focus;
    case TCM_SETCURFOCUS: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(t->items.size())) return 0;
      // Buttons can hold the focus without being selected. For plain tabs focus and selection move
      // together, so Choose runs and the parent can refuse.
      if (Style(*t) & TCS_BUTTONS) {
        t->focus = i;
        InvalidateRect(hwnd, nullptr, TRUE);
      } else {
        Choose(*t, i);
      }
      return 0;
    }
    case TCM_GETITEMRECT:
      if (wp >= t->items.size() || !lp) return FALSE;
      *reinterpret_cast<RECT*>(lp) = t->items[wp].rect;
      return TRUE;
    case TCM_HITTEST: {
      auto* hi = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!hi) return -1;
      int i = HitTest(*t, hi->pt);
      hi->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return i;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      // Both directions use the same margins, so one undoes the other. With one row of 20 and no
      // buttons the top margin is 24: a window rectangle of 0, 0, 200, 100 becomes a display area
      // of 4, 24, 196, 96, and a nonzero wParam turns it back.
      int top = Strip(*t) + 2, side = 4;
      if (wp) {
        r->top -= top;
        r->left -= side;
        r->right += side;
        r->bottom += side;
      } else {
        r->top += top;
        r->left += side;
        r->right -= side;
        r->bottom -= side;
      }
      return 0;
    }
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lp);
      Invalidate(*t);
      // The previous list goes back to the caller and is not destroyed here.
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    case TCM_REMOVEIMAGE: {
      int i = static_cast<int>(wp);
      if (t->images) ImageList_Remove(t->images, i);
      for (Item& it : t->items) {
        // Removing an image moves the later ones down, so the tabs' indexes follow: after image 1
        // goes, a tab showing it has none and a tab showing 2 shows 1.
        if (it.image == i) it.image = -1;
        else if (it.image > i) --it.image;
      }
      Invalidate(*t);
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(static_cast<WORD>(t->fixed.cx), static_cast<WORD>(t->fixed.cy));
      // With tabs present, the old size is the one in effect for the first tab, not the one
      // stored. It has to be read before fixed changes, as TabHeight depends on it.
      if (!t->items.empty()) old = MAKELONG(static_cast<WORD>(t->items[0].rect.right - t->items[0].rect.left), static_cast<WORD>(TabHeight(*t)));
      // A width or height of 0 brings back the measured size, since TabWidth and TabHeight use
      // only positive values.
      t->fixed = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      Invalidate(*t);
      return old;
    }
    case TCM_SETPADDING: t->padding = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}; Invalidate(*t); return 0;
    case TCM_GETROWCOUNT: return t->rows;
    // Only answers whether the size could be accepted: no tabs yet, and no more bytes than the
    // LPARAM each item holds.
    case TCM_SETITEMEXTRA: return t->items.empty() && wp <= sizeof(LPARAM);
    case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tips);
    case TCM_SETTOOLTIPS: t->tips = reinterpret_cast<HWND>(wp); return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterTabControl() { RegisterControlClass(WC_TABCONTROLA, TabProc); }
}  // namespace pf::cc1
