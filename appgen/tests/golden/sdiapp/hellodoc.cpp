// hellodoc.cpp: the document class of Hello.
#include "stdafx.h"

#include "hello.h"
#include "hellodoc.h"

IMPLEMENT_DYNCREATE(CHelloDoc, CDocument)

BOOL CHelloDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  // A new document starts here.
  return TRUE;
}

void CHelloDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // What the document stores goes here.
  } else {
    // What the document loads goes here.
  }
}

BEGIN_MESSAGE_MAP(CHelloDoc, CDocument)
  //{{AFX_MSG_MAP(CHelloDoc)
  //}}AFX_MSG_MAP
END_MESSAGE_MAP()
