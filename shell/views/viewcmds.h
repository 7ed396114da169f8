// The commands of the six list-like debugger view kinds (assembly, breakpoint, call, data,
// inspector, watch): the command id to command code tables, the conditions under which a code
// runs, the kinds' command ranges and their menu enablers.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace atrium {

// The view kinds the shell knows by number.
enum ViewKind : int {
  kKindLog = 2,
  kKindModule = 3,
  kKindCall = 4,
  kKindData = 5,
  kKindSource = 6,
  kKindMemory = 7,
  kKindAssembly = 8,
  kKindRegister = 9,
  kKindProcedure = 10,
  kKindClass = 11,
  kKindClassBrowser = 12,
  kKindHelp = 13,
  kKindBreakpoint = 14,
  kKindWatch = 15,
  kKindTrace = 16,
  kKindSpy = 17,
  kKindThread = 18,
  kKindInspector = 19,
  kKindGraphic = 24,
};

namespace ViewCmds {

// The state the conditions look at.
struct Conditions {
  bool programLoaded = false;
  bool commandMode = false;  // the program is stopped and takes commands
  bool debugMode = false;
  bool kindLive = false;  // the live byte of the kind's view state
  bool javaBrowse = false;  // Java symbols are being browsed
};

enum class Action {
  Run,  // run `code` through the command table, then flush and update the views
  RadioThenRun,  // move the radio check to the id, then run `code`
  ToMainWindow,  // send the id to the main window as WM_COMMAND
  Swallow,  // taken, nothing happens
  PassOn,  // not taken here: the common view procedure gets it
};

struct Outcome {
  Action action = Action::PassOn;
  int code = -1;
};

// The code of a command id for the kind; -1 when the id is not in the kind's table.
int CodeFor(int kind, UINT id, bool javaBrowse);
// The codes of a double click and of a right double click (-1 when the kind has none).
int DoubleClickCode(int kind, bool javaBrowse);
int RightDoubleClickCode(int kind, bool javaBrowse);
// What happens to a command id picked in a view of the kind.
Outcome Route(int kind, UINT id, const Conditions& c);
// What a double click (right: the right button) does.
Outcome RouteDoubleClick(int kind, bool right, const Conditions& c);
// True when the id lies in the kind's command range (bounds included); false for every id of a
// kind without a range (module, class information, plug-in views).
bool InRange(int kind, UINT id);
// The ids of the watch view's radio group.
constexpr UINT kWatchRadioFirst = 19701, kWatchRadioLast = 19703;

// The enabled state of the kind's commands for its menu enabler: (id, enabled) pairs, and for the
// data view the popups of its menu bar by position (position, enabled).
struct EnablerContext {
  bool on = false;
  bool debugMode = false;
  bool cppEdition = true;
  bool projectOpen = false;
  bool javaProject = false;
  bool programLoaded = false;
  bool javaEdition = false;
  // The kind's menu bar is its Java variant (the data view's: View, then Evaluate!).
  bool javaMenus = false;
  // The debug session's two answers for the spy view: no spy for the loaded program (a Java
  // session), and the program waiting remotely (never: no program is debugged through a remote
  // agent from here).
  bool spyUnavailable = false, remoteWait = false;
  // The spy log is open (Open is enabled while not, Close and Pause while it is).
  bool spyLogging = false;
};
struct EnablerState {
  std::vector<std::pair<UINT, bool>> items;
  std::vector<std::pair<UINT, bool>> popups;
};
EnablerState Enabler(int kind, const EnablerContext& c);

// Carries out an outcome for a view window: runs the code through the command table and flushes
// the views, moves the radio check in the menu, or sends the id to the main window. Answers true
// when the command was taken (everything but PassOn).
bool Execute(const Outcome& o, UINT id, HMENU menu, HWND mainWindow);

}  // namespace ViewCmds
}  // namespace atrium
