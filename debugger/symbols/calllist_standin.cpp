// Stand-in call list (sym/calllist_standin.h): entries 1..64, the newest at the first index.
#include "sym/calllist_standin.h"

namespace CallList {
namespace {
struct ClEntry {
  uint16_t module = 0, proc = 0;
  dbg::TargetAddrRec frame;
};
ClEntry cl_entries[65];
uint16_t cl_first = 65;
}  // namespace

uint16_t FirstIndex() { return cl_first; }
uint16_t GetModule(uint16_t i) { return i >= 1 && i <= 64 ? cl_entries[i].module : 0; }
uint16_t GetProc(uint16_t i) { return i >= 1 && i <= 64 ? cl_entries[i].proc : 0; }
dbg::TargetAddrRec GetFrameAddr(uint16_t i) { return i >= 1 && i <= 64 ? cl_entries[i].frame : dbg::TargetAddrRec{}; }
void Push(uint16_t module, uint16_t proc, dbg::TargetAddrRec frame) {
  if (cl_first <= 1) return;
  --cl_first;
  cl_entries[cl_first] = {module, proc, frame};
}
void Clear() { cl_first = 65; }
}  // namespace CallList
