// Menu tracking: the menu bar by keyboard and mouse, the system menu, owner-drawn items, the
// message-filter hook, TrackPopupMenu and EndMenu.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/nonclient.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"

// The file's helpers and tests keep their names to themselves.
namespace menutrack_test {

namespace ui = pf::uidriver;

namespace {

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> g_seen;
LRESULT g_menuCharAnswer = 0;
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<DRAWITEMSTRUCT> g_drawn;

bool Tracked(UINT m) {
  switch (m) {
    case WM_ENTERMENULOOP: case WM_EXITMENULOOP: case WM_INITMENU: case WM_INITMENUPOPUP: case WM_MENUSELECT:
    case WM_ENTERIDLE: case WM_MENUCHAR: case WM_COMMAND: case WM_SYSCOMMAND:
      return true;
  }
  return false;
}

std::function<void(HWND, UINT, WPARAM, LPARAM)> g_react;  // a test's own answer to a message

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (Tracked(m)) g_seen.push_back({m, wp, lp});
  if (g_react) g_react(h, m, wp, lp);
  if (m == WM_MENUCHAR) return g_menuCharAnswer;
  if (m == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    mis->itemWidth = 80;
    mis->itemHeight = 24;
    g_measured.push_back(*mis);
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
    return TRUE;
  }
  return DefWindowProcA(h, m, wp, lp);
}

std::string Name(const Seen& s) {
  char b[96];
  switch (s.msg) {
    case WM_ENTERMENULOOP: return "ENTERMENULOOP";
    case WM_EXITMENULOOP: return "EXITMENULOOP";
    case WM_INITMENU: return "INITMENU";
    case WM_INITMENUPOPUP: snprintf(b, sizeof b, "INITMENUPOPUP %d,%d", LOWORD(s.lp), HIWORD(s.lp)); return b;
    case WM_MENUSELECT:
      if (s.wp == 0xFFFF0000 && s.lp == 0) return "MENUSELECT closed";
      snprintf(b, sizeof b, "MENUSELECT %u %#x", LOWORD(s.wp), HIWORD(s.wp));
      return b;
    case WM_ENTERIDLE: return "ENTERIDLE";
    case WM_MENUCHAR: snprintf(b, sizeof b, "MENUCHAR %c %#x", LOWORD(s.wp), HIWORD(s.wp)); return b;
    case WM_COMMAND: snprintf(b, sizeof b, "COMMAND %u", LOWORD(s.wp)); return b;
    case WM_SYSCOMMAND: snprintf(b, sizeof b, "SYSCOMMAND %#x", static_cast<unsigned>(s.wp & 0xFFF0)); return b;
  }
  return "?";
}

std::vector<std::string> Lines(bool withIdle = false) {
  std::vector<std::string> out;
  for (const Seen& s : g_seen)
    if (withIdle || s.msg != WM_ENTERIDLE) out.push_back(Name(s));
  return out;
}

class MenuTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "MenuTrackTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    bar = CreateMenu();
    file = CreatePopupMenu();
    edit = CreatePopupMenu();
    more = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 101, "&Open\tCtrl+O");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "&Save");
    AppendMenuA(file, MF_STRING, 103, "E&xit");
    AppendMenuA(edit, MF_STRING, 201, "&Undo");
    AppendMenuA(more, MF_STRING, 211, "&Deep");
    AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    AppendMenuA(bar, MF_STRING, 300, "&Run!");
    w = CreateWindowExA(0, "MenuTrackTest", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr, bar,
                        nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ui::Pump();
    g_seen.clear();
    g_measured.clear();
    g_drawn.clear();
    g_menuCharAnswer = 0;
  }
  void TearDown() override {
    g_react = nullptr;
    if (IsWindow(w)) DestroyWindow(w);
    ui::Pump();
    UnregisterClassA("MenuTrackTest", nullptr);
    pf::clock::UseReal();
  }
  HWND w = nullptr;
  HMENU bar = nullptr, file = nullptr, edit = nullptr, more = nullptr;
  ui::ModalSession modal;
};

std::string Hex(const void* h) {
  char b[32];
  snprintf(b, sizeof b, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
  return b;
}

TEST_F(MenuTrack, KeyboardOpensByMnemonicMovesAndChooses) {
  ui::Key('F', ui::kAlt);  // File opens with its first item selected
  ui::Key(VK_DOWN);        // past the separator to the greyed Save
  ui::Key(VK_DOWN);        // Exit
  ui::Key(VK_RETURN);
  ui::Pump();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "SYSCOMMAND 0xf100", "ENTERMENULOOP", "INITMENU", "MENUSELECT 0 0x90", "INITMENUPOPUP 0,0",
                         "MENUSELECT 101 0x80",
                         "MENUSELECT 102 0x81", "MENUSELECT 103 0x80", "MENUSELECT closed", "EXITMENULOOP",
                         "COMMAND 103"}));
  // The menu handles: WM_INITMENU the bar, WM_INITMENUPOPUP and WM_MENUSELECT the popup.
  EXPECT_EQ(g_seen[0].lp, 'f');
  EXPECT_EQ(Hex(reinterpret_cast<void*>(g_seen[2].wp)), Hex(bar));
  EXPECT_EQ(Hex(reinterpret_cast<void*>(g_seen[3].lp)), Hex(bar));
  EXPECT_EQ(Hex(reinterpret_cast<void*>(g_seen[4].wp)), Hex(file));
  EXPECT_EQ(Hex(reinterpret_cast<void*>(g_seen[5].lp)), Hex(file));
}

TEST_F(MenuTrack, KeyboardWalksTheBarIntoSubmenusAndBack) {
  ui::Key(VK_MENU);   // the bar, File selected, nothing open
  ui::Key(VK_RIGHT);  // Edit
  ui::Key(VK_DOWN);   // opens Edit: Undo
  ui::Key(VK_DOWN);   // More
  ui::Key(VK_RIGHT);  // opens More: Deep
  ui::Key(VK_LEFT);   // closes it again
  ui::Key(VK_ESCAPE); // closes Edit, the bar stays
  ui::Key(VK_LEFT);   // back to File
  ui::Key(VK_DOWN);   // Open
  ui::Key(VK_ESCAPE);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "SYSCOMMAND 0xf100", "ENTERMENULOOP", "INITMENU", "MENUSELECT 0 0x90", "MENUSELECT 1 0x90", "INITMENUPOPUP 1,0",
                         "MENUSELECT 201 0x80", "MENUSELECT 1 0x90", "INITMENUPOPUP 1,0", "MENUSELECT 211 0x80",
                         "MENUSELECT 0 0x90", "INITMENUPOPUP 0,0", "MENUSELECT 101 0x80", "MENUSELECT closed",
                         "EXITMENULOOP"}));
  // Alt opens the bar and Alt again closes it; that release opens nothing.
  g_seen.clear();
  ui::Key(VK_MENU);
  ui::Key(VK_MENU);
  ui::Pump();
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_ENTERMENULOOP; }), 1);
}

TEST_F(MenuTrack, UnmatchedLettersAskTheWindowWithMenuChar) {
  // No item of File has 'q': the window answers "execute item 3" (Exit).
  g_menuCharAnswer = MAKELRESULT(3, MNC_EXECUTE);
  ui::Key('F', ui::kAlt);
  ui::Type("q");
  ui::Pump();
  std::vector<std::string> l = Lines();
  ASSERT_GE(l.size(), 4u);
  EXPECT_NE(std::find(l.begin(), l.end(), "MENUCHAR q 0x10"), l.end());
  EXPECT_EQ(l.back(), "COMMAND 103");
  // Alt with a letter of no bar item: WM_MENUCHAR for the bar, and MNC_CLOSE ends it.
  g_seen.clear();
  g_menuCharAnswer = MAKELRESULT(0, MNC_CLOSE);
  ui::Key('Z', ui::kAlt);
  ui::Pump();
  l = Lines();
  EXPECT_NE(std::find(l.begin(), l.end(), "MENUCHAR z 0"), l.end());
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_COMMAND; }), 0);
}

TEST_F(MenuTrack, MouseChoosesThroughTheBarAndSubmenus) {
  ASSERT_TRUE(ui::ChooseMenu(w, {"&File", "E&xit"}));
  std::vector<std::string> l = Lines();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "SYSCOMMAND 0xf090");  // SC_MOUSEMENU from the click on the bar
  EXPECT_EQ(l[1], "ENTERMENULOOP");
  EXPECT_EQ(l.back(), "COMMAND 103");
  EXPECT_NE(std::find(l.begin(), l.end(), "MENUSELECT 103 0x8080"), l.end()) << "mouse selections say so";
  EXPECT_GT(std::count_if(g_seen.begin(), g_seen.end(),
                          [&](const Seen& s) {
                            return s.msg == WM_ENTERIDLE && s.wp == MSGF_MENU && reinterpret_cast<HWND>(s.lp) == w;
                          }),
            0);
  g_seen.clear();
  ASSERT_TRUE(ui::ChooseMenu(w, {"Edit", "More", "Deep"}));
  EXPECT_EQ(Lines().back(), "COMMAND 211");
  g_seen.clear();
  ASSERT_TRUE(ui::ChooseMenu(w, {"&Run!"}));
  EXPECT_EQ(Lines().back(), "COMMAND 300") << "a command on the bar itself";
}

TEST_F(MenuTrack, GreyedAndMissingItemsAreNeverChosen) {
  EXPECT_NONFATAL_FAILURE(ui::ChooseMenu(w, {"&File", "&Save"}), "greyed");
  EXPECT_NONFATAL_FAILURE(ui::ChooseMenu(w, {"&File", "Print"}), "no menu item");
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_COMMAND; }), 0);
  // A click on the greyed item itself leaves the menu open; Esc then closes it.
  g_seen.clear();
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    const RECT& save = open.back().items[2];
    ui::Click(ui::Centre(save));
    ui::Key(VK_ESCAPE);
    ui::Key(VK_ESCAPE);
    return true;
  });
  TrackPopupMenu(file, TPM_LEFTALIGN, 150, 150, 0, w, nullptr);
  ui::Pump();
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_COMMAND; }), 0);
}

TEST_F(MenuTrack, SystemMenuFromAltSpaceAndTheSystemBox) {
  ui::Key(VK_SPACE, ui::kAlt);
  ui::Type("x");  // Ma&ximize
  ui::Pump();
  EXPECT_TRUE(IsZoomed(w));
  std::vector<std::string> l = Lines();
  EXPECT_NE(std::find(l.begin(), l.end(), "INITMENUPOPUP 0,1"), l.end()) << "the system-menu flag";
  EXPECT_EQ(l.back(), "SYSCOMMAND 0xf030");
  // Restore is enabled now and Maximize greyed: a click on the system box opens it.
  g_seen.clear();
  ShowWindow(w, SW_RESTORE);
  HMENU sys = GetSystemMenu(w, FALSE);
  pf::user::FrameLayout fl = pf::user::LayoutOf(w);
  RECT wr;
  GetWindowRect(w, &wr);
  POINT box{wr.left + (fl.sysBox.left + fl.sysBox.right) / 2, wr.top + (fl.sysBox.top + fl.sysBox.bottom) / 2};
  UINT maxState = 0;
  std::vector<pf::user::OpenMenu> seen;
  pf::user::ModalIdleHandler previous = pf::user::SetModalIdleHandler([&](pf::user::ModalKind, HWND) {
    seen = pf::user::OpenMenus();
    maxState = GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND);
    return false;
  });
  ui::Click(box);
  ui::Pump();
  pf::user::SetModalIdleHandler(previous);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().menu, sys);
  EXPECT_EQ(maxState & MF_GRAYED, 0u) << "a restored window can be maximised";
  EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

TEST_F(MenuTrack, OwnerDrawnItemsAreMeasuredOnceAndDrawnWithTheirState) {
  HMENU od = CreatePopupMenu();
  AppendMenuA(od, MF_OWNERDRAW, 401, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x1234)));
  AppendMenuA(od, MF_OWNERDRAW | MF_CHECKED, 402, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x5678)));
  AppendMenuA(od, MF_STRING, 403, "&Plain");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(od), "&Colours");
  DrawMenuBar(w);
  ASSERT_TRUE(ui::ChooseMenu(w, {"&Colours", "&Plain"}));
  ASSERT_EQ(g_measured.size(), 2u);
  EXPECT_EQ(g_measured[0].CtlType, static_cast<UINT>(ODT_MENU));
  EXPECT_EQ(g_measured[0].itemID, 401u);
  EXPECT_EQ(g_measured[0].itemData, 0x1234u);
  EXPECT_EQ(g_measured[1].itemID, 402u);
  ASSERT_GE(g_drawn.size(), 2u);
  const DRAWITEMSTRUCT& first = g_drawn[0];
  EXPECT_EQ(first.CtlType, static_cast<UINT>(ODT_MENU));
  EXPECT_EQ(first.itemID, 401u);
  EXPECT_EQ(first.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(first.hwndItem, reinterpret_cast<HWND>(od));
  EXPECT_EQ(first.rcItem.bottom - first.rcItem.top, 24) << "the measured height";
  EXPECT_EQ(g_drawn[1].itemState & ODS_CHECKED, static_cast<UINT>(ODS_CHECKED));
  // Opened again: drawn again, not measured again; the item under the mouse as a selection change.
  g_drawn.clear();
  RECT item;
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    item = open.back().items[1];
    ui::MouseMove(ui::Centre(open.back().items[1]));
    ui::Key(VK_ESCAPE);
    return true;
  });
  TrackPopupMenu(od, 0, 120, 120, 0, w, nullptr);
  EXPECT_EQ(g_measured.size(), 2u);
  bool selected = false;
  for (const DRAWITEMSTRUCT& d : g_drawn)
    if (d.itemID == 402 && d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED)) selected = true;
  EXPECT_TRUE(selected);
}

std::vector<std::pair<int, UINT>> g_filtered;
bool g_eatDown = false;
LRESULT CALLBACK Filter(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  g_filtered.push_back({code, m->message});
  if (code == MSGF_MENU && g_eatDown && m->message == WM_KEYDOWN && m->wParam == VK_DOWN) return TRUE;
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(MenuTrack, TheMessageFilterHookSeesAndMayTakeTheLoopsMessages) {
  g_filtered.clear();
  HHOOK h = SetWindowsHookExA(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(ui::ChooseMenu(w, {"&File", "E&xit"}));
  bool sawButton = false;
  for (auto& [code, msg] : g_filtered) {
    EXPECT_EQ(code, MSGF_MENU);
    if (msg == WM_LBUTTONUP) sawButton = true;
  }
  EXPECT_TRUE(sawButton);
  // The hook takes the Down key: Enter chooses the first item instead of the second.
  g_eatDown = true;
  g_seen.clear();
  ui::Key('F', ui::kAlt);
  ui::Key(VK_DOWN);
  ui::Key(VK_RETURN);
  ui::Pump();
  g_eatDown = false;
  UnhookWindowsHookEx(h);
  EXPECT_EQ(Lines().back(), "COMMAND 101");
}

TEST_F(MenuTrack, TrackPopupMenuReturnsOrPostsTheCommand) {
  ui::PopupMenuAnswer(103);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 150, 150, 0, w, nullptr), 103);
  ui::Pump();
  EXPECT_EQ(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_COMMAND; }), 0)
      << "TPM_RETURNCMD posts nothing";
  g_seen.clear();
  ui::PopupMenuAnswer(211);  // in a submenu: opened on the way
  EXPECT_TRUE(TrackPopupMenu(edit, TPM_LEFTBUTTON, 150, 150, 0, w, nullptr));
  ui::Pump();
  std::vector<std::string> l = Lines();
  EXPECT_EQ(l.front(), "ENTERMENULOOP");
  EXPECT_EQ(l[1], "INITMENU");
  EXPECT_EQ(l[2], "INITMENUPOPUP 0,0");
  EXPECT_EQ(l.back(), "COMMAND 211");
  // No notifications with TPM_NONOTIFY; cancelled answers 0.
  g_seen.clear();
  ui::PopupMenuAnswer(0);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 150, 150, 0, w, nullptr), 0);
  EXPECT_EQ(Lines(true), (std::vector<std::string>{"ENTERMENULOOP", "EXITMENULOOP"}));
  // Alignment: the popup's bottom-right corner at the point.
  RECT placed{};
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    GetWindowRect(open.front().window, &placed);
    return false;
  });
  TrackPopupMenu(file, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD, 300, 250, 0, w, nullptr);
  EXPECT_EQ(placed.right, 300);
  EXPECT_EQ(placed.bottom, 250);
  // EndMenu from inside the loop ends it.
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>&) {
    EndMenu();
    return true;
  });
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 150, 150, 0, w, nullptr), 0);
  // Bad handles.
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x777)), 0, 1, 1, 0, w, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuTrack, ItemRectanglesAndPointsOfTheBar) {
  RECT r0, r1;
  ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &r0));
  ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &r1));
  EXPECT_EQ(r0.right, r1.left);
  EXPECT_EQ(r0.bottom - r0.top, GetSystemMetrics(SM_CYMENU) - 1);
  EXPECT_EQ(MenuItemFromPoint(w, bar, ui::Centre(r1)), 1);
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(ui::Centre(r1).x, ui::Centre(r1).y)), HTMENU);
  EXPECT_EQ(MenuItemFromPoint(w, bar, POINT{5, 5}), -1);
}

}  // namespace

namespace {

// The window or its menus going away from inside the loop's own messages: the loop ends or goes
// on with what is left, and never touches what went.
TEST_F(MenuTrack, WindowAndMenusDestroyedWhileTracking) {
  struct Case {
    const char* name;
    UINT when;      // the message the window acts on
    int what;       // 0: destroys itself, 1: destroys the Edit popup, 2: empties File
    std::vector<BYTE> keys;
  };
  const Case cases[] = {
      {"window on its popup's opening", WM_INITMENUPOPUP, 0, {VK_DOWN, VK_RETURN}},
      {"window on a selection", WM_MENUSELECT, 0, {VK_DOWN, VK_RETURN}},
      {"window on entering the loop", WM_INITMENU, 0, {VK_DOWN, VK_RETURN}},
      {"open popup destroyed", WM_MENUSELECT, 1, {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}},
      {"open popup emptied", WM_MENUSELECT, 2, {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!IsWindow(w)) {
      bar = CreateMenu();
      file = CreatePopupMenu();
      edit = CreatePopupMenu();
      more = CreatePopupMenu();
      AppendMenuA(file, MF_STRING, 101, "&Open");
      AppendMenuA(file, MF_STRING, 103, "E&xit");
      AppendMenuA(edit, MF_STRING, 201, "&Undo");
      AppendMenuA(more, MF_STRING, 211, "&Deep");
      AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
      AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
      AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
      w = CreateWindowExA(0, "MenuTrackTest", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                          bar, nullptr, nullptr);
      ASSERT_NE(w, nullptr);
      ui::Pump();
    }
    bool done = false;
    HMENU editMenu = edit, fileMenu = file;
    g_react = [&](HWND h, UINT m, WPARAM wp, LPARAM) {
      if (done || m != c.when) return;
      if (c.what == 1 && LOWORD(wp) != 201) return;  // once Edit is open, on Undo
      done = true;
      if (c.what == 0) DestroyWindow(h);
      if (c.what == 1) {
        RemoveMenu(GetMenu(h), 1, MF_BYPOSITION);
        DestroyMenu(editMenu);
      }
      if (c.what == 2)
        while (GetMenuItemCount(fileMenu) > 0) DeleteMenu(fileMenu, 0, MF_BYPOSITION);
    };
    g_seen.clear();
    ui::Key('F', ui::kAlt);
    for (BYTE k : c.keys) ui::Key(k);
    ui::Key(VK_ESCAPE);
    ui::Key(VK_ESCAPE);
    ui::Pump();
    EXPECT_TRUE(done);
    g_react = nullptr;
  }
}

}  // namespace

}  // namespace menutrack_test

namespace menutrack_test {

// A popup menu a program opens itself (a menu bar it draws, a context menu) selects its first item
// when opened from the keyboard, so that Down and Up then move from there; opened by a press of the
// mouse it selects nothing.
TEST_F(MenuTrack, APopupMenuOpenedFromTheKeyboardSelectsItsFirstItem) {
  struct Case {
    const char* what;
    bool byKey;
    std::vector<UINT> keys;  // in the open menu
    int selectedAtOpen;
    UINT chosen;
  } cases[] = {
      {"a key, then Return", true, {VK_RETURN}, 0, 101},
      {"a key, then Down Down Return", true, {VK_DOWN, VK_DOWN, VK_RETURN}, 0, 103},  // past the separator and Save
      {"a key, then Up Return", true, {VK_UP, VK_RETURN}, 0, 103},
      {"a press of the mouse, then Down Return", false, {VK_DOWN, VK_RETURN}, -1, 101},
  };
  for (const Case& c : cases) {
    int selected = -2;
    UINT got = 0xFFFF;
    g_react = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) {
      const bool open = c.byKey ? m == WM_KEYDOWN && wp == VK_F2 : m == WM_LBUTTONDOWN;
      if (!open) return;
      (void)lp;
      ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& menus) {
        selected = menus.empty() ? -3 : menus.back().selected;
        for (UINT k : c.keys) ui::Key(k);
        return true;
      });
      RECT wr;
      GetWindowRect(h, &wr);
      got = static_cast<UINT>(TrackPopupMenu(file, TPM_RETURNCMD, wr.left + 40, wr.top + 80, 0, h, nullptr));
    };
    if (c.byKey) {
      ui::Key(VK_F2);
    } else {
      ui::MouseDown(ui::ClientPoint(w, 40, 40));
      ui::Pump();
      ui::MouseUp(ui::ClientPoint(w, 40, 40));
    }
    ui::Pump();
    g_react = nullptr;
    EXPECT_EQ(selected, c.selectedAtOpen) << c.what;
    EXPECT_EQ(got, c.chosen) << c.what;
  }
}

// A popup menu opened by a press of the right button (the button still down, as a context menu
// opens) ends on Escape, on Alt and on a command chosen by keys, as on a press off the menus; the
// loop never waits for the mouse.
TEST_F(MenuTrack, APopupMenuEndsOnEscapeAltAndAChosenCommand) {
  struct Case {
    const char* what;
    std::function<void()> keys;
    UINT chosen;
  } cases[] = {
      {"Escape", [] { ui::Key(VK_ESCAPE); }, 0},
      {"Alt", [] { ui::Key(VK_MENU); }, 0},
      {"F10", [] { ui::Key(VK_F10); }, 0},
      {"Down Return", [] { ui::Key(VK_DOWN); ui::Key(VK_RETURN); }, 101},
      {"a press off the menus", [] { ui::Click(POINT{5, 5}); }, 0},
  };
  for (const Case& c : cases) {
    UINT got = 0xFFFF;
    bool ended = false;
    g_react = [&](HWND h, UINT m, WPARAM, LPARAM lp) {
      if (m != WM_RBUTTONDOWN) return;
      POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ClientToScreen(h, &at);
      ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>&) {
        c.keys();
        return true;
      });
      got = static_cast<UINT>(TrackPopupMenu(file, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, h, nullptr));
      ended = true;
    };
    ui::MouseDown(ui::ClientPoint(w, 40, 40), ui::kRight);
    ui::Pump();
    ui::MouseUp(ui::ClientPoint(w, 40, 40), ui::kRight);
    ui::Pump();
    g_react = nullptr;
    EXPECT_TRUE(ended) << c.what;
    EXPECT_EQ(got, c.chosen) << c.what;
  }
}

}  // namespace menutrack_test
