// The make utility as a console program. A command whose program is one of the environment's
// build tools (a row of the tool runner's table: the compilers, the linker, the librarian, the
// resource and Java compilers) runs that tool DLL in this process through the runner, as the
// environment's builds do, so that a project's generated makefile builds the same files from the
// command line; the tool's messages are printed as "FILE(LINE) : error TEXT" lines. Every other
// command's program is started as usual. The runner is loaded on the first command that runs: a
// run that starts no command (/n, an up-to-date build) never loads it nor the libraries it needs.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "diagnostics.h"
#include "pf/cmdline.h"
#include "runhouse.h"

namespace {

// The file the tool runner is in, beside the program.
constexpr char kRunnerFile[] = "librunhouse.so";

// The runner's file in the program's own folder, where the program's linked libraries are found
// too. (dlopen's own search would follow the library path of its caller, which in a sanitizer
// build is the sanitizer's run-time, not this program.)
std::string RunnerPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return kRunnerFile;
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + kRunnerFile;
}

// The three entries of the tool runner that the program uses.
struct Runner {
  decltype(&_FindDll) findDll = nullptr;
  decltype(&_RunDll) runDll = nullptr;
  decltype(&_GetDllReturnCode) returnCode = nullptr;
};

// Loads the runner once. Without it no command of the makefile can be told to be a build tool's
// or not, so the run cannot go on: a fatal error ends it.
const Runner& TheRunner() {
  static const Runner runner = [] {
    Runner r;
    // Global, as a library the program was linked with: the tool DLLs bind to it by name.
    void* lib = dlopen(RunnerPath().c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (lib) {
      r.findDll = reinterpret_cast<decltype(&_FindDll)>(dlsym(lib, "_FindDll"));
      r.runDll = reinterpret_cast<decltype(&_RunDll)>(dlsym(lib, "_RunDll"));
      r.returnCode = reinterpret_cast<decltype(&_GetDllReturnCode)>(dlsym(lib, "_GetDllReturnCode"));
    }
    if (!r.findDll || !r.runDll || !r.returnCode) {
      const char* why = dlerror();
      std::fflush(stdout);
      std::fprintf(stderr, "TINKER fatal error: cannot load the build tool runner %s%s%s\nStopping.\n", kRunnerFile,
                   why ? ": " : "", why ? why : "");
      std::fflush(stderr);
      std::exit(tinker::kExitFatal);
    }
    return r;
  }();
  return runner;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

void PrintOutput(const char* text) {
  if (text) std::fputs(text, stdout);
}

void PrintMessage(const tToolMsg* msg) {
  if (!msg || msg->msgType == eMsgToolCmdLine || msg->msgType == eMsgLinkerExport) return;
  const char* text = msg->msgText ? msg->msgText : "";
  const char* kind = msg->msgType == eMsgError        ? "error "
                     : msg->msgType == eMsgWarning    ? "warning "
                     : msg->msgType == eMsgFatalError ? "fatal error "
                                                      : "";
  std::string where = msg->fileName ? msg->fileName : "";
  if (!where.empty() && msg->lineNumber > 0) where += "(" + std::to_string(msg->lineNumber) + ")";
  if (where.empty() && *kind) where = "TINKER";
  if (!where.empty() && *kind)
    std::printf("%s : %s%s\n", where.c_str(), kind, text);
  else
    std::printf("%s\n", text);
}

int NeverCancel(LONG) { return 0; }

// A break before the run has started a block of commands: nothing is there to clean up yet, so the
// program ends at once with the fatal code (the run sets its own handler before its first block).
void EndAtBreak(int) { _exit(tinker::kExitFatal); }

int RunBuildTool(const std::string& program, const std::string& arguments) {
  const Runner& runner = TheRunner();
  tToolRow* row = runner.findDll(program.c_str());
  if (!row || row == runner.findDll(nullptr) || StartsWithNoCase(program, "tinker")) return tinker::kToolCommandDeclined;
  tToolCallbacks callbacks{};
  callbacks.version = TOOL_CALLBACKS_VERSION;
  callbacks.ReportProgress = &NeverCancel;
  callbacks.ReportOutput = &PrintOutput;
  callbacks.ReportMessage = &PrintMessage;
  callbacks.StackMode = stkNormal;
  callbacks.YieldMode = yieldNever;
  callbacks.LineReportMode = reportByFile;
  // As the build client hands them over: the linker's words one by one, any other tool's text whole.
  std::vector<std::string> args;
  if (StartsWithNoCase(program, "link")) {
    args = pf::SplitCommandLine(program + " " + arguments);
    if (args.empty()) args.push_back(program);
    args[0] = program;
  } else {
    args = {program, arguments};
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  int answer = runner.runDll(row, static_cast<int>(args.size()), argv.data(), &callbacks);
  std::fflush(stdout);
  if (answer == RUNDLL_OK) return 0;
  int code = runner.returnCode();
  return answer == RUNDLL_TOOL_FAILED && code != 0 ? code : 1;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction early {};
  early.sa_handler = &EndAtBreak;
  sigemptyset(&early.sa_mask);
  sigaction(SIGINT, &early, nullptr);
  sigaction(SIGQUIT, &early, nullptr);
  tinker::RunHost host;
  // A console break ends the program at once with the fatal code, as the console host gives it.
  host.consoleBreakEnd = [](int code) { std::_Exit(code); };
  host.toolCommand = &RunBuildTool;
  // The program ends with the run: its tables need not be freed one by one.
  host.processEndsAfterRun = true;
  return tinker::RunMake(argc, argv, host);
}
