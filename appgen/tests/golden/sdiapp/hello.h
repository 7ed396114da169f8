// hello.h: the application class of Hello.
// Copyright (c) 2001 My Company Inc.
#pragma once

#include "resource.h"

class CHelloApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()
};

// The About box.
class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};
