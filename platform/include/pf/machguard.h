// A guard against machine exceptions (access violations, division by zero, illegal instructions,
// ...) around one call: the fault ends the call early and comes back as the exception code the
// system would have raised, with the code segment and the address of the faulting instruction.
// Meant for the top of a long piece of work (a build) only: nothing below the guarded call is
// unwound, so state the faulting code held stays as it was.
#pragma once

#include <cstdint>

#include "pf/export.h"

namespace pf::machguard {

struct Fault {
  uint32_t code = 0;     // 0xC0000005 and so on
  uint16_t segment = 0;  // code segment selector at the fault
  uint64_t address = 0;  // address of the faulting instruction
};

// Calls fn(arg). Answers true when it returned, false after a machine exception, with `fault` set.
// Guards nest on one thread; the innermost one catches.
PFAPI bool Run(void (*fn)(void*), void* arg, Fault* fault);

}  // namespace pf::machguard
