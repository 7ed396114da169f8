// Thread message queues: posting, sending within and between threads, retrieval with filters,
// WM_PAINT and WM_TIMER synthesis, WM_QUIT, waits and timers on the layer's clock.
//
// Rules:
//  - A thread gets its queue the first time it uses one (a post to a thread that has none fails
//    with ERROR_INVALID_THREAD_ID).
//  - Retrieval: messages sent from other threads are handled first, inside GetMessageA,
//    PeekMessageA, WaitMessage, MsgWaitForMultipleObjects and a send's own wait; then posted
//    messages in order; then WM_PAINT for a window of the thread that needs painting; then
//    WM_TIMER for a due timer (rescheduled when retrieved); then WM_QUIT once nothing posted
//    matches. Keyboard and mouse input (input.cpp) come after the posted messages and before
//    WM_PAINT.
//  - WH_GETMESSAGE hooks see each message GetMessageA or PeekMessageA answers (wParam PM_REMOVE or
//    PM_NOREMOVE) and may change it; WH_CALLWNDPROC hooks see each sent message before its
//    procedure (wParam non-zero when this thread sent it).
//  - Filters: a window filter takes that window and its children; (HWND)-1 takes thread messages
//    only; a range of 0, 0 takes every message. Posted messages for a window that has gone are
//    dropped at retrieval.
//  - Timers run on the layer's clock: with the virtual clock nothing is due until a test advances
//    time (each Advance wakes the waiting threads). USER_TIMER_MINIMUM applies.
//  - A send to another thread's window waits until the receiver has answered or called
//    ReplyMessage; if the receiver thread ends first, the send answers 0.
#include <algorithm>
#include <atomic>
#include <functional>

#include "pfi/clock.h"
#include "pfi/scripthook.h"
#include "pfi/paint.h"
#include "pfi/window.h"
#include "remote.h"
#include "user_internal.h"

namespace pf::user {

struct SentMessage : public KObject {
  SentMessage() : KObject(KType::Other) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return done; }
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  LRESULT result = 0;
  DWORD sender = 0;
  DWORD senderProcess = 0;  // another program's, for a message it sent; 0 for this process
  bool notify = false;  // SendNotifyMessage: nobody waits
  bool done = false;    // under WaitLock
  std::function<void()> task;  // a call run on the thread in place of a message (QueueThreadTask)
};

namespace {

// Wakes a waiter for the queue's state limited to a mask.
class QueueView : public KObject {
 public:
  QueueView(QueueRef q, DWORD mask) : KObject(KType::Other), queue_(std::move(q)), mask_(mask) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return queue_->Status(mask_) != 0; }

 private:
  QueueRef queue_;
  DWORD mask_;
};

std::mutex g_queuesLock;
std::map<DWORD, QueueRef>& Queues() {
  static auto* m = new std::map<DWORD, QueueRef>;
  return *m;
}

// The calling thread's queue goes with the thread: senders waiting on it are released.
struct QueueOwner {
  QueueRef q;
  ~QueueOwner() {
    if (!q) return;
    {
      std::lock_guard<std::mutex> g(g_queuesLock);
      Queues().erase(q->threadId);
    }
    {
      std::lock_guard<std::mutex> w(WaitLock());
      q->dead = true;
      for (auto& s : q->incoming) s->done = true;
      q->incoming.clear();
    }
    WaitStateChanged();
    CloseHandleSlot(q->waitHandle);
  }
};
thread_local QueueOwner t_queue;

int g_clockListener = [] {
  return pf::clock::AddListener([](ULONGLONG) { WaitStateChanged(); });
}();

UINT_PTR g_nextTimerId = 0x7FFF;


ULONGLONG Now() { return pf::clock::Ticks(); }

WNDPROC ProcOf(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return w->proc;
}

bool NeedsPaint(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return w->needsPaint;
}

}  // namespace

DWORD Queue::Status(DWORD mask) const {
  DWORD s = 0;
  if (!incoming.empty()) s |= QS_SENDMESSAGE;
  if (!posted.empty() || quit) s |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const InputEvent& e : input) s |= InputBits(e.msg.message);
  if (!paintWindows.empty()) s |= QS_PAINT;
  if (!timers.empty()) {
    ULONGLONG now = Now();
    for (const Timer& t : timers)
      if (t.due <= now) {
        s |= QS_TIMER;
        break;
      }
  }
  return s & mask;
}

DWORD Queue::InputBits(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST)            ? QS_KEY
         : (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) ? QS_MOUSEMOVE
                                                      : QS_MOUSEBUTTON;
}

DWORD Queue::StatusNow(DWORD mask) const {
  std::lock_guard<std::mutex> g(WaitLock());
  return Status(mask);
}

QueueRef CurrentQueue() {
  if (!t_queue.q) {
    auto q = std::make_shared<Queue>(GetCurrentThreadId());
    q->waitHandle = AddHandle(q, HANDLE_FLAG_PROTECT_FROM_CLOSE);
    std::lock_guard<std::mutex> g(g_queuesLock);
    Queues()[q->threadId] = q;
    t_queue.q = q;
  }
  return t_queue.q;
}

QueueRef QueueOf(DWORD tid) {
  if (tid == GetCurrentThreadId()) return CurrentQueue();
  std::lock_guard<std::mutex> g(g_queuesLock);
  auto it = Queues().find(tid);
  return it == Queues().end() ? nullptr : it->second;
}

// Painting state changes under UserLock and reaches the queue just after, so two threads changing
// one window can bring their notes in the other order: a window listed that no longer needs
// painting is dropped from the list when retrieval meets it (under both locks, so a change
// that is still on its way is not lost).
static void DropStalePaint(const QueueRef& q, HWND hwnd) {
  std::lock_guard<std::mutex> w(WaitLock());
  std::lock_guard<std::recursive_mutex> g(UserLock());
  WindowRef win = FindWindowRef(hwnd);
  if (win && win->needsPaint) return;
  auto& v = q->paintWindows;
  v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
}

void PaintStateChanged(DWORD tid, HWND hwnd, int delta) {
  QueueRef q = tid == GetCurrentThreadId() ? CurrentQueue() : QueueOf(tid);
  if (!q) return;
  {
    std::lock_guard<std::mutex> w(WaitLock());
    auto& v = q->paintWindows;
    auto it = std::find(v.begin(), v.end(), hwnd);
    if (delta > 0 && it == v.end()) {
      v.push_back(hwnd);
      q->changedBits |= QS_PAINT;
    }
    if (delta < 0 && it != v.end()) v.erase(it);
  }
  WaitStateChanged();
}

void KillWindowTimers(HWND hwnd) {
  QueueRef q = CurrentQueue();
  std::lock_guard<std::mutex> w(WaitLock());
  auto& t = q->timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

namespace {

thread_local std::vector<std::shared_ptr<SentMessage>> t_serving;  // messages from other threads being handled

// Handles every message other threads have sent to this one; answers whether there was any.
bool ServeIncoming(const QueueRef& q) {
  bool any = false;
  while (true) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> w(WaitLock());
      if (q->incoming.empty()) break;
      s = q->incoming.front();
      q->incoming.pop_front();
    }
    any = true;
    LRESULT r = 0;
    if (s->task) {
      s->task();
    } else {
      WindowRef win = FindWindowRef(s->hwnd);
      t_serving.push_back(s);
      if (win) r = CallProc(win, ProcOf(win), s->msg, s->wp, s->lp, 2, s->senderProcess);
      t_serving.pop_back();
    }
    {
      std::lock_guard<std::mutex> w(WaitLock());
      if (!s->done) s->result = r;
      s->done = true;
    }
    WaitStateChanged();
  }
  return any;
}

// Takes the next message for the filter, or answers false.
bool TakeMessage(const QueueRef& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  std::vector<MSG> dropped;
  {
    std::lock_guard<std::mutex> w(WaitLock());
    for (auto it = q->posted.begin(); it != q->posted.end();) {
      if (it->hwnd && !FindWindowRef(it->hwnd)) {
        it = q->posted.erase(it);
        continue;
      }
      if (WindowMatches(filter, it->hwnd) && InRange(it->message, lo, hi)) {
        *out = *it;
        if (remove) q->posted.erase(it);
        q->lastTime = static_cast<LONG>(out->time);
        return true;
      }
      ++it;
    }
  }
  if (TakeInput(q, out, filter, lo, hi, remove)) return true;
  std::vector<HWND> waiting;
  if (InRange(WM_PAINT, lo, hi)) {
    std::lock_guard<std::mutex> w(WaitLock());
    waiting = q->paintWindows;
  }
  if (!waiting.empty()) {
    // The windows that need painting, in the order of the window tree (z-order, a parent before
    // its children), found from their own places instead of a walk of the whole tree.
    std::vector<std::pair<std::vector<size_t>, HWND>> order;
    for (HWND h : waiting) order.emplace_back(TreePlace(h), h);
    std::sort(order.begin(), order.end());
    for (auto& [place, h] : order) {
      WindowRef win = FindWindowRef(h);
      if (!win || place.empty() || !NeedsPaint(win)) {
        DropStalePaint(q, h);
        continue;
      }
      if (win->threadId != q->threadId || !WindowMatches(filter, h)) continue;
      // A window that cannot be seen (it or an ancestor is hidden) is never painted; what it
      // was waiting for is dropped, and showing it again repaints it whole.
      if (!IsWindowVisible(h)) {
        ValidateWindowTree(h);
        continue;
      }
      *out = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(Now()), {0, 0}};
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    std::lock_guard<std::mutex> w(WaitLock());
    ULONGLONG now = Now();
    for (Timer& t : q->timers) {
      if (t.due > now || !WindowMatches(filter, t.hwnd)) continue;
      *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {0, 0}};
      if (remove) t.due = now + t.elapse;
      return true;
    }
  }
  {
    std::lock_guard<std::mutex> w(WaitLock());
    if (q->quit && InRange(WM_QUIT, lo, hi) && (!filter || filter == reinterpret_cast<HWND>(-1))) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, static_cast<DWORD>(Now()), {0, 0}};
      if (remove) q->quit = false;
      return true;
    }
  }
  return false;
}

// Waits until the queue has something for `mask` or a kernel object is signalled; answers
// WaitForObjects' code, with `count` meaning the queue.
DWORD WaitQueue(const QueueRef& q, DWORD count, const HANDLE* handles, BOOL all, DWORD millis, DWORD mask) {
  auto view = std::make_shared<QueueView>(q, mask);
  HANDLE vh = AddHandle(view);
  std::vector<HANDLE> hs(handles, handles + count);
  hs.push_back(vh);
  DWORD timeout = millis;
  if (!pf::clock::IsVirtual()) {
    // A timer that falls due must end the wait.
    std::lock_guard<std::mutex> w(WaitLock());
    ULONGLONG now = Now();
    for (const Timer& t : q->timers) {
      ULONGLONG left = t.due > now ? t.due - now : 0;
      if (left < timeout) timeout = static_cast<DWORD>(left);
    }
  }
  DWORD r;
  if (all && count > 0) {
    // Every object, or any input. One object signalled alone neither ends the wait nor is
    // taken (an auto-reset event stays set for its other waiters).
    r = WaitForAllOr(count, handles, vh, timeout);
  } else {
    r = WaitForObjects(static_cast<DWORD>(hs.size()), hs.data(), FALSE, timeout);
  }
  CloseHandleSlot(vh);
  if (r == WAIT_TIMEOUT && timeout < millis && q->StatusNow(mask)) r = WAIT_OBJECT_0 + count;
  return r;
}

}  // namespace

namespace {

// Signalled once the layer's clock reaches a time (so that virtual time ends waits too).
class Deadline : public KObject {
 public:
  explicit Deadline(ULONGLONG at) : KObject(KType::Other), at_(at) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return Now() >= at_; }

 private:
  ULONGLONG at_;
};

}  // namespace

bool WaitServingSends(HANDLE h, DWORD timeout) {
  QueueRef self = CurrentQueue();
  HANDLE deadline = nullptr;
  ULONGLONG at = 0;
  if (timeout != INFINITE) {
    at = Now() + timeout;
    deadline = AddHandle(std::make_shared<Deadline>(at));
  }
  bool answered = false;
  while (true) {
    if (WaitForObjects(1, &h, FALSE, 0) == WAIT_OBJECT_0) {
      answered = true;
      break;
    }
    // While waiting, this thread answers what others send to it (the receiver may send back).
    if (ServeIncoming(self)) continue;
    ULONGLONG now = Now();
    if (deadline && now >= at) break;
    HANDLE hs[2] = {h, deadline};
    DWORD left = INFINITE;
    if (deadline && !pf::clock::IsVirtual()) left = static_cast<DWORD>(std::min<ULONGLONG>(at - now, 0x7FFFFFFF));
    WaitQueue(self, deadline ? 2 : 1, hs, FALSE, left, QS_SENDMESSAGE);
  }
  if (deadline) CloseHandleSlot(deadline);
  return answered;
}

namespace {

std::mutex g_observersLock;
std::map<int, MessageObserver>& Observers() {
  static auto* m = new std::map<int, MessageObserver>;
  return *m;
}
int g_nextObserver = 0;
std::atomic<int> g_observerCount{0};

}  // namespace

int AddMessageObserver(MessageObserver fn) {
  std::lock_guard<std::mutex> g(g_observersLock);
  Observers()[++g_nextObserver] = std::move(fn);
  g_observerCount = static_cast<int>(Observers().size());
  return g_nextObserver;
}

void RemoveMessageObserver(int id) {
  std::lock_guard<std::mutex> g(g_observersLock);
  Observers().erase(id);
  g_observerCount = static_cast<int>(Observers().size());
}

namespace {
// The process that sent the message this thread's innermost procedure is handling (0: this
// process). A plain value, saved and put back by each call: windows destroyed by static
// destructors at exit still run their procedures after this thread's dynamic state is gone.
thread_local DWORD t_senderProcess = 0;

struct SenderScope {
  explicit SenderScope(DWORD process) : saved_(t_senderProcess) { t_senderProcess = process; }
  ~SenderScope() { t_senderProcess = saved_; }
  DWORD saved_;
  SenderScope(const SenderScope&) = delete;
  SenderScope& operator=(const SenderScope&) = delete;
};
}  // namespace

LRESULT CallProc(const WindowRef& w, WNDPROC proc, UINT msg, WPARAM wp, LPARAM lp, int sentBy, DWORD senderProcess) {
  if (!proc) return 0;
  SenderScope sender(senderProcess);
  if (sentBy && HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lp, wp, msg, w->handle};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, sentBy == 1, reinterpret_cast<LPARAM>(&cwp));
  }
  if (sentBy && ThreadWatched()) {
    MSG m{w->handle, msg, wp, lp, 0, {}};
    ForwardHookEvent(WH_CALLWNDPROC, sentBy == 1, m);
  }
  if (g_observerCount) {
    std::vector<MessageObserver> fns;
    {
      std::lock_guard<std::mutex> g(g_observersLock);
      for (auto& [id, fn] : Observers()) fns.push_back(fn);
    }
    for (auto& fn : fns) fn(w->handle, msg, wp, lp);
  }
  return proc(w->handle, msg, wp, lp);
}

// A message sent by this thread, before it is queued for the receiver.
static std::shared_ptr<SentMessage> NewSentMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wp = wp;
  s->lp = lp;
  s->sender = GetCurrentThreadId();
  return s;
}

std::shared_ptr<SentMessage> QueueSentMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD senderProcess) {
  WindowRef w = FindWindowRef(hwnd);
  QueueRef target = w ? QueueOf(w->threadId) : nullptr;
  if (!target) return nullptr;
  auto s = NewSentMessage(hwnd, msg, wp, lp);
  s->senderProcess = senderProcess;
  {
    std::lock_guard<std::mutex> g(WaitLock());
    if (target->dead) {
      s->done = true;
    } else {
      target->incoming.push_back(s);
      target->changedBits |= QS_SENDMESSAGE;
    }
  }
  WaitStateChanged();
  return s;
}

bool QueueThreadTask(DWORD tid, std::function<void()> task) {
  QueueRef target = QueueOf(tid);
  if (!target) return false;
  auto s = std::make_shared<SentMessage>();
  s->task = std::move(task);
  s->notify = true;
  {
    std::lock_guard<std::mutex> g(WaitLock());
    if (target->dead) return false;
    target->incoming.push_back(s);
    target->changedBits |= QS_SENDMESSAGE;
  }
  WaitStateChanged();
  return true;
}

bool AwaitSentMessage(const std::shared_ptr<SentMessage>& s, DWORD timeout, LRESULT& result) {
  HANDLE sh = AddHandle(s);
  bool answered = WaitServingSends(sh, timeout);
  CloseHandleSlot(sh);
  if (!answered) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  std::lock_guard<std::mutex> g(WaitLock());
  result = s->result;
  return true;
}

}  // namespace pf::user

using namespace pf::user;
using pf::WaitLock;
using pf::WaitStateChanged;
using pf::AddHandle;
using pf::CloseHandleSlot;

PF_BEGIN_C

namespace {

// A send that waits at most `timeout` ms of the layer's clock; false with ERROR_TIMEOUT when the
// answer did not come in time (the receiver still handles the message later) or the window's
// process could not be reached.
bool SendWaiting(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeout, LRESULT& result) {
  result = 0;
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    if (IsRemoteHandle(hwnd)) return RemoteSend(hwnd, msg, wp, lp, timeout, result);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (w->threadId == GetCurrentThreadId()) {
    result = CallProc(w, ProcOf(w), msg, wp, lp);
    return true;
  }
  std::shared_ptr<SentMessage> s = QueueSentMessage(hwnd, msg, wp, lp);
  return !s || AwaitSentMessage(s, timeout, result);
}

}  // namespace

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND t : TopLevelWindows()) SendMessageA(t, msg, wp, lp);
    return 0;
  }
  LRESULT r = 0;
  SendWaiting(hwnd, msg, wp, lp, INFINITE, r);
  return r;
}

LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  // SMTO_BLOCK and SMTO_ABORTIFHUNG change nothing here: the wait always serves incoming sends and
  // no window is ever taken for hung before its time is up.
  (void)flags;
  if (result) *result = 0;
  if (hwnd == HWND_BROADCAST) {
    for (HWND t : TopLevelWindows()) SendMessageTimeoutA(t, msg, wp, lp, flags, timeout, nullptr);
    return 1;
  }
  LRESULT r = 0;
  if (!SendWaiting(hwnd, msg, wp, lp, timeout, r)) return 0;
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    if (IsRemoteHandle(hwnd)) return RemoteNotify(hwnd, msg, wp, lp);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId == GetCurrentThreadId()) {
    CallProc(w, ProcOf(w), msg, wp, lp);
    return TRUE;
  }
  QueueRef target = QueueOf(w->threadId);
  if (!target) return FALSE;
  auto s = NewSentMessage(hwnd, msg, wp, lp);
  s->notify = true;
  {
    std::lock_guard<std::mutex> g(WaitLock());
    if (!target->dead) {
      target->incoming.push_back(s);
      target->changedBits |= QS_SENDMESSAGE;
    }
  }
  WaitStateChanged();
  return TRUE;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), msg, wp, lp);
  if (hwnd == HWND_BROADCAST) {
    // Every program's windows: posts never wait for the receivers.
    for (HWND t : AllTopLevelWindows()) PostMessageA(t, msg, wp, lp);
    return TRUE;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    if (IsRemoteHandle(hwnd)) return RemotePost(hwnd, msg, wp, lp);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  QueueRef q = QueueOf(w->threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(WaitLock());
    q->posted.push_back(MSG{hwnd, msg, wp, lp, static_cast<DWORD>(pf::clock::Ticks()), {0, 0}});
    q->changedBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WaitStateChanged();
  return TRUE;
}

BOOL WINAPI PostThreadMessageA(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
  QueueRef q = QueueOf(tid);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(WaitLock());
    q->posted.push_back(MSG{nullptr, msg, wp, lp, static_cast<DWORD>(pf::clock::Ticks()), {0, 0}});
    q->changedBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WaitStateChanged();
  return TRUE;
}

VOID WINAPI PostQuitMessage(int code) {
  QueueRef q = CurrentQueue();
  {
    std::lock_guard<std::mutex> g(WaitLock());
    q->quit = true;
    q->quitCode = code;
    q->changedBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  WaitStateChanged();
}

namespace {
// What became new since the last look (still waiting), and a fresh start for the next; the caller
// holds the wait lock.
DWORD TakeChanges(const QueueRef& q, DWORD flags) {
  DWORD changed = q->changedBits;
  ULONGLONG now = Now();
  for (const Timer& t : q->timers)
    if (t.due > q->lastLook && t.due <= now) changed |= QS_TIMER;
  q->changedBits = 0;
  q->lastLook = now;
  return changed & q->Status(flags);
}

void ForgetChanges(const QueueRef& q) {
  std::lock_guard<std::mutex> g(WaitLock());
  TakeChanges(q, 0);
}
}  // namespace

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QueueRef q = CurrentQueue();
  ForgetChanges(q);
  ServeIncoming(q);
  if (!TakeMessage(q, msg, hwnd, lo, hi, (remove & PM_REMOVE) != 0)) {
    // A scripted drag gives a loop that only looks (and never waits) its next move at the look.
    if (!ScriptLook() || !TakeMessage(q, msg, hwnd, lo, hi, (remove & PM_REMOVE) != 0)) {
      MarkInputIdle();
      return FALSE;
    }
  }
  CallHooks(WH_GETMESSAGE, HC_ACTION, remove & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
  if (ThreadWatched()) ForwardHookEvent(WH_GETMESSAGE, remove & PM_REMOVE, *msg);
  return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  QueueRef q = CurrentQueue();
  ForgetChanges(q);
  while (true) {
    ServeIncoming(q);
    if (TakeMessage(q, msg, hwnd, lo, hi, true)) {
      CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(msg));
      if (ThreadWatched()) ForwardHookEvent(WH_GETMESSAGE, PM_REMOVE, *msg);
      return msg->message != WM_QUIT;
    }
    MarkInputIdle();
    WaitQueue(q, 0, nullptr, FALSE, ScriptIdle(INFINITE), QS_ALLINPUT);
  }
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // A posted WM_TIMER carries any lParam its sender chose: only a procedure this thread gave
    // SetTimer is called; any other goes to the window as a plain timer message.
    const TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool registered = false;
    {
      QueueRef q = CurrentQueue();
      std::lock_guard<std::mutex> g(WaitLock());
      registered = std::find(q->timerProcs.begin(), q->timerProcs.end(), proc) != q->timerProcs.end();
    }
    if (registered) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(pf::clock::Ticks()));
      return 0;
    }
  }
  if (!msg->hwnd) return 0;
  WindowRef w = FindWindowRef(msg->hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return CallProc(w, ProcOf(w), msg->message, msg->wParam, msg->lParam, 0);
}

BOOL WINAPI WaitMessage(void) {
  QueueRef q = CurrentQueue();
  while (true) {
    if (ServeIncoming(q)) continue;
    if (q->StatusNow(QS_ALLINPUT & ~QS_SENDMESSAGE)) return TRUE;
    MarkInputIdle();
    WaitQueue(q, 0, nullptr, FALSE, ScriptIdle(INFINITE), QS_ALLINPUT);
  }
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD millis, DWORD mask, DWORD flags) {
  QueueRef q = CurrentQueue();
  ServeIncoming(q);
  if (flags & MWMO_INPUTAVAILABLE) {
    if (q->StatusNow(mask)) return WAIT_OBJECT_0 + count;
  }
  if (millis && !q->StatusNow(mask)) millis = ScriptIdle(millis);  // a wait, not a look
  return WaitQueue(q, count, handles, (flags & MWMO_WAITALL) != 0, millis, mask);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD millis, DWORD mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, millis, mask, all ? MWMO_WAITALL : 0);
}


DWORD WINAPI GetQueueStatus(UINT flags) {
  QueueRef q = CurrentQueue();
  std::lock_guard<std::mutex> g(WaitLock());
  DWORD now = q->Status(flags);
  DWORD changed = TakeChanges(q, flags);
  return MAKELONG(changed, now);
}

BOOL WINAPI GetInputState(void) {
  return CurrentQueue()->StatusNow(QS_INPUT) != 0;
}

BOOL WINAPI InSendMessage(void) { return !t_serving.empty(); }

DWORD pf_message_sender_process(void) {
  const DWORD process = t_senderProcess;
  return process ? process : GetCurrentProcessId();
}

DWORD WINAPI InSendMessageEx(LPVOID) {
  if (t_serving.empty()) return ISMEX_NOSEND;
  const auto& s = t_serving.back();
  DWORD r = s->notify ? ISMEX_NOTIFY : ISMEX_SEND;
  std::lock_guard<std::mutex> g(WaitLock());
  if (s->done && !s->notify) r |= ISMEX_REPLIED;
  return r;
}

BOOL WINAPI ReplyMessage(LRESULT result) {
  if (t_serving.empty()) return FALSE;
  auto s = t_serving.back();
  {
    std::lock_guard<std::mutex> g(WaitLock());
    if (s->done) return FALSE;
    s->result = result;
    s->done = true;
  }
  WaitStateChanged();
  return TRUE;
}

LONG WINAPI GetMessageTime(void) { return CurrentQueue()->lastTime; }
DWORD WINAPI GetMessagePos(void) { return CurrentQueue()->lastPos; }

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
  // One number per name for every program of the user: the shared atom table gives it.
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return GlobalAddAtomA(name);
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd) {
    WindowRef w = FindWindowRef(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
  QueueRef q = CurrentQueue();
  {
    std::lock_guard<std::mutex> g(WaitLock());
    ULONGLONG due = pf::clock::Ticks() + elapse;
    if (proc && std::find(q->timerProcs.begin(), q->timerProcs.end(), proc) == q->timerProcs.end())
      q->timerProcs.push_back(proc);
    if (!hwnd) {
      bool found = false;
      if (id)
        for (Timer& t : q->timers)
          if (!t.hwnd && t.id == id) found = true;
      if (!found) id = ++g_nextTimerId;
    }
    for (Timer& t : q->timers)
      if (t.hwnd == hwnd && t.id == id) {
        t.elapse = elapse;
        t.proc = proc;
        t.due = due;
        return hwnd ? (id ? id : 1) : id;
      }
    q->timers.push_back(Timer{hwnd, id, elapse, proc, due});
  }
  WaitStateChanged();
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  QueueRef q = CurrentQueue();
  std::lock_guard<std::mutex> g(WaitLock());
  auto& ts = q->timers;
  auto it = std::find_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == ts.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ts.erase(it);
  // A WM_TIMER already posted for it stays; the platform removes it too.
  return TRUE;
}

PF_END_C
