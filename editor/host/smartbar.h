// The tool bar of a popup frame: the class library's tool bar whose buttons come from a button
// list resource (RCDATA: the bitmap id, the command ids with 0 for a separator, then 0xFFFF),
// registered with the help services with a help handler of its own, and without the idle update
// of button states (a button never turns grey or shows a check mark by itself).
#pragma once

#include <windows.h>

#include "appfw/bars.h"
#include "quillids.h"

class cSmartBar : public CToolBar {
 public:
  cSmartBar();
  ~cSmartBar() override;

  // Answers 1 when the bar window exists and its buttons were loaded.
  int Create(CWnd* parent, UINT listId);
  // Replaces the buttons; answers 1 on success, 0 leaving the bar as it was.
  int LoadButtons(UINT listId);
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

  // The help handler (interfaces 51 and 1) the bar registers its window with.
  class cHelpHandler final : public iHelpHandler {
   public:
    int32_t QueryInterface(uint16_t id, void** out) override;
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override { return --m_refs; }
    int32_t OnHelpKey(const MSG*, HWND, int32_t*) override { return 0; }
    int32_t OnHelpClick(const MSG* msg, HWND, int32_t*) override {
      return msg && (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) ? 2 : 0;
    }
    uint32_t RefCount() const { return m_refs; }

   private:
    uint32_t m_refs = 0;
  };
  cHelpHandler& HelpHandler() { return m_handler; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  iHelpServices* m_helpServices = nullptr;
  cHelpHandler m_handler;
};
