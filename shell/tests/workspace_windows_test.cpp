// The workspace sets bound to the real view windows: opening and closing a window in one set keeps
// the entries of every set aligned, switching shows, hides, moves and maximises the windows as each
// set remembers them, cloning versus a new set, the Java-only edition, deleting the current set and
// the switch to the debugging set.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgbytes.h"

#include "childwin.h"
#include "pfi/uidriver.h"
#include "viewcmds.h"
#include "viewkinds.h"
#include "wnclass.h"
#include "workspace_sets.h"
#include "workspace_views.h"
#include "standard_toolboxes.h"
#include "workspace_windows.h"

namespace {

using namespace atrium;

RECT WwtRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

class WorkspaceWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Peerline Workspace Windows Test Main";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, wc.lpszClassName, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 60, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(WnClass::RegisterChildClass(GetModuleHandleA(nullptr)));
    WnClass::Init();
    WnClass::SetMainWindow(main);
    ChildWin::Init(main, nullptr);
    WnClass::Flags() = ViewFlags{};
    Workspace::SetScreenWidth(800);
    Workspace::Reset();
    WorkspaceViews::Reset();
    Workspace::RestoreAll();
    pf::uidriver::Pump();
  }
  void TearDown() override {
    WorkspaceViews::SetProjectWindowMaker(nullptr);
    for (int kind = 1; kind < Workspace::kKinds; ++kind)
      while (HWND w = WorkspaceViews::WindowOfKind(kind, 0)) {
        DestroyWindow(w);
        WorkspaceViews::Forget(w);
      }
    WorkspaceViews::Reset();
    DestroyWindow(main);
    Workspace::SetScreenWidth(0);
    Workspace::Reset();
    pf::uidriver::Pump();
  }
  // Shows a view in the current set at a rectangle, as the user places it.
  static void ShowAt(HWND w, int x, int y, int cx, int cy) {
    ShowWindow(w, SW_SHOWNOACTIVATE);
    MoveWindow(w, x, y, cx, cy, TRUE);
    pf::uidriver::Pump();
  }
  HWND main = nullptr;
};

// The made windows follow the current set: one of every kind this shell makes, all hidden (new
// entries are invisible), and the kinds it does not make keep their entries.
TEST_F(WorkspaceWindows, RestoreMakesOneHiddenWindowPerEntry) {
  for (int kind : {kKindLog, kKindCall, kKindData, kKindMemory, kKindAssembly, kKindRegister, kKindProcedure,
                   kKindBreakpoint, kKindWatch, kKindSpy, kKindThread, kKindInspector}) {
    HWND w = WorkspaceViews::WindowOfKind(kind, 0);
    ASSERT_NE(w, nullptr) << kind;
    EXPECT_FALSE(IsWindowVisible(w)) << kind;
    EXPECT_EQ(WorkspaceViews::WindowOfKind(kind, 1), nullptr) << kind;
    EXPECT_EQ(Workspace::EntryCount(1, kind), 1) << kind;
  }
  EXPECT_EQ(Workspace::EntryCount(1, 1), 1);   // the error view: not made here, kept
  EXPECT_EQ(Workspace::EntryCount(1, 24), 1);  // the graphic data view
  // A second restore makes nothing twice.
  Workspace::RestoreAll();
  EXPECT_EQ(WorkspaceViews::WindowOfKind(kKindData, 1), nullptr);
}

// Opening and closing a window repaints the Views toolbox.
TEST_F(WorkspaceWindows, OpeningAndClosingAWindowRepaintsTheViewsToolbox) {
  Workspace::Reset();  // the toolboxes start from a new set's layouts
  StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
  HWND views = StandardToolboxes::Window(227);
  ASSERT_NE(views, nullptr);
  ShowWindow(views, SW_SHOWNA);
  pf::uidriver::Pump();
  RECT upd;
  ASSERT_FALSE(GetUpdateRect(views, &upd, FALSE));
  HWND second = Workspace::OpenWindow(kKindData, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(GetUpdateRect(views, &upd, FALSE));
  pf::uidriver::Pump();
  ASSERT_FALSE(GetUpdateRect(views, &upd, FALSE));
  SendMessageA(second, WM_CLOSE, 0, 0);
  EXPECT_TRUE(GetUpdateRect(views, &upd, FALSE));
  pf::uidriver::Pump();
  StandardToolboxes::DestroyAll();
}

// A second data view opened in set 1 adds an invisible entry in set 2; set 2 hides it, set 1
// shows it again at its place; closing it takes its entry from both sets and destroys it.
TEST_F(WorkspaceWindows, OpenedWindowExistsInEverySetAndClosingRemovesIt) {
  ASSERT_TRUE(Workspace::Add("Second", false));
  Workspace::WindowEntry where = Workspace::DefaultEntry(kKindData, 800);
  where.place.x = 200, where.place.y = 150, where.place.width = 320, where.place.height = 180;
  HWND second = Workspace::OpenWindow(kKindData, &where);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(IsWindowVisible(second));
  RECT r = WwtRect(second);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.right - r.left, 320);
  ASSERT_EQ(Workspace::EntryCount(1, kKindData), 2);
  ASSERT_EQ(Workspace::EntryCount(2, kKindData), 2);
  EXPECT_EQ(Workspace::Entry(1, kKindData, 1)->place.invisible, 0);
  EXPECT_EQ(Workspace::Entry(2, kKindData, 1)->place.invisible, 1);

  ASSERT_TRUE(Workspace::Switch(2, false));
  EXPECT_FALSE(IsWindowVisible(second));
  ASSERT_TRUE(Workspace::Switch(1, false));
  EXPECT_TRUE(IsWindowVisible(second));
  r = WwtRect(second);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);

  SendMessageA(second, WM_CLOSE, 0, 0);
  pf::uidriver::Pump();
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(Workspace::EntryCount(1, kKindData), 1);
  EXPECT_EQ(Workspace::EntryCount(2, kKindData), 1);
  EXPECT_EQ(WorkspaceViews::WindowOfKind(kKindData, 1), nullptr);
  // The last data view is only hidden and keeps its slot.
  HWND first = WorkspaceViews::WindowOfKind(kKindData, 0);
  SendMessageA(first, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(first));
  EXPECT_EQ(Workspace::EntryCount(1, kKindData), 1);
}

// A window maximised in set A and normal in set B comes back to B's rectangle when B is selected
// and is maximised again in A, which restores it to where it stood before.
TEST_F(WorkspaceWindows, MaximisedInOneSetNormalInAnother) {
  HWND memory = WorkspaceViews::WindowOfKind(kKindMemory, 0);
  ASSERT_NE(memory, nullptr);
  ASSERT_TRUE(Workspace::Add("B", false));
  ShowAt(memory, 100, 100, 300, 200);
  ShowWindow(memory, SW_MAXIMIZE);
  pf::uidriver::Pump();
  ASSERT_TRUE(IsZoomed(memory));

  ASSERT_TRUE(Workspace::Switch(2, false));
  EXPECT_FALSE(IsWindowVisible(memory));
  EXPECT_FALSE(IsZoomed(memory));
  ShowAt(memory, 400, 300, 250, 150);

  ASSERT_TRUE(Workspace::Switch(1, false));
  EXPECT_TRUE(IsWindowVisible(memory));
  EXPECT_TRUE(IsZoomed(memory));
  EXPECT_EQ(Workspace::Entry(2, kKindMemory, 0)->place.x, 400);
  EXPECT_EQ(Workspace::Entry(1, kKindMemory, 0)->place.maximised, 1);

  ASSERT_TRUE(Workspace::Switch(2, false));
  EXPECT_TRUE(IsWindowVisible(memory));
  EXPECT_FALSE(IsZoomed(memory));
  RECT r = WwtRect(memory);
  EXPECT_EQ(r.left, 400);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom - r.top, 150);

  ASSERT_TRUE(Workspace::Switch(1, false));
  ASSERT_TRUE(IsZoomed(memory));
  ShowWindow(memory, SW_RESTORE);
  r = WwtRect(memory);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 300);
}

// Cloning copies what the current set shows; a new set shows no view; switching back shows the
// first set's views again.
TEST_F(WorkspaceWindows, CloneShowsTheSameNewShowsNothing) {
  HWND call = WorkspaceViews::WindowOfKind(kKindCall, 0);
  HWND watch = WorkspaceViews::WindowOfKind(kKindWatch, 0);
  ShowAt(call, 50, 80, 300, 200);
  ShowAt(watch, 380, 90, 260, 210);

  ASSERT_TRUE(Workspace::Add("Copy", true));
  ASSERT_TRUE(Workspace::Switch(2, true));
  EXPECT_TRUE(IsWindowVisible(call));
  EXPECT_TRUE(IsWindowVisible(watch));
  EXPECT_EQ(WwtRect(watch).left, 380);
  EXPECT_EQ(Workspace::Entry(2, kKindWatch, 0)->place.x, 380);
  EXPECT_EQ(Workspace::Entry(2, kKindWatch, 0)->place.invisible, 0);

  ASSERT_TRUE(Workspace::Add("Empty", false));
  ASSERT_TRUE(Workspace::Switch(3, false));
  EXPECT_FALSE(IsWindowVisible(call));
  EXPECT_FALSE(IsWindowVisible(watch));

  ASSERT_TRUE(Workspace::Switch(1, false));
  EXPECT_TRUE(IsWindowVisible(call));
  EXPECT_EQ(WwtRect(call).left, 50);
}

// Deleting the current set shows the set that takes over; a save takes the windows' places.
TEST_F(WorkspaceWindows, DeletingTheCurrentSetAppliesTheNextAndStoreTakesPlaces) {
  HWND registers = WorkspaceViews::WindowOfKind(kKindRegister, 0);
  ASSERT_TRUE(Workspace::Add("Other", false));
  ASSERT_TRUE(Workspace::Switch(2, false));
  ShowAt(registers, 120, 140, 280, 190);
  ASSERT_TRUE(Workspace::Delete(2));
  EXPECT_EQ(Workspace::CurrentNumber(), 1);
  EXPECT_FALSE(IsWindowVisible(registers));

  ShowAt(registers, 220, 240, 270, 180);
  Workspace::StoreWindows();
  const Workspace::EntryPlacement& p = Workspace::Entry(1, kKindRegister, 0)->place;
  EXPECT_EQ(p.x, 220);
  EXPECT_EQ(p.y, 240);
  EXPECT_EQ(p.width, 270);
  EXPECT_EQ(p.height, 180);
  EXPECT_EQ(p.invisible, 0);
  EXPECT_EQ(p.maximised, 0);
  EXPECT_EQ(p.colour, 0xC0C0C0u);

  // The window colour the view keeps goes to its entry; each set gives the view its own.
  WorkspaceViews::PlacementOf(registers)->colour = RGB(1, 2, 3);
  Workspace::StoreWindows();
  EXPECT_EQ(Workspace::Entry(1, kKindRegister, 0)->place.colour, RGB(1, 2, 3));
  ASSERT_TRUE(Workspace::Add("Plain", false));
  Workspace::Entry(2, kKindRegister, 0)->place.colour = RGB(4, 5, 6);
  ASSERT_TRUE(Workspace::Switch(2, false));
  EXPECT_EQ(WorkspaceViews::PlacementOf(registers)->colour, RGB(4, 5, 6));
  Workspace::StoreWindows();
  ASSERT_TRUE(Workspace::Switch(1, false));
  EXPECT_EQ(WorkspaceViews::PlacementOf(registers)->colour, RGB(1, 2, 3));
  EXPECT_EQ(Workspace::Entry(2, kKindRegister, 0)->place.colour, RGB(4, 5, 6));
}

// In the Java-only edition a stored memory or register window stays hidden; its own kinds show.
TEST_F(WorkspaceWindows, JavaEditionKeepsNativeViewsHidden) {
  struct Case {
    int kind;
    bool shown;
  };
  const Case cases[] = {{kKindMemory, false}, {kKindRegister, false}, {kKindAssembly, false},
                        {kKindCall, true},    {kKindBreakpoint, true}, {kKindInspector, true}};
  WnClass::Flags().cppEdition = false;
  for (const Case& c : cases) {
    Workspace::WindowEntry* e = Workspace::Entry(1, c.kind, 0);
    ASSERT_NE(e, nullptr);
    e->place.invisible = 0;
    e->place.x = 60, e->place.y = 70, e->place.width = 200, e->place.height = 150;
  }
  Workspace::ApplyCurrent();
  for (const Case& c : cases)
    EXPECT_EQ(IsWindowVisible(WorkspaceViews::WindowOfKind(c.kind, 0)) != 0, c.shown) << c.kind;
}

// The debug session's switch: the first set named "Debug" or "Debugging" in any letter case.
TEST_F(WorkspaceWindows, SwitchToDebugFindsTheDebuggingSet) {
  struct Case {
    std::vector<std::string> names;
    int selected;  // 0: nothing changes
  };
  const Case cases[] = {
      {{"Debugger", "Debug info"}, 0},
      {{"Other", "DEBUGGING", "Debug"}, 3},
      {{"debug", "Debugging"}, 2},
  };
  for (const Case& c : cases) {
    Workspace::Reset();
    for (const std::string& name : c.names) ASSERT_TRUE(Workspace::Add(name, false));
    EXPECT_EQ(Workspace::SwitchToDebug(), c.selected != 0) << c.names[0];
    EXPECT_EQ(Workspace::CurrentNumber(), c.selected ? c.selected : 1) << c.names[0];
  }
}

// The project window comes from its maker, as the project manager makes it: from the record the
// workspace keeps (its hidden byte set when the entry is invisible), one window only, and a Goto
// Project that gives a never-placed window its cascade place leaves that place in the record, so
// that the set stores where the window stands.
TEST_F(WorkspaceWindows, ProjectWindowComesFromItsMakerOnce) {
  static int made = 0;
  static ViewPlacement* record = nullptr;
  static uint8_t hiddenWhenMade = 0;
  made = 0;
  record = nullptr;
  WorkspaceViews::SetProjectWindowMaker([](ViewPlacement* place) -> HWND {
    ++made;
    record = place;
    hiddenWhenMade = place->iconic;
    return CreateWindowExA(0, "Peerline Workspace Windows Test Main", "Project", WS_POPUP, place->x, place->y,
                           place->width, place->height, nullptr, nullptr, nullptr, nullptr);
  });
  EXPECT_TRUE(WorkspaceViews::Builds(kKindModule));
  Workspace::RestoreAll();
  pf::uidriver::Pump();
  HWND project = WorkspaceViews::WindowOfKind(kKindModule, 0);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(hiddenWhenMade, 1);
  EXPECT_EQ(record, WorkspaceViews::PlacementOf(project));
  EXPECT_FALSE(IsWindowVisible(project));
  EXPECT_EQ(Workspace::EntryCount(1, kKindModule), 1);
  // Neither a second restore nor opening another one makes a second project window.
  Workspace::RestoreAll();
  EXPECT_EQ(Workspace::OpenWindow(kKindModule, nullptr), nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Workspace::EntryCount(1, kKindModule), 1);

  ASSERT_EQ(WorkspaceViews::GotoView(213), project);
  pf::uidriver::Pump();
  EXPECT_TRUE(IsWindowVisible(project));
  const RECT r = WwtRect(project);
  EXPECT_NE(r.left, Workspace::kNoCoord);
  EXPECT_EQ(record->x, r.left);
  EXPECT_EQ(record->y, r.top);
  EXPECT_EQ(record->width, r.right - r.left);
  Workspace::StoreWindows();
  const Workspace::WindowEntry* e = Workspace::Entry(1, kKindModule, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->place.x, r.left);
  EXPECT_EQ(e->place.y, r.top);
  EXPECT_EQ(e->place.invisible, 0);

  WorkspaceViews::SetProjectWindowMaker(nullptr);
  EXPECT_FALSE(WorkspaceViews::Builds(kKindModule));
}

// A plug-in view's window is the editor's: the editor keeps where it stands in a record of its
// own, which it writes when the user moves or sizes the window. The workspace hands that record
// the places it gives the window and takes the user's place back from it, so the place is
// stored with the sets, survives the configuration file and comes back on the next start.
struct WwtEditorRecord {
  HWND window;
  int16_t x, y, width, height;
};
std::vector<WwtEditorRecord> g_wwtEditor;
WwtEditorRecord* WwtRecordOf(HWND w) {
  for (auto& r : g_wwtEditor)
    if (r.window == w) return &r;
  return nullptr;
}
HWND WwtMakePlugIn(int, ViewPlacement* place) {
  HWND w = CreateWindowExA(0, "Peerline Workspace Windows Test Main", "plug-in", WS_POPUP, place->x, place->y,
                           place->width, place->height, nullptr, nullptr, nullptr, nullptr);
  g_wwtEditor.push_back(WwtEditorRecord{w, place->x, place->y, place->width, place->height});
  return w;
}
void WwtExchange(HWND w, ViewPlacement* place, bool fromView) {
  WwtEditorRecord* r = WwtRecordOf(w);
  if (!r) return;
  if (fromView) {
    place->x = r->x, place->y = r->y, place->width = r->width, place->height = r->height;
  } else {
    r->x = place->x, r->y = place->y, r->width = place->width, r->height = place->height;
  }
}
// The user moves the window; the editor's frame notes the new rectangle in its record.
void WwtUserMoves(HWND w, int x, int y, int cx, int cy) {
  MoveWindow(w, x, y, cx, cy, TRUE);
  pf::uidriver::Pump();
  WwtEditorRecord* r = WwtRecordOf(w);
  r->x = static_cast<int16_t>(x), r->y = static_cast<int16_t>(y);
  r->width = static_cast<int16_t>(cx), r->height = static_cast<int16_t>(cy);
}

TEST_F(WorkspaceWindows, APlugInViewsPlaceIsKeptWhereTheUserPutIt) {
  g_wwtEditor.clear();
  WorkspaceViews::SetPlugInViewMaker(WwtMakePlugIn);
  WorkspaceViews::SetHostedPlaceExchange(WwtExchange);
  HWND view = Workspace::OpenWindow(20, nullptr);
  ASSERT_NE(view, nullptr);
  pf::uidriver::Pump();
  // The cascade place the workspace gave the new window is the editor's too.
  const Workspace::EntryPlacement given = Workspace::Entry(1, 20, 0)->place;
  ASSERT_NE(given.x, Workspace::kNoCoord);
  EXPECT_EQ(WwtRecordOf(view)->x, given.x);
  EXPECT_EQ(WwtRecordOf(view)->y, given.y);
  EXPECT_EQ(WwtRecordOf(view)->width, given.width);

  WwtUserMoves(view, 310, 220, 420, 260);
  Workspace::StoreWindows();
  auto expectAt = [](const Workspace::EntryPlacement& p, int x, int y, int cx, int cy) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.width, cx);
    EXPECT_EQ(p.height, cy);
  };
  expectAt(Workspace::Entry(1, 20, 0)->place, 310, 220, 420, 260);
  EXPECT_EQ(Workspace::Entry(1, 20, 0)->place.invisible, 0);

  // A second set places it elsewhere; each set keeps its own place across switches, and the
  // editor's record follows the set shown.
  ASSERT_TRUE(Workspace::Add("Other", true));
  ASSERT_TRUE(Workspace::Switch(2, true));
  EXPECT_TRUE(IsWindowVisible(view));
  WwtUserMoves(view, 40, 300, 200, 150);
  ASSERT_TRUE(Workspace::Switch(1, false));
  pf::uidriver::Pump();
  const RECT r = WwtRect(view);
  EXPECT_EQ(r.left, 310);
  EXPECT_EQ(r.top, 220);
  EXPECT_EQ(WwtRecordOf(view)->x, 310);
  EXPECT_EQ(WwtRecordOf(view)->height, 260);
  expectAt(Workspace::Entry(2, 20, 0)->place, 40, 300, 200, 150);

  // At exit the sets are written; at the next start the window is made and shown there.
  WwtUserMoves(view, 330, 240, 400, 250);
  Workspace::StoreWindows();
  CfgBytes::Writer out;
  Workspace::Write(out);
  DestroyWindow(view);
  WorkspaceViews::Forget(view);
  g_wwtEditor.clear();
  Workspace::Reset();
  CfgBytes::Reader in(out.Data().data(), out.Data().size());
  ASSERT_TRUE(Workspace::Read(in, 1));
  expectAt(Workspace::Entry(1, 20, 0)->place, 330, 240, 400, 250);
  expectAt(Workspace::Entry(2, 20, 0)->place, 40, 300, 200, 150);
  Workspace::RestoreAll();
  pf::uidriver::Pump();
  HWND again = WorkspaceViews::WindowOfKind(20, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(IsWindowVisible(again));
  const RECT back = WwtRect(again);
  EXPECT_EQ(back.left, 330);
  EXPECT_EQ(back.top, 240);
  EXPECT_EQ(back.right - back.left, 400);
  EXPECT_EQ(back.bottom - back.top, 250);

  WorkspaceViews::SetHostedPlaceExchange(nullptr);
  WorkspaceViews::SetPlugInViewMaker(nullptr);
}

}  // namespace
