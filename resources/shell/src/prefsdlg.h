// The Preferences dialog: undo levels, the platforms assumed for new and opened files, the 3-D look
// of new dialogs, the definitions handed to the resource compiler and the custom control libraries.
#pragma once

#include <appfw/appfw.h>
#include <appfw/propsheet.h>

#include <memory>
#include <vector>

#include "sundries/optioncombo.h"

namespace atelier {

class CGeneralPage : public CPropertyPage {
 public:
  CGeneralPage();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;

  int m_nUndoLevels = 30;
  BOOL m_bUse3D = TRUE;
  int m_nOpenPlatform = 212;
  int m_nNewPlatform = 212;
  RE_OptionsComboBox m_newCombo, m_openCombo;
};

class CDefinitionsPage : public CPropertyPage {
 public:
  CDefinitionsPage();
  BOOL OnInitDialog() override;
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
class CControlsPage : public CPropertyPage {
 public:
  CControlsPage();
  BOOL OnInitDialog() override;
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

class CPreferencesDlg : public CPropertySheet {
 public:
  explicit CPreferencesDlg(CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  int m_nUndoLevels = 30;
  int m_nNewPlatform = 212;
  int m_nOpenPlatform = 212;
  std::vector<CString> m_definitions;

  CGeneralPage m_general;
  CDefinitionsPage m_definitionsPage;
  CControlsPage m_controls;
};

}  // namespace atelier
