// The standard toolboxes' tables (Debug, Build, Views) and what a click on a Debug toolbox button
// does in each state of the shell.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolbox_layout.h"

namespace atrium::DebugToolbox {

struct ButtonDef {
  const char* name;
  const char* tip;
  int code;
  UINT menuCommand;
  DWORD help;
  bool groupBreak;
  int viewKind;  // Views toolbox
  bool marked;  // has a marked bitmap (Views toolbox: source and data)
};

const std::vector<ButtonDef>& DebugButtons();
const std::vector<ButtonDef>& BuildButtons();
const std::vector<ButtonDef>& ViewsButtons();

// The default placement of the Debug toolbox (also the fourth placement of a workspace set),
// with the (20, 12) offset when `offset` is set.
void SetDefaults(Toolbox::ToolboxPlacement& p, bool offset);

struct State {
  bool helpMode = false, running = false, debugMode = false, commandMode = false, programLoaded = false;
  bool buildInProgress = false;
  bool javaBrowse = false, javaProjectInJavaEdition = false;
  bool sourceViewExists = false;
  int currentKind = 0;
};

struct Click {
  bool ignored = false;
  bool help = false;
  DWORD helpContext = 0;
  bool beep = false;
  UINT mainCommand = 0;  // sent to the main window
  int pluginCommand = 0;  // the editor's command for the source view (46 toggle, 44 set)
  bool executing = false;  // the caption's state text becomes "executing"
  int code = -1;  // run through the command table
  bool activateSource = false;
  bool flush = false;
};

// A click (notification 0) on button `index` (0-based) of the Debug toolbox.
Click OnClick(int index, const State& s);

}  // namespace atrium::DebugToolbox
