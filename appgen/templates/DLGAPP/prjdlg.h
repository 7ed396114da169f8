// prjdlg.h: the main dialog of _PROJECT_.
#pragma once

class @C_PRJ_Dlg@ : public CDialog {
 public:
  @C_PRJ_Dlg@() : CDialog(IDD_MAIN_DIALOG) {}

  CString m_name;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
