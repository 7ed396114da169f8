// What other test files add to the pane scripts of pane_test.cpp: commands of their own, which get
// the script's current pane and transcript, and a runner for scripts of their own lists.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "edpane.h"
#include "panetext.h"
#include "pftest.h"

namespace panetest {

struct sScriptContext {
  // The current pane (null before a pane was opened) and the transcript.
  cEditPane* pane;
  std::vector<std::string>* out;
  const pftest::TempDir* dir;
  // Opens a pane on a buffer in a frame of its own (the script's "open" does the same).
  std::function<void(cEditBuffer*, int rows, int cols)> openPane;
  // The frame of the current pane.
  HWND frame;
};

// A command: the context, the words after the command's name, and the rest of the line.
using ScriptCommand = std::function<void(sScriptContext&, std::istringstream& args, const std::string& rest)>;
std::map<std::string, ScriptCommand>& ExtraCommands();

using panetext::Escaped;
using panetext::Unescaped;

// Runs tests/pane/NAME.txt and compares its transcript with NAME.out (a gtest failure when they
// differ; PF_UPDATE_GOLDEN=1 writes it anew).
void RunScriptFile(const std::string& name);

}  // namespace panetest
