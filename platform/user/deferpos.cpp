// Deferred positioning: BeginDeferWindowPos, DeferWindowPos, EndDeferWindowPos (rules in
// pf/winuser.h). EndDeferWindowPos sends every WM_WINDOWPOSCHANGING first, applies the batch
// through SetWindowPos (without sending the changing message again) while the changed messages
// are held back, and then sends them in the batch's order.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "pfi/window.h"
#include "user_internal.h"

namespace pf::user {
namespace {

struct Batch {
  std::vector<WINDOWPOS> entries;
  HWND parent = nullptr;
};

std::mutex g_deferMu;
std::map<uint32_t, Batch>& Batches() {
  static auto* m = new std::map<uint32_t, Batch>;
  return *m;
}
// Batch handles count up from their own base, so that a stale handle is not soon another batch.
uint32_t g_nextDefer = 0x00D00004;

uint32_t Key(HDWP h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

}  // namespace
}  // namespace pf::user

using namespace pf::user;

PF_BEGIN_C

HDWP WINAPI BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(g_deferMu);
  uint32_t k = g_nextDefer;
  g_nextDefer += 4;
  Batch b;
  // The count is a hint from the caller: a huge one must not reserve memory it never uses.
  b.entries.reserve(static_cast<size_t>(std::min(count, 64)));
  Batches()[k] = std::move(b);
  return reinterpret_cast<HDWP>(static_cast<uintptr_t>(k));
}

HDWP WINAPI DeferWindowPos(HDWP dwp, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WindowRef w = FindWindowRef(hwnd);
  HWND parent = nullptr;
  if (w) {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    parent = (w->style & WS_CHILD) ? w->parent : nullptr;
  }
  std::lock_guard<std::mutex> g(g_deferMu);
  auto it = Batches().find(Key(dwp));
  if (it == Batches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Batch& b = it->second;
  if (!w || (!b.entries.empty() && parent != b.parent)) {
    // The batch cannot be applied any more: it goes.
    Batches().erase(it);
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  b.parent = parent;
  WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
  for (WINDOWPOS& e : b.entries)
    if (e.hwnd == hwnd) {
      e = pos;
      return dwp;
    }
  b.entries.push_back(pos);
  return dwp;
}

BOOL WINAPI EndDeferWindowPos(HDWP dwp) {
  Batch b;
  {
    std::lock_guard<std::mutex> g(g_deferMu);
    auto it = Batches().find(Key(dwp));
    if (it == Batches().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    b = std::move(it->second);
    Batches().erase(it);
  }
  // The changing messages, each with the window's place filled in for what does not change.
  for (WINDOWPOS& e : b.entries) {
    WindowRef w = FindWindowRef(e.hwnd);
    if (!w) continue;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      if (e.flags & SWP_NOMOVE) e.x = w->window.left, e.y = w->window.top;
      if (e.flags & SWP_NOSIZE) e.cx = w->window.right - w->window.left, e.cy = w->window.bottom - w->window.top;
    }
    if (!(e.flags & SWP_NOSENDCHANGING)) SendMessageA(e.hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&e));
  }
  std::vector<PositionChange> changed;
  std::vector<PositionChange>* outer = t_positionBatch;
  t_positionBatch = &changed;
  for (const WINDOWPOS& e : b.entries) {
    if (!IsWindow(e.hwnd)) continue;
    SetWindowPos(e.hwnd, e.hwndInsertAfter, e.x, e.y, e.cx, e.cy, e.flags | SWP_NOSENDCHANGING);
  }
  t_positionBatch = outer;
  for (PositionChange& c : changed) {
    if (!IsWindow(c.pos.hwnd)) continue;
    // The flag was ours unless the caller gave it.
    for (const WINDOWPOS& e : b.entries)
      if (e.hwnd == c.pos.hwnd && !(e.flags & SWP_NOSENDCHANGING)) c.pos.flags &= ~static_cast<UINT>(SWP_NOSENDCHANGING);
    SendMessageA(c.pos.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&c.pos));
    if (c.hidden) WindowHidden(c.pos.hwnd);
  }
  return TRUE;
}

PF_END_C
