// mainfrm.cpp: the main frame window of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "mainfrm.h"

IMPLEMENT_DYNCREATE(@CMainFrame@, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(@CMainFrame@, CMDIFrameWnd)
  //{{AFX_MSG_MAP(@CMainFrame@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
