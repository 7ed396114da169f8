// Stand-in for the symbol reader's module symbols until the type and local-symbol reading is built:
// a table of modules (with their file names), their global data and procedures and the locals of
// each procedure, each with an evaluator type descriptor. Tests and the expression tool fill it;
// the expression symbol search reads it through the queries below.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbg/addr.h"
#include "exprmachine.h"

namespace SymTable {
struct Local {
  std::string name;
  ExprTypeDesc type;
  int32_t frameOffset = 0;
};
struct Proc {
  std::string name;
  dbg::TargetAddrRec start;
  uint32_t length = 0;
  uint8_t kind = 0;  // calling form; 3 a procedure the scope does not enter
  ExprTypeDesc type;  // kind 2: targetKind is the return kind, index the calling convention
  std::vector<Local> locals;
};
struct Global {
  std::string name;
  ExprTypeDesc type;
  dbg::TargetAddrRec addr;
};
struct Module {
  std::string fileName;
  uint8_t language = 0;
  // memory model in the symbol reader's numbering (0 unknown, 2 small, 3 medium, 4 compact,
  // 5 large, 6 huge, 7 flat, 8 to 10 the 32-bit far forms)
  uint8_t memoryModel = 0;
  std::vector<Global> globals;
  std::vector<Proc> procs;
  std::vector<std::pair<std::string, ExprTypeDesc>> types;  // the module's type names
};

void Clear();
uint16_t AddModule(const std::string& fileName, uint8_t language = 0);  // answers its number, from 1
void AddGlobal(uint16_t module, const Global& g);
uint16_t AddProc(uint16_t module, const Proc& p);  // answers its number, from 1
void AddLocal(uint16_t module, uint16_t proc, const Local& l);
void SetMemoryModel(uint16_t module, uint8_t model);
void AddType(uint16_t module, const std::string& name, const ExprTypeDesc& type);
uint16_t LastModule();
const Module* GetModule(uint16_t module);
const Proc* GetProc(uint16_t module, uint16_t proc);
// The module and procedure whose code holds the address; procedure 2072 when none.
bool FindProc(dbg::TargetAddrRec a, uint16_t* module, uint16_t* proc);
}  // namespace SymTable
