// toolhost: runs one tool DLL through the tool runner with an argument vector and prints every
// report the run makes, one line each, in the order they came. Golden tests compare its output.
//
// Command line:  toolhost [options] tool-word [arguments...]
//   The tool word picks the runner's row ("lib", "qnc", anything else runs the shell tool); it is
//   the first element of the tool's argument vector, the arguments follow.
//   -y often|moderate|never   YieldMode of the callbacks record (default often)
//   -r all|byfile             LineReportMode (default all)
//   -k N                      ReportProgress answers "cancel" from its N-th call on (1 = the first)
//   -K                        set the runner's cancel flag before the run
//   -c TEXT                   set the runner's cancel flag when an output report holds TEXT
//   -v N                      version word of the callbacks record (default 3)
//   -l PATH                   the tool word's row loads the DLL at PATH (a Windows or host path)
//                             instead of the file of its name (test tools in a folder of their own);
//                             -l WORD=PATH does so for the row of WORD (a tool the run's tool runs)
//   --                        ends the options
//   --next                    after a tool's arguments: another run follows in the same process
//                             (options, tool word, arguments again); the exit code is the last run's
//
// Output lines (texts in double quotes with C escapes: \\ \" \n \r \t and \xHH for other bytes
// below 0x20 or from 0x7F; a null pointer is printed as null without quotes):
//   activity "<Activity>" "<Title>" "<Copyright>" <ToolVersion>
//   message <type> "<file>" <line> <column> <number> "<text>"
//       <type>: plain, warning, error, fatal, info, cmdline, export, or the number itself
//   progress <lines>
//   file "<name>" <level>
//   target "<name>" <type>
//   output "<text>"
//   result <runner code> <tool code>
// The last line is always the result: the runner's answer (0 done, 1 not loaded, 2 version
// mismatch, 3 cancelled, 4 the tool failed, 5 no entry) and the tool's exit code (0 when the tool
// was not entered). toolhost exits with the tool's exit code when the tool was entered (runner
// answers 0, 3 and 4), else with the runner's answer. A wrong command line prints a usage line to
// standard error and exits with 100.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "runhouse.h"

namespace {

int g_cancelFrom = 0;  // 0: never
int g_progressCalls = 0;

std::string Quote(const char* text) {
  if (!text) return "null";
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (*p < 0x20 || *p >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", *p);
          out += hex;
        } else {
          out += static_cast<char>(*p);
        }
    }
  }
  return out + "\"";
}

void Line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string TypeName(int type) {
  switch (type) {
    case eMsgUndefined: return "plain";
    case eMsgWarning: return "warning";
    case eMsgError: return "error";
    case eMsgFatalError: return "fatal";
    case eMsgInfo: return "info";
    case eMsgToolCmdLine: return "cmdline";
    case eMsgLinkerExport: return "export";
    default: return std::to_string(type);
  }
}

int OnProgress(LONG lines) {
  Line("progress " + std::to_string(lines));
  ++g_progressCalls;
  return g_cancelFrom > 0 && g_progressCalls >= g_cancelFrom;
}

std::string g_cancelOnOutput;  // empty: never

void OnOutput(const char* text) {
  Line("output " + Quote(text));
  if (!g_cancelOnOutput.empty() && text && std::strstr(text, g_cancelOnOutput.c_str())) _SetCancelFlagTrueForDLL();
}

void OnMessage(const tToolMsg* msg) {
  if (!msg) {
    Line("message null");
    return;
  }
  Line("message " + TypeName(msg->msgType) + " " + Quote(msg->fileName) + " " + std::to_string(msg->lineNumber) + " " +
       std::to_string(msg->colNumber) + " " + std::to_string(msg->msgNumber) + " " + Quote(msg->msgText));
}

void OnTarget(const char* name, tTargetType type) { Line("target " + Quote(name) + " " + std::to_string(type)); }

void OnFile(const char* name, int level) { Line("file " + Quote(name) + " " + std::to_string(level)); }

void OnActivity(const tToolData* data) {
  if (!data) {
    Line("activity null");
    return;
  }
  Line("activity " + Quote(data->Activity) + " " + Quote(data->Title) + " " + Quote(data->Copyright) + " " +
       std::to_string(data->ToolVersion));
}

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "toolhost: %s\nusage: toolhost [-y often|moderate|never] [-r all|byfile] [-k N] [-K] [-c TEXT] [-v N] [-l PATH] tool [args...] [--next ...]\n",
               why);
  std::exit(100);
}

}  // namespace

int main(int argc, char** argv) {
  tToolCallbacks cb{};
  cb.version = TOOL_CALLBACKS_VERSION;
  cb.ReportProgress = &OnProgress;
  cb.ReportOutput = &OnOutput;
  cb.ReportMessage = &OnMessage;
  cb.ReportTarget = &OnTarget;
  cb.ReportFile = &OnFile;
  cb.ReportActivity = &OnActivity;
  cb.StackMode = stkNormal;
  cb.YieldMode = yieldOften;
  cb.LineReportMode = reportAll;
  int i = 1;
  int exitCode = 0;
  // One run per group of options, tool word and arguments; "--next" starts the next group, run
  // in the same process with the tool DLL still loaded.
  for (;;) {
    bool setCancel = false;
    g_cancelFrom = 0;
    g_progressCalls = 0;
    g_cancelOnOutput.clear();
    std::string dllPath;
    auto value = [&](const char* option) -> std::string {
      if (i + 1 >= argc) Usage((std::string("missing value after ") + option).c_str());
      return argv[++i];
    };
    for (; i < argc && argv[i][0] == '-'; ++i) {
      std::string opt = argv[i];
      if (opt == "--") {
        ++i;
        break;
      }
      if (opt == "-y") {
        std::string v = value("-y");
        if (v == "often") cb.YieldMode = yieldOften;
        else if (v == "moderate") cb.YieldMode = yieldModerate;
        else if (v == "never") cb.YieldMode = yieldNever;
        else Usage("unknown yield mode");
      } else if (opt == "-r") {
        std::string v = value("-r");
        if (v == "all") cb.LineReportMode = reportAll;
        else if (v == "byfile") cb.LineReportMode = reportByFile;
        else Usage("unknown report mode");
      } else if (opt == "-k") {
        g_cancelFrom = std::atoi(value("-k").c_str());
      } else if (opt == "-c") {
        g_cancelOnOutput = value("-c");
      } else if (opt == "-K") {
        setCancel = true;
      } else if (opt == "-v") {
        cb.version = std::atoi(value("-v").c_str());
      } else if (opt == "-l") {
        dllPath = value("-l");
        size_t equals = dllPath.find('=');
        if (equals != std::string::npos && equals > 0 && dllPath.find_first_of("\\/:") > equals) {
          tToolRow* other = _FindDll(dllPath.substr(0, equals).c_str());
          if (other != _FindDll(nullptr)) {
            static std::deque<std::string> named;
            named.push_back(dllPath.substr(equals + 1));
            other->dllName = named.back().c_str();
          }
          dllPath.clear();
        }
      } else {
        Usage(("unknown option " + opt).c_str());
      }
    }
    if (i >= argc) Usage("no tool named");

    int next = i;
    while (next < argc && std::strcmp(argv[next], "--next") != 0) ++next;
    std::vector<std::string> words(argv + i, argv + next);
    if (words.empty()) Usage("no tool named");
    std::vector<char*> toolArgv;
    for (auto& w : words) toolArgv.push_back(w.data());
    toolArgv.push_back(nullptr);

    if (setCancel) _SetCancelFlagTrueForDLL();
    tToolRow* row = _FindDll(words[0].c_str());
    if (!dllPath.empty() && row != _FindDll(nullptr)) {
      // Kept for the process, where it stays: the row holds on to the text.
      static std::deque<std::string> paths;
      paths.push_back(dllPath);
      row->dllName = paths.back().c_str();
      dllPath.clear();
    }
    int rc = _RunDll(row, static_cast<int>(words.size()), toolArgv.data(), &cb);
    bool entered = rc == RUNDLL_OK || rc == RUNDLL_CANCELLED || rc == RUNDLL_TOOL_FAILED;
    int toolCode = entered ? _GetDllReturnCode() : 0;
    Line("result " + std::to_string(rc) + " " + std::to_string(toolCode));
    _SetCancelFlagFalseForDLL();
    exitCode = entered ? toolCode : rc;
    if (next >= argc) break;
    i = next + 1;
  }
  _FreeAllDlls();
  return exitCode;
}
