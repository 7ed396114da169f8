// Up-down controls ("msctls_updown32"): two arrow buttons changing a position within a range.
// A change is offered to the parent first (UDN_DELTAPOS: it may alter iDelta or refuse with a
// nonzero answer), then made, written into the buddy (UDS_SETBUDDYINT, in the base with thousands
// separators for base 10 unless UDS_NOTHOUSANDS) and reported with WM_VSCROLL (UDS_HORZ:
// WM_HSCROLL) SB_THUMBPOSITION; SB_ENDSCROLL follows when the button is released.
// The default range is 100 (lower) to 0 (upper), so the up arrow decreases, as on the platform.
// Holding an arrow repeats after 500 ms and then every 100 ms (virtual clock in tests).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// Runs a window procedure over a per-window UpDown record. A press of an arrow, a timer tick and
// an arrow key all lead to Step, which takes up what was typed in the buddy, asks the parent,
// limits or wraps the result, writes it back and reports it. With UDS_SETBUDDYINT the position
// lives in two places, the record and the buddy's text, and the text wins when it parses. SetBuddy
// may also place a window procedure on the buddy to catch its arrow keys, so Unhook has to run
// before the buddy is replaced or the control goes away.
constexpr UINT_PTR kRepeatTimer = 1;
const char kBuddyProp[] = "PfUpDown";
const char kBuddyOldProc[] = "PfUpDownOldProc";

struct UpDown {
  HWND hwnd = nullptr;
  // The lower end may be the larger number; code that limits pos goes through Low and High rather
  // than using these two directly.
  int lower = 100, upper = 0, pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Step takes its increment from the first entry. UDM_SETACCEL refuses an empty list, so there is
  // a first entry to take.
  std::vector<UDACCEL> accel{{0, 1}};
  int held = 0;  // +1 up arrow, -1 down arrow, 0 none
  // Set by Step once a position was reported, so that a press whose steps were all refused ends
  // without SB_ENDSCROLL.
  bool sentScroll = false;
};

// Read from the window at each use, so a style bit such as UDS_WRAP set after creation takes
// effect at the next step.
DWORD Style(const UpDown& u) { return static_cast<DWORD>(GetWindowLongA(u.hwnd, GWL_STYLE)); }

std::string Format(const UpDown& u, int v) {
  if (u.base == 16) {
    char buf[16];
    // Hexadecimal shows the low 16 bits: 20 gives 0x0014 and -1 gives 0xFFFF.
    wsprintfA(buf, "0x%04X", static_cast<unsigned>(v) & 0xFFFF);
    return buf;
  }
  std::string digits = std::to_string(std::abs(v));
  // Commas go in from the right, so an insertion does not shift the places still to come: 1234567
  // becomes 1234,567 at index 4 and then 1,234,567 at index 1.
  if (!(Style(u) & UDS_NOTHOUSANDS))
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return (v < 0 ? "-" : "") + digits;
}

// The buddy's text as a number; false when it is not one.
bool ReadBuddy(const UpDown& u, int* out) {
  if (!u.buddy || !(Style(u) & UDS_SETBUDDYINT)) return false;
  std::string t = WindowText(u.buddy), digits;
  // Dropping commas and spaces lets text written by Format, such as 1,001, be read back.
  for (char c : t)
    if (c != ',' && c != ' ') digits += c;
  if (digits.empty()) return false;
  char* end = nullptr;
  long v = strtol(digits.c_str(), &end, u.base == 16 ? 16 : 10);
  // The whole text has to be a number: 12a stops at the a and is refused, with *out left
  // untouched.
  if (!end || *end) return false;
  *out = static_cast<int>(v);
  return true;
}

void WriteBuddy(const UpDown& u) {
  if (u.buddy && (Style(u) & UDS_SETBUDDYINT)) SetWindowTextA(u.buddy, Format(u, u.pos).c_str());
}

int Low(const UpDown& u) { return std::min(u.lower, u.upper); }
int High(const UpDown& u) { return std::max(u.lower, u.upper); }

// The high word of wParam holds only the low 16 bits of the position, so 70000 goes out as 4464.
// The parent tells controls apart by the handle in lParam.
void Scroll(UpDown& u, WORD code) {
  HWND parent = GetParent(u.hwnd);
  if (parent)
    SendMessageA(parent, (Style(u) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(u.pos)),
                 reinterpret_cast<LPARAM>(u.hwnd));
}

// One press of an arrow: `dir` +1 towards the upper end, -1 towards the lower.
void Step(UpDown& u, int dir) {
  int cur = u.pos;
  // Typed text becomes the starting point before the parent is asked: 250 typed with a range of 0
  // to 100 makes iPos 100.
  if (ReadBuddy(u, &cur)) u.pos = std::clamp(cur, Low(u), High(u));
  int inc = static_cast<int>(u.accel.empty() ? 1 : u.accel[0].nInc);
  // The sign follows the direction of the range: with lower 100 and upper 0 the up arrow gives -1,
  // with lower 0 and upper 1500 it gives +1.
  int delta = (u.upper >= u.lower ? inc : -inc) * dir;
  NMUPDOWN nm{};
  nm.iPos = u.pos;
  nm.iDelta = delta;
  // A refusal leaves before the position moves and before any scroll message, but a value taken
  // from the buddy above stays in pos.
  if (Notify(u.hwnd, UDN_DELTAPOS, &nm.hdr)) return;
  long long next = static_cast<long long>(u.pos) + nm.iDelta;  // a 32-bit range may end at the int limit
  // Wrapping lands on the opposite end whatever the overshoot: in a range of 0 to 3, a step of 1
  // or of 10 from 3 gives 0. Without UDS_WRAP it stays at 3.
  if (next > High(u)) next = (Style(u) & UDS_WRAP) ? Low(u) : High(u);
  if (next < Low(u)) next = (Style(u) & UDS_WRAP) ? High(u) : Low(u);
  // A step that ends where it began does not rewrite the buddy, yet the parent still gets the
  // scroll message below.
  if (next != u.pos) {
    u.pos = static_cast<int>(next);
    WriteBuddy(u);
  }
  Scroll(u, SB_THUMBPOSITION);
  u.sentScroll = true;
}

// Stands in front of the buddy's own procedure. Up and down keys go to the up-down control and are
// swallowed here, so the buddy does not act on them too; other messages pass on to the old
// procedure.
LRESULT CALLBACK BuddyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(h, kBuddyOldProc));
  HWND ud = reinterpret_cast<HWND>(GetPropA(h, kBuddyProp));
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && ud && IsWindow(ud)) {
    SendMessageA(ud, WM_KEYDOWN, wp, lp);
    return 0;
  }
  // Adds to the buddy's own answer, so that a dialog leaves the arrow keys to it instead of moving
  // the focus.
  if (msg == WM_GETDLGCODE && ud) return (old ? CallWindowProcA(old, h, msg, wp, lp) : 0) | DLGC_WANTARROWS;
  // The old procedure was fetched at the top, so this last message still reaches it after the
  // properties are gone.
  if (msg == WM_NCDESTROY) {
    RemovePropA(h, kBuddyProp);
    RemovePropA(h, kBuddyOldProc);
    if (old) SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

void Unhook(UpDown& u) {
  if (!u.buddy || !IsWindow(u.buddy) || !GetPropA(u.buddy, kBuddyOldProc)) return;
  // The old procedure goes back only while BuddyProc is the current one; otherwise a procedure
  // installed later would be cut out.
  if (reinterpret_cast<WNDPROC>(GetWindowLongA(u.buddy, GWL_WNDPROC)) == BuddyProc)
    SetWindowLongA(u.buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(u.buddy, kBuddyOldProc)));
  RemovePropA(u.buddy, kBuddyProp);
  RemovePropA(u.buddy, kBuddyOldProc);
}

// Returns the previous buddy. Unhook works on u.buddy and so has to come before the assignment; a
// null or dead handle just detaches.
HWND SetBuddy(UpDown& u, HWND buddy) {
  HWND old = u.buddy;
  Unhook(u);
  u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!u.buddy) return old;
  DWORD style = Style(u);
  if (style & UDS_ARROWKEYS) {
    SetPropA(u.buddy, kBuddyProp, u.hwnd);
    // The old procedure is saved before it is replaced, because BuddyProc looks it up from its
    // first message on.
    SetPropA(u.buddy, kBuddyOldProc, reinterpret_cast<HANDLE>(GetWindowLongA(u.buddy, GWL_WNDPROC)));
    SetWindowLongA(u.buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
  }
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The arrows take the buddy's side; the buddy narrows to make room.
    HWND parent = GetParent(u.hwnd);
    RECT br, ur;
    GetWindowRect(u.buddy, &br);
    GetWindowRect(u.hwnd, &ur);
    // SetWindowPos takes a child's place in the parent's client coordinates, while GetWindowRect
    // gives screen ones. ur serves only for its width and needs no mapping.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
    int w = std::max<LONG>(ur.right - ur.left, 16);
    // A buddy 80 wide with a control 16 wide keeps 64; a buddy only 10 wide is split 5 and 5
    // instead of vanishing.
    if (w >= br.right - br.left) w = (br.right - br.left) / 2;
    if (style & UDS_ALIGNRIGHT) {
      SetWindowPos(u.buddy, nullptr, br.left, br.top, br.right - br.left - w, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(u.hwnd, nullptr, br.right - w, br.top, w, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(u.buddy, nullptr, br.left + w, br.top, br.right - br.left - w, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(u.hwnd, nullptr, br.left, br.top, w, br.bottom - br.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  WriteBuddy(u);
  return old;
}

// Which arrow a client point is on: +1 the up (or right) one, -1 the other.
int ArrowAt(const UpDown& u, POINT p) {
  RECT cr;
  GetClientRect(u.hwnd, &cr);
  // The split is the one Paint uses, so the arrow that reacts is the one drawn there: at a height
  // of 20, y 9 is up and y 10 is down.
  if (Style(u) & UDS_HORZ) return p.x >= cr.right / 2 ? 1 : -1;
  return p.y < cr.bottom / 2 ? 1 : -1;
}

void DrawArrow(HDC dc, RECT r, bool pressed, int dir, bool horz, bool enabled) {
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  FillSys(dc, r, COLOR_BTNFACE);
  int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
  // A quarter of the shorter side, at least 1; the triangle is 2s from tip to base and 4s along
  // the base.
  int s = std::max(1, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
  POINT pts[3];
  if (horz) {
    int d = dir > 0 ? 1 : -1;
    pts[0] = {cx + d * s, cy};
    pts[1] = {cx - d * s, cy - 2 * s};
    pts[2] = {cx - d * s, cy + 2 * s};
  } else {
    int d = dir > 0 ? -1 : 1;
    pts[0] = {cx, cy + d * s};
    pts[1] = {cx - 2 * s, cy - d * s};
    pts[2] = {cx + 2 * s, cy - d * s};
  }
  HBRUSH b = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, pts, 3);
  SelectObject(dc, ob);
  SelectObject(dc, op);
}

void Paint(UpDown& u, HDC dc) {
  RECT cr;
  GetClientRect(u.hwnd, &cr);
  bool horz = (Style(u) & UDS_HORZ) != 0, enabled = IsWindowEnabled(u.hwnd) != FALSE;
  RECT up = cr, down = cr;
  if (horz) {
    down.right = up.left = cr.right / 2;
  } else {
    up.bottom = down.top = cr.bottom / 2;
  }
  DrawArrow(dc, up, u.held > 0, 1, horz, enabled);
  DrawArrow(dc, down, u.held < 0, -1, horz, enabled);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto u = Attach<UpDown>(hwnd, msg);
  if (!u) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      // The previous window in z-order is usually the sibling created just before this one.
      if (Style(*u) & UDS_AUTOBUDDY) SetBuddy(*u, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    // Done while the record still exists, so the buddy gets its own procedure back.
    case WM_DESTROY: Unhook(*u); break;
    case WM_NCDESTROY: Detach<UpDown>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*u, dc); });
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      u->held = ArrowAt(*u, p);
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      // Focus goes to the buddy before the step, so what its focus handlers do to the text is seen
      // by Step.
      if (u->buddy && IsWindow(u->buddy)) SetFocus(u->buddy);
      Step(*u, u->held);
      SetTimer(hwnd, kRepeatTimer, 500, nullptr);
      return 0;
    }
    case WM_TIMER:
      // A tick already queued can arrive after the release, when held is 0, and must not step.
      if (wp == kRepeatTimer && u->held) {
        Step(*u, u->held);
        // The same timer id replaces the first, longer interval.
        SetTimer(hwnd, kRepeatTimer, 100, nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (u->held) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; the nested call
        // then finds nothing held and SB_ENDSCROLL goes out once.
        u->held = 0;
        KillTimer(hwnd, kRepeatTimer);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (u->sentScroll) Scroll(*u, SB_ENDSCROLL);
        u->sentScroll = false;
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_DOWN) {
        Step(*u, wp == VK_UP ? 1 : -1);
        Scroll(*u, SB_ENDSCROLL);
        u->sentScroll = false;
        return 0;
      }
      break;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case UDM_SETRANGE:
      // Upper is in the low word and lower in the high word, both signed 16-bit; UDM_SETRANGE32
      // takes lower first, in wParam.
      u->upper = static_cast<short>(LOWORD(lp));
      u->lower = static_cast<short>(HIWORD(lp));
      u->pos = std::clamp(u->pos, Low(*u), High(*u));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wp);
      u->upper = static_cast<int>(lp);
      u->pos = std::clamp(u->pos, Low(*u), High(*u));
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = u->lower;
      if (lp) *reinterpret_cast<int*>(lp) = u->upper;
      return 0;
    case UDM_SETPOS: {
      int old = u->pos;
      u->pos = std::clamp(static_cast<int>(static_cast<short>(LOWORD(lp))), Low(*u), High(*u));
      WriteBuddy(*u);
      return static_cast<WORD>(old);
    }
    case UDM_GETPOS: {
      if (u->buddy && (Style(*u) & UDS_SETBUDDYINT)) {
        int v = 0;
        // Text that is no number keeps the last position and flags it in the high word.
        if (!ReadBuddy(*u, &v)) return MAKELONG(static_cast<WORD>(u->pos), 1);  // high word: not a number
        u->pos = std::clamp(v, Low(*u), High(*u));
      }
      return MAKELONG(static_cast<WORD>(u->pos), 0);
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(*u, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wp);
      WriteBuddy(*u);
      return old;
    }
    case UDM_GETBASE: return u->base;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0) return FALSE;
      u->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      // Copies no more than the caller has room for but returns the full count, so a null pointer
      // serves to ask the size.
      for (size_t i = 0; a && i < std::min<size_t>(wp, u->accel.size()); ++i) a[i] = u->accel[i];
      return static_cast<LRESULT>(u->accel.size());
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterUpDown() { RegisterControlClass(UPDOWN_CLASSA, UpDownProc); }
}  // namespace pf::cc1

PF_BEGIN_C

HWND WINAPI CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE inst,
                                HWND buddy, int upper, int lower, int pos) {
  HWND h = CreateWindowExA(0, UPDOWN_CLASSA, nullptr, style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
  if (!h) return nullptr;
  // The range comes before the position, which is clamped to it: 998 under the default range would
  // become 100. The buddy is attached in between so that UDM_SETPOS writes the final value into
  // it.
  SendMessageA(h, UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
  if (buddy) SendMessageA(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessageA(h, UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
  return h;
}

PF_END_C
