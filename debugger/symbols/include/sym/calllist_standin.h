// Stand-in for the call list of the symbol side until it is built: the entries of the current call
// chain (module, procedure, frame address), numbered from the first index up to 64; a list with no
// entries has the first index 65. Tests and the expression tool fill it.
#pragma once

#include <cstdint>

#include "dbg/addr.h"

namespace CallList {
uint16_t FirstIndex();
uint16_t GetModule(uint16_t index);
uint16_t GetProc(uint16_t index);
dbg::TargetAddrRec GetFrameAddr(uint16_t index);
// Adds an entry below the ones already there (the first index moves down by one).
void Push(uint16_t module, uint16_t proc, dbg::TargetAddrRec frame);
void Clear();
}  // namespace CallList
