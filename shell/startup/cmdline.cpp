// The command-line box's interpreter: each line goes to the debugger's command line interpreter
// over this session (DebugRun::CommandLineHost); the calls are kept in order (source, text).
#include "cmdinterp.h"

#include "cmdwin.h"
#include "debugrun.h"

namespace atrium::CmdInterp {
namespace {
std::vector<std::pair<int, std::string>> g_clJournal;
bool g_clHostSet = false;
}  // namespace

int Execute(const std::string& command, int source, std::string* answer) {
  g_clJournal.emplace_back(source, command);
  if (!g_clHostSet) {
    g_clHostSet = true;
    CmdWin::Init();
    CmdWin::SetHost(DebugRun::CommandLineHost());
  }
  std::string text;
  const int code = CmdWin::Execute(command, &text);
  if (text.size() > 127) text.resize(127);
  if (answer) *answer = code == CmdWin::kError ? text : std::string();
  return code;
}

const std::vector<std::pair<int, std::string>>& Journal() { return g_clJournal; }
void ClearJournal() { g_clJournal.clear(); }
}  // namespace atrium::CmdInterp
