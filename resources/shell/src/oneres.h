// The one-resource document: an icon, cursor, bitmap or font file edited without a browser. The
// document holds one resource item whose editor reads and writes the file in its own format; its
// view shows that editor in place, 5 pixels in from every side.
#pragma once

#include "atelier/shelldoc.h"
#include "multidoc.h"

namespace atelier {

class COneResView;

class COneResDoc : public CResourceShellDoc {
  DECLARE_DYNCREATE(COneResDoc)

 public:
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCTSTR path) override;
  // The kind is the document's own: the item writes the file of its kind.
  BOOL SaveFile(LPCTSTR path, int kind) override;
  void DeleteContents() override;

  // The item of the file kind's type (203 icon, 204 cursor, 205 bitmap, 206 font); FALSE for any
  // other kind or when the editor could not be made.
  BOOL CreateItem();
  CResourceItem* GetItem() const { return m_pItem; }
  COneResView* FindShellView() const;

  // The resource type of a one-resource file kind (0 for the others).
  static int TypeOfKind(int kind);

 protected:
  void DropItem();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  afx_msg void OnFileClose();
  DECLARE_MESSAGE_MAP()

  CResourceItem* m_pItem = nullptr;
};

// The document window of a one-resource file: a document window as the browser's is.
class COneResFrame : public CMultiFrame {
  DECLARE_DYNCREATE(COneResFrame)

 public:
  // The title of the window's own view's document (its editor is in place before the window's
  // initial update).
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

 protected:
  UINT ToolBarBitmap() const override;
  const UINT* ToolBarButtons(int& count) const override;
};

class COneResView : public CResourceShellView {
  DECLARE_DYNCREATE(COneResView)

 public:
  CResourceItem* GetSelectedItem() override { return m_pItem; }
  // Shows the frame and the item's editor in place in it; E_FAIL when the item may not be edited
  // now or does not come up in place.
  HRESULT EditItem(CResourceItem* item) override;
  void Layout(int width, int height) override;

 protected:
  // Esc never closes the one editor of the window.
  afx_msg void OnCloseEditing() {}
  DECLARE_MESSAGE_MAP()

  CResourceItem* m_pItem = nullptr;
};

}  // namespace atelier
