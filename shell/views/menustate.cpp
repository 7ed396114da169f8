// Menu states of the shell's commands by mode, edition and project type.
#include "menustate.h"

#include <array>

#include "wnclass.h"

namespace atrium::MenuState {
namespace {

// Decides which menu commands are enabled and carries the result into Win32 menus. The first group
// of functions only computes lists of command ids with an on or off state from a Context, touching
// no menu; Apply then walks such a list in order and sets each entry. Separate functions keep
// check marks in step with variables and remove or grey entries by edition. The view menus work
// differently: they go through the enablers in WnClass, driven by the current flags.
void MsAdd(StateList& s, std::initializer_list<UINT> ids, bool on) {
  for (UINT id : ids) s.emplace_back(id, on);
}

bool MsJavaProject(const Context& c) { return c.projectOpen && c.javaProject; }
// Flip Screen (711) and Debug Application Startup (722) are options of native debugging: the
// Java debugger's settings have neither, and a Java program neither flips the screen nor has
// start-up code to stop in. They are greyed while a Java project is open.
// T: the debugger's window target is in use with target state 0.
bool MsTargetIdle(const Context& c) { return c.windowTargetInUse && c.targetState == 0; }
// The limited edition without the C and C++ debugger.
bool MsNoCppDebugger(const Context& c) { return c.limitedEdition && !c.cppEdition; }

}  // namespace

StateList DebugCommands(const Context& c, bool loaded) {
  // A Java project implies an open project, so e is true wherever java selects it below.
  const bool e = c.cppEdition || c.projectOpen;
  const bool r = loaded && !MsNoCppDebugger(c);
  const bool j = loaded && !(MsJavaProject(c) && c.cppEdition);
  const bool t = MsTargetIdle(c);
  const bool java = MsJavaProject(c);
  StateList s;
  MsAdd(s, {101}, e);
  MsAdd(s, {103, 104, 108}, true);
  MsAdd(s, {109}, c.debugMode && !MsNoCppDebugger(c));
  MsAdd(s, {301, 302, 303, 309}, r);
  // For a Java project these ignore both the loaded program and the window target; otherwise they
  // need a loaded program and a target that is not idle.
  MsAdd(s, {304, 307, 308, 312}, java ? e : (!t && r));
  MsAdd(s, {311}, !t && r);
  MsAdd(s, {310}, j && !(c.windowTargetInUse && c.targetState == 2));
  MsAdd(s, {313, 314}, j);
  MsAdd(s, {316}, false);
  MsAdd(s, {315, 400, 401, 402, 403}, loaded);
  MsAdd(s, {711}, loaded && !t && !java);
  MsAdd(s, {722}, !java);
  MsAdd(s, {714, 715}, c.debugMode);
  MsAdd(s, {718}, !c.debugSessionActive && c.projectType != 6);
  return s;
}

// A true flag enables the ordinary commands and greys 316; false does the reverse. Some entries
// stay off even with a true flag, such as 310 and 313 for a Java project in the C++ edition.
StateList Running(const Context& c, bool flag) {
  const bool t = MsTargetIdle(c);
  const bool java = MsJavaProject(c);
  StateList s;
  MsAdd(s, {101, 109, 104, 103, kSysClose, 1650, 1700, 1750, 302, 303, 301, 309, 315, 400, 401, 402, 403}, flag);
  MsAdd(s, {316}, !flag);
  MsAdd(s, {310, 313}, (java && c.cppEdition) ? false : flag);
  MsAdd(s, {304, 307, 308, 312}, (java || !t) ? flag : false);
  MsAdd(s, {311}, !t ? flag : false);
  MsAdd(s, {711}, !t && !java ? flag : false);
  return s;
}

// The two groups are opposites, so exactly one of them is enabled.
StateList Granularity(bool flag) {
  StateList s;
  MsAdd(s, {716, 717, 718, 719, 720}, flag);
  MsAdd(s, {714, 715}, !flag);
  return s;
}

StateList EditCommands(const Context& c) {
  StateList s;
  MsAdd(s, {101}, c.cppEdition || c.projectOpen);
  MsAdd(s, {109, 302, 303, 301, 310, 316, 311, 309, 313, 314, 315}, false);
  MsAdd(s, {104, 103, 1650, 1700, 1750, kSysClose, 400, 401, 402, 403}, true);
  MsAdd(s, {304, 307, 308, 312}, MsJavaProject(c) && c.cppEdition);
  MsAdd(s, {711}, !MsTargetIdle(c) && !MsJavaProject(c));
  MsAdd(s, {722}, !MsJavaProject(c));
  StateList g = Granularity(true);
  s.insert(s.end(), g.begin(), g.end());
  return s;
}

// Reduces the context to the state number that ProjectItems expects: an open project of type 24
// gives 2, type 25 gives 3, others 1. Without a project the C++ edition gives 0, otherwise 4.
int ProjectItemsState(const Context& c) {
  if (c.projectOpen) {
    if (c.projectType == 24) return 2;
    if (c.projectType == 25) return 3;
    return 1;
  }
  return c.cppEdition ? 0 : 4;
}

StateList ProjectItems(int state, bool sessionWithProgram) {
  switch (state) {
    case 0:
    case 1:
      return {{258, true}, {6100, true}};
    case 2:
      // The only state in which the second argument matters.
      return {{258, true}, {6100, sessionWithProgram}};
    case 3:
      return {{258, true}, {6100, false}};
    default:
      return {{258, false}, {6100, false}};
  }
}

void Enable(HMENU menu, UINT id, bool enable) {
  if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void Check(HMENU menu, UINT id, bool check) {
  if (menu) CheckMenuItem(menu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void EnableByPosition(HMENU menu, UINT position, bool enable) {
  if (menu) EnableMenuItem(menu, position, MF_BYPOSITION | (enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
}

void EnableClose(HWND window, bool enable) {
  if (HMENU sys = window ? GetSystemMenu(window, FALSE) : nullptr)
    EnableMenuItem(sys, kSysClose, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void Apply(HWND mainWindow, HMENU menu, const StateList& states) {
  for (const auto& [id, on] : states) {
    // The close command lives in the window's system menu, not in the menu passed in, so it takes
    // its own route.
    if (id == kSysClose)
      EnableClose(mainWindow, on);
    else
      Enable(menu, id, on);
  }
}

void ReadChecks(HMENU menu, const CheckVars& vars) {
  for (const CheckVar& v : vars)
    if (v.variable) Check(menu, v.id, *v.variable != 0);
}

bool ToggleCheck(HMENU menu, const CheckVars& vars, UINT id) {
  for (const CheckVar& v : vars) {
    // An entry without a variable is passed over, and if nothing matches the caller gets false
    // with the menu unchanged.
    if (v.id != id || !v.variable) continue;
    *v.variable = *v.variable ? 0 : 1;
    Check(menu, id, *v.variable != 0);
    return true;
  }
  return false;
}

std::string AboutText(const std::string& productCaption) {
  // The longest caption accepted has 88 characters, which makes a text of 7 + 88 + 3 = 98. A
  // longer one yields an empty string.
  return productCaption.size() < 89 ? "&About " + productCaption + "..." : std::string();
}

void TrimForEdition(HMENU menu, const Context& c, const std::string& productCaption) {
  if (!menu) return;
  std::string about = AboutText(productCaption);
  ModifyMenuA(menu, 108, MF_BYCOMMAND | MF_STRING, 108, about.c_str());
  // The help popup is the last of the main menu; its position 7 is the other edition's group.
  HMENU help = GetSubMenu(menu, GetMenuItemCount(menu) - 1);
  auto remove = [menu](std::initializer_list<UINT> ids) {
    for (UINT id : ids) DeleteMenu(menu, id, MF_BYCOMMAND);
  };
  if (c.javaEdition && !c.cppEdition) {
    if (help) DeleteMenu(help, 7, MF_BYPOSITION);
    remove({604, 608, 606, 607, 603, 609});
  }
  if (c.cppEdition && !c.javaEdition) {
    // This and the deletion above exclude each other. Were both to run, the second would take
    // whatever entry had moved up to position 7.
    if (help) DeleteMenu(help, 7, MF_BYPOSITION);
    remove({611, 610, 612, 613});
  }
  if (c.javaEdition && c.limitedEdition) {
    for (UINT id : {611u, 610u, 612u}) Enable(menu, id, false);
    EnableByPosition(menu, 4, false);
  }
}

void TrimDebugger(HMENU menu, const Context& c) {
  if (!menu || c.cppEdition) return;
  for (UINT id : {205u, 224u, 217u, 209u, 212u, 215u, 239u, 219u, 861u}) DeleteMenu(menu, id, MF_BYCOMMAND);
  // Position 12 counts what is left after the deletions above, so moving this line could remove a
  // different entry.
  if (HMENU sub = GetSubMenu(menu, 2)) DeleteMenu(sub, 12, MF_BYPOSITION);
  for (UINT id : {310u, 313u, 314u}) DeleteMenu(menu, id, MF_BYCOMMAND);
  if (c.limitedEdition)
    for (UINT id : {207u, 206u, 218u, 208u}) DeleteMenu(menu, id, MF_BYCOMMAND);
  Enable(menu, 5300, false);
  if (c.limitedEdition)
    for (UINT id : {109u, 312u, 308u, 311u, 304u, 307u, 316u, 258u}) Enable(menu, id, false);
}

void UpdateViewMenu(int kind) {
  if (kind <= 0 || !WnClass::KindMenu(kind)) return;
  const ViewFlags& f = WnClass::Flags();
  // Leaves this kind selected as the enabler; UpdateAllViewMenus therefore saves the selection and
  // puts it back after its loop.
  WnClass::SelectMenuEnabler(kind);
  // Outside the editing loop everything is switched off, whatever the mode. In debug mode the
  // loaded program decides for all kinds, and only otherwise does the kind matter.
  if (!f.editingLoop) {
    WnClass::RunMenuEnabler(false);
    return;
  }
  if (f.debugMode) {
    // (The spy view's exception for the window target's states 2 and 3 waits for that state.)
    WnClass::RunMenuEnabler(f.programLoaded);
    return;
  }
  switch (kind) {
    case 2: case 3: case 5: case 6: case 7: case 9: case 12: case 16: case 17: case 19: case 24:
      WnClass::RunMenuEnabler(f.programLoaded);
      break;
    case 4: case 8: case 10: case 13: case 14: case 15: case 18:
      WnClass::RunMenuEnabler(false);
      break;
    default:  // the class and plug-in views keep their state
      break;
  }
}

void UpdateAllViewMenus() {
  const int selected = WnClass::SelectedEnablerKind();
  for (int kind = 1; kind < WnClass::kKinds; ++kind)
    if (WnClass::KindMenu(kind)) UpdateViewMenu(kind);
  WnClass::SelectMenuEnabler(selected);
  WnClass::InvalidateStrips();
}

// The first call returns true. Each call also stores the flags, so a change is reported once:
// asking again with the same flags gives false, and a second caller would miss what the first has
// seen.
bool ViewMenuStateChanged(const ViewFlags& f) {
  static bool known = false;
  static std::array<bool, 6> last{};
  const std::array<bool, 6> now{f.debugMode, f.programLoaded, f.running, f.editingLoop, f.projectOpen, f.javaProject};
  const bool changed = !known || now != last;
  known = true;
  last = now;
  return changed;
}

}  // namespace atrium::MenuState
