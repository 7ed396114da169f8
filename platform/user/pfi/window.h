// Inside the window system: classes, windows and thread queues, for the user library's own files
// and for the parts of the layer that build on it (painting glue, dialogs, the test driver).
//
// Locking: UserLock() guards the class table, the window table and every window's fields. It is
// never held while a window procedure, hook or timer procedure runs. Queue state is guarded by
// pf::WaitLock(), so that queues take part in the kernel's single wait mechanism.
#pragma once

#include <windows.h>

#include <deque>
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

// A thread's message queue.
struct SentMessage;
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  ULONGLONG due;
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
  bool dead = false;  // the thread has ended
  bool quit = false;
  int quitCode = 0;
  int paintPending = 0;  // windows of the thread that need painting
  DWORD changedBits = 0;  // QS_* bits new since the last GetQueueStatus
  LONG lastTime = 0;
  DWORD lastPos = 0;
  HANDLE waitHandle = nullptr;  // a handle of this queue, for the kernel waits

  // QS_* bits of what is waiting, limited to `mask`.
  DWORD Status(DWORD mask) const;
};

using QueueRef = std::shared_ptr<Queue>;

// The queue of the calling thread (made on first use) and of another thread (null if it has none).
PFAPI QueueRef CurrentQueue();
PFAPI QueueRef QueueOf(DWORD tid);

// Called by window code when a window starts or stops needing paint.
PFAPI void PaintStateChanged(DWORD tid, int delta);

}  // namespace pf::user
