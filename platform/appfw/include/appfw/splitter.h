// CSplitterWnd: a window divided into panes by bars the user drags. Static splitters have a fixed
// grid of panes made by their owner; dynamic ones start with one pane and split it (and join it
// again) on request, making the new panes as views of the first pane's class on its document.
#pragma once

#include "appfw/frame.h"

// Styles of a dynamic splitter.
#define SPLS_DYNAMIC_SPLIT 0x0100L
#define SPLS_INVERT_TRACKER 0x0200L

class APPFW_API CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)

 public:
  CSplitterWnd();
  ~CSplitterWnd() override;

  // A dynamic splitter of at most nMaxRows x nMaxCols panes (each 1 or 2); its first pane is a
  // view of pContext->m_pNewViewClass.
  virtual BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin,
                      CCreateContext* pContext, DWORD dwStyle = WS_CHILD | WS_VISIBLE | SPLS_DYNAMIC_SPLIT,
                      UINT nID = AFX_IDW_PANE_FIRST);
  // A static splitter of nRows x nCols panes (up to 16 each); the caller makes every pane.
  virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                            UINT nID = AFX_IDW_PANE_FIRST);
  // Makes pane (row, col) a window of pViewClass (a CWnd class with dynamic creation).
  virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetMaxRowCount() const { return m_nMaxRows; }
  int GetMaxColumnCount() const { return m_nMaxCols; }
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  void SetColumnInfo(int col, int cxIdeal, int cxMin);

  CWnd* GetPane(int row, int col) const;
  BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
  int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
  CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
  void SetActivePane(int row, int col, CWnd* pWnd = nullptr);

  virtual void RecalcLayout();
  virtual BOOL SplitRow(int cyBefore);
  virtual BOOL SplitColumn(int cxBefore);
  virtual void DeleteRow(int rowDelete);
  virtual void DeleteColumn(int colDelete);
  virtual void DeleteView(int row, int col);
  // Starts tracking new bars from the middle of the window (the Window Split command); the mouse
  // or the arrow keys move them, a click or Enter splits there, Escape gives up.
  virtual BOOL DoKeyboardSplit();
  BOOL IsTracking() const { return m_bTracking; }

  enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
  virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
  virtual void OnInvertTracker(const CRect& rect);

  // Where a point of the client area is: noHit, rowBar1 + i the bar between rows i and i + 1,
  // colBar1 + i the bar between columns i and i + 1, crossing1 + 16 * row + col where two cross.
  int HitTest(CPoint pt) const;
  enum HitCodes { noHit = 0, rowSplitBox = 1, colSplitBox = 2, bothSplitBox = 3, rowBar1 = 101, colBar1 = 201, crossing1 = 301 };
  // The rectangle a pane occupies in the splitter's client area.
  void GetPaneRect(int row, int col, CRect& rect) const;

 protected:
  struct CRowColInfo {
    int nMinSize;
    int nIdealSize;
    int nCurSize;
  };

  CRuntimeClass* m_pDynamicViewClass = nullptr;
  int m_nMaxRows = 1, m_nMaxCols = 1;
  int m_nRows = 0, m_nCols = 0;
  CRowColInfo* m_pRowInfo = nullptr;
  CRowColInfo* m_pColInfo = nullptr;
  BOOL m_bHasHScroll = FALSE, m_bHasVScroll = FALSE;
  int m_cxSplitter = 7, m_cySplitter = 7;  // the bars with the panes' borders on both sides
  int m_cxBorder = 2, m_cyBorder = 2;      // the sunken border around each pane
  int m_cxSplitterGap = 7, m_cySplitterGap = 7;

  // Tracking.
  BOOL m_bTracking = FALSE, m_bTracking2 = FALSE;
  int m_htTrack = 0;
  CPoint m_ptTrackOffset;
  CRect m_rectLimit, m_rectTracker, m_rectTracker2;
  BOOL m_bKeyboardSplit = FALSE;

  virtual void StartTracking(int ht);
  virtual void StopTracking(BOOL bAccept);
  virtual void TrackRowSize(int y, int row);
  virtual void TrackColumnSize(int x, int col);
  void GetHitRect(int ht, CRect& rect) const;
  void GetInsideRect(CRect& rect) const;
  void LayoutAxis(CRowColInfo* info, int count, int extent, int gap, int border) const;
  void MoveTracker(CPoint pt);
  void AllocInfo(int nMaxRows, int nMaxCols);

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint pt);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnCancelMode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};
