// The debugger's watchpoints as the watch view reads and changes them, with the pieces of the
// debugger kernel the view calls beside them: the kernel's log messages, display requests, the
// address dialog and the memory view's address. The program's are the debug session's list, the
// kernel's log and the memory view (views/storelink.cpp: the address dialog is the address
// prompt, the range the four bytes at the address). The view tests link an answering table of
// their own (tests/watchpoints_fake.cpp), whose list holds what Set and tests put there; ATRIUM_STANDIN "watchpoints.set=<result>" makes Set
// answer a result (0x1C, 0x1D, ...) and set nothing, "addrdlg.answer=<start>,<size>" confirms the
// address dialog (unset: cancelled), "dbgkernel.targetkind=<k>" and "dbgkernel.state=<code>" give
// the kernel's target kind (default 3) and state code (default 0).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace atrium {

// A tagged target address: tag 3 segmented (16-bit offset), 4 flat.
struct TaggedAddr {
  uint8_t tag = 4;
  uint32_t offset = 0;
  uint16_t segment = 0;
};

struct WatchpointRec {
  std::string text;  // the display text
  bool marker = false;  // set when the watched bytes changed
  bool isExpression = false;
  std::string expression;
  TaggedAddr start;
  uint32_t size = 0;
  std::vector<uint8_t> saved;  // a software watchpoint's copy of the watched bytes (empty: none)
};

namespace Watchpoints {
int Count();
// The n-th watchpoint, counting from 1; null when there is none.
const WatchpointRec* Nth(int n);
// Sets a watchpoint on `size` bytes from `start`. Result 0 done, 0x1C too few free debug
// registers, 0x1D a range larger than the hardware can watch.
void Set(TaggedAddr start, uint32_t size, int access, int options, const std::string& expression, int* result);
void RemoveRange(uint8_t tag, uint32_t offset, uint16_t segment, int* result);
// Removes nothing: the debugger keeps expression watchpoints until all are cleared.
void RemoveExpr(const std::string& expression, int* result);
void ClearAll();
// 1 assembly, 2 statement, 3 procedure.
void SetGranularity(int g);
int Granularity();
// A watchpoint put into the list as the debugger would make it.
void Add(const WatchpointRec& rec);
}  // namespace Watchpoints

namespace DbgKernel {
// Message n of the debugger's message file written to the log (with a number).
void WriteMsg(int n);
void WriteMsgNum(int n, int value);
// What was written, oldest first ("message 75 2"); ClearLog empties it.
const std::vector<std::string>& LogLines();
void ClearLog();
// The target kind (2: no program that reads or writes) and the state code of the session.
int TargetKind();
int StateCode();
// A display request of a kind with a reason, and those posted so far (kind, reason).
void RequestUpdate(int kind, int reason);
const std::vector<std::pair<int, int>>& Requests();
}  // namespace DbgKernel

namespace AddressDialog {
// Asks for an address range (start values: the text, the two access options); true when confirmed.
bool Ask(const std::string& offered, int access, int options, TaggedAddr* start, uint32_t* size);
}  // namespace AddressDialog

namespace MemoryViewAddr {
// The memory view's address and its compiled expression (freed when the address is set from
// outside the view).
void Set(TaggedAddr a);
TaggedAddr Get();
void FreeExpr();
bool HasExpr();
}  // namespace MemoryViewAddr

}  // namespace atrium
