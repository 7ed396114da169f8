// The import entry points: the mode, the status texts, the working directory kept around the
// reader, the refresh after a success and the closing of a half-built project after a failure.
#include <string>

#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace importentry {

using Reader = int (*)(const char*, const char*, int);

int Load(const char* makefile, int mode, const char* projectPath, const char* status, Reader reader) {
  if (mode != 1 && mode != 2) return 0;
  roster::StatusText(status, 1);
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  CHDRIVEANDDIR(cwd);
  int result = reader(makefile, projectPath, mode == 1 ? 1 : 0);
  CHDRIVEANDDIR(cwd);
  if (result) {
    roster::StatusText("MAK file imported.", 1);
    REFRESHDISPLAY();
  } else {
    CLOSECURRENTPROJECT(1);
    roster::StatusText("MAK file import error.", 1);
  }
  return result;
}

}  // namespace importentry

int loadMSProject(const char* makefile, int mode, const char* projectPath) {
  return importentry::Load(makefile, mode, projectPath, "Importing MS MAK file...", parseMSMake);
}

int loadBCProject(const char* makefile, int mode, const char* projectPath) {
  return importentry::Load(makefile, mode, projectPath, "Importing BC MAK file...", parseBCMake);
}
