// The view and frame services without windows: command-id to code tables with their conditions,
// menu-state rules, checksums, view text, scroll-bar choice and recentring, work area and centring,
// tile and cascade, caption texts, toolbox records, button layout and dock geometry.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>

#include "caption.h"
#include "childwin.h"
#include "classwin.h"
#include "menustate.h"
#include "scrolling.h"
#include "toolbox_layout.h"
#include "valuesum.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "viewtext.h"
#include "workarea.h"

namespace {

using namespace atrium;
using ViewCmds::Action;

// Calls the services directly with literal inputs and compares the answers with literal tables, so
// that a changed id, code or limit fails in a row that can be recognised. The menu tests build
// real Win32 menus and destroy them again. The address prompt and watch view tests steer the
// program through the ATRIUM_STANDIN environment variable and share the watchpoint list, the
// command journal and the message log, so they set or clear these first and remove the variable
// afterwards. Stopped gives the conditions of a loaded program waiting for commands in debugging
// mode; the routing cases start from it and switch single flags.
ViewCmds::Conditions Stopped(bool live = true) {
  ViewCmds::Conditions c;
  c.programLoaded = c.commandMode = c.debugMode = true;
  c.kindLive = live;
  return c;
}

// ---- Command tables ----

struct CodeRow {
  int kind;
  UINT id;
  // The first is the code expected when CodeFor is asked without Java browsing, the second with
  // it. Rows whose command does not depend on Java give the same number twice.
  int code, javaCode;
};

// Probes both ends of a range and the ids just outside them, which pins the bounds as inclusive.
// For the log view 19800 and 19803 must be accepted, 19799 and 19804 refused. A range that grows
// in the program needs its row changed here.
TEST(ViewCommandTables, EveryKindsCommandRangeAndTheKindsWithout) {
  struct Range {
    int kind;
    UINT low, high;
  };
  const Range ranges[] = {{kKindLog, 19800, 19803},       {kKindCall, 13000, 13102},
                          {kKindData, 12000, 12403},      {kKindSource, 11000, 11405},
                          {kKindMemory, 16000, 16305},    {kKindAssembly, 15000, 15302},
                          {kKindRegister, 18000, 18205},  {kKindProcedure, 19900, 19922},
                          {kKindClassBrowser, 18500, 18502}, {kKindHelp, 16500, 16506},
                          {kKindBreakpoint, 19000, 19109}, {kKindWatch, 19500, 19703},
                          {kKindTrace, 19850, 19859},     {kKindSpy, 15500, 15803},
                          {kKindThread, 17000, 17105},    {kKindInspector, 12500, 12854},
                          {kKindGraphic, 17500, 17901}};
  for (const Range& r : ranges) {
    EXPECT_TRUE(ViewCmds::InRange(r.kind, r.low)) << r.kind;
    EXPECT_TRUE(ViewCmds::InRange(r.kind, r.high)) << r.kind;
    EXPECT_FALSE(ViewCmds::InRange(r.kind, r.low - 1)) << r.kind;
    EXPECT_FALSE(ViewCmds::InRange(r.kind, r.high + 1)) << r.kind;
  }
  // The module, class information and plug-in views have no range: not even another kind's ids.
  for (int kind : {0, 1, 3, 11, 20, 21, 22, 23, 25})
    for (const Range& r : ranges) {
      // Nine kinds are tried against both ends of all seventeen ranges. This catches a lookup that
      // ignores the kind, or that falls back to some default range for a kind it does not know.
      EXPECT_FALSE(ViewCmds::InRange(kind, r.low)) << kind;
      EXPECT_FALSE(ViewCmds::InRange(kind, r.high)) << kind;
    }
  // The class browser's commands are also recognised by a function of their own. The two ids lie
  // inside its range and one past its end, so both checks have to agree on 18502 as the last id.
  EXPECT_TRUE(ClassWin::IsCommand(18501));
  EXPECT_FALSE(ClassWin::IsCommand(18503));
}

// Looks up each row twice, with and without Java browsing. The inspector's 12504 must give 58 and
// then 237, while its 12712 gives 86 both times, so the Java codes replace only some of the
// inspector's codes.
TEST(ViewCommandTables, EveryIdMapsToItsCode) {
  const CodeRow rows[] = {
      {kKindAssembly, 15001, 118, 118}, {kKindAssembly, 15201, 125, 125}, {kKindAssembly, 15102, 123, 123},
      {kKindBreakpoint, 19001, 162, 162}, {kKindBreakpoint, 19108, 171, 171}, {kKindCall, 13102, 94, 94},
      {kKindCall, 13005, 91, 91}, {kKindData, 12001, 55, 55}, {kKindData, 12403, 85, 85},
      {kKindData, 12213, 79, 79}, {kKindInspector, 12504, 58, 237}, {kKindInspector, 12505, 59, 238},
      {kKindInspector, 12506, 60, 239}, {kKindInspector, 12601, 67, 235}, {kKindInspector, 12603, 69, 236},
      {kKindInspector, 12712, 86, 86}, {kKindWatch, 19702, 177, 177}, {kKindWatch, 19501, 172, 172},
  };
  for (const CodeRow& r : rows) {
    EXPECT_EQ(ViewCmds::CodeFor(r.kind, r.id, false), r.code) << r.kind << "/" << r.id;
    EXPECT_EQ(ViewCmds::CodeFor(r.kind, r.id, true), r.javaCode) << r.kind << "/" << r.id;
    EXPECT_TRUE(ViewCmds::InRange(r.kind, r.id));
  }
  // An id of another kind is not in the table; the ranges include their bounds.
  EXPECT_EQ(ViewCmds::CodeFor(kKindCall, 12001, false), -1);
  // 12854 and 15302 are the last ids of their ranges and must be inside; 12855 and 19110 are one
  // too high.
  EXPECT_TRUE(ViewCmds::InRange(kKindInspector, 12854));
  EXPECT_FALSE(ViewCmds::InRange(kKindInspector, 12855));
  EXPECT_TRUE(ViewCmds::InRange(kKindAssembly, 15302));
  EXPECT_FALSE(ViewCmds::InRange(kKindBreakpoint, 19110));
  // Double clicks.
  EXPECT_EQ(ViewCmds::DoubleClickCode(kKindAssembly, false), 0);
  EXPECT_EQ(ViewCmds::DoubleClickCode(kKindCall, false), 90);
  // The second argument selects Java browsing here as well: 237 is the code that the inspector's
  // command 12504 has in the table above when Java is browsed.
  EXPECT_EQ(ViewCmds::DoubleClickCode(kKindInspector, true), 237);
  EXPECT_EQ(ViewCmds::RightDoubleClickCode(kKindData, false), 59);
  // The answer -1 means that there is no code. It must be kept apart from 0, which is what the
  // assembly view's double click is expected to give.
  EXPECT_EQ(ViewCmds::RightDoubleClickCode(kKindWatch, false), -1);
}

struct RouteCase {
  const char* what;
  int kind;
  UINT id;
  ViewCmds::Conditions c;
  Action action;
  // The code expected for the action. A negative number switches the comparison off, so such a row
  // checks the action alone.
  int code;
};

// Sends commands through Route under several program states. The action says whether the command
// runs, is swallowed, is passed on or goes to the main window, and the code says what runs. Many
// ids appear under two or more conditions, so that a row differs from its neighbour in just the
// flag that matters.
TEST(ViewCommandTables, ConditionsDecideWhatRuns) {
  ViewCmds::Conditions running = Stopped();
  running.commandMode = false;
  ViewCmds::Conditions editing = Stopped();
  editing.debugMode = false;
  ViewCmds::Conditions notLive = Stopped(false);
  ViewCmds::Conditions java = Stopped();
  java.javaBrowse = true;
  // Copied from notLive, so it has both flags: no live view and Java browsing. With it the
  // inspector's 12601 still runs as 235, but 12504 is passed on, which shows that the two commands
  // have different needs.
  ViewCmds::Conditions javaNotLive = notLive;
  javaNotLive.javaBrowse = true;
  // Empty braces leave the conditions at their defaults, which the rows use for the state without
  // a program. The breakpoint commands show why that is not just another stopped state: 19101 runs
  // with no program and when stopped, but is passed on while the program runs, and 19107 is passed
  // on with no program.
  const RouteCase cases[] = {
      {"clear breakpoint while running", kKindBreakpoint, 19101, running, Action::PassOn, -1},
      {"clear breakpoint when stopped", kKindBreakpoint, 19101, Stopped(), Action::Run, 164},
      {"set breakpoint needs no live view", kKindBreakpoint, 19106, notLive, Action::Run, 169},
      {"clear breakpoint needs a live view", kKindBreakpoint, 19101, notLive, Action::PassOn, -1},
      {"clear breakpoint with no program: the source windows' list", kKindBreakpoint, 19101, {}, Action::Run, 164},
      {"clear all with no program: the source windows' list", kKindBreakpoint, 19102, {}, Action::Run, 165},
      {"enable with no program", kKindBreakpoint, 19107, {}, Action::PassOn, -1},
      {"data Next in editing mode", kKindData, 12303, editing, Action::Run, 82},
      {"data Modify in editing mode", kKindData, 12206, editing, Action::Swallow, -1},
      {"data browsing code outside debugging", kKindData, 12008, editing, Action::Run, 62},
      {"data find runs without a live view", kKindData, 12301, notLive, Action::Run, 80},
      {"data child needs a live view", kKindData, 12004, notLive, Action::PassOn, -1},
      {"data Modify while Java browsing", kKindData, 12206, java, Action::Swallow, -1},
      {"data New while Java browsing", kKindData, 12212, java, Action::Swallow, -1},
      {"data evaluate goes to the main window", kKindData, 400, Stopped(), Action::ToMainWindow, -1},
      {"data evaluate outside debugging", kKindData, 404, editing, Action::PassOn, -1},
      {"inspector child while Java browsing", kKindInspector, 12504, java, Action::Run, 237},
      {"inspector child", kKindInspector, 12504, Stopped(), Action::Run, 58},
      {"inspector needs a live view", kKindInspector, 12504, notLive, Action::PassOn, -1},
      {"Java Add Expression Watch needs no live view", kKindInspector, 12601, javaNotLive, Action::Run, 235},
      {"Java watch child needs a live view", kKindInspector, 12504, javaNotLive, Action::PassOn, -1},
      {"Set Watchpoint needs a live view", kKindInspector, 12601, notLive, Action::PassOn, -1},
      {"assembly needs debugging mode", kKindAssembly, 15103, editing, Action::PassOn, -1},
      {"assembly in debugging mode", kKindAssembly, 15103, Stopped(), Action::Run, 122},
      {"watch radio needs no live view", kKindWatch, 19702, notLive, Action::RadioThenRun, 177},
      {"watch clear needs a live view", kKindWatch, 19602, notLive, Action::PassOn, -1},
      {"id of no table", kKindCall, 999, Stopped(), Action::PassOn, -1},
      {"All Modules while not live", kKindProcedure, 19921, notLive, Action::Run, 197},
      {"Current Module needs a live view", kKindProcedure, 19920, notLive, Action::PassOn, -1},
      {"register outside debugging", kKindRegister, 18001, editing, Action::PassOn, -1},
      {"register in debugging", kKindRegister, 18205, Stopped(), Action::Run, 161},
      {"spy while running", kKindSpy, 15705, running, Action::Run, 222},
      {"log needs a live view", kKindLog, 19801, notLive, Action::PassOn, -1},
      {"thread freeze", kKindThread, 17101, Stopped(), Action::Run, 149},
  };
  for (const RouteCase& rc : cases) {
    ViewCmds::Outcome o = ViewCmds::Route(rc.kind, rc.id, rc.c);
    EXPECT_EQ(o.action, rc.action) << rc.what;
    // Actions that run nothing have no code to compare, so their rows carry -1 and stop at the
    // action.
    if (rc.code >= 0) {
      EXPECT_EQ(o.code, rc.code) << rc.what;
    }
  }
  EXPECT_EQ(ViewCmds::RouteDoubleClick(kKindAssembly, false, editing).action, Action::PassOn);
  // The second argument stands for the right button: the data view's answer is the same 59 that
  // RightDoubleClickCode gives for it above.
  EXPECT_EQ(ViewCmds::RouteDoubleClick(kKindData, true, Stopped()).code, 59);
  EXPECT_EQ(ViewCmds::RouteDoubleClick(kKindProcedure, false, Stopped()).code, 189);
  EXPECT_EQ(ViewCmds::RouteDoubleClick(kKindThread, false, Stopped()).code, 145);
  EXPECT_EQ(ViewCmds::RouteDoubleClick(kKindRegister, false, Stopped()).action, Action::PassOn);
}

// Takes the watch view's radio command from Route to Execute on a real menu. The mark starts on
// 19701 and must end on 19702 alone, the code 177 must be in the journal, and one flush must have
// followed.
TEST(ViewCommandTables, ExecuteRunsThenFlushesAndMovesTheRadioCheck) {
  HMENU menu = CreateMenu();
  for (UINT id = 19701; id <= 19703; ++id) AppendMenuA(menu, MF_STRING, id, "x");
  CheckMenuItem(menu, 19701, MF_BYCOMMAND | MF_CHECKED);
  // The journal is compared as a whole further down, so entries of earlier tests must be gone
  // before the command runs.
  ViewCmdTable::Clear();
  ViewCmds::Outcome o = ViewCmds::Route(kKindWatch, 19702, Stopped());
  EXPECT_TRUE(ViewCmds::Execute(o, 19702, menu, nullptr));
  EXPECT_EQ(GetMenuState(menu, 19701, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(menu, 19702, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 19703, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{177});
  // This is an absolute count, so it holds only when nothing has been flushed since the count was
  // last zero.
  EXPECT_EQ(ViewMgr::FlushCount(), 1);
  // A swallowed command runs nothing and is still taken; a passed-on one is not.
  EXPECT_TRUE(ViewCmds::Execute({Action::Swallow, -1}, 12206, nullptr, nullptr));
  EXPECT_FALSE(ViewCmds::Execute({Action::PassOn, -1}, 12206, nullptr, nullptr));
  // Neither of the two calls above may add to the journal, so it still holds just the entry of the
  // radio command.
  EXPECT_EQ(ViewCmdTable::Journal().size(), 1u);
  DestroyMenu(menu);
}

TEST(ViewCommandTables, EnablersFollowModeAndProject) {
  // Gives 1 for enabled, 0 for greyed and -1 when the enabler does not mention the id. The third
  // value keeps a missing item from passing as a greyed one. The first entry with the id decides.
  auto state = [](const ViewCmds::EnablerState& s, UINT id) {
    for (auto& [i, on] : s.items)
      if (i == id) return on ? 1 : 0;
    return -1;
  };
  ViewCmds::EnablerContext c;
  c.on = true;
  c.debugMode = true;
  c.projectOpen = true;
  c.javaProject = true;  // a Java project in the C and C++ edition restricts
  // The context has a Java project open without the Java edition. That greys 19002 while 19001 and
  // 19106 stay enabled, so the restriction concerns single items and not the view as a whole.
  auto bp = ViewCmds::Enabler(kKindBreakpoint, c);
  EXPECT_EQ(state(bp, 19001), 1);
  EXPECT_EQ(state(bp, 19002), 0);
  EXPECT_EQ(state(bp, 19106), 1);
  // The same context is used on with one field changed at a time; a new check has to take account
  // of the values left by the lines before it.
  c.on = false;
  bp = ViewCmds::Enabler(kKindBreakpoint, c);
  EXPECT_EQ(state(bp, 19101), 1);  // always
  EXPECT_EQ(state(bp, 19107), 0);
  c.on = true;
  auto data = ViewCmds::Enabler(kKindData, c);
  EXPECT_EQ(state(data, 12004), 1);  // shown
  EXPECT_EQ(state(data, 12210), 0);  // restricted
  // Stops the test when the number differs, because the next two lines index into the list. The
  // second member of an entry is the enabled state of that popup.
  ASSERT_EQ(data.popups.size(), 7u);
  EXPECT_TRUE(data.popups[1].second);
  EXPECT_FALSE(data.popups[0].second);
  // Only the mode changes here: the argument is still on and the Java project still open. Outside
  // debugging 12504 must stay enabled while 12712 and 12851 are greyed.
  c.debugMode = false;
  auto insp = ViewCmds::Enabler(kKindInspector, c);
  EXPECT_EQ(state(insp, 12504), 1);
  EXPECT_EQ(state(insp, 12712), 0);
  EXPECT_EQ(state(insp, 12851), 0);
}

// The enablers of the procedure, register, spy, log, thread and source views, by their argument
// E and the mode, a case per rule.
TEST(ViewCommandTables, EnablersOfTheListViews) {
  // The flags stand in the order in which the loop below copies them into the context, so a new
  // flag has to be added in three places: this list, the rows and the loop.
  struct Case {
    int kind;
    UINT id;
    bool on, debug, project, loaded, javaEdition, javaProject, spyUnavailable, remoteWait;
    int want;
  } cases[] = {
      {kKindProcedure, 19900, false, false, true, false, false, false, false, false, 1},  // a project is open
      {kKindProcedure, 19921, false, false, false, false, false, false, false, false, 0},
      {kKindProcedure, 19911, true, false, false, false, false, false, false, false, 0},  // needs debugging
      {kKindProcedure, 19911, false, true, false, false, false, false, false, false, 1},
      {kKindRegister, 18205, true, true, false, false, false, false, false, false, 1},
      {kKindRegister, 18001, true, false, false, false, false, false, false, false, 0},
      {kKindSpy, 15501, false, false, false, true, false, false, false, false, 1},
      {kKindSpy, 15501, true, true, false, true, false, false, true, false, 0},  // no spy for the program
      {kKindSpy, 15601, false, false, false, true, false, false, false, true, 0},  // remote wait
      {kKindSpy, 15802, false, false, false, true, false, false, false, false, 1},
      {kKindSpy, 15602, true, true, false, false, false, false, false, false, 1},
      {kKindSpy, 15602, true, true, false, false, false, false, false, true, 0},
      {kKindSpy, 15801, true, false, false, true, false, false, false, false, 0},
      {kKindLog, 19802, true, false, false, false, false, false, false, false, 1},
      {kKindLog, 19802, false, true, false, true, false, false, false, false, 0},
      {kKindThread, 17104, true, false, false, false, false, false, false, false, 1},
      {kKindThread, 17003, true, false, true, false, true, true, false, false, 0},  // a Java project, Java edition
      {kKindThread, 17003, true, false, true, false, false, true, false, false, 1},
      {kKindThread, 17101, true, true, true, true, true, true, false, false, 0},  // a Java program debugged
      {kKindThread, 17101, true, true, true, true, true, false, false, false, 1},
      {kKindThread, 17001, true, true, true, true, true, true, false, false, 1},
      {kKindSource, 11405, true, false, false, false, false, false, false, false, 1},
      {kKindSource, 11203, false, true, true, true, false, false, false, false, 0},
  };
  for (const Case& k : cases) {
    // A new context for each row, so that no flag is carried over from the row before.
    ViewCmds::EnablerContext c;
    c.on = k.on;
    c.debugMode = k.debug;
    c.projectOpen = k.project;
    c.programLoaded = k.loaded;
    c.javaEdition = k.javaEdition;
    c.javaProject = k.javaProject;
    c.spyUnavailable = k.spyUnavailable;
    c.remoteWait = k.remoteWait;
    // An id that the enabler does not list stays at -1, which matches neither 0 nor 1, so the row
    // fails. Without this a forgotten item would look like a greyed one.
    int got = -1;
    for (auto& [id, on] : ViewCmds::Enabler(k.kind, c).items)
      if (id == k.id) got = on ? 1 : 0;
    EXPECT_EQ(got, k.want) << "kind " << k.kind << " id " << k.id;
  }
}

// ---- Menu states ----

bool StateOf(const MenuState::StateList& s, UINT id) {
  // Searches the whole list, so when an id occurs more than once its last entry decides.
  bool on = false, found = false;
  for (auto& [i, v] : s)
    if (i == id) on = v, found = true;
  // An id that is not in the list is reported here and then returned as false. The report matters
  // to callers that expect false: they would otherwise pass for an item that the function never
  // sets.
  EXPECT_TRUE(found) << id;
  return on;
}

// Asks the state functions for single command ids under slightly different contexts. The checks
// mostly come in pairs, one context in which the item is offered and one in which it is greyed, so
// that a function returning the same state for everything cannot pass.
TEST(MenuStates, EditionsProjectsAndRunning) {
  MenuState::Context cpp;
  MenuState::Context java;
  java.cppEdition = false;
  java.javaEdition = true;
  EXPECT_TRUE(StateOf(MenuState::DebugCommands(cpp, false), 101));
  EXPECT_FALSE(StateOf(MenuState::DebugCommands(java, false), 101));
  EXPECT_TRUE(StateOf(MenuState::EditCommands(cpp), 101));
  EXPECT_FALSE(StateOf(MenuState::EditCommands(java), 101));
  // The open project is the only change, and it turns 101 from greyed to offered in the Java
  // edition's edit commands. The C and C++ edition offers it without a project.
  java.projectOpen = true;
  EXPECT_TRUE(StateOf(MenuState::EditCommands(java), 101));

  // The same function is asked with its second argument false and then true. That argument alone
  // turns 1650 on, while 316 is offered with false.
  EXPECT_FALSE(StateOf(MenuState::Running(cpp, false), 1650));
  EXPECT_TRUE(StateOf(MenuState::Running(cpp, true), 1650));
  EXPECT_TRUE(StateOf(MenuState::Running(cpp, false), 316));
  EXPECT_FALSE(StateOf(MenuState::Running(cpp, false), MenuState::kSysClose));
  EXPECT_FALSE(StateOf(MenuState::DebugCommands(cpp, true), 316));
  // The window target idle (T) greys 311 and 711 while running is over.
  MenuState::Context target = cpp;
  // The target context is a copy, so cpp stays unchanged and serves as the comparison: 311 must be
  // greyed with the flag and offered without it.
  target.windowTargetInUse = true;
  EXPECT_FALSE(StateOf(MenuState::Running(target, true), 311));
  EXPECT_TRUE(StateOf(MenuState::Running(cpp, true), 311));
  EXPECT_FALSE(StateOf(MenuState::DebugCommands(target, true), 711));
  target.targetState = 2;
  EXPECT_FALSE(StateOf(MenuState::DebugCommands(target, true), 310));
  // A Java project in the C and C++ edition.
  MenuState::Context jp = cpp;
  // The edition is still C and C++; only the project is Java. The project greys 310 in the running
  // states and turns on 304 in the edit commands, where 304 is greyed without a project.
  jp.projectOpen = jp.javaProject = true;
  EXPECT_FALSE(StateOf(MenuState::Running(jp, true), 310));
  EXPECT_TRUE(StateOf(MenuState::EditCommands(jp), 304));
  EXPECT_FALSE(StateOf(MenuState::EditCommands(cpp), 304));
  // Granularity after the edit commands.
  EXPECT_TRUE(StateOf(MenuState::EditCommands(cpp), 716));
  // The two ids must differ in a context with default granularity, so the edit commands grey one
  // choice of the group and not the group.
  EXPECT_FALSE(StateOf(MenuState::EditCommands(cpp), 714));
}

// Flip Screen (711) and Debug Application Startup (722) are native debugging's options: greyed in
// every mode while a Java project is open (in either edition), offered otherwise.
TEST(MenuStates, TheNativeRunOptionsAreGreyedForAJavaProject) {
  // Three contexts with a project open: a native one, a Java project in the C and C++ edition, and
  // the same project in the Java edition. Each is copied from the one before, so the last has both
  // the Java project and the changed edition.
  MenuState::Context cpp;
  cpp.projectOpen = true;
  MenuState::Context javaInCpp = cpp;
  javaInCpp.javaProject = true;
  MenuState::Context javaEdition = javaInCpp;
  javaEdition.cppEdition = false;
  javaEdition.javaEdition = true;
  struct {
    const char* mode;
    // The lambdas capture nothing and therefore convert to plain function pointers. They hide that
    // two of the three functions take a second argument, so that one loop can run all modes.
    MenuState::StateList (*states)(const MenuState::Context&);
  } modes[] = {{"editing", [](const MenuState::Context& c) { return MenuState::EditCommands(c); }},
               {"debugging", [](const MenuState::Context& c) { return MenuState::DebugCommands(c, true); }},
               {"stopped", [](const MenuState::Context& c) { return MenuState::Running(c, true); }}};
  for (const auto& m : modes) {
    for (UINT id : {711u, 722u}) {
      // All three lists are built before the id is looked up, because the native one decides
      // whether the id counts in this mode at all.
      const MenuState::StateList native = m.states(cpp), java1 = m.states(javaInCpp), java2 = m.states(javaEdition);
      auto has = [id](const MenuState::StateList& s) {
        return std::any_of(s.begin(), s.end(), [id](const auto& e) { return e.first == id; });
      };
      // 722 is not set while a program runs (Running leaves it as it was).
      if (!has(native)) continue;
      EXPECT_TRUE(StateOf(native, id)) << m.mode << " " << id;
      EXPECT_FALSE(StateOf(java1, id)) << m.mode << " " << id << ", C and C++ edition";
      EXPECT_FALSE(StateOf(java2, id)) << m.mode << " " << id << ", Java edition";
    }
  }
  // Running greys Flip Screen for every project.
  EXPECT_FALSE(StateOf(MenuState::Running(cpp, false), 711));
}

// The check marks of the five option commands follow their variables, wherever the items sit in
// the menu; toggling one changes only its own variable and mark.
TEST(MenuStates, ChecksFollowTheOptionVariables) {
  // The options sit in a popup of the menu, yet the checks below use the top menu's handle. This
  // works because MF_BYCOMMAND searches submenus too.
  HMENU menu = CreateMenu();
  HMENU options = CreatePopupMenu();
  for (UINT id : {711u, 714u, 715u, 722u, 723u}) AppendMenuA(options, MF_STRING, id, "option");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(options), "&Options");
  uint8_t v[5] = {};
  // Ties each id to the address of one byte in v, so the test changes the options by writing to v.
  // The order differs from that of the menu items, which shows that items are found by id and not
  // by position. Index 2 is 711.
  const MenuState::CheckVars vars{{{714, &v[0]}, {715, &v[1]}, {711, &v[2]}, {723, &v[3]}, {722, &v[4]}}};
  auto checked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  struct Row {
    uint8_t values[5];
  };
  // The row with 7 shows that any value other than zero counts as checked. The last row repeats
  // the zeros after marks have been set, so ReadChecks must also take marks away and not only add
  // them.
  const Row rows[] = {{{0, 0, 0, 0, 0}}, {{1, 1, 1, 1, 1}}, {{1, 0, 1, 0, 1}}, {{0, 1, 0, 1, 0}}, {{0, 0, 7, 0, 0}},
                      {{0, 0, 0, 0, 0}}};
  for (const Row& r : rows) {
    // The values are copied into v because vars points there; reading the row directly would not
    // reach ReadChecks.
    std::copy(std::begin(r.values), std::end(r.values), v);
    MenuState::ReadChecks(menu, vars);
    for (size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(checked(vars[i].id), r.values[i] != 0) << vars[i].id;
  }
  // Each command toggles its own variable and sets its mark from the new state.
  for (size_t i = 0; i < vars.size(); ++i) {
    // Starts from all options off, with the marks brought into line, so that after the toggle the
    // one that changed is the only one on.
    std::fill(std::begin(v), std::end(v), 0);
    MenuState::ReadChecks(menu, vars);
    EXPECT_TRUE(MenuState::ToggleCheck(menu, vars, vars[i].id));
    for (size_t j = 0; j < vars.size(); ++j) {
      EXPECT_EQ(v[j], j == i ? 1 : 0) << vars[i].id;
      EXPECT_EQ(checked(vars[j].id), j == i) << vars[i].id << " " << vars[j].id;
    }
    // A second toggle must return the byte and the mark to off, which shows that the new state is
    // derived from the old one and not simply set.
    EXPECT_TRUE(MenuState::ToggleCheck(menu, vars, vars[i].id));
    EXPECT_EQ(v[i], 0);
    EXPECT_FALSE(checked(vars[i].id));
  }
  // A variable holding another non-zero value turns off; other ids change nothing.
  v[2] = 7;
  EXPECT_TRUE(MenuState::ToggleCheck(menu, vars, 711));
  EXPECT_EQ(v[2], 0);
  // Neither id is in vars. The false result tells the caller that the command was not one of these
  // options.
  EXPECT_FALSE(MenuState::ToggleCheck(menu, vars, 716));
  EXPECT_FALSE(MenuState::ToggleCheck(menu, vars, 101));
  // Destroys the options popup as well, since it is attached to this menu.
  DestroyMenu(menu);
}

// ProjectItemsState reduces edition, project and project type to a small number, and ProjectItems
// turns that number into the states of 258 and 6100. The context is changed step by step: without
// the C and C++ edition the answer is 4 until a project is open, then types 24, 25 and 1 give 2, 3
// and 1.
TEST(MenuStates, ProjectItemsByType) {
  MenuState::Context c;
  EXPECT_EQ(MenuState::ProjectItemsState(c), 0);
  c.cppEdition = false;
  EXPECT_EQ(MenuState::ProjectItemsState(c), 4);
  c.projectOpen = true;
  c.projectType = 24;
  EXPECT_EQ(MenuState::ProjectItemsState(c), 2);
  c.projectType = 25;
  EXPECT_EQ(MenuState::ProjectItemsState(c), 3);
  c.projectType = 1;
  EXPECT_EQ(MenuState::ProjectItemsState(c), 1);
  EXPECT_EQ(MenuState::ProjectItems(2, false), (MenuState::StateList{{258, true}, {6100, false}}));
  // The second argument matters for 6100 alone, and only in a state that offers it: in state 2 it
  // turns the item on, while in state 4 both items stay greyed even with true.
  EXPECT_EQ(MenuState::ProjectItems(2, true), (MenuState::StateList{{258, true}, {6100, true}}));
  EXPECT_EQ(MenuState::ProjectItems(4, true), (MenuState::StateList{{258, false}, {6100, false}}));
}

// Builds a small main menu by hand and trims it for the edition, applies states to it and trims it
// for the debugger, in that order. Each step works on the menu that the step before has left.
TEST(MenuStates, TrimmingAndApplyingTheMainMenu) {
  HMENU menu = CreateMenu();
  HMENU debug = CreatePopupMenu();
  AppendMenuA(debug, MF_STRING, 101, "Start");
  AppendMenuA(debug, MF_STRING, 310, "Animate");
  AppendMenuA(debug, MF_STRING, 1650, "Exit");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(debug), "&Debug");
  HMENU help = CreatePopupMenu();
  // The ids 600 to 608 take the positions 0 to 8, so the item at position 7 is 607. The item 610
  // follows at position 9 and the About item at 10.
  for (UINT i = 0; i < 9; ++i) AppendMenuA(help, MF_STRING, 600 + i, "h");
  AppendMenuA(help, MF_STRING, 610, "java");
  AppendMenuA(help, MF_STRING, 108, "&About...");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
  MenuState::Context cpp;
  MenuState::TrimForEdition(menu, cpp, "Workbench");
  char text[64] = {};
  GetMenuStringA(menu, 108, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&About Workbench...");
  // GetMenuState answers -1 for an id that the menu does not have, so this checks that the item
  // was removed and not merely greyed.
  EXPECT_EQ(GetMenuState(menu, 610, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(menu, 607, MF_BYCOMMAND), static_cast<UINT>(-1));  // position 7 of Help
  EXPECT_EQ(MenuState::AboutText(std::string(89, 'x')), "");
  // The fixed part of the text is ten characters, seven for "&About " and three for the dots. A
  // product name of 88 characters therefore gives 98, and one of 89 is refused with an empty text.
  EXPECT_EQ(MenuState::AboutText(std::string(88, 'x')).size(), 88u + 10u);

  // No window is handed over, only the menu. The same item is greyed and then enabled again, so
  // Apply must be able to undo its own effect.
  MenuState::Apply(nullptr, menu, MenuState::Running(cpp, false));
  EXPECT_NE(GetMenuState(menu, 1650, MF_BYCOMMAND) & MF_GRAYED, 0u);
  MenuState::Apply(nullptr, menu, MenuState::Running(cpp, true));
  EXPECT_EQ(GetMenuState(menu, 1650, MF_BYCOMMAND) & MF_GRAYED, 0u);

  MenuState::Context java;
  java.cppEdition = false;
  java.javaEdition = true;
  MenuState::TrimDebugger(menu, java);
  // Trimming for the Java edition removes 310 but must leave 101 in the menu.
  EXPECT_EQ(GetMenuState(menu, 310, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(menu, 101, MF_BYCOMMAND), static_cast<UINT>(-1));
  DestroyMenu(menu);
}

// ---- Checksums and view text ----

TEST(ValueChecksums, KnownValuesAndTargetReads) {
  const BYTE zero[1] = {0};
  EXPECT_EQ(ValueSum::OfBytes(zero, 1), 0x92923838u);
  // The arrays differ in the last byte only, so a sum that dropped the end of its input would be
  // caught.
  const BYTE a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
  EXPECT_NE(ValueSum::OfBytes(a, 4), ValueSum::OfBytes(b, 4));
  // Order matters: the carry and rotation make a permutation differ.
  const BYTE c[4] = {4, 3, 2, 1};
  EXPECT_NE(ValueSum::OfBytes(a, 4), ValueSum::OfBytes(c, 4));
  const uint32_t sum = ValueSum::OfBytes(a, 4);
  uint32_t copy = sum;
  // Extend has to return the new sum and leave its argument alone, which is why a copy goes in and
  // is compared afterwards. The result must also differ from the sum of b alone, so the earlier
  // bytes still count.
  uint32_t extended = ValueSum::Extend(copy, b);
  EXPECT_EQ(copy, sum);
  EXPECT_NE(extended, sum);
  EXPECT_NE(extended, ValueSum::OfBytes(b, 4));

  bool readable = true;
  // Static so that the reader can count without a capture. A static keeps its value when the test
  // is repeated in the same process, hence the separate reset on the next line.
  static int reads;
  reads = 0;
  auto reader = [](uint32_t address, BYTE* out, uint16_t n) {
    ++reads;
    // Addresses from 0x1000 up stand for memory that cannot be read. Below that the reader gives
    // 1, 2, 3, 4, the same bytes as array a, so the sum read from the target can be compared with
    // the one computed directly.
    if (address >= 0x1000) return false;
    for (uint16_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(i + 1);
    return true;
  };
  // A length of zero must give 0 without calling the reader, and must count as readable.
  EXPECT_EQ(ValueSum::OfTarget(0x10, 0, readable, nullptr, reader), 0u);
  EXPECT_TRUE(readable);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(ValueSum::OfTarget(0x10, 4, readable, nullptr, reader), sum);
  EXPECT_TRUE(readable);
  EXPECT_EQ(ValueSum::OfTarget(0x2000, 4, readable, nullptr, reader), 0u);
  EXPECT_FALSE(readable);
  // The same unreadable address, now with substitute bytes. The sum is then that of b, and the
  // flag must return to true after the failed call before it.
  EXPECT_EQ(ValueSum::OfTarget(0x2000, 4, readable, b, reader), ValueSum::OfBytes(b, 4));
  EXPECT_TRUE(readable);
}

TEST(ViewTextOutput, TabsAndTheLineLimit) {
  // Follows the output column by column. After "ab" the column is 2, so the tab adds two spaces up
  // to the first tab column 4. After "c" it is 5, and the next stop is 4 + 8 = 12, which takes
  // seven spaces.
  ViewText::LineContext ctx;
  ctx.firstTabColumn = 4;
  ctx.tabWidth = 8;
  for (char ch : std::string("ab\tc\td")) ViewText::PutChar(ctx, ch);
  EXPECT_STREQ(ctx.line, "ab  c       d");  // to the first tab column 4, then to 12
  ViewText::LineContext full;
  for (int i = 0; i < 300; ++i) ViewText::PutChar(full, static_cast<char>('a' + i % 26));
  // 255 characters fit, with index 255 kept for the terminating zero. From then on characters
  // overwrite index 254 without raising the length, so the last of the 300 stands there: 299 % 26
  // is 13, the letter n.
  EXPECT_EQ(full.length, 255);
  EXPECT_EQ(full.line[254], static_cast<char>('a' + 299 % 26));  // the last slot takes each further one
  EXPECT_EQ(full.line[255], '\0');
  ViewText::LineContext tab;
  tab.tabWidth = 8;
  for (int i = 0; i < 250; ++i) ViewText::PutChar(tab, 'x');
  ViewText::PutChar(tab, '\t');  // would reach column 256
  // The tab is dropped as a whole. It is not cut down to the five columns that would still fit.
  EXPECT_EQ(tab.length, 250);
}

// ---- Scrolling ----

TEST(ViewScrolling, BarChoiceOrder) {
  // One model is changed step by step, and the answers depend on the order in which the bars are
  // considered, since a bar takes 16 pixels from the room of the other one.
  ViewScroll::TextModel m;
  m.charWidth = 8;
  m.lineHeight = 16;
  const int top = ViewScroll::TextTop(16);
  EXPECT_EQ(top, 53);
  // Client 400 x 300: text 388 wide (48 columns), 241 high (15 lines).
  m.lineCount = 10;
  m.longestLine = 20;
  auto b = ViewScroll::ChooseBars(m, 400, 300, top, 16, 16);
  EXPECT_FALSE(b.vertical);
  EXPECT_FALSE(b.horizontal);
  m.lineCount = 40;
  b = ViewScroll::ChooseBars(m, 400, 300, top, 16, 16);
  EXPECT_TRUE(b.vertical);
  EXPECT_FALSE(b.horizontal);
  // The vertical bar takes its 16 pixels from 388. The 372 that remain hold 46 columns of 8,
  // enough for the longest line of 20, so no horizontal bar follows.
  EXPECT_EQ(b.textWidth, 372);
  m.lineCount = 10;
  m.longestLine = 100;
  b = ViewScroll::ChooseBars(m, 400, 300, top, 16, 16);
  EXPECT_FALSE(b.vertical);
  EXPECT_TRUE(b.horizontal);
  // The horizontal bar leaves 225 pixels, which is room for 14 lines of 16. The text has 10, so
  // the vertical bar stays away.
  EXPECT_EQ(b.textHeight, 241 - 16);
  m.lineCount = 40;
  b = ViewScroll::ChooseBars(m, 400, 300, top, 16, 16);
  EXPECT_TRUE(b.vertical && b.horizontal);
  // Lines that fit only without the horizontal bar: the horizontal bar brings the vertical one.
  m.lineCount = 15;
  // Fifteen lines just fill the 241 pixels, but the horizontal bar needed for 100 columns leaves
  // room for only 14. A choice made in a single pass without looking back would miss the vertical
  // bar.
  m.longestLine = 100;
  b = ViewScroll::ChooseBars(m, 400, 300, top, 16, 16);
  EXPECT_TRUE(b.vertical && b.horizontal);
  // A view without ranges shows none.
  m.hasRanges = false;
  b = ViewScroll::ChooseBars(m, 400, 300, top, 16, 16);
  EXPECT_FALSE(b.vertical || b.horizontal);
}

TEST(ViewScrolling, MovesKeysAndRecentring) {
  // The thumb position 500 is held to the last line, 40.
  EXPECT_EQ(ViewScroll::ScrollTo(SB_THUMBTRACK, 500, 3, 40, 10), 40);
  EXPECT_EQ(ViewScroll::ScrollTo(SB_LINEUP, 0, 1, 40, 10), 1);
  EXPECT_EQ(ViewScroll::ScrollTo(SB_PAGEDOWN, 0, 3, 40, 9), 12);
  // Releasing the thumb gives 3, the line that was already on top, whatever position comes with
  // it. Only the tracking message above moves the text.
  EXPECT_EQ(ViewScroll::ScrollTo(SB_THUMBPOSITION, 9, 3, 40, 9), 3);
  // Three pixels are taken off before the division: 157 / 16 gives 9 whole lines, where 160 / 16
  // would give 10.
  EXPECT_EQ(ViewScroll::ShownLines(160, 3, 16), 9);  // page down in 10 lines minus the descent

  auto up = ViewScroll::LineUp(5, 5, 15);  // on the top line: scroll and move with it
  EXPECT_TRUE(up.moves);
  EXPECT_EQ(up.scroll, -1);
  EXPECT_EQ(up.newLine, 4);
  EXPECT_FALSE(ViewScroll::LineUp(1, 1, 15).moves);
  EXPECT_EQ(ViewScroll::LineUp(20, 5, 15).newLine, 15);
  EXPECT_FALSE(ViewScroll::LineDown(30, 20, 30, 30, false).moves);  // the last line of the text
  auto down = ViewScroll::LineDown(15, 5, 15, 30, false);
  EXPECT_EQ(down.scroll, 1);
  EXPECT_EQ(down.newLine, 16);
  EXPECT_EQ(ViewScroll::LineDown(3, 5, 15, 30, false).newLine, 5);
  EXPECT_EQ(ViewScroll::LineDown(7, 5, 15, 30, true).scroll, 1);

  EXPECT_EQ(ViewScroll::RecentredTopLine(100, 200, 21), 91);
  // Near the start the top line is held at 1.
  EXPECT_EQ(ViewScroll::RecentredTopLine(5, 200, 21), 1);
  // Near the end the last page stays full: 200 - 21 + 1 = 180 is the lowest top line that still
  // fills 21 lines.
  EXPECT_EQ(ViewScroll::RecentredTopLine(195, 200, 21), 180);
  EXPECT_EQ(ViewScroll::RecentredTopLine(50, 200, 1), 50);
  EXPECT_EQ(ViewScroll::RecentredTopLine(50, 20, 21), 1);
  // 336 / 16 is 21 lines, so the last shown line is 91 + 21 - 1 = 111. With a height of 10 not
  // even one line fits, and the answer is the top line itself.
  EXPECT_EQ(ViewScroll::LastShownLine(200, 91, 336, 16), 111);
  EXPECT_EQ(ViewScroll::LastShownLine(200, 91, 10, 16), 91);
}

// ---- Work area and centring ----

TEST(WorkArea, TaskBarAndOfficeBar) {
  // The task bar is given as a rectangle only, so its side has to be worked out from its position.
  // Each case cuts the desktop at the bar's inner edge and leaves the other three sides alone.
  const RECT desk{0, 0, 1024, 768};
  struct Case {
    const char* what;
    RECT bar;
    RECT expect;
  } cases[] = {
      {"bottom", {0, 740, 1024, 768}, {0, 0, 1024, 740}},
      {"left", {0, 0, 60, 768}, {60, 0, 1024, 768}},
      {"top", {0, 0, 1024, 30}, {0, 30, 1024, 768}},
      {"right", {960, 0, 1024, 768}, {0, 0, 960, 768}},
  };
  for (const Case& c : cases) {
    RECT r = Frame::ComputeWorkArea(desk, &c.bar, nullptr);
    EXPECT_TRUE(EqualRect(&r, &c.expect)) << c.what << " " << r.left << "," << r.top << "," << r.right << ","
                                          << r.bottom;
  }
  // The second bar counts only up to a certain width: 1024 - 991 = 33 shortens the work area,
  // while the rectangle one pixel wider leaves it whole.
  RECT mom{991, 0, 1024, 768};  // 33 wide on the right
  RECT r = Frame::ComputeWorkArea(desk, nullptr, &mom);
  EXPECT_EQ(r.right, 991);
  RECT other{990, 0, 1024, 768};  // 34 wide: not counted
  r = Frame::ComputeWorkArea(desk, nullptr, &other);
  EXPECT_EQ(r.right, 1024);
}

TEST(WorkArea, CentringOnTheMainWindowOrTheScreen) {
  RECT bar{0, 0, 1024, 60};  // the narrow main window
  RECT r = Frame::CenterOnRect(bar, 1024, 768, 300, 200);
  // A main window only 60 high is no useful place to centre on, so the screen is used: (1024 -
  // 300) / 2 = 362 and (768 - 200) / 2 = 284.
  EXPECT_EQ(r.left, 362);
  EXPECT_EQ(r.top, 284);
  // The right and bottom edges are the last pixels of the window: 362 + 300 - 1 = 661 and 284 +
  // 200 - 1 = 483.
  EXPECT_EQ(r.right, 661);
  EXPECT_EQ(r.bottom, 483);
  RECT big{100, 100, 900, 700};
  r = Frame::CenterOnRect(big, 1024, 768, 300, 201);
  // The main window's size is counted with both edge pixels: 900 - 100 + 1 = 801, less 300 is 501,
  // halved to 250. In the other direction 601 - 201 = 400 gives 200.
  EXPECT_EQ(r.left, 100 + 501 / 2);
  EXPECT_EQ(r.top, 100 + 400 / 2);
  r = Frame::CenterOnRect(big, 1024, 200, 300, 100);  // a screen at most 200 high
  // On such a low screen the vertical position comes from the screen even though the main window
  // is large: (200 - 100) / 2 = 50.
  EXPECT_EQ(r.top, 50);
}

TEST(WorkArea, MaximisedSizeIsTheAreaTheToolBoxesLeave) {
  // Static because the callback below captures nothing and can reach only such variables. The loop
  // writes the area of the case into it before each call.
  static RECT area;
  ChildWin::Init(nullptr, [](RECT* out) { *out = area; });
  const struct {
    RECT free;
    POINT size, position;
  } cases[] = {
      {{0, 60, 1024, 740}, {1024, 680}, {0, 60}},
      {{34, 60, 990, 768}, {956, 708}, {34, 60}},
      {{0, 0, 0, 0}, {1032, 776}, {-4, -4}},  // no area known: the system's maximised size stands
  };
  for (const auto& c : cases) {
    area = c.free;
    MINMAXINFO info{};
    // Filled in beforehand as the system would do it. The first two cases must replace these
    // values, and the empty area must leave them as they are.
    info.ptMaxSize = {1032, 776};
    info.ptMaxPosition = {-4, -4};
    info.ptMinTrackSize = {300, 200};
    Frame::MaxToWorkArea(nullptr, &info);
    EXPECT_EQ(info.ptMaxSize.x, c.size.x);
    EXPECT_EQ(info.ptMaxSize.y, c.size.y);
    EXPECT_EQ(info.ptMaxPosition.x, c.position.x);
    EXPECT_EQ(info.ptMaxPosition.y, c.position.y);
    EXPECT_EQ(info.ptMinTrackSize.x, 300);  // the minimum stays the window's own
  }
  // Takes the test's callback away again, so that later tests do not get their free area from this
  // one.
  ChildWin::Init(nullptr, nullptr);
}

// ---- Tile and cascade ----

TEST(ChildWindowGeometry, TileByColumnsAndRows) {
  // The area is 600 by 600, which makes the shares easy to check. Five windows stand in two
  // columns and ten in three rows, and where the division leaves a rest, the last column or row
  // takes the extra window.
  const RECT area{0, 100, 600, 700};
  auto five = ChildWin::TileRects(area, 5, true);
  ASSERT_EQ(five.size(), 5u);
  // Counting windows by their left edge gives the columns without relying on the order within the
  // result.
  std::map<LONG, int> columns;
  for (const RECT& r : five) columns[r.left]++;
  EXPECT_EQ(columns, (std::map<LONG, int>{{0, 2}, {300, 3}}));
  EXPECT_EQ(five[1].bottom, 700);
  // The second column holds three windows of 600 / 3 = 200, so the last one starts 400 below the
  // top of the area.
  EXPECT_EQ(five[4].top, 100 + 400);
  auto ten = ChildWin::TileRects(area, 10, false);
  std::map<LONG, int> rows;
  for (const RECT& r : ten) rows[r.top]++;
  EXPECT_EQ(rows, (std::map<LONG, int>{{100, 3}, {300, 3}, {500, 4}}));
  EXPECT_EQ(ten[9].right, 600);
  auto one = ChildWin::TileRects(area, 1, true);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(EqualRect(&one[0], &area));
  auto three = ChildWin::TileRects(area, 3, true);
  // Three windows are not enough for a second column, so all of them have the same left edge.
  for (const RECT& r : three) EXPECT_EQ(r.left, 0);
  EXPECT_TRUE(ChildWin::TileRects(area, 0, true).empty());
}

TEST(ChildWindowGeometry, CascadeWraps) {
  const RECT area{0, 50, 300, 150};  // only a few steps high
  ChildWin::CascadeState s = ChildWin::CascadeStart(area, 18);
  // Two thirds of the width 300 are 200, and the remaining 100 is used down to whole steps of 18:
  // 100 % 18 = 10 goes to the window, which makes it 210 wide.
  EXPECT_EQ(s.width, 200 + 100 % 18);
  EXPECT_EQ(s.height, 66 + 34 % 18);
  // The height is 66 + 34 % 18 = 82, so 100 - 82 = 18 leaves exactly one step. The tops are
  // therefore 50 and 68, and the third window is back at 50.
  EXPECT_EQ(s.ySteps, (100 - s.height) / 18);
  std::vector<RECT> got;
  // CascadeNext changes the state it is given, so the calls have to run in order on the same s.
  // Twenty windows are meant to go past the wrap in both directions.
  for (int i = 0; i < 20; ++i) got.push_back(ChildWin::CascadeNext(s));
  EXPECT_EQ(got[0].left, 0);
  EXPECT_EQ(got[0].top, 50);
  EXPECT_EQ(got[1].top, 68);
  // y wraps after its steps, independently of x.
  EXPECT_EQ(got[s.ySteps + 1].top, 50);
  EXPECT_EQ(got[s.xSteps + 1].left, 0);
  // The wrap must come early enough that no window crosses the far edges. With a top of 68 and a
  // height of 82 the lower one ends exactly at 150.
  for (const RECT& r : got) {
    EXPECT_LE(r.right, area.right);
    EXPECT_LE(r.bottom, area.bottom);
  }
}

// ---- Caption ----

TEST(Caption, ProjectProgramAndState) {
  // One input is filled in step by step, and the caption is compared after each change, so the
  // later texts depend on the fields set earlier.
  TitleBar::CaptionInput in;
  in.product = "Workbench";
  EXPECT_EQ(TitleBar::CaptionText(in), "Workbench");
  in.projectOpen = true;
  in.projectName = "demo";
  EXPECT_EQ(TitleBar::CaptionText(in), "Workbench - demo.prj (Debug)");
  in.projectDebug = false;
  EXPECT_EQ(TitleBar::CaptionText(in), "Workbench - demo.prj (Release)");
  // In debugging mode the program's file name takes the place of the project, although the project
  // is still open. The folder is left out.
  in.debugMode = true;
  in.program = "C:\\work\\app.exe";
  // For this target type the extension is replaced: app.exe is shown as app.html. With type 1
  // below the name is shown as it is.
  in.targetType = 25;
  EXPECT_EQ(TitleBar::CaptionText(in), "Workbench - app.html <debugging>");
  in.targetType = 1;
  in.stateText = "break";
  EXPECT_EQ(TitleBar::CaptionText(in), "Workbench - app.exe <debugging> [break]");
  in.program.clear();
  in.stateText.clear();
  // Two spaces stand after the dash because the empty program name still has its place in the
  // text. Without a state text the square brackets are left out.
  EXPECT_EQ(TitleBar::CaptionText(in), "Workbench -  <debugging>");
}

// ---- Toolbox records and layout ----

TEST(ToolboxRecords, PlacementBytesAndSizes) {
  // Fills a record, writes it to bytes and checks single offsets, because the layout is fixed and
  // a moved field would still survive a plain round trip. The values were chosen so that the order
  // of the bytes can be seen.
  Toolbox::ToolboxPlacement p{};
  p.left = -5;
  p.top = 300;
  p.width = 120;
  p.height = 40;
  p.invisible = 1;
  p.dockable = 1;
  p.dock = Toolbox::DockBottom;
  p.captionHeight = 17;
  p.buttonSize = 2;
  p.floatingTop = 0x1234;
  p.buttonVisible[0] = 1;
  p.buttonVisible[19] = 1;
  p.sameInEveryWorkspace = 1;
  BYTE bytes[72];
  Toolbox::WritePlacement(p, bytes);
  // Minus 5 is 0xFFFB in 16 bits, stored with the low byte first. In the same way 300 is 0x012C
  // and stands as 2C 01.
  EXPECT_EQ(bytes[0], 0xFB);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x2C);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[22], 1);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[28], 17);
  EXPECT_EQ(bytes[36], 2);
  EXPECT_EQ(bytes[48], 0x34);
  EXPECT_EQ(bytes[49], 0x12);
  // The visible flags take one byte each from offset 50, so button 19 lands at 50 + 19 = 69,
  // directly before the byte for sameInEveryWorkspace.
  EXPECT_EQ(bytes[50], 1);
  EXPECT_EQ(bytes[69], 1);
  EXPECT_EQ(bytes[70], 1);
  Toolbox::ToolboxPlacement back = Toolbox::ReadPlacement(bytes);
  // Reading back has to extend the sign, otherwise this would come out as 65531.
  EXPECT_EQ(back.left, -5);
  EXPECT_EQ(back.floatingTop, 0x1234);
  EXPECT_EQ(back.dock, Toolbox::DockBottom);

  EXPECT_EQ(Toolbox::SizeOf(1, false).width, 24);
  EXPECT_EQ(Toolbox::SizeOf(2, true).labelHeight, 22);
  // The name is put together from a letter for the button size, the given letter and the stem, all
  // in capitals: size 0 gives S, size 2 gives L.
  EXPECT_EQ(Toolbox::BitmapName(0, 'u', "restar"), "SURESTAR");
  EXPECT_EQ(Toolbox::BitmapName(2, 'm', "src"), "LMSRC");
  Toolbox::ToolboxPlacement q{};
  q.width = 64;
  q.height = 48;
  q.buttonSize = 0;
  Toolbox::ChangeButtonSize(q, 2, false);
  // The box is scaled by the ratio of the button widths, from 16 to 34, multiplying before
  // dividing: 64 becomes 136 and 48 becomes 102. Dividing first would lose the fraction of 34 /
  // 16.
  EXPECT_EQ(q.width, 64 * 34 / 16);
  EXPECT_EQ(q.height, 48 * 34 / 16);
  EXPECT_EQ(q.buttonWidth, 34);
}

Toolbox::LayoutInput Buttons(std::initializer_list<std::pair<bool, bool>> spec) {
  // Gives the layout tests one common geometry with 16 by 16 buttons. In each pair the first value
  // says whether the button is visible, the second whether a group ends after it.
  Toolbox::LayoutInput in;
  in.caption = 1;
  in.margin = 1;
  in.buttonHeight = 16;
  in.buttonWidth = 16;
  for (auto [visible, brk] : spec) in.buttons.push_back({visible, brk});
  return in;
}

TEST(ToolboxLayout, GroupsRowsAndSplits) {
  // Two groups of three and two: 3 x 15 + 1 = 46 wide, gap 4, then 31.
  auto in = Buttons({{true, false}, {true, false}, {true, true}, {true, false}, {true, true}});
  // Much wider than the buttons need. The layout must shrink it to its content as well as place
  // the buttons.
  RECT r{100, 200, 400, 240};
  auto out = Toolbox::LayoutButtons(in, r);
  const int inset = 7;
  EXPECT_EQ(out.positions[0].x, 100 + inset);
  EXPECT_EQ(out.positions[1].x, 100 + inset + 15);  // 1-pixel overlap
  EXPECT_EQ(out.positions[3].x, 100 + inset + 46 + 4);
  // The caption of 1 and a space of 4 come before the first row, which puts it at 205. The rows in
  // the checks below are counted from there.
  EXPECT_EQ(out.positions[0].y, 200 + 1 + 4);
  // The parts add up to 107 + 46 + 4 + 31 + 7 = 195, so the right edge moves in from 400.
  EXPECT_EQ(out.rect.right, 100 + inset + 46 + 4 + 31 + inset);
  EXPECT_EQ(out.rect.bottom, 205 + 16 + 5);
  // A narrower box puts the second group on a new row h + 3 below.
  RECT narrow{100, 200, 100 + 2 * inset + 50, 240};
  out = Toolbox::LayoutButtons(in, narrow);
  // Both groups together need 46 + 4 + 31 = 81 pixels, but only 50 are free between the insets.
  // The second group goes down by 16 + 3 to 224 and begins at the left again.
  EXPECT_EQ(out.positions[3].y, 205 + 19);
  EXPECT_EQ(out.positions[3].x, 100 + inset);
  // A group wider than an empty row is split over touching rows (h - 1 apart), and the next
  // group starts a new row.
  auto wide = Buttons({{true, false}, {true, false}, {true, false}, {true, true}, {true, true}});
  RECT two{100, 200, 100 + 2 * inset + 31, 240};  // room for two buttons
  out = Toolbox::LayoutButtons(wide, two);
  EXPECT_EQ(out.positions[1].y, 205);
  // Within a split group the rows overlap by one pixel, just as the buttons do sideways, so the
  // second row lies 15 lower.
  EXPECT_EQ(out.positions[2].y, 205 + 15);
  EXPECT_EQ(out.positions[2].x, 100 + inset);
  EXPECT_EQ(out.positions[3].y, 205 + 15);
  // The next group may not continue in the half-filled row of a split group. It starts 19 below
  // that row, at 239.
  EXPECT_EQ(out.positions[4].y, 205 + 15 + 19);
  // No visible button: the width stays and the height is the minimum.
  auto none = Buttons({{false, false}, {false, true}});
  RECT keep{10, 10, 210, 300};
  out = Toolbox::LayoutButtons(none, keep);
  EXPECT_EQ(out.rect.right, 210);
  // The minimum is one button row with its surroundings: 16 + 1 + 5 + 4 = 26.
  EXPECT_EQ(out.rect.bottom - out.rect.top, 16 + 1 + 5 + 4);
  // A hidden group joins the next one: no gap between them.
  auto hidden = Buttons({{true, true}, {false, true}, {true, true}});
  out = Toolbox::LayoutButtons(hidden, RECT{0, 0, 300, 40});
  // One gap of 4 follows the first button, giving 7 + 16 + 4 = 27. If the hidden group brought a
  // gap of its own, the last button would stand at 31.
  EXPECT_EQ(out.positions[2].x, inset + 16 + 4);
}

TEST(ToolboxLayout, FitKeepsTheHeightAtTheNarrowestWidth) {
  auto in = Buttons({{true, false}, {true, false}, {true, false}, {true, true}});
  // Tall enough for two rows of two.
  RECT r{0, 0, 0, 2 * 16 - 1 + 1 + 4 + 5};
  auto fit = Toolbox::FitRect(in, false, r);
  EXPECT_EQ(fit.positions[2].y, fit.positions[0].y + 15);
  // Two buttons side by side need 15 + 16 = 31, plus 7 on each side. That is the narrowest box
  // whose rows still fit the given height.
  EXPECT_EQ(fit.rect.right, 7 + 31 + 7);
  // One row height keeps all four in one row.
  RECT one{0, 0, 0, 16 + 1 + 4 + 5};
  fit = Toolbox::FitRect(in, false, one);
  EXPECT_EQ(fit.positions[3].y, fit.positions[0].y);
}

// ---- Docks ----

class Docks : public ::testing::Test {
 protected:
  // Docks start out empty for each test, between the main window's lower edge at 60 and the lower
  // end of the work area at 740.
  void SetUp() override { docks.Init(mainRect, work); }
  RECT Box(int left, int top, int width = 100) const {
    // The height is taken from the dock code itself, so the tests hold for whatever depth a docked
    // box of button size 0 has.
    int depth = Toolbox::DockSet::DockedDepth(Toolbox::DockTop, Toolbox::SizeOf(0, false), false);
    return RECT{left, top, left + width, top + depth};
  }
  int depth() const { return Toolbox::DockSet::DockedDepth(Toolbox::DockTop, Toolbox::SizeOf(0, false), false); }
  RECT mainRect{0, 0, 1024, 60};
  RECT work{0, 0, 1024, 740};
  Toolbox::DockSet docks;
};

TEST_F(Docks, JoinAtEightNewRowAtNine) {
  // Attach takes the dock, the toolbox's number and the place where it was dropped. The slot it
  // gets is asked for separately with SlotOf, since the box may be moved into line with its row.
  ASSERT_TRUE(docks.Attach(Toolbox::DockTop, 1, Box(0, 60)));
  EXPECT_EQ(docks.dock(Toolbox::DockTop).extent.bottom, 60 + depth());
  // Dropped 8 pixels above the first row, the box still joins that row and is aligned to its top
  // at 60.
  ASSERT_TRUE(docks.Attach(Toolbox::DockTop, 2, Box(300, 60 - 8)));
  RECT s;
  ASSERT_TRUE(docks.SlotOf(2, &s));
  EXPECT_EQ(s.top, 60);
  // One pixel more makes the difference: the box opens a row of its own, which takes the place at
  // 60 and pushes the earlier boxes down by one depth.
  ASSERT_TRUE(docks.Attach(Toolbox::DockTop, 3, Box(500, 60 - 9)));
  ASSERT_TRUE(docks.SlotOf(3, &s));
  EXPECT_EQ(s.top, 60);
  ASSERT_TRUE(docks.SlotOf(1, &s));
  EXPECT_EQ(s.top, 60 + depth());  // pushed into the second row
  EXPECT_EQ(docks.dock(Toolbox::DockTop).extent.bottom, 60 + 2 * depth());
  // The side docks shrink to stay between the top and bottom docks.
  EXPECT_EQ(docks.dock(Toolbox::DockLeft).extent.top, 60 + 2 * depth());
  // The area left for the views must begin below both rows, in agreement with the top dock's
  // extent.
  RECT free = docks.FreeClientRect();
  EXPECT_EQ(free.top, 60 + 2 * depth());
}

TEST_F(Docks, OverlapsPulledBackAndWrapped) {
  ASSERT_TRUE(docks.Attach(Toolbox::DockTop, 1, Box(0, 60, 400)));
  ASSERT_TRUE(docks.Attach(Toolbox::DockTop, 2, Box(200, 60, 400)));  // overlaps the first
  RECT a, b;
  docks.SlotOf(1, &a);
  docks.SlotOf(2, &b);
  // The second box was dropped at 200, on top of the first, which reaches to 400. It has to move
  // until the two no longer overlap.
  EXPECT_GE(b.left, a.right);
  ASSERT_TRUE(docks.Attach(Toolbox::DockTop, 3, Box(1000, 60, 400)));  // past the right edge
  RECT c;
  docks.SlotOf(3, &c);
  RECT x;
  // Three boxes of 400 need 1200 pixels and cannot share a row of 1024. The test does not fix
  // where the third one goes, only that it overlaps neither of the others and stays within the
  // right edge.
  EXPECT_FALSE(IntersectRect(&x, &c, &a) || IntersectRect(&x, &c, &b));
  EXPECT_LE(c.right, 1024 + 0);
}

TEST_F(Docks, NoNinthToolboxAndTheBottomDockGrowsUpward) {
  // The boxes stand 120 apart and are 100 wide, so the last ends at 940 and the row is not the
  // limit. What refuses the ninth is the number of toolboxes in a dock.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(docks.Attach(Toolbox::DockBottom, i + 1, Box(i * 120, 740 - depth())));
  EXPECT_FALSE(docks.Attach(Toolbox::DockBottom, 9, Box(0, 740 - depth())));
  const Toolbox::Dock& d = docks.dock(Toolbox::DockBottom);
  EXPECT_EQ(d.count, 8);
  EXPECT_EQ(d.extent.bottom, 740);
  // Eight 100-wide boxes fit one row of 1024: the dock is one row deep, upward from the bottom.
  EXPECT_EQ(d.extent.top, 740 - depth());
  // Initialising again empties the docks, so the second half can use the numbers 1 and 2 afresh.
  docks.Init(mainRect, work);
  ASSERT_TRUE(docks.Attach(Toolbox::DockBottom, 1, Box(0, 700)));
  ASSERT_TRUE(docks.Attach(Toolbox::DockBottom, 2, Box(0, 740 - depth() - 20)));  // a second row above
  const Toolbox::Dock& d2 = docks.dock(Toolbox::DockBottom);
  // The outer edge stays at 740 while the inner edge moves up by one depth for each row. The left
  // dock's lower end has to follow that inner edge.
  EXPECT_EQ(d2.extent.bottom, 740);
  EXPECT_EQ(d2.extent.top, 740 - 2 * depth());
  EXPECT_EQ(docks.dock(Toolbox::DockLeft).extent.bottom, 740 - 2 * depth());
  // Detaching the last toolbox gives the dock its default extent again.
  docks.Detach(1);
  docks.Detach(2);
  // An empty dock keeps a strip one pixel deep at its edge, from 739 to 740.
  EXPECT_EQ(docks.dock(Toolbox::DockBottom).extent.top, 739);
  EXPECT_EQ(docks.DockOf(1), Toolbox::DockNone);
}

TEST_F(Docks, RightDockKeepsItsOuterEdgeAndFindsDocks) {
  // A side dock's depth is measured across, so it is asked for separately from the top dock's.
  int across = Toolbox::DockSet::DockedDepth(Toolbox::DockRight, Toolbox::SizeOf(0, false), false);
  ASSERT_TRUE(docks.Attach(Toolbox::DockRight, 1, RECT{1000, 100, 1000 + across, 300}));
  const Toolbox::Dock& d = docks.dock(Toolbox::DockRight);
  // The box was dropped with its left edge at 1000. Its place is counted back from the outer edge
  // at 1024, not from the point where it was dropped.
  EXPECT_EQ(d.extent.right, 1024);
  EXPECT_EQ(d.extent.left, 1024 - across);
  RECT s;
  docks.SlotOf(1, &s);
  EXPECT_EQ(s.right, 1024);
  EXPECT_EQ(docks.FindDockAt(RECT{1010, 400, 1030, 420}, Toolbox::DockNone), Toolbox::DockRight);
  EXPECT_EQ(docks.FindDockAt(RECT{500, 400, 520, 420}, Toolbox::DockNone), Toolbox::DockNone);
  // This rectangle straddles the main window's lower edge at 60. The top dock must be found there
  // although nothing is attached to it.
  EXPECT_EQ(docks.FindDockAt(RECT{0, 55, 30, 65}, Toolbox::DockNone), Toolbox::DockTop);
  // The free area ends one pixel further right than the dock's left edge at 1024 - across.
  EXPECT_EQ(docks.FreeClientRect().right, 1024 - across + 1);
}

}  // namespace

// ---- The Debug toolbox ----
#include "debugtoolbox.h"

namespace {

struct DbgCase {
  const char* what;
  int button;
  atrium::DebugToolbox::State s;
  bool beep;
  // A click gives either a command for the main window or a code to run. A row uses 0 here and -1
  // in the next field for the one that does not apply.
  UINT mainCommand;
  int code;
};

// Checks that a button's effect depends on the current view and the program's state. Button 6 runs
// code 1 in the assembly view and code 7 elsewhere, and outside debugging it only beeps.
TEST(DebugToolboxClicks, WhatEachButtonDoesInEachState) {
  using atrium::DebugToolbox::State;
  State stopped;
  stopped.programLoaded = stopped.commandMode = stopped.debugMode = true;
  State inAsm = stopped;
  inAsm.currentKind = 8;
  State building;
  building.buildInProgress = true;
  State noSource = stopped;
  noSource.currentKind = 6;
  // Differs from noSource in this one flag, which turns button 2 from a beep into code 46.
  State inSource = noSource;
  inSource.sourceViewExists = true;
  State java = stopped;
  java.javaBrowse = true;
  State editing;
  editing.commandMode = true;
  const DbgCase cases[] = {
      {"step over in the assembly view", 6, inAsm, false, 0, 1},
      {"step into in the assembly view", 5, inAsm, false, 0, 2},
      {"step over", 6, stopped, false, 0, 7},
      {"toggle breakpoint without a source view", 2, noSource, true, 0, -1},
      {"toggle breakpoint in a source view", 2, inSource, false, 0, 46},
      {"clear all breakpoints", 4, stopped, false, 0, 165},
      {"go while Java symbols are browsed", 7, java, false, 304, -1},
      {"restart when stopped", 0, stopped, false, 101, -1},
      {"stop outside debugging", 1, editing, true, 0, -1},
      {"step over outside debugging", 6, editing, true, 0, -1},
  };
  // All three results are compared in each row, so a click that beeps must not also carry a
  // command or a code.
  for (const DbgCase& c : cases) {
    auto r = atrium::DebugToolbox::OnClick(c.button, c.s);
    EXPECT_EQ(r.beep, c.beep) << c.what;
    EXPECT_EQ(r.mainCommand, c.mainCommand) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what;
  }
  // During a build outside debugging every button beeps.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(atrium::DebugToolbox::OnClick(i, building).beep) << i;
  State running = stopped;
  running.running = true;
  // While the program runs the click is dropped, which the result marks with a flag of its own and
  // not with a beep.
  EXPECT_TRUE(atrium::DebugToolbox::OnClick(6, running).ignored);
  State help;
  help.helpMode = true;
  // In help mode the click gives the number of a help topic for the button.
  EXPECT_EQ(atrium::DebugToolbox::OnClick(6, help).helpContext, 23011u);
  auto toggle = atrium::DebugToolbox::OnClick(2, inSource);
  EXPECT_EQ(toggle.pluginCommand, 46);
  EXPECT_TRUE(toggle.activateSource);
  EXPECT_TRUE(atrium::DebugToolbox::OnClick(6, stopped).executing);
  atrium::Toolbox::ToolboxPlacement p{};
  atrium::DebugToolbox::SetDefaults(p, true);
  EXPECT_EQ(p.left, 25);
  EXPECT_EQ(p.top, 112);
  EXPECT_EQ(p.dock, atrium::Toolbox::DockNone);
  EXPECT_EQ(p.buttonWidth, 24);
}

}  // namespace

// ---- The Build toolbox ----
#include "standard_toolboxes.h"

namespace {

// Links the toolbox's codes to the main window's commands and these to the mode. Outside debugging
// all five are allowed, during debugging only those of the codes 101 and 102.
TEST(BuildToolboxCommands, CodesAndWhatDebuggingModeAllows) {
  using atrium::StandardToolboxes::BuildAllowed;
  using atrium::StandardToolboxes::BuildCommand;
  const struct {
    int code;
    UINT command;
    bool inDebugging;
  } rows[] = {{100, 5180, false}, {101, 5350, true}, {102, 5500, true}, {103, 5370, false}, {104, 6050, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(BuildCommand(r.code), r.command) << r.code;
    EXPECT_TRUE(BuildAllowed(r.command, false)) << r.code;
    EXPECT_EQ(BuildAllowed(r.command, true), r.inDebugging) << r.code;
  }
  // A code just below the first one gives 0, the answer for no command.
  EXPECT_EQ(BuildCommand(99), 0u);
}

}  // namespace

// ---- The address prompt ----
#include "exprprompt.h"

namespace {

TEST(AddressPrompt, TypesTextsAndMessage72) {
  using namespace atrium;
  EXPECT_TRUE(ExprPrompt::AcceptsType(30, 0));
  EXPECT_TRUE(ExprPrompt::AcceptsType(4, 0));
  EXPECT_FALSE(ExprPrompt::AcceptsType(9, 0));  // a float type
  // Kind 1 is judged by the kind it resolves to, the second argument: 0x44 is accepted there, and
  // 9 is refused just as it is when given directly.
  EXPECT_TRUE(ExprPrompt::AcceptsType(1, 0x44));
  EXPECT_FALSE(ExprPrompt::AcceptsType(1, 9));
  // The last expression outlives a single prompt, so it is cleared before the test looks at what
  // the prompt leaves in it.
  ExprPrompt::ClearLastExpr();
  Expr::Compiled c;
  // The variable holds settings as name=value, separated by semicolons. This one answers the
  // prompt with fval and gives the expression kind 9, which AcceptsType refuses above.
  SetEnvironmentVariableA("ATRIUM_STANDIN", "prompt.answer=fval;expr.type=9");
  EXPECT_FALSE(ExprPrompt::AskAddressExpr(c));
  EXPECT_EQ(ErrorView::LastMessage(), 72);
  EXPECT_EQ(ExprPrompt::LastExpr(), "fval");  // an entered text replaces the last one even when refused
  SetEnvironmentVariableA("ATRIUM_STANDIN", "");  // cancelled: the text stays
  EXPECT_FALSE(ExprPrompt::AskAddressExpr(c));
  EXPECT_EQ(ExprPrompt::LastExpr(), "fval");
  SetEnvironmentVariableA("ATRIUM_STANDIN", "prompt.answer=&buf;expr.type=30");
  EXPECT_TRUE(ExprPrompt::AskAddressExpr(c));
  EXPECT_EQ(c.typeKind, 30);
  // Passing null removes the variable. It belongs to the whole process, so a value left behind
  // would steer later tests as well.
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

// The language chosen at the prompt picks the syntax; the scope is the current source position's,
// else the current call frame's.
TEST(AddressPrompt, LanguageAndScopeBeforeCompiling) {
  using namespace atrium;
  const struct {
    // The second row gives both scopes and expects the one of the source position. The third sets
    // two languages and expects syntax 1, where the session's language 3 alone gives syntax 3 in
    // the row above, so the prompt's choice wins.
    const char* standin;
    int syntax;
    uint32_t scope;
  } cases[] = {
      {"prompt.answer=p;session.framescope=0x401000", 0, 0x401000},  // the session's language 1
      {"prompt.answer=p;session.language=3;session.sourcescope=0x402222;session.framescope=0x401000", 3, 0x402222},
      {"prompt.answer=p;session.language=3;prompt.language=2;session.framescope=0x403000", 1, 0x403000},
  };
  for (const auto& k : cases) {
    ExprPrompt::ClearLastExpr();
    // Every case begins from the same syntax and from scope 1, a scope that no row expects. The
    // scope checked afterwards must therefore have been set by the call and cannot be left over
    // from the case before.
    Expr::UsePascal();
    ExprSyms::SetScope(1);
    SetEnvironmentVariableA("ATRIUM_STANDIN", k.standin);
    Expr::Compiled c;
    EXPECT_TRUE(ExprPrompt::AskAddressExpr(c)) << k.standin;
    EXPECT_EQ(Expr::Syntax(), k.syntax) << k.standin;
    EXPECT_EQ(ExprSyms::Scope(), k.scope) << k.standin;
  }
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

// Evaluates expressions of several type kinds to an address. 0x77 is the segment handed in for
// values that bring none. The 16-bit row keeps only the low half of 0x12345678 and joins it to
// that segment, giving 0x77:0x5678, while the 32-bit integers stay flat with segment 0, even when
// the session's address tag is 3.
TEST(AddressPrompt, EvaluatedAddressesByTypeKind) {
  using namespace atrium;
  const struct {
    int kind, resolved;
    const char* standin;
    bool ok;
    uint8_t tag;
    uint16_t segment;
    uint32_t offset;
  } cases[] = {
      {36, 0, "expr.value=0x401234", true, dbg::AddrFlat, 0, 0x401234},  // a flat pointer: all 32 bits
      {36, 0, "expr.value=0x1234;expr.tag=3;expr.segment=0x2f", true, dbg::AddrSegmented, 0x2f, 0x1234},  // far
      {1, 0x44, "expr.value=0x405000", true, dbg::AddrFlat, 0, 0x405000},  // a named type resolved
      {1, 9, "expr.value=0x405000", false, 0, 0, 0},
      {6, 0, "expr.value=0x12345678;session.addrtag=3", true, dbg::AddrSegmented, 0x77, 0x5678},  // 16-bit
      {24, 0, "expr.value=0xbeef", true, dbg::AddrFlat, 0x77, 0xbeef},
      {7, 0, "expr.value=0x401000", true, dbg::AddrFlat, 0, 0x401000},  // a 32-bit integer: flat
      {8, 0, "expr.value=0x401000;session.addrtag=3", true, dbg::AddrFlat, 0, 0x401000},
      {11, 0, "expr.value=1", false, 0, 0, 0},  // a float gives no address
      {36, 0, "expr.value=0x401234;session.readable=0", false, 0, 0, 0},
      {36, 0, "expr.evaluate=0", false, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SetEnvironmentVariableA("ATRIUM_STANDIN", k.standin);
    Expr::Compiled c;
    c.typeKind = k.kind;
    c.resolvedKind = k.resolved;
    // Segment 1 occurs in none of the expected addresses. After a failure it shows that the
    // caller's address was not touched.
    dbg::TargetAddrRec a = dbg::MakeAddr(0, 1, 2);
    EXPECT_EQ(ExprPrompt::EvalAddress(c, 0x77, a), k.ok) << k.kind << " " << k.standin;
    if (!k.ok) {
      EXPECT_EQ(a.segment, 1) << "left alone on failure";
      // The remaining comparisons are about a successful result, so rows that expect a failure end
      // here.
      continue;
    }
    EXPECT_EQ(a.tag, k.tag) << k.standin;
    EXPECT_EQ(a.segment, k.segment) << k.standin;
    EXPECT_EQ(a.offset, k.offset) << k.standin;
  }
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
}

}  // namespace

// ---- View fonts ----
#include "viewfonts.h"

namespace {

// Checks a few entries of the font table and then how the text area's height follows the text's
// top edge. The lower end of the area stays in place, so what the top moves by is added to the
// height or taken from it.
TEST(ViewFontTable, SlotsAndTheTextAreaAfterAFontChange) {
  using atrium::ViewFonts::Spec;
  EXPECT_STREQ(Spec(0).face, "Peerline4X6");
  EXPECT_EQ(Spec(4).height, 16);
  EXPECT_EQ(Spec(4).width, 12);
  EXPECT_EQ(Spec(5).weight, FW_BOLD);
  EXPECT_STREQ(Spec(5).face, "Peerline8X8");
  // Huge (line height 17) to tiny (7): the text moves up by 10 and the area grows by 10.
  const int hugeTop = atrium::ViewScroll::TextTop(17), tinyTop = atrium::ViewScroll::TextTop(7);
  EXPECT_EQ(hugeTop - tinyTop, 10);
  EXPECT_EQ(atrium::ViewFonts::TextHeightAfterMove(200, hugeTop, tinyTop), 210);
  EXPECT_EQ(atrium::ViewFonts::TextHeightAfterMove(200, tinyTop, hugeTop), 190);
  // The area of 4 would shrink by 10. The height is held at 0 and does not become negative.
  EXPECT_EQ(atrium::ViewFonts::TextHeightAfterMove(4, tinyTop, hugeTop), 0);
}

}  // namespace

// ---- Watch view contents ----
#include "viewout.h"
#include "watchpoints.h"
#include "watchview.h"
#include "wnclass.h"

namespace {

using namespace atrium;

class WatchContents : public ::testing::Test {
 protected:
  // Brings the shared state to a known start: no steering variable, a stopped program in debugging
  // mode, and empty lists. The tests compare whole logs and journals, so anything left by another
  // test would make them fail.
  void SetUp() override {
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
    WnClass::Flags() = ViewFlags{};
    WnClass::Flags().debugMode = WnClass::Flags().programLoaded = WnClass::Flags().commandMode = true;
    Watchpoints::ClearAll();
    DbgKernel::ClearLog();
    ViewCmdTable::Clear();
    WatchView::Init();
  }
  // Takes the watch view out again and resets the list, the variable and the flags, since tests of
  // other views share them.
  void TearDown() override {
    WatchView::Uninstall();
    Watchpoints::ClearAll();
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
    WnClass::Flags() = ViewFlags{};
  }
  static WatchpointRec Soft(const char* text, uint32_t start, uint32_t size) {
    WatchpointRec w;
    w.text = text;
    w.start.offset = start;
    w.size = size;
    // The saved bytes are 1, 1, 2, 3 and so on: each byte is its index, except that the first is
    // 1. The expected lines below show this row of numbers.
    for (uint32_t i = 0; i < size; ++i) w.saved.push_back(static_cast<uint8_t>(i == 0 ? 1 : i));
    return w;
  }
  static std::string LineOf(int n) {
    // A fresh context for every line, because the output appends to what the context already
    // holds.
    ViewText::LineContext ctx;
    ViewOut::Line(WatchView::kKind, n, ctx);
    return std::string(ctx.line, static_cast<size_t>(ctx.length));
  }
  static std::string HeaderText() {
    ViewText::LineContext ctx;
    ViewOut::Header(WatchView::kKind, ctx);
    return std::string(ctx.line, static_cast<size_t>(ctx.length));
  }
};

// Compares whole lines, spaces included, for each sort of watchpoint in hexadecimal and in
// decimal. The address range ends at start + size - 1, so 4 bytes at 0040A000 end at 0040A003.
TEST_F(WatchContents, LineFormats) {
  WatchpointRec seg;
  seg.text = "segword";
  seg.start.tag = 3;
  seg.start.segment = 0x47;
  seg.start.offset = 0x1000;
  seg.size = 2;
  // The bytes are shown in the order in which they are saved, not as one number: 34 12 and in
  // decimal 52 18.
  seg.saved = {0x34, 0x12};
  WatchpointRec hard;
  hard.text = "flag";
  hard.start.offset = 0x402000;
  hard.size = 1;
  // The marker puts # in the first column, where the other address watchpoints have a space.
  hard.marker = true;
  WatchpointRec expr;
  expr.text = "n > 3";
  expr.isExpression = true;
  expr.expression = "n > 3";
  // A name longer than its column is not cut. It pushes the rest of the line to the right.
  WatchpointRec longName = Soft("a_long_variable", 0x10, 1);
  Watchpoints::Add(Soft("counter", 0x40A000, 4));
  Watchpoints::Add(Soft("buffer", 0x40B000, 20));
  Watchpoints::Add(hard);
  Watchpoints::Add(seg);
  Watchpoints::Add(expr);
  Watchpoints::Add(longName);
  struct Row {
    int line;
    const char* hex;
    const char* decimal;
  };
  // The marker column first; a 20-byte watchpoint shows its first nine saved bytes.
  const Row rows[] = {
      {1, " counter    [0040A000 ..0040A003]   01 01 02 03", " counter    [4235264  ..4235267]   1 1 2 3"},
      {2, " buffer     [0040B000 ..0040B013]   01 01 02 03 04 05 06 07 08",
       " buffer     [4239360  ..4239379]   1 1 2 3 4 5 6 7 8"},
      {3, "#flag       [00402000 ..00402000]   ", "#flag       [4202496  ..4202496]   "},
      {4, " segword    [0047:1000..1001]   34 12", " segword    [71:4096  ..4097]   52 18"},
      {5, "  eval   ", "  eval   "},
      {6, " a_long_variable  [00000010 ..00000010]   01", " a_long_variable  [16       ..16]   1"},
      {7, " Internal Error: Unknown Watchpoint", " Internal Error: Unknown Watchpoint"},
  };
  // Six watchpoints give six lines, so the seventh row asks for a line past the end and expects
  // the error text.
  EXPECT_EQ(ViewOut::LineCount(WatchView::kKind), 6);
  for (const Row& r : rows) EXPECT_EQ(LineOf(r.line), r.hex) << r.line;
  // Number kind 5 shows addresses and bytes in decimal. The setting belongs to the view and not to
  // this test, so it is put back to 0 at the end.
  ViewOut::SetNumberKind(WatchView::kKind, 5);
  for (const Row& r : rows) EXPECT_EQ(LineOf(r.line), r.decimal) << r.line;
  ViewOut::SetNumberKind(WatchView::kKind, 0);
}

TEST_F(WatchContents, HeaderEmptyLineAndOutsideDebugging) {
  EXPECT_EQ(HeaderText(), "Granularity: Procedure");
  // The commands are run by their codes, as the menu would do it. 177 and 176 change the
  // granularity, which the header must show at once, and each leaves one message in the log, in
  // the order of the calls.
  ViewCmdTable::Run(177);
  EXPECT_EQ(HeaderText(), "Granularity: Statement");
  ViewCmdTable::Run(176);
  EXPECT_EQ(HeaderText(), "Granularity: Assembly");
  EXPECT_EQ(Watchpoints::Granularity(), 1);
  EXPECT_EQ(DbgKernel::LogLines(), (std::vector<std::string>{"message 78", "message 77"}));
  SetEnvironmentVariableA("ATRIUM_STANDIN", "dbgkernel.targetkind=2");
  EXPECT_EQ(HeaderText(), "");
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  // No watchpoints: one empty line.
  EXPECT_EQ(ViewOut::LineCount(WatchView::kKind), 1);
  EXPECT_EQ(LineOf(1), " ");
  Watchpoints::Add(Soft("x", 0x100, 4));
  // The watchpoint just added is still in the list. Outside debugging the view must nevertheless
  // look as if there were none, and its header is empty too.
  WnClass::Flags().debugMode = false;
  EXPECT_EQ(ViewOut::LineCount(WatchView::kKind), 1);
  EXPECT_EQ(LineOf(1), " ");
  EXPECT_EQ(HeaderText(), "");
}

TEST_F(WatchContents, UpdateFreezesAndTheCurrentLineFollowsTheLast) {
  // A reference to the view's own state, so it shows the effect of each Update and lets the test
  // move the current line.
  WatchView::State& s = WatchView::GetState();
  EXPECT_EQ(WatchView::LastThawReason(), 15);
  EXPECT_EQ(WatchView::Update(), 1);
  EXPECT_FALSE(s.frozen);
  Watchpoints::Add(Soft("a", 0x100, 4));
  EXPECT_EQ(WatchView::Update(), 1);
  EXPECT_TRUE(s.frozen);
  // The only line is also the last one, which matters for the next step: adding a second
  // watchpoint must take the current line along to 2.
  EXPECT_EQ(s.currentLine, 1);
  Watchpoints::Add(Soft("b", 0x200, 4));
  EXPECT_EQ(WatchView::Update(), 2);
  EXPECT_EQ(s.currentLine, 2);  // it was on the last line
  Watchpoints::Add(Soft("c", 0x300, 4));
  // Moves off the last line before updating. The current line must then stay at 1 although the
  // list has grown to three.
  s.currentLine = 1;
  EXPECT_EQ(WatchView::Update(), 3);
  EXPECT_EQ(s.currentLine, 1);
  Watchpoints::ClearAll();
  EXPECT_EQ(WatchView::Update(), 1);
  // With the list empty the view is thawed again, and the reason 19 tells this apart from the 15
  // that was there after Init.
  EXPECT_FALSE(s.frozen);
  EXPECT_EQ(WatchView::LastThawReason(), 19);
}

TEST_F(WatchContents, ClearingAnExpressionWatchLeavesItListed) {
  WatchpointRec expr;
  expr.text = "i";
  expr.isExpression = true;
  expr.expression = "i == 10";
  // The expression stands between two address watchpoints, so that removing the third can be told
  // from removing the second.
  Watchpoints::Add(Soft("a", 0x100, 4));
  Watchpoints::Add(expr);
  Watchpoints::Add(Soft("b", 0x200, 4));
  WatchView::Update();
  WatchView::GetState().currentLine = 2;
  ViewCmdTable::Run(174);
  EXPECT_EQ(Watchpoints::Count(), 3);
  WatchView::GetState().currentLine = 3;
  ViewCmdTable::Run(174);
  ASSERT_EQ(Watchpoints::Count(), 2);
  EXPECT_EQ(Watchpoints::Nth(2)->expression, "i == 10");
  // Show in memory: nothing for the expression, the start address for an address watchpoint.
  WatchView::GetState().currentLine = 2;
  ViewCmdTable::Run(172);
  WatchView::GetState().currentLine = 1;
  ViewCmdTable::Run(172);
  EXPECT_EQ(MemoryViewAddr::Get().offset, 0x100u);
  EXPECT_FALSE(MemoryViewAddr::HasExpr());
  ViewCmdTable::Run(175);
  // Clearing all does remove the expression as well, unlike clearing it by its line.
  EXPECT_EQ(Watchpoints::Count(), 0);
  EXPECT_EQ(DbgKernel::LogLines(),
            (std::vector<std::string>{"message 75 2", "message 75 3", "message 80 1", "message 76"}));
  // The journal lists the commands that were run, including those without effect, while the log
  // above has only the messages they caused.
  EXPECT_EQ(ViewCmdTable::Journal(), (std::vector<int>{174, 174, 172, 172, 175}));
}

TEST_F(WatchContents, SettingAWatchpointAndItsFailures) {
  // Cancelled: nothing.
  ViewCmdTable::Run(173);
  EXPECT_EQ(Watchpoints::Count(), 0);
  // The dialog's answer is an address and a size. Twenty bytes from 0x5000 end at 0x5013, and the
  // line shows the first nine of them.
  SetEnvironmentVariableA("ATRIUM_STANDIN", "addrdlg.answer=0x5000,20");
  ViewCmdTable::Run(173);
  ASSERT_EQ(Watchpoints::Count(), 1);
  EXPECT_EQ(Watchpoints::Nth(1)->size, 20u);
  EXPECT_EQ(LineOf(1), " 5000       [00005000 ..00005013]   00 01 02 03 04 05 06 07 08");
  // Forces two failures when the watchpoint is set. Each has to be reported by a request with a
  // reason of its own, 68 or 69.
  for (auto [forced, reason] : {std::pair{"0x1C", 68}, std::pair{"0x1D", 69}}) {
    SetEnvironmentVariableA("ATRIUM_STANDIN", (std::string("addrdlg.answer=0x6000,4;watchpoints.set=") + forced).c_str());
    ViewCmdTable::Run(173);
    // Stops the test when no request was made, because reading the last element of an empty list
    // is undefined.
    ASSERT_FALSE(DbgKernel::Requests().empty());
    EXPECT_EQ(DbgKernel::Requests().back(), (std::pair<int, int>{1, reason}));
  }
  SetEnvironmentVariableA("ATRIUM_STANDIN", "addrdlg.answer=0x6000,4;watchpoints.set=23");
  ViewCmdTable::Run(173);
  // This failure makes no request, so the two from the loop are still the only ones. The count on
  // the next line shows that none of the three failures added a watchpoint.
  EXPECT_EQ(DbgKernel::Requests().size(), 2u);
  EXPECT_EQ(Watchpoints::Count(), 1);
}

// Goes through the conditions one at a time: the first calls fail on command mode and on the state
// codes 0 and 16, and only state 3 lets the refresh run. At the end state 3 still holds, but the
// program is no longer loaded, and that alone is enough to refuse.
TEST_F(WatchContents, DeferredRefreshOnlyWhileTheProgramRuns) {
  EXPECT_FALSE(Views::DeferredRefresh());  // ready for commands
  WnClass::Flags().commandMode = false;
  EXPECT_FALSE(Views::DeferredRefresh());  // state code 0
  SetEnvironmentVariableA("ATRIUM_STANDIN", "dbgkernel.state=16");
  EXPECT_FALSE(Views::DeferredRefresh());
  SetEnvironmentVariableA("ATRIUM_STANDIN", "dbgkernel.state=3");
  EXPECT_TRUE(Views::DeferredRefresh());
  // The refused calls before must not have flushed anything, so the count is exactly one.
  EXPECT_EQ(ViewMgr::FlushCount(), 1);
  WnClass::Flags().programLoaded = false;
  EXPECT_FALSE(Views::DeferredRefresh());
}

}  // namespace

// ---- The trace switches' text ----
#include "tracewin.h"

TEST(TraceSwitches, FlagsWrittenAsFourUpperCaseHexDigits) {
  // Small values are filled up with zeros to four digits. Of a larger one only the low 16 bits are
  // shown: 0x12345 gives 2345.
  const std::pair<unsigned, const char*> rows[] = {
      {0x0000, "0x0000"}, {0x0024, "0x0024"}, {0x003F, "0x003F"}, {0xABCD, "0xABCD"}, {0x12345, "0x2345"}};
  for (const auto& r : rows) EXPECT_EQ(atrium::TraceOpts::FlagsText(r.first), r.second) << r.first;
}

// ---- The graphic data view's geometry ----
#include "graph_fixtures.h"
#include "graphgrid.h"
#include "graphwin.h"

namespace {
using atrium::GraphFrame;
namespace GraphWin = atrium::GraphWin;

// Follows the integer arithmetic of the graph's frame. The drawing square is 0x7FFF wide with its
// centre at 0x3FFF = 16383, and the cells are 16383 / 10 = 1638 by 16383 / 2 = 8191. Since the
// quotients are cut, the expected values are built from them and not from the exact sizes.
TEST(GraphGeometry, FramesZoomAndCentring) {
  const atrium::Graph g = atrium::GraphFixtures::ListFixture(3);  // x -6, 0, 6; boxes 2 by 1 half-units
  GraphFrame f = GraphWin::BuildFrame(g);
  EXPECT_EQ(f.cellW, 0x3FFF / 10);
  EXPECT_EQ(f.cellH, 0x3FFF / 2);
  EXPECT_EQ(f.boxW, 4 * 1638);
  EXPECT_EQ(f.boxH, 2 * 8191);
  EXPECT_EQ(f.halfW, 2 * 1638);
  EXPECT_EQ(f.halfH, 8191);
  EXPECT_EQ(f.shadowX, 6552 / 12);
  EXPECT_EQ(f.shadowY, 16382 / 10);
  // The first position is that of the leftmost box: -6 * 1638 + 16383 = 6555.
  EXPECT_EQ(f.posX, -6 * 1638 + 0x3FFF);
  EXPECT_EQ(f.posY, 0x3FFF);
  // Zooming in six times stops at 32; zooming out below 1 does nothing.
  const int16_t ins[] = {2, 4, 8, 16, 32, 32};
  for (int16_t want : ins) {
    GraphWin::ZoomIn(f);
    EXPECT_EQ(f.zoomX, want);
    EXPECT_EQ(f.zoomY, want);
  }
  // Five steps lead from 32 back to 1, so the last two of the seven must change nothing.
  for (int i = 0; i < 7; ++i) GraphWin::ZoomOut(f);
  EXPECT_EQ(f.zoomX, 1);
  EXPECT_EQ(f.zoomY, 1);
  GraphWin::ZoomIn(f);
  GraphWin::ZoomReset(f);
  EXPECT_EQ(f.zoomX, 1);
  // The reset also moves the position to the centre of the square, not just the zoom back to 1.
  EXPECT_EQ(f.posX, 0x3FFF);
  // Centring in 16 bits: at zoom 1 the square's centre puts the origin at (0, -1); at zoom 4 a
  // quarter of the square is shown around the point.
  GraphWin::CentreOn(f, 0x3FFF, 0x3FFF);
  EXPECT_EQ(f.originX, 0);
  EXPECT_EQ(f.originY, -1);
  f.zoomX = f.zoomY = 4;
  GraphWin::CentreOn(f, 0x3FFF, 0x3FFF);
  // A quarter of the square is 8191, and half of that 4095, so the left edge is 16383 - 4095 =
  // 12288.
  EXPECT_EQ(f.originX, 0x3FFF - 0x7FFF / 4 / 2);
  // The vertical sum goes past 16 bits and has to wrap: 16383 + 4095 + 32769 = 53247, which is
  // -12289 as a signed 16-bit number.
  EXPECT_EQ(f.originY, static_cast<int16_t>(0x3FFF + 0x7FFF / 4 / 2 + 0x8001));
}

TEST(GraphGeometry, ArrowheadsAndTheirBuckets) {
  struct Bucket {
    int t, k;
  };
  // Gives the first and last value of the buckets, so that a limit shifted by one is noticed. The
  // value t is a hundred times the steepness: 200 down for 39 across gives 20000 / 39 = 512, in
  // bucket 8.
  const Bucket buckets[] = {{0, 1},   {17, 1},  {18, 2},  {35, 2},  {36, 3},  {57, 3},  {58, 4},  {83, 4},  {84, 5},
                            {118, 5}, {119, 6}, {172, 6}, {173, 7}, {274, 7}, {275, 8}, {566, 8}, {567, 9}, {1800, 9}};
  for (const Bucket& b : buckets) EXPECT_EQ(GraphWin::Bucket(b.t), b.k) << b.t;
  struct Arc {
    // The line runs from (a, b) to (c, d). The two points are the ends of the arrowhead's strokes,
    // measured from the tip, so for a line pointing right both have a negative x.
    int a, b, c, d;
    bool drawn;
    POINT first, second;
  };
  // Shadow width 10: the arrowhead is 40 long.
  const Arc arcs[] = {
      {0, 0, 39, 39, false, {}, {}},  // below 4 shadow widths both ways: none
      {0, 0, 5, -200, true, {-10, 38}, {10, 38}},  // steep: more than 18 down per across
      {0, 0, 39, -200, true, {-20, 34}, {0, 40}},  // 5 per across: t 512, bucket 8 and 11
      {0, 0, 40, 0, true, {-38, 10}, {-38, -10}},  // horizontal, pointing right
      {100, 0, 0, 0, true, {38, 10}, {38, -10}},  // horizontal, pointing left
      {0, 0, 0, 40, true, {10, -38}, {-10, -38}},  // vertical
      {0, 0, 100, -100, true, {-34, 20}, {-20, 34}},  // 45 degrees: bucket 5 and 8
      {0, 0, 200, 20, true, {-39, 6}, {-37, -13}},  // t 10: bucket 1 (cos 98, sin -17) and 4
  };
  for (const Arc& a : arcs) {
    POINT barbs[2] = {};
    EXPECT_EQ(GraphWin::Arrowhead(a.a, a.b, a.c, a.d, 10, barbs), a.drawn) << a.c << "," << a.d;
    // Without an arrowhead there are no points to compare. The limit is four shadow widths: 39
    // both ways is too short, while 40 in one direction is enough.
    if (!a.drawn) continue;
    EXPECT_EQ(barbs[0].x, a.first.x) << a.c << "," << a.d;
    EXPECT_EQ(barbs[0].y, a.first.y) << a.c << "," << a.d;
    EXPECT_EQ(barbs[1].x, a.second.x) << a.c << "," << a.d;
    EXPECT_EQ(barbs[1].y, a.second.y) << a.c << "," << a.d;
  }
}

TEST(GraphGeometry, LabelFontsByBoxSize) {
  struct Row {
    int w, h, slot;
  };
  // A font needs both enough width and enough height. The boxes 120 by 33 and 121 by 32 each miss
  // one limit and stay at slot 3, while 121 by 33 reaches slot 4. Slot -1 means no label.
  const Row rows[] = {{40, 100, -1}, {200, 12, -1}, {41, 13, 0},  {80, 30, 0},  {81, 17, 1},  {81, 21, 2},
                      {101, 28, 2},  {101, 29, 3},  {120, 33, 3}, {121, 32, 3}, {121, 33, 4}, {500, 500, 4}};
  for (const Row& r : rows) EXPECT_EQ(GraphWin::LabelSlot(r.w, r.h), r.slot) << r.w << " x " << r.h;
}
// A builder's grid as the view's graph: a pointer graph's large units scaled to boxes 2 by 1, the
// invisible placeholder left out while the lines keep their clipped ends, a nested grid a
// subgraph, the category the label kind.
TEST(GraphGeometry, BuilderGridsBecomeViewGraphs) {
  auto grid = GraphGrid::Create();
  // With boxes of 8191 by 2730 mapped to 2 by 1, the box at (-8191, 5460) comes out at (-2, 2).
  grid->cellW = 8191;
  grid->cellH = 2730;
  auto box = [&](const char* name, int x, int y, uint8_t category) {
    GraphGrid::BoxText* t = GraphGrid::NewText(*grid);
    t->category = category;
    t->valueText = category == 6 ? "42" : "[   0:1000]";
    t->typeText = "struct N *";
    GraphGrid::Box* b = GraphGrid::NewBox(*grid, name, t);
    b->x = int16_t(x);
    b->y = int16_t(y);
    // The box is linked into the grid here, before the test sets flags on some of the returned
    // boxes. The grid keeps the same object, so FromGrid sees those later changes.
    GraphGrid::InsertBox(*grid, b);
    return b;
  };
  GraphGrid::Box* p = box("p", -8191, 5460, 0);
  box("v", -8191, 0, 6);  // right below p: p has no bottom face
  GraphGrid::Box* hidden = box("", 8191, 5460, 6);
  hidden->invisible = true;
  GraphGrid::Box* q = box("|q|", 8191, 0, 5);
  q->nested = true;
  q->nestedGrid = GraphGrid::Create();
  q->nestedGrid->cellW = 2;
  q->nestedGrid->cellH = 1;
  GraphGrid::Box* inner = GraphGrid::NewBox(*q->nestedGrid, "inner", GraphGrid::NewText(*q->nestedGrid));
  GraphGrid::InsertBox(*q->nestedGrid, inner);
  // The first line ends at the hidden box and the second starts there, so together they cover both
  // ways in which a line can meet a box that is not drawn.
  GraphGrid::AddLine(*grid, p, hidden, -8191 + 8191, 5460, 8191, 5460);
  GraphGrid::AddLine(*grid, hidden, q, 8191, 5460, 8191, 2730);
  const atrium::Graph g = atrium::GraphData::FromGrid(*grid);
  EXPECT_EQ(g.w, 2);
  EXPECT_EQ(g.h, 1);
  // Four boxes were put in and the hidden one is left out. The order is the grid's and not that of
  // the calls: v comes before p, although p was added first.
  ASSERT_EQ(g.nodes.size(), 3u);
  EXPECT_EQ(g.nodes[0].name, "v");
  EXPECT_EQ(g.nodes[0].x, -2);
  EXPECT_EQ(g.nodes[0].y, 0);
  EXPECT_EQ(g.nodes[0].labelKind, 6);
  EXPECT_EQ(g.nodes[0].alt, "42");
  EXPECT_EQ(g.nodes[1].name, "p");
  EXPECT_EQ(g.nodes[1].y, 2);
  EXPECT_EQ(g.nodes[1].type, "struct N *");
  EXPECT_TRUE(g.nodes[1].noBottomFace);
  EXPECT_FALSE(g.nodes[0].noBottomFace);
  EXPECT_EQ(g.nodes[2].name, "|q|");
  EXPECT_EQ(g.nodes[2].labelKind, 5);
  // This is an index into the list of subgraphs, not a count, so 0 means the first one.
  ASSERT_EQ(g.nodes[2].subgraph, 0);
  ASSERT_EQ(g.subgraphs.size(), 1u);
  EXPECT_EQ(g.subgraphs[0].nodes.size(), 1u);
  ASSERT_EQ(g.arcs.size(), 2u);
  EXPECT_TRUE(g.arcs[0].hasEnds);
  EXPECT_FALSE(g.arcs[0].pointed);  // into the placeholder: no arrowhead
  // There is no node to refer to for the hidden box, so the arc ends at -1 and relies on its own
  // end points.
  EXPECT_EQ(g.arcs[0].to, -1);
  EXPECT_TRUE(g.arcs[1].pointed);
  EXPECT_EQ(g.arcs[1].to, 2);
  // The end point is scaled like the boxes: (8191, 2730) becomes (2, 1).
  EXPECT_EQ(g.arcs[1].x2, 2);
  EXPECT_EQ(g.arcs[1].y2, 1);
  EXPECT_EQ(g.minX, -2);
  EXPECT_EQ(g.maxX, 2);
}

}  // namespace

// ---- The colour panel's tables ----
#include "panelwin.h"

namespace {
namespace PanelWin = atrium::PanelWin;

// Checks the name list's order, the entry chosen when the panel is opened from a view, the steps
// of a colour channel and the search for the nearest palette colour. The names must increase
// strictly, so a name that occurs twice fails too.
TEST(ColourPanelTables, EntriesChannelsAndNearestIndex) {
  // The list is sorted and its position is the entry: the names are in order.
  for (int i = 1; i < PanelWin::kEntries; ++i)
    EXPECT_LT(std::string(PanelWin::kNames[i - 1]), std::string(PanelWin::kNames[i])) << i;
  EXPECT_STREQ(PanelWin::kNames[31], "Source Window");
  struct Open {
    int kind, entry;
  };
  // The last three kinds share entry 1, while the others have entries of their own.
  const Open opens[] = {{6, 31}, {2, 21}, {3, 25}, {4, 5}, {5, 7}, {7, 23}, {9, 29}, {10, 27}, {13, 19},
                        {14, 3}, {15, 37}, {17, 33}, {18, 35}, {24, 17}, {8, 1}, {16, 1}, {0, 1}};
  for (const Open& o : opens) EXPECT_EQ(PanelWin::OpeningEntry(o.kind), o.entry) << o.kind;
  struct Step {
    int value, code, thumb, after;
  };
  // A page is 20 and a line is 1, and results are held between 0 and 255: 250 plus a page gives
  // 255, 10 less a page gives 0. The end of scrolling leaves the value alone.
  const Step steps[] = {{100, SB_PAGERIGHT, 0, 120}, {250, SB_PAGERIGHT, 0, 255}, {10, SB_PAGELEFT, 0, 0},
                        {0, SB_LINELEFT, 0, 0},      {255, SB_LINERIGHT, 0, 255}, {7, SB_LINERIGHT, 0, 8},
                        {7, SB_THUMBTRACK, 255, 255}, {7, SB_THUMBPOSITION, 300, 255}, {7, SB_ENDSCROLL, 0, 7}};
  for (const Step& s : steps) EXPECT_EQ(PanelWin::ChannelAfter(s.value, s.code, s.thumb), s.after) << s.value;
  // Smallest sum of the channels' differences; the first of equals wins; an empty range none.
  const PALETTEENTRY pal[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {250, 5, 0, 0}, {128, 128, 128, 0}};
  // The differences to index 3 add up to 2 + 2 + 0 = 4, and to index 1 to 3 + 3 + 0 = 6, so the
  // darker red is nearer.
  EXPECT_EQ(PanelWin::NearestIndex(pal, 5, 252, 3, 0), 3);
  EXPECT_EQ(PanelWin::NearestIndex(pal, 5, 255, 0, 0), 1);
  // Grey is 28 away in each channel, 84 in all, against 300 for black.
  EXPECT_EQ(PanelWin::NearestIndex(pal, 5, 100, 100, 100), 4);
  EXPECT_EQ(PanelWin::NearestIndex(pal, 3, 64, 64, 0), 0);  // 128 to index 0, 1 and 2: the first
  EXPECT_EQ(PanelWin::NearestIndex(pal, 0, 1, 2, 3), -1);
  // The last text entry and the first one after it; entry 31 is the source window's name checked
  // above.
  EXPECT_TRUE(PanelWin::IsTextEntry(30));
  EXPECT_FALSE(PanelWin::IsTextEntry(31));
  EXPECT_TRUE(PanelWin::IsGraphEntry(8));
  EXPECT_FALSE(PanelWin::IsGraphEntry(18));
}
}  // namespace
