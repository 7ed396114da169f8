// The register procedures of the target interface for each configuration, the register set and
// floating-point block of the last stop, the target description and the port procedures.
#include <cstring>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"

namespace TargetRegs {
namespace {

// Keeps the registers and floating-point state of the last stop and routes register access to the
// local thread table, the remote side or empty stubs. KeepStopRegisters fills the stop copies;
// getters read them directly or fall back on them when a thread has no entry, and the working
// setters update them along with the thread table and the target. Init must run after the target
// kind is known, because it chooses the routines once and places them in TargetOps.
RegSetRec tr_stop_regs;
FpuBlockRec tr_stop_fpu;
RegSetRec* tr_regs = &tr_stop_regs;
FpuBlockRec* tr_fpu = &tr_stop_fpu;

// Thread numbers start at 1, so 0 and numbers past the current count are treated as unknown.
bool TrHasThread(uint16_t t) {
  uint16_t count = 0;
  Threads::Count(&count);
  return t >= 1 && t <= count;
}

// The shifts fix the order as low byte first on any host: 0x12345678 is written as 78 56 34 12.
// The pointer is a reference and moves past what was written.
void TrPut32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
}
void TrPut16(uint8_t*& p, uint16_t v) {
  *p++ = uint8_t(v);
  *p++ = uint8_t(v >> 8);
}

void TrGetStop(uint16_t, RegSetRec* d) { *d = *tr_regs; }
void TrGetStopFpu(uint16_t, FpuBlockRec* d) { *d = *tr_fpu; }

}  // namespace

// The local target: the thread's own entry of the thread table, else the last stop's set.
void GetWin32(uint16_t t, RegSetRec* d) {
  RegSetRec* r = nullptr;
  if (TrHasThread(t) && Threads::GetThread(t, &r) && r)
    *d = *r;
  else
    *d = *tr_regs;
}
void GetWin32Fpu(uint16_t t, FpuBlockRec* d) {
  FpuBlockRec* f = nullptr;
  if (TrHasThread(t)) Threads::GetFpuBlock(t, &f);
  *d = f ? *f : *tr_fpu;
}

RegSetRec* CurrentRegs() { return tr_regs; }
FpuBlockRec* CurrentFpu() { return tr_fpu; }

void InitPointers() {
  tr_regs = &tr_stop_regs;
  tr_fpu = &tr_stop_fpu;
}

void KeepStopRegisters(const StopRec& stop) {
  *tr_regs = stop.regs;
  *tr_fpu = stop.fpu;
}

void GetTargetCaps(uint8_t out[7]) {
  Win32Dbg::InitTargetCaps();
  memcpy(out, Win32Dbg::TargetCaps(), 7);
}

uint8_t NoCoprocessor() { return 0; }

// The thread's entry, the stop copy and the program being debugged are all given the same set, so
// a later read agrees whichever source it uses.
void SetWin32(uint16_t t, const RegSetRec* regs) {
  if (TrHasThread(t)) Threads::SetRegisters(t, regs);
  *tr_regs = *regs;
  Win32Dbg::SetRegisters(regs);
}

void SetWin32Fpu(uint16_t t, const FpuBlockRec* fpu) {
  *tr_fpu = *fpu;
  // Without a known thread only the stop copy changes, since the write to the program needs the
  // handle from the thread's entry.
  if (!TrHasThread(t)) return;
  Threads::SetFpuBlock(t, fpu);
  RegSetRec* r = nullptr;
  Threads::GetThread(t, &r);
  if (r) Win32Dbg::SetFpuRegisters(r->handle, fpu);
}

// Written field by field so that struct padding never enters the message. The caller's buffer must
// have room for kRegSetBytes, as the writes do not check it.
void SerializeRegs(const RegSetRec& r, uint8_t out[kRegSetBytes]) {
  uint8_t* p = out;
  TrPut32(p, r.handle);
  TrPut32(p, r.threadKey);
  TrPut32(p, uint32_t(r.stopCode));
  TrPut32(p, r.nextThreadKey);
  memcpy(p, r.reserved, sizeof r.reserved);
  p += sizeof r.reserved;
  TrPut32(p, r.processId);
  for (uint32_t v : {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp, r.esp, r.eip, r.eflags}) TrPut32(p, v);
  for (const SegRegEntry* s : {&r.cs, &r.ds, &r.es, &r.fs, &r.gs, &r.ss}) {
    TrPut16(p, s->selector);
    memcpy(p, s->unused, sizeof s->unused);
    p += sizeof s->unused;
  }
}

void SerializeFpu(const FpuBlockRec& f, uint8_t out[kFpuBytes]) {
  uint8_t* p = out;
  TrPut16(p, f.control);
  TrPut16(p, f.status);
  TrPut16(p, f.tag);
  memcpy(p, f.reserved, sizeof f.reserved);
  p += sizeof f.reserved;
  memcpy(p, f.regs, sizeof f.regs);
}

void SetRemote(uint16_t t, const RegSetRec* regs) {
  uint8_t bytes[kRegSetBytes];
  SerializeRegs(*regs, bytes);
  // The request concerns registers, not memory, so its address argument is nil.
  dbg::TargetAddrRec nil;
  TargetArith::SetNil(nil);
  RemoteReq::Send(kRegSetBytes, 15, nil, 0, bytes, nullptr, false, 1);
  if (TrHasThread(t)) Threads::SetRegisters(t, regs);
  *tr_regs = *regs;
}

void SetRemoteFpu(uint16_t t, const FpuBlockRec* fpu) {
  uint8_t bytes[kFpuBytes];
  SerializeFpu(*fpu, bytes);
  dbg::TargetAddrRec nil;
  TargetArith::SetNil(nil);
  RemoteReq::Send(kFpuBytes, 13, nil, 0, bytes, nullptr, false, 1);
  if (TrHasThread(t)) Threads::SetFpuBlock(t, fpu);
  *tr_fpu = *fpu;
}

void Init() {
  using dbg::TargetOps;
  InitPointers();
  if (dbg::Win32Target && dbg::TargetEnvKind == 3) {
    TargetOps.getRegisters = GetWin32;
    TargetOps.getFpuRegisters = GetWin32Fpu;
    TargetOps.setRegisters = SetWin32;
    TargetOps.setFpuRegisters = SetWin32Fpu;
  } else if (dbg::Win32Target && dbg::TargetEnvKind == 2) {
    // Only the setters are replaced here; the getters keep what was installed before.
    TargetOps.setRegisters = SetRemote;
    TargetOps.setFpuRegisters = SetRemoteFpu;
  } else if (!dbg::Win32Target && dbg::RemoteKind == 2) {
    // These getters leave the caller's record untouched, so it needs contents of its own
    // beforehand.
    TargetOps.getRegisters = [](uint16_t, RegSetRec*) {};
    TargetOps.getFpuRegisters = [](uint16_t, FpuBlockRec*) {};
    TargetOps.setRegisters = [](uint16_t, const RegSetRec*) {};
    TargetOps.setFpuRegisters = [](uint16_t, const FpuBlockRec*) {};
  } else {
    TargetOps.getRegisters = TrGetStop;
    TargetOps.getFpuRegisters = TrGetStopFpu;
    TargetOps.setRegisters = SetRemote;
    TargetOps.setFpuRegisters = SetRemoteFpu;
  }
}

void InitPorts() {
  using dbg::TargetOps;
  // The ports are those of the simulated bank, and only while no Win32 program is loaded.
  TargetOps.readPortByte = [](uint16_t p, uint16_t* c) {
    // For other kinds the caller's word keeps its old value.
    if (dbg::TargetEnvKind == 1) *c = PortIO::InByte(p);
  };
  TargetOps.writePortByte = [](uint16_t p, const uint16_t* c) {
    // Only the low byte of the caller's word goes out: 0x1234 writes 0x34.
    if (dbg::TargetEnvKind == 1) PortIO::OutByte(p, uint8_t(*c));
  };
  TargetOps.readPortWord = [](uint16_t p, uint16_t* c) {
    if (dbg::TargetEnvKind == 1) *c = PortIO::InWord(p);
  };
  TargetOps.writePortWord = [](uint16_t p, const uint16_t* c) {
    if (dbg::TargetEnvKind == 1) PortIO::OutWord(p, *c);
  };
}

}  // namespace TargetRegs
