#include "kit_fixture.h"
namespace w32dbg {
std::unique_ptr<Kit> MakeEmulatorKit() { return nullptr; }
}
