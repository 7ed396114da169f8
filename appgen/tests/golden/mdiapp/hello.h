// hello.h: the application class of Hello.
// Copyright (c) 2001 My Company Inc.
#pragma once

#include "resource.h"

class CHelloApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 protected:
  //{{AFX_MSG(CHelloApp)
  afx_msg void OnAppAbout();
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};

// The About box.
class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

  // Dialog Data
  //{{AFX_DATA(CAboutDlg)
  enum { IDD = IDD_ABOUTBOX };
  //}}AFX_DATA

 protected:
  //{{AFX_MSG(CAboutDlg)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
