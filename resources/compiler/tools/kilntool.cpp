// kilntool: the resource compiler as the build's tool DLL. The tool-DLL shell enters main for each
// run; the compiler reports through the shell's reporting interface and keeps its console output.
#include <windows.h>

#include "dllshell.h"
#include "kiln.h"

namespace {
int Progress(LONG lines) { return dllshell_progress(lines); }
void Message(const tToolMsg* m) { dllshell_message(m); }
void File(const char* name, int level) { dllshell_file(name, level); }
void Activity(const tToolData* d) { dllshell_activity(d); }
}  // namespace

int main(int argc, char** argv) {
  tToolCallbacks reports{};
  reports.version = TOOL_CALLBACKS_VERSION;
  reports.ReportProgress = Progress;
  reports.ReportMessage = Message;
  reports.ReportFile = File;
  reports.ReportActivity = Activity;
  int result;
  {
    kiln::Kiln compiler;
    compiler.toolBuild = true;
    compiler.console = stdout;
    compiler.pCallbacks = &reports;
    compiler.yieldProc = dllshell_yield;
    result = compiler.DoCompile(argc, argv);
  }
  return result;
}
