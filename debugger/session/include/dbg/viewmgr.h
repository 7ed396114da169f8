// View kinds, the per-kind lists of debugger views, the current view and the refresh broadcast
// that redraws every open view whose kind is in a 32-bit kind mask. The views' windows and painting
// belong to the debugger views; here a view is its record with a redraw procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/addr.h"

struct ViewRec {
  int kind = 0;
  uint32_t dirty = 0;
  std::function<void(ViewRec&)> redraw;
  std::function<void(ViewRec&)> redrawIfCurrent;
  bool hasWindow = true;  // the view can be made current (it has its window)
  // Display state: a view shows either its content or a one-line placeholder message.
  bool contentShown = false;
  uint16_t lineCount = 0, firstLine = 1, width = 80, savedWidth = 80, seventh = 0;
};

namespace ViewKinds {
void Reset();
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
