// CRectTracker: a rectangle the user moves and resizes with the mouse, drawn with its border style
// and its eight resize handles; also the rubber band of a selection.
#pragma once

#include "appfw/config.h"
#include "appfw/geometry.h"

class CWnd;
class CDC;

// The library's cursors of splitter bars and tracker handles.
#ifndef AFX_IDC_HSPLITBAR
#define AFX_IDC_HSPLITBAR 30980
#define AFX_IDC_VSPLITBAR 30981
#define AFX_IDC_TRACKNWSE 30983
#define AFX_IDC_TRACKNESW 30984
#define AFX_IDC_TRACKNS 30985
#define AFX_IDC_TRACKWE 30986
#define AFX_IDC_TRACK4WAY 30987
#endif

class APPFW_API CRectTracker {
 public:
  enum StyleFlags {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };
  // Hit codes: the handles in this order (corners clockwise from the top left, then the sides
  // clockwise from the top), the inside, or nothing.
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8,
  };

  CRectTracker();
  CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
  virtual ~CRectTracker();

  UINT m_nStyle = 0;
  CRect m_rect;
  CSize m_sizeMin;      // smallest width and height while tracking
  int m_nHandleSize;    // side of a resize handle in pixels

  void Draw(CDC* pDC) const;
  // The rectangle with its handles and border, everything Draw touches.
  void GetTrueRect(LPRECT lpTrueRect) const;
  // For WM_SETCURSOR: sets the cursor of the handle under the mouse; FALSE when the mouse is not
  // over the tracker or nHitTest is not HTCLIENT.
  BOOL SetCursor(CWnd* pWnd, UINT nHitTest) const;
  // Tracks the handle (or the inside) under `point` (client coordinates of pWnd) until the left
  // button goes up; TRUE when the rectangle changed, FALSE for no move, Escape or a lost capture
  // (m_rect then stays as it was).
  BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);
  // A new rectangle from `point` to where the button goes up; TRUE when it is not empty.
  BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);
  int HitTest(CPoint point) const;
  // The handle at the same place on the normalised rectangle.
  int NormalizeHit(int nHandle) const;

  virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd);
  virtual void AdjustRect(int nHandle, LPRECT lpRect);
  virtual void OnChangedRect(const CRect& rectOld);
  // Bit i set: handle i is shown (corners always, sides when the rectangle is large enough).
  virtual UINT GetHandleMask() const;

 protected:
  BOOL m_bAllowInvert = FALSE;
  CRect m_rectLast;
  CSize m_sizeLast;
  BOOL m_bErase = FALSE;
  BOOL m_bFinalErase = FALSE;

  void GetHandleRect(int nHandle, CRect* pHandleRect) const;
  int HitTestHandles(CPoint point) const;
  BOOL TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo);
  // Which coordinates of m_rect a handle moves (null: none on that axis).
  void GetModifyPointers(int nHandle, int** ppx, int** ppy, int* px, int* py);
  virtual int GetHandleSize(LPCRECT lpRect = nullptr) const;
};
