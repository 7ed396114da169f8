// mainfrm.cpp: the main frame window of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "mainfrm.h"

IMPLEMENT_DYNCREATE(@CMainFrame@, CMDIFrameWnd)
