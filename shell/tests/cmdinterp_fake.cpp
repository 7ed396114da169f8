// The view tests' command interpreter: it answers as its table says ("HELP" 3, "CLS" 4, "Q" 5,
// anything else 1 with "<command>: done"; ATRIUM_STANDIN "cmdinterp.answer=<code>" and
// "cmdinterp.text=<text>" force them) and keeps every call, so the box's tests see what it asked
// without a debugging session.
#include "cmdinterp.h"

#include <cctype>

#include "atrium/standin.h"

namespace atrium::CmdInterp {
namespace {
std::vector<std::pair<int, std::string>> g_ciJournal;
}  // namespace

int Execute(const std::string& command, int source, std::string* answer) {
  g_ciJournal.emplace_back(source, command);
  standin::Log("cmdinterp", "Execute %d \"%s\"", source, command.c_str());
  std::string upper;
  for (char c : command) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int code = upper == "HELP" ? 3 : upper == "CLS" ? 4 : upper == "Q" ? 5 : 1;
  code = static_cast<int>(standin::Answer("cmdinterp", "answer", code));
  std::string text = command + ": done";
  standin::LookupText("cmdinterp", "text", text);
  if (text.size() > 127) text.resize(127);
  *answer = code == 1 ? text : std::string();
  return code;
}

const std::vector<std::pair<int, std::string>>& Journal() { return g_ciJournal; }
void ClearJournal() { g_ciJournal.clear(); }
}  // namespace atrium::CmdInterp
