// A console program built as a tool DLL for the shell's tests. Its first argument says what to do:
//   count            raise two globals (one initialised, one zero) and print them
//   nest [CMD...]    change globals, run CMD (default "count") of this DLL nested through the
//                    runner with callbacks of its own (which keep what the nested run wrote), then
//                    print that, the runner's answer, the nested result and the globals
//   exit N           call exit(N) from below a frame that holds a destructor
//   ret N            return N from main
//   atexit [N]       register a procedure that prints "bye" (and calls exit(N) when N is given)
//   fatal TEXT       end with a fatal run-time error carrying TEXT
//   throw            let an exception leave main
//   writes           zero-byte writes, then every output function once, then a write to a file
//   progress         progress 10 and 20, a file, another progress 5, a poll
//   poll N           poll until cancelled (answer 9) or N polls (answer 0)
//   buffer           count runs in the persistent buffer
//   cmdline          report the command line
//   unload           install an unload procedure that writes the file named by argv[2]
//   translate NAME   print the name as the runner's translate hook gives it, then dispose of it
//   flags            print the runner's compiler and shell flags as the tool reads them (twice)
//   leak PATH        open PATH, write to it and leave it open
//   env NAME         print the value of the environment variable NAME (or "(none)")
//   static PATH [N]  build a function-local static object that holds heap memory (its destructor
//                    adds a line to PATH), then return 0, or exit(N) when N is given
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "dllshell.h"
#include "runhouse.h"

int g_counter = 5;
int g_zero;
char g_text[32] = "as loaded";
static char g_unloadFile[260];
static char g_staticFile[260];

namespace {

// What the nested run wrote is kept in the persistent buffer: the outer run's globals are put back
// when the nested run ends, and printing from here would go to the nested run itself.
constexpr unsigned kBufferSize = 256;
void KeepNested(const char* text) {
  char* kept = static_cast<char*>(dllshell_buffer(kBufferSize));
  if (kept) std::strncat(kept, text, kBufferSize - std::strlen(kept) - 1);
}

[[noreturn]] void LeaveWith(int code) {
  std::string held = "destructor runs";
  (void)held;
  exit(code);
}

void Bye() { std::puts("bye"); }
int g_byeCode = -1;
void ByeThenExit() {
  std::puts("bye");
  exit(g_byeCode);
}

void WriteUnloadFile() {
  if (FILE* f = std::fopen(g_unloadFile, "w")) {
    std::fputs("unloaded", f);
    std::fclose(f);
  }
}

struct Tracked {
  std::string held = std::string(64, 'x');  // on the heap: a run that never destroys it leaks it
  ~Tracked() {
    if (FILE* f = std::fopen(g_staticFile, "a")) {
      std::fprintf(f, "destroyed %zu\n", held.size());
      std::fclose(f);
    }
  }
};

int Nest(int argc, char** argv) {
  g_counter = 100;
  g_zero = 7;
  std::strcpy(g_text, "outer");
  HMODULE runner = GetModuleHandleA("runhouse");
  auto find = reinterpret_cast<decltype(&_FindDll)>(GetProcAddress(runner, "_FindDll"));
  auto run = reinterpret_cast<decltype(&_RunDll)>(GetProcAddress(runner, "_RunDll"));
  if (!find || !run) return 20;
  tToolCallbacks cb{};
  cb.version = TOOL_CALLBACKS_VERSION;
  cb.ReportOutput = &KeepNested;
  if (char* kept = static_cast<char*>(dllshell_buffer(kBufferSize))) kept[0] = '\0';
  char word[] = "count";
  char* nestedArgv[8] = {argv[0], word, nullptr};
  int nestedArgc = 2;
  if (argc > 2) {
    nestedArgc = 1;
    for (int i = 2; i < argc && nestedArgc < 7; ++i) nestedArgv[nestedArgc++] = argv[i];
    nestedArgv[nestedArgc] = nullptr;
  }
  int rc = run(find("qnc"), nestedArgc, nestedArgv, &cb);
  auto code = reinterpret_cast<decltype(&_GetDllReturnCode)>(GetProcAddress(runner, "_GetDllReturnCode"));
  const char* kept = static_cast<const char*>(dllshell_buffer(kBufferSize));
  std::printf("nested: %s", kept ? kept : "");
  if (argc > 2) std::printf("nested result %d\n", code ? code() : -99);
  std::printf("after %d: %d %d %s\n", rc, g_counter, g_zero, g_text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  int number = argc > 2 ? std::atoi(argv[2]) : 0;
  if (cmd == "count") {
    ++g_counter;
    ++g_zero;
    std::printf("%d %d %s\n", g_counter, g_zero, g_text);
    std::strcpy(g_text, "changed");
    return 0;
  }
  if (cmd == "nest") return Nest(argc, argv);
  if (cmd == "exit") LeaveWith(number);
  if (cmd == "ret") return number;
  if (cmd == "atexit") {
    if (argc > 2) {
      g_byeCode = number;
      atexit(&ByeThenExit);
    } else {
      atexit(&Bye);
    }
    std::printf("main\n");
    return 0;
  }
  if (cmd == "fatal") dllshell_fatal(argc > 2 ? argv[2] : "");
  if (cmd == "throw") throw std::runtime_error("thrown out of main");
  if (cmd == "writes") {
    std::fwrite("", 1, 0, stdout);
    std::printf("%s", "");
    std::fputs("", stderr);
    std::printf("printf %d\n", 1);
    std::fprintf(stderr, "fprintf %s\n", "err");
    std::puts("puts");
    std::putchar('c');
    std::fputc('d', stdout);
    std::fputs("fputs", stderr);
    std::fwrite("fwrite-and-more", 1, 6, stdout);
    if (argc > 2) {
      if (FILE* f = std::fopen(argv[2], "w")) {
        std::fprintf(f, "to the file %d", 2);
        std::fclose(f);
      }
    }
    return 0;
  }
  if (cmd == "progress") {
    int a = dllshell_progress(10);
    int b = dllshell_progress(20);
    dllshell_file("a.c", 0);
    int c = dllshell_progress(5);
    int d = dllshell_yield();
    std::printf("answers %d %d %d %d\n", a, b, c, d);
    return 0;
  }
  if (cmd == "poll") {
    for (int i = 0; i < number; ++i) {
      if (dllshell_yield()) return 9;
    }
    return 0;
  }
  if (cmd == "buffer") {
    auto* b = static_cast<unsigned char*>(dllshell_buffer(kBufferSize));
    if (!b) return 1;
    ++b[0];
    std::printf("buffer %d\n", b[0]);
    return 0;
  }
  if (cmd == "cmdline") {
    dllshell_cmdline(argc, argv);
    return 0;
  }
  if (cmd == "unload") {
    std::snprintf(g_unloadFile, sizeof g_unloadFile, "%s", argc > 2 ? argv[2] : "");
    dllshell_on_unload(&WriteUnloadFile);
    return 0;
  }
  if (cmd == "translate") {
    char* name = dllshell_translate(argc > 2 ? argv[2] : "", 0);
    std::printf("translated %s\n", name ? name : "(null)");
    dllshell_dispose(name);
    return 0;
  }
  if (cmd == "flags") {
    int c1 = dllshell_compiler_flags();
    int s1 = dllshell_shell_flags();
    int c2 = dllshell_compiler_flags();
    int s2 = dllshell_shell_flags();
    std::printf("flags %d %d %d %d\n", c1, s1, c2, s2);
    return 0;
  }
  if (cmd == "leak") {
    FILE* f = std::fopen(argc > 2 ? argv[2] : "", "w");
    if (!f) return 1;
    std::fputs("left open", f);
    FILE* closed = std::fopen(argc > 2 ? argv[2] : "", "r");
    if (closed) std::fclose(closed);
    return 0;
  }
  if (cmd == "env") {
    const char* value = std::getenv(argc > 2 ? argv[2] : "");
    std::printf("env %s\n", value ? value : "(none)");
    return 0;
  }
  if (cmd == "static") {
    std::snprintf(g_staticFile, sizeof g_staticFile, "%s", argc > 2 ? argv[2] : "");
    static Tracked tracked;
    std::printf("built %zu\n", tracked.held.size());
    if (argc > 3) exit(std::atoi(argv[3]));
    return 0;
  }
  std::printf("unknown command %s\n", cmd.c_str());
  return 2;
}
