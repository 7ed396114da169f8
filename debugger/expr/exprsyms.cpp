// The syntax-independent compile steps (exprsyms.h).
#include "exprsyms.h"

#include "cexpr.h"
#include "exprmachine.h"
#include "mpexpr.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbglink.h"
#include "sym/calllist.h"
#include "sym/msgnames.h"
#include "exprclass.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "sym/symtable_standin.h"

namespace ExprSyms {
namespace {
uint8_t es_language = 0;
uint8_t es_addrKind = 4;
uint16_t es_module = 0;
uint16_t es_proc = 2072;
dbg::TargetAddrRec es_scopeAddr;

void EsName(ExprSymRec* s, const std::string& name) {
  memset(s->name, 0, sizeof s->name);
  strncpy(s->name, name.c_str(), 32);
}

bool EsFindLocal(const char* name, uint16_t module, uint16_t proc, ExprSymRec* out) {
  const SymTable::Proc* p = SymTable::GetProc(module, proc);
  if (!p) return false;
  for (const SymTable::Local& l : p->locals) {
    if (l.name != name) continue;
    ExprSymRec s;
    EsName(&s, l.name);
    s.symClass = 4;
    s.type = l.type;
    s.location = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, uint32_t(l.frameOffset));
    s.moduleNumber = module;
    s.procNumber = proc;
    *out = s;
    return true;
  }
  return false;
}

// A local of the procedure of the symbol file's module table whose code holds the scope address:
// frame-relative (its procedure's module and number for the frame lookup), static or in a register.
bool EsFindSymbolFileLocalAt(const char* name, dbg::TargetAddrRec at, ExprSymRec* out) {
  if (!SymRead::Current() || ModTable::LastModule() == 0 || TargetArith::IsZero(at)) return false;
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(at, &index, &proc);
  uint16_t m = uint16_t(index & 0xFFFF);
  if (m == 0 || m >= ModTable::kNone || proc == ModTable::kNoProc || ModTable::GetProcKind(index, proc) == 3)
    return false;
  uint32_t procPos = ModTable::GetProcSymbol(index, proc);
  int kind = 0;
  TypeInfo::TypeRef type;
  dbg::TargetAddrRec addr;
  uint16_t reg = 0;
  if (!procPos || !SymRead::FindLocal(procPos, strlen(name), name, &kind, &type, &addr, &reg)) return false;
  ExprSymRec s;
  EsName(&s, name);
  s.symClass = 4;
  s.type = ExprClass::FromTypeRef(type);
  s.moduleNumber = m;
  s.procNumber = proc;
  if (kind == 3) {
    s.location = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, addr.offset);
  } else if (kind == 2) {
    s.flags = 2;
    s.location = addr;
  } else if (kind == 4) {
    s.flags = 4;
    s.regNumber = uint8_t(reg);
  } else if (kind == 5) {
    // Counted from a register other than EBP (the stack pointer of a frame without one): only
    // the newest frame's registers are known, so only a local of the procedure running now.
    RegSetRec now;
    uint32_t nowIndex = 0;
    uint16_t nowProc = ModTable::kNoProc;
    Kernel::GetRegisters(Threads::Current(), &now);
    ModTable::FindProc(dbg::FlatAddr(now.eip), &nowIndex, &nowProc);
    if (uint16_t(nowIndex & 0xFFFF) != m || nowProc != proc) return false;
    s.flags = 8;
    s.regNumber = uint8_t(reg);
    s.location = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, addr.offset);
  } else {
    return false;
  }
  *out = s;
  return true;
}

bool EsFindSymbolFileLocal(const char* name, ExprSymRec* out) { return EsFindSymbolFileLocalAt(name, es_scopeAddr, out); }

bool EsFindInModule(const char* name, uint16_t module, ExprSymRec* out) {
  const SymTable::Module* m = SymTable::GetModule(module);
  if (!m) return false;
  for (const SymTable::Global& g : m->globals) {
    if (g.name != name) continue;
    ExprSymRec s;
    EsName(&s, g.name);
    s.symClass = 4;
    s.flags = 2;
    s.type = g.type;
    s.location = g.addr;
    s.moduleNumber = module;
    *out = s;
    return true;
  }
  for (size_t i = 0; i < m->procs.size(); ++i) {
    if (m->procs[i].name != name) continue;
    ExprSymRec s;
    EsName(&s, m->procs[i].name);
    s.symClass = 5;
    s.type = m->procs[i].type;
    s.start = m->procs[i].start;
    s.moduleNumber = module;
    s.procNumber = uint16_t(i + 1);
    *out = s;
    return true;
  }
  // a type name: class 7 for a class, else class 2
  for (const auto& [typeName, type] : m->types) {
    if (typeName != name) continue;
    ExprSymRec s;
    EsName(&s, typeName);
    s.symClass = ExprClass::IsClass(type) ? 7 : 2;
    s.type = type;
    s.moduleNumber = module;
    *out = s;
    return true;
  }
  return false;
}

// A data symbol or procedure of a symbol file with its type: the own symbols of the module of the
// module table (index 0: none), then the file's global symbols.
bool EsFindInFileModule(const char* name, uint32_t index, ExprSymRec* out) {
  uint16_t fileModule = 0;
  if ((index & 0xFFFF) != 0 && ModTable::IsValid(index)) {
    if (!SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(index)))) return false;
    fileModule = ModTable::GetFileModuleNo(index);
  }
  dbg::TargetAddrRec addr;
  TypeInfo::TypeRef type;
  int kind = -1;
  if (!SymRead::FindGlobalSymbol(fileModule, name, &addr, &type, &kind) || (kind != 0 && kind != 1)) return false;
  ExprSymRec s;
  EsName(&s, name);
  s.type = ExprClass::FromTypeRef(type);
  if (kind == 1) {
    s.symClass = 4;
    s.flags = 2;
    s.location = addr;
  } else {
    s.symClass = 5;
    s.start = addr;
    s.location = addr;
    if (s.type.kind != 2) s.type.kind = 46;
  }
  *out = s;
  return true;
}

// Every module in turn: those of the symbol table, then those of the module table read from a
// symbol file, the caption showing "Searching FILE..." before each but the last.
bool EsSearchAll(const char* name, ExprSymRec* out) {
  uint16_t tableModules = SymTable::LastModule();
  uint16_t fileModules = SymRead::Current() ? ModTable::LastModule() : 0;
  uint32_t last = uint32_t(tableModules) + fileModules;
  bool found = false;
  const uint8_t cursor = BusyCursor::Set(1);
  for (uint32_t n = 1; n <= last && !found; ++n) {
    bool inTable = n <= tableModules;
    uint16_t m = uint16_t(inTable ? n : n - tableModules);
    if (!inTable && !ModTable::IsValid(m)) continue;
    if (n < last) {
      std::string file = inTable ? SymTable::GetModule(m)->fileName : ModTable::GetFileName(m);
      std::string status = "Searching " + file + "...";
      TitleBar::PaintStatus(int(status.size()), status.c_str(), 0);
    }
    found = inTable ? EsFindInModule(name, m, out) : EsFindInFileModule(name, m, out);
  }
  TitleBar::PaintStatus(0, "", 0);
  TitleBar::Update();
  BusyCursor::Set(cursor);
  return found;
}
}  // namespace

namespace {
// A module of the module table holds the address, outside any procedure or in one the scope may
// enter.
bool EsInFileModule(dbg::TargetAddrRec a) {
  if (!SymRead::Current() || ModTable::LastModule() == 0 || TargetArith::IsZero(a)) return false;
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(a, &index, &proc);
  if ((index & 0xFFFF) == 0 || !ModTable::IsValid(index)) return false;
  return proc == ModTable::kNoProc || ModTable::GetProcKind(index, proc) != 3;
}

// The module of the source view's current selection: a module, or the module of a call-chain
// entry; 0 without one.
uint16_t EsSourceSelectionModule() {
  CurSel::SelEntry e;
  if (!CurSel::GetCurrent(5, &e)) return 0;
  if (e.kind == 2) return e.module;
  if (e.kind == 1) return CallList::GetModule(uint16_t(e.value));
  return 0;
}
}  // namespace

void SetScope(dbg::TargetAddrRec a) {
  es_scopeAddr = a;
  uint16_t m = 0, p = 2072;
  SymTable::FindProc(a, &m, &p);
  if (m && (p == 2072 || SymTable::GetProc(m, p)->kind != 3)) {
    es_module = m;
    es_proc = p;
    return;
  }
  es_proc = 2072;
  if (!m && EsInFileModule(a)) {
    es_module = 0;
    return;
  }
  // no module holds the address, or only a procedure the scope does not enter: the module the
  // source view shows
  uint16_t shown = EsSourceSelectionModule();
  es_module = shown ? shown : m;
}
bool NearData() {
  int model = 0;
  uint32_t index = 0;
  if (SymRead::Current() && ModTable::LastModule() != 0 && !TargetArith::IsZero(es_scopeAddr))
    ModTable::FindByAddr(es_scopeAddr, &index);
  if ((index & 0xFFFF) != 0 && ModTable::IsValid(index) &&
      SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(index)))) {
    model = SymRead::MemoryModelOfFlags(SymRead::CompileFlags(ModTable::GetFileModuleNo(index)));
  } else if (const SymTable::Module* m = SymTable::GetModule(es_module)) {
    model = m->memoryModel;
  }
  return model <= 3 || model == 7 || model == 8;
}

uint16_t ScopeModule() { return es_module; }
uint16_t ScopeProc() { return es_proc; }

bool FindInModule(const char* name, uint16_t module, ExprSymRec* out) {
  return module != 0 && EsFindInModule(name, module, out);
}

bool FindLocal(const char* name, const ExprSymRec& proc, ExprSymRec* out) {
  if (proc.moduleNumber != 0 && proc.procNumber != 0 && proc.procNumber != 2072 &&
      EsFindLocal(name, proc.moduleNumber, proc.procNumber, out))
    return true;
  return EsFindSymbolFileLocalAt(name, proc.start, out);
}

bool FindMember(const ExprTypeDesc& object, const char* name, ExprSymRec* out) {
  return ExprClass::FindMember(object, name, out);
}

bool Find(const char* name, ExprSymRec* out, ExprSymRec* thisSym, bool* throughThis) {
  if (throughThis) *throughThis = false;
  if (es_proc != 2072 && EsFindLocal(name, es_module, es_proc, out)) return true;
  if (EsFindSymbolFileLocal(name, out)) return true;
  ExprSymRec self;
  bool useThis = thisSym && ((es_proc != 2072 && EsFindLocal("this", es_module, es_proc, &self)) ||
                             EsFindSymbolFileLocal("this", &self));
  if (useThis) {
    if (self.type.kind == 36 && FindMember(self.type, name, out)) {
      *thisSym = self;
      if (throughThis) *throughThis = true;
      return true;
    }
    // the locals of the newest procedure of the call chain that is known and is not a method
    for (uint16_t i = CallList::FirstIndex(); i <= 64; ++i) {
      uint16_t m = CallList::GetModule(i), p = CallList::GetProc(i);
      if (p == 0 || p == 2072 || !SymTable::GetProc(m, p)) continue;
      ExprSymRec other;
      if (EsFindLocal("this", m, p, &other)) continue;
      if (EsFindLocal(name, m, p, out)) return true;
      break;
    }
  }
  return FindGlobal(name, out);
}

// A module by its name: the file name without folder and extension, compared without case.
bool EsFindModuleName(const char* name, ExprSymRec* out) {
  for (uint16_t m = 1; m <= SymTable::LastModule(); ++m) {
    std::string f = SymTable::GetModule(m)->fileName;
    size_t slash = f.find_last_of("/\\:");
    if (slash != std::string::npos) f = f.substr(slash + 1);
    size_t dot = f.rfind('.');
    if (dot != std::string::npos) f = f.substr(0, dot);
    if (f.size() != strlen(name) || strncasecmp(f.c_str(), name, f.size()) != 0) continue;
    ExprSymRec s;
    EsName(&s, f);
    s.symClass = 6;
    s.moduleNumber = m;
    *out = s;
    return true;
  }
  return false;
}

bool FindGlobal(const char* name, ExprSymRec* out) {
  if (es_module && EsFindInModule(name, es_module, out)) return true;
  // the module of the module table whose code holds the scope address: its own symbols (statics
  // included), then the file's global symbols, each with its type
  uint32_t index = 0;
  if (SymRead::Current() && ModTable::LastModule() != 0 && !TargetArith::IsZero(es_scopeAddr))
    ModTable::FindByAddr(es_scopeAddr, &index);
  bool inFileModule = (index & 0xFFFF) != 0 && ModTable::IsValid(index);
  if (inFileModule && EsFindInFileModule(name, index, out)) return true;
  // the module of the call view's current entry
  CurSel::SelEntry call;
  if (CurSel::GetCurrent(4, &call) && call.module && call.module != es_module &&
      EsFindInModule(name, call.module, out))
    return true;
  if (EsFindModuleName(name, out)) return true;
  // a data symbol or procedure among the symbol file's global symbols, with its type
  if (!inFileModule && EsFindInFileModule(name, 0, out)) return true;
  // a public symbol of the current symbol file: a procedure without type information
  uint16_t segment = 0;
  uint32_t offset = 0;
  int publicKind = 0;
  if (SymRead::FindGlobalSymbol(0, name, &segment, &offset, &publicKind)) {
    ExprSymRec s;
    EsName(&s, name);
    s.symClass = 5;
    s.type.kind = 46;
    s.start = SymRead::TranslateSegment(segment, offset);
    s.location = s.start;
    *out = s;
    return true;
  }
  uint16_t message = 0;
  if (MsgNames::Lookup(true, int(strlen(name)) - 1, name, &message)) {
    ExprSymRec s;
    EsName(&s, name);
    s.symClass = 1;
    s.type.kind = 5;
    s.value = message;
    *out = s;
    return true;
  }
  return EsSearchAll(name, out);
}

bool VariableAddress(const ExprSymRec& var, dbg::TargetAddrRec* out) {
  if (var.symClass != 4 || (var.flags & 4)) return false;
  if (var.flags & 2) {
    *out = var.location;
    return true;
  }
  for (uint16_t i = CallList::FirstIndex(); i <= 64; ++i) {
    if (CallList::GetModule(i) == var.moduleNumber && CallList::GetProc(i) == var.procNumber) {
      *out = CallList::GetFrameAddr(i);
      out->offset += var.location.offset;
      return true;
    }
  }
  return false;
}

bool ProcLanguage(const ExprSymRec& proc, uint8_t* language) {
  if (const SymTable::Module* m = SymTable::GetModule(proc.moduleNumber)) {
    *language = m->language;
    return true;
  }
  if (proc.moduleNumber != 0 || ModTable::LastModule() == 0 || TargetArith::IsZero(proc.start)) return false;
  uint32_t index = 0;
  ModTable::FindByAddr(proc.start, &index);
  if ((index & 0xFFFF) == 0 || !ModTable::IsValid(index)) return false;
  *language = ModTable::GetLanguage(index);
  return true;
}

void SetCurrentModule(uint8_t language, uint8_t addrKind) {
  es_language = language;
  es_addrKind = addrKind;
}
uint8_t CurrentLanguage() { return es_language; }

void BeginParse() {
  ExprAddrKind = es_addrKind;
  if (es_language == 0 || es_language == 6 || es_language == 7) CExpr::BeginParse();
  else if (es_language == 1) M2Expr::BeginParse();
  else if (es_language == 3) PasExpr::BeginParse();
}

bool ParseByLanguage(const char* text) {
  if (es_language == 0 || es_language == 6 || es_language == 7) return CExpr::Parse(text);
  if (es_language == 1) return M2Expr::Parse(text);
  if (es_language == 3) return PasExpr::Parse(text);
  return false;
}

void EndParse() {
  if (es_language == 0 || es_language == 6 || es_language == 7) CExpr::EndParse();
  else MpNames::Free();
}
}  // namespace ExprSyms
