// exprtool: the expression evaluator against a scripted target. The script is dbgcheck's target
// language (pages, bytes, registers) with these lines of the evaluator's own:
//   fpu N VALUE                     x87 register ST(N) holds the double VALUE
//   call ENTRY [pop N] [eax V] [edx V] [st0 VALUE] [fault]
//                                   a function of the program: when the evaluator runs it, it
//                                   leaves these registers and returns (popping N bytes: the
//                                   return address and what it removes), or faults
//   frame MODULE PROC OFFSET        a call-list entry (the newest last)
//   envkind N                       the target kind (0 real mode, 1 16-bit Windows, 3 Win32)
//   module FILE [LANGUAGE]          a module of the program's symbols (numbered from 1)
//   global NAME KIND ADDR [TARGET]  a global of the last module (ADDR is OFFSET or SEL:OFFSET); a
//                                   record (kind 1) names its type index, a pointer (kind 36) the
//                                   kind it points to or a record's type index (from 0x1000);
//                                   KIND tINDEX is a type index of the --symbols file (locals,
//                                   members and globals alike)
//   proc NAME START LENGTH RETKIND CONVENTION
//                                   a procedure of the last module
//   local NAME KIND FRAMEOFFSET [TARGET]
//                                   a local of the last procedure (the offset may be negative)
//   record SIZE [KIND]              a record type (37 structure, 38 union, 65 class), type indexes
//                                   from 0x1000 in order
//   member NAME KIND OFFSET [TARGET]
//                                   a data member of the last record
//   set SIZE LOW HIGH [ELEMKIND]    a set type of SIZE bytes with elements LOW..HIGH (of kind
//                                   ELEMKIND, 5 by default), type indexes as for records
//   type NAME INDEX                 a type name of the last module for the type index INDEX
//   model N                         the memory model of the last module (0 unknown, 2 small, 3
//                                   medium, 4 compact, 5 large, 7 flat, ...)
//   based NAME ADDR VARIANT BASE TARGETKIND
//                                   a based pointer global of the last module: VARIANT 0 on
//                                   nothing, 1 on its own segment, 2 on the segment BASE, 3 on
//                                   the address BASE (OFFSET or SEL:OFFSET)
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
#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "exprmachine.h"
#include "realconv.h"
#include "sym/calllist.h"
#include "sym/expr.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/progtypes_standin.h"
#include "sym/symread.h"
#include "sym/symtable_standin.h"
#include "dbglink.h"
#include "exprclass.h"
#include "exprsyms.h"

namespace {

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

bool EtNum(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  unsigned long long v = strtoull(s.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull) return false;
  *out = uint32_t(v);
  return true;
}

std::vector<EtCall> et_calls;
std::vector<EtFpu> et_fpu;
std::vector<std::string> et_refreshed;
uint8_t et_addrKind = 4;
bool et_hasScope = false;
uint16_t et_lastProc = 0;
dbg::TargetAddrRec et_scope;

// A type descriptor from a kind and the optional target of a global, local or member.
bool EtType(const std::vector<std::string>& args, size_t kindAt, ExprTypeDesc* t) {
  uint32_t kind = 0, target = 0;
  if (args[kindAt].size() > 1 && args[kindAt][0] == 't') {
    // tINDEX: a type index of the symbol file (--symbols)
    if (!SymRead::Current() || !EtNum(args[kindAt].substr(1), &target) || target > 0xFFFF) return false;
    *t = ExprClass::FromTypeIndex(uint16_t(target));
    return args.size() <= kindAt + 2 && t->kind != 28;
  }
  if (!EtNum(args[kindAt], &kind) || kind > 255) return false;
  t->kind = uint8_t(kind);
  if (args.size() <= kindAt + 2) return kind != 1;
  if (!EtNum(args[kindAt + 2], &target)) return false;
  if (kind == 1) {
    t->index = target;
  } else if (kind == 36 && target >= 0x1000) {
    t->index = target;
  } else if (kind == 36) {
    t->targetKind = uint8_t(target);
    t->byKind = 1;
  } else {
    return false;
  }
  return true;
}
uint32_t et_lastRecord = 0;

// OFFSET or SEL:OFFSET, tagged by the address kind.
bool EtAddr(const std::string& s, dbg::TargetAddrRec* out) {
  uint32_t sel = 0, off = 0;
  size_t colon = s.find(':');
  if (colon == std::string::npos) {
    if (!EtNum(s, &off)) return false;
  } else if (!EtNum(s.substr(0, colon), &sel) || sel > 0xFFFF || !EtNum(s.substr(colon + 1), &off)) {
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

// Splits the script into the evaluator's lines and the target's lines.
bool EtReadScript(const std::string& text, std::string* target, std::string* error) {
  std::istringstream in(text);
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    std::istringstream words(line);
    std::string w;
    words >> w;
    std::vector<std::string> args;
    for (std::string a; words >> a;) {
      if (a[0] == '#') break;
      args.push_back(a);
    }
    auto bad = [&](const char* what) {
      *error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (w == "fpu") {
      uint32_t n = 0;
      if (args.size() != 2 || !EtNum(args[0], &n) || n > 7) return bad("fpu N VALUE");
      et_fpu.push_back({int(n), strtod(args[1].c_str(), nullptr)});
    } else if (w == "call") {
      EtCall c;
      if (args.empty() || !EtNum(args[0], &c.entry)) return bad("call ENTRY ...");
      for (size_t i = 1; i < args.size(); ++i) {
        uint32_t v = 0;
        if (args[i] == "fault") {
          c.fault = true;
        } else if (i + 1 < args.size() && args[i] == "st0") {
          c.setSt0 = true;
          c.st0 = strtod(args[++i].c_str(), nullptr);
        } else if (i + 1 < args.size() && EtNum(args[i + 1], &v) &&
                   (args[i] == "pop" || args[i] == "eax" || args[i] == "edx")) {
          if (args[i] == "pop") c.pop = v;
          if (args[i] == "eax") c.setEax = true, c.eax = v;
          if (args[i] == "edx") c.setEdx = true, c.edx = v;
          ++i;
        } else {
          return bad("call ENTRY [pop N] [eax V] [edx V] [st0 VALUE] [fault]");
        }
      }
      et_calls.push_back(c);
    } else if (w == "frame") {
      uint32_t m = 0, p = 0, o = 0;
      if (args.size() != 3 || !EtNum(args[0], &m) || !EtNum(args[1], &p) || !EtNum(args[2], &o))
        return bad("frame MODULE PROC OFFSET");
      CallList::Push(uint16_t(m), uint16_t(p), dbg::MakeAddr(dbg::AddrFlat, 0, o));
    } else if (w == "module") {
      uint32_t lang = 0;
      if (args.empty() || args.size() > 2 || (args.size() == 2 && !EtNum(args[1], &lang)))
        return bad("module FILE [LANGUAGE]");
      SymTable::AddModule(args[0], uint8_t(lang));
    } else if (w == "global") {
      SymTable::Global g;
      if (args.size() < 3 || args.size() > 4 || !SymTable::LastModule() || !EtType(args, 1, &g.type) ||
          !EtAddr(args[2], &g.addr))
        return bad("global NAME KIND ADDR [TARGET] (after a module)");
      g.name = args[0];
      SymTable::AddGlobal(SymTable::LastModule(), g);
    } else if (w == "record") {
      uint32_t size = 0, kind = 37;
      if (args.empty() || args.size() > 2 || !EtNum(args[0], &size) || (args.size() == 2 && !EtNum(args[1], &kind)))
        return bad("record SIZE [KIND]");
      ProgTypes::Record r;
      r.size = size;
      r.kind = uint8_t(kind);
      et_lastRecord = ProgTypes::Add(r);
    } else if (w == "set") {
      uint32_t size = 0, low = 0, high = 0, elem = 5;
      if (args.size() < 3 || args.size() > 4 || !EtNum(args[0], &size) || !EtNum(args[1], &low) ||
          !EtNum(args[2], &high) || (args.size() == 4 && !EtNum(args[3], &elem)))
        return bad("set SIZE LOW HIGH [ELEMKIND]");
      ProgTypes::Record r;
      r.kind = 26;
      r.size = size;
      r.element.kind = uint8_t(elem);
      r.element.low = int32_t(low);
      r.element.high = int32_t(high);
      et_lastRecord = ProgTypes::Add(r);
    } else if (w == "type") {
      uint32_t index = 0;
      if (args.size() != 2 || !SymTable::LastModule() || !EtNum(args[1], &index) || !ProgTypes::Get(index))
        return bad("type NAME INDEX (after a module and the type)");
      SymTable::AddType(SymTable::LastModule(), args[0], ProgTypes::TypeOf(index));
    } else if (w == "model") {
      uint32_t model = 0;
      if (args.size() != 1 || !SymTable::LastModule() || !EtNum(args[0], &model)) return bad("model N (after a module)");
      SymTable::SetMemoryModel(SymTable::LastModule(), uint8_t(model));
    } else if (w == "based") {
      SymTable::Global g;
      uint32_t variant = 0, target = 0;
      if (args.size() != 5 || !SymTable::LastModule() || !EtAddr(args[1], &g.addr) || !EtNum(args[2], &variant) ||
          variant > 5 || !EtAddr(args[3], &g.type.base) || !EtNum(args[4], &target))
        return bad("based NAME ADDR VARIANT BASE TARGETKIND (after a module)");
      g.name = args[0];
      g.type.kind = 36;
      g.type.pointerMode = 2;
      g.type.basedKind = uint8_t(variant);
      g.type.byKind = 1;
      g.type.targetKind = uint8_t(target);
      SymTable::AddGlobal(SymTable::LastModule(), g);
    } else if (w == "member") {
      ProgTypes::Member m;
      if (args.size() < 3 || args.size() > 4 || !ProgTypes::Get(et_lastRecord) || !EtType(args, 1, &m.type) ||
          !EtNum(args[2], &m.offset))
        return bad("member NAME KIND OFFSET [TARGET] (after a record)");
      m.name = args[0];
      ProgTypes::AddMember(et_lastRecord, m);
    } else if (w == "proc") {
      SymTable::Proc pr;
      uint32_t ret = 0, conv = 0;
      if (args.size() != 5 || !SymTable::LastModule() || !EtAddr(args[1], &pr.start) || !EtNum(args[2], &pr.length) ||
          !EtNum(args[3], &ret) || !EtNum(args[4], &conv))
        return bad("proc NAME START LENGTH RETKIND CONVENTION (after a module)");
      pr.name = args[0];
      pr.type.kind = 2;
      pr.type.targetKind = uint8_t(ret);
      pr.type.index = conv;
      et_lastProc = SymTable::AddProc(SymTable::LastModule(), pr);
    } else if (w == "local") {
      SymTable::Local l;
      long off = 0;
      char* end = nullptr;
      if (args.size() >= 3) off = strtol(args[2].c_str(), &end, 0);
      if (args.size() < 3 || args.size() > 4 || !et_lastProc || !EtType(args, 1, &l.type) || !end || *end)
        return bad("local NAME KIND FRAMEOFFSET [TARGET] (after a proc)");
      l.name = args[0];
      l.frameOffset = int32_t(off);
      SymTable::AddLocal(SymTable::LastModule(), et_lastProc, l);
    } else if (w == "scope") {
      if (args.size() != 1 || !EtAddr(args[0], &et_scope)) return bad("scope ADDR");
      et_hasScope = true;
    } else if (w == "envkind") {
      uint32_t k = 0;
      if (args.size() != 1 || !EtNum(args[0], &k)) return bad("envkind N");
      dbg::TargetEnvKind = uint8_t(k);
    } else {
      *target += line + "\n";
      continue;
    }
    *target += "\n";  // keeps the target's line numbers
  }
  return true;
}

std::vector<uint8_t> EtParseHex(const std::string& text, bool* ok) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  *ok = true;
  for (std::string w; in >> w;) {
    uint32_t v = 0;
    if (!EtNum("0x" + w, &v) || v > 0xFF) {
      *ok = false;
      return out;
    }
    out.push_back(uint8_t(v));
  }
  return out;
}

void EtRunCode(const std::string& hex) {
  std::cout << "code " << hex << "\n";
  bool ok = false;
  std::vector<uint8_t> code = EtParseHex(hex, &ok);
  if (!ok) {
    std::cout << "  -- error: not a byte sequence\n";
    return;
  }
  uint16_t t = Threads::Current();
  RegSetRec before;
  Kernel::GetRegisters(t, &before);
  ExecHooks::Calls().clear();
  et_refreshed.clear();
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
  uint16_t t = Threads::Current();
  RegSetRec before;
  Kernel::GetRegisters(t, &before);
  ExecHooks::Calls().clear();
  et_refreshed.clear();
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
  std::string scriptPath, symbolsPath;
  std::vector<std::pair<std::string, std::string>> actions;
  uint32_t addrKind = 4;
  bool selectFpu = false;
  uint8_t language = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      scriptPath = argv[++i];
    } else if (a == "--addr-kind" && i + 1 < argc && EtNum(argv[i + 1], &addrKind)) {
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
  SymTable::Clear();
  ProgTypes::Clear();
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
      if (!EtNum(as, &addr) || !EtNum(ns, &n) || n > 256) {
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
