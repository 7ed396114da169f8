// Inside the window system: classes, windows and thread queues, for the user library's own files
// and for the parts of the layer that build on it (painting glue, dialogs, the test driver).
//
// Locking:
//  - UserLock() guards the class table, the window table and every window's fields, for reads as
//    well as writes: any thread may change a window's style, words, text, position or tree. The
//    fields fixed before a window enters the table (`handle`, `cls`, `threadId`) are read without
//    it. It is never held while a window procedure, hook or timer procedure runs, so code that
//    sends takes a copy of what it needs under the lock first.
//  - pf::WaitLock() guards a queue's shared state (posted, incoming, serving, timers, input, the
//    paint list, the quit and change bits), so that queues take part in the kernel's single wait
//    mechanism. Fields only the queue's own thread touches (the last message time and position,
//    the key state) need no lock.
//  - Order: UserLock() may be taken while WaitLock() is held (message retrieval looks windows up
//    under it), never the other way round: code holding UserLock() does not post, queue, wake or
//    wait (painting notes the queue only after it let go of the window).
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pfi/kobject.h"

namespace pf::user {

PFAPI std::recursive_mutex& UserLock();

struct WindowClass {
  ATOM atom = 0;
  std::string name;  // as registered
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;         // a string name, or "" with menuId set
  LPCSTR menuNameArg = nullptr;  // as the caller gave it (an integer resource stays one)
  std::vector<BYTE> extra;
  std::map<int, LONG_PTR> extraHigh;  // full values of pointer-wide words (see windows.cpp)
  bool global = false;
  bool system = false;
  int windows = 0;  // live windows of the class (a class in use cannot be unregistered)
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, topmost first
  LONG_PTR id = 0;             // child id, or the menu of a top-level window
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::map<int, LONG_PTR> extraHigh;
  RECT window{};  // in the parent's client coordinates (screen for top-level windows)
  RECT client{};  // in window coordinates (offset from the window's top-left corner)
  RECT normal{};  // the restored rectangle while minimised or maximised
  DWORD threadId = 0;
  std::map<std::string, HANDLE> props;  // keys: upper-cased names, or "#<atom>"
  bool destroying = false;
  bool created = false;  // WM_NCCREATE answered non-zero
  // Painting state: a rectangle union until the painting glue brings regions.
  bool needsPaint = false;
  bool eraseBackground = false;
  RECT update{};
};

using WindowRef = std::shared_ptr<Window>;

// The window behind a handle (null for an unknown or destroyed window).
PFAPI WindowRef FindWindowRef(HWND hwnd);
// Top-level windows in z-order, topmost first; children of a window likewise.
PFAPI std::vector<HWND> TopLevelWindows();
PFAPI std::vector<HWND> ChildrenOf(HWND parent);  // null parent: the top-level windows
// Where a window stands in the tree: its index among the top-level windows, then among each
// parent's children down to it (empty when it is not in the tree). In that order windows come
// in z-order with every parent before its children.
PFAPI std::vector<size_t> TreePlace(HWND hwnd);

// A thread's message queue.
struct SentMessage;
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  ULONGLONG due;
};

// A keyboard or mouse message waiting in a thread's input queue. Keys and the wheel are routed
// to their window when they come; the mouse of the devices (`device` set) is routed as it is
// retrieved: until then `msg` holds the client form of the event (WM_MOUSEMOVE, WM_LBUTTONDOWN
// ...), the key state in wParam, the screen point in pt, and in hwnd the window that was under
// the point (or had the capture) when it came, which only chooses the queue and which moves
// coalesce.
struct InputEvent {
  MSG msg;
  int hit;              // the hit-test code of a mouse message (HTCLIENT under capture)
  bool captured;        // routed to the capture window
  BYTE sideVk;          // a shift, control or Alt key: which one of the pair (VK_LSHIFT ...)
  ULONGLONG serial;     // tells an event from one that replaced it; grows along the queue
  bool device = false;  // mouse input not routed yet
  int moves = 0;        // times it went on to another thread's queue
};

class Queue : public KObject {
 public:
  explicit Queue(DWORD tid) : KObject(KType::Other), threadId(tid) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return Status(QS_ALLINPUT) != 0; }

  // All of it under pf::WaitLock().
  DWORD threadId;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> incoming;  // sent by other threads, not yet handled
  std::vector<std::shared_ptr<SentMessage>> serving;  // being handled here, innermost last
  std::vector<Timer> timers;
  // Every procedure SetTimer was given on this thread: only these are called for a WM_TIMER.
  std::vector<TIMERPROC> timerProcs;
  std::deque<InputEvent> input;  // keyboard and mouse messages in the order they came
  bool dead = false;  // the thread has ended
  bool quit = false;
  int quitCode = 0;
  std::vector<HWND> paintWindows;  // windows of the thread that need painting, each once
  // QS_* bits of what was added since the last GetQueueStatus, GetMessage or PeekMessage, and
  // the time of that call (a timer that fell due after it is new).
  DWORD changedBits = 0;
  ULONGLONG lastLook = 0;
  LONG lastTime = 0;
  DWORD lastPos = 0;
  HANDLE waitHandle = nullptr;  // a handle of this queue, for the kernel waits
  BYTE keys[256] = {};           // the thread's key state, as its retrieved key messages left it

  // QS_* bits of what is waiting, limited to `mask`; the caller holds the wait lock.
  DWORD Status(DWORD mask) const;
  // The same for a caller that does not hold the wait lock (it is taken for the look).
  DWORD StatusNow(DWORD mask) const;
  // What a keyboard or mouse message counts as among the QS_* bits.
  static DWORD InputBits(UINT message);
};

using QueueRef = std::shared_ptr<Queue>;

// The queue of the calling thread (made on first use) and of another thread (null if it has none).
PFAPI QueueRef CurrentQueue();
PFAPI QueueRef QueueOf(DWORD tid);

// Called by window code when a window of thread `tid` starts (+1) or stops (-1) needing paint.
PFAPI void PaintStateChanged(DWORD tid, HWND hwnd, int delta);

// Hooks: calls the chain of `type` for the calling thread (answers 0 when there is none).
PFAPI LRESULT CallHooks(int type, int code, WPARAM wp, LPARAM lp);
PFAPI bool HasHooks(int type);

// Registers one of the system's own window classes ("Button", "#32770", ...) for the libraries of
// the layer that supply them: found for every instance, after local and global classes, and never
// unregistered by a program. Answers the class atom, or 0 (with the error) when it exists already.
PFAPI ATOM RegisterSystemClass(const WNDCLASSEXA& wc);

// Input as the devices give it, through the real path: the async key state and the cursor move,
// the message is routed (focus, capture, hit test) and queued for its window's thread.
PFAPI void InjectKey(BYTE vk, bool down);
// `event`: WM_MOUSEMOVE or a client button message (WM_LBUTTONDOWN ... WM_MBUTTONUP); `screen`
// is where the cursor goes first (clipped by ClipCursor).
PFAPI void InjectMouse(UINT event, POINT screen);
// A turn of the wheel by `delta` (WHEEL_DELTA a notch, positive away from the user) with the
// cursor at `screen`: WM_MOUSEWHEEL to the focus window (else the active one).
PFAPI void InjectWheel(int delta, POINT screen);

// Observers see every call of a window procedure by the layer (sent and dispatched messages),
// before the procedure runs, on the window's thread. Answers an id for RemoveMessageObserver.
using MessageObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
PFAPI int AddMessageObserver(MessageObserver fn);
PFAPI void RemoveMessageObserver(int id);

// The caret of a thread: its window, shape and place (client coordinates). The pictures of the
// screen draw it (InvertCarets, pfi/paint.h) while it is shown.
struct CaretState {
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hideCount = 0;  // shown when 0
};
PFAPI CaretState CurrentCaret();
// The shown carets of every thread.
PFAPI std::vector<CaretState> ShownCarets();

}  // namespace pf::user
