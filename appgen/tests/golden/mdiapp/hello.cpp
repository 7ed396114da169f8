// hello.cpp: the application class of Hello: start-up, the main frame, the document template
// and the About box.
// Copyright (c) 2001 My Company Inc.
#include "stdafx.h"

#include "hello.h"
#include "mainfrm.h"
#include "childfrm.h"
#include "hellodoc.h"
#include "hellovw.h"

BEGIN_MESSAGE_MAP(CHelloApp, CWinApp)
  //{{AFX_MSG_MAP(CHelloApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  //}}AFX_MSG_MAP
  // The standard file commands of documents.
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

// The one application object.
CHelloApp theApp;

BOOL CHelloApp::InitInstance() {
  LoadStdProfileSettings(4);
  // Any number of documents, each in a child frame of the main frame with one view.
  AddDocTemplate(new CMultiDocTemplate(IDR_PROJECTTYPE, RUNTIME_CLASS(CHelloDoc), RUNTIME_CLASS(CChildFrame),
                                       RUNTIME_CLASS(CHelloView)));
  auto* frame = new CMainFrame;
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

void CHelloApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

CAboutDlg::CAboutDlg() : CDialog(CAboutDlg::IDD) {
  //{{AFX_DATA_INIT(CAboutDlg)
  //}}AFX_DATA_INIT
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
  //{{AFX_MSG_MAP(CAboutDlg)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
