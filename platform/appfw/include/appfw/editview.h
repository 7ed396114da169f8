// CEditView: a view whose window is a multi-line edit control, with the Edit commands, plain-text
// serialisation and printing of its lines.
#pragma once

#include <string>
#include <vector>

#include "appfw/controls.h"
#include "appfw/view.h"

class CArchive;

class APPFW_API CEditView : public CView {
  DECLARE_DYNCREATE(CEditView)

 public:
  CEditView();
  ~CEditView() override;

  CEdit& GetEditCtrl() const;
  // The whole text of the edit control.
  void GetWindowTextAll(CString& rString) const;
  void SetWindowTextAll(LPCTSTR lpszText);
  // Reads or writes the text as plain bytes (line ends as the edit keeps them, CR LF).
  void SerializeRaw(CArchive& ar);
  void OnDraw(CDC* pDC) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

 protected:
  std::vector<int> m_pageStarts;  // first printed row of each page
  std::vector<std::string> m_printRows;  // the text's lines broken at the page's width
  afx_msg void OnEditCut();
  afx_msg void OnEditCopy();
  afx_msg void OnEditPaste();
  afx_msg void OnEditSelectAll();
  afx_msg void OnEditUndo();
  afx_msg void OnUpdateNeedSel(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNeedClip(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
  afx_msg void OnEditClear();
  afx_msg void OnPaint();
  afx_msg BOOL OnEditChangeReflect();
  HFONT m_hPrinterFont = nullptr;
  DECLARE_MESSAGE_MAP()
};
