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
#include <algorithm>
#include <mutex>
#include <vector>

#include "pfi/window.h"
#include "user_internal.h"

namespace pf::user {

namespace {

struct HookRec {
  HHOOK handle;
  int type;
  DWORD tid;  // 0: every thread of the process
  HOOKPROC proc;
  bool removed;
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
    if (it->type == type && it->tid == tid && tid) chain.push_back(*it);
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
  std::lock_guard<std::mutex> g(g_hookLock);
  HHOOK h = reinterpret_cast<HHOOK>(g_nextHook);
  g_nextHook += 4;
  Hooks().push_back(HookRec{h, type, tid, proc, false});
  return h;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  bool found = false;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    for (HookRec& r : Hooks())
      if (r.handle == hhk && !r.removed) r.removed = found = true;
  }
  if (!found) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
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
        found = true;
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
