// The session services of the expression evaluator (dbg/exprsupport.h).
#include "dbg/exprsupport.h"

#include <cstdio>
#include <map>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"

namespace CurSel {
namespace {
// Holds small pieces of session state and the replaceable calls that run the debugged program.
// Step, Go and the two break calls each write a line to the Calls log and then go through the
// Procs table, whose defaults lead to Win32Dbg and MemBreak. After a default step or go, the stop
// record is turned into a StopInfo and the thread list is brought up to date. Selections, register
// slots and the window switch are plain stores with their own accessors.
std::map<int, SelEntry>& EsSel() {
  static std::map<int, SelEntry> m;
  return m;
}
}  // namespace
bool GetCurrent(int viewKind, SelEntry* out) {
  auto it = EsSel().find(viewKind);
  // An entry of kind 0 counts as no selection, so storing one clears the view; *out is then left
  // untouched.
  if (it == EsSel().end() || it->second.kind == 0) return false;
  *out = it->second;
  return true;
}
void SetCurrent(int viewKind, const SelEntry& entry) { EsSel()[viewKind] = entry; }
void Reset() { EsSel().clear(); }
}  // namespace CurSel

namespace DbgCtx {
namespace {
uint32_t es_loads = 0;
std::function<void()> es_reload;
uint32_t es_regs[kRegisterSlots] = {};
uint16_t es_regSet = 0;  // bit n: slot n holds a written value
}  // namespace
void SetRegister(uint8_t slot, uint32_t value) {
  if (slot >= kRegisterSlots) return;
  es_regs[slot] = value;
  // Slot 3 sets bit 0x0008. The mask has 16 bits, so kRegisterSlots must not exceed 16.
  es_regSet |= uint16_t(1u << slot);
}
bool GetRegister(uint8_t slot, uint32_t* value) {
  if (slot >= kRegisterSlots || !(es_regSet & (1u << slot))) return false;
  *value = es_regs[slot];
  return true;
}
void LoadFrameRegisters() {
  ++es_loads;
  if (es_reload) es_reload();
}
void SetFrameReload(std::function<void()> reload) { es_reload = std::move(reload); }
uint32_t LoadFrameRegistersCount() { return es_loads; }
void Reset() {
  es_loads = 0;
  // Clearing the mask is enough to make old values in es_regs unreadable. The reload function
  // stays installed.
  es_regSet = 0;
}
}  // namespace DbgCtx

namespace ExecHooks {
namespace {
std::string EsAddrText(dbg::TargetAddrRec a) {
  char b[32];
  snprintf(b, sizeof b, "%04X:%08X", a.segment, a.offset);
  return b;
}
void EsFromStop(const StopRec& rec, StopInfo* out) {
  out->code = rec.stopCode;
  if (rec.stopCode == Win32Dbg::kBreakpoint)
    out->kind = 2;
  else if (rec.stopCode == Win32Dbg::kStep)
    out->kind = 1;
  else if (rec.stopCode == Win32Dbg::kExitProcess)
    out->kind = 4;
  else
    out->kind = 3;
  // After the process ends there are no threads to list, so the list is cleared; any other stop
  // rebuilds it.
  if (rec.stopCode == Win32Dbg::kExitProcess) {
    dbg::ProgramLoaded = false;
    Threads::Clear();
  } else {
    Threads::Rebuild();
  }
}
}  // namespace

Procs& Installed() {
  static Procs p;
  static bool init = false;
  if (!init) {
    // Must be set before the call: InstallDefaults calls Installed again, and with the flag still
    // false the two would recurse without end.
    init = true;
    InstallDefaults();
  }
  return p;
}
void InstallDefaults() {
  Procs& p = Installed();
  p.step = [](StopInfo* out) {
    StopRec rec;
    Win32Dbg::StepAndReport(&rec);
    EsFromStop(rec, out);
  };
  p.go = [](StopInfo* out) {
    StopRec rec;
    Win32Dbg::GoAndReport(&rec);
    EsFromStop(rec, out);
  };
  p.insertBreak = [](dbg::TargetAddrRec a, uint8_t* saved) { MemBreak::Insert(a, saved); };
  p.removeBreak = [](dbg::TargetAddrRec a, uint8_t saved) { MemBreak::Remove(a, saved); };
}
std::vector<std::string>& Calls() {
  static std::vector<std::string> v;
  return v;
}
void Step(StopInfo* out) {
  // Logged before the call, so the entry is there whatever the installed function does.
  Calls().push_back("step");
  Installed().step(out);
}
void Go(StopInfo* out) {
  Calls().push_back("go");
  Installed().go(out);
}
void InsertBreak(dbg::TargetAddrRec a, uint8_t* saved) {
  Calls().push_back("break " + EsAddrText(a));
  Installed().insertBreak(a, saved);
}
void RemoveBreak(dbg::TargetAddrRec a, uint8_t saved) {
  Calls().push_back("unbreak " + EsAddrText(a));
  Installed().removeBreak(a, saved);
}
}  // namespace ExecHooks

namespace Session {
uint8_t RunState = 0;
namespace {
bool es_switch = false;
}
bool WindowSwitchOn() { return es_switch; }
void SetWindowSwitch(bool on) { es_switch = on; }
void SuspendWindowSwitch() { es_switch = false; }
// No earlier value is kept: this turns the switch on even if it was off before
// SuspendWindowSwitch.
void ResumeWindowSwitch() { es_switch = true; }
}  // namespace Session
