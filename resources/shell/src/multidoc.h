// The shell's multi-resource document (.RES files), its template, its frame beside the
// environment and its browser view (the resources listed by type).
#pragma once

#include <string>

#include "atelier/shelldoc.h"

namespace atelier {

// A template that hands the file kind, platform and compiler settings to the document it makes.
class CShellTemplate : public CMultiDocTemplate {
  DECLARE_DYNAMIC(CShellTemplate)

 public:
  CShellTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
      : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}
  CDocument* OpenWithSettings(LPCTSTR path, int kind, int platform, BOOL mfc, const std::string& includePath,
                              const std::string& defines);

  // The settings of the document being made (read by its OnOpenDocument).
  int m_nKind = kKindRes;
  int m_nPlatform = 212;
  BOOL m_bMfc = TRUE;
  std::string m_includePath, m_defines;
};

class CMultiDocument : public CResourceShellDoc {
  DECLARE_DYNCREATE(CMultiDocument)

 public:
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCTSTR path) override;
  BOOL SaveFile(LPCTSTR path, int kind) override;

  std::string m_includePath, m_defines;

 protected:
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  afx_msg void OnFileClose();
  DECLARE_MESSAGE_MAP()
};

class CMultiFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMultiFrame)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The document's title alone ("APP.RES [ Binary resource for Windows 95 ]").
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
};

// The resources by type in the document's order, each type's resources below it; the arrow keys
// choose one, Enter or a double click opens its editor in place.
class CBrowserView : public CResourceShellView {
  DECLARE_DYNCREATE(CBrowserView)

 public:
  CResourceItem* GetSelectedItem() override;
  void Layout(int width, int height) override;
  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

 protected:
  struct Row {
    CResourceType* type;
    CResourceItem* item;  // null for a type's heading
  };
  std::vector<Row> Rows() const;
  int LineHeight() const;

  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CResourceItem* m_pSelected = nullptr;
};

}  // namespace atelier
