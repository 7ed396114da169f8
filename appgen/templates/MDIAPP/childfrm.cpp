// childfrm.cpp: the frame of each document window of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "childfrm.h"

IMPLEMENT_DYNCREATE(@CChildFrame@, CMDIChildWnd)
