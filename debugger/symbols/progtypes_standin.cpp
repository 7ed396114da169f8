// Stand-in for the program's type records (progtypes_standin.h).
#include "sym/progtypes_standin.h"

namespace ProgTypes {
namespace {
// Keeps type records in one shared list and hands out indexes that count up from 0x1000, so the
// third record added gets 0x1002. Clear restarts the count, after which an old index may name a
// new record.
std::vector<Record>& PtRecords() {
  static std::vector<Record> v;
  return v;
}
constexpr uint32_t kPtFirst = 0x1000;
}  // namespace

void Clear() { PtRecords().clear(); }
uint32_t Add(const Record& r) {
  PtRecords().push_back(r);
  return kPtFirst + uint32_t(PtRecords().size() - 1);
}
void AddMember(uint32_t index, const Member& m) {
  if (index >= kPtFirst && index - kPtFirst < PtRecords().size()) PtRecords()[index - kPtFirst].members.push_back(m);
}
// The pointer goes stale at Clear, or when a later Add makes the vector reallocate.
const Record* Get(uint32_t index) {
  if (index < kPtFirst || index - kPtFirst >= PtRecords().size()) return nullptr;
  return &PtRecords()[index - kPtFirst];
}
ExprTypeDesc TypeOf(uint32_t index) {
  ExprTypeDesc t;
  t.kind = 1;
  t.index = index;
  return t;
}
ExprTypeDesc PointerTo(uint32_t index, bool farPointer) {
  ExprTypeDesc t;
  t.kind = 36;
  t.index = index;
  t.pointerMode = farPointer ? 1 : 0;
  return t;
}
}  // namespace ProgTypes
