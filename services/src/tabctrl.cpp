// The "TabCtrl" strip of the tabbed dialogs: up to five tabs drawn above the page area (control
// 1234 of the parent), chosen with the mouse or the arrow keys, spoken to with list-box messages.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace {

constexpr char kTabClass[] = "TabCtrl";
constexpr int kMaxTabs = 5;

// Positions are client pixels with `bottom` as the anchor: a tab reaches upward from it by
// `height`. `next` chains the used entries of the array below in order, so a walk from tabs[0]
// meets numTabs items.
struct TABITEM {
  int16_t x;
  int16_t bottom;
  int16_t width;
  int16_t height;
  // Points into this item's own textBuffer, so a plain copy of the struct would still refer to the
  // text of the item it was copied from.
  char* text;
  char textBuffer[32];
  TABITEM* next;
};

// One record per strip window, allocated in WM_CREATE, kept in the window's extra bytes and freed
// in WM_DESTROY.
struct TABCTRLDATA {
  HWND hwnd;
  int curSel;
  int numTabs;
  // Set at the first show, so that the strip is moved to the page area once and not at every later
  // show.
  int placed;
  TABITEM tabs[kMaxTabs];
};

int g_classUsers = 0;
// Counts living strip windows, which share the two fonts: the first one creates them, the last one
// deletes them.
int g_fontUsers = 0;
HFONT g_normalFont = nullptr;
HFONT g_boldFont = nullptr;

// The main program's colour function takes precedence; the system colour of the same index serves
// while the services are not bound.
COLORREF Colour(int index) {
  svc::State& s = svc::S();
  if (s.services && s.services->pfnGetColor)
    return static_cast<COLORREF>(s.services->pfnGetColor(index, 0, 0, 0, 0));
  return GetSysColor(index);
}

HFONT MakeFont(int weight) {
  return CreateFontA(13, 5, 0, 0, weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

// Null before WM_CREATE has stored the record and again after WM_DESTROY; callers test for that.
TABCTRLDATA* DataOf(HWND h) { return reinterpret_cast<TABCTRLDATA*>(GetWindowLongPtrA(h, 0)); }

// Places the tabs from left to right. With texts 40 pixels wide each tab is 50 wide: if the second
// is chosen, the first lies at 2, the second at 52 and a third at 102. Must run again whenever a
// tab is added or the choice changes.
void Layout(TABCTRLDATA* d) {
  HDC dc = GetDC(d->hwnd);
  // Every tab is measured in the bold font, chosen or not, so widths stay the same when the
  // selection moves.
  HGDIOBJ old = SelectObject(dc, g_boldFont);
  RECT client;
  GetClientRect(d->hwnd, &client);
  int x = 2;
  int i = 0;
  for (TABITEM* t = d->numTabs ? &d->tabs[0] : nullptr; t; t = t->next, ++i) {
    SIZE size{};
    GetTextExtentPoint32A(dc, t->text, static_cast<int>(std::strlen(t->text)), &size);
    t->width = static_cast<int16_t>(size.cx + 10);
    t->height = static_cast<int16_t>(size.cy + 8);
    if (i != d->curSel) {
      t->x = static_cast<int16_t>(x);
      t->bottom = static_cast<int16_t>(client.bottom - 3);
      x += t->width + 2;
    } else {
      // The chosen tab is 4 pixels taller and ends 2 lower, so its top stands 2 above the others.
      // Starting 2 further left, it closes the gap to its left neighbour.
      t->height = static_cast<int16_t>(t->height + 4);
      t->x = static_cast<int16_t>(x - 2);
      t->bottom = static_cast<int16_t>(client.bottom - 1);
      x = t->x + t->width;
    }
  }
  SelectObject(dc, old);
  ReleaseDC(d->hwnd, dc);
}

// Choosing the current tab again neither repaints nor notifies. The parent is told after the new
// index and layout are in place, so it can ask for the selection while handling the WM_COMMAND.
int SetSel(TABCTRLDATA* d, int index, bool notify) {
  if (index == d->curSel) return index;
  d->curSel = index;
  Layout(d);
  InvalidateRect(d->hwnd, nullptr, TRUE);
  if (notify)
    SendMessageA(GetParent(d->hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(d->hwnd), 1), 0);
  // Read again rather than returning `index`, since the parent may have changed the selection
  // during the notification.
  return d->curSel;
}

// LineTo leaves out the end point, so callers pass a coordinate one step past the last pixel they
// want.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

struct Pens {
  HPEN highlight, shadow, face, black;
  HBRUSH faceBrush;
};

// Draws one tab at the place Layout gave it. The left side, the cut corner, the top and the right
// side are one continuous path, so the order of the LineTo calls matters; the black edge lies one
// column beyond the width.
void DrawTab(HDC dc, const Pens& p, const TABITEM& t, bool selected, bool first) {
  const int x = t.x, y = t.bottom, w = t.width, h = t.height;
  SelectObject(dc, p.highlight);
  MoveToEx(dc, x, y - 1, nullptr);
  LineTo(dc, x, y + 3 - h);
  LineTo(dc, x + 2, y + 1 - h);
  LineTo(dc, x + w - 1, y + 1 - h);
  SelectObject(dc, p.shadow);
  LineTo(dc, x + w - 1, y);
  RECT fill{x + 1, y + 3 - h, x + w - 1, y - 1};
  FillRect(dc, &fill, p.faceBrush);
  // The chosen tab gets no bottom line, so that it runs into the page below it.
  if (!selected) {
    SelectObject(dc, p.highlight);
    Line(dc, x + w - 1, y, x, y);
  }
  SelectObject(dc, p.black);
  Line(dc, x + w, y - 1, x + w, y + 2 - h);
  SelectObject(dc, selected ? g_boldFont : g_normalFont);
  SIZE size{};
  const int len = static_cast<int>(std::strlen(t.text));
  GetTextExtentPoint32A(dc, t.text, len, &size);
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, Colour(COLOR_BTNFACE));
  SetTextColor(dc, Colour(COLOR_BTNTEXT));
  // Centres the text vertically. For bottom 30, height 21 and text height 13 the fill spans 12 to
  // 29, giving 20 + 6 - 1 = 25.
  int baseline = (fill.top + fill.bottom) / 2 + size.cy / 2 - 1;
  if (selected) baseline -= 2;
  TextOutA(dc, (x + 1 + x + w - 1) / 2, baseline, t.text, len);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  // The column left of the chosen tab is its neighbour's shadow edge; painting it in the face
  // colour makes the chosen tab appear to lie in front.
  if (selected && !first) {
    SelectObject(dc, p.face);
    Line(dc, x - 1, y - 1, x - 1, y + 1 - h);
  }
}

void DrawFocus(HDC dc, const TABITEM& t) {
  RECT r{t.x + 1, t.bottom + 3 - t.height, t.x + t.width - 1, t.bottom - 1};
  InflateRect(&r, -2, -2);
  DrawFocusRect(dc, &r);
}

// Paints the whole strip and the page area's frame. The chosen tab comes last because it overlaps
// its neighbours.
void Draw(TABCTRLDATA* d, HDC dc) {
  const bool focused = GetFocus() == d->hwnd;
  const COLORREF oldBk = GetBkColor(dc), oldText = GetTextColor(dc);
  RECT client;
  GetClientRect(d->hwnd, &client);
  Pens p{CreatePen(PS_SOLID, 1, Colour(COLOR_BTNHIGHLIGHT)), CreatePen(PS_SOLID, 1, Colour(COLOR_BTNSHADOW)),
         CreatePen(PS_SOLID, 1, Colour(COLOR_BTNFACE)), CreatePen(PS_SOLID, 1, RGB(0, 0, 0)),
         CreateSolidBrush(Colour(COLOR_BTNFACE))};
  RECT top = client;
  top.bottom -= 1;
  FillRect(dc, &top, p.faceBrush);
  // The page area's raised frame.
  if (HWND area = GetDlgItem(GetParent(d->hwnd), IDC_TD_PAGEAREA)) {
    // The frame goes on the page area's own device context, so it is drawn along with the strip's
    // painting.
    HDC adc = GetDC(area);
    RECT ar;
    GetClientRect(area, &ar);
    HGDIOBJ was = SelectObject(adc, p.shadow);
    Line(adc, ar.left, ar.bottom - 1, ar.right - 1, ar.bottom - 1);
    Line(adc, ar.right - 1, ar.bottom - 1, ar.right - 1, ar.top - 1);
    SelectObject(adc, p.highlight);
    Line(adc, ar.left, ar.bottom - 2, ar.left, ar.top);
    Line(adc, ar.left, ar.top, ar.right - 1, ar.top);
    SelectObject(adc, was);
    ReleaseDC(area, adc);
  }
  HGDIOBJ oldPen = SelectObject(dc, p.highlight);
  HGDIOBJ oldFont = SelectObject(dc, g_normalFont);
  // The page's top edge, drawn before the tabs: the chosen tab's fill reaches down to this row and
  // wipes the line beneath it.
  Line(dc, client.left, client.bottom - 3, client.right, client.bottom - 3);
  for (int i = 0; i < d->numTabs; ++i)
    if (i != d->curSel) DrawTab(dc, p, d->tabs[i], false, i == 0);
  if (d->curSel >= 0 && d->curSel < d->numTabs) {
    DrawTab(dc, p, d->tabs[d->curSel], true, d->curSel == 0);
    if (focused) DrawFocus(dc, d->tabs[d->curSel]);
  } else if (focused) {
    // No tab chosen: the focus is shown around the strip's free part.
    RECT r{client.left + 1, client.top + 1, client.right - 1, client.bottom - 4};
    DrawFocusRect(dc, &r);
  }
  SelectObject(dc, p.highlight);
  Line(dc, client.left, client.bottom - 3, client.left, client.bottom);
  // The original objects go back in first, because a pen still selected into a device context must
  // not be deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  DeleteObject(p.highlight);
  DeleteObject(p.shadow);
  DeleteObject(p.face);
  DeleteObject(p.black);
  DeleteObject(p.faceBrush);
}

// Index of the tab under a client point, or -1. A tab at x 2 with width 50 answers for 2 to 51;
// the two-pixel gap after it belongs to no tab.
int HitTest(TABCTRLDATA* d, int px, int py) {
  int i = 0;
  for (TABITEM* t = d->numTabs ? &d->tabs[0] : nullptr; t; t = t->next, ++i)
    if (t->x <= px && px <= t->x + t->width - 1 && t->bottom + 1 - t->height <= py && py <= t->bottom) return i;
  return -1;
}

}  // namespace

LRESULT CALLBACK TabCtrlWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TABCTRLDATA* d = msg == WM_CREATE ? nullptr : DataOf(h);
  if (msg == WM_CREATE) {
    d = static_cast<TABCTRLDATA*>(std::calloc(1, sizeof(TABCTRLDATA)));
    // Answering -1 to WM_CREATE makes the window's creation fail.
    if (!d) return -1;
    d->hwnd = h;
    d->curSel = -1;
    SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(d));
    if (g_fontUsers++ == 0) {
      g_normalFont = MakeFont(FW_NORMAL);
      g_boldFont = MakeFont(FW_BOLD);
    }
    return 1;
  }
  // Messages that arrive before WM_CREATE or after WM_DESTROY find no record and get the default
  // handling.
  if (!d) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_DESTROY:
      if (--g_fontUsers == 0) {
        DeleteObject(g_normalFont);
        DeleteObject(g_boldFont);
        g_normalFont = g_boldFont = nullptr;
      }
      std::free(d);
      SetWindowLongPtrA(h, 0, 0);
      return 1;
    case WM_SHOWWINDOW:
      if (!d->placed && wp) {
        d->placed = 1;
        HWND parent = GetParent(h);
        if (HWND area = GetDlgItem(parent, IDC_TD_PAGEAREA)) {
          RECT ar, me;
          GetWindowRect(area, &ar);
          GetWindowRect(h, &me);
          const int height = me.bottom - me.top;
          // The strip's lower edge ends 3 pixels inside the page area: with the area's top at 100
          // and a height of 30 it goes to 73. The comparison uses screen coordinates; only the
          // move needs the parent's.
          POINT at{ar.left, ar.top + 3 - height};
          if (at.x != me.left || at.y != me.top) {
            ScreenToClient(parent, &at);
            SetWindowPos(h, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
          }
        }
      }
      return DefWindowProcA(h, msg, wp, lp);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Draw(d, dc);
      EndPaint(h, &ps);
      return 1;
    }
    case LB_ADDSTRING: {
      // A sixth tab is refused with the list box's own out-of-space answer.
      if (d->numTabs >= kMaxTabs) return LB_ERRSPACE;
      TABITEM& t = d->tabs[d->numTabs];
      t.text = t.textBuffer;
      const char* text = lp ? reinterpret_cast<const char*>(lp) : "";
      // Longer texts are cut to 31 characters; strncpy does not terminate a cut text, hence the
      // explicit zero.
      std::strncpy(t.textBuffer, text, 31);
      t.textBuffer[31] = 0;
      t.next = nullptr;
      if (d->numTabs > 0) d->tabs[d->numTabs - 1].next = &t;
      const int index = d->numTabs++;
      Layout(d);
      InvalidateRect(h, nullptr, TRUE);
      return index;
    }
    case LB_SETCURSEL:
      // No notification here, so a selection made by SubDialogSwitch does not come back to the
      // dialog as a user's click.
      return SetSel(d, static_cast<int>(static_cast<INT_PTR>(wp)), false);
    case LB_GETCURSEL:
      return d->curSel;
    case LB_GETTEXT:
      if (lp) std::strcpy(reinterpret_cast<char*>(lp), "Not Implemented");
      return 16;
    case WM_LBUTTONDOWN: {
      const int hit = HitTest(d, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      if (hit >= 0) {
        // The selection changes before the focus arrives, so that WM_SETFOCUS marks the new tab.
        SetSel(d, hit, true);
        SetFocus(h);
      }
      return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_GETDLGCODE:
      // Without this answer the dialog manager would use the arrow keys to move between controls.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS: {
      if (d->curSel >= 0 && d->curSel < d->numTabs) {
        HDC dc = GetDC(h);
        DrawFocus(dc, d->tabs[d->curSel]);
        ReleaseDC(h, dc);
      } else {
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      UpdateWindow(h);
      return 0;
    case WM_KEYDOWN:
      if (d->numTabs == 0) return 1;
      switch (wp) {
        case VK_LEFT:
        case VK_UP:
          // The keys stop at either end without wrapping. With no tab chosen (-1), both directions
          // lead to tab 0.
          SetSel(d, d->curSel - 1 < 0 ? 0 : d->curSel - 1, true);
          return 0;
        case VK_RIGHT:
        case VK_DOWN:
          SetSel(d, d->curSel + 1 > d->numTabs - 1 ? d->numTabs - 1 : d->curSel + 1, true);
          return 0;
        default:
          return 1;
      }
    default:
      return DefWindowProcA(h, msg, wp, lp);
  }
}

namespace tabdlg_internal {

// The tab's rectangle in the strip's client coordinates; `out` is left untouched when the answer
// is false.
bool TabCtrlLayoutOf(HWND strip, int index, RECT* out) {
  TABCTRLDATA* d = strip ? DataOf(strip) : nullptr;
  if (!d || index < 0 || index >= d->numTabs || !out) return false;
  const TABITEM& t = d->tabs[index];
  *out = RECT{t.x, t.bottom - t.height, t.x + t.width, t.bottom};
  return true;
}

std::string TabCtrlTextOf(HWND strip, int index) {
  TABCTRLDATA* d = strip ? DataOf(strip) : nullptr;
  if (!d || index < 0 || index >= d->numTabs) return {};
  return d->tabs[index].text;
}

}  // namespace tabdlg_internal

// Answers the new user count, or 0 when the class could not be registered, in which case nothing
// was counted. Each success needs one TabCtrlUninit.
int TabCtrlInit(HINSTANCE instance) {
  if (g_classUsers == 0) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TabCtrlWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kTabClass;
    if (!RegisterClassA(&wc)) return 0;
  }
  return ++g_classUsers;
}

void TabCtrlUninit(HINSTANCE instance) {
  if (g_classUsers <= 0) return;
  // Windows refuses to unregister a class that still has windows, so the strips must be gone
  // before the last user leaves.
  if (--g_classUsers == 0) UnregisterClassA(kTabClass, instance);
}
