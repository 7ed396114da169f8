// The option combo box filled from the program's CBLIST resource.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sundries/optioncombo.h"

namespace {

// A window of the class library that keeps the commands its children send.
class Parent : public CWnd {
 public:
  std::vector<std::pair<WORD, HWND>> commands;

 protected:
  // Keeps only commands with notification code 0 that come from a control other than id 300.
  // CBN_SELCHANGE has a nonzero code, so the combo box's own notice passes on to the base class.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && reinterpret_cast<HWND>(lParam) != nullptr &&
        LOWORD(wParam) != 300) {
      commands.emplace_back(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// CB_GETLBTEXT takes no buffer size, so entries must stay below 64 characters, terminator
// included.
std::vector<std::string> Entries(HWND combo) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

TEST(OptionsComboBox, FilledFromItsListAndTellsItsParent) {
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  // For a child window the menu argument carries the control id. The same 300 is used for the
  // control and for its CBLIST.
  HWND raw = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 120, 24,
                             parent.GetSafeHwnd(), reinterpret_cast<HMENU>(300), nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  RE_OptionsComboBox combo;
  ASSERT_TRUE(combo.Init(&parent, 300));
  EXPECT_EQ(Entries(raw), (std::vector<std::string>{"Left", "Center", "Right"}));
  EXPECT_EQ(SendMessageA(raw, CB_GETCURSEL, 0, 0), 0);
  // The entries carry the values 1, 2 and 1 in order, so a value and an index are different things
  // throughout this test.
  EXPECT_EQ(combo.GetSelectedValue(), 1);

  combo.SelectValue(1);  // two entries have it: the later one
  EXPECT_EQ(SendMessageA(raw, CB_GETCURSEL, 0, 0), 2);
  // The message form takes the value in wParam: 2 selects index 1.
  EXPECT_EQ(SendMessageA(raw, RE_OCB_SELECTVALUE, 2, 0), 0);
  EXPECT_EQ(SendMessageA(raw, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(raw, RE_OCB_GETVALUE, 0, 0), 2);

  // The user picks "Left": the parent hears command 1 from the combo box; picking it again is quiet.
  for (int pass = 0; pass < 2; ++pass) {
    // CB_SETCURSEL sends no notice to the parent, so the test sends CBN_SELCHANGE itself, as a
    // pick by the user would.
    SendMessageA(raw, CB_SETCURSEL, 0, 0);
    SendMessageA(parent.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(300, CBN_SELCHANGE), reinterpret_cast<LPARAM>(raw));
  }
  // One command in total: neither the repeated pick nor the earlier selections made by SelectValue
  // and by message told the parent anything.
  ASSERT_EQ(parent.commands.size(), 1u);
  EXPECT_EQ(parent.commands[0].first, 1);
  EXPECT_EQ(parent.commands[0].second, raw);

  // A disabled box shows a single N/A entry, and enabling it fills the list again.
  EnableWindow(raw, FALSE);
  EXPECT_EQ(Entries(raw), (std::vector<std::string>{"N/A"}));
  EnableWindow(raw, TRUE);
  EXPECT_EQ(Entries(raw), (std::vector<std::string>{"Left", "Center", "Right"}));
  EXPECT_EQ(SendMessageA(raw, CB_GETCURSEL, 0, 0), 0);
  // The object lets go of the window while it still exists, since destroying the parent destroys
  // its children too.
  combo.UnsubclassWindow();
  parent.DestroyWindow();
}

TEST(OptionsComboBox, WithoutItsListOrDisabled) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  HWND listless = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 24, parent.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(301), nullptr, nullptr);
  // Created disabled, so Init itself must show N/A without any change of state.
  HWND off = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_DISABLED | CBS_DROPDOWNLIST, 0, 30, 100, 24,
                             parent.GetSafeHwnd(), reinterpret_cast<HMENU>(300), nullptr, nullptr);
  RE_OptionsComboBox a, b;
  EXPECT_FALSE(a.Init(&parent, 301)) << "no CBLIST 301";
  EXPECT_TRUE(b.Init(&parent, 300));
  EXPECT_EQ(Entries(off), (std::vector<std::string>{"N/A"}));
  (void)listless;
  // Both objects are detached, including the one whose Init failed.
  a.UnsubclassWindow();
  b.UnsubclassWindow();
  parent.DestroyWindow();
}

}  // namespace
