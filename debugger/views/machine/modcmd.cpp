// The register, memory and port modification commands (modcmd.h).
#include "modcmd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "datawin.h"
#include "memwin.h"
#include "realconv.h"
#include "regwin.h"
#include "sym/modtable.h"
#include "sym/typeinfo.h"
#include "sym/valuefmt.h"

namespace ModCmd {
namespace {

struct McState {
  Host host;
  std::string registerText, memoryText, dataText;
  uint16_t port = 0x378;
} mc;

constexpr int kMcModifyPrompt = 34;
constexpr int kMcBytePrompt = 9, kMcWordPrompt = 10;

const char* const kMcRegisterNames[24] = {"EAX", "EBX", "ECX", "EDX", "ESI",   "EDI",   "EBP",   "ESP",
                                          "CS ", "DS ", "ES ", "FS ", "GS ",   "SS ",   "EIP",   "F  ",
                                          "ST(0)", "ST(1)", "ST(2)", "ST(3)", "ST(4)", "ST(5)", "ST(6)", "ST(7)"};

void McError(int message) { ViewMgr::RequestUpdate(true, message); }

void McShow(bool error, const std::string& text) {
  ViewMgr::RequestShowText(error, uint16_t(text.size() - 1), text.c_str());
}

// Asks for the expression (the remembered text offered; what was typed is remembered even when
// it does not compile), compiles it and checks its kind; the compiled expression is freed by the
// caller's guard. False when the command ends here.
bool McAskAndCompile(std::string* remembered, uint8_t* kind) {
  if (!mc.host.ask || !mc.host.compile) return false;
  std::string text;
  if (!mc.host.ask(kMcModifyPrompt, *remembered, &text)) return false;
  *remembered = text.substr(0, 80);
  if (text.empty()) return false;
  return mc.host.compile(text.substr(0, 79), kind);
}

struct McRelease {
  bool compiled = false;
  ~McRelease() {
    if (compiled && mc.host.release) mc.host.release();
  }
};

// Asks, compiles, checks the kind (refused: "Types incompatible") and evaluates; the compiled
// expression is freed whatever the outcome. False when the command ends here.
bool McAskValue(std::string* remembered, const std::function<bool(uint8_t kind)>& takes, Value* out) {
  uint8_t kind = 0;
  McRelease guard;
  if (!(guard.compiled = McAskAndCompile(remembered, &kind))) return false;
  if (!takes(kind)) {
    McError(50);
    return false;
  }
  return mc.host.evaluate && mc.host.evaluate(out);
}

uint32_t McWord32(const Value& v) {
  return uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 | uint32_t(v.bytes[3]) << 24;
}

// The value as a double (kinds 11, 12 and 13).
double McReal(const Value& v) {
  double d = 0;
  if (v.kind == 11) RealConv::FloatToDouble(v.bytes, &d);
  else if (v.kind == 12) memcpy(&d, v.bytes, 8);
  else RealConv::ExtendedToDouble(v.bytes, &d);
  return d;
}

bool McOneOrTwoBytes(uint8_t kind) {
  switch (kind) {
    case 3: case 4: case 5: case 6: case 17: case 18: case 20: case 21: case 23: case 24: case 26: case 32:
      return true;
    default:
      return false;
  }
}

// The thread whose registers the command changes: the one the source selection names, else the
// session's current thread.
uint16_t McThread() {
  CurSel::SelEntry e;
  if (CurSel::GetCurrent(6, &e) && e.kind == 3) return e.thread;
  return Threads::Current();
}

// The thread's registers as they are now: the current thread's read from the debug layer (the
// thread table keeps what it had when the thread was last listed), another's from the table.
void McReadRegisters(uint16_t thread, RegSetRec* regs, FpuBlockRec* fpu) {
  Kernel::GetRegisters(thread, regs);
  Kernel::GetFpuRegisters(thread, fpu);
  if (thread != Threads::Current() || Win32Dbg::CurrentThreadId() == 0) return;
  RegSetRec live;
  FpuBlockRec liveFpu;
  if (!Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &live, &liveFpu)) return;
  *regs = live;
  *fpu = liveFpu;
}

// A hexadecimal number of at most `digits` digits; false (with the message shown) otherwise.
bool McHex(const std::string& text, int digits, uint16_t* out) {
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  bool ok = !t.empty() && int(t.size()) <= digits;
  for (char c : t) ok = ok && isxdigit(static_cast<unsigned char>(c));
  if (!ok) {
    McShow(true, digits == 2 ? "Not a hexadecimal byte: " + t : "Not a hexadecimal word: " + t);
    return false;
  }
  *out = uint16_t(strtoul(t.c_str(), nullptr, 16));
  return true;
}

std::string McHexText(uint16_t value, int digits) {
  char text[8];
  snprintf(text, sizeof text, "%0*X", digits, unsigned(value));
  return text;
}

// The port number (the one used last offered); false when cancelled.
bool McAskPort(uint16_t* port) {
  std::string text;
  if (!mc.host.ask || !mc.host.ask(kMcWordPrompt, McHexText(mc.port, 4), &text)) return false;
  if (!McHex(text, 4, port)) return false;
  mc.port = *port;
  return true;
}

void McOut(bool word) {
  uint16_t port = 0;
  if (!McAskPort(&port)) return;
  std::string text;
  if (!mc.host.ask(word ? kMcWordPrompt : kMcBytePrompt, word ? "0000" : "00", &text)) return;
  uint16_t value = 0;
  if (!McHex(text, word ? 4 : 2, &value)) return;
  if (word)
    Kernel::WritePortWord(port, &value);
  else
    Kernel::WritePortByte(port, &value);
  Kernel::WriteMsg(word ? 102 : 100);
}

void McIn(bool word) {
  uint16_t port = 0;
  if (!McAskPort(&port)) return;
  // A port that no procedure answers reads as the bank's unwritten ports do.
  uint16_t value = 0xFFFF;
  if (word)
    Kernel::ReadPortWord(port, &value);
  else
    Kernel::ReadPortByte(port, &value);
  McShow(false, (word ? "WORD = " : "BYTE = ") + McHexText(word ? value : uint16_t(value & 0xFF), word ? 4 : 2));
  Kernel::WriteMsg(word ? 103 : 101);
}

bool McRegisterTakes(int reg, uint8_t kind) {
  if (reg >= 16) return kind == 11 || kind == 12;
  switch (kind) {
    case 5: case 6: case 7: case 8: case 24: case 26:
      return true;
    default:
      return false;
  }
}

bool McRealFormat(int format) {
  return format == MemWin::LongReal || format == MemWin::ShortReal || format == MemWin::ExtReal;
}

bool McFormatTakes(int format, uint8_t kind) {
  if (kind == 31 || kind == 1 || kind == 71) return false;
  const bool real = kind == 11 || kind == 12 || kind == 13;
  return real == McRealFormat(format);
}

}  // namespace

void SetHost(Host host) { mc.host = std::move(host); }

void Install() {
  if (dbg::JavaSession) return;
  mc.registerText.clear();
  mc.memoryText.clear();
  mc.dataText.clear();
  mc.port = 0x378;
}

const std::string& RegisterText() { return mc.registerText; }
const std::string& MemoryText() { return mc.memoryText; }
const std::string& DataText() { return mc.dataText; }
uint16_t Port() { return mc.port; }

void OutByte() { McOut(false); }
void OutWord() { McOut(true); }
void InByte() { McIn(false); }
void InWord() { McIn(true); }

void ModifyRegister() {
  if (!dbg::ProgramLoaded) return;
  const int reg = RegWin::SelectedRegister();
  if (reg < 0 || reg > 23) {
    McError(28);
    return;
  }
  Value v;
  if (!McAskValue(&mc.registerText, [reg](uint8_t kind) { return McRegisterTakes(reg, kind); }, &v)) return;
  const uint16_t thread = McThread();
  RegSetRec r;
  FpuBlockRec f;
  McReadRegisters(thread, &r, &f);
  if (reg < 16) {
    const int valueClass = TypeInfo::ValueClassOf(v.kind);
    uint32_t value = McWord32(v);
    if (valueClass == 0 || valueClass == 1 || valueClass == 6) value &= 0xFFFF;
    uint32_t* general[8] = {&r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi, &r.edi, &r.ebp, &r.esp};
    SegRegEntry* segments[6] = {&r.cs, &r.ds, &r.es, &r.fs, &r.gs, &r.ss};
    uint32_t* cell = reg < 8 ? general[reg] : reg == 14 ? &r.eip : reg == 15 ? &r.eflags : nullptr;
    const uint8_t addrKind = ModTable::CurrentAddrKind();
    if (addrKind == 3) {
      // Segmented: the low 16 bits of a register; the selectors but FS and GS.
      value &= 0xFFFF;
      if (cell)
        *cell = (*cell & 0xFFFF0000u) | value;
      else if (reg != 11 && reg != 12)
        segments[reg - 8]->selector = uint16_t(value);
    } else if (addrKind == 4) {
      if (cell)
        *cell = value;
      else
        segments[reg - 8]->selector = uint16_t(value);
    }
    if (addrKind == 3 || addrKind == 4) Kernel::SetRegisters(thread, &r);
  } else {
    RealConv::DoubleToExtended(McReal(v), f.regs + 10 * (reg - 16));
    Kernel::SetFpuRegisters(thread, &f);
  }
  Kernel::WriteMsgStr(135, reg < 16 ? 2 : 4, kMcRegisterNames[reg]);
  DbgCtx::LoadFrameRegisters();
  ViewMgr::MarkKindDirty(9, 5);
  // The views read the registers anew; a new EIP moves the assembly view's marker.
  ViewMgr::RefreshKinds(1u << 9 | (reg == 14 ? 1u << 8 : 0));
}

void ModifyMemory() {
  if (!dbg::ProgramLoaded) return;
  const int format = MemWin::CurrentFormat();
  const dbg::TargetAddrRec at = MemWin::MemoryAddress();
  if (Kernel::CheckDataAccess(at, uint32_t(MemWin::ElementSize(format))) != 0) {
    McShow(true, "Invalid address");
    return;
  }
  Value v;
  if (!McAskValue(&mc.memoryText, [format](uint8_t kind) { return McFormatTakes(format, kind); }, &v)) return;
  const bool pointer = v.kind == 29 || v.kind == 36;
  const uint32_t value = pointer ? v.pointer.offset : McWord32(v);
  switch (format) {
    case MemWin::Character:
    case MemWin::Byte:
    case MemWin::Text: {
      const uint16_t b = uint16_t(value & 0xFF);
      Kernel::WriteByte(at, &b);
      break;
    }
    case MemWin::Word:
    case MemWin::Integer:
    case MemWin::Unsigned: {
      const uint16_t w = uint16_t(TypeInfo::ValueClassOf(v.kind) == 0 && !pointer ? value & 0xFF : value & 0xFFFF);
      Kernel::WriteWord(at, &w);
      break;
    }
    case MemWin::Longint: {
      uint32_t l = value;
      if (McOneOrTwoBytes(v.kind)) l = TypeInfo::ValueClassOf(v.kind) == 0 ? value & 0xFF : value & 0xFFFF;
      Kernel::WriteLong(at, &l);
      break;
    }
    case MemWin::Address: {
      dbg::TargetAddrRec p = dbg::MakeAddr(at.tag, 0, value);
      if (McOneOrTwoBytes(v.kind)) {
        p.offset = TypeInfo::ValueClassOf(v.kind) == 0 ? value & 0xFF : value & 0xFFFF;
      } else if (pointer || v.kind == 30) {
        p = v.pointer;
        p.tag = at.tag;
      } else if (at.tag == dbg::AddrSegmented) {
        // A four-byte number: the high word the segment, the low word the offset.
        p.segment = uint16_t(value >> 16);
        p.offset = value & 0xFFFF;
      }
      Kernel::WriteAddr(at, p);
      break;
    }
    case MemWin::ShortReal: {
      uint8_t four[4];
      if (v.kind == 11)
        memcpy(four, v.bytes, 4);
      else
        RealConv::DoubleToFloat(McReal(v), four);
      Kernel::WriteLong(at, four);
      break;
    }
    case MemWin::LongReal: {
      const double d = McReal(v);
      Kernel::WriteQuad(at, &d);
      break;
    }
    case MemWin::ExtReal: {
      uint8_t ten[10];
      if (v.kind == 13)
        memcpy(ten, v.bytes, 10);
      else
        RealConv::DoubleToExtended(McReal(v), ten);
      Kernel::WriteTenBytes(at, ten);
      break;
    }
    default:
      return;
  }
  Kernel::WriteMsgAddr(104, at);
  ViewMgr::MarkKindDirty(5, 1);
  ViewMgr::MarkKindDirty(7, 5);
  // The views read the memory anew.
  ViewMgr::RefreshKinds(1u << 5 | 1u << 7 | 1u << 8 | 1u << 19);
}

void ModifyData() {
  if (!dbg::ProgramLoaded) return;
  DataTree::Node node;
  uint16_t line = 0;
  if (!DataWin::CurrentNode(&node, &line)) {
    McError(29);  // "PROCESS cannot be modified": nothing selected
    return;
  }
  if (node.pending) {
    McError(30);  // "No modify until past begin of function"
    return;
  }
  ValueFmt::ValueRec now;
  ValueFmt::GetNodeValue(node.rec, node.seq ? node.seq : 1, &now);
  switch (now.valueClass) {
    case 11: case 21: case 22: case 23:
      McError(31);  // "Cannot modify structure"
      return;
    case 12: case 13: case 14: case 19: case 35:
      McError(28);  // "This data cannot be modified"
      return;
    default:
      break;
  }
  // A set element takes any value; a real variable only a real, any other no real.
  const bool realNode = now.display == 6 || now.valueClass == 4 || now.valueClass == 5;
  auto realKind = [](uint8_t kind) { return kind == 11 || kind == 12 || kind == 13; };
  Value v;
  if (!McAskValue(&mc.dataText, [&](uint8_t kind) { return now.valueClass == 24 || realNode == realKind(kind); }, &v)) return;
  const bool realValue = realKind(v.kind);
  const bool pointer = v.kind == 29 || v.kind == 36;
  const uint32_t number = pointer ? v.pointer.offset : McWord32(v);
  ValueFmt::ValueRec next = now;
  next.invalid = 0;
  switch (now.valueClass) {
    case 0:
      next.value = number & 0xFF;
      break;
    case 1: case 6: case 15:
      next.value = number & 0xFFFF;
      break;
    case 2:
      if (realNode) {
        uint8_t four[4];
        RealConv::DoubleToFloat(McReal(v), four);
        memcpy(&next.value, four, 4);
      } else {
        next.value = number;
      }
      break;
    case 4: {
      const double d = McReal(v);
      memcpy(next.bytes, &d, 8);
      break;
    }
    case 5:
      if (v.kind == 13)
        memcpy(next.bytes, v.bytes, 10);
      else
        RealConv::DoubleToExtended(McReal(v), next.bytes);
      break;
    case 7: case 8:
      // A pointer takes an address as it is, a number as the offset it points to.
      if (pointer) next.target = v.pointer;
      else next.target.offset = number;
      break;
    case 24:
      next.member = realValue ? McReal(v) != 0 : number != 0;
      break;
    default:
      McError(28);
      return;
  }
  ValueFmt::StoreNodeValue(node.rec, node.seq ? node.seq : 1, next);
  Kernel::WriteMsgNum(23, line);
  DataWin::Reread();
  ViewMgr::RefreshKinds(1u << 7);
}

void AddWatchRange() {
  if (!dbg::ProgramLoaded) return;
  const dbg::TargetAddrRec at = MemWin::MemoryAddress();
  const uint32_t size = uint32_t(MemWin::ElementSize(MemWin::CurrentFormat()));
  // The element under the memory view's address, watched for reads and writes.
  uint8_t result = 0;
  ::Watchpoints::Set(at, uint16_t(size ? size : 1), 2, 0, "(memory)", &result);
  if (result == 0x1C) return McError(68);
  if (result == 0x1D) return McError(69);
  // The store refuses an element it cannot read (23): nothing is watched, and the user is told.
  if (result != 0) return McError(48);
  ViewMgr::RefreshKinds(1u << 15);
  Kernel::WriteMsgAddr(138, at);
}

// The current data line for a watch command; false (with the error shown) when there is none.
bool McWatchedNode(DataTree::Node* node) {
  uint16_t line = 0;
  if (!DataWin::CurrentNode(node, &line)) {
    McError(55);  // "No selected line"
    return false;
  }
  return true;
}

void WatchData() {
  if (!dbg::ProgramLoaded) return;
  DataTree::Node node;
  if (!McWatchedNode(&node)) return;
  Kernel::WriteMsgNum(24, node.seq);
  if (node.pending || node.rec.addrUnknown) return McError(48);  // "Address not valid"
  ValueFmt::ValueRec now;
  ValueFmt::GetNodeValue(node.rec, node.seq ? node.seq : 1, &now);
  if (now.valueClass == 11 || now.valueClass == 12 || now.valueClass == 35) return McError(53);
  if (node.rec.inRegister) {
    return McShow(true, "Cannot set watch on a register variable");
  }
  const unsigned size = TypeInfo::SizeOf(node.rec.type);
  const std::string name = node.name.empty() ? node.title : node.name;
  uint8_t result = 0;
  ::Watchpoints::Set(node.rec.addr, uint16_t(size ? std::min(size, 0xFFFFu) : 1), 2, 0, name.c_str(), &result);
  if (result == 0x1C) return McError(68);
  if (result == 0x1D) return McError(69);
  if (result != 0) return McError(48);
  ViewMgr::RefreshKinds(1u << 15);
  // A local or an argument (at or above the stopped thread's ESP, within the default 1 MB stack
  // of a Win32 program): the watch outlives the call that owns the memory.
  RegSetRec regs;
  FpuBlockRec fpu;
  McReadRegisters(Threads::Current(), &regs, &fpu);
  if (node.rec.addr.offset >= regs.esp && node.rec.addr.offset - regs.esp < 0x100000u) ViewMgr::RequestUpdate(false, 70);
}

// The watchpoint at the address removed ("No breakpoint to clear" when there is none), or all.
void McRemoveWatch(dbg::TargetAddrRec at) {
  uint8_t result = 0;
  ::Watchpoints::Remove(0, at.offset, at.segment, &result);
  if (result != 0) return McError(24);
  ViewMgr::RefreshKinds(1u << 15);
}

void McRemoveAllWatches(int logged) {
  if (!dbg::ProgramLoaded) return;
  Kernel::WriteMsg(logged);
  ::Watchpoints::ClearAll();
  ViewMgr::RefreshKinds(1u << 15);
}

void ClearDataWatch() {
  if (!dbg::ProgramLoaded) return;
  DataTree::Node node;
  if (!McWatchedNode(&node)) return;
  Kernel::WriteMsgNum(25, node.seq);
  McRemoveWatch(node.rec.addr);
}

void ClearAllDataWatches() { McRemoveAllWatches(26); }

void ClearWatch() {
  if (!dbg::ProgramLoaded) return;
  const dbg::TargetAddrRec at = MemWin::MemoryAddress();
  Kernel::WriteMsgAddr(139, at);
  McRemoveWatch(at);
}

void ClearAllWatches() { McRemoveAllWatches(140); }

}  // namespace ModCmd
