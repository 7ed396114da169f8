// exprtool: the expression evaluator against a scripted target. The script is dbgcheck's target
// language (pages, bytes, registers) with these lines of the evaluator's own:
//   fpu N VALUE                     x87 register ST(N) holds the double VALUE
//   call ENTRY [pop N] [eax V] [edx V] [st0 VALUE] [fault]
//                                   a function of the program: when the evaluator runs it, it
//                                   leaves these registers and returns (popping N bytes: the
//                                   return address and what it removes), or faults
//   frame MODULE PROC OFFSET        a call-list entry (the newest last)
//   envkind N                       the target kind (0 real mode, 1 16-bit Windows, 3 Win32)
//   pmode N                         the processor mode of a 16-bit Windows target (2 protected)
// The program's symbols (a flat 32-bit program: addresses are offsets), written as a CodeView
// symbol file and read through the symbol reader and the module table as a program's are:
//   module FILE                     a module named by its source file, whose extension gives its
//                                   language (numbered from 1)
//   global NAME KIND ADDR [TARGET]  static data of the last module; a record (kind 1) names its
//                                   type index, a pointer (kind 36) the kind it points to or a
//                                   record's type index (from 0x1000)
//   proc NAME START LENGTH RETKIND CONVENTION
//                                   a procedure of the last module (the module table numbers a
//                                   module's procedures from 0 in address order)
//   local NAME KIND FRAMEOFFSET [TARGET]
//                                   a local of the last procedure (the offset may be negative)
//   record SIZE [KIND]              a record type (37 structure, 38 union, 65 class), type indexes
//                                   from 0x1000 in order
//   member NAME KIND OFFSET [TARGET]
//                                   a data member of the last record
//   type NAME INDEX                 a type name of the program for the type index INDEX
//   model N                         the memory model of the last module (0 unknown, 2 small, 3
//                                   medium, 4 compact, 5 large, 7 flat, ...)
//   based NAME ADDR VARIANT BASE TARGETKIND
//                                   a based pointer global of the last module: VARIANT 0 on
//                                   nothing, 1 on its own segment, 2 on the segment BASE
//   scope ADDR                      the address whose module and procedure give the scope
// Options: --script FILE, --symbols FILE (a program with CodeView symbols or a symbol file: its
// global symbols, with their types, and its public symbols resolve names), --addr-kind 3|4, --lang c|m2|pas, --select-fpu (the register view names the
// thread), --code "HEX ..." (repeatable: runs hand-built code and prints the stack or the error
// text, the run control's calls, the refreshed view kinds and the registers that changed),
// --compile TEXT (the code and data bytes, or the error text), --eval TEXT (the value record, or
// the error text, with what --code prints of the run and the caption's statuses), --dump ADDR N.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "checkscript.h"
#include "cvprogram.h"
#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "exprmachine.h"
#include "pfi/hostkit.h"
#include "realconv.h"
#include "sym/calllist.h"
#include "sym/expr.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "dbglink.h"
#include "exprclass.h"
#include "exprsyms.h"

namespace {

using pf::hostkit::Call;
using pf::hostkit::ScriptNumber;

struct EtCall {
  uint32_t entry = 0;
  uint32_t pop = 4;
  bool setEax = false, setEdx = false, setSt0 = false;
  uint32_t eax = 0, edx = 0;
  double st0 = 0;
  bool fault = false;
};

struct EtFpu {
  int n;
  double value;
};

std::string EtHex(uint32_t v, int w = 8) {
  char b[16];
  snprintf(b, sizeof b, "%0*X", w, v);
  return b;
}


std::vector<EtCall> et_calls;
std::vector<EtFpu> et_fpu;
std::vector<std::string> et_refreshed;
uint8_t et_addrKind = 4;
bool et_hasScope = false;
uint16_t et_lastProc = 0xFFFF;
dbg::TargetAddrRec et_scope;

// The program's symbols as the script declares them.
CvWrite::ProgramFile et_program;
bool et_hasSymbols = false;
uint16_t et_lastModule = 0;
uint32_t et_lastRecord = 0;
struct EtRecord {
  uint16_t fields = 0, index = 0;
  uint8_t kind = 37;
  uint32_t size = 0;
  std::vector<CvWrite::ProgramFile::Field> members;
};
std::vector<EtRecord> et_records;

// The record of a script type index (from 0x1000 in the order of the record lines).
EtRecord* EtRecordOf(uint32_t index) {
  return index >= 0x1000 && index - 0x1000 < et_records.size() ? &et_records[index - 0x1000] : nullptr;
}

// The CodeView type of a kind and the optional target of a global, local or member.
bool EtType(const std::vector<std::string>& args, size_t kindAt, uint16_t* t, std::string* why) {
  uint32_t kind = 0, target = 0;
  if (!ScriptNumber(args[kindAt], &kind) || kind > 255) return false;
  bool hasTarget = args.size() > kindAt + 2;
  if (hasTarget && !ScriptNumber(args[kindAt + 2], &target)) return false;
  if (kind == 1) {
    const EtRecord* r = hasTarget ? EtRecordOf(target) : nullptr;
    if (!r) return false;
    *t = r->index;
    return true;
  }
  if (kind == 36 && hasTarget) {
    if (const EtRecord* r = EtRecordOf(target)) {
      *t = et_program.Pointer(r->index);
      return true;
    }
    uint16_t to = target <= 255 ? CvWrite::KindTypeIndex(uint8_t(target)) : 0;
    if (!to) {
      *why = "kind " + std::to_string(target) + " has no CodeView form";
      return false;
    }
    *t = et_program.PrimitivePointer(to);  // a near pointer
    return true;
  }
  if (hasTarget) return false;
  *t = CvWrite::KindTypeIndex(uint8_t(kind));
  if (!*t) *why = "kind " + std::to_string(kind) + " has no CodeView form";
  return *t != 0;
}

// Writes the script's symbols as a symbol file of the layer's temporary folder and reads it (the
// file is removed again at once: the reader keeps it open).
bool EtLoadSymbols(std::string* error) {
  for (const EtRecord& r : et_records)
    et_program.DefineRecord(r.fields, r.index, r.kind == 65 ? 0x0004 : r.kind == 38 ? 0x0006 : 0x0005, "", r.size,
                            r.members);
  char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "ets", 0, path)) {
    *error = "cannot make a file for the script's symbols";
    return false;
  }
  FileIO::Init();
  bool ok = et_program.Load(path);
  DeleteFileA(path);
  if (!ok) *error = "cannot read the script's symbols";
  return ok;
}

// OFFSET or SEL:OFFSET, tagged by the address kind.
bool EtAddr(const std::string& s, dbg::TargetAddrRec* out) {
  uint32_t sel = 0, off = 0;
  size_t colon = s.find(':');
  if (colon == std::string::npos) {
    if (!ScriptNumber(s, &off)) return false;
  } else if (!ScriptNumber(s.substr(0, colon), &sel) || sel > 0xFFFF || !ScriptNumber(s.substr(colon + 1), &off)) {
    return false;
  }
  *out = dbg::MakeAddr(et_addrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, uint16_t(sel), off);
  return true;
}

const EtCall* EtFindCall(uint32_t eip) {
  for (const EtCall& c : et_calls)
    if (eip == c.entry + 1 || eip == c.entry) return &c;
  return nullptr;
}

// The run control over the scripted target: a step moves off the entry; a run lets the scripted
// function leave its registers and return to the address on top of its stack.
void EtInstallRunControl() {
  ExecHooks::Installed().step = [](ExecHooks::StopInfo* s) {
    uint16_t t = Threads::Current();
    RegSetRec r;
    Kernel::GetRegisters(t, &r);
    r.eip += 1;
    Kernel::SetRegisters(t, &r);
    s->kind = 1;
  };
  ExecHooks::Installed().go = [](ExecHooks::StopInfo* s) {
    uint16_t t = Threads::Current();
    RegSetRec r;
    Kernel::GetRegisters(t, &r);
    const EtCall* c = EtFindCall(r.eip);
    if (!c || c->fault) {
      s->kind = 3;
      s->code = -7;
      r.eip = 0;
      Kernel::SetRegisters(t, &r);
      return;
    }
    uint8_t ret[4] = {};
    Kernel::ReadLong(dbg::MakeAddr(dbg::AddrFlat, r.ss.selector, r.esp), ret);
    uint32_t back = ExprAddrKind == 3 ? uint32_t(ret[0] | ret[1] << 8)
                                      : uint32_t(ret[0] | ret[1] << 8 | ret[2] << 16 | uint32_t(ret[3]) << 24);
    r.esp += c->pop;
    r.eip = back;
    if (c->setEax) r.eax = c->eax;
    if (c->setEdx) r.edx = c->edx;
    Kernel::SetRegisters(t, &r);
    if (c->setSt0) {
      FpuBlockRec f;
      Kernel::GetFpuRegisters(t, &f);
      RealConv::DoubleToExtended(c->st0, f.regs);
      Kernel::SetFpuRegisters(t, &f);
    }
    s->kind = 2;
    s->code = -4;
  };
  ExecHooks::Installed().insertBreak = [](dbg::TargetAddrRec, uint8_t* saved) { *saved = 0; };
  ExecHooks::Installed().removeBreak = [](dbg::TargetAddrRec, uint8_t) {};
}

// The words of an evaluator line up to a comment.
std::vector<std::string> EtWords(Call& c) {
  std::vector<std::string> words;
  for (std::string a; c.in >> a && a[0] != '#';) words.push_back(a);
  return words;
}

void EtFpuLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint32_t n = 0;
  if (args.size() != 2 || !ScriptNumber(args[0], &n) || n > 7) return c.Fail("fpu N VALUE");
  et_fpu.push_back({int(n), strtod(args[1].c_str(), nullptr)});
}

void EtCallLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  EtCall call;
  if (args.empty() || !ScriptNumber(args[0], &call.entry)) return c.Fail("call ENTRY ...");
  for (size_t i = 1; i < args.size(); ++i) {
    uint32_t v = 0;
    if (args[i] == "fault") {
      call.fault = true;
    } else if (i + 1 < args.size() && args[i] == "st0") {
      call.setSt0 = true;
      call.st0 = strtod(args[++i].c_str(), nullptr);
    } else if (i + 1 < args.size() && ScriptNumber(args[i + 1], &v) &&
               (args[i] == "pop" || args[i] == "eax" || args[i] == "edx")) {
      if (args[i] == "pop") call.pop = v;
      if (args[i] == "eax") call.setEax = true, call.eax = v;
      if (args[i] == "edx") call.setEdx = true, call.edx = v;
      ++i;
    } else {
      return c.Fail("call ENTRY [pop N] [eax V] [edx V] [st0 VALUE] [fault]");
    }
  }
  et_calls.push_back(call);
}

void EtFrameLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint32_t m = 0, p = 0, o = 0;
  if (args.size() != 3 || !ScriptNumber(args[0], &m) || !ScriptNumber(args[1], &p) || !ScriptNumber(args[2], &o))
    return c.Fail("frame MODULE PROC OFFSET");
  CallList::Push(uint16_t(m), uint16_t(p), dbg::MakeAddr(dbg::AddrFlat, 0, o));
}

void EtModuleLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  if (args.size() != 1) return c.Fail("module FILE");
  // --addr-kind 3: a 16-bit program, its addresses segment:offset
  if (et_addrKind == 3 && !et_hasSymbols) et_program.SixteenBit();
  et_lastModule = et_program.Module(args[0]);
  et_lastProc = 0xFFFF;
  et_hasSymbols = true;
}

void EtGlobalLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint16_t type = 0;
  dbg::TargetAddrRec at;
  std::string why;
  if (args.size() < 3 || args.size() > 4 || !et_lastModule || !EtType(args, 1, &type, &why) || !EtAddr(args[2], &at))
    return c.Fail(why.empty() ? std::string("global NAME KIND ADDR [TARGET] (after a module)") : why);
  et_program.Static(et_lastModule, args[0], type, at.offset, at.tag == dbg::AddrSegmented ? at.segment : 1);
}

void EtRecordLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint32_t size = 0, kind = 37;
  if (args.empty() || args.size() > 2 || !ScriptNumber(args[0], &size) || (args.size() == 2 && !ScriptNumber(args[1], &kind)) ||
      (kind != 37 && kind != 38 && kind != 65))
    return c.Fail("record SIZE [KIND]");
  if (et_addrKind == 3 && !et_hasSymbols) et_program.SixteenBit();
  EtRecord r;
  r.fields = et_program.Reserve();
  r.index = et_program.Reserve();
  r.kind = uint8_t(kind);
  r.size = size;
  et_records.push_back(r);
  et_lastRecord = uint32_t(0x1000 + et_records.size() - 1);
  et_hasSymbols = true;
}

void EtTypeLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint32_t index = 0;
  const EtRecord* r = args.size() == 2 && ScriptNumber(args[1], &index) ? EtRecordOf(index) : nullptr;
  if (!r) return c.Fail("type NAME INDEX (after the type)");
  et_program.TypeName(args[0], r->index);
}

void EtModelLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  // the compile flags word of each memory model: ambient data and code, 32-bit
  static const std::pair<uint32_t, uint16_t> kFlags[] = {{2, 0x000}, {3, 0x100}, {4, 0x020}, {5, 0x120},
                                                         {6, 0x240}, {7, 0x800}, {8, 0x900}, {9, 0x820},
                                                         {10, 0x920}};
  uint32_t model = 0;
  if (args.size() != 1 || !et_lastModule || !ScriptNumber(args[0], &model)) return c.Fail("model N (after a module)");
  for (const auto& [m, flags] : kFlags)
    if (m == model) et_program.CompileFlags(et_lastModule, flags);
}

void EtBasedLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  dbg::TargetAddrRec at, base;
  uint32_t variant = 0, target = 0;
  if (args.size() != 5 || !et_lastModule || !EtAddr(args[1], &at) || !ScriptNumber(args[2], &variant) || variant > 2 ||
      !EtAddr(args[3], &base) || !ScriptNumber(args[4], &target) || target > 255 || !CvWrite::KindTypeIndex(uint8_t(target)))
    return c.Fail("based NAME ADDR VARIANT BASE TARGETKIND (after a module; VARIANT 0, 1 or 2)");
  // a pointer based on a type, on itself, or on a segment (pointer types 8, 9 and 3)
  CvWrite::Bytes p;
  p.u16(0x0002).u16(variant == 0 ? 8 : variant == 1 ? 9 : 3).u16(CvWrite::KindTypeIndex(uint8_t(target)));
  if (variant == 0) p.u16(0);
  if (variant == 2) p.u16(base.segment);
  et_program.Static(et_lastModule, args[0], et_program.Type(p), at.offset, at.tag == dbg::AddrSegmented ? at.segment : 1);
}

void EtMemberLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  CvWrite::ProgramFile::Field m;
  uint32_t offset = 0;
  std::string why;
  if (args.size() < 3 || args.size() > 4 || !EtRecordOf(et_lastRecord) || !EtType(args, 1, &m.type, &why) ||
      !ScriptNumber(args[2], &offset) || offset > 0xFFFF)
    return c.Fail(why.empty() ? std::string("member NAME KIND OFFSET [TARGET] (after a record)") : why);
  m.name = args[0];
  m.offset = offset;
  EtRecordOf(et_lastRecord)->members.push_back(m);
}

void EtProcLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  dbg::TargetAddrRec start;
  uint32_t length = 0, ret = 0, conv = 0;
  if (args.size() != 5 || !et_lastModule || !EtAddr(args[1], &start) || !ScriptNumber(args[2], &length) ||
      !ScriptNumber(args[3], &ret) || ret > 255 || !ScriptNumber(args[4], &conv))
    return c.Fail("proc NAME START LENGTH RETKIND CONVENTION (after a module)");
  uint16_t type = et_program.Procedure(ret ? CvWrite::KindTypeIndex(uint8_t(ret)) : 0, CvWrite::CallingForm(conv));
  et_lastProc = et_program.Proc(et_lastModule, args[0], start.offset, length, type,
                                start.tag == dbg::AddrSegmented ? start.segment : 1);
}

void EtLocalLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint16_t type = 0;
  long off = 0;
  char* end = nullptr;
  std::string why;
  if (args.size() >= 3) off = strtol(args[2].c_str(), &end, 0);
  if (args.size() < 3 || args.size() > 4 || et_lastProc == 0xFFFF || !EtType(args, 1, &type, &why) || !end || *end)
    return c.Fail(why.empty() ? std::string("local NAME KIND FRAMEOFFSET [TARGET] (after a proc)") : why);
  et_program.Local(et_lastModule, et_lastProc, args[0], type, int32_t(off));
}

void EtSetLine(Call& c) {
  return c.Fail("a set type has no CodeView form");
}

void EtScopeLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  if (args.size() != 1 || !EtAddr(args[0], &et_scope)) return c.Fail("scope ADDR");
  et_hasScope = true;
}

void EtPmodeLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint32_t k = 0;
  if (args.size() != 1 || !ScriptNumber(args[0], &k) || k > 2) return c.Fail("pmode N");
  dbg::ProcessorMode = uint8_t(k);
}

void EtEnvkindLine(Call& c) {
  const std::vector<std::string> args = EtWords(c);
  uint32_t k = 0;
  if (args.size() != 1 || !ScriptNumber(args[0], &k)) return c.Fail("envkind N");
  dbg::TargetEnvKind = uint8_t(k);
}
// The evaluator's own lines of a script (the list at the top of this file says what each does);
// each handler checks its words itself, since a comment may follow them.
const pf::hostkit::VerbTable& EtVerbs() {
  using pf::hostkit::kAnyWords;
  static const pf::hostkit::VerbTable verbs({
      {"fpu", "fpu N VALUE", 0, kAnyWords, EtFpuLine},
      {"call", "call ENTRY [pop N] [eax V] [edx V] [st0 VALUE] [fault]", 0, kAnyWords, EtCallLine},
      {"frame", "frame MODULE PROC OFFSET", 0, kAnyWords, EtFrameLine},
      {"module", "module FILE", 0, kAnyWords, EtModuleLine},
      {"global", "global NAME KIND ADDR [TARGET]", 0, kAnyWords, EtGlobalLine},
      {"record", "record SIZE [KIND]", 0, kAnyWords, EtRecordLine},
      {"type", "type NAME INDEX", 0, kAnyWords, EtTypeLine},
      {"model", "model N", 0, kAnyWords, EtModelLine},
      {"based", "based NAME ADDR VARIANT BASE TARGETKIND", 0, kAnyWords, EtBasedLine},
      {"member", "member NAME KIND OFFSET [TARGET]", 0, kAnyWords, EtMemberLine},
      {"proc", "proc NAME START LENGTH RETKIND CONVENTION", 0, kAnyWords, EtProcLine},
      {"local", "local NAME KIND FRAMEOFFSET [TARGET]", 0, kAnyWords, EtLocalLine},
      {"set", "set ...", 0, kAnyWords, EtSetLine},
      {"scope", "scope ADDR", 0, kAnyWords, EtScopeLine},
      {"pmode", "pmode N", 0, kAnyWords, EtPmodeLine},
      {"envkind", "envkind N", 0, kAnyWords, EtEnvkindLine},
  });
  return verbs;
}

// Splits the script into the evaluator's lines and the target's lines (the others, which keep
// their line numbers in the target's text).
bool EtReadScript(const std::string& text, std::string* target, std::string* error) {
  std::istringstream in(text);
  pf::hostkit::ScriptReader reader(in);
  int lines = 0;
  for (pf::hostkit::ScriptLine line; reader.Next(line);) {
    for (; lines < line.number - 1; ++lines) *target += "\n";
    ++lines;
    if (!EtVerbs().Find(pf::hostkit::VerbOf(line.text))) {
      *target += line.text + "\n";
      continue;
    }
    if (const pf::Status ran = EtVerbs().Run("", line); !ran) {
      *error = ran.error().message;
      return false;
    }
    *target += "\n";
  }
  return true;
}
std::vector<uint8_t> EtParseHex(const std::string& text, bool* ok) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  *ok = true;
  for (std::string w; in >> w;) {
    uint32_t v = 0;
    if (!ScriptNumber("0x" + w, &v) || v > 0xFF) {
      *ok = false;
      return out;
    }
    out.push_back(uint8_t(v));
  }
  return out;
}

// Before a run: the registers it starts from; the run control's calls and the refreshed views
// are forgotten.
RegSetRec EtBeginRun() {
  RegSetRec before;
  Kernel::GetRegisters(Threads::Current(), &before);
  ExecHooks::Calls().clear();
  et_refreshed.clear();
  return before;
}

// What a run did: the run control's calls, the refreshed view kinds and the registers it changed.
void EtReportRun(const RegSetRec& before) {
  uint16_t t = Threads::Current();
  for (const std::string& c : ExecHooks::Calls()) std::cout << "  run control: " << c << "\n";
  for (const std::string& r : et_refreshed) std::cout << "  refresh: kind " << r << "\n";
  RegSetRec after;
  Kernel::GetRegisters(t, &after);
  const char* names[10] = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp", "eip", "eflags"};
  const uint32_t* b[10] = {&before.eax, &before.ebx, &before.ecx, &before.edx, &before.esi,
                           &before.edi, &before.ebp, &before.esp, &before.eip, &before.eflags};
  const uint32_t* a[10] = {&after.eax, &after.ebx, &after.ecx, &after.edx, &after.esi,
                           &after.edi, &after.ebp, &after.esp, &after.eip, &after.eflags};
  for (int i = 0; i < 10; ++i)
    if (*a[i] != *b[i]) std::cout << "  changed: " << names[i] << " " << EtHex(*b[i]) << " -> " << EtHex(*a[i]) << "\n";
}

void EtRunCode(const std::string& hex) {
  std::cout << "code " << hex << "\n";
  bool ok = false;
  std::vector<uint8_t> code = EtParseHex(hex, &ok);
  if (!ok) {
    std::cout << "  -- error: not a byte sequence\n";
    return;
  }
  const RegSetRec before = EtBeginRun();
  CompiledExprRec rec;
  rec.codeLength = uint16_t(code.size());
  rec.code = code.data();
  ExprMachine::ResetStack();
  bool done = false;
  ExprMachine::Run(&rec, &done);
  if (done) {
    std::cout << "  ok\n";
  } else {
    std::cout << "  error: " << ExprMachine::ErrorText() << "\n";
  }
  std::string items;
  for (int i = 0; i < ExprMachine::Count(); ++i) items += " " + EtHex(ExprMachine::Item(i), 4);
  std::cout << "  stack" << (items.empty() ? " (empty)" : items) << "\n";
  EtReportRun(before);
}

std::string EtShown(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == 30 ? std::string("<30>") : std::string(1, ch);
  return out;
}

CompiledExprRec* EtCompile(const std::string& text) {
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  if (!ok) {
    std::cout << "  error: " << EtShown(Expr::LastError()) << "\n";
    return nullptr;
  }
  if (!rec) {
    std::cout << "  no code\n";
    return nullptr;
  }
  std::string code;
  for (int i = 0; i < rec->codeLength; ++i) code += " " + EtHex(rec->code[i], 2);
  std::cout << "  code" << code << "\n";
  if (rec->dataLength) {
    std::string data;
    for (int i = 0; i < rec->dataLength; ++i) data += " " + EtHex(rec->data[i], 2);
    std::cout << "  data" << data << "\n";
  }
  std::cout << "  type kind " << int(rec->resultType.kind) << "\n";
  return rec;
}

// The caption's statuses shown while the names were searched.
void EtReportStatuses() {
  for (const std::string& c : DbgLink::Calls())
    if (c.rfind("status ", 0) == 0) std::cout << "  caption: \"" << c.substr(c.find(' ', 7) + 1) << "\"\n";
  DbgLink::Calls().clear();
}

void EtEval(const std::string& text, bool run) {
  std::cout << (run ? "eval " : "compile ") << text << "\n";
  DbgLink::Calls().clear();
  CompiledExprRec* rec = EtCompile(text);
  EtReportStatuses();
  if (!rec || !run) {
    Expr::Free(&rec);
    return;
  }
  const RegSetRec before = EtBeginRun();
  DbgLink::Calls().clear();
  ValueFmt::ValueRec v;
  bool ok = false;
  Expr::Evaluate(rec, &ok, &v);
  if (!ok) {
    std::cout << "  run error: " << ExprMachine::ErrorText() << "\n";
  } else {
    // the value's bytes (a number, a real, a set), then the address it holds or stands at
    const dbg::TargetAddrRec at = v.valueClass == 19 || v.valueClass == 22 ? v.where : v.target;
    std::string bytes;
    for (int i = 0; i < 10; ++i) bytes += " " + EtHex(v.bytes[i], 2);
    std::cout << "  value kind " << int(rec->resultType.kind) << " bytes" << bytes << " pointer "
              << EtHex(at.segment, 4) << ":" << EtHex(at.offset) << "\n";
  }
  EtReportRun(before);
  Expr::Free(&rec);
}

}  // namespace

int main(int argc, char** argv) {
  // A fatal error of the kernel has been reported when the handler is called; the program ends
  // with the debugger's exit code 1, after what it printed.
  Win32Dbg::SetFatalHandler([](int, const char*) {
    std::cout.flush();
    ExitProcess(1);
  });
  std::string scriptPath, symbolsPath;
  std::vector<std::pair<std::string, std::string>> actions;
  uint32_t addrKind = 4;
  bool selectFpu = false;
  uint8_t language = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      scriptPath = argv[++i];
    } else if (a == "--addr-kind" && i + 1 < argc && ScriptNumber(argv[i + 1], &addrKind)) {
      ++i;
    } else if (a == "--symbols" && i + 1 < argc) {
      symbolsPath = argv[++i];
    } else if (a == "--select-fpu") {
      selectFpu = true;
    } else if (a == "--lang" && i + 1 < argc) {
      std::string l = argv[++i];
      if (l == "c") language = 0;
      else if (l == "m2") language = 1;
      else if (l == "pas") language = 3;
      else {
        std::cerr << "exprtool: --lang c|m2|pas\n";
        return 2;
      }
    } else if ((a == "--compile" || a == "--eval") && i + 1 < argc) {
      actions.push_back({a.substr(2), argv[++i]});
    } else if (a == "--code" && i + 1 < argc) {
      actions.push_back({"code", argv[++i]});
    } else if (a == "--dump" && i + 2 < argc) {
      actions.push_back({"dump", std::string(argv[i + 1]) + " " + argv[i + 2]});
      i += 2;
    } else {
      std::cerr << "usage: exprtool --script FILE [--symbols FILE] [--addr-kind 3|4] [--lang c|m2|pas] [--select-fpu] [--code HEX]... [--compile TEXT]... [--eval TEXT]... [--dump ADDR N]...\n";
      return 2;
    }
  }
  if (scriptPath.empty()) {
    std::cerr << "exprtool: a target script is needed (--script FILE)\n";
    return 2;
  }
  std::ifstream f(scriptPath, std::ios::binary);
  if (!f) {
    std::cerr << "exprtool: cannot read the script " << scriptPath << "\n";
    return 2;
  }
  std::stringstream text;
  text << f.rdbuf();
  Kernel::Init();
  TargetArith::Init();
  CallList::Clear();
  et_addrKind = uint8_t(addrKind);
  dbg::TargetEnvKind = 3;
  ExprAddrKind = uint8_t(addrKind);
  if (!symbolsPath.empty()) {
    // the program's symbol file, opened before the script names its types: its globals (with
    // their types) and public symbols resolve names
    FileIO::Init();
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(int(symbolsPath.size()), symbolsPath.c_str(), 0, 1, 0, &modules, &result);
    if (result != 0) {
      std::cerr << "exprtool: cannot read the symbols of " << symbolsPath << " (" << result << ")\n";
      return 2;
    }
    // its modules into the module table: their procedures' locals serve the scope
    ModTable::Init();
    ModTable::LoadSymbols(1, modules, nullptr);
    std::cout << "symbols " << symbolsPath.substr(symbolsPath.find_last_of('/') + 1) << ": " << modules << " modules\n";
  }
  std::string targetText, error;
  auto script = std::make_shared<w32dbg::Script>();
  if (!EtReadScript(text.str(), &targetText, &error) || !dbgcheck::LoadScript(targetText, *script, &error)) {
    std::cerr << "exprtool: " << scriptPath << ": " << error << "\n";
    return 2;
  }
  if (et_hasSymbols && !symbolsPath.empty()) {
    std::cerr << "exprtool: " << scriptPath << ": the script declares symbols and --symbols names a file\n";
    return 2;
  }
  if (et_hasSymbols && !EtLoadSymbols(&error)) {
    std::cerr << "exprtool: " << scriptPath << ": " << error << "\n";
    return 2;
  }
  uint8_t envKind = dbg::TargetEnvKind;
  w32dbg::UseScript(script);
  StopRec start;
  Win32Dbg::StartProgram("C:\\prog.exe", &start);
  if (start.stopCode != 0) {
    std::cerr << "exprtool: the scripted program did not start (" << start.stopCode << ")\n";
    return 1;
  }
  dbg::ProgramLoaded = true;
  TargetMem::InstallWin32();
  Threads::Clear();
  Threads::Rebuild();
  dbg::TargetEnvKind = envKind;
  ExprAddrKind = uint8_t(addrKind);
  ExprSyms::SetCurrentModule(language, uint8_t(addrKind));
  if (et_hasScope) ExprSyms::SetScope(et_scope);
  for (const EtFpu& x : et_fpu) {
    FpuBlockRec fb;
    Kernel::GetFpuRegisters(Threads::Current(), &fb);
    RealConv::DoubleToExtended(x.value, fb.regs + 10 * x.n);
    Kernel::SetFpuRegisters(Threads::Current(), &fb);
  }
  if (selectFpu) {
    CurSel::SelEntry e;
    e.kind = 3;
    e.thread = Threads::Current();
    CurSel::SetCurrent(6, e);
  }
  EtInstallRunControl();
  ViewKinds::Reset();
  std::vector<ViewRec> views(4);
  const int kinds[4] = {3, 5, 7, 19};
  for (int i = 0; i < 4; ++i) {
    views[size_t(i)].kind = kinds[i];
    views[size_t(i)].redraw = [](ViewRec& v) { et_refreshed.push_back(std::to_string(v.kind)); };
    ViewKinds::Add(&views[size_t(i)]);
  }
  for (const auto& [what, arg] : actions) {
    if (what == "code") {
      EtRunCode(arg);
    } else if (what == "compile" || what == "eval") {
      EtEval(arg, what == "eval");
    } else {
      std::istringstream in(arg);
      std::string as, ns;
      in >> as >> ns;
      uint32_t addr = 0, n = 0;
      if (!ScriptNumber(as, &addr) || !ScriptNumber(ns, &n) || n > 256) {
        std::cout << "dump: -- error: ADDR N\n";
        continue;
      }
      std::vector<uint8_t> bytes(n);
      Kernel::ReadBytes(dbg::FlatAddr(addr), bytes.data(), n);
      std::string line = "dump " + EtHex(addr) + ":";
      for (uint8_t b : bytes) line += " " + EtHex(b, 2);
      std::cout << line << "\n";
    }
  }
  std::cout.flush();
  Win32Dbg::KillDebuggee();
  ExitProcess(0);
}
