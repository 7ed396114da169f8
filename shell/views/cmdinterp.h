// The debugger's command interpreter as the command-line box calls it: one command text and its
// source (255 a typed line, 1 a function key, 2 the stepping-mode keys) give an answer code and at
// most 127 characters of text. Answer codes: 1 print the text, 2 nothing, 3 print the command list,
// 4 clear the box, 5 close the box. Until the debugger's interpreter is built this is a stand-in
// (cmdinterp_standin.cpp): stands in for the debugger's command interpreter until the debugger
// views are built. "HELP" answers 3, "CLS" 4, "Q" 5, anything else 1 with the text
// "<command>: done"; ATRIUM_STANDIN "cmdinterp.answer=<code>" forces the code and
// "cmdinterp.text=<text>" the text. Every call is kept in order (source, text).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace atrium::CmdInterp {
int Execute(const std::string& command, int source, std::string* answer);
const std::vector<std::pair<int, std::string>>& Journal();
void ClearJournal();
}  // namespace atrium::CmdInterp
