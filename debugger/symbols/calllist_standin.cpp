// The expression evaluator's by-value reading of the call list (sym/calllist_standin.h).
#include "sym/calllist_standin.h"

namespace CallList {
namespace {
// Lets the evaluator ask for a slot without knowing how deep the list is: the readers below check
// here first and answer 0 or an empty address outside it, so the fatal index check is not reached.
bool CsInList(uint16_t i) {
  uint16_t first = kEmpty;
  FirstIndex(&first);
  return i >= first && i >= 1 && i <= kEntries;
}
}  // namespace

uint16_t FirstIndex() {
  uint16_t first = kEmpty;
  FirstIndex(&first);
  return first;
}
uint16_t GetModule(uint16_t i) {
  uint32_t m = 0;
  if (CsInList(i)) GetModule(i, &m);
  return uint16_t(m & 0xFFFF);
}
uint16_t GetProc(uint16_t i) {
  uint16_t p = 0;
  if (CsInList(i)) GetProc(i, &p);
  return p;
}
dbg::TargetAddrRec GetFrameAddr(uint16_t i) {
  dbg::TargetAddrRec a{};
  if (CsInList(i)) GetFrameAddr(i, &a);
  return a;
}
// The entry gets an empty code address.
void Push(uint16_t module, uint16_t proc, dbg::TargetAddrRec frame) { PushEntry(module, proc, dbg::TargetAddrRec{}, frame); }
}  // namespace CallList
