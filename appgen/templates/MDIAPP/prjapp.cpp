// prjapp.cpp: the application class of _PROJECT_: start-up, the main frame, the document template
// and the About box.
// Copyright (c) _COPYYEAR_ _COMPANYNAME_ _COMPANYINC_
#include "stdafx.h"

#include "prjapp.h"
#include "mainfrm.h"
#include "childfrm.h"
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
  // Any number of documents, each in a child frame of the main frame with one view.
  AddDocTemplate(new CMultiDocTemplate(IDR_PROJECTTYPE, RUNTIME_CLASS(@C_PRJ_Doc@), RUNTIME_CLASS(@CChildFrame@),
                                       RUNTIME_CLASS(@C_PRJ_View@)));
  auto* frame = new @CMainFrame@;
  if (!frame->LoadFrame(IDR_MAINFRAME)) {
    delete frame;
    return FALSE;
  }
  m_pMainWnd = frame;
  OnFileNew();
  frame->ShowWindow(m_nCmdShow);
  frame->UpdateWindow();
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
