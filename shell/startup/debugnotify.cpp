// The start and the end of a debug session as the environment's partners hear of them: the editor
// and the project window are told, the main menu and the caption follow the mode.
#include <windows.h>

#include "concierge.h"
#include "liaison.h"
#include "roster.h"
#include "shell.h"
#include "sym/symread.h"

namespace atrium::ViewWin {

void NotifyDebugStart(bool java) {
  g.debugMode = 1;
  // A Java program's start is its own code: the editor's data tips ask the main window then.
  EditDebugNotification(java ? 4 : 1);
  DEBUGNOTIFICATION(1);
  SetProjectCmds(0);
  HostLink::RebuildCaptionNow(true);
}

void NotifyDebugEnd() {
  g.debugMode = 0;
  EditDebugNotification(2);
  DEBUGNOTIFICATION(2);
  // The next lookup of the module loads its symbols afresh.
  SymRead::ForgetModule();
  HostLink::RebuildCaptionNow(true);
  SetProjectCmds(1);
}

}  // namespace atrium::ViewWin
