// Stand-in for the type records of the program's symbol information until the symbol reader reads
// them: structures, unions and classes with their size and data members, each member with its
// evaluator type descriptor and offset. Type indexes start at 0x1000; a descriptor of kind 1 with
// such an index names the record. Tests and the expression tool fill the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbg/addr.h"
#include "exprmachine.h"

namespace ProgTypes {
struct Member {
  std::string name;
  ExprTypeDesc type;  // kind 2 a method: targetKind its return kind, index its calling convention
  uint32_t offset = 0;
  dbg::TargetAddrRec start;  // methods: the code
};
struct Record {
  uint8_t kind = 37;  // 37 structure, 38 union, 65 class, 26 a set (of `size` bytes)
  uint32_t size = 0;
  std::vector<Member> members;
  ExprTypeDesc element;  // a set: the element type, its bounds the set's lowest and highest element
};

void Clear();
uint32_t Add(const Record& r);  // answers its type index
void AddMember(uint32_t index, const Member& m);
const Record* Get(uint32_t index);
// The descriptor naming a record, and a pointer to it (kind 36, near unless farPointer is set).
ExprTypeDesc TypeOf(uint32_t index);
ExprTypeDesc PointerTo(uint32_t index, bool farPointer = false);
}  // namespace ProgTypes
