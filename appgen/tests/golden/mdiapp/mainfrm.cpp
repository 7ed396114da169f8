// mainfrm.cpp: the main frame window of Hello.
#include "stdafx.h"

#include "hello.h"
#include "mainfrm.h"

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  //{{AFX_MSG_MAP(CMainFrame)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
