// Drag and drop between the debugger views: which pairs are accepted and which command a drop
// runs, the drop target found under the mouse, drags by real mouse input from one view onto
// another with the cursors they show, and the assembly view's margin drag.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "childwin.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "cmdbox.h"
#include "dragdrop.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "viewkinds.h"
#include "viewpaint.h"
#include "wnclass.h"
#include "workspace_views.h"

namespace {

using namespace atrium;

// ---- The pairs ----

struct DdPairCase {
  int source, target;
  DragDrop::Modes modes;
  int expect;  // the command code; kAcceptedNoCode, or kRefused
};
constexpr int kRefused = -2, kAcceptedNoCode = -1;

DragDrop::Modes Debugging() {
  DragDrop::Modes m;
  m.debugMode = true;
  return m;
}
DragDrop::Modes NotDebugging() { return DragDrop::Modes{}; }
DragDrop::Modes JavaProject() {
  DragDrop::Modes m = Debugging();
  m.javaProjectOpen = true;
  return m;
}
DragDrop::Modes SpyCapturing(int runState) {
  DragDrop::Modes m = Debugging();
  m.spyCapturing = true;
  m.runState = runState;
  return m;
}

TEST(DropPairs, SourceAndTargetKindsGiveTheCommandOrARefusal) {
  const DdPairCase cases[] = {
      // data onto graphic data draws it, only while debugging; the inspector has no such rule
      {5, 24, Debugging(), 63},
      {5, 24, NotDebugging(), kRefused},
      {19, 24, NotDebugging(), 63},
      {5, 7, NotDebugging(), kRefused},
      {5, 14, NotDebugging(), kRefused},
      {5, 15, Debugging(), 67},
      {5, 11, Debugging(), 198},
      {5, 12, Debugging(), 198},
      {5, 19, Debugging(), 79},
      {5, 6, Debugging(), 66},
      // modules
      {3, 6, NotDebugging(), 101},
      {3, 5, Debugging(), 102},
      {3, 7, NotDebugging(), kRefused},
      {3, 7, Debugging(), 107},
      {3, 8, Debugging(), 105},
      {3, 10, Debugging(), 103},
      {3, 3, Debugging(), kAcceptedNoCode},  // another module view: the selected file opens
      {3, 14, Debugging(), kRefused},
      // a Java project cannot serve these
      {3, 5, JavaProject(), kRefused},
      {5, 6, JavaProject(), kRefused},
      {5, 14, JavaProject(), kRefused},
      {5, 24, JavaProject(), 63},
      // the spy, refused only while it captures a running program
      {17, 6, SpyCapturing(2), kRefused},
      {17, 14, SpyCapturing(3), kRefused},
      {17, 6, SpyCapturing(1), 216},
      {17, 7, Debugging(), 217},
      {17, 14, Debugging(), 223},
      // procedures and memory need a debugged program for some targets
      {10, 5, NotDebugging(), kRefused},
      {10, 14, NotDebugging(), kRefused},
      {10, 6, NotDebugging(), 185},
      {10, 5, Debugging(), 186},
      {10, 8, Debugging(), 188},
      {7, 15, NotDebugging(), kRefused},
      {7, 15, Debugging(), 137},
      {15, 7, NotDebugging(), kRefused},
      {15, 7, Debugging(), 172},
      // the other kinds
      {4, 5, Debugging(), 88},
      {4, 10, Debugging(), 89},
      {6, 14, NotDebugging(), 46},
      {6, 8, Debugging(), 51},
      {8, 14, Debugging(), 122},
      {9, 8, Debugging(), 233},
      {9, 7, Debugging(), 232},
      {9, 5, Debugging(), kRefused},
      {12, 6, Debugging(), 201},
      {12, 11, Debugging(), kAcceptedNoCode},
      {14, 8, Debugging(), 163},
      {18, 4, Debugging(), 148},
      {18, 5, Debugging(), 147},
      {19, 19, Debugging(), kAcceptedNoCode},
      // a kind onto its own kind is accepted and does nothing; kinds without a set take only their own
      {14, 14, Debugging(), kAcceptedNoCode},
      {11, 11, Debugging(), kAcceptedNoCode},
      {11, 6, Debugging(), kRefused},
      {2, 6, Debugging(), kRefused},
      {5, 0, Debugging(), kRefused},
  };
  for (const DdPairCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " onto " << c.target << " debug=" << c.modes.debugMode
                                    << " java=" << c.modes.javaProjectOpen << " spy=" << c.modes.spyCapturing);
    const bool accepted = DragDrop::Accepts(c.source, c.target, c.modes);
    if (c.expect == kRefused) {
      EXPECT_FALSE(accepted);
      continue;
    }
    EXPECT_TRUE(accepted);
    EXPECT_EQ(DragDrop::DropCode(c.source, c.target), c.expect == kAcceptedNoCode ? -1 : c.expect);
  }
}

TEST(DropPairs, EveryDragCursorIsAResourceOfTheProgram) {
  for (int kind = 0; kind <= 24; ++kind) {
    const char* name = DragDrop::CursorName(kind);
    const bool none = kind == 0 || (kind >= 20 && kind <= 23);
    SCOPED_TRACE(kind);
    EXPECT_EQ(name == nullptr, none);
    if (!name) continue;
    HANDLE c = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR);
    EXPECT_NE(c, nullptr) << name;
    if (c) DestroyCursor(static_cast<HCURSOR>(c));
  }
  EXPECT_STREQ(DragDrop::CursorName(3), "CMOD");
  EXPECT_STREQ(DragDrop::CursorName(24), "CGRA");
  for (const char* name : {"NOCUR", "CDBP", "CDEP", "CDVP"}) {
    HANDLE c = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR);
    EXPECT_NE(c, nullptr) << name;
    if (c) DestroyCursor(static_cast<HCURSOR>(c));
  }
}

// ---- Drags through the window system ----

// What the neighbours were asked.
struct DdPeerLog {
  std::vector<std::string> opened;
  std::vector<RECT> openedAt;
  std::vector<HWND> ownerAsked;
  std::string selected = "C:\\work\\hello.cpp";
  HWND plugInOwner = nullptr;
};
DdPeerLog g_dtLog;

bool DtOpen(char* path, const RECT& at) {
  g_dtLog.opened.push_back(path);
  g_dtLog.openedAt.push_back(at);
  return false;
}
BOOL DtSelected(char* path) {
  lstrcpynA(path, g_dtLog.selected.c_str(), 256);
  return !g_dtLog.selected.empty();
}
HWND DtOwner(HWND w) {
  g_dtLog.ownerAsked.push_back(w);
  return g_dtLog.plugInOwner;
}

LRESULT CALLBACK DtMainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
HWND DtWindow(const char* cls, HWND parent, int x, int y, int w, int h);

// A view kind whose procedure is not built here (module, source, memory ...): its mouse goes to
// the drag as every kind procedure's does.
LRESULT CALLBACK DtKindProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  if (DragDrop::KindMouse(h, m, w, l, &r)) return r;
  return WnClass::WndProc(h, m, w, l);
}

class DragDropWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DtMainProc;
    wc.lpszClassName = "Peerline Drag Test Main";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, wc.lpszClassName, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 40, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(WnClass::RegisterChildClass(GetModuleHandleA(nullptr)));
    WnClass::Init();
    WnClass::SetMainWindow(main);
    ChildWin::Init(main, nullptr);
    ViewFlags& f = WnClass::Flags();
    f = ViewFlags{};
    f.programLoaded = f.commandMode = f.debugMode = true;
    ViewCmdTable::Clear();
    g_dtLog = DdPeerLog{};
    DragDrop::Peers p = DragDrop::DefaultPeers();
    p.openFileAt = DtOpen;
    p.firstSelectedFile = DtSelected;
    p.ownedPlugInWindow = DtOwner;
    DragDrop::SetPeers(p);
    DragDrop::Init();
    AsmMargin::Init();
  }
  void TearDown() override {
    for (HWND w : made) DestroyWindow(w);
    DestroyWindow(main);
    pf::uidriver::Pump();
    WnClass::Flags() = ViewFlags{};
    DragDrop::SetPeers(DragDrop::DefaultPeers());
    AsmMargin::SetLineProcs(AsmMargin::LineProcs{[] { return false; }, [] { return false; }, [] {}, [] {}, [] {},
                                                 [] {}});
  }
  ViewPlacement& NextPlace() {
    placements.emplace_back();
    ViewPlacement& p = placements.back();
    p.x = static_cast<int16_t>(10 + 250 * (made.size() % 4));
    p.y = static_cast<int16_t>(60 + 250 * (made.size() / 4));
    p.width = 240;
    p.height = 220;
    return p;
  }
  // A view of one of the six list kinds, shown.
  HWND List(int kind) { return Shown(ListViews::Create(kind, &NextPlace())); }
  // A view of another kind with the drag's mouse handling of every kind procedure.
  HWND Other(int kind, const char* title) {
    return Shown(WnClass::CreateViewWindow(kind, title, title, &NextPlace(), DtKindProc));
  }
  HWND Shown(HWND w) {
    made.push_back(w);
    ShowWindow(w, SW_SHOWNORMAL);
    pf::uidriver::Pump();
    return w;
  }
  // Presses in `from`, moves over `to` and answers the cursor shown there (the release follows).
  HCURSOR PressAndMove(HWND from, HWND to, UINT mods = pf::uidriver::kNone, POINT at = {120, 110}) {
    // Each press at another place: two presses at one place would make a double click.
    const int x = 30 + 12 * (presses++ % 12);
    pf::uidriver::MouseDown(pf::uidriver::ClientPoint(from, x, 80), pf::uidriver::kLeft, mods);
    pf::uidriver::Pump();
    pf::uidriver::MouseMove(pf::uidriver::ClientPoint(from, x + 10, 90));
    pf::uidriver::MouseMove(to ? pf::uidriver::ClientPoint(to, at.x, at.y) : at);
    pf::uidriver::Pump();
    return GetCursor();
  }
  void Release(HWND over, POINT at = {120, 110}) {
    pf::uidriver::MouseUp(over ? pf::uidriver::ClientPoint(over, at.x, at.y) : at);
    pf::uidriver::Pump();
  }
  HWND main = nullptr;
  std::vector<HWND> made;
  std::deque<ViewPlacement> placements;
  int presses = 0;
};

TEST_F(DragDropWindows, DataOntoGraphicDataRunsItsCommandAndOutsideDebuggingShowsNoDrop) {
  HWND data = List(kKindData);
  HWND graph = Other(kKindGraphic, "Graphic Data");
  HWND watch = List(kKindWatch);
  HCURSOR before = GetCursor();

  HCURSOR shown = PressAndMove(data, graph);
  EXPECT_TRUE(DragDrop::Dragging());
  EXPECT_EQ(GetCapture(), data);
  ASSERT_NE(DragDrop::DragCursor(), nullptr);
  EXPECT_NE(DragDrop::DragCursor(), LoadCursorA(nullptr, IDC_ARROW));  // "CDAT" was found
  EXPECT_EQ(shown, DragDrop::DragCursor());
  EXPECT_EQ(DragDrop::TargetWindow(), graph);
  EXPECT_EQ(DragDrop::TargetKind(), kKindGraphic);
  // On the way the cursor follows each place: the watch view takes data as well.
  pf::uidriver::MouseMove(pf::uidriver::ClientPoint(watch, 100, 100));
  pf::uidriver::Pump();
  EXPECT_EQ(DragDrop::TargetKind(), kKindWatch);
  pf::uidriver::MouseMove(pf::uidriver::ClientPoint(graph, 100, 100));
  pf::uidriver::Pump();
  Release(graph);
  EXPECT_FALSE(DragDrop::Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{63});
  EXPECT_EQ(ViewMgr::FlushCount(), 1);
  EXPECT_EQ(ViewKinds::CurrentView(), ViewKinds::GetViewRec(graph));
  EXPECT_EQ(GetCursor(), before);

  // Outside debugging the same drop is refused: "NOCUR" over the view, and nothing runs.
  ViewCmdTable::Clear();
  WnClass::Flags().debugMode = false;
  shown = PressAndMove(data, graph);
  ASSERT_NE(DragDrop::NoDropCursor(), nullptr);
  EXPECT_EQ(shown, DragDrop::NoDropCursor());
  EXPECT_EQ(DragDrop::TargetKind(), 0);
  Release(graph);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  EXPECT_EQ(ViewMgr::FlushCount(), 0);
  EXPECT_EQ(GetCursor(), before);
}

bool g_dtSpyCapturing = false;
int g_dtRunState = 0;

// The kinds' own procedures start the drags: the memory view's, and the procedure, register, spy
// and thread views' (the list kinds' procedure) dropped onto their targets.
TEST_F(DragDropWindows, TheOtherKindsOwnProceduresStartTheirDrags) {
  struct Case {
    int source, target;
    bool debugging;
    int expect;  // the command code; 0 when nothing runs
  };
  const Case cases[] = {
      {kKindMemory, kKindWatch, true, 137},   {kKindMemory, kKindWatch, false, 0},
      {kKindMemory, kKindData, true, 0},      {kKindRegister, kKindAssembly, true, 233},
      {kKindRegister, kKindMemory, true, 232}, {kKindProcedure, kKindSource, false, 185},
      {kKindProcedure, kKindAssembly, true, 188}, {kKindSpy, kKindBreakpoint, true, 223},
      {kKindThread, kKindCall, true, 148},    {kKindThread, kKindData, true, 147},
  };
  auto make = [&](int kind) -> HWND {
    switch (kind) {
      case kKindMemory: return Shown(MemWin::Create(&NextPlace()));
      case kKindSource: return Other(kKindSource, "Source");
      default: return List(kind);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " onto " << c.target << (c.debugging ? " debugging" : ""));
    // The thread view lists the program's threads (without them it shows "No threads", from
    // which no drag starts): a program stands with one thread.
    const bool threads = c.source == kKindThread;
    if (threads) {
      dbg::ProgramLoaded = true;
      Threads::Clear();
      RegSetRec regs;
      regs.threadKey = 0x1234;
      const uint32_t info[2] = {0, 0};
      Threads::AddThread(&regs, info, nullptr);
    }
    HWND from = make(c.source);
    HWND to = make(c.target);
    WnClass::Flags().debugMode = c.debugging;
    ViewCmdTable::Clear();
    PressAndMove(from, to);
    EXPECT_TRUE(DragDrop::Dragging());
    Release(to);
    EXPECT_FALSE(DragDrop::Dragging());
    EXPECT_EQ(ViewCmdTable::Journal(), c.expect ? std::vector<int>{c.expect} : std::vector<int>{});
    if (threads) {
      Threads::Clear();
      dbg::ProgramLoaded = false;
    }
    for (HWND w : {from, to}) {
      DestroyWindow(w);
      made.erase(std::find(made.begin(), made.end(), w));
    }
    pf::uidriver::Pump();
  }
}

TEST_F(DragDropWindows, TheSpyWhileCapturingARunningProgramAndAJavaProjectRefuseTheirPairs) {
  DragDrop::Peers peers = DragDrop::DefaultPeers();
  peers.spyCapturing = [] { return g_dtSpyCapturing; };
  peers.runState = [] { return g_dtRunState; };
  DragDrop::SetPeers(peers);
  HWND spy = Other(kKindSpy, "Spy");
  HWND source = Other(kKindSource, "Source");
  HWND data = List(kKindData);
  struct Case {
    bool capturing;
    int runState;
    bool refused;
  };
  for (const Case& c : {Case{true, 2, true}, Case{true, 3, true}, Case{true, 1, false}, Case{false, 3, false}}) {
    SCOPED_TRACE(testing::Message() << "capturing=" << c.capturing << " run state " << c.runState);
    g_dtSpyCapturing = c.capturing;
    g_dtRunState = c.runState;
    ViewCmdTable::Clear();
    HCURSOR shown = PressAndMove(spy, source);
    EXPECT_EQ(shown, c.refused ? DragDrop::NoDropCursor() : DragDrop::DragCursor());
    Release(source);
    EXPECT_EQ(ViewCmdTable::Journal(), c.refused ? std::vector<int>{} : std::vector<int>{216});
  }
  // Data onto the source view, refused while a Java project is open.
  ViewCmdTable::Clear();
  WnClass::Flags().projectOpen = true;
  WnClass::Flags().javaProject = true;
  HCURSOR shown = PressAndMove(data, source);
  EXPECT_EQ(shown, DragDrop::NoDropCursor());
  Release(source);
  WnClass::Flags().javaProject = false;
  PressAndMove(data, source);
  Release(source);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{66});
}

TEST_F(DragDropWindows, NoDragStartsInTheHeaderOrWhileTheProgramIsNotReady) {
  HWND data = List(kKindData);
  HWND graph = Other(kKindGraphic, "Graphic Data");
  // A press within 12 pixels below the title strip (y 24 and above, the view's menu strip) starts none.
  DragDrop::Begin(data, 24);
  EXPECT_FALSE(DragDrop::Dragging());
  DragDrop::Begin(data, 25);
  EXPECT_TRUE(DragDrop::Dragging());
  EXPECT_EQ(GetCapture(), data);
  DragDrop::End();
  EXPECT_EQ(GetCapture(), nullptr);
  // A click without a move is no drop.
  EXPECT_FALSE(DragDrop::Dragging());
  EXPECT_TRUE(ViewCmdTable::Journal().empty());

  WnClass::Flags().commandMode = false;
  PressAndMove(data, graph);
  EXPECT_FALSE(DragDrop::Dragging());
  Release(graph);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
}

TEST_F(DragDropWindows, AModuleOpensTheSelectedFileElsewhereAndNothingOnItsOwnView) {
  HWND modules = Other(kKindModule, "Module");
  HWND source = Other(kKindSource, "Source");
  HWND breakpoints = List(kKindBreakpoint);

  // Released over the view it came from: nothing.
  PressAndMove(modules, modules);
  EXPECT_EQ(DragDrop::TargetKind(), kKindModule);
  Release(modules);
  EXPECT_TRUE(g_dtLog.opened.empty());
  EXPECT_TRUE(ViewCmdTable::Journal().empty());

  // Onto the source view: its command.
  PressAndMove(modules, source);
  Release(source);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{101});
  ViewCmdTable::Clear();

  // Onto a view that takes no module: refused, the cursor only.
  HCURSOR shown = PressAndMove(modules, breakpoints);
  EXPECT_EQ(shown, DragDrop::NoDropCursor());
  Release(breakpoints);
  EXPECT_TRUE(g_dtLog.opened.empty());
  EXPECT_TRUE(ViewCmdTable::Journal().empty());

  // Onto no window at all: the drag cursor stays and the project's selected file opens there.
  const POINT nowhere{1010, 700};
  shown = PressAndMove(modules, nullptr, pf::uidriver::kNone, nowhere);
  EXPECT_EQ(shown, DragDrop::DragCursor());
  EXPECT_EQ(DragDrop::TargetWindow(), nullptr);
  Release(nullptr, nowhere);
  ASSERT_EQ(g_dtLog.opened.size(), 1u);
  EXPECT_EQ(g_dtLog.opened[0], "C:\\work\\hello.cpp");
  EXPECT_EQ(g_dtLog.openedAt[0].left, nowhere.x);
  EXPECT_EQ(g_dtLog.openedAt[0].top, nowhere.y);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());

  // Nothing selected in the project window: nothing opens.
  g_dtLog.selected.clear();
  PressAndMove(modules, nullptr, pf::uidriver::kNone, nowhere);
  Release(nullptr, nowhere);
  EXPECT_EQ(g_dtLog.opened.size(), 1u);
}

TEST_F(DragDropWindows, AnInspectorTargetIsShownOnlyAfterItsCommand) {
  HWND data = List(kKindData);
  HWND inspector = List(kKindInspector);
  HWND graph = Other(kKindGraphic, "Graphic Data");
  // The drop shows the target at its place and makes it current before the command runs.
  static HWND s_target;
  static bool s_visibleDuring;
  static bool s_dropFlagDuring;
  s_target = inspector;
  ViewCmdTable::Install(79, [] {
    s_visibleDuring = IsWindowVisible(s_target) != 0;
    s_dropFlagDuring = DragDrop::DropInProgress();
  });
  ShowWindow(inspector, SW_HIDE);
  pf::uidriver::Pump();
  // Hidden, the inspector is no target under the mouse; the drop goes to what lies there.
  PressAndMove(data, graph);
  Release(graph);
  ShowWindow(inspector, SW_SHOWNORMAL);
  pf::uidriver::Pump();
  ViewCmdTable::Clear();
  PressAndMove(data, inspector);
  Release(inspector);
  ViewCmdTable::Install(79, nullptr);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{79});
  EXPECT_TRUE(s_visibleDuring);
  EXPECT_TRUE(s_dropFlagDuring);
  EXPECT_FALSE(DragDrop::DropInProgress());
}

// ---- Drags the project window and the editor's plug-in views start ----

struct DtPlugInLog {
  HWND accepts = nullptr;  // the target the bridge takes drops on
  bool acceptsAtPos = false;
  std::vector<std::pair<HWND, HWND>> commands;
  std::vector<std::pair<HWND, int>> plugInDrops;
};
DtPlugInLog g_dtPlugIn;

BOOL DtCheck(HWND, HWND target) { return target && target == g_dtPlugIn.accepts; }
BOOL DtCheckAt(HWND, int, int) { return g_dtPlugIn.acceptsAtPos; }
void DtCommand(HWND source, HWND target) { g_dtPlugIn.commands.emplace_back(source, target); }
void DtPlugInDrop(HWND target, int kind, const char* text) {
  EXPECT_STREQ(text, "");
  g_dtPlugIn.plugInDrops.emplace_back(target, kind);
}

// A point of `over` in the client coordinates of `window`.
POINT DtIn(HWND window, HWND over, int x, int y) {
  POINT p = pf::uidriver::ClientPoint(over, x, y);
  ScreenToClient(window, &p);
  return p;
}

TEST_F(DragDropWindows, AFileDraggedFromTheProjectWindowIsAModule) {
  HWND source = Other(kKindSource, "Source");
  HWND project = DtWindow("Peerline Drag Test Project View", nullptr, 20, 560, 200, 150);
  HWND inner = DtWindow("Peerline Drag Test Pane", project, 0, 0, 200, 150);
  HWND frame = DtWindow("Peerline Drag Test Pane", inner, 0, 0, 200, 150);
  HWND files = DtWindow("Peerline File Listbox Class", frame, 10, 10, 100, 100);
  made.push_back(project);
  pf::uidriver::Pump();

  DragDrop::BeginFromProject(project, files, 20, 0);  // y must lie below the list's top
  EXPECT_FALSE(DragDrop::Dragging());
  DragDrop::BeginFromProject(project, files, 20, 30);
  ASSERT_TRUE(DragDrop::Dragging());
  EXPECT_EQ(GetCapture(), files);
  POINT p = DtIn(files, source, 100, 100);
  DragDrop::Track(p.x, p.y);
  EXPECT_EQ(DragDrop::TargetKind(), kKindSource);
  DragDrop::End();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{101});

  // Back onto the project window: its own view, nothing opens.
  ViewCmdTable::Clear();
  DragDrop::BeginFromProject(project, files, 20, 30);
  DragDrop::Track(40, 40);
  EXPECT_EQ(DragDrop::TargetWindow(), project);
  DragDrop::End();
  EXPECT_TRUE(g_dtLog.opened.empty());
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
}

TEST_F(DragDropWindows, PlugInDropsGoToTheBridge) {
  g_dtPlugIn = DtPlugInLog{};
  DragDrop::Peers peers = DragDrop::DefaultPeers();
  peers.checkPlugInDrop = DtCheck;
  peers.checkPlugInDropAtPos = DtCheckAt;
  peers.performDropCommand = DtCommand;
  peers.performPlugInDrop = DtPlugInDrop;
  DragDrop::SetPeers(peers);
  HWND editorView = Other(20, "Class Editor");
  HWND data = List(kKindData);
  HWND watch = List(kKindWatch);
  HWND outside = DtWindow("Peerline Drag Test Pane", nullptr, 20, 560, 200, 150);
  made.push_back(outside);
  pf::uidriver::Pump();

  // A plug-in view's drag: its own cursor, and the bridge carries out the drop it accepts.
  HCURSOR own = static_cast<HCURSOR>(LoadImageA(GetModuleHandleA(nullptr), "CCLN", IMAGE_CURSOR, 0, 0, 0));
  ASSERT_NE(own, nullptr);
  g_dtPlugIn.accepts = data;
  DragDrop::BeginWithCursor(editorView, own);
  ASSERT_TRUE(DragDrop::Dragging());
  POINT p = DtIn(editorView, watch, 100, 100);
  DragDrop::Track(p.x, p.y);
  EXPECT_EQ(GetCursor(), DragDrop::NoDropCursor());
  p = DtIn(editorView, data, 100, 100);
  DragDrop::Track(p.x, p.y);
  EXPECT_EQ(GetCursor(), own);
  DragDrop::End();
  ASSERT_EQ(g_dtPlugIn.commands.size(), 1u);
  EXPECT_EQ(g_dtPlugIn.commands[0], std::make_pair(editorView, data));
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  EXPECT_EQ(ViewMgr::FlushCount(), 1);
  EXPECT_EQ(ViewKinds::CurrentView(), ViewKinds::GetViewRec(data));
  // The plug-in's cursor is its own: the drag leaves it alive.
  HDC dc = GetDC(data);
  EXPECT_TRUE(DrawIconEx(dc, 0, 0, own, 0, 0, 0, nullptr, DI_NORMAL));
  ReleaseDC(data, dc);
  DestroyCursor(own);

  // A view's item over a window the bridge takes drops at.
  g_dtPlugIn.acceptsAtPos = true;
  HCURSOR shown = PressAndMove(data, outside);
  EXPECT_EQ(shown, DragDrop::DragCursor());
  Release(outside);
  ASSERT_EQ(g_dtPlugIn.plugInDrops.size(), 1u);
  EXPECT_EQ(g_dtPlugIn.plugInDrops[0].second, kKindData);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  // ... and moved on onto a view that takes it, the view's command runs instead.
  PressAndMove(data, outside);
  pf::uidriver::MouseMove(pf::uidriver::ClientPoint(watch, 90, 90));
  pf::uidriver::Pump();
  Release(watch, {90, 90});
  EXPECT_EQ(g_dtPlugIn.plugInDrops.size(), 1u);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{67});
}

// ---- The drop target ----

HWND DtWindow(const char* cls, HWND parent, int x, int y, int w, int h) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(GetModuleHandleA(nullptr), cls, &wc)) {
    wc.lpfnWndProc = DtMainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
  }
  const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
  return CreateWindowExA(0, cls, "", style, x, y, w, h, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST_F(DragDropWindows, TheTargetWalkJudgesTheWindowUnderTheMouseByClass) {
  HWND view = Other(kKindMemory, "Memory");
  HWND errors = Other(1, "Error");
  // The project window: its file list lies three levels down in the project view.
  HWND project = DtWindow("Peerline Drag Test Project View", nullptr, 20, 560, 200, 150);
  HWND inner = DtWindow("Peerline Drag Test Pane", project, 0, 0, 200, 150);
  HWND frame = DtWindow("Peerline Drag Test Pane", inner, 0, 0, 200, 150);
  HWND files = DtWindow("Peerline File Listbox Class", frame, 10, 10, 100, 100);
  // The class browser and its two panes; a hierarchy pane elsewhere is no target.
  HWND browser = DtWindow("Peerline Db Class Browser Window", nullptr, 240, 560, 200, 150);
  HWND hierarchy = DtWindow("Peerline Db Class Hierarchy Window", browser, 100, 0, 100, 150);
  HWND names = DtWindow("Peerline Db Class Names Window List Box", browser, 0, 0, 100, 150);
  HWND loose = DtWindow("Peerline Drag Test Pane", nullptr, 460, 560, 100, 150);
  HWND strayHierarchy = DtWindow("Peerline Db Class Hierarchy Window", loose, 0, 0, 100, 150);
  HWND errorList = DtWindow("Peerline IDE Error Window Class", nullptr, 580, 560, 100, 60);
  HWND plugIn = DtWindow("Peerline Plug-In Test View", nullptr, 580, 640, 100, 60);
  HWND other = DtWindow("Peerline Drag Test Pane", nullptr, 700, 560, 100, 60);
  HWND staticElsewhere = CreateWindowExA(0, "Static", "x", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, other, nullptr,
                                         nullptr, nullptr);
  for (HWND w : {project, browser, loose, errorList, plugIn, other}) made.push_back(w);
  pf::uidriver::Pump();

  struct Case {
    const char* what;
    HWND under, expect;
  };
  const Case cases[] = {
      {"a view window", view, view},
      {"the project's file list: the project view", files, project},
      {"the browser's hierarchy pane: the browser", hierarchy, browser},
      {"the browser's name list: the browser", names, browser},
      {"a hierarchy pane outside a browser", strayHierarchy, nullptr},
      {"the error list: the error view", errorList, errors},
      {"a plug-in window", plugIn, plugIn},
      {"a static control outside the command window", staticElsewhere, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT r;
    GetClientRect(c.under, &r);
    EXPECT_EQ(DragDrop::FindTarget(c.under, r.right / 2, r.bottom / 2), c.expect);
  }
  // Windows of other classes are asked of the bridge, which may name the plug-in window owning them.
  g_dtLog.ownerAsked.clear();
  g_dtLog.plugInOwner = plugIn;
  EXPECT_EQ(DragDrop::FindTarget(other, 80, 30), plugIn);
  EXPECT_EQ(g_dtLog.ownerAsked, std::vector<HWND>{other});
}

TEST_F(DragDropWindows, TheCommandWindowIsTheTargetOverItsFieldsAndPrompts) {
  ViewPlacement& place = NextPlace();
  HWND box = CmdBox::Create(&place);
  ASSERT_NE(box, nullptr);
  made.push_back(box);
  ShowWindow(box, SW_SHOWNORMAL);
  pf::uidriver::Pump();
  RECT r;
  GetClientRect(box, &r);
  int seen = 0;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT c;
    GetClientRect(child, &c);
    if (c.right < 2 || c.bottom < 2) continue;
    EXPECT_EQ(DragDrop::FindTarget(child, c.right / 2, c.bottom / 2), box);
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// ---- The assembly view's margin drag ----

std::vector<std::string> g_dtLines;
bool g_dtBreakpoint = false, g_dtExecution = false;

AsmMargin::LineProcs DtLineProcs() {
  return AsmMargin::LineProcs{
      [] { return g_dtBreakpoint; },
      [] { return g_dtExecution; },
      [] { g_dtLines.push_back("run to line"); },
      [] { g_dtLines.push_back("set execution point"); },
      [] { g_dtLines.push_back("clear breakpoint"); },
      [] { g_dtLines.push_back("set breakpoint"); },
  };
}

TEST_F(DragDropWindows, TheMarginDragMovesCopiesOrDeletesABreakpointAndMovesTheExecutionPoint) {
  HWND assembly = List(kKindAssembly);
  ViewRec* rec = ViewKinds::GetViewRec(assembly);
  ASSERT_NE(rec, nullptr);
  rec->textLeft = 6;
  rec->textWidth = 200;
  rec->textTop = 40;
  rec->textHeight = 150;
  AsmMargin::SetLineProcs(DtLineProcs());

  struct Case {
    const char* what;
    bool breakpoint, execution, control;
    int pressX;  // 7: the first character cell; 6 + one character and a half: the second
    POINT drop;
    AsmMargin::State state;
    const char* cursor;
    std::vector<std::string> calls;
  };
  const int w = ViewPaint::MetricsOf(assembly).charWidth;
  const int second = 6 + w + w / 2;
  const Case cases[] = {
      {"breakpoint moved", true, false, false, 7, {100, 120}, AsmMargin::kMoveBreakpoint, "CDBP",
       {"clear breakpoint", "set breakpoint"}},
      {"breakpoint dragged above the text: deleted", true, false, false, 7, {100, 30}, AsmMargin::kMoveBreakpoint,
       "CDBP", {"clear breakpoint"}},
      {"with Ctrl above the text: kept", true, false, true, 7, {100, 30}, AsmMargin::kCopyBreakpoint, "CDBP", {}},
      {"with Ctrl into the text: copied", true, false, true, 7, {100, 120}, AsmMargin::kCopyBreakpoint, "CDBP",
       {"set breakpoint"}},
      {"execution point: run to the line", false, true, false, second, {100, 120}, AsmMargin::kRunToLine, "CDEP",
       {"run to line"}},
      {"execution point with Ctrl: moved", false, true, true, 7, {100, 120}, AsmMargin::kSetExecution, "CDVP",
       {"set execution point"}},
      {"execution point dragged beside the text", false, true, false, 7, {230, 120}, AsmMargin::kRunToLine, "CDEP",
       {}},
  };
  int pressY = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pressY += 14;  // each press on another line: two presses at one place would make a double click
    g_dtLines.clear();
    g_dtBreakpoint = c.breakpoint;
    g_dtExecution = c.execution;
    ViewCmdTable::Clear();
    const UINT mods = c.control ? pf::uidriver::kCtrl : pf::uidriver::kNone;
    pf::uidriver::MouseDown(pf::uidriver::ClientPoint(assembly, c.pressX, pressY), pf::uidriver::kLeft, mods);
    pf::uidriver::Pump();
    EXPECT_TRUE(AsmMargin::Active());
    EXPECT_FALSE(DragDrop::Dragging());
    EXPECT_EQ(AsmMargin::CurrentState(), c.state);
    pf::uidriver::MouseMove(pf::uidriver::ClientPoint(assembly, c.drop.x, c.drop.y));
    pf::uidriver::Pump();
    ASSERT_NE(AsmMargin::Cursor(), nullptr);
    EXPECT_EQ(GetCursor(), AsmMargin::Cursor());
    pf::uidriver::MouseUp(pf::uidriver::ClientPoint(assembly, c.drop.x, c.drop.y), pf::uidriver::kLeft, mods);
    pf::uidriver::Pump();
    EXPECT_FALSE(AsmMargin::Active());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(g_dtLines, c.calls);
    EXPECT_TRUE(ViewCmdTable::Journal().empty());
  }

  // Away from a marker the press drags the line's item instead; the second cell takes only the
  // execution point.
  g_dtBreakpoint = true;
  g_dtExecution = false;
  pf::uidriver::MouseDown(pf::uidriver::ClientPoint(assembly, second, 180));
  pf::uidriver::Pump();
  EXPECT_FALSE(AsmMargin::Active());
  EXPECT_TRUE(DragDrop::Dragging());
  pf::uidriver::MouseUp(pf::uidriver::ClientPoint(assembly, second, 180));
  pf::uidriver::Pump();
  EXPECT_FALSE(DragDrop::Dragging());
}

TEST(AsmMarginHit, InsideAboveBelowAndBeside) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DtMainProc;
  wc.lpszClassName = "Peerline Drag Test Hit";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  ViewRec* rec = ViewKinds::CreateView(kKindAssembly, w);
  rec->textLeft = 10;
  rec->textWidth = 100;
  rec->textTop = 20;
  rec->textHeight = 50;
  struct Case {
    int x, y, expect;
  };
  const Case cases[] = {{50, 40, 0}, {11, 21, 0}, {109, 69, 0}, {10, 40, 3}, {110, 40, 3}, {50, 20, 3},
                        {50, 70, 3}, {50, 19, 1}, {500, 5, 1},  {50, 71, 2}, {0, 90, 2},  {200, 40, 3}};
  for (const Case& c : cases) EXPECT_EQ(AsmMargin::HitText(w, c.x, c.y), c.expect) << c.x << "," << c.y;
  ViewKinds::Forget(w);
  DestroyWindow(w);
}

// ---- A picture of a drag ----

TEST_F(DragDropWindows, SnapshotOfTheDragCursorsOverAView) {
  HWND data = List(kKindData);
  HWND graph = Other(kKindGraphic, "Graphic Data");
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  // The layer's snapshots leave the mouse cursor out: the cursor shown is drawn where it stands.
  auto picture = [&](const std::string& name) {
    HDC dc = GetDC(graph);
    EXPECT_TRUE(DrawIconEx(dc, 120, 110, GetCursor(), 0, 0, 0, nullptr, DI_NORMAL));
    ReleaseDC(graph, dc);
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(graph, shots + "/" + name));
  };
  PressAndMove(data, graph);
  picture("drag-data-onto-graphic.png");
  Release(graph);
  WnClass::Flags().debugMode = false;
  InvalidateRect(graph, nullptr, TRUE);
  pf::uidriver::Pump();
  PressAndMove(data, graph);
  picture("drag-refused-nocur.png");
  Release(graph);
}

}  // namespace
