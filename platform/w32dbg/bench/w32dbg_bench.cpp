// Speed of the emulator back end on the kit's program: start to the loader breakpoint, 10,000
// breakpoint round trips (continue, stop, registers and 64 bytes of memory, step off, continue)
// and 100,000 single steps. Usage: w32dbg_bench [KIT FOLDER]
#include "pf/w32dbg.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace w32dbg;
using BenchClock = std::chrono::steady_clock;

namespace {

// Times a debugger's event loop on the kit's program in three passes: starts, breakpoint hits and
// single steps. One global event carries the state: BenchNext overwrites it and BenchGo continues
// whatever it holds, so the two have to alternate. BenchStart leaves the process stopped at its
// first exception event, not yet continued, which is why both measuring loops begin with BenchGo.
// The exit code is 0 only when both loops reach their full counts.
DEBUG_EVENT g_benchEv;

bool BenchNext() { return WaitForDebugEvent(&g_benchEv, 30000); }
bool BenchGo() { return ContinueDebugEvent(g_benchEv.dwProcessId, g_benchEv.dwThreadId, DBG_CONTINUE); }

double BenchMs(BenchClock::time_point a, BenchClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Takes the third field of a map line as a hex address when the second equals the name and the
// third has exactly 16 characters, so other lines fall through. 0 means not found, also when the
// map cannot be opened.
TADDR BenchSymbol(const std::string& map, const std::string& name) {
  std::ifstream in(map);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string so, sym, addr;
    if (s >> so >> sym >> addr && sym == name && addr.size() == 16) return TADDR(std::stoul(addr, nullptr, 16));
  }
  return 0;
}

bool BenchStart(const std::string& exe, const char* scenario, PROCESS_INFORMATION& pi) {
  std::string cmd = std::string("hello.exe ") + scenario;
  if (!w32dbg::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                              nullptr, nullptr, &pi))
    return false;
  for (;;) {
    if (!BenchNext()) return false;
    if (g_benchEv.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) return true;
    if (!BenchGo()) return false;
  }
}

void BenchEnd(PROCESS_INFORMATION& pi) {
  w32dbg::TerminateProcess(pi.hProcess, 0);
  BenchGo();
  while (BenchNext()) {
    // Continuing leaves the event's contents alone, so the test below still sees its code, and the
    // exit event too is continued before the loop ends.
    BenchGo();
    if (g_benchEv.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : PF_W32DBG_KIT_DIR;
  std::string exe = dir + "/hello.exe";
  TADDR marked = BenchSymbol(dir + "/hello.map", "_marked");
  if (!marked) {
    fprintf(stderr, "w32dbg_bench: no kit in %s\n", dir.c_str());
    return 2;
  }
  PROCESS_INFORMATION pi{};
  const int kStarts = 20;
  double startTotal = 0;
  for (int i = 0; i < kStarts; ++i) {
    auto t0 = BenchClock::now();
    if (!BenchStart(exe, "", pi)) {
      fprintf(stderr, "w32dbg_bench: start failed\n");
      return 1;
    }
    // The clock is read before BenchEnd, so tearing the process down does not count.
    startTotal += BenchMs(t0, BenchClock::now());
    BenchEnd(pi);
  }
  printf("start to loader breakpoint: %.2f ms (mean of %d)\n", startTotal / kStarts, kStarts);

  if (!BenchStart(exe, "bench", pi)) return 1;
  BYTE cc = 0xCC, saved = 0, mem[64];
  ReadProcessMemory(pi.hProcess, marked, &saved, 1, nullptr);
  WriteProcessMemory(pi.hProcess, marked, &cc, 1, nullptr);
  const int kHits = 10000;
  int hits = 0;
  auto t0 = BenchClock::now();
  for (int i = 0; i < kHits; ++i) {
    if (!BenchGo() || !BenchNext() || g_benchEv.dwDebugEventCode != EXCEPTION_DEBUG_EVENT) break;
    CONTEXT c{};
    c.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
    GetThreadContext(pi.hThread, &c);
    ReadProcessMemory(pi.hProcess, c.Esp, mem, sizeof mem, nullptr);
    // Step off the breakpoint: original byte back, eip back, one traced instruction, 0xCC again.
    WriteProcessMemory(pi.hProcess, marked, &saved, 1, nullptr);
    // Narrowed from the full set read above, so that only the control registers, eip and the flags
    // among them, are written back.
    c.ContextFlags = CONTEXT_CONTROL;
    c.Eip = marked;
    c.EFlags |= W32DBG_EFLAGS_TRAP;
    SetThreadContext(pi.hThread, &c);
    if (!BenchGo() || !BenchNext()) break;
    // Only after the step's event: the instruction at this address had to run with its own first
    // byte.
    WriteProcessMemory(pi.hProcess, marked, &cc, 1, nullptr);
    ++hits;
  }
  double hitMs = BenchMs(t0, BenchClock::now());
  printf("breakpoint round trips: %d in %.0f ms, %.3f ms each\n", hits, hitMs, hits ? hitMs / hits : 0.0);
  BenchEnd(pi);

  if (!BenchStart(exe, "loop", pi)) return 1;
  const int kSteps = 100000;
  int steps = 0;
  t0 = BenchClock::now();
  for (int i = 0; i < kSteps; ++i) {
    CONTEXT c{};
    c.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(pi.hThread, &c);
    // Set anew for each step, not relied on to last from the one before.
    c.EFlags |= W32DBG_EFLAGS_TRAP;
    SetThreadContext(pi.hThread, &c);
    if (!BenchGo() || !BenchNext() || g_benchEv.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_SINGLE_STEP) break;
    ++steps;
  }
  double stepMs = BenchMs(t0, BenchClock::now());
  // Milliseconds to microseconds per step: 250 ms over 100000 steps prints 2.5.
  printf("single steps: %d in %.0f ms, %.1f us each\n", steps, stepMs, steps ? stepMs * 1000 / steps : 0.0);
  BenchEnd(pi);
  return hits == kHits && steps == kSteps ? 0 : 1;
}
