// Message boxes shown as windows: the kind's buttons and icon, the default button, what Escape
// and the close box answer, the owner disabled meanwhile, and long text wrapped inside the box.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "pftest.h"

using namespace dlgtest;
using pf::uidriver::AnswerDialog;
using pf::uidriver::PressKey;

namespace {

// Drives message boxes through MessageBoxA and checks both what they show and what the call
// answers. Each test hands AnswerDialog a callback before calling MessageBoxA, because a shown box
// blocks that call until it is answered; the callback looks at the box or works it with keys and
// clicks. Look gathers what it finds into a Seen, which the test checks after the call has
// returned. The fixture keeps PF_MSGBOX set to "window" while a test runs.
class MessageBoxWindows : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    setenv("PF_MSGBOX", "window", 1);
  }
  void TearDown() override {
    unsetenv("PF_MSGBOX");
    DialogTest::TearDown();
  }
};

struct Seen {
  std::vector<std::string> buttons;
  int focus = 0;
  bool icon = false;
  // Starts as true so that a callback that never ran fails the check for a disabled owner.
  bool ownerEnabled = true;
  std::string text;
  RECT box{};
  RECT textRect{};
  // Set by the test, not by Look: Escape may close the box, so everything else has to be read
  // first.
  bool stillOpenAfterEscape = false;
};

Seen Look(HWND d, HWND owner) {
  Seen s;
  std::vector<std::pair<LONG, std::string>> row;  // the buttons by their place, left to right
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // Text past 511 characters is cut here, so a long message can be judged by textRect but not by
    // text.
    char cls[32] = {}, text[512] = {};
    GetClassNameA(c, cls, sizeof cls);
    GetWindowTextA(c, text, sizeof text);
    if (lstrcmpiA(cls, "Button") == 0) {
      RECT r{};
      GetWindowRect(c, &r);
      row.emplace_back(r.left, text);
    }
    if (lstrcmpiA(cls, "Static") == 0) {
      if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        s.icon = SendMessageA(c, STM_GETICON, 0, 0) != 0;
      } else {
        s.text = text;
        GetWindowRect(c, &s.textRect);
      }
    }
  }
  // GetWindow walks the children in z-order, so sorting on the left edge is what gives the order
  // seen on screen.
  std::sort(row.begin(), row.end());
  for (auto& b : row) s.buttons.push_back(b.second);
  // GetFocus answers for the calling thread only, so Look has to run on the thread that owns the
  // box.
  s.focus = GetDlgCtrlID(GetFocus());
  s.ownerEnabled = IsWindowEnabled(owner) != FALSE;
  GetWindowRect(d, &s.box);
  return s;
}

TEST_F(MessageBoxWindows, EachKindShowsItsButtonsAndAnswersTheOneClickedOrEscape) {
  struct Case {
    UINT type;
    std::vector<std::string> buttons;
    int focus;        // the default button
    int escape;       // what Escape answers; 0: the box stays open
    bool icon;
    int click;        // the button then clicked when Escape left it open
  } cases[] = {
      {MB_OK, {"OK"}, IDOK, IDOK, false, 0},
      {MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {"OK", "Cancel"}, IDCANCEL, IDCANCEL, true, 0},
      {MB_YESNO | MB_ICONEXCLAMATION, {"&Yes", "&No"}, IDYES, 0, true, IDNO},
      {MB_YESNOCANCEL | MB_ICONSTOP | MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"}, IDCANCEL, IDCANCEL, true, 0},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {"&Abort", "&Retry", "&Ignore"}, IDRETRY, 0, false, IDIGNORE},
      {MB_RETRYCANCEL | MB_ICONINFORMATION, {"&Retry", "Cancel"}, IDRETRY, IDCANCEL, true, 0},
  };
  for (const Case& c : cases) {
    Seen seen;
    AnswerDialog("Kinds", [&](HWND d) {
      seen = Look(d, owner_);
      PressKey(VK_ESCAPE);
      // EndDialog hides the box at once, but it is destroyed only when the modal loop ends, so
      // IsWindow alone could still report a closed box as open.
      seen.stillOpenAfterEscape = IsWindow(d) && IsWindowVisible(d);
      // A Yes/No box ignores Escape and would keep MessageBoxA waiting; clicking IDNO ends it and
      // becomes the answer.
      if (seen.stillOpenAfterEscape) pf::uidriver::ClickItem(d, c.click);
    });
    int answer = MessageBoxA(owner_, "Go on?", "Kinds", c.type);
    EXPECT_EQ(seen.buttons, c.buttons) << c.type;
    EXPECT_EQ(seen.focus, c.focus) << c.type;
    EXPECT_EQ(seen.icon, c.icon) << c.type;
    EXPECT_EQ(seen.text, "Go on?") << c.type;
    EXPECT_FALSE(seen.ownerEnabled) << c.type;
    EXPECT_TRUE(IsWindowEnabled(owner_)) << c.type;
    if (c.escape) {
      EXPECT_FALSE(seen.stillOpenAfterEscape) << c.type;
      EXPECT_EQ(answer, c.escape) << c.type;
    } else {
      EXPECT_TRUE(seen.stillOpenAfterEscape) << c.type;
      EXPECT_EQ(answer, c.click) << c.type;
    }
  }
}

TEST_F(MessageBoxWindows, EnterAnswersTheDefaultButtonAndQueuedAnswersShowNoWindow) {
  AnswerDialog("Save", [](HWND) { PressKey(VK_RETURN); });
  // MB_DEFBUTTON2 is 0x100, which Layout shifts right by 8 to index 1, the No button.
  EXPECT_EQ(MessageBoxA(owner_, "Save changes to a.c?", "Save", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  // Tab goes left to right from the default button, Shift+Tab back, round the row.
  AnswerDialog("Save", [](HWND) {
    PressKey(VK_TAB);
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxA(owner_, "Save changes to a.c?", "Save", MB_YESNOCANCEL), IDNO);
  AnswerDialog("Save", [](HWND) {
    // Only the buttons are tab stops, so stepping back from Yes, the first, wraps to Cancel, the
    // last.
    PressKey(VK_TAB, pf::uidriver::kShift);
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxA(owner_, "Save changes to a.c?", "Save", MB_YESNOCANCEL), IDCANCEL);
  // An answer given in advance still wins: no window to work.
  pf::user::QueueMessageBoxAnswer("Save", "", IDCANCEL);
  EXPECT_EQ(MessageBoxA(owner_, "Save changes to b.c?", "Save", MB_YESNOCANCEL), IDCANCEL);
}

TEST_F(MessageBoxWindows, LongTextWrapsInsideABoxNarrowerThanTheScreen) {
  std::string text;
  for (int k = 0; k < 60; ++k) text += "The file could not be written. ";
  text += "\nLast line";
  Seen seen;
  AnswerDialog("Long", [&](HWND d) {
    seen = Look(d, owner_);
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxA(owner_, text.c_str(), "Long", MB_OK | MB_ICONSTOP), IDOK);
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Looser than the five eighths allowed for the text, since icon, margins and frame come on top:
  // with a screen and work area 1024 wide, text up to 640 and a box up to 768.
  EXPECT_LE(seen.box.right - seen.box.left, screenW * 3 / 4);
  EXPECT_GE(seen.box.left, 0);
  EXPECT_LE(seen.box.bottom, screenH);
  // Several lines tall, and inside the box.
  EXPECT_GT(seen.textRect.bottom - seen.textRect.top, 4 * 13);
  // Both rectangles come from GetWindowRect in screen coordinates, so they compare directly.
  EXPECT_GE(seen.textRect.left, seen.box.left);
  EXPECT_LE(seen.textRect.right, seen.box.right);
  EXPECT_LE(seen.textRect.bottom, seen.box.bottom);
}

}  // namespace
