// mainfrm.h: the main frame window of Hello.
#pragma once

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame() = default;
};
