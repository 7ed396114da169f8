// Property sheets and their pages over the platform's property sheets. A page is a dialog object
// from a template (found through the resource chain); the sheet shows the pages as tabs and tells
// each page when it is entered (OnSetActive), left (OnKillActive: its data is taken back and
// checked, a failure keeps the page), applied (OnApply, for OK and Apply Now) and cancelled
// (OnReset). DoModal answers IDOK or IDCANCEL.
#pragma once

#include <commctrl.h>

#include <vector>

#include "appfw/dialog.h"
#include "appfw/string.h"

class CPropertySheet;

class APPFW_API CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
public:
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  PROPSHEETPAGE m_psp;

  // Marks the page changed (enables Apply Now) or not.
  void SetModified(BOOL bChanged = TRUE);
  // The sheet's buttons answer for the page.
  void CancelToClose();

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  virtual BOOL OnWizardFinish();

  void OnOK() override;
  void OnCancel() override;

  // The page's template, the one the sheet makes the page's window from.
  void PreparePage();

protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL m_bFirstSetActive = TRUE;
  CString m_strCaption;
  friend class CPropertySheet;
};

class APPFW_API CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
public:
  explicit CPropertySheet(UINT nIDCaption = 0, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  PROPSHEETHEADER m_psh;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetPage(int nPage) const { return nPage >= 0 && nPage < (int)m_pages.size() ? m_pages[nPage] : nullptr; }
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  void SetWizardButtons(DWORD dwFlags) { SendMessage(PSM_SETWIZBUTTONS, 0, (LPARAM)dwFlags); }
  void SetFinishText(LPCTSTR lpszText) { SendMessage(PSM_SETFINISHTEXT, 0, (LPARAM)lpszText); }
  void PressButton(int nButton) { SendMessage(PSM_PRESSBUTTON, (WPARAM)nButton); }
  void EndDialog(int nEndID);

  virtual INT_PTR DoModal();
  // Modeless.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);

  CWnd* m_pParentWnd;

protected:
  void BuildHeader(std::vector<PROPSHEETPAGE>& pages);
  std::vector<CPropertyPage*> m_pages;
  CString m_strCaption;
  UINT m_nStartPage;
};

// The dialog procedure of the pages: attaches each page's window to its object.
APPFW_API INT_PTR CALLBACK AfxPropPageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
