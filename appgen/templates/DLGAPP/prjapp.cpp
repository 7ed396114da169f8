// prjapp.cpp: the application class of _PROJECT_: the program is its main dialog.
// Copyright (c) _COPYYEAR_ _COMPANYNAME_ _COMPANYINC_
#include "stdafx.h"

#include "prjapp.h"
#include "prjdlg.h"

BEGIN_MESSAGE_MAP(@C_PRJ_App@, CWinApp)
  //{{AFX_MSG_MAP(@C_PRJ_App@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()

// The one application object.
@C_PRJ_App@ theApp;

BOOL @C_PRJ_App@::InitInstance() {
  @C_PRJ_Dlg@ dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The dialog has closed: the program ends instead of running its message loop.
  return FALSE;
}

@CAboutDlg@::@CAboutDlg@() : CDialog(@CAboutDlg@::IDD) {
  //{{AFX_DATA_INIT(@CAboutDlg@)
  //}}AFX_DATA_INIT
}

BEGIN_MESSAGE_MAP(@CAboutDlg@, CDialog)
  //{{AFX_MSG_MAP(@CAboutDlg@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
