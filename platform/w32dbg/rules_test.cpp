// The rules of the debugging interface, run against every back end: the same program (the test
// kit's, or a script that mirrors it) must give the same events and states.
#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "pftest.h"

namespace {

using namespace w32dbg;

// The parameter names the back end, and the kit made from it launches a scenario of the test
// program. A case usually passes the start sequence with startToLoaderBreakpoint, then alternates
// go, which answers the event in last_, and next, which waits for the following one; runTo does
// both until a wanted event comes. finishWithExit checks the exit code and answers the exit event,
// after which running_ is false and TearDown has no program to end.
class DebugRules : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    kit_ = MakeKit(GetParam());
    // A skip here leaves out the test body but not TearDown, which therefore checks kit_ again.
    if (!kit_) GTEST_SKIP() << "back end '" << GetParam() << "' has no test programs on this machine";
  }
  // Ends a program that a failed case left behind. The outstanding event is answered first, since
  // no other event can be waited for before that; then events are drained up to the exit, with a
  // bound so that a stuck program cannot hang the run.
  void TearDown() override {
    if (kit_ && running_) {
      ContinueDebugEvent(last_.dwProcessId, last_.dwThreadId, DBG_CONTINUE);
      w32dbg::TerminateProcess(pi_.hProcess, 1);
      DEBUG_EVENT ev;
      for (int i = 0; i < 50 && WaitForDebugEvent(&ev, 5000); ++i) {
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, DBG_CONTINUE);
        if (ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
      }
    }
    if (pi_.hProcess) CloseHandle(pi_.hProcess);
    if (pi_.hThread) CloseHandle(pi_.hThread);
  }

  // Starts the scenario and passes the start sequence; answers the loader breakpoint event.
  DEBUG_EVENT startToLoaderBreakpoint(const std::string& scenario) {
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(kit_->launch(scenario, pi_));
    running_ = true;
    DEBUG_EVENT ev = next();
    EXPECT_EQ(ev.dwDebugEventCode, DWORD(CREATE_PROCESS_DEBUG_EVENT));
    // The debugger owns the file handles that come with process and DLL events, so each has to be
    // closed.
    CloseHandle(ev.u.CreateProcessInfo.hFile);
    // Passes the DLLs loaded at the start, however many there are; the first event of another kind
    // has to be the breakpoint.
    for (;;) {
      go();
      ev = next();
      if (ev.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
        CloseHandle(ev.u.LoadDll.hFile);
        continue;
      }
      break;
    }
    EXPECT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
    EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_BREAKPOINT);
    return ev;
  }

  // On a timeout it returns a zeroed event and leaves last_ alone, so last_ remains the last event
  // that really came.
  DEBUG_EVENT next() {
    DEBUG_EVENT ev{};
    // A generous bound (the emulator is slow on a loaded machine); a missing event ends the case.
    gotEvent_ = WaitForDebugEvent(&ev, 60000) != FALSE;
    EXPECT_TRUE(gotEvent_) << "no event";
    if (!gotEvent_) return ev;
    last_ = ev;
    if (ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) exitSeen_ = true;
    return ev;
  }
  // Answers the event in last_, so a next() must come before it. Once the exit event is answered
  // there is no process left for TearDown to end.
  void go(DWORD status = DBG_CONTINUE) {
    ASSERT_TRUE(ContinueDebugEvent(last_.dwProcessId, last_.dwThreadId, status));
    if (exitSeen_) running_ = false;
  }
  // Continues until an event of `code` (closing file handles on the way).
  DEBUG_EVENT runTo(DWORD code) {
    // Starts with go(), so the current event is answered with DBG_CONTINUE. It also returns on the
    // exit event, as nothing follows that; callers therefore check the code of what they get.
    for (int i = 0; i < 100; ++i) {
      go();
      DEBUG_EVENT ev = next();
      if (!gotEvent_) return ev;  // (not 100 more waits for a program that stopped answering)
      if (ev.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) CloseHandle(ev.u.LoadDll.hFile);
      if (ev.dwDebugEventCode == code || ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return ev;
    }
    ADD_FAILURE() << "event " << code << " never came";
    return last_;
  }
  // Uses the main thread unless another handle is given. A failure is recorded and the zeroed
  // context returned.
  CONTEXT context(DWORD flags, HANDLE thread = nullptr) {
    CONTEXT c{};
    c.ContextFlags = flags;
    EXPECT_TRUE(GetThreadContext(thread ? thread : pi_.hThread, &c));
    return c;
  }
  // n counts the closing zero where a test compares it too: 3 for "hi".
  std::string readText(TADDR addr, size_t n) {
    std::string s(n, '\0');
    SIZE_T got = 0;
    EXPECT_TRUE(ReadProcessMemory(pi_.hProcess, addr, s.data(), n, &got));
    return s;
  }
  // Puts the value together byte by byte in the program's little-endian order.
  DWORD readDword(TADDR addr) {
    BYTE b[4] = {};
    EXPECT_TRUE(ReadProcessMemory(pi_.hProcess, addr, b, 4, nullptr));
    return b[0] | b[1] << 8 | b[2] << 16 | DWORD(b[3]) << 24;
  }
  // The last go() matters: it answers the exit event and so clears running_.
  void finishWithExit(DWORD code) {
    DEBUG_EVENT ev = runTo(EXIT_PROCESS_DEBUG_EVENT);
    EXPECT_EQ(ev.dwDebugEventCode, DWORD(EXIT_PROCESS_DEBUG_EVENT));
    EXPECT_EQ(ev.u.ExitProcess.dwExitCode, code);
    go();
  }

  std::unique_ptr<Kit> kit_;
  // Zeroed, so that TearDown closes only handles that a launch has filled in.
  PROCESS_INFORMATION pi_{};
  DEBUG_EVENT last_{};
  bool running_ = false;
  // Set by next() and used by go(); a case that launches a second program has to clear it.
  bool exitSeen_ = false;
  bool gotEvent_ = false;
};

// Follows a plain run from the first event to the last: process, kernel32, loader breakpoint,
// debug string, exit code 7.
TEST_P(DebugRules, StartSequenceAndExitCode) {
  ASSERT_TRUE(kit_->launch("", pi_));
  running_ = true;
  DEBUG_EVENT ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(CREATE_PROCESS_DEBUG_EVENT));
  EXPECT_EQ(ev.dwProcessId, pi_.dwProcessId);
  EXPECT_EQ(ev.dwThreadId, pi_.dwThreadId);
  EXPECT_EQ(ev.u.CreateProcessInfo.lpBaseOfImage, 0x400000u);
  EXPECT_EQ(ev.u.CreateProcessInfo.lpStartAddress, kit_->info.entry);
  EXPECT_TRUE(CloseHandle(ev.u.CreateProcessInfo.hFile));
  EXPECT_TRUE(ev.u.CreateProcessInfo.hThread);

  go();
  ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(LOAD_DLL_DEBUG_EVENT));
  // lpImageName is not the address of the name but of a pointer to it, hence the two reads.
  TADDR namePtr = readDword(ev.u.LoadDll.lpImageName);
  // Twelve characters and the closing zero make 13.
  EXPECT_EQ(readText(namePtr, 13), std::string("KERNEL32.DLL", 13));
  EXPECT_EQ(ev.u.LoadDll.fUnicode, 0);
  CloseHandle(ev.u.LoadDll.hFile);

  go();
  ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_BREAKPOINT);
  EXPECT_TRUE(ev.u.Exception.dwFirstChance);
  CONTEXT c = context(CONTEXT_FULL);
  // Here eip is the entry itself, not one past it as after a breakpoint in the code.
  EXPECT_EQ(c.Eip, kit_->info.entry);
  // The program's own first byte, not a breakpoint of the layer.
  BYTE first = 0;
  ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, kit_->info.entry, &first, 1, nullptr));
  EXPECT_EQ(first, kit_->info.entryByte);

  ev = runTo(OUTPUT_DEBUG_STRING_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(OUTPUT_DEBUG_STRING_EVENT));
  // The reported length includes the closing zero.
  EXPECT_EQ(ev.u.DebugString.nDebugStringLength, 3);
  EXPECT_EQ(readText(ev.u.DebugString.lpDebugStringData, 3), std::string("hi", 3));
  finishWithExit(7);
}

// Walks through the whole life of a debugger's breakpoint: plant, hit, restore the byte, move eip
// back, go on.
TEST_P(DebugRules, PlantedBreakpointReportsEipOnePast) {
  startToLoaderBreakpoint("");
  TADDR at = kit_->info.marked;
  BYTE saved = 0, cc = 0xCC;
  ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at, &saved, 1, nullptr));
  ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, at, &cc, 1, nullptr));
  FlushInstructionCache(pi_.hProcess, at, 1);
  BYTE seen = 0;
  ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at, &seen, 1, nullptr));
  EXPECT_EQ(seen, 0xCC);  // the debugger's own breakpoints are visible to it

  // runTo first answers the loader breakpoint, and the program then runs into the planted byte.
  DEBUG_EVENT ev = runTo(EXCEPTION_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_BREAKPOINT);
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionAddress, at);
  CONTEXT c = context(CONTEXT_FULL);
  EXPECT_EQ(c.Eip, at + 1);

  // Put the byte back, move eip back and the program goes on as if nothing happened.
  ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, at, &saved, 1, nullptr));
  c.Eip = at;
  // Only the control registers are to be written; eip is among them.
  c.ContextFlags = CONTEXT_CONTROL;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  ev = runTo(OUTPUT_DEBUG_STRING_EVENT);
  EXPECT_EQ(ev.dwDebugEventCode, DWORD(OUTPUT_DEBUG_STRING_EVENT));
  finishWithExit(7);
}

// A step from an address that holds the debugger's 0xCC runs the 0xCC (a breakpoint, eip one
// past it), not the instruction under it; with the byte put back the step runs the instruction.
TEST_P(DebugRules, StepAtAPlantedBreakpointRunsTheBreakpoint) {
  startToLoaderBreakpoint("");
  TADDR at = kit_->info.marked;
  BYTE saved = 0, cc = 0xCC;
  ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at, &saved, 1, nullptr));
  ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, at, &cc, 1, nullptr));
  DEBUG_EVENT ev = runTo(EXCEPTION_DEBUG_EVENT);
  ASSERT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_BREAKPOINT);

  CONTEXT c = context(CONTEXT_CONTROL);
  ASSERT_EQ(c.Eip, at + 1);
  // Back onto the 0xCC, which is still in memory, with a step requested.
  c.Eip = at;
  c.EFlags |= W32DBG_EFLAGS_TRAP;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  go();
  // go() and next() rather than runTo, which would pass over events of other kinds: the very next
  // event has to be the one expected.
  ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_BREAKPOINT);
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionAddress, at);
  c = context(CONTEXT_CONTROL);
  EXPECT_EQ(c.Eip, at + 1);

  ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, at, &saved, 1, nullptr));
  c.Eip = at;
  c.EFlags |= W32DBG_EFLAGS_TRAP;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  go();
  ev = next();
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP);
  // The length of this instruction is not in the kit's data, so the test only asks that eip has
  // moved.
  EXPECT_NE(context(CONTEXT_CONTROL).Eip, at);
  finishWithExit(7);
}

// Bytes written over code read back as written, breakpoints and other bytes mixed, and writing
// the old bytes back leaves the program as it was.
TEST_P(DebugRules, WritesOverCodeReadBackAsWritten) {
  startToLoaderBreakpoint("");
  TADDR at = kit_->info.marked;
  BYTE saved[4] = {}, mixed[4], seen[4] = {};
  ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at, saved, 4, nullptr));
  // In turn: breakpoints mixed with other bytes, breakpoints throughout, and none. The last one
  // shows that no 0xCC from an earlier round remains.
  const BYTE patterns[][4] = {{0xCC, 0x90, 0xCC, 0x90}, {0xCC, 0xCC, 0xCC, 0xCC}, {0x90, 0x90, 0x90, 0x90}};
  for (auto& p : patterns) {
    memcpy(mixed, p, 4);
    mixed[3] = saved[3];  // one byte written as it was
    ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, at, mixed, 4, nullptr));
    ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at, seen, 4, nullptr));
    EXPECT_EQ(memcmp(seen, mixed, 4), 0);
    // A read that begins inside the written range has to agree with the one that covers it all.
    ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at + 1, seen, 1, nullptr));
    EXPECT_EQ(seen[0], mixed[1]);
  }
  ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, at, saved, 4, nullptr));
  ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, at, seen, 4, nullptr));
  EXPECT_EQ(memcmp(seen, saved, 4), 0);
  DEBUG_EVENT ev = runTo(OUTPUT_DEBUG_STRING_EVENT);
  EXPECT_EQ(ev.dwDebugEventCode, DWORD(OUTPUT_DEBUG_STRING_EVENT));
  finishWithExit(7);
}

// Checks the step length against the instruction lengths in the kit's data, and that the flag has
// to be set anew for each step.
TEST_P(DebugRules, TrapFlagRunsExactlyOneInstruction) {
  startToLoaderBreakpoint("");
  CONTEXT c = context(CONTEXT_CONTROL);
  ASSERT_EQ(c.Eip, kit_->info.entry);
  c.EFlags |= W32DBG_EFLAGS_TRAP;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  go();
  DEBUG_EVENT ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP);
  c = context(CONTEXT_CONTROL);
  EXPECT_EQ(c.Eip, kit_->info.entry + kit_->info.entryLength);  // push ebp is one byte
  // The step has used up the flag; left set, the next continue would step again.
  EXPECT_EQ(c.EFlags & W32DBG_EFLAGS_TRAP, 0u);
  // A second step goes one further instruction.
  c.EFlags |= W32DBG_EFLAGS_TRAP;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  go();
  ev = next();
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP);
  // The entry plus the lengths of the first two instructions.
  EXPECT_EQ(context(CONTEXT_CONTROL).Eip, kit_->info.entry + kit_->info.entryLength + kit_->info.secondLength);
  finishWithExit(7);
}

// An exception refused twice ends the program: refusing the first chance brings the same exception
// with dwFirstChance 0, and refusing that brings the exit event with the exception code as exit
// code.
TEST_P(DebugRules, FirstThenSecondChanceThenExitWithTheCode) {
  startToLoaderBreakpoint("div");
  DEBUG_EVENT ev = runTo(EXCEPTION_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_INT_DIVIDE_BY_ZERO);
  EXPECT_EQ(ev.u.Exception.dwFirstChance, 1u);
  go(DBG_EXCEPTION_NOT_HANDLED);
  ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_INT_DIVIDE_BY_ZERO);
  EXPECT_EQ(ev.u.Exception.dwFirstChance, 0u);
  go(DBG_EXCEPTION_NOT_HANDLED);
  ev = next();
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXIT_PROCESS_DEBUG_EVENT));
  EXPECT_EQ(ev.u.ExitProcess.dwExitCode, EXCEPTION_INT_DIVIDE_BY_ZERO);
  go();
}

// A view reads the program's memory from its own thread while the debug thread answers the exit
// event, which ends the back end: the read in flight finishes (or fails) on a back end that is
// still there, and later reads fail cleanly.
TEST_P(DebugRules, ReadsFromAnotherThreadOutliveTheExit) {
  startToLoaderBreakpoint("");
  // Taken at the entry, so the reader has an address that is known to be mapped.
  const DWORD eip = context(CONTEXT_CONTROL).Eip;
  // The exit event is left unanswered here, so the back end still exists when the reader starts.
  DEBUG_EVENT ev = runTo(EXIT_PROCESS_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXIT_PROCESS_DEBUG_EVENT));
  std::atomic<bool> started{false}, stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    BYTE b[64];
    while (!stop) {
      // The result is ignored, as success and failure are both allowed while the end is under way.
      ReadProcessMemory(pi_.hProcess, eip, b, sizeof b, nullptr);
      ++reads;
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  // Answers the exit event while the reader keeps on reading.
  go();
  // Waiting for 20 more reads makes sure that some began after the exit was answered; a reader
  // stuck in a call would hang the case here.
  const int before = reads;
  while (reads < before + 20) std::this_thread::yield();
  stop = true;
  reader.join();
  BYTE b[4];
  EXPECT_FALSE(ReadProcessMemory(pi_.hProcess, eip, b, sizeof b, nullptr));
}

// A second wait is refused while an event is unanswered, and another thread may neither continue
// nor wait. The normal finish shows that none of the refused calls used up the event.
TEST_P(DebugRules, OneEventOutstandingOnTheCreatingThread) {
  startToLoaderBreakpoint("");
  DEBUG_EVENT again{};
  EXPECT_FALSE(WaitForDebugEvent(&again, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_OPERATION));
  BOOL otherContinue = TRUE, otherWait = TRUE;
  DWORD err1 = 0, err2 = 0;
  std::thread other([&] {
    otherContinue = ContinueDebugEvent(last_.dwProcessId, last_.dwThreadId, DBG_CONTINUE);
    // Read on the thread that made the call, before its next call can replace the value.
    err1 = GetLastError();
    DEBUG_EVENT e{};
    otherWait = WaitForDebugEvent(&e, 0);
    err2 = GetLastError();
  });
  other.join();
  EXPECT_FALSE(otherContinue);
  EXPECT_EQ(err1, DWORD(ERROR_INVALID_THREAD_ID));
  EXPECT_FALSE(otherWait);
  EXPECT_EQ(err2, DWORD(ERROR_INVALID_THREAD_ID));
  // A continue for another thread than the event's is refused; the right one goes through.
  EXPECT_FALSE(ContinueDebugEvent(last_.dwProcessId, last_.dwThreadId + 1, DBG_CONTINUE));
  finishWithExit(7);
}

TEST_P(DebugRules, WriteWatchStopsWithItsSlotInDr6) {
  startToLoaderBreakpoint("store");
  // Memory read while stopped, then written by the debugger, reads back as written; what the
  // program writes while it runs is seen at the next stop.
  EXPECT_EQ(readDword(kit_->info.watched), 0u);
  const DWORD five = 5;
  ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, kit_->info.watched, &five, 4, nullptr));
  EXPECT_EQ(readDword(kit_->info.watched), 5u);
  CONTEXT c = context(CONTEXT_DEBUG_REGISTERS);
  c.Dr1 = kit_->info.watched;
  // Together 0xD00004: bit 2 enables slot 1, bits 20 and 21 hold 01 for writes, bits 22 and 23
  // hold 11 for 4 bytes.
  c.Dr7 = (1u << 2) | (1u << 20) | (3u << 22);  // slot 1: local, write, 4 bytes
  c.Dr6 = 0;
  c.ContextFlags = CONTEXT_DEBUG_REGISTERS;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  DEBUG_EVENT ev = runTo(EXCEPTION_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP);
  c = context(CONTEXT_DEBUG_REGISTERS);
  // Slot 1 is bit 1, so the low four bits are 2.
  EXPECT_EQ(c.Dr6 & 0xF, 2u);
  // A data watch reports after the store, so the new value is already in memory.
  EXPECT_EQ(readDword(kit_->info.watched), 0x12345678u);
  // With the watch off, a further store cannot stop the program again before it exits.
  c.Dr7 = 0;
  c.Dr6 = 0;
  ASSERT_TRUE(SetThreadContext(pi_.hThread, &c));
  finishWithExit(7);
}

// Follows a worker from its creation to its end and checks that each event carries the worker's id
// rather than the main thread's.
TEST_P(DebugRules, ThreadsComeAndGo) {
  startToLoaderBreakpoint("threads");
  DEBUG_EVENT ev = runTo(CREATE_THREAD_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(CREATE_THREAD_DEBUG_EVENT));
  DWORD worker = ev.dwThreadId;
  EXPECT_NE(worker, pi_.dwThreadId);
  HANDLE wh = ev.u.CreateThread.hThread;
  EXPECT_EQ(ev.u.CreateThread.lpStartAddress, kit_->info.worker);
  CONTEXT wc = context(CONTEXT_CONTROL, wh);
  // A stack pointer shows that the new thread's registers can already be read at its creation
  // event.
  EXPECT_NE(wc.Esp, 0u);
  ev = runTo(OUTPUT_DEBUG_STRING_EVENT);
  EXPECT_EQ(ev.dwThreadId, worker);
  EXPECT_EQ(readText(ev.u.DebugString.lpDebugStringData, 7), std::string("worker", 7));
  ev = runTo(EXIT_THREAD_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXIT_THREAD_DEBUG_EVENT));
  EXPECT_EQ(ev.dwThreadId, worker);
  // The worker's own exit code, 3, is distinct from the 7 with which the process ends.
  EXPECT_EQ(ev.u.ExitThread.dwExitCode, 3u);
  CloseHandle(wh);
  finishWithExit(7);
}

// kernel32 was passed in the start sequence, so the next load event belongs to the scenario's own
// DLL.
TEST_P(DebugRules, DllLoadAndUnload) {
  startToLoaderBreakpoint("dll");
  DEBUG_EVENT ev = runTo(LOAD_DLL_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(LOAD_DLL_DEBUG_EVENT));
  TADDR base = ev.u.LoadDll.lpBaseOfDll;
  EXPECT_NE(base, 0u);
  // First the pointer, then the name with its closing zero.
  std::string name = readText(readDword(ev.u.LoadDll.lpImageName), kit_->info.dllName.size() + 1);
  EXPECT_EQ(name, kit_->info.dllName + std::string(1, '\0'));
  ev = runTo(UNLOAD_DLL_DEBUG_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(UNLOAD_DLL_DEBUG_EVENT));
  // An unload event carries no name; the base address is what links it to its load.
  EXPECT_EQ(ev.u.UnloadDll.lpBaseOfDll, base);
  finishWithExit(7);
}

// Breaks into a program that causes no events by itself. The second thread suspends it, writes
// 0xCC at its current eip and resumes it, while the thread that launched it waits in next().
TEST_P(DebugRules, BreakInFromAnotherThreadStopsARunningLoop) {
  startToLoaderBreakpoint("loop");
  go();
  // The user-interface thread stops the program while the debug thread waits for an event.
  std::atomic<bool> patched{false};
  TADDR patchAt = 0;
  BYTE saved = 0;
  std::thread ui([&] {
    // Gives the program time to get into its loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Each call returns the count before it: the suspends give 0 and 1, the resumes 2 and, further
    // down, 1. The program stays held in between, which the context and memory calls rely on.
    ASSERT_EQ(w32dbg::SuspendThread(pi_.hThread), 0u);
    EXPECT_EQ(w32dbg::SuspendThread(pi_.hThread), 1u);
    EXPECT_EQ(w32dbg::ResumeThread(pi_.hThread), 2u);
    CONTEXT c{};
    c.ContextFlags = CONTEXT_CONTROL;
    ASSERT_TRUE(GetThreadContext(pi_.hThread, &c));
    patchAt = c.Eip;
    ASSERT_TRUE(ReadProcessMemory(pi_.hProcess, patchAt, &saved, 1, nullptr));
    BYTE cc = 0xCC;
    ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, patchAt, &cc, 1, nullptr));
    patched = true;
    EXPECT_EQ(w32dbg::ResumeThread(pi_.hThread), 1u);
  });
  DEBUG_EVENT ev = next();
  ui.join();
  // A failed ASSERT in the lambda leaves only the lambda, so the flag tells whether the breakpoint
  // was really written.
  ASSERT_TRUE(patched);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(EXCEPTION_DEBUG_EVENT));
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_BREAKPOINT);
  EXPECT_EQ(ev.u.Exception.ExceptionRecord.ExceptionAddress, patchAt);
  EXPECT_EQ(context(CONTEXT_CONTROL).Eip, patchAt + 1);
  EXPECT_TRUE(WriteProcessMemory(pi_.hProcess, patchAt, &saved, 1, nullptr));
  // The breakpoint event is still unanswered; runTo answers it and then meets the exit event with
  // the code given here.
  EXPECT_TRUE(w32dbg::TerminateProcess(pi_.hProcess, 5));
  ev = runTo(EXIT_PROCESS_DEBUG_EVENT);
  EXPECT_EQ(ev.u.ExitProcess.dwExitCode, 5u);
  go();
}

TEST_P(DebugRules, MemoryOutsideTheProgramIsAPartialCopy) {
  startToLoaderBreakpoint("");
  BYTE buf[16];
  // A value that no read here returns, so the 0 below shows that the count was written.
  SIZE_T got = 99;
  EXPECT_FALSE(ReadProcessMemory(pi_.hProcess, 0x00000010, buf, sizeof buf, &got));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PARTIAL_COPY));
  EXPECT_EQ(got, 0u);
  // A read that runs off the end of the image stops at the last readable byte.
  TADDR end = kit_->info.imageEnd;
  // Sixteen bytes are asked for and four lie inside the image: the call fails, yet reports the
  // four.
  EXPECT_FALSE(ReadProcessMemory(pi_.hProcess, end - 4, buf, sizeof buf, &got));
  EXPECT_EQ(got, 4u);
  finishWithExit(7);
}

// Real programs only: what the runner's kernel32 gives a program, and images it refuses.
class EmulatorRunner : public DebugRules {};

// Launches two programs one after the other in the same case, first for the environment and then
// for the semaphores.
TEST_P(EmulatorRunner, EnvironmentBlockAndNamedSemaphores) {
  // The variable reaches the program through its own environment block, not the debugger's.
  ASSERT_EQ(getenv("W32DBG_KIT"), nullptr);
  // The written zero ends the variable and the literal's own zero ends the block.
  const char env[] = "W32DBG_KIT=0001\0";
  ASSERT_TRUE(kit_->launchWithEnvironment("env", env, pi_));
  running_ = true;
  // Takes the process event; runTo then passes the rest of the start sequence, loader breakpoint
  // included.
  next();
  DEBUG_EVENT ev = runTo(OUTPUT_DEBUG_STRING_EVENT);
  ASSERT_EQ(ev.dwDebugEventCode, DWORD(OUTPUT_DEBUG_STRING_EVENT));
  EXPECT_EQ(readText(ev.u.DebugString.lpDebugStringData, 5), std::string("0001", 5));
  finishWithExit(7);
  // The second launch overwrites pi_, so the first handles have to be closed here; TearDown sees
  // only the last pair.
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
  pi_ = {};
  // Left set, it would make the first go() of the second program clear running_, and TearDown
  // would then not end that program after a failure.
  exitSeen_ = false;
  ASSERT_TRUE(kit_->launch("sem", pi_));
  running_ = true;
  next();
  ev = runTo(OUTPUT_DEBUG_STRING_EVENT);
  EXPECT_EQ(readText(ev.u.DebugString.lpDebugStringData, 7), std::string("sem ok", 7));
  finishWithExit(7);
}

// The text begins with MZ, so the first two bytes alone do not give it away. The launch has to
// fail as a bad image, not as a missing file.
TEST_P(EmulatorRunner, AFileThatIsNotAnImageIsNotStarted) {
  pftest::TempDir tree;
  std::string path = tree.host("text.exe");
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  fputs("MZ but nothing else", f);
  // Closed before the launch so that the buffered text is in the file.
  fclose(f);
  PROCESS_INFORMATION pi{};
  std::string cmd = "text.exe";
  EXPECT_FALSE(w32dbg::CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                                      nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
  // Without the debugging flags nothing is started at all.
  EXPECT_FALSE(w32dbg::CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      nullptr, &pi));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  remove(path.c_str());
}

// A suite of its own, so that these cases run with the emulator only, while the inherited fixture
// stays the same.
INSTANTIATE_TEST_SUITE_P(Real, EmulatorRunner, ::testing::Values("emulator"),
                         [](const auto& info) { return std::string(info.param); });

// Every DebugRules case runs once for each name; the lambda puts that name into the test's name
// instead of a number.
INSTANTIATE_TEST_SUITE_P(Backends, DebugRules, ::testing::Values("script", "emulator"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
