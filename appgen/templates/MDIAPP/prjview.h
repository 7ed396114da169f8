// prjview.h: the view class of _PROJECT_.
#pragma once

class @C_PRJ_Doc@;

class @C_PRJ_View@ : public CView {
  DECLARE_DYNCREATE(@C_PRJ_View@)

 public:
  @C_PRJ_Doc@* GetDocument() const;
  void OnDraw(CDC* pDC) override;

 protected:
  //{{AFX_MSG(@C_PRJ_View@)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
