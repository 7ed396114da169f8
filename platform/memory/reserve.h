// What the reservations (virtual.cpp) and the file views (fileview.cpp) tell each other.
#pragma once

#include <cstdint>

namespace pf::memory {

// Whether [from, to) lies inside one reservation.
bool InsideReservation(uintptr_t from, uintptr_t to);
// Ends every file view that overlaps [from, to): the range is about to be decommitted or released.
void EndViewsIn(uintptr_t from, uintptr_t to);

}  // namespace pf::memory
