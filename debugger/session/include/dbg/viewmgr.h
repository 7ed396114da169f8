// View kinds, the per-kind lists of debugger views, the current view and the refresh broadcast
// that redraws every open view whose kind is in a 32-bit kind mask. The views' windows and painting
// belong to the debugger views; here a view is its record with a redraw procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbg/addr.h"

struct ViewRec;

// The nine output procedures of a view, each given the view: begin paint, end paint, header, second
// header row, line part A, marker column, line part B, line body, caret placement; and the four
// column pairs (start, end) the shell reads. Empty procedures write nothing.
struct ViewOutputTable {
  enum Slot { BeginPaint, EndPaint, Header, Header2, PartA, Marker, PartB, Body, Caret, kSlots };
  std::function<void(ViewRec&)> slot[kSlots];
  uint8_t columns[4][2] = {{0, 1}, {0, 1}, {0, 1}, {0, 79}};
};

// The hit procedures of a view window: whether a row (counted from 0 at the first shown line) holds
// a line, making a row's line current, repainting the current row; and the saved copies with the
// saved line width that stand while the view is frozen.
struct ViewHitProcs {
  std::function<bool(ViewRec&, int row)> rowIsLine;
  std::function<void(ViewRec&, int row)> selectRow;
  std::function<void(ViewRec&)> repaintCurrentRow;
  std::function<bool(ViewRec&, int row)> savedRowIsLine;
  std::function<void(ViewRec&, int row)> savedSelectRow;
  std::function<void(ViewRec&)> savedRepaintCurrentRow;
  uint16_t savedWidth = 80;
};

struct ViewRec {
  int kind = 0;
  uint32_t dirty = 0;
  std::function<void(ViewRec&)> redraw;
  std::function<void(ViewRec&)> redrawIfCurrent;
  bool hasWindow = true;  // the view can be made current (it has its window)
  // Display state: a view shows either its content (active) or a one-line reason message (frozen).
  bool contentShown = false;
  uint16_t lineCount = 0, firstLine = 1, width = 80, savedWidth = 80, seventh = 0;
  // The line state the painting and the views share: the output context every line is written
  // into, the line being drawn, the current and previous current line, the last shown line, the
  // selection (start relative to the body, width) and the body's start column.
  void* output = nullptr;
  uint16_t drawLine = 0, currentLine = 0, previousLine = 0, lastLine = 0;
  uint16_t selStart = 0, selWidth = 80, bodyStart = 0;
  ViewOutputTable outputs;
  ViewHitProcs hits;
  // The view module's own record of this view (owned by the module; null when it keeps none).
  std::shared_ptr<void> module;
};

namespace ViewKinds {
void Reset();
// A kind's set-up procedure, run for every view of the kind that CreateView makes; without one a
// view keeps the defaults (empty procedures).
void SetSetup(int kind, std::function<void(ViewRec&)> setup);
// Registers the view (Add) and runs its kind's set-up.
void CreateView(ViewRec* view);
// Adds a view of its kind (at the end of the kind's list), marks the kind open (it stays open
// when its views go, until ViewMgr::ResetOpenKinds) and shows the view's content.
void Add(ViewRec* view);
void Remove(ViewRec* view);
void SetCurrentView(ViewRec* view);
ViewRec* CurrentView();
void ClearOpen();
uint32_t OpenKinds();
const std::vector<ViewRec*>& Views(int kind);
}  // namespace ViewKinds

namespace BitSet {
// The set of the given kinds as a 32-bit mask.
uint32_t Make32(std::initializer_list<int> kinds);
}  // namespace BitSet

namespace ViewMgr {
// The refresh masks: no program loaded; stopped; stopped after the program started (all kinds
// that can change).
uint32_t NoProgramMask();
uint32_t StoppedMask();
uint32_t FullMask();
void RefreshKinds(uint32_t mask);
// For each open kind from 3 on, each view that can be made current: its redraw-if-current
// procedure, with the previous current view restored.
void RedrawIfCurrent();
// The refresh after a stop or start, chosen by the run state; marks the module, procedure,
// breakpoint, watchpoint and call-chain views' parts dirty, shows the execution position, flushes
// and shows the arrow cursor when the program stopped for good.
void UpdateForRunState(bool releaseJavaWait);
// The shell's procedures (by default nothing happens): the execution position posted to the main
// window (message and source line), the pending request, the update of all windows.
void SetPostPosition(std::function<void(uint32_t message, uint32_t line)> proc);
void SetFlushProcs(std::function<void()> flushRequest, std::function<void()> updateAll);
// The source line of call entry 1 (0 without a call chain; the call chain installs it).
void SetCallLine(std::function<bool(uint16_t* line)> proc);
void ShowExecPosition();
void ForceExecPosition();
void FlushRequest();
void FlushAndUpdate();
// The 20-character stop reason of a stop code; code 30 names the current exception when known.
const char* StopReasonText(int code);
std::string StopText(int code);
// Sets the title bar's state text to the stop text (through the shell's procedure).
void ShowStopText(int code);
void SetStateTextProc(std::function<void(const std::string&)> proc);
// Empties the set of open kinds and forgets the current view.
void ResetOpenKinds();
// The placeholder switch of a view of an open kind: back to its content (its width restored),
// or to the one-line placeholder message n of its kind (line count and first line 1, width 31).
void ShowContent(ViewRec* view);
// Freeze: the view shows short message `reason` of its kind (line count 1, first line 1, first
// column 0, width 31) and its hit procedures answer no row and select nothing; a frozen view only
// gets the new reason. Thaw: an open frozen view shows its content again with its width and hit
// procedures back. Neither does anything to a view whose kind is not open.
void Freeze(ViewRec* view, uint16_t reason);
void Thaw(ViewRec* view);
bool IsFrozen(const ViewRec* view);
// Makes a line current: outside the shown range the view is marked dirty (bit 0) and scrolled, else
// the old and new rows are repainted (bit 4).
void SetViewLine(ViewRec* view, uint16_t line);
// Paints the view in the shell's order into its output context: an active view gets slot 0, then
// for each shown line t (first shown line to the smaller of the line count and rows) the drawn line
// t and slots 4, 6, 5 and 7, then `lineDone(t)` (which takes the line out of the context), then
// slot 1; a frozen view writes its short message as its one line. The shell's windows and the
// headless view host both paint through this.
void PaintView(ViewRec& view, int rows, const std::function<void(int line)>& lineDone);
// One line t: the drawn line t and slots 4, 6, 5 and 7 (a frozen view: its short message).
void PaintLine(ViewRec& view, int line);
// One output slot of an active view (begin and end paint, caret placement).
void PaintSlot(ViewRec& view, int slot);
// The header row through slot 2 (active views only); `done` takes it out of the context.
void PaintHeader(ViewRec& view, const std::function<void()>& done);
void ShowMessage(ViewRec* view, uint16_t message);
uint16_t KindMessage(int kind);
// The 24 placeholder texts ("No call chain (loading)" ... "No classes in program").
const char* PlaceholderText(uint16_t message);
void MarkDirty(ViewRec* view, int bit);
// Marks every view of a kind; for source views the editor's markers are repainted then.
void MarkKindDirty(int kind, int bit);
void SetRepaintMarkers(std::function<void()> proc);
bool HasSeveralViews(int kind);

// The pending display request, echoed to the log: "-- error: " or "-- note: " and the reason's
// message, "-- address: " and the address, or a text of its own; the log views are redrawn.
struct DisplayRequest {
  bool pending = false, error = false, address = false;
  dbg::TargetAddrRec addr;
  int reason = 0;
};
const DisplayRequest& PendingRequest();
void RequestUpdate(bool error, int reason);
void RequestShowAddr(dbg::TargetAddrRec addr);
void RequestShowText(bool error, uint16_t length, const char* text);
void ClearRequest();
// Called for each redrawn view (the views scroll the current line into sight); empty by default.
void SetEnsureVisible(std::function<void(ViewRec&)> proc);
void EnsureVisible(ViewRec& view);
}  // namespace ViewMgr

// The busy cursor: 0 the arrow, 1 the wait cursor.
namespace BusyCursor {
uint8_t Set(uint8_t state);
void Restore();
uint8_t State();
}  // namespace BusyCursor

// The views' line output: every procedure writes through the installed character procedure.
namespace ViewOut {
using CharProc = std::function<void(void* context, char c)>;
void SetCharProc(CharProc proc);
CharProc CurrentCharProc();
void PutChar(void* context, char c);
void PutString(void* context, uint16_t high, const char* text);
void PutPadded(void* context, uint16_t high, const char* text, bool right, uint16_t width);
void PutFill(void* context, uint16_t count);  // character code 127
void PutCard(void* context, uint16_t value, uint16_t width);
void PutByte(void* context, uint8_t value, int kind, uint16_t width);
void PutWord(void* context, uint16_t value, int kind, uint16_t width);
void PutLong(void* context, uint32_t value, int kind, uint16_t width);
void PutLongAt(void* context, const uint8_t* four, int kind, uint16_t width);
void PutAddr(void* context, dbg::TargetAddrRec a, uint16_t width);
// The kernel's character output into a view: the context the kernel writes to.
void SetKernelContext(void* context);
void KernelPutChar(uint32_t ch);
void Init();
}  // namespace ViewOut
