// The default non-client area: its layout by style, hit testing, painting (frame, caption with
// its buttons, menu bar), the non-client mouse and the system commands with the modal move and
// size loop.
//
// Rules:
//  - One layout (LayoutFrame) serves the hit test, the painting and the system metrics: the
//    outer frame (sizing 4, dialog 3, border 1), the caption band (18 rows, or 15 for tool
//    windows, and a line under it), one row of menu bar (19), the client or static edge, then
//    the scroll bars inside it. NonClientInsets (windows.cpp) gives the same sums.
//  - The caption shows the active colours while the window was last told WM_NCACTIVATE(TRUE).
//    Its buttons: close (greyed with CS_NOCLOSE or a greyed SC_CLOSE), maximise or restore and
//    minimise (both shown when either box style is there, the missing one greyed); tool windows
//    have only the close button and no system box; WS_EX_DLGMODALFRAME windows no system box.
//  - A press on the caption starts the move loop, and one on a sizing border the size loop,
//    only when the mouse moves by more than the drag distance before the button comes up (the
//    release of a plain click then reaches the window as WM_NCLBUTTONUP). A press on a caption
//    button follows the mouse until the release, drawing the button pushed while the mouse is
//    on it, and sends the system command when released on it.
//  - The move and size loops capture the mouse, send WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, then
//    WM_MOVING or WM_SIZING (screen rectangle, which the window may change) for each mouse move,
//    and on release one SetWindowPos with the final rectangle, then WM_EXITSIZEMOVE. Esc or a
//    lost capture puts the window back where it was (no SetWindowPos); arrow keys move the
//    pointer by 8 pixels and Enter ends the loop. No tracking outline is drawn (windows move at
//    the end, as with full-window dragging off).
#include "pfi/nonclient.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "pfi/menu.h"
#include "pfi/paint.h"
#include "pfi/window.h"
#include "user_internal.h"
#if __has_include("pfi/scrollbar_nc.h")
#include "pfi/scrollbar_nc.h"
#define PF_HAVE_WINDOW_SCROLLBARS 1
#endif

namespace pf::user {

namespace {

std::mutex g_mu;
std::map<HWND, bool>& ActiveCaptions() {
  static auto* m = new std::map<HWND, bool>;
  return *m;
}
// The caption button drawn pushed now (window, hit code), while a button press is followed.
HWND g_pushedWindow = nullptr;
int g_pushedHit = 0;

ModalIdleHandler& IdleHandler() {
  static auto* h = new ModalIdleHandler;
  return *h;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

int FrameWidth(DWORD style, DWORD ex) {
  if (style & WS_THICKFRAME) return 4;
  if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) return 3;
  if (style & WS_BORDER) return 1;
  return 0;
}

bool HasMenuBar(const WindowRef& w) { return !(w->style & WS_CHILD) && w->id != 0; }

COLORREF Sys(int i) { return GetSysColor(i); }

void Fill(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }
void Fill(HDC dc, int l, int t, int r, int b, int color) { Fill(dc, RECT{l, t, r, b}, color); }

struct WindowFacts {
  DWORD style = 0, exStyle = 0;
  UINT classStyle = 0;
  HICON icon = nullptr;
  std::string text;
  int width = 0, height = 0;
  RECT client{};
  HMENU menu = nullptr;
};

bool Facts(HWND hwnd, WindowFacts& f) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  f.style = w->style;
  f.exStyle = w->exStyle;
  f.classStyle = w->cls->style;
  f.icon = w->cls->iconSmall ? w->cls->iconSmall : w->cls->icon;
  f.text = w->text;
  f.width = w->window.right - w->window.left;
  f.height = w->window.bottom - w->window.top;
  f.client = w->client;
  f.menu = HasMenuBar(w) ? reinterpret_cast<HMENU>(w->id) : nullptr;
  return true;
}

bool CloseGreyed(HWND hwnd, const WindowFacts& f) {
  if (f.classStyle & CS_NOCLOSE) return true;
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  if (!sys) return false;
  UINT s = GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND);
  return s != static_cast<UINT>(-1) && (s & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

namespace {

// The caption, small-caption and menu fonts of the non-client metrics, made on first use.
HFONT NonClientFont(int which) {
  static HFONT fonts[3] = {};
  std::lock_guard<std::mutex> g(g_mu);
  if (!fonts[0]) {
    NONCLIENTMETRICSA m{};
    m.cbSize = PF_NONCLIENTMETRICSA_SIZE;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0);
    fonts[0] = CreateFontIndirectA(&m.lfCaptionFont);
    fonts[1] = CreateFontIndirectA(&m.lfSmCaptionFont);
    fonts[2] = CreateFontIndirectA(&m.lfMenuFont);
  }
  return fonts[which];
}

}  // namespace

HFONT CaptionFont(bool small) { return NonClientFont(small ? 1 : 0); }
HFONT MenuFont() { return NonClientFont(2); }

FrameLayout LayoutFrame(DWORD style, DWORD ex, int width, int height, bool hasMenu) {
  FrameLayout l;
  l.frame = FrameWidth(style, ex);
  l.edge = ((ex & WS_EX_CLIENTEDGE) ? 2 : 0) + ((ex & WS_EX_STATICEDGE) ? 1 : 0);
  const int f = l.frame;
  int y = f;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    bool tool = ex & WS_EX_TOOLWINDOW;
    int band = tool ? 15 : 18;  // and the line under it
    l.caption = {f, f, width - f, f + band};
    y += band + 1;
    if (style & WS_SYSMENU) {
      int bw = band - 2, bh = band - 4;
      int top = l.caption.top + 2;
      l.closeButton = {l.caption.right - 2 - bw, top, l.caption.right - 2, top + bh};
      if (!tool && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        l.maxButton = {l.closeButton.left - 2 - bw, top, l.closeButton.left - 2, top + bh};
        l.minButton = {l.maxButton.left - bw, top, l.maxButton.left, top + bh};
      }
      if (!tool && !(ex & WS_EX_DLGMODALFRAME))
        l.sysBox = {l.caption.left + 1, l.caption.top + 1, l.caption.left + band - 1, l.caption.top + band - 1};
    }
  }
  if (hasMenu) {
    l.menuBar = {f, y, width - f, y + 19};
    y += 19;
  }
  RECT inner{f + l.edge, y + l.edge, width - f - l.edge, height - f - l.edge};
  RECT c = inner;
  if (style & WS_VSCROLL) c.right -= 16;
  if (style & WS_HSCROLL) c.bottom -= 16;
  c.right = std::max(c.left, c.right);
  c.bottom = std::max(c.top, c.bottom);
  if (style & WS_VSCROLL) l.vScroll = {c.right, inner.top, inner.right, c.bottom};
  if (style & WS_HSCROLL) l.hScroll = {inner.left, c.bottom, c.right, inner.bottom};
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) l.sizeBox = {c.right, c.bottom, inner.right, inner.bottom};
  l.client = c;
  return l;
}

FrameLayout LayoutOf(HWND hwnd) {
  WindowFacts f;
  if (!Facts(hwnd, f)) return {};
  return LayoutFrame(f.style, f.exStyle, f.width, f.height, f.menu != nullptr);
}

LRESULT NonClientHitTest(HWND hwnd, POINT screen) {
  WindowFacts f;
  if (!Facts(hwnd, f)) return HTNOWHERE;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  if (!In(wr, screen)) return HTNOWHERE;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  if (In(f.client, p)) return HTCLIENT;
  if (f.style & WS_MINIMIZE) return HTCAPTION;
  FrameLayout l = LayoutFrame(f.style, f.exStyle, f.width, f.height, f.menu != nullptr);
  const int w = f.width, h = f.height, fr = l.frame;
  bool onFrame = p.x < fr || p.x >= w - fr || p.y < fr || p.y >= h - fr;
  if (onFrame) {
    if ((f.style & WS_THICKFRAME) && !(f.style & WS_MAXIMIZE)) {
      const int corner = 16;
      bool left = p.x < fr, right = p.x >= w - fr, top = p.y < fr, bottom = p.y >= h - fr;
      if (top) return p.x < corner ? HTTOPLEFT : p.x >= w - corner ? HTTOPRIGHT : HTTOP;
      if (bottom) return p.x < corner ? HTBOTTOMLEFT : p.x >= w - corner ? HTBOTTOMRIGHT : HTBOTTOM;
      if (left) return p.y < corner ? HTTOPLEFT : p.y >= h - corner ? HTBOTTOMLEFT : HTLEFT;
      if (right) return p.y < corner ? HTTOPRIGHT : p.y >= h - corner ? HTBOTTOMRIGHT : HTRIGHT;
    }
    return HTBORDER;
  }
  if (!Empty(l.caption)) {
    RECT band = l.caption;
    band.bottom += 1;  // the line under the caption belongs to it
    if (In(band, p)) {
      if (In(l.closeButton, p)) return HTCLOSE;
      if (In(l.maxButton, p)) return HTMAXBUTTON;
      if (In(l.minButton, p)) return HTMINBUTTON;
      if (!Empty(l.sysBox) && p.x < l.caption.left + (l.caption.bottom - l.caption.top)) return HTSYSMENU;
      return HTCAPTION;
    }
  }
  if (In(l.menuBar, p)) return HTMENU;
  if (In(l.vScroll, p)) return HTVSCROLL;
  if (In(l.hScroll, p)) return HTHSCROLL;
  if (In(l.sizeBox, p)) return (f.style & WS_THICKFRAME) ? HTGROWBOX : HTBORDER;
  return HTBORDER;
}

// ---- painting ----

namespace {

enum Glyph { kClose, kMinimize, kMaximize, kRestore };

// A glyph of `color` in a button's face (pushed: one pixel down and right).
void DrawGlyph(HDC dc, const RECT& b, Glyph g, COLORREF color, int shift) {
  HBRUSH br = CreateSolidBrush(color);
  auto px = [&](int l, int t, int r, int bt) {
    RECT x{l + shift, t + shift, r + shift, bt + shift};
    FillRect(dc, &x, br);
  };
  int w = b.right - b.left, h = b.bottom - b.top;
  int cx = b.left + w / 2, cy = b.top + h / 2;
  switch (g) {
    case kClose: {
      int n = std::max(4, std::min(w, h) - 7);  // diagonal length
      int x0 = cx - n / 2 - 1, y0 = cy - n / 2;
      for (int i = 0; i < n; ++i) {
        px(x0 + i, y0 + i, x0 + i + 2, y0 + i + 1);
        px(x0 + n - 1 - i, y0 + i, x0 + n + 1 - i, y0 + i + 1);
      }
      break;
    }
    case kMinimize: {
      int gw = std::max(4, w - 10);
      px(cx - gw / 2 - 1, b.bottom - 5, cx - gw / 2 - 1 + gw, b.bottom - 3);
      break;
    }
    case kMaximize: {
      int gw = std::max(5, w - 7), gh = std::max(5, h - 5);
      int l = cx - gw / 2 - 1, t = cy - gh / 2;
      px(l, t, l + gw, t + 2);
      px(l, t, l + 1, t + gh);
      px(l + gw - 1, t, l + gw, t + gh);
      px(l, t + gh - 1, l + gw, t + gh);
      break;
    }
    case kRestore: {
      int gw = std::max(5, w - 9), gh = std::max(4, h - 7);
      int l = cx - gw / 2, t = cy - gh / 2 - 1;
      // the window behind, then the one in front
      int bl = l + 2, bt = t - 2;
      px(bl, bt, bl + gw, bt + 2);
      px(bl + gw - 1, bt, bl + gw, bt + gh);
      px(l - 1, t + 1, l - 1 + gw, t + 3);
      px(l - 1, t + 1, l, t + gh + 2);
      px(l - 2 + gw, t + 1, l - 1 + gw, t + gh + 2);
      px(l - 1, t + gh + 1, l - 1 + gw, t + gh + 2);
      break;
    }
  }
  DeleteObject(br);
}

void DrawCaptionButton(HDC dc, const RECT& b, Glyph g, bool pushed, bool greyed) {
  if (Empty(b)) return;
  RECT r = b;
  Fill(dc, r, COLOR_3DFACE);
  DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (greyed) {
    DrawGlyph(dc, b, g, Sys(COLOR_3DHILIGHT), 1);
    DrawGlyph(dc, b, g, Sys(COLOR_3DSHADOW), 0);
  } else {
    DrawGlyph(dc, b, g, Sys(COLOR_BTNTEXT), pushed ? 1 : 0);
  }
}

// The default application picture for a window without a class icon: a small window.
void DrawDefaultIcon(HDC dc, const RECT& box) {
  int s = std::min(box.right - box.left, box.bottom - box.top);
  RECT r{box.left + 1, box.top + 2, box.left + s - 1, box.top + s - 2};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  Fill(dc, r, COLOR_WINDOW);
  FrameRect(dc, &r, black);
  RECT title{r.left + 1, r.top + 1, r.right - 1, r.top + 4};
  Fill(dc, title, COLOR_ACTIVECAPTION);
}

void DrawFrame(HDC dc, const WindowFacts& f, const FrameLayout& l, bool active) {
  RECT r{0, 0, f.width, f.height};
  if (l.frame >= 3) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    InflateRect(&r, -2, -2);
    int ring = (f.style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE;
    for (int i = 2; i < l.frame; ++i) {
      FrameRect(dc, &r, GetSysColorBrush(ring));
      InflateRect(&r, -1, -1);
    }
  } else if (l.frame == 1) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  // The client or static edge lies around the scroll bars and the client area.
  if (l.edge) {
    int top = !Empty(l.menuBar) ? l.menuBar.bottom : !Empty(l.caption) ? l.caption.bottom + 1 : l.frame;
    RECT e{l.frame, top, f.width - l.frame, f.height - l.frame};
    if (f.exStyle & WS_EX_CLIENTEDGE) {
      DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
      InflateRect(&e, -2, -2);
    }
    if (f.exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
}

void DrawCaption(HWND hwnd, HDC dc, const WindowFacts& f, const FrameLayout& l, bool active) {
  if (Empty(l.caption)) return;
  Fill(dc, l.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  Fill(dc, l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1, COLOR_3DFACE);
  int textLeft = l.caption.left + 2;
  if (!Empty(l.sysBox)) {
    if (f.icon)
      DrawIconEx(dc, l.sysBox.left, l.sysBox.top, f.icon, l.sysBox.right - l.sysBox.left,
                 l.sysBox.bottom - l.sysBox.top, 0, nullptr, DI_NORMAL);
    else
      DrawDefaultIcon(dc, l.sysBox);
    textLeft = l.sysBox.right + 2;
  }
  int textRight = l.caption.right - 2;
  for (const RECT* b : {&l.minButton, &l.maxButton, &l.closeButton})
    if (!Empty(*b)) textRight = std::min(textRight, static_cast<int>(b->left) - 2);
  if (!f.text.empty() && textRight > textLeft) {
    HGDIOBJ old = SelectObject(dc, CaptionFont(f.exStyle & WS_EX_TOOLWINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Sys(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT t{textLeft, l.caption.top, textRight, l.caption.bottom};
    DrawTextA(dc, f.text.c_str(), static_cast<int>(f.text.size()), &t,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }
  int pushed;
  {
    std::lock_guard<std::mutex> g(g_mu);
    pushed = g_pushedWindow == hwnd ? g_pushedHit : 0;
  }
  bool maximized = f.style & WS_MAXIMIZE, minimized = f.style & WS_MINIMIZE;
  DrawCaptionButton(dc, l.closeButton, kClose, pushed == HTCLOSE, CloseGreyed(hwnd, f));
  DrawCaptionButton(dc, l.maxButton, maximized ? kRestore : kMaximize, pushed == HTMAXBUTTON,
                    !(f.style & WS_MAXIMIZEBOX));
  DrawCaptionButton(dc, l.minButton, minimized ? kRestore : kMinimize, pushed == HTMINBUTTON,
                    !(f.style & WS_MINIMIZEBOX));
}

bool CaptionActive(HWND hwnd) {
  {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = ActiveCaptions().find(hwnd);
    if (it != ActiveCaptions().end()) return it->second;
  }
  return GetActiveWindow() == hwnd;
}

HDC FrameDC(HWND hwnd, const WindowFacts& f) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return nullptr;
  ExcludeClipRect(dc, f.client.left, f.client.top, f.client.right, f.client.bottom);
  return dc;
}

}  // namespace

void PaintNonClient(HWND hwnd, int active) {
  WindowFacts f;
  if (!Facts(hwnd, f) || !(f.style & WS_VISIBLE)) return;
  bool on = active < 0 ? CaptionActive(hwnd) : active != 0;
  if (active >= 0) {
    std::lock_guard<std::mutex> g(g_mu);
    ActiveCaptions()[hwnd] = on;
  }
  HDC dc = FrameDC(hwnd, f);
  if (!dc) return;
  FrameLayout l = LayoutFrame(f.style, f.exStyle, f.width, f.height, f.menu != nullptr);
  DrawFrame(dc, f, l, on);
  DrawCaption(hwnd, dc, f, l, on);
  if (f.menu) DrawMenuBarItems(hwnd, dc, l, f.menu);
#ifdef PF_HAVE_WINDOW_SCROLLBARS
  PaintWindowScrollBars(hwnd, dc);
#else
  // FIXME: the window's scroll bars come with the scroll-bar unit; until then their bands show
  // the face colour.
  Fill(dc, l.vScroll, COLOR_3DFACE);
  Fill(dc, l.hScroll, COLOR_3DFACE);
#endif
  Fill(dc, l.sizeBox, COLOR_3DFACE);
  ReleaseDC(hwnd, dc);
}

void SetCaptionActive(HWND hwnd, bool active) {
  std::lock_guard<std::mutex> g(g_mu);
  ActiveCaptions()[hwnd] = active;
}

void RepaintNonClient(HWND hwnd) {
  WindowFacts f;
  if (!Facts(hwnd, f) || !(f.style & WS_VISIBLE)) return;
  SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}

void PaintMenuBar(HWND hwnd) {
  WindowFacts f;
  if (!Facts(hwnd, f) || !f.menu) return;
  RepaintNonClient(hwnd);
}

void ForgetCaption(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_mu);
  ActiveCaptions().erase(hwnd);
}

// ---- modal idle ----

ModalIdleHandler SetModalIdleHandler(ModalIdleHandler handler) {
  std::lock_guard<std::mutex> g(g_mu);
  ModalIdleHandler old = std::move(IdleHandler());
  IdleHandler() = std::move(handler);
  return old;
}

bool ModalIdle(ModalKind kind, HWND owner) {
  ModalIdleHandler h;
  {
    std::lock_guard<std::mutex> g(g_mu);
    h = IdleHandler();
  }
  if (h) return h(kind, owner);
  WaitMessage();
  return true;
}

// ---- the non-client mouse ----

namespace {

bool IsMouseMove(UINT m) { return m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE; }
bool IsLeftUp(UINT m) { return m == WM_LBUTTONUP || m == WM_NCLBUTTONUP; }

// Whether the mouse moves by more than the drag distance before the left button comes up: from
// the input already queued, else from the button's state now.
bool DragFollows(POINT start) {
  QueueRef q = CurrentQueue();
  int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    for (const InputEvent& ev : q->input) {
      UINT m = ev.msg.message;
      if (IsMouseMove(m)) {
        if (std::abs(ev.msg.pt.x - start.x) > dx || std::abs(ev.msg.pt.y - start.y) > dy) return true;
      } else if (IsLeftUp(m) || m == WM_RBUTTONDOWN || m == WM_NCRBUTTONDOWN) {
        return false;
      }
    }
  }
  if (GetAsyncKeyState(VK_LBUTTON) < 0) return true;
  // Released already, with the moves on the way left to other windows: where the pointer went.
  POINT now;
  GetCursorPos(&now);
  return std::abs(now.x - start.x) > dx || std::abs(now.y - start.y) > dy;
}

// Follows a press on a caption button until its release; answers whether it ended on the button.
bool TrackCaptionButton(HWND hwnd, int hit) {
  auto ButtonRect = [&]() {
    FrameLayout l = LayoutOf(hwnd);
    RECT b = hit == HTCLOSE ? l.closeButton : hit == HTMAXBUTTON ? l.maxButton : l.minButton;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    OffsetRect(&b, wr.left, wr.top);
    return b;
  };
  auto Show = [&](bool pushed) {
    {
      std::lock_guard<std::mutex> g(g_mu);
      g_pushedWindow = pushed ? hwnd : nullptr;
      g_pushedHit = pushed ? hit : 0;
    }
    RepaintNonClient(hwnd);
  };
  bool on = true;
  Show(true);
  SetCapture(hwnd);
  bool done = false;
  while (!done && IsWindow(hwnd) && GetCapture() == hwnd) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (GetAsyncKeyState(VK_LBUTTON) >= 0) {
        POINT p;
        GetCursorPos(&p);
        RECT br = ButtonRect();
        on = PtInRect(&br, p);
        break;
      }
      if (!ModalIdle(ModalKind::MoveSize, hwnd)) {
        on = false;
        break;
      }
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      on = false;
      break;
    }
    if (IsMouse(m.message)) {
      RECT br = ButtonRect();
      bool now = PtInRect(&br, m.pt);
      if (IsLeftUp(m.message)) {
        on = now;
        done = true;
      } else if (IsMouseMove(m.message) && now != on) {
        on = now;
        Show(on);
      }
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      on = false;
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) Show(false);
  return on;
}

void SendSysCommand(HWND hwnd, UINT cmd, POINT screen) {
  SendMessageA(hwnd, WM_SYSCOMMAND, cmd, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
}

}  // namespace

LRESULT NonClientButtonDown(HWND hwnd, int hit, POINT screen, bool doubleClick) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  if (doubleClick) {
    if (hit == HTCAPTION && (style & WS_MAXIMIZEBOX)) {
      SendSysCommand(hwnd, (style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, screen);
      return 0;
    }
    if (hit == HTSYSMENU) {
      SendSysCommand(hwnd, SC_CLOSE, screen);
      return 0;
    }
  }
  switch (hit) {
    case HTCAPTION: {
      HWND top = GetAncestor(hwnd, GA_ROOT);
      if (!(style & WS_CHILD) && GetActiveWindow() != top) SetActiveWindow(top);
      if (DragFollows(screen)) SendSysCommand(hwnd, SC_MOVE + HTCAPTION, screen);
      return 0;
    }
    case HTSYSMENU:
    case HTMENU:
      SendSysCommand(hwnd, SC_MOUSEMENU + hit, screen);
      return 0;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON: {
      if (!TrackCaptionButton(hwnd, hit) || !IsWindow(hwnd)) return 0;
      WindowFacts f;
      if (!Facts(hwnd, f)) return 0;
      UINT cmd = 0;
      if (hit == HTCLOSE && !CloseGreyed(hwnd, f)) cmd = SC_CLOSE;
      if (hit == HTMAXBUTTON && (f.style & WS_MAXIMIZEBOX)) cmd = (f.style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
      if (hit == HTMINBUTTON && (f.style & WS_MINIMIZEBOX)) cmd = (f.style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
      if (cmd) SendSysCommand(hwnd, cmd, screen);
      return 0;
    }
    case HTVSCROLL:
    case HTHSCROLL:
#ifdef PF_HAVE_WINDOW_SCROLLBARS
      TrackWindowScrollBar(hwnd, hit, screen);
#endif
      return 0;
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT:
    case HTBOTTOM: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
      if ((style & WS_THICKFRAME) && DragFollows(screen)) SendSysCommand(hwnd, SC_SIZE + (hit - HTLEFT + 1), screen);
      return 0;
  }
  return 0;
}

// ---- the move and size loop ----

namespace {

void MoveSizeLoop(HWND hwnd, bool move, int edge, bool byMouse, POINT pressed) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  if (style & (WS_MAXIMIZE | WS_MINIMIZE)) return;
  if (!move && !(style & WS_THICKFRAME)) return;
  RECT start;
  GetWindowRect(hwnd, &start);
  MINMAXINFO mmi{};
  mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  mmi.ptMaxPosition = {-4, -4};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  POINT origin = pressed;  // where the button went down
  if (!byMouse) {
    // From the keyboard the pointer goes to the middle of the window (or of the edge) first.
    origin = {(start.left + start.right) / 2, (start.top + start.bottom) / 2};
    if (!move) {
      edge = WMSZ_BOTTOMRIGHT;
      origin = {start.right - 1, start.bottom - 1};
    }
    SetCursorPos(origin.x, origin.y);
  }
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  RECT cur = start;
  bool commit = false;
  auto Apply = [&](POINT p) {
    int dx = p.x - origin.x, dy = p.y - origin.y;
    RECT r = start;
    if (move) {
      OffsetRect(&r, dx, dy);
      SendMessageA(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
      bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
      bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
      bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
      auto clampW = [&](int w) { return std::clamp(w, static_cast<int>(mmi.ptMinTrackSize.x), static_cast<int>(std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x))); };
      auto clampH = [&](int h) { return std::clamp(h, static_cast<int>(mmi.ptMinTrackSize.y), static_cast<int>(std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y))); };
      if (left) r.left = r.right - clampW(r.right - (r.left + dx));
      if (right) r.right = r.left + clampW(r.right + dx - r.left);
      if (top) r.top = r.bottom - clampH(r.bottom - (r.top + dy));
      if (bottom) r.bottom = r.top + clampH(r.bottom + dy - r.top);
      SendMessageA(hwnd, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
    }
    cur = r;
  };
  while (IsWindow(hwnd)) {
    if (GetCapture() != hwnd) break;  // taken away: cancelled
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (byMouse && GetAsyncKeyState(VK_LBUTTON) >= 0) {
        // Released where no message of ours was left: it ends where the pointer is.
        POINT p;
        GetCursorPos(&p);
        Apply(p);
        commit = true;
        break;
      }
      if (!ModalIdle(ModalKind::MoveSize, hwnd)) break;
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (IsMouse(m.message)) {
      if (IsMouseMove(m.message)) Apply(m.pt);
      if (IsLeftUp(m.message)) {
        Apply(m.pt);
        commit = true;
        break;
      }
      continue;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      POINT p;
      GetCursorPos(&p);
      switch (m.wParam) {
        case VK_ESCAPE: goto done;
        case VK_RETURN: commit = true; goto done;
        case VK_LEFT: p.x -= 8; break;
        case VK_RIGHT: p.x += 8; break;
        case VK_UP: p.y -= 8; break;
        case VK_DOWN: p.y += 8; break;
        default: continue;
      }
      SetCursorPos(p.x, p.y);
      Apply(p);
      continue;
    }
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
    DispatchMessageA(&m);
  }
done:
  if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  if (commit && !EqualRect(&cur, &start)) {
    RECT r = cur;
    if (HWND parent = GetParent(hwnd); parent && (style & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0));
  }
  SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// The next or previous top-level window that can be active.
void ActivateNext(HWND hwnd, bool next) {
  std::vector<HWND> order;
  for (HWND t : TopLevelWindows())
    if (IsWindowVisible(t) && IsWindowEnabled(t) && !GetWindow(t, GW_OWNER) &&
        !(GetWindowLongA(t, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
      order.push_back(t);
  if (order.size() < 2) return;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (next) {
    auto it = std::find(order.begin(), order.end(), top);
    HWND to = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
    if (to == top) return;
    SetWindowPos(top, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetActiveWindow(to);
  } else {
    SetActiveWindow(order.back());
  }
}

}  // namespace

LRESULT SystemCommand(HWND hwnd, WPARAM wp, LPARAM lp) {
  UINT cmd = static_cast<UINT>(wp & 0xFFF0);
  int low = static_cast<int>(wp & 0x000F);
  POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  switch (cmd) {
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOVE: MoveSizeLoop(hwnd, true, 0, low == HTCAPTION, screen); return 0;
    case SC_SIZE: MoveSizeLoop(hwnd, false, low, low != 0, screen); return 0;
    case SC_KEYMENU: TrackMenuBar(hwnd, false, POINT{}, static_cast<char>(lp)); return 0;
    case SC_MOUSEMENU: TrackMenuBar(hwnd, true, screen, 0); return 0;
    case SC_NEXTWINDOW: ActivateNext(hwnd, true); return 0;
    case SC_PREVWINDOW: ActivateNext(hwnd, false); return 0;
  }
  return 0;
}

}  // namespace pf::user
