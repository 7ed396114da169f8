// Linked into a windowed program (cmake: pf_windowed_program): the program is of the windows kind,
// so it has no console of its own, and a console program it starts without handles gets a console
// window instead of sharing the standard handles the program itself was started with. It runs
// before the program's main, after the layer's own libraries have started.
#include "pfi/consolehost.h"

namespace {
__attribute__((constructor)) void AWindowedProgramHasNoConsole() { pf::SetOwnConsole(false); }
}  // namespace
