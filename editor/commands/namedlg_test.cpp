// The macro name dialog driven as a user meets it: typed names, OK enabled only for a usable
// pair, the file name given ".mac".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "namedlg.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"

namespace {

// Checks the naming rules directly, then drives the real dialog with typed keys, once to clone and
// once to rename. The tests share this table, whose rows also stand for the lines that the index
// selects.
const std::vector<sMacroNames> kNdMacros = {{"<Default>", "default.mac"}, {"Foo", "foo.mac"}, {"Bar", "bar.mac"}};

TEST(NdNameRules, TakenAndValidNamesAndTheExtension) {
  EXPECT_TRUE(MacroNameTaken(kNdMacros, "Foo"));
  EXPECT_FALSE(MacroNameTaken(kNdMacros, "foo"));
  // A name without a dot is compared as "FOO.MAC", and case is ignored.
  EXPECT_TRUE(MacroFileNameTaken(kNdMacros, "FOO"));
  EXPECT_TRUE(MacroFileNameTaken(kNdMacros, "Foo.Mac"));
  // This name has a dot, so nothing is added and it matches no row.
  EXPECT_FALSE(MacroFileNameTaken(kNdMacros, "foo.txt"));
  EXPECT_TRUE(MacroFileNameValid("word"));
  EXPECT_TRUE(MacroFileNameValid("word.MAC"));
  EXPECT_FALSE(MacroFileNameValid("word.txt"));
  EXPECT_FALSE(MacroFileNameValid("a|b"));
  EXPECT_EQ(NormaliseMacroFileName("word"), "word.mac");
  EXPECT_EQ(NormaliseMacroFileName("word.MAC"), "word.MAC");
  EXPECT_EQ(NormaliseMacroFileName("my word"), "my word");
}

TEST(NdDialog, CloningRefusesATakenFileNameInOtherLettersAndABareWordGetsTheExtension) {
  pf::uidriver::DialogSession session;
  // Both flags start at the value that would fail the test, so a handler that did not run is
  // noticed.
  bool okWhileTaken = true, okAfter = false;
  // The answer is set up first because DoModal does not return until the dialog closes.
  pf::uidriver::AnswerDialog("Rename/Clone Script", [&](HWND dlg) {
    SetFocus(GetDlgItem(dlg, 100));
    pf::uidriver::TypeKeys("New");
    SetFocus(GetDlgItem(dlg, 101));
    pf::uidriver::TypeKeys("FOO");
    okWhileTaken = IsWindowEnabled(GetDlgItem(dlg, IDOK));
    // The key extends the text to "FOO2", which is free, and with "New" already accepted both
    // fields are good.
    pf::uidriver::TypeKeys("2");
    okAfter = IsWindowEnabled(GetDlgItem(dlg, IDOK));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  cMacroNameDialog dialog(nullptr, -1, &kNdMacros, true);
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_FALSE(okWhileTaken);
  EXPECT_TRUE(okAfter);
  EXPECT_EQ(dialog.MenuName(), "New");
  EXPECT_EQ(dialog.FileName(), "FOO2.mac");
}

TEST(NdDialog, RenamingOnlyTheFileIsEnoughAndCancelLeavesBothEmpty) {
  pf::uidriver::DialogSession session;
  bool ok = false;
  std::string shown;
  pf::uidriver::AnswerDialog("Rename/Clone Script", [&](HWND dlg) {
    char text[64] = {};
    GetDlgItemTextA(dlg, 100, text, sizeof text);
    shown = text;
    SetFocus(GetDlgItem(dlg, 101));
    // Selects the whole text so that typing replaces "foo.mac" instead of adding to it.
    SendDlgItemMessageA(dlg, 101, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    pf::uidriver::TypeKeys("renamed");
    ok = IsWindowEnabled(GetDlgItem(dlg, IDOK));
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  // Index 1 is the "Foo" row, whose names the dialog should show at the start.
  cMacroNameDialog dialog(nullptr, 1, &kNdMacros, false);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(shown, "Foo");
  EXPECT_TRUE(ok);
  // The typed name was acceptable, yet Cancel must not hand it out.
  EXPECT_TRUE(dialog.MenuName().empty());
  EXPECT_TRUE(dialog.FileName().empty());
}

}  // namespace
