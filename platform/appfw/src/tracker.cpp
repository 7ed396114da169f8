// The rectangle tracker: geometry of its handles, hit testing, drawing and the tracking loop.
#include "appfw/tracker.h"

#include <stdlib.h>

#include "appfw/gdi.h"
#include "appfw/modulestate.h"
#include "appfw/stdids.h"
#include "appfw/window.h"

namespace {

// Both constructors start with this handle size; GetHandleSize may return less for a small
// rectangle.
constexpr int kTrackerDefaultHandle = 7;

// The library's cursor for a hit code, or the system's matching one when the library has none.
HCURSOR TrackerCursor(int hit) {
  // Indexed by hit code: the corners clockwise from the top left, then top, right, bottom and
  // left, with the middle at 8. The order has to match the numbering used in GetHandleRect.
  static const struct { UINT lib; LPCSTR sys; } kCursors[] = {
      {AFX_IDC_TRACKNWSE, IDC_SIZENWSE}, {AFX_IDC_TRACKNESW, IDC_SIZENESW},
      {AFX_IDC_TRACKNWSE, IDC_SIZENWSE}, {AFX_IDC_TRACKNESW, IDC_SIZENESW},
      {AFX_IDC_TRACKNS, IDC_SIZENS},     {AFX_IDC_TRACKWE, IDC_SIZEWE},
      {AFX_IDC_TRACKNS, IDC_SIZENS},     {AFX_IDC_TRACKWE, IDC_SIZEWE},
      {AFX_IDC_TRACK4WAY, IDC_SIZEALL},
  };
  if (hit < 0 || hit > 8) return ::LoadCursorA(nullptr, IDC_ARROW);
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(kCursors[hit].lib), RT_GROUP_CURSOR);
  HCURSOR cursor = inst ? ::LoadCursorA(inst, MAKEINTRESOURCEA(kCursors[hit].lib)) : nullptr;
  return cursor ? cursor : ::LoadCursorA(nullptr, kCursors[hit].sys);
}

HWND TrackerHwnd(CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

}  // namespace

CRectTracker::CRectTracker() : m_nHandleSize(kTrackerDefaultHandle) {}

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle)
    : m_nStyle(nStyle), m_rect(lpSrcRect), m_nHandleSize(kTrackerDefaultHandle) {}

CRectTracker::~CRectTracker() = default;

int CRectTracker::GetHandleSize(LPCRECT lpRect) const {
  // Handles never take more than a third of a small rectangle.
  CRect r(lpRect ? *lpRect : m_rect);
  r.NormalizeRect();
  int size = m_nHandleSize;
  // Handles outside the rectangle take none of its room, so their size is not limited.
  if (!(m_nStyle & resizeOutside)) {
    // The limit in force is half the shorter side: with a handle size of 7, a rectangle of 10 by
    // 40 gets handles of 5, and an empty one gets 0.
    int limit = (r.Width() < r.Height() ? r.Width() : r.Height()) / 2;
    if (limit < size) size = limit > 0 ? limit : 0;
  }
  return size;
}

UINT CRectTracker::GetHandleMask() const {
  // Bits 0 to 3 are the corners, present at every size. 0x50 adds top and bottom (bits 4 and 6) if
  // the width allows, 0xA0 adds right and left (bits 5 and 7) if the height does. With a handle
  // size of 7, a width of 25 leaves 25 - 21 = 4 and no top handle; 26 is enough.
  UINT mask = 0x0F;
  int size = m_nHandleSize * 3;
  if (abs(m_rect.Width()) - size > 4) mask |= 0x50;
  if (abs(m_rect.Height()) - size > 4) mask |= 0xA0;
  return mask;
}

void CRectTracker::GetHandleRect(int nHandle, CRect* pHandleRect) const {
  // Handle i sits at the corner or side of the rectangle as stored, so that an inverted
  // rectangle keeps its handles with the coordinates they move.
  int size = GetHandleSize();
  auto place = [&](int edge, int other, int which) {
    // which: -1 the `edge` side, 0 the middle, 1 the `other` side.
    int lo;
    if (which == 0) {
      // Centres the handle on the side: edges 10 and 50 with size 7 give 30 - 3 = 27.
      lo = (edge + other) / 2 - size / 2;
    } else {
      int at = which < 0 ? edge : other;
      // Comparing the two edges keeps the handle on the proper side of an inverted rectangle. With
      // left 50 and right 10, the left edge is the larger coordinate, so an inside handle of 7
      // spans 43 to 50 and still lies within the rectangle.
      bool low = (which < 0) == (edge <= other);  // this side is the smaller coordinate
      if (m_nStyle & resizeOutside)
        lo = low ? at - size : at;
      else
        lo = low ? at : at - size;
    }
    return lo;
  };
  // Column and row of each handle by its number; nHandle must be 0 to 7, as hitMiddle has no entry
  // here.
  static const int kX[8] = {-1, 1, 1, -1, 0, 1, 0, -1};
  static const int kY[8] = {-1, -1, 1, 1, -1, 0, 1, 0};
  int x = place(m_rect.left, m_rect.right, kX[nHandle]);
  int y = place(m_rect.top, m_rect.bottom, kY[nHandle]);
  pHandleRect->SetRect(x, y, x + size, y + size);
}

void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const {
  CRect r(m_rect);
  r.NormalizeRect();
  int inflate = 0;
  // With a handle size of 7 this gives 6, the width of the hatched band in Draw. Outside handles
  // get one more pixel below, which makes the full 7 they stick out.
  if (m_nStyle & (resizeOutside | hatchedBorder)) inflate = GetHandleSize() - 1;
  // Draw puts the frame line one pixel outside the rectangle, so at least 1 is needed even without
  // handles or a hatched border.
  if (m_nStyle & (solidLine | dottedLine)) inflate = inflate > 1 ? inflate : 1;
  r.InflateRect(inflate, inflate);
  if (m_nStyle & resizeOutside) r.InflateRect(1, 1);
  *lpTrueRect = r;
}

int CRectTracker::HitTestHandles(CPoint point) const {
  UINT mask = GetHandleMask();
  if (m_nStyle & (resizeInside | resizeOutside)) {
    // Handles go before the interior because inside handles overlap it. Where two handles overlap
    // the lower number wins, so a corner is preferred to a side.
    for (int i = 0; i < 8; ++i) {
      if (!(mask & (1u << i))) continue;
      CRect h;
      GetHandleRect(i, &h);
      if (h.PtInRect(point)) return i;
    }
  }
  CRect inside(m_rect);
  inside.NormalizeRect();
  // The hatched band counts as the middle, so dragging it moves the whole rectangle.
  if (m_nStyle & hatchedBorder) {
    int size = GetHandleSize() - 1;
    inside.InflateRect(size, size);
  }
  return inside.PtInRect(point) ? hitMiddle : hitNothing;
}

int CRectTracker::HitTest(CPoint point) const {
  CRect whole;
  GetTrueRect(&whole);
  // Points more than a pixel beyond the true rectangle are turned away before any handle is
  // computed.
  whole.InflateRect(1, 1);
  if (!whole.PtInRect(point)) return hitNothing;
  return HitTestHandles(point);
}

int CRectTracker::NormalizeHit(int nHandle) const {
  // These two codes have no place in the eight-entry tables below.
  if (nHandle == hitMiddle || nHandle == hitNothing) return nHandle;
  static const int kSwapX[8] = {1, 0, 3, 2, 4, 7, 6, 5};
  static const int kSwapY[8] = {3, 2, 1, 0, 6, 5, 4, 7};
  // Handle numbers follow the stored edges, so on an inverted rectangle they differ from what the
  // user sees. The tables mirror them: with left > right handle 0 becomes 1, and if top > bottom
  // as well, that 1 becomes 2.
  if (m_rect.left > m_rect.right) nHandle = kSwapX[nHandle];
  if (m_rect.top > m_rect.bottom) nHandle = kSwapY[nHandle];
  return nHandle;
}

BOOL CRectTracker::SetCursor(CWnd* pWnd, UINT nHitTest) const {
  // FALSE leaves the cursor to the caller, both here and when the pointer is off the tracker.
  if (nHitTest != HTCLIENT) return FALSE;
  POINT pt;
  ::GetCursorPos(&pt);
  ::ScreenToClient(TrackerHwnd(pWnd), &pt);
  int hit = HitTest(CPoint(pt));
  if (hit < 0) return FALSE;
  ::SetCursor(TrackerCursor(NormalizeHit(hit)));
  return TRUE;
}

void CRectTracker::Draw(CDC* pDC) const {
  HDC dc = pDC->m_hDC;
  // The state saved here is put back at the end, which undoes the mapping mode, brush, colours and
  // background mode set on the way.
  int saved = ::SaveDC(dc);
  ::SetMapMode(dc, MM_TEXT);
  CRect r(m_rect);
  r.NormalizeRect();
  ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  if (m_nStyle & (solidLine | dottedLine)) {
    HPEN pen = ::CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
    // The former pen is kept so that it can be selected back in: a pen must be out of the context
    // before DeleteObject.
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(255, 255, 255));
    CRect line(r);
    line.InflateRect(1, 1);
    ::Rectangle(dc, line.left, line.top, line.right, line.bottom);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
  if (m_nStyle & (hatchInside | hatchedBorder)) {
    HBRUSH hatch = ::CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    if (m_nStyle & hatchInside) {
      ::FillRect(dc, &r, hatch);
    }
    if (m_nStyle & hatchedBorder) {
      int size = GetHandleSize() - 1;
      CRect outer(r);
      outer.InflateRect(size, size);
      // The top and bottom bands span the full outer width and the side bands fill just the height
      // between them, so no corner is hatched twice. For left 10, right 50 and a size of 6, the
      // top band runs from 4 to 56.
      CRect bands[4] = {{outer.left, outer.top, outer.right, r.top},
                        {outer.left, r.bottom, outer.right, outer.bottom},
                        {outer.left, r.top, r.left, r.bottom},
                        {r.right, r.top, outer.right, r.bottom}};
      for (const CRect& b : bands)
        if (!b.IsRectEmpty()) ::FillRect(dc, &b, hatch);
    }
    ::DeleteObject(hatch);
  }
  if (m_nStyle & (resizeInside | resizeOutside)) {
    UINT mask = GetHandleMask();
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    for (int i = 0; i < 8; ++i) {
      if (!(mask & (1u << i))) continue;
      CRect h;
      GetHandleRect(i, &h);
      ::FillRect(dc, &h, black);
    }
  }
  ::RestoreDC(dc, saved);
}

void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd) {
  // An inverted dotted frame: drawing the same rectangle again takes it away.
  CRect r(lpRect);
  r.NormalizeRect();
  HDC dc = pDC->m_hDC;
  int saved = ::SaveDC(dc);
  // The clip window's client area is first mapped to the coordinates of pWnd, since that is the
  // window dc draws in.
  if (pWndClipTo && pWndClipTo != pWnd) {
    CRect clip;
    ::GetClientRect(TrackerHwnd(pWndClipTo), &clip);
    ::MapWindowPoints(TrackerHwnd(pWndClipTo), TrackerHwnd(pWnd), reinterpret_cast<POINT*>(&clip), 2);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  }
  // A rectangle without width or height is widened to one pixel so that it shows; one with neither
  // draws nothing. Drawing and erasing take the same path and therefore cancel out.
  if (!r.IsRectEmpty() || r.Width() || r.Height()) {
    if (r.Width() == 0) r.right++;
    if (r.Height() == 0) r.bottom++;
    ::DrawFocusRect(dc, &r);
  }
  ::RestoreDC(dc, saved);
}

// Hook for derived trackers: TrackHandle calls it for each mouse position before comparing
// rectangles, so changes made here count as part of the move.
void CRectTracker::AdjustRect(int, LPRECT) {}

// Hook called after m_rect has changed; the argument is the rectangle before the change.
void CRectTracker::OnChangedRect(const CRect&) {}

// Gives pointers into m_rect to the edges a handle moves, so that TrackHandle can write them
// without knowing the handle. A side handle leaves the other axis null. For the middle they are
// left and top, and TrackHandle works out the other two from the saved size.
void CRectTracker::GetModifyPointers(int nHandle, int** ppx, int** ppy, int* px, int* py) {
  *ppx = nullptr;
  *ppy = nullptr;
  switch (nHandle) {
    case hitTopLeft: *ppx = &m_rect.left; *ppy = &m_rect.top; break;
    case hitTopRight: *ppx = &m_rect.right; *ppy = &m_rect.top; break;
    case hitBottomRight: *ppx = &m_rect.right; *ppy = &m_rect.bottom; break;
    case hitBottomLeft: *ppx = &m_rect.left; *ppy = &m_rect.bottom; break;
    case hitTop: *ppy = &m_rect.top; break;
    case hitRight: *ppx = &m_rect.right; break;
    case hitBottom: *ppy = &m_rect.bottom; break;
    case hitLeft: *ppx = &m_rect.left; break;
    case hitMiddle: *ppx = &m_rect.left; *ppy = &m_rect.top; break;
    default: break;
  }
  if (px) *px = *ppx ? **ppx : 0;
  if (py) *py = *ppy ? **ppy : 0;
}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo) {
  int hit = HitTest(point);
  if (hit < 0) return FALSE;
  // Set before the loop starts, because the clamping in TrackHandle reads it.
  m_bAllowInvert = bAllowInvert;
  return TrackHandle(hit, pWnd, point, pWndClipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
  m_bAllowInvert = bAllowInvert;
  // All four edges start at the pressed point. The bottom right corner then follows the mouse
  // while the top left stays as the anchor.
  m_rect.SetRect(point.x, point.y, point.x, point.y);
  return TrackHandle(hitBottomRight, pWnd, point, nullptr) && !m_rect.IsRectEmpty();
}

BOOL CRectTracker::TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo) {
  HWND hwnd = TrackerHwnd(pWnd);
  // If a window of this thread already holds the capture, another drag may be running, and a
  // second loop would compete for its mouse messages.
  if (!hwnd || ::GetCapture() != nullptr) return FALSE;
  ::UpdateWindow(hwnd);
  // Restored when the drag is cancelled or ends without a change.
  const CRect rectSave(m_rect);
  const int width = m_rect.Width(), height = m_rect.Height();
  int *px, *py, xStart, yStart;
  GetModifyPointers(nHandle, &px, &py, &xStart, &yStart);
  // Keeps the distance between pointer and edge, so the edge does not jump: pressed at 53 on an
  // edge at 50, the difference is 3, and a pointer at 80 puts the edge at 77.
  const int xDiff = point.x - xStart, yDiff = point.y - yStart;
  // The edge a side handle moves against, to keep the minimum size.
  auto clampAxis = [&](int* moving, int fixed, int minSize) {
    if (!moving || minSize <= 0) return;
    int extent = *moving - fixed;
    if (!m_bAllowInvert) {
      // The moving side stays on its own side of the fixed one, at least minSize away.
      bool high = (moving == &m_rect.right || moving == &m_rect.bottom);
      // With the fixed edge at 100 and a minimum of 10, a right edge dragged to 104 goes to 110
      // and a left edge dragged to 96 goes to 90.
      if (high && extent < minSize) *moving = fixed + minSize;
      if (!high && -extent < minSize) *moving = fixed - minSize;
    } else if (abs(extent) < minSize) {
      bool high = (moving == &m_rect.right || moving == &m_rect.bottom);
      // Inversion is allowed here, so the edge is pushed out on the side it is already on: with
      // 100 fixed and a minimum of 10, 97 becomes 90. At the same coordinate, right and bottom go
      // up, left and top go down.
      int sign = extent > 0 ? 1 : extent < 0 ? -1 : (high ? 1 : -1);
      *moving = fixed + sign * minSize;
    }
  };

  ::SetCapture(hwnd);
  HDC dc = ::GetDC(hwnd);
  CDC* pDC = CDC::FromHandle(dc);
  CRect drawn;
  // shown is true while the inverted frame is on the screen. Every drawing call flips the frame,
  // so shown and drawn must be kept in step or traces remain.
  bool shown = false, moved = false, accepted = false;
  for (;;) {
    MSG msg;
    // The quit message is posted again so that the program's outer loop also sees it and ends.
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Losing the capture to another window cancels the drag.
    if (::GetCapture() != hwnd) break;
    if (msg.message == WM_LBUTTONUP || msg.message == WM_MOUSEMOVE) {
      // Coordinates are signed 16-bit values, since a captured mouse can be left of or above the
      // client area: 0xFFFB is -5, not 65531.
      CPoint pt(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
      if (msg.hwnd != hwnd) ::MapWindowPoints(msg.hwnd, hwnd, &pt, 1);
      const CRect rectOld(m_rect);
      if (nHandle == hitMiddle) {
        m_rect.left = pt.x - xDiff;
        m_rect.top = pt.y - yDiff;
        // The size comes from the values saved at the start, so it cannot drift over a long move.
        m_rect.right = m_rect.left + width;
        m_rect.bottom = m_rect.top + height;
      } else {
        if (px) *px = pt.x - xDiff;
        if (py) *py = pt.y - yDiff;
        int* fixedX = (px == &m_rect.left) ? &m_rect.right : &m_rect.left;
        int* fixedY = (py == &m_rect.top) ? &m_rect.bottom : &m_rect.top;
        clampAxis(px, *fixedX, m_sizeMin.cx);
        clampAxis(py, *fixedY, m_sizeMin.cy);
      }
      AdjustRect(nHandle, &m_rect);
      // Once set, moved stays set, even if the rectangle later returns to where it began.
      if (m_rect != rectOld) {
        moved = true;
        OnChangedRect(rectOld);
      }
      // The old frame goes before a different one is drawn, and on release in any case.
      if (shown && (msg.message == WM_LBUTTONUP || drawn != m_rect)) {
        DrawTrackerRect(&drawn, pWndClipTo, pDC, pWnd);
        shown = false;
      }
      // Tested after the rectangle was updated, so the point of release counts.
      if (msg.message == WM_LBUTTONUP) {
        accepted = true;
        break;
      }
      if (!shown) {
        drawn = m_rect;
        DrawTrackerRect(&drawn, pWndClipTo, pDC, pWnd);
        shown = true;
      }
      continue;
    }
    if (msg.message == WM_KEYDOWN) {
      if (msg.wParam == VK_ESCAPE) break;
      // Other keys are swallowed during the drag.
      continue;
    }
    if (msg.message == WM_RBUTTONDOWN) break;
    ::DispatchMessageA(&msg);
  }
  // Takes the frame away on the paths that left the loop by cancelling.
  if (shown) DrawTrackerRect(&drawn, pWndClipTo, pDC, pWnd);
  ::ReleaseDC(hwnd, dc);
  if (::GetCapture() == hwnd) ::ReleaseCapture();

  if (!accepted || !moved) {
    m_rect = rectSave;
    return FALSE;
  }
  // Done after the loop and not during it, because the edge pointers must go on meaning the same
  // edges while the rectangle is inverted.
  m_rect.NormalizeRect();
  return TRUE;
}
