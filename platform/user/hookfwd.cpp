// Hooks on a thread of another program of the user, carried by the desktop service.
//
// Rules:
//  - Only programs of the same user take part: the service serves no one else, checks that the
//    thread an event names is one of the sending process's own, and hands events only to the
//    processes that watch that thread.
//  - The watched program learns the watched threads from the service (HookState, also when its
//    window channel opens) and forwards, for a watched thread, each message GetMessageA or
//    PeekMessageA answers and each message sent to a window of the thread, as values: the
//    watcher never reads the watched program's memory, and the watched program never runs the
//    watcher's code. The message goes on as if nobody watched (the event is not waited for).
//  - A watcher that falls behind loses events (the service drops them) rather than its channel.
//  - The service takes an event only while the thread it names is alive, so a thread that
//    forwarded events waits, as it ends (the main thread's as the program exits), for the
//    service to answer one empty event: the service handles a channel's frames in order, so by
//    then it has taken the thread's last events.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "pfi/desk.h"
#include "pfi/deskproto.h"
#include "remote.h"

namespace pf::user {

namespace {

using pf::desk::Kind;
using pf::desk::WireReader;
using pf::desk::WireWriter;

uint16_t HookKind(Kind k) { return static_cast<uint16_t>(k); }

struct WatchedThreads {
  std::mutex lock;
  std::vector<std::pair<uint32_t, uint32_t>> threads;  // (thread, mask) of this process watched
  std::atomic<int> count{0};
};

WatchedThreads& W() {
  static auto* w = new WatchedThreads;
  return *w;
}

bool OwnThread(uint32_t tid) {
  struct stat st{};
  return stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &st) == 0;
}

uint32_t MaskOf(uint32_t tid) {
  WatchedThreads& w = W();
  std::lock_guard<std::mutex> g(w.lock);
  for (const auto& [t, mask] : w.threads)
    if (t == tid) return mask;
  return 0;
}

void IgnoreHookAnswer(bool, const pf::desk::Reply&) {}

// Set once the thread has forwarded an event the service may not have taken yet.
struct PendingEvents {
  bool pending = false;
  ~PendingEvents() {
    if (!pending) return;
    pending = false;
    pf::desk::Reply r;
    pf::desk::ChannelCall(HookKind(Kind::HookEvent), 0, {}, r);
  }
};
thread_local PendingEvents t_pendingEvents;

}  // namespace

bool ThreadOfOtherProgram(DWORD tid) {
  if (!tid || OwnThread(tid)) return false;
  struct stat st{};
  return stat(("/proc/" + std::to_string(tid)).c_str(), &st) == 0 && st.st_uid == geteuid();
}

bool WatchThread(DWORD tid, uint32_t mask) {
  if (pf::desk::OwnDesktop()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  WireWriter body;
  body.U32(mask);
  pf::desk::Reply r;
  if (!pf::desk::ChannelCall(HookKind(Kind::HookWatch), tid, body.out, r)) return false;
  if (r.error) {
    SetLastError(r.error);
    return false;
  }
  return true;
}

bool ThreadWatched() {
  WatchedThreads& w = W();
  if (w.count.load(std::memory_order_relaxed) == 0) return false;
  return MaskOf(GetCurrentThreadId()) != 0;
}

void ForwardHookEvent(int type, WPARAM hookWParam, const MSG& m) {
  const uint32_t tid = GetCurrentThreadId();
  if (!(MaskOf(tid) & (1u << type))) return;
  WireWriter e;
  e.U32(static_cast<uint32_t>(type)).U32(static_cast<uint32_t>(hookWParam));
  e.U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m.hwnd))).U32(m.message);
  e.U64(static_cast<uint64_t>(m.wParam)).U64(static_cast<uint64_t>(m.lParam));
  e.U32(m.time).U32(static_cast<uint32_t>(m.pt.x)).U32(static_cast<uint32_t>(m.pt.y));
  const DWORD saved = GetLastError();
  if (pf::desk::ChannelRequest(HookKind(Kind::HookEvent), tid, e.out, IgnoreHookAnswer)) t_pendingEvents.pending = true;
  SetLastError(saved);
}

bool OnHookPush(uint16_t type, const std::string& body) {
  if (type == HookKind(Kind::HookState)) {
    std::vector<std::pair<uint32_t, uint32_t>> mine;
    WireReader r(body);
    while (r.ok && r.at < body.size()) {
      const uint32_t tid = r.U32(), mask = r.U32();
      if (!r.ok) break;
      if (!OwnThread(tid)) continue;
      bool merged = false;
      for (auto& [t, m] : mine)
        if (t == tid) m |= mask, merged = true;
      if (!merged) mine.emplace_back(tid, mask);
    }
    WatchedThreads& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    w.threads = std::move(mine);
    w.count.store(static_cast<int>(w.threads.size()));
    return true;
  }
  if (type != HookKind(Kind::HookDeliver)) return false;
  WireReader r(body);
  const DWORD pid = r.U32(), tid = r.U32();
  const int hookType = static_cast<int>(r.U32());
  const WPARAM hookWParam = r.U32();
  MSG m{};
  m.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.U32()));
  m.message = r.U32();
  m.wParam = static_cast<WPARAM>(r.U64());
  m.lParam = static_cast<LPARAM>(r.U64());
  m.time = r.U32();
  m.pt.x = static_cast<LONG>(r.U32());
  m.pt.y = static_cast<LONG>(r.U32());
  if (r.ok && (hookType == WH_GETMESSAGE || hookType == WH_CALLWNDPROC))
    DeliverWatchedHook(hookType, pid, tid, hookWParam, m);
  return true;
}

}  // namespace pf::user
