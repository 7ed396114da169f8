// Tool bars ("ToolbarWindow32"): a row of buttons drawn from an image list, with separators,
// check buttons and check groups; a click sends WM_COMMAND with the button's id to the parent.
//
// Layout: buttons from the left edge, 2 pixels from the top (plus the 2-pixel divider line unless
// CCS_NODIVIDER); a separator is 8 pixels wide unless its iBitmap gives a width; TBSTYLE_WRAPABLE
// starts a new row where the next button would leave the window. TB_AUTOSIZE (and WM_SIZE) spans
// the parent's client width at its top (CCS_BOTTOM: bottom), unless CCS_NORESIZE.
// A button's text (iString: index of TB_ADDSTRING's strings, or a string pointer) goes under its
// image and makes every button tall enough for it.
// Disabled images are drawn dithered with the face colour, not embossed.
#include <algorithm>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// The rectangle is in client coordinates and is only as fresh as the last Layout; painting, hit
// testing and the tips all read it from here.
struct Button {
  TBBUTTON b{};
  RECT rect{};
};

struct Toolbar {
  HWND hwnd = nullptr;
  HWND notify = nullptr;  // the parent, or TB_SETPARENT's window
  std::vector<Button> buttons;
  std::vector<std::string> strings;
  // Created by the first AddBitmap that finds a bitmap, and destroyed with the window. The
  // external list is never destroyed here.
  HIMAGELIST own = nullptr;       // images added with TB_ADDBITMAP
  HIMAGELIST external = nullptr;  // TB_SETIMAGELIST's
  // A lower limit, not the final size: ButtonSize enlarges it for the image and the text.
  SIZE button{24, 22};
  SIZE bitmap{16, 15};
  UINT structSize = sizeof(TBBUTTON);
  HWND tips = nullptr;
  HWND ownTips = nullptr;  // the tool tips the bar made itself (it destroys them)
  HFONT font = nullptr;
  // An index into buttons, or -1 when no press is going on.
  int pressed = -1;   // button held by the mouse
  // Whether the pointer is over the held button. It is drawn sunken, and its release counts as a
  // click, only while this is true.
  bool inside = false;
  int rows = 1;
  int indent = 0;
  // True while AutoSize resizes the window, so that the WM_SIZE this causes does not start
  // AutoSize again.
  bool sizing = false;

  HIMAGELIST images() const { return external ? external : own; }
};

bool IsSep(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

// With three strings added, iString 2 gives the third and 3 gives an empty text; only values above
// 0xFFFF are read as pointers. Such a string is not copied but read again at each call, so it must
// live as long as the button does.
std::string ButtonText(const Toolbar& t, const TBBUTTON& b) {
  if (b.iString >= 0 && b.iString < static_cast<INT_PTR>(t.strings.size())) return t.strings[static_cast<size_t>(b.iString)];
  if (b.iString > 0xFFFF) return reinterpret_cast<const char*>(b.iString);
  return "";
}

bool HasText(const Toolbar& t) {
  for (const Button& b : t.buttons)
    if (!IsSep(b.b) && !ButtonText(t, b.b).empty()) return true;
  return false;
}

// One size serves all buttons. The defaults give 24 by 22, as the 16 by 15 image needs just 23 by
// 22. Once any button has text, a line height of 13 raises the height to 15 + 13 + 8 = 36, and the
// widest text plus 6 may raise the width. Hidden buttons count too.
SIZE ButtonSize(const Toolbar& t) {
  SIZE s = t.button;
  s.cx = std::max<LONG>(s.cx, t.bitmap.cx + 7);
  s.cy = std::max<LONG>(s.cy, t.bitmap.cy + 7);
  if (HasText(t)) {
    int h = pf::cc2::LineHeight(t.font);
    s.cy = std::max<LONG>(s.cy, t.bitmap.cy + h + 8);
    for (const Button& b : t.buttons)
      if (!IsSep(b.b)) s.cx = std::max<LONG>(s.cx, pf::cc2::TextWidth(t.font, ButtonText(t, b.b)) + 6);
  }
  return s;
}

int Top(const Toolbar& t) {
  return (GetWindowLongA(t.hwnd, GWL_STYLE) & CCS_NODIVIDER) ? 2 : 4;
}

// Places the buttons from left to right and counts the rows. It reads the current client width, so
// the window must have its new width before this runs. It neither repaints nor tells the tips;
// Changed does all three.
void Layout(Toolbar& t) {
  RECT cr;
  GetClientRect(t.hwnd, &cr);
  SIZE s = ButtonSize(t);
  bool wrap = (GetWindowLongA(t.hwnd, GWL_STYLE) & TBSTYLE_WRAPABLE) != 0;
  int x = t.indent, y = Top(t);
  t.rows = 1;
  for (Button& b : t.buttons) {
    // A hidden button takes no space, and its empty rectangle can't be hit. Its TBSTATE_WRAP is
    // passed over as well.
    if (b.b.fsState & TBSTATE_HIDDEN) {
      b.rect = {};
      continue;
    }
    // For a separator iBitmap is a width in pixels, not an image index.
    int w = IsSep(b.b) ? (b.b.iBitmap > 0 ? b.b.iBitmap : 8) : s.cx;
    // With a client width of 100 and 24-pixel buttons, four end at 96 and the fifth would end at
    // 120, so it starts a row. Testing x against the indent keeps a button wider than the window
    // from leaving an empty row before it. Separators never start a row here.
    if (wrap && x > t.indent && x + w > cr.right && !IsSep(b.b)) {
      x = t.indent;
      y += s.cy;
      ++t.rows;
    }
    b.rect = {x, y, x + w, y + s.cy};
    x += w;
    // An explicit break after this button, which works without TBSTYLE_WRAPABLE too.
    if (b.b.fsState & TBSTATE_WRAP) {
      x = t.indent;
      y += s.cy;
      ++t.rows;
    }
  }
}

// Uses the row count of the last Layout, so call that first. One row of default buttons under a
// divider needs 4 + 22 + 2 = 28.
int Height(const Toolbar& t) { return Top(t) + t.rows * ButtonSize(t).cy + 2; }

// The height depends on the rows and the rows on the width. So the window first gets its final
// width, is laid out and measured, and only then gets its height and position.
void AutoSize(Toolbar& t) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(t.hwnd, GWL_STYLE));
  HWND parent = GetParent(t.hwnd);
  if ((style & CCS_NORESIZE) || !parent) {
    Layout(t);
    return;
  }
  RECT pr;
  GetClientRect(parent, &pr);
  t.sizing = true;
  // The height of 100 is a placeholder, replaced by the second SetWindowPos.
  SetWindowPos(t.hwnd, nullptr, 0, 0, pr.right, 100, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  Layout(t);
  int h = Height(t);
  // CCS_BOTTOM consists of two bits which other alignment styles use singly, so the whole mask has
  // to match.
  int y = (style & CCS_BOTTOM) == CCS_BOTTOM ? pr.bottom - h : 0;
  // Keeps the bar at its present height in the parent. GetWindowRect answers in screen
  // coordinates, hence the mapping.
  if (style & CCS_NOPARENTALIGN) {
    RECT wr;
    GetWindowRect(t.hwnd, &wr);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&wr), 2);
    y = wr.top;
  }
  SetWindowPos(t.hwnd, nullptr, 0, y, pr.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
  t.sizing = false;
  Layout(t);
}

// Gives the tool tip one tool per button, keyed by command id. It moves or adds tools but never
// removes one; TB_DELETEBUTTON does that itself.
void SyncTips(Toolbar& t) {
  if (!t.tips || !IsWindow(t.tips)) return;
  for (const Button& b : t.buttons) {
    if (IsSep(b.b)) continue;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = t.hwnd;
    ti.uId = static_cast<UINT_PTR>(b.b.idCommand);
    ti.rect = b.rect;
    // The text is asked for when the tip is shown: the request reaches this bar as WM_NOTIFY,
    // which hands it to the notify window.
    ti.lpszText = LPSTR_TEXTCALLBACK;
    // A zero answer is taken to mean that the tool is not there yet.
    if (!SendMessageA(t.tips, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti)))
      SendMessageA(t.tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// The order matters, as SyncTips copies the rectangles that Layout has just computed.
void Changed(Toolbar& t) {
  Layout(t);
  SyncTips(t);
  InvalidateRect(t.hwnd, nullptr, TRUE);
}

// With duplicate ids the first button wins. Callers must handle -1 before they index with the
// result.
int IndexOf(const Toolbar& t, WPARAM id) {
  for (size_t i = 0; i < t.buttons.size(); ++i)
    if (t.buttons[i].b.idCommand == static_cast<int>(id)) return static_cast<int>(i);
  return -1;
}

// Disabled buttons are found as well, so the caller has to test for TBSTATE_ENABLED. PtInRect
// leaves out the right and bottom edges, so a point on the border of two neighbours belongs to
// just one.
int HitButton(const Toolbar& t, POINT p) {
  for (size_t i = 0; i < t.buttons.size(); ++i)
    if (!IsSep(t.buttons[i].b) && PtInRect(&t.buttons[i].rect, p)) return static_cast<int>(i);
  return -1;
}

// Returns the receiver's answer, or 0 when there is no window to notify. A null b leaves tbButton
// zeroed.
LRESULT NotifyTb(Toolbar& t, UINT code, int item, const TBBUTTON* b) {
  NMTOOLBARA nm{};
  nm.iItem = item;
  if (b) nm.tbButton = *b;
  nm.hdr.hwndFrom = t.hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t.hwnd));
  nm.hdr.code = code;
  return t.notify ? SendMessageA(t.notify, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// A check button in a group: the group is the run of TBSTYLE_GROUP buttons around it.
void CheckInGroup(Toolbar& t, int i) {
  // The run grows both ways from i until a separator, an ungrouped button or the end of the bar.
  // In group, group, separator, group, checking the first clears the second but leaves the last
  // alone.
  int a = i, b = i;
  auto grouped = [&](int k) {
    return k >= 0 && k < static_cast<int>(t.buttons.size()) && (t.buttons[static_cast<size_t>(k)].b.fsStyle & TBSTYLE_GROUP) &&
           !IsSep(t.buttons[static_cast<size_t>(k)].b);
  };
  while (grouped(a - 1)) --a;
  while (grouped(b + 1)) ++b;
  for (int k = a; k <= b; ++k) t.buttons[static_cast<size_t>(k)].b.fsState &= ~TBSTATE_CHECKED;
  t.buttons[static_cast<size_t>(i)].b.fsState |= TBSTATE_CHECKED;
}

// i must be a valid index. Checking a grouped button goes through CheckInGroup, but unchecking one
// just clears its bit, so a group can end up with nothing checked.
void SetState(Toolbar& t, int i, BYTE bit, bool on) {
  // A reference into the button itself, so what CheckInGroup changes is seen in the comparison
  // below.
  BYTE& s = t.buttons[static_cast<size_t>(i)].b.fsState;
  BYTE before = s;
  if (bit == TBSTATE_CHECKED && on && (t.buttons[static_cast<size_t>(i)].b.fsStyle & TBSTYLE_GROUP))
    CheckInGroup(t, i);
  else
    s = on ? (s | bit) : (s & ~bit);
  // Checking a group button can clear a neighbour while its own state stays the same, so a check
  // always repaints.
  if (s != before || bit == TBSTATE_CHECKED) {
    // Of the bits StateBit can return, only this one moves other buttons. The caller then updates
    // the tips.
    if (bit == TBSTATE_HIDDEN) Layout(t);
    InvalidateRect(t.hwnd, nullptr, TRUE);
  }
}

// The state bit a TB_CHECKBUTTON ... / TB_ISBUTTONCHECKED ... message sets or asks about.
BYTE StateBit(UINT msg) {
  switch (msg) {
    case TB_CHECKBUTTON:
    case TB_ISBUTTONCHECKED: return TBSTATE_CHECKED;
    case TB_ENABLEBUTTON:
    case TB_ISBUTTONENABLED: return TBSTATE_ENABLED;
    case TB_PRESSBUTTON:
    case TB_ISBUTTONPRESSED: return TBSTATE_PRESSED;
    case TB_HIDEBUTTON:
    case TB_ISBUTTONHIDDEN: return TBSTATE_HIDDEN;
    // Reached by TB_INDETERMINATE and TB_ISBUTTONINDETERMINATE, the only other messages passed in.
    default: return TBSTATE_INDETERMINATE;
  }
}

// Fills the whole client area first, because WM_ERASEBKGND claims to have erased without drawing
// anything.
void Paint(Toolbar& t, HDC dc) {
  RECT cr;
  GetClientRect(t.hwnd, &cr);
  FillSys(dc, cr, COLOR_BTNFACE);
  DWORD style = static_cast<DWORD>(GetWindowLongA(t.hwnd, GWL_STYLE));
  if (!(style & CCS_NODIVIDER)) {
    RECT line{0, 0, cr.right, 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
  }
  HIMAGELIST il = t.images();
  // These stay 0 without an image list, which moves the text up to where the image would be.
  int iw = 0, ih = 0;
  if (il) ImageList_GetIconSize(il, &iw, &ih);
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    const Button& b = t.buttons[i];
    if (b.b.fsState & TBSTATE_HIDDEN) continue;
    RECT r = b.rect;
    if (IsSep(b.b)) {
      if (style & TBSTYLE_FLAT) {
        RECT l{r.left + (r.right - r.left) / 2 - 1, r.top + 1, r.left + (r.right - r.left) / 2 + 1, r.bottom - 1};
        DrawEdge(dc, &l, EDGE_ETCHED, BF_LEFT);
      }
      continue;
    }
    // A held button looks sunken only while the pointer is on it; the pressed and checked states
    // sink it regardless.
    bool down = (b.b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || (static_cast<int>(i) == t.pressed && t.inside);
    bool enabled = (b.b.fsState & TBSTATE_ENABLED) != 0;
    // The light fill sets a checked button apart from a pressed one. It has to come before the
    // edge and the image, or it would cover them.
    if ((b.b.fsState & TBSTATE_CHECKED) && !(b.b.fsState & TBSTATE_PRESSED)) {
      RECT in = r;
      InflateRect(&in, -2, -2);
      FillSys(dc, in, COLOR_3DLIGHT);
    }
    // A flat bar shows an edge only round buttons that are down.
    if (!(style & TBSTYLE_FLAT) || down) DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    int off = down ? 1 : 0;
    // A 16-pixel image in a 24-pixel button starts 4 pixels in; a sunken button shifts image and
    // text by one pixel right and down.
    int x = r.left + (r.right - r.left - iw) / 2 + off, y = r.top + 3 + off;
    if (il && b.b.iBitmap >= 0)
      ImageList_DrawEx(il, b.b.iBitmap, dc, x, y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE),
                       ILD_TRANSPARENT | (enabled ? 0 : ILD_BLEND50));
    std::string text = ButtonText(t, b.b);
    if (!text.empty()) {
      // With a 15-pixel image the text starts 19 pixels below the button's top, which is the room
      // ButtonSize reserved by adding the line height and 8.
      RECT tr{r.left + off, y + ih + 1, r.right + off, r.bottom - 2 + off};
      DrawSysText(dc, t.font, text, tr, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    }
  }
}

// Returns the index of the first new image, to which the caller adds its own offsets for iBitmap,
// or -1 if there is no bitmap. The count n is not used: the image list divides the strip by its
// image width.
int AddBitmap(Toolbar& t, int n, const TBADDBITMAP* ab) {
  if (!ab) return -1;
  HBITMAP bm = nullptr;
  bool ownBm = true;
  if (ab->hInst == HINST_COMMCTRL) {
    int count = 0, size = 0;
    bm = StandardBitmap(ab->nID, &count, &size);
    // The standard set may dictate the image size only while the bar has no buttons and no list,
    // since a list holds images of a single size.
    if (bm && t.buttons.empty() && !t.own) t.bitmap = {size, size};
  } else if (!ab->hInst) {
    // Without an instance nID is itself a bitmap handle. It stays the caller's, so it is not
    // deleted below.
    bm = reinterpret_cast<HBITMAP>(ab->nID);
    ownBm = false;
  } else {
    bm = LoadBitmapResource(ab->hInst, MAKEINTRESOURCEA(ab->nID));
  }
  if (!bm) return -1;
  // Made as late as possible so that an earlier TB_SETBITMAPSIZE decides the image size.
  if (!t.own) t.own = ImageList_Create(t.bitmap.cx, t.bitmap.cy, ILC_COLOR24 | ILC_MASK, 16, 16);
  int first = ImageList_GetImageCount(t.own);
  // This grey becomes transparent; StandardBitmap fills its background with the same colour. The
  // list copies the pixels, so the bitmap can go afterwards.
  ImageList_AddMasked(t.own, bm, RGB(192, 192, 192));
  (void)n;
  if (ownBm) DeleteObject(bm);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  return first;
}

// Returns the index of the first added string, the base for iString, or -1 when the resource or
// the pointer is missing.
int AddStrings(Toolbar& t, HINSTANCE hi, LPARAM lp) {
  int first = static_cast<int>(t.strings.size());
  if (hi) {
    char buf[512];
    int n = LoadStringA(hi, static_cast<UINT>(lp), buf, sizeof buf);
    if (n <= 0) return -1;
    // A resource string lists the texts separated by its first character.
    std::string s(buf, static_cast<size_t>(n));
    char sep = s[0];
    size_t p = 1;
    // For "/New/Open" p is 1 and the next separator is at 4, giving "New"; then p is 5 and the end
    // at 9 gives "Open". Empty pieces are skipped and use up no index.
    while (p <= s.size()) {
      size_t q = s.find(sep, p);
      if (q == std::string::npos) q = s.size();
      if (q > p) t.strings.push_back(s.substr(p, q - p));
      p = q + 1;
    }
  } else {
    const char* p = reinterpret_cast<const char*>(lp);
    if (!p) return -1;
    // The strings lie one after another, each ending in a null, and an empty one ends the list.
    // The step adds 1 to pass over that null.
    while (*p) {
      t.strings.emplace_back(p);
      p += t.strings.back().size() + 1;
    }
  }
  return first;
}

// An index past the end appends. Layout is left to the caller, so adding many buttons lays the bar
// out only once.
void Insert(Toolbar& t, int at, const TBBUTTON& b) {
  at = std::clamp(at, 0, static_cast<int>(t.buttons.size()));
  Button nb;
  nb.b = b;
  t.buttons.insert(t.buttons.begin() + at, nb);
}

// The check state changes before WM_COMMAND goes out, so the handler can already query the new
// state. Clicking a checked group button leaves it checked, while a plain check button toggles.
void Click(Toolbar& t, int i) {
  Button& b = t.buttons[static_cast<size_t>(i)];
  if (b.b.fsStyle & TBSTYLE_CHECK) {
    if (b.b.fsStyle & TBSTYLE_GROUP)
      CheckInGroup(t, i);
    else
      b.b.fsState ^= TBSTATE_CHECKED;
  }
  int id = b.b.idCommand;
  InvalidateRect(t.hwnd, nullptr, TRUE);
  // Sent last because the handler may add or delete buttons, after which the reference b could be
  // stale.
  if (t.notify) SendMessageA(t.notify, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(t.hwnd));
}

// The mouse messages go to the bar, so the tool tip learns of them only through this relay. It
// expects the cursor in screen coordinates.
void Relay(Toolbar& t, UINT msg, WPARAM wp, LPARAM lp) {
  if (!t.tips || !IsWindow(t.tips)) return;
  MSG m{t.hwnd, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
  GetCursorPos(&m.pt);
  SendMessageA(t.tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto t = Attach<Toolbar>(hwnd, msg);
  if (!t) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      t->notify = GetParent(hwnd);
      break;
    case WM_CREATE:
      if (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
        t->tips = t->ownTips =
            CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
      }
      return 0;
    // The external list is left alone, as the bar did not create it. The state must not be used
    // after Detach.
    case WM_NCDESTROY:
      if (t->own) ImageList_Destroy(t->own);
      Detach<Toolbar>(hwnd);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_DESTROY:
      // A pop-up's owner is the bar's top-level window, not the bar: the bar's own tips go with it.
      if (t->ownTips && IsWindow(t->ownTips)) DestroyWindow(t->ownTips);
      t->ownTips = nullptr;
      break;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wp);
      Changed(*t);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_SIZE:
      // A size change from outside is answered by a full AutoSize; one that AutoSize caused itself
      // only updates the tips.
      if (!t->sizing) AutoSize(*t);
      SyncTips(*t);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*t, dc); });
    case WM_NOTIFY: {
      // The tooltip asks the tool window (this bar); the parent answers.
      auto* h = reinterpret_cast<NMHDR*>(lp);
      if (h && h->hwndFrom == t->tips && t->notify) return SendMessageA(t->notify, WM_NOTIFY, wp, lp);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Relay(*t, msg, wp, lp);
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int i = HitButton(*t, p);
      // A press on a gap, a separator or a disabled button ends here, without capture or
      // notification.
      if (i < 0 || !(t->buttons[static_cast<size_t>(i)].b.fsState & TBSTATE_ENABLED)) return 0;
      t->pressed = i;
      t->inside = true;
      // With the capture, moves and the release still arrive when the pointer has left the bar.
      SetCapture(hwnd);
      NotifyTb(*t, TBN_BEGINDRAG, t->buttons[static_cast<size_t>(i)].b.idCommand, nullptr);
      InvalidateRect(hwnd, &t->buttons[static_cast<size_t>(i)].rect, TRUE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      Relay(*t, msg, wp, lp);
      if (t->pressed < 0) return 0;
      // Captured positions can lie left of or above the bar. The cast to short keeps the sign, so
      // 0xFFFB becomes -5 and not 65531.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // Only the held button is tested; sliding onto another one does not press it.
      bool in = PtInRect(&t->buttons[static_cast<size_t>(t->pressed)].rect, p) != FALSE;
      if (in != t->inside) {
        t->inside = in;
        InvalidateRect(hwnd, &t->buttons[static_cast<size_t>(t->pressed)].rect, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      Relay(*t, msg, wp, lp);
      int i = t->pressed;
      if (i < 0) return 0;
      // Saved and reset before ReleaseCapture, which sends WM_CAPTURECHANGED at once. That handler
      // then finds no press to cancel.
      bool in = t->inside;
      t->pressed = -1;
      t->inside = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      int id = t->buttons[static_cast<size_t>(i)].b.idCommand;
      NotifyTb(*t, TBN_ENDDRAG, id, nullptr);
      // The TBN_ENDDRAG handler may have deleted buttons, so the index is checked again before the
      // click.
      if (in && i < static_cast<int>(t->buttons.size())) Click(*t, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // When another window takes the capture the press is dropped without a click.
      if (t->pressed >= 0 && reinterpret_cast<HWND>(lp) != hwnd) {
        t->pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;

    case TB_BUTTONSTRUCTSIZE: t->structSize = static_cast<UINT>(wp); return 0;
    case TB_ADDBITMAP: return AddBitmap(*t, static_cast<int>(wp), reinterpret_cast<const TBADDBITMAP*>(lp));
    case TB_ADDSTRINGA: return AddStrings(*t, reinterpret_cast<HINSTANCE>(wp), lp);
    case TB_ADDBUTTONSA: {
      auto* bs = reinterpret_cast<const TBBUTTON*>(lp);
      if (!bs) return FALSE;
      for (WPARAM i = 0; i < wp; ++i) Insert(*t, static_cast<int>(t->buttons.size()), bs[i]);
      Changed(*t);
      return TRUE;
    }
    case TB_INSERTBUTTONA: {
      auto* b = reinterpret_cast<const TBBUTTON*>(lp);
      if (!b) return FALSE;
      Insert(*t, static_cast<int>(wp), *b);
      Changed(*t);
      return TRUE;
    }
    case TB_DELETEBUTTON:
      if (wp >= t->buttons.size()) return FALSE;
      // Done before the erase, while the button's command id can still be read.
      if (t->tips) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = hwnd;
        ti.uId = static_cast<UINT_PTR>(t->buttons[wp].b.idCommand);
        SendMessageA(t->tips, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
      }
      t->buttons.erase(t->buttons.begin() + static_cast<long>(wp));
      Changed(*t);
      return TRUE;
    case TB_GETBUTTON:
      if (wp >= t->buttons.size() || !lp) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lp) = t->buttons[wp].b;
      return TRUE;
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(t->buttons.size());
    case TB_COMMANDTOINDEX: return IndexOf(*t, wp);
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE: {
      // These messages name the button by command id, not by index.
      int i = IndexOf(*t, wp);
      if (i < 0) return FALSE;
      BYTE bit = StateBit(msg);
      SetState(*t, i, bit, LOWORD(lp) != 0);
      if (bit == TBSTATE_HIDDEN) SyncTips(*t);
      return TRUE;
    }
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
      int i = IndexOf(*t, wp);
      if (i < 0) return FALSE;
      // The comparison makes the answer 0 or 1 instead of the raw bit.
      return (t->buttons[static_cast<size_t>(i)].b.fsState & StateBit(msg)) != 0;
    }
    case TB_SETSTATE: {
      int i = IndexOf(*t, wp);
      if (i < 0) return FALSE;
      BYTE old = t->buttons[static_cast<size_t>(i)].b.fsState;
      t->buttons[static_cast<size_t>(i)].b.fsState = static_cast<BYTE>(LOWORD(lp));
      // The exclusive or leaves the bits that changed. Only these two affect positions, so other
      // changes just repaint.
      if ((old ^ LOWORD(lp)) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) Layout(*t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETSTATE: {
      int i = IndexOf(*t, wp);
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].b.fsState;
    }
    case TB_SETBUTTONSIZE:
      t->button = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      Changed(*t);
      return TRUE;
    case TB_GETBUTTONSIZE: {
      SIZE s = ButtonSize(*t);
      // The size actually used, which may exceed the one set by TB_SETBUTTONSIZE.
      return MAKELONG(s.cx, s.cy);
    }
    case TB_SETBITMAPSIZE:
      t->bitmap = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // Setting the icon size empties an image list, so it is done only while there are no images
      // to lose.
      if (t->own && ImageList_GetImageCount(t->own) == 0) ImageList_SetIconSize(t->own, t->bitmap.cx, t->bitmap.cy);
      Changed(*t);
      return TRUE;
    case TB_AUTOSIZE: AutoSize(*t); SyncTips(*t); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TB_GETITEMRECT:
      // Takes an index and refuses hidden buttons, whereas TB_GETRECT takes a command id and
      // returns their empty rectangle.
      if (wp >= t->buttons.size() || !lp || (t->buttons[wp].b.fsState & TBSTATE_HIDDEN)) return FALSE;
      *reinterpret_cast<RECT*>(lp) = t->buttons[wp].rect;
      return TRUE;
    case TB_GETRECT: {
      int i = IndexOf(*t, wp);
      if (i < 0 || !lp) return FALSE;
      *reinterpret_cast<RECT*>(lp) = t->buttons[static_cast<size_t>(i)].rect;
      return TRUE;
    }
    // ownTips keeps its value, so WM_DESTROY still destroys the window the bar made and not the
    // one given here.
    case TB_SETTOOLTIPS: t->tips = reinterpret_cast<HWND>(wp); SyncTips(*t); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tips);
    case TB_SETPARENT: {
      HWND old = t->notify;
      t->notify = reinterpret_cast<HWND>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETIMAGELIST: {
      HIMAGELIST old = t->external;
      t->external = reinterpret_cast<HIMAGELIST>(lp);
      // The bar takes over the new list's image size. Removing the list keeps the last size.
      if (t->external) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(t->external, &cx, &cy);
        t->bitmap = {cx, cy};
      }
      Changed(*t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images());
    case TB_GETROWS: return t->rows;
    case TB_SETROWS: Layout(*t); return 0;
    case TB_SETINDENT: t->indent = static_cast<int>(wp); Changed(*t); return TRUE;
    case TB_SETCMDID:
      if (wp >= t->buttons.size()) return FALSE;
      t->buttons[wp].b.idCommand = static_cast<int>(lp);
      return TRUE;
    case TB_CHANGEBITMAP: {
      int i = IndexOf(*t, wp);
      if (i < 0) return FALSE;
      t->buttons[static_cast<size_t>(i)].b.iBitmap = LOWORD(lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETBITMAP: {
      int i = IndexOf(*t, wp);
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].b.iBitmap;
    }
    case TB_GETBUTTONTEXTA: {
      int i = IndexOf(*t, wp);
      if (i < 0) return -1;
      std::string s = ButtonText(*t, t->buttons[static_cast<size_t>(i)].b);
      // A null pointer just measures. The length returned leaves out the terminating null, so the
      // buffer needs one byte more.
      if (lp) strcpy(reinterpret_cast<char*>(lp), s.c_str());
      return static_cast<LRESULT>(s.size());
    }
    // The divider and wrapping depend on the style, so the positions are computed afresh.
    case TB_SETSTYLE: SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(lp)); Changed(*t); return 0;
    case TB_GETSTYLE: return GetWindowLongA(hwnd, GWL_STYLE);
    case TB_CUSTOMIZE:
      // FIXME: the customize dialog; the adjustment is opened and closed at once.
      NotifyTb(*t, TBN_BEGINADJUST, -1, nullptr);
      NotifyTb(*t, TBN_ENDADJUST, -1, nullptr);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The standard pictures, drawn here: a page, a folder, a disk, a printer ... each a simple
// figure recognisable at 16 and 24 pixels.
void DrawStandard(HDC dc, int index, int x, int size, bool view) {
  auto pen = [&](COLORREF c) { return SelectObject(dc, CreatePen(PS_SOLID, 1, c)); };
  auto brush = [&](COLORREF c) { return SelectObject(dc, CreateSolidBrush(c)); };
  // SelectObject returns the object it replaces, so this puts the old ones back and frees the
  // temporary ones. An object must leave the device context before it can be deleted.
  auto done = [&](HGDIOBJ oldPen, HGDIOBJ oldBrush) {
    DeleteObject(SelectObject(dc, oldPen));
    DeleteObject(SelectObject(dc, oldBrush));
  };
  // 2 pixels in a 16-pixel cell and 3 in a 24-pixel one. All figures are built from it, so they
  // scale together.
  int u = size / 8;  // a unit
  RECT page{x + 2 * u, u, x + 6 * u, 7 * u};
  HGDIOBJ p = pen(RGB(0, 0, 0)), b = brush(RGB(255, 255, 255));
  if (view) {
    // Views: rows or blocks of items.
    Rectangle(dc, x + u, u, x + 7 * u, 7 * u);
    // With a unit of 2 the three boxes span 3 to 5, 7 to 9 and 11 to 13. The index is not looked
    // at, so all view cells look alike.
    for (int k = 0; k < 3; ++k) Rectangle(dc, x + 2 * u, (2 + k * 2) * u - u / 2, x + 3 * u, (2 + k * 2) * u + u / 2);
    done(p, b);
    return;
  }
  // Each of the 15 standard indices, 0 to 14, has a case here; StandardBitmap relies on the same
  // count.
  switch (index) {
    case STD_CUT:
      Ellipse(dc, x + u, 5 * u, x + 3 * u, 7 * u);
      Ellipse(dc, x + 5 * u, 5 * u, x + 7 * u, 7 * u);
      MoveToEx(dc, x + 2 * u, 5 * u, nullptr);
      LineTo(dc, x + 5 * u, u);
      MoveToEx(dc, x + 6 * u, 5 * u, nullptr);
      LineTo(dc, x + 3 * u, u);
      break;
    case STD_COPY:
      Rectangle(dc, x + u, u, x + 5 * u, 6 * u);
      Rectangle(dc, x + 3 * u, 2 * u, x + 7 * u, 7 * u);
      break;
    case STD_PASTE:
      // Selects the new brush and deletes the temporary one it replaces. The original remains in b
      // for the final cleanup, and later cases change pens and brushes the same way.
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(128, 64, 0))));
      Rectangle(dc, x + u, u, x + 6 * u, 7 * u);
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(255, 255, 255))));
      Rectangle(dc, x + 4 * u, 3 * u, x + 7 * u, 7 * u);
      break;
    case STD_UNDO:
    case STD_REDOW: {
      DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, std::max(1, u / 2), RGB(0, 0, 128))));
      bool undo = index == STD_UNDO;
      Arc(dc, x + u, 2 * u, x + 7 * u, 7 * u, undo ? x + u : x + 7 * u, 4 * u, undo ? x + 7 * u : x + u, 4 * u);
      MoveToEx(dc, undo ? x + u : x + 7 * u, 4 * u, nullptr);
      LineTo(dc, undo ? x + u : x + 7 * u, 2 * u);
      break;
    }
    case STD_DELETE:
      DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, std::max(1, u / 2), RGB(192, 0, 0))));
      MoveToEx(dc, x + 2 * u, 2 * u, nullptr);
      LineTo(dc, x + 6 * u, 6 * u);
      MoveToEx(dc, x + 6 * u, 2 * u, nullptr);
      LineTo(dc, x + 2 * u, 6 * u);
      break;
    case STD_FILENEW: Rectangle(dc, page.left, page.top, page.right, page.bottom); break;
    case STD_FILEOPEN:
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(255, 255, 0))));
      Rectangle(dc, x + u, 2 * u, x + 7 * u, 7 * u);
      Rectangle(dc, x + u, 2 * u, x + 3 * u, 3 * u);
      break;
    case STD_FILESAVE:
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(0, 0, 128))));
      Rectangle(dc, x + u, u, x + 7 * u, 7 * u);
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(255, 255, 255))));
      Rectangle(dc, x + 2 * u, u, x + 6 * u, 4 * u);
      break;
    case STD_PRINTPRE:
      Rectangle(dc, page.left, page.top, page.right, page.bottom);
      Ellipse(dc, x + 3 * u, 3 * u, x + 6 * u, 6 * u);
      break;
    case STD_PROPERTIES:
      Rectangle(dc, x + u, 2 * u, x + 7 * u, 7 * u);
      MoveToEx(dc, x + 2 * u, 4 * u, nullptr);
      LineTo(dc, x + 6 * u, 4 * u);
      MoveToEx(dc, x + 2 * u, 5 * u, nullptr);
      LineTo(dc, x + 6 * u, 5 * u);
      break;
    case STD_HELP:
    case STD_FIND:
    case STD_REPLACE: {
      const char* letter = index == STD_HELP ? "?" : index == STD_FIND ? "F" : "R";
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 128));
      RECT r{x, 0, x + size, size};
      DrawTextA(dc, letter, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
    case STD_PRINT:
      Rectangle(dc, x + 2 * u, u, x + 6 * u, 4 * u);
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(128, 128, 128))));
      Rectangle(dc, x + u, 4 * u, x + 7 * u, 7 * u);
      break;
  }
  done(p, b);
}

}  // namespace

namespace pf::cc1 {

// Draws a strip of square cells side by side, one per picture: 15 cells of 24 pixels make 360 by
// 24. Other ids give null. The caller owns the bitmap and must delete it, as AddBitmap does.
HBITMAP StandardBitmap(UINT_PTR id, int* count, int* size) {
  bool view = id == IDB_VIEW_SMALL_COLOR || id == IDB_VIEW_LARGE_COLOR;
  if (!view && id != IDB_STD_SMALL_COLOR && id != IDB_STD_LARGE_COLOR) return nullptr;
  int n = view ? 12 : 15, s = (id == IDB_STD_LARGE_COLOR || id == IDB_VIEW_LARGE_COLOR) ? 24 : 16;
  HDC screen = GetDC(nullptr);
  // Made from the screen's device context because a new memory one holds a monochrome bitmap and
  // would give a bitmap without colours.
  HBITMAP bm = CreateCompatibleBitmap(screen, n * s, s);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  RECT all{0, 0, n * s, s};
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  for (int i = 0; i < n; ++i) DrawStandard(dc, i, i * s, s, view);
  // The bitmap has to be deselected first, since it can't be selected elsewhere while this device
  // context holds it.
  SelectObject(dc, old);
  DeleteDC(dc);
  if (count) *count = n;
  if (size) *size = s;
  return bm;
}

void RegisterToolbar() { RegisterControlClass(TOOLBARCLASSNAMEA, ToolbarProc); }

}  // namespace pf::cc1

PF_BEGIN_C

HWND WINAPI CreateToolbarEx(HWND parent, DWORD ws, UINT id, int nBitmaps, HINSTANCE bmInst, UINT_PTR bmId,
                            LPCTBBUTTON buttons, int count, int dxButton, int dyButton, int dxBitmap, int dyBitmap,
                            UINT structSize) {
  // The size is provisional until TB_AUTOSIZE at the end. For a child window the menu argument
  // carries the control id.
  HWND h = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, ws | WS_CHILD, 0, 0, 100, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (!h) return nullptr;
  SendMessageA(h, TB_BUTTONSTRUCTSIZE, structSize, 0);
  // Has to precede the bitmaps, because the image list is created with the size known at that
  // moment.
  if (dxBitmap > 0 && dyBitmap > 0) SendMessageA(h, TB_SETBITMAPSIZE, 0, MAKELONG(dxBitmap, dyBitmap));
  if (dxButton > 0 && dyButton > 0) SendMessageA(h, TB_SETBUTTONSIZE, 0, MAKELONG(dxButton, dyButton));
  // An id without an instance is enough, as it may be a bitmap handle.
  if (nBitmaps > 0 && (bmInst || bmId)) {
    TBADDBITMAP ab{bmInst, bmId};
    SendMessageA(h, TB_ADDBITMAP, static_cast<WPARAM>(nBitmaps), reinterpret_cast<LPARAM>(&ab));
  }
  // Added after the images: a standard set can choose the image size only while the bar has no
  // buttons.
  if (buttons && count > 0) SendMessageA(h, TB_ADDBUTTONSA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
  SendMessageA(h, TB_AUTOSIZE, 0, 0);
  return h;
}

PF_END_C
