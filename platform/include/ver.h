// Version information for resource scripts that include <ver.h>: the constants of <winver.h>.
#pragma once

#include <winver.h>
