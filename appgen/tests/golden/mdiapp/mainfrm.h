// mainfrm.h: the main frame window of Hello.
#pragma once

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame() = default;

 protected:
  //{{AFX_MSG(CMainFrame)
  //}}AFX_MSG
  DECLARE_MESSAGE_MAP()
};
