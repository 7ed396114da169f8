// hellodoc.h: the document class of Hello.
#pragma once

class CHelloDoc : public CDocument {
  DECLARE_DYNCREATE(CHelloDoc)

 public:
  BOOL OnNewDocument() override;
  void Serialize(CArchive& ar) override;

 protected:
  //{{AFX_MSG(CHelloDoc)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
