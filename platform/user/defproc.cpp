// The default window procedure.
//
// FIXME: non-client painting (frames, captions, menu bars: the area is filled with the class
// background for now), the system menu and its keyboard
// loop, the non-client cursors and colour messages come with the non-client area; here are the
// creation, text, size, close and system-command defaults, the hit test by style, activation
// (focus to the window activated), the client-area cursor and Alt+F4.
#include <algorithm>

#include "pfi/paint.h"
#include "pfi/window.h"
#include "user_internal.h"

using namespace pf::user;

namespace {

bool HasMenuBar(const Window& w) { return !(w.style & WS_CHILD) && w.id != 0; }

LRESULT HitTest(const WindowRef& w, POINT screen) {
  RECT wr;
  GetWindowRect(w->handle, &wr);
  if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom) return HTNOWHERE;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  DWORD style, ex;
  RECT client;
  bool menu;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    style = w->style;
    ex = w->exStyle;
    client = w->client;
    menu = HasMenuBar(*w);
  }
  if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) return HTCLIENT;
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  RECT frameOnly = NonClientInsets(style & ~(WS_CAPTION & ~WS_BORDER & ~WS_DLGFRAME) & ~(WS_VSCROLL | WS_HSCROLL),
                                   ex, false);
  int f = frameOnly.left;
  if (style & WS_THICKFRAME) {
    const int corner = 16;
    bool left = p.x < f, right = p.x >= width - f, top = p.y < f, bottom = p.y >= height - f;
    if (top) return p.x < corner ? HTTOPLEFT : p.x >= width - corner ? HTTOPRIGHT : HTTOP;
    if (bottom) return p.x < corner ? HTBOTTOMLEFT : p.x >= width - corner ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return p.y < corner ? HTTOPLEFT : p.y >= height - corner ? HTBOTTOMLEFT : HTLEFT;
    if (right) return p.y < corner ? HTTOPRIGHT : p.y >= height - corner ? HTBOTTOMRIGHT : HTRIGHT;
  } else if (p.x < f || p.x >= width - f || p.y < f || p.y >= height - f) {
    return HTBORDER;
  }
  int y = p.y - f;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int cap = (ex & WS_EX_TOOLWINDOW) ? 16 : 19;
    if (y < cap) {
      int x = p.x - f;
      int button = cap - 2;
      int right = width - 2 * f - x;
      if ((style & WS_SYSMENU) && !(ex & WS_EX_TOOLWINDOW) && x < button) return HTSYSMENU;
      if (style & WS_SYSMENU) {
        if (right <= button) return HTCLOSE;
        right -= button + 2;
        if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
          if (right > 0 && right <= button) return HTMAXBUTTON;
          right -= button;
          if (right > 0 && right <= button) return HTMINBUTTON;
        }
      }
      return HTCAPTION;
    }
    y -= cap;
  }
  if (menu && y < 19) return HTMENU;
  if ((style & WS_VSCROLL) && p.x >= client.right) return HTVSCROLL;
  if ((style & WS_HSCROLL) && p.y >= client.bottom) return HTHSCROLL;
  return HTBORDER;
}

}  // namespace

PF_BEGIN_C

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        std::lock_guard<std::recursive_mutex> g(UserLock());
        w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lp);  // the first rectangle in both forms
      if (!r) return 0;
      RECT in;
      {
        std::lock_guard<std::recursive_mutex> g(UserLock());
        in = NonClientInsets(w->style, w->exStyle, HasMenuBar(*w));
      }
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }
    case WM_NCHITTEST: return HitTest(w, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
    case WM_SETTEXT: {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      const char* t = reinterpret_cast<const char*>(lp);
      w->text = t ? t : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      std::lock_guard<std::recursive_mutex> g(UserLock());
      return CopyText(w->text, reinterpret_cast<LPSTR>(lp), static_cast<int>(wp));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!pos) return 0;
      RECT c;
      POINT origin;
      DWORD style;
      {
        std::lock_guard<std::recursive_mutex> g(UserLock());
        origin = {w->window.left + w->client.left, w->window.top + w->client.top};
        c = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        style = w->style;
      }
      if (!(pos->flags & SWP_NOMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
        WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(c.right, c.bottom));
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = ClassBackground(hwnd);
      if (!b || !wp) return 0;
      RECT c;
      GetClientRect(hwnd, &c);
      FillRect(reinterpret_cast<HDC>(wp), &c, b);
      return 1;
    }
    case WM_NCPAINT: {
      // FIXME: frames, captions and menu bars; the non-client area shows the class background.
      HBRUSH b = ClassBackground(hwnd);
      if (!b) b = GetSysColorBrush(COLOR_WINDOW);
      HDC dc = GetWindowDC(hwnd);
      if (!dc) return 0;
      RECT wr, c;
      GetWindowRect(hwnd, &wr);
      GetClientRect(hwnd, &c);
      POINT o{0, 0};
      ClientToScreen(hwnd, &o);
      OffsetRect(&c, o.x - wr.left, o.y - wr.top);
      ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
      RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
      FillRect(dc, &all, b);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_SETREDRAW: SetWindowRedraw(hwnd, wp != 0); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(hwnd);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETCURSOR: {
      if ((w->style & WS_CHILD) && w->parent && SendMessageA(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
      short hit = static_cast<short>(LOWORD(lp));
      UINT mouse = HIWORD(lp);
      if (hit == HTERROR) {
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
      }
      if (hit == HTCLIENT) {
        HCURSOR c;
        {
          std::lock_guard<std::recursive_mutex> g(UserLock());
          c = w->cls->cursor;
        }
        if (c) {
          SetCursor(c);
          return TRUE;
        }
      }
      // FIXME: the sizing and arrow cursors of the frame come with the layer's system cursors.
      return FALSE;
    }
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (HIWORD(lp) & KF_ALTDOWN)) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      if (CallHooks(WH_CBT, HCBT_SYSCOMMAND, wp, lp)) return 0;
      switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
      }
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
    case WM_NCACTIVATE:
      return TRUE;
    case WM_MOUSEACTIVATE: {
      HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
      if (parent) {
        LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_CONTEXTMENU:
      if ((w->style & WS_CHILD) && w->parent) SendMessageA(w->parent, WM_CONTEXTMENU, wp, lp);
      return 0;
    case WM_HELP: {
      HWND up = (w->style & WS_CHILD) ? w->parent : w->owner;
      if (up) SendMessageA(up, WM_HELP, wp, lp);
      return 0;
    }
  }
  return 0;
}

PF_END_C
