// The view windows through the window system: numbered titles, closing that only hides, the
// maximised view's frame, the kinds' commands by menu id, accelerator and double click with the
// codes the command table is asked to run, the keyboard order and the activation memory.
#include <windows.h>

#include <gtest/gtest.h>

#include "dbg/kernel.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "childwin.h"
#include "colors.h"
#include <commctrl.h>
#include <commdlg.h>
#include "dragframe.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "viewcmdtable.h"
#include "viewcmds.h"
#include "menustate.h"
#include "debugtoolbox.h"
#include "standard_toolboxes.h"
#include "envoptions.h"
#include "generalpage.h"
#include "help.h"
#include "shelldialogs.h"
#include "viewfonts.h"
#include "dbgtext.h"
#include "viewcontent_testkit.h"
#include "viewkinds.h"
#include "viewout.h"
#include "viewscroll.h"
#include "workspace_sets.h"
#include "workspace_views.h"
#include "workspace_windows.h"
#include "wnclass.h"

namespace {

using namespace atrium;

LRESULT CALLBACK VwMainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == 0x4321) {  // a menu letter handed over by a view: recorded as 0x40000000 + letter
    auto* got = reinterpret_cast<std::vector<UINT>*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (got) got->push_back(0x40000000u | static_cast<UINT>(w));
    return 0;
  }
  if (m == WM_COMMAND) {
    auto* got = reinterpret_cast<std::vector<UINT>*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (got) got->push_back(LOWORD(w));
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

std::string Title(HWND h) {
  char buf[200] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

class ViewWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = VwMainProc;
    wc.lpszClassName = "Peerline Views Test Main";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, wc.lpszClassName, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 60, nullptr, nullptr,
                           nullptr, nullptr);
    SetWindowLongPtrA(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&mainCommands));
    ASSERT_TRUE(WnClass::RegisterChildClass(GetModuleHandleA(nullptr)));
    WnClass::Init();
    WnClass::SetMainWindow(main);
    ChildWin::Init(main, nullptr);
    ViewFlags& f = WnClass::Flags();
    f = ViewFlags{};
    f.programLoaded = f.commandMode = f.debugMode = true;
    ViewCmdTable::Clear();
  }
  void TearDown() override {
    for (HWND w : made) DestroyWindow(w);
    DestroyWindow(main);
    pf::uidriver::Pump();
    WnClass::Flags() = ViewFlags{};  // the next test starts from the program's own state
    viewtest::NoContent(kKindCall);
  }
  HWND Make(int kind) {
    placements.emplace_back();
    ViewPlacement& p = placements.back();
    p.x = static_cast<int16_t>(100 + 20 * made.size());
    p.y = 120;
    p.width = 300;
    p.height = 200;
    HWND w = ListViews::Create(kind, &p);
    made.push_back(w);
    return w;
  }
  HWND main = nullptr;
  std::vector<UINT> mainCommands;
  std::vector<HWND> made;
  std::deque<ViewPlacement> placements;
};

TEST_F(ViewWindows, NumberedTitlesHidingAndTheMaximisedFrame) {
  HWND d1 = Make(kKindData);
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(Title(d1), "Data / Object");
  HWND d2 = Make(kKindData);
  EXPECT_EQ(Title(d1), "1:Data / Object");
  EXPECT_EQ(Title(d2), "2:Data / Object");
  HWND d3 = Make(kKindData);
  EXPECT_EQ(Title(d3), "3:Data / Object");
  HWND watch = Make(kKindWatch);
  EXPECT_EQ(Title(watch), "Watch");
  char cls[64] = {};
  GetClassNameA(d1, cls, sizeof cls);
  EXPECT_STREQ(cls, "Peerline Debugger Child Windows");
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(d1, GWL_STYLE)) & 0x02840005u, 0x02840005u);
  EXPECT_EQ(GetWindow(d1, GW_OWNER), main);

  ShowWindow(d2, SW_SHOW);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(d2);
  SendMessageA(d2, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(d2));
  EXPECT_FALSE(IsWindowVisible(d2));
  ShowWindow(d2, SW_SHOW);
  EXPECT_EQ(ViewKinds::GetViewRec(d2), rec);
  EXPECT_EQ(Title(d2), "2:Data / Object");

  ShowWindow(d2, SW_MAXIMIZE);
  pf::uidriver::Pump();
  RECT free, wr;
  ChildWin::FreeClientRect(&free);
  GetWindowRect(d2, &wr);
  EXPECT_TRUE(EqualRect(&free, &wr)) << free.left << "," << free.top << "," << free.right << "," << free.bottom << " / " << wr.left << "," << wr.top << "," << wr.right << "," << wr.bottom;
  LPARAM edge = MAKELPARAM(wr.right - 1, (wr.top + wr.bottom) / 2);
  EXPECT_EQ(SendMessageA(d2, WM_NCHITTEST, 0, edge), HTBORDER);
  ASSERT_NE(rec->placement, nullptr);
  EXPECT_EQ(rec->placement->zoomed, 1);  // the placement remembers the maximised view
  ShowWindow(d2, SW_RESTORE);
  EXPECT_EQ(rec->placement->zoomed, 0);
  GetWindowRect(d2, &wr);
  edge = MAKELPARAM(wr.right - 1, (wr.top + wr.bottom) / 2);
  EXPECT_EQ(SendMessageA(d2, WM_NCHITTEST, 0, edge), HTRIGHT);
}

// A menu selection in a view brings its kind's menu state up to date by the mode: outside the
// editing loop everything is greyed; in a debug session the commands follow the loaded program;
// outside one the kinds that show nothing without a session are greyed (the memory view's
// commands need the session too).
TEST_F(ViewWindows, TheViewMenuStateFollowsTheMode) {
  HWND call = Make(kKindCall), bp = Make(kKindBreakpoint), asmv = Make(kKindAssembly);
  placements.emplace_back();
  HWND mem = MemWin::Create(&placements.back());
  ASSERT_NE(mem, nullptr);
  made.push_back(mem);
  struct Case {
    bool editing, debug, loaded;
    HWND view;
    int kind;
    UINT id;
    bool enabled;
  } cases[] = {
      {true, true, true, call, kKindCall, 13001, true},     {true, true, false, call, kKindCall, 13001, false},
      {false, true, true, call, kKindCall, 13001, false},   {true, false, true, call, kKindCall, 13001, false},
      {true, false, true, bp, kKindBreakpoint, 19001, false}, {true, false, true, bp, kKindBreakpoint, 19106, true},
      {true, true, true, bp, kKindBreakpoint, 19001, true}, {true, true, true, asmv, kKindAssembly, 15001, true},
      {false, true, true, asmv, kKindAssembly, 15001, false},
      {true, true, true, mem, MemWin::kKindMemory, 16001, true}, {true, true, true, mem, MemWin::kKindMemory, 16304, true},
      {true, false, true, mem, MemWin::kKindMemory, 16101, false}, {true, true, false, mem, MemWin::kKindMemory, 16011, false},
  };
  for (const Case& c : cases) {
    ViewFlags& f = WnClass::Flags();
    f.editingLoop = c.editing;
    f.debugMode = c.debug;
    f.programLoaded = c.loaded;
    SendMessageA(c.view, WM_MENUSELECT, 0, 0);
    HMENU menu = WnClass::KindMenu(c.kind);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(WnClass::SelectedEnablerKind(), c.kind);
    EXPECT_EQ((GetMenuState(menu, c.id, MF_BYCOMMAND) & MF_GRAYED) == 0, c.enabled)
        << c.editing << c.debug << c.loaded << " kind " << c.kind << " id " << c.id;
  }
  ViewFlags& f = WnClass::Flags();
  f.editingLoop = f.debugMode = f.programLoaded = true;
  SendMessageA(call, WM_MENUSELECT, 0, 0);
}

// The strips follow the debugger's state without being used: when the state the menus follow
// changes (a session started, a program loaded, running, ended), every kind's menu is brought up
// to date at once, and the enabler chosen before stays chosen.
TEST_F(ViewWindows, EveryViewMenuFollowsTheStateWithoutBeingUsed) {
  Make(kKindCall);
  Make(kKindData);
  auto enabled = [](int kind, UINT id) { return (GetMenuState(WnClass::KindMenu(kind), id, MF_BYCOMMAND) & MF_GRAYED) == 0; };
  WnClass::SelectMenuEnabler(kKindBreakpoint);
  struct Case {
    const char* name;
    bool editing, debug, loaded, changed;
    bool calls, data;  // Show Source of the call view, Child/Contents of the data view
  } cases[] = {
      {"a session with a program", true, true, true, true, true, true},
      {"the same state again", true, true, true, false, true, true},
      {"no program", true, true, false, true, false, false},
      {"editing, a program's symbols loaded", true, false, true, true, false, false},
      {"the program runs (no editing loop)", false, true, true, true, false, false},
      {"stopped again", true, true, true, true, true, true},
  };
  WnClass::Flags().programLoaded = false;  // the state before: a session without a program
  MenuState::ViewMenuStateChanged(WnClass::Flags());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFlags& f = WnClass::Flags();
    f.editingLoop = c.editing;
    f.debugMode = c.debug;
    f.programLoaded = c.loaded;
    EXPECT_EQ(MenuState::ViewMenuStateChanged(f), c.changed);
    MenuState::UpdateAllViewMenus();
    EXPECT_EQ(enabled(kKindCall, 13001), c.calls);
    EXPECT_EQ(enabled(kKindData, 12004), c.data);
    EXPECT_EQ(WnClass::SelectedEnablerKind(), kKindBreakpoint);
  }
}

TEST_F(ViewWindows, CommandsRunTheirCodesUnderTheirConditions) {
  HWND bp = Make(kKindBreakpoint);
  HWND data = Make(kKindData);
  HWND watch = Make(kKindWatch);
  HWND insp = Make(kKindInspector);
  ViewFlags& f = WnClass::Flags();
  f.commandMode = false;  // running
  SendMessageA(bp, WM_COMMAND, 19101, 0);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  f.commandMode = true;
  SendMessageA(bp, WM_COMMAND, 19101, 0);
  f.debugMode = false;  // editing with symbols loaded
  SendMessageA(data, WM_COMMAND, 12303, 0);
  SendMessageA(data, WM_COMMAND, 12206, 0);
  f.debugMode = true;
  HMENU wm = WnClass::KindMenu(kKindWatch);
  ASSERT_NE(wm, nullptr);
  CheckMenuItem(wm, 19701, MF_BYCOMMAND | MF_CHECKED);
  SendMessageA(watch, WM_COMMAND, 19702, 0);
  EXPECT_EQ(GetMenuState(wm, 19701, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(wm, 19702, MF_BYCOMMAND) & MF_CHECKED, 0u);
  f.javaBrowse = true;
  SendMessageA(insp, WM_COMMAND, 12504, 0);
  f.javaBrowse = false;
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{164, 82, 177, 237}));
  EXPECT_EQ(ViewMgr::FlushCount(), 4);
  // Evaluate goes to the main window; other ids from 1000 to 10000 too, the rest nowhere.
  SendMessageA(data, WM_COMMAND, 400, 0);
  SendMessageA(data, WM_COMMAND, 5350, 0);
  SendMessageA(data, WM_COMMAND, 12, 0);
  EXPECT_EQ(mainCommands, (std::vector<UINT>{400, 5350}));
}

// A Java project opened while the views are open puts the Java debugger's menu bars and keys in
// place of the native ones (the project closed, the native ones come back); the Java data menu's
// View pop-up and Evaluate! are enabled in a debugging session, the Java breakpoint menu's Enable
// and Disable are not.
TEST_F(ViewWindows, TheViewMenusFollowAJavaProject) {
  auto command = [](int kind, WORD key, BYTE virt) -> UINT {
    ACCEL keys[64];
    const int n = CopyAcceleratorTableA(WnClass::KindAccelerators(kind), keys, 64);
    for (int i = 0; i < n; ++i)
      if (keys[i].key == key && (keys[i].fVirt & (FCONTROL | FSHIFT | FALT)) == virt) return keys[i].cmd;
    return 0;
  };
  auto has = [](int kind, UINT id) { return GetMenuState(WnClass::KindMenu(kind), id, MF_BYCOMMAND) != 0xFFFFFFFFu; };
  struct Case {
    int kind;
    UINT nativeOnly, shared;  // a native-only item and one of both menus
    WORD key;
    BYTE virt;
    UINT nativeCmd, javaCmd;  // the key's command in either table (0 none)
  } cases[] = {
      {kKindBreakpoint, 19002, 19001, 'A', FCONTROL, 19002, 0},
      {kKindBreakpoint, 19002, 19108, 'D', FCONTROL, 19108, 0},  // greyed for Java: no key either
      {kKindCall, 13003, 13001, 'U', FCONTROL, 13003, 0},
      {kKindData, 12213, 12004, 'F', FCONTROL, 12302, 0},
      {kKindInspector, 12801, 12504, VK_INSERT, 0, 0, 12601},
  };
  ViewFlags& f = WnClass::Flags();
  std::vector<HWND> views;
  for (const Case& c : cases) views.push_back(Make(c.kind));
  for (bool java : {false, true, false}) {
    f.useJavaMenus = java;
    WnClass::FollowJavaMenus();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << (java ? " java" : " native"));
      EXPECT_EQ(WnClass::KindMenuIsJava(c.kind), java);
      EXPECT_EQ(has(c.kind, c.nativeOnly), !java);
      EXPECT_TRUE(has(c.kind, c.shared));
      EXPECT_EQ(command(c.kind, c.key, c.virt), java ? c.javaCmd : c.nativeCmd);
    }
    if (!java) continue;
    SendMessageA(views[3], WM_MENUSELECT, 0, 0);
    HMENU data = WnClass::KindMenu(kKindData);
    EXPECT_EQ(GetMenuState(data, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(data, 400, MF_BYCOMMAND) & MF_GRAYED, 0u);
    SendMessageA(views[0], WM_MENUSELECT, 0, 0);
    EXPECT_NE(GetMenuState(WnClass::KindMenu(kKindBreakpoint), 19107, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(WnClass::KindMenu(kKindBreakpoint), 19101, MF_BYCOMMAND) & MF_GRAYED, 0u);
  }
}

TEST_F(ViewWindows, AcceleratorsDoubleClicksAndKeys) {
  HWND call = Make(kKindCall);
  ShowWindow(call, SW_SHOW);
  SetActiveWindow(call);
  pf::uidriver::Pump();
  HACCEL acc = WnClass::KindAccelerators(kKindCall);
  ASSERT_NE(acc, nullptr);
  // Ctrl+D in the kind's table is Show Data (13002, code 88).
  ACCEL keys[64];
  int n = CopyAcceleratorTableA(acc, keys, 64);
  UINT ctrlD = 0;
  for (int i = 0; i < n; ++i)
    if (keys[i].key == 'D' && (keys[i].fVirt & FCONTROL)) ctrlD = keys[i].cmd;
  EXPECT_EQ(ctrlD, 13002u);
  SendMessageA(call, WM_COMMAND, MAKEWPARAM(ctrlD, 1), 0);
  pf::uidriver::DoubleClick(pf::uidriver::ClientPoint(call, 40, 80));
  pf::uidriver::Pump();
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{88, 90}));
  // Keys go to the main window while the debugger hands them there.
  ViewFlags& f = WnClass::Flags();
  f.keysToMainWindow = true;
  EXPECT_EQ(SendMessageA(call, WM_KEYDOWN, VK_DOWN, 0), 0);
  f.keysToMainWindow = false;
  // Shift+F1 enters help mode; a command then shows help instead of running.
  pf::uidriver::KeyDown(VK_SHIFT);
  pf::uidriver::Pump();
  SendMessageA(call, WM_KEYDOWN, VK_F1, 0);
  pf::uidriver::KeyUp(VK_SHIFT);
  pf::uidriver::Pump();
  EXPECT_TRUE(f.helpMode);
  SendMessageA(call, WM_COMMAND, 13001, 0);
  EXPECT_EQ(WnClass::LastHelpContext(), 13001u);
  SendMessageA(call, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(f.helpMode);
  EXPECT_EQ(ViewCmdTable::Journal().size(), 2u);
  // F1 without Shift outside help mode shows the view's own help context (the help module shows
  // it once the main program installs it), not context 0.
  static DWORD shown = 0;
  shown = 0;
  WnClass::SetHelpShower([](HWND, DWORD context) { shown = context; });
  SendMessageA(call, WM_KEYDOWN, VK_F1, 0);
  WnClass::SetHelpShower(nullptr);
  EXPECT_EQ(shown, static_cast<DWORD>(atrium::Help::ViewContext(kKindCall)));
  EXPECT_EQ(WnClass::LastHelpContext(), 55u);
}

TEST_F(ViewWindows, TheCurrentViewKindOwnsItsCommandRangeOnly) {
  HWND call = Make(kKindCall);
  HWND watch = Make(kKindWatch);
  ShowWindow(call, SW_SHOW);
  ShowWindow(watch, SW_SHOW);
  SetActiveWindow(call);
  pf::uidriver::Pump();
  ASSERT_EQ(WnClass::CurrentKind(), kKindCall);
  EXPECT_TRUE(ViewWin::IsCurrentViewCommand(13000));
  EXPECT_TRUE(ViewWin::IsCurrentViewCommand(13102));
  EXPECT_FALSE(ViewWin::IsCurrentViewCommand(13103));
  EXPECT_FALSE(ViewWin::IsCurrentViewCommand(19501));
  SetActiveWindow(watch);
  pf::uidriver::Pump();
  EXPECT_TRUE(ViewWin::IsCurrentViewCommand(19501));
  EXPECT_FALSE(ViewWin::IsCurrentViewCommand(13001));
  // While the class information view is current no id belongs to it.
  placements.emplace_back();
  HWND info = WnClass::CreateViewWindow(kKindClass, "Class", "Class Information", &placements.back(), WnClass::WndProc);
  ASSERT_NE(info, nullptr);
  made.push_back(info);
  ShowWindow(info, SW_SHOW);
  SetActiveWindow(info);
  pf::uidriver::Pump();
  ASSERT_EQ(WnClass::CurrentKind(), kKindClass);
  for (UINT id = 11000; id <= 20000; ++id) ASSERT_FALSE(ViewWin::IsCurrentViewCommand(id)) << id;
}

TEST_F(ViewWindows, AMenuSelectionGivesHelpItsContext) {
  const struct {
    int kind, position;
    DWORD context;
  } popups[] = {{kKindCall, 0, 13000},    {kKindCall, 1, 55},       {kKindMemory, 0, 16011},
                {kKindMemory, 1, 16104},  {kKindMemory, 2, 16201},  {kKindMemory, 3, 62},
                {kKindGraphic, 0, 17706}, {kKindGraphic, 1, 17704}, {kKindGraphic, 2, 17705},
                {kKindData, 0, 17},       {kKindData, 2, 52},       {kKindWatch, 0, 17}};
  for (const auto& p : popups) EXPECT_EQ(WnClass::PopupHelpContext(p.kind, p.position), p.context) << p.kind;
  // Through the window: a command item, a popup of the kind's bar, another popup, the close.
  HWND call = Make(kKindCall);
  HMENU bar = WnClass::KindMenu(kKindCall);
  ASSERT_NE(bar, nullptr);
  HMENU other = CreatePopupMenu();
  const struct {
    WPARAM wp;
    HMENU menu;
    DWORD context;
  } selections[] = {{MAKEWPARAM(13002, MF_HILITE), GetSubMenu(bar, 0), 13002},
                    {MAKEWPARAM(0, MF_POPUP | MF_HILITE), bar, 13000},
                    {MAKEWPARAM(3, MF_POPUP | MF_HILITE), other, 17},
                    {MAKEWPARAM(0, 0xFFFF), nullptr, 0}};
  for (const auto& c : selections) {
    Help::SetMenuItem(12345);
    SendMessageA(call, WM_MENUSELECT, c.wp, reinterpret_cast<LPARAM>(c.menu));
    EXPECT_EQ(Help::GetMenuItem(), c.context) << LOWORD(c.wp);
  }
  DestroyMenu(other);
}

TEST_F(ViewWindows, ActivationMemoryPostsTheReactivation) {
  HWND a = Make(kKindCall);
  HWND b = Make(kKindWatch);
  ShowWindow(a, SW_SHOW);
  ShowWindow(b, SW_SHOW);
  SetActiveWindow(a);
  pf::uidriver::Pump();
  SetActiveWindow(b);
  pf::uidriver::Pump();
  EXPECT_EQ(WnClass::RememberedWindow(), a);
  EXPECT_EQ(WnClass::CurrentKind(), kKindWatch);
  EXPECT_FALSE(WnClass::IsRememberable(main));
  // Hiding the last activated view posts 0x2043 to the remembered one, which hands it to the main
  // window.
  static int reactivations;
  reactivations = 0;
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(main, GWLP_WNDPROC));
  static WNDPROC s_old;
  s_old = old;
  SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                      if (m == WnClass::kMsgReactivate) ++reactivations;
                      return CallWindowProcA(s_old, h, m, w, l);
                    }));
  ShowWindow(b, SW_HIDE);
  pf::uidriver::Pump();
  EXPECT_EQ(reactivations, 1);
  SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
}

}  // namespace

// ---- Painting ----
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "viewpaint.h"

namespace {

TEST_F(ViewWindows, PartialRepaintByFlagsAndSerial) {
  HWND asmView = Make(kKindAssembly);
  ShowWindow(asmView, SW_SHOW);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(asmView);
  ASSERT_NE(rec, nullptr);
  ViewPaint::NextSerial();
  rec->updateSerial = ViewPaint::GlobalSerial();
  rec->updateFlags[0] = 0x01;
  EXPECT_TRUE(ViewPaint::UpdateView(asmView).nothing);  // current serial: no repaint
  RECT upd;
  EXPECT_FALSE(GetUpdateRect(asmView, &upd, FALSE));
  ViewPaint::NextSerial();
  rec->previousLine = 2;
  rec->currentLine = 3;
  rec->updateFlags[0] = 0x10;
  auto plan = ViewPaint::UpdateView(asmView);
  EXPECT_TRUE(plan.inverted);
  EXPECT_EQ(plan.oldLine, 2);
  EXPECT_EQ(plan.newLine, 3);
  EXPECT_FALSE(GetUpdateRect(asmView, &upd, FALSE));  // two lines inverted, nothing invalidated
  EXPECT_EQ(rec->updateSerial, ViewPaint::GlobalSerial());
  ViewPaint::NextSerial();
  rec->updateFlags[0] = 0x01;
  EXPECT_TRUE(ViewPaint::UpdateView(asmView).whole);
  EXPECT_TRUE(GetUpdateRect(asmView, &upd, FALSE));
  EXPECT_EQ(upd.top, ViewPaint::kLayoutHeight + 12);
  pf::uidriver::Pump();
  // While the program runs the view shows "Executing application..." and waits for the stop.
  ViewFlags& f = WnClass::Flags();
  f.editingLoop = false;
  InvalidateRect(asmView, nullptr, TRUE);
  UpdateWindow(asmView);
  EXPECT_NE(ViewPaint::PendingKinds() & (1u << kKindAssembly), 0u);
  f.editingLoop = true;
  ViewPaint::ProgramStopped();
  EXPECT_EQ(ViewPaint::PendingKinds(), 0u);
  EXPECT_TRUE(GetUpdateRect(asmView, &upd, FALSE));
  pf::uidriver::Pump();
}

// After a change of the debugger's state every view is brought up to date: views whose serial is
// old repaint by their flags, the editor repaints its source views' markers once however many
// there are, and no kind keeps waiting for the stop.
int g_markerRepaints = 0;
TEST_F(ViewWindows, UpdateAllBringsEveryViewUpToDateAndTheSourceMarkersOnce) {
  HWND data = Make(kKindData), call = Make(kKindCall);
  for (HWND w : {data, call}) ShowWindow(w, SW_SHOW);
  pf::uidriver::Pump();
  HWND editors[2];
  for (HWND& e : editors) {
    e = CreateWindowExA(0, "STATIC", "source", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ViewKinds::CreateView(kKindSource, e);
  }
  // While the program runs the views wait for the stop.
  WnClass::Flags().editingLoop = false;
  InvalidateRect(data, nullptr, TRUE);
  UpdateWindow(data);
  WnClass::Flags().editingLoop = true;
  ASSERT_NE(ViewPaint::PendingKinds(), 0u);
  ViewPaint::NextSerial();
  ViewRec* d = ViewKinds::GetViewRec(data);
  ViewRec* c = ViewKinds::GetViewRec(call);
  d->updateFlags[0] = 0x01;
  c->updateSerial = ViewPaint::GlobalSerial();  // current: left alone
  c->updateFlags[0] = 0x01;
  g_markerRepaints = 0;
  ViewPaint::UpdateAll([] { ++g_markerRepaints; });
  EXPECT_EQ(g_markerRepaints, 1);
  EXPECT_EQ(d->updateSerial, ViewPaint::GlobalSerial());
  EXPECT_EQ(ViewPaint::PendingKinds(), 0u);
  RECT upd;
  EXPECT_FALSE(GetUpdateRect(data, &upd, FALSE));  // repainted at once
  EXPECT_FALSE(GetUpdateRect(call, &upd, FALSE));
  // Without source views the editor is not asked.
  for (HWND e : editors) {
    ViewKinds::Forget(e);
    DestroyWindow(e);
  }
  ViewPaint::UpdateAll([] { ++g_markerRepaints; });
  EXPECT_EQ(g_markerRepaints, 1);
}

// While the program runs, whether a run command's run goes on beside the editing loop or the loop
// runs in debugging mode, a view read nothing of the program: laid out anew (its scroll ranges)
// and painted, it asks its content for no line and no header, keeps the width it measured at the
// stop and waits for the stop; once the program stands the next update paints it afresh.
int g_linesAsked = 0, g_headersAsked = 0;
TEST_F(ViewWindows, WhileTheProgramRunsTheViewsReadNothingOfIt) {
  ViewOut::Content counted;
  counted.update = [] { return 40; };
  counted.header = [](ViewText::LineContext& ctx) {
    ++g_headersAsked;
    ViewText::PutChar(ctx, 'h');
  };
  counted.line = [](int, ViewText::LineContext& ctx) {
    ++g_linesAsked;
    for (int k = 0; k < 120; ++k) ViewText::PutChar(ctx, 'x');
  };
  ViewOut::InstallContent(kKindCall, counted);
  HWND w = Make(kKindCall);
  ShowWindow(w, SW_SHOWNA);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(w);
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(IsWindowVisible(rec->hScroll));  // the lines are wider than the window
  struct Case {
    const char* name;
    bool editingLoop, running;
  } cases[] = {
      {"a run beside the editing loop", true, true},
      {"the loop in debugging mode", false, false},
  };
  ViewFlags& f = WnClass::Flags();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.editingLoop = c.editingLoop;
    f.running = c.running;
    g_linesAsked = g_headersAsked = 0;
    SetWindowPos(w, nullptr, 0, 0, 340, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(g_linesAsked, 0);
    EXPECT_EQ(g_headersAsked, 0);
    EXPECT_TRUE(IsWindowVisible(rec->hScroll));  // the width measured at the stop
    EXPECT_NE(ViewPaint::PendingKinds() & (1u << kKindCall), 0u);
    ViewPaint::UpdateAll(nullptr);  // an update during the run: the view keeps waiting
    pf::uidriver::Pump();
    EXPECT_EQ(g_linesAsked, 0);
    EXPECT_NE(ViewPaint::PendingKinds() & (1u << kKindCall), 0u);
    // The program stops: the view shows it again.
    f.editingLoop = true;
    f.running = false;
    ViewPaint::UpdateAll(nullptr);
    EXPECT_GT(g_linesAsked, 0);
    EXPECT_EQ(ViewPaint::PendingKinds(), 0u);
    RECT upd;
    EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));
  }
  ViewOut::RemoveContent(kKindCall);
}

TEST_F(ViewWindows, SnapshotsOfEveryKindInBothLooks) {
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  const int kinds[] = {kKindCall,      kKindData,     kKindAssembly, kKindBreakpoint, kKindWatch, kKindInspector,
                       kKindLog,       kKindRegister, kKindProcedure, kKindSpy,       kKindThread, MemWin::kKindMemory};
  std::vector<HWND> views;
  for (int k : kinds) {
    if (k != MemWin::kKindMemory) {
      views.push_back(Make(k));
      continue;
    }
    placements.emplace_back();
    views.push_back(MemWin::Create(&placements.back()));
    made.push_back(views.back());
  }
  for (HWND w : views) ASSERT_NE(w, nullptr);
  for (bool look : {true, false}) {
    ViewPaint::SetNewLook(look);
    for (size_t i = 0; i < views.size(); ++i) {
      HWND w = views[i];
      ViewKinds::GetViewRec(w)->currentLine = 2;
      MoveWindow(w, 100, 100, 360, 200, FALSE);
      ShowWindow(w, SW_SHOW);
      SetActiveWindow(w);
      InvalidateRect(w, nullptr, TRUE);
      pf::uidriver::Pump();
      std::string name = shots + "/view-" + std::to_string(kinds[i]) + (look ? "-new" : "-old") + ".png";
      EXPECT_TRUE(pf::uidriver::SnapshotWindow(w, name)) << name;
      ShowWindow(w, SW_HIDE);
    }
  }
  ViewPaint::SetNewLook(true);
}

}  // namespace

// ---- Menu strips ----
#include "viewmenu.h"
#include "views_popup.h"

namespace {

TEST(ViewMenuStructure, LimitsTextsAndMnemonics) {
  HMENU menu = CreateMenu();
  for (int i = 0; i < 35; ++i) AppendMenuA(menu, MF_STRING, 100 + i, ("&Item " + std::to_string(i)).c_str());
  ModifyMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 100, std::string(60, 'x').c_str());
  ViewMenu::Structure s = ViewMenu::FromMenu(menu);
  EXPECT_EQ(s.items.size(), 30u);
  EXPECT_EQ(s.items[0].text.size(), 49u);
  EXPECT_EQ(s.items[29].id, 129u);
  DestroyMenu(menu);
  EXPECT_TRUE(ViewMenu::FromMenu(nullptr).items.empty());
  EXPECT_EQ(ViewMenu::ShownText("Sy&&mbols"), "Sy&mbols");
  EXPECT_EQ(ViewMenu::ShownText("&Modify!"), "Modify");
  EXPECT_EQ(ViewMenu::Mnemonic("Sh&owAs"), 'O');
  EXPECT_EQ(ViewMenu::Mnemonic("Sy&&mbols"), 0);
  EXPECT_EQ(ViewMenu::Mnemonic("a&!b"), 0);  // below '0': no mnemonic
}

TEST_F(ViewWindows, StripTrackingByKeyboardAndMouse) {
  pf::uidriver::ModalSession modal;
  HWND data = Make(kKindData);
  ShowWindow(data, SW_SHOW);
  SetActiveWindow(data);
  pf::uidriver::Pump();
  // Alt alone: the menu button; Right to the first item, Left back, Left again hands over (110).
  SendMessageA(data, WM_SYSKEYUP, VK_MENU, 0);
  ASSERT_TRUE(ViewMenu::IsTracking(data));
  EXPECT_EQ(ViewMenu::Current()->selected, -1);
  EXPECT_EQ(GetCapture(), data);
  pf::uidriver::Key(VK_RIGHT);
  pf::uidriver::Pump();
  EXPECT_EQ(ViewMenu::Current()->selected, 0);
  pf::uidriver::Key(VK_LEFT);
  pf::uidriver::Key(VK_LEFT);
  pf::uidriver::Pump();
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  EXPECT_NE(GetCapture(), data);
  // A pop-up cancelled with Esc keeps the strip tracking; the second Esc ends it.
  SendMessageA(data, WM_SYSKEYUP, VK_F10, 0);
  pf::uidriver::PopupMenuAnswer(0);
  pf::uidriver::Key(VK_RIGHT);
  pf::uidriver::Key(VK_DOWN);
  pf::uidriver::Pump();
  EXPECT_TRUE(ViewMenu::IsTracking(data));
  pf::uidriver::Key(VK_LEFT);  // back to the button
  pf::uidriver::Key(VK_LEFT);  // a pop-up was open: 111
  pf::uidriver::Pump();
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  SendMessageA(data, WM_SYSKEYUP, VK_MENU, 0);
  pf::uidriver::Key(VK_ESCAPE);
  pf::uidriver::Pump();
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  // Alt+letter: Find's pop-up by its mnemonic, a command chosen in it runs its code.
  // The strip carried it out: the system command answers 0, as a processed one does (the
  // editor's key handling hands the key on to open the strip once more when it is not 0).
  pf::uidriver::PopupMenuAnswer(12303);
  EXPECT_EQ(SendMessageA(data, WM_SYSCOMMAND, SC_KEYMENU, 'i'), 0);
  pf::uidriver::Pump();
  // Alt+G: no item has it and G is not a main-menu letter; Alt+F is handed to the main window.
  SendMessageA(data, WM_SYSCOMMAND, SC_KEYMENU, 'g');
  SendMessageA(data, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  pf::uidriver::Pump();
  // A '!' item on the strip is chosen directly (Modify).
  SendMessageA(data, WM_SYSKEYUP, VK_MENU, 0);
  for (int i = 0; i < 8; ++i) pf::uidriver::Key(VK_RIGHT);
  pf::uidriver::Key(VK_RETURN);
  pf::uidriver::Pump();
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{82, 70}));
  EXPECT_EQ(mainCommands, (std::vector<UINT>{110, 111, 0x40000000u | 'F'}));
  // Double click on the menu button: with Ctrl Close All goes to the main window, else the view
  // closes.
  POINT button = pf::uidriver::ClientPoint(data, 8, ViewPaint::kTitleHeight + 6);
  pf::uidriver::KeyDown(VK_CONTROL);
  pf::uidriver::DoubleClick(button);
  pf::uidriver::KeyUp(VK_CONTROL);
  pf::uidriver::Pump();
  EXPECT_EQ(mainCommands.back(), 245u);
  EXPECT_TRUE(IsWindowVisible(data));
  pf::uidriver::DoubleClick(button);
  pf::uidriver::Pump();
  EXPECT_FALSE(IsWindowVisible(data));
}

TEST_F(ViewWindows, SnapshotOfAnOpenStripPopup) {
  pf::uidriver::ModalSession modal;
  HWND data = Make(kKindData);
  MoveWindow(data, 100, 100, 420, 220, FALSE);
  ShowWindow(data, SW_SHOW);
  SetActiveWindow(data);
  pf::uidriver::Pump();
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shot = (keep ? std::string(keep) : dir.host()) + "/view-strip-popup.png";
  bool taken = false;
  std::vector<std::string> texts;
  std::vector<UINT> ids;
  pf::uidriver::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    taken = pf::uidriver::SnapshotScreen(shot);
    HMENU m = open.empty() ? nullptr : open.back().menu;
    for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
      char text[64] = {};
      GetMenuStringA(m, i, text, sizeof text, MF_BYPOSITION);
      texts.push_back(text);
      ids.push_back(GetMenuItemID(m, i));
    }
    return false;
  });
  SendMessageA(data, WM_SYSCOMMAND, SC_KEYMENU, 'e');  // Vi&ew
  pf::uidriver::Pump();
  EXPECT_TRUE(taken);
  // The pop-up shows the strip's texts: the kind's "&&Child/Contents" is "Child/Contents" with its
  // mnemonic C, the accelerator text kept; the ids are the kind's own.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "&Child/Contents\tCtrl+C");
  EXPECT_EQ(texts[1], "&Parent\tCtrl+P");
  EXPECT_EQ(ids[0], 12004u);
  ViewMenu::End();
}

// A right click in a view opens its kind's pop-up (the Java one when the project manager asks
// for Java menus) centred on the cursor; the log view has none. A command chosen there runs the
// kind's code.
TEST_F(ViewWindows, RightButtonPopupsOfEveryKind) {
  pf::uidriver::ModalSession modal;
  struct Case {
    int kind;
    bool java;
    UINT firstId;  // 0: no pop-up
    int items;
  };
  const Case cases[] = {
      {kKindData, false, 12005, 10},     {kKindData, true, 12005, 5},      {kKindInspector, false, 12505, 6},
      {kKindInspector, true, 12505, 7},  {kKindBreakpoint, false, 19001, 7}, {kKindBreakpoint, true, 19001, 6},
      {kKindCall, false, 13001, 7},      {kKindCall, true, 13001, 5},      {kKindAssembly, false, 15103, 4},
      {kKindWatch, false, 19501, 3},     {kKindProcedure, false, 19905, 8}, {kKindRegister, false, 18201, 5},
      {kKindSpy, false, 15601, 5},       {kKindThread, false, 17001, 9},   {kKindThread, true, 17001, 7},
      {MemWin::kKindMemory, false, 16301, 7}, {kKindLog, false, 0, 0},
  };
  for (const Case& c : cases) {
    HWND w;
    if (c.kind == MemWin::kKindMemory) {
      placements.emplace_back();
      w = MemWin::Create(&placements.back());
      made.push_back(w);
    } else {
      w = Make(c.kind);
    }
    ASSERT_NE(w, nullptr) << c.kind;
    MoveWindow(w, 300, 200, 360, 220, FALSE);
    ShowWindow(w, SW_SHOW);
    SetActiveWindow(w);
    WnClass::Flags().useJavaMenus = c.java;
    pf::uidriver::Pump();
    UINT first = 0;
    int items = 0;
    POINT at{};
    if (c.firstId) {
      pf::uidriver::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
        first = GetMenuItemID(open.back().menu, 0);
        items = GetMenuItemCount(open.back().menu);
        RECT r;
        GetWindowRect(open.back().window, &r);
        at = POINT{r.left, r.top};
        return false;
      });
    }
    const POINT click = pf::uidriver::ClientPoint(w, 200, 120);
    pf::uidriver::MouseDown(click, pf::uidriver::kRight);
    pf::uidriver::MouseUp(click, pf::uidriver::kRight);
    pf::uidriver::Pump();
    EXPECT_EQ(first, c.firstId) << c.kind << (c.java ? " java" : "");
    EXPECT_EQ(items, c.items) << c.kind << (c.java ? " java" : "");
    if (c.firstId) {
      EXPECT_LT(at.x, click.x) << c.kind;  // centred on the cursor
      EXPECT_EQ(at.y, click.y) << c.kind;
    }
    ShowWindow(w, SW_HIDE);
  }
  WnClass::Flags().useJavaMenus = false;
  // Chosen in the pop-up, Parent runs its code like the strip's item.
  HWND data = Make(kKindData);
  MoveWindow(data, 300, 200, 360, 220, FALSE);
  ShowWindow(data, SW_SHOW);
  SetActiveWindow(data);
  pf::uidriver::Pump();
  ViewCmdTable::Clear();
  pf::uidriver::PopupMenuAnswer(12005);
  const POINT click = pf::uidriver::ClientPoint(data, 200, 120);
  pf::uidriver::MouseDown(click, pf::uidriver::kRight);
  pf::uidriver::MouseUp(click, pf::uidriver::kRight);
  pf::uidriver::Pump();
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{59}));
}

}  // namespace

namespace {

TEST_F(ViewWindows, TitleStripCloseBoxAndDragInBothLooks) {
  for (bool look : {true, false}) {
    ViewPaint::SetNewLook(look);
    HWND w = Make(kKindWatch);
    MoveWindow(w, 200, 200, 300, 180, FALSE);
    ShowWindow(w, SW_SHOW);
    pf::uidriver::Pump();
    RECT client;
    GetClientRect(w, &client);
    RECT box = ViewPaint::CloseBox(client.right);
    EXPECT_EQ(box.left, look ? client.right - 11 : 1);
    POINT closeAt = pf::uidriver::ClientPoint(w, box.left + 4, 5);
    // With Ctrl: Close All in the main window; the view stays.
    mainCommands.clear();
    pf::uidriver::Click(closeAt, pf::uidriver::kLeft, pf::uidriver::kCtrl);
    pf::uidriver::Pump();
    EXPECT_EQ(mainCommands, std::vector<UINT>{245});
    EXPECT_TRUE(IsWindowVisible(w));
    // A drag on the title moves the view by the mouse's way.
    RECT before;
    GetWindowRect(w, &before);
    POINT from = pf::uidriver::ClientPoint(w, client.right / 2, 5);
    pf::uidriver::MouseDown(from);
    pf::uidriver::Pump();
    pf::uidriver::MouseMove(POINT{from.x + 40, from.y + 30});
    pf::uidriver::Pump();
    // Until the release only the view's frame follows the mouse.
    RECT frame, still;
    ASSERT_TRUE(DragFrame::Shown(&frame));
    GetWindowRect(w, &still);
    EXPECT_TRUE(EqualRect(&still, &before));
    EXPECT_EQ(frame.left - before.left, 40);
    EXPECT_EQ(frame.bottom - before.bottom, 30);
    pf::uidriver::MouseUp(POINT{from.x + 40, from.y + 30});
    pf::uidriver::Pump();
    EXPECT_FALSE(DragFrame::Shown(nullptr));
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    // The close box without Ctrl closes the view (hidden).
    pf::uidriver::Click(pf::uidriver::ClientPoint(w, box.left + 4, 5));
    pf::uidriver::Pump();
    EXPECT_FALSE(IsWindowVisible(w));
  }
  ViewPaint::SetNewLook(true);
}

}  // namespace

// ---- Shell dialogs ----
#include "pfi/uidriver_dialog.h"
#include "shelldialogs.h"
#include "statusevent.h"

namespace {

std::vector<int> g_sdChars;
void SdRecord(char ch, int) { g_sdChars.push_back(static_cast<unsigned char>(ch)); }

TEST_F(ViewWindows, InputBoxHandsOverTheAnswer) {
  pf::uidriver::DialogSession dialogs;
  // OK on an empty edit hands over one blank, then 13.
  g_sdChars.clear();
  pf::uidriver::AnswerDialog("Vantorixland C++", [](HWND dlg) {
    char prompt[64] = {};
    GetDlgItemTextA(dlg, 12050, prompt, sizeof prompt);
    EXPECT_STREQ(prompt, "Address:");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  InputBox::Ask(main, "Address:", "", SdRecord, false);
  EXPECT_EQ(g_sdChars, (std::vector<int>{' ', 13}));
  // A typed answer, each character then 13; the captured text starts the edit.
  g_sdChars.clear();
  pf::uidriver::AnswerDialog("Vantorixland C++", [](HWND dlg) {
    char start[16] = {};
    GetDlgItemTextA(dlg, 12051, start, sizeof start);
    EXPECT_STREQ(start, "ab");
    SetDlgItemTextA(dlg, 12051, "x1");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  InputBox::Ask(main, "Expr", "ab", SdRecord, false);
  EXPECT_EQ(g_sdChars, (std::vector<int>{'x', '1', 13}));
  // Cancel hands over 27; the Java edition's caption.
  g_sdChars.clear();
  pf::uidriver::AnswerDialog("Vantorix Tesk", [](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
  InputBox::Ask(main, "Expr", "", SdRecord, true);
  EXPECT_EQ(g_sdChars, std::vector<int>{27});
}

// The debugger's input request (the procedures the start-up installs for it): the prompt text is
// the prompt's message, cut to 255 characters; outside a request nothing is asked.
TEST_F(ViewWindows, TheDebuggersInputRequestAsksThroughTheInputBox) {
  pf::uidriver::DialogSession dialogs;
  // Prompt 37 is "Tab width"; the custom prompt 23 keeps 31 characters of a longer title.
  DbgText::SetCustomPrompt(300, std::string(300, 'p').c_str());
  g_sdChars.clear();
  EXPECT_EQ(InputBox::PromptText(), nullptr);
  EXPECT_EQ(InputBox::Ask(main, false), 0);  // no request: no box
  EXPECT_TRUE(g_sdChars.empty());

  InputBox::Begin(37, SdRecord);
  ASSERT_NE(InputBox::PromptText(), nullptr);
  pf::uidriver::AnswerDialog("Vantorixland C++", [](HWND dlg) {
    char prompt[64] = {}, start[16] = {};
    GetDlgItemTextA(dlg, 12050, prompt, sizeof prompt);
    GetDlgItemTextA(dlg, 12051, start, sizeof start);
    EXPECT_STREQ(prompt, "Tab width");
    EXPECT_STREQ(start, "");
    SetDlgItemTextA(dlg, 12051, "8");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  InputBox::Capture(true);  // nothing captured: the edit starts empty
  InputBox::Capture(false);
  InputBox::Ask(main, false);
  EXPECT_EQ(g_sdChars, (std::vector<int>{'8', 13}));
  EXPECT_STREQ(InputBox::PromptText(), "Tab width");
  InputBox::End();
  EXPECT_EQ(InputBox::PromptText(), nullptr);

  InputBox::Begin(23, SdRecord);
  g_sdChars.clear();
  pf::uidriver::AnswerDialog("Vantorixland C++", [](HWND dlg) {
    EXPECT_TRUE(UiDlg::ModalDialogActive());
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  EXPECT_FALSE(UiDlg::ModalDialogActive());
  InputBox::Ask(main, false);
  EXPECT_FALSE(UiDlg::ModalDialogActive());
  EXPECT_EQ(std::string(InputBox::PromptText()), std::string(31, 'p'));
  EXPECT_EQ(g_sdChars, std::vector<int>{27});
  InputBox::End();
}

TEST_F(ViewWindows, DebuggerInterfaceIsForcedWindowHostedForSomeProjectTypes) {
  pf::uidriver::DialogSession dialogs;
  std::set<int> forced;
  for (int t = 0; t <= 30; ++t)
    if (UiDlg::ForcedWindowHosted(true, t)) forced.insert(t);
  EXPECT_EQ(forced, (std::set<int>{2, 3, 6, 8, 16, 17, 20, 21}));
  EXPECT_FALSE(UiDlg::ForcedWindowHosted(false, 2));
  UiDlg::InterfaceSettings s;
  s.windowHosted = false;
  s.textMode = true;
  s.dualMonitor = true;
  HWND view = Make(kKindCall);
  ShowWindow(view, SW_SHOW);
  pf::uidriver::AnswerDialog("Debugger Interface", [view](HWND dlg) {
    EXPECT_EQ(IsDlgButtonChecked(dlg, 101), static_cast<UINT>(BST_CHECKED));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 102)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 103)));
    EXPECT_FALSE(IsWindowEnabled(view));  // the views are disabled while it runs
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_TRUE(UiDlg::ShowInterfaceDialog(main, s, true, 6, false));
  EXPECT_TRUE(s.windowHosted);
  EXPECT_FALSE(s.textMode);
  EXPECT_FALSE(s.dualMonitor);
  EXPECT_TRUE(IsWindowEnabled(view));
  // Another type: text mode chosen with dual monitor.
  pf::uidriver::AnswerDialog("Debugger Interface", [](HWND dlg) {
    pf::uidriver::ClickItem(dlg, 102);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 103)));
    pf::uidriver::ClickItem(dlg, 103);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_TRUE(UiDlg::ShowInterfaceDialog(main, s, true, 1, false));
  EXPECT_FALSE(s.windowHosted);
  EXPECT_TRUE(s.textMode);
  EXPECT_TRUE(s.dualMonitor);
  EXPECT_FALSE(UiDlg::ShowInterfaceDialog(main, s, true, 1, true));  // not during a session
}

// The view font file made by the build lies beside the program and is taken from there, whatever
// the current directory holds; its six fonts have the slots' faces, cells and weights.
// The font file is looked for along DPATH before the program's folder, and the search writes the
// debugger's log line with the path found.
TEST_F(ViewWindows, ViewFontsAreLookedForAlongDpathFirst) {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string programDir(program);
  programDir.resize(programDir.find_last_of("\\/") + 1);
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + "viewfonts-dpath";
  CreateDirectoryA(dir.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((programDir + "QOVFONTS.FON").c_str(), (dir + "\\QOVFONTS.FON").c_str(), FALSE));
  char oldDpath[1024] = {};
  const bool hadDpath = GetEnvironmentVariableA("DPATH", oldDpath, sizeof oldDpath) > 0;
  SetEnvironmentVariableA("DPATH", (std::string("C:\\nowhere;") + dir).c_str());
  std::string log;
  auto savedPut = dbg::TargetOps.putChar;
  dbg::TargetOps.putChar = [&log](uint32_t ch) { log += (ch & 0xFF) == 30 ? '\n' : static_cast<char>(ch & 0xFF); };
  ViewFontEntry table[kViewFontCount] = {};
  const std::string used = atrium::ViewFonts::Load(main, table);
  atrium::ViewFonts::Free(table);
  dbg::TargetOps.putChar = savedPut;
  SetEnvironmentVariableA("DPATH", hadDpath ? oldDpath : nullptr);
  EXPECT_EQ(lstrcmpiA(used.c_str(), (dir + "\\QOVFONTS.FON").c_str()), 0) << used;
  EXPECT_NE(log.find("-- Full name of font file (QOVFONTS.FON) : "), std::string::npos) << log;
  EXPECT_NE(log.find("QOVFONTS.FON\n"), std::string::npos) << log;
  DeleteFileA((dir + "\\QOVFONTS.FON").c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST_F(ViewWindows, ViewFontsComeFromTheProgramsDirectory) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + "viewfonts-cwd";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string decoy = dir + "\\QOVFONTS.FON";
  HANDLE f = CreateFileA(decoy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, "not a font", 10, &written, nullptr);
  CloseHandle(f);
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof before, before);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));

  ViewFontEntry table[kViewFontCount] = {};
  const std::string used = atrium::ViewFonts::Load(main, table);
  SetCurrentDirectoryA(before);
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string programDir(program);
  programDir.resize(programDir.find_last_of("\\/") + 1);
  EXPECT_EQ(used, programDir + "QOVFONTS.FON");

  HDC dc = GetDC(main);
  for (int slot = 0; slot < kViewFontCount; ++slot) {
    const auto& spec = atrium::ViewFonts::Spec(slot);
    ASSERT_NE(table[slot].font, nullptr) << slot;
    HGDIOBJ old = SelectObject(dc, table[slot].font);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    EXPECT_STREQ(face, spec.face) << slot;
    EXPECT_EQ(tm.tmHeight, spec.height) << slot;
    EXPECT_EQ(tm.tmAveCharWidth, spec.width) << slot;
    EXPECT_EQ(tm.tmWeight, spec.weight) << slot;
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << slot;  // the bit set means variable pitch
    EXPECT_EQ(table[slot].lineHeight, spec.height + 1) << slot;
    EXPECT_EQ(table[slot].averageWidth, spec.width) << slot;
  }
  // Each font draws ink of its own: a capital letter is not blank in any slot.
  for (int slot = 0; slot < kViewFontCount; ++slot) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    RECT all{0, 0, 16, 16};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = SelectObject(mem, table[slot].font);
    SetTextColor(mem, RGB(0, 0, 0));
    SetBkMode(mem, TRANSPARENT);
    TextOutA(mem, 0, 0, "H", 1);
    int ink = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ink += GetPixel(mem, x, y) == RGB(0, 0, 0);
    EXPECT_GT(ink, 3) << slot;
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  ReleaseDC(main, dc);
  atrium::ViewFonts::Free(table);
  DeleteFileA(decoy.c_str());
  RemoveDirectoryA(dir.c_str());
}

// The views' marker characters have shapes of their own in every view font: the stop line's
// 0x82 is a solid arrow pointing right (its ink column heights fall from left to right and reach
// above the middle row, so it is no low comma), the outer call's 0x8B the same arrow in outline
// (its middle is blank), the breakpoint's 0x84 a solid disc (symmetric, its middle inked).
TEST_F(ViewWindows, MarkerCharactersAreDrawnAsTheirShapes) {
  ViewFontEntry table[kViewFontCount] = {};
  atrium::ViewFonts::Load(main, table);
  HDC dc = GetDC(main);
  for (int slot = 1; slot < kViewFontCount; ++slot) {  // the tiny font's 4 by 6 cell is too small to tell
    const auto& spec = atrium::ViewFonts::Spec(slot);
    const int w = spec.width, h = spec.height;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    HGDIOBJ oldFont = SelectObject(mem, table[slot].font);
    SetTextColor(mem, RGB(0, 0, 0));
    SetBkMode(mem, TRANSPARENT);
    auto cell = [&](char c) {
      RECT all{0, 0, 32, 32};
      FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      TextOutA(mem, 0, 0, &c, 1);
      std::vector<std::vector<bool>> ink(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w)));
      std::string art;
      for (int y = 0; y < h; ++y, art += '\n')
        for (int x = 0; x < w; ++x) {
          ink[size_t(y)][size_t(x)] = GetPixel(mem, x, y) == RGB(0, 0, 0);
          art += ink[size_t(y)][size_t(x)] ? '#' : '.';
        }
      return std::make_pair(ink, art);
    };
    auto columnHeight = [&](const std::vector<std::vector<bool>>& ink, int x) {
      int n = 0;
      for (int y = 0; y < h; ++y) n += ink[size_t(y)][size_t(x)];
      return n;
    };
    auto topRow = [&](const std::vector<std::vector<bool>>& ink) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (ink[size_t(y)][size_t(x)]) return y;
      return h;
    };
    const auto [arrow, arrowArt] = cell('\x82');
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      if (columnHeight(arrow, x) > 0) (first < 0 ? first : last) = x, last = x;
    ASSERT_GE(first, 0) << slot << "\n" << arrowArt;
    EXPECT_GT(last, first) << slot << "\n" << arrowArt;
    for (int x = first; x < last; ++x) EXPECT_GE(columnHeight(arrow, x), columnHeight(arrow, x + 1)) << slot << "\n" << arrowArt;
    EXPECT_GE(columnHeight(arrow, first), h / 2) << slot << "\n" << arrowArt;
    EXPECT_LT(topRow(arrow), h / 2) << slot << "\n" << arrowArt;
    const auto [outline, outlineArt] = cell('\x8B');
    EXPECT_GE(columnHeight(outline, first), h / 2) << slot << "\n" << outlineArt;
    EXPECT_FALSE(outline[size_t(h / 2)][size_t(first + 1)]) << slot << "\n" << outlineArt;
    const auto [disc, discArt] = cell('\x84');
    EXPECT_TRUE(disc[size_t(h / 2)][size_t(w / 2)]) << slot << "\n" << discArt;
    // The column separator 0x81 is one vertical line through the whole cell (the fonts' own
    // design has no such character, which would draw as the empty box); the previous stop's
    // 0x83 is a smaller arrow inked in the middle row; the disabled breakpoint's 0x8A is the
    // enabled one's diamond (0x88) in outline, blank in its middle.
    const auto [rule, ruleArt] = cell('\x81');
    int ruleColumn = -1, inked = 0;
    for (int x = 0; x < w; ++x)
      if (columnHeight(rule, x) > 0) ruleColumn = x, ++inked;
    EXPECT_EQ(inked, 1) << slot << "\n" << ruleArt;
    ASSERT_GE(ruleColumn, 0) << slot << "\n" << ruleArt;
    EXPECT_EQ(columnHeight(rule, ruleColumn), h) << slot << "\n" << ruleArt;
    const auto [previous, previousArt] = cell('\x83');
    int previousInk = 0, arrowInk = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) previousInk += previous[size_t(y)][size_t(x)], arrowInk += arrow[size_t(y)][size_t(x)];
    EXPECT_GT(previousInk, 0) << slot << "\n" << previousArt;
    EXPECT_LT(previousInk, arrowInk) << slot << "\n" << previousArt;
    bool middleInked = false;
    for (int x = 0; x < w; ++x) middleInked = middleInked || previous[size_t(h / 2)][size_t(x)] || previous[size_t((h - 1) / 2)][size_t(x)];
    EXPECT_TRUE(middleInked) << slot << "\n" << previousArt;
    const auto [onMark, onArt] = cell('\x88');
    const auto [offMark, offArt] = cell('\x8A');
    EXPECT_TRUE(onMark[size_t(h / 2)][size_t(w / 2)]) << slot << "\n" << onArt;
    EXPECT_FALSE(offMark[size_t(h / 2)][size_t(w / 2)]) << slot << "\n" << offArt;
    int offInk = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        offInk += offMark[size_t(y)][size_t(x)];
        if (offMark[size_t(y)][size_t(x)]) {
          EXPECT_TRUE(onMark[size_t(y)][size_t(x)]) << slot << "\n" << offArt;
        }
      }
    EXPECT_GT(offInk, 3) << slot << "\n" << offArt;
    // The memory view's text format marks a control character with a small dot in the middle of
    // the cell (its character 0xB7, MemWin::kUnprintable), not with a letter.
    const auto [dot, dotArt] = cell('\xB7');
    int dotInk = 0, dotTop = h, dotBottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (dot[size_t(y)][size_t(x)]) ++dotInk, dotTop = std::min(dotTop, y), dotBottom = std::max(dotBottom, y);
    EXPECT_GT(dotInk, 0) << slot << "\n" << dotArt;
    EXPECT_LE(dotBottom - dotTop + 1, std::max(2, h / 4)) << slot << "\n" << dotArt;
    EXPECT_GT(dotTop, 0) << slot << "\n" << dotArt;
    EXPECT_LT(dotBottom, h - 1) << slot << "\n" << dotArt;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        EXPECT_EQ(disc[size_t(y)][size_t(x)], disc[size_t(y)][size_t(w - 1 - x)]) << slot << "\n" << discArt;
        EXPECT_EQ(disc[size_t(y)][size_t(x)], disc[size_t(h - 1 - y)][size_t(x)]) << slot << "\n" << discArt;
      }
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  // A view's marker column draws the marker with the view font's glyph, centred in a line of the
  // system font's height: the arrow's ink spans the middle of the line, not a comma's low rows.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 32, 32);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT all{0, 0, 32, 32};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(mem, GetStockObject(SYSTEM_FIXED_FONT));
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  EXPECT_EQ(ViewPaint::MarkerText(mem, 0, 0, 8, '\x82', table[2].font, 16, false), 8);
  int above = 0, below = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (GetPixel(mem, x, y) == RGB(0, 0, 0)) (y < 8 ? above : below) += 1;
  EXPECT_GT(above, 2);
  EXPECT_GT(below, 2);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(main, dc);
  atrium::ViewFonts::Free(table);
}

// Dragging the Memory button of the Views toolbox out: dropped on the register view the memory
// view takes its place (the register view is hidden); dropped on empty screen it moves to the
// drop point less 16 pixels; dropped back on the toolbox nothing moves.
TEST_F(ViewWindows, ViewsButtonDroppedOnAViewTakesItsPlace) {
  Workspace::Reset();  // the toolboxes start from a new set's layouts
  WorkspaceViews::Reset();
  WorkspaceViews::CreateViews();
  StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
  ASSERT_TRUE(StandardToolboxes::Toggle(227));
  HWND views = StandardToolboxes::Window(227);
  ASSERT_NE(views, nullptr);
  pf::uidriver::Pump();
  HWND registers = WorkspaceViews::GotoView(215);
  HWND memory = WorkspaceViews::WindowOfKind(7, 0);
  ASSERT_NE(registers, nullptr);
  ASSERT_NE(memory, nullptr);
  MoveWindow(registers, 500, 300, 320, 240, TRUE);
  pf::uidriver::Pump();
  int memoryButton = 0;
  const auto& buttons = DebugToolbox::ViewsButtons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].viewKind == 7) memoryButton = static_cast<int>(i) + 1;
  HWND button = GetDlgItem(views, memoryButton);
  ASSERT_NE(button, nullptr);
  int press = 0;
  HCURSOR during = nullptr;  // the cursor while the button is dragged
  auto drag = [&](POINT to) {
    // Each press at another point of the button: two at one place would be a double click.
    RECT br;
    GetWindowRect(button, &br);
    POINT from{br.left + 4 + 7 * (press++ % 3), (br.top + br.bottom) / 2};
    pf::uidriver::MouseMove(from);
    pf::uidriver::MouseDown(from);
    pf::uidriver::Pump();
    for (int i = 1; i <= 4; ++i) {
      pf::uidriver::MouseMove(POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
      pf::uidriver::Pump();
    }
    during = GetCursor();
    pf::uidriver::MouseUp(to);
    pf::uidriver::Pump();
  };
  drag(POINT{600, 400});
  ASSERT_NE(during, nullptr);
  EXPECT_EQ(during, LoadCursorA(GetModuleHandleA(nullptr), "CMEM"));  // the kind's drag cursor
  EXPECT_EQ(reinterpret_cast<HCURSOR>(SendMessageA(memory, WM_QUERYDRAGICON, 0, 0)), during);
  EXPECT_FALSE(IsWindowVisible(registers));
  EXPECT_TRUE(IsWindowVisible(memory));
  RECT r;
  GetWindowRect(memory, &r);
  EXPECT_EQ(r.left, 500);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 240);
  EXPECT_EQ(GetActiveWindow(), memory);
  // On empty screen, away from every window.
  drag(POINT{200, 600});
  GetWindowRect(memory, &r);
  EXPECT_EQ(r.left, 184);
  EXPECT_EQ(r.top, 584);
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN) - 1);  // kept on the screen
  EXPECT_EQ(r.right - r.left, 320);
  // Released on the toolbox: refused.
  RECT vr;
  GetWindowRect(views, &vr);
  drag(POINT{vr.left + 3, vr.bottom - 3});
  RECT after;
  GetWindowRect(memory, &after);
  EXPECT_TRUE(EqualRect(&after, &r));
  // The drop finds its target as a drag between the views does: an editor's plug-in window the
  // workspace does not list is a view to take the place of.
  WNDCLASSA pc{};
  pc.lpfnWndProc = DefWindowProcA;
  pc.hInstance = GetModuleHandleA(nullptr);
  pc.lpszClassName = "Peerline Plug-In Test Frame";
  RegisterClassA(&pc);
  HWND plugIn = CreateWindowExA(0, pc.lpszClassName, "plug-in", WS_POPUP | WS_VISIBLE, 640, 420, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(plugIn, nullptr);
  pf::uidriver::Pump();
  drag(POINT{700, 480});
  EXPECT_FALSE(IsWindowVisible(plugIn));
  GetWindowRect(memory, &r);
  EXPECT_EQ(r.left, 640);
  EXPECT_EQ(r.top, 420);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  DestroyWindow(plugIn);
  pf::uidriver::Pump();

  // The Source button has no window to move: a new source window opens at the drop, in the place
  // of the view dropped on (hidden then), or at the point with the source size, kept on the screen.
  pftest::TempDir dir;
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", dir.win("calls.log").c_str());
  int sourceButton = 0;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].viewKind == 6) sourceButton = static_cast<int>(i) + 1;
  button = GetDlgItem(views, sourceButton);
  ASSERT_NE(button, nullptr);
  GetWindowRect(memory, &r);
  drag(POINT{r.left + 50, r.top + 60});
  EXPECT_FALSE(IsWindowVisible(memory));
  drag(POINT{900, 700});
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", nullptr);
  std::string calls;
  if (FILE* f = std::fopen(dir.host("calls.log").c_str(), "rb")) {
    char buf[4096];
    calls.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  char onView[128], atPoint[128];
  std::snprintf(onView, sizeof onView, "OpenNewSrcWindowEx \"\" (%ld,%ld)-(%ld,%ld)", static_cast<long>(r.left),
                static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  std::snprintf(atPoint, sizeof atPoint, "OpenNewSrcWindowEx \"\" (884,684)-(%d,%d)", sw - 1, sh - 1);
  EXPECT_NE(calls.find(onView), std::string::npos) << calls;
  EXPECT_NE(calls.find(atPoint), std::string::npos) << calls;
  StandardToolboxes::DestroyAll();
  WorkspaceViews::Reset();
}

// The memory view's commands run the debugger's operations: the display formats 16001 to 16011
// as 126 to 136, the watchpoints 16101 to 16103 as 137 to 139, 16301 to 16305 as 140 to 144, each
// followed by the views' update; without a loaded program in a debug session none runs.
TEST_F(ViewWindows, MemoryViewCommandsRunTheDebuggerOperations) {
  placements.emplace_back();
  HWND memory = MemWin::Create(&placements.back());
  ASSERT_NE(memory, nullptr);
  made.push_back(memory);
  const struct {
    UINT first, last;
    int op;
  } ranges[] = {{16001, 16011, 126}, {16101, 16103, 137}, {16301, 16305, 140}};
  std::vector<int> want;
  DebugOps::Clear();
  ViewCmdTable::Clear();
  for (const auto& r : ranges)
    for (UINT id = r.first; id <= r.last; ++id) {
      SendMessageA(memory, WM_COMMAND, id, 0);
      want.push_back(r.op + static_cast<int>(id - r.first));
    }
  EXPECT_EQ(DebugOps::Journal(), want);
  EXPECT_EQ(ViewMgr::FlushCount(), static_cast<int>(want.size()));
  for (bool loaded : {false, true}) {
    WnClass::Flags().programLoaded = loaded;
    WnClass::Flags().debugMode = !loaded;
    DebugOps::Clear();
    SendMessageA(memory, WM_COMMAND, 16004, 0);
    EXPECT_TRUE(DebugOps::Journal().empty()) << loaded;
  }
}

// The registered plug-in views get one Views button each after the built-in ones, drawn with the
// bridge's bitmaps. A double click opens a new window of the view; dropped with no window of the
// view it opens one at the drop point, or in the place of the view it was dropped on.
std::vector<int> g_plugInMade;
std::vector<RECT> g_plugInPlaces;
HBITMAP g_plugInBitmaps[2][9];
std::vector<StandardToolboxes::PlugInView> TwoPlugInViews() {
  std::vector<StandardToolboxes::PlugInView> out;
  const char* names[2] = {"Class Editor", "Hierarchy Editor"};
  for (int i = 0; i < 2; ++i) {
    StandardToolboxes::PlugInView v;
    v.kind = 20 + i;
    v.name = names[i];
    for (int b = 0; b < 9; ++b) v.bitmaps[b] = g_plugInBitmaps[i][b];
    out.push_back(v);
  }
  return out;
}
HWND MakeFakePlugInView(int kind, ViewPlacement* place) {
  g_plugInMade.push_back(kind);
  g_plugInPlaces.push_back(RECT{place->x, place->y, place->x + place->width, place->y + place->height});
  return CreateWindowExA(0, "STATIC", "plug-in", WS_POPUP, place->x, place->y, place->width, place->height, nullptr,
                         nullptr, nullptr, nullptr);
}

TEST_F(ViewWindows, PlugInViewButtonsOpenTheirViews) {
  // Each plug-in's medium up bitmap in a colour of its own (the others grey).
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 9; ++b) {
      g_plugInBitmaps[i][b] = CreateCompatibleBitmap(screen, 24, 22);
      HDC mem = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(mem, g_plugInBitmaps[i][b]);
      RECT all{0, 0, 24, 22};
      HBRUSH brush = CreateSolidBrush(b == 3 ? (i ? RGB(0, 0, 255) : RGB(255, 0, 0)) : RGB(128, 128, 128));
      FillRect(mem, &all, brush);
      DeleteObject(brush);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  ReleaseDC(nullptr, screen);
  g_plugInMade.clear();
  g_plugInPlaces.clear();
  Workspace::Reset();  // the toolboxes start from a new set's layouts
  WorkspaceViews::Reset();
  WorkspaceViews::SetPlugInViewMaker(MakeFakePlugInView);
  StandardToolboxes::SetPlugInSource(TwoPlugInViews);
  StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
  ASSERT_TRUE(StandardToolboxes::Toggle(227));
  HWND views = StandardToolboxes::Window(227);
  ASSERT_NE(views, nullptr);
  pf::uidriver::Pump();
  const int first = static_cast<int>(DebugToolbox::ViewsButtons().size()) + 1;
  HWND classEditor = GetDlgItem(views, first), hierarchy = GetDlgItem(views, first + 1);
  ASSERT_NE(classEditor, nullptr);
  ASSERT_NE(hierarchy, nullptr);
  EXPECT_EQ(GetDlgItem(views, first + 2), nullptr);
  EXPECT_EQ(StandardToolboxes::ViewsButtonKind(first), 20);
  EXPECT_EQ(StandardToolboxes::ViewsButtonKind(first + 1), 21);
  // Drawn with the bridge's bitmaps.
  for (HWND b : {classEditor, hierarchy}) {
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
  }
  HDC dc = GetDC(classEditor);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
  ReleaseDC(classEditor, dc);
  dc = GetDC(hierarchy);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 255));
  ReleaseDC(hierarchy, dc);
  // A double click opens a window of the view.
  RECT br;
  GetWindowRect(classEditor, &br);
  pf::uidriver::DoubleClick(POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2});
  pf::uidriver::Pump();
  EXPECT_EQ(g_plugInMade, (std::vector<int>{20}));
  // Dragged out with no window of its view: one opens at the drop point less 16 pixels.
  GetWindowRect(hierarchy, &br);
  const POINT from{br.left + 5, (br.top + br.bottom) / 2}, to{300, 500};
  pf::uidriver::MouseMove(from);
  pf::uidriver::MouseDown(from);
  pf::uidriver::Pump();
  for (int i = 1; i <= 4; ++i) {
    pf::uidriver::MouseMove(POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    pf::uidriver::Pump();
  }
  pf::uidriver::MouseUp(to);
  pf::uidriver::Pump();
  ASSERT_EQ(g_plugInMade, (std::vector<int>{20, 21}));
  EXPECT_EQ(g_plugInPlaces[1].left, 284);
  EXPECT_EQ(g_plugInPlaces[1].top, 484);
  // Goto View visits a plug-in view's windows in turn, and makes one when there is none.
  ASSERT_NE(Workspace::OpenWindow(20, nullptr), nullptr);
  HWND g1 = WorkspaceViews::GotoView(241), g2 = WorkspaceViews::GotoView(241), g3 = WorkspaceViews::GotoView(241);
  EXPECT_NE(g1, g2);
  EXPECT_EQ(g1, g3);
  EXPECT_NE(WorkspaceViews::GotoView(243), nullptr);
  EXPECT_EQ(g_plugInMade, (std::vector<int>{20, 21, 20, 22}));
  StandardToolboxes::DestroyAll();
  for (int k : {20, 21, 22})
    while (HWND w = WorkspaceViews::WindowOfKind(k, 0)) {
      Workspace::WindowClosed(k, w);
      WorkspaceViews::Forget(w);
      DestroyWindow(w);
    }
  WorkspaceViews::Reset();
  WorkspaceViews::SetPlugInViewMaker(nullptr);
  StandardToolboxes::SetPlugInSource(nullptr);
  for (auto& set : g_plugInBitmaps)
    for (HBITMAP b : set) DeleteObject(b);
}

// The scroll bars follow the text: none while it fits, the vertical bar first when lines overflow,
// both when a line is also too long (the vertical bar then stops above the horizontal one).
TEST_F(ViewWindows, ScrollBarsAppearAsTheTextOverflows) {
  struct Case {
    int lines, pad;
    bool vertical, horizontal;
  } cases[] = {
      {3, 0, false, false},
      {60, 0, true, false},
      {3, 200, false, true},
      {60, 200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, pad " + std::to_string(c.pad));
    viewtest::UseContent(kKindCall, c.lines, c.pad);
    HWND w = Make(kKindCall);
    ShowWindow(w, SW_SHOWNA);
    SetWindowPos(w, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pf::uidriver::Pump();
    ViewRec* rec = ViewKinds::GetViewRec(w);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(IsWindowVisible(rec->vScroll) != 0, c.vertical);
    EXPECT_EQ(IsWindowVisible(rec->hScroll) != 0, c.horizontal);
    RECT client;
    GetClientRect(w, &client);
    const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(rec->textWidth, client.right - 12 - (c.vertical ? vw : 0));
    if (c.vertical) {
      RECT bar;
      GetWindowRect(rec->vScroll, &bar);
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&bar), 2);
      EXPECT_EQ(bar.left, client.right - 1 - vw);
      EXPECT_EQ(bar.top, rec->textTop);
      EXPECT_EQ(bar.bottom, c.horizontal ? client.bottom - hh : client.bottom - 1);
    }
    if (c.horizontal) {
      RECT bar;
      GetWindowRect(rec->hScroll, &bar);
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&bar), 2);
      EXPECT_EQ(bar.left, 1);
      EXPECT_EQ(bar.top, client.bottom - 1 - hh);
      EXPECT_EQ(bar.right, c.vertical ? client.right - vw : client.right - 1);  // width less the vertical bar
    }
  }
  // Text that grows or shrinks in a shown view brings its bars along at the whole-view repaint,
  // with no resize in between.
  viewtest::NoContent(kKindCall);
  static int s_lines = 3;
  ViewOut::Content grows;
  grows.update = [] { return s_lines; };
  grows.line = [](int, ViewText::LineContext& ctx) { ViewText::PutChar(ctx, 'x'); };
  ViewOut::InstallContent(kKindCall, grows);
  HWND w = Make(kKindCall);
  ShowWindow(w, SW_SHOWNA);
  SetWindowPos(w, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(w);
  ASSERT_NE(rec, nullptr);
  EXPECT_FALSE(IsWindowVisible(rec->vScroll));
  for (int lines : {60, 3}) {
    SCOPED_TRACE(std::to_string(lines) + " lines after the window was laid out");
    s_lines = lines;
    ViewPaint::NextSerial();
    rec->updateFlags[0] = 0x01;
    EXPECT_TRUE(ViewPaint::UpdateView(w).whole);
    pf::uidriver::Pump();
    EXPECT_EQ(IsWindowVisible(rec->vScroll) != 0, lines == 60);
    EXPECT_EQ(rec->vBar.notShown == 0, lines == 60);
  }
  ViewOut::RemoveContent(kKindCall);
  viewtest::NoContent(kKindCall);
}

// Scrolling by the bar, the page keys and the line keys moves the top line and the current line
// as the keys say; the thumb stops at the maximum and a horizontal move shifts the first column.
TEST_F(ViewWindows, ScrollingAndLineKeysMoveTheTopAndCurrentLine) {
  viewtest::UseContent(kKindCall, 60, 200);
  HWND w = Make(kKindCall);
  ShowWindow(w, SW_SHOWNA);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(w);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->vBar.notShown, 0);
  const int shown = rec->lastShown - rec->topLine + 1;
  ASSERT_GT(shown, 2);
  EXPECT_EQ(rec->vBar.maximum, 60 + 1 - rec->textHeight / (rec->textHeight / shown));

  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 500), 0);
  EXPECT_EQ(rec->topLine, rec->vBar.maximum);
  EXPECT_EQ(rec->lastShown, 60);
  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1), 0);
  EXPECT_EQ(rec->topLine, 1);
  SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(rec->topLine, 2);
  EXPECT_EQ(GetScrollPos(rec->vScroll, SB_CTL), 2);

  // Up on the top shown line scrolls one line and the current line goes with it.
  rec->currentLine = 2;
  SendMessageA(w, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(rec->topLine, 1);
  EXPECT_EQ(rec->currentLine, 1);
  SendMessageA(w, WM_KEYDOWN, VK_UP, 0);  // on line 1: nothing
  EXPECT_EQ(rec->currentLine, 1);
  // Down on the last shown line scrolls down.
  rec->currentLine = rec->lastShown;
  const int last = rec->lastShown;
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(rec->currentLine, last + 1);
  EXPECT_EQ(rec->topLine, 2);
  SendMessageA(w, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(rec->topLine, rec->vBar.maximum);
  rec->currentLine = 60;
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);  // the last line of the text: nothing
  EXPECT_EQ(rec->currentLine, 60);
  SendMessageA(w, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(rec->topLine, 1);

  SendMessageA(w, WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(rec->firstColumn, 5);
  SendMessageA(w, WM_HSCROLL, SB_LINELEFT, 0);
  EXPECT_EQ(rec->firstColumn, 4);
  // A resize keeps the horizontal position when the new maximum allows it.
  SetWindowPos(w, nullptr, 0, 0, 360, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pf::uidriver::Pump();
  EXPECT_EQ(rec->firstColumn, 4);

  // Recentring on line 30 of 60 puts it in the middle of the shown lines.
  ViewWin::EnsureVisible(w, 30, 0);
  const int s = rec->lastShown - rec->topLine + 1;
  EXPECT_EQ(rec->topLine, 30 + 1 - s / 2);

  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  rec->currentLine = 31;
  SetActiveWindow(w);
  InvalidateRect(w, nullptr, TRUE);
  pf::uidriver::Pump();
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(w, shots + "/view-scrolled.png"));
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

#include "colors.h"

// The painting helpers: the margin markers 132 to 134 in pure red and other first characters in
// the text colour (which is put back), the 3-D frames' two colours on their edges, the inverted
// cells of a view inside its text area only, and a control given the view's font.
TEST_F(ViewWindows, MarkersFramesAndInvertedCells) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 64, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  HGDIOBJ oldFont = SelectObject(mem, GetStockObject(SYSTEM_FIXED_FONT));
  SetBkMode(mem, TRANSPARENT);
  const RECT all{0, 0, 64, 40};
  auto inkOf = [&](COLORREF colour) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) n += GetPixel(mem, x, y) == colour;
    return n;
  };
  int redInk = 0;
  for (int c : {int('M'), 132, 133, 134}) {
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(mem, RGB(0, 0, 0));
    EXPECT_EQ(ViewPaint::MarkerText(mem, 2, 2, 8, static_cast<char>(c)), 10);
    EXPECT_EQ(GetTextColor(mem), RGB(0, 0, 0));
    if (c == 'M') {
      EXPECT_GT(inkOf(RGB(0, 0, 0)), 0);
      EXPECT_EQ(inkOf(RGB(255, 0, 0)), 0);
    } else {
      EXPECT_EQ(inkOf(RGB(0, 0, 0)), 0) << c;
      redInk += inkOf(RGB(255, 0, 0));
    }
  }
  EXPECT_GT(redInk, 0);

  Colors::ColorSet saved, set;
  Colors::GetDefaults(&saved);
  set = saved;
  set[Colors::kHighlight] = RGB(0, 255, 0);
  set[Colors::kShade] = RGB(0, 0, 255);
  Colors::Set(set);
  const COLORREF light = RGB(0, 255, 0), shade = RGB(0, 0, 255);
  struct Edge {
    int x, y;
    COLORREF sunken, raised;
  } edges[] = {{29, 15, light, shade}, {20, 19, light, shade}, {10, 15, shade, light},
               {20, 10, shade, light}, {29, 10, shade, shade}, {20, 15, RGB(255, 255, 255), RGB(255, 255, 255)}};
  for (bool sunken : {true, false}) {
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (sunken)
      WnClass::DrawSunkenFrame(mem, 10, 10, 20, 10);
    else
      WnClass::DrawRaisedFrame(mem, 10, 10, 20, 10);
    for (const Edge& e : edges)
      EXPECT_EQ(GetPixel(mem, e.x, e.y), sunken ? e.sunken : e.raised) << sunken << " " << e.x << "," << e.y;
  }
  Colors::Set(saved);
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);

  viewtest::UseContent(kKindCall, 40, 30);
  HWND w = Make(kKindCall);
  ShowWindow(w, SW_SHOWNA);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(w);
  ASSERT_NE(rec, nullptr);
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(w);
  HDC dc = GetDC(w);
  const RECT line2 = ViewPaint::LineRect(w, 2), line3 = ViewPaint::LineRect(w, 3);
  // Sample points: inside the cells (column 2, lines 2 and 3), left of them, below them.
  const POINT in1{line2.left + 2 * m.charWidth + 1, line2.top + 1}, in2{line3.left + 3 * m.charWidth - 1, line3.bottom - 1};
  const POINT left{line2.left + m.charWidth, line2.top + 1}, below{in1.x, line3.bottom + 1};
  const COLORREF before[] = {GetPixel(dc, in1.x, in1.y), GetPixel(dc, in2.x, in2.y), GetPixel(dc, left.x, left.y),
                             GetPixel(dc, below.x, below.y)};
  ViewPaint::InvertCells(w, 2, 2, 2, 3);
  EXPECT_EQ(GetPixel(dc, in1.x, in1.y), before[0] ^ 0xFFFFFF);
  EXPECT_EQ(GetPixel(dc, in2.x, in2.y), before[1] ^ 0xFFFFFF);
  EXPECT_EQ(GetPixel(dc, left.x, left.y), before[2]);
  EXPECT_EQ(GetPixel(dc, below.x, below.y), before[3]);
  // Cells far beyond the text area's right edge: nothing leaves it (the scroll bar stays).
  const int edgeX = rec->textLeft + rec->textWidth;
  const COLORREF outside = GetPixel(dc, edgeX + 2, line2.top + 1);
  ViewPaint::InvertCells(w, 0, 2, 500, 2);
  EXPECT_EQ(GetPixel(dc, edgeX + 2, line2.top + 1), outside);
  ReleaseDC(w, dc);

  // A list box of the view takes the view's font and an extent of 40 of its characters.
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 10, 60, 100, 60, w, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  ViewFonts::SetControlFont(w, list, 40, false);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)), m.font);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 40 * m.charWidth);
  DestroyWindow(list);
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

// The header line shows in a debug session while the view's content is live and the program is
// stopped; the breakpoint view shows its header at any time.
TEST_F(ViewWindows, TheHeaderLineShowsInASessionWithLiveContent) {
  atrium::ViewOut::Content content;
  content.update = [] { return 5; };
  content.header = [](ViewText::LineContext& ctx) { atrium::ViewOut::PutText(ctx, "Frame   Procedure"); };
  content.line = [](int n, ViewText::LineContext& ctx) { atrium::ViewOut::PutText(ctx, "line " + std::to_string(n)); };
  atrium::ViewOut::InstallContent(kKindCall, content);
  atrium::ViewOut::Content breakpoints;
  breakpoints.update = [] { return 0; };
  breakpoints.header = [](ViewText::LineContext& ctx) { atrium::ViewOut::PutText(ctx, "Module\tLine\tCondition"); };
  atrium::ViewOut::InstallContent(kKindBreakpoint, breakpoints);
  HWND call = Make(kKindCall), bp = Make(kKindBreakpoint);
  for (HWND w : {call, bp}) ShowWindow(w, SW_SHOWNA);
  auto headerInk = [](HWND w) {
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    HDC dc = GetDC(w);
    RECT client;
    GetClientRect(w, &client);
    int n = 0;
    // Below the title band and the strip: the header row and the lines.
    for (int y = ViewPaint::kLayoutHeight + 12; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) n += GetPixel(dc, x, y) == RGB(0, 0, 128);
    ReleaseDC(w, dc);
    return n;
  };
  struct Case {
    bool debug, editing;
    bool live;
    bool callShows;
  } cases[] = {{true, true, true, true}, {false, true, true, false}, {true, false, true, false},
               {true, true, false, false}};
  for (const Case& c : cases) {
    viewtest::SetKindLive(kKindCall, c.live);
    ViewFlags& f = WnClass::Flags();
    f.debugMode = c.debug;
    f.editingLoop = c.editing;
    f.programLoaded = true;
    EXPECT_EQ(headerInk(call) > 0, c.callShows) << c.debug << c.editing << c.live;
    if (c.editing) {
      EXPECT_GT(headerInk(bp), 0) << c.debug << c.live;  // (running: "Executing application...")
    }
  }
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  WnClass::Flags().debugMode = WnClass::Flags().editingLoop = true;
  atrium::ViewOut::RemoveContent(kKindCall);
  atrium::ViewOut::RemoveContent(kKindBreakpoint);
}

#include "pfi/clock.h"

// A click in a view's text makes the line and column under the mouse the current place when the
// view's hit test accepts them; a click below the last shown line takes that line; a refused line
// or a view outside command mode keeps the current line.
TEST_F(ViewWindows, AClickMakesTheLineUnderTheMouseCurrent) {
  viewtest::UseContent(kKindCall, 40, 30, 5);
  // Clicks far apart in time: each one a press, none the second of a double click.
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  HWND w = Make(kKindCall);
  ShowWindow(w, SW_SHOWNA);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(w);
  ASSERT_NE(rec, nullptr);
  ASSERT_GT(rec->lastShown, 6);
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(w);
  auto click = [&](int line, int column) {
    const RECT r = ViewPaint::LineRect(w, line);
    pf::uidriver::Click(pf::uidriver::ClientPoint(w, r.left + column * m.charWidth + 1, r.top + 1));
    pf::uidriver::Advance(1000);
  };
  // The cells under points: above the text is line 0, left of it column 0, capped at the last
  // shown line and the longest line.
  const RECT line3 = ViewPaint::LineRect(w, 3);
  struct Cell {
    int x, y, line, column;
  } cells[] = {{line3.left + 1, line3.top + 1, 2, 0},
               {line3.left + 4 * m.charWidth + 1, line3.top + m.lineHeight - 1, 2, 4},
               {0, 0, 0, 0},
               {line3.left + 500 * m.charWidth, line3.top + 1000 * m.lineHeight, rec->lastShown - rec->topLine,
                atrium::ViewOut::LongestLine(kKindCall)}};
  for (const Cell& c : cells) {
    int line = -1, column = -1;
    WnClass::PointToCell(*rec, c.x, c.y, &line, &column);
    EXPECT_EQ(line, c.line) << c.x << "," << c.y;
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
  }

  click(3, 4);
  EXPECT_EQ(rec->currentLine, 3);
  EXPECT_EQ(rec->currentColumn, 4);
  click(5, 1);  // refused by the view
  EXPECT_EQ(rec->currentLine, 3);
  WnClass::Flags().commandMode = false;  // the program runs
  click(6, 0);
  EXPECT_EQ(rec->currentLine, 3);
  WnClass::Flags().commandMode = true;
  click(6, 0);
  EXPECT_EQ(rec->currentLine, 6);
  EXPECT_EQ(rec->previousLine, 3);
  const RECT below = ViewPaint::LineRect(w, rec->lastShown);
  pf::uidriver::Click(pf::uidriver::ClientPoint(w, below.left + 1, below.bottom + 2));
  pf::uidriver::Advance(1000);
  EXPECT_EQ(rec->currentLine, rec->lastShown);
  pf::clock::UseReal();
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

// The view manager's procedures for a view window (the start-up installs them): recentring
// by the record's target line and request set, the frozen (minimised) view, and the current line
// moved, stepped and redrawn: a move within the shown lines inverts the old and the new line and
// invalidates nothing, a move out of them scrolls the view to the line.
TEST_F(ViewWindows, TheViewManagersProceduresRecentreAndMoveTheCurrentLine) {
  viewtest::UseContent(kKindCall, 200);
  HWND w = Make(kKindCall);
  ShowWindow(w, SW_SHOWNA);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(w);
  ASSERT_NE(rec, nullptr);
  const int shown = rec->lastShown - rec->topLine + 1;
  ASSERT_GT(shown, 4);
  ASSERT_EQ(rec->topLine, 1);

  // Reason 4 with the target already shown: nothing moves and the requests stay.
  rec->currentLine = 1;
  rec->targetLine = 2;
  rec->requests = 1u << 4;
  ViewWin::EnsureVisibleProc(rec);
  EXPECT_EQ(rec->topLine, 1);
  EXPECT_EQ(rec->requests, 1u << 4);
  // Reason 4 with the target out of sight: the requests become {0} and the view recentres.
  rec->targetLine = 100;
  ViewWin::EnsureVisibleProc(rec);
  EXPECT_EQ(rec->requests, 1u << 0);
  EXPECT_EQ(rec->topLine, shown == 1 ? 100 : 100 + 1 - shown / 2);
  EXPECT_EQ(rec->lastShown, rec->topLine + shown - 1);
  // Reason 12: only the shown line count is taken, nothing moves.
  rec->targetLine = 5;
  rec->requests = 1u << 12;
  const int top = rec->topLine;
  ViewWin::EnsureVisibleProc(rec);
  EXPECT_EQ(rec->topLine, top);
  // The class views never move.
  rec->kind = 12;
  rec->requests = 0;
  ViewWin::EnsureVisibleProc(rec);
  EXPECT_EQ(rec->topLine, top);
  rec->kind = kKindCall;

  // Frozen while the placement is minimised.
  ASSERT_NE(rec->placement, nullptr);
  const BYTE iconic = rec->placement->iconic;
  rec->placement->iconic = 0;
  EXPECT_FALSE(ViewWin::IsFrozenProc(rec));
  rec->placement->iconic = 1;
  EXPECT_TRUE(ViewWin::IsFrozenProc(rec));
  rec->placement->iconic = iconic;

  // The current line within the shown lines: two lines inverted, nothing to repaint.
  rec->currentLine = rec->topLine + 1;
  InvalidateRect(w, nullptr, TRUE);
  pf::uidriver::Pump();
  HDC dc = GetDC(w);
  const RECT was = ViewPaint::LineRect(w, rec->topLine + 1), now = ViewPaint::LineRect(w, rec->topLine + 3);
  const int x = rec->textLeft + rec->textWidth - 2;  // clear of the line's text and the bar
  const COLORREF wasInk = GetPixel(dc, x, was.top + 1), nowInk = GetPixel(dc, x, now.top + 1);
  ASSERT_NE(wasInk, nowInk);  // the current line is drawn inverted
  ViewPaint::StepCurrentLine(rec, 2);
  EXPECT_EQ(rec->currentLine, rec->topLine + 3);
  RECT upd;
  EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));
  EXPECT_EQ(GetPixel(dc, x, was.top + 1), nowInk);
  EXPECT_EQ(GetPixel(dc, x, now.top + 1), wasInk);
  ReleaseDC(w, dc);
  // Redrawing the current line repaints that line only.
  ViewPaint::RedrawCurrentLine(rec);
  ASSERT_TRUE(GetUpdateRect(w, &upd, FALSE));
  EXPECT_EQ(upd.top, now.top);
  EXPECT_EQ(upd.bottom, now.bottom);
  pf::uidriver::Pump();
  // A move out of the shown lines scrolls the view to the line; the line stays within the text.
  ViewPaint::MoveCurrentLine(rec, 20);
  EXPECT_EQ(rec->currentLine, 20);
  EXPECT_LE(rec->topLine, 20);
  EXPECT_GE(rec->lastShown, 20);
  EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
  pf::uidriver::Pump();
  ViewPaint::StepCurrentLine(rec, 1);  // within the shown lines: inverted in place
  {
    pftest::TempDir dir;
    const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(w, (keep ? std::string(keep) : dir.host()) + "/view-current-line.png"));
  }
  ViewPaint::MoveCurrentLine(rec, 500);
  EXPECT_EQ(rec->currentLine, 200);
  EXPECT_EQ(rec->lastShown, 200);
  ViewPaint::StepCurrentLine(rec, -1000);
  EXPECT_EQ(rec->currentLine, 1);
  EXPECT_EQ(rec->topLine, 1);
  pf::uidriver::Pump();
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

// The menu button's standard window menu: its items follow the window's state and font, its
// commands act on the view (Maximize as a system command, Minimize hides, a font item goes to the
// main window), and Window List activates the window chosen there.
TEST_F(ViewWindows, StandardWindowMenuAndWindowList) {
  pf::uidriver::ModalSession modal;
  HWND data = Make(kKindData);
  HWND call = Make(kKindCall);
  ShowWindow(data, SW_SHOW);
  ShowWindow(call, SW_SHOW);
  SetActiveWindow(data);
  pf::uidriver::Pump();
  HMENU std = ViewMenu::StdMenu();
  ASSERT_NE(std, nullptr);
  auto greyed = [std](UINT id) { return (GetMenuState(std, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  ViewMenu::StdMenuState(data);
  EXPECT_TRUE(greyed(SC_RESTORE));
  EXPECT_FALSE(greyed(SC_MAXIMIZE));
  EXPECT_FALSE(greyed(SC_SIZE));
  EXPECT_FALSE(greyed(SC_CLOSE));
  EXPECT_TRUE(GetMenuState(std, 232, MF_BYCOMMAND) & MF_CHECKED);  // the medium font (slot 2)
  EXPECT_FALSE(GetMenuState(std, 234, MF_BYCOMMAND) & MF_CHECKED);

  // Chosen from the menu button: Maximize.
  const POINT button = pf::uidriver::ClientPoint(data, 8, ViewPaint::kTitleHeight + 6);
  pf::uidriver::PopupMenuAnswer(SC_MAXIMIZE);
  pf::uidriver::Click(button);
  pf::uidriver::Pump();
  EXPECT_TRUE(IsZoomed(data));
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  ViewMenu::StdMenuState(data);
  EXPECT_FALSE(greyed(SC_RESTORE));
  EXPECT_TRUE(greyed(SC_MAXIMIZE));
  EXPECT_TRUE(greyed(SC_MOVE));
  EXPECT_TRUE(greyed(SC_SIZE));
  ShowWindow(data, SW_RESTORE);
  pf::uidriver::Pump();

  // A font item goes to the main window; the font command itself sets the view's slot and moves
  // its text area with the new line height.
  mainCommands.clear();
  ViewMenu::StdCommand(data, 234);
  EXPECT_EQ(mainCommands, (std::vector<UINT>{234}));
  ViewFontEntry fonts[kViewFontCount] = {};
  ViewFonts::Load(main, fonts);
  ViewPaint::SetFontTable(fonts);
  ViewRec* rec = ViewKinds::GetViewRec(data);
  ASSERT_TRUE(ViewFonts::SetViewFont(data, 4));
  EXPECT_EQ(rec->placement->fontSlot, 4);
  const int hugeTop = rec->textTop, hugeHeight = rec->textHeight;
  ASSERT_TRUE(ViewFonts::SetViewFont(data, 0));
  // Huge to tiny moves the text up and grows the text area by as much.
  EXPECT_EQ(hugeTop - rec->textTop, fonts[4].lineHeight - fonts[0].lineHeight);
  EXPECT_EQ(rec->textHeight - hugeHeight, hugeTop - rec->textTop);
  // The step is the font change's own, from the text area the view had: tiny to huge shrinks a
  // small text area, never below no height.
  rec->textHeight = 5;
  ASSERT_TRUE(ViewFonts::SetViewFont(data, 4));
  EXPECT_EQ(rec->textTop, hugeTop);
  EXPECT_EQ(rec->textHeight, 0);
  // The lines are the slot's font's height; a slot past the table (a damaged workspace entry)
  // takes the medium font.
  for (const auto& [slot, expected] : std::vector<std::pair<int, int>>{{0, 0}, {4, 4}, {2, 2}, {9, 2}, {255, 2}}) {
    rec->placement->fontSlot = static_cast<BYTE>(slot);
    const RECT line = ViewPaint::LineRect(data, rec->topLine);
    EXPECT_EQ(line.bottom - line.top, fonts[expected].lineHeight) << slot;
    EXPECT_EQ(ViewPaint::MetricsOf(data).charWidth, fonts[expected].averageWidth) << slot;
  }
  rec->placement->fontSlot = 2;
  ViewPaint::SetFontTable(nullptr);
  ViewFonts::Free(fonts);

  // Window List: Cancel answers the window passed in; Open activates the chosen one.
  {
    pf::uidriver::DialogSession dialogs;
    std::vector<std::string> listed;
    pf::uidriver::AnswerDialog("Window List", [&listed](HWND dlg) {
      HWND list = GetDlgItem(dlg, 13180);
      const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char text[160] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        listed.push_back(text);
      }
      pf::uidriver::ClickItem(dlg, IDCANCEL);
    });
    EXPECT_EQ(WindowList::Show(data), data);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Call"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Data / Object"), listed.end());
    pf::uidriver::AnswerDialog("Window List", [](HWND dlg) {
      HWND list = GetDlgItem(dlg, 13180);
      const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("Call"));
      SendMessageA(list, LB_SETCURSEL, at, 0);
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    ViewMenu::StdCommand(data, 226);
    pf::uidriver::Pump();
    EXPECT_EQ(GetActiveWindow(), call);
  }

  // Minimize takes the view off the screen; Close from the menu hides it as WM_CLOSE does.
  ViewMenu::StdCommand(call, SC_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(call));
  ViewMenu::StdCommand(data, SC_CLOSE);
  pf::uidriver::Pump();
  EXPECT_FALSE(IsWindowVisible(data));
  EXPECT_TRUE(IsWindow(data));
}

// A window whose posted message runs a step inside another loop (the tabbed dialog's own loop).
LRESULT CALLBACK VwStepProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) {
    auto* step = reinterpret_cast<std::function<void()>*>(l);
    (*step)();
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// The Environment Settings dialog's General page: the options come from the option block, OK
// stores what the boxes show, Cancel leaves the block alone, and the Java edition's page has the
// two execution options as well.
TEST_F(ViewWindows, GeneralSettingsPageStoresItsOptionsOnOk) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = VwStepProc;
  wc.lpszClassName = "Peerline Views Test Steps";
  RegisterClassA(&wc);
  HWND stepper = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EnvOptions::Reset();
  BYTE* block = EnvOptions::Block();
  block[EnvOptions::kLaunchFlags] = 0x80;  // a bit the page does not own stays as it is

  struct Seen {
    bool save = false, openLast = false, hasApplet = false;
    std::string caption;
  } seen;
  auto work = [&seen](std::vector<int> clicks, int button) {
    HWND dlg = FindWindowA(nullptr, "Environment Settings");
    ASSERT_NE(dlg, nullptr);
    char caption[64] = {};
    GetWindowTextA(dlg, caption, sizeof caption);
    seen.caption = caption;
    // The General page, chosen here through the dialog's page list (a selection change, as the
    // Color page's case chooses its page): the dialog opens on the page it showed last, and
    // another case may have left it on another one.
    SendMessageA(GetDlgItem(dlg, 1235), LB_SETCURSEL, 0, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1235, LBN_SELCHANGE), 0);
    HWND page = nullptr;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgItem(c, 103)) page = c;
    if (!page) SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);  // a failed case must not leave the dialog up
    ASSERT_NE(page, nullptr);
    seen.save = IsDlgButtonChecked(page, 103) == BST_CHECKED;
    seen.openLast = IsDlgButtonChecked(page, 106) == BST_CHECKED;
    seen.hasApplet = GetDlgItem(page, 104) != nullptr;
    if (const char* keep = getenv("ATRIUM_SNAPSHOT_DIR")) {
      pf::uidriver::Pump();
      pf::uidriver::SnapshotScreen(std::string(keep) + (seen.hasApplet ? "/settings-general-java.png"
                                                                            : "/settings-general.png"));
    }
    for (int id : clicks) SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
    SendMessageA(dlg, WM_COMMAND, button, 0);
  };
  auto run = [&](bool java, std::vector<int> clicks, int button) {
    std::function<void()> step = [&, clicks, button] { work(clicks, button); };
    PostMessageA(stepper, WM_APP, 0, reinterpret_cast<LPARAM>(&step));
    return EnvSettings::Run(main, java);
  };

  // OK after ticking "Open Last Project" and clearing "Save Workspace Set".
  EXPECT_EQ(run(false, {106, 103}, IDOK), 0);
  EXPECT_EQ(seen.caption, "Environment Settings");
  EXPECT_TRUE(seen.save);
  EXPECT_FALSE(seen.openLast);
  EXPECT_FALSE(seen.hasApplet);
  EXPECT_EQ(block[EnvOptions::kSaveWorkspaceOnExit], 0);
  EXPECT_EQ(block[EnvOptions::kLaunchFlags], 0x81);
  EXPECT_FALSE(EnvSettings::IsOpen());
  EXPECT_TRUE(IsWindowEnabled(main));

  // Opened again it shows the stored options; Cancel after changes stores nothing.
  EXPECT_EQ(run(false, {106, 103}, IDCANCEL), 1);
  EXPECT_FALSE(seen.save);
  EXPECT_TRUE(seen.openLast);
  EXPECT_EQ(block[EnvOptions::kSaveWorkspaceOnExit], 0);
  EXPECT_EQ(block[EnvOptions::kLaunchFlags], 0x81);

  // The Java edition's page: the execution options are there and stored too.
  EXPECT_EQ(run(true, {104, 107}, IDOK), 0);
  EXPECT_TRUE(seen.hasApplet);
  EXPECT_EQ(block[EnvOptions::kLaunchFlags], 0x81 | EnvOptions::kAppletInBrowser | EnvOptions::kMinimiseOnExecution);
  DestroyWindow(stepper);
  EnvOptions::Reset();
}

// The Color page: "Change Color..." opens the chooser for the focused sample (plain text first)
// and the colour shows at once; Enter does not end the dialog; Cancel puts the opening colours
// back everywhere, OK keeps them, and the chooser's custom colours stay in the set.
TEST_F(ViewWindows, ColorPagePreviewsUndoneByCancelKeptByOk) {
  // The colour chooser's edits of red, green and blue, its "Add to Custom Colors" button and the
  // button that opens the custom colour part.
  constexpr int COLOR_RED = 706, COLOR_GREEN = 707, COLOR_BLUE = 708, COLOR_ADD = 712, COLOR_MIX = 719;
  WNDCLASSA wc{};
  wc.lpfnWndProc = VwStepProc;
  wc.lpszClassName = "Peerline Views Test Colour Steps";
  RegisterClassA(&wc);
  HWND stepper = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  Colors::ColorSet defaults;
  Colors::InitDefaults(&defaults);
  Colors::Set(defaults);
  pf::uidriver::DialogSession dialogs;
  struct Seen {
    COLORREF preview = 0;
    bool openAfterEnter = false;
  } seen;
  std::function<void()> second;
  auto first = [&](int button) {
    HWND dlg = FindWindowA(nullptr, "Environment Settings");
    ASSERT_NE(dlg, nullptr);
    HWND tabs = GetDlgItem(dlg, 1235);
    SendMessageA(tabs, LB_SETCURSEL, 1, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1235, LBN_SELCHANGE), 0);
    HWND page = nullptr;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgItem(c, 220)) page = c;
    if (!page) SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);  // a failed case must not leave the dialog up
    ASSERT_NE(page, nullptr);
    pf::uidriver::AnswerDialog("Color", [&](HWND chooser) {
      pf::uidriver::ClickItem(chooser, COLOR_MIX);
      SetDlgItemTextA(chooser, COLOR_RED, "0");
      SetDlgItemTextA(chooser, COLOR_GREEN, "0");
      SetDlgItemTextA(chooser, COLOR_BLUE, "255");
      pf::uidriver::ClickItem(chooser, COLOR_ADD);
      pf::uidriver::ClickItem(chooser, IDOK);
    });
    SendMessageA(GetDlgItem(page, 220), BM_CLICK, 0, 0);
    seen.preview = Colors::Get(8);
    if (const char* keep = getenv("ATRIUM_SNAPSHOT_DIR")) {
      pf::uidriver::Pump();
      pf::uidriver::SnapshotScreen(std::string(keep) + "/settings-color.png");
    }
    second = [&seen, dlg, button] {
      seen.openAfterEnter = IsWindow(dlg) != FALSE;
      SendMessageA(dlg, WM_COMMAND, button, 0);
    };
    // Enter on the focused chooser button (drawn as the default) opens the chooser again; once it
    // is answered the dialog ends with `button`.
    pf::uidriver::AnswerDialog("Color", [&](HWND chooser) {
      pf::uidriver::ClickItem(chooser, IDCANCEL);
      PostMessageA(stepper, WM_APP, 0, reinterpret_cast<LPARAM>(&second));
    });
    // The focus comes to the chooser button by Tab, as a user moves it, so that it alone is drawn
    // as the default.
    SetFocus(GetNextDlgTabItem(page, GetDlgItem(page, 220), TRUE));
    pf::uidriver::Key(VK_TAB);
    pf::uidriver::Key(VK_RETURN);
  };
  auto run = [&](int button) {
    std::function<void()> step = [&, button] { first(button); };
    PostMessageA(stepper, WM_APP, 0, reinterpret_cast<LPARAM>(&step));
    return EnvSettings::Run(main, false);
  };
  EXPECT_EQ(run(IDCANCEL), 1);
  EXPECT_EQ(seen.preview, RGB(0, 0, 255));
  EXPECT_TRUE(seen.openAfterEnter);
  EXPECT_EQ(Colors::Get(8), RGB(0, 0, 0));
  EXPECT_EQ(Colors::Get(0x6005), RGB(255, 255, 255));

  seen = Seen{};
  EXPECT_EQ(run(IDOK), 0);
  EXPECT_EQ(seen.preview, RGB(0, 0, 255));
  EXPECT_EQ(Colors::Get(8), RGB(0, 0, 255));
  EXPECT_EQ(Colors::Get(0x6005), RGB(0, 0, 255));  // the custom colour the chooser added
  EXPECT_TRUE(dialogs.Unanswered().empty());
  Colors::Set(defaults);
  Colors::Cleanup();
  DestroyWindow(stepper);
}

// While a strip tracks, the thread's hooks take its keys whichever window has the focus (the key
// that ends the tracking does not start it again on its release), a press outside the view ends
// it, and so does the view's deactivation.
TEST_F(ViewWindows, StripTrackingHooksTakeKeysAndEndOnOutsideEvents) {
  HWND data = Make(kKindData);
  ShowWindow(data, SW_SHOW);
  SetActiveWindow(data);
  pf::uidriver::Pump();
  ViewRec* rec = ViewKinds::GetViewRec(data);
  SendMessageA(data, WM_SYSKEYUP, VK_MENU, 0);
  ASSERT_TRUE(ViewMenu::IsTracking(data));
  SetFocus(rec->vScroll);  // a child of the view has the focus: the keys still drive the strip
  pf::uidriver::Key(VK_RIGHT);
  pf::uidriver::Key(VK_RIGHT);
  pf::uidriver::Pump();
  EXPECT_EQ(ViewMenu::Current()->selected, 1);
  EXPECT_EQ(rec->vBar.position, 1);  // the scroll bar saw none of them
  // Alt ends the tracking; its release does not start it again.
  pf::uidriver::Key(VK_MENU);
  pf::uidriver::Pump();
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  // A press outside the view ends the tracking.
  SendMessageA(data, WM_SYSKEYUP, VK_MENU, 0);
  ASSERT_TRUE(ViewMenu::IsTracking(data));
  RECT wr;
  GetWindowRect(data, &wr);
  pf::uidriver::Click(POINT{wr.right + 40, wr.bottom + 40});
  pf::uidriver::Pump();
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  EXPECT_NE(GetCapture(), data);
  // Another window made active ends it too.
  SetActiveWindow(data);
  SendMessageA(data, WM_SYSKEYUP, VK_MENU, 0);
  ASSERT_TRUE(ViewMenu::IsTracking(data));
  SetActiveWindow(main);
  pf::uidriver::Pump();
  EXPECT_FALSE(ViewMenu::IsTracking(data));
  // Once the tracking is over, keys reach the view again.
  SetActiveWindow(data);
  pf::uidriver::Pump();
  EXPECT_EQ(GetFocus(), data);
}

// Alt opens the strip when it is released alone; released after Alt+letter it opens nothing, so
// no tracking is left holding the mouse (the next click reaches the window clicked) and the keys.
TEST_F(ViewWindows, AltReleasedAfterALetterLeavesTheStripClosed) {
  HWND data = Make(kKindData);
  ShowWindow(data, SW_SHOW);
  SetActiveWindow(data);
  pf::uidriver::Pump();
  ASSERT_EQ(GetFocus(), data);
  const struct {
    const char* keys;
    BYTE vk;
    UINT mods;
    bool tracking;
  } cases[] = {
      {"Alt+G (no item has G)", 'G', pf::uidriver::kAlt, false},
      {"Alt alone", VK_MENU, pf::uidriver::kNone, true},
      {"Alt+G after the strip closed", 'G', pf::uidriver::kAlt, false},
      {"F10 alone", VK_F10, pf::uidriver::kNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    pf::uidriver::Key(c.vk, c.mods);
    pf::uidriver::Pump();
    EXPECT_EQ(ViewMenu::IsTracking(data), c.tracking);
    EXPECT_EQ(GetCapture() == data, c.tracking);
    if (ViewMenu::IsTracking(data)) {
      pf::uidriver::Key(VK_ESCAPE);
      pf::uidriver::Pump();
      EXPECT_FALSE(ViewMenu::IsTracking(data));
    }
  }
}

// The Data button's corner: with one data window nothing happens; with two, a press in the
// lower-right corner pops up both titles, each with the kind's picture under it; choosing a
// picture by keyboard shows that window.
TEST_F(ViewWindows, ViewsButtonCornerListsTheKindsWindows) {
  pf::uidriver::ModalSession modal;
  Workspace::Reset();  // the toolboxes start from a new set's layouts
  WorkspaceViews::Reset();
  WorkspaceViews::CreateViews();
  StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
  ASSERT_TRUE(StandardToolboxes::Toggle(227));
  HWND views = StandardToolboxes::Window(227);
  pf::uidriver::Pump();
  int dataButton = 0, callButton = 0;
  const auto& buttons = DebugToolbox::ViewsButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].viewKind == kKindData) dataButton = static_cast<int>(i) + 1;
    if (buttons[i].viewKind == kKindCall) callButton = static_cast<int>(i) + 1;
  }
  EXPECT_FALSE(ViewsToolbox::HasCornerAction(dataButton));
  HWND second = WorkspaceViews::OpenAnother(kKindData);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(ViewsToolbox::HasCornerAction(dataButton));
  EXPECT_FALSE(ViewsToolbox::HasCornerAction(callButton));
  // Titles are condensed as paths: the drive, "\...", and as much of the end as fits.
  EXPECT_EQ(ViewsToolbox::ShortTitle("C:\\" + std::string(30, 'a') + "\\" + std::string(30, 'b') + "\\tail.cpp", 40),
            "C:\\..." + std::string(25, 'b') + "\\tail.cpp");
  EXPECT_EQ(ViewsToolbox::ShortTitle("Data / Object", 40), "Data / Object");

  std::vector<std::string> titles;
  int pictures = 0;
  SIZE pictureSize{};
  pf::uidriver::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    if (open.size() == 1) {
      for (int i = 0; i < GetMenuItemCount(open[0].menu); ++i) {
        char text[64] = {};
        GetMenuStringA(open[0].menu, i, text, sizeof text, MF_BYPOSITION);
        titles.push_back(text);
      }
      pf::uidriver::Key(VK_DOWN);  // the first title
      pf::uidriver::Key(VK_DOWN);  // the second
      pf::uidriver::Key(VK_RIGHT);  // its picture, chosen by keyboard
      return true;
    }
    if (pictures == 0) {
      pictures = GetMenuItemCount(open.back().menu);
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA;
      if (GetMenuItemInfoA(open.back().menu, 0, TRUE, &info)) {
        BITMAP bm{};
        if (GetObjectA(reinterpret_cast<HBITMAP>(info.dwItemData), sizeof bm, &bm)) pictureSize = SIZE{bm.bmWidth, bm.bmHeight};
      }
      if (open.back().selected < 0) {
        pf::uidriver::Key(VK_DOWN);
        return true;
      }
    }
    return false;
  });
  HWND button = GetDlgItem(views, dataButton);
  RECT br;
  GetWindowRect(button, &br);
  pf::uidriver::Click(POINT{br.right - 2, br.bottom - 2});
  pf::uidriver::Pump();
  EXPECT_EQ(titles, (std::vector<std::string>{"1:Data / Object", "2:Data / Object"}));
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(pictureSize.cx, 24);  // the Data button's medium bitmap, "MUDATA"
  EXPECT_EQ(pictureSize.cy, 22);
  EXPECT_TRUE(IsWindowVisible(second));
  EXPECT_FALSE(IsWindowVisible(WorkspaceViews::WindowOfKind(kKindData, 0)));
  StandardToolboxes::DestroyAll();
  WorkspaceViews::Reset();
}

}  // namespace

// ---- The command-line box ----
#include <map>

#include "cmdbox.h"
#include "cmdinterp.h"
#include "viewpaint.h"

namespace {

TEST(CmdBoxTables, SizeLimitsAndLineSlots) {
  // w 8, h 16, title 12: 10 and 50 characters wide, two lines high, eight lines at most.
  const CmdBox::Limits l = CmdBox::LimitsFor(8, 16, 12);
  EXPECT_EQ(l.minWidth, 122);
  EXPECT_EQ(l.minHeight, 82);
  EXPECT_EQ(l.maxWidth, 422);
  EXPECT_EQ(l.trackMaxHeight, 190);
  EXPECT_EQ(l.clampMaxHeight, 188);
  struct Row {
    int clientHeight, slots;
  };
  // (client height - h - t - 24) / (h + 2) - 1 is the last slot, at most 6.
  const Row rows[] = {{40, 0}, {69, 0}, {70, 1}, {87, 1}, {88, 2}, {105, 2}, {106, 3}, {177, 6}, {178, 7}, {500, 7}};
  for (const Row& r : rows) EXPECT_EQ(CmdBox::SlotsFor(r.clientHeight, 16, 12), r.slots) << r.clientHeight;
}

class CmdBoxWindow : public ViewWindows {
 protected:
  void SetUp() override {
    ViewWindows::SetUp();
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
    CmdBox::Init();
    CmdInterp::ClearJournal();
    place.x = 200;
    place.y = 150;
    place.width = 400;
    place.height = 400;  // taller than eight lines: cut to the limit
    box = CmdBox::Create(&place);
    ASSERT_NE(box, nullptr);
    made.push_back(box);
    ShowWindow(box, SW_SHOW);
    SetActiveWindow(box);
    pf::uidriver::Pump();
  }
  void TearDown() override {
    ViewWindows::TearDown();
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  }
  void Enter(const std::string& text) {
    HWND field = GetDlgItem(box, CmdBox::kFirstFieldId + CmdBox::CurrentLine());
    SetWindowTextA(field, text.c_str());
    CmdBox::Command(CmdBox::kEnter);
  }
  CmdBox::Limits Limits() {
    const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(box);
    return CmdBox::LimitsFor(m.charWidth, m.lineHeight, ViewPaint::kTitleHeight);
  }
  ViewPlacement place;
  HWND box = nullptr;
};

TEST_F(CmdBoxWindow, SevenLinesAndTheSizeLimits) {
  char cls[64] = {};
  GetClassNameA(box, cls, sizeof cls);
  EXPECT_STREQ(cls, CmdBox::kClassName);
  EXPECT_EQ(Title(box), "Command");
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  const CmdBox::Limits l = Limits();
  RECT r;
  GetWindowRect(box, &r);
  EXPECT_EQ(r.right - r.left, std::min(400, l.maxWidth));
  EXPECT_EQ(r.bottom - r.top, l.clampMaxHeight);
  EXPECT_EQ(CmdBox::VisibleLines(), 7);
  // Wider than 50 characters or taller than eight lines: cut; smaller than the least: grown.
  SetWindowPos(box, nullptr, 0, 0, 3000, 3000, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(box, &r);
  EXPECT_EQ(r.right - r.left, l.maxWidth);
  EXPECT_EQ(r.bottom - r.top, l.clampMaxHeight);
  SetWindowPos(box, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(box, &r);
  EXPECT_EQ(r.right - r.left, l.minWidth);
  EXPECT_EQ(r.bottom - r.top, l.minHeight);
  EXPECT_LE(CmdBox::VisibleLines(), 1);
  // Dragging the left edge into the maximum keeps the right edge where it stood.
  SetWindowPos(box, nullptr, 300, 150, 200, 150, SWP_NOZORDER);
  GetWindowRect(box, &r);
  const LONG right = r.right;
  RECT sizing = r;
  SendMessageA(box, WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&sizing));
  SetWindowPos(box, nullptr, 0, 150, right, 150, SWP_NOZORDER);
  SendMessageA(box, WM_EXITSIZEMOVE, 0, 0);
  GetWindowRect(box, &r);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.right - r.left, l.maxWidth);
  // The tracking limits: eight lines and two more pixels, at the free area's corner when maximised.
  MINMAXINFO info{};
  SendMessageA(box, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT free;
  ChildWin::FreeClientRect(&free);
  EXPECT_EQ(info.ptMaxTrackSize.x, l.maxWidth);
  EXPECT_EQ(info.ptMaxTrackSize.y, std::min<LONG>(l.trackMaxHeight, free.bottom - free.top));
  EXPECT_EQ(info.ptMaxPosition.x, free.left);
  EXPECT_EQ(info.ptMaxPosition.y, free.top);
  EXPECT_EQ(info.ptMinTrackSize.x, l.minWidth);
  // The window entry follows the box.
  EXPECT_EQ(place.x, r.left);
  EXPECT_EQ(place.width, r.right - r.left);
}

TEST_F(CmdBoxWindow, FunctionKeysAndTheirAccelerators) {
  for (UINT id : {905u, 905u, 905u, 904u, 906u, 907u, 908u}) SendMessageA(box, WM_COMMAND, id, 0);
  // The main window passes the box's commands on.
  EXPECT_TRUE(CmdBox::Command(CmdBox::kF11));
  const std::vector<std::pair<int, std::string>> want = {{2, "SS"}, {2, "SA"}, {2, "SS"}, {1, "R"},
                                                         {1, "G"},  {1, "T"},  {1, "P"},  {1, "Q"}};
  EXPECT_EQ(CmdInterp::Journal(), want);
  // "Q" closed the box (answer 5): it is hidden.
  EXPECT_FALSE(IsWindowVisible(box));
  HACCEL acc = WnClass::KindAccelerators(CmdBox::kKind);
  ASSERT_NE(acc, nullptr);
  ACCEL keys[128];
  const int n = CopyAcceleratorTableA(acc, keys, 128);
  std::map<std::pair<WORD, BYTE>, WORD> table;
  for (int i = 0; i < n; ++i) table[{keys[i].key, static_cast<BYTE>(keys[i].fVirt & ~FNOINVERT)}] = keys[i].cmd;
  const BYTE plain = FVIRTKEY, ctrl = FVIRTKEY | FCONTROL, ctrlShift = FVIRTKEY | FCONTROL | FSHIFT;
  struct Row {
    WORD key;
    BYTE mods;
    WORD id;
  };
  const Row rows[] = {{VK_RETURN, plain, 901}, {VK_UP, plain, 902}, {VK_DOWN, plain, 903}, {VK_F2, plain, 904},
                      {VK_F3, plain, 905},     {VK_F5, plain, 906}, {VK_F8, plain, 907},   {VK_F10, plain, 908},
                      {VK_F11, plain, 909},    {'I', ctrlShift, 224}, {'W', ctrlShift, 219}, {'3', ctrl, 232},
                      {VK_F4, FVIRTKEY | FALT, 1650}, {VK_F6, ctrl, 204}};
  for (const Row& r : rows) EXPECT_EQ((table[{r.key, r.mods}]), r.id) << r.key;
  // A main-menu shortcut of the box's table goes to the main window.
  mainCommands.clear();
  SendMessageA(box, WM_COMMAND, 224, 0);
  EXPECT_EQ(mainCommands, (std::vector<UINT>{224}));
}

TEST_F(CmdBoxWindow, EightCommandsScrollAndUpSkipsOutputLines) {
  // A typed line through the keyboard.
  SetFocus(GetDlgItem(box, CmdBox::kFirstFieldId));
  pf::uidriver::Type("BP main");
  pf::uidriver::Pump();
  EXPECT_EQ(CmdBox::LineText(0), "BP main");
  CmdBox::Command(CmdBox::kEnter);
  for (int i = 2; i <= 8; ++i) Enter("C" + std::to_string(i));
  ASSERT_EQ(CmdInterp::Journal().size(), 8u);
  EXPECT_EQ(CmdInterp::Journal().front(), (std::pair<int, std::string>{255, "BP main"}));
  // Command 6 and its answer on top, command 8's answer above the new line.
  const char* const want[] = {"C6", "C6: done", "C7", "C7: done", "C8", "C8: done", ""};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(CmdBox::LineText(i), want[i]) << i;
    EXPECT_EQ(CmdBox::PromptShown(i), i % 2 == 0) << i;
    EXPECT_EQ(IsWindowVisible(GetDlgItem(box, CmdBox::kFirstPromptId + i)) != 0, i % 2 == 0) << i;
  }
  EXPECT_EQ(CmdBox::CurrentLine(), 6);
  for (int expect : {4, 2, 0, 0}) {
    SendMessageA(box, WM_COMMAND, CmdBox::kUp, 0);
    EXPECT_EQ(CmdBox::CurrentLine(), expect);
  }
  EXPECT_EQ(GetFocus(), GetDlgItem(box, CmdBox::kFirstFieldId));
  SendMessageA(box, WM_COMMAND, CmdBox::kDown, 0);
  EXPECT_EQ(CmdBox::CurrentLine(), 1);
  EXPECT_EQ(CmdBox::LineText(1), "C6: done");  // Down moves, it does not clear
  // Clicking into a field makes it the current line.
  SetFocus(GetDlgItem(box, CmdBox::kFirstFieldId + 4));
  EXPECT_EQ(CmdBox::CurrentLine(), 4);
  // Enter on an empty line only opens a new line.
  SendMessageA(box, WM_COMMAND, CmdBox::kDown, 0);
  SendMessageA(box, WM_COMMAND, CmdBox::kDown, 0);
  EXPECT_EQ(CmdBox::CurrentLine(), 6);
  Enter("");
  EXPECT_EQ(CmdInterp::Journal().size(), 8u);
  EXPECT_EQ(CmdBox::CurrentLine(), 6);
  EXPECT_EQ(CmdBox::LineText(5), "");
  EXPECT_TRUE(CmdBox::PromptShown(5));
  EXPECT_EQ(CmdBox::LineText(4), "C8: done");
}

TEST_F(CmdBoxWindow, HelpListClearAndWhileRunning) {
  Enter("CLS");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CmdBox::LineText(i), "") << i;
  EXPECT_EQ(CmdBox::CurrentLine(), 0);
  Enter("HELP");
  // The six lines of the list, the command scrolled out by the new line.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(CmdBox::LineText(i), CmdBox::kCommandList[i]) << i;
    EXPECT_FALSE(CmdBox::PromptShown(i)) << i;
  }
  EXPECT_STREQ(CmdBox::kCommandList[5], "  K, M, Q, R, U, V, CLS, HELP");
  EXPECT_EQ(CmdBox::LineText(6), "");
  EXPECT_TRUE(CmdBox::PromptShown(6));
  {
    pftest::TempDir dir;
    const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
    const std::string shots = keep ? std::string(keep) : dir.host();
    InvalidateRect(box, nullptr, TRUE);
    pf::uidriver::Pump();
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(box, shots + "/cmdbox-help.png"));
  }
  // While the program runs every command is answered here.
  WnClass::Flags().running = true;
  const size_t asked = CmdInterp::Journal().size();
  Enter("G");
  SendMessageA(box, WM_COMMAND, CmdBox::kF3, 0);
  EXPECT_EQ(CmdInterp::Journal().size(), asked);
  EXPECT_EQ(CmdBox::LineText(3), "G");
  EXPECT_EQ(CmdBox::LineText(4), "Executing application...");
  EXPECT_EQ(CmdBox::LineText(6), "Executing application...");
  WnClass::Flags().running = false;
  // In help mode a command shows the box's help topic instead.
  WnClass::Flags().helpMode = true;
  Enter("R");
  EXPECT_EQ(WnClass::LastHelpContext(), 65u);
  EXPECT_EQ(CmdInterp::Journal().size(), asked);
  WnClass::Flags().helpMode = false;
  SetEnvironmentVariableA("ATRIUM_STANDIN", "cmdinterp.answer=2");
  Enter("BL");
  EXPECT_EQ(CmdInterp::Journal().size(), asked + 1);
}

}  // namespace

// ---- The watch view's contents in its window ----
#include "watchpoints.h"
#include "watchview.h"

namespace {

TEST_F(ViewWindows, WatchViewShowsItsWatchpointsAndDoubleClickShowsMemory) {
  Watchpoints::ClearAll();
  DbgKernel::ClearLog();
  WatchView::Init();
  WatchpointRec a;
  a.text = "counter";
  a.start.offset = 0x0040A000;
  a.size = 4;
  a.saved = {1, 0, 0, 0};
  a.marker = true;
  WatchpointRec b;
  b.text = "buffer";
  b.start.offset = 0x0040B000;
  b.size = 20;
  for (int i = 0; i < 20; ++i) b.saved.push_back(static_cast<uint8_t>(0x41 + i));
  Watchpoints::Add(a);
  Watchpoints::Add(b);
  HWND w = Make(kKindWatch);
  MoveWindow(w, 100, 100, 460, 160, FALSE);
  ShowWindow(w, SW_SHOW);
  SetActiveWindow(w);
  ViewKinds::GetViewRec(w)->currentLine = 2;
  InvalidateRect(w, nullptr, TRUE);
  pf::uidriver::Pump();
  {
    pftest::TempDir dir;
    const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
    const std::string shots = keep ? std::string(keep) : dir.host();
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(w, shots + "/watch-contents.png"));
  }
  // A double click on the second line shows its watchpoint in the memory view.
  mainCommands.clear();
  const RECT line = ViewPaint::LineRect(w, 2);
  pf::uidriver::DoubleClick(pf::uidriver::ClientPoint(w, 40, (line.top + line.bottom) / 2));
  pf::uidriver::Pump();
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{172}));
  EXPECT_EQ(MemoryViewAddr::Get().offset, 0x0040B000u);
  EXPECT_EQ(DbgKernel::LogLines(), (std::vector<std::string>{"message 80 2"}));
  EXPECT_EQ(mainCommands, (std::vector<UINT>{212}));
  WatchView::Uninstall();
  Watchpoints::ClearAll();
}

}  // namespace

// ---- The trace view ----
#include "pfi/clock.h"
#include "tracering.h"
#include "tracewin.h"

namespace {

struct TvWrite {
  std::string section, key, value, file;
  bool operator==(const TvWrite&) const = default;
};
std::vector<TvWrite> g_tvWrites;
BOOL WINAPI TvRecordWrite(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  g_tvWrites.push_back({section ? section : "(null)", key ? key : "(null)", value ? value : "(null)", file});
  return WritePrivateProfileStringA(section, key, value, file);
}
int WINAPI TvDebugSystem(int index) { return index == SM_DEBUG ? 1 : GetSystemMetrics(index); }

std::string TvShots(pftest::TempDir& dir) {
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  return keep ? std::string(keep) : dir.host();
}

class TraceView : public ViewWindows {
 protected:
  void SetUp() override {
    ViewWindows::SetUp();
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    TraceRing::Init();
    TraceFile::SetOpen(false);
    TraceWin::Init("Vantorixland C++");
    g_tvWrites.clear();
    TraceOpts::SetProfileWriter(TvRecordWrite);
    WritePrivateProfileStringA("Diagnostics", nullptr, nullptr, "AFX.INI");
    WritePrivateProfileStringA("OleSpy", nullptr, nullptr, "OleTest.ini");
    place.x = 120;
    place.y = 100;
    place.width = 420;
    place.height = 220;
    view = TraceWin::Open(&place);
    ASSERT_NE(view, nullptr);
    made.push_back(view);
    ShowWindow(view, SW_SHOW);
    SetActiveWindow(view);
    pf::uidriver::Pump();
  }
  void TearDown() override {
    ViewWindows::TearDown();
    TraceOpts::SetProfileWriter(nullptr);
    TraceOpts::SetMetricProc(nullptr);
    TraceWin::SetPlatformIndicator(2);
    pf::clock::UseReal();
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  }
  void Command(UINT id) {
    SendMessageA(view, WM_COMMAND, id, 0);
    pf::uidriver::Pump();
  }
  UINT MenuState(UINT id) { return GetMenuState(WnClass::KindMenu(TraceWin::kKind), id, MF_BYCOMMAND); }
  ViewPlacement place;
  HWND view = nullptr;
};

TEST_F(TraceView, ABurstOfLinesRepaintsOnceAtTheNextTick) {
  char title[64] = {};
  GetWindowTextA(view, title, sizeof title);
  EXPECT_STREQ(title, "Trace Messages");
  EXPECT_TRUE(TraceWin::State().toWindow);
  EXPECT_TRUE(TraceWin::State().timerRunning);
  const int before = TraceWin::PaintCount();
  // 100 lines in 50 ms: none painted yet, the repaint waits for the tick 700 ms after output began.
  for (int i = 0; i < 100; ++i) {
    const std::string line = "trace line " + std::to_string(i + 1);
    TraceWin::AddText(static_cast<int>(line.size()), line.c_str());
    if (i % 2) pf::uidriver::Advance(1);
  }
  pf::uidriver::Pump();
  EXPECT_EQ(TraceRing::Count(), 100);
  EXPECT_EQ(TraceRing::Line(100), "trace line 100");
  EXPECT_EQ(TraceRing::LineKind(1), 11);
  EXPECT_EQ(TraceWin::PaintCount(), before);
  EXPECT_TRUE(TraceWin::State().repaintPending);
  pf::uidriver::Advance(700 - 50 - 1);
  EXPECT_EQ(TraceWin::PaintCount(), before);
  pf::uidriver::Advance(1);
  EXPECT_EQ(TraceWin::PaintCount(), before + 1);
  EXPECT_FALSE(TraceWin::State().repaintPending);
  // Nothing new: the next tick paints nothing.
  pf::uidriver::Advance(700);
  EXPECT_EQ(TraceWin::PaintCount(), before + 1);
  {
    pftest::TempDir dir;
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(view, TvShots(dir) + "/trace-view.png"));
  }
  // The kernel's text goes in without its line feed; an empty text adds nothing.
  DbgKernel::SetCurrentText("kernel says hello\n");
  TraceWin::AddKernelText();
  TraceWin::AddText(0, "");
  EXPECT_EQ(TraceRing::Count(), 101);
  EXPECT_EQ(TraceRing::Line(101), "kernel says hello");
}

TEST_F(TraceView, NoOutputStopsTheTimerAndOutputOnTwiceStartsItOnce) {
  Command(TraceWin::kOutputOff);
  EXPECT_FALSE(TraceWin::State().toWindow);
  EXPECT_FALSE(TraceWin::State().timerRunning);
  EXPECT_EQ(MenuState(TraceWin::kOutputOff) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(MenuState(TraceWin::kOutputOn) & MF_CHECKED, 0u);
  // Lines taken while output is off paint nothing, ticks or not.
  const int before = TraceWin::PaintCount();
  TraceWin::AddText(4, "idle");
  pf::uidriver::Advance(1400);
  EXPECT_EQ(TraceWin::PaintCount(), before);
  Command(TraceWin::kOutputOn);
  Command(TraceWin::kOutputOn);
  EXPECT_TRUE(TraceWin::State().timerRunning);
  EXPECT_EQ(TraceWin::State().lastMode, 1);
  EXPECT_EQ(MenuState(TraceWin::kOutputOn) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{210, 209, 209}));
  // One timer: a line shortly before the tick is painted at it, once.
  pf::uidriver::Advance(600);
  TraceWin::AddText(4, "busy");
  pf::uidriver::Advance(99);
  const int waiting = TraceWin::PaintCount();
  pf::uidriver::Advance(1);
  EXPECT_EQ(TraceWin::PaintCount(), waiting + 1);
  // Destroying the view switches output off.
  DestroyWindow(view);
  made.pop_back();
  EXPECT_FALSE(TraceWin::State().timerRunning);
  EXPECT_FALSE(TraceWin::State().monitorReady);
}

TEST_F(TraceView, MenuEnablerFollowsTheTraceFileAndThePlatform) {
  EXPECT_EQ(MenuState(TraceWin::kOpenFile) & MF_GRAYED, 0u);
  EXPECT_EQ(MenuState(TraceWin::kCloseFile) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(MenuState(TraceWin::kPauseFile) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(MenuState(TraceWin::kOleOptions) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  for (UINT id : {TraceWin::kWinOptions, TraceWin::kMfcOptions, TraceWin::kClear, TraceWin::kOutputOn,
                  TraceWin::kOutputOff})
    EXPECT_EQ(MenuState(id) & MF_GRAYED, 0u) << id;
  TraceFile::SetOpen(true);
  Command(TraceWin::kOpenFile);
  EXPECT_EQ(MenuState(TraceWin::kOpenFile) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(MenuState(TraceWin::kCloseFile) & MF_GRAYED, 0u);
  EXPECT_EQ(MenuState(TraceWin::kPauseFile) & (MF_GRAYED | MF_CHECKED), 0u);
  // New lines go to the open trace file.
  TraceWin::AddText(5, "saved");
  pf::uidriver::Pump();
  EXPECT_EQ(TraceFile::LinesWritten(), 1);
  Command(TraceWin::kClear);
  Command(TraceWin::kCommand19857);
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{203, 211, 212}));
  // Not live: nothing; in help mode the command's help.
  viewtest::SetKindLive(16, false);
  Command(TraceWin::kClear);
  viewtest::SetKindLive(16, true);
  WnClass::Flags().helpMode = true;
  Command(TraceWin::kMfcOptions);
  WnClass::Flags().helpMode = false;
  EXPECT_EQ(WnClass::LastHelpContext(), TraceWin::kMfcOptions);
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{203, 211, 212}));
  EXPECT_TRUE(TraceWin::IsOwnCommand(19850));
  EXPECT_TRUE(TraceWin::IsOwnCommand(19859));
  EXPECT_FALSE(TraceWin::IsOwnCommand(19849));
  EXPECT_FALSE(TraceWin::IsOwnCommand(19860));
}

TEST_F(TraceView, ClassLibrarySwitchesWrittenAsHexAndFlushed) {
  pf::uidriver::DialogSession dialogs;
  pftest::TempDir dir;
  const std::string shots = TvShots(dir);
  bool greyedBefore = false, shownBits = false;
  pf::uidriver::AnswerDialog("MFC Trace Debug Options", [&](HWND dlg) {
    greyedBefore = !IsWindowEnabled(GetDlgItem(dlg, 3003));
    pf::uidriver::ClickItem(dlg, 3020);
    pf::uidriver::ClickItem(dlg, 3003);
    pf::uidriver::ClickItem(dlg, 3006);
    shownBits = IsDlgButtonChecked(dlg, 3003) && IsDlgButtonChecked(dlg, 3006) && !IsDlgButtonChecked(dlg, 3001);
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, shots + "/trace-mfc-options.png"));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  Command(TraceWin::kMfcOptions);
  EXPECT_TRUE(greyedBefore);
  EXPECT_TRUE(shownBits);
  const std::vector<TvWrite> want = {{"Diagnostics", "TraceEnabled", "1", "AFX.INI"},
                                     {"Diagnostics", "TraceFlags", "0x0024", "AFX.INI"},
                                     {"(null)", "(null)", "(null)", "AFX.INI"}};
  EXPECT_EQ(g_tvWrites, want);
  char text[16] = {};
  GetPrivateProfileStringA("Diagnostics", "TraceFlags", "", text, sizeof text, "AFX.INI");
  EXPECT_STREQ(text, "0x0024");
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{207}));
  // Read back when the dialog opens; Restore Settings brings the stored values back; Cancel keeps
  // the file as it was and runs no code.
  g_tvWrites.clear();
  bool restored = false;
  pf::uidriver::AnswerDialog("MFC Trace Debug Options", [&](HWND dlg) {
    pf::uidriver::ClickItem(dlg, 3001);
    pf::uidriver::ClickItem(dlg, 3021);
    restored = !IsDlgButtonChecked(dlg, 3001) && IsDlgButtonChecked(dlg, 3003) && IsDlgButtonChecked(dlg, 3020);
    pf::uidriver::ClickItem(dlg, 3002);
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  TraceOpts::Mfc() = TraceOpts::MfcTrace{};
  Command(TraceWin::kMfcOptions);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(g_tvWrites.empty());
  EXPECT_EQ(TraceOpts::Mfc().flags, 0x24);
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{207}));
}

TEST_F(TraceView, WindowsOptionsNeedTheDebuggingSystem) {
  pf::uidriver::Session boxes;
  pf::uidriver::DialogSession dialogs;
  std::string seen;
  pf::uidriver::AnswerMessageBox("Vantorixland C++", "", [&](const std::string&, const std::string& text, UINT type) {
    seen = text;
    EXPECT_EQ(type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    return IDOK;
  });
  Command(TraceWin::kWinOptions);
  EXPECT_EQ(seen, "This command requires installed debugging Windows system binaries");
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  EXPECT_TRUE(TraceOpts::LastStatus().empty());
  // With one: the dialog, and after OK the status text and the code.
  TraceOpts::SetMetricProc(TvDebugSystem);
  pftest::TempDir dir;
  const std::string shots = TvShots(dir);
  pf::uidriver::AnswerDialog("Windows Trace Debug Options", [&](HWND dlg) {
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, shots + "/trace-windows-options.png"));
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  Command(TraceWin::kWinOptions);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  pf::uidriver::AnswerDialog("Windows Trace Debug Options", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDOK); });
  Command(TraceWin::kWinOptions);
  EXPECT_EQ(TraceOpts::LastStatus(), "Windows tracing options are saved in WIN.INI file");
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{206}));
}

TEST_F(TraceView, SpySwitchesOnlyWhereTheSpyRuns) {
  // The platform indicator is never 0 here: the spy's switch reads as off whatever the file says.
  WritePrivateProfileStringA("OleSpy", "VtxLrpcSpyEnabled", "1", "OleTest.ini");
  TraceOpts::ReadOleSpy();
  EXPECT_EQ(TraceOpts::Spy().enabled, 0);
  TraceWin::SetPlatformIndicator(0);
  TraceWin::EnableMenu(WnClass::KindMenu(TraceWin::kKind));
  EXPECT_EQ(MenuState(TraceWin::kOleOptions) & MF_GRAYED, 0u);
  pf::uidriver::DialogSession dialogs;
  pftest::TempDir dir;
  const std::string shots = TvShots(dir);
  // Now the file's switch is read: on, the detail boxes enabled; the switch greys them.
  bool detailsOn = false;
  pf::uidriver::AnswerDialog("OLE2 LRPC Trace Debug Options", [&](HWND dlg) {
    detailsOn = IsDlgButtonChecked(dlg, 4020) && IsWindowEnabled(GetDlgItem(dlg, 4001));
    pf::uidriver::ClickItem(dlg, 4020);
    detailsOn = detailsOn && !IsWindowEnabled(GetDlgItem(dlg, 4001)) && !IsWindowEnabled(GetDlgItem(dlg, 4002));
    pf::uidriver::ClickItem(dlg, 4020);
    detailsOn = detailsOn && IsWindowEnabled(GetDlgItem(dlg, 4001));
    pf::uidriver::ClickItem(dlg, 4002);
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, shots + "/trace-lrpc-options.png"));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  Command(TraceWin::kOleOptions);
  EXPECT_TRUE(detailsOn);
  const std::vector<TvWrite> want = {{"OleSpy", "VtxLrpcSpyEnabled", "1", "OleTest.ini"},
                                     {"OleSpy", "VtxLrpcSpyFlags", "0x0002", "OleTest.ini"},
                                     {"(null)", "(null)", "(null)", "OleTest.ini"}};
  EXPECT_EQ(g_tvWrites, want);
  EXPECT_EQ(TraceOpts::LastStatus(), "OLE LRPC tracing options are saved in OLETEST.INI file");
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{208}));
}

}  // namespace

// ---- The graphic data view ----
#include "graph_fixtures.h"
#include "graphdata.h"
#include "graphwin.h"

namespace {

class GraphView : public ViewWindows {
 protected:
  void SetUp() override {
    ViewWindows::SetUp();
    Colors::ColorSet colours;
    Colors::InitDefaults(&colours);
    Colors::Set(colours);
    GraphWin::Init();
    graph = GraphFixtures::TreeFixture();
    place.x = 100;
    place.y = 80;
    place.width = 460;
    place.height = 340;
    view = GraphWin::Create(&place);
    ASSERT_NE(view, nullptr);
    made.push_back(view);
    ShowWindow(view, SW_SHOW);
    SetActiveWindow(view);
    pf::uidriver::Pump();
  }
  void Command(UINT id) {
    SendMessageA(view, WM_COMMAND, id, 0);
    UpdateWindow(view);
    pf::uidriver::Pump();
  }
  // The node a left click at the client point picks (-1: none).
  int NodeAt(int x, int y) {
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    return GraphWin::LastClickHit() ? GraphWin::Current()->current : -1;
  }
  UINT MenuState(UINT id) { return GetMenuState(WnClass::KindMenu(GraphWin::kKind), id, MF_BYCOMMAND); }
  Graph graph;
  ViewPlacement place;
  HWND view = nullptr;
};

TEST_F(GraphView, DrawsZoomsAndPicksWithYPointingUp) {
  char title[64] = {};
  GetWindowTextA(view, title, sizeof title);
  EXPECT_STREQ(title, "Graphic Data");
  EXPECT_TRUE(GraphWin::Cleared());
  EXPECT_EQ(MenuState(GraphWin::kZoomIn) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  // Commands without a graph do nothing.
  Command(GraphWin::kZoomIn);
  EXPECT_EQ(GraphWin::Current(), nullptr);

  GraphWin::SetGraph(view, &graph);
  UpdateWindow(view);
  pf::uidriver::Pump();
  EXPECT_FALSE(GraphWin::Cleared());
  EXPECT_TRUE(GraphWin::HasSubgraphs());
  EXPECT_EQ(MenuState(GraphWin::kZoomIn) & MF_GRAYED, 0u);
  EXPECT_EQ(MenuState(GraphWin::kParent) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  // The whole graph in a narrow window: boxes of 40 pixels or less have no labels.
  MoveWindow(view, 100, 80, 240, 340, TRUE);
  Command(GraphWin::kZoomReset);
  EXPECT_EQ(GraphWin::LastFontSlot(), -1);
  EXPECT_EQ(GraphWin::LabelsDrawn(), 0);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(view, shots + "/graph-narrow.png"));
  MoveWindow(view, 100, 80, 460, 340, TRUE);
  Command(GraphWin::kZoomReset);
  EXPECT_EQ(GraphWin::LastFontSlot(), 0);
  EXPECT_EQ(GraphWin::LabelsDrawn(), 5);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(view, shots + "/graph-zoom1.png"));
  // y points up: the root (grid y 6) lies above the centre, the nodes at -6 below it. Scanning
  // down the column of the right-hand nodes meets "right" (y 0) before "bad" (y -6).
  RECT client;
  GetClientRect(view, &client);
  const int cx = client.right / 2, cy = (client.bottom + ViewPaint::kLayoutHeight) / 2;
  int firstInRoot = -1;
  for (int y = 40; y < client.bottom - 20 && firstInRoot < 0; y += 2) firstInRoot = NodeAt(cx - 8, y) == 0 ? y : -1;
  ASSERT_GT(firstInRoot, 0);
  EXPECT_LT(firstInRoot, cy);
  std::vector<int> column;
  for (int y = 40; y < client.bottom - 20; y += 2) {
    const int hit = NodeAt(cx + (client.right - 40) * 8 / 24 / 1, y);
    if (hit >= 0 && (column.empty() || column.back() != hit)) column.push_back(hit);
  }
  EXPECT_EQ(column, (std::vector<int>{2, 3}));
  // Zooming in on the picked node: labels appear, the huge font once the boxes are big enough;
  // six times stops at 32.
  EXPECT_EQ(NodeAt(cx - 8, firstInRoot + 2), 0);
  Command(GraphWin::kZoomIn);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(view, shots + "/graph-zoom2.png"));
  Command(GraphWin::kZoomIn);
  EXPECT_GE(GraphWin::LastFontSlot(), 0);
  EXPECT_GT(GraphWin::LabelsDrawn(), 0);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(view, shots + "/graph-zoom4.png"));
  for (int i = 0; i < 4; ++i) Command(GraphWin::kZoomIn);
  EXPECT_EQ(GraphWin::Current()->zoomX, 32);
  EXPECT_EQ(GraphWin::LastFontSlot(), 4);
  Command(GraphWin::kZoomOut);
  EXPECT_EQ(GraphWin::Current()->zoomX, 16);
  // Left at the left end of the range does not move.
  Command(GraphWin::kZoomReset);
  for (int i = 0; i < 40; ++i) SendMessageA(view, WM_KEYDOWN, VK_LEFT, 0);
  const int16_t leftmost = GraphWin::Current()->originX;
  SendMessageA(view, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(GraphWin::Current()->originX, leftmost);
  SendMessageA(view, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(GraphWin::Current()->originX, leftmost + 2 * (0x7FFF / 10) - 2 + 2);
}

TEST_F(GraphView, InformationSubgraphParentAndClear) {
  GraphWin::SetGraph(view, &graph);
  UpdateWindow(view);
  pf::uidriver::Pump();
  pf::uidriver::DialogSession dialogs;
  std::vector<std::string> texts;
  auto read = [&](HWND dlg) {
    char a[64] = {}, b[64] = {};
    GetDlgItemTextA(dlg, 12060, a, sizeof a);
    GetDlgItemTextA(dlg, 12061, b, sizeof b);
    texts.push_back(std::string(a) + "|" + b);
    pf::uidriver::ClickItem(dlg, IDOK);
  };
  const int kinds[] = {0, 1, 2, 3, 4};  // root 1, left 5, right 2, bad 4, alt 6
  for (int n : kinds) {
    GraphWin::Current()->current = n;
    pf::uidriver::AnswerDialog("", read);
    Command(GraphWin::kInformation);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"root|0x0040A000", "left|Subgraph", "right|42", "bad|Invalid Node",
                                             "alt|alternative text o"}));  // 18 characters
  // Into the subgraph of "left" and back.
  GraphWin::Current()->current = 1;
  Command(GraphWin::kSubgraph);
  ASSERT_NE(GraphWin::Current(), GraphWin::Root());
  EXPECT_EQ(GraphWin::Current()->graph->nodes.size(), 3u);
  EXPECT_EQ(MenuState(GraphWin::kParent) & MF_GRAYED, 0u);
  Command(GraphWin::kParent);
  EXPECT_EQ(GraphWin::Current(), GraphWin::Root());
  EXPECT_EQ(MenuState(GraphWin::kParent) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  // Clear: no graph, the engine told.
  const int drops = GraphData::DropCount();
  Command(GraphWin::kClear);
  EXPECT_TRUE(GraphWin::Cleared());
  EXPECT_EQ(GraphWin::Current(), nullptr);
  EXPECT_EQ(GraphData::DropCount(), drops + 1);
  // Busy while the engine computes, then the new graph.
  SendMessageA(view, GraphWin::kMsgGraphBusy, 0, 0);
  EXPECT_EQ(MenuState(GraphWin::kZoomIn) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  GraphWin::SetGraph(view, &graph);
  EXPECT_FALSE(GraphWin::Cleared());
}

}  // namespace

// ---- The colour panel ----
#include "options.h"
#include "panelwin.h"
#include "viewcolours.h"

namespace {

class ColourPanel : public ViewWindows {
 protected:
  void SetUp() override {
    ViewWindows::SetUp();
    Colors::ColorSet colours;
    Colors::InitDefaults(&colours);
    Colors::Set(colours);
    ViewColours::Reset();
    PanelWin::RegisterClasses(GetModuleHandleA(nullptr));
    source = MakeSource();
    ViewKinds::SetCurrentView(ViewKinds::GetViewRec(source));
  }
  void TearDown() override {
    if (PanelWin::Window()) DestroyWindow(PanelWin::Window());
    ViewKinds::SetCurrentView(nullptr);
    ViewWindows::TearDown();
  }
  HWND MakeSource() {
    placements.emplace_back();
    HWND w = WnClass::CreateViewWindow(kKindSource, "Source", "HELLO.C", &placements.back(), nullptr);
    made.push_back(w);
    return w;
  }
  HWND Bar(int id) { return GetDlgItem(PanelWin::Window(), id); }
  HWND source = nullptr;
};

TEST_F(ColourPanel, OpensOnTheSourceWindowAndStepsItsChannels) {
  ViewColours::Set(kKindSource, RGB(0, 0, 128), RGB(255, 255, 200));
  HWND panel = PanelWin::Open();
  ASSERT_NE(panel, nullptr);
  pf::uidriver::Pump();
  char cls[64] = {}, title[64] = {};
  GetClassNameA(panel, cls, sizeof cls);
  GetWindowTextA(panel, title, sizeof title);
  EXPECT_STREQ(cls, "Peerline Panel");
  EXPECT_STREQ(title, "Color Panel");
  EXPECT_EQ(PanelWin::Selected(), 31);
  EXPECT_EQ(SendDlgItemMessageA(panel, PanelWin::kListId, LB_GETCURSEL, 0, 0), 31);
  EXPECT_EQ(GetFocus(), GetDlgItem(panel, PanelWin::kListId));
  EXPECT_EQ(GetScrollPos(Bar(PanelWin::kBlueId), SB_CTL), 200);
  EXPECT_EQ(PanelWin::EntryAt(30).blue, 128);
  // Page steps of 20, stopping at 255 and at 0; the thumb to the end gives 255.
  SendMessageA(panel, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(Bar(PanelWin::kBlueId)));
  EXPECT_EQ(PanelWin::EntryAt(31).blue, 220);
  for (int i = 0; i < 3; ++i)
    SendMessageA(panel, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(Bar(PanelWin::kBlueId)));
  EXPECT_EQ(PanelWin::EntryAt(31).blue, 255);
  EXPECT_EQ(GetScrollPos(Bar(PanelWin::kBlueId), SB_CTL), 255);
  SendMessageA(panel, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(Bar(PanelWin::kRedId)));
  for (int i = 0; i < 2; ++i)
    SendMessageA(panel, WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(Bar(PanelWin::kRedId)));
  EXPECT_EQ(PanelWin::EntryAt(31).red, 0);
  SendMessageA(panel, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 255), reinterpret_cast<LPARAM>(Bar(PanelWin::kRedId)));
  EXPECT_EQ(PanelWin::EntryAt(31).red, 255);
  EXPECT_TRUE(PanelWin::Changed(31));
  EXPECT_FALSE(PanelWin::Changed(30));
  // Tab goes list, blue, green, red, list.
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    pf::uidriver::Key(VK_TAB);
    pf::uidriver::Pump();
    order.push_back(GetDlgCtrlID(GetFocus()));
  }
  EXPECT_EQ(order, (std::vector<int>{PanelWin::kBlueId, PanelWin::kGreenId, PanelWin::kRedId, PanelWin::kListId}));
  EXPECT_EQ(GetScrollPos(Bar(PanelWin::kBlueId), SB_CTL), 255);
  EXPECT_EQ(GetScrollPos(Bar(PanelWin::kRedId), SB_CTL), 255);
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  UpdateWindow(panel);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(panel, shots + "/colour-panel.png"));
  // K keeps the colours: the source view takes them and is marked for redrawing.
  pf::uidriver::Type("k");
  pf::uidriver::Pump();
  EXPECT_EQ(PanelWin::Window(), nullptr);
  EXPECT_EQ(ViewColours::Window(kKindSource), RGB(255, 255, 255));
  EXPECT_EQ(ViewColours::Text(kKindSource), RGB(0, 0, 128));
  EXPECT_EQ(ViewColours::RedrawMarks(kKindSource), 1);
}

TEST_F(ColourPanel, DiscardKeepsEverythingAndClosedKindsTakeNothing) {
  ViewColours::Set(kKindSource, RGB(0, 0, 0), RGB(255, 255, 255));
  HWND panel = PanelWin::Open();
  ASSERT_NE(panel, nullptr);
  pf::uidriver::Pump();
  // A second open while it is up makes nothing.
  EXPECT_EQ(PanelWin::Open(), nullptr);
  SendMessageA(panel, WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(Bar(PanelWin::kGreenId)));
  pf::uidriver::Type("D");
  pf::uidriver::Pump();
  EXPECT_EQ(PanelWin::Window(), nullptr);
  EXPECT_EQ(ViewColours::Window(kKindSource), RGB(255, 255, 255));
  EXPECT_EQ(ViewColours::RedrawMarks(kKindSource), 0);
  // The watch view has no window: a change to its entries is not applied. The graphic data
  // entries go to the graph's colour slots.
  panel = PanelWin::Open();
  ASSERT_NE(panel, nullptr);
  SendDlgItemMessageA(panel, PanelWin::kListId, LB_SETCURSEL, 37, 0);
  SendMessageA(panel, WM_COMMAND, MAKEWPARAM(PanelWin::kListId, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(panel, PanelWin::kListId)));
  EXPECT_EQ(PanelWin::Selected(), 37);
  SendMessageA(panel, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 90), reinterpret_cast<LPARAM>(Bar(PanelWin::kRedId)));
  SendDlgItemMessageA(panel, PanelWin::kListId, LB_SETCURSEL, 9, 0);
  SendMessageA(panel, WM_COMMAND, MAKEWPARAM(PanelWin::kListId, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(panel, PanelWin::kListId)));
  SendMessageA(panel, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), reinterpret_cast<LPARAM>(Bar(PanelWin::kGreenId)));
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  UpdateWindow(panel);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(panel, shots + "/colour-panel-graph.png"));
  SetFocus(GetDlgItem(panel, PanelWin::kListId));
  pf::uidriver::Type("K");
  pf::uidriver::Pump();
  EXPECT_EQ(ViewColours::Window(kKindWatch), ViewColours::kDefaultWindow);
  EXPECT_EQ(ViewColours::RedrawMarks(kKindWatch), 0);
  EXPECT_EQ(GetGValue(GraphWin::SlotColour(18)), 200);
  GraphWin::SetSlotColour(18, RGB(0, 0, 0));
}

// A view paints its background in its kind's window colour, which its placement keeps (the
// workspace writes it with the window's entry); a second view of the kind follows a change.
TEST_F(ColourPanel, ViewsPaintInTheirKindsKeptWindowColour) {
  auto backdrop = [](HWND w) {
    ShowWindow(w, SW_SHOWNOACTIVATE);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    RECT client;
    GetClientRect(w, &client);
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, 2, client.bottom / 2);
    ReleaseDC(w, dc);
    return c;
  };
  EXPECT_EQ(ViewColours::Window(kKindSource), RGB(192, 192, 192));
  EXPECT_EQ(ViewColours::Text(kKindSource), Colors::Get(8));
  EXPECT_EQ(backdrop(source), RGB(192, 192, 192));
  HWND second = MakeSource();
  placements.back().colour = RGB(192, 192, 192);
  ViewColours::Set(kKindSource, RGB(0, 0, 128), RGB(255, 255, 200));
  ViewColours::MarkRedraw(kKindSource);
  for (HWND w : {source, second}) EXPECT_EQ(backdrop(w), RGB(255, 255, 200));
  EXPECT_EQ(placements.back().colour, RGB(255, 255, 200));
  // A window entry restored with another colour brings it to its view.
  ViewKinds::FirstOfKind(kKindSource)->placement->colour = RGB(10, 20, 30);
  EXPECT_EQ(ViewColours::Window(kKindSource), RGB(10, 20, 30));
}

TEST_F(ColourPanel, SaveAppliesAndWritesTheOptions) {
  pftest::TempDir dir;
  dir.mkdir("cfg");
  dir.mkdir("prog");
  Options::SetDirectories(dir.win("cfg"), dir.win("prog"));
  HWND panel = PanelWin::Open();
  ASSERT_NE(panel, nullptr);
  pf::uidriver::Pump();
  SendMessageA(panel, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), reinterpret_cast<LPARAM>(Bar(PanelWin::kGreenId)));
  EXPECT_EQ(GetFocus(), GetDlgItem(panel, PanelWin::kListId));
  pf::uidriver::Type("s");
  pf::uidriver::Pump();
  EXPECT_EQ(PanelWin::Window(), nullptr);
  // The source view's window colour started as the light grey of a new window entry.
  EXPECT_EQ(ViewColours::Window(kKindSource), RGB(192, 10, 192));
  EXPECT_EQ(placements.back().colour, RGB(192, 10, 192));
  EXPECT_TRUE(std::filesystem::exists(dir.host() + "/cfg/QOV32.CFG"));
}

}  // namespace

// The machine views in their windows on the test kit's program stopped at a breakpoint: the
// assembly view around EIP with its marker, the register view, the memory view in three formats,
// the log of the commands and a frozen data view with its reason; each window's picture is kept.
TEST_F(ViewWindows, TheMachineViewsShowTheKitProgramStoppedAtABreakpoint) {
  if (std::string(VW_KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  viewtest::KitProgramEnd end;
  ASSERT_TRUE(viewtest::StopKitProgram(VW_KIT_DIR));
  HWND log = Make(kKindLog);  // the log takes the kernel's output from here on
  ViewFlags& f = WnClass::Flags();
  f.programLoaded = f.debugMode = f.editingLoop = true;
  HWND code = Make(kKindAssembly), regs = Make(kKindRegister), mem = Make(kKindMemory), data = Make(kKindData);
  const struct {
    HWND w;
    int x, y, width, height;
  } places[] = {{code, 0, 0, 560, 380}, {regs, 0, 380, 700, 260}, {mem, 560, 0, 640, 200},
                {log, 560, 200, 480, 180}, {data, 700, 400, 300, 120}};
  for (const auto& p : places) {
    MoveWindow(p.w, p.x, p.y, p.width, p.height, FALSE);
    ShowWindow(p.w, SW_SHOWNA);
  }
  viewtest::SetKindLive(kKindData, false);
  viewtest::RefreshViews();
  pf::uidriver::Pump();
  auto text = [](HWND w, int n) {
    ViewText::LineContext ctx;
    ViewOut::Line(ViewKinds::GetViewRec(w), n, ctx);
    return std::string(ctx.line, size_t(ctx.length));
  };
  // The assembly view: the stop's line carries the marker 0x82 in its second column (the first is
  // the breakpoint column) and the instruction at 0x401020.
  int stop = 0;
  for (int n = 1; n <= ViewOut::LineCount(ViewKinds::GetViewRec(code)) && !stop; ++n)
    if (text(code, n).size() > 1 && text(code, n)[1] == char(0x82)) stop = n;
  ASSERT_GT(stop, 0);
  EXPECT_NE(text(code, stop).find("00401020"), std::string::npos) << text(code, stop);
  EXPECT_NE(text(code, stop).find("PUSH"), std::string::npos) << text(code, stop);
  // The program stands, but without its symbols there is no call chain to take locals from.
  EXPECT_EQ(text(data, 1), "No local data (no call chain)");
  EXPECT_EQ(ViewOut::LineCount(ViewKinds::GetViewRec(data)), 1);
  for (HWND w : {code, regs, log, data}) {
    InvalidateRect(w, nullptr, TRUE);
    pf::uidriver::Pump();
  }
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(code, shots + "/kit-assembly.png"));
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(regs, shots + "/kit-registers.png"));
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(data, shots + "/kit-data-frozen.png"));
  const char* formats[] = {"byte", "word", "text"};
  const int codes[] = {1, 2, 7};
  for (int i = 0; i < 3; ++i) {
    viewtest::MemoryFormat(codes[i]);
    InvalidateRect(mem, nullptr, TRUE);
    pf::uidriver::Pump();
    EXPECT_NE(text(mem, 1).find("00402000"), std::string::npos) << text(mem, 1);
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(mem, shots + "/kit-memory-" + formats[i] + ".png"));
  }
  // The log lists the commands.
  viewtest::RefreshViews();
  InvalidateRect(log, nullptr, TRUE);
  pf::uidriver::Pump();
  EXPECT_NE(text(log, ViewOut::LineCount(ViewKinds::GetViewRec(log))).find("Memory View: text mode"), std::string::npos);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(log, shots + "/kit-log.png"));
}

