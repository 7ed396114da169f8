// The scripted back end of the debugging interface: an in-memory 32-bit program for tests.
//
// A Script holds an address space of 4 KB pages with read, write and execute rights, a register
// file per thread and a table of scripted instructions. Running executes the instructions of the
// runnable threads in turn (one instruction each, round robin) until one of them produces an event:
//   - a 0xCC byte in memory at eip is a breakpoint (eip one past it, exception 0x80000003);
//   - an instruction run with the trap flag set is followed by a single-step exception
//     (0x80000004, the trap flag cleared, DR6 bit 14);
//   - debug registers (DR7 local/global enables, R/W 00 execute, 01 write, 11 read or write)
//     stop with a single-step exception and DR6 bit k: execute slots before the instruction at
//     their address, data slots after an instruction that stored into the watched bytes
//     (read-or-write slots see stores only);
//   - an address without a scripted instruction is a one-byte instruction that does nothing;
//     executing unmapped or non-executable memory is an access violation.
// Events queued with queueEvent are handed out before anything runs (after the start sequence
// when startSequence is true), so any event row can be played as it stands. Every call that
// reaches the back end is logged.
#pragma once

#include "pf/w32dbg.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace w32dbg {

enum : DWORD { SCRIPT_READ = 1, SCRIPT_WRITE = 2, SCRIPT_EXEC = 4, SCRIPT_RWX = 7 };

struct ScriptOp {
  enum Kind {
    Nop,           // nothing happens
    Store,         // writes `bytes` at `addr` (an access violation when not writable)
    Raise,         // exception `code` at this instruction (first chance; eip stays)
    DebugString,   // output-debug-string event for `addr`, string length `code`
    ExitProcess,   // the process ends with `code`
    ExitThread,    // the executing thread ends with `code`
    NewThread,     // a thread with id `code` starts at `addr`
    LoadDll,       // load-DLL event: base `addr`, name `text` (placed in memory by the target)
    UnloadDll,     // unload-DLL event for base `addr`
    Rip,           // RIP event: error `code`, type `length`
    Block,         // the thread waits here (does not advance) until another thread stores a nonzero byte at `addr`
  };
  Kind kind = Nop;
  DWORD length = 1;  // instruction length (Rip: the type)
  DWORD next = 0;    // address of the next instruction; 0 = this address + length
  TADDR addr = 0;
  DWORD code = 0;
  std::vector<BYTE> bytes{};
  std::string text{};
};

// One call that reached the back end, as the log keeps it.
struct ScriptCall {
  std::string what;  // "continue", "getContext", "setContext", "read", "write", "suspend", "resume", "terminate", "flush"
  DWORD tid = 0;
  DWORD value = 0;   // continue status, address, count
  CONTEXT context{}; // setContext: the context written
};

class PFAPI Script {
 public:
  Script();

  // The program.
  DWORD pid = 0x1F0;
  DWORD mainTid = 0x2A0;
  TADDR imageBase = 0x400000;
  TADDR entry = 0x401000;
  TADDR stackTop = 0x12FF00;
  // Generates create-process, one load-DLL per entry of `dlls` and the loader breakpoint with eip
  // at the entry. When false only the queued events are played at the start.
  bool startSequence = true;
  std::vector<std::pair<std::string, TADDR>> dlls{{"KERNEL32.DLL", 0x77F00000}};
  // Where the target keeps the names of DLLs (pointer and text) it reports.
  TADDR nameArea = 0x00010000;

  void map(TADDR addr, DWORD size, DWORD rights);
  void protect(TADDR addr, DWORD size, DWORD rights);
  void poke(TADDR addr, const void* data, size_t n);  // ignores rights
  void pokeText(TADDR addr, const std::string& text);  // with its terminating zero
  std::vector<BYTE> peek(TADDR addr, size_t n) const;
  void at(TADDR addr, ScriptOp op);
  void queueEvent(const DEBUG_EVENT& ev);
  // The thread's registers as they stand.
  CONTEXT& registers(DWORD tid);
  // Puts a DLL name into the name area; answers the address of the pointer to it (what a
  // load-DLL event's image-name field holds).
  TADDR placeName(const std::string& name, bool unicode = false);

  // What the back end was asked.
  std::vector<ScriptCall> calls;
  std::vector<DWORD> continues() const;
  std::vector<CONTEXT> contextsWritten(DWORD tid) const;

  // State (read by the back end and by tests).
  struct Page {
    DWORD rights = 0;
    BYTE bytes[4096] = {};
  };
  struct Thread {
    CONTEXT ctx{};
    DWORD suspend = 0;
    bool alive = true;
  };
  std::map<DWORD, Page> pages;  // by page number
  std::map<TADDR, ScriptOp> ops;
  std::map<DWORD, Thread> threads;
  std::vector<DWORD> threadOrder;
  std::vector<DEBUG_EVENT> queued;
  TADDR nameNext = 0;
};

// The next CreateProcessA of this process runs `script` instead of a real program (once).
PFAPI void UseScript(std::shared_ptr<Script> script);

}  // namespace w32dbg
