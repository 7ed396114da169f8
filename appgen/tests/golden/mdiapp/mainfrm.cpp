// mainfrm.cpp: the main frame window of Hello.
#include "stdafx.h"

#include "hello.h"
#include "mainfrm.h"

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
