// The main menu's command states: which commands are enabled for the open project, the edition
// and a running build, and the status text over the main window's caption. The menu is the state:
// every routine works on the menu the main window has at the moment of the call.
#include <windows.h>

#include <cstring>

#include "concierge.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "projectdoc.h"
#include "roster_paths.h"
#include "svc.h"

namespace svc {

// Enables and grays items of the main window's menu by command number. EnableCommand fetches the
// menu anew on each call and does nothing if the window has none, so no menu handle is kept
// between calls. The small setters each own a group of numbers, but the groups overlap, and the
// last call for a number wins; the order of calls in the larger routines is therefore part of the
// result. SetProjectCmds derives the states from the open project, ProjectCmdsOff grays them, and
// EnableIdleCommands switches them around a running build.
void EnableCommand(UINT id, bool on) {
  HMENU menu = GetMenu(S().mainWindow);
  if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void SingleFileCommands(bool on) {
  for (UINT id : {5160u, 5170u, 5180u, 5190u, 5125u}) EnableCommand(id, on);
  // Position 10 counts from zero on the menu bar, so this is the eleventh item; adding or removing
  // an item before it would move the effect to another one.
  HMENU menu = GetMenu(S().mainWindow);
  if (menu) EnableMenuItem(menu, 10, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void AddFileCommand(bool on) { EnableCommand(5125, on); }
void DllCommand(bool on) { EnableCommand(7430, on); }

void ProjectListCommands(bool on) {
  EnableCommand(5025, on);
  EnableCommand(5050, on);
  for (UINT id = 5550; id <= 5558; ++id) EnableCommand(id, on);
}

// Also sets 5125, which SingleFileCommands and AddFileCommand set too. A caller that wants 5125
// gray with a project open has to call those afterwards, as FinishOpeningProject does.
void ProjectCommands(bool open) {
  for (UINT id : {5100u, 5150u, 5125u, 7065u}) EnableCommand(id, open);
  AllowBuildCommands(open ? 1 : 0, open && !UsesExternalMake() ? 1 : 0);
  const bool dll = open && ISDLLPROJECT();
  const bool buildable = open && ProjectBuildable();
  // A buildable DLL that is not Java gets neither 6100 nor 6050, a buildable program gets both,
  // and a project that is neither buildable nor Java gets 6050 alone.
  EnableCommand(6100, open && (ProjectIsJava() || (!dll && buildable)));
  EnableCommand(6050, open && (!dll || !buildable));
}

void Command7425(bool on) { EnableCommand(7425, on); }

void SettingsCommands(bool on) {
  for (UINT id : {7065u, 7066u, 7000u, 7050u, 7051u, 7052u, 7053u, 7054u, 7055u, 7056u, 7057u, 7060u, 7100u, 7150u,
                  7250u, 7300u, 7350u, 7400u, 7430u, 7435u, 7440u})
    EnableCommand(id, on);
}

void VcsConfigCommand(bool on) { EnableCommand(7575, on); }
void Command7054() { EnableCommand(7054, !ISDOSPROJECT()); }
void Command101(bool on) { EnableCommand(101, on); }
void StopBuildCommand(bool on) { EnableCommand(5370, on); }

void ResourceCommands(bool script, bool java) {
  EnableCommand(7451, script || java);
  EnableCommand(7454, script || java);
  EnableCommand(7452, script);
  EnableCommand(7453, script);
}

bool ProjectHasResourceScript() {
  if (!S().projectIsOpen) return false;
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE()) {
    char* name = nullptr;
    std::memcpy(&name, node, sizeof name);  // the packed node starts with its name
    if (!name) continue;
    // The last dot decides, so "A.B.RC" counts as a script, while "C:\X.RC\FILE" does not, because
    // the text compared is then ".RC\FILE".
    const char* dot = std::strrchr(name, '.');
    if (dot && lstrcmpiA(dot, ".rc") == 0) return true;
  }
  return false;
}

// A value of 0 means a build is running: closing the window is blocked and 5370 is enabled, unless
// an external make does the work.
void EnableIdleCommands(int on) {
  HMENU system = GetSystemMenu(S().mainWindow, FALSE);
  if (system) {
    EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | (on ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
    EnableMenuItem(system, 106, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(system, 107, MF_BYCOMMAND | MF_ENABLED);
  }
  const bool external = UsesExternalMake();
  AllowBuildCommands(on, external ? 0 : 1);
  ProjectCommands(on != 0);
  Command101(on != 0);
  ProjectListCommands(on != 0);
  StopBuildCommand(on == 0 && !external);
}

// A level below 1 ignores the text and has the caption rebuilt. Level 3 is passed to the host as
// 2, other positive levels as 1, and a null text is painted as an empty one.
void ShowCaptionStatus(const char* text, int level) {
  atrium::sIDEServices* r = S().services;
  if (!r) return;
  if (level < 1) {
    if (r->pfnRebuildCaption) r->pfnRebuildCaption(0, 0, 0, 0, 0);
    return;
  }
  if (r->pfnPaintStatus) r->pfnPaintStatus(reinterpret_cast<intptr_t>(text ? text : ""), level == 3 ? 2 : 1, 0, 0, 0);
}

}  // namespace svc

using svc::S;

void AllowBuildCommands(int open, int ownMake) {
  const bool buildable = svc::ProjectBuildable();
  const bool x = open && ownMake && buildable;
  svc::EnableCommand(5350, x);
  svc::EnableCommand(5500, x);
  svc::EnableCommand(5300, x && svc::IsCppEdition() && !svc::ProjectIsJava());
  // With an external make, x is false and has just grayed 5350, so this line must come after it.
  // Open, buildable and not ownMake ends with 5350 enabled and 5500 and 5300 gray.
  if (open && !ownMake && buildable) svc::EnableCommand(5350, true);
}

void AllowVersioningCmds(int on) {
  for (UINT id : {7500u, 7525u, 7550u, 7580u}) svc::EnableCommand(id, on != 0);
}

// The flag is merely logged; the states come from projectIsOpen, so passing 1 with no project open
// does not enable the project's commands.
void SetProjectCmds(int flag) {
  svc::Received("SetProjectCmds %d", flag);
  const bool open = S().projectIsOpen != 0;
  svc::ProjectCommands(open);
  svc::ProjectListCommands(true);
  AllowBuildCommands(open, open && !svc::UsesExternalMake());
  svc::Command7425(open && !ISDOSPROJECT());
  svc::VcsConfigCommand(S().vcsLibraryFound != 0);
  AllowVersioningCmds(*getVCSConfigFileName() != 0);
  // This also sets 7430 and 7054, so the two narrower calls below must follow it. For an open
  // project that is no DLL, 7430 is enabled here and grayed again by DllCommand.
  svc::SettingsCommands(open);
  svc::DllCommand(open && ISDLLPROJECT());
  svc::Command7054();
  svc::ResourceCommands(svc::ProjectHasResourceScript(), open && svc::ProjectIsJava());
}

// Leaves 101, 5370 and the system menu as they are; those belong to EnableIdleCommands.
void ProjectCmdsOff(void) {
  svc::Received("ProjectCmdsOff");
  svc::ProjectCommands(false);
  svc::ProjectListCommands(false);
  svc::SingleFileCommands(false);
  svc::AddFileCommand(false);
  AllowBuildCommands(0, 0);
  svc::Command7425(false);
  svc::VcsConfigCommand(false);
  AllowVersioningCmds(0);
  svc::DllCommand(false);
  svc::SettingsCommands(false);
  svc::ResourceCommands(false, false);
}

void SetRCCmds(void) { svc::ResourceCommands(svc::ProjectHasResourceScript(), S().projectIsOpen && svc::ProjectIsJava()); }
