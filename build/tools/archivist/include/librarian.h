// The librarian's engine: one run of `archivist` over an argument vector, reporting through the
// given interface. The console program and the tool DLL are thin drivers over it.
#pragma once

#include "toolio.h"

namespace archivist {

// Runs the librarian; answers the run's result (0 done or /help, 1 after any failure).
int RunLibrarian(int argc, char** argv, omf::ToolIo& io);

}  // namespace archivist
