// CDialog: a dialog box from a template found through the resource chain (or given in memory),
// modal (DoModal runs the platform's dialog loop; the owner gets WM_ENTERIDLE and passes
// WM_KICKIDLE to the dialog each time the loop's queue runs empty) or modeless (Create).
// OnInitDialog moves the data into the controls (UpdateData(FALSE)); OnOK takes it back and
// validates it (UpdateData(TRUE)) before the dialog ends with IDOK.
#pragma once

#include "appfw/window.h"

class APPFW_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
public:
  CDialog();
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless.
  BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }
  BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

  // Modal: IDOK, IDCANCEL or the value given to EndDialog; -1 when the dialog could not be made.
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
  BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont* pFont);
  virtual void OnOK();
  virtual void OnCancel();

  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1); }
  void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
  DWORD GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
  void SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  UINT m_nIDHelp;
  LPCTSTR m_lpszTemplateName;  // a resource name (or MAKEINTRESOURCE id)
  LPCDLGTEMPLATE m_lpDialogTemplate;
  HGLOBAL m_hDialogTemplate;
  CWnd* m_pParentWnd;

protected:
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnOkCommand() { OnOK(); }
  afx_msg void OnCancelCommand() { OnCancel(); }

  // The owner of a modal dialog: the parent given, else the main window; a child's top-level
  // parent.
  HWND PreModal();
  void PostModal();

  DECLARE_MESSAGE_MAP()

private:
  bool m_bOwnName = false;  // m_lpszTemplateName was copied
};

// The dialog procedure of the library's dialogs: the dialog's class does the work in its
// window procedure, so this answers FALSE to everything.
APPFW_API INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
