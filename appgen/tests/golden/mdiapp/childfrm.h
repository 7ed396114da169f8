// childfrm.h: the frame of each document window of Hello.
#pragma once

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)

 public:
  CChildFrame() = default;

 protected:
  //{{AFX_MSG(CChildFrame)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
