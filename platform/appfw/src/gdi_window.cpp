// The wrappers that work on a window: the window's device contexts and pop-up menu tracking.
#include "appfw/gdi.h"
#include "appfw/menu.h"
#include "appfw/exception.h"
#include "appfw/window.h"

namespace {
// A NULL window stands for the screen.
HWND GdiWindowHandleOf(const CWnd* p) { return p == nullptr ? nullptr : p->m_hWnd; }
}  // namespace

IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(GdiWindowHandleOf(pWnd)), m_ps() {
  if (!Attach(::BeginPaint(m_hWnd, &m_ps))) {
    AfxThrowResourceException();
  }
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(GdiWindowHandleOf(pWnd)) {
  // A NULL window gives the screen's context.
  if (!Attach(::GetDC(m_hWnd))) {
    AfxThrowResourceException();
  }
}

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(GdiWindowHandleOf(pWnd)) {
  if (!Attach(::GetWindowDC(m_hWnd))) {
    AfxThrowResourceException();
  }
}

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWnd* CDC::GetWindow() const { return m_hDC == nullptr ? nullptr : CWnd::FromHandle(::WindowFromDC(m_hDC)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, GdiWindowHandleOf(pWnd), lpRect);
}
