// The commands of the register and memory views that change the stopped program: a new value for
// the selected register or for the memory element under the memory view's address (an expression
// the host compiles and evaluates), and the I/O ports of the simulated port bank. Each command is
// written to the command log; a value of the wrong kind is refused with "Types incompatible".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/addr.h"

namespace ModCmd {

// An evaluated expression: its type kind, its bytes (little-endian; reals in their own form by
// kind: 11 a 4-byte float, 12 an 8-byte double, 13 the 10-byte extended form) and, for addresses
// and pointers, the address.
struct Value {
  uint8_t kind = 0;
  uint8_t bytes[10] = {};
  dbg::TargetAddrRec pointer;
};

// What the host does for the commands: ask a prompt of the debugger's prompt table offering a
// text (false when cancelled), compile a text in the scope of the last stop (false after the
// compiler has reported its error; the type kind of the result), evaluate what was last compiled
// (false when it cannot be evaluated), and free it.
struct Host {
  std::function<bool(int prompt, const std::string& offered, std::string* answer)> ask;
  std::function<bool(const std::string& text, uint8_t* kind)> compile;
  std::function<bool(Value* out)> evaluate;
  std::function<void()> release;
};
void SetHost(Host host);

// A new target: the remembered texts are emptied and the port offered is 0x378 again. Does
// nothing while a Java program is debugged.
void Install();

// Register view: Modify (the selected register), and the port commands.
void ModifyRegister();
void OutByte();
void OutWord();
void InByte();
void InWord();
// Memory view: Modify (the element of the display format at the memory address).
void ModifyMemory();
// Memory view: a watchpoint on the element of the display format at the memory address (reads
// and writes), the one at that address cleared ("No breakpoint to clear" when there is none), all
// of them cleared.
void AddWatchRange();
void ClearWatch();
void ClearAllWatches();
// Data and inspector views: Modify! (the current line's variable takes the value, cut to its
// width or converted between the real forms; a record, array or set as a whole is refused with
// "Cannot modify structure").
void ModifyData();
// Data and inspector views: a watchpoint (reads and writes) on the current line's variable, its
// size and name ("This data cannot be watched" for a record member without an address of its own,
// a line range or a procedure; a note when it lies on the stack); the one at its address cleared
// ("No breakpoint to clear" when there is none); all of them cleared.
void WatchData();
void ClearDataWatch();
void ClearAllDataWatches();

// The remembered texts (what the next Modify offers) and the port offered next.
const std::string& RegisterText();
const std::string& MemoryText();
const std::string& DataText();
uint16_t Port();

}  // namespace ModCmd
