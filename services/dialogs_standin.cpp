// Stand-ins for the dialogs the services open that belong to other parts of the system, until
// those are built: the Project Settings dialog (the project settings services), the
// version-control dialogs (options, Get, Merge, Put, configuration, manager) and the Create
// Directory dialog (the target-directory checks). Each records its call in the services' trace
// and answers "cancelled" (0), so the commands built on them take their cancel paths.
#include <windows.h>

#include "svc.h"

namespace svc {

int ProjectSettingsDialog(HWND, int flag) {
  Trace("project settings dialog (flag %d): cancelled", flag);
  return 0;
}

int VersionControlDialog(const char* which, LPARAM lp) {
  Trace("version-control %s dialog (%ld): cancelled", which, static_cast<long>(lp));
  return 0;
}

int CreateDirectoryDialog(HWND) {
  Trace("create directory dialog: cancelled");
  return 0;
}

}  // namespace svc
