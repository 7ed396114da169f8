// Small services of the project window that the project model calls: the main menu's target
// command and the directory of the environment services library.
#pragma once

#include <windows.h>

PF_BEGIN_C
// Enables (non-zero) or grays command 7425 of the environment's main menu; the previous state as
// EnableMenuItem reports it, -1 without a main menu.
PFAPI int EnableTargetMenuCommand(int enable);
// The directory of the loaded services library "concierge" with its trailing separator and 1;
// else ".\" and 0. `buffer` holds 260 bytes.
PFAPI int GetServicesDllDirectory(char* buffer);
PF_END_C
