// The Preferences dialog: undo levels, the platforms assumed for new and opened files, the 3-D look
// of new dialogs, the definitions handed to the resource compiler and the custom control libraries.
#pragma once

#include <appfw/appfw.h>

#include <memory>
#include <vector>

#include "sundries/optioncombo.h"
#include "tagbook/propwnd.h"

namespace atelier {

// The pages hold OK and Cancel of their own, whose commands go on to the dialog.
class CGeneralPage : public RE_CStdPropertyPage {
 public:
  CGeneralPage();
  BOOL InitialUpdate() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_nUndoLevels = 30;
  BOOL m_bUse3D = TRUE;
  int m_nOpenPlatform = 212;
  int m_nNewPlatform = 212;
  RE_OptionsComboBox m_newCombo, m_openCombo;
};

class CDefinitionsPage : public RE_CStdPropertyPage {
 public:
  CDefinitionsPage();
  BOOL InitialUpdate() override;
  void DoDataExchange(CDataExchange* pDX) override;

  std::vector<CString>* m_pDefinitions = nullptr;
  int m_nCurrent = -1;
  CListBox m_list;

 protected:
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  afx_msg void OnSelChange();
  DECLARE_MESSAGE_MAP()

 private:
  CListBox* List();
  void CommitCurrent();
  void ShowCurrent();
  void EnableEditing(BOOL enable);
};

// The user's custom control libraries, kept in the profile's "Custom Controls" section.
class CControlsPage : public RE_CStdPropertyPage {
 public:
  CControlsPage();
  BOOL InitialUpdate() override;
  void DoDataExchange(CDataExchange* pDX) override;

  BOOL m_bModified = FALSE;
  CListBox m_list;
  // Adds a library's path (shown shortened); the entry's index, or a negative value.
  int AddPath(const CString& path);
  // Whether the path is installed already (without regard to case).
  BOOL IsInstalled(const CString& path);

 protected:
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  afx_msg void OnSelChange();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CListBox* List();
  void UpdateButtons();
};

// Whether a chosen control library may be installed.
BOOL IsValidControlLibrary(const CString& path);

// The dialog (template 142) on the page dialog: "&General" and "&RC Script", then "&Controls". The
// caller sets the four values, runs it and takes them back when it answers IDOK.
class CPreferencesDlg : public CPropertyPageDialog {
 public:
  explicit CPreferencesDlg(CWnd* parent = nullptr);
  ~CPreferencesDlg() override;
  // The dialog's own modal loop: IDOK or IDCANCEL (-1 when it could not be made).
  INT_PTR DoModal() override { return RunModal(); }
  BOOL OnInitDialog() override;
  // Both pages' saving exchanges; a refusal keeps the dialog open.
  void OnOK() override;
  void OnCancel() override;

  int m_nUndoLevels = 30;
  int m_nNewPlatform = 212;
  int m_nOpenPlatform = 212;
  std::vector<CString> m_definitions;

  // Made at initialisation, deleted when the window goes.
  CGeneralPage* m_pGeneral = nullptr;
  CDefinitionsPage* m_pDefinitionsPage = nullptr;
  CControlsPage* m_pControls = nullptr;

 protected:
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void DeletePages();
};

}  // namespace atelier
