// F1 in a common file dialog: the help of the dialog's context through the help services while the
// dialog is up, none with context -1, and the dialog record's hook field as it was once the help
// object goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "comdlgf1.h"
#include "helpfdlg.h"
#include "helphome_testkit.h"
#include "pf/commdlg.h"
#include "pfi/journal.h"
#include "pfi/scripthook.h"
#include "pfi/window.h"

namespace {

// Workers for the file dialog, each run once the dialog's loop waits for input.
std::deque<std::function<void(HWND)>> g_work;
DWORD WorkWhenIdle(DWORD millis) {
  HWND dialog = FindWindowA(nullptr, "Open");
  if (g_work.empty() || !dialog || !IsWindowVisible(dialog)) return millis;
  auto worker = std::move(g_work.front());
  g_work.pop_front();
  worker(dialog);
  return 0;
}
const pf::user::ScriptHooks kHooks = {WorkWhenIdle, nullptr};

void PressF1ThenCancel() {
  g_work.push_back([](HWND) {
    pf::user::InjectKey(VK_F1, true);
    pf::user::InjectKey(VK_F1, false);
  });
  g_work.push_back([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
}

class CommonDialogHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    help = home.Open("comdlgf1");
    pf::user::SetScriptHooks(&kHooks);
  }
  void TearDown() override {
    pf::user::SetScriptHooks(nullptr);
    g_work.clear();
    home.Close();
  }
  cHelpHome home;
  cHelpServices* help = nullptr;
};

TEST_F(CommonDialogHelp, F1ShowsTheHelpOfTheDialogsContextWhileItIsUp) {
  ASSERT_TRUE(help);
  const struct {
    int32_t context;
    std::vector<std::string> calls;
  } cases[] = {{20014, {home.HelpFile() + "|1|4E2E"}}, {-1, {}}};
  for (const auto& c : cases) {
    pf::ClearJournal("help");
    cHelpFileDialog dialog(true, "", "filename", OFN_HIDEREADONLY, nullptr, nullptr);
    dialog.SetHelpContext(c.context);
    PressF1ThenCancel();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.context;
    EXPECT_TRUE(g_work.empty()) << c.context;
    EXPECT_EQ(home.HelpCalls(), c.calls) << c.context;
    EXPECT_EQ(cCommonDlgHelp::Active(), nullptr);
  }
}

// The dialog's own hook procedure keeps every message, the help's registration goes with the
// dialog window, and the hook field gets its procedure back.
std::vector<UINT> g_seen;
HWND g_dialog = nullptr;
UINT_PTR CALLBACK OwnHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG || message == WM_DESTROY) g_seen.push_back(message);
  if (message == WM_INITDIALOG) {
    g_dialog = dialog;
    if (cCommonDlgHelp* h = cCommonDlgHelp::Active()) h->Install(dialog);
  }
  return 0;
}

TEST_F(CommonDialogHelp, TheDialogsOwnHookIsChainedAndPutBack) {
  ASSERT_TRUE(help);
  char file[MAX_PATH] = "filename";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  ofn.lpfnHook = &OwnHook;
  g_seen.clear();
  {
    cCommonDlgHelp attached(&ofn.lpfnHook, 20014);
    EXPECT_NE(ofn.lpfnHook, &OwnHook);
    PressF1ThenCancel();
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(home.HelpCalls(), std::vector<std::string>{home.HelpFile() + "|1|4E2E"});
    // Gone with its window: F1 for it finds no registration.
    pf::ClearJournal("help");
    EXPECT_EQ(help->HandleHelpKeyFor(g_dialog, VK_F1), 0);
    EXPECT_TRUE(home.HelpCalls().empty());
  }
  EXPECT_EQ(ofn.lpfnHook, &OwnHook);
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_INITDIALOG, WM_DESTROY}));
  EXPECT_EQ(cCommonDlgHelp::Active(), nullptr);
}

}  // namespace
