// Hello: the application class My_App and its about box CAboutDlg.
// Copyright (c) 2001 Example Works Inc.
#pragma once

class My_App {
 public:
  int Run();
};

class CAboutDlg {};
