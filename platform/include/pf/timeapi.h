// Time: tick counts, system and local time, file-time conversions, performance counters.
#pragma once

#include "pf/types.h"
