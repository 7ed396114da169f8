// The common dialogs as dialog objects: open and save, colour, font, print and print set-up.
// DoModal answers IDOK or IDCANCEL. While a dialog runs, its window is attached to the object,
// so a derived class's message map (and a custom template's controls) work as for any dialog;
// the library's hook procedure passes the dialogs' notifications to the virtuals below.
#pragma once

#include <commdlg.h>

#include "appfw/dialog.h"
#include "appfw/string.h"

class CDC;

class APPFW_API CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
public:
  explicit CCommonDialog(CWnd* pParentWnd);

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Runs the platform's dialog with the window attached to this object.
  template <class F>
  BOOL RunAttached(F run);
};

// The library's hook of the common dialogs.
APPFW_API UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class APPFW_API CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
public:
  // The filter is pairs of texts separated by '|' and ended by "||", e.g.
  // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||".
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  ~CFileDialog() override;

  OPENFILENAME m_ofn;

  INT_PTR DoModal() override;

  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  // Several names (OFN_ALLOWMULTISELECT): the folder, then each name.
  POSITION GetStartPosition() const { return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? (POSITION)m_ofn.lpstrFile : nullptr; }
  CString GetNextPathName(POSITION& pos) const;

  // The user pressed OK: TRUE keeps the dialog open (the name is refused).
  virtual BOOL OnFileNameOK();
  virtual void OnLBSelChangedNotify(UINT nIDBox, UINT iCurSel, UINT nCode);
  virtual UINT OnShareViolation(LPCTSTR lpszPathName);

  BOOL m_bOpenFileDialog;

protected:
  char m_szFileName[MAX_PATH * 8];
  char m_szFileTitle[MAX_PATH];
  CString m_strFilter;
  CString m_strDefExt;
  LPOFNHOOKPROC m_pfnProgramHook = nullptr;
  friend UINT_PTR CALLBACK AfxCommDlgProc(HWND, UINT, WPARAM, LPARAM);
};

class APPFW_API CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)
public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  CHOOSECOLOR m_cc;
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
  static COLORREF* PASCAL GetSavedCustomColors();
  virtual BOOL OnColorOK();
};

class APPFW_API CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)
public:
  explicit CFontDialog(LPLOGFONT lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS, CDC* pdcPrinter = nullptr,
                       CWnd* pParentWnd = nullptr);
  CHOOSEFONT m_cf;
  LOGFONT m_lf;
  INT_PTR DoModal() override;
  void GetCurrentFont(LPLOGFONT lplf) { *lplf = m_lf; }
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  CString GetStyleName() const { return CString(m_szStyleName); }
  int GetSize() const { return m_cf.iPointSize; }
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return (int)m_lf.lfWeight; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsBold() const { return m_lf.lfWeight == FW_BOLD; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }

protected:
  char m_szStyleName[64];
};

class APPFW_API CPrintDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CPrintDialog)
public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);
  ~CPrintDialog() override;
  PRINTDLG m_pd;
  INT_PTR DoModal() override;
  // The default printer without a dialog.
  BOOL GetDefaults();
  HDC GetPrinterDC() const;
  HDC CreatePrinterDC();
  int GetCopies() const;
  BOOL GetDefaults(PRINTDLG* pd) const;
  int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
  int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
  BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;
  LPDEVMODE GetDevMode() const { return m_pd.hDevMode ? (LPDEVMODE)::GlobalLock(m_pd.hDevMode) : nullptr; }

protected:
  BOOL m_bPrintSetupOnly;
};
