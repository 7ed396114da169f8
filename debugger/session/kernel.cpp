// The kernel's target interface and text output (dbg/kernel.h), the memory-based breakpoint
// procedures, the local Win32 target's memory and register procedures and the simulated ports.
#include "dbg/kernel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dbg/stores.h"
#include "dbgtext.h"

namespace dbg {
// Reaches the debugged program through a table of replaceable procedures. Kernel::Init fills the
// table with defaults that refuse or do nothing, and TargetMem::InstallWin32 then puts the local
// process's procedures over some of them, so it must run second. The Kernel read, write and
// register calls forward to whatever is installed, and the local breakpoint procedures are built
// on those calls. RemoteReq cuts long transfers into pieces and only records them, while PortIO
// keeps port values in an array.
TargetOpsTable TargetOps;
ExecHooksTable ExecHooks;
bool ProgramLoaded = false;
int RunStatus = 1;
int RunMode = 0;
uint8_t WatchGranularity = 0;
bool JavaSession = false;
bool Win32Target = true;
bool TargetLayerOn = true;
int AnimateDelay = 1;
uint8_t WatchMode = 2;
}  // namespace dbg

namespace PortIO {
namespace {
// Built on first use, so it does not depend on the order in which globals are set up. With 65536
// entries, any 16-bit port number is a valid index.
std::vector<uint8_t>& KnBank() {
  static std::vector<uint8_t> bank(65536, 0xFF);
  return bank;
}
}  // namespace
uint8_t InByte(uint16_t port) { return KnBank()[port]; }
// The low byte comes from the port and the high byte from the next one: 0x34 and 0x12 give 0x1234.
// The cast wraps port 0xFFFF round to 0 and keeps the index inside the bank.
uint16_t InWord(uint16_t port) { return uint16_t(KnBank()[port] | KnBank()[uint16_t(port + 1)] << 8); }
void OutByte(uint16_t port, uint8_t value) { KnBank()[port] = value; }
void OutWord(uint16_t port, uint16_t value) {
  KnBank()[port] = uint8_t(value);
  KnBank()[uint16_t(port + 1)] = uint8_t(value >> 8);
}
void Reset() { std::fill(KnBank().begin(), KnBank().end(), 0xFF); }
}  // namespace PortIO

namespace Kernel {

namespace {
// The position is the message number that WriteFixedMsg takes, so the order must not change.
const char* const kKnFixed[12] = {"No file",
                                  "File not found",
                                  "file of",
                                  "-- wrong version of EXE file",
                                  "Bad structure",
                                  "Different from OBJ",
                                  "-- generating call chain",
                                  "-- reading from EXE file",
                                  "-- generating module list",
                                  "Init file",
                                  "Name of program (MAIN.EXE)",
                                  "Name of dump (MEMORY.PMD)"};

void KnStdoutChar(uint32_t ch) {
  uint8_t c = uint8_t(ch & 0xFF);
  if (c == dbg::kEndOfLine)
    fputc('\n', stdout);
  else
    fputc(c, stdout);
}

// Writes the low 16 bits from the last digit backwards, so 0x1A2B stores B first and 1 last. The
// buffer needs five bytes, one of them for the terminator.
void KnHex4(char* out, uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[v & 0xF];
    v >>= 4;
  }
  out[4] = 0;
}
}  // namespace

// Leaves the entries it sets callable before a target is installed: access checks refuse, reads
// give zeros and loading reports failure. Calling it again drops an installed target.
void Init() {
  using namespace dbg;
  TargetOps.putChar = KnStdoutChar;
  TargetOps.checkCodeAccess = [](TargetAddrRec, uint32_t) -> uint8_t { return kAccessNone; };
  TargetOps.checkDataAccess = [](TargetAddrRec, uint32_t) -> uint8_t { return kAccessNone; };
  TargetOps.readMem = [](TargetAddrRec, void* d, uint32_t n) { memset(d, 0, n); };
  TargetOps.writeMem = [](const void*, TargetAddrRec, uint32_t) {};
  // Unlike the memory read, the register and port defaults leave the caller's record as it was, so
  // a caller must fill it beforehand if it needs known values.
  TargetOps.getRegisters = [](uint16_t, RegSetRec*) {};
  TargetOps.getFpuRegisters = [](uint16_t, FpuBlockRec*) {};
  TargetOps.setRegisters = [](uint16_t, const RegSetRec*) {};
  TargetOps.setFpuRegisters = [](uint16_t, const FpuBlockRec*) {};
  TargetOps.readPortByte = [](uint16_t, uint16_t*) {};
  TargetOps.writePortByte = [](uint16_t, const uint16_t*) {};
  TargetOps.readPortWord = [](uint16_t, uint16_t*) {};
  TargetOps.writePortWord = [](uint16_t, const uint16_t*) {};
  TargetOps.loadSymbolsOnly = [](bool* loaded) { *loaded = false; };
  TargetOps.loadProgram = [](bool* loaded) { *loaded = false; };
  TargetOps.endProgram = [] {};
  TargetOps.resetSession = [] {};
  TargetOps.resolveAddr = [](TargetAddrRec base, uint32_t, uint32_t n, TargetAddrRec* out) {
    *out = base;
    out->offset += n;
  };
  // A segmented address becomes segment times 16 plus the low 16 bits of the offset: 0x1234:0x0010
  // gives 0x12350. Other addresses are already linear in their offset.
  TargetOps.toLinear = [](TargetAddrRec a, uint32_t* out) {
    *out = a.tag == AddrSegmented ? uint32_t(a.segment) * 16u + (a.offset & 0xFFFF) : a.offset;
  };
  // The breakpoint procedures work through the table's memory entries, so they follow a target
  // installed later without being replaced themselves.
  ExecHooks.insertBreak = MemBreak::Insert;
  ExecHooks.removeBreak = MemBreak::Remove;
  ExecHooks.insertBreakList = MemBreak::InsertList;
  ExecHooks.removeBreakList = MemBreak::RemoveList;
  ExecHooks.startProgram = [](const char*, uint16_t, const char*) -> uint8_t { return 0; };
  ExecHooks.killProgram = [] {};
  ExecHooks.runStep = [](void*) { return false; };
  ExecHooks.step = [](void*) { return false; };
  ExecHooks.handleStatus = [](int) {};
  RunStatus = 1;
  RunMode = 0;
  WatchGranularity = 0;
  JavaSession = false;
  // Win32Target is read but not set here, so it must have its value before this call.
  AnimateDelay = Win32Target ? 1 : 500;
}

void WriteChar(uint32_t ch) { dbg::TargetOps.putChar(ch); }
// The first argument is the last index allowed, not a length: 4 lets through up to five
// characters. A null text prints nothing.
void WriteString(int high, const char* text) {
  for (int i = 0; text && i <= high && text[i]; ++i) WriteChar(uint8_t(text[i]));
}
// Writes exactly width characters, cutting a longer text and filling a shorter one with blanks; a
// null text gives blanks only.
void WritePadded(int high, const char* text, int width) {
  int i = 0;
  for (; text && i < width && i <= high && text[i]; ++i) WriteChar(uint8_t(text[i]));
  for (; i < width; ++i) WriteChar(' ');
}
void WriteLn() { WriteChar(dbg::kEndOfLine); }
// A number outside 0 to 11 still ends the line, but prints no text.
void WriteFixedMsg(int n) {
  if (n >= 0 && n < 12) WriteString(29, kKnFixed[n]);
  WriteLn();
}
namespace {
// The buffer starts zeroed and has one byte more than the 30 characters asked for, so the text
// stays terminated.
void KnMsgText(int n) {
  char buf[31] = {};
  DbgText::GetCommandName(n, 30, buf);
  WriteString(30, buf);
}
}  // namespace
void WriteMsg(int n) {
  KnMsgText(n);
  WriteLn();
}
void WriteMsgNum(int n, uint16_t value) {
  KnMsgText(n);
  char buf[8];
  snprintf(buf, sizeof buf, "%u", unsigned(value));
  WriteString(7, buf);
  WriteLn();
}
// Only the low 16 bits of the offset are shown: 0x00401000 prints as 1000.
void WriteMsgAddr(int n, TargetAddrRec a) {
  KnMsgText(n);
  char seg[5], off[5];
  KnHex4(seg, a.segment);
  KnHex4(off, a.offset & 0xFFFF);
  WriteString(4, seg);
  WriteChar(':');
  WriteString(4, off);
  WriteLn();
}
void WriteMsgStr(int n, int high, const char* text) {
  KnMsgText(n);
  WriteString(high, text);
  WriteLn();
}

// With no program loaded the answer is 0 without asking the target, the same value the statement
// scanner takes as readable.
uint8_t CheckCodeAccess(TargetAddrRec a, uint32_t n) {
  return dbg::ProgramLoaded ? dbg::TargetOps.checkCodeAccess(a, n) : 0;
}
uint8_t CheckDataAccess(TargetAddrRec a, uint32_t n) {
  return dbg::ProgramLoaded ? dbg::TargetOps.checkDataAccess(a, n) : 0;
}
// Reads into a single byte first and then widens it, so the upper half of the caller's word is
// always cleared.
void ReadByte(TargetAddrRec a, uint16_t* out) {
  uint8_t b = 0;
  dbg::TargetOps.readMem(a, &b, 1);
  *out = b;
}
void ReadWord(TargetAddrRec a, void* d) { dbg::TargetOps.readMem(a, d, 2); }
void ReadLong(TargetAddrRec a, void* d) { dbg::TargetOps.readMem(a, d, 4); }
void ReadFarPtr(TargetAddrRec a, void* d) { dbg::TargetOps.readMem(a, d, 6); }
void ReadQuad(TargetAddrRec a, void* d) { dbg::TargetOps.readMem(a, d, 8); }
void ReadTenBytes(TargetAddrRec a, void* d) { dbg::TargetOps.readMem(a, d, 10); }
void ReadAddrWord(TargetAddrRec a, void* d) { dbg::TargetOps.readMem(a, d, TargetArith::SizeOf(a.tag)); }
void ReadBytes(TargetAddrRec a, void* d, uint32_t n) { dbg::TargetOps.readMem(a, d, n); }
// Takes four bytes, low byte first, so 00 10 40 00 is 0x00401000. The kind of address read from
// decides the kind returned: a flat one gives a flat result, others have the linear value
// converted back.
void ReadAddr(TargetAddrRec a, TargetAddrRec* out) {
  uint8_t b[4] = {};
  dbg::TargetOps.readMem(a, b, 4);
  uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  if (a.tag == dbg::AddrFlat)
    *out = dbg::FlatAddr(v);
  else
    LinearToAddr(v, *out);
}
void WriteByte(TargetAddrRec a, const uint16_t* src) {
  uint8_t b = uint8_t(*src);
  dbg::TargetOps.writeMem(&b, a, 1);
}
void WriteWord(TargetAddrRec a, const void* s) { dbg::TargetOps.writeMem(s, a, 2); }
void WriteLong(TargetAddrRec a, const void* s) { dbg::TargetOps.writeMem(s, a, 4); }
void WriteFarPtr(TargetAddrRec a, const void* s) { dbg::TargetOps.writeMem(s, a, 6); }
void WriteQuad(TargetAddrRec a, const void* s) { dbg::TargetOps.writeMem(s, a, 8); }
void WriteTenBytes(TargetAddrRec a, const void* s) { dbg::TargetOps.writeMem(s, a, 10); }
// The counterpart of ReadAddr: the value is stored in linear form whatever its kind, low byte
// first.
void WriteAddr(TargetAddrRec a, TargetAddrRec value) {
  uint32_t v = AddrToLinear(value);
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  dbg::TargetOps.writeMem(b, a, 4);
}
void GetRegisters(uint16_t t, RegSetRec* d) { dbg::TargetOps.getRegisters(t, d); }
void GetFpuRegisters(uint16_t t, FpuBlockRec* d) { dbg::TargetOps.getFpuRegisters(t, d); }
void SetRegisters(uint16_t t, const RegSetRec* s) { dbg::TargetOps.setRegisters(t, s); }
void SetFpuRegisters(uint16_t t, const FpuBlockRec* s) { dbg::TargetOps.setFpuRegisters(t, s); }
void ReadPortByte(uint16_t p, uint16_t* c) { dbg::TargetOps.readPortByte(p, c); }
void WritePortByte(uint16_t p, const uint16_t* c) { dbg::TargetOps.writePortByte(p, c); }
void ReadPortWord(uint16_t p, uint16_t* c) { dbg::TargetOps.readPortWord(p, c); }
void WritePortWord(uint16_t p, const uint16_t* c) { dbg::TargetOps.writePortWord(p, c); }
void LoadSymbolsOnly(bool* loaded) { dbg::TargetOps.loadSymbolsOnly(loaded); }
void LoadProgram(bool* loaded) { dbg::TargetOps.loadProgram(loaded); }
void EndProgram() { dbg::TargetOps.endProgram(); }
void ResetSession() { dbg::TargetOps.resetSession(); }
void ResolveAddr(TargetAddrRec b, uint32_t r, uint32_t n, TargetAddrRec* o) { dbg::TargetOps.resolveAddr(b, r, n, o); }
void ToLinear(TargetAddrRec a, uint32_t* out) { dbg::TargetOps.toLinear(a, out); }
// The cell is allocated on the heap and nothing here frees it, so it belongs to the caller.
void NewZeroCell(uint32_t** out) { *out = new uint32_t(0); }

}  // namespace Kernel

namespace MemBreak {
// The original byte must be read before 0xCC, the x86 breakpoint instruction, overwrites it;
// Remove needs it to restore the code.
void Insert(dbg::TargetAddrRec a, uint8_t* saved) {
  uint16_t b = 0;
  Kernel::ReadByte(a, &b);
  *saved = uint8_t(b);
  uint16_t cc = 0xCC;
  Kernel::WriteByte(a, &cc);
}
void Remove(dbg::TargetAddrRec a, uint8_t saved) {
  uint16_t b = saved;
  Kernel::WriteByte(a, &b);
}
void RemoteInsert(dbg::TargetAddrRec a, uint8_t* saved) {
  // The agent plants the byte and answers the one it replaced (no transport here: the saved
  // byte stays as it was).
  static const uint8_t kBreakByte = 0xCC;
  // The break byte is static because the recorded piece keeps its pointer after this call returns.
  RemoteReq::Transmit(1, 19, a, 0, &kBreakByte, saved, false);
}
// Stops at the count or after the last valid index, whichever comes first: count 3 with high 1
// plants two.
void InsertList(uint16_t count, uint16_t high, dbg::BreakListEntry* list) {
  for (uint16_t i = 0; i < count && i <= high; ++i) Insert(list[i].addr, &list[i].saved);
}
void RemoveList(uint16_t count, uint16_t high, dbg::BreakListEntry* list) {
  (void)high;
  // Goes backwards so that an address listed twice is restored. If the code byte is 0x55, the
  // first entry saves 0x55 and the second saves 0xCC; undone in reverse, 0x55 is written last.
  for (int i = int(count) - 1; i >= 0; --i) Remove(list[i].addr, list[i].saved);
}
}  // namespace MemBreak

namespace TargetMem {
void InstallWin32() {
  using namespace dbg;
  TargetOps.checkCodeAccess = CheckWin32;
  TargetOps.checkDataAccess = CheckWin32;
  TargetOps.readMem = [](TargetAddrRec a, void* d, uint32_t n) {
    // Clears the buffer first, so with no process the caller gets zeros and not old contents.
    memset(d, 0, n);
    SIZE_T done = 0;
    if (HANDLE p = Win32Dbg::CurrentProcessHandle()) w32dbg::ReadProcessMemory(p, a.offset, d, n, &done);
  };
  TargetOps.writeMem = [](const void* s, TargetAddrRec a, uint32_t n) {
    SIZE_T done = 0;
    if (HANDLE p = Win32Dbg::CurrentProcessHandle()) {
      w32dbg::WriteProcessMemory(p, a.offset, s, n, &done);
      // The processor could otherwise go on running instruction bytes it fetched before a
      // breakpoint was planted or removed.
      w32dbg::FlushInstructionCache(p, a.offset, n);
    }
  };
  TargetOps.getRegisters = TargetRegs::GetWin32;
  TargetOps.getFpuRegisters = TargetRegs::GetWin32Fpu;
  TargetOps.setRegisters = TargetRegs::SetWin32;
  TargetOps.setFpuRegisters = TargetRegs::SetWin32Fpu;
  TargetRegs::InitPorts();
  TargetOps.toLinear = [](TargetAddrRec a, uint32_t* out) { *out = a.offset; };
  TargetOps.resolveAddr = [](TargetAddrRec b, uint32_t, uint32_t n, TargetAddrRec* o) { ResolveFlat(b, n, o); };
}
}  // namespace TargetMem

namespace RemoteReq {
namespace {
std::vector<Piece> rr_pieces;
}  // namespace

void Send(uint16_t sendLength, uint8_t command, dbg::TargetAddrRec addr, uint16_t replyLength, const void* data,
          void* reply, bool replyExpected, uint16_t elementSize) {
  if (elementSize == 0) elementSize = 1;
  // The largest multiple of the element size that fits in 2028 bytes, so no element is split
  // between pieces: size 10 gives 2020.
  const uint32_t piece = 2028u - (2028u % elementSize);
  // A pure read is cut up by its reply length, other requests by the length sent. When the chosen
  // length is zero, nothing is queued.
  const bool replyOnly = replyExpected && sendLength == 0 && replyLength != 0;
  const uint32_t total = replyOnly ? replyLength : sendLength;
  // 5000 bytes with element size 1 make two full pieces of 2028 and a rest of 944.
  const uint32_t full = total / piece, rest = total % piece;
  auto* d = static_cast<const uint8_t*>(data);
  auto* r = static_cast<uint8_t*>(reply);
  // The target address moves on by the same step as the data and reply pointers, so each piece
  // lands where its bytes belong.
  auto at = [&](uint32_t k) {
    dbg::TargetAddrRec a = addr;
    Kernel::SetOffset(a, Kernel::OffsetOf(addr) + k * piece);
    return a;
  };
  for (uint32_t k = 0; k < full; ++k)
    Transmit(uint16_t(replyOnly ? 0 : piece), command, at(k), uint16_t(replyOnly ? piece : 0), d ? d + k * piece : nullptr,
             r ? r + k * piece : nullptr, replyExpected);
  if (rest)
    Transmit(uint16_t(replyOnly ? 0 : rest), command, at(full), uint16_t(replyOnly ? rest : 0),
             d ? d + full * piece : nullptr, r ? r + full * piece : nullptr, replyExpected);
}

void Transmit(uint16_t sendBytes, uint8_t command, dbg::TargetAddrRec addr, uint16_t replyBytes, const void* data,
              void* reply, bool replyExpected) {
  // Only the pointers are kept, so the data and reply buffers must outlive the record if it is to
  // be used.
  rr_pieces.push_back({sendBytes, command, addr, replyBytes, data, reply, replyExpected});
}

// Returns the list itself, not a copy, so a caller can also empty it; nothing here does.
std::vector<Piece>& Transmitted() { return rr_pieces; }
}  // namespace RemoteReq
