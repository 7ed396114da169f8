// Hook chains.
//
// Rules:
//  - A chain is the thread's own hooks of a type, newest first, then the process-wide ones
//    (installed with thread id 0), newest first. HHOOK values count up from 0x00030004 in steps of
//    4 and are not reused.
//  - A hook unhooked while some chain is running stays in its place (so CallNextHookEx from it
//    still finds the next one) but is not called again; records go once no chain runs.
//  - WH_SYSMSGFILTER and WH_MSGFILTER serve CallMsgFilterA; WH_JOURNALRECORD/PLAYBACK and the
//    others nobody here uses are refused with ERROR_INVALID_HOOK_FILTER.
//  - WH_GETMESSAGE and WH_CALLWNDPROC may name a thread of another program of the user: the hook
//    is then that program's watcher (hookfwd.cpp). Its procedure runs on the thread that set it,
//    as that thread serves sent messages, with a copy of each message after the other program
//    took it; CallNextHookEx from it answers 0 (the other program's own hooks run there). A thread
//    of another user is refused with ERROR_INVALID_PARAMETER, and so are the other hook types on
//    another program's thread.
#include <algorithm>
#include <mutex>
#include <vector>

#include "pfi/window.h"
#include "remote.h"
#include "user_internal.h"

namespace pf::user {

namespace {

struct HookRec {
  HHOOK handle;
  int type;
  DWORD tid;  // 0: every thread of the process
  HOOKPROC proc;
  bool removed;
  DWORD owner = 0;      // the thread that set it
  bool watch = false;  // on a thread of another program
};

std::mutex g_hookLock;
std::vector<HookRec>& Hooks() {  // oldest first
  static auto* v = new std::vector<HookRec>;
  return *v;
}
uintptr_t g_nextHook = 0x00030004;
int g_running = 0;  // chains being called, in any thread

std::vector<HookRec> ChainFor(int type, DWORD tid) {
  std::vector<HookRec> chain;
  std::lock_guard<std::mutex> g(g_hookLock);
  const auto& all = Hooks();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->type == type && it->tid == tid && tid && !it->watch) chain.push_back(*it);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->type == type && it->tid == 0) chain.push_back(*it);
  return chain;
}

bool Removed(HHOOK h) {
  std::lock_guard<std::mutex> g(g_hookLock);
  for (const HookRec& r : Hooks())
    if (r.handle == h) return r.removed;
  return true;
}

void Purge() {
  std::lock_guard<std::mutex> g(g_hookLock);
  if (g_running) return;
  auto& v = Hooks();
  v.erase(std::remove_if(v.begin(), v.end(), [](const HookRec& r) { return r.removed; }), v.end());
}

// Runs the chain from position `from`: the first live hook answers (it calls on if it wants).
LRESULT CallFrom(const std::vector<HookRec>& chain, size_t from, int code, WPARAM wp, LPARAM lp) {
  for (size_t i = from; i < chain.size(); ++i) {
    if (Removed(chain[i].handle)) continue;
    {
      std::lock_guard<std::mutex> g(g_hookLock);
      ++g_running;
    }
    LRESULT r = chain[i].proc(code, wp, lp);
    {
      std::lock_guard<std::mutex> g(g_hookLock);
      --g_running;
    }
    Purge();
    return r;
  }
  return 0;
}

// The hook types this process's live watches ask of thread `tid`.
uint32_t WatchMask(DWORD tid) {
  uint32_t mask = 0;
  std::lock_guard<std::mutex> g(g_hookLock);
  for (const HookRec& r : Hooks())
    if (r.watch && !r.removed && r.tid == tid) mask |= 1u << r.type;
  return mask;
}

bool Supported(int type) {
  switch (type) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_SYSMSGFILTER:
    case WH_MOUSE:
      return true;
  }
  return false;
}

}  // namespace

bool HasHooks(int type) {
  DWORD tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> g(g_hookLock);
  for (const HookRec& r : Hooks())
    if (r.type == type && !r.removed && (r.tid == 0 || r.tid == tid)) return true;
  return false;
}

LRESULT CallHooks(int type, int code, WPARAM wp, LPARAM lp) {
  if (!HasHooks(type)) return 0;
  return CallFrom(ChainFor(type, GetCurrentThreadId()), 0, code, wp, lp);
}

void DeliverWatchedHook(int type, DWORD, DWORD tid, WPARAM hookWParam, const MSG& m) {
  std::vector<HookRec> to;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    for (auto it = Hooks().rbegin(); it != Hooks().rend(); ++it)
      if (it->watch && !it->removed && it->type == type && it->tid == tid) to.push_back(*it);
  }
  for (const HookRec& h : to) {
    QueueThreadTask(h.owner, [h, hookWParam, m] {
      if (Removed(h.handle)) return;
      {
        std::lock_guard<std::mutex> g(g_hookLock);
        ++g_running;
      }
      if (h.type == WH_GETMESSAGE) {
        MSG copy = m;
        h.proc(HC_ACTION, hookWParam, reinterpret_cast<LPARAM>(&copy));
      } else {
        CWPSTRUCT cwp{m.lParam, m.wParam, m.message, m.hwnd};
        h.proc(HC_ACTION, hookWParam, reinterpret_cast<LPARAM>(&cwp));
      }
      {
        std::lock_guard<std::mutex> g(g_hookLock);
        --g_running;
      }
      Purge();
    });
  }
}

}  // namespace pf::user

using namespace pf::user;

PF_BEGIN_C

HHOOK WINAPI SetWindowsHookExA(int type, HOOKPROC proc, HINSTANCE, DWORD tid) {
  if (!Supported(type)) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  // WH_SYSMSGFILTER is process-wide only.
  if (type == WH_SYSMSGFILTER) tid = 0;
  const bool watch = (type == WH_GETMESSAGE || type == WH_CALLWNDPROC) && tid && tid != GetCurrentThreadId() &&
                     ThreadOfOtherProgram(tid);
  if (tid && !watch && tid != GetCurrentThreadId() && ThreadOfOtherProgram(tid)) {
    // Another program's thread for a hook type that cannot watch it.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    h = reinterpret_cast<HHOOK>(g_nextHook);
    g_nextHook += 4;
    HookRec rec{h, type, tid, proc, false};
    rec.owner = GetCurrentThreadId();
    rec.watch = watch;
    Hooks().push_back(rec);
  }
  if (watch) {
    CurrentQueue();  // the procedure runs as this thread serves its queue
    if (!WatchThread(tid, WatchMask(tid))) {
      const DWORD error = GetLastError();
      {
        std::lock_guard<std::mutex> g(g_hookLock);
        for (HookRec& r : Hooks())
          if (r.handle == h) r.removed = true;
      }
      Purge();
      SetLastError(error ? error : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  return h;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  bool found = false, watch = false;
  DWORD tid = 0;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    for (HookRec& r : Hooks())
      if (r.handle == hhk && !r.removed) {
        r.removed = found = true;
        watch = r.watch;
        tid = r.tid;
      }
  }
  if (!found) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  if (watch) WatchThread(tid, WatchMask(tid));
  Purge();
  return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int code, WPARAM wp, LPARAM lp) {
  int type = 0;
  bool found = false;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    for (const HookRec& r : Hooks())
      if (r.handle == hhk) {
        type = r.type;
        found = !r.watch;
        break;
      }
  }
  if (!found) return 0;
  auto chain = ChainFor(type, GetCurrentThreadId());
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain[i].handle == hhk) return CallFrom(chain, i + 1, code, wp, lp);
  return 0;
}

BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) {
  if (!msg) return FALSE;
  if (CallHooks(WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg))) return TRUE;
  return CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

PF_END_C
