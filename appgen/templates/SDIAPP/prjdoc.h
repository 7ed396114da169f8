// prjdoc.h: the document class of _PROJECT_.
#pragma once

class @C_PRJ_Doc@ : public CDocument {
  DECLARE_DYNCREATE(@C_PRJ_Doc@)

 public:
  BOOL OnNewDocument() override;
  void Serialize(CArchive& ar) override;

 protected:
  //{{AFX_MSG(@C_PRJ_Doc@)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
