// The shell's small resource dialogs: New File, Create Resource / Create Custom Resource and New
// Resource Type.
#pragma once

#include <appfw/appfw.h>

#include "atelier/shelldoc.h"
#include "sundries/optioncombo.h"

namespace atelier {

class CMultiDocument;

// File > New: the kind of file, its platform and whether it uses the class library's header.
class CNewFileDlg : public CDialog {
 public:
  explicit CNewFileDlg(CWnd* parent = nullptr);
  BOOL m_bMfc = TRUE;
  int m_nKind = kKindScript;
  int m_nPlatform = 210;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnTypeUpdate();
  DECLARE_MESSAGE_MAP()
};

// The type of a new resource, from the document's types (only its custom ones for the custom
// form); "Add Type..." makes a custom type of the document.
class CCreateResourceDlg : public CDialog {
 public:
  CCreateResourceDlg(CMultiDocument* doc, BOOL customOnly, CWnd* parent = nullptr);
  CResourceType* m_pType = nullptr;

 protected:
  BOOL OnInitDialog() override;
  void FillList();
  afx_msg void OnSelChange();
  afx_msg void OnDblClk();
  afx_msg void OnAddType();
  DECLARE_MESSAGE_MAP()

  CMultiDocument* m_pDoc;
  BOOL m_bCustomOnly;
};

// A new resource type by number or name; one the document already has is refused (550).
class CNewResTypeDlg : public CDialog {
 public:
  CNewResTypeDlg(CResourceTypeList* types, CWnd* parent = nullptr);
  RU_CNameOrOrdinal m_type;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTextChange();
  DECLARE_MESSAGE_MAP()

  CResourceTypeList* m_pTypes;
};

// File > Open: the common dialog in its old form on the shell's template 147, with the "Target
// platform" list; the file type chosen is offered first the next time.
class CShellOpenDialog : public CFileDialog {
 public:
  CShellOpenDialog(CWnd* parent, int platform);
  INT_PTR DoModal() override;
  int GetPlatform() const { return m_nPlatform; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  RE_OptionsComboBox m_platformBox;
  int m_nPlatform;
};

}  // namespace atelier
