// The input box's capture of the views' character output. A source of its own outside the unity
// build: the debugger's view output header declares a ViewRec of its own beside the shell's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbg/viewmgr.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "shelldialogs.h"
#include "statusevent.h"

namespace {

namespace InputBox = atrium::InputBox;
namespace UiDlg = atrium::UiDlg;
namespace StatusEvent = atrium::StatusEvent;

std::vector<int> g_icChars;
void IcRecord(char ch, int) { g_icChars.push_back(static_cast<unsigned char>(ch)); }

// Capture takes the views' character output into the input box's buffer in place of the output
// procedure installed, keeps the first 128 characters, and puts that procedure back when it ends;
// the request's edit starts with the captured text (cut to the edit's 128 characters).
TEST(InputBoxCapture, CaptureTakesTheViewOutputIntoTheInputBoxsEdit) {
  pf::uidriver::DialogSession dialogs;
  const ::ViewOut::CharProc before = ::ViewOut::CurrentCharProc();
  std::string shown;
  ::ViewOut::SetCharProc([&shown](void*, char c) { shown += c; });

  InputBox::Capture(true);
  const std::string text = std::string(100, 'a') + std::string(40, 'b');  // 140 characters
  for (char c : text) ::ViewOut::PutChar(nullptr, c);
  InputBox::Capture(true);  // on again: the buffer is emptied, the view procedure still remembered
  for (char c : text) ::ViewOut::PutChar(nullptr, c);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(InputBox::CapturedText(), text.substr(0, 128));
  InputBox::Capture(false);
  ::ViewOut::PutChar(nullptr, 'v');
  EXPECT_EQ(shown, "v");
  InputBox::Capture(false);  // already off: the view procedure stays
  ::ViewOut::PutChar(nullptr, 'w');
  EXPECT_EQ(shown, "vw");
  EXPECT_EQ(InputBox::CapturedText(), text.substr(0, 128));  // kept until capture starts again

  InputBox::Begin(26, IcRecord);  // prompt 26, "Expression"
  g_icChars.clear();
  pf::uidriver::AnswerDialog("Vantorixland C++", [&text](HWND dlg) {
    char start[200] = {};
    GetDlgItemTextA(dlg, 12051, start, sizeof start);
    EXPECT_EQ(std::string(start), text.substr(0, 128));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  InputBox::Ask(nullptr, false);
  InputBox::End();
  ASSERT_EQ(g_icChars.size(), 129u);  // the 128 characters as they stood, then 13
  EXPECT_EQ(g_icChars[0], 'a');
  EXPECT_EQ(g_icChars[127], 'b');
  EXPECT_EQ(g_icChars[128], 13);
  ::ViewOut::SetCharProc(before);
}

// The debugger's request starts its edit with a short captured text.
TEST(InputBoxCapture, TheRequestStartsWithTheCapturedText) {
  pf::uidriver::DialogSession dialogs;
  const ::ViewOut::CharProc before = ::ViewOut::CurrentCharProc();
  InputBox::Capture(true);
  ::ViewOut::PutChar(nullptr, '4');
  InputBox::Capture(false);
  InputBox::Begin(37, IcRecord);  // prompt 37, "Tab width"
  g_icChars.clear();
  pf::uidriver::AnswerDialog("Vantorixland C++", [](HWND dlg) {
    char prompt[64] = {}, start[16] = {};
    GetDlgItemTextA(dlg, 12050, prompt, sizeof prompt);
    GetDlgItemTextA(dlg, 12051, start, sizeof start);
    EXPECT_STREQ(prompt, "Tab width");
    EXPECT_STREQ(start, "4");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  InputBox::Ask(nullptr, false);
  InputBox::End();
  EXPECT_EQ(g_icChars, (std::vector<int>{'4', 13}));
  ::ViewOut::SetCharProc(before);
}

}  // namespace
