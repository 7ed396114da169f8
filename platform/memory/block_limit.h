// The largest single block the memory functions hand out: a 32-bit process can never hold a block of
// 2 GiB or more, so global, local and heap allocations all refuse anything larger.
#pragma once

#include <stddef.h>

namespace pf::mem {

inline constexpr size_t kMaxBlock = 0x7FFFFFFF;

}  // namespace pf::mem
