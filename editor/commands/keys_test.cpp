// Key names, key sets and their state machines, key files, and key messages fed through the
// window system's input path on the US layout and on a layout that needs AltGr for brackets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent.h"
#include "keymgr.h"
#include "pf/module.h"
#include "pfi/keylayout.h"
#include "pfi/uidriver.h"
#include "pfi/window.h"
#include "verbexec.h"

namespace {

// The key names the tests print with: modifiers, a few virtual keys and the character forms.
std::vector<uint8_t> KtNameTable() {
  const std::pair<uint16_t, const char*> names[] = {
      {0x10, "Shift+"}, {0x11, "Ctrl+"}, {0x12, "Alt+"}, {0x0809, "Tab"}, {0x0820, "Space"}, {0x0009, "Tab"},
      {0x0070, "F1"},   {0x0072, "F3"},  {0x0074, "F5"}, {0x0025, "Left"}};
  std::vector<uint8_t> t;
  for (auto& [code, name] : names) {
    t.push_back(static_cast<uint8_t>(code & 0xFF));
    t.push_back(static_cast<uint8_t>(code >> 8));
    for (const char* p = name; *p; ++p) t.push_back(static_cast<uint8_t>(*p));
    t.push_back(0);
  }
  t.push_back(0);
  t.push_back(0);
  return t;
}

struct KtNames : ::testing::Test {
  void SetUp() override {
    auto table = KtNameTable();
    ASSERT_EQ(KeyNames().Load(table.data(), table.size()), 10);
  }
};

TEST_F(KtNames, KeysAndSequencesPrintWithTheirModifiersInTheFixedOrder) {
  struct Case {
    std::vector<tKeyCode> keys;
    bool force;
    const char* text;
  } cases[] = {
      {{0x0270}, false, "Ctrl+F1"},
      {{0x0270}, true, "<Ctrl+F1>"},
      {{0x0861}, false, "a"},
      {{0x0241}, false, "Ctrl+A"},
      {{0x0109}, false, "Shift+Tab"},
      {{0x0809}, false, "Tab"},
      {{0x0209}, false, "Ctrl+Tab"},
      {{0x0774}, false, "Ctrl+Alt+Shift+F5"},
      {{0x08E9}, false, "\xE9"},
      {{0x024B, 0x0862}, false, "<Ctrl+K><b>"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(KeyNames().SeqToText(c.keys, &out, c.force));
    EXPECT_EQ(out, c.text);
  }
  std::string untouched = "x";
  EXPECT_FALSE(KeyNames().SeqToText({}, &untouched, false));
  EXPECT_EQ(untouched, "x");
}

TEST(KtKeySet, AssignAndUnbindKeepTheIndexesOnTheRightBinding) {
  cStateKeySet set("Text");
  EXPECT_TRUE(set.AssignVerb({0x024B}, 2012));
  EXPECT_FALSE(set.AssignVerb({0x024B}, 2013));          // already bound
  EXPECT_TRUE(set.AssignVerb({0x024B, 0x0862}, 2013));  // a longer one with that prefix
  EXPECT_TRUE(set.AssignVerb({0x0270}, 2012));
  EXPECT_EQ(set.FindByVerb(2012)->keys, tKeySequence{0x0270});  // the newer binding
  ASSERT_TRUE(set.Unbind({0x0270}));
  EXPECT_EQ(set.FindByVerb(2012)->keys, tKeySequence{0x024B});  // the older one again
  EXPECT_TRUE(set.AssignMacro({0x0271}, "foo"));
  uint16_t verb = 99;
  std::string macro;
  EXPECT_TRUE(set.LookupSequence({0x0271}, &verb, &macro));
  EXPECT_EQ(verb, 0);
  EXPECT_EQ(macro, "foo");
  EXPECT_FALSE(set.LookupSequence({0x024B, 0x0862, 0x0863}, &verb, &macro));

  cStateKeySet fresh;
  EXPECT_FALSE(fresh.Unbind({0x0270}));
  EXPECT_FALSE(fresh.IsModified());
  tKeySequence tooLong(33, 0x0861);
  EXPECT_FALSE(fresh.AssignVerb(tooLong, 1));
  EXPECT_TRUE(fresh.Bindings().empty());
}

// Steps of the machine: key, answer, verb reached, whether it stands at the start afterwards.
TEST(KtKeySet, TheStateMachineFollowsSequencesAndRetriesAfterACompletedBinding) {
  cStateKeySet set;
  set.AssignVerb({0x024B, 0x0862}, 10);  // Ctrl+K b
  set.AssignVerb({0x024A}, 20);          // Ctrl+J
  set.AssignVerb({0x024A, 0x0863}, 21);  // Ctrl+J c
  set.AssignVerb({0x0072}, 30);          // F3
  struct Step {
    tKeyCode key;
    bool answer;
    uint16_t verb;
    bool atStart;
  } steps[] = {
      {0x024B, true, 0, false}, {0x0862, true, 10, true},                              // Ctrl+K b
      {0x024B, true, 0, false}, {0x087A, false, 0, true},                              // Ctrl+K z: out
      {0x024A, true, 20, false}, {0x0863, true, 21, true},                             // Ctrl+J c
      {0x024A, true, 20, false}, {0x0072, true, 30, true},                             // Ctrl+J F3: retried
      {0x024A, true, 20, false}, {0x0878, false, 0, true},                             // Ctrl+J x
      {0x0878, false, 0, true},
  };
  for (const Step& s : steps) {
    uint16_t peeked = 1, verb = 1;
    std::string macro;
    bool peek = set.Peek(s.key, &peeked, &macro);
    EXPECT_EQ(set.Step(s.key, &verb, &macro), s.answer) << std::hex << s.key;
    EXPECT_EQ(peek, s.answer);
    EXPECT_EQ(verb, s.verb);
    EXPECT_EQ(peeked, s.verb);
    EXPECT_EQ(set.AtStart(), s.atStart);
  }
  // Removing the sequences prunes the tree: nothing of Ctrl+K is left, Ctrl+J still runs.
  set.Unbind({0x024B, 0x0862});
  set.Unbind({0x024A, 0x0863});
  uint16_t verb = 0;
  EXPECT_FALSE(set.Step(0x024B, &verb, nullptr));
  EXPECT_TRUE(set.Step(0x024A, &verb, nullptr));
  EXPECT_EQ(verb, 20);
  EXPECT_TRUE(set.AtStart());
}

// ---- verbs of the tests: the application and text verb tables of the library's resources ----

struct KtCalls {
  std::vector<uint16_t> verbs;
  static void Take(void* self, cVerbRequest* r) { static_cast<KtCalls*>(self)->verbs.push_back(r->verbId); }
};

class KtVerbSet : public cVerbSet {
 public:
  KtVerbSet(uint32_t table, const sVerbHandler* handlers, KtCalls* calls)
      : cVerbSet(table, pf::ThisModule(), handlers), m_calls(calls) {}
  void* GetHandlerObject() override { return m_calls; }

 private:
  KtCalls* m_calls;
};

constexpr sVerbHandler kKtAppHandlers[] = {{101, &KtCalls::Take, nullptr}, {102, &KtCalls::Take, nullptr},
                                           {105, &KtCalls::Take, nullptr}, {109, &KtCalls::Take, nullptr},
                                           {0, nullptr, nullptr}};
constexpr sVerbHandler kKtTextHandlers[] = {{2012, &KtCalls::Take, nullptr}, {2013, &KtCalls::Take, nullptr},
                                            {2014, &KtCalls::Take, nullptr}, {0, nullptr, nullptr}};

struct KtCommands : ::testing::Test {
  KtCommands() : app(201, kKtAppHandlers, &calls), text(204, kKtTextHandlers, &calls) {
    executor.RegisterVerbSet(&text);
    executor.RegisterVerbSet(&app);
  }
  KtCalls calls;
  KtVerbSet app, text;
  cVerbExecutor executor;
  cKeyBindingManager keys;
};

// The example file: Ctrl+O to OpenText globally, Ctrl+K b to Copy in the Text set, the flags at
// their start values.
constexpr char kKtExampleFile[] =
    "1\n0\n0\n0\n1\n"
    "0\n\nDLIST{\n0\n1\n024f\n0\n102\n-1\n}\n"
    "HASHSET{\n0\n4\nText\nDLIST{\n0\n2\n024b0862\n0\n2012\n-1\n}\n-1\n}\n";

TEST_F(KtCommands, TheExampleKeyFileIsWrittenByteForByteAndReadBack) {
  ASSERT_TRUE(keys.GlobalSet()->AssignVerb({0x024F}, 102));
  ASSERT_TRUE(keys.KeySet("Text", true)->AssignVerb({0x024B, 0x0862}, 2012));
  EXPECT_EQ(keys.WriteKeyText(), kKtExampleFile);

  cKeyBindingManager other;
  ASSERT_TRUE(other.ReadKeyText(kKtExampleFile));
  EXPECT_EQ(other.WriteKeyText(), kKtExampleFile);
  std::string text;
  auto table = KtNameTable();
  KeyNames().Load(table.data(), table.size());
  EXPECT_TRUE(other.VerbKeyText(2012, &text));
  EXPECT_EQ(text, "<Ctrl+K><b>");
  EXPECT_FALSE(other.GlobalSet()->IsModified());
}

TEST_F(KtCommands, ReadingDropsVerbsOfAnotherCategoryAndRefusesMalformedRecords) {
  // A Text verb (Copy) in the global set goes; the kind line may hold a verb id itself.
  const std::string dropped =
      "0\n1\n0\n0\n1\n"
      "0\n\nDLIST{\n0\n1\n024f\n0\n2012\n1\n1\n0270\n101\n-1\n}\n"
      "HASHSET{\n-1\n}\n";
  ASSERT_TRUE(keys.ReadKeyText(dropped));
  EXPECT_EQ(keys.Flags().briefSelect, 0);
  EXPECT_EQ(keys.Flags().typingReplacesSelection, 1);
  EXPECT_EQ(keys.WriteKeyText(),
            "0\n1\n0\n0\n1\n"
            "0\n\nDLIST{\n0\n1\n0270\n0\n101\n-1\n}\n"
            "HASHSET{\n-1\n}\n");

  std::string tooMany = "1\n0\n0\n0\n1\n0\n\nDLIST{\n0\n33\n" + std::string(33 * 4, '0') + "\n0\n101\n-1\n}\nHASHSET{\n-1\n}\n";
  EXPECT_FALSE(keys.ReadKeyText(tooMany));
  const char* broken[] = {
      "1\n0\n0\n0\n1\n0\n\nDLIST\n-1\n}\nHASHSET{\n-1\n}\n",              // opening line without "{"
      "1\n0\n0\n0\n1\n0\n\nDLIST{\n1\n1\n024f\n0\n102\n-1\n}\nHASHSET{\n-1\n}\n",  // element 1 first
      "1\n0\n0\n0\n1\n0\n\nDLIST{\n0\n1\n02\n",                           // block cut short
      "1\n0\n0\n",                                                        // flags cut short
  };
  for (const char* b : broken) EXPECT_FALSE(keys.ReadKeyText(b)) << b;
  // The first of two sets of one name is kept.
  ASSERT_TRUE(keys.ReadKeyText(
      "1\n0\n0\n0\n1\n0\n\nDLIST{\n-1\n}\nHASHSET{\n"
      "0\n4\nText\nDLIST{\n0\n1\n0270\n0\n2012\n-1\n}\n"
      "1\n4\nText\nDLIST{\n0\n1\n0271\n0\n2013\n-1\n}\n-1\n}\n"));
  ASSERT_TRUE(keys.KeySet("Text", false));
  EXPECT_TRUE(keys.KeySet("Text", false)->FindByVerb(2012));
  EXPECT_FALSE(keys.KeySet("Text", false)->FindByVerb(2013));
}

// ---- key messages through the input path ----

LRESULT CALLBACK KtWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
std::string* g_ktTyped = nullptr;

std::vector<WPARAM> g_ktMenuKeys;

LRESULT CALLBACK KtWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && g_ktTyped && wp >= 0x20) *g_ktTyped += static_cast<char>(wp);
  // The menu opened from the keyboard: noted, not tracked.
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) {
    g_ktMenuKeys.push_back(static_cast<WPARAM>(lp));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

struct KtTyping : KtCommands {
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = KtWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KtPane";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "KtPane", "pane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    SetFocus(window);
    g_ktTyped = &typed;
    cStateKeySet* global = keys.GlobalSet();
    global->AssignVerb({0x024F}, 101);          // Ctrl+O
    global->AssignVerb({0x0072}, 105);          // F3
    global->AssignVerb({0x0251, 0x0878}, 109);  // Ctrl+Q x
    global->AssignVerb({0x0638}, 102);          // Ctrl+Alt+8
    cStateKeySet* local = keys.KeySet("Text", true);
    local->AssignVerb({0x024B, 0x0862}, 2012);  // Ctrl+K b
    local->AssignVerb({0x024A}, 2013);          // Ctrl+J
    local->AssignVerb({0x024A, 0x0863}, 2014);  // Ctrl+J c
    keys.SetLocalKeySet("Text");
  }
  void TearDown() override {
    g_ktTyped = nullptr;
    DestroyWindow(window);
    UnregisterClassA("KtPane", GetModuleHandleA(nullptr));
    pf::user::SelectKeyboardLayout(pf::user::KeyboardLayout::kUnitedStates);
  }
  // The application's loop: the manager sees each message before the window does.
  void Loop() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (keys.ProcessKeyMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  HWND window = nullptr;
  std::string typed;
};

// Keys pressed: a virtual key with modifiers, or a character typed.
struct KtPress {
  BYTE vk;
  UINT mods;
};

void KtPressAll(const std::vector<KtPress>& presses) {
  using namespace pf::uidriver;
  for (const KtPress& p : presses) Key(p.vk, p.mods);
}

TEST_F(KtTyping, KeySequencesRunTheirVerbsAndOtherKeysReachTheWindow) {
  using pf::uidriver::kAlt;
  using pf::uidriver::kCtrl;
  using pf::uidriver::kNone;
  using pf::uidriver::kShift;
  struct Case {
    const char* what;
    std::vector<KtPress> presses;
    std::vector<uint16_t> verbs;
    const char* typed;
  } cases[] = {
      {"Ctrl+O", {{'O', kCtrl}}, {101}, ""},
      {"unbound Shift+F3 runs F3", {{VK_F3, kShift}}, {105}, ""},
      {"Ctrl+Shift+F3 runs F3", {{VK_F3, kCtrl | kShift}}, {105}, ""},
      {"Ctrl+K b", {{'K', kCtrl}, {'B', kNone}}, {2012}, ""},
      {"Ctrl+K z leaves z to the window", {{'K', kCtrl}, {'Z', kNone}}, {}, "z"},
      {"Ctrl+J then c", {{'J', kCtrl}, {'C', kNone}}, {2013, 2014}, ""},
      {"Ctrl+J then x", {{'J', kCtrl}, {'X', kNone}}, {2013}, "x"},
      {"Ctrl+Q x of the global set", {{'Q', kCtrl}, {'X', kNone}}, {109}, ""},
      {"Shift+b is the character B", {{'B', kShift}}, {}, "B"},
      {"Ctrl+Alt+8 on the US layout", {{'8', kCtrl | kAlt}}, {102}, ""},
  };
  for (const Case& c : cases) {
    calls.verbs.clear();
    typed.clear();
    KtPressAll(c.presses);
    Loop();
    EXPECT_EQ(calls.verbs, c.verbs) << c.what;
    EXPECT_EQ(typed, c.typed) << c.what;
  }
  EXPECT_FALSE(keys.IsAltGrLayout());
}

TEST_F(KtTyping, AQueuedRepeatOfAReleasedKeyIsSwallowedWhileAViewHasTheFocus) {
  cAgent view;
  executor.SetFocusAgent(&view);
  using namespace pf::uidriver;
  KeyDown(VK_F3);
  Loop();  // the first press, with the key down
  KeyDown(VK_F3);  // its repeat, queued
  KeyUp(VK_F3);
  Loop();
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{105});
  executor.ClearFocusAgent(&view);
}

TEST_F(KtTyping, AltWithALetterOpensTheMenuOfATopLevelWindowThatHasOne) {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&File");
  SetMenu(window, bar);
  g_ktMenuKeys.clear();
  pf::uidriver::Key('F', pf::uidriver::kAlt);
  Loop();
  EXPECT_EQ(g_ktMenuKeys, std::vector<WPARAM>{'F'});
  EXPECT_TRUE(calls.verbs.empty());
  // A binding of the local set for the key comes first.
  keys.GetLocalKeySet()->AssignVerb({0x0446}, 2013);  // Alt+F
  g_ktMenuKeys.clear();
  pf::uidriver::Key('F', pf::uidriver::kAlt);
  Loop();
  EXPECT_TRUE(g_ktMenuKeys.empty());
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{2013});
  SetMenu(window, nullptr);
  DestroyMenu(bar);
}

TEST_F(KtTyping, WhileAMacroRunsNoKeyIsABinding) {
  keys.SetMacroRunning(true);
  pf::uidriver::Key('J', pf::uidriver::kCtrl);
  pf::uidriver::Key('C');
  Loop();
  EXPECT_TRUE(calls.verbs.empty());
  EXPECT_EQ(typed, "c");
}

TEST_F(KtTyping, OnAnAltGrLayoutRightAltTypesTheCharacterInsteadOfRunningTheBinding) {
  pf::user::SelectKeyboardLayout(pf::user::KeyboardLayout::kAltGr);
  cKeyBindingManager altGr;  // the probe runs when the manager is made
  EXPECT_TRUE(altGr.IsAltGrLayout());
  altGr.GlobalSet()->AssignVerb({0x0638}, 102);
  altGr.GlobalSet()->AssignVerb({0x024F}, 101);
  auto loop = [&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (altGr.ProcessKeyMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  };
  using namespace pf::uidriver;
  // AltGr as the keyboard gives it: left Ctrl, then right Alt.
  KeyDown(VK_LCONTROL);
  KeyDown(VK_RMENU);
  Key('8');
  KeyUp(VK_RMENU);
  KeyUp(VK_LCONTROL);
  loop();
  EXPECT_TRUE(calls.verbs.empty());
  EXPECT_EQ(typed, "[");
  // The next key without Alt ends the pass-through; bindings run again.
  Key('O', kCtrl);
  loop();
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{101});
  // Left Alt with Ctrl is no AltGr: the binding runs.
  calls.verbs.clear();
  Key('8', kCtrl | kAlt);
  loop();
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{102});
  // The layout's own keys type its characters.
  typed.clear();
  Key(VK_OEM_5);
  loop();
  EXPECT_EQ(typed, "\xE4");
}

}  // namespace
