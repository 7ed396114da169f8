// Tests of menus: item calls, submenus, item info, a window's menu and menu templates.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "pfi/menu.h"

namespace {

// One line for a menu: items with their ids and state letters, submenus in braces.
std::string Describe(HMENU menu) {
  std::string out;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    if (i) out += ", ";
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    char text[64] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    if (sub) state &= 0xFF;  // the high byte holds the submenu's item count
    if (state & MF_SEPARATOR)
      out += "---";
    else if (state & MF_BITMAP)
      out += "<bitmap>";
    else if (state & MF_OWNERDRAW)
      out += "<owner>";
    else
      out += text;
    if (sub)
      out += "{" + Describe(sub) + "}";
    else if (!(state & MF_SEPARATOR))
      out += ":" + std::to_string(GetMenuItemID(menu, i));
    std::string flags;
    if (state & MF_GRAYED) flags += "G";
    if (state & MF_DISABLED) flags += "D";
    if (state & MF_CHECKED) flags += "C";
    if (state & MF_HELP) flags += "H";
    if (state & MF_MENUBARBREAK) flags += "|";
    if (state & MF_MENUBREAK) flags += "/";
    if (state & MF_DEFAULT) flags += "*";
    if (!flags.empty()) out += " " + flags;
  }
  return out;
}

TEST(Menus, CallsChangeTheMenuAsTheyShould) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU edit = CreatePopupMenu();
  ASSERT_TRUE(bar && file && edit);
  ASSERT_TRUE(AppendMenuA(file, MF_STRING, 101, "&Open"));
  ASSERT_TRUE(AppendMenuA(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(file, MF_STRING, 102, "E&xit"));
  ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));
  ASSERT_TRUE(AppendMenuA(bar, MF_STRING | MF_HELP, 900, "&Help"));
  ASSERT_TRUE(AppendMenuA(edit, MF_STRING, 201, "&Undo"));
  EXPECT_EQ("&File{&Open:101, ---, E&xit:102}, &Help:900 H", Describe(bar));

  struct Step {
    const char* what;
    std::function<LONG_PTR()> call;
    LONG_PTR answer;
    const char* after;
  } steps[] = {
      {"grey by command, found in the submenu", [&] { return EnableMenuItem(bar, 102, MF_GRAYED); }, MF_ENABLED,
       "&File{&Open:101, ---, E&xit:102 G}, &Help:900 H"},
      {"enable answers the previous state", [&] { return EnableMenuItem(bar, 102, MF_ENABLED); }, MF_GRAYED,
       "&File{&Open:101, ---, E&xit:102}, &Help:900 H"},
      {"disable without grey", [&] { return EnableMenuItem(file, 0, MF_BYPOSITION | MF_DISABLED); }, MF_ENABLED,
       "&File{&Open:101 D, ---, E&xit:102}, &Help:900 H"},
      {"check", [&] { return static_cast<LONG_PTR>(CheckMenuItem(bar, 101, MF_CHECKED)); }, MF_UNCHECKED,
       "&File{&Open:101 DC, ---, E&xit:102}, &Help:900 H"},
      {"check again answers checked", [&] { return static_cast<LONG_PTR>(CheckMenuItem(bar, 101, MF_CHECKED)); },
       MF_CHECKED, "&File{&Open:101 DC, ---, E&xit:102}, &Help:900 H"},
      {"modify replaces text, id and state",
       [&] { return ModifyMenuA(bar, 101, MF_BYCOMMAND | MF_STRING, 111, "&Open File"); }, TRUE,
       "&File{&Open File:111, ---, E&xit:102}, &Help:900 H"},
      {"insert by command goes before it in its submenu",
       [&] { return InsertMenuA(bar, 102, MF_BYCOMMAND | MF_STRING, 103, "&Save"); }, TRUE,
       "&File{&Open File:111, ---, &Save:103, E&xit:102}, &Help:900 H"},
      {"insert a popup by position",
       [&] { return InsertMenuA(bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit"); },
       TRUE, "&File{&Open File:111, ---, &Save:103, E&xit:102}, &Edit{&Undo:201}, &Help:900 H"},
      {"insert past the end appends",
       [&] { return InsertMenuA(file, 99, MF_BYPOSITION | MF_STRING | MF_MENUBREAK, 104, "Last"); }, TRUE,
       "&File{&Open File:111, ---, &Save:103, E&xit:102, Last:104 /}, &Edit{&Undo:201}, &Help:900 H"},
      {"delete the separator by position", [&] { return DeleteMenu(file, 1, MF_BYPOSITION); }, TRUE,
       "&File{&Open File:111, &Save:103, E&xit:102, Last:104 /}, &Edit{&Undo:201}, &Help:900 H"},
      {"delete a missing command fails", [&] { return DeleteMenu(bar, 4242, MF_BYCOMMAND); }, FALSE,
       "&File{&Open File:111, &Save:103, E&xit:102, Last:104 /}, &Edit{&Undo:201}, &Help:900 H"},
      {"bitmap and owner-drawn items",
       [&] {
         return AppendMenuA(edit, MF_BITMAP | MF_MENUBARBREAK, 202, reinterpret_cast<LPCSTR>(0x1234)) &&
                AppendMenuA(edit, MF_OWNERDRAW, 203, reinterpret_cast<LPCSTR>(0x77));
       },
       TRUE,
       "&File{&Open File:111, &Save:103, E&xit:102, Last:104 /}, &Edit{&Undo:201, <bitmap>:202 |, <owner>:203}, "
       "&Help:900 H"},
      {"a null string is a separator", [&] { return ModifyMenuA(edit, 0, MF_BYPOSITION | MF_STRING, 0, nullptr); },
       TRUE,
       "&File{&Open File:111, &Save:103, E&xit:102, Last:104 /}, &Edit{---, <bitmap>:202 |, <owner>:203}, "
       "&Help:900 H"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.answer, s.call());
    EXPECT_EQ(s.after, Describe(bar));
  }

  // What the views of the items keep: the bitmap handle and the owner's data.
  auto items = pf::user::MenuItems(edit);
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(reinterpret_cast<HBITMAP>(0x1234), items[1].bitmap);
  EXPECT_EQ(0x77u, items[2].data);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(edit));
}

TEST(Menus, SubmenusLiveAndDieWithTheirItemsAndBadCallsFail) {
  HMENU bar = CreateMenu();
  HMENU a = CreatePopupMenu(), b = CreatePopupMenu(), c = CreatePopupMenu();
  AppendMenuA(a, MF_STRING, 1, "one");
  AppendMenuA(a, MF_STRING, 2, "two");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "A");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "B");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(c), "C");

  // A popup item: its count in the high byte, no id.
  EXPECT_EQ(static_cast<UINT>(MF_POPUP | (2 << 8)), GetMenuState(bar, 0, MF_BYPOSITION));
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuItemID(bar, 0));
  EXPECT_EQ(2u, GetMenuItemID(a, 1));
  EXPECT_EQ(nullptr, GetSubMenu(a, 0));

  EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(a));
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(b));
  EXPECT_TRUE(ModifyMenuA(bar, 0, MF_BYPOSITION | MF_STRING, 5, "plain"));
  EXPECT_FALSE(IsMenu(c));
  EXPECT_EQ("plain:5", Describe(bar));

  // Strings: the length without a buffer, truncation with one.
  EXPECT_EQ(3, GetMenuStringA(a, 2, nullptr, 0, MF_BYCOMMAND));
  char small[3];
  EXPECT_EQ(2, GetMenuStringA(a, 2, small, sizeof small, MF_BYCOMMAND));
  EXPECT_STREQ("tw", small);

  // Missing items and dead handles.
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(a, 77, MF_BYCOMMAND));
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(a, 2, MF_BYPOSITION));
  EXPECT_EQ(-1, EnableMenuItem(a, 77, MF_GRAYED));
  EXPECT_EQ(static_cast<DWORD>(-1), CheckMenuItem(a, 77, MF_CHECKED));
  EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "dead"));
  EXPECT_FALSE(AppendMenuA(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "itself"));
  EXPECT_TRUE(DestroyMenu(a));
  EXPECT_FALSE(DestroyMenu(a));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE), GetLastError());
  EXPECT_EQ(-1, GetMenuItemCount(a));
  EXPECT_FALSE(IsMenu(nullptr));
  DestroyMenu(bar);
}

TEST(Menus, ItemInfoRadioGroupsAndTheDefaultItem) {
  HMENU m = CreatePopupMenu();
  MENUITEMINFOA mi{};
  mi.cbSize = 44;  // the 32-bit size without hbmpItem
  mi.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_DATA;
  mi.fType = MFT_STRING;
  mi.fState = MFS_CHECKED;
  mi.wID = 10;
  mi.dwItemData = 0xABCD;
  mi.dwTypeData = const_cast<LPSTR>("&Ten");
  ASSERT_TRUE(InsertMenuItemA(m, 0, TRUE, &mi));
  for (UINT id : {11u, 12u}) {
    std::string t = "Item " + std::to_string(id);
    mi.wID = id;
    mi.fState = 0;
    mi.dwTypeData = t.data();
    ASSERT_TRUE(InsertMenuItemA(m, static_cast<UINT>(-1), TRUE, &mi));
  }
  mi.cbSize = 0;
  EXPECT_FALSE(InsertMenuItemA(m, 0, TRUE, &mi));

  MENUITEMINFOA got{};
  got.cbSize = sizeof got;
  got.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
  char buf[4];
  got.dwTypeData = buf;
  got.cch = sizeof buf;
  ASSERT_TRUE(GetMenuItemInfoA(m, 10, FALSE, &got));
  EXPECT_EQ(10u, got.wID);
  EXPECT_EQ(static_cast<UINT>(MFS_CHECKED), got.fState);
  EXPECT_EQ(0xABCDu, got.dwItemData);
  EXPECT_EQ(nullptr, got.hSubMenu);
  EXPECT_STREQ("&Te", buf);
  EXPECT_EQ(3u, got.cch);
  got.fMask = MIIM_STRING;
  got.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoA(m, 1, TRUE, &got));
  EXPECT_EQ(7u, got.cch);  // "Item 11"

  MENUITEMINFOA set{};
  set.cbSize = sizeof set;
  set.fMask = MIIM_STRING | MIIM_STATE;
  set.dwTypeData = const_cast<LPSTR>("Changed");
  set.fState = MFS_GRAYED;
  ASSERT_TRUE(SetMenuItemInfoA(m, 12, FALSE, &set));
  EXPECT_EQ("&Ten:10 C, Item 11:11, Changed:12 GD", Describe(m));

  EXPECT_TRUE(CheckMenuRadioItem(m, 10, 12, 11, MF_BYCOMMAND));
  EXPECT_EQ("&Ten:10, Item 11:11 C, Changed:12 GD", Describe(m));
  EXPECT_TRUE(CheckMenuRadioItem(m, 0, 2, 2, MF_BYPOSITION));
  EXPECT_EQ("&Ten:10, Item 11:11, Changed:12 GDC", Describe(m));
  got.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(m, 2, TRUE, &got);
  EXPECT_TRUE(got.fType & MFT_RADIOCHECK);
  EXPECT_FALSE(CheckMenuRadioItem(m, 0, 5, 1, MF_BYPOSITION));

  EXPECT_TRUE(SetMenuDefaultItem(m, 11, FALSE));
  EXPECT_EQ(11u, GetMenuDefaultItem(m, FALSE, 0));
  EXPECT_TRUE(SetMenuDefaultItem(m, 0, TRUE));
  EXPECT_EQ(0u, GetMenuDefaultItem(m, TRUE, 0));
  EXPECT_EQ("&Ten:10 *, Item 11:11, Changed:12 GDC", Describe(m));
  EXPECT_FALSE(SetMenuDefaultItem(m, 99, FALSE));
  EXPECT_TRUE(SetMenuDefaultItem(m, static_cast<UINT>(-1), FALSE));
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuDefaultItem(m, TRUE, 0));
  EXPECT_EQ(MAKELONG(13, 13), GetMenuCheckMarkDimensions());
  DestroyMenu(m);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

class MenuWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "MenuTestWindow";
    ASSERT_NE(0, RegisterClassA(&wc));
  }
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    UnregisterClassA("MenuTestWindow", nullptr);
  }
  HWND Make(DWORD style, HWND parent = nullptr) {
    HWND h = CreateWindowExA(0, "MenuTestWindow", "w", style, 10, 10, 300, 200, parent, nullptr, nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  std::vector<HWND> made;
};

TEST_F(MenuWindows, TheWindowKeepsItsMenuAndDestroysItWithItself) {
  HWND w = Make(WS_OVERLAPPEDWINDOW);
  RECT before, after;
  GetClientRect(w, &before);
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&Go");
  pf::user::TakeMenuBarRedraw(w);
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(bar, GetMenu(w));
  GetClientRect(w, &after);
  EXPECT_LT(after.bottom, before.bottom);  // the bar takes room from the client area

  EXPECT_TRUE(pf::user::TakeMenuBarRedraw(w));
  EXPECT_FALSE(pf::user::TakeMenuBarRedraw(w));
  EXPECT_TRUE(DrawMenuBar(w));
  EXPECT_TRUE(pf::user::TakeMenuBarRedraw(w));

  HWND child = Make(WS_CHILD, w);
  HMENU other = CreateMenu();
  EXPECT_FALSE(SetMenu(child, other));
  EXPECT_FALSE(SetMenu(w, reinterpret_cast<HMENU>(0x1230)));
  EXPECT_EQ(bar, GetMenu(w));

  HMENU sys = GetSystemMenu(w, FALSE);
  ASSERT_NE(nullptr, sys);
  EXPECT_EQ(sys, GetSystemMenu(w, FALSE));
  EXPECT_EQ("&Restore:61728, &Move:61456, &Size:61440, Mi&nimize:61472, Ma&ximize:61488, ---, "
            "&Close\tAlt+F4:61536",
            Describe(sys));
  EXPECT_TRUE(DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND));
  EXPECT_EQ(nullptr, GetSystemMenu(w, TRUE));
  EXPECT_FALSE(IsMenu(sys));
  HMENU fresh = GetSystemMenu(w, FALSE);
  EXPECT_EQ(7, GetMenuItemCount(fresh));
  EXPECT_EQ(nullptr, GetSystemMenu(Make(WS_POPUP), FALSE));

  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(fresh));
  EXPECT_TRUE(IsMenu(other));
  DestroyMenu(other);
}

TEST(MenuResources, TemplatesLoadInBothFormsAndMalformedOnesLoadNothing) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HMENU main = LoadMenuA(self, "MainMenu");
  ASSERT_NE(nullptr, main);
  EXPECT_EQ("&File{&Open...\tCtrl+O:101, ---, E&xit:102}, &Edit{&Undo\tCtrl+U:201 G, &Copy:202 C, "
            "&More \xE9{Deep:301}}, &Help:900 H",
            Describe(main));
  DestroyMenu(main);

  HMENU ex = LoadMenuA(self, MAKEINTRESOURCEA(2));
  ASSERT_NE(nullptr, ex);
  EXPECT_EQ("&View{Bar:401 C, ---, Grey:402 GD}, Top:403 H", Describe(ex));
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(ex, 401, FALSE, &mi));
  EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
  DestroyMenu(ex);

  for (int id : {3, 4, 5}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(nullptr, LoadMenuA(self, MAKEINTRESOURCEA(id)));
  }
  EXPECT_EQ(nullptr, LoadMenuA(self, "NoSuchMenu"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());

  // A class menu: a top-level window given none loads it.
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = self;
  wc.lpszClassName = "MenuClassMenu";
  wc.lpszMenuName = "MainMenu";
  ASSERT_NE(0, RegisterClassA(&wc));
  HWND w = CreateWindowExA(0, "MenuClassMenu", "w", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, self,
                           nullptr);
  ASSERT_NE(nullptr, w);
  HMENU classMenu = GetMenu(w);
  EXPECT_EQ(3, GetMenuItemCount(classMenu));
  HMENU given = CreateMenu();
  HWND w2 = CreateWindowExA(0, "MenuClassMenu", "w", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, given, self,
                            nullptr);
  EXPECT_EQ(given, GetMenu(w2));
  DestroyWindow(w);
  DestroyWindow(w2);
  EXPECT_FALSE(IsMenu(classMenu));
  EXPECT_FALSE(IsMenu(given));
  UnregisterClassA("MenuClassMenu", self);

  // The same template from memory.
  auto bytes = menufix::MainMenu();
  HMENU indirect = LoadMenuIndirectA(bytes.data());
  ASSERT_NE(nullptr, indirect);
  EXPECT_EQ(3, GetMenuItemCount(indirect));
  EXPECT_EQ(201u, GetMenuItemID(GetSubMenu(indirect, 1), 0));
  DestroyMenu(indirect);
  bytes[0] = 7;  // an unknown version
  EXPECT_EQ(nullptr, LoadMenuIndirectA(bytes.data()));

  // Both forms cut short anywhere load nothing; whole they load.
  for (LPCSTR name : {static_cast<LPCSTR>("MainMenu"), static_cast<LPCSTR>(MAKEINTRESOURCEA(2))}) {
    HRSRC res = FindResourceA(self, name, RT_MENU);
    ASSERT_NE(nullptr, res);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(self, res)));
    size_t size = SizeofResource(self, res);
    for (size_t n = 0; n < size; ++n) {
      HMENU cut = pf::user::ParseMenuTemplate(data, n);
      EXPECT_EQ(nullptr, cut) << n << " of " << size;
      if (cut) DestroyMenu(cut);
    }
    HMENU whole = pf::user::ParseMenuTemplate(data, size);
    EXPECT_NE(nullptr, whole);
    DestroyMenu(whole);
  }
}

}  // namespace
