// Hello: the application class CHelloApp and its about box CAboutDlg.
// Copyright (c) 2001 Example Works Inc.
#pragma once

class CHelloApp {
 public:
  int Run();
};

class CAboutDlg {};
