// The library's menu bar, worked by injected keys and clicks on both platform identities (the
// new shell and the old one): Alt alone, mnemonics, arrows through the system box, popups with
// their exit marks, commands after the popup closes, disabled items and the sixteen-item bound.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bevel.h"
#include "bevel_fixture.h"
#include "bevel_state.h"

using namespace bevel_test;

namespace {

const LONG kBarMetrics[8] = {1, 4, 12, 18, 19, 1, 16, 16};
constexpr int kFw = 4, kCh = 18, kMh = 19;

struct BarItem {
  const char* text;
  UINT id;        // 0: a popup
  UINT flags;
};

HMENU MakeBar(const std::vector<BarItem>& items, std::vector<HMENU>* popups = nullptr) {
  HMENU bar = CreateMenu();
  for (const BarItem& it : items) {
    if (it.id == 0) {
      HMENU p = CreatePopupMenu();
      AppendMenuA(p, MF_STRING, 9001, "&First\tCtrl+F");
      AppendMenuA(p, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(p, MF_STRING, 9002, "&Second");
      AppendMenuA(bar, MF_POPUP | it.flags, reinterpret_cast<UINT_PTR>(p), it.text);
      if (popups) popups->push_back(p);
    } else {
      AppendMenuA(bar, MF_STRING | it.flags, it.id, it.text);
      if (popups) popups->push_back(nullptr);
    }
  }
  return bar;
}

// The screen rectangle of bar item i as the library lays it out in the system font.
RECT BarItemRect(HWND w, const std::vector<BarItem>& items, int i) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE amp{};
  GetTextExtentPoint32A(dc, "&", 1, &amp);
  RECT wr;
  GetWindowRect(w, &wr);
  int x = wr.left + kFw;
  RECT r{};
  for (int k = 0; k <= i; ++k) {
    SIZE s{};
    std::string t = items[static_cast<size_t>(k)].text;
    GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
    int amps = static_cast<int>(std::count(t.begin(), t.end(), '&'));
    int width = s.cx + 16 - amps * amp.cx;
    r = RECT{x, wr.top + kFw + kCh, x + width, wr.top + kFw + kCh + kMh};
    x += width;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return r;
}

UINT Current(HWND w) { return CPNCGETMETRIC(8, w) >> 16; }

class MenuBar : public BevelTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    const char* id = GetParam();
    if (*id)
      setenv("PF_WINVER", id, 1);
    else
      unsetenv("PF_WINVER");
    BevelTest::SetUp();
    blink = GetCaretBlinkTime();
  }
  void TearDown() override {
    BevelTest::TearDown();
    unsetenv("PF_WINVER");
  }
  bool NewShell() const { return (GetVersion() & 0xFF) > 3; }
  // A registered, active frame with the bar; `focusChild` puts the focus into a child of it.
  HWND Frame(const std::vector<BarItem>& items, bool focusChild = false, DWORD style = 0x01) {
    HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 600, 300, nullptr, "Bar");
    CPNCREGISTER(style, w);
    for (int i = 0; i < 8; ++i) CPNCSETMETRIC(static_cast<DWORD>(kBarMetrics[i]), i, w);
    cpNCSetMenu(w, MakeBar(items, &popups));
    ShowWindow(w, SW_SHOW);
    SetActiveWindow(w);
    ui::Pump();
    if (focusChild) {
      child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, w);
      SetFocus(child);
    }
    ui::Pump();
    A().seen.clear();
    return w;
  }
  std::vector<HMENU> popups;
  HWND child = nullptr;
  UINT blink = 0;
};

const std::vector<BarItem> kItems = {{"&File", 0, 0}, {"&Edit", 0, 0}, {"&Dim", 301, MF_GRAYED}, {"&Help", 401, 0},
                                     {"&Window", 0, 0}};

TEST_P(MenuBar, AltAloneSelectsTheFirstItemAndStopsTheCaretUntilTheEnd) {
  for (bool inChild : {false, true}) {
    HWND w = Frame(kItems, inChild);
    ui::Key(VK_MENU);
    ui::Pump();
    EXPECT_EQ(MessagesOf(w, {WM_INITMENU, WM_MENUSELECT, WM_ENTERIDLE}),
              (std::vector<UINT>{WM_INITMENU, WM_MENUSELECT, WM_ENTERIDLE}))
        << (inChild ? "through the keyboard hook" : "through the frame's own keys");
    EXPECT_EQ(Current(w), 0u);
    EXPECT_EQ(GetCaretBlinkTime(), 65535u);
    ui::Key(VK_ESCAPE);
    ui::Pump();
    EXPECT_EQ(Current(w), 0xFFFFu);
    EXPECT_EQ(GetCaretBlinkTime(), blink);
    // A key between Alt's press and release cancels the Alt-alone mark.
    ui::KeyDown(VK_MENU);
    ui::Key('Q');
    ui::KeyUp(VK_MENU);
    ui::Pump();
    EXPECT_EQ(Current(w), 0xFFFFu);
    DestroyWindow(w);
    ui::Pump();
  }
  // Without menu items a window with a system menu gets its box selected.
  HWND bare = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  CPNCREGISTER(0x01, bare);
  SetActiveWindow(bare);
  ui::Pump();
  ui::Key(VK_MENU);
  ui::Pump();
  EXPECT_EQ(Current(bare), 0x1000u);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  EXPECT_EQ(Current(bare), 0xFFFFu);
}

// Alt pressed in a popup menu of the window (a context menu the window system tracks) closes the
// popup; its release after the loop starts no menu mode of the bar.
TEST_P(MenuBar, AltThatClosesAPopupMenuLeavesTheBarAlone) {
  HWND w = Frame(kItems, true);
  HMENU context = CreatePopupMenu();
  AppendMenuA(context, MF_STRING, 901, "&Build");
  ui::PopupMenuAnswer([](const std::vector<pf::user::OpenMenu>&) {
    ui::Key(VK_MENU);
    return true;
  });
  EXPECT_EQ(TrackPopupMenu(context, TPM_RETURNCMD, 150, 150, 0, w, nullptr), 0);
  ui::Pump();
  EXPECT_EQ(Current(w), 0xFFFFu);
  // Alt alone afterwards still selects the first item.
  ui::Key(VK_MENU);
  ui::Pump();
  EXPECT_EQ(Current(w), 0u);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  DestroyMenu(context);
  DestroyWindow(w);
  ui::Pump();
}

TEST_P(MenuBar, AltLetterOpensThePopupAndItsCommandArrivesAfterItCloses) {
  HWND w = Frame(kItems);
  bool loopWhenCommanded = true;
  A().hook = [&](HWND h, UINT m, WPARAM wp, LPARAM) {
    if (h == w && m == WM_COMMAND && LOWORD(wp) == 9002) loopWhenCommanded = !pf::user::OpenMenus().empty();
  };
  ui::PopupMenuAnswer(9002);
  ui::Key('F', ui::kAlt);
  ui::Pump();
  EXPECT_EQ(MessagesOf(w, {WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}),
            (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}));
  EXPECT_FALSE(loopWhenCommanded) << "the command came after the popup closed";
  EXPECT_EQ(Current(w), 0xFFFFu);
  EXPECT_EQ(GetCaretBlinkTime(), blink);
  // Esc inside the popup leaves the item selected for the keyboard.
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    EXPECT_EQ(open.back().menu, popups[1]);
    EXPECT_TRUE(ui::SnapshotScreen(SnapshotDir() + "/menubar-popup-open-" + (NewShell() ? "new" : "old") + ".png"));
    CPNCRELEASE(w);  // ignored while the popup is tracked
    EXPECT_NE(CPNCGETSTYLE(w), BEVEL_NOT_REGISTERED);
    ui::Key(VK_ESCAPE);
    return true;
  });
  ui::Key('E', ui::kAlt);
  ui::Pump();
  EXPECT_EQ(Current(w), 1u);
  EXPECT_EQ(GetCaretBlinkTime(), 65535u);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  EXPECT_EQ(Current(w), 0xFFFFu);
  EXPECT_EQ(GetCaretBlinkTime(), blink);
}

TEST_P(MenuBar, ArrowsWrapThroughTheSystemBoxAndRightOpensTheSystemMenuFromAnOpenPopup) {
  HWND w = Frame(kItems);
  ui::Key(VK_MENU);
  ui::Key(VK_LEFT);
  ui::Pump();
  EXPECT_EQ(Current(w), 0x1000u) << "left of the first item is the system box";
  ui::Key(VK_LEFT);
  ui::Pump();
  EXPECT_EQ(Current(w), 4u);
  ui::Key(VK_RIGHT);
  ui::Pump();
  EXPECT_EQ(Current(w), 0x1000u) << "right of the last item is the system box";
  ui::Key(VK_RIGHT);
  ui::Pump();
  EXPECT_EQ(Current(w), 0u);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  // The last popup open: Right closes it (the filter turns the key into a press at 0, 0) and the
  // system menu opens; Esc there leaves the box selected.
  std::vector<HMENU> seen;
  int step = 0;
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    seen.push_back(open.back().menu);
    ui::Key(step++ == 0 ? VK_RIGHT : VK_ESCAPE);
    return true;
  });
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    seen.push_back(open.back().menu);
    // The system box shows open (inverted: no picture for the pressed state).
    RECT wr;
    GetWindowRect(w, &wr);
    EXPECT_NE(At(w, kFw + 1, kFw + 1), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(ui::SnapshotScreen(SnapshotDir() + "/menubar-system-menu-" + (NewShell() ? "new" : "old") + ".png"));
    ui::Key(VK_ESCAPE);
    return true;
  });
  ui::Key('W', ui::kAlt);
  ui::Pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], popups[4]);
  EXPECT_EQ(seen[1], GetSystemMenu(w, FALSE));
  EXPECT_EQ(Current(w), 0x1000u);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  EXPECT_EQ(Current(w), 0xFFFFu);
}

TEST_P(MenuBar, MnemonicsSelectDuplicatesInTurnAndChooseCommands) {
  const std::vector<BarItem> items = {{"&Alpha", 11, 0}, {"&Again", 12, 0}, {"&Beta", 13, 0}, {"Sa&&fe", 14, 0}};
  HWND w = Frame(items);
  ui::Key('A', ui::kAlt);
  ui::Pump();
  EXPECT_EQ(Current(w), 0u) << "the first press selects";
  EXPECT_EQ(CountOf(w, WM_COMMAND), 0u);
  ui::Key('A');
  ui::Pump();
  EXPECT_EQ(Current(w), 1u) << "the next press moves on";
  ui::Key('A');
  ui::Pump();
  EXPECT_EQ(Current(w), 0u) << "and round";
  EXPECT_EQ(CountOf(w, WM_COMMAND), 0u);
  ui::Key('B');
  ui::Pump();
  EXPECT_EQ(Current(w), 0xFFFFu) << "a single command item is chosen";
  ASSERT_EQ(MessagesOf(w, {WM_COMMAND}).size(), 1u);
  for (const Seen& s : A().seen)
    if (s.hwnd == w && s.msg == WM_COMMAND) {
      EXPECT_EQ(LOWORD(s.wp), 13);
    }
  // "&&" sets no mnemonic: Alt+F finds nothing.
  ui::Key('F', ui::kAlt);
  ui::Pump();
  EXPECT_EQ(CountOf(w, WM_COMMAND), 1u);
}

TEST_P(MenuBar, ClicksChooseCommandsButNotDisabledOnes) {
  HWND w = Frame(kItems);
  RECT dim = BarItemRect(w, kItems, 2), help = BarItemRect(w, kItems, 3);
  ASSERT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(dim.left + 2, dim.top + 2)), HTMENU);
  ui::Click(ui::Centre(dim));
  ui::Pump();
  std::string first;
  for (const Seen& s : A().seen)
    if (s.hwnd == w && s.msg != NCM_QUERYPAINT) first += ui::MessageName(s.msg) + " ";
  EXPECT_EQ(CountOf(w, WM_COMMAND), 0u) << first;
  EXPECT_EQ(Current(w), 2u) << "the selection stays as the press left it";
  A().seen.clear();
  ui::Click(ui::Centre(help));
  ui::Pump();
  std::string trace;
  for (const Seen& s : A().seen)
    if (s.hwnd == w && s.msg != NCM_QUERYPAINT) trace += ui::MessageName(s.msg) + " ";
  ASSERT_EQ(CountOf(w, WM_COMMAND), 1u) << first << " / " << trace;
  for (const Seen& s : A().seen)
    if (s.hwnd == w && s.msg == WM_COMMAND) {
      EXPECT_EQ(LOWORD(s.wp), 401);
    }
  EXPECT_EQ(Current(w), 0xFFFFu);
  EXPECT_TRUE(ui::SnapshotWindow(w, SnapshotDir() + "/menubar-" + (NewShell() ? "new" : "old") + ".png"));
}

TEST_P(MenuBar, TheMouseMovingToAnotherItemSwitchesPopupsAsTheShellDoes) {
  HWND w = Frame(kItems);
  RECT file = BarItemRect(w, kItems, 0), edit = BarItemRect(w, kItems, 1);
  std::vector<HMENU> seen;
  int moves = 0;
  auto worker = [&](const std::vector<pf::user::OpenMenu>& open) {
    HMENU top = open.back().menu;
    if (seen.empty() || seen.back() != top) seen.push_back(top);
    if (top == popups[1] || moves >= 3) {
      ui::Key(VK_ESCAPE);
      return true;
    }
    POINT to = ui::Centre(edit);
    to.x += moves;
    ++moves;
    ui::MouseMove(to);  // the old shell follows only a held button: nothing happens there
    return true;
  };
  ui::PopupMenuAnswer(worker);
  if (NewShell()) ui::PopupMenuAnswer(worker);  // the second popup
  ui::Click(ui::Centre(file));
  ui::Pump();
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0], popups[0]);
  if (NewShell()) {
    ASSERT_EQ(seen.size(), 2u) << "the second move over Edit closes File and opens Edit";
    EXPECT_EQ(seen[1], popups[1]);
    EXPECT_EQ(moves, 2) << "the first move only sets the flag";
  } else {
    EXPECT_EQ(seen.size(), 1u) << "without the button held the old shell stays on File";
  }
  ui::Pump();
}

TEST_P(MenuBar, OnlySixteenItemsAreLaidOut) {
  std::vector<BarItem> many;
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 17; ++i) names.push_back("I" + std::to_string(i));
  for (int i = 0; i < 17; ++i) many.push_back({names[static_cast<size_t>(i)].c_str(), static_cast<UINT>(1000 + i), 0});
  HWND w = Make(WS_OVERLAPPEDWINDOW, 0, 0, 1000, 300, nullptr, "Many");
  CPNCREGISTER(0x01, w);
  cpNCSetMenu(w, MakeBar(many));
  ShowWindow(w, SW_SHOW);
  SetActiveWindow(w);
  ui::Pump();
  A().seen.clear();
  ui::Key(VK_MENU);
  ui::Key(VK_LEFT);
  ui::Key(VK_LEFT);
  ui::Pump();
  EXPECT_EQ(Current(w), 15u) << "the last item laid out";
  WPARAM last = 0;
  for (const Seen& s : A().seen)
    if (s.hwnd == w && s.msg == WM_MENUSELECT) last = s.wp;
  EXPECT_EQ(LOWORD(last), 1015);
  ui::Key(VK_ESCAPE);
  ui::Pump();
}

TEST_P(MenuBar, PopupsOpenBelowTheirItemOrAboveItAtTheScreensBottom) {
  for (int y : {100, GetSystemMetrics(SM_CYSCREEN) - 60}) {
    HWND w = Make(WS_OVERLAPPEDWINDOW, 100, y, 600, 300, nullptr, "Placed");
    CPNCREGISTER(0x01, w);
    for (int i = 0; i < 8; ++i) CPNCSETMETRIC(static_cast<DWORD>(kBarMetrics[i]), i, w);
    popups.clear();
    cpNCSetMenu(w, MakeBar(kItems, &popups));
    ShowWindow(w, SW_SHOW);
    SetActiveWindow(w);
    ui::Pump();
    RECT edit = BarItemRect(w, kItems, 1), placed{};
    ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
      GetWindowRect(open.back().window, &placed);
      ui::Key(VK_ESCAPE);
      return true;
    });
    ui::Key('E', ui::kAlt);
    ui::Pump();
    ui::Key(VK_ESCAPE);
    ui::Pump();
    EXPECT_EQ(placed.left, edit.left);
    // The estimate: two borders, a separator and two rows.
    const int menu = GetSystemMetrics(SM_CYMENU), estimate = 2 * GetSystemMetrics(SM_CXBORDER) + (menu - 11) + 2 * menu;
    if (y == 100)
      EXPECT_EQ(placed.top, edit.bottom) << "below the item";
    else
      EXPECT_EQ(placed.top, edit.top - estimate) << "above the item, by the estimated height";
    DestroyWindow(w);
    ui::Pump();
  }
}

TEST_P(MenuBar, TheMaximisedMdiChildsSystemMenuSitsInTheFramesBar) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50, 50, 600, 400, nullptr, "MDI");
  CLIENTCREATESTRUCT ccs{};
  HWND client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 560, 300,
                                frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  CPNCREGISTER(0x01, frame);
  for (int i = 0; i < 8; ++i) CPNCSETMETRIC(static_cast<DWORD>(kBarMetrics[i]), i, frame);
  MDICREATESTRUCTA mc{};
  mc.szClass = "BevelTest";
  mc.szTitle = "Child";
  mc.x = mc.y = 0;
  mc.cx = 300;
  mc.cy = 200;
  mc.style = WS_OVERLAPPEDWINDOW;
  HWND child = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  ASSERT_NE(child, nullptr);
  CPNCREGISTER(0x04000000 | 0x01, child);
  // The application puts the child's system menu first and its restore button last.
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP | MF_BITMAP, reinterpret_cast<UINT_PTR>(GetSystemMenu(child, FALSE)),
              reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1)));
  AppendMenuA(bar, MF_STRING, 701, "&Tools");
  AppendMenuA(bar, MF_BITMAP, SC_RESTORE, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(2)));
  cpNCSetMenu(frame, bar);
  ShowWindow(frame, SW_SHOW);
  SetActiveWindow(frame);
  SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
  ui::Pump();
  Reframe(frame);
  SendMessageA(frame, WM_NCPAINT, 1, 0);
  BOOL maxed = FALSE;
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maxed))), child);
  ASSERT_TRUE(maxed);
  // Item 0 shows the child's system box: the library's picture, its green shown in the menu colour.
  EXPECT_EQ(At(frame, kFw + 1, kFw + kCh + 1), GetSysColor(COLOR_MENU));
  // The last item sits at the bar's right end with the restore picture.
  HBITMAP restore = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_RESTORE));
  BITMAP bm{};
  GetObjectA(restore, sizeof bm, &bm);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, restore);
  COLORREF want = GetPixel(mem, bm.bmWidth - 2, 1);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(restore);
  EXPECT_EQ(At(frame, 600 - kFw - 2, kFw + kCh + 1), want);
  EXPECT_TRUE(ui::SnapshotWindow(frame, SnapshotDir() + "/mdi-child-system-box-in-bar.png"));
  // Opening item 0 tracks the child's system menu for the child.
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    EXPECT_EQ(open.back().menu, GetSystemMenu(child, FALSE));
    ui::Key(VK_ESCAPE);
    return true;
  });
  A().seen.clear();
  ui::Key(VK_MENU);
  ui::Key(VK_RETURN);
  ui::Pump();
  EXPECT_GE(CountOf(child, WM_INITMENUPOPUP), 1u);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  DestroyWindow(frame);
  ui::Pump();
}

// The frame's state as the library keeps it, for the keyboard-layout flag no test layout sets.
bevel::NcFrameState* StateOfFrame(HWND w) { return static_cast<bevel::NcFrameState*>(GetPropA(w, bevel::kStateProp)); }

// With the focus in a child, the keyboard hook works the bar for the Alt presses that count; the
// others reach the child, whose default handling asks the frame for the menu (SC_KEYMENU). On a
// layout with AltGr only the right Alt (an extended key) counts.
TEST_P(MenuBar, OnAnAltGrLayoutOnlyTheRightAltIsTakenByTheHook) {
  const std::vector<BarItem> items = {{"&Alpha", 11, 0}, {"&Again", 12, 0}, {"&Beta", 13, 0}};
  enum Press { kLeftAlone, kRightAlone, kLeftWithA, kRightWithA };
  struct Case {
    bool altGr;
    Press press;
    bool byHook;
  } const cases[] = {
      {false, kLeftAlone, true}, {false, kRightAlone, true}, {false, kLeftWithA, true}, {false, kRightWithA, true},
      {true, kLeftAlone, false}, {true, kRightAlone, true},  {true, kLeftWithA, false}, {true, kRightWithA, false},
  };
  for (const Case& c : cases) {
    HWND w = Frame(items, true);
    ASSERT_NE(StateOfFrame(w), nullptr);
    StateOfFrame(w)->altGr = c.altGr ? 1 : 0;
    const bool withA = c.press == kLeftWithA || c.press == kRightWithA;
    const BYTE alt = (c.press == kRightAlone || c.press == kRightWithA) ? VK_RMENU : VK_LMENU;
    ui::KeyDown(alt);
    if (withA) ui::Key('A');
    ui::KeyUp(alt);
    ui::Pump();
    const std::string what = std::string("AltGr layout ") + (c.altGr ? "yes" : "no") + ", press " + std::to_string(c.press);
    EXPECT_EQ(Current(w), 0u) << what;
    EXPECT_EQ(CountOf(w, WM_INITMENU), 1u) << what;
    // The hook takes the letter, or for Alt alone the release, that opened the bar.
    bool childSaw = false;
    for (const Seen& s : A().seen) {
      if (s.hwnd != child) continue;
      if (withA && (s.msg == WM_SYSKEYDOWN || s.msg == WM_KEYDOWN) && s.wp == 'A') childSaw = true;
      if (!withA && (s.msg == WM_SYSKEYUP || s.msg == WM_KEYUP) && s.wp == VK_MENU) childSaw = true;
    }
    EXPECT_EQ(childSaw, !c.byHook) << what;
    ui::Key(VK_ESCAPE);
    ui::Pump();
    DestroyWindow(w);
    ui::Pump();
  }
}

// A registered child with a system menu inside an unregistered window: after its system menu
// closes with the box still selected, the next click or key decides what happens to the box.
TEST_P(MenuBar, AfterAChildsSystemMenuClosesTheNextClickOrKeyEndsOrReopensIt) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 350, nullptr, "Host");
  HWND pane = Make(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 20, 20, 220, 150, top, "Pane");
  CPNCREGISTER(0x01, pane);
  SetActiveWindow(top);
  SetFocus(top);
  ui::Pump();
  enum Next { kEsc, kClickInHost, kAlt, kSpace, kClickOnHostsCaption };
  for (Next next : {kEsc, kClickInHost, kAlt, kSpace, kClickOnHostsCaption}) {
    SCOPED_TRACE(next);
    int opened = 0;
    auto closeWithEsc = [&](const std::vector<pf::user::OpenMenu>& open) {
      EXPECT_EQ(open.back().menu, GetSystemMenu(pane, FALSE));
      ++opened;
      ui::Key(VK_ESCAPE);
      return true;
    };
    ui::PopupMenuAnswer(closeWithEsc);
    SendMessageA(pane, NCM_SHOWSYSMENU, 0, 0);
    ui::Pump();
    ASSERT_EQ(opened, 1);
    ASSERT_EQ(Current(pane), 0x1000u) << "Esc leaves the box selected";
    A().seen.clear();
    RECT hr;
    GetWindowRect(top, &hr);
    switch (next) {
      case kEsc: ui::Key(VK_ESCAPE); break;
      case kClickInHost: ui::Click(POINT{hr.right - 40, hr.bottom - 40}); break;
      case kAlt:
        // Only the press is taken; the release alone would put the host into its own menu mode,
        // so another key comes in between.
        ui::KeyDown(VK_MENU);
        ui::Pump();
        EXPECT_EQ(Current(pane), 0xFFFFu) << "the press ends it";
        ui::Key(VK_SHIFT);
        ui::KeyUp(VK_MENU);
        break;
      case kSpace:
        ui::PopupMenuAnswer(closeWithEsc);
        ui::Key(VK_SPACE);
        break;
      case kClickOnHostsCaption: ui::Click(POINT{hr.left + 200, hr.top + 8}); break;
    }
    ui::Pump();
    if (next == kSpace) {
      EXPECT_EQ(opened, 2) << "Space opens the system menu again";
      EXPECT_EQ(Current(pane), 0x1000u);
      EXPECT_EQ(CountOf(top, WM_CHAR), 0u) << "the Space was taken";
      ui::Key(VK_ESCAPE);  // the hook watches again after the second close
      ui::Pump();
    } else {
      EXPECT_EQ(Current(pane), 0xFFFFu) << "next " << next;
    }
    if (next == kAlt) {
      for (const Seen& s : A().seen)
        EXPECT_FALSE(s.msg == WM_SYSKEYDOWN && s.wp == VK_MENU) << "the Alt press was taken";
    }
    // The hook is gone: the next Space is the host's again.
    A().seen.clear();
    ui::Key(VK_SPACE);
    ui::Pump();
    EXPECT_EQ(opened, next == kSpace ? 2 : 1) << "next " << next;
    EXPECT_EQ(CountOf(top, WM_CHAR), 1u) << "next " << next;
    if (next == kClickOnHostsCaption) SetFocus(top);
  }
}

TEST_P(MenuBar, APendingKeyReleaseIsDroppedBeforeAPopupOnTheNewShell) {
  HWND w = Frame(kItems);
  bool pendingAtInit = false;
  A().hook = [&](HWND h, UINT m, WPARAM, LPARAM) {
    MSG peek;
    if (h == w && m == WM_INITMENUPOPUP) pendingAtInit = PeekMessageA(&peek, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE);
  };
  static std::vector<UINT>* filterSeen;
  std::vector<UINT> seenInLoop;
  filterSeen = &seenInLoop;
  HHOOK mine = SetWindowsHookExA(
      WH_MSGFILTER,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == MSGF_MENU && lp) {
          const MSG* m = reinterpret_cast<const MSG*>(lp);
          if (m->message == WM_KEYUP && m->wParam == 'E') filterSeen->push_back(m->message);
        }
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(mine, nullptr);
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    EXPECT_EQ(open.back().menu, popups[1]);
    ui::Key(VK_ESCAPE);
    return true;
  });
  ui::Key(VK_MENU);
  ui::Key('E');  // the mnemonic while the bar is selected: its release is still queued
  ui::Pump();
  UnhookWindowsHookEx(mine);
  EXPECT_TRUE(pendingAtInit) << "the release was queued when the popup was about to open";
  if (NewShell())
    EXPECT_TRUE(seenInLoop.empty()) << "the new shell drops it before tracking";
  else
    EXPECT_EQ(seenInLoop.size(), 1u) << "the old shell's popup gets it";
  ui::Key(VK_ESCAPE);
  ui::Pump();
}

// With the button held since the press on File, a move over Edit closes File's popup and opens
// Edit's on both shells. The old shell closes it by turning the move into a release; this window
// system's popups end only on a press off the menus, so the test's user presses there too.
TEST_P(MenuBar, WithTheButtonHeldBothShellsFollowTheMouseToAnotherItem) {
  HWND w = Frame(kItems);
  RECT file = BarItemRect(w, kItems, 0), edit = BarItemRect(w, kItems, 1);
  static std::vector<UINT>* loopSaw;
  std::vector<UINT> saw;
  loopSaw = &saw;
  // Installed before the library's filter, so it sees the moves as the library left them.
  HHOOK after = SetWindowsHookExA(
      WH_MSGFILTER,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (code == MSGF_MENU && m && (m->message == WM_MOUSEMOVE || m->message == WM_LBUTTONUP))
          loopSaw->push_back(m->message);
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(after, nullptr);
  std::vector<HMENU> seen;
  int moves = 0;
  auto worker = [&](const std::vector<pf::user::OpenMenu>& open) {
    HMENU top = open.back().menu;
    if (seen.empty() || seen.back() != top) seen.push_back(top);
    if (top == popups[1] || moves >= 3) {
      ui::Key(VK_ESCAPE);
      return true;
    }
    POINT to = ui::Centre(edit);
    to.x += moves;
    ++moves;
    saw.clear();
    ui::MouseMove(to);
    if (!NewShell()) {
      ui::MouseUp(to);
      ui::MouseDown(to);
    }
    return true;
  };
  ui::PopupMenuAnswer(worker);
  ui::PopupMenuAnswer(worker);
  ui::MouseDown(ui::Centre(file));
  ui::Pump();
  ui::MouseUp(ui::Centre(edit));
  ui::Pump();
  UnhookWindowsHookEx(after);
  ASSERT_EQ(seen.size(), 2u) << "the move over Edit closes File and opens Edit";
  EXPECT_EQ(seen[0], popups[0]);
  EXPECT_EQ(seen[1], popups[1]);
  EXPECT_EQ(moves, NewShell() ? 2 : 1) << "only the old shell acts on the first move";
  if (!NewShell()) {
    ASSERT_FALSE(saw.empty());
    EXPECT_EQ(saw.front(), static_cast<UINT>(WM_LBUTTONUP)) << "the old shell's move became a release";
  }
  ui::Key(VK_ESCAPE);
  ui::Pump();
}

// A double click that the popup's loop sees (on the popup's separator, which chooses nothing) is
// posted to the frame as a non-client double click with the frame's hit code at that point, on
// the new shell only. The popup's own loop retrieves the posted message, so it is looked for there.
TEST_P(MenuBar, ADoubleClickDuringAPopupIsPostedToTheFrameOnlyOnTheNewShell) {
  HWND w = Frame(kItems);
  static std::vector<MSG>* posted;
  std::vector<MSG> dbl;
  posted = &dbl;
  HHOOK after = SetWindowsHookExA(
      WH_MSGFILTER,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (code == MSGF_MENU && m && m->message == WM_NCLBUTTONDBLCLK) posted->push_back(*m);
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(after, nullptr);
  POINT at{};
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    EXPECT_EQ(open.back().menu, popups[0]);
    at = ui::Centre(open.back().items[1]);
    ui::DoubleClick(at);
    ui::Key(VK_ESCAPE);
    return true;
  });
  ui::Key('F', ui::kAlt);
  ui::Pump();
  UnhookWindowsHookEx(after);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  const WPARAM want = static_cast<WPARAM>(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
  if (NewShell()) {
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(dbl[0].hwnd, w);
    EXPECT_EQ(dbl[0].wParam, want);
    EXPECT_EQ(dbl[0].lParam, MAKELPARAM(at.x, at.y));
  } else {
    EXPECT_TRUE(dbl.empty());
  }
  EXPECT_TRUE(pf::user::OpenMenus().empty());
}

INSTANTIATE_TEST_SUITE_P(Shells, MenuBar, ::testing::Values("", "Win32s31"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(*i.param ? "OldShell" : "NewShell");
                         });

}  // namespace
