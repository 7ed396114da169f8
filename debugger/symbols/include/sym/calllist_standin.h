// The call list as the expression evaluator reads it (by value, indexes outside the list answer
// empty), over the symbol side's call list (sym/calllist.h). Push adds an entry below the ones
// already there (the first index moves down by one), for lists made by hand.
#pragma once

#include <cstdint>

#include "dbg/addr.h"
#include "sym/calllist.h"

namespace CallList {
uint16_t FirstIndex();
uint16_t GetModule(uint16_t index);
uint16_t GetProc(uint16_t index);
dbg::TargetAddrRec GetFrameAddr(uint16_t index);
void Push(uint16_t module, uint16_t proc, dbg::TargetAddrRec frame);
}  // namespace CallList
