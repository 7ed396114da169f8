// _PROJECT_: the application class @C_PRJ_App@ and its about box @CAboutDlg@.
// Copyright (c) _YEAR_ _COMPANY_ _INC_
#pragma once

class @C_PRJ_App@ {
 public:
  int Run();
};

class @CAboutDlg@ {};
