// Test support of the evaluator: a target held in memory behind the kernel's target interface
// (pages of bytes keyed by selector and offset, one thread in the thread table with its integer
// and x87 registers), and helpers that build and run hand-made code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbg/addr.h"
#include "dbg/win32dbg.h"
#include "exprmachine.h"
#include "sym/progtypes_standin.h"

namespace exprtest {

class MemTarget {
 public:
  // Installs the target procedures and one thread with the given registers; address kind 4.
  MemTarget();
  ~MemTarget();
  uint8_t Byte(uint16_t sel, uint32_t off) const;
  uint32_t Long(uint16_t sel, uint32_t off) const;
  void Put(uint16_t sel, uint32_t off, const std::vector<uint8_t>& bytes);
  void PutLong(uint16_t sel, uint32_t off, uint32_t v);
  RegSetRec& Regs();  // the thread's registers in the thread table
  FpuBlockRec& Fpu();
  size_t Writes() const { return writes_; }

 private:
  std::map<uint64_t, uint8_t> mem_;
  size_t writes_ = 0;
  friend struct MemTargetAccess;
};

// Parses "01 C8 01 64 2D" into bytes.
std::vector<uint8_t> Hex(const std::string& text);

struct RunResult {
  bool ok = false;
  std::string error;
  std::vector<uint16_t> items;  // deepest first
};
// Resets the machine and runs the code with an optional data area.
RunResult RunCode(const std::vector<uint8_t>& code, const std::vector<uint8_t>& data = {});
// The stack as text, deepest first: "002C" or "0001 0002".
std::string ItemsText(const RunResult& r);

// The code bytes of a compiled expression as text: "01 C8 01".
std::string CodeText(const CompiledExprRec* rec);
// Compiles `text` in a module of the language and address kind: its code bytes as text, or
// "error: " and the message.
std::string CompiledCode(const std::string& text, uint8_t addrKind = 4, uint8_t language = 0);

// Symbols of a hand-made program, in the module symbols and type records the searches read.
// A procedure of the module: its code at `start` for `length` bytes, its type a procedure (kind 2)
// returning `returnKind` by the calling convention `convention`; `callKind` 3 makes it one the
// scope does not enter. Answers its number.
uint16_t AddProc(uint16_t module, const std::string& name, dbg::TargetAddrRec start, uint32_t length,
                 uint8_t returnKind = 0, uint32_t convention = 0, uint8_t callKind = 0);
// A local of a procedure at its offset in the procedure's frame.
void AddLocal(uint16_t module, uint16_t proc, const std::string& name, const ExprTypeDesc& type,
              int32_t frameOffset);
// A global of the module at its address.
void AddGlobal(uint16_t module, const std::string& name, const ExprTypeDesc& type, dbg::TargetAddrRec addr);
// A record type of the program (37 structure, 38 union, 65 class) with its members; answers its
// type index.
uint32_t AddRecord(uint8_t kind, uint32_t size, const std::vector<ProgTypes::Member>& members = {});

}  // namespace exprtest
