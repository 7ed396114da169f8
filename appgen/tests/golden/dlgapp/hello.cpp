// hello.cpp: the application class of Hello: the program is its main dialog.
// Copyright (c) 2001 My Company Inc.
#include "stdafx.h"

#include "hello.h"
#include "hellodlg.h"

BEGIN_MESSAGE_MAP(CHelloApp, CWinApp)
  //{{AFX_MSG_MAP(CHelloApp)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()

// The one application object.
CHelloApp theApp;

BOOL CHelloApp::InitInstance() {
  CHelloDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The dialog has closed: the program ends instead of running its message loop.
  return FALSE;
}

CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD) {
  //{{AFX_DATA_INIT(CAboutDlg)
  //}}AFX_DATA_INIT
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
  //{{AFX_MSG_MAP(CAboutDlg)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
