// The statement-range scanner: decodes the x86 instructions of a code range of the debugged
// program one after another and reports every way control can leave it: a direct jump or call
// whose target lies outside the range (event 1, with the target), and every indirect jump,
// indirect call and return (event 2, with the instruction's own address). The stepping code
// plants its temporary breakpoints from these reports instead of single-stepping every
// instruction of a statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace InstrScan {

// One decoded instruction.
struct Decoded {
  uint16_t length = 0;       // 0: the bytes end inside the instruction
  uint8_t flow = 0;          // 0 none, 1 direct target, 2 indirect or return
  bool call = false;
  bool unconditional = false;  // control never falls through
  uint32_t target = 0;       // flow 1
};

// Decodes the instruction at `address` from the bytes there (32-bit code; prefixes in any order,
// the two- and three-byte opcode maps of the later processors included).
Decoded Decode(const uint8_t* bytes, size_t available, uint32_t address);

// event 1: a transfer to `offset` outside the range; event 2: an indirect transfer or a return at
// `offset`; `call` tells a call.
using Callback = std::function<void(int event, uint32_t offset, bool call)>;
void SetCallback(Callback callback);
// Empties the read window (at the start and when a program is loaded).
void Init();
// Scans [start, end] (end inclusive). Calls are not reported while the run mode is 8 (step over).
// True when the range holds an unconditional transfer, or is unreadable or empty (then nothing
// is reported); *after is the address after the last instruction decoded.
bool ScanRange(uint32_t start, uint32_t end, uint32_t* after);

}  // namespace InstrScan
