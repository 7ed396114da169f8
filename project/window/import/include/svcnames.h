// The environment services' name checks as the makefile import reaches them: whether a new
// project name may be used and making a name absolute. When the services are loaded in the
// process their own isAGoodNewPrjName and MakeAbsolute answer (reached by name, as the project
// manager reaches the services); without them (the import driver and its tests) the import's own
// checks answer. Built into `rosterimport`.
#pragma once

#include <windows.h>

namespace importsvc {
// True when name is a usable new project file name. Services: isAGoodNewPrjName without a
// makefile and without asking. Without the services: it fits, holds only file-name characters and names no
// existing file.
PFAPI bool GoodNewProjectName(const char* name);
// The absolute form of name in buffer (size bytes); false when it does not fit.
PFAPI bool MakeAbsolutePath(const char* name, char* buffer, int size);
}  // namespace importsvc
