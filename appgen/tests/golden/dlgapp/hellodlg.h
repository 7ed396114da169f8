// hellodlg.h: the main dialog of Hello.
#pragma once

class CHelloDlg : public CDialog {
 public:
  CHelloDlg() : CDialog(IDD_MAIN_DIALOG) {}

  CString m_name;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
