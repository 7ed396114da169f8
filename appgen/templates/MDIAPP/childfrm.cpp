// childfrm.cpp: the frame of each document window of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "childfrm.h"

IMPLEMENT_DYNCREATE(@CChildFrame@, CMDIChildWnd)

BEGIN_MESSAGE_MAP(@CChildFrame@, CMDIChildWnd)
  //{{AFX_MSG_MAP(@CChildFrame@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
