// The import-library maker's engine: one run of `stubsmith` over an argument vector, reporting
// through the given interface. The console program and the tool DLL are thin drivers over it.
#pragma once

#include "toolio.h"

namespace stubsmith {

// Runs the import-library maker; answers the run's result (0 done, /help or no source; 1 failed).
int RunImplib(int argc, char** argv, omf::ToolIo& io);

}  // namespace stubsmith
