// The project window's static splitter (splitter.h).
#include "splitter.h"

#include <algorithm>

namespace prjwin {

// Lays out two panes side by side and lets the user drag the bar between them. SplitLayout does
// the arithmetic, and SplitterWnd applies it to real windows. A press on the bar starts tracking,
// mouse moves shift an inverted tracker, and only an accepted end of the drag changes the column
// width and lays the panes out again. Proc ties each window message to its object through the
// window's user data, which is set at WM_NCCREATE and cleared at WM_NCDESTROY.
RECT SplitLayout::Pane(int col, int width, int height) const {
  const int inner = std::max(0, height - 2 * kBorder);
  // The left column never pushes the right one out of the window.
  const int left = std::clamp(ideal, 0, std::max(0, width - 2 * kBorder - kGap));
  // With ideal 120 and a client area of 300 x 100, the left pane is {2, 2, 122, 98} and the right
  // one {129, 2, 298, 98}. At width 100 the left column is held to 89, which leaves the right pane
  // empty at x 98.
  if (col == 0) return RECT{kBorder, kBorder, kBorder + left, kBorder + inner};
  const int x = kBorder + left + kGap;
  return RECT{x, kBorder, std::max(x, width - kBorder), kBorder + inner};
}

RECT SplitLayout::Bar(int width, int height) const {
  const RECT left = Pane(0, width, height);
  return RECT{left.right, 0, left.right + kGap, height};
}

bool SplitLayout::OnBar(POINT pt, int width, int height) const {
  const RECT bar = Bar(width, height);
  return pt.x >= bar.left && pt.x < bar.right && pt.y >= 0 && pt.y < height;
}

// Undoes what Bar does: a tracker at 122 gives width 120. A result below min becomes 0, so with
// min 50 a tracker at 40 closes the column. Positions left of the border also end at 0.
int SplitLayout::WidthForTracker(int x) const {
  const int w = x - kBorder;
  return w < min ? 0 : w;
}

int SplitLayout::TrackerLeft(int x, int width) { return std::clamp(x, 0, std::max(0, width - kGap)); }

namespace {
constexpr char kSpClass[] = "Peerline Splitter Class";

// The tracker's 50% grey: every other pixel inverted.
HBRUSH SpHalftone() {
  static HBRUSH brush = [] {
    WORD bits[8];
    // The rows alternate between 0x5555 and 0xAAAA, which makes a checkerboard. Rows of a
    // CreateBitmap bitmap are WORD aligned, hence one WORD for 8 pixels.
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<WORD>(0x5555 << (i & 1));
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH b = bm ? CreatePatternBrush(bm) : nullptr;
    // The pattern brush keeps its own copy of the bits, so the bitmap can go. The brush itself is
    // made once and kept.
    if (bm) DeleteObject(bm);
    return b ? b : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  }();
  return brush;
}

SIZE SpClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}
}  // namespace

SplitterWnd::~SplitterWnd() {
  if (hwnd_) DestroyWindow(hwnd_);
}

HWND SplitterWnd::Create(HWND parent, const RECT& rect) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kSpClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return nullptr;
  CreateWindowExA(0, kSpClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), GetModuleHandleA(nullptr),
                  this);
  // hwnd_ was filled in by Proc at WM_NCCREATE, so messages sent during creation already reach
  // this object. It is null if creation failed.
  return hwnd_;
}

void SplitterWnd::SetPane(int col, HWND pane) {
  if (col != 0 && col != 1) return;
  panes_[col] = pane;
  if (pane) SetWindowLongPtrA(pane, GWLP_ID, static_cast<LONG_PTR>(kFirstPaneId + col));
  RecalcLayout();
}

void SplitterWnd::SetColumnWidth(int width) {
  // The wish is stored without an upper limit. Pane narrows it only for display, so the column
  // regains its width when the window grows.
  layout_.ideal = std::max(0, width);
  RecalcLayout();
}

void SplitterWnd::RecalcLayout() {
  if (!hwnd_) return;
  const SIZE s = SpClientSize(hwnd_);
  for (int col = 0; col < 2; ++col) {
    if (!panes_[col]) continue;
    const RECT r = layout_.Pane(col, s.cx, s.cy);
    SetWindowPos(panes_[col], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The bar and the pane borders are drawn afresh in their new places.
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Inverting the same rectangle twice restores the pixels. Each drawn tracker must therefore be
// inverted once more, at the same place, before anything beneath it is repainted.
void SplitterWnd::Invert(const RECT& r) {
  if (IsRectEmpty(&r)) return;
  // Over the panes too: the tracker crosses them.
  HDC dc = GetDCEx(hwnd_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  HGDIOBJ old = SelectObject(dc, SpHalftone());
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
}

void SplitterWnd::StartTracking(POINT pt) {
  const SIZE s = SpClientSize(hwnd_);
  // Everything is painted before the tracker is drawn over it.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  tracker_ = layout_.Bar(s.cx, s.cy);
  // Keeps the bar from jumping to the mouse: a press at 125 on a bar starting at 122 gives 3, and
  // a move to 200 then puts the tracker at 197.
  grab_ = pt.x - tracker_.left;
  focusBefore_ = GetFocus();
  tracking_ = true;
  SetCapture(hwnd_);
  // The splitter needs the focus to receive Escape and Enter during the drag.
  SetFocus(hwnd_);
  Invert(tracker_);
  // Mouse input that was queued behind the press (for whatever window was under the cursor then)
  // belongs to the drag: it is taken here by its screen position.
  MSG m;
  // Messages for all windows of this thread are taken, and mouse messages other than moves and the
  // button release are dropped. The loop ends once StopTracking clears tracking_.
  while (tracking_ && PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    POINT at = m.pt;
    ScreenToClient(hwnd_, &at);
    if (m.message == WM_MOUSEMOVE) {
      MoveTracker(at.x);
    } else if (m.message == WM_LBUTTONUP) {
      MoveTracker(at.x);
      StopTracking(true);
    }
  }
}

void SplitterWnd::MoveTracker(int x) {
  const SIZE s = SpClientSize(hwnd_);
  const int left = SplitLayout::TrackerLeft(x - grab_, s.cx);
  if (left == tracker_.left) return;
  Invert(tracker_);
  OffsetRect(&tracker_, left - tracker_.left, 0);
  Invert(tracker_);
}

void SplitterWnd::StopTracking(bool accept) {
  if (!tracking_) return;
  Invert(tracker_);
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With the flag still set,
  // that message would cancel the drag being accepted here.
  tracking_ = false;
  if (GetCapture() == hwnd_) ReleaseCapture();
  if (focusBefore_ && IsWindow(focusBefore_)) SetFocus(focusBefore_);
  focusBefore_ = nullptr;
  if (accept) SetColumnWidth(layout_.WidthForTracker(tracker_.left));
}

LRESULT CALLBACK SplitterWnd::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    if (auto* s = static_cast<SplitterWnd*>(cs->lpCreateParams)) s->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<SplitterWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Some messages arrive before WM_NCCREATE, when no object is attached yet.
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  // The last message a window gets. The links are cut on both sides, so the object may outlive its
  // window and its destructor won't destroy the window again.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->panes_[0] = self->panes_[1] = nullptr;
    self->tracking_ = false;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return self->On(msg, wp, lp);
}

LRESULT SplitterWnd::On(UINT msg, WPARAM wp, LPARAM lp) {
  // The coordinates are signed: with the mouse captured, a position left of the window arrives as
  // 0xFFF6, for instance, and must read as -10.
  const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  switch (msg) {
    case WM_SIZE:
      RecalcLayout();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      const SIZE s = SpClientSize(hwnd_);
      RECT all{0, 0, s.cx, s.cy};
      FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
      for (int col = 0; col < 2; ++col) {
        RECT r = layout_.Pane(col, s.cx, s.cy);
        // The edge is drawn just outside the pane, so {2, 2, 122, 98} becomes {0, 0, 124, 100}. Of
        // the 7 pixel gap, 3 stay plain between the two borders.
        InflateRect(&r, SplitLayout::kBorder, SplitLayout::kBorder);
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills everything
    case WM_SETCURSOR:
      // A pane passes this message up with its own handle in wp, and then keeps its own cursor. lp
      // holds the hit-test code, not a position, so the mouse position is asked for separately.
      if (reinterpret_cast<HWND>(wp) == hwnd_ && LOWORD(lp) == HTCLIENT) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(hwnd_, &at);
        const SIZE s = SpClientSize(hwnd_);
        if (tracking_ || layout_.OnBar(at, s.cx, s.cy)) {
          SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN: {
      const SIZE s = SpClientSize(hwnd_);
      if (!tracking_ && layout_.OnBar(pt, s.cx, s.cy)) StartTracking(pt);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (tracking_) MoveTracker(pt.x);
      return 0;
    case WM_LBUTTONUP:
      if (tracking_) {
        MoveTracker(pt.x);
        StopTracking(true);
      }
      return 0;
    case WM_KEYDOWN:
      if (tracking_ && (wp == VK_ESCAPE || wp == VK_RETURN)) {
        StopTracking(wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Losing the mouse gives up the drag.
      if (tracking_ && (msg == WM_CANCELMODE || reinterpret_cast<HWND>(lp) != hwnd_)) StopTracking(false);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

}  // namespace prjwin
