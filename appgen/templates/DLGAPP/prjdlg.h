// prjdlg.h: the main dialog of _PROJECT_.
#pragma once

class @C_PRJ_Dlg@ : public CDialog {
 public:
  @C_PRJ_Dlg@(CWnd* pParent = NULL);

  // Dialog Data
  //{{AFX_DATA(@C_PRJ_Dlg@)
  enum { IDD = IDD_MAIN_DIALOG };
  CString m_name;
  //}}AFX_DATA

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  // Generated message map functions
  //{{AFX_MSG(@C_PRJ_Dlg@)
  afx_msg void OnAbout();
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
