// hellodlg.h: the main dialog of Hello.
#pragma once

class CHelloDlg : public CDialog {
 public:
  CHelloDlg(CWnd* pParent = NULL);

  // Dialog Data
  //{{AFX_DATA(CHelloDlg)
  enum { IDD = IDD_MAIN_DIALOG };
  CString m_name;
  //}}AFX_DATA

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  // Generated message map functions
  //{{AFX_MSG(CHelloDlg)
  afx_msg void OnAbout();
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
