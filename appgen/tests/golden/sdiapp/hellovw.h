// hellovw.h: the view class of Hello.
#pragma once

class CHelloDoc;

class CHelloView : public CView {
  DECLARE_DYNCREATE(CHelloView)

 public:
  CHelloDoc* GetDocument() const;
  void OnDraw(CDC* pDC) override;

 protected:
  //{{AFX_MSG(CHelloView)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
