// prjapp.h: the application class of _PROJECT_.
// Copyright (c) _COPYYEAR_ _COMPANYNAME_ _COMPANYINC_
#pragma once

#include "resource.h"

class @C_PRJ_App@ : public CWinApp {
 public:
  BOOL InitInstance() override;
};

// The About box.
class @CAboutDlg@ : public CDialog {
 public:
  @CAboutDlg@() : CDialog(IDD_ABOUTBOX) {}
};
