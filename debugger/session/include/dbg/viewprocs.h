// The procedure variables through which the debugger's views reach the shell's view windows: the
// view manager's ensure-visible and frozen-view procedures, its three current-line procedures and
// the debugger's input request. The shell
// installs its procedures at start-up; the views call them here. A view is passed as the shell's
// record of the view window (an opaque pointer on this side). Without an installed procedure a
// call does nothing (IsViewFrozen answers false).
#pragma once

namespace ViewMgr {
using ViewProc = void (*)(void* view);
using FrozenProc = bool (*)(void* view);
using LineProc = void (*)(void* view, int line);

void SetEnsureVisibleProc(ViewProc proc);
void SetIsViewFrozenProc(FrozenProc proc);
// Recentres the view on its target line by its request set and window height.
void EnsureVisible(void* view);
// True while the view's text is not rebuilt (its window is minimised).
bool IsViewFrozen(void* view);

// Move the current line to a line, step it by n lines, redraw it.
struct CurrentLineProcs {
  LineProc move = nullptr;
  LineProc step = nullptr;
  ViewProc redraw = nullptr;
};
void SetCurrentLineProcs(const CurrentLineProcs& procs);
void MoveCurrentLine(void* view, int line);
void StepCurrentLine(void* view, int n);
void RedrawCurrentLine(void* view);
}  // namespace ViewMgr

namespace InputRequest {
// Receives the typed line one character at a time with its position, then 13 (or 27 when the
// user cancelled).
using CharProc = void (*)(char ch, int position);
using BeginProc = void (*)(int promptNumber, CharProc proc);
using EndProc = void (*)();
void Install(BeginProc begin, EndProc end);
// A request for a line of text: begins with its prompt number and character procedure, ends when
// the line has been taken.
void Begin(int promptNumber, CharProc proc);
void End();
}  // namespace InputRequest
