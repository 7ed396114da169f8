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
#include "cvprogram.h"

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

// Symbols of a hand-made program, written as the symbol file of a flat 32-bit program and read
// through the symbol reader and the module table, as a program's symbols are. Declarations
// collect in the current program; the scope (Scope) and LoadProgram write it into the test's
// tree and read it when it changed. Types are CodeView type indexes.
CvWrite::ProgramFile& Program();
// Forgets the declarations, closes the symbol file and empties the module table.
void ClearProgram();
// Writes and reads the declarations (symbol file 1); false when they cannot be read. The file is
// C:\exprtest.sym of the test's own tree unless SetProgramPath names another.
bool LoadProgram();
void SetProgramPath(const std::string& path);
// Loads the declarations when they changed, then makes the address the evaluator's scope;
// Ready loads them when they changed and keeps the last scope.
void Scope(dbg::TargetAddrRec a);
void Ready();
// A module named by its source file (its extension gives the language); answers its number.
uint16_t AddModule(const std::string& source);
// The primitive type index of a type kind (its CodeView form); a near (32-bit, or 16-bit in a
// 16-bit program) or far pointer to a type. Segmented addresses below give their segment number;
// declare Program().SixteenBit() first for a 16-bit program's symbols.
uint16_t KindType(uint8_t kind);
uint16_t PointerType(uint16_t target, bool farPointer = false);
// A procedure of the module: its code at `start` for `length` bytes, its type a procedure
// returning `returnKind` (0: no type) by the calling convention `convention`. Answers its number
// in the module table (from 0 in address order: declare a module's procedures in that order).
uint16_t AddProc(uint16_t module, const std::string& name, dbg::TargetAddrRec start, uint32_t length,
                 uint8_t returnKind = 0, uint32_t convention = 0);
// A local of a procedure at its offset in the procedure's frame.
void AddLocal(uint16_t module, uint16_t proc, const std::string& name, uint16_t type, int32_t frameOffset);
// Data of the module at its address: in the module's own symbols (static), or also among the
// program's global symbols.
void AddGlobal(uint16_t module, const std::string& name, uint16_t type, dbg::TargetAddrRec addr);
void AddProgramGlobal(uint16_t module, const std::string& name, uint16_t type, dbg::TargetAddrRec addr);
// A typedef name of the program.
void AddTypeName(const std::string& name, uint16_t type);
// A record type of the program (37 structure, 38 union, 65 class) with its data members; answers
// its type index.
struct Member {
  std::string name;
  uint16_t type = 0;
  uint32_t offset = 0;
};
uint16_t AddRecord(uint8_t kind, uint32_t size, const std::vector<Member>& members = {}, const std::string& name = "");
// A class of the program with its data members and methods: each method returns `returnKind` by
// the calling convention `convention`; one with code (start not zero) has its procedure
// "NAME::METHOD" in the module. Answers the class's type index.
struct Method {
  std::string name;
  uint8_t returnKind = 0;
  uint32_t convention = 0;
  dbg::TargetAddrRec start;
};
uint16_t AddClass(uint16_t module, const std::string& name, uint32_t size, const std::vector<Member>& members,
                  const std::vector<Method>& methods);

}  // namespace exprtest
