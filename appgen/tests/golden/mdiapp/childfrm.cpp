// childfrm.cpp: the frame of each document window of Hello.
#include "stdafx.h"

#include "hello.h"
#include "childfrm.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)
