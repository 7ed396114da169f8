// The Text verbs reach the current edit pane the same way from a key binding and from the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editpane_standin.h"
#include "keymgr.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "textverbs.h"
#include "verbexec.h"

namespace {

class TvTextSet : public cVerbSet {
 public:
  TvTextSet() : cVerbSet(204, pf::ThisModule(), TextPaneVerbHandlers()) {}
  void* GetHandlerObject() override { return this; }
};

LRESULT CALLBACK TvProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(TvTextVerbs, ThePaneGetsTheSameOperationFromTheKeyAndFromTheMenu) {
  TvTextSet set;
  cVerbExecutor executor;
  executor.RegisterVerbSet(&set);
  cKeyBindingManager keys;
  keys.KeySet("Text", true)->AssignVerb({0x0243}, 2012);  // Ctrl+C: Copy
  keys.SetLocalKeySet("Text");
  cEditPaneStandin pane;
  SetCurEditPane(&pane);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TvProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TvPane";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "TvPane", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
  SetFocus(window);
  pf::uidriver::Key('C', pf::uidriver::kCtrl);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!keys.ProcessKeyMessage(&msg)) DispatchMessageA(&msg);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57634), nullptr), 2u);  // the menu's Copy
  EXPECT_EQ(executor.ExecuteVerb(2076, nullptr), 2u);
  EXPECT_EQ(executor.ExecuteVerb(2098, nullptr), 2u);
  EXPECT_EQ(pane.calls, (std::vector<std::string>{"block Copy", "block Copy", "display ShowTabs",
                                                  "selection ToggleColumnSelect"}));
  // A pane that disables its verbs, and no pane at all: nothing runs.
  pane.enabled = false;
  EXPECT_EQ(executor.ExecuteVerb(2012, nullptr), 1u);
  SetCurEditPane(nullptr);
  EXPECT_EQ(executor.ExecuteVerb(2014, nullptr), 2u);  // no state handler: runs, finds no pane
  EXPECT_EQ(pane.calls.size(), 4u);
  DestroyWindow(window);
  UnregisterClassA("TvPane", GetModuleHandleA(nullptr));
}

}  // namespace
