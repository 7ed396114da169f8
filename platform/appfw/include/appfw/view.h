// Views: CView (a child of a frame showing a document; drawing, updates with hints, activation
// and printing to the layer's printer), CScrollView (logical sizes with scroll bars), CFormView
// (a dialog template as a view, with data exchange) and CEditView (an edit control as a view).
#pragma once

#include "appfw/frame.h"

class CBrush;
class CDC;
class CDocument;
class CPrintDialog;

// The state of a print job the view prints.
struct APPFW_API CPrintInfo {
  CPrintInfo();
  ~CPrintInfo();

  void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
  void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  UINT GetFromPage() const { return m_nFromPage; }
  UINT GetToPage() const { return m_nToPage; }

  PRINTDLGA m_pd;              // the print dialog's record (its DC after the dialog)
  BOOL m_bDirect = FALSE;      // print without the dialog
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 0;
  CString m_strPageDesc;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;  // the printable area of the page, in logical units
  UINT m_nMinPage = 1, m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 1, m_nToPage = 0xFFFF;
};

class APPFW_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  virtual void OnDraw(CDC* pDC) = 0;
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
  virtual BOOL IsSelected(const CObject* pDocItem) const;

  // Printing: OnPreparePrinting (call DoPreparePrinting for the dialog), then per job
  // OnBeginPrinting, per page OnPrepareDC and OnPrint (which calls OnDraw), then OnEndPrinting.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
  BOOL DoPreparePrinting(CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void PostNcDestroy() override;

 protected:
  CView();
  CDocument* m_pDocument = nullptr;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 public:
  // The Print command (ID_FILE_PRINT) and printing without the dialog (ID_FILE_PRINT_DIRECT);
  // views map them to these.
  afx_msg void OnFilePrint();
  afx_msg void OnFilePrintDirect();

 protected:

  friend class CDocument;
  friend class CFrameWnd;
};

class APPFW_API CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  static const SIZE sizeDefault;

  // The logical size of the document and the page and line steps (defaults: a tenth and a
  // hundredth of it).
  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                      const SIZE& sizeLine = sizeDefault);
  CPoint GetScrollPosition() const;
  CPoint GetDeviceScrollPosition() const;
  CSize GetTotalSize() const { return m_totalLog; }
  void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
  void ScrollToPosition(POINT pt);
  // Fills what lies outside the document's size (the window is larger than it).
  void FillOutsideRect(CDC* pDC, CBrush* pBrush);

  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

 protected:
  CScrollView();
  ~CScrollView() override;

  int m_nMapMode = 0;
  CSize m_totalLog, m_totalDev, m_pageDev, m_lineDev;
  BOOL m_bCenter = FALSE, m_bInsideUpdate = FALSE;

  void UpdateBars();
  void ScrollBy(int dx, int dy);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()
  virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
};

class APPFW_API CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)

 public:
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnInitialUpdate() override;

 protected:
  explicit CFormView(LPCTSTR lpszTemplateName);
  explicit CFormView(UINT nIDTemplate);
  ~CFormView() override;

  LPCTSTR m_lpszTemplateName;
  CCreateContext* m_pCreateContext = nullptr;
  HWND m_hWndFocus = nullptr;

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
  void OnDraw(CDC* pDC) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()
};
