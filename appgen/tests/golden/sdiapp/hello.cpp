// hello.cpp: the application class of Hello: start-up, the document template and the About
// box.
// Copyright (c) 2001 My Company Inc.
#include "stdafx.h"

#include "hello.h"
#include "mainfrm.h"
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
  // One document at a time, shown in the main frame by one view.
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CHelloDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CHelloView)));
  OnFileNew();
  if (!m_pMainWnd) return FALSE;
  m_pMainWnd->ShowWindow(m_nCmdShow);
  m_pMainWnd->UpdateWindow();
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
