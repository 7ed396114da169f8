// Input idle: a program is idle for input once one of its threads first looks for a message and
// finds none (GetMessageA about to block, WaitMessage, PeekMessageA answering nothing). That moment
// sets a named event of the program's own, which WaitForInputIdle in another program waits on
// together with the program's process handle.
#include <windows.h>

#include <atomic>
#include <string>

#include "user_internal.h"

namespace pf::user {

namespace {
std::string InputIdleEventName(DWORD pid) { return "pf.inputidle." + std::to_string(pid); }
std::atomic<bool> g_inputIdleMarked{false};
}  // namespace

void MarkInputIdle() {
  if (g_inputIdleMarked.load(std::memory_order_relaxed) || g_inputIdleMarked.exchange(true)) return;
  // The handle stays open for the program's life: the named event lives as long as a handle does.
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, InputIdleEventName(GetCurrentProcessId()).c_str());
  if (e) SetEvent(e);
}

}  // namespace pf::user

extern "C" DWORD WINAPI WaitForInputIdle(HANDLE process, DWORD millis) {
  DWORD pid = GetProcessId(process);
  if (!pid) return WAIT_FAILED;
  if (pid == GetCurrentProcessId()) return 0;  // the caller itself is running, not starting
  HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, pf::user::InputIdleEventName(pid).c_str());
  if (!idle) return WAIT_FAILED;
  HANDLE both[2] = {idle, process};
  DWORD r = WaitForMultipleObjects(2, both, FALSE, millis);
  CloseHandle(idle);
  if (r == WAIT_OBJECT_0) return 0;
  if (r == WAIT_TIMEOUT) return WAIT_TIMEOUT;
  return WAIT_FAILED;
}
