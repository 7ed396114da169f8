// The dialog manager: dialogs from the test program's templates, keyboard navigation, default
// buttons, mnemonics, modal loops and the item helpers.
#include <gtest/gtest-spi.h>

#include <algorithm>

#include "dialog_fixture.h"
#include "pftest.h"
#include "pfi/dialog_internal.h"
#include "pfi/paint.h"

using namespace dlgtest;
using pf::uidriver::AnswerDialog;
using pf::uidriver::PressKey;
using pf::uidriver::PumpDialogs;

namespace {

// A control id says nothing about which dialog holds the control, so a test that involves two
// dialogs has to compare window handles where it matters which one has the focus.
int FocusId() { return GetDlgCtrlID(GetFocus()); }

// The window rectangle comes in screen coordinates. Passing it as two points with a null source
// window converts both corners to the client coordinates of `dlg`, the system in which template
// positions are laid out.
RECT ChildRect(HWND dlg, HWND c) {
  RECT r;
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class Dialogs : public DialogTest {
 protected:
  // Opens a dialog from the test program's templates without a modal loop, shows it and pumps, so
  // that a test starts from a settled window. A failed creation returns null before anything is
  // shown, which callers catch with ASSERT_TRUE. The address of `box` stays in the dialog's
  // DWL_USER word, so the box must live as long as the dialog gets messages.
  HWND Modeless(int id, ProcBox* box) {
    HWND d = CreateDialogParamA(Module(), MAKEINTRESOURCEA(id), owner_, Thunk, ProcParam(box));
    if (d) {
      ShowWindow(d, SW_SHOW);
      PumpDialogs();
    }
    return d;
  }
};

// Checks layout against values computed from the font that the dialog reports, not against fixed
// pixels, so the test holds for whatever size the font really gets.
TEST_F(Dialogs, ControlsSitAtDialogUnitsOfTheTemplateFontInTemplateOrder) {
  WPARAM focusParam = 0;
  LPARAM initParam = 0;
  ProcBox box;
  box.param = 1234;
  box.proc = [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      focusParam = wp;
      initParam = lp;
      // TRUE asks the dialog manager to focus the control named in wParam. The checks after
      // creation rely on it: wParam must be IDC_RED, and IDC_RED must end up with the focus.
      return TRUE;
    }
    return FALSE;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  EXPECT_EQ(initParam, 1234);
  EXPECT_EQ(reinterpret_cast<HWND>(focusParam), GetDlgItem(d, IDC_RED));
  EXPECT_EQ(FocusId(), IDC_RED);

  // The font of the template, and base units measured from it.
  auto font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  LOGFONTA lf{};
  GetObjectA(font, sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(d, IDC_APPLY, WM_GETFONT, 0, 0)), font);
  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height. With a base of 6 by 13, for example, left would be 110 * 6 / 4 = 165 and top 66 *
  // 13 / 8 = 107, as the integer division drops the remainder.
  SIZE base = pf::ctl::FontBaseUnits(font);
  RECT want{110, 66, 150, 80};
  ASSERT_TRUE(MapDialogRect(d, &want));
  EXPECT_EQ(want.left, 110 * base.cx / 4);
  EXPECT_EQ(want.top, 66 * base.cy / 8);
  RECT got = ChildRect(d, GetDlgItem(d, IDC_APPLY));
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
  // This rectangle starts at 0,0, so its mapped right and bottom are a width and a height. They
  // are compared with the client area because a template gives the size without caption and frame.
  RECT client, size{0, 0, 200, 120};
  GetClientRect(d, &client);
  MapDialogRect(d, &size);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  // The dialog sits at the template position from the owner's client origin.
  RECT wr;
  GetWindowRect(d, &wr);
  POINT o{0, 0};
  ClientToScreen(owner_, &o);
  // The template offset counts from the owner's client origin to the outer edge of the dialog, not
  // to its client area. With a base width of 6, 20 units would be 30 pixels.
  EXPECT_EQ(wr.left, o.x + 20 * base.cx / 4);

  std::vector<int> order;
  // GW_CHILD yields the topmost child and GW_HWNDNEXT walks down the z-order. Keyboard navigation
  // uses the same order, so the tab and arrow tests below depend on the template order checked
  // here.
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(GetDlgCtrlID(c));
  std::vector<int> templ{IDC_GROUP, IDC_RED,   IDC_GREEN, IDC_BLUE,  IDC_CHECK, IDC_DISABLED, IDC_HIDDEN,
                         IDC_LABEL, IDC_TARGET, IDC_APPLY, IDC_THREE, IDOK,      IDCANCEL};
  EXPECT_EQ(order, templ);
  char cls[32];
  GetClassNameA(d, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  DestroyWindow(d);
}

// With FALSE from WM_INITDIALOG the manager must not set the focus itself. If it did, the focus
// would land on IDC_RED, the first tab stop, instead of on IDC_APPLY.
TEST_F(Dialogs, InitDialogFalseLeavesTheFocusWhereTheProcedurePutIt) {
  ProcBox box;
  box.proc = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      SetFocus(GetDlgItem(d, IDC_APPLY));
      return FALSE;
    }
    return FALSE;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  EXPECT_EQ(FocusId(), IDC_APPLY);
  DestroyWindow(d);
}

TEST_F(Dialogs, TabFollowsTabStopsSkippingDisabledAndHiddenControls) {
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  ASSERT_EQ(FocusId(), IDC_RED);
  std::vector<int> forward, back;
  // The dialog has seven stops, so seven presses visit each once and end where they began, which
  // also proves the wrap at the end. IDC_GREEN and IDC_BLUE do not show up, because the radio
  // group is entered at one button only.
  for (int i = 0; i < 7; ++i) {
    PressKey(VK_TAB);
    forward.push_back(FocusId());
  }
  for (int i = 0; i < 7; ++i) {
    PressKey(VK_TAB, pf::uidriver::kShift);
    back.push_back(FocusId());
  }
  std::vector<int> want{IDC_CHECK, IDC_TARGET, IDC_APPLY, IDC_THREE, IDOK, IDCANCEL, IDC_RED};
  EXPECT_EQ(forward, want);
  std::vector<int> wantBack{IDCANCEL, IDOK, IDC_THREE, IDC_APPLY, IDC_TARGET, IDC_CHECK, IDC_RED};
  EXPECT_EQ(back, wantBack);
  // Without a starting control the search answers the first stop going forward and the last one
  // going back.
  EXPECT_EQ(GetNextDlgTabItem(d, nullptr, FALSE), GetDlgItem(d, IDC_RED));
  EXPECT_EQ(GetNextDlgTabItem(d, nullptr, TRUE), GetDlgItem(d, IDCANCEL));
  DestroyWindow(d);
}

// Tab from inside a control (the edit field of a drop-down combo box) goes on from the control's
// place in the order, both ways.
TEST_F(Dialogs, TabFromAControlsOwnChildGoesOnFromTheControl) {
  if (!HasClass("ComboBox")) GTEST_SKIP() << "no \"ComboBox\" class yet";
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 4, 4, 80, 60, d,
                               reinterpret_cast<HMENU>(4242), nullptr, nullptr);
  ASSERT_TRUE(combo);
  // Places the combo box directly after IDC_RED in the z-order, ahead of the other two radio
  // buttons. From there Shift+Tab has to reach IDC_RED, while Tab passes IDC_GREEN and IDC_BLUE
  // and reaches IDC_CHECK.
  SetWindowPos(combo, GetDlgItem(d, IDC_RED), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND field = GetWindow(combo, GW_CHILD);
  ASSERT_TRUE(field);
  for (bool back : {false, true}) {
    // A nonzero lParam makes wParam a control handle instead of a direction. Each round has to
    // start over here, since the Tab of the round before moved the focus away; SetFocus then goes
    // one level deeper, into the combo box's edit field.
    SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo), TRUE);
    SetFocus(field);
    ASSERT_EQ(GetFocus(), field);
    PressKey(VK_TAB, back ? pf::uidriver::kShift : pf::uidriver::kNone);
    EXPECT_EQ(FocusId(), back ? IDC_RED : IDC_CHECK) << (back ? "Shift+Tab" : "Tab");
  }
  DestroyWindow(d);
}

TEST_F(Dialogs, ArrowsMoveWithinTheGroupAndCheckAutoRadioButtons) {
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  PressKey(VK_DOWN);
  EXPECT_EQ(FocusId(), IDC_GREEN);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_GREEN), BST_CHECKED);
  PressKey(VK_DOWN);
  EXPECT_EQ(FocusId(), IDC_BLUE);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_GREEN), BST_UNCHECKED);
  PressKey(VK_DOWN);  // the next control starts a group: back to the first of this one
  EXPECT_EQ(FocusId(), IDC_RED);
  PressKey(VK_UP);
  EXPECT_EQ(FocusId(), IDC_BLUE);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_BLUE), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_RED), BST_UNCHECKED);
  // TRUE asks for the previous item, so the search from the first button of the group wraps to its
  // last.
  EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, IDC_RED), TRUE), GetDlgItem(d, IDC_BLUE));
  // Tab enters the group at its checked button.
  PressKey(VK_TAB);
  EXPECT_EQ(FocusId(), IDC_CHECK);
  PressKey(VK_TAB, pf::uidriver::kShift);
  EXPECT_EQ(FocusId(), IDC_BLUE);
  DestroyWindow(d);
}

// Enter is pressed five times under changing conditions and the ids that arrive are compared at
// the end. The procedure only records the commands and never ends the dialog, so one dialog serves
// all the steps.
TEST_F(Dialogs, EnterPressesTheDefaultButtonWhichFollowsTheFocusAndDmSetDefId) {
  std::vector<int> commands;
  ProcBox box;
  box.proc = [&](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
    return m == WM_COMMAND;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  // The low word of the answer is the default id. The high word carries DC_HASDEFID, which marks
  // that the dialog has a default at all.
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  PressKey(VK_RETURN);
  EXPECT_EQ(commands, std::vector<int>{IDOK});

  // Focus on another push button makes it the default for the while.
  SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, IDC_APPLY)), TRUE);
  // The default look is a button type held in the low style bits, so the manager has to rewrite
  // the styles of both buttons as the focus moves. Two buttons of type BS_DEFPUSHBUTTON at once
  // would be wrong, hence the check of the old default too.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDC_APPLY), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(SendDlgItemMessageA(d, IDC_APPLY, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
  PressKey(VK_RETURN);
  // Leaving push buttons gives the look back to the dialog's default.
  SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, IDC_CHECK)), TRUE);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDC_APPLY), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  PressKey(VK_RETURN);
  // The focus is still on the check box here, which is no push button, so Enter goes by the
  // dialog's default id and the new id takes effect at once.
  SendMessageA(d, DM_SETDEFID, IDC_TARGET, 0);
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_TARGET, DC_HASDEFID));
  PressKey(VK_RETURN);
  // A hidden default button still answers Enter.
  ShowWindow(GetDlgItem(d, IDC_TARGET), SW_HIDE);
  PressKey(VK_RETURN);
  // In order: IDOK as the template's default, IDC_APPLY while it had the focus, IDOK again once
  // the focus sat on the check box, IDC_TARGET after DM_SETDEFID, and IDC_TARGET once more while
  // hidden.
  EXPECT_EQ(commands, (std::vector<int>{IDOK, IDC_APPLY, IDOK, IDC_TARGET, IDC_TARGET}));
  DestroyWindow(d);
}

// The two ways to cancel take different paths, a key through the message loop and WM_CLOSE sent
// straight to the dialog, and both must arrive as WM_COMMAND with IDCANCEL. The procedure does not
// end the dialog, so the second can still be tried.
TEST_F(Dialogs, EscapeAndCloseAnswerCancel) {
  std::vector<int> commands;
  ProcBox box;
  box.proc = [&](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
    return m == WM_COMMAND;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  PressKey(VK_ESCAPE);
  SendMessageA(d, WM_CLOSE, 0, 0);
  PumpDialogs();
  EXPECT_EQ(commands, (std::vector<int>{IDCANCEL, IDCANCEL}));
  DestroyWindow(d);
}

// The notification code is recorded along with the id, so the test can tell that a mnemonic on a
// push button arrives as a real BN_CLICKED.
TEST_F(Dialogs, MnemonicsPressButtonsAndLabelsFocusTheirNeighbour) {
  std::vector<std::pair<int, int>> commands;
  ProcBox box;
  box.proc = [&](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND) commands.emplace_back(LOWORD(wp), HIWORD(wp));
    return m == WM_COMMAND;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  PressKey('A', pf::uidriver::kAlt);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], std::make_pair(IDC_APPLY, static_cast<int>(BN_CLICKED)));
  // Without Alt a letter is a mnemonic too while the focus is on a button.
  pf::uidriver::TypeKeys("c");
  EXPECT_EQ(FocusId(), IDC_CHECK);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_CHECK), BST_CHECKED);
  // A label cannot take the focus, so its mnemonic goes to the control that follows it in template
  // order: IDC_TARGET comes right after IDC_LABEL. The group box below works the same way and
  // passes the focus to IDC_RED.
  PressKey('L', pf::uidriver::kAlt);
  EXPECT_EQ(FocusId(), IDC_TARGET);
  PressKey('O', pf::uidriver::kAlt);  // the group box's
  EXPECT_EQ(FocusId(), IDC_RED);
  // The mnemonic of a radio button does both things at once: it moves the focus there and checks
  // the button.
  PressKey('U', pf::uidriver::kAlt);
  EXPECT_EQ(FocusId(), IDC_BLUE);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_BLUE), BST_CHECKED);
  DestroyWindow(d);
}

TEST_F(Dialogs, ModalLoopsNestDisableTheirOwnersAndSendEnterIdle) {
  HWND outer = nullptr, inner = nullptr;
  bool ownerDisabledInOuter = false, outerDisabledInInner = false, ownerDisabledInInner = false;
  int outerIdles = 0;
  INT_PTR innerResult = 0;
  ProcBox innerBox;
  innerBox.proc = [&](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  ProcBox outerBox;
  outerBox.proc = [&](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    // WM_ENTERIDLE goes to the owner of the idle dialog, with the dialog's handle in lParam. The
    // outer dialog therefore counts the idles of the nested one, not its own; its own go to owner_
    // and are counted from the owner's log at the end.
    if (m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX && lp != 0) ++outerIdles;
    if (m == WM_COMMAND && LOWORD(wp) == IDC_APPLY) {
      // The nested loop runs inside the outer dialog's WM_COMMAND handler, so innerResult is set
      // only after the inner dialog has ended.
      innerResult = DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_NESTED), d, Thunk, ProcParam(&innerBox));
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
      EndDialog(d, 42);
      return TRUE;
    }
    return FALSE;
  };
  // Both answers are set up before the first dialog opens, because DialogBoxParamA returns only
  // when its dialog is over. The click on IDC_APPLY opens the nested dialog, whose answer ends it
  // with 7; the click on IDOK then ends the outer one with 42.
  AnswerDialog(IDD_KEYS, [&](HWND d) {
    outer = d;
    ownerDisabledInOuter = !IsWindowEnabled(owner_);
    pf::uidriver::ClickItem(d, IDC_APPLY);
    pf::uidriver::ClickItem(d, IDOK);
  });
  AnswerDialog("Nested", [&](HWND d) {
    inner = d;
    outerDisabledInInner = !IsWindowEnabled(outer);
    ownerDisabledInInner = !IsWindowEnabled(owner_);
    EndDialog(d, 7);
  });
  INT_PTR r = DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_KEYS), owner_, Thunk, ProcParam(&outerBox));
  EXPECT_EQ(r, 42);
  EXPECT_EQ(innerResult, 7);
  EXPECT_TRUE(ownerDisabledInOuter);
  EXPECT_TRUE(outerDisabledInInner);
  EXPECT_TRUE(ownerDisabledInInner);
  EXPECT_GE(outerIdles, 1);  // the nested loop's idle message goes to its owner, the outer dialog
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_FALSE(IsWindow(outer));
  EXPECT_FALSE(IsWindow(inner));
  int ownerIdles = 0;
  // Only idles that name the outer dialog count. Its window is gone by now, but the handle is used
  // just as a value to compare.
  for (const Recorded& rec : OwnerLog())
    if (rec.msg == WM_ENTERIDLE && rec.wp == MSGF_DIALOGBOX && reinterpret_cast<HWND>(rec.lp) == outer) ++ownerIdles;
  EXPECT_GE(ownerIdles, 1);
  // The owner must be enabled again and active once the loop ends.
  EXPECT_EQ(GetActiveWindow(), owner_);
}

// A modal dialog opens at the front of its owner's family: above the owner's tool windows, the
// topmost ones too (then the dialog joins the topmost band), a nested dialog above the first. A
// topmost window of another family stays above a dialog of this one.
TEST_F(Dialogs, AModalDialogOpensAboveItsOwnersTopmostToolWindows) {
  // One row of the table: the first two flags say how the tool window is made, the last two what
  // is expected of the first dialog and, equally, of the nested one.
  struct Case {
    const char* what;
    bool toolTopmost;
    bool toolOwned;      // owned by the dialog's owner (else by a window of its own)
    bool dialogAbove;    // the dialog lies above the tool window
    bool dialogTopmost;  // the dialog was put into the topmost band
  } cases[] = {
      {"owned topmost tool window", true, true, true, true},
      {"owned tool window", false, true, true, false},
      {"topmost window of another family", true, false, false, false},
  };
  // Walks down from the topmost window and answers by whichever of the two it meets first. If
  // neither turns up, the answer is false.
  auto Above = [](HWND a, HWND b) {  // a before b in the top-level z-order
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == a) return true;
      if (w == b) return false;
    }
    return false;
  };
  for (const Case& c : cases) {
    HWND stranger = c.toolOwned ? nullptr
                                : CreateWindowExA(0, "DlgTestOwner", "Stranger", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                                  200, 100, nullptr, nullptr, Module(), nullptr);
    // The tool window always has an owner: the dialog's own owner when `toolOwned` is set, else
    // the stranger, which puts it in another family.
    HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW | (c.toolTopmost ? WS_EX_TOPMOST : 0), "DlgTestOwner", "Tool",
                                WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 120, 60, c.toolOwned ? owner_ : stranger,
                                nullptr, Module(), nullptr);
    ASSERT_TRUE(tool) << c.what;
    // Creating visible top-level windows can activate them, so the owner is made active again
    // before the dialog opens.
    SetActiveWindow(owner_);
    PumpDialogs();
    bool above = false, topmost = false, nestedAbove = false, nestedTopmost = false;
    ProcBox innerBox;
    innerBox.proc = [&](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
    ProcBox outerBox;
    outerBox.proc = [&](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) return TRUE;
      if (m == WM_COMMAND && LOWORD(wp) == IDC_APPLY) {
        DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_NESTED), d, Thunk, ProcParam(&innerBox));
        return TRUE;
      }
      if (m == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(d, IDOK);
      return FALSE;
    };
    HWND outer = nullptr;
    AnswerDialog(IDD_KEYS, [&](HWND d) {
      outer = d;
      above = Above(d, tool);
      topmost = (GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      pf::uidriver::ClickItem(d, IDC_APPLY);
      pf::uidriver::ClickItem(d, IDOK);
    });
    AnswerDialog("Nested", [&](HWND d) {
      // The nested dialog has to lie above both the first dialog and the tool window, so one wrong
      // position is enough to make this false.
      nestedAbove = Above(d, outer) && Above(d, tool);
      nestedTopmost = (GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      EndDialog(d, 7);
    });
    EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_KEYS), owner_, Thunk, ProcParam(&outerBox)), IDOK)
        << c.what;
    EXPECT_EQ(above, c.dialogAbove) << c.what;
    EXPECT_EQ(topmost, c.dialogTopmost) << c.what;
    EXPECT_EQ(nestedAbove, c.dialogAbove) << c.what << ": the nested dialog";
    EXPECT_EQ(nestedTopmost, c.dialogTopmost) << c.what << ": the nested dialog";
    EXPECT_EQ((GetWindowLongA(tool, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.toolTopmost) << c.what << ": the tool window keeps its band";
    // The tool window goes first. Destroying the stranger also destroys the windows it owns, and
    // the tool window's handle would then be dead already.
    DestroyWindow(tool);
    if (stranger) DestroyWindow(stranger);
    PumpDialogs();
  }
}

// A program's own window (no dialog) that runs IsDialogMessageA over its children: Tab and the
// labels' mnemonics move the focus as in a dialog, so a drop-down list reached by its label takes
// the keys that follow (Down chooses the next item at once, Alt+Down Down Return chooses from the
// open list) instead of them going to the control that had the focus (where Return would press
// the default button).
std::vector<int> g_plainCommands;
// Stores the whole wParam, id and notification code together, so that a selection change of the
// combo box can be told from its other notifications.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) g_plainCommands.push_back(static_cast<int>(wp));
  return DefWindowProcA(h, m, wp, lp);
}

TEST_F(Dialogs, AWindowThatIsNoDialogIsNavigatedByIsDialogMessage) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = Module();
  wc.lpszClassName = "PlainNavWindow";
  ASSERT_TRUE(RegisterClassA(&wc));
  constexpr int kEdit = 11, kCombo = 12, kCheck = 13;
  // One row gives the keys to press, each with its modifiers (0 for none), and the state wanted
  // afterwards. The rows are independent: the window is built anew for each, with the focus in the
  // edit field and the list at item 0.
  struct Case {
    const char* what;
    std::vector<std::pair<BYTE, UINT>> keys;
    int focus;       // the control id with the focus afterwards
    int selected;    // the list's selection afterwards
    bool selChange;  // CBN_SELCHANGE came
    bool okPressed;  // IDOK came
  } cases[] = {
      {"Tab", {{VK_TAB, 0}}, kCombo, 0, false, false},
      {"Tab Tab", {{VK_TAB, 0}, {VK_TAB, 0}}, kCheck, 0, false, false},
      {"Shift+Tab", {{VK_TAB, pf::uidriver::kShift}}, IDOK, 0, false, false},
      {"the label's mnemonic", {{'T', pf::uidriver::kAlt}}, kCombo, 0, false, false},
      {"the mnemonic, then Down", {{'T', pf::uidriver::kAlt}, {VK_DOWN, 0}}, kCombo, 1, true, false},
      {"the mnemonic, then Alt+Down Down Return", {{'T', pf::uidriver::kAlt}, {VK_DOWN, pf::uidriver::kAlt}, {VK_DOWN, 0}, {VK_RETURN, 0}},
       kCombo, 1, true, false},
      {"the mnemonic of a check box", {{'C', pf::uidriver::kAlt}}, kCheck, 0, false, false},
      {"Return", {{VK_RETURN, 0}}, kEdit, 0, false, true},
  };
  for (const Case& c : cases) {
    HWND w = CreateWindowExA(0, "PlainNavWindow", "Plain", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 300, 200, owner_,
                             nullptr, Module(), nullptr);
    ASSERT_TRUE(w) << c.what;
    // Controls made one after another are navigated in the order they were made.
    auto add = [&](const char* cls, const char* text, DWORD style, int id, int y) {
      return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 150, 20, w,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
    };
    // Each label is made directly before the control it names, since a label's mnemonic goes to
    // the next control. That is how Alt+T on "Da&te:" reaches the combo box.
    add("Static", "&Name:", SS_LEFT, -1, 5);
    HWND edit = add("Edit", "text", WS_TABSTOP | WS_BORDER, kEdit, 25);
    add("Static", "Da&te:", SS_LEFT, -1, 50);
    HWND combo = add("ComboBox", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kCombo, 70);
    // The height of a drop-down combo box includes its open list. The 20 pixels that `add` gives
    // every control would leave the list no room.
    SetWindowPos(combo, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER);
    for (const char* item : {"Ignore", "On", "Before"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    add("Button", "&Check", WS_TABSTOP | BS_AUTOCHECKBOX, kCheck, 100);
    add("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 125);
    SetActiveWindow(w);
    SetFocus(edit);
    g_plainCommands.clear();
    for (auto [vk, mods] : c.keys) {
      pf::uidriver::Key(vk, mods);
      MSG m;
      // The queue is emptied after each key, so the next key meets the state the last one left.
      // IsDialogMessageA gets each message first, and only those it refuses are translated and
      // dispatched; a message it has handled must not be processed a second time.
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(w, &m)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
    }
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus) << c.what;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selected) << c.what;
    // The list must be closed at the end of each row. In the Alt+Down row the list opens, Down
    // moves to item 1, and Return chooses it and closes the list without reaching the OK button.
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.what;
    // Looks for the exact pair of id and code in one number. CBN_SELCHANGE is 1, so for kCombo
    // that is 12 + 1 * 65536 = 65548; BN_CLICKED is 0, so for a button it is just the id.
    auto came = [&](int id, int code) {
      return std::find(g_plainCommands.begin(), g_plainCommands.end(), static_cast<int>(MAKEWPARAM(id, code))) !=
             g_plainCommands.end();
    };
    EXPECT_EQ(came(kCombo, CBN_SELCHANGE), c.selChange) << c.what;
    EXPECT_EQ(came(IDOK, BN_CLICKED), c.okPressed) << c.what;
    DestroyWindow(w);
    PumpDialogs();
  }
  // A class can be unregistered only once none of its windows exist, so this has to follow the
  // loop, which destroys the window of each row.
  UnregisterClassA("PlainNavWindow", Module());
}

HHOOK g_filter;
int g_filterDialogCalls;
// Only counts and passes the call on. A nonzero answer of its own would tell the dialog loop that
// the message is already dealt with, and Escape would not reach the dialog.
LRESULT CALLBACK CountFilter(int code, WPARAM wp, LPARAM lp) {
  if (code == MSGF_DIALOGBOX) ++g_filterDialogCalls;
  return CallNextHookEx(g_filter, code, wp, lp);
}

TEST_F(Dialogs, TheMessageFilterHookSeesTheLoopsMessages) {
  g_filterDialogCalls = 0;
  // The hook is limited to this thread and its procedure lies in the process itself, so no module
  // handle is needed.
  g_filter = SetWindowsHookExA(WH_MSGFILTER, CountFilter, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(g_filter);
  AnswerDialog("Keys", [](HWND) { PressKey(VK_ESCAPE); });
  INT_PTR r = DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_KEYS), owner_, EndOnCommand, 0);
  UnhookWindowsHookEx(g_filter);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_GE(g_filterDialogCalls, 2);  // the key's down and up at least
}

INT_PTR g_unansweredResult;
HWND g_unansweredOwner;
TEST_F(Dialogs, AModalDialogNobodyAnsweredFailsWithItsCaptionAndCancels) {
  g_unansweredOwner = owner_;
  // The macro turns the failure into a pass: the statement must raise exactly one non-fatal
  // failure whose text contains the given part, here the caption in quotes. Were the dialog
  // accepted silently, the test would fail.
  EXPECT_NONFATAL_FAILURE(g_unansweredResult = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_NESTED),
                                                               g_unansweredOwner, EndOnCommand, 0),
                          "\"Nested\"");
  // After the failure the dialog is still cancelled in the normal way, so the call returns and the
  // owner is usable again.
  EXPECT_EQ(g_unansweredResult, IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// Here an answer does run, but it only changes a text and never ends the dialog. The failure
// carries another wording, and the dialog is cancelled as before.
TEST_F(Dialogs, ADialogLeftOpenByItsAnswerFailsToo) {
  g_unansweredOwner = owner_;
  AnswerDialog("Nested", [](HWND d) { SetDlgItemTextA(d, IDOK, "Fine"); });
  EXPECT_NONFATAL_FAILURE(g_unansweredResult = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_NESTED),
                                                               g_unansweredOwner, EndOnCommand, 0),
                          "left it open");
  EXPECT_EQ(g_unansweredResult, IDCANCEL);
}

TEST_F(Dialogs, DlgItemIntReadsSignedAndUnsignedNumbers) {
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  // The rows sit at the edges of the ranges: 4294967295 is the largest unsigned value and one more
  // fails; 2147483648 is one too many for a signed read, while -2147483648 still fits and comes
  // back as 0x80000000. Leading blanks and a plus sign are accepted; trailing letters, an empty
  // text and a minus sign in an unsigned read are not. A failed read gives 0.
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } cases[] = {
      {"123", FALSE, TRUE, 123},         {"-5", TRUE, TRUE, static_cast<UINT>(-5)}, {"-5", FALSE, FALSE, 0},
      {"  42", TRUE, TRUE, 42},          {"12x", TRUE, FALSE, 0},                    {"", TRUE, FALSE, 0},
      {"4294967295", FALSE, TRUE, 0xFFFFFFFFu}, {"4294967296", FALSE, FALSE, 0},     {"2147483648", TRUE, FALSE, 0},
      {"-2147483648", TRUE, TRUE, 0x80000000u}, {"+7", TRUE, TRUE, 7},
  };
  for (const Case& c : cases) {
    SetDlgItemTextA(d, IDC_LABEL, c.text);
    // The start value 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten is
    // noticed.
    BOOL ok = 2;
    UINT v = GetDlgItemInt(d, IDC_LABEL, &ok, c.isSigned);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  SetDlgItemInt(d, IDC_LABEL, static_cast<UINT>(-17), TRUE);
  char buf[16];
  // The returned length leaves out the terminating null: "-17" counts 3. The 16 bytes are enough
  // for the ten digits of the largest value below.
  EXPECT_EQ(GetDlgItemTextA(d, IDC_LABEL, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "-17");
  SetDlgItemInt(d, IDC_LABEL, 0xFFFFFFFFu, FALSE);
  GetDlgItemTextA(d, IDC_LABEL, buf, sizeof buf);
  EXPECT_STREQ(buf, "4294967295");
  DestroyWindow(d);
}

TEST_F(Dialogs, MessageResultsAndUserWordsLiveInTheDialogWords) {
  ProcBox box;
  box.proc = [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    // A dialog procedure's return value only says whether it handled the message. What the sender
    // gets is the DWL_MSGRESULT word, set here before TRUE is returned.
    if (m == WM_USER + 5) {
      SetWindowLongA(d, DWL_MSGRESULT, 0x12345678);
      return TRUE;
    }
    if (m == WM_USER + 6) return 99;  // TRUE without a message result answers 0
    return FALSE;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  EXPECT_EQ(SendMessageA(d, WM_USER + 5, 0, 0), 0x12345678);
  EXPECT_EQ(SendMessageA(d, WM_USER + 6, 0, 0), 0);
  EXPECT_EQ(GetWindowLongA(d, DWL_DLGPROC), reinterpret_cast<LONG_PTR>(Thunk));
  // The user word holds the address of the box, which ties a window to its own procedure and data.
  EXPECT_EQ(GetWindowLongA(d, DWL_USER), reinterpret_cast<LONG_PTR>(&box));
  DestroyWindow(d);
}

TEST_F(Dialogs, CheckRadioButtonChecksOneOfTheRange) {
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  // The range goes by control id, not by position: ids from IDC_RED to IDC_BLUE are cleared except
  // for the one given. The second call shows that the earlier choice is undone.
  CheckRadioButton(d, IDC_RED, IDC_BLUE, IDC_GREEN);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_GREEN), BST_CHECKED);
  CheckRadioButton(d, IDC_RED, IDC_BLUE, IDC_RED);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_RED), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_GREEN), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_BLUE), BST_UNCHECKED);
  CheckDlgButton(d, IDC_THREE, BST_INDETERMINATE);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_THREE), BST_INDETERMINATE);
  DestroyWindow(d);
}

TEST_F(Dialogs, ExtendedTemplatesGiveFontWeightStylesAndCentring) {
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = Modeless(IDD_EXT, &box);
  ASSERT_TRUE(d);
  LOGFONTA lf{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_TRUE(GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, IDC_APPLY), GWL_EXSTYLE) & WS_EX_STATICEDGE);
  RECT work, wr;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(d, &wr);
  // Sums of opposite edges are compared, that is, doubled centres, to avoid halves. An odd
  // difference in size cannot be centred exactly: 301 pixels in a work area from 0 to 1024 may run
  // from 361 to 662, giving 1023 against 1024, hence the tolerance of 1.
  EXPECT_LE(std::abs((wr.left + wr.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((wr.top + wr.bottom) - (work.top + work.bottom)), 1);
  EXPECT_TRUE(pf::ctl::DialogTemplateStyle(d) & DS_3DLOOK);
  DestroyWindow(d);
}

TEST_F(Dialogs, ChildSubDialogsTakePartInTheHostsTabOrderAndMnemonics) {
  ProcBox hostBox;
  hostBox.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND host = Modeless(IDD_HOST, &hostBox);
  ASSERT_TRUE(host);
  std::vector<int> pageCommands;
  ProcBox pageBox;
  pageBox.proc = [&](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND) pageCommands.push_back(LOWORD(wp));
    // FALSE for WM_INITDIALOG keeps the page from taking the focus away from the host while it is
    // created.
    return m == WM_INITDIALOG ? FALSE : m == WM_COMMAND;
  };
  HWND page = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_SUBPAGE), host, Thunk, ProcParam(&pageBox));
  ASSERT_TRUE(page);
  EXPECT_EQ(GetParent(page), host);
  // This style makes the tab and mnemonic searches of the host go into the page's controls instead
  // of treating the page as a single control.
  EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  RECT frame = ChildRect(host, GetDlgItem(host, IDC_PAGE));
  // In the tab order after the frame it fills.
  SetWindowPos(page, GetDlgItem(host, IDC_PAGE), frame.left + 2, frame.top + 2, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  PumpDialogs();
  // IDC_APPLY is the stop before the page. The first Tab must enter the page and the second must
  // leave it again for the host's IDOK.
  SetFocus(GetDlgItem(host, IDC_APPLY));
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(page, IDC_PAGEBUTTON));
  PressKey(VK_TAB);
  EXPECT_EQ(FocusId(), IDOK);
  // The focus is in the host now, yet the search finds the button inside the page. The command
  // goes to the page's procedure, as that is the button's parent.
  PressKey('P', pf::uidriver::kAlt);
  EXPECT_EQ(pageCommands, std::vector<int>{IDC_PAGEBUTTON});
  DestroyWindow(host);
  EXPECT_FALSE(IsWindow(page));
}

HBRUSH g_pink;
TEST_F(Dialogs, ControlColourAnswersOfTheDialogProcedureAreUsed) {
  g_pink = CreateSolidBrush(RGB(255, 0, 255));
  std::vector<std::pair<UINT, HWND>> asked;
  ProcBox box;
  box.proc = [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    // The control colour messages have consecutive numbers, so one range check covers them all.
    // Message and window are both recorded, to show who asked with which message.
    if (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) {
      asked.emplace_back(m, reinterpret_cast<HWND>(lp));
      SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 0, 255));
      // These messages are an exception to the DWL_MSGRESULT rule: the procedure's own return
      // value is the brush. The brush fills the background, while SetBkColor sets the colour
      // behind the text.
      return reinterpret_cast<INT_PTR>(g_pink);
    }
    return FALSE;
  };
  HWND d = Modeless(IDD_KEYS, &box);
  ASSERT_TRUE(d);
  // Forces any pending painting now, so that the colour messages have come before the checks look
  // for them.
  UpdateWindow(d);
  // Id 0 stands for the dialog itself.
  auto askedFor = [&](UINT m, int id) {
    HWND c = id ? GetDlgItem(d, id) : d;
    return std::find(asked.begin(), asked.end(), std::make_pair(m, c)) != asked.end();
  };
  EXPECT_TRUE(askedFor(WM_CTLCOLORDLG, 0));
  EXPECT_TRUE(askedFor(WM_CTLCOLORSTATIC, IDC_LABEL));
  // Check boxes and group boxes ask as static controls do; only push buttons ask with
  // WM_CTLCOLORBTN.
  EXPECT_TRUE(askedFor(WM_CTLCOLORSTATIC, IDC_CHECK));
  EXPECT_TRUE(askedFor(WM_CTLCOLORSTATIC, IDC_GROUP));
  EXPECT_TRUE(askedFor(WM_CTLCOLORBTN, IDOK));
  RECT lr;
  GetClientRect(GetDlgItem(d, IDC_LABEL), &lr);
  EXPECT_EQ(PixelAt(GetDlgItem(d, IDC_LABEL), lr.right - 1, lr.bottom - 1), RGB(255, 0, 255));
  EXPECT_EQ(PixelAt(d, 1, 1), RGB(255, 0, 255));
  DestroyWindow(d);
  // The brush has to outlive the dialog that paints with it, so it is deleted after the window.
  DeleteObject(g_pink);
}

TEST_F(Dialogs, DialogsEndedFromTheirProcedureAnswerTheResult) {
  AnswerDialog(IDD_NESTED, [](HWND d) { pf::uidriver::ClickItem(d, IDCANCEL); });
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_NESTED), owner_, EndOnCommand, 0), IDCANCEL);
  // A result need not be a command id: the value handed to EndDialog must come back unchanged.
  AnswerDialog(IDD_NESTED, [](HWND d) { EndDialog(d, 1234567); });
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_NESTED), owner_, EndOnCommand, 0), 1234567);
  // A missing template answers -1 at once.
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(999), owner_, EndOnCommand, 0), -1);
}

}  // namespace

namespace {

TEST_F(Dialogs, TheSampleDialogHoldsEveryStandardControlInTabOrder) {
  // The sample needs these window classes, so the test is skipped, not failed, while one of them
  // does not exist.
  for (const char* cls : {"Edit", "ListBox", "ComboBox", "ScrollBar"})
    if (!HasClass(cls)) GTEST_SKIP() << "no \"" << cls << "\" class yet";
  ProcBox box;
  HWND d = OpenSample(owner_, &box);
  ASSERT_TRUE(d) << GetLastError();
  struct Want {
    int id;
    const char* cls;
  } want[] = {{IDC_NAME, "Edit"},     {IDC_LIST, "ListBox"}, {IDC_COMBO, "ComboBox"}, {IDC_SCROLL, "ScrollBar"},
              {IDC_GROUP, "Button"},  {IDC_PICTURE, "Static"},  {IDC_PICTURE_BMP, "Static"},  {IDOK, "Button"}};
  for (const Want& w : want) {
    char cls[32] = "";
    GetClassNameA(GetDlgItem(d, w.id), cls, sizeof cls);
    EXPECT_STREQ(cls, w.cls) << w.id;
  }
  EXPECT_EQ(FocusId(), IDC_NAME);
  std::vector<int> order;
  // Nine stops and nine presses, so the last one wraps back to IDC_NAME, where the focus began.
  for (int i = 0; i < 9; ++i) {
    PressKey(VK_TAB);
    order.push_back(FocusId());
  }
  // The checked radio button is its group's stop.
  EXPECT_EQ(order, (std::vector<int>{IDC_LIST, IDC_COMBO, IDC_GREEN, IDC_CHECK, IDC_THREE, IDC_APPLY, IDOK, IDCANCEL,
                                     IDC_NAME}));
  // Alt+N on the label focuses the edit after it; Enter in the single-line edit is the default button's.
  PressKey(VK_TAB);
  PressKey('N', pf::uidriver::kAlt);
  EXPECT_EQ(FocusId(), IDC_NAME);
  std::string path = pftest::SnapshotDir("pfcontrols") + "/dialog-sample.png";
  // Only the success of the snapshot is checked. The picture is not compared with another one.
  EXPECT_TRUE(pf::user::SnapshotWindow(d, path)) << path;
  DestroyWindow(d);
}

}  // namespace
