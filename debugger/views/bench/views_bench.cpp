// Breakpoint round trips with the machine views open (not a test): the kit's program in its
// "bench" loop stopped 1,000 times at a breakpoint in marked() under the emulator back end; at
// every stop the views follow it as in the main program (the assembly view to the execution
// point, the memory, assembly and register views rebuilt) and each paints its shown lines. Then,
// side by side, gdb -batch on a native build of the same loop stopping 1,000 times.
// The program's data and registers come from the emulator through the kernel's target procedures,
// so the figures show what each view's reads cost. Usage: views_bench KIT_FOLDER [HITS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "nativestart.h"
#include "pfi/paths.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "memwin.h"
#include "viewhost.h"

namespace {
using BenchClock = std::chrono::steady_clock;

double VbMs(BenchClock::time_point a, BenchClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int VbRun(const std::vector<std::string>& argv, const std::string& out) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    if (!out.empty() && !freopen(out.c_str(), "w", stdout)) _exit(126);
    if (!out.empty() && !freopen(out.c_str(), "a", stderr)) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where the views' time goes: the stop's rebuild, then the assembly, register and memory paints.
double g_vbParts[4] = {};

// The views' side: 1,000 stops at marked() with the views following; ms a hit, or < 0.
double VbViews(const std::string& kit, int hits, bool withViews) {
  nativestart::Start();
  ViewKinds::Reset();
  DbgViews::Init();
  Session::SetHost({[](int, const std::string& t) { fprintf(stderr, "error: %s\n", t.c_str()); },
                    [](const std::string&) {}, [](const std::string& t) { fprintf(stderr, "box: %s\n", t.c_str()); },
                    [](const std::string&) {}, [](const std::string&) {}});
  // The program in a folder of the run's own: its breakpoint file goes beside it.
  char folder[] = "/tmp/views_bench_kit.XXXXXX";
  if (!mkdtemp(folder)) return -2;
  const std::string copy = std::string(folder) + "/hello.exe";
  {
    std::ifstream in(kit + "/hello.exe", std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  struct Remove {
    std::string dir;
    ~Remove() { VbRun({"rm", "-rf", dir}, ""); }
  } remove{folder};
  if (!Session::LoadProgram(pf::ToWindows(copy), "bench")) return -2;
  uint32_t addr = 0;
  uint16_t module = 0;
  if (!Session::LineAddress("hello.c", 27, &addr, &module)) return -3;  // marked()
  Breakpoints::BreakRec at;
  at.module = module;
  at.address = addr;
  at.line = 27;
  if (!Breakpoints::SetCode(at)) return -3;
  std::vector<std::unique_ptr<ViewRec>> views;
  for (int kind : {8, 9, 7}) {
    views.push_back(std::make_unique<ViewRec>());
    ViewRec* v = views.back().get();
    v->kind = kind;
    v->lastLine = 30;
    ViewKinds::CreateView(v);
  }
  // The first stop opens the views as the user would.
  {
    const Session::StopInfo first = Session::Go();
    if (first.kind != Session::Stop::Breakpoint) {
      fprintf(stderr, "first stop: kind %d code %d exception 0x%x\n", int(first.kind), first.code, first.exception);
      return -4;
    }
  }
  DbgViews::AfterStop();
  // The memory view on the program's data, as Set Memory Address puts it.
  MemWin::SetAddressCommand(dbg::FlatAddr(0x402000), "0x402000");
  size_t painted = 0;
  const auto start = BenchClock::now();
  for (int i = 0; i < hits; ++i) {
    if (Session::Go().kind != Session::Stop::Breakpoint) return -5;
    if (!withViews) {
      ++painted;
      continue;
    }
    auto t0 = BenchClock::now();
    DbgViews::AfterStop();
    auto t1 = BenchClock::now();
    g_vbParts[0] += VbMs(t0, t1);
    for (size_t k = 0; k < views.size(); ++k) {
      t0 = BenchClock::now();
      painted += ViewHost::Paint(*views[k], 30).size() + ViewHost::Header(*views[k]).size();
      g_vbParts[k + 1] += VbMs(t0, BenchClock::now());
    }
  }
  const auto end = BenchClock::now();
  Session::EndProgram();
  if (painted == 0) return -1;
  return VbMs(start, end) / hits;
}

// gdb on a native build of the same loop: ms a hit, or < 0 (no cc or gdb).
double VbGdb(int hits) {
  char folder[] = "/tmp/views_bench.XXXXXX";
  if (!mkdtemp(folder)) return -1;
  const std::string dir = folder, src = dir + "/loop.c", exe = dir + "/loop", cmds = dir + "/cmds";
  std::ofstream(src) << "int g_calls;\nvoid marked(void) { ++g_calls; }\n"
                        "int main(void) {\n  for (int i = 0; i < 10000; ++i) marked();\n  return g_calls == 10000 ? 7 : 1;\n}\n";
  double ms = -1;
  if (VbRun({"cc", "-g", "-O0", "-fno-inline", "-o", exe, src}, dir + "/cc.txt") == 0) {
    // Each stop at marked() goes back to gdb, which continues; the run is killed after the hits.
    // gdb's own start and the program's load are taken off: a run of one hit is timed too.
    auto timed = [&](int n) {
      std::ofstream(cmds) << "set pagination off\nbreak marked\nrun\nset $n = 1\nwhile $n < " << n
                          << "\n  continue\n  set $n = $n + 1\nend\nkill\nquit\n";
      const auto start = BenchClock::now();
      const int rc = VbRun({"gdb", "-batch", "-nx", "-x", cmds, exe}, dir + "/gdb.txt");
      return rc == 0 ? VbMs(start, BenchClock::now()) : -1.0;
    };
    const double one = timed(1), all = timed(hits);
    if (one > 0 && all > 0 && hits > 1) ms = (all - one) / (hits - 1);
  }
  VbRun({"rm", "-rf", dir}, "");
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: views_bench KIT_FOLDER [HITS]\n");
    return 2;
  }
  const int hits = argc > 2 ? std::atoi(argv[2]) : 1000;
  const double bare = VbViews(argv[1], hits, false);
  const double views = VbViews(argv[1], hits, true);
  printf("emulator back end, no views: %.3f ms a hit\n", bare);
  const double gdb = VbGdb(hits);
  printf("breakpoint hits: %d\n", hits);
  printf("  of which a hit: rebuild at the stop %.3f ms, painting the assembly view %.3f, the register view %.3f, the memory view %.3f\n",
         g_vbParts[0] / hits, g_vbParts[1] / hits, g_vbParts[2] / hits, g_vbParts[3] / hits);
  printf("emulator back end, assembly, register and memory views: %.3f ms a hit\n", views);
  if (gdb > 0)
    printf("gdb -batch, native build: %.3f ms a hit (ratio %.2f)\n", gdb, views / gdb);
  else
    printf("gdb -batch: not measured (cc or gdb missing)\n");
  return views > 0 ? 0 : 1;
}
