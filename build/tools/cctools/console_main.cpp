// The compiler tools as console programs: `qn` (the compiler driver, as the generated makefiles'
// CC) and `qpp` (the preprocessor, their CPP), for the make utility on the command line and for
// users. The same runs as the tool DLLs: messages print as "FILE(LINE) : error TEXT", the
// preprocessed text without -o goes to standard output, the exit code is the tool's.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cctools/cctools.h"
#include "cctools/diagnostics.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

class ConsoleHost : public cctools::Host {
 public:
  void Message(tToolMsgType type, const std::string& file, long line, const std::string& text) override {
    cctools::Diagnostic d;
    d.type = type;
    d.file = file;
    d.line = line;
    d.text = text;
    std::string shown = cctools::FormatDiagnostic(d);
    std::fprintf(stdout, "%s\n", shown.c_str());
    std::fflush(stdout);
  }
  void Output(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  void File(const std::string&, int) override {}
  bool Cancelled() override { return g_interrupted != 0; }
};

std::string ProgramsFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  size_t sep = s.find_last_of("\\/");
  return sep == std::string::npos ? std::string(".") : s.substr(0, sep);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef CCTOOLS_PREPROCESS
  const cctools::ToolKind kind = cctools::ToolKind::kPreprocess;
#else
  const cctools::ToolKind kind = cctools::ToolKind::kCompile;
#endif
  std::signal(SIGINT, OnInterrupt);
  ConsoleHost host;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto setup = cctools::DefaultSetup(ProgramsFolder());
  if (!setup) {
    host.Message(eMsgFatalError, "", -1, setup.error().message);
    return 2;
  }
  return cctools::RunTool(kind, args, *setup, host);
}
