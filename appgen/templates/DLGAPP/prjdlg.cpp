// prjdlg.cpp: the main dialog of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "prjdlg.h"

void @C_PRJ_Dlg@::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_NAME, m_name);
  DDV_MaxChars(pDX, m_name, 64);
}

BOOL @C_PRJ_Dlg@::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_ABOUT) {
    @CAboutDlg@ about;
    about.DoModal();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
