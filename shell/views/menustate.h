// The enabled and checked state of the shell's commands: the debugger's commands by mode
// (editing, debugging, program running), by edition and by project type, the removal of what an
// edition lacks, and the helpers that set a state in the main menu.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace atrium {
struct ViewFlags;
}

namespace atrium::MenuState {

// The Close item of the main window's system menu, as it appears in the state lists.
constexpr UINT kSysClose = 0xF060;

struct Context {
  bool cppEdition = true, javaEdition = false, limitedEdition = false;
  bool projectOpen = false, javaProject = false;
  int projectType = 0;  // 24 Java application, 25 Java applet
  bool debugMode = false, debugSessionActive = false;
  bool windowTargetInUse = false;
  int targetState = 0;
};

using StateList = std::vector<std::pair<UINT, bool>>;

// The states the three mode rules give, in the order they are set.
StateList DebugCommands(const Context& c, bool loaded);
StateList Running(const Context& c, bool flag);
StateList EditCommands(const Context& c);
StateList Granularity(bool flag);

// The project-type state of 258 (Debug Settings) and 6100 (Arguments): 0 to 4.
int ProjectItemsState(const Context& c);
StateList ProjectItems(int state, bool sessionWithProgram);

// Sets the states in the main menu (the system Close item in the window's system menu).
void Apply(HWND mainWindow, HMENU menu, const StateList& states);
void Enable(HMENU menu, UINT id, bool enable);
void Check(HMENU menu, UINT id, bool check);
void EnableByPosition(HMENU menu, UINT position, bool enable);
void EnableClose(HWND window, bool enable);

// The option variable behind each of the checked commands: the display options 714 (class
// display), 715 (alternate class display) and 711 (flip screen), and the debugger options 723
// (load symbols when editing) and 722 (debug the start-up code). The variables belong to the
// debugger and its views; whoever owns them hands their addresses over.
struct CheckVar {
  UINT id;
  uint8_t* variable;
};
using CheckVars = std::array<CheckVar, 5>;
// Sets the check marks of the five commands from their variables.
void ReadChecks(HMENU menu, const CheckVars& vars);
// Toggles the variable of one of the five commands and sets its check mark to the new state;
// false (nothing changed) for any other id.
bool ToggleCheck(HMENU menu, const CheckVars& vars, UINT id);

// The About item's text for a product caption ("" when the caption has 89 characters or more).
std::string AboutText(const std::string& productCaption);
// Trims the main menu for the edition (About item, help items, edition-only commands).
void TrimForEdition(HMENU menu, const Context& c, const std::string& productCaption);
// Removes the commands of the C and C++ debugger from an edition without it.
void TrimDebugger(HMENU menu, const Context& c);

// The current view kind's menu state brought up to date through the kind's enabler: outside the
// editing message loop it gets false; inside it, during a debug session, whether a program is
// loaded; outside a session the kinds that show without a program get whether one is loaded,
// the others false, and the class and plug-in views are left alone.
void UpdateViewMenu(int kind);
// Every view kind's menu state brought up to date the same way and the strips of the open views
// drawn afresh: what a strip shows follows the debugger's state (a session started or ended, a
// program that runs, stands or ended) without waiting to be used. The enabler chosen before stays
// chosen.
void UpdateAllViewMenus();
// Whether the state the view menus follow changed since the last call (the first call: true).
bool ViewMenuStateChanged(const ViewFlags& f);

}  // namespace atrium::MenuState
