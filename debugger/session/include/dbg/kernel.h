// The kernel's target interface: one replaceable procedure per operation (TargetOps), the thin
// wrappers every caller uses, the text output built on the single character-output procedure, the
// execution hooks and the memory-based breakpoint procedures; and the session variables read by
// the debugging loop before any program is loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dbg/addr.h"
#include "dbg/win32dbg.h"

namespace dbg {

struct BreakListEntry {
  TargetAddrRec addr;
  uint8_t saved = 0;
};

// Access-check codes.
enum : uint8_t { kAccessOk = 0, kAccessNil = 1, kAccessPastReal = 3, kAccessNone = 4 };
// End-of-line code of the character output.
constexpr uint32_t kEndOfLine = 30;

struct TargetOpsTable {
  std::function<void(uint32_t ch)> putChar;
  std::function<uint8_t(TargetAddrRec a, uint32_t n)> checkCodeAccess;
  std::function<uint8_t(TargetAddrRec a, uint32_t n)> checkDataAccess;
  std::function<void(TargetAddrRec a, void* dest, uint32_t size)> readMem;
  std::function<void(uint16_t thread, RegSetRec* dest)> getRegisters;
  std::function<void(uint16_t thread, FpuBlockRec* dest)> getFpuRegisters;
  std::function<void(const void* src, TargetAddrRec a, uint32_t size)> writeMem;
  std::function<void(uint16_t thread, const RegSetRec* src)> setRegisters;
  std::function<void(uint16_t thread, const FpuBlockRec* src)> setFpuRegisters;
  std::function<void(uint16_t port, uint16_t* dest)> readPortByte;
  std::function<void(uint16_t port, const uint16_t* src)> writePortByte;
  std::function<void(uint16_t port, uint16_t* dest)> readPortWord;
  std::function<void(uint16_t port, const uint16_t* src)> writePortWord;
  std::function<void(bool* loaded)> loadSymbolsOnly;
  std::function<void(bool* loaded)> loadProgram;
  std::function<void()> endProgram;
  std::function<void()> resetSession;
  std::function<void(TargetAddrRec base, uint32_t ref, uint32_t n, TargetAddrRec* out)> resolveAddr;
  std::function<void(TargetAddrRec a, uint32_t* out)> toLinear;
};
extern TargetOpsTable TargetOps;

struct ExecHooksTable {
  std::function<uint8_t(const char* name, uint16_t length, const char* commandLine)> startProgram;
  std::function<void()> killProgram;
  std::function<bool(void* runMode)> runStep;
  std::function<bool(void* runMode)> step;
  std::function<void(int status)> handleStatus;
  std::function<void(TargetAddrRec a, uint8_t* saved)> insertBreak;
  std::function<void(TargetAddrRec a, uint8_t saved)> removeBreak;
  std::function<void(uint16_t count, uint16_t high, BreakListEntry* list)> insertBreakList;
  std::function<void(uint16_t count, uint16_t high, BreakListEntry* list)> removeBreakList;
};
extern ExecHooksTable ExecHooks;

// Session variables.
extern bool ProgramLoaded;
extern int RunStatus;
extern int RunMode;
extern uint8_t WatchGranularity;
extern bool JavaSession;
extern bool Win32Target;
extern bool TargetLayerOn;
extern int AnimateDelay;
// Watch mode of the debugger options: 2 = hardware watchpoints.
extern uint8_t WatchMode;

}  // namespace dbg

namespace Kernel {
using dbg::TargetAddrRec;

void Init();  // installs the default procedures (output to stdout, no target)
void WriteChar(uint32_t ch);
void WriteString(int high, const char* text);
void WritePadded(int high, const char* text, int width);
void WriteLn();
void WriteFixedMsg(int n);
void WriteMsg(int n);
void WriteMsgNum(int n, uint16_t value);
void WriteMsgAddr(int n, TargetAddrRec a);
void WriteMsgStr(int n, int high, const char* text);

uint8_t CheckCodeAccess(TargetAddrRec a, uint32_t n);
uint8_t CheckDataAccess(TargetAddrRec a, uint32_t n);
void ReadByte(TargetAddrRec a, uint16_t* out);
void ReadWord(TargetAddrRec a, void* dest);
void ReadLong(TargetAddrRec a, void* dest);
void ReadFarPtr(TargetAddrRec a, void* dest);
void ReadQuad(TargetAddrRec a, void* dest);
void ReadTenBytes(TargetAddrRec a, void* dest);
void ReadAddrWord(TargetAddrRec a, void* dest);
void ReadBytes(TargetAddrRec a, void* dest, uint32_t n);
void ReadAddr(TargetAddrRec a, TargetAddrRec* out);
void WriteByte(TargetAddrRec a, const uint16_t* src);
void WriteWord(TargetAddrRec a, const void* src);
void WriteLong(TargetAddrRec a, const void* src);
void WriteFarPtr(TargetAddrRec a, const void* src);
void WriteQuad(TargetAddrRec a, const void* src);
void WriteTenBytes(TargetAddrRec a, const void* src);
void WriteAddr(TargetAddrRec a, TargetAddrRec value);
void GetRegisters(uint16_t thread, RegSetRec* dest);
void GetFpuRegisters(uint16_t thread, FpuBlockRec* dest);
void SetRegisters(uint16_t thread, const RegSetRec* src);
void SetFpuRegisters(uint16_t thread, const FpuBlockRec* src);
void ReadPortByte(uint16_t port, uint16_t* cell);
void WritePortByte(uint16_t port, const uint16_t* cell);
void ReadPortWord(uint16_t port, uint16_t* cell);
void WritePortWord(uint16_t port, const uint16_t* cell);
void LoadSymbolsOnly(bool* loaded);
void LoadProgram(bool* loaded);
void EndProgram();
void ResetSession();
void ResolveAddr(TargetAddrRec base, uint32_t ref, uint32_t n, TargetAddrRec* out);
void ToLinear(TargetAddrRec a, uint32_t* out);
void NewZeroCell(uint32_t** out);
}  // namespace Kernel

namespace MemBreak {
void Insert(dbg::TargetAddrRec a, uint8_t* saved);
void Remove(dbg::TargetAddrRec a, uint8_t saved);
// A remote target's: one request (command 19) carrying the breakpoint byte.
void RemoteInsert(dbg::TargetAddrRec a, uint8_t* saved);
void InsertList(uint16_t count, uint16_t high, dbg::BreakListEntry* list);
void RemoveList(uint16_t count, uint16_t high, dbg::BreakListEntry* list);
}  // namespace MemBreak

// The target procedures of a Win32 program on this machine: memory through the debug layer's
// current process (an access check probes the first and the last byte), registers of the threads
// of the thread table, and the simulated I/O port bank.
namespace dbg {
// The remote agent's kind (3: no program loaded yet, 2: none that reads or writes) and the remote
// read setting of the remote Win32 configuration.
extern uint8_t RemoteKind;
extern bool RemoteReadOn;
}  // namespace dbg

// The memory procedures of each target configuration and the access-check cache: 256 ranges
// found accessible, entry 0 the most recently used. Checks answer 0 accessible, 1 nil address,
// 3 past a real-mode segment, 4 not accessible.
namespace TargetMem {
constexpr uint16_t kCacheEntries = 256;
struct CacheEntry {
  uint8_t valid = 0;
  uint32_t key = 0;  // address or linear address
  uint16_t size = 0;
};
// Installs the procedures for dbg::TargetEnvKind and dbg::RemoteKind, empties the cache and
// enables it for remote agents behind the target layer.
void Init();
void InstallWin32();
uint8_t CheckWin32(dbg::TargetAddrRec a, uint32_t size);
uint8_t CheckCached(dbg::TargetAddrRec a, uint32_t size);
uint8_t CheckRemote(dbg::TargetAddrRec a, uint32_t size);
uint8_t CheckLocal(dbg::TargetAddrRec a, uint32_t size);
uint8_t CheckRealCode(dbg::TargetAddrRec a, uint32_t size);
uint8_t CheckRealData(dbg::TargetAddrRec a, uint32_t size);
uint32_t ResolveFlat(dbg::TargetAddrRec base, uint32_t n, dbg::TargetAddrRec* out);
void ResolveReal(dbg::TargetAddrRec base, uint32_t n, dbg::TargetAddrRec* out);
void CacheClear();
void CacheEnable(bool on);
bool CacheEnabled();
bool CacheFindExact(uint32_t key, uint16_t size, uint16_t* index);
bool CacheFindRange(uint32_t address, uint16_t size, uint16_t* index);
void CacheInsert(uint32_t key, uint16_t size, uint16_t index);
const CacheEntry& CacheAt(uint16_t index);
}  // namespace TargetMem

// The register procedures of each target configuration, with the register set and FPU block of
// the last stop; the target description; the port procedures of the memory view.
namespace TargetRegs {
constexpr uint16_t kRegSetBytes = 152;  // a register set as the remote agent takes it
constexpr uint16_t kFpuBytes = 96;
void Init();
void InitPorts();
void InitPointers();
// Copies the register set and FPU block out of a stop (after each run or step).
void KeepStopRegisters(const StopRec& stop);
RegSetRec* CurrentRegs();
FpuBlockRec* CurrentFpu();
void GetTargetCaps(uint8_t out[7]);
uint8_t NoCoprocessor();
// The local target's: the thread table's entry of the thread (the last stop's set for a thread
// not in the table).
void GetWin32(uint16_t thread, RegSetRec* regs);
void GetWin32Fpu(uint16_t thread, FpuBlockRec* fpu);
void SetWin32(uint16_t thread, const RegSetRec* regs);
void SetWin32Fpu(uint16_t thread, const FpuBlockRec* fpu);
void SetRemote(uint16_t thread, const RegSetRec* regs);
void SetRemoteFpu(uint16_t thread, const FpuBlockRec* fpu);
// The 32-bit layouts, little-endian, field by field.
void SerializeRegs(const RegSetRec& r, uint8_t out[kRegSetBytes]);
void SerializeFpu(const FpuBlockRec& f, uint8_t out[kFpuBytes]);
}  // namespace TargetRegs

// The simulated I/O ports: a bank of 65536 bytes that reads 0xFF until written. The debugger never
// executes a host IN or OUT instruction.
namespace PortIO {
uint8_t InByte(uint16_t port);
uint16_t InWord(uint16_t port);
void OutByte(uint16_t port, uint8_t value);
void OutWord(uint16_t port, uint16_t value);
void Reset();
}  // namespace PortIO

// Requests to a remote agent, cut into pieces of at most 2028 bytes (a multiple of the element
// size). The transport is not part of this system: Transmit sends nothing, and every piece it is
// given is kept in a record that tests read.
namespace RemoteReq {
struct Piece {
  uint16_t sendBytes;
  uint8_t command;
  dbg::TargetAddrRec addr;
  uint16_t replyBytes;
  const void* data;
  void* reply;
  bool replyExpected;
};
void Send(uint16_t sendLength, uint8_t command, dbg::TargetAddrRec addr, uint16_t replyLength, const void* data,
          void* reply, bool replyExpected, uint16_t elementSize);
void Transmit(uint16_t sendBytes, uint8_t command, dbg::TargetAddrRec addr, uint16_t replyBytes, const void* data,
              void* reply, bool replyExpected);
std::vector<Piece>& Transmitted();
}  // namespace RemoteReq
