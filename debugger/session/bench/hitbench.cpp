// The breakpoint-hit benchmark (not a test): N hits of a breakpoint in a loop, each a stop and a
// continue, through the session control under the emulator back end (the test kit's program, its
// "bench" run: 10,000 calls of marked() at hello.c line 27); then, when gdb and a C compiler are
// on the host, gdb -batch on a native build of the same loop with the breakpoint's commands
// "silent" and "continue", timed the same way. Both figures and their ratio are printed.
// Third, gdb attached to the same emulator's stub (the same program and breakpoint, each hit a stop
// and a continue through the emulator), which shows what the emulator itself costs a debugger.
//   hitbench KIT_DIR [HITS]
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "nativestart.h"
#include "pfi/paths.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/fileio.h"
#include "sym/modtable.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

pid_t Start(const std::vector<std::string>& args) {
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// A local port nobody listens on now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

int Run(const std::vector<std::string>& args) {
  int status = 0;
  waitpid(Start(args), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: hitbench KIT_DIR [HITS]\n");
    return 2;
  }
  const std::string kit = argv[1];
  const int hits = argc > 2 ? atoi(argv[2]) : 1000;
  nativestart::Start();
  FileIO::SetCacheSize(256);
  // The program in a folder of its own (its breakpoint file goes beside it).
  char dir[] = "/tmp/hitbench.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string d = dir;
  {
    std::ifstream in(kit + "/hello.exe", std::ios::binary);
    std::ofstream(d + "/hello.exe", std::ios::binary) << in.rdbuf();
  }
  if (!Session::LoadProgram(pf::ToWindows(d + "/hello.exe"), "bench")) {
    fprintf(stderr, "the kit's program did not start\n");
    return 1;
  }
  bool ok = false;
  Breakpoints::Toggle("hello.c", 27, &ok);
  if (!ok) return 1;
  const auto t0 = std::chrono::steady_clock::now();
  int n = 0;
  for (; n < hits; ++n)
    if (Session::Go().kind != Session::Stop::Breakpoint) break;
  const auto t1 = std::chrono::steady_clock::now();
  Session::EndProgram();
  const double ours = Seconds(t0, t1) / (n ? n : 1);
  printf("session, emulator back end: %d hits in %.3f s: %.3f ms a hit\n", n, Seconds(t0, t1), ours * 1000);

  // gdb over the same emulator: its stub started on a port, the breakpoint at marked()'s address.
  double overEmulator = 0;
  char self[4096] = {};
  const ssize_t selfLen = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string bin = selfLen > 0 ? std::string(self, size_t(selfLen)).substr(0, std::string(self).rfind('/')) : ".";
  const std::string perun = bin + "/pe-run";
  if (access(perun.c_str(), X_OK) == 0 && system("command -v gdb >/dev/null 2>&1") == 0 &&
      system("command -v qemu-i386 >/dev/null 2>&1") == 0) {
    auto timed = [&](bool withBreak) {
      const int port = FreePort();
      std::ofstream(d + "/remote.gdb") << "set pagination off\n"
                                       << "target remote localhost:" << port << "\n"
                                       << (withBreak ? "break *0x401000\ncommands\nsilent\ncontinue\nend\n" : "")
                                       << "continue\n";
      const auto a = std::chrono::steady_clock::now();
      pid_t q = Start({"qemu-i386", "-g", std::to_string(port), perun, d + "/hello.exe", "hello.exe bench"});
      // The stub listens once it is up: gdb retries its connection until then.
      std::ofstream(d + "/connect.gdb") << "set tcp auto-retry on\nset tcp connect-timeout 30\n";
      Run({"gdb", "-batch", "-nx", "-x", d + "/connect.gdb", "-x", d + "/remote.gdb"});
      waitpid(q, nullptr, 0);
      return Seconds(a, std::chrono::steady_clock::now());
    };
    const double none = timed(false), with = timed(true);
    overEmulator = (with - none) / 10000;
    printf("gdb -batch over the same emulator: 10000 hits in %.3f s (start-up %.3f s taken away): %.3f ms a hit\n", with,
           none, overEmulator * 1000);
    std::remove((d + "/remote.gdb").c_str());
    std::remove((d + "/connect.gdb").c_str());
  }
  std::remove((d + "/hello.exe").c_str());
  std::remove((d + "/hello.BPT").c_str());
  // gdb on a native build of the same loop.
  std::ofstream(d + "/loop.c") << "static int g_calls;\nvoid marked(void) { ++g_calls; }\n"
                                  "int main(void) {\n  for (int i = 0; i < 10000; ++i) marked();\n  return 0;\n}\n";
  std::ofstream(d + "/cmds.gdb") << "break marked\ncommands\nsilent\ncontinue\nend\nrun\n";
  if (Run({"cc", "-g", "-O0", "-o", d + "/loop", d + "/loop.c"}) != 0 || system("command -v gdb >/dev/null 2>&1") != 0) {
    printf("gdb: not measured (no compiler or gdb)\n");
    std::remove((d + "/loop.c").c_str());
    std::remove((d + "/cmds.gdb").c_str());
    rmdir(dir);
    return 0;
  }
  // Hits of the native run: the loop's 10,000 calls; the time without hits (the same run with the
  // breakpoint disabled) is taken away.
  std::ofstream(d + "/none.gdb") << "break marked\ndisable 1\nrun\n";
  const auto g0 = std::chrono::steady_clock::now();
  Run({"gdb", "-batch", "-nx", "-x", d + "/none.gdb", d + "/loop"});
  const auto g1 = std::chrono::steady_clock::now();
  Run({"gdb", "-batch", "-nx", "-x", d + "/cmds.gdb", d + "/loop"});
  const auto g2 = std::chrono::steady_clock::now();
  const double gdb = (Seconds(g1, g2) - Seconds(g0, g1)) / 10000;
  printf("gdb -batch, native: 10000 hits in %.3f s (start-up %.3f s taken away): %.3f ms a hit\n", Seconds(g1, g2),
         Seconds(g0, g1), gdb * 1000);
  printf("ratio: %.2f\n", ours / gdb);
  if (overEmulator > 0) printf("ratio to gdb over the same emulator: %.2f\n", ours / overEmulator);
  std::remove((d + "/loop.c").c_str());
  std::remove((d + "/loop").c_str());
  std::remove((d + "/cmds.gdb").c_str());
  std::remove((d + "/none.gdb").c_str());
  rmdir(dir);
  return 0;
}
