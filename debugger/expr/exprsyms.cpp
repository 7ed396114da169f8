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

// A local of procedure `proc` of module `module` of the module table.
bool EsFindLocalOf(const char* name, uint16_t module, uint16_t proc, ExprSymRec* out) {
  if (module == 0 || proc == ModTable::kNoProc || !ModTable::IsValid(module) || proc >= ModTable::GetProcCount(module))
    return false;
  return EsFindSymbolFileLocalAt(name, ModTable::GetProcStart(module, proc), out);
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

// A typedef name of the program: class 7 for a class, else class 2.
bool EsFindTypeName(const char* name, ExprSymRec* out) {
  TypeInfo::TypeRef type;
  if (!SymRead::Current() || !SymRead::FindUserType(strlen(name), name, &type)) return false;
  ExprSymRec s;
  EsName(&s, name);
  s.type = ExprClass::FromTypeRef(type);
  s.symClass = ExprClass::IsClass(s.type) ? 7 : 2;
  *out = s;
  return true;
}

// Every module of the module table in turn, the caption showing "Searching FILE..." before each
// but the last.
bool EsSearchAll(const char* name, ExprSymRec* out) {
  uint16_t last = SymRead::Current() ? ModTable::LastModule() : 0;
  bool found = false;
  const uint8_t cursor = BusyCursor::Set(1);
  for (uint16_t m = 1; m <= last && !found; ++m) {
    if (!ModTable::IsValid(m)) continue;
    if (m < last) {
      std::string status = "Searching " + ModTable::GetFileName(m) + "...";
      TitleBar::PaintStatus(int(status.size()), status.c_str(), 0);
    }
    found = EsFindInFileModule(name, m, out);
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
  es_proc = ModTable::kNoProc;
  uint32_t index = 0;
  uint16_t p = ModTable::kNoProc;
  if (SymRead::Current() && ModTable::LastModule() != 0 && !TargetArith::IsZero(a)) ModTable::FindProc(a, &index, &p);
  uint16_t m = ModTable::IsValid(index) ? uint16_t(index & 0xFFFF) : 0;
  if (m && EsInFileModule(a)) {
    es_module = m;
    es_proc = p;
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
  }
  return model <= 3 || model == 7 || model == 8;
}

uint16_t ScopeModule() { return es_module; }
uint16_t ScopeProc() { return es_proc; }

bool FindInModule(const char* name, uint16_t module, ExprSymRec* out) {
  if (module == 0 || !ModTable::IsValid(module)) return false;
  return EsFindInFileModule(name, module, out) || EsFindTypeName(name, out);
}

bool FindLocal(const char* name, const ExprSymRec& proc, ExprSymRec* out) {
  return EsFindSymbolFileLocalAt(name, proc.start, out);
}

bool FindMember(const ExprTypeDesc& object, const char* name, ExprSymRec* out) {
  return ExprClass::FindMember(object, name, out);
}

bool Find(const char* name, ExprSymRec* out, ExprSymRec* thisSym, bool* throughThis) {
  if (throughThis) *throughThis = false;
  if (EsFindSymbolFileLocal(name, out)) return true;
  ExprSymRec self;
  bool useThis = thisSym && EsFindSymbolFileLocal("this", &self);
  if (useThis) {
    if (self.type.kind == 36 && FindMember(self.type, name, out)) {
      *thisSym = self;
      if (throughThis) *throughThis = true;
      return true;
    }
    // the locals of the newest procedure of the call chain that is known and is not a method
    for (uint16_t i = CallList::FirstIndex(); i <= 64; ++i) {
      uint16_t m = CallList::GetModule(i), p = CallList::GetProc(i);
      if (p == ModTable::kNoProc || !ModTable::IsValid(m) || p >= ModTable::GetProcCount(m)) continue;
      ExprSymRec other;
      if (EsFindLocalOf("this", m, p, &other)) continue;
      if (EsFindLocalOf(name, m, p, out)) return true;
      break;
    }
  }
  return FindGlobal(name, out);
}

// A module by its name: the file name without folder and extension, compared without case.
bool EsFindModuleName(const char* name, ExprSymRec* out) {
  uint16_t last = SymRead::Current() ? ModTable::LastModule() : 0;
  for (uint16_t m = 1; m <= last; ++m) {
    if (!ModTable::IsValid(m)) continue;
    std::string f = ModTable::GetFileName(m);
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
  // the scope's module (the module whose code holds the scope address, else the module the
  // source view shows): its own symbols (statics included), then the file's global symbols, each
  // with its type
  bool inFileModule = es_module != 0 && ModTable::IsValid(es_module) && SymRead::Current();
  if (inFileModule && EsFindInFileModule(name, es_module, out)) return true;
  // the module of the call view's current entry
  CurSel::SelEntry call;
  if (CurSel::GetCurrent(4, &call) && call.module && call.module != es_module && ModTable::IsValid(call.module) &&
      EsFindInFileModule(name, call.module, out))
    return true;
  if (EsFindModuleName(name, out)) return true;
  // a data symbol or procedure among the symbol file's global symbols, with its type
  if (!inFileModule && EsFindInFileModule(name, 0, out)) return true;
  if (EsFindTypeName(name, out)) return true;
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
  if (proc.moduleNumber != 0 && ModTable::IsValid(proc.moduleNumber)) {
    *language = ModTable::GetLanguage(proc.moduleNumber);
    return true;
  }
  if (ModTable::LastModule() == 0 || TargetArith::IsZero(proc.start)) return false;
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
