// prjapp.h: the application class of _PROJECT_.
// Copyright (c) _COPYYEAR_ _COMPANYNAME_ _COMPANYINC_
#pragma once

#include "resource.h"

class @C_PRJ_App@ : public CWinApp {
 public:
  BOOL InitInstance() override;

 protected:
  //{{AFX_MSG(@C_PRJ_App@)
  afx_msg void OnAppAbout();
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};

// The About box.
class @CAboutDlg@ : public CDialog {
 public:
  @CAboutDlg@();

  // Dialog Data
  //{{AFX_DATA(@CAboutDlg@)
  enum { IDD = IDD_ABOUTBOX };
  //}}AFX_DATA

 protected:
  //{{AFX_MSG(@CAboutDlg@)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
