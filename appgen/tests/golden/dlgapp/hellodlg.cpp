// hellodlg.cpp: the main dialog of Hello.
#include "stdafx.h"

#include "hello.h"
#include "hellodlg.h"

void CHelloDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_NAME, m_name);
  DDV_MaxChars(pDX, m_name, 64);
}

BOOL CHelloDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_ABOUT) {
    CAboutDlg about;
    about.DoModal();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
