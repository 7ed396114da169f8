// Views: attachment to documents and frames, painting, activation, printing to the layer's
// printer, scrolling views, form views and edit views.
#include "appfw/view.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "appfw/app.h"
#include "appfw/archive.h"
#include "appfw/document.h"
#include "appfw/exception.h"
#include "appfw/file.h"
#include "appfw/gdi.h"
#include "appfw/modulestate.h"

// ---- CPrintInfo ------------------------------------------------------------------------------------

CPrintInfo::CPrintInfo() {
  memset(&m_pd, 0, sizeof m_pd);
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = PD_ALLPAGES | PD_RETURNDC | PD_NOSELECTION | PD_USEDEVMODECOPIES;
  m_pd.nMinPage = 1;
  // 0xFFFF is the largest page a WORD holds, and CView::OnPrepareDC takes it to mean that the page
  // count is not known.
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nFromPage = 1;
  m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() {
  // This object owns the printer context returned by the dialog. OnFilePrint lends it to a CDC and
  // detaches it again, so that it is not deleted twice.
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
}

// ---- CView ----------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  // Takes the view out of its document's list, which would otherwise keep a pointer to a deleted
  // object.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  cs.style |= WS_CLIPSIBLINGS;
  // The view's border is the sunken edge of the 3-D look.
  if (cs.style & WS_BORDER) {
    // The plain border is exchanged for the extended style, not added to it. CFormView::Create
    // relies on this, as it reads both style fields back.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
  }
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The creation parameter must be a CCreateContext or null; the cast does not check it.
  // CFormView::OnCreate puts its own context there for this reason.
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // Clears the frame's active view before the window goes, since PostNcDestroy deletes the object
  // and the frame would keep a dangling pointer.
  if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

// A view deletes itself with its window, so it must be created with new, and nothing may touch it
// after this call.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  // Prepares the context before drawing; in a scrolling view this sets the mapping mode and the
  // scrolled origin.
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  // When Windows is told not to activate, the active view stays as it was.
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  // A click in a view makes it its frame's active view.
  if (CFrameWnd* frame = GetParentFrame()) {
    HWND focus = ::GetFocus();
    // A view that is already active but has lost the focus is activated directly, so that it takes
    // the focus back. If a child control has the focus, it is left there.
    if (frame->GetActiveView() == this && m_hWnd != focus && !::IsChild(m_hWnd, focus))
      OnActivateView(TRUE, this, this);
    else
      frame->SetActiveView(this);
  }
  return result;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView*, CView*) {
  if (!bActivate || !m_hWnd) return;
  // Takes the focus when its top-level window is the active one.
  HWND top = m_hWnd;
  while (::GetParent(top) && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) top = ::GetParent(top);
  // Moving the focus in a window that is not active would take it from the window the user is
  // working in. A focus already on a child of the view is kept.
  if (top == ::GetActiveWindow() && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus())) ::SetFocus(m_hWnd);
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

BOOL CView::IsSelected(const CObject*) const { return FALSE; }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The view and its message map come first; the document gets just the commands left unhandled.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  CWinApp* app = AfxGetApp();
  PRINTDLGA& pd = pInfo->m_pd;
  pd.hwndOwner = GetTopLevelParent() ? GetTopLevelParent()->m_hWnd : m_hWnd;
  // Limited before the cast to WORD, because 70000 would otherwise wrap to 4464.
  pd.nMinPage = static_cast<WORD>(std::min<UINT>(pInfo->GetMinPage(), 0xFFFF));
  pd.nMaxPage = static_cast<WORD>(std::min<UINT>(pInfo->GetMaxPage(), 0xFFFF));
  pd.nFromPage = pd.nMinPage;
  pd.nToPage = pd.nMaxPage;
  if (app) {
    pd.hDevMode = app->m_hDevMode;
    pd.hDevNames = app->m_hDevNames;
  }
  if (pInfo->m_bDirect || pInfo->m_bPreview) pd.Flags |= PD_RETURNDEFAULT;
  BOOL ok = ::PrintDlgA(&pd);
  if (app) {
    // The printer the dialog chose stays the application's.
    app->m_hDevMode = pd.hDevMode;
    // Written back before the result is tested, so the application holds the handles that the
    // dialog left in pd, even when it was cancelled.
    app->m_hDevNames = pd.hDevNames;
  }
  // A successful dialog without a printer context is no use to OnFilePrint, so it counts as a
  // failure too.
  if (!ok || !pd.hDC) return FALSE;
  // The dialog's page numbers count if the user chose a range; otherwise the whole range of the
  // document is printed.
  if (pd.Flags & PD_PAGENUMS) {
    pInfo->m_nFromPage = pd.nFromPage;
    pInfo->m_nToPage = pd.nToPage;
  } else {
    pInfo->m_nFromPage = pInfo->GetMinPage();
    pInfo->m_nToPage = pInfo->GetMaxPage();
  }
  return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
  // Without a known page count one page is printed.
  if (pInfo && pInfo->m_nMaxPage == 0xFFFF) pInfo->m_bContinuePrinting = (pInfo->m_nCurPage == 1);
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

namespace {
// Serves the program's windows while a page goes out. The quit message (the main window closed
// meanwhile) ends the job and is put back for the program's own loop, which then ends.
BOOL CALLBACK ViewAbortProc(HDC, int) {
  MSG msg;
  // The message is left in the queue here, for PumpMessage to fetch and dispatch. The loop ends
  // when the queue is empty, and TRUE lets the job go on.
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    // PumpMessage reports the quit message by returning false; its exit code is still in m_msgCur
    // and is passed on unchanged.
    if (!app->PumpMessage()) {
      ::PostQuitMessage(static_cast<int>(app->m_msgCur.wParam));
      return FALSE;
    }
  }
  return TRUE;
}
}  // namespace

void CView::OnFilePrint() {
  CPrintInfo info;
  const MSG* current = AfxGetCurrentMessage();
  if (current && current->message == WM_COMMAND && LOWORD(current->wParam) == ID_FILE_PRINT_DIRECT)
    info.m_bDirect = TRUE;
  // On this path no CDC holds the context yet, so the destructor of info frees whatever the dialog
  // returned.
  if (!OnPreparePrinting(&info)) return;
  // A local copy, because doc.lpszDocName points into it and the view may be gone while StartDoc
  // runs.
  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title;
  CDC dc;
  dc.Attach(info.m_pd.hDC);
  dc.m_bPrinting = TRUE;
  OnBeginPrinting(&dc, &info);
  ::SetAbortProc(dc.m_hDC, ViewAbortProc);
  // The windows may be closed while the job serves them (the view and its frame are then gone):
  // they are known by their handles until the job is over.
  CWnd* main = AfxGetMainWnd();
  const HWND mainWnd = main ? main->m_hWnd : nullptr;
  const HWND viewWnd = m_hWnd;
  // Disabled so that the user cannot start other commands while ViewAbortProc dispatches messages.
  if (mainWnd) ::EnableWindow(mainWnd, FALSE);
  // Common end of every path after this point. It returns whether the view still exists; after
  // false no member may be touched.
  auto finish = [&] {
    if (mainWnd && ::IsWindow(mainWnd)) ::EnableWindow(mainWnd, TRUE);
    // A live handle is not enough, as Windows can give the same value to a new window, so it must
    // also map to this object. The test compares the pointer without reading through it.
    const bool viewLeft = viewWnd && ::IsWindow(viewWnd) && CWnd::FromHandlePermanent(viewWnd) == this;
    if (viewLeft) OnEndPrinting(&dc, &info);
    dc.Detach();
    return viewLeft;
  };
  if (::StartDocA(dc.m_hDC, &doc) <= 0) {
    // A job the user ended by closing the program is no failure to report.
    const bool closed = mainWnd && !::IsWindow(mainWnd);
    // finish comes first, so the main window is enabled again before the message box appears.
    if (finish() && !closed) AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
    return;
  }
  // The chosen range is cut to the document's own: pages 3 to 20 of a document with pages 1 to 8
  // print as 3 to 8. If nothing is left, the loop does not run.
  UINT start = std::max(info.GetFromPage(), info.GetMinPage());
  UINT end = std::min(info.GetToPage(), info.GetMaxPage());
  bool error = false;
  for (info.m_nCurPage = start; info.m_nCurPage <= end; ++info.m_nCurPage) {
    // The first call for a page lets the view decide whether the page exists, before StartPage
    // opens one that would come out blank.
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    // The printable area in pixels, turned into logical units below, so it depends on the mapping
    // mode that OnPrepareDC has just set.
    info.m_rectDraw.SetRect(0, 0, ::GetDeviceCaps(dc.m_hDC, HORZRES), ::GetDeviceCaps(dc.m_hDC, VERTRES));
    ::DPtoLP(dc.m_hDC, reinterpret_cast<POINT*>(&info.m_rectDraw), 2);
    if (::StartPage(dc.m_hDC) <= 0) {
      error = true;
      break;
    }
    // Messages handled during StartPage may have closed the view. Calling OnPrepareDC or OnPrint
    // would then run on a deleted object.
    if (!::IsWindow(viewWnd)) {
      error = true;
      break;
    }
    // Prepared again once the page is open, because StartPage resets the context's attributes on
    // some Windows systems.
    OnPrepareDC(&dc, &info);
    OnPrint(&dc, &info);
    // The window is tested again before the loop calls the view for the next page.
    if (::EndPage(dc.m_hDC) <= 0 || !::IsWindow(viewWnd)) {
      error = true;
      break;
    }
    // Ends the loop at the highest page number, so the counter does not pass 0xFFFF.
    if (info.m_nCurPage == 0xFFFF) break;
  }
  if (error)
    ::AbortDoc(dc.m_hDC);
  else
    ::EndDoc(dc.m_hDC);
  finish();
}

void CView::OnFilePrintDirect() { OnFilePrint(); }

// ---- CScrollView -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

namespace {
// Logical units of a mapping mode as device pixels of the screen.
CSize ScrollToDevice(int mapMode, SIZE size) {
  // Text mode, or no mode set yet, already counts in pixels.
  if (mapMode == MM_TEXT || mapMode == 0) return CSize(size);
  HDC dc = ::GetDC(nullptr);
  ::SetMapMode(dc, mapMode);
  POINT pt = {size.cx, size.cy};
  ::LPtoDP(dc, &pt, 1);
  ::ReleaseDC(nullptr, dc);
  // In the metric and English modes y grows upward, so a positive height turns into a negative
  // device value; a size needs just the magnitude.
  return CSize(abs(pt.x), abs(pt.y));
}
}  // namespace

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  m_nMapMode = nMapMode;
  m_totalLog = sizeTotal;
  m_totalDev = ScrollToDevice(nMapMode, sizeTotal);
  m_pageDev = ScrollToDevice(nMapMode, sizePage);
  m_lineDev = ScrollToDevice(nMapMode, sizeLine);
  // Missing sizes are derived in this order because the line depends on the page: a total width of
  // 1000 gives a page of 100 and a line of 10.
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  // Sizes may be set before the window exists; OnSize then brings the bars up to date later.
  if (m_hWnd) {
    UpdateBars();
    Invalidate(TRUE);
  }
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const {
  nMapMode = m_nMapMode;
  sizeTotal = m_totalDev;
  sizePage = m_pageDev;
  sizeLine = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const {
  CPoint pt = GetDeviceScrollPosition();
  // The bars count pixels downward from 0, so in a mode whose y axis points up the logical y comes
  // out negative.
  if (m_nMapMode != MM_TEXT && m_nMapMode != 0) {
    HDC dc = ::GetDC(m_hWnd);
    ::SetMapMode(dc, m_nMapMode);
    ::DPtoLP(dc, &pt, 1);
    ::ReleaseDC(m_hWnd, dc);
  }
  return pt;
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar changes the client area and sends WM_SIZE, which leads through OnSize
  // back to this method. The flag stops that recursion.
  if (m_bInsideUpdate || !m_hWnd) return;
  m_bInsideUpdate = TRUE;
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  // The client size without bars decides which bars are needed.
  DWORD style = GetStyle();
  // Adds back the room a visible bar takes: a client width of 283 beside a bar of 17 counts as
  // 300.
  int cx = client.Width() + ((style & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
  int cy = client.Height() + ((style & WS_HSCROLL) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
  bool needH = m_totalDev.cx > cx, needV = m_totalDev.cy > cy;
  if (needH) cy -= ::GetSystemMetrics(SM_CYHSCROLL);
  if (needV) cx -= ::GetSystemMetrics(SM_CXVSCROLL);
  // A bar on one axis takes room from the other, so both are tested again. For contents of 400 by
  // 290 in a window of 300 by 300 with bars of 17, the horizontal bar leaves a height of 283, and
  // now the vertical one is needed too.
  needH = m_totalDev.cx > cx;
  needV = m_totalDev.cy > cy;
  CPoint old = GetDeviceScrollPosition();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_PAGE | SIF_RANGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive, hence the - 1. With a total of 1000 and a page of 300, the last
  // position is 999 - 300 + 1 = 700, so the end of the contents meets the edge of the window.
  si.nMax = needH ? m_totalDev.cx - 1 : 0;
  si.nPage = needH ? static_cast<UINT>(cx) : 0;
  // A larger window can make the old position too far, so it is pulled back to the new last one.
  si.nPos = needH ? std::min<int>(old.x, std::max(0, m_totalDev.cx - cx)) : 0;
  ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
  ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
  si.nMax = needV ? m_totalDev.cy - 1 : 0;
  si.nPage = needV ? static_cast<UINT>(cy) : 0;
  si.nPos = needV ? std::min<int>(old.y, std::max(0, m_totalDev.cy - cy)) : 0;
  ::ShowScrollBar(m_hWnd, SB_VERT, needV);
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
  CPoint now = GetDeviceScrollPosition();
  // Moves the pixels already on the screen by the change in position, so that they match the
  // origin the next OnPrepareDC sets.
  if (now != old) ::ScrollWindow(m_hWnd, old.x - now.x, old.y - now.y, nullptr, nullptr);
  m_bInsideUpdate = FALSE;
}

void CScrollView::ScrollBy(int dx, int dy) {
  CPoint old = GetDeviceScrollPosition();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  int x = old.x, y = old.y;
  if (dx && ::GetScrollInfo(m_hWnd, SB_HORZ, &si)) {
    // Keeps the target between nMin and the last position at which a full page still shows: with
    // nMax 999 and a page of 300, a move from 650 by 100 stops at 700.
    x = std::clamp(old.x + dx, si.nMin, std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1));
    ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
  }
  if (dy && ::GetScrollInfo(m_hWnd, SB_VERT, &si)) {
    y = std::clamp(old.y + dy, si.nMin, std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1));
    ::SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
  }
  // The contents move against the scroll direction: going from 20 to 50 shifts them by -30.
  // ScrollWindow invalidates the strip uncovered.
  if (x != old.x || y != old.y) ::ScrollWindow(m_hWnd, old.x - x, old.y - y, nullptr, nullptr);
}

void CScrollView::ScrollToPosition(POINT pt) {
  CPoint dev(pt);
  if (m_nMapMode != MM_TEXT && m_nMapMode != 0) {
    HDC dc = ::GetDC(m_hWnd);
    ::SetMapMode(dc, m_nMapMode);
    ::LPtoDP(dc, &dev, 1);
    ::ReleaseDC(m_hWnd, dc);
    // Bar positions are not negative, while the y of a mode whose axis points up converts to a
    // negative device value.
    dev.y = abs(dev.y);
  }
  CPoint old = GetDeviceScrollPosition();
  ScrollBy(dev.x - old.x, dev.y - old.y);
}

void CScrollView::FillOutsideRect(CDC* pDC, CBrush* pBrush) {
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  CPoint pos = GetDeviceScrollPosition();
  // Right and bottom ends of the contents in client coordinates: 500 pixels scrolled by 200 end at
  // 300.
  int right = m_totalDev.cx - pos.x, bottom = m_totalDev.cy - pos.y;
  HDC dc = pDC->m_hDC;
  // OnPrepareDC has usually moved the origin and set the mapping mode. Both are reset for the
  // client coordinates used here and restored afterwards.
  int saved = ::SaveDC(dc);
  ::SetMapMode(dc, MM_TEXT);
  ::SetViewportOrgEx(dc, 0, 0, nullptr);
  HBRUSH brush = static_cast<HBRUSH>(pBrush->m_hObject);
  if (right < client.right) {
    RECT r = {right, 0, client.right, client.bottom};
    ::FillRect(dc, &r, brush);
  }
  if (bottom < client.bottom) {
    // Ends where the right strip begins, so the corner is not painted twice.
    RECT r = {0, bottom, std::min<int>(right, client.right), client.bottom};
    ::FillRect(dc, &r, brush);
  }
  ::RestoreDC(dc, saved);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  if (m_nMapMode) pDC->SetMapMode(m_nMapMode);
  CPoint origin(0, 0);
  // The scroll position belongs to the window; a printed page starts at the origin however far the
  // view is scrolled.
  if (!pDC->IsPrinting()) {
    CPoint pos = GetDeviceScrollPosition();
    origin = CPoint(-pos.x, -pos.y);
  }
  pDC->SetViewportOrg(origin);
  // The base call is needed while printing, since it sets the flag that ends the page loop.
  CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  UpdateBars();
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
  // Low byte: the horizontal code, high byte: the vertical one (0xFF: none).
  CPoint pos = GetDeviceScrollPosition();
  int dx = 0, dy = 0;
  // Turns a scroll code into a distance. The vertical names serve both bars, because Windows gives
  // the left and right codes the same values as up and down.
  auto step = [&](BYTE code, int page, int line, int current, int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, bar, &si);
    switch (code) {
      case SB_TOP: return -current;
      // Goes beyond the last position when a page is set; the clamp in ScrollBy corrects it.
      case SB_BOTTOM: return si.nMax - current;
      case SB_LINEUP: return -line;
      case SB_LINEDOWN: return line;
      case SB_PAGEUP: return -page;
      case SB_PAGEDOWN: return page;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: return static_cast<int>(nPos) - current;
      default: return 0;
    }
  };
  BYTE h = LOBYTE(nScrollCode), v = HIBYTE(nScrollCode);
  if (h != 0xFF) dx = step(h, m_pageDev.cx, m_lineDev.cx, pos.x, SB_HORZ);
  if (v != 0xFF) dy = step(v, m_pageDev.cy, m_lineDev.cy, pos.y, SB_VERT);
  // Without bDoScroll the call just reports whether the code asks for a move.
  if (bDoScroll && (dx || dy)) ScrollBy(dx, dy);
  return dx || dy;
}

// 0xFF in the other byte tells OnScroll to leave that axis alone.
void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) { OnScroll(MAKEWORD(nSBCode, 0xFF), nPos); }

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) { OnScroll(MAKEWORD(0xFF, nSBCode), nPos); }

// ---- CFormView ----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFormView::CFormView(LPCTSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}
// The resource number travels as a pointer value, so the member keeps a pointer and not a string
// of its own. A name given to the other constructor must therefore stay valid until Create has
// run.
CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)) {}
CFormView::~CFormView() = default;

namespace {
// TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest asks for
// its default handling.
INT_PTR CALLBACK FormViewDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
  // The template becomes a child dialog; the creation context reaches OnCreate through a member
  // because the dialog manager passes its own parameter.
  m_pCreateContext = pContext;
  CREATESTRUCT cs{};
  cs.style = dwStyle ? dwStyle : (WS_CHILD | WS_VISIBLE | WS_BORDER);
  // Called for its effect on the styles: a WS_BORDER in cs.style comes back as WS_EX_CLIENTEDGE.
  // The dialog itself takes its styles from the template and is adjusted below.
  PreCreateWindow(cs);
  HINSTANCE inst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  // The hook attaches this object to the window while it is being created, so that OnCreate runs
  // on it. It has to be removed right after, or the next window created could be caught.
  AfxHookWindowCreate(this);
  HWND hwnd = inst ? ::CreateDialogParamA(inst, m_lpszTemplateName, parent, FormViewDlgProc, 0)
                   : nullptr;
  AfxUnhookWindowCreate();
  m_pCreateContext = nullptr;
  // Also fails if the new window was not attached to this object.
  if (!hwnd || hwnd != m_hWnd) return FALSE;
  ModifyStyle(WS_BORDER | WS_CAPTION | WS_POPUP, (cs.style & WS_BORDER) | WS_CHILD);
  ModifyStyleEx(m_hWnd, WS_EX_CLIENTEDGE, cs.dwExStyle & WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
  ::SetWindowLongA(m_hWnd, GWL_ID, static_cast<LONG>(nID));
  // Measured before SetWindowPos gives the window the caller's rectangle; the template's own size
  // is what the scroll range must cover.
  CRect templ;
  ::GetWindowRect(m_hWnd, &templ);
  SetScrollSizes(MM_TEXT, templ.Size());
  ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (cs.style & WS_VISIBLE) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  return TRUE;
}

int CFormView::OnCreate(LPCREATESTRUCT lpcs) {
  // Puts the context where CView::OnCreate looks for it, so that the view is added to its
  // document. Create clears the member once the window exists.
  lpcs->lpCreateParams = m_pCreateContext;
  return CScrollView::OnCreate(lpcs);
}

void CFormView::OnInitialUpdate() {
  // Fills the controls from the data members before the base class sends the first update.
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

void CFormView::OnSetFocus(CWnd*) {
  // Returns the focus to the control that last had it. That control may have been destroyed since,
  // so its handle is tested first; otherwise the first tab stop gets the focus.
  if (m_hWndFocus && ::IsWindow(m_hWndFocus) && ::IsChild(m_hWnd, m_hWndFocus)) {
    ::SetFocus(m_hWndFocus);
    return;
  }
  HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
  if (first) ::SetFocus(first);
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  // The frames see keys first (their accelerators), then the dialog manager's navigation.
  for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
    if (frame->PreTranslateMessage(pMsg)) return TRUE;
  // Without child controls there is nothing to navigate.
  if (!::GetWindow(m_hWnd, GW_CHILD)) return FALSE;
  // Other messages, such as timers and paints, go on to normal dispatch.
  if ((pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) &&
      (pMsg->message < WM_MOUSEFIRST || pMsg->message > WM_MOUSELAST))
    return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  if (::IsDialogMessageA(m_hWnd, pMsg)) {
    // Remembered for OnSetFocus, since the message may have moved the focus to another control.
    m_hWndFocus = ::GetFocus();
    return TRUE;
  }
  return FALSE;
}

// The controls paint themselves, so the form has nothing to add.
void CFormView::OnDraw(CDC*) {}
