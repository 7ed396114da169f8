// hellovw.cpp: the view class of Hello.
#include "stdafx.h"

#include "hello.h"
#include "hellodoc.h"
#include "hellovw.h"

IMPLEMENT_DYNCREATE(CHelloView, CView)

CHelloDoc* CHelloView::GetDocument() const { return static_cast<CHelloDoc*>(m_pDocument); }

void CHelloView::OnDraw(CDC* pDC) {
  // The document is drawn here.
  pDC->TextOut(10, 10, "Hello");
}

BEGIN_MESSAGE_MAP(CHelloView, CView)
  //{{AFX_MSG_MAP(CHelloView)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
