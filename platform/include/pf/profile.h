// Profile (INI) files, WIN.INI, and the Windows and system directories.
#pragma once

#include "pf/types.h"
