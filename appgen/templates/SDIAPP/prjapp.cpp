// prjapp.cpp: the application class of _PROJECT_: start-up, the document template and the About
// box.
// Copyright (c) _COPYYEAR_ _COMPANYNAME_ _COMPANYINC_
#include "stdafx.h"

#include "prjapp.h"
#include "mainfrm.h"
#include "prjdoc.h"
#include "prjview.h"

BEGIN_MESSAGE_MAP(@C_PRJ_App@, CWinApp)
  //{{AFX_MSG_MAP(@C_PRJ_App@)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  //}}AFX_MSG_MAP
  // The standard file commands of documents.
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

// The one application object.
@C_PRJ_App@ theApp;

BOOL @C_PRJ_App@::InitInstance() {
  LoadStdProfileSettings(4);
  // One document at a time, shown in the main frame by one view.
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(@C_PRJ_Doc@), RUNTIME_CLASS(@CMainFrame@),
                                        RUNTIME_CLASS(@C_PRJ_View@)));
  OnFileNew();
  if (!m_pMainWnd) return FALSE;
  m_pMainWnd->ShowWindow(m_nCmdShow);
  m_pMainWnd->UpdateWindow();
  return TRUE;
}

void @C_PRJ_App@::OnAppAbout() {
  @CAboutDlg@ about;
  about.DoModal();
}

@CAboutDlg@::@CAboutDlg@() : CDialog(@CAboutDlg@::IDD) {
  //{{AFX_DATA_INIT(@CAboutDlg@)
  //}}AFX_DATA_INIT
}

BEGIN_MESSAGE_MAP(@CAboutDlg@, CDialog)
  //{{AFX_MSG_MAP(@CAboutDlg@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
