// The make utility as a console program. A command whose program is one of the environment's
// build tools (a row of the tool runner's table: the compilers, the linker, the librarian, the
// resource and Java compilers) runs that tool DLL in this process through the runner, as the
// environment's builds do, so that a project's generated makefile builds the same files from the
// command line; the tool's messages are printed as "FILE(LINE) : error TEXT" lines. Every other
// command's program is started as usual.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "pf/cmdline.h"
#include "runhouse.h"

namespace {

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

int RunBuildTool(const std::string& program, const std::string& arguments) {
  tToolRow* row = _FindDll(program.c_str());
  if (!row || row == _FindDll(nullptr) || StartsWithNoCase(program, "tinker")) return tinker::kToolCommandDeclined;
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
  int answer = _RunDll(row, static_cast<int>(args.size()), argv.data(), &callbacks);
  std::fflush(stdout);
  if (answer == RUNDLL_OK) return 0;
  int code = _GetDllReturnCode();
  return answer == RUNDLL_TOOL_FAILED && code != 0 ? code : 1;
}

}  // namespace

int main(int argc, char** argv) {
  tinker::RunHost host;
  // A console break ends the program at once with the fatal code, as the console host gives it.
  host.consoleBreakEnd = [](int code) { std::_Exit(code); };
  host.toolCommand = &RunBuildTool;
  // The program ends with the run: its tables need not be freed one by one.
  host.processEndsAfterRun = true;
  return tinker::RunMake(argc, argv, host);
}
