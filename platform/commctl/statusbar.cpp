// Status bars ("msctls_statusbar32"): parts with texts along the parent's bottom (CCS_TOP: top),
// or one simple text (SB_SIMPLE). A part's right edge of -1 runs to the window's end (less the size
// grip). SB_SETTEXT types: 0 sunken border, SBT_NOBORDERS, SBT_POPOUT raised, SBT_OWNERDRAW drawn
// by the parent through WM_DRAWITEM (itemID the part, itemData the value given). Tabs in a text
// centre ("\t") or right-align ("\t\t") what follows them.
#include <algorithm>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

struct Part {
  int right = -1;
  std::string text;
  LPARAM data = 0;  // SBT_OWNERDRAW's value
  UINT type = 0;
};

constexpr int kBorderX = 0, kBorderY = 2, kBetween = 2, kGrip = 14;

// The parts vector starts with one part and SB_SETPARTS refuses a count of 0, so parts[0] is there
// at all times. WM_SETTEXT, WM_GETTEXT and the creation text rely on that and index it unchecked.
struct StatusBar {
  HWND hwnd = nullptr;
  std::vector<Part> parts{Part{}};
  // Kept apart from the parts so that switching SB_SIMPLE on and off loses neither text.
  Part simple;
  bool isSimple = false;
  int minHeight = 0;
  HFONT font = nullptr;
  COLORREF bk = CLR_DEFAULT;
};

// The text line plus 8 pixels, unless SB_SETMINHEIGHT asks for more: a line of 13 gives 21, and a
// minimum of 30 then wins.
int Height(const StatusBar& s) {
  return std::max(s.minHeight, pf::cc2::LineHeight(s.font) + 2 * kBorderY + 4);
}

bool Grip(const StatusBar& s) { return (GetWindowLongA(s.hwnd, GWL_STYLE) & SBARS_SIZEGRIP) != 0; }

// Works out a part's rectangle from the stored edges on each call, so nothing needs refreshing
// after a resize. With a client width of 300 and a grip, the end is 286, and edges {100, 200, -1}
// give 0 to 100, 102 to 200 and 202 to 286. In simple mode the index is ignored.
RECT PartRect(const StatusBar& s, size_t i) {
  RECT cr;
  GetClientRect(s.hwnd, &cr);
  int end = cr.right - (Grip(s) ? kGrip : 0);
  if (s.isSimple) return RECT{kBorderX, kBorderY, end, cr.bottom};
  int left = i == 0 ? kBorderX : std::max(kBorderX, s.parts[i - 1].right == -1 ? end : s.parts[i - 1].right) + kBetween;
  int right = s.parts[i].right == -1 ? end : s.parts[i].right;
  // An edge left of the part's start, as with a part that follows one ending in -1, gives an empty
  // rectangle instead of an inverted one.
  return RECT{left, kBorderY, std::max(left, right), cr.bottom};
}

// Places the bar along its parent's edge at its height.
void Place(StatusBar& s) {
  HWND parent = GetParent(s.hwnd);
  DWORD style = static_cast<DWORD>(GetWindowLongA(s.hwnd, GWL_STYLE));
  // With CCS_NORESIZE the position and size stay as the owner set them.
  if (!parent || (style & CCS_NORESIZE)) return;
  RECT pr;
  GetClientRect(parent, &pr);
  int h = Height(s);
  // CCS_BOTTOM's bits include CCS_TOP's, so testing CCS_TOP alone would also match a bottom bar;
  // the style has to be masked and then compared.
  int y = (style & CCS_BOTTOM) == CCS_TOP ? 0 : pr.bottom - h;
  SetWindowPos(s.hwnd, nullptr, 0, y, pr.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only the first two tabs split the text; later ones stay as characters in the right-aligned
// piece. "a\tb\tc" puts a left, b in the centre and c right. The three pieces share one rectangle,
// so long ones can overlap.
void DrawText3(HDC dc, HFONT font, const std::string& text, RECT r) {
  std::string parts[3];
  int k = 0;
  for (char ch : text) {
    if (ch == '\t' && k < 2) {
      ++k;
      continue;
    }
    parts[k] += ch;
  }
  UINT base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  r.left += 2;
  r.right -= 2;
  DrawSysText(dc, font, parts[0], r, base | DT_LEFT, COLOR_BTNTEXT);
  DrawSysText(dc, font, parts[1], r, base | DT_CENTER, COLOR_BTNTEXT);
  DrawSysText(dc, font, parts[2], r, base | DT_RIGHT, COLOR_BTNTEXT);
}

void DrawPart(StatusBar& s, HDC dc, const Part& p, RECT r, UINT index) {
  if (!(p.type & SBT_NOBORDERS)) DrawEdge(dc, &r, (p.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  // DrawEdge was called without BF_ADJUST and left r alone, so the border's pixel is taken off
  // here. This happens for SBT_NOBORDERS too, which keeps the texts of all types aligned.
  InflateRect(&r, -1, -1);
  if (p.type & SBT_OWNERDRAW) {
#ifdef ODT_STATIC
    DRAWITEMSTRUCT di{};
    di.CtlType = 0;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(s.hwnd));
    // For the simple text this is SB_SIMPLEID, not a position in the parts.
    di.itemID = index;
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = s.hwnd;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = static_cast<ULONG_PTR>(p.data);
    // Sent rather than posted, because the parent has to draw while this paint's DC is still in
    // use.
    SendMessageA(GetParent(s.hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
#endif
    return;
  }
  DrawText3(dc, s.font, p.text, r);
}

void Paint(StatusBar& s, HDC dc) {
  RECT cr;
  GetClientRect(s.hwnd, &cr);
  HBRUSH bk = s.bk == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(s.bk);
  FillRect(dc, &cr, bk);
  // The system owns the brush from GetSysColorBrush, so only the one made for a custom colour is
  // deleted; the condition must match the one that chose the brush.
  if (s.bk != CLR_DEFAULT) DeleteObject(bk);
  if (s.isSimple)
    DrawPart(s, dc, s.simple, PartRect(s, 0), SB_SIMPLEID);
  else
    for (size_t i = 0; i < s.parts.size(); ++i) DrawPart(s, dc, s.parts[i], PartRect(s, i), static_cast<UINT>(i));
  if (Grip(s)) {
    // Three pairs of diagonal lines in the corner.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT)), dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ old = SelectObject(dc, dark);
    for (int k = 0; k < 3; ++k) {
      // The offsets are 3, 7 and 11, which keeps the lines within kGrip's 14 pixels. For offset 3
      // the dark line runs from right - 3 on the bottom row up to the right edge, and the light
      // one starts a pixel further right.
      int o = 3 + k * 4;
      for (int d = 0; d < 2; ++d) {
        SelectObject(dc, d == 0 ? dark : light);
        MoveToEx(dc, cr.right - o + d, cr.bottom - 1, nullptr);
        LineTo(dc, cr.right, cr.bottom - o - 1 + d);
      }
    }
    // The pens must be out of the DC before they are deleted.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
  }
}

// The low byte of wParam names the part, with SB_SIMPLEID for the simple text; null means there is
// no such part. The pointer goes into the vector, so it must not be kept across SB_SETPARTS.
Part* PartOf(StatusBar& s, WPARAM wp) {
  UINT i = LOBYTE(wp);
  if (i == SB_SIMPLEID) return &s.simple;
  return i < s.parts.size() ? &s.parts[i] : nullptr;
}

// Packs the length into the low word and the type into the high word: "Ln 1" set with SBT_POPOUT
// gives 4 and SBT_POPOUT.
LRESULT TextInfo(const Part& p) { return MAKELONG(static_cast<WORD>(p.text.size()), static_cast<WORD>(p.type)); }

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = Attach<StatusBar>(hwnd, msg);
  if (!s) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      // A resource ordinal is a number in a pointer's place and can't be read as a string.
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->parts[0].text = cs->lpszName;
      break;
    }
    case WM_CREATE: Place(*s); return 0;
    case WM_NCDESTROY: Detach<StatusBar>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SIZE: {
      // The parent passes its WM_SIZE on: the bar follows the parent's edge.
      static thread_local bool inside = false;
      // SetWindowPos inside Place sends WM_SIZE to this window again before it returns; the flag
      // stops that from recursing.
      if (!inside) {
        inside = true;
        Place(*s);
        inside = false;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    // A new font can change the line height, so the bar is placed again.
    case WM_SETFONT: s->font = reinterpret_cast<HFONT>(wp); Place(*s); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*s, dc); });
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcA(hwnd, msg, wp, lp);
      if (hit == HTCLIENT && Grip(*s)) {
        // The coordinates are screen ones and may be negative on a monitor left of or above the
        // primary; the casts to short keep the sign.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd, &p);
        RECT cr;
        GetClientRect(hwnd, &cr);
        if (p.x >= cr.right - kGrip) return HTBOTTOMRIGHT;
      }
      return hit;
    }
    case WM_LBUTTONUP: pf::cc2::Notify(hwnd, NM_CLICK); return 0;
    case WM_LBUTTONDBLCLK: pf::cc2::Notify(hwnd, NM_DBLCLK); return 0;
    case WM_RBUTTONUP: pf::cc2::Notify(hwnd, NM_RCLICK); return 0;
    case WM_SETTEXT:
      s->parts[0].text = lp ? reinterpret_cast<const char*>(lp) : "";
      // Clearing the type also ends owner drawing of part 0, which would otherwise hide the new
      // text.
      s->parts[0].type = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    // The result leaves out the terminator: "Ready" read into a buffer of 4 returns 3.
    case WM_GETTEXT: CopyOut(s->parts[0].text, reinterpret_cast<LPSTR>(lp), static_cast<int>(wp)); return std::min<LRESULT>(s->parts[0].text.size(), wp ? wp - 1 : 0);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->parts[0].text.size());
    case SB_SETTEXTA: {
      Part* p = PartOf(*s, wp);
      if (!p) return FALSE;
      // The second byte of wParam carries the type: 1 | SBT_POPOUT means part 1, raised.
      p->type = static_cast<UINT>(wp) & 0xFF00;
      if (p->type & SBT_OWNERDRAW) {
        // The value is stored and handed back as it is, never read as a string.
        p->data = lp;
        p->text.clear();
      } else {
        p->text = lp ? reinterpret_cast<const char*>(lp) : "";
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTA: {
      Part* p = PartOf(*s, wp);
      if (!p) return 0;
      if (p->type & SBT_OWNERDRAW) return p->data;
      if (lp) strcpy(reinterpret_cast<char*>(lp), p->text.c_str());
      return TextInfo(*p);
    }
    case SB_GETTEXTLENGTHA: {
      Part* p = PartOf(*s, wp);
      return p ? TextInfo(*p) : 0;
    }
    case SB_SETPARTS: {
      auto* edges = reinterpret_cast<const int*>(lp);
      if (!edges || wp == 0 || wp > 256) return FALSE;
      // Parts that remain keep their text and type, new ones start empty, and those cut off lose
      // theirs.
      s->parts.resize(wp);
      for (size_t i = 0; i < wp; ++i) s->parts[i].right = edges[i];
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* edges = reinterpret_cast<int*>(lp);
      // Copies no more edges than the caller has room for but returns the full count, so a call
      // with 0 and null asks for the count alone.
      for (size_t i = 0; edges && i < std::min<size_t>(wp, s->parts.size()); ++i) edges[i] = s->parts[i].right;
      return static_cast<LRESULT>(s->parts.size());
    }
    case SB_GETBORDERS: {
      auto* b = reinterpret_cast<int*>(lp);
      if (!b) return FALSE;
      b[0] = kBorderX;
      b[1] = kBorderY;
      b[2] = kBetween;
      return TRUE;
    }
    // Only stored: the bar takes the new height when Place next runs, on WM_SIZE or WM_SETFONT.
    case SB_SETMINHEIGHT: s->minHeight = static_cast<int>(wp); return 0;
    case SB_SIMPLE:
      // Repeating the current mode neither notifies nor repaints.
      if (s->isSimple != (wp != 0)) {
        s->isSimple = wp != 0;
        pf::cc2::Notify(hwnd, SBN_SIMPLEMODECHANGE);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case SB_ISSIMPLE: return s->isSimple;
    case SB_GETRECT: {
      if (!lp || (!s->isSimple && wp >= s->parts.size())) return FALSE;
      *reinterpret_cast<RECT*>(lp) = PartRect(*s, s->isSimple ? 0 : wp);
      return TRUE;
    }
    case SB_SETBKCOLOR: return SwapColor(hwnd, s->bk, lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterStatusBar() { RegisterControlClass(STATUSCLASSNAMEA, StatusProc); }
}  // namespace pf::cc1

PF_BEGIN_C

HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id) {
  // The zero position and size are enough, since WM_CREATE runs Place, which fits the bar to its
  // parent unless CCS_NORESIZE is set.
  return CreateWindowExA(0, STATUSCLASSNAMEA, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

void WINAPI DrawStatusTextA(HDC dc, LPCRECT rc, LPCSTR text, UINT flags) {
  if (!dc || !rc) return;
  RECT r = *rc;
  // BF_ADJUST shrinks the local copy to the inside of the border, so the caller's rectangle stays
  // unchanged.
  if (!(flags & SBT_NOBORDERS)) DrawEdge(dc, &r, (flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  DrawText3(dc, nullptr, text ? text : "", r);
}

PF_END_C
