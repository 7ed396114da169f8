// Windows of the user's other programs: handles unique across processes, the shared list of
// top-level windows, and messages carried to another process through the desktop service.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf::user {

struct Window;

// The handle for a new window: from a range the desktop service gave this process (so that it
// means the same window in every program of the user), or from the process's own counter on a
// desktop of its own or when no service can be reached.
HWND NextWindowHandle();

// A top-level window of this process was created or went away: the shared list learns of it.
void RemoteWindowCreated(HWND hwnd, DWORD tid);
void RemoteWindowGone(HWND hwnd);
// This process's window moved to the top of the shared list (activation).
void RemoteWindowRaised(HWND hwnd);

// True for a handle of another process's range (it may since have been destroyed).
bool IsRemoteHandle(HWND hwnd);

// What another process tells of one of its windows.
struct RemoteWindow {
  DWORD style = 0, exStyle = 0, tid = 0, pid = 0;
  HWND parent = nullptr, owner = nullptr;
  RECT rect{};  // on the screen
  std::string className;
  std::string text;
};
// False (error ERROR_INVALID_WINDOW_HANDLE) when it is no remote window or it has gone.
bool DescribeRemote(HWND hwnd, RemoteWindow& out);

// Top-level windows of every program of the user: this process's in z-order, then the others'
// newest or most recently raised first.
std::vector<HWND> AllTopLevelWindows();
// FindWindowExA's test of one of this process's windows: the class by name (any case) or atom, the
// title exactly; null matches anything.
bool ClassAndTitleMatch(const std::shared_ptr<Window>& w, LPCSTR cls, LPCSTR title);
// FindWindowExA over that list.
HWND FindTopLevel(HWND after, LPCSTR cls, LPCSTR title);

// Messages to another process's window. A message whose parameters point into this process's
// memory is refused (answer 0, ERROR_ACCESS_DENIED); WM_COPYDATA carries its block. `timeout` is
// in milliseconds of the layer's clock (INFINITE: wait for the answer); a timed-out send answers
// false with ERROR_TIMEOUT.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeout, LRESULT& result);
bool RemoteNotify(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
bool RemotePost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL RemoteShowWindow(HWND hwnd, int cmd);
BOOL RemoteSetForeground(HWND hwnd);

// Messages whose parameters are pointers into the sender's memory (WM_COPYDATA excepted: its
// block is carried).
bool CarriesPointer(UINT msg, WPARAM wp, LPARAM lp);

// A send to another thread's window in two steps: queued (in the order of the calls; null when the
// window has gone), then waited for at most `timeout` ms (false with ERROR_TIMEOUT) (queue.cpp).
// `senderProcess`: the other program the message comes from (0: this process).
struct SentMessage;
std::shared_ptr<SentMessage> QueueSentMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD senderProcess = 0);
bool AwaitSentMessage(const std::shared_ptr<SentMessage>& s, DWORD timeout, LRESULT& result);

// Waits for `h` while serving what other threads and processes send to this thread; false when
// `timeout` milliseconds of the layer's clock passed first (queue.cpp).
bool WaitServingSends(HANDLE h, DWORD timeout);

// A call to the window channel that serves sends meanwhile (see WaitServingSends); false with the
// error set when the channel failed or the time ran out.
struct ChannelAnswer {
  uint32_t error = 0;
  uint32_t value = 0;
  std::string text;
};
bool ServingCall(uint16_t kind, uint32_t value, const std::string& text, DWORD timeout, ChannelAnswer& out);

// A call run on thread `tid` as it serves sent messages (GetMessageA, PeekMessageA, waits); false
// when the thread has no queue (queue.cpp).
bool QueueThreadTask(DWORD tid, std::function<void()> task);

// Hooks set on a thread of another program of the user (hookfwd.cpp). That program's layer hands
// each message its watched thread takes (WH_GETMESSAGE) or is sent (WH_CALLWNDPROC) to the service,
// which gives it to the watchers; a watcher's hook procedure runs on the thread that set it, with
// a copy of the message, after the fact: it sees, it cannot change or stop the message.
// True for a thread of another process of this user.
bool ThreadOfOtherProgram(DWORD tid);
// Tells the service the hook types this process watches on `tid` (0: none); false with the error
// set when it cannot be reached.
bool WatchThread(DWORD tid, uint32_t mask);
// True while some program watches the calling thread (cheap: called for every message).
bool ThreadWatched();
void ForwardHookEvent(int type, WPARAM hookWParam, const MSG& m);
// The pushes of the watch (HookState, HookDeliver); false for any other push.
bool OnHookPush(uint16_t type, const std::string& body);
// An event of a watched thread of process `pid`: runs this process's hooks on it (hooks.cpp).
void DeliverWatchedHook(int type, DWORD pid, DWORD tid, WPARAM hookWParam, const MSG& m);

// The shared work area: false when there is no service to ask (the process's own is used).
bool SharedWorkArea(RECT& out);
void PublishWorkArea(const RECT& r);

}  // namespace pf::user
