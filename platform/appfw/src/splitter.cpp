// The splitter window: layout of panes and bars, tracking a bar with the mouse or the keyboard,
// and the dynamic splitter's splitting and joining of panes.
#include "appfw/splitter.h"

#include <algorithm>

#include "appfw/document.h"
#include "appfw/gdi.h"
#include "appfw/modulestate.h"
#include "appfw/tracker.h"
#include "appfw/view.h"

namespace {

// The cursor over a bar: the library's, or the system's matching one.
HCURSOR SplitterCursor(UINT libId, LPCSTR sysId) {
  // The library's cursor may be missing from the resource modules; the system's cursor then takes
  // its place.
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(libId), RT_GROUP_CURSOR);
  HCURSOR cursor = inst ? ::LoadCursorA(inst, MAKEINTRESOURCEA(libId)) : nullptr;
  return cursor ? cursor : ::LoadCursorA(nullptr, sysId);
}

// A 50% grey pattern: the tracker inverts every other pixel.
HBRUSH SplitterHalftone() {
  // Made once and kept for the life of the process. The shift alternates the rows, 0x5555 for even
  // i and 0xAAAA for odd i, which gives a checkerboard. A pattern brush keeps its own copy of the
  // bitmap, so the bitmap can be deleted at once; the stock grey brush serves if either step
  // fails.
  static HBRUSH brush = [] {
    WORD bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<WORD>(0x5555 << (i & 1));
    HBITMAP bm = ::CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH b = bm ? ::CreatePatternBrush(bm) : nullptr;
    if (bm) ::DeleteObject(bm);
    return b ? b : static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
  }();
  return brush;
}

// IsChildPane reads a pane's id as 16 * row + col, counted from AFX_IDW_PANE_FIRST. A column index
// of 16 would therefore be read as column 0 of the next row.
constexpr int kSplitterMaxPanes = 16;

}  // namespace

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_CANCELMODE()
  ON_WM_KEYDOWN()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() {
  delete[] m_pRowInfo;
  delete[] m_pColInfo;
}

// The tables are sized for the maximum and not for the current count, so a split finds its next
// entry already there. Earlier tables are freed, and all sizes start at 0.
void CSplitterWnd::AllocInfo(int nMaxRows, int nMaxCols) {
  delete[] m_pRowInfo;
  delete[] m_pColInfo;
  m_pRowInfo = new CRowColInfo[static_cast<size_t>(nMaxRows)];
  m_pColInfo = new CRowColInfo[static_cast<size_t>(nMaxCols)];
  for (int i = 0; i < nMaxRows; ++i) m_pRowInfo[i] = {0, 0, 0};
  for (int i = 0; i < nMaxCols; ++i) m_pColInfo[i] = {0, 0, 0};
}

// Fixes the grid: the counts equal their maximum, and the dynamic style is masked off, so tracking
// a bar cannot delete panes. No panes are made here; the caller adds each one with CreateView,
// whose sizeInit becomes the ideal size of its row and column.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (nRows < 1 || nCols < 1 || nRows > kSplitterMaxPanes || nCols > kSplitterMaxPanes || !pParentWnd) return FALSE;
  m_nRows = m_nMaxRows = nRows;
  m_nCols = m_nMaxCols = nCols;
  // The tables come before the window, because a WM_SIZE during creation leads to RecalcLayout,
  // which reads them.
  AllocInfo(nRows, nCols);
  LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  CRect rect;
  ::GetClientRect(pParentWnd->m_hWnd, &rect);
  return CWnd::Create(cls, nullptr, (dwStyle & ~SPLS_DYNAMIC_SPLIT) | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID) {
  // A dynamic splitter starts with one pane and grows to two by two at most. It needs a view class
  // from the context, because later splits make their panes from that same class.
  if (nMaxRows < 1 || nMaxCols < 1 || nMaxRows > 2 || nMaxCols > 2 || !pContext || !pContext->m_pNewViewClass)
    return FALSE;
  m_nMaxRows = nMaxRows;
  m_nMaxCols = nMaxCols;
  m_nRows = m_nCols = 1;
  AllocInfo(nMaxRows, nMaxCols);
  for (int i = 0; i < nMaxRows; ++i) m_pRowInfo[i].nMinSize = m_pRowInfo[i].nIdealSize = sizeMin.cy;
  for (int i = 0; i < nMaxCols; ++i) m_pColInfo[i].nMinSize = m_pColInfo[i].nIdealSize = sizeMin.cx;
  m_pDynamicViewClass = pContext->m_pNewViewClass;
  LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  CRect rect;
  ::GetClientRect(pParentWnd->m_hWnd, &rect);
  if (!CWnd::Create(cls, nullptr, dwStyle | SPLS_DYNAMIC_SPLIT | WS_CLIPCHILDREN, rect, pParentWnd, nID)) return FALSE;
  if (!CreateView(0, 0, m_pDynamicViewClass, CSize(0, 0), pContext)) {
    DestroyWindow();
    return FALSE;
  }
  // The single pane is also the last on both axes, so LayoutAxis gives it all the room whatever
  // its ideal size.
  m_pColInfo[0].nIdealSize = m_pRowInfo[0].nIdealSize = 0;
  RecalcLayout();
  return TRUE;
}

// The place must already lie inside m_nRows and m_nCols, which is why the split methods raise the
// count before they call this. With a caller's context, no WM_INITIALUPDATE is sent here. Without
// one, the context comes from the active view or else from pane (0, 0), and the new view gets the
// message at once. On success sizeInit replaces the ideal sizes of the whole row and column.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols || !pViewClass) return FALSE;
  if (GetPane(row, col)) return FALSE;  // the pane exists already
  CCreateContext made;
  BOOL sendInitialUpdate = FALSE;
  if (!pContext) {
    // A pane made later shows the document of the active pane.
    auto* old = dynamic_cast<CView*>(GetActivePane());
    if (!old) old = dynamic_cast<CView*>(GetPane(0, 0));
    if (old) {
      made.m_pLastView = old;
      made.m_pCurrentDoc = old->GetDocument();
      if (made.m_pCurrentDoc) made.m_pNewDocTemplate = made.m_pCurrentDoc->GetDocTemplate();
    }
    pContext = &made;
    sendInitialUpdate = TRUE;
  }
  CObject* object = pViewClass->CreateObject();
  auto* wnd = dynamic_cast<CWnd*>(object);
  if (!wnd) {
    delete object;
    return FALSE;
  }
  CRect rect(CPoint(0, 0), sizeInit);
  if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this,
                   static_cast<UINT>(IdFromRowCol(row, col)), pContext))
    return FALSE;
  wnd->ModifyStyle(WS_BORDER, 0, 0);
  // The plain border gives way to a sunken client edge; SWP_FRAMECHANGED makes the window work out
  // its frame again after both style changes.
  wnd->ModifyStyleEx(wnd->m_hWnd, WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  m_pColInfo[col].nIdealSize = sizeInit.cx;
  m_pRowInfo[row].nIdealSize = sizeInit.cy;
  if (sendInitialUpdate) wnd->SendMessage(WM_INITIALUPDATE);
  return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  cyCur = m_pRowInfo[row].nCurSize;
  cyMin = m_pRowInfo[row].nMinSize;
}

// Changes the table only, with negative values raised to 0; RecalcLayout must follow before the
// panes move. The row is not checked, so it must be below m_nMaxRows, the length of the table.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  m_pRowInfo[row].nIdealSize = std::max(0, cyIdeal);
  m_pRowInfo[row].nMinSize = std::max(0, cyMin);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  cxCur = m_pColInfo[col].nCurSize;
  cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  m_pColInfo[col].nIdealSize = std::max(0, cxIdeal);
  m_pColInfo[col].nMinSize = std::max(0, cxMin);
}

// Panes are found by their id alone, so a pane that changes place must also change its id, as
// DeleteRow and DeleteColumn see to.
CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (!m_hWnd) return nullptr;
  HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
  return pane ? CWnd::FromHandlePermanent(pane) : nullptr;
}

// Takes the place from the window's id: an offset of 17 means row 1, column 1. The parent is
// tested first, since a window elsewhere may carry the same id. The outputs are written only on
// success.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) {
  if (!pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd) return FALSE;
  int id = ::GetDlgCtrlID(pWnd->m_hWnd) - AFX_IDW_PANE_FIRST;
  int row = id / 16, col = id % 16;
  if (id < 0 || row >= m_nRows || col >= m_nCols) return FALSE;
  if (pRow) *pRow = row;
  if (pCol) *pCol = col;
  return TRUE;
}

// The frame's active view is preferred. Without one, the search climbs from the focus window to a
// direct child of the splitter, since the focus may be on a control deep inside a pane. A view
// that is not a pane of this splitter gives null.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
  CWnd* view = nullptr;
  if (CFrameWnd* frame = GetParentFrame()) view = frame->GetActiveView();
  if (!view) {
    HWND focus = ::GetFocus();
    while (focus && ::GetParent(focus) != m_hWnd) focus = ::GetParent(focus);
    view = focus ? CWnd::FromHandlePermanent(focus) : nullptr;
  }
  if (view && !IsChildPane(view, pRow, pCol)) view = nullptr;
  return view;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd) {
  CWnd* pane = pWnd ? pWnd : GetPane(row, col);
  if (!pane) return;
  CFrameWnd* frame = GetParentFrame();
  if (auto* view = dynamic_cast<CView*>(pane); view && frame) {
    frame->SetActiveView(view);
  } else {
    pane->SetFocus();
  }
}

void CSplitterWnd::GetInsideRect(CRect& rect) const { ::GetClientRect(m_hWnd, &rect); }

void CSplitterWnd::LayoutAxis(CRowColInfo* info, int count, int extent, int gap, int border) const {
  // Panes keep their ideal sizes from the left (top); the last takes what remains.
  int pos = border;
  // With extent 200, border 2, gap 4 and two panes, a first ideal size of 50 is granted, and the
  // last pane gets 200 - 2 - 56 = 142. An ideal size of 500 is cut to 192, which leaves 0 for the
  // last. Minimum sizes play no part here; they matter when a bar is dropped or a pane is split.
  for (int i = 0; i < count; ++i) {
    int room = std::max(0, extent - border - pos);
    int size;
    if (i == count - 1)
      size = room;
    else
      size = std::min(info[i].nIdealSize, std::max(0, room - gap));
    info[i].nCurSize = size;
    pos += size + gap;
  }
}

// Adds up current sizes, so it gives a pane's place as of the last LayoutAxis, not one that
// follows from newly set ideal sizes.
void CSplitterWnd::GetPaneRect(int row, int col, CRect& rect) const {
  int x = m_cxBorder, y = m_cyBorder;
  for (int c = 0; c < col; ++c) x += m_pColInfo[c].nCurSize + m_cxSplitterGap;
  for (int r = 0; r < row; ++r) y += m_pRowInfo[r].nCurSize + m_cySplitterGap;
  rect.SetRect(x, y, x + m_pColInfo[col].nCurSize, y + m_pRowInfo[row].nCurSize);
}

void CSplitterWnd::RecalcLayout() {
  // WM_SIZE can arrive before there is anything to lay out.
  if (!m_hWnd || !m_pRowInfo) return;
  CRect inside;
  GetInsideRect(inside);
  LayoutAxis(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap, m_cxBorder);
  LayoutAxis(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap, m_cyBorder);
  HDWP dwp = ::BeginDeferWindowPos(m_nRows * m_nCols);
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      CWnd* pane = GetPane(r, c);
      // A static grid may still lack some of its panes.
      if (!pane) continue;
      CRect rect;
      GetPaneRect(r, c, rect);
      dwp = ::DeferWindowPos(dwp, pane->m_hWnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  ::EndDeferWindowPos(dwp);
  // The bars and every pane (frames included) are drawn afresh in their new places.
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// Walks the bars on each axis, and a point on both a row bar and a column bar is a crossing: row
// bar 0 with column bar 1 gives crossing1 + 1. Callers compare with crossing1, then colBar1, then
// rowBar1, using >=, so the constants must rise in the opposite order. Split boxes are not
// returned here; DoKeyboardSplit hands those to StartTracking.
int CSplitterWnd::HitTest(CPoint pt) const {
  CRect inside;
  GetInsideRect(inside);
  if (!inside.PtInRect(pt)) return noHit;
  int row = -1, col = -1;
  int y = m_cyBorder;
  for (int r = 0; r < m_nRows - 1; ++r) {
    y += m_pRowInfo[r].nCurSize;
    if (pt.y >= y && pt.y < y + m_cySplitterGap) row = r;
    y += m_cySplitterGap;
  }
  int x = m_cxBorder;
  for (int c = 0; c < m_nCols - 1; ++c) {
    x += m_pColInfo[c].nCurSize;
    if (pt.x >= x && pt.x < x + m_cxSplitterGap) col = c;
    x += m_cxSplitterGap;
  }
  if (row >= 0 && col >= 0) return crossing1 + 16 * row + col;
  if (row >= 0) return rowBar1 + row;
  if (col >= 0) return colBar1 + col;
  return noHit;
}

void CSplitterWnd::GetHitRect(int ht, CRect& rect) const {
  CRect inside;
  GetInsideRect(inside);
  rect.SetRectEmpty();
  // Must agree with HitTest on where a bar lies. With border 2, gap 4 and rows of 50 and 60, bar 0
  // covers y from 52 up to 56, and bar 1 from 116 up to 120.
  auto rowBar = [&](int r) {
    int y = m_cyBorder;
    for (int i = 0; i <= r; ++i) y += m_pRowInfo[i].nCurSize + (i < r ? m_cySplitterGap : 0);
    return CRect(inside.left, y, inside.right, y + m_cySplitterGap);
  };
  auto colBar = [&](int c) {
    int x = m_cxBorder;
    for (int i = 0; i <= c; ++i) x += m_pColInfo[i].nCurSize + (i < c ? m_cxSplitterGap : 0);
    return CRect(x, inside.top, x + m_cxSplitterGap, inside.bottom);
  };
  if (ht >= crossing1) {
    CRect a = rowBar((ht - crossing1) / 16), b = colBar((ht - crossing1) % 16);
    rect.IntersectRect(&a, &b);
  } else if (ht >= colBar1) {
    rect = colBar(ht - colBar1);
  } else if (ht >= rowBar1) {
    rect = rowBar(ht - rowBar1);
  } else if (ht == rowSplitBox || ht == bothSplitBox) {
    // No bar exists yet, so the tracker starts in the middle of the window. For bothSplitBox this
    // is the row's half only; StartTracking asks for the two halves separately.
    int y = inside.top + inside.Height() / 2;
    rect.SetRect(inside.left, y, inside.right, y + m_cySplitterGap);
  } else if (ht == colSplitBox) {
    int x = inside.left + inside.Width() / 2;
    rect.SetRect(x, inside.top, x + m_cxSplitterGap, inside.bottom);
  }
}

// PATINVERT combines the pattern with the screen by exclusive or, so a second call with the same
// rectangle restores the pixels. Each drawn tracker therefore needs one matching call before it
// moves or ends.
void CSplitterWnd::OnInvertTracker(const CRect& rect) {
  if (rect.IsRectEmpty()) return;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, SplitterHalftone());
  ::PatBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
}

// When two bars move, m_rectTracker is the row's and m_rectTracker2 the column's; MoveTracker and
// StopTracking count on this. The capture brings mouse moves from outside the window, and the
// focus brings the keys that OnKeyDown handles.
void CSplitterWnd::StartTracking(int ht) {
  if (ht == noHit) return;
  m_htTrack = ht;
  CRect inside;
  GetInsideRect(inside);
  m_rectLimit = inside;
  m_rectTracker.SetRectEmpty();
  m_rectTracker2.SetRectEmpty();
  m_bTracking2 = FALSE;
  if (ht >= crossing1) {
    // Both bars move: one tracker for each.
    GetHitRect(rowBar1 + (ht - crossing1) / 16, m_rectTracker);
    GetHitRect(colBar1 + (ht - crossing1) % 16, m_rectTracker2);
    m_bTracking2 = TRUE;
  } else if (ht == bothSplitBox) {
    GetHitRect(rowSplitBox, m_rectTracker);
    GetHitRect(colSplitBox, m_rectTracker2);
    m_bTracking2 = TRUE;
  } else {
    GetHitRect(ht, m_rectTracker);
  }
  ::SetCapture(m_hWnd);
  ::SetFocus(m_hWnd);
  m_bTracking = TRUE;
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::MoveTracker(CPoint pt) {
  // The row tracker follows the mouse's y, the column tracker its x, inside the window.
  auto moveRow = [&](CRect& r) {
    int h = r.Height();
    // Centres the bar on the mouse and keeps it inside the limit: for a bar 6 high and a limit
    // from 0 to 200, y = 100 gives 97, and y = 199 gives 194. The inner max holds the upper bound
    // at or above the lower one, which std::clamp requires, even if the window is smaller than the
    // bar.
    int top = std::clamp<int>(pt.y - h / 2, m_rectLimit.top, std::max<int>(m_rectLimit.top, m_rectLimit.bottom - h));
    if (top == r.top) return;
    OnInvertTracker(r);
    r.OffsetRect(0, top - r.top);
    OnInvertTracker(r);
  };
  auto moveCol = [&](CRect& r) {
    int w = r.Width();
    int left = std::clamp<int>(pt.x - w / 2, m_rectLimit.left, std::max<int>(m_rectLimit.left, m_rectLimit.right - w));
    if (left == r.left) return;
    OnInvertTracker(r);
    r.OffsetRect(left - r.left, 0);
    OnInvertTracker(r);
  };
  if (m_htTrack >= crossing1 || m_htTrack == bothSplitBox) {
    moveRow(m_rectTracker);
    moveCol(m_rectTracker2);
  } else if (m_htTrack >= colBar1 || m_htTrack == colSplitBox) {
    moveCol(m_rectTracker);
  } else {
    moveRow(m_rectTracker);
  }
}

// The trackers are erased first, while their rectangles are still the ones on the screen. When
// nothing is being tracked the call does nothing, so OnCancelMode can make it at any time. With
// bAccept FALSE the table of sizes stays as it was.
void CSplitterWnd::StopTracking(BOOL bAccept) {
  if (!m_bTracking) return;
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
  m_bTracking = FALSE;
  m_bKeyboardSplit = FALSE;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // The active pane gets the focus back.
  if (CWnd* active = GetActivePane()) active->SetFocus();
  if (!bAccept) return;
  const int ht = m_htTrack;
  if (ht == rowSplitBox || ht == bothSplitBox) {
    SplitRow(m_rectTracker.top);
  }
  if (ht == colSplitBox) SplitColumn(m_rectTracker.left);
  // The row was split first, so if that succeeded this makes a new pane in both rows. A refused
  // row split does not stop the column split.
  if (ht == bothSplitBox) SplitColumn(m_rectTracker2.left);
  if (ht >= crossing1) {
    TrackRowSize(m_rectTracker.top, (ht - crossing1) / 16);
    TrackColumnSize(m_rectTracker2.left, (ht - crossing1) % 16);
  } else if (ht >= colBar1) {
    TrackColumnSize(m_rectTracker.left, ht - colBar1);
  } else if (ht >= rowBar1) {
    TrackRowSize(m_rectTracker.top, ht - rowBar1);
  }
  RecalcLayout();
}

// Takes the bar's new top edge as the end of the row above it. With current sizes 100 and 80 and
// minimums of 20, a size of 10 is too small and the upper row goes; 170 leaves the lower one under
// its minimum, as 180 < 190, and the lower row goes; 150 keeps both. A static splitter deletes
// neither: an upper row that is too small gets an ideal size of 0 but stays in the grid.
void CSplitterWnd::TrackRowSize(int y, int row) {
  if (row + 1 >= m_nRows) return;
  CRect pane;
  GetPaneRect(row, 0, pane);
  int size = y - pane.top;
  int pairSize = m_pRowInfo[row].nCurSize + m_pRowInfo[row + 1].nCurSize;
  m_pRowInfo[row].nIdealSize = std::max(0, size);
  if (size < m_pRowInfo[row].nMinSize) {
    // Dragged (almost) onto the top: the upper pane goes away.
    m_pRowInfo[row].nIdealSize = 0;
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteRow(row);
  } else if (pairSize < size + m_pRowInfo[row + 1].nMinSize) {
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteRow(row + 1);
  }
}

// Follows the rules of TrackRowSize along x, with the bar's left edge.
void CSplitterWnd::TrackColumnSize(int x, int col) {
  if (col + 1 >= m_nCols) return;
  CRect pane;
  GetPaneRect(0, col, pane);
  int size = x - pane.left;
  int pairSize = m_pColInfo[col].nCurSize + m_pColInfo[col + 1].nCurSize;
  m_pColInfo[col].nIdealSize = std::max(0, size);
  if (size < m_pColInfo[col].nMinSize) {
    m_pColInfo[col].nIdealSize = 0;
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteColumn(col);
  } else if (pairSize < size + m_pColInfo[col + 1].nMinSize) {
    if (GetStyle() & SPLS_DYNAMIC_SPLIT) DeleteColumn(col + 1);
  }
}

BOOL CSplitterWnd::SplitRow(int cyBefore) {
  if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nRows >= m_nMaxRows || !m_pDynamicViewClass) return FALSE;
  // The last row is split at cyBefore (client coordinates); both parts need their minimum.
  int last = m_nRows - 1;
  CRect pane;
  GetPaneRect(last, 0, pane);
  int before = cyBefore - pane.top;
  // The bar takes its share too: a row 300 high, split 100 below its top with a gap of 6, leaves
  // 194 for the new row. The entry at last + 1 exists because the table has m_nMaxRows entries.
  int after = m_pRowInfo[last].nCurSize - before - m_cySplitterGap;
  if (before < std::max(1, m_pRowInfo[last].nMinSize) || after < std::max(1, m_pRowInfo[last + 1].nMinSize))
    return FALSE;
  // The count rises first, because CreateView refuses a place outside the grid. If one view fails,
  // those already made in the new row are destroyed and the count goes back.
  ++m_nRows;
  for (int col = 0; col < m_nCols; ++col) {
    if (!CreateView(m_nRows - 1, col, m_pDynamicViewClass, CSize(m_pColInfo[col].nCurSize, after), nullptr)) {
      for (int c = 0; c < col; ++c) DeleteView(m_nRows - 1, c);
      --m_nRows;
      return FALSE;
    }
  }
  m_pRowInfo[last].nIdealSize = before;
  m_pRowInfo[last + 1].nIdealSize = after;
  RecalcLayout();
  return TRUE;
}

// Splits the last column at a client x, with the same minimum checks as SplitRow. It makes one
// view for each row, and a failure undoes the whole new column.
BOOL CSplitterWnd::SplitColumn(int cxBefore) {
  if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nCols >= m_nMaxCols || !m_pDynamicViewClass) return FALSE;
  int last = m_nCols - 1;
  CRect pane;
  GetPaneRect(0, last, pane);
  int before = cxBefore - pane.left;
  int after = m_pColInfo[last].nCurSize - before - m_cxSplitterGap;
  if (before < std::max(1, m_pColInfo[last].nMinSize) || after < std::max(1, m_pColInfo[last + 1].nMinSize))
    return FALSE;
  ++m_nCols;
  for (int row = 0; row < m_nRows; ++row) {
    if (!CreateView(row, m_nCols - 1, m_pDynamicViewClass, CSize(after, m_pRowInfo[row].nCurSize), nullptr)) {
      for (int r = 0; r < row; ++r) DeleteView(r, m_nCols - 1);
      --m_nCols;
      return FALSE;
    }
  }
  // Set after the loop, since CreateView writes ideal sizes of its own.
  m_pColInfo[last].nIdealSize = before;
  m_pColInfo[last + 1].nIdealSize = after;
  RecalcLayout();
  return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col) {
  CWnd* pane = GetPane(row, col);
  if (!pane) return;
  // The active view moves to another pane before its own goes.
  if (GetActivePane() == pane) {
    for (int r = 0; r < m_nRows; ++r)
      for (int c = 0; c < m_nCols; ++c)
        if ((r != row || c != col) && GetPane(r, c)) {
          SetActivePane(r, c);
          // The break leaves only the inner loop; this ends the outer one as well.
          r = m_nRows;
          break;
        }
  }
  pane->DestroyWindow();
}

// The last remaining row cannot be deleted. The activation may move twice: in a two by two grid
// with (0, 0) active, deleting row 0 first activates (0, 1), and when that pane goes too, (1, 0).
void CSplitterWnd::DeleteRow(int rowDelete) {
  if (m_nRows <= 1 || rowDelete < 0 || rowDelete >= m_nRows) return;
  for (int col = 0; col < m_nCols; ++col) DeleteView(rowDelete, col);
  // The rows below move up (their panes take the ids of their new places).
  for (int row = rowDelete + 1; row < m_nRows; ++row) {
    // Rows are handled from the top down, so the ids being given out are already free: their panes
    // were destroyed or have moved up themselves.
    for (int col = 0; col < m_nCols; ++col)
      if (CWnd* pane = GetPane(row, col)) ::SetWindowLongA(pane->m_hWnd, GWL_ID, IdFromRowCol(row - 1, col));
    m_pRowInfo[row - 1] = m_pRowInfo[row];
  }
  --m_nRows;
  RecalcLayout();
}

// Does for columns what DeleteRow does for rows, including the new ids and the shifted sizes.
void CSplitterWnd::DeleteColumn(int colDelete) {
  if (m_nCols <= 1 || colDelete < 0 || colDelete >= m_nCols) return;
  for (int row = 0; row < m_nRows; ++row) DeleteView(row, colDelete);
  for (int col = colDelete + 1; col < m_nCols; ++col) {
    for (int row = 0; row < m_nRows; ++row)
      if (CWnd* pane = GetPane(row, col)) ::SetWindowLongA(pane->m_hWnd, GWL_ID, IdFromRowCol(row, col - 1));
    m_pColInfo[col - 1] = m_pColInfo[col];
  }
  --m_nCols;
  RecalcLayout();
}

// Picks what to move from the present grid: existing bars first, both at once if they cross, and
// otherwise the split boxes that the maximum counts allow. A grid that can have only one pane
// returns FALSE.
BOOL CSplitterWnd::DoKeyboardSplit() {
  int ht;
  if (m_nRows > 1 && m_nCols > 1)
    ht = crossing1;
  else if (m_nRows > 1)
    ht = rowBar1;
  else if (m_nCols > 1)
    ht = colBar1;
  else if (m_nMaxRows > 1 && m_nMaxCols > 1)
    ht = bothSplitBox;
  else if (m_nMaxRows > 1)
    ht = rowSplitBox;
  else if (m_nMaxCols > 1)
    ht = colSplitBox;
  else
    return FALSE;
  StartTracking(ht);
  // Tells OnLButtonUp to leave this tracking alone; it ends with a click, Return or Escape.
  m_bKeyboardSplit = TRUE;
  // The mouse goes to the trackers' crossing, where the next move takes them.
  CPoint pt(m_rectTracker.left + m_rectTracker.Width() / 2, m_rectTracker.top + m_rectTracker.Height() / 2);
  // With two trackers, x comes from the column's and y from the row's, so one mouse position fits
  // both.
  if (m_bTracking2) pt.x = m_rectTracker2.left + m_rectTracker2.Width() / 2;
  if (ht == colSplitBox || (ht >= colBar1 && ht < crossing1)) pt.y = m_rectLimit.Height() / 2;
  ::ClientToScreen(m_hWnd, &pt);
  ::SetCursorPos(pt.x, pt.y);
  return TRUE;
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
  HDC dc = pDC->m_hDC;
  if (nType == splitBorder) {
    CRect r(rect);
    ::DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    return;
  }
  ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  CRect inside;
  GetInsideRect(inside);
  // The whole client area is filled as bar first, and then each pane's edge is drawn over it.
  // WS_CLIPCHILDREN keeps the fill off the panes themselves.
  OnDrawSplitter(&dc, splitBar, inside);
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      CRect pane;
      GetPaneRect(r, c, pane);
      pane.InflateRect(m_cxBorder, m_cyBorder);
      OnDrawSplitter(&dc, splitBorder, pane);
    }
  }
}

// OnPaint covers the whole client area, so erasing first would only add flicker.
BOOL CSplitterWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
  // A minimized or empty window would squeeze the current sizes to 0, so the last layout is kept
  // until there is room again.
  if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0) RecalcLayout();
  CWnd::OnSize(nType, cx, cy);
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // Over a pane pWnd is that pane's window, so only the splitter's own surface, its bars and
  // borders, is tested.
  if (nHitTest == HTCLIENT && pWnd == this && !m_bTracking) {
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    int ht = HitTest(CPoint(pt));
    if (ht >= crossing1) {
      ::SetCursor(SplitterCursor(AFX_IDC_TRACK4WAY, IDC_SIZEALL));
      return TRUE;
    }
    if (ht >= colBar1) {
      ::SetCursor(SplitterCursor(AFX_IDC_HSPLITBAR, IDC_SIZEWE));
      return TRUE;
    }
    if (ht >= rowBar1) {
      ::SetCursor(SplitterCursor(AFX_IDC_VSPLITBAR, IDC_SIZENS));
      return TRUE;
    }
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::OnMouseMove(UINT nFlags, CPoint pt) {
  if (m_bTracking) {
    MoveTracker(pt);
    return;
  }
  CWnd::OnMouseMove(nFlags, pt);
}

void CSplitterWnd::OnLButtonDown(UINT nFlags, CPoint pt) {
  if (m_bTracking) {
    // A keyboard split ends with a click where the bars are.
    MoveTracker(pt);
    StopTracking(TRUE);
    return;
  }
  int ht = HitTest(pt);
  if (ht != noHit) {
    StartTracking(ht);
    return;
  }
  CWnd::OnLButtonDown(nFlags, pt);
}

void CSplitterWnd::OnLButtonDblClk(UINT nFlags, CPoint pt) {
  // A double click on a dynamic splitter's bar joins the panes again.
  int ht = HitTest(pt);
  if ((GetStyle() & SPLS_DYNAMIC_SPLIT) && ht != noHit) {
    // A tracking still under way is dropped before panes go, because its hit value refers to the
    // present grid.
    StopTracking(FALSE);
    if (ht >= crossing1) {
      // A dynamic splitter has at most two rows and two columns, so its one crossing lies just
      // before row 1 and column 1.
      DeleteRow(1);
      DeleteColumn(1);
    } else if (ht >= colBar1) {
      // Bar 0 lies between columns 0 and 1, so adding 1 names the column after the bar, and the
      // one before it stays.
      DeleteColumn(ht - colBar1 + 1);
    } else if (ht >= rowBar1) {
      DeleteRow(ht - rowBar1 + 1);
    }
    return;
  }
  CWnd::OnLButtonDblClk(nFlags, pt);
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint pt) {
  // In a keyboard split the button was not pressed to begin the tracking, so its release must not
  // end it.
  if (m_bTracking && !m_bKeyboardSplit) {
    MoveTracker(pt);
    StopTracking(TRUE);
    return;
  }
  CWnd::OnLButtonUp(nFlags, pt);
}

void CSplitterWnd::OnCancelMode() {
  StopTracking(FALSE);
  CWnd::OnCancelMode();
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!m_bTracking) {
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  POINT pt;
  ::GetCursorPos(&pt);
  // Ctrl gives single-pixel steps, otherwise 8. The cursor is moved along with the tracker, so
  // that a later mouse move goes on from the same point.
  int step = (::GetKeyState(VK_CONTROL) < 0) ? 1 : 8;
  switch (nChar) {
    case VK_RETURN: StopTracking(TRUE); return;
    case VK_ESCAPE: StopTracking(FALSE); return;
    case VK_LEFT: pt.x -= step; break;
    case VK_RIGHT: pt.x += step; break;
    case VK_UP: pt.y -= step; break;
    case VK_DOWN: pt.y += step; break;
    // Other keys are swallowed while a bar is being tracked.
    default: return;
  }
  ::SetCursorPos(pt.x, pt.y);
  ::ScreenToClient(m_hWnd, &pt);
  MoveTracker(CPoint(pt));
}
