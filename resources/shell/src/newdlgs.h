// The shell's small resource dialogs: New File, Create Resource / Create Custom Resource and New
// Resource Type.
#pragma once

#include <appfw/appfw.h>

#include "atelier/shelldoc.h"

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

}  // namespace atelier
