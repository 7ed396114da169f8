// The x86 and x87 disassembler: one instruction at a target address as assembly text (Intel
// operand order, upper-case mnemonics padded to 6 columns, hexadecimal numbers without suffix),
// 16-bit code for 16:16 addresses and 32-bit code otherwise; code bytes come through a 128-byte
// read-ahead window over target memory. With ShowSymbols, jump and call targets, data addresses
// and frame offsets are named from the module table and the symbol file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/addr.h"

namespace Disasm {

// The disassembly option byte: bit 0 ShowSymbols, bit 1 MixedSource.
constexpr uint8_t kShowSymbols = 1;
constexpr uint8_t kMixedSource = 2;
uint8_t& Options();

// The state of one decode.
struct X86DecodeState {
  dbg::TargetAddrRec start, current;
  uint16_t length = 0;
  uint16_t opcode = 0, row = 0, lowBits = 0;
  uint8_t widthBit = 0;
  bool segPresent = false;
  uint16_t segOverride = 0;  // 0 ES, 1 CS, 2 SS, 3 DS, 4 FS, 5 GS
  uint16_t repeat = 0;
  uint16_t addrSize = 32, opSize = 32, defaultSize = 32;
  bool secondPage = false;
  bool showEffective = false;
  char extra[80] = {};
  // The working line.
  char line[80] = {};
  uint16_t lineLength = 0;
  // The ModRM and SIB fields of the last ModRM fetch.
  uint8_t mod = 0, reg = 0, rm = 0, scale = 0, index = 0, base = 0;
};

// Module initialisation: the window empty, the procedure cache cleared.
void Init();
// Decodes the instruction at s.start (a fresh state): the text in s.line, the length, the code
// bytes, s.current past the instruction.
void DecodeX86(X86DecodeState& s);
// The entry for other subsystems: the address column (address, a blank and the marker 0x81; at
// least 12 bytes), the instruction column, and, when asked for, the effective address and value
// of a memory operand ("[ADDR]=VALUE").
void InstructionAt(dbg::TargetAddrRec a, uint16_t* length, char* addrColumn, uint16_t addrHigh, char* insColumn,
                   uint16_t insHigh, bool showEffective, char* extra, uint16_t extraHigh);
// The bytes of the instruction last decoded (its length of them).
const uint8_t* CodeBytes();
// A listing starts or ends: the module whose symbols were last selected is forgotten; with
// MixedSource the source file of the listing is forgotten (at the start) or closed (at the end).
void BeginListing();
void EndListing();

// The listing's state: look for a procedure header or source line at the next address, a header
// line was just given, a source line was just given (its instruction comes next). The assembly
// view sets LookUp before each listing.
enum ListState : uint8_t { AfterHeader = 0, AfterSource = 1, LookUp = 2 };
void SetListState(ListState state);
// The next line of the listing at `a`: with MixedSource a procedure header ("name:") where a
// procedure starts and the source line whose code starts at `a` (length 0, the same address is
// asked again), else the instruction (its length and code bytes). Every address column ends with
// a blank and 0x81.
void ListLine(dbg::TargetAddrRec a, uint16_t* length, uint8_t* code, uint16_t codeSize, char* addrColumn,
              uint16_t addrHigh, char* insColumn, uint16_t insHigh);
// The header or source line at `a` into the two columns; false when there is none.
bool SourceLineAt(char* insColumn, uint16_t insHigh, char* addrColumn, uint16_t addrHigh, dbg::TargetAddrRec a);
// Line n (from 1) of a source file, or "Error: File open failed" / "Error: GetLine failed"; the
// text is cut to size - 2 characters when it does not fit.
std::string GetSourceLine(const std::string& name, uint16_t line, uint16_t size);

// The host's source files (the main program reads them through its editor's buffers): open
// answers a handle (null when the file cannot be opened) and may rewrite the name to the file
// it opened; getLine answers line `index` counted from 0 (null when missing); close ends it.
// Without a host the files are read from the disk.
struct SourceFiles {
  std::function<void*(std::string& name)> open;
  std::function<const char*(void* handle, int index)> getLine;
  std::function<void(void* handle)> close;
};
void SetSourceFiles(SourceFiles files);

}  // namespace Disasm
