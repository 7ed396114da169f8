// How many handles were closed so far in this process: a caller that looked a handle up may use
// what it found again while this count stays the same, since no handle can have changed meaning.
#pragma once

#include <cstdint>

#include "pf/export.h"

namespace pf {

PFAPI uint64_t HandleCloses();

}  // namespace pf
