// The compiler tools as tool DLLs: QND ("qn", the compiler driver), QNCND ("qnc", the compiler),
// QNPPND ("qnpp") and QPPND ("qpp", the preprocessors). Each is this program built with its row's
// export names; CCTOOLS_PREPROCESS makes the preprocessor.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cctools/cctools.h"
#include "cctools/switches.h"
#include "dllshell.h"
#include "runhouse.h"

namespace {

class ShellHost : public cctools::Host {
 public:
  void Message(tToolMsgType type, const std::string& file, long line, const std::string& text) override {
    std::string t = text, f = file;
    tToolMsg msg{};
    msg.version = TOOL_MSG_VERSION;
    msg.msgText = t.data();
    msg.msgType = type;
    msg.fileName = f.data();  // empty when the message names no file
    msg.lineNumber = line;
    msg.colNumber = -1;
    dllshell_message(&msg);
  }
  void Output(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  void File(const std::string& name, int level) override { dllshell_file(name.c_str(), level); }
  bool Cancelled() override {
    return dllshell_yield() != 0 || _GetCancelFlagFromDLL() != 0 || dllshell_break_flag() != 0;
  }
  std::string Translate(const std::string& name, int mode) override {
    char* t = dllshell_translate(name.c_str(), mode);
    if (!t) return std::string();
    std::string out = t;
    if (t != name.c_str()) dllshell_dispose(t);
    return out;
  }
};

// The folder of the programs: the runner makes the tool's path the DLL's folder plus its name.
std::string ProgramsFolder(const char* toolPath) {
  std::string path = toolPath ? toolPath : "";
  size_t sep = path.find_last_of("\\/");
  if (sep != std::string::npos) return path.substr(0, sep);
  char dir[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  return std::string(dir, n);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef CCTOOLS_PREPROCESS
  const cctools::ToolKind kind = cctools::ToolKind::kPreprocess;
  static const char kActivity[] = "Preprocessing";
#else
  const cctools::ToolKind kind = cctools::ToolKind::kCompile;
  static const char kActivity[] = "Compiling";
#endif
  ShellHost host;
  tToolData data{};
  std::string activity = kActivity, title = "32-bit C/C++ compiler (host clang)", copyright = "";
  data.Activity = activity.data();
  data.Title = title.data();
  data.Copyright = copyright.data();
  dllshell_activity(&data);

  // The build client and the make tool hand the whole command text over as one argument; a build
  // server and a command line give the words one by one.
  std::vector<std::string> args;
  if (argc == 2 && argv[1]) {
    args = cctools::SplitWords(argv[1]);
  } else {
    for (int i = 1; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  }

  auto setup = cctools::DefaultSetup(ProgramsFolder(argc > 0 ? argv[0] : nullptr));
  if (!setup) {
    host.Message(eMsgFatalError, "", -1, setup.error().message);
    return 2;
  }
  int result = cctools::RunTool(kind, args, *setup, host);
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
