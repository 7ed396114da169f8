// hellodlg.cpp: the main dialog of Hello.
#include "stdafx.h"

#include "hello.h"
#include "hellodlg.h"

CHelloDlg::CHelloDlg(CWnd* pParent /*=NULL*/) : CDialog(CHelloDlg::IDD, pParent) {
  //{{AFX_DATA_INIT(CHelloDlg)
  m_name = _T("");
  //}}AFX_DATA_INIT
}

void CHelloDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  //{{AFX_DATA_MAP(CHelloDlg)
  DDX_Text(pDX, IDC_NAME, m_name);
  DDV_MaxChars(pDX, m_name, 64);
  //}}AFX_DATA_MAP
}

BEGIN_MESSAGE_MAP(CHelloDlg, CDialog)
  //{{AFX_MSG_MAP(CHelloDlg)
  ON_BN_CLICKED(IDC_ABOUT, OnAbout)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()

void CHelloDlg::OnAbout() {
  CAboutDlg about;
  about.DoModal();
}
