// The object patcher's engine: one run of `mender` over an argument vector, printing through the
// given interface.
#pragma once

#include "toolio.h"

namespace mender {

// Runs the patcher; answers the exit status (0 when every input was processed, else 1).
int RunMender(int argc, char** argv, omf::ToolIo& io);

}  // namespace mender
