// The debugger's command interpreter as the command-line box calls it: one command text and its
// source (255 a typed line, 1 a function key, 2 the stepping-mode keys) give an answer code and at
// most 127 characters of text. Answer codes: 1 print the text, 2 nothing, 3 print the command list,
// 4 clear the box, 5 close the box. The program's is the debugger's interpreter over its session
// (startup/cmdline.cpp); the view tests link an answering table of their own
// (tests/cmdinterp_fake.cpp). Every call is kept in order (source, text).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace atrium::CmdInterp {
int Execute(const std::string& command, int source, std::string* answer);
const std::vector<std::pair<int, std::string>>& Journal();
void ClearJournal();
}  // namespace atrium::CmdInterp
