// Standard toolbox tables and the Debug toolbox's commands (see debugtoolbox.h).
#include "debugtoolbox.h"

namespace atrium::DebugToolbox {

// Holds the button tables of three toolboxes and decides what a click on a Debug button should do.
// OnClick finds the button by its position in the table and checks the shell's state in a fixed
// order, returning at the first case that settles the click. It sends and runs nothing itself: the
// caller acts on the returned Click.
const std::vector<ButtonDef>& DebugButtons() {
  static const std::vector<ButtonDef> b = {
      {"restar", "Restart Debugging", 20, 101, 23002, false, 0, false},
      {"stopdb", "Stop Debugging", 234, 109, 23016, true, 0, false},
      {"tglbpt", "Toggle Breakpoint", 46, 11103, 23007, false, 0, false},
      {"setbpt", "Set Breakpoint...", 169, 19106, 23008, false, 0, false},
      {"clrbpt", "Clear all Breakpoints", 165, 19102, 23009, true, 0, false},
      {"gostep", "Step Into", 11, 312, 23010, false, 0, false},
      {"goflat", "Step Over", 7, 308, 23011, false, 0, false},
      {"gobpt", "Go until Breakpoint", 3, 304, 23012, true, 0, false},
  };
  return b;
}

const std::vector<ButtonDef>& BuildButtons() {
  static const std::vector<ButtonDef> b = {
      {"compil", "Compile File", 100, 0, 5180, false, 0, false}, {"make", "Build", 101, 0, 5250, false, 0, false},
      {"bldall", "Rebuild All", 102, 0, 5253, true, 0, false},   {"stpbld", "Stop Build", 103, 0, 5254, false, 0, false},
      {"run", "Execute Program", 104, 0, 6050, true, 0, false},
  };
  return b;
}

// Row order matters: the standard toolboxes look up a button's kind by position and remove buttons
// for some editions by 0-based index, so a row inserted before Call would shift index 3 to another
// view.
const std::vector<ButtonDef>& ViewsButtons() {
  static const std::vector<ButtonDef> b = {
      {"src", "Source", 0, 0, 216, true, 6, true},          {"prj", "Project", 0, 0, 53, true, 3, false},
      {"func", "Function", 0, 0, 54, true, 10, false},      {"call", "Call", 0, 0, 55, true, 4, false},
      {"data", "Data", 0, 0, 52, true, 5, true},            {"insp", "Inspector", 0, 0, 31928, true, 19, false},
      {"thrd", "Thread", 0, 0, 218, true, 18, false},       {"trc", "Trace", 0, 0, 239, true, 16, false},
      {"graf", "Graph", 0, 0, 57, true, 24, false},         {"bpt", "Breakpoint", 0, 0, 58, true, 14, false},
      {"wtch", "Watch", 0, 0, 59, true, 15, false},         {"asm", "Assembly", 0, 0, 60, true, 8, false},
      {"regs", "Registers", 0, 0, 61, true, 9, false},      {"mem", "Memory", 0, 0, 62, true, 7, false},
      {"outp", "Output", 0, 0, 238, true, 1, false},        {"cmd", "Command", 0, 0, 65, true, 13, false},
  };
  return b;
}

// The toolbox starts hidden and undocked, at (5, 100) or, with the offset, at (25, 112).
void SetDefaults(Toolbox::ToolboxPlacement& p, bool offset) {
  const int x = offset ? 20 : 0, y = offset ? 12 : 0;
  p.left = static_cast<int16_t>(x + 5);
  p.top = static_cast<int16_t>(y + 100);
  p.width = 0;
  p.height = static_cast<int16_t>(2 * GetSystemMetrics(SM_CYBORDER) + 67);
  p.invisible = 1;
  p.dockable = 1;
  p.dock = Toolbox::DockNone;
  p.captionHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYFRAME) + 13);
  p.sideMargin = static_cast<int16_t>(GetSystemMetrics(SM_CXFRAME) + 2);
  p.buttonSize = 1;
  p.buttonHeight = 22;
  p.buttonWidth = 24;
  p.labelHeight = 0;
  for (BYTE& v : p.buttonVisible) v = 1;
  p.reserved20 = 0;
  p.sameInEveryWorkspace = 0;
}

Click OnClick(int index, const State& s) {
  Click c;
  const auto& buttons = DebugButtons();
  if (index < 0 || index >= static_cast<int>(buttons.size())) {
    c.ignored = true;
    return c;
  }
  const ButtonDef& b = buttons[index];
  // Tested before the running state, so help still answers while the program runs.
  if (s.helpMode) {
    c.help = true;
    c.helpContext = b.help;
    return c;
  }
  if (s.running) {
    c.ignored = true;
    return c;
  }
  if (!s.debugMode && s.buildInProgress) {
    c.beep = true;
    return c;
  }
  // Outside command mode a restart falls through with allowed still false and ends in the beep.
  if (b.code == 20 && s.commandMode) {
    c.mainCommand = 101;
    return c;
  }
  if (b.code == 234) {
    if (s.debugMode && s.commandMode)
      c.mainCommand = 109;
    else
      c.beep = true;
    return c;
  }
  int code = b.code;
  bool allowed = false;
  if (b.code != 20) {
    allowed = s.programLoaded && s.commandMode && s.debugMode;
    // Both breakpoint buttons need an open source view, even when another kind of view is current.
    if ((code == 46 || code == 169) && !s.sourceViewExists) allowed = false;
    if (s.currentKind == 8 && code == 7) code = 1;
    if (s.currentKind == 8 && code == 11) code = 2;
    // The toggle's code depends on the current view: kind 8 turns 46 into 122, for example. An
    // unlisted kind is ignored if the click was allowed, otherwise it reaches the beep below.
    if (b.code == 46) {
      switch (s.currentKind) {
        case 5:
          code = 84;
          break;
        case 6:
          code = 46;
          break;
        case 8:
          code = 122;
          break;
        case 10:
          code = 192;
          break;
        default:
          // In any other view the click does nothing.
          if (allowed) {
            c.ignored = true;
            return c;
          }
      }
    }
  }
  // Compares b.code because code may already be 1 or 2 for kind 8. Standing before the allowed
  // test, it lets these buttons work with no program loaded; Step Over then sends 308.
  if ((s.javaBrowse || s.javaProjectInJavaEdition) && (b.code == 3 || b.code == 7 || b.code == 11)) {
    c.mainCommand = b.menuCommand;
    return c;
  }
  if (!allowed) {
    c.beep = true;
    return c;
  }
  // The caller prefers pluginCommand to code while a source view exists, so these two go to the
  // editor.
  if (code == 46 && s.currentKind == 6) c.pluginCommand = 46;
  if (code == 169) c.pluginCommand = 44;
  if (code == 3 || code == 7 || code == 11 || code == 1 || code == 2) c.executing = true;
  c.code = code;
  c.activateSource = s.sourceViewExists && code == 46;
  c.flush = true;
  return c;
}

}  // namespace atrium::DebugToolbox
