// The Text verbs reach the current edit pane the same way from a key binding and from the menu:
// the block's clipboard operations and the marking modes on a real pane, the others on the
// stand-in pane.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ededit.h"
#include "edbuffer.h"
#include "editpane_standin.h"
#include "edpane.h"
#include "keymgr.h"
#include "linesrv.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "pftest.h"
#include "textverbs.h"
#include "verbexec.h"

namespace {

class TvTextSet : public cVerbSet {
 public:
  TvTextSet() : cVerbSet(204, pf::ThisModule(), TextPaneVerbHandlers()) {}
  void* GetHandlerObject() override { return this; }
};

struct TvView : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

LRESULT CALLBACK TvProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETFOCUS) {
    if (HWND child = GetWindow(h, GW_CHILD)) SetFocus(child);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

std::string Clipboard() {
  std::string text;
  if (OpenClipboard(nullptr)) {
    HANDLE data = GetClipboardData(CF_TEXT);
    if (const char* p = data ? static_cast<const char*>(GlobalLock(data)) : nullptr) {
      text = p;
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  return text;
}

std::string FirstLine(cEditPane* pane) {
  sLineRec* first = pane->Buffer()->Lines().First();
  return first ? std::string(first->Text()) : std::string();
}

struct TvPanes : ::testing::Test {
  TvPanes() {
    executor.RegisterVerbSet(&set);
    keys.KeySet("Text", true)->AssignVerb({0x0243}, 2012);  // Ctrl+C: Copy
    keys.SetLocalKeySet("Text");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TvProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TvFrame";
    RegisterClassA(&wc);
    frame = CreateWindowExA(0, "TvFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            wc.hInstance, nullptr);
    cEditBuffer* buffer = linesrv::CreateBuffer(dir.win("a.txt"));
    pane = std::make_unique<cEditPane>(&view, buffer, frame);
    linesrv::ReleaseBuffer(buffer);
    ShowWindow(pane->Window(), SW_SHOW);
    SetFocus(pane->Window());
    pane->MakeCurrent();
    for (char c : std::string("hello world")) pane->TypeCharacter(c);
  }
  ~TvPanes() override {
    pane.reset();
    DestroyWindow(frame);
    UnregisterClassA("TvFrame", GetModuleHandleA(nullptr));
  }
  void PressKeys() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!keys.ProcessKeyMessage(&msg)) DispatchMessageA(&msg);
  }
  pftest::TempDir dir;
  TvTextSet set;
  cVerbExecutor executor;
  cKeyBindingManager keys;
  TvView view;
  HWND frame = nullptr;
  std::unique_ptr<cEditPane> pane;
};

TEST_F(TvPanes, TheBlockVerbsActOnTheCurrentPaneFromTheKeyAndFromTheMenu) {
  // Nothing marked: the block's verbs are not available.
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57634), nullptr), 1u);
  pane->MarkBlock(kSelectStream, 0, 0, 0, 5);
  pf::uidriver::Key('C', pf::uidriver::kCtrl);
  PressKeys();
  EXPECT_EQ(Clipboard(), "hello");
  // The menu's Cut takes the block out; Paste puts it back at the cursor.
  pane->MarkBlock(kSelectStream, 0, 5, 0, 11);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57635), nullptr), 2u);
  EXPECT_EQ(FirstLine(pane.get()), "hello");
  EXPECT_EQ(Clipboard(), " world");
  EXPECT_FALSE(pane->BlockMarked());
  pane->MoveCursorTo(0, 0);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57637), nullptr), 2u);
  EXPECT_EQ(FirstLine(pane.get()), " worldhello");
}

TEST_F(TvPanes, MarkingModesToggleAndTheOtherVerbsStillReachTheStandIn) {
  const struct {
    uint16_t verb;
    int32_t mode;
  } modes[] = {{2095, kSelectStream}, {2097, kSelectLine}, {2098, kSelectColumn}};
  for (const auto& m : modes) {
    EXPECT_EQ(executor.ExecuteVerb(m.verb, nullptr), 2u) << m.verb;
    EXPECT_TRUE(pane->BlockMarked()) << m.verb;
    EXPECT_EQ(pane->State().selectMode, m.mode) << m.verb;
    EXPECT_EQ(executor.ExecuteVerb(m.verb, nullptr), 2u) << m.verb;
    EXPECT_FALSE(pane->BlockMarked()) << m.verb;
  }
  // Another mode while marked switches to it; ClearSelect ends it.
  executor.ExecuteVerb(2095, nullptr);
  executor.ExecuteVerb(2098, nullptr);
  EXPECT_EQ(pane->State().selectMode, kSelectColumn);
  EXPECT_TRUE(pane->BlockMarked());
  executor.ExecuteVerb(2100, nullptr);
  EXPECT_FALSE(pane->BlockMarked());

  cEditPaneStandin standin;
  SetCurEditPane(&standin);
  EXPECT_EQ(executor.ExecuteVerb(2076, nullptr), 2u);
  EXPECT_EQ(executor.ExecuteVerb(2089, nullptr), 2u);
  EXPECT_EQ(standin.calls, (std::vector<std::string>{"display ShowTabs", "block Uppercase"}));
  // A stand-in that disables its verbs, and none at all: nothing runs.
  standin.enabled = false;
  EXPECT_EQ(executor.ExecuteVerb(2089, nullptr), 1u);
  SetCurEditPane(nullptr);
  EXPECT_EQ(executor.ExecuteVerb(2014, nullptr), 2u);  // no state handler: runs, finds no pane
  EXPECT_EQ(standin.calls.size(), 2u);
}

}  // namespace
