// The dialog editor's property pages: one form per page template, showing the selected element
// (the dialog or one control) and turning each click on a style control into an undoable style
// change; and the property object through which the property window's ID field names a control.
#pragma once

#include <appfw/appfw.h>
#include <reediting/resid.h>
#include <tagbook/propwnd.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CDialogEditorDoc;
class CExtraDataView;
class RE_OptionsComboBox;

namespace paneler {
class CDialogItem;
}

class CItemFormView : public RE_CStdPropertyPage {
 public:
  CItemFormView(UINT templateId, UINT captionId);
  ~CItemFormView() override;

  // The element the page shows from now on.
  void SetElement(CDialogEditorDoc* doc, paneler::CDialogItem* item) {
    m_pDoc = doc;
    m_pItem = item;
  }
  BOOL InitialUpdate() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowStyles();
  void ShowResources(int comboId, const CLSID& editor, const std::optional<reedit::ResourceId>& current);
  BOOL ChosenResource(int comboId, std::optional<reedit::ResourceId>& chosen);
  void ShowImages();
  // The Extra page's size field: the size read (FALSE when it is no number up to 1024) and the
  // check on leaving the field.
  BOOL GetDataSize(UINT& size);
  void SetDataSize(UINT size);
  void OnSizeKillFocus();
  void RefuseDataSize();
  uint32_t ChoicesMessage() const;
  RE_OptionsComboBox* Combo(int id) const;

  CDialogEditorDoc* m_pDoc = nullptr;
  paneler::CDialogItem* m_pItem = nullptr;
  std::vector<std::unique_ptr<RE_OptionsComboBox>> m_combos;
  bool m_bLoading = false;
  bool m_bChoicesChanged = false;
  bool m_bCheckingSize = false;
  std::unique_ptr<CExtraDataView> m_pExtraView;  // the choices edited since the page was last filled
  // Per resource list, the entry of the element's own resource that the file does not hold.
  std::map<int, int> m_ownEntries;
};

// A control as the property window sees it: its ID (an object of the file's ID dictionary, held
// while shown), its caption, and a new ID given as one undoable action.
class CItemProperties : public CCmdTarget {
 public:
  CItemProperties(CDialogEditorDoc* doc, paneler::CDialogItem* item) : m_pDoc(doc), m_pItem(item) {}
  ~CItemProperties() override { Take(nullptr); }
  RE_IPropertyObject* Object() { return &m_xObject; }
  // The document lets the object go: its ID released while the dictionary lives, and no more
  // answers about the control (the property window may hold the object a little longer).
  void Orphan() {
    Take(nullptr);
    m_pDoc = nullptr;
    m_pItem = nullptr;
  }

  BEGIN_INTERFACE_PART(Object, RE_IPropertyObject)
    RE_IResourceID* STDMETHODCALLTYPE GetResourceID() override;
    RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE GetCaption(char** caption) override;
    int STDMETHODCALLTYPE GetRange() override { return RE_RANGE_CONTROL; }
    HRESULT STDMETHODCALLTYPE AllowsStringID() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* id) override;
    HRESULT STDMETHODCALLTYPE ReturnFocus() override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  END_INTERFACE_PART(Object)
  DECLARE_INTERFACE_MAP()

 private:
  void Take(RE_IResourceID* id);
  CDialogEditorDoc* m_pDoc;
  paneler::CDialogItem* m_pItem;
  RE_IResourceID* m_pID = nullptr;
};
