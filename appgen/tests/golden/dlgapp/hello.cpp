// hello.cpp: the application class of Hello: the program is its main dialog.
// Copyright (c) 2001 My Company Inc.
#include "stdafx.h"

#include "hello.h"
#include "hellodlg.h"

// The one application object.
CHelloApp theApp;

BOOL CHelloApp::InitInstance() {
  CHelloDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The dialog has closed: the program ends instead of running its message loop.
  return FALSE;
}
