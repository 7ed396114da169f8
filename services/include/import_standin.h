// Stand-in for the environment services' name checks used by the makefile import, until the
// services build them: whether a new project name may be used and making a name absolute.
// Built into `rosterimport`.
#pragma once

#include <windows.h>

PF_BEGIN_C
// True when name is a usable new project file name: it fits, holds only file-name characters
// and names no existing file.
PFAPI BOOL isAGoodNewPrjName(const char* name);
// The absolute form of name in buffer (size bytes); FALSE when it does not fit.
PFAPI BOOL MakeAbsolute(const char* name, char* buffer, int size);
PF_END_C
