// prjdlg.cpp: the main dialog of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "prjdlg.h"

@C_PRJ_Dlg@::@C_PRJ_Dlg@(CWnd* pParent /*=NULL*/) : CDialog(@C_PRJ_Dlg@::IDD, pParent) {
  //{{AFX_DATA_INIT(@C_PRJ_Dlg@)
  m_name = _T("");
  //}}AFX_DATA_INIT
}

void @C_PRJ_Dlg@::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  //{{AFX_DATA_MAP(@C_PRJ_Dlg@)
  DDX_Text(pDX, IDC_NAME, m_name);
  DDV_MaxChars(pDX, m_name, 64);
  //}}AFX_DATA_MAP
}

BEGIN_MESSAGE_MAP(@C_PRJ_Dlg@, CDialog)
  //{{AFX_MSG_MAP(@C_PRJ_Dlg@)
  ON_BN_CLICKED(IDC_ABOUT, OnAbout)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()

void @C_PRJ_Dlg@::OnAbout() {
  @CAboutDlg@ about;
  about.DoModal();
}
