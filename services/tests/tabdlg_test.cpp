// The tabbed-dialog framework worked through its own dialogs: the tab strip's messages and layout,
// switching pages (creation, failures, skipped entries, notifications to pages put away), the
// dialog loop's one keyboard over the frame and its page, and file-dialog pages that keep what
// the user typed across a switch.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pfi/paths.h"
#include "pfi/uidriver.h"
#include "pftest.h"
#include "combo.h"
#include "roster_options.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace {

using namespace pf::uidriver;

std::vector<std::string> g_log;
int g_creations = 0;
bool g_refuseB = false;

std::string WindowName(HWND w) { return w ? "w" : "null"; }

void Log(const std::string& s) { g_log.push_back(s); }

// A page that logs what the framework tells it; its state word is its letter's code.
INT_PTR PageCommon(const char* name, LONG_PTR state, HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      ++g_creations;
      Log(std::string(name) + " init " + std::to_string(lp));
      SetWindowLongPtrA(w, DWLP_USER, state);
      return TRUE;
    case WM_DESTROY:
      Log(std::string(name) + " destroy " + std::to_string(lp));
      return FALSE;
    case WM_TD_ANYCHANGES:
      Log(std::string(name) + " anychanges " + WindowName(w) + " " + std::to_string(lp));
      return state == 0xB ? 2 : 1;
    case WM_TD_QUERYEND:
      Log(std::string(name) + " queryend " + WindowName(w));
      return !(g_refuseB && state == 0xB);
    case WM_TD_END:
      Log(std::string(name) + " end " + std::to_string(wp) + " " + WindowName(w) + " " + std::to_string(lp));
      return wp == 1 ? state : 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return TRUE;
  }
  return FALSE;
}
INT_PTR CALLBACK PageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageCommon("A", 0xA, w, m, wp, lp); }
INT_PTR CALLBACK PageB(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageCommon("B", 0xB, w, m, wp, lp); }
INT_PTR CALLBACK PageFoo(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageCommon("Foo", 0xF, w, m, wp, lp); }
INT_PTR CALLBACK PageFails(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    Log("Fail init");
    return SubDialogCancelInit(w, TD_NOMEMORY);
  }
  if (m == WM_CLOSE) {
    DestroyWindow(w);
    return TRUE;
  }
  return FALSE;
}

// A frame that keeps nothing of its own: the tests drive the framework.
INT_PTR CALLBACK BareFrame(HWND, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_COMMAND) Log("frame command " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
  return FALSE;
}

TABDLG* NewRecord(HWND self, int maxTabs) {
  auto* td = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(maxTabs)));
  td->maxTabs = maxTabs;
  td->hwndSelf = self;
  td->xOffset = td->yOffset = 1;
  td->curSel = -1;
  SetWindowLongPtrA(self, DWLP_USER, reinterpret_cast<LONG_PTR>(td));
  return td;
}

bool TakeSwitched(HWND frame) {
  MSG m;
  return PeekMessageA(&m, frame, WM_TD_SWITCHED, WM_TD_SWITCHED, PM_REMOVE) != 0;
}

class TabDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    TabDlgResetForTests();
    g_log.clear();
    g_creations = 0;
    g_refuseB = false;
    ASSERT_GT(TabCtrlInit(Instance()), 0);
  }
  void TearDown() override {
    TabCtrlUninit(Instance());
    TabDlgResetForTests();
  }
  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }
};

TEST_F(TabDialogs, TheStripAnswersListBoxMessagesAndLaysOutItsTabs) {
  HWND frame = CreateDialogParamA(Instance(), "TDFRAME", nullptr, BareFrame, 0);
  ASSERT_NE(frame, nullptr);
  HWND strip = GetDlgItem(frame, IDC_TD_STRIP);
  EXPECT_EQ(SendMessageA(strip, LB_GETCURSEL, 0, 0), -1);
  const std::string forty(40, 'x');
  const char* texts[] = {"General", forty.c_str(), "C", "D", "E"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SendMessageA(strip, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i])), i);
  EXPECT_EQ(SendMessageA(strip, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("F")), LB_ERRSPACE);
  EXPECT_EQ(tabdlg_internal::TabCtrlTextOf(strip, 1), std::string(31, 'x'));
  EXPECT_EQ(tabdlg_internal::TabCtrlTextOf(strip, 4), "E") << "the five tabs stay";
  char text[32] = {};
  EXPECT_EQ(SendMessageA(strip, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 16);
  EXPECT_STREQ(text, "Not Implemented");
  EXPECT_EQ(SendMessageA(strip, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);

  // The selected tab: 4 pixels taller, 2 further left, 2 lower; the next one follows it.
  RECT plain0, sel0, next1, next2;
  SendMessageA(strip, LB_SETCURSEL, 1, 0);
  ASSERT_TRUE(tabdlg_internal::TabCtrlLayoutOf(strip, 0, &plain0));
  SendMessageA(strip, LB_SETCURSEL, 0, 0);
  ASSERT_TRUE(tabdlg_internal::TabCtrlLayoutOf(strip, 0, &sel0));
  ASSERT_TRUE(tabdlg_internal::TabCtrlLayoutOf(strip, 1, &next1));
  ASSERT_TRUE(tabdlg_internal::TabCtrlLayoutOf(strip, 2, &next2));
  EXPECT_EQ(sel0.left, plain0.left - 2);
  EXPECT_EQ(sel0.bottom, plain0.bottom + 2);
  EXPECT_EQ(sel0.bottom - sel0.top, plain0.bottom - plain0.top + 4);
  EXPECT_EQ(sel0.right - sel0.left, plain0.right - plain0.left);
  EXPECT_EQ(next1.left, sel0.right) << "no gap after the selected tab";
  EXPECT_EQ(next2.left, next1.right + 2) << "two pixels between plain tabs";
  EXPECT_TRUE(g_log.empty()) << "LB_SETCURSEL never notifies";

  // Keys: Left on the first tab and Right on the last keep the selection and send nothing.
  EXPECT_EQ(SendMessageA(strip, WM_KEYDOWN, VK_LEFT, 0), 0);
  EXPECT_TRUE(g_log.empty());
  SendMessageA(strip, LB_SETCURSEL, 4, 0);
  EXPECT_EQ(SendMessageA(strip, WM_KEYDOWN, VK_RIGHT, 0), 0);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(SendMessageA(strip, WM_KEYDOWN, VK_UP, 0), 0);
  EXPECT_EQ(SendMessageA(strip, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageA(strip, WM_KEYDOWN, 'A', 0), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"frame command 1235 1"});

  // A click on a tab chooses it and takes the focus; on the chosen one it only takes the focus.
  g_log.clear();
  SetFocus(frame);
  RECT r0;
  tabdlg_internal::TabCtrlLayoutOf(strip, 0, &r0);
  const LPARAM at = MAKELPARAM(r0.left + 3, r0.bottom - 3);
  SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(strip, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(SendMessageA(strip, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(GetFocus(), strip);
  SetFocus(frame);
  tabdlg_internal::TabCtrlLayoutOf(strip, 0, &r0);
  SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r0.left + 3, r0.bottom - 3));
  EXPECT_EQ(GetFocus(), strip);
  EXPECT_EQ(g_log, std::vector<std::string>{"frame command 1235 1"});
  DestroyWindow(frame);
}

TEST_F(TabDialogs, SwitchingMakesAndDestroysPagesAndNotifiesThoseShownOnce) {
  HWND frame = CreateDialogParamA(Instance(), "TDLISTFRAME", nullptr, BareFrame, 0);
  ASSERT_NE(frame, nullptr);
  TABDLG* td = NewRecord(frame, 5);
  SubDialogCreateTab(td, "A", "TDPAGEA", PageA, 0);
  SubDialogCreateTab(td, "!Foo", "TDPAGEB", PageFoo, 0);
  SubDialogCreateTab(td, "B", "TDPAGEB", PageB, 0);
  SubDialogCreateTab(td, "Fail", "TDPAGEB", PageFails, 0);
  EXPECT_EQ(td->numTabs, 4);
  EXPECT_EQ(SendDlgItemMessageA(frame, IDC_TD_STRIP, LB_GETCOUNT, 0, 0), 4);

  EXPECT_EQ(SubDialogSwitch(td, 0, Instance()), TD_OK);
  HWND pageA = td->hwndSubDlg;
  ASSERT_TRUE(IsWindow(pageA));
  EXPECT_EQ(GetParent(pageA), frame);
  EXPECT_EQ(td->tabInfo[0].dlgState, 0xA);
  EXPECT_EQ(SubDialogSwitch(td, 0, Instance()), TD_OK);
  EXPECT_EQ(g_creations, 1) << "switching to the shown page makes no window";
  EXPECT_EQ(td->hwndSubDlg, pageA);

  // "!Foo" is never shown: the next usable entry is.
  EXPECT_EQ(SubDialogSwitch(td, 1, Instance()), TD_OK);
  EXPECT_FALSE(IsWindow(pageA));
  EXPECT_EQ(td->curSel, 2);
  EXPECT_EQ(SendDlgItemMessageA(frame, IDC_TD_STRIP, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A init 0", "A destroy 0", "B init 0"}));

  // A page that gives up at its start: the previous page is shown again and its code comes back.
  g_log.clear();
  EXPECT_FALSE(TakeSwitched(frame));
  EXPECT_EQ(SubDialogSwitch(td, 3, Instance()), TD_NOMEMORY);
  EXPECT_EQ(td->curSel, 2);
  EXPECT_TRUE(IsWindow(td->hwndSubDlg));
  EXPECT_EQ(SendDlgItemMessageA(frame, IDC_TD_STRIP, LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(TakeSwitched(frame));
  Pump();  // the failed page closes itself
  EXPECT_EQ(g_log, (std::vector<std::string>{"B destroy 0", "Fail init", "B init 11"}));
  EXPECT_EQ(g_creations, 3);

  // Beyond the last tab: the last one, which fails, so the one shown before comes back.
  g_log.clear();
  EXPECT_EQ(SubDialogSwitch(td, 9, Instance()), TD_NOMEMORY);
  EXPECT_EQ(td->curSel, 2);
  Pump();

  // Pages shown once answer with their state, the one put away with no window; "!Foo" and the
  // failed page were never made and are not asked.
  SubDialogSwitch(td, 0, Instance());
  g_log.clear();
  EXPECT_EQ(SubDialogBAnyChanges(td), 3);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B anychanges null 11", "A anychanges w 10"}));

  // The last page that refuses ends the asking: the pages before it are not asked.
  g_log.clear();
  g_refuseB = true;
  EXPECT_EQ(SubDialogQueryEndAll(td), 2);
  EXPECT_EQ(g_log, std::vector<std::string>{"B queryend null"});
  g_refuseB = false;

  g_log.clear();
  EXPECT_EQ(SubDialogSwitch(td, -1, Instance()), TD_OK);
  EXPECT_EQ(td->hwndSubDlg, nullptr);
  EXPECT_EQ(td->curSel, -1);
  EXPECT_EQ(SubDialogEndAll(td, IDOK), 0xA | 0xB);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A destroy 0", "B end 1 null 11", "A end 1 null 10"}));
  std::free(td);
  DestroyWindow(frame);
}

TEST_F(TabDialogs, ErrorMessagesNameTheirCode) {
  std::vector<std::string> shown;
  pf::user::MessageBoxWorker record = [&](const std::string& caption, const std::string& text, UINT type) {
    shown.push_back(caption + "|" + text + "|" + std::to_string(type & MB_ICONMASK));
    return IDOK;
  };
  Session boxes;
  for (int i = 0; i < 3; ++i) AnswerMessageBox("", "", record);
  for (int code : {TD_SWITCHFAILED, TD_OK, TD_CANCELLED, TD_DISPLAYFAILED, 9}) SubDialogErrMessage(nullptr, code);
  EXPECT_EQ(shown, (std::vector<std::string>{"Error|Cannot switch dialog|48", "Error|Cannot display dialog|48",
                                             "Error|Unexpected dialog error|48"}));
}

// ---- the loop and its keyboard ----

std::vector<std::function<void(HWND)>> g_steps;
size_t g_step = 0;
int g_idles = 0;

INT_PTR CALLBACK OwnerFrame(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  auto* td = reinterpret_cast<TABDLG*>(GetWindowLongPtrA(dlg, DWLP_USER));
  HINSTANCE inst = GetModuleHandleA(nullptr);
  switch (m) {
    case WM_INITDIALOG:
      td = NewRecord(dlg, 3);
      SubDialogCreateTab(td, "Names", "TDPAGEA", PageA, 0);
      SubDialogCreateTab(td, "Output", "TDPAGEB", PageB, 0);
      SubDialogSwitch(td, 0, inst);
      return FALSE;
    case WM_ENTERIDLE:
      ++g_idles;
      if (wp != MSGF_DIALOGBOX || reinterpret_cast<HWND>(lp) != dlg) Log("idle with other parameters");
      if (g_step < g_steps.size()) {
        g_steps[g_step++](dlg);
        if (IsWindow(dlg)) PostMessageA(dlg, WM_NULL, 0, 0);  // the loop goes on to the next idle
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_TD_STRIP && HIWORD(wp) == 1) {
        SubDialogSwitch(td, static_cast<int>(SendDlgItemMessageA(dlg, IDC_TD_STRIP, LB_GETCURSEL, 0, 0)), inst);
        return TRUE;
      }
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        Log(LOWORD(wp) == IDOK ? "frame OK" : "frame Cancel");
        SubDialogSwitch(td, -1, inst);
        SubDialogEndAll(td, LOWORD(wp));
        TabDialogEnd(dlg, LOWORD(wp) == IDOK ? TD_OK : TD_CANCELLED);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      std::free(td);
      SetWindowLongPtrA(dlg, DWLP_USER, 0);
      SetMultiDialogDone();
      return FALSE;
  }
  return FALSE;
}

HWND Page(HWND dlg) { return reinterpret_cast<TABDLG*>(GetWindowLongPtrA(dlg, DWLP_USER))->hwndSubDlg; }
int FocusId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
bool DrawnDefault(HWND b) { return (GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

class TabDialogLoop : public TabDialogs {
 protected:
  void SetUp() override {
    TabDialogs::SetUp();
    g_steps.clear();
    g_step = 0;
    g_idles = 0;
    owner_ = CreateWindowA("STATIC", "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    TabDialogs::TearDown();
  }
  int Run() {
    ownerDisabledInside_ = false;
    g_steps.insert(g_steps.begin(), [this](HWND) { ownerDisabledInside_ = !IsWindowEnabled(owner_); });
    return MultiDialogBox(Instance(), "TDFRAME", owner_, OwnerFrame);
  }
  HWND owner_ = nullptr;
  bool ownerDisabledInside_ = false;
};

TEST_F(TabDialogLoop, TabMnemonicsEnterAndTheDefaultButtonCrossTheLevels) {
  std::vector<int> focus;
  std::vector<std::string> looks;
  auto look = [&](HWND dlg) {
    looks.push_back(std::string(DrawnDefault(GetDlgItem(dlg, IDOK)) ? "OK" : "ok") +
                    (DrawnDefault(GetDlgItem(Page(dlg), 102)) ? " Browse" : " browse"));
  };
  g_steps = {
      [](HWND dlg) {
        SetFocus(GetDlgItem(Page(dlg), 101));
        Key(VK_TAB);
      },
      [&](HWND dlg) {
        focus.push_back(FocusId());  // the page's push button: drawn as the default, OK plain
        look(dlg);
        Key(VK_TAB);
      },
      [&](HWND dlg) {
        focus.push_back(FocusId());  // a check box: OK is the default again
        look(dlg);
        for (int i = 0; i < 4; ++i) Key(VK_TAB);  // the edit, the strip, OK, Cancel
      },
      [&](HWND) {
        focus.push_back(FocusId());
        Key(VK_TAB);  // wraps to the page's first stop
      },
      [&](HWND) {
        focus.push_back(FocusId());
        Key(VK_TAB, kShift);  // and back to the frame's last
      },
      [&](HWND) {
        focus.push_back(FocusId());
        Key('K', kAlt);  // the page's check box from the frame's Cancel: focused and ticked
      },
      [&](HWND dlg) {
        focus.push_back(FocusId());
        looks.push_back(IsDlgButtonChecked(Page(dlg), 103) == BST_CHECKED ? "ticked" : "not ticked");
        look(dlg);  // the focus left Cancel for a check box: OK is the default again
        Key('N', kAlt);  // a label's mnemonic: the edit after it
      },
      [&](HWND dlg) {
        focus.push_back(FocusId());
        SetFocus(GetDlgItem(Page(dlg), 104));
        Key(VK_RETURN);  // the multi-line edit keeps Enter
      },
      [&](HWND dlg) {
        looks.push_back(IsWindow(dlg) ? "open" : "closed");
        SetFocus(GetDlgItem(Page(dlg), 101));
        Key(VK_RETURN);  // a single-line edit's Enter presses the frame's OK
      },
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ownerDisabledInside_);
  EXPECT_TRUE(IsWindowEnabled(owner_)) << "the owner is enabled again";
  EXPECT_EQ(focus, (std::vector<int>{102, 103, IDCANCEL, 101, IDCANCEL, 103, 101}));
  EXPECT_EQ(looks, (std::vector<std::string>{"ok Browse", "OK browse", "ticked", "OK browse", "open"}));
  EXPECT_EQ(g_log.back(), "A end 1 null 10");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "frame OK"), g_log.end());
  EXPECT_GE(g_idles, static_cast<int>(g_steps.size()));
  EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "idle with other parameters"), g_log.end());
}

TEST_F(TabDialogLoop, EscapeOnAPageCancelsTheWholeDialogAndArrowsOnTheStripSwitch) {
  std::vector<int> seen;
  g_steps = {
      [](HWND dlg) {
        SetFocus(GetDlgItem(dlg, IDC_TD_STRIP));
        Key(VK_RIGHT);
      },
      [&](HWND dlg) {
        seen.push_back(reinterpret_cast<TABDLG*>(GetWindowLongPtrA(dlg, DWLP_USER))->curSel);
        seen.push_back(GetDlgItem(Page(dlg), 201) != nullptr);
        SetFocus(GetDlgItem(Page(dlg), 201));
        Key(VK_ESCAPE);
      },
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 1}));
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "frame Cancel"), g_log.end());
}

// The program's quit message while the dialog is up (its main window closed meanwhile) ends the
// loop and is kept, with its code, for the program's own loop; the owner is enabled again.
TEST_F(TabDialogLoop, AQuitEndsTheLoopAndIsKeptForTheProgramsLoop) {
  HWND dialog = nullptr;
  g_steps = {[&](HWND dlg) {
    dialog = dlg;
    PostQuitMessage(8);
  }};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ownerDisabledInside_);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  MSG quit{};
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 8u);
  if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
}

// ---- option-page conventions ----

TEST(OptionPages, NumbersTypedIntoEditsAndTheirChecks) {
  struct Row {
    const char* text;
    int ok;
    DWORD value;
  } rows[] = {
      {" 0x10 ", 1, 16}, {"16k", 0, 0}, {"", 1, 0}, {"+42\t", 1, 42}, {"010", 1, 8}, {"0b101", 1, 5},
      {"08", 0, 0},      {"0x", 0, 0},  {"4294967295", 1, 0xFFFFFFFF}, {"4294967296", 0, 0}, {"- 1", 0, 0},
      {"1 2", 0, 0},     {"0", 1, 0},
  };
  for (const Row& r : rows) {
    DWORD v = 777;
    EXPECT_EQ(ParseNumber(r.text, &v), r.ok) << r.text;
    EXPECT_EQ(v, r.ok ? r.value : 777u) << r.text << ": the value is stored only on success";
  }
  EXPECT_EQ(ParseNumber("12", nullptr), 1);

  std::vector<std::string> shown;
  Session boxes;
  auto record = [&](const std::string& caption, const std::string& text, UINT type) {
    shown.push_back(caption + "|" + text + "|" + std::to_string(type & (MB_ICONMASK | MB_TASKMODAL)));
    return IDOK;
  };
  for (int i = 0; i < 3; ++i) AnswerMessageBox("", "", record);
  EXPECT_EQ(CheckNumberText(nullptr, " 0x10 ", 0, 16, "stack size"), 1);
  EXPECT_EQ(CheckNumberText(nullptr, "", 0, 16, "stack size"), 1);
  EXPECT_EQ(CheckNumberText(nullptr, "16k", 0, 100, "stack size"), 0);
  char pair[] = "4,70000";
  EXPECT_EQ(CheckNumberPair(nullptr, pair, 0, 65535, "heap size"), 0);
  EXPECT_STREQ(pair, "4,70000") << "the comma is put back";
  char first[] = "70000,4";
  EXPECT_EQ(CheckNumberPair(nullptr, first, 0, 65535, "heap size"), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"Error|Invalid stack size specified|" + std::to_string(MB_ICONEXCLAMATION | MB_TASKMODAL),
                                             "Error|Invalid heap size specified|" + std::to_string(MB_ICONEXCLAMATION | MB_TASKMODAL),
                                             "Error|Invalid heap size specified|" + std::to_string(MB_ICONEXCLAMATION | MB_TASKMODAL)}))
      << "each pair reports once";
}

// ---- target helpers ----

TEST(TargetHelpers, ButtonsOfProjectTypesAndThePlatformTexts) {
  struct Row {
    int type;
    short os, target;
  } rows[] = {{25, 0, 5}, {24, 0, 4}, {4, 2, 4}, {9, 0, 0}, {10, 0, 0}, {11, 0, 0}, {23, 0, 0}, {7, 5, 3}, {0, 4, 0}, {15, 6, 2}};
  for (const Row& r : rows) {
    short os = -5, target = -5;
    GetButtonsFromProjType(r.type, &os, &target);
    EXPECT_EQ(os, r.os) << r.type;
    EXPECT_EQ(target, r.target) << r.type;
    if (r.os || r.target) {
      EXPECT_EQ(ProjTypeOfButtons(os, target), r.type) << "the round trip of " << r.type;
    }
  }
  // Every type of a cell is found at its own cell; DOS offers Executable, Static Library and COM.
  for (int t = 0; t <= 25; ++t) {
    short os = 0, target = 0;
    GetButtonsFromProjType(t, &os, &target);
    if (t != 9 && t != 10 && t != 11 && t != 23) {
      EXPECT_EQ(ProjTypeOfButtons(os, target), t) << t;
    }
  }
  std::vector<int> dos;
  for (int col = 0; col < MAX_TARGET_BUTTONS; ++col)
    if (ProjTypeOfButtons(5, col) >= 0) dos.push_back(col);
  EXPECT_EQ(dos, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(std::string(PlatformButtonText(0)), std::string("Java\xAE"));
  EXPECT_EQ(std::strlen(PlatformButtonText(0)), 5u) << "one byte for the registered sign";
  EXPECT_STREQ(TargetButtonText(4, 0), "Console");
  EXPECT_STREQ(TargetButtonText(4, 1), "Application");
}

// An option record of a type and its choices, with defines left by an earlier type.
struct TargetCase {
  int type;
  uint32_t uses;  // bit 0 class library, 1 as a DLL, 4 controls
  int debugSet;
  int charSet;
  const char* defines;  // after SetTargetRequiredValues, from "OWN=1; _AFXEXT=1; _MBCS=1; _DEBUG=1"
  bool dllRunTime;  // the DLL run-time library, set before
};

TEST(TargetHelpers, RequiredDefinesOfEachKindOfTarget) {
  const TargetCase cases[] = {
      {3, 0x11, 1, 0, "OWN=1; _DEBUG=1; _X86_=1; _MT=1; _AFXDLL=1; _AFXCTL=1", true},  // NT DLL, MFC, OCX
      {3, 0x11, 0, 0, "OWN=1; _X86_=1; _MT=1; _AFXDLL=1; _AFXCTL=1", true},            // its release set
      {3, 0x03, 1, 0, "OWN=1; _DEBUG=1; _X86_=1; _MT=1; _AFXEXT=1", true},             // an MFC extension DLL
      {17, 0x01, 1, 1, "OWN=1; _DEBUG=1; _MBCS=1; _X86_=1; _MT=1; _WINDLL=1; _USRDLL=1", false},
      {1, 0x10, 1, 0, "OWN=1; _DEBUG=1; _AFXCTL=1", true},  // no class library: only the control define
      {1, 0x03, 0, 2, "OWN=1; _UNICODE=1; _WINDLL=1; _DLL=1; _AFXDLL=1", false},
      {2, 0x03, 1, 0, "OWN=1; _DEBUG=1; _X86_=1; _MT=1; _AFXDLL=1", true},
      {18, 0x03, 1, 0, "OWN=1; _DEBUG=1; _AFXDLL=1", true},  // a Windows 95 library is not in the x86 list
      {6, 0x01, 1, 0, "OWN=1; _DEBUG=1; _DOS=1", false},
      {24, 0x01, 1, 0, "OWN=1; _DEBUG=1", false},
      {2, 0x00, 1, 1, "OWN=1; _DEBUG=1; _MBCS=1", true},  // no class library: _DEBUG and the run time left alone
  };
  for (const TargetCase& c : cases) {
    tagALL_OPT o{};
    tagALL_VAROPT v;
    o.targetType = c.type;
    o.libraryFlags = c.uses;
    o.isDebugSet = static_cast<uint16_t>(c.debugSet);
    o.charSet = static_cast<uint16_t>(c.charSet);
    o.codeGen.libraryRefs = 1u << 2;
    std::strcpy(v.Text(varopt::kDefines), "OWN=1; _AFXEXT=1; _MBCS=1; _DEBUG=1");
    SetTargetRequiredValues(&o, &v, 0);
    std::string got = v.Text(varopt::kDefines);
    // Items are separated by blanks or semicolons (the Compiler page's form and the define list's
    // own); compare item by item.
    std::string want = c.defines;
    auto items = [](const std::string& list) {
      std::vector<std::string> out;
      std::string item;
      for (char ch : list + ";") {
        if (ch == ';' || ch == ' ') {
          if (!item.empty()) out.push_back(item);
          item.clear();
        } else {
          item += ch;
        }
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    const std::vector<std::string> gotItems = items(got), wantItems = items(want);
    EXPECT_EQ(gotItems, wantItems) << "type " << c.type << " uses " << c.uses << ": " << got;
    EXPECT_EQ((o.codeGen.libraryRefs & 4u) != 0, c.dllRunTime) << "type " << c.type << " uses " << c.uses;
    EXPECT_EQ((o.link.linkFlags2 & (1u << 7)) != 0, (c.uses & 0x10) != 0) << "segments reordered for controls";
  }
  // The issue's own form: a fresh debug set of an NT DLL with the class library and controls.
  tagALL_OPT o{};
  tagALL_VAROPT v;
  o.targetType = 3;
  o.libraryFlags = 0x11;
  o.isDebugSet = 1;
  v.Text(varopt::kDefines)[0] = '\0';
  SetTargetRequiredValues(&o, &v, 0);
  EXPECT_STREQ(v.Text(varopt::kDefines), "_DEBUG=1; _X86_=1; _MT=1; _AFXDLL=1; _AFXCTL=1");
  EXPECT_EQ(o.prolog.prologGeneration, 1);
  EXPECT_EQ(IsAMFCProject(3), 1);
  EXPECT_EQ(IsAMFCProject(15), 0);
  EXPECT_EQ(IsAMFCProject(25), 0);
  EXPECT_EQ(IsAMFCProject(-1), 0);
}

TEST(TargetHelpers, FlagsAndClassLibraryPresetsOfATarget) {
  struct Case {
    int type;
    uint32_t uses;
    const char* stackBefore;
    const char* stackAfter;
    bool importLibraryKept, keepSegments, ssNotEqualDs, exceptions;
    int memoryModel, prologMode, prologGeneration;
  } cases[] = {
      {2, 0x01, "4096", "10240", false, true, false, true, 0, 0, 0},           // NT program, static class library
      {3, 0x03, "4096,8192", "10240,8192", true, true, false, true, 0, 5, 1},  // NT DLL, the class library DLL
      {1, 0x01, "20000", "20000", true, true, true, false, 4, 5, 0},           // 16-bit DLL: large, custom prolog
      {0, 0x00, "4096", "4096", false, false, false, false, 0, 0, 0},          // no class library: no presets
      {7, 0x01, "4096", "4096", false, false, false, false, 0, 0, 0},          // a type without the class library
      {0, 0x01, "1,12345678901", "10240", false, true, false, false, 4, 5, 0},  // the second number no longer fits
  };
  for (const Case& c : cases) {
    tagALL_OPT o{};
    tagALL_VAROPT v;
    o.targetType = c.type;
    o.libraryFlags = c.uses;
    o.link.linkFlags = 1u << 16;
    std::strcpy(o.link.stackSize, c.stackBefore);
    SetTargetRequiredValues(&o, &v, 1);
    EXPECT_STREQ(o.link.stackSize, c.stackAfter) << c.type;
    EXPECT_EQ((o.link.linkFlags & (1u << 16)) != 0, c.importLibraryKept) << c.type;
    EXPECT_EQ((o.link.linkFlags & (1u << 12)) != 0, c.keepSegments) << c.type;
    EXPECT_EQ((o.model.modelFlags & 1u) != 0, c.ssNotEqualDs) << c.type;
    EXPECT_EQ((o.source.sourceFlags & (1u << 8)) != 0, c.exceptions) << c.type;
    EXPECT_EQ(o.model.memoryModel, c.memoryModel) << c.type;
    EXPECT_EQ(o.prolog.prologMode, c.prologMode) << c.type;
    EXPECT_EQ(o.prolog.prologGeneration, c.prologGeneration) << c.type;
  }
  // Without presets only the required flags change.
  tagALL_OPT o{};
  tagALL_VAROPT v;
  o.targetType = 2;
  o.libraryFlags = 0x01;
  std::strcpy(o.link.stackSize, "4096");
  SetTargetRequiredValues(&o, &v, 0);
  EXPECT_STREQ(o.link.stackSize, "4096");
  SetTargetRequiredValues(nullptr, &v, 1);  // a missing record changes nothing and does not fault
  SetTargetRequiredValues(&o, nullptr, 1);
}

// The platform and target lists of a dialog, as real owner-drawn combo boxes.
class TargetLists : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExA(0, "STATIC", "lists", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    const DWORD style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
    platforms.Attach(CreateWindowExA(0, "COMBOBOX", "", style, 5, 5, 150, 120, owner, reinterpret_cast<HMENU>(185),
                                     nullptr, nullptr));
    targets.Attach(CreateWindowExA(0, "COMBOBOX", "", style, 5, 40, 150, 120, owner, reinterpret_cast<HMENU>(120),
                                   nullptr, nullptr));
    ASSERT_NE(platforms.Window(), nullptr);
    ASSERT_NE(targets.Window(), nullptr);
  }
  void TearDown() override {
    roster::SetEdition(-1, -1, -1);
    DestroyWindow(owner);
  }
  static std::vector<std::string> Texts(const CCombo& c) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(c.Window(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = "";
      int len = 0;
      c.GetItemText(i, text, &len);
      out.push_back(text);
    }
    return out;
  }
  static std::string Selected(const CCombo& c) {
    char text[64] = "";
    int len = 0;
    c.GetItemText(c.GetCurSel(), text, &len);
    return text;
  }
  // The type the lists name, as the Target page reads it.
  int TypeShown() {
    short os = -1, target = -1;
    return GetProjTypeFromButtons(owner, &os, &target, &platforms, &targets, -1);
  }
  HWND owner = nullptr;
  CCombo platforms, targets;
};

TEST_F(TargetLists, TheTargetListFollowsThePlatform) {
  FillOSCombo(&platforms, &targets);
  EXPECT_EQ(Texts(platforms), (std::vector<std::string>{"Java\xAE", "Windows 95", "Windows NT", "Win32s", "Windows 3.1",
                                                        "DOS", "DOSX"}));
  EXPECT_EQ(Texts(targets), (std::vector<std::string>{"Executable", "Dynamic Link Library", "Static Library", "COM",
                                                      "Console", "Applet"}));
  // The platform changes as the Target page handles it: refill, then read the pair.
  struct Step {
    int fromPlatform;
    WORD fromTarget;
    int toPlatform;
    std::vector<std::string> left;
    const char* selected;
    int type;
  } steps[] = {
      {2, 4, 3, {"Executable", "Dynamic Link Library", "Static Library"}, "Executable", 20},  // Console is no Win32s
      {2, 2, 6, {"Executable", "Static Library"}, "Static Library", 15},                       // kept for DOSX
      {2, 0, 5, {"Executable", "Static Library", "COM"}, "Executable", 6},
      {1, 1, 0, {"Application", "Applet"}, "Application", 24},
      {0, 5, 2, {"Executable", "Dynamic Link Library", "Static Library", "Console"}, "Executable", 2},
  };
  for (const Step& st : steps) {
    platforms.SelectValue(static_cast<WORD>(st.fromPlatform));
    RefillTargetCombo(owner, st.fromPlatform, &targets);
    targets.SelectValue(st.fromTarget);
    ASSERT_EQ(targets.GetSelValue(), st.fromTarget) << "the target before the change exists";
    platforms.SelectValue(static_cast<WORD>(st.toPlatform));
    RefillTargetCombo(owner, st.toPlatform, &targets);
    EXPECT_EQ(Texts(targets), st.left) << "platform " << st.toPlatform;
    EXPECT_EQ(Selected(targets), st.selected) << "platform " << st.toPlatform;
    short os = -1, target = -1;
    EXPECT_EQ(GetProjTypeFromButtons(owner, &os, &target, &platforms, &targets, st.toPlatform), st.type);
    EXPECT_EQ(os, st.toPlatform);
    EXPECT_EQ(TypeShown(), st.type);
  }
  short os = 0;
  EXPECT_EQ(GetProjTypeFromButtons(owner, &os, nullptr, &platforms, &targets, -1), -1) << "a missing answer";
}

TEST_F(TargetLists, ARecordsTypeIsShownByBothLists) {
  struct Row {
    int type;
    const char* platform;
    const char* target;
    int shown;  // the type the lists name afterwards
  } rows[] = {{7, "DOS", "COM", 7}, {4, "Windows NT", "Console", 4}, {25, "Java\xAE", "Applet", 25},
              {9, "Java\xAE", "Application", 24}, {23, "Java\xAE", "Application", 24}, {21, "Win32s", "Dynamic Link Library", 21}};
  FillOSCombo(&platforms, &targets);
  for (const Row& r : rows) {
    tagALL_OPT o{};
    o.targetType = r.type;
    EXPECT_EQ(SetButtonsFromProjType(owner, &o, &platforms, &targets), platforms.Window());
    EXPECT_EQ(Selected(platforms), r.platform) << r.type;
    EXPECT_EQ(Selected(targets), r.target) << r.type;
    EXPECT_EQ(TypeShown(), r.shown) << r.type;
  }
}

TEST_F(TargetLists, TheEditionRemovesWhatItLacks) {
  struct Case {
    int java, cpp;
    int platformBefore;
    std::vector<std::string> platformsLeft, targetsLeft;
    const char* platform;
    const char* target;
  } cases[] = {
      {1, 0, 2, {"Java\xAE"}, {"Application", "Applet"}, "Java\xAE", "Applet"},
      {0, 1, 0, {"Windows 95", "Windows NT", "Win32s", "Windows 3.1", "DOS", "DOSX"},
       {"Executable", "Dynamic Link Library", "Static Library", "Console"}, "Windows 95", "Executable"},
      {1, 1, 5, {"Java\xAE", "Windows 95", "Windows NT", "Win32s", "Windows 3.1", "DOS", "DOSX"},
       {"Executable", "Static Library", "COM"}, "DOS", "Executable"},
  };
  for (const Case& c : cases) {
    platforms.Clear();
    targets.Clear();
    FillOSCombo(&platforms, &targets);
    platforms.SelectValue(static_cast<WORD>(c.platformBefore));
    RefillTargetCombo(owner, c.platformBefore, &targets);
    roster::SetEdition(c.java, c.cpp, 0);
    ApplyEditionToButtons(owner, &platforms, &targets);
    EXPECT_EQ(Texts(platforms), c.platformsLeft) << c.java << c.cpp;
    EXPECT_EQ(Texts(targets), c.targetsLeft) << c.java << c.cpp;
    EXPECT_EQ(Selected(platforms), c.platform) << c.java << c.cpp;
    EXPECT_EQ(Selected(targets), c.target) << c.java << c.cpp;
    EXPECT_GE(TypeShown(), 0) << "the lists name a type";
  }
}

// The choice controls of a Target page beside its two lists.
class TargetChoices : public TargetLists {
 protected:
  void SetUp() override {
    TargetLists::SetUp();
    ResetTargetChoiceForTests();
    int y = 70;
    auto make = [&](int id, DWORD kind) {
      CreateWindowExA(0, "BUTTON", std::to_string(id).c_str(), WS_CHILD | WS_VISIBLE | kind, 5, y, 80, 10, owner,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
      y += 2;
    };
    for (int id : {102, 105, 107, 119, 110, 111, 277}) make(id, BS_AUTOCHECKBOX);
    for (int id : {103, 104, 108, 109, 122, 124, 125}) make(id, BS_AUTORADIOBUTTON);
    for (int id : {130, 121}) make(id, BS_GROUPBOX);
    FillOSCombo(&platforms, &targets);
  }
  void TearDown() override {
    ResetTargetChoiceForTests();
    TargetLists::TearDown();
  }
  // Each control's check and enabled state, "c" / "-" and "e" / "d", in the order of `ids`.
  std::string States(std::initializer_list<int> ids) {
    std::string out;
    for (int id : ids) {
      out += IsDlgButtonChecked(owner, id) == BST_CHECKED ? 'c' : '-';
      out += IsWindowEnabled(GetDlgItem(owner, id)) ? 'e' : 'd';
      out += ' ';
    }
    out.pop_back();
    return out;
  }
  bool Shown(int id) { return (GetWindowLongA(GetDlgItem(owner, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  // Every choice checked and enabled but "MFC (.LIB)", which is unchecked.
  void CheckAll() {
    for (int id : {102, 103, 104, 105, 107, 119}) {
      CheckDlgButton(owner, id, id == 103 ? BST_UNCHECKED : BST_CHECKED);
      EnableWindow(GetDlgItem(owner, id), TRUE);
    }
  }
  void Choose(int platform, int target) {
    platforms.SelectValue(static_cast<WORD>(platform));
    RefillTargetCombo(owner, platform, &targets);
    targets.SelectValue(static_cast<WORD>(target));
  }
};

TEST_F(TargetChoices, EachTypeSetsItsChoiceControls) {
  struct Row {
    int type;
    bool mfcBefore;
    const char* states;  // 102 103 104 105 107 119
  } rows[] = {
      {3, true, "ce -e ce ce ce ce"},    // an NT DLL allows every choice, checks unchanged
      {6, true, "ce ce -d -d -d ce"},    // DOS: the class library only as a library, which gets checked
      {6, false, "-e -d -d -d -d ce"},   // without "M&FC" neither variant is offered
      {7, true, "-d -d -d -d -d -d"},    // a COM file: nothing
      {4, true, "ce -e ce -d -d ce"},    // a console: no OLE, no controls
  };
  for (const Row& r : rows) {
    CheckAll();
    if (!r.mfcBefore) CheckDlgButton(owner, 102, BST_UNCHECKED);
    UpdateTypeControls(r.type, owner);
    EXPECT_EQ(States({102, 103, 104, 105, 107, 119}), r.states) << "type " << r.type;
    EXPECT_TRUE(Shown(121)) << "the character types are shown for type " << r.type;
  }
  UpdateTypeControls(25, owner);
  for (int id : {102, 103, 104, 105, 107, 119, 130, 121, 122, 124, 125})
    EXPECT_FALSE(Shown(id)) << id << " hidden for an applet";
  EXPECT_TRUE(Shown(110));
  CheckAll();
  UpdateTypeControls(26, owner);  // out of range: nothing changes
  EXPECT_EQ(States({102, 103, 104, 105, 107, 119}), "ce -e ce ce ce ce");
  // The same through the two lists: DOS and COM.
  Choose(5, 3);
  ShowTargetControls(owner, &platforms, &targets);
  EXPECT_EQ(States({102, 103, 104, 105, 107, 119}), "-d -d -d -d -d -d");
  EXPECT_TRUE(Shown(102)) << "shown again for a C++ type";
  const char* const stateLooks[] = {"-d", "cd", "ce", "-e", "ce"};  // from a checked box
  for (int state = 0; state <= 4; ++state) {
    CheckDlgButton(owner, 105, BST_CHECKED);
    SetChoiceControl(owner, 105, state);
    EXPECT_EQ(States({105}), stateLooks[state]) << "state " << state;
  }
  SetChoiceControl(owner, 105, 5);  // no such state: unchanged
  EXPECT_EQ(States({105}), "ce");
  SetChoiceControl(owner, 999, 0);  // no such control: nothing happens
}

TEST_F(TargetChoices, TheClassLibraryVariantsFollowItsBox) {
  struct Row {
    int platform, target;
    bool mfc;
    int checkedBefore;   // 0 none, 103 or 104
    const char* states;  // 103 104
  } rows[] = {
      {2, 0, true, 0, "ce -e"},     // an NT program allows both: the library is chosen
      {2, 0, true, 104, "-e ce"},   // a choice made is kept
      {5, 0, true, 104, "ce -d"},   // DOS: only the library, which replaces the DLL choice
      {5, 3, true, 103, "cd -d"},   // COM allows neither: both disabled, the checks left
      {2, 1, false, 103, "cd -d"},  // "M&FC" cleared: both disabled
  };
  for (const Row& r : rows) {
    Choose(r.platform, r.target);
    CheckDlgButton(owner, 103, r.checkedBefore == 103 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(owner, 104, r.checkedBefore == 104 ? BST_CHECKED : BST_UNCHECKED);
    UpdateMfcVariantButtons(owner, r.mfc, &platforms, &targets);
    EXPECT_EQ(States({103, 104}), r.states) << r.platform << "/" << r.target << " mfc " << r.mfc;
  }
}

TEST_F(TargetChoices, TheChoiceReadFromThePageAndLoadedFromAnOptionSet) {
  Choose(1, 1);  // Windows 95, Dynamic Link Library
  for (int id : {102, 104, 107, 124, 109, 110}) CheckDlgButton(owner, id, BST_CHECKED);
  ReadTargetChoice(owner, &platforms, &targets);
  const TargetChoice& c = CurrentTargetChoice();
  EXPECT_EQ(GetChosenTargetType(), 17);
  EXPECT_EQ(c.osButton, 1);
  EXPECT_EQ(c.uses, 0x13u);
  EXPECT_EQ(c.characterType, 1);
  EXPECT_EQ(c.release, 1);
  EXPECT_EQ(c.allowProjectToBeBuilt, 1);
  EXPECT_EQ(c.automaticallyParse, 0);
  EXPECT_EQ(c.skipSystemFiles, 1) << "\"Parse System Files\" is not checked";
  CheckDlgButton(owner, 124, BST_UNCHECKED);
  CheckDlgButton(owner, 125, BST_CHECKED);
  CheckDlgButton(owner, 277, BST_CHECKED);
  ReadTargetChoice(owner, &platforms, &targets);
  EXPECT_EQ(c.characterType, 2);
  EXPECT_EQ(c.skipSystemFiles, 0);

  tagALL_OPT o{};
  o.targetType = 24;
  o.libraryFlags = 0xFFu;  // bits beyond the five choices stay out of the choice
  o.buildable = 1;
  o.autoParse = 1;
  o.parseSystemFiles = 1;
  o.charSet = 2;
  LoadTargetChoice(&o, 1);
  EXPECT_EQ(GetChosenTargetType(), 24);
  EXPECT_EQ(c.uses, 0x37u);
  EXPECT_EQ(c.release, 0) << "the debug set";
  EXPECT_EQ(c.skipSystemFiles, 0);
  EXPECT_EQ(c.automaticallyParse, 1);
  EXPECT_EQ(c.characterType, 2);
  EXPECT_EQ(c.osButton, 1) << "the platform choice is not loaded";
  LoadTargetChoice(nullptr, 0);  // no record: nothing changes
  EXPECT_EQ(GetChosenTargetType(), 24);

  // A control grows by the given amounts and keeps its corner.
  HWND box = GetDlgItem(owner, 110);
  RECT before, after;
  GetWindowRect(box, &before);
  ResizeWindowBy(box, 20, -4);
  GetWindowRect(box, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 20);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top - 4);
}

TEST_F(TargetLists, ValuesGreyedItemsAndDrawing) {
  platforms.AddItem("one", 10);
  platforms.AddItem("two", 20);
  platforms.AddItem("three", 30);
  platforms.DisableValue(20);
  platforms.DeleteValue(10);
  EXPECT_EQ(platforms.FindValue(20), 0);
  EXPECT_EQ(platforms.FindValue(30), 1);
  EXPECT_EQ(platforms.Count(), 2);
  EXPECT_EQ(platforms.FindValue(CCombo::kFreeSlot), -1) << "the free-slot mark names no item";
  platforms.AddItem("four", 40);
  EXPECT_EQ(platforms.FindValue(40), 2) << "the slot behind the moved items is free again";
  EXPECT_EQ(platforms.IsValueEnabled(40), 1);
  platforms.DeleteValue(40);
  EXPECT_EQ(platforms.IsValueEnabled(20), 0) << "the greyed flag moves with its item";
  EXPECT_EQ(platforms.IsValueEnabled(30), 1);
  EXPECT_EQ(platforms.IsValueEnabled(10), 0) << "a deleted value";
  EXPECT_EQ(Texts(platforms), (std::vector<std::string>{"two", "three"}));
  // Picking the greyed item moves the choice to the first enabled one.
  platforms.SetCurSel(0);
  EXPECT_EQ(platforms.OnSelChange(CBN_SELCHANGE), 30);
  EXPECT_EQ(platforms.GetCurSel(), 1);
  EXPECT_EQ(platforms.OnSelChange(CBN_DROPDOWN), -1);
  platforms.DisableValue(30);
  platforms.SetCurSel(0);
  EXPECT_EQ(platforms.OnSelChange(CBN_SELCHANGE), -1) << "nothing enabled";
  EXPECT_EQ(platforms.GetCurSel(), 0) << "the selection stays";
  platforms.Clear();
  EXPECT_EQ(platforms.GetSelValue(), CCombo::kFreeSlot) << "no selection";
  for (int i = 0; i < 33; ++i) platforms.AddItem(std::to_string(i).c_str(), static_cast<WORD>(i));
  EXPECT_EQ(platforms.Count(), 32);
  EXPECT_EQ(SendMessageA(platforms.Window(), CB_GETCOUNT, 0, 0), 32) << "a 33rd item is refused";

  // Texts of 32 characters are drawn, of 33 not; a greyed item in the grey text colour.
  targets.AddItem(std::string(32, 'W').c_str(), 1);
  targets.AddItem(std::string(33, 'W').c_str(), 2);
  targets.AddItem("Greyed", 3);
  targets.DisableValue(3);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto draw = [&](UINT item, UINT state) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = 120;
    d.itemID = item;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = targets.Window();
    d.hDC = dc;
    d.rcItem = {0, 0, 400, 20};
    HBRUSH fill = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &d.rcItem, fill);
    DeleteObject(fill);
    EXPECT_EQ(targets.OnDrawItem(owner, WM_DRAWITEM, 120, reinterpret_cast<LPARAM>(&d)), 1);
    std::vector<COLORREF> colours;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 20; ++y) {
        COLORREF c = GetPixel(dc, x, y);
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
      }
    return colours;
  };
  auto has = [](const std::vector<COLORREF>& v, COLORREF c) { return std::find(v.begin(), v.end(), c) != v.end(); };
  std::vector<COLORREF> drawn = draw(0, 0);
  EXPECT_TRUE(has(drawn, GetSysColor(COLOR_WINDOWTEXT)) && has(drawn, GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(draw(1, 0), std::vector<COLORREF>{RGB(255, 0, 255)}) << "a text over 32 characters is not drawn";
  drawn = draw(2, ODS_SELECTED);
  EXPECT_TRUE(has(drawn, GetSysColor(COLOR_HIGHLIGHT)) && has(drawn, GetSysColor(COLOR_GRAYTEXT)));
  EXPECT_FALSE(has(drawn, GetSysColor(COLOR_HIGHLIGHTTEXT))) << "a greyed item keeps the grey text colour";
  DRAWITEMSTRUCT other{};
  other.hwndItem = platforms.Window();
  EXPECT_EQ(targets.OnDrawItem(owner, WM_DRAWITEM, 185, reinterpret_cast<LPARAM>(&other)), 0) << "another control's";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(TargetHelpers, DirectoryListsAndPathsMadeLevelByLevel) {
  pftest::TempDir dir;
  dir.mkdir("inc1");
  dir.mkdir("inc2");
  dir.mkdir("lib");
  const std::string inc1 = dir.win("inc1"), inc2 = dir.win("inc2"), lib = dir.win("lib");
  SetEnvironmentVariableA("INCLUDE", (inc1 + ";" + inc2).c_str());
  SetEnvironmentVariableA("SELF", "$(SELF)");
  std::vector<std::string> shown;
  Session boxes;
  auto record = [&](const std::string&, const std::string& text, UINT) {
    shown.push_back(text);
    return IDOK;
  };
  for (int i = 0; i < 3; ++i) AnswerMessageBox("", "", record);
  EXPECT_EQ(CheckDirectoryList(nullptr, ("$(INCLUDE); " + lib).c_str()), 1);
  EXPECT_EQ(CheckDirectoryList(nullptr, ""), 1);
  EXPECT_EQ(CheckDirectoryList(nullptr, ".\\"), 1);
  SetEnvironmentVariableA("INCLUDE", (inc1 + ";" + dir.win("gone")).c_str());
  EXPECT_EQ(CheckDirectoryList(nullptr, ("$(INCLUDE);" + lib).c_str()), 0) << "each directory of INCLUDE is checked";
  EXPECT_EQ(CheckDirectoryList(nullptr, "$(SELF)"), 0) << "a list naming itself ends";
  char one[MAX_PATH];
  std::strcpy(one, (lib + "\\").c_str());
  EXPECT_EQ(CheckDirectory(nullptr, one), 1);
  EXPECT_EQ(std::string(one), lib) << "the trailing backslash goes";
  std::strcpy(one, dir.win("nowhere").c_str());
  EXPECT_EQ(CheckDirectory(nullptr, one), 0);
  EXPECT_EQ(CheckDirectoryEx(nullptr, one, 0), 0) << "no box when not reporting";
  EXPECT_EQ(shown, (std::vector<std::string>{"\"" + dir.win("gone") + "\" does not exist", "\"$(SELF)\" does not exist",
                                             "Invalid directory: \"" + dir.win("nowhere") + "\""}));
  SetEnvironmentVariableA("SELF", nullptr);
  SetEnvironmentVariableA("INCLUDE", nullptr);

  // Two levels below an existing folder, by a full path: both made, the last one current.
  char was[MAX_PATH];
  GetCurrentDirectoryA(sizeof was, was);
  EXPECT_EQ(CreateDirectoryPath((lib + "\\new\\deeper").c_str()), 1);
  EXPECT_TRUE(dir.exists("lib/new/deeper"));
  char now[MAX_PATH];
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), lib + "\\new\\deeper");
  // A level that cannot be made (a file stands in its way): nothing made, the current folder kept.
  dir.write("lib/file", "x");
  EXPECT_EQ(CreateDirectoryPath((lib + "\\file\\below").c_str()), 0);
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), lib + "\\new\\deeper");
  // A network share is one level: the folders below it are made.
  dir.mkdir("share");
  setenv("PF_DRIVES", (pftest::TestDrives() + ";\\\\BUILD\\src=" + dir.host("share")).c_str(), 1);
  pf::ResetPathsForTests();
  EXPECT_EQ(CreateDirectoryPath("\\\\build\\src\\made\\here"), 1);
  EXPECT_TRUE(dir.exists("share/made/here"));
  setenv("PF_DRIVES", pftest::TestDrives().c_str(), 1);
  pf::ResetPathsForTests();
  SetCurrentDirectoryA(was);
}

// ---- file-dialog pages ----

struct CDCase {
  const char* typed;
  const char* defExt;
  const char* altDir;  // empty: the current directory
};

// Python's ntpath on the same inputs: the oracle of the composed paths.
std::string NtJoin(const std::string& dir, const std::string& typed) {
  pftest::RunResult r = pftest::Run({"python3", "-c",
                                     "import ntpath,sys\n"
                                     "d,t=sys.argv[1],sys.argv[2]\n"
                                     "print(ntpath.normpath(ntpath.join(d,t)),end='')",
                                     dir, typed});
  return r.ok() ? r.out : "python3 failed";
}

// A file dialog that takes back a page's saved state and lets its start give the focus.
INT_PTR CALLBACK ResumingFileDialog(HWND w, UINT m, WPARAM, LPARAM lp) {
  if (m != WM_INITDIALOG) return FALSE;
  SubDialogCDResume(reinterpret_cast<CDSTATE*>(lp), w);
  return TRUE;
}

TEST(TargetHelpers, PathsMadeFromTheCurrentDirectoryAgreeWithNtpath) {
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  pftest::TempDir dir;
  dir.mkdir("base/inner");
  char was[MAX_PATH];
  GetCurrentDirectoryA(sizeof was, was);
  const std::string base = dir.win("base\\inner");
  const std::string drive = base.substr(0, 2);  // the Create Directory dialog puts it in front
  const std::string paths[] = {"one", "two\\levels", "..\\beside\\it", drive + "drive\\relative", "a\\.\\b\\..\\c"};
  for (const std::string& path : paths) {
    ASSERT_TRUE(SetCurrentDirectoryA(base.c_str()));
    ASSERT_EQ(CreateDirectoryPath(path.c_str()), 1) << path;
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    const std::string want = NtJoin(base, path);
    EXPECT_EQ(std::string(now), want) << path;
    EXPECT_NE(GetFileAttributesA(want.c_str()), INVALID_FILE_ATTRIBUTES) << path;
  }
  SetCurrentDirectoryA(was);
}

TEST(FileDialogPages, ComposedPathsAgreeWithNtpath) {
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  pftest::TempDir dir;
  dir.mkdir("proj");
  dir.mkdir("other/deep");
  setenv("PF_DRIVES", (pftest::TestDrives() + ";D=" + dir.host("other")).c_str(), 1);
  pf::ResetPathsForTests();
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\deep"));
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win("proj").c_str()));
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof cwd, cwd);
  struct Row {
    const char* typed;
    const char* defExt;
    const char* alt;  // the directory of the other drive (Suspend finds it)
    std::string joinDir;
    std::string joinName;
  };
  const std::string c = cwd;
  const Row rows[] = {
      {"sub/name", "PRJ", nullptr, c, "sub\\name.PRJ"},
      {"name.mak", "PRJ", nullptr, c, "name.mak"},
      {"..\\up\\x", "PROJECT", nullptr, c, "..\\up\\x.PRO"},
      {"\\root.c", nullptr, nullptr, c.substr(0, 2), "\\root.c"},
      {"D:rel\\file", "PRJ", "D:\\deep", "D:\\deep", "rel\\file.PRJ"},
      {"\\\\server\\share\\a.prj", "PRJ", nullptr, "", "\\\\server\\share\\a.prj"},
  };
  for (const Row& row : rows) {
    CDSTATE cd{};
    SubDialogCDStateInit(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x864, row.defExt, &cd);
    SubDialogCDBegin(&cd, nullptr);
    std::strcpy(cd.curDir, cwd);
    std::strcpy(cd.altDir, row.alt ? row.alt : cwd);
    std::strcpy(cd.editText, row.typed);
    ASSERT_EQ(SubDialogCDApply(&cd), 1) << row.typed;
    const std::string want = row.joinDir.empty() ? NtJoin("", row.joinName) : NtJoin(row.joinDir, row.joinName);
    EXPECT_EQ(std::string(cd.fileBuffer), want) << row.typed;
    const std::string got = cd.fileBuffer;
    const size_t slash = got.find_last_of('\\');
    EXPECT_EQ(cd.of.nFileOffset, slash + 1) << row.typed;
    const size_t dot = got.find_last_of('.');
    EXPECT_EQ(cd.of.nFileExtension, dot != std::string::npos && dot > slash ? dot + 1 : got.size()) << row.typed;
    EXPECT_EQ(std::string(cd.editText).find('/'), std::string::npos) << "the typed text keeps backslashes";
    SubDialogCDDone(&cd);
  }

  // A file dialog shown again gets what was typed, with its selection, though its start selects
  // the whole text of the edit it gives the focus.
  {
    CDSTATE saved{};
    SubDialogCDStateInit(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x864, "PRJ", &saved);
    SubDialogCDBegin(&saved, nullptr);
    std::strcpy(saved.editText, "sub\\name");
    saved.editSel = MAKELONG(4, 8);
    HWND shown = CreateDialogParamA(GetModuleHandleA(nullptr), "TDFILEPAGE", nullptr, ResumingFileDialog,
                                    reinterpret_cast<LPARAM>(&saved));
    ASSERT_NE(shown, nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    DWORD start = 0, end = 0;
    SendDlgItemMessageA(shown, 1152, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 8u);
    char typed[32] = {};
    GetDlgItemTextA(shown, 1152, typed, sizeof typed);
    EXPECT_STREQ(typed, "sub\\name");
    DestroyWindow(shown);
    SubDialogCDDone(&saved);
  }

  // Suspending a file dialog whose edit names a drive-relative file on the other drive: that
  // drive's own current directory is kept for the composing.
  HWND dlg = CreateWindowA("STATIC", "Open", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowA("EDIT", "d:rel/file", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, dlg,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(1152)), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageA(edit, EM_SETSEL, 2, 5);
  CDSTATE cd{};
  SubDialogCDStateInit(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x864, "PRJ", &cd);
  SubDialogCDBegin(&cd, nullptr);
  SubDialogCDSuspend(&cd, dlg);
  EXPECT_STREQ(cd.curDir, cwd);
  EXPECT_STREQ(cd.altDir, "D:\\deep");
  EXPECT_STREQ(cd.editText, "d:rel\\file");
  EXPECT_EQ(cd.editSel, static_cast<DWORD>(MAKELONG(2, 5)));
  EXPECT_EQ(std::string(cd.fileBuffer), NtJoin("d:\\deep", "rel\\file.PRJ")) << "the drive as typed";
  SubDialogCDDone(&cd);
  DestroyWindow(dlg);
  setenv("PF_DRIVES", pftest::TestDrives().c_str(), 1);
  pf::ResetPathsForTests();
  SetCurrentDirectoryA((pftest::Tree() + "/pf-work").c_str());
}

}  // namespace
