// The scripted back end on its own: every kind of debug event played as it stands, the call log,
// rights of pages and the parts of a context that each flag group reaches.
#include "pf/w32dbg.h"
#include "pf/w32dbg_script.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace w32dbg;

// Drives a script through the public debug calls. A test sets up s, calls start(), then alternates
// next() and go(); next() remembers the event so that go() and TearDown() can continue the right
// process and thread.
class ScriptTarget : public ::testing::Test {
 protected:
  void start() {
    // Must come before the process is created, since the backend is built from whatever script is
    // in the slot.
    UseScript(s);
    char cmd[] = "prog.EXE a b";
    ASSERT_TRUE(w32dbg::CreateProcessA("prog.EXE", cmd, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                                       nullptr, nullptr, &pi));
  }
  void TearDown() override {
    if (pi.hProcess) {
      // An event may still be outstanding, and the exit event can be delivered only once it is
      // continued. The result is ignored because there may be nothing to continue.
      ContinueDebugEvent(last.dwProcessId, last.dwThreadId, DBG_CONTINUE);
      w32dbg::TerminateProcess(pi.hProcess, 0);
      DEBUG_EVENT ev;
      // A timeout of 0 is enough: terminating has already queued the exit event, and the loop only
      // works through what stands before it.
      while (WaitForDebugEvent(&ev, 0)) {
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, DBG_CONTINUE);
        if (ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
      }
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
  DEBUG_EVENT next() {
    DEBUG_EVENT ev{};
    // The time limit makes a missing event fail the test rather than hang it; the caller then gets
    // a zeroed event.
    EXPECT_TRUE(WaitForDebugEvent(&ev, 2000));
    last = ev;
    return ev;
  }
  // A fatal assertion here leaves only this helper, so the test itself carries on.
  void go(DWORD status = DBG_CONTINUE) { ASSERT_TRUE(ContinueDebugEvent(last.dwProcessId, last.dwThreadId, status)); }

  // Shared with the backend, so a test can read registers and the call log while the program is
  // being debugged.
  std::shared_ptr<Script> s = std::make_shared<Script>();
  PROCESS_INFORMATION pi{};
  DEBUG_EVENT last{};
};

TEST_F(ScriptTarget, QueuedEventsOfEveryKindArePlayedAsTheyStand) {
  // Without the start sequence the queued events are the only ones, so the indexes below match
  // what arrives.
  s->startSequence = false;
  s->map(0x401000, 0x1000, SCRIPT_RWX);
  TADDR uniName = s->placeName("USER32.DLL", true);
  DEBUG_EVENT evs[9] = {};
  DWORD codes[9] = {LOAD_DLL_DEBUG_EVENT, CREATE_PROCESS_DEBUG_EVENT, CREATE_THREAD_DEBUG_EVENT,
                    EXCEPTION_DEBUG_EVENT, OUTPUT_DEBUG_STRING_EVENT, RIP_EVENT,
                    UNLOAD_DLL_DEBUG_EVENT, EXIT_THREAD_DEBUG_EVENT, EXIT_PROCESS_DEBUG_EVENT};
  for (int i = 0; i < 9; ++i) {
    evs[i].dwDebugEventCode = codes[i];
    evs[i].dwThreadId = s->mainTid;
  }
  evs[0].u.LoadDll.lpBaseOfDll = 0x77E00000;
  evs[0].u.LoadDll.lpImageName = uniName;
  evs[0].u.LoadDll.fUnicode = 1;
  evs[2].dwThreadId = 0x2B4;
  evs[2].u.CreateThread.lpStartAddress = 0x401234;
  evs[3].u.Exception.ExceptionRecord.ExceptionCode = 0xC0000005;
  // A second chance: continued with DBG_CONTINUE, it is simply done with, and the next queued
  // event follows.
  evs[3].u.Exception.dwFirstChance = 0;
  evs[4].u.DebugString.lpDebugStringData = 0x401000;
  evs[4].u.DebugString.nDebugStringLength = 600;
  evs[5].u.RipInfo.dwError = 5;
  evs[5].u.RipInfo.dwType = 2;
  evs[6].u.UnloadDll.lpBaseOfDll = 0x77E00000;
  evs[7].dwThreadId = 0x2B4;
  evs[7].u.ExitThread.dwExitCode = 3;
  evs[8].u.ExitProcess.dwExitCode = 0xC0000005;
  for (auto& e : evs) s->queueEvent(e);
  start();
  for (int i = 0; i < 9; ++i) {
    // Each event must be continued before the next wait, except ahead of the first one. The queue
    // holds events right up to the exit, so no instruction runs in this test.
    if (i) go();
    DEBUG_EVENT ev = next();
    SCOPED_TRACE(i);
    EXPECT_EQ(ev.dwDebugEventCode, codes[i]);
    EXPECT_EQ(ev.dwProcessId, s->pid);
    EXPECT_EQ(ev.dwThreadId, evs[i].dwThreadId);
    // The front makes the handles; the rest comes through unchanged.
    switch (codes[i]) {
      case LOAD_DLL_DEBUG_EVENT: {
        EXPECT_TRUE(ev.u.LoadDll.hFile);
        EXPECT_EQ(ev.u.LoadDll.fUnicode, 1);
        // Ten characters and a terminator at two bytes each make 22.
        BYTE ptr[4], name[22];
        ASSERT_TRUE(ReadProcessMemory(pi.hProcess, ev.u.LoadDll.lpImageName, ptr, 4, nullptr));
        // lpImageName leads to a pointer, so one read fetches the text's address, low byte first,
        // and a second one the text.
        TADDR at = ptr[0] | ptr[1] << 8 | ptr[2] << 16 | DWORD(ptr[3]) << 24;
        ASSERT_TRUE(ReadProcessMemory(pi.hProcess, at, name, sizeof name, nullptr));
        EXPECT_EQ(name[0], 'U');
        EXPECT_EQ(name[1], 0);
        // Byte 18 is the tenth character, and byte 20 starts the terminator.
        EXPECT_EQ(name[18], 'L');
        EXPECT_EQ(name[20], 0);
        CloseHandle(ev.u.LoadDll.hFile);
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT:
        EXPECT_TRUE(ev.u.CreateProcessInfo.hFile && ev.u.CreateProcessInfo.hProcess && ev.u.CreateProcessInfo.hThread);
        break;
      case CREATE_THREAD_DEBUG_EVENT:
        EXPECT_TRUE(ev.u.CreateThread.hThread);
        EXPECT_EQ(ev.u.CreateThread.lpStartAddress, 0x401234u);
        break;
      case EXCEPTION_DEBUG_EVENT:
        EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, 0xC0000005u);
        EXPECT_EQ(ev.u.Exception.dwFirstChance, 0u);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        EXPECT_EQ(ev.u.DebugString.nDebugStringLength, 600);
        break;
      case RIP_EVENT:
        EXPECT_EQ(ev.u.RipInfo.dwError, 5u);
        EXPECT_EQ(ev.u.RipInfo.dwType, 2u);
        break;
      case UNLOAD_DLL_DEBUG_EVENT:
        EXPECT_EQ(ev.u.UnloadDll.lpBaseOfDll, 0x77E00000u);
        break;
      case EXIT_THREAD_DEBUG_EVENT:
        EXPECT_EQ(ev.u.ExitThread.dwExitCode, 3u);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        EXPECT_EQ(ev.u.ExitProcess.dwExitCode, 0xC0000005u);
        break;
    }
  }
  go();
  // After the exit-process event the process is gone.
  DEBUG_EVENT none;
  EXPECT_FALSE(WaitForDebugEvent(&none, 0));
  // The event variable only lends its space as a buffer here.
  EXPECT_FALSE(ReadProcessMemory(pi.hProcess, 0x401000, &none, 1, nullptr));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // Handles are already closed; a null hProcess makes TearDown() skip its work.
  pi = {};
}

TEST_F(ScriptTarget, ContextGroupsAndTheCallLog) {
  s->map(0x401000, 0x1000, SCRIPT_READ | SCRIPT_EXEC);
  // Creates the main thread ahead of the start. Eip is left at 0 here, so start() sets it to the
  // entry.
  CONTEXT& init = s->registers(s->mainTid);
  init.Eax = 0x11;
  init.Ebx = 0x22;
  init.SegDs = 0x23;
  init.FloatSave.RegisterArea[0] = 0x5A;
  start();
  next();
  // Zeroed so that a register the call leaves alone shows up as 0.
  CONTEXT c{};
  c.ContextFlags = CONTEXT_CONTROL;
  ASSERT_TRUE(GetThreadContext(pi.hThread, &c));
  EXPECT_EQ(c.Eip, s->entry);
  EXPECT_EQ(c.Eax, 0u);  // not asked for
  // CONTEXT_FULL covers control, integer and segment registers, so floating point has to be asked
  // for separately.
  c.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
  ASSERT_TRUE(GetThreadContext(pi.hThread, &c));
  EXPECT_EQ(c.Eax, 0x11u);
  EXPECT_EQ(c.SegDs, 0x23u);
  EXPECT_EQ(c.FloatSave.RegisterArea[0], 0x5A);
  // Writing only the integer group leaves eip as it was, whatever the caller's copy holds.
  c.ContextFlags = CONTEXT_INTEGER;
  c.Eax = 0x99;
  c.Eip = 0xDEAD;
  ASSERT_TRUE(SetThreadContext(pi.hThread, &c));
  // Looks at the script's own thread, past the public calls, to see what was really stored.
  EXPECT_EQ(s->registers(s->mainTid).Eax, 0x99u);
  EXPECT_EQ(s->registers(s->mainTid).Eip, s->entry);
  auto written = s->contextsWritten(s->mainTid);
  ASSERT_EQ(written.size(), 1u);
  // The flags are checked in the log, because the backend clears them in the context it stores.
  EXPECT_EQ(written[0].ContextFlags, DWORD(CONTEXT_INTEGER));
  EXPECT_EQ(written[0].Eax, 0x99u);
  go();
  next();
  // This event is the DLL load, not an exception, so the status is logged but brings no second
  // chance.
  go(DBG_EXCEPTION_NOT_HANDLED);
  next();
  EXPECT_EQ(s->continues(), (std::vector<DWORD>{DBG_CONTINUE, DBG_EXCEPTION_NOT_HANDLED}));
}

TEST_F(ScriptTarget, PageRightsDecideReadsWritesAndExecution) {
  s->map(0x401000, 0x1000, SCRIPT_READ | SCRIPT_EXEC);
  s->map(0x402000, 0x1000, SCRIPT_READ);
  s->map(0x403000, 0x1000, 0);  // reserved, no access
  ScriptOp store;
  store.kind = ScriptOp::Store;
  store.addr = 0x402010;
  store.bytes = {1, 2};
  // Sits at the entry, so it is the first instruction to run after the loader breakpoint.
  s->at(s->entry, store);
  start();
  // Three events make up the start sequence: process, DLL and breakpoint. Continuing the third
  // runs the store.
  next();
  go();
  next();
  go();
  next();
  go();
  // A store into a read-only page faults, with the access kind and address in the record.
  DEBUG_EVENT ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionInformation[0], 1u);
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionInformation[1], 0x402010u);
  BYTE b[8];
  SIZE_T got = 0;
  // Bytes 0x402FFC to 0x402FFF can be read and 0x403000 cannot, so the read fails but still
  // reports 4.
  EXPECT_FALSE(ReadProcessMemory(pi.hProcess, 0x402FFC, b, 8, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(WriteProcessMemory(pi.hProcess, 0x402000, b, 1, &got));  // read-only data
  EXPECT_TRUE(WriteProcessMemory(pi.hProcess, 0x401800, b, 1, &got));   // code may be patched
}

TEST_F(ScriptTarget, DebugRegistersInEveryThreadAndExecuteSlots) {
  s->map(0x401000, 0x1000, SCRIPT_READ | SCRIPT_EXEC);
  start();
  next();
  go();
  next();
  go();
  next();  // loader breakpoint
  CONTEXT c{};
  c.ContextFlags = CONTEXT_DEBUG_REGISTERS;
  // Set while the thread is stopped at the loader breakpoint, before it has run anything.
  c.Dr3 = 0x401004;
  c.Dr7 = 1u << 6;  // slot 3, execute
  ASSERT_TRUE(SetThreadContext(pi.hThread, &c));
  go();
  DEBUG_EVENT ev = next();
  ASSERT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP);
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionAddress, 0x401004u);
  c.ContextFlags = CONTEXT_DEBUG_REGISTERS | CONTEXT_CONTROL;
  ASSERT_TRUE(GetThreadContext(pi.hThread, &c));
  EXPECT_EQ(c.Eip, 0x401004u);  // execute slots stop before the instruction
  // Slot 3 reports as bit 3 of Dr6, which is 8.
  EXPECT_EQ(c.Dr6 & 0xF, 8u);
  // Continuing runs the instruction instead of stopping again.
  go();
  // The context still asks for the control group, so Eip and EFlags go back as they were read. No
  // wait came in between, so the thread has not moved since.
  c.Dr7 = 0;
  EXPECT_TRUE(SetThreadContext(pi.hThread, &c));
}

}  // namespace
