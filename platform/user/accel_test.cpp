// Tests of accelerator tables: made, copied and destroyed, and keys translated into commands.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "pfi/uidriver.h"

namespace {

namespace ui = pf::uidriver;

std::vector<std::string> g_seen;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITMENU:
      // The item count tells which menu was passed without comparing handles: in the cases below
      // the menu bar has 3 items and the system menu 7.
      g_seen.push_back("INITMENU " + std::to_string(GetMenuItemCount(reinterpret_cast<HMENU>(wp))));
      return 0;
    case WM_INITMENUPOPUP:
      // The low word is the popup's position in its parent, the high word is 1 for the system
      // menu.
      g_seen.push_back("INITMENUPOPUP " + std::to_string(GetMenuItemCount(reinterpret_cast<HMENU>(wp))) + " " +
                       std::to_string(LOWORD(lp)) + " " + std::to_string(HIWORD(lp)));
      return 0;
    case WM_COMMAND:
      // The high word is 1 when the command comes from an accelerator and 0 when it comes from a
      // menu.
      g_seen.push_back("COMMAND " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
      return 0;
    case WM_SYSCOMMAND:
      g_seen.push_back("SYSCOMMAND " + std::to_string(wp));
      return 0;  // not closed: the test goes on
    case WM_CHAR:
      g_seen.push_back(std::string("CHAR ") + static_cast<char>(wp));
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

TEST(Accelerators, TablesAreMadeCopiedAndDestroyed) {
  HACCEL loaded = LoadAcceleratorsA(GetModuleHandleA(nullptr), "MainMenu");
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(6, CopyAcceleratorTableA(loaded, nullptr, 0));  // the entry after the last one is not read
  ACCEL got[6];
  ASSERT_EQ(6, CopyAcceleratorTableA(loaded, got, 6));
  auto want = menufix::MainAccels();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The mask drops 0x80, the mark of the last entry in the resource, which loading uses to stop
    // and does not keep in fVirt.
    EXPECT_EQ(want[static_cast<size_t>(i)].flags & 0x7F, got[i].fVirt);
    EXPECT_EQ(want[static_cast<size_t>(i)].key, got[i].key);
    EXPECT_EQ(want[static_cast<size_t>(i)].cmd, got[i].cmd);
  }
  ACCEL two[2] = {{FVIRTKEY | FCONTROL, 'S', 5}, {0, 'x', 6}};
  HACCEL made = CreateAcceleratorTableA(two, 2);
  ASSERT_NE(nullptr, made);
  ACCEL one[1];
  // The table has two entries but the buffer has room for one, so the smaller number is copied and
  // returned.
  EXPECT_EQ(1, CopyAcceleratorTableA(made, one, 1));
  EXPECT_EQ('S', one[0].key);
  EXPECT_EQ(nullptr, CreateAcceleratorTableA(two, 0));
  EXPECT_TRUE(DestroyAcceleratorTable(made));
  // The first call removed the table. Handles are given out in rising order, so the old one does
  // not come to mean a newer table.
  EXPECT_FALSE(DestroyAcceleratorTable(made));
  EXPECT_EQ(0, CopyAcceleratorTableA(made, nullptr, 0));
  EXPECT_EQ(nullptr, LoadAcceleratorsA(GetModuleHandleA(nullptr), "Nothing"));
  EXPECT_TRUE(DestroyAcceleratorTable(loaded));
}

class Translate : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "AccelTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    HINSTANCE self = GetModuleHandleA(nullptr);
    HMENU menu = LoadMenuA(self, "MainMenu");
    ASSERT_NE(nullptr, menu);
    // The window takes over the menu and destroys it with itself, so TearDown frees only the
    // accelerator table.
    wnd = CreateWindowExA(0, "AccelTest", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, nullptr,
                          menu, self, nullptr);
    ASSERT_NE(nullptr, wnd);
    accel = LoadAcceleratorsA(self, "MainMenu");
    ASSERT_NE(nullptr, accel);
    // Injected keys go to the window with the focus; without it the cases below would see nothing.
    ASSERT_EQ(wnd, GetFocus());
    g_seen.clear();
  }
  void TearDown() override {
    DestroyWindow(wnd);
    DestroyAcceleratorTable(accel);
    Pump();
    UnregisterClassA("AccelTest", nullptr);
  }
  // The application's loop: accelerators first.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A translated message must go no further, or Ctrl+O would give its command and then a
      // WM_CHAR as well.
      if (accel && TranslateAcceleratorA(wnd, accel, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // Empties the log as it returns it, so each check sees only what happened since the one before.
  std::vector<std::string> Took() {
    auto r = g_seen;
    g_seen.clear();
    return r;
  }
  HWND wnd = nullptr;
  HACCEL accel = nullptr;
};

TEST_F(Translate, InjectedKeysBecomeCommandsAfterTheMenuIsInitialised) {
  using V = std::vector<std::string>;
  // Ctrl+O shows the full path: the bar of 3 items is initialised, then its popup of 3 items at
  // position 0, then command 101 is sent. The commands 500, 600 and 800 are on no menu, so they
  // come without any initialisation.
  struct Case {
    const char* what;
    BYTE vk;
    UINT mods;
    V want;
  } cases[] = {
      {"Ctrl+O: on the File menu", 'O', ui::kCtrl, V{"INITMENU 3", "INITMENUPOPUP 3 0 0", "COMMAND 101 1"}},
      {"Ctrl+U: a grayed item is eaten without a command", 'U', ui::kCtrl, V{"INITMENU 3", "INITMENUPOPUP 3 1 0"}},
      {"O alone is no accelerator", 'O', ui::kNone, V{"CHAR o"}},
      {"Ctrl+Shift+O: the modifiers must match", 'O', ui::kCtrl | ui::kShift, V{"CHAR \x0f"}},
      {"q: a character accelerator not on any menu", 'Q', ui::kNone, V{"COMMAND 500 1"}},
      {"Shift+Q gives Q, which is not q", 'Q', ui::kShift, V{"CHAR Q"}},
      {"Alt+F4: on the system menu", VK_F4, ui::kAlt, V{"INITMENU 7", "INITMENUPOPUP 7 0 1", "SYSCOMMAND 61536"}},
      {"F10: the accelerator's, so its release opens no menu bar", VK_F10, ui::kNone, V{"COMMAND 800 1"}},
      {"Shift+F2: the last entry", VK_F2, ui::kShift, V{"COMMAND 600 1"}},
      {"F3: after the last entry", VK_F3, ui::kNone, V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Key has released the modifiers again before Pump runs. The match still works because
    // GetKeyState follows the messages taken from the queue, not the keyboard as it is now. The q
    // entry matches only on a second pass, once TranslateMessage has made a WM_CHAR of the key
    // press.
    ui::Key(c.vk, c.mods);
    Pump();
    EXPECT_EQ(c.want, Took());
  }

  // The application enables the item: the same key now gives the command.
  EnableMenuItem(GetMenu(wnd), 201, MF_ENABLED);
  ui::Key('U', ui::kCtrl);
  Pump();
  EXPECT_EQ((V{"INITMENU 3", "INITMENUPOPUP 3 1 0", "COMMAND 201 1"}), Took());

  // A disabled window gets neither the initialisation nor the command, but the key is eaten.
  MSG m{wnd, WM_KEYDOWN, 'O', 0x00180001, 0, {}};
  EnableWindow(wnd, FALSE);
  // The message carries no modifiers; matching reads them from GetKeyState. Ctrl is therefore
  // really pressed, pumped through the queue, and held until after the minimised check.
  ui::KeyDown(VK_CONTROL);
  Pump();
  EXPECT_TRUE(TranslateAcceleratorA(wnd, accel, &m));
  EnableWindow(wnd, TRUE);
  EXPECT_EQ(V{}, Took());
  // A minimised window gets the initialisation but not its menu's command.
  ShowWindow(wnd, SW_MINIMIZE);
  // Throws away whatever minimising the window logged.
  Took();
  // The item is enabled and both initialisation messages are sent; only then does the minimised
  // state stop the command. The result is still true, so a message loop would drop the key.
  EXPECT_TRUE(TranslateAcceleratorA(wnd, accel, &m));
  ui::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ((V{"INITMENU 3", "INITMENUPOPUP 3 0 0"}), Took());
  // Only key presses and characters can be accelerators, so a release is turned away before the
  // table is looked at.
  m.message = WM_KEYUP;
  EXPECT_FALSE(TranslateAcceleratorA(wnd, accel, &m));
  EXPECT_FALSE(TranslateAcceleratorA(wnd, nullptr, &m));
}

}  // namespace
