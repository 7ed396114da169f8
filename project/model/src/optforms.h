// Conversions of option forms shared by the option file readers of every version.
#pragma once

#include <cstdint>

#include "roster_options.h"

namespace optfile {

// The older debug form of a 32-bit value into the debug block.
tagDEBUG_OPT FromOldDebug(uint32_t d);

}  // namespace optfile
