// prjview.cpp: the view class of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "prjdoc.h"
#include "prjview.h"

IMPLEMENT_DYNCREATE(@C_PRJ_View@, CView)

@C_PRJ_Doc@* @C_PRJ_View@::GetDocument() const { return static_cast<@C_PRJ_Doc@*>(m_pDocument); }

void @C_PRJ_View@::OnDraw(CDC* pDC) {
  // The document is drawn here.
  pDC->TextOut(10, 10, "_PROJECT_");
}

BEGIN_MESSAGE_MAP(@C_PRJ_View@, CView)
  //{{AFX_MSG_MAP(@C_PRJ_View@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
