// The symbol file of a small flat 32-bit program, declaration by declaration, for the evaluator's
// tests, its tool and its benchmark: type records (indexes from 0x1000 in the order made), modules
// named by their source file (whose extension gives the module's language), their procedures
// with the procedures' frame variables, their static data, the program's global data with the
// name hash, and typedef names. The file is an image header without code in front of the NB09
// data, as a linker leaves it; its one segment starts at 0, so a symbol's offset is its address.
// A 16-bit program's file (SixteenBit) holds the 16-bit forms of the records and no image header;
// its addresses are segment:offset, the segment numbers standing as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvwrite.h"

namespace CvWrite {

// The primitive type index the symbol reader reads as a type kind (0 for a kind CodeView has no
// primitive of), and the CodeView calling form the reader reads as a calling convention.
uint16_t KindTypeIndex(uint8_t kind);
uint8_t CallingForm(uint32_t convention);

class ProgramFile {
 public:
  // A type record of the given body (its leaf first); answers its index. Reserve takes an index
  // whose record Define gives later (records that name each other).
  uint16_t Type(const Bytes& body);
  uint16_t Reserve();
  void Define(uint16_t index, const Bytes& body);
  // Makes the file a 16-bit program's (before anything is declared).
  void SixteenBit() { sixteen_ = true; }
  bool IsSixteenBit() const { return sixteen_; }
  // A near pointer to the type (32-bit, or 16-bit in a 16-bit program), or a far one.
  uint16_t Pointer(uint16_t target, bool farPointer = false);
  // The same for a primitive type, by its pointer mode.
  uint16_t PrimitivePointer(uint16_t target, bool farPointer = false) const;
  // A procedure type without arguments: its return type and CodeView calling form.
  uint16_t Procedure(uint16_t returns, uint8_t callType = 0);
  struct Field {
    std::string name;
    uint16_t type = 0;
    uint32_t offset = 0;
  };
  // A structure (leaf 5), union (6) or class (4) with its data members, all public.
  uint16_t Record(uint16_t leaf, const std::string& name, uint32_t size, const std::vector<Field>& fields);
  // The same into two reserved indexes: its field list and the record.
  void DefineRecord(uint16_t fieldsIndex, uint16_t recordIndex, uint16_t leaf, const std::string& name, uint32_t size,
                    const std::vector<Field>& fields);

  // A module named by its source file; answers its number, from 1.
  uint16_t Module(const std::string& source);
  // Data of a module: static data lives in the module's own symbols only, global data also in the
  // program's global symbols (where the name hash finds it).
  void Static(uint16_t module, const std::string& name, uint16_t type, uint32_t addr, uint16_t segment = 1);
  void Global(uint16_t module, const std::string& name, uint16_t type, uint32_t addr, uint16_t segment = 1);
  // A procedure of a module, its code at start for length bytes. Procedures are numbered in the
  // module table from 0 in address order; the answer is that number when a module's procedures
  // are declared in address order.
  uint16_t Proc(uint16_t module, const std::string& name, uint32_t start, uint32_t length, uint16_t type = 0,
                uint16_t segment = 1);
  // The flags byte of a procedure's record (0, as written by default, for a plain near one; 4
  // a far return).
  void ProcFlags(uint16_t module, uint16_t proc, uint8_t flags);
  // A variable of a procedure at its offset from the frame's base.
  void Local(uint16_t module, uint16_t proc, const std::string& name, uint16_t type, int32_t frameOffset);
  // A typedef name of the program's global symbols.
  void TypeName(const std::string& name, uint16_t type);
  // The module's compile flags word (S_COMPILE): ambient data in bits 5-7, ambient code in bits
  // 8-10, 32-bit code in bit 11 (the memory model).
  void CompileFlags(uint16_t module, int32_t flags);  // -1: no S_COMPILE record

  std::string Bytes() const;
  // Writes the file (a Windows path), opens it as symbol file fileId and puts its modules into
  // the module table (emptied first); false when it cannot be written or read.
  bool Load(const std::string& path, uint16_t fileId = 1) const;

 private:
  struct Var {
    std::string name;
    uint16_t type;
    int32_t offset;
  };
  struct ProcDecl {
    std::string name;
    uint16_t segment;
    uint32_t start, length;
    uint16_t type;
    std::vector<Var> locals;
    uint8_t flags = 0;
  };
  struct Data {
    std::string name;
    uint16_t segment;
    uint16_t type;
    uint32_t addr;
    bool global;
  };
  struct ModuleDecl {
    std::string source;
    int32_t flags = -1;
    std::vector<ProcDecl> procs;
    std::vector<Data> data;
  };
  bool sixteen_ = false;
  std::vector<std::string> types_;
  std::vector<ModuleDecl> modules_;
  std::vector<std::pair<std::string, uint16_t>> typeNames_;
};

}  // namespace CvWrite
