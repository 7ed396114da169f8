// SendKeys into an edit control and the debugger window, driven through the window system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../debugger_ids.h"
#include "kit_test_util.h"
#include "pfi/paint.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"

namespace {

// The debugger entry as the editor reaches it: bound by ordinal from the library loaded by name.
LONG kituDebugger(ebDEBUGGER* rec) {
  // The static pointer is set up on the first call only, so the library is loaded and ordinal
  // ebORD_Debugger looked up once. A failed lookup gives -99, a value apart from the -1, 1 and 2
  // that the tests expect, so it can't pass for an answer of the debugger.
  static auto fn = reinterpret_cast<decltype(&ebDebugger)>(
      GetProcAddress(LoadLibraryA("zadize21.dll"), MAKEINTRESOURCEA(ebORD_Debugger)));
  return fn ? fn(rec) : -99;
}

// SendKeys types into whichever window has the focus, so the field is both activated and focused
// before it is returned. The caller destroys it.
HWND kituField(DWORD style) {
  HWND w = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE | style, 10, 10, 300, 100, nullptr, nullptr, nullptr,
                           nullptr);
  SetActiveWindow(w);
  SetFocus(w);
  pf::uidriver::Pump();
  return w;
}

// The buffer starts zeroed, so a failed read gives "". Text beyond 2047 characters would be cut.
std::string kituText(HWND w) {
  char buf[2048] = {};
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

TEST(KitSendKeys, TypesIntoTheFocusWindowWithEscapesAndModifiers) {
  using namespace pf::uidriver;
  Session session;
  ebHINSTANCE inst = kittest::StartKit();
  // Without ES_MULTILINE the field could not take the line break that the row "x~y" expects.
  HWND field = kituField(ES_MULTILINE | ES_AUTOHSCROLL);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(GetFocus(), field);
  // The keys land between the quotes of a script literal, so the row of two quotes is a doubled
  // quote there and types one. In "+a+(bc)d" the plus shifts the next key or the whole group,
  // which gives "ABCd". "{LEFT}" puts the caret between a and b, so the c lands there.
  struct Row {
    const char* keys;  // as the script's literal writes them
    const char* typed;
  } rows[] = {
      {"abc", "abc"},
      {"{+}{^}{~}{%}{(}{)}{[}{]}{{}{}}", "+^~%()[]{}"},
      {"\"\"", "\""},
      {"+a+(bc)d", "ABCd"},
      {"x~y", "x\r\ny"},
      {"12{BS}3", "13"},
      {"ab{LEFT}c", "acb"},
      {"{a 3}", "aaa"},
  };
  for (const Row& r : rows) {
    // Each row starts from an empty field, otherwise its text would follow that of the row before.
    SetWindowTextA(field, "");
    std::string src = std::string("Sub main()\n SendKeys \"") + r.keys + "\"\nEnd Sub\n";
    EXPECT_EQ(kittest::CompileAndRun(inst, src), 0) << r.keys << kittest::KitState().output;
    EXPECT_EQ(kituText(field), r.typed) << r.keys;
  }
  // a key text that does not parse is a runtime error, and nothing of it is typed
  SetWindowTextA(field, "");
  EXPECT_EQ(kittest::CompileAndRun(inst, "Sub main()\n SendKeys \"{NOSUCHKEY}\"\nEnd Sub\n"), ebRT_ILLEGALCALL);
  EXPECT_EQ(kituText(field), "");
  DestroyWindow(field);
  ebTerm(inst);
}

TEST(KitMsgBox, UsesTheLayersBoxOwnedByTheInstancesWindow) {
  using namespace pf::uidriver;
  Session session;
  ebHINSTANCE inst = kittest::StartKit();
  HWND owner = kituField(0);
  ebSendMessage(inst, ebMSG_SETOWNER, 0, reinterpret_cast<LPARAM>(owner));
  // The answers are set before the script runs, because MsgBox does not return until its box is
  // closed. The first call names no title, so its box is expected under "Macro".
  AnswerMessageBox("Macro", "Continue?", IDNO);
  AnswerMessageBox("Title", "Plain", IDOK);
  EXPECT_EQ(kittest::CompileAndRun(inst,
                                   "Sub main()\n r = MsgBox(\"Continue?\", 4)\n TestShow r\n"
                                   " MsgBox \"Plain\", 0, \"Title\"\nEnd Sub\n"),
            0);
  // IDNO is 7. TestShow declares a string parameter, so the numeric result arrives as text and is
  // printed in quotes.
  EXPECT_EQ(kittest::KitState().output, "TestShow \"7\"\n");
  EXPECT_EQ(ebSendMessage(inst, ebMSG_GETOWNER, 0, 0), reinterpret_cast<LONG_PTR>(owner));
  DestroyWindow(owner);
  ebTerm(inst);
}

// The owner of the debugger: records the help requests it receives.
struct KituHelp {
  WPARAM kind;
  std::string word;
};
std::vector<KituHelp> g_kituHelp;
UINT g_kituHelpMsg = 0;

LRESULT CALLBACK kituOwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // The number is 0 until SetUp registers the message, and 0 is also WM_NULL, so the second test
  // keeps such messages from being recorded as help requests.
  if (msg == g_kituHelpMsg && g_kituHelpMsg) {
    // Only a keyword request is read as carrying a text pointer in lp; other kinds record an empty
    // word. The text is copied into the string, so the record does not depend on the sender's
    // buffer.
    g_kituHelp.push_back({wp, wp == ebHELP_KEYWORD && lp ? reinterpret_cast<const char*>(lp) : ""});
    return 1;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// The record points into the fixture itself: source_ for the text and executor_ for the pointer. A
// test must therefore not change source_ while rec_.source still refers to it. gtest builds a new
// fixture for each test, so the record starts afresh.
class KitDebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering the same name gives the same number everywhere in the session, so sender and
    // receiver need only share the string.
    g_kituHelpMsg = RegisterWindowMessageA("ZIRA21_DebugHelp");
    g_kituHelp.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = kituOwnerProc;
    wc.lpszClassName = "KitTestOwner";
    // The class stays registered after a test, so later registrations in the same process fail and
    // the existing class is used; the result is not checked for that reason.
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "KitTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, nullptr,
                             nullptr, nullptr, nullptr);
    inst_ = kittest::StartKit();
    ASSERT_TRUE(kittest::Compile(inst_, source_, image_));
    rec_.size = sizeof rec_;
    rec_.instance = inst_;
    rec_.owner = owner_;
    rec_.source = source_.c_str();
    rec_.image = image_;
    rec_.macroName = "Sample";
    rec_.executor = &executor_;
    rec_.startEntry = "main";
  }
  void TearDown() override {
    kittest::FreeImage(image_);
    if (rec_.image.blocks[0] != image_.blocks[0]) kittest::FreeImage(rec_.image);
    ebTerm(inst_);
    DestroyWindow(owner_);
  }
  HWND Edit(HWND dlg) { return GetDlgItem(dlg, IDC_KIT_SOURCE); }
  // With -1 the edit control reports the line of the caret, counted from 0.
  int CaretLine(HWND dlg) { return static_cast<int>(SendMessageA(Edit(dlg), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); }

  HWND owner_ = nullptr;
  ebHINSTANCE inst_ = 0;
  std::string source_ = "Sub main()\r\n  TestShow \"hello\"\r\n  TestExecutor\r\nEnd Sub\r\n";
  ebSCRIPTIMAGE image_{};
  ebDEBUGGER rec_{};
  int executor_ = 0;
};

TEST_F(KitDebuggerTest, CancelAndUnchangedOkAnswerTwoAndKeepTheRecord) {
  using namespace pf::uidriver;
  DialogSession session;
  std::string caption, text;
  AnswerDialog("", [&](HWND dlg) {
    char buf[200] = {};
    GetWindowTextA(dlg, buf, sizeof buf);
    caption = buf;
    // The text is read before anything is typed, so it can be compared with the source handed in.
    text = kituText(Edit(dlg));
    TypeKeys("changed ");
    ClickItem(dlg, IDCANCEL);
  });
  EXPECT_EQ(kituDebugger(&rec_), 2);
  EXPECT_EQ(caption, "Macro Debugger - Sample");
  EXPECT_EQ(text, source_);
  // This compares pointers, not texts: after Cancel the record must still refer to the caller's
  // own buffer.
  EXPECT_EQ(rec_.source, source_.c_str());
  EXPECT_EQ(rec_.image.blocks[0], image_.blocks[0]);
  AnswerDialog("", [&](HWND dlg) { ClickItem(dlg, IDOK); });
  EXPECT_EQ(kituDebugger(&rec_), 2);
  EXPECT_EQ(rec_.image.blocks[0], image_.blocks[0]);
  // a record of another size is refused without a window
  ebDEBUGGER bad = rec_;
  bad.size = 12;
  EXPECT_EQ(kituDebugger(&bad), -1);
}

TEST_F(KitDebuggerTest, CompileShowsTheFirstErrorAndPutsTheCaretOnItsLineAndOkKeepsTheFix) {
  using namespace pf::uidriver;
  DialogSession session;
  Session boxes;
  AnswerMessageBox("Macro Debugger", "Undefined sub or function: Oops Line 3", IDOK);
  int caretAfterError = -1;
  std::string status;
  bool snap = false;
  AnswerDialog("", [&](HWND dlg) {
    // line 3 starts with a call of nothing known
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_HOME);
    TypeKeys("Oops 1: ");
    ClickItem(dlg, IDC_KIT_COMPILE);
    caretAfterError = CaretLine(dlg);
    char buf[200] = {};
    GetDlgItemTextA(dlg, IDC_KIT_STATUS, buf, sizeof buf);
    status = buf;
    snap = pf::user::SnapshotWindow(dlg, pftest::SnapshotDir("pfscriptkit") + "/kit-debugger.png");
    // the fix at the caret: the unknown call goes, a known command takes its place
    for (int k = 0; k < 6; ++k) Key(VK_DELETE);
    TypeKeys("TestShow \"fixed\"");
    ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(kituDebugger(&rec_), 1);
  EXPECT_EQ(caretAfterError, 2);
  EXPECT_EQ(status, "Undefined sub or function: Oops Line 3");
  EXPECT_TRUE(snap);
  ASSERT_NE(rec_.source, source_.c_str());
  EXPECT_EQ(std::string(rec_.source),
            "Sub main()\r\n  TestShow \"hello\"\r\nTestShow \"fixed\":   TestExecutor\r\nEnd Sub\r\n");
  // the new image is the new source's: it runs and calls the added command
  ASSERT_NE(rec_.image.blocks[0], image_.blocks[0]);
  ebENTRY main{"main", 0, nullptr};
  EXPECT_EQ(ebCheckEntry(inst_, &rec_.image, &main), ebCHECK_OK);
  kittest::KitState().output.clear();
  EXPECT_EQ(kittest::RunEntry(inst_, rec_.image), 0);
  // rfind with position 0 matches only at the very start, so this is a prefix test. The prefix
  // ends before the printed pointer, which differs from run to run.
  EXPECT_EQ(kittest::KitState().output.rfind("TestShow \"hello\"\nTestShow \"fixed\"\nTestExecutor ", 0), 0u)
      << kittest::KitState().output;
}

TEST_F(KitDebuggerTest, RunAttachesTheExecutorSoVerbsReachTheEditor) {
  using namespace pf::uidriver;
  DialogSession session;
  std::string status;
  AnswerDialog("", [&](HWND dlg) {
    ClickItem(dlg, IDC_KIT_RUN);
    char buf[200] = {};
    GetDlgItemTextA(dlg, IDC_KIT_STATUS, buf, sizeof buf);
    status = buf;
    ClickItem(dlg, IDCANCEL);
  });
  // Running the macro does not count as a change: Cancel still answers 2.
  EXPECT_EQ(kituDebugger(&rec_), 2);
  char expected[64];
  // The address is formatted with the same %p as in the TestExecutor callback, so the texts agree
  // whatever form the library gives pointers.
  std::snprintf(expected, sizeof expected, "TestExecutor %p\n", static_cast<void*>(&executor_));
  EXPECT_EQ(kittest::KitState().output, std::string("TestShow \"hello\"\n") + expected);
  EXPECT_EQ(status, "Run ended");
}

TEST_F(KitDebuggerTest, F1AsksTheOwnerForTheWordUnderTheCaretAndHelpForTheContents) {
  using namespace pf::uidriver;
  DialogSession session;
  AnswerDialog("", [&](HWND dlg) {
    // line 2, inside "TestShow"
    Key(VK_DOWN);
    // Four steps from column 0 pass the two spaces and "Te", leaving the caret in the middle of
    // the word.
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    PressKey(VK_F1);
    // the empty place after the last line
    Key(VK_END, kCtrl);
    PressKey(VK_F1);
    ClickItem(dlg, IDC_KIT_HELP);
    ClickItem(dlg, IDCANCEL);
  });
  EXPECT_EQ(kituDebugger(&rec_), 2);
  // A fatal check, because the lines below index three entries. They come in the order of the
  // actions: F1 on a word, F1 on the empty line, then the Help button.
  ASSERT_EQ(g_kituHelp.size(), 3u);
  EXPECT_EQ(g_kituHelp[0].kind, static_cast<WPARAM>(ebHELP_KEYWORD));
  EXPECT_EQ(g_kituHelp[0].word, "TestShow");
  EXPECT_EQ(g_kituHelp[1].kind, static_cast<WPARAM>(ebHELP_CONTEXT));
  EXPECT_EQ(g_kituHelp[2].kind, static_cast<WPARAM>(ebHELP_CONTENTS));
}

}  // namespace
