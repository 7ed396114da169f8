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
  // The project's own makefile is written beside it: it must not be the foreign one.
  char foreign[MAX_PATH], project[MAX_PATH];
  if (makefile && projectPath && GetFullPathNameA(makefile, sizeof foreign, foreign, nullptr) &&
      GetFullPathNameA(projectPath, sizeof project, project, nullptr)) {
    std::string mine = project;
    std::size_t dot = mine.find_last_of('.');
    if (dot != std::string::npos && mine.find('\\', dot) == std::string::npos) mine.resize(dot);
    mine += ".mak";
    if (_stricmp(mine.c_str(), foreign) == 0) {
      rimp::Message(2, makefile, 0, "The project's makefile would replace \"%s\". Choose another project name.", foreign);
      CANCELCURRENTPROJECT(1);
      roster::StatusText("MAK file import error.", 1);
      return 0;
    }
  }
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  CHDRIVEANDDIR(cwd);
  int result = reader(makefile, projectPath, mode == 1 ? 1 : 0);
  CHDRIVEANDDIR(cwd);
  if (result) {
    roster::StatusText("MAK file imported.", 1);
    REFRESHDISPLAY();
  } else {
    // Nothing of the half-built project is kept: closing writes none of its files.
    roster::ClearPendingUpdate(~0u);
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
