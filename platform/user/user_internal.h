// Helpers shared by the user library's files.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pfi/window.h"

namespace pf::user {

std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance, bool lenient);
ATOM RegisterClassImpl(const WNDCLASSEXA& wc, bool system);
std::vector<std::shared_ptr<WindowClass>> AllClasses();

// Copies text into a caller's buffer of `max` bytes (max > 0): at most max - 1 characters and a
// terminator; answers the count copied.
int CopyText(const std::string& text, LPSTR buffer, int max);

// Pointer-wide words in extra bytes (window and class): see windows.cpp.
bool ReadExtra(const std::vector<BYTE>& bytes, const std::map<int, LONG_PTR>& high, int offset, LONG_PTR& value);
bool WriteExtra(std::vector<BYTE>& bytes, std::map<int, LONG_PTR>& high, int offset, LONG_PTR value, LONG_PTR& old);

// Calls a window procedure for a message (hooks and the per-thread send state around it).
// `sentBy`: 0 for a dispatched message, 1 sent by this thread, 2 sent by another thread;
// `senderProcess`: the other program that sent it (0: this process), for pf_message_sender_process.
LRESULT CallProc(const WindowRef& w, WNDPROC proc, UINT msg, WPARAM wp, LPARAM lp, int sentBy = 1, DWORD senderProcess = 0);

// The screen size the window system works in: the screen's (PF_SCREEN="WxH", 1024 x 768 by
// default).
int ScreenWidth();
int ScreenHeight();

// Frame sizes by style, as the default non-client calculation uses them.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu);

// Replaces the z-order of the top-level windows (the same set, reordered).
void ReplaceTopLevelOrder(const std::vector<HWND>& order);
// Reorders top-level windows so that every owned window lies above its owner (position.cpp).
void KeepOwnedAbove(std::vector<HWND>& order);
// A window owned (directly or through others) by a topmost window is made topmost, and the
// topmost windows are moved above the others, each group in the order it had.
void KeepTopmostBand(std::vector<HWND>& order);
// Moves the owner chain's root of `hwnd` and every window it owns that lies below `hwnd` to just
// below it (an owned window brought to the top brings its owner's group along).
void BringOwnerGroup(std::vector<HWND>& order, HWND hwnd);
// A window created with WS_MAXIMIZE or WS_MINIMIZE takes that state, shown or not, without
// being activated (position.cpp).
void MinMaxAtCreation(HWND hwnd);
// True when `hwnd` is the top of its band (topmost or not) but for the windows it owns.
bool TopOfBandIgnoringOwned(HWND hwnd, const std::vector<HWND>& order, bool topmost);

// A deferred positioning batch being applied: while set, SetWindowPos keeps each window's
// WM_WINDOWPOSCHANGED here instead of sending it (deferpos.cpp sends them).
struct PositionChange {
  WINDOWPOS pos;
  bool hidden;
};
extern thread_local std::vector<PositionChange>* t_positionBatch;

// Timers of a window that goes away.
void KillWindowTimers(HWND hwnd);
// The program is idle for input from now on (inputidle.cpp); cheap after the first call.
void MarkInputIdle();

// Activation and focus as windows change (input.cpp).
// Makes a top-level window active (WA_ACTIVE or WA_CLICKACTIVE); answers false when a hook refused.
bool ActivateWindow(HWND hwnd, int how);
// A window was hidden: activation and focus leave it and its children.
void WindowHidden(HWND hwnd);
// A window is being destroyed (before WM_DESTROY): capture, caret, activation and focus leave it.
void WindowDestroying(HWND hwnd);
// A window was disabled or minimised: the focus leaves it and its descendants.
void FocusLeaves(HWND hwnd);
// An active window was minimised: another window of its thread becomes active.
void ActivateOther(HWND hwnd);
// A window's record goes: nothing keeps pointing at it (no messages).
void WindowGone(HWND hwnd);
// The key of the last key press this thread removed from its input (0 after a button press).
BYTE LastKeyDown();
void ForgetLastKeyDown();  // the keys of a menu loop open no menu when released
// True when the last press this thread removed from its input was a key's, not a button's (a
// menu opened now is opened from the keyboard).
bool LastPressWasKey();
// The queue takes the next input message for the filter (input.cpp).
bool TakeInput(const QueueRef& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove);

// Message filters as GetMessage and PeekMessage take them: a range (0, 0 for every message) and a
// window (none for every window of the thread, -1 for thread messages only, else it and its children).
inline bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }
inline bool WindowMatches(HWND filter, HWND hwnd) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  return hwnd == filter || IsChild(filter, hwnd);
}

inline bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Client and non-client mouse messages.
inline bool IsMouse(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

}  // namespace pf::user
