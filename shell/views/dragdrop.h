// Drag and drop between the debugger views: the selected line of one view dragged onto another
// asks the target for the matching information (a module onto the source view shows its source,
// a data item onto the graphic data view draws it, ...). The drop runs one view command chosen by
// the pair (source kind, target kind). Also the assembly view's margin drag, which moves a
// breakpoint or the execution point to another line.
//
// One drag at a time, on the user-interface thread: the state is the module's own.
#pragma once

#include <windows.h>

namespace atrium {

namespace DragDrop {

// What the drag asks of its neighbours: the editor bridge's plug-in drops and file opening, the
// project window's selection and the debug session's spy. The defaults answer as a bridge without
// plug-in drops: no drop, nothing opened, no selection; the main program installs the bridge and
// the project manager. The spy's capture flag and the run state are stand-ins (never capturing,
// stopped) until the debug session control installs its own.
struct Peers {
  BOOL (*checkPlugInDrop)(HWND source, HWND target);
  BOOL (*checkPlugInDropAtPos)(HWND source, int x, int y);
  void (*performDropCommand)(HWND source, HWND target);
  void (*performPlugInDrop)(HWND target, int sourceKind, const char* text);
  HWND (*ownedPlugInWindow)(HWND window);
  // Opens the file in an editor window at the drop rectangle (screen); true when nothing opened.
  bool (*openFileAt)(char* path, const RECT& drop);
  // The path of the first file selected in the project window (256 bytes); false when none.
  BOOL (*firstSelectedFile)(char* path);
  // The open project is a Java project (asked only while a project is open).
  bool (*isJavaProject)();
  // The spy captures messages, and the session's run state (0 to 3).
  bool (*spyCapturing)();
  int (*runState)();
};
Peers DefaultPeers();
void SetPeers(const Peers& peers);

// Clears the drag and drop flags (module initialisation).
void Init();

// The targets a source kind accepts, without the mode rules (the kind itself always).
bool KindAccepts(int sourceKind, int targetKind);
// The mode rules on top: outside debugging and for a Java project some pairs are refused, and the
// spy's drops while it captures a running program.
struct Modes {
  bool debugMode = false;
  bool javaProjectOpen = false;  // a project is open and it is a Java project
  bool spyCapturing = false;
  int runState = 0;
};
bool Accepts(int sourceKind, int targetKind, const Modes& modes);
// The view command a drop runs: -1 when the pair runs none (plug-in sources and the module's
// file opening are not commands).
int DropCode(int sourceKind, int targetKind);
// The drag cursor's resource name of a kind ("CMOD", "CDAT", ...; null for none).
const char* CursorName(int kind);

// The drop target under a point of the window's client area: a view window, the project view,
// the class browser, the command window, the error view or a plug-in window; null for none.
HWND FindTarget(HWND window, int x, int y);

// A drag from a view (the click's y in its client area), from the project window's file list
// (capture on the list, positions in its client area) and from a plug-in view with its own cursor.
void Begin(HWND source, int y);
void BeginFromProject(HWND sourceView, HWND captureWindow, int x, int y);
void BeginWithCursor(HWND source, HCURSOR cursor);
void Track(int x, int y);
void End();

bool Dragging();
bool DropInProgress();
// The target the last move found and its kind (0: no acceptable target).
HWND TargetWindow();
int TargetKind();
// The running drag's cursors (null when no drag runs).
HCURSOR DragCursor();
HCURSOR NoDropCursor();

// The mouse messages of a view kind's procedure: a press begins a drag of the view's item when the
// program is ready and the kind live, moves track it and the release ends it (the assembly view
// offers the press to its margin drag first). Answers true with the result when the message is
// done; false lets it go on to the common procedure.
bool KindMouse(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

}  // namespace DragDrop

namespace AsmMargin {

// The line procedures the assembly view hands in; each works on the view's current line.
struct LineProcs {
  bool (*breakpointAtLine)();
  bool (*executionAtLine)();
  void (*runToLine)();
  void (*setExecutionPoint)();
  void (*clearBreakpoint)();
  void (*setBreakpoint)();
};
// The assembly view's procedures. Until the debugger's assembly view installs its own, a stand-in
// answers that no line holds a breakpoint or the execution point (so no margin drag starts).
void SetLineProcs(const LineProcs& procs);
const LineProcs& InstalledLineProcs();

// Clears the margin-drag flag (module initialisation).
void Init();

enum State { kNone = 0, kMoveBreakpoint = 1, kCopyBreakpoint = 2, kRunToLine = 3, kSetExecution = 4 };

bool Begin(HWND window, int x, int y, bool control, const LineProcs& procs);
void Track(HWND window, int x, int y);
void End(HWND window, int x, int y);
// 0 inside the text area, 1 above it, 2 below, 3 beside.
int HitText(HWND window, int x, int y);
bool Active();
State CurrentState();
// The cursor the margin drag shows (null until the first move).
HCURSOR Cursor();

}  // namespace AsmMargin

}  // namespace atrium
