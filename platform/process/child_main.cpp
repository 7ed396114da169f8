// Helper child for the process tests, built on the layer. The first argument chooses what it does:
//   args            prints every argument, one "[arg]" a line
//   report [code]   prints its command line, current folder, start-up data and environment
//                   (without the layer's PF_ settings), then exits with `code`
//   cat             copies standard input to standard output, then writes "done" to standard error
//   hold            reads standard input until it ends, then exits 0
//   exit N          exits with N
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {
    for (int i = 0; i < argc; ++i) printf("[%s]\n", argv[i]);
    return 0;
  }
  if (mode == "report") {
    printf("cmdline=%s\n", GetCommandLineA());
    char cwd[4096];
    printf("cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    printf("startup=%lu,%u\n", static_cast<unsigned long>(si.dwFlags), static_cast<unsigned>(si.wShowWindow));
    LPCH block = GetEnvironmentStringsA();
    for (const char* p = block; *p; p += strlen(p) + 1) {
      if (strncmp(p, "PF_", 3) != 0) printf("env:%s\n", p);
    }
    FreeEnvironmentStringsA(block);
    fflush(stdout);
    return argc > 2 ? atoi(argv[2]) : 0;
  }
  if (mode == "cat") {
    char buf[4096];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0) {
      if (write(1, buf, static_cast<size_t>(n)) != n) return 3;
    }
    if (write(2, "done", 4) != 4) return 3;
    return 0;
  }
  if (mode == "hold") {
    char buf[256];
    while (read(0, buf, sizeof buf) > 0) {
    }
    return 0;
  }
  if (mode == "exit" && argc > 2) ExitProcess(static_cast<UINT>(atoi(argv[2])));
  return 100;
}
