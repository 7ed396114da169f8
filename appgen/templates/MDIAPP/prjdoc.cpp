// prjdoc.cpp: the document class of _PROJECT_.
#include "stdafx.h"

#include "prjapp.h"
#include "prjdoc.h"

IMPLEMENT_DYNCREATE(@C_PRJ_Doc@, CDocument)

BOOL @C_PRJ_Doc@::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  // A new document starts here.
  return TRUE;
}

void @C_PRJ_Doc@::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // What the document stores goes here.
  } else {
    // What the document loads goes here.
  }
}

BEGIN_MESSAGE_MAP(@C_PRJ_Doc@, CDocument)
  //{{AFX_MSG_MAP(@C_PRJ_Doc@)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
