// The debug events made from pe-run's marker records; the emulator and ptrace back ends read the
// records the same way and differ only in how they stop at the marker.
#pragma once

#include "pf/w32dbg.h"
#include "perun/perun.h"

namespace w32dbg {

// The create-process and kernel32 load-DLL events of the start record (eight fields).
inline void MarkerStartEvents(const DWORD* rec, DWORD tid, DEBUG_EVENT& process, DEBUG_EVENT& kernel32) {
  process = DEBUG_EVENT{};
  process.dwDebugEventCode = CREATE_PROCESS_DEBUG_EVENT;
  process.dwThreadId = tid;
  process.u.CreateProcessInfo.lpBaseOfImage = rec[0];
  process.u.CreateProcessInfo.lpStartAddress = rec[1];
  process.u.CreateProcessInfo.lpImageName = rec[3];
  kernel32 = DEBUG_EVENT{};
  kernel32.dwDebugEventCode = LOAD_DLL_DEBUG_EVENT;
  kernel32.dwThreadId = tid;
  kernel32.u.LoadDll.lpBaseOfDll = rec[4];
  kernel32.u.LoadDll.lpImageName = rec[5];
}

// The event of a marker of the given kind met on thread tid (rec holds at least two fields):
// debug strings, DLL loads and unloads, thread starts and exits make one; for the other kinds
// (the exit record, unknown ones) there is none and the answer is false.
inline bool MarkerEvent(DWORD kind, DWORD tid, const DWORD* rec, DEBUG_EVENT& ev) {
  ev = DEBUG_EVENT{};
  ev.dwThreadId = tid;
  switch (kind) {
    case PERUN_DEBUGSTRING:
      ev.dwDebugEventCode = OUTPUT_DEBUG_STRING_EVENT;
      ev.u.DebugString.lpDebugStringData = rec[0];
      ev.u.DebugString.nDebugStringLength = WORD(rec[1] > 0xFFFF ? 0xFFFF : rec[1]);
      return true;
    case PERUN_DLL_LOAD:
      ev.dwDebugEventCode = LOAD_DLL_DEBUG_EVENT;
      ev.u.LoadDll.lpBaseOfDll = rec[0];
      ev.u.LoadDll.lpImageName = rec[1];
      return true;
    case PERUN_DLL_UNLOAD:
      ev.dwDebugEventCode = UNLOAD_DLL_DEBUG_EVENT;
      ev.u.UnloadDll.lpBaseOfDll = rec[0];
      return true;
    case PERUN_THREAD_START:
      ev.dwThreadId = rec[0];
      ev.dwDebugEventCode = CREATE_THREAD_DEBUG_EVENT;
      ev.u.CreateThread.lpStartAddress = rec[1];
      return true;
    case PERUN_THREAD_EXIT:
      ev.dwThreadId = rec[0];
      ev.dwDebugEventCode = EXIT_THREAD_DEBUG_EVENT;
      ev.u.ExitThread.dwExitCode = rec[1];
      return true;
    default:
      return false;
  }
}

}  // namespace w32dbg
