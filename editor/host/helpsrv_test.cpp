// Tests of the help services: registrations found through parents, F1 and Shift+F1 by the keys
// held, the help mode with its cursor and clicks, a missing help file, help and description
// texts of commands, and the keyword search's place among the services.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "helphome_testkit.h"
#include "helpsrv.h"
#include "pfi/journal.h"
#include "pfi/uidriver.h"
#include "resblock.h"
#include "verbtset.h"

namespace helpsrvtest {

namespace ui = pf::uidriver;
namespace hfs = std::filesystem;

std::string HsWinPath(const hfs::path& host) { return cHelpHome::WinPath(host); }

// A handler that answers its slots as told and records the calls.
class HsHandler final : public iHelpHandler {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == 51 || id == 1 ? this : nullptr;
    if (*out) AddRef();
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  int32_t OnHelpKey(const MSG*, HWND, int32_t* context) override {
    ++keys;
    if (newContext) *context = newContext;
    return keyAnswer;
  }
  int32_t OnHelpClick(const MSG*, HWND, int32_t*) override { return clickAnswer; }
  uint32_t refs = 0;
  int keys = 0;
  int32_t keyAnswer = 0;
  int32_t clickAnswer = 0;
  int32_t newContext = 0;
};

class HelpServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    help = home.Open("quill-help-");
    ASSERT_NE(help, nullptr);
    dir = home.dir;
    app = home.app;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "HsWindow";
    RegisterClassA(&wc);
    top = CreateWindowExA(0, "HsWindow", "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    child = CreateWindowExA(0, "HsWindow", "child", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    pf::ClearJournal("help");
  }
  void TearDown() override {
    DestroyWindow(top);
    home.Close();
  }
  MSG Key(HWND w, WPARAM vk) { return MSG{w, WM_KEYDOWN, vk, 0, 0, {}}; }
  std::vector<std::string> HelpCalls() { return pf::JournalEntries("help"); }

  cHelpHome home;
  hfs::path dir;
  cBrowserAppObject* app = nullptr;
  cHelpServices* help = nullptr;
  HWND top = nullptr, child = nullptr;
  HsHandler handler;  // outlives the application's registry
};

TEST_F(HelpServicesTest, F1AndShiftF1FollowTheKeysHeldAndTheRegistrationThroughParents) {
  EXPECT_EQ(std::string(help->GetHelpFile()), HsWinPath(dir / "QOV32.HLP"));
  ASSERT_EQ(help->RegisterWindow(top, 20207, 0, &handler), kQuillOk);
  EXPECT_EQ(handler.refs, 1u);
  struct KeyCase {
    UINT mods;
    int32_t taken;
    bool helpMode;
    size_t helpCalls;
  };
  const KeyCase cases[] = {
      {ui::kNone, 1, false, 1},   // F1: help for the child's registered parent
      {ui::kCtrl, 0, false, 0},   // Ctrl+F1 and Alt+F1 are no help keys
      {ui::kAlt, 0, false, 0},
      {ui::kShift, 1, true, 0},   // Shift+F1: help mode
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("mods " + std::to_string(c.mods));
    pf::ClearJournal("help");
    // The keys held, as the thread's keyboard state gives them.
    BYTE keys[256] = {};
    if (c.mods & ui::kCtrl) keys[VK_CONTROL] = 0x80;
    if (c.mods & ui::kAlt) keys[VK_MENU] = 0x80;
    if (c.mods & ui::kShift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    MSG f1 = Key(child, VK_F1);
    EXPECT_EQ(help->FilterMessage(&f1, FALSE), c.taken);
    BYTE none[256] = {};
    SetKeyboardState(none);
    EXPECT_EQ(help->IsInHelpMode(), c.helpMode);
    ASSERT_EQ(HelpCalls().size(), c.helpCalls);
    if (c.helpCalls) {
      EXPECT_EQ(HelpCalls()[0], HsWinPath(dir / "QOV32.HLP") + "|1|4EEF");
    }
  }
  EXPECT_EQ(handler.keys, 1);
  // In help mode a click shows the clicked window's help and ends the mode; a right button
  // release passes; other mouse messages are swallowed.
  EXPECT_EQ(help->FilterWindowMessage(child, WM_MOUSEMOVE, 0, 0), 1);
  EXPECT_EQ(help->FilterWindowMessage(child, WM_RBUTTONUP, 0, 0), 0);
  EXPECT_EQ(help->FilterWindowMessage(child, WM_PAINT, 0, 0), 0);
  pf::ClearJournal("help");
  EXPECT_EQ(help->FilterWindowMessage(child, WM_LBUTTONDOWN, 0, 0), 1);
  EXPECT_FALSE(help->IsInHelpMode());
  EXPECT_EQ(HelpCalls().size(), 1u);
  // Escape leaves help mode too; outside it nothing is filtered.
  help->EnterHelpMode();
  MSG escape = Key(child, VK_ESCAPE);
  EXPECT_EQ(help->FilterWindowMessage(escape.hwnd, escape.message, escape.wParam, 0), 1);
  EXPECT_FALSE(help->IsInHelpMode());
  EXPECT_EQ(help->FilterWindowMessage(child, WM_LBUTTONDOWN, 0, 0), 0);
  // A handler may change the context, or keep the key for itself.
  pf::ClearJournal("help");
  handler.newContext = 20252;
  MSG f1 = Key(child, VK_F1);
  EXPECT_EQ(help->FilterMessage(&f1, FALSE), 1);
  EXPECT_EQ(HelpCalls(), (std::vector<std::string>{HsWinPath(dir / "QOV32.HLP") + "|1|4F1C"}));
  handler.keyAnswer = 2;
  EXPECT_EQ(help->FilterMessage(&f1, FALSE), 0);
  handler.keyAnswer = 3;
  EXPECT_EQ(help->FilterMessage(&f1, FALSE), 1);
  EXPECT_EQ(HelpCalls().size(), 1u);
  // Modal states never start help mode; disabled help takes no key; an unregistered window none.
  handler.keyAnswer = 0;
  BYTE shift[256] = {};
  shift[VK_SHIFT] = 0x80;
  SetKeyboardState(shift);
  EXPECT_EQ(help->FilterMessage(&f1, TRUE), 0);
  BYTE none[256] = {};
  SetKeyboardState(none);
  help->EnableHelp(false);
  EXPECT_EQ(help->FilterMessage(&f1, FALSE), 0);
  help->EnableHelp(true);
  help->UnregisterWindow(top);
  EXPECT_EQ(handler.refs, 0u);
  EXPECT_EQ(help->FilterMessage(&f1, FALSE), 0);
}

TEST_F(HelpServicesTest, CommandsHaveHelpAndTextsOrSayTheyHaveNone) {
  // The verb tables of the class browser and of the application, as the library registers them.
  cVerbSet classBrowser(200, CommtoolModule(), nullptr), application(201, CommtoolModule(), nullptr);
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  ASSERT_NE(executor, nullptr);
  executor->RegisterVerbSet(&classBrowser);
  executor->RegisterVerbSet(&application);
  executor->Release();
  // A command with a help context shows it; one without names itself in the message.
  EXPECT_EQ(help->HelpOnCommand(2), kQuillOk);  // AddTop: 20207
  EXPECT_EQ(HelpCalls(), (std::vector<std::string>{HsWinPath(dir / "QOV32.HLP") + "|1|4EEF"}));
  std::vector<std::string> said;
  ui::AnswerMessageBox("Browser", "", [&](const std::string&, const std::string& text, UINT type) {
    said.push_back(text);
    EXPECT_EQ(type & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
    return IDOK;
  });
  help->HelpOnCommand(0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "No help is available for this command.");
  // Descriptions: four fixed debugger texts, then the verbs' own.
  struct TextCase {
    uint32_t command;
    int32_t answer;
    const char* text;
  };
  const TextCase cases[] = {{4496, kQuillOk, "Toggle breakpoint"}, {4503, kQuillOk, "Evaluate Selection"},
                            {4297, kQuillOk, "Open file"},         {4197, kQuillOk, "Add top class"},
                            {4200, static_cast<int32_t>(0x80000008u), ""}, {0, static_cast<int32_t>(0x80000008u), ""}};
  for (const TextCase& c : cases) {
    cStr text("stale");
    EXPECT_EQ(help->GetCommandText(c.command, &text), c.answer) << c.command;
    EXPECT_STREQ(text.GetText(), c.text) << c.command;
  }
  EXPECT_EQ(cHelpServices::ContextForControlId(20056), 20056);
  EXPECT_EQ(cHelpServices::ContextForControlId(30000), -1);
  // Without its file, help says so.
  std::error_code ignored;
  hfs::remove_all(dir / "QOV32.HLP", ignored);
  said.clear();
  ui::AnswerMessageBox("Browser", "", [&](const std::string&, const std::string& text, UINT) {
    said.push_back(text);
    return IDOK;
  });
  EXPECT_EQ(help->ShowHelp(5), 0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Could not open help file " + HsWinPath(dir / "QOV32.HLP"));
}

}  // namespace helpsrvtest
