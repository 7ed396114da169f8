// Debugger margin markers: the editor-wide debugging flag, the source links through which panes
// learn the breakpoint and execution marker of a line and send debugger commands for it, the
// margin pictures (a red disc for every kind of breakpoint, a black arrow for the execution point,
// the arrow over the disc), showing the execution line, and dropping a
// dragged marker to move, copy or remove a breakpoint or to move the execution point.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class cEditBuffer;
class cEditPane;
struct sMarginMarkerRecord;

// The host's link between a buffer and the debugger (lines from 1).
struct iSourceLink {
  virtual int32_t Request(int32_t command, int32_t line, const std::string& context, int32_t perform) = 0;
  // 0 when the text was passed on to the debugger.
  virtual int32_t Evaluate(const std::string& text, int32_t line) = 0;
  // 0 none, 1 to 3 (3: the execution line).
  virtual int32_t ExecutionKind(int32_t line) = 0;
  // 0 none, 1 to 5.
  virtual int32_t BreakpointKind(int32_t line) = 0;
  // Whether the link is out of date (the debugger's view of the file changed) and must be made
  // again.
  virtual bool MustRefresh() { return false; }
  // The buffer lets go of the link.
  virtual void Drop() {}
  // While no program is debugged: the breakpoints kept for the file's lines 1 to `last` go to the
  // lines `to` gives (lines from 1; the same line or 0 leaves one where it is), as the lines of
  // the text moved.
  virtual void MoveBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last) {
    (void)to;
    (void)last;
  }
  // Connects a new link to the debugger's view of a file: by its full path, or (byName) by a Java
  // class key ("package.File.java", or "File.java" without a package); 0 when connected.
  virtual int32_t Connect(const std::string& fileOrKey, bool byName) {
    (void)fileOrKey;
    (void)byName;
    return 0;
  }
  // The name of what encloses line `line` (from 1) of the file in the host's knowledge of the
  // sources (the class of a Java line: the class in which the debugger sets its breakpoints);
  // empty when the host knows nothing there.
  virtual std::string ContextAt(const std::string& file, int32_t line) {
    (void)file;
    (void)line;
    return {};
  }

 protected:
  ~iSourceLink() = default;
};

namespace edmarkers {

// Commands the source link understands.
constexpr int32_t kCmdToggleBreakpoint = 4496;
constexpr int32_t kCmdConditionalBreakpoint = 4497;
constexpr int32_t kCmdClearAllBreakpoints = 4498;
constexpr int32_t kCmdShowCodeAddress = 4499;
constexpr int32_t kCmdShowAssembly = 4500;
constexpr int32_t kCmdShowFunctions = 4501;
constexpr int32_t kCmdShowMemory = 4502;
constexpr int32_t kCmdShowData = 4503;
constexpr int32_t kCmdSkipToLine = 4504;
constexpr int32_t kCmdGoUntilLine = 4505;

// Margin zones and marker kinds of a marker drag.
constexpr int kZoneBreakpoint = 1;
constexpr int kZoneExecution = 2;
constexpr int kMarkerBreakpoint = 1;
constexpr int kMarkerExecution = 2;

// Drop effects.
constexpr DWORD kDropCopy = 1;
constexpr DWORD kDropMove = 2;

// The buffer's source link (null: none); the link stays its owner's.
void SetSourceLink(cEditBuffer* buffer, iSourceLink* link);
iSourceLink* SourceLinkOf(const cEditBuffer* buffer);
// The buffer lets go of its link (iSourceLink::Drop) and has none.
void DropSourceLink(cEditBuffer* buffer);

// Makes a new, unconnected source link for a buffer that a pane shows (the host's); null when it
// cannot. The link belongs to the buffer, which drops it.
using SourceLinkMaker = std::function<iSourceLink*(cEditBuffer* buffer)>;
void SetSourceLinkMaker(SourceLinkMaker maker);
// Drops the buffer's link and, while a pane shows the buffer, has a new one made: 0, or
// 0x80000008 when none could be made (the buffer is then without a link) or it could not be
// connected. Only a named file's link is connected: a Java source (".java") by its class key, any
// other file by its path.
int32_t RebuildSourceLink(cEditBuffer* buffer);
// The package a Java text declares: the first word outside comments ("/* */" nested, "//" to the
// line end) must be "package" and the next word hold a ';', the name being what comes before it;
// empty in every other case.
std::string JavaPackageOf(cEditBuffer& buffer);
// Every buffer with a name (a file, an untitled text, a class member) rebuilds its link when `all`
// is set; otherwise only those whose link must be refreshed.
void RefreshBuffers(bool all);
// The main program's debug state (0 none, 1 Java, 2 native): the panes learn it, every buffer
// rebuilds its link when a session runs, and the panes are repainted with the new state. Answers 0.
int32_t SetDebugState(int32_t state);

// The debugging flag: 0 not debugging, 1 and 2 the kinds of session the main program reports.
int32_t IsDebugSessionActive();
// With repaint every pane is repainted at once.
void SetDebugSessionActive(int32_t flag, bool repaint);

// Lines a buffer gained (delta > 0, put at `at`) or lost (delta < 0, the lines from `at` on)
// while a program is debugged: the debugger keeps the line numbers of the text the program was
// built from, and the marks, the execution line and the commands of a pane follow the lines as
// they move. Outside a debug session the breakpoints kept for the file move with their lines at
// once (through the buffer's source link, made for it when it has none); a session's end moves
// them from the lines of the program to the lines of the text, and a buffer that loads its text
// again forgets how its lines moved.
void LinesMoved(cEditBuffer* buffer, uint32_t at, int32_t delta);
void ForgetLineMoves(const cEditBuffer* buffer);
// A buffer line (from 0) as the debugger numbers it; -1 for a line typed since the session began.
int64_t DebuggerLineOf(const cEditBuffer* buffer, uint32_t line);
// The same for the line or, for a typed one, the nearest line above it that the debugger knows.
uint32_t NearestDebuggerLine(const cEditBuffer* buffer, uint32_t line);
// A debugger line (from 0) in the buffer as it is now; a line that was taken away gives the line
// before the gap.
uint32_t BufferLineOf(const cEditBuffer* buffer, uint32_t line);

bool HasSourceLink(const cEditPane* pane, int64_t line);
// Kinds of a line (from 0); 0 without a link.
int32_t BreakpointKindOf(const cEditPane* pane, uint32_t line);
int32_t ExecutionKindOf(const cEditPane* pane, uint32_t line);

void SendDebuggerCommand(cEditPane* pane, int32_t command, uint32_t line);
int ToggleBreakpoint(cEditPane* pane, uint32_t line);
int ClearAllBreakpoints(cEditPane* pane, uint32_t line);
int ShowCodeAddress(cEditPane* pane, uint32_t line);
int ShowAssembly(cEditPane* pane, uint32_t line);
int ShowFunctions(cEditPane* pane, uint32_t line);
int ShowMemory(cEditPane* pane, uint32_t line);
int ShowData(cEditPane* pane, uint32_t line);
int SkipToLine(cEditPane* pane, uint32_t line);
int GoUntilLine(cEditPane* pane, uint32_t line);
// Sets or clears the line's breakpoint when it is not so already.
int SetBreakpointState(cEditPane* pane, uint32_t line, bool on);
// While debugging: the text evaluated at a line; true when it was passed on.
bool EvaluateAtLine(cEditPane* pane, const std::string& text, uint32_t line);

// Brings the execution line (from 1) into view with two lines above it where there are, and puts
// the cursor at its start.
void ShowExecutionLine(cEditPane* pane, uint32_t line);

bool IsInMarginZone(int x, int zone);
// The marker under a client point: zone 1 the breakpoint kind, zone 2 1 for the execution line.
int32_t MarkerAtPoint(const cEditPane* pane, POINT client, int zone);
// Copies the margin picture of a pair of kinds to (0, y).
void DrawMarginCell(HDC dc, int y, int32_t breakpointKind, int32_t executionKind);

// A marker drag that started in a pane: its line (from 0) and kind; EndMarkerDrag forgets it.
void BeginMarkerDrag(cEditPane* pane, uint32_t line, int kind);
void EndMarkerDrag();
cEditPane* MarkerDragSource();
int64_t MarkerDragLine();
int MarkerDragKind();

// The drag of a margin marker a press in a pane started (BeginMarkerDrag has run): answers one of
// cEditPane's eTextDrag results. By default the pane's own loop runs it: the mouse captured, the
// drag started once the mouse moved 3 pixels, released over the source pane a drop there
// (`DropMarker`, the copy effect with Control when `copyAllowed`), released elsewhere a drop
// outside (`DropMarkerOutside`), Escape cancelling; released before it moved, no drag took place.
// `press`: where the button went down, in the pane's client coordinates.
using MarkerDragRunner = std::function<int(cEditPane* pane, POINT press, bool copyAllowed)>;
void SetMarkerDragRunner(MarkerDragRunner runner);
int RunMarkerDrag(cEditPane* pane, POINT press, bool copyAllowed);

bool CanDropMarker(const cEditPane* pane, const sMarginMarkerRecord* data);
bool CanDropMarkerOutside(const cEditPane* pane, const sMarginMarkerRecord* data);
// A marker dropped at a screen point of a pane with an effect; answers whether it was handled.
bool DropMarker(cEditPane* pane, const sMarginMarkerRecord* data, POINT screen, DWORD effect);
bool DropMarkerOutside(cEditPane* pane, const sMarginMarkerRecord* data, DWORD effect);

// Puts the margin painter and the execution-line colours into the panes (null: takes them out).
void Install(bool on);

}  // namespace edmarkers
