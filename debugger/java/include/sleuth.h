// The Java debug engine `sleuth`: what the main program calls (by name) at start-up.
#pragma once

#include <windows.h>

PF_BEGIN_C
PFAPI int VEInitDebug(int interfaceVersion);
PFAPI void VEPreloadDebuggeeVM(int flag);
PF_END_C
