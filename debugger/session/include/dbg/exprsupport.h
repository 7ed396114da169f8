// The session services the expression evaluator calls: the current selection of each view kind
// (CurSel), the reload of the frame registers after a register write and the register table
// (DbgCtx), the run control with which a function of the program is called (ExecHooks::Step, Go,
// InsertBreak, RemoveBreak: installable procedures, by default the debug layer's current thread;
// each call is recorded in order for the command tools), the run state byte and the
// window-switching mode (Session).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/addr.h"

namespace CurSel {
struct SelEntry {
  uint8_t kind = 0;     // kind of the selected entry (3: a thread's register set)
  uint16_t thread = 0;  // thread table index the entry names
  uint32_t value = 0;   // further data of the entry (a line, an address offset; the source view's
                        // call-chain entries, view kind 5 kind 1: the call-list entry)
  uint16_t module = 0;  // the call view's entries (view kind 4): the module of the entry's procedure;
                        // the source view's module entries (view kind 5 kind 2): the module
};
// The current entry of the view kind's selection; false when that kind has none.
bool GetCurrent(int viewKind, SelEntry* out);
// Sets or clears (kind 0 entry) the current entry of a view kind.
void SetCurrent(int viewKind, const SelEntry& entry);
void Reset();
}  // namespace CurSel

namespace DbgCtx {
// Rebuilds the debugger's copy of the frame registers after a register write through the
// procedure the session control installs (it builds the call list again from the registers); the
// count says how often since the last Reset.
void LoadFrameRegisters();
uint32_t LoadFrameRegistersCount();
void SetFrameReload(std::function<void()> reload);
// The register table the value stores record each register write in: slots 0 EAX, 1 EBX, 2 ECX,
// 3 EDX, 4 ESI, 5 EDI, 6 EBP, 7 ESP, 9 DS, 10 ES, 11 FS, 12 GS, each holding the whole merged
// register (16 bits for a segment register). GetRegister is false for a slot not written since
// the last Reset.
constexpr uint8_t kRegisterSlots = 13;
void SetRegister(uint8_t slot, uint32_t value);
bool GetRegister(uint8_t slot, uint32_t* value);
void Reset();
}  // namespace DbgCtx

namespace ExecHooks {
// The stop record of a step or run: kind first (1 step done, 2 stop at a breakpoint, 3 any other
// stop, 4 the program ended), then the debug layer's stop code.
struct StopInfo {
  uint8_t kind = 0;
  int32_t code = 0;
};
struct Procs {
  std::function<void(StopInfo*)> step;
  std::function<void(StopInfo*)> go;
  std::function<void(dbg::TargetAddrRec, uint8_t*)> insertBreak;
  std::function<void(dbg::TargetAddrRec, uint8_t)> removeBreak;
};
// The installed procedures; by default they run the debug layer's current thread (one step, or
// until the next stop) and rebuild the thread table, and plant breakpoints in target memory.
Procs& Installed();
void InstallDefaults();
void Step(StopInfo* out);
void Go(StopInfo* out);
void InsertBreak(dbg::TargetAddrRec a, uint8_t* saved);
void RemoveBreak(dbg::TargetAddrRec a, uint8_t saved);
// "step", "go", "break SEL:OFF", "unbreak SEL:OFF" in the order asked.
std::vector<std::string>& Calls();
}  // namespace ExecHooks

namespace Session {
// Run state byte of the session (16 while the evaluator runs a function of the program).
extern uint8_t RunState;
bool WindowSwitchOn();
void SetWindowSwitch(bool on);
void SuspendWindowSwitch();
void ResumeWindowSwitch();
}  // namespace Session
