// The header control ("SysHeader32"): a row of column buttons with dividers the mouse drags.
//
// Items are kept by index; `order` gives the left-to-right order (HDM_SETORDERARRAY, drag and
// drop with HDS_DRAGDROP). A divider is the right edge of an item; a press within kDivider pixels
// of it starts tracking (HDN_BEGINTRACK, answered TRUE to refuse), moves send HDN_TRACK (and with
// HDS_FULLDRAG change the width at once), the release sends HDN_ENDTRACK and sets the width
// through HDN_ITEMCHANGING/HDN_ITEMCHANGED like HDM_SETITEM does.
#include <algorithm>
#include <string>
#include <vector>

#include "pfi/cc2common.h"

namespace header_detail {

using pf::cc2::Notify;

// The grab range is half-open: for an edge at x = 100 it runs from 96 through 103.
const int kDivider = 4;  // pixels either side of an edge that grab the divider

// Values are kept as HDM_INSERTITEM or HDM_SETITEM passed them, except that width is clamped to
// zero or more and text is copied into the string. The bitmap is only a handle; nothing here
// deletes it.
struct Item {
  std::string text;
  bool textCallback = false;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  HBITMAP bitmap = nullptr;
  int image = -1;
};

// State of one control plus the code that acts on it. HandleMessage turns messages into calls
// here: ButtonDown picks a mouse mode from HitTest, Move acts according to that mode, and
// ButtonUp, EndTrack or Cancel return it to None. Positions are not stored; ItemRect, HitTest,
// Paint and DropPosition each add up widths along the order array, so a change of width or order
// needs only a repaint. Width changes made by the mouse go through Set, so the parent can refuse
// them just as it can refuse HDM_SETITEM.
struct Header {
  HWND hwnd = nullptr;
  std::vector<Item> items;
  // Always a permutation of 0 to items.size() - 1. Insert and Delete renumber it, and
  // HDM_SETORDERARRAY checks for it, because its entries index items without a bounds check.
  std::vector<int> order;  // item indexes, left to right
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  // Mouse state.
  enum class Mode { None, Press, Track, Drag } mode = Mode::None;
  // It is -1 whenever mode is None.
  int active = -1;       // the item pressed, tracked or dragged
  bool pressedIn = false;  // the pressed item is still under the mouse
  int trackStart = 0;    // left edge of the tracked item
  // Width when tracking began, which Cancel goes back to.
  int trackOriginal = 0;
  int dragFrom = 0;      // x where a drag began
  int dropAt = -1;       // order position a drag would drop at

  // Read from the window each time, so a style changed with SetWindowLong takes effect at the next
  // message.
  DWORD style() const { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
  int Height() const { return pf::cc2::LineHeight(font) + 6; }

  // Adds the widths of the items to the left in display order. With order {1, 2, 0} and widths of
  // 100, item 0 spans 200 to 300. An index not in the order gives an empty rectangle.
  RECT ItemRect(int index) const {
    RECT c;
    GetClientRect(hwnd, &c);
    int x = 0;
    for (int i : order) {
      if (i == index) return RECT{x, 0, x + items[i].width, c.bottom};
      x += items[i].width;
    }
    return RECT{0, 0, 0, 0};
  }

  // Hit test in client coordinates (HHT_* flags, the item or -1).
  int HitTest(POINT p, UINT* flags) const {
    RECT c;
    GetClientRect(hwnd, &c);
    UINT f = 0;
    int item = -1;
    // A point outside the client area can set two flags at once, such as HHT_BELOW with
    // HHT_TORIGHT. Any of them skips the item search and leaves the item at -1.
    if (p.y < c.top) f |= HHT_ABOVE;
    if (p.y >= c.bottom) f |= HHT_BELOW;
    if (p.x < c.left) f |= HHT_TOLEFT;
    if (p.x >= c.right) f |= HHT_TORIGHT;
    if (!f) {
      // Dividers first, right to left, so that the last of several zero-width items wins.
      int x = 0;
      std::vector<int> edges;
      for (int i : order) {
        x += items[i].width;
        edges.push_back(x);
      }
      // Three items of width 100 have edges at 100, 200 and 300, so x = 98 and x = 102 both give
      // the divider of item 0.
      for (int k = static_cast<int>(order.size()) - 1; k >= 0 && item < 0; --k) {
        int i = order[k];
        int edge = edges[k];
        // A zero-width item has no area of its own, so the pixels just right of its edge stand for
        // it. ButtonDown tracks HHT_ONDIVOPEN like any divider, which lets the user pull such a
        // column open again.
        if (items[i].width == 0 && p.x >= edge && p.x < edge + kDivider) {
          f = HHT_ONDIVOPEN;
          item = i;
        } else if (p.x >= edge - kDivider && p.x < edge + kDivider) {
          f = HHT_ONDIVIDER;
          item = i;
        }
      }
      // The dividers had first choice, so this finds only the inner part: 104 through 195 for a
      // second item of width 100 after a first of 100.
      if (item < 0) {
        int left = 0;
        for (int i : order) {
          if (p.x >= left && p.x < left + items[i].width) {
            f = HHT_ONHEADER;
            item = i;
            break;
          }
          left += items[i].width;
        }
      }
      if (item < 0) f = HHT_NOWHERE;
    }
    if (flags) *flags = f;
    return item;
  }

  // Writes only the fields named in the mask. The index must be valid; HDM_GETITEM checks it
  // before calling.
  void Fill(int index, HDITEMA* out) const {
    const Item& it = items[index];
    UINT m = out->mask;
    if (m & HDI_WIDTH) out->cxy = it.width;
    if (m & HDI_FORMAT) out->fmt = it.fmt;
    if (m & HDI_LPARAM) out->lParam = it.lParam;
    if (m & HDI_BITMAP) out->hbm = it.bitmap;
    if (m & HDI_IMAGE) out->iImage = it.image;
    if (m & HDI_ORDER) out->iOrder = OrderOf(index);
    if (m & HDI_TEXT) {
      // For a callback item the caller's pszText pointer is replaced by the marker, and its buffer
      // is left untouched.
      if (it.textCallback)
        out->pszText = LPSTR_TEXTCALLBACKA;
      else
        pf::cc2::CopyOut(it.text, out->pszText, out->cchTextMax);
    }
  }

  // Inverse of the order array: the display position of an item, or -1 if it is not there.
  int OrderOf(int index) const {
    auto p = std::find(order.begin(), order.end(), index);
    return p == order.end() ? -1 : static_cast<int>(p - order.begin());
  }

  // Copies the masked fields into an item without notifying or repainting; Insert and Set do the
  // rest. A negative width becomes 0, which the running sums in ItemRect and HitTest rely on.
  void Apply(Item& it, const HDITEMA& in) {
    UINT m = in.mask;
    if (m & HDI_WIDTH) it.width = std::max(0, in.cxy);
    if (m & HDI_FORMAT) it.fmt = in.fmt;
    if (m & HDI_LPARAM) it.lParam = in.lParam;
    if (m & HDI_BITMAP) it.bitmap = in.hbm;
    if (m & HDI_IMAGE) it.image = in.iImage;
    if (m & HDI_TEXT) {
      // The callback marker is not a readable string, so it must be recognised before pszText is
      // copied. A null pointer gives an empty text.
      it.textCallback = in.pszText == LPSTR_TEXTCALLBACKA;
      it.text = (in.pszText && !it.textCallback) ? in.pszText : "";
    }
  }

  // Returns the index used, or -1 for a null structure or a negative index. An index past the end
  // appends.
  int Insert(int at, const HDITEMA* in) {
    if (!in || at < 0) return -1;
    at = std::min(at, static_cast<int>(items.size()));
    Item it;
    Apply(it, *in);
    items.insert(items.begin() + at, it);
    // Existing indexes at or above the new one move up before the new one is added, otherwise one
    // index would appear twice. Inserting at 1 into order {2, 0, 1} first gives {3, 0, 2}, then
    // {3, 1, 0, 2}.
    for (int& o : order)
      if (o >= at) ++o;
    // Without a valid HDI_ORDER the display position is the item index itself, whatever order the
    // other items are in.
    int pos = std::min(at, static_cast<int>(order.size()));
    if ((in->mask & HDI_ORDER) && in->iOrder >= 0) pos = std::min(in->iOrder, static_cast<int>(order.size()));
    order.insert(order.begin() + pos, at);
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
  }

  bool Delete(int at) {
    if (at < 0 || at >= static_cast<int>(items.size())) return false;
    items.erase(items.begin() + at);
    // The entry must go while the old numbering still holds; only then do the higher indexes move
    // down. Deleting item 0 from order {2, 0, 1} leaves {2, 1}, which becomes {1, 0}.
    order.erase(std::find(order.begin(), order.end(), at));
    for (int& o : order)
      if (o > at) --o;
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }

  // HDM_SETITEM and the end of tracking: HDN_ITEMCHANGING may refuse, HDN_ITEMCHANGED follows.
  bool Set(int at, const HDITEMA* in) {
    if (!in || at < 0 || at >= static_cast<int>(items.size())) return false;
    // The parent gets a copy, so fields it changes in the notification do not alter what is
    // applied. The copy is refreshed before HDN_ITEMCHANGED for the same reason.
    HDITEMA copy = *in;
    NMHEADERA nm{};
    nm.iItem = at;
    nm.pitem = &copy;
    if (Notify(hwnd, HDN_ITEMCHANGINGA, &nm.hdr)) return false;
    Apply(items[at], *in);
    copy = *in;
    nm.pitem = &copy;
    Notify(hwnd, HDN_ITEMCHANGEDA, &nm.hdr);
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }

  // Sends a tracking notification whose item structure carries only the proposed width. The return
  // value is the parent's answer: nonzero refuses HDN_BEGINTRACK and ends the tracking on
  // HDN_TRACK.
  LRESULT Track(UINT code, int item, int width, int button = 0) {
    HDITEMA hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = width;
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = &hi;
    return Notify(hwnd, code, &nm.hdr);
  }

  // For notifications without item data; pitem stays null.
  LRESULT Simple(UINT code, int item, int button) {
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = button;
    return Notify(hwnd, code, &nm.hdr);
  }

  // Goes through Set so that the parent sees the change and may refuse it, in which case the old
  // width stays.
  void SetWidthLive(int item, int width) {
    HDITEMA hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = width;
    Set(item, &hi);
  }

  // Draws the whole client area each time, ignoring the update rectangle, and walks the items in
  // display order.
  void Paint(HDC dc, const RECT&) {
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, pf::cc2::FontOr(font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int x = 0;
    bool buttons = (style() & HDS_BUTTONS) != 0;
    for (int i : order) {
      Item& it = items[i];
      RECT r{x, 0, x + it.width, c.bottom};
      x += it.width;
      // Zero-width items are skipped after x has advanced, so they leave no trace in the layout.
      if (it.width <= 0) continue;
      bool down = buttons && mode == Mode::Press && active == i && pressedIn;
      RECT e = r;
      if (down) {
        FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
      } else {
        DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
      }
      // From here on t is the space still free for content: the image and the bitmap each cut
      // their width plus 3 pixels from it, and the text gets what is left.
      RECT t = r;
      InflateRect(&t, -6, -1);
      // The content shifts by one pixel with the pressed look.
      if (down) OffsetRect(&t, 1, 1);
      if ((it.fmt & HDF_IMAGE) && images && it.image >= 0) {
        SIZE is = pf::cc2::ImageSize(images);
        int cx = is.cx, cy = is.cy;
        pf::cc2::DrawImage(images, it.image, dc, t.left, t.top + (t.bottom - t.top - cy) / 2, ILD_NORMAL);
        t.left += cx + 3;
      }
      if (it.fmt & HDF_BITMAP && it.bitmap) {
        BITMAP bm{};
        GetObjectA(it.bitmap, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ ob = SelectObject(mem, it.bitmap);
        int by = t.top + (t.bottom - t.top - bm.bmHeight) / 2;
        if (it.fmt & HDF_BITMAP_ON_RIGHT) {
          BitBlt(dc, t.right - bm.bmWidth, by, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
          t.right -= bm.bmWidth + 3;
        } else {
          BitBlt(dc, t.left, by, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
          t.left += bm.bmWidth + 3;
        }
        // The bitmap must be selected out before the memory DC is deleted, since it belongs to the
        // application and a bitmap can be selected into only one DC at a time.
        SelectObject(mem, ob);
        DeleteDC(mem);
      }
      // The parent draws over the background and edge already painted, and receives the full item
      // rectangle r rather than the reduced t.
      if (it.fmt & HDF_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_HEADER;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = down ? ODS_SELECTED : 0;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = static_cast<ULONG_PTR>(it.lParam);
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      std::string text = it.text;
      if (it.textCallback) text.clear();  // FIXME: HDN_GETDISPINFO for callback texts
      UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                   : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                              : DT_LEFT;
      // Text is drawn when HDF_STRING asks for it, and also when the format names neither bitmap
      // nor image, so an item with a format of 0 still shows its text.
      if (it.fmt & HDF_STRING || !(it.fmt & (HDF_BITMAP | HDF_IMAGE)))
        DrawTextA(dc, text.c_str(), -1, &t, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // Where a dragged item would land.
    if (mode == Mode::Drag && dropAt >= 0) {
      // The mark is centred on the left edge of the drop position. With widths of 100, dropAt = 2
      // puts it at 199 to 201, and dropAt = 3 at the end of the last item.
      int dx = 0;
      for (int k = 0; k < dropAt && k < static_cast<int>(order.size()); ++k) dx += items[order[k]].width;
      RECT mark{dx - 1, 0, dx + 1, c.bottom};
      FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    SelectObject(dc, oldFont);
  }

  // Gives the gap nearest to x, from 0 to the number of items, by comparing x with the middle of
  // each item. With three widths of 100, x = 40 gives 0, x = 60 gives 1 and x = 290 gives 3.
  int DropPosition(int x) const {
    int left = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      int w = items[order[k]].width;
      if (x < left + w / 2) return static_cast<int>(k);
      left += w;
    }
    return static_cast<int>(order.size());
  }

  void ButtonDown(POINT p, bool dbl) {
    UINT flags = 0;
    int item = HitTest(p, &flags);
    // A double click only notifies. It enters no mode, so the release that follows does nothing.
    if (dbl) {
      if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))
        Simple(HDN_DIVIDERDBLCLICKA, item, 0);
      else if (flags & HHT_ONHEADER)
        Simple(HDN_ITEMDBLCLICKA, item, 0);
      return;
    }
    if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
      // The parent is asked before any state changes, so a refusal leaves mode at None and later
      // moves are ignored.
      if (Track(HDN_BEGINTRACKA, item, items[item].width)) return;
      mode = Mode::Track;
      active = item;
      // The left edge can be kept for the whole drag because changing an item's own width does not
      // move it.
      trackStart = ItemRect(item).left;
      trackOriginal = items[item].width;
      // With the capture, moves and the release arrive even when the mouse leaves the header.
      SetCapture(hwnd);
    } else if (flags & HHT_ONHEADER) {
      mode = Mode::Press;
      active = item;
      pressedIn = true;
      dragFrom = p.x;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
    }
  }

  void Move(POINT p) {
    if (mode == Mode::Track) {
      // The width is the distance from the item's left edge to the mouse. For an item starting at
      // 100, x = 160 gives 60, and x = 80 gives 0 instead of -20.
      int w = std::max(0, static_cast<int>(p.x) - trackStart);
      if (Track(HDN_TRACKA, active, w)) {
        EndTrack(w);
        return;
      }
      if (style() & HDS_FULLDRAG) SetWidthLive(active, w);
    } else if (mode == Mode::Press) {
      // The press becomes a drag only after moving sideways by more than the system drag distance,
      // so a slightly unsteady click remains a click.
      if ((style() & HDS_DRAGDROP) && std::abs(static_cast<int>(p.x) - dragFrom) > GetSystemMetrics(SM_CXDRAG)) {
        // A nonzero answer refuses the drag, and the press carries on as a possible click.
        if (!Simple(HDN_BEGINDRAG, active, 0)) {
          mode = Mode::Drag;
          dropAt = DropPosition(p.x);
          InvalidateRect(hwnd, nullptr, FALSE);
          return;
        }
      }
      RECT r = ItemRect(active);
      bool in = PtInRect(&r, p) != FALSE;
      // Repaints only when the mouse crosses the item's border, not on every move.
      if (in != pressedIn) {
        pressedIn = in;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
    } else if (mode == Mode::Drag) {
      int d = DropPosition(p.x);
      if (d != dropAt) {
        dropAt = d;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
    }
  }

  void EndTrack(int w) {
    // The item is saved and the mode cleared before the capture is released, because
    // ReleaseCapture sends WM_CAPTURECHANGED at once and its handler would call Cancel while a
    // mode is still set.
    int item = active;
    mode = Mode::None;
    active = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    Track(HDN_ENDTRACKA, item, w);
    // With HDS_FULLDRAG the width may already have been set by the last move; then no second pair
    // of change notifications is sent. A cancelled drag without that style ends here with nothing
    // to change either.
    if (w != items[item].width) SetWidthLive(item, w);
  }

  void ButtonUp(POINT p) {
    if (mode == Mode::Track) {
      EndTrack(std::max(0, static_cast<int>(p.x) - trackStart));
    } else if (mode == Mode::Press) {
      int item = active;
      bool in = pressedIn;
      mode = Mode::None;
      active = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      // The state is already cleared here, so the parent's click handler finds the control idle.
      if (in) Simple(HDN_ITEMCLICKA, item, 0);
    } else if (mode == Mode::Drag) {
      int item = active;
      int to = dropAt;
      mode = Mode::None;
      active = -1;
      dropAt = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      // A nonzero answer to HDN_ENDDRAG leaves the order as it was.
      if (!Simple(HDN_ENDDRAG, item, 0)) {
        int from = OrderOf(item);
        order.erase(order.begin() + from);
        // The drop position was counted with the item still in place, so it drops by one when the
        // item came from further left. Moving item 0 of {0, 1, 2} to position 3 removes it, giving
        // {1, 2}, then inserts at 2, giving {1, 2, 0}.
        if (to > from) --to;
        order.insert(order.begin() + std::min(to, static_cast<int>(order.size())), item);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
    }
  }

  void Cancel() {
    // Tracking ends through the normal path with the original width, so the parent still gets
    // HDN_ENDTRACK and any live HDS_FULLDRAG change is undone. A press or drag is dropped without
    // a notification.
    if (mode == Mode::Track) {
      EndTrack(trackOriginal);
      return;
    }
    mode = Mode::None;
    active = -1;
    dropAt = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    InvalidateRect(hwnd, nullptr, FALSE);
  }
};

// Expects a non-null Header. Messages not listed go to DefWindowProc.
LRESULT HandleMessage(Header* h, HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SETFONT:
      // Only the handle is kept; the font stays the property of whoever set it.
      h->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: h->ButtonDown(pf::cc2::Pt(lp), false); return 0;
    case WM_LBUTTONDBLCLK: h->ButtonDown(pf::cc2::Pt(lp), true); return 0;
    case WM_MOUSEMOVE: h->Move(pf::cc2::Pt(lp)); return 0;
    case WM_LBUTTONUP: h->ButtonUp(pf::cc2::Pt(lp)); return 0;
    case WM_RBUTTONUP: Notify(hwnd, NM_RCLICK); return 0;
    case WM_CAPTURECHANGED:
      // The lParam is the window gaining the capture. The mode test separates a loss to another
      // window from the control's own ReleaseCapture, which is called with the mode already None.
      if (reinterpret_cast<HWND>(lp) != hwnd && h->mode != Header::Mode::None) h->Cancel();
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE && h->mode != Header::Mode::None) h->Cancel();
      return 0;
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(h->items.size());
    case HDM_INSERTITEMA: return h->Insert(static_cast<int>(wp), reinterpret_cast<const HDITEMA*>(lp));
    case HDM_DELETEITEM: return h->Delete(static_cast<int>(wp));
    case HDM_GETITEMA: {
      auto* out = reinterpret_cast<HDITEMA*>(lp);
      int i = static_cast<int>(wp);
      if (!out || i < 0 || i >= static_cast<int>(h->items.size())) return FALSE;
      h->Fill(i, out);
      return TRUE;
    }
    case HDM_SETITEMA: return h->Set(static_cast<int>(wp), reinterpret_cast<const HDITEMA*>(lp));
    // Fills in the position the parent should give the header and takes its height off the top of
    // the rectangle. The window itself is not moved here.
    case HDM_LAYOUT: {
      auto* l = reinterpret_cast<HDLAYOUT*>(lp);
      if (!l || !l->prc || !l->pwpos) return FALSE;
      // With HDS_HIDDEN the height is 0, so the rectangle's top stays put.
      int height = (h->style() & HDS_HIDDEN) ? 0 : h->Height();
      l->pwpos->hwnd = hwnd;
      l->pwpos->hwndInsertAfter = nullptr;
      l->pwpos->x = l->prc->left;
      l->pwpos->y = l->prc->top;
      l->pwpos->cx = l->prc->right - l->prc->left;
      l->pwpos->cy = height;
      l->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      l->prc->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* ht = reinterpret_cast<HDHITTESTINFO*>(lp);
      if (!ht) return -1;
      ht->iItem = h->HitTest(ht->pt, &ht->flags);
      return ht->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      int i = static_cast<int>(wp);
      if (!r || i < 0 || i >= static_cast<int>(h->items.size())) return FALSE;
      *r = h->ItemRect(i);
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = h->images;
      // The previous list is handed back, not destroyed, so the caller decides what becomes of it.
      h->images = reinterpret_cast<HIMAGELIST>(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(h->images);
    case HDM_ORDERTOINDEX: {
      int o = static_cast<int>(wp);
      // A position out of range is returned unchanged.
      return (o >= 0 && o < static_cast<int>(h->order.size())) ? h->order[o] : o;
    }
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lp);
      // The caller must state the exact item count, which is also the number of ints its array has
      // to hold.
      if (!out || wp != h->order.size()) return FALSE;
      std::copy(h->order.begin(), h->order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      auto* in = reinterpret_cast<const int*>(lp);
      if (!in || wp != h->order.size()) return FALSE;
      // Sorting a copy proves the input is a permutation: {2, 0, 1} sorts to {0, 1, 2} and is
      // taken, while {0, 0, 2} fails at position 1. The current order is untouched on failure.
      std::vector<int> next(in, in + wp), sorted = next;
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 0; k < sorted.size(); ++k)
        if (sorted[k] != static_cast<int>(k)) return FALSE;
      h->order = next;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

// The constructor of the global object registers the window class during static initialization, so
// no explicit call is needed.
struct Registrar {
  Registrar() { pf::cc2::RegisterControlClass(WC_HEADERA, pf::cc2::ControlProc<Header>); }
} g_registrar;

}  // namespace header_detail
