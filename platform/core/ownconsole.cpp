// Whether this program has a console of its own: a console program has one from its start (its
// standard handles), a windowed program has none (it is linked with `pf_windowed`, see
// windowed.cpp); FreeConsole and AllocConsole change it. The process calls read it to decide
// whether a console program they start shares this console or gets a console window.
#include <atomic>

#include "pfi/consolehost.h"

namespace pf {
namespace {
std::atomic<bool> g_ownConsole{true};
}  // namespace

bool HasOwnConsole() { return g_ownConsole.load(); }
void SetOwnConsole(bool has) { g_ownConsole.store(has); }

}  // namespace pf
