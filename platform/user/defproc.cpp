// The default window procedure: creation, text, size, close, painting and the class background,
// activation (focus to the window activated), the client-area cursor; the non-client area, the
// system keys and WM_SYSCOMMAND go to nonclient.cpp and menutrack.cpp.
//
// Rules: Alt pressed and released with no other key between (or F10) sends SC_KEYMENU with 0,
// Alt with a character SC_KEYMENU with the character, to the top-level window; Shift+F10 and the
// Applications key released send WM_CONTEXTMENU (-1, -1) to the window that has them; WM_SETTEXT and
// WM_NCACTIVATE have the caption repainted by sending WM_NCPAINT to the window, so that a window
// that paints its own frame keeps it: non-client pixels are drawn only for WM_NCPAINT. The frame's
// cursors follow the hit code: sizing cursors on the sizing borders, the arrow elsewhere.
#include <algorithm>

#include "pfi/nonclient.h"
#include "pfi/paint.h"
#include "pfi/window.h"
#include "user_internal.h"

using namespace pf::user;

namespace {

bool HasMenuBar(const Window& w) { return !(w.style & WS_CHILD) && w.id != 0; }

POINT PointOf(LPARAM lp) { return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}; }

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
    case WM_NCHITTEST: return NonClientHitTest(hwnd, PointOf(lp));
    case WM_SETTEXT: {
      bool caption;
      {
        std::lock_guard<std::recursive_mutex> g(UserLock());
        const char* t = reinterpret_cast<const char*>(lp);
        w->text = t ? t : "";
        caption = (w->style & WS_CAPTION) == WS_CAPTION;
      }
      if (caption) RepaintNonClient(hwnd);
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
    case WM_NCPAINT: PaintNonClient(hwnd); return 0;
    case WM_NCACTIVATE:
      SetCaptionActive(hwnd, wp != 0);
      RepaintNonClient(hwnd);
      return TRUE;
    case WM_NCDESTROY: ForgetCaption(hwnd); return 0;
    case WM_NCLBUTTONDOWN: return NonClientButtonDown(hwnd, static_cast<int>(wp), PointOf(lp), false);
    case WM_NCLBUTTONDBLCLK: return NonClientButtonDown(hwnd, static_cast<int>(wp), PointOf(lp), true);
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
      // The frame: the sizing cursors on the sizing borders, the arrow elsewhere.
      LPCSTR which = IDC_ARROW;
      switch (hit) {
        case HTLEFT: case HTRIGHT: which = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: which = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: which = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: which = IDC_SIZENESW; break;
        default: if (hit == HTCLIENT) return FALSE;
      }
      if (HCURSOR c = LoadCursorA(nullptr, which)) {
        SetCursor(c);
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (HIWORD(lp) & KF_ALTDOWN)) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP: {
      // The context-menu keys, Shift+F10 and the Applications key, ask the window for its
      // context menu at the keyboard's place (-1, -1) when released; they open no menu bar.
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
      if (LastKeyDown() == wp && !ctrl && !alt && ((wp == VK_F10 && shift) || wp == VK_APPS)) {
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
        return 0;
      }
      // Alt or F10 released with no other key or button pressed since it went down.
      if ((wp == VK_MENU || wp == VK_F10) && LastKeyDown() == wp)
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    case WM_SYSCHAR:
      if (wp != VK_RETURN && wp != VK_ESCAPE && wp != VK_TAB && (HIWORD(lp) & KF_ALTDOWN))
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return 0;
    case WM_SYSCOMMAND:
      if (CallHooks(WH_CBT, HCBT_SYSCOMMAND, wp, lp)) return 0;
      return SystemCommand(hwnd, wp, lp);
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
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
