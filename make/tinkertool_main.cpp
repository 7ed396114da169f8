// The make utility as a tool DLL, run in process by the tool runner. The build client hands over
// the whole make command line as one argument, so every argument is split at blanks again (a
// quoted part keeps its blanks); commands' output is read from them and reported like the make
// utility's own. The make utility's fatal errors and warnings reach the build as messages (with
// the makefile and line they name), and a command whose tool fails without having reported an
// error gets an error of its own, so that no failed build is counted as one without errors.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "dllshell.h"
#include "exec.h"
#include "cmdjoin.h"
#include "runhouse.h"

namespace {

void SplitInto(const char* text, std::vector<std::string>& words) {
  for (std::string& w : tools::SplitToolWords(text)) words.push_back(std::move(w));
}

void ReportChildOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

void Report(int type, const std::string& text, const std::string& file, long line) {
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text.c_str());
  msg.msgType = static_cast<tToolMsgType>(type);
  msg.fileName = const_cast<char*>(file.c_str());
  msg.lineNumber = line;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  dllshell_message(&msg);
}

// The make utility's diagnostics stream: "TINKER fatal error: " and "TINKER warning: " texts
// (with their "FILE(LINE): " prefix when a makefile was being read) become fatal-error and warning
// messages; "Stopping." and everything else (the banner) go to the console as before.
void WriteDiagnostics(void*, const char* text, size_t length) {
  static const char kFatal[] = "TINKER fatal error: ";
  static const char kWarning[] = "TINKER warning: ";
  std::string all(text, length);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t next = end == std::string::npos ? all.size() : end + 1;
    int type = -1;
    std::string body;
    if (line.compare(0, sizeof kFatal - 1, kFatal) == 0) {
      type = eMsgFatalError;
      body = line.substr(sizeof kFatal - 1);
    } else if (line.compare(0, sizeof kWarning - 1, kWarning) == 0) {
      type = eMsgWarning;
      body = line.substr(sizeof kWarning - 1);
    }
    // A run the build stopped is the build's cancel, not an error of the make.
    if (type == eMsgFatalError && body == "terminated by user" && _GetCancelFlagFromDLL()) type = -1;
    if (type < 0) {
      std::fwrite(all.data() + start, 1, next - start, stderr);
      start = next;
      continue;
    }
    // The location prefix: a name, "(", digits, "): ".
    std::string file;
    long number = -1;
    size_t close = body.find("): ");
    size_t open = close == std::string::npos ? std::string::npos : body.rfind('(', close);
    if (open != std::string::npos && open > 0 && close > open + 1 &&
        body.find_first_not_of("0123456789", open + 1) == close) {
      file = body.substr(0, open);
      number = std::strtol(body.c_str() + open + 1, nullptr, 10);
      body = body.substr(close + 3);
    }
    Report(type, body, file, number);
    start = next;
  }
  std::fflush(stderr);
}

// The running command's tool's reports on their way to the build: whether the tool reported at
// all (a command that was not run in process, such as one whose job failed elsewhere, reports
// nothing here) and how many errors it reported.
tToolCallbacks g_toolCallbacks{};
const tToolCallbacks* g_buildCallbacks = nullptr;
int g_toolErrors = 0;
bool g_toolReported = false;
// What the tool wrote on its console (the build does not show it), kept for a failure that
// reported no error: its lines then reach the build (at most this much of it).
std::string g_toolConsole;
constexpr size_t kConsoleKept = 16384;

void CountingReportMessage(const tToolMsg* msg) {
  g_toolReported = true;
  if (msg && (msg->msgType == eMsgError || msg->msgType == eMsgFatalError)) ++g_toolErrors;
  if (g_buildCallbacks && g_buildCallbacks->ReportMessage) g_buildCallbacks->ReportMessage(msg);
}
int SeenReportProgress(LONG lines) {
  g_toolReported = true;
  return g_buildCallbacks && g_buildCallbacks->ReportProgress ? g_buildCallbacks->ReportProgress(lines) : 0;
}
void SeenReportOutput(const char* text) {
  g_toolReported = true;
  if (text && g_toolConsole.size() < kConsoleKept) g_toolConsole.append(text, std::min(std::strlen(text), kConsoleKept - g_toolConsole.size()));
  if (g_buildCallbacks && g_buildCallbacks->ReportOutput) g_buildCallbacks->ReportOutput(text);
}
void SeenReportTarget(const char* name, tTargetType type) {
  g_toolReported = true;
  if (g_buildCallbacks && g_buildCallbacks->ReportTarget) g_buildCallbacks->ReportTarget(name, type);
}
void SeenReportFile(const char* name, int level) {
  g_toolReported = true;
  if (g_buildCallbacks && g_buildCallbacks->ReportFile) g_buildCallbacks->ReportFile(name, level);
}
void SeenReportActivity(const tToolData* data) {
  g_toolReported = true;
  if (g_buildCallbacks && g_buildCallbacks->ReportActivity) g_buildCallbacks->ReportActivity(data);
}

// A console line of a tool in one of the diagnostic forms "FILE(LINE) : error TEXT" and
// "NAME : error TEXT" (also "warning", "fatal error"): its type, file, line and text.
bool DiagnosticLine(const std::string& line, int* type, std::string* file, long* number, std::string* text) {
  static const std::pair<const char*, int> kKinds[] = {
      {" : fatal error ", eMsgFatalError}, {" : error ", eMsgError}, {" : warning ", eMsgWarning}};
  for (const auto& k : kKinds) {
    size_t at = line.find(k.first);
    if (at == std::string::npos || at == 0) continue;
    std::string where = line.substr(0, at);
    *number = -1;
    size_t open = where.rfind('(');
    if (open != std::string::npos && open > 0 && where.back() == ')' &&
        where.find_first_not_of("0123456789", open + 1) == where.size() - 1 && where.size() - open > 2) {
      *number = std::strtol(where.c_str() + open + 1, nullptr, 10);
      where.resize(open);
    }
    *type = k.second;
    *file = where;
    *text = line.substr(at + std::strlen(k.first));
    return true;
  }
  return false;
}

// The console lines of a tool that failed without reporting an error, as the build's messages;
// answers how many of them were errors.
int ReportConsoleLines(const std::string& console) {
  int errors = 0;
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find('\n', start);
    std::string line = console.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? console.size() : end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    int type = eMsgContinue;
    std::string file, text;
    long number = -1;
    if (DiagnosticLine(line, &type, &file, &number, &text)) {
      // A tool's own name in the file's place ("LINK : error ...") names no file.
      if (file.find_first_of(".\\/") == std::string::npos) file.clear();
      Report(type, text, file, number);
      if (type != eMsgWarning) ++errors;
    } else {
      Report(eMsgContinue, line, "", -1);
    }
  }
  return errors;
}

// A command's program runs as a tool in this process: through the build client's tool-command
// routine when one is set, else through the runner's table (programs without a row go to the shell
// tool, which starts them). A command queued as a job counts as done.
// A command whose macros left no program runs nothing. The shell tool reports its own command line.
int RunToolCommand(const std::string& program, const std::string& arguments) {
  if (program.empty()) return 0;
  std::string line = arguments.empty() ? program : program + " " + arguments;
  if (_FindDll(program.c_str()) != _FindDll(nullptr)) dllshell_cmdline1(line.c_str());
  tToolCallbacks* callbacks = _GetRunningCallbacks();
  // A nested make reports its own failure; every other tool's error reports are counted.
  const bool counted = callbacks && !StartsWithNoCase(program, "tinker") &&
                       callbacks->ReportMessage != &CountingReportMessage;
  if (counted) {
    g_toolCallbacks = *callbacks;
    // Each member the build gave is passed on; a null one stays null (the tool then skips it).
    if (callbacks->ReportProgress) g_toolCallbacks.ReportProgress = &SeenReportProgress;
    if (callbacks->ReportOutput) g_toolCallbacks.ReportOutput = &SeenReportOutput;
    g_toolCallbacks.ReportMessage = &CountingReportMessage;
    if (callbacks->ReportTarget) g_toolCallbacks.ReportTarget = &SeenReportTarget;
    if (callbacks->ReportFile) g_toolCallbacks.ReportFile = &SeenReportFile;
    if (callbacks->ReportActivity) g_toolCallbacks.ReportActivity = &SeenReportActivity;
    g_buildCallbacks = callbacks;
    g_toolErrors = 0;
    g_toolReported = false;
    g_toolConsole.clear();
    callbacks = &g_toolCallbacks;
  }
  int answer = 1;
  if (tToolCommandProc hook = _GetToolCommandHook(); hook && callbacks) {
    answer = hook(program.c_str(), arguments.c_str(), callbacks, 0);
  } else if (callbacks) {
    std::string tool = program, text = arguments;
    char* argv[] = {tool.data(), text.data(), nullptr};
    answer = _RunDll(_FindDll(tool.c_str()), 2, argv, callbacks) == RUNDLL_OK ? 2 : 1;
  }
  g_buildCallbacks = nullptr;
  if (answer == 3) return 0;
  int code = _GetDllReturnCode();
  // A tool that ended well while the build was being cancelled: the run stops before its next command.
  if (answer != 2 && code == 0 && _GetCancelFlagFromDLL()) return 0;
  int result = answer == 2 ? code : (code != 0 ? code : 1);
  // A tool that failed without reporting an error: what it wrote on its console says why.
  if (result != 0 && counted && g_toolReported && g_toolErrors == 0 && !_GetCancelFlagFromDLL())
    g_toolErrors = ReportConsoleLines(g_toolConsole);
  // The kept text's memory goes back now: the build may unload this DLL before the process ends.
  std::string().swap(g_toolConsole);
  if (result != 0 && counted && g_toolReported && g_toolErrors == 0 && !_GetCancelFlagFromDLL()) {
    char text[300];
    std::snprintf(text, sizeof text, "command \"%.200s\" failed with error code %d and reported no error",
                  program.c_str(), result);
    Report(eMsgError, text, "", -1);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  words.push_back(argc > 0 && argv[0] ? argv[0] : "tinker");
  for (int i = 1; i < argc; ++i) {
    if (argv[i]) SplitInto(argv[i], words);
  }
  tinker::RunHost host;
  host.childOutput = ReportChildOutput;
  host.diagnostics = WriteDiagnostics;
  host.toolCommand = RunToolCommand;
  // A console break while the DLL runs, or the runner's cancel flag (the build client's "stop
  // build"), stops the run before its next command.
  host.cancelled = [] { return dllshell_break_flag() != 0 || _GetCancelFlagFromDLL() != 0; };
  int result = tinker::RunMake(words, host);
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
