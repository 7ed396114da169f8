// Test support of the evaluator (exprtestkit.h).
#include "exprtestkit.h"

#include <cstdio>
#include <sstream>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "exprsyms.h"
#include "sym/expr.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace exprtest {
namespace {
// Gives evaluator tests a fake debuggee and a hand-made program. MemTarget points the kernel's
// target hooks at a byte map and enters one thread in the thread table; the evaluator then reads
// and writes through those hooks, and tests look at the same map. Declarations gather in one
// static program and mark it changed; Ready writes and reloads it at the next Scope or
// CompiledCode. This state is shared by the whole process, so a test that declares symbols should
// start from ClearProgram.
uint64_t TkKey(dbg::TargetAddrRec a) {
  return a.tag == dbg::AddrSegmented ? (uint64_t(a.segment) << 32 | (a.offset & 0xFFFF)) : a.offset;
}
// The hooks capture nothing and find their map through this pointer, so only one MemTarget may
// live at a time and the hooks need it alive.
MemTarget* tk_current = nullptr;
}  // namespace

MemTarget::MemTarget() {
  tk_current = this;
  Kernel::Init();
  TargetArith::Init();
  ExprAddrKind = 4;
  dbg::TargetEnvKind = 3;
  dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* d, uint32_t n) {
    uint8_t* p = static_cast<uint8_t*>(d);
    for (uint32_t i = 0; i < n; ++i) {
      dbg::TargetAddrRec b = a;
      // The key is made anew for each byte, so a segmented access wraps: two bytes at 0xFFFF are
      // those at 0xFFFF and 0x0000.
      b.offset = a.offset + i;
      auto it = tk_current->mem_.find(TkKey(b));
      // Bytes not yet written read as 0, without an error.
      p[i] = it == tk_current->mem_.end() ? 0 : it->second;
    }
  };
  dbg::TargetOps.writeMem = [](const void* s, dbg::TargetAddrRec a, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(s);
    // Counts calls, not bytes; Put fills the map directly and is not counted.
    ++tk_current->writes_;
    for (uint32_t i = 0; i < n; ++i) {
      dbg::TargetAddrRec b = a;
      b.offset = a.offset + i;
      tk_current->mem_[TkKey(b)] = p[i];
    }
  };
  dbg::TargetOps.getRegisters = [](uint16_t t, RegSetRec* d) {
    RegSetRec* r = nullptr;
    uint16_t count = 0;
    Threads::Count(&count);
    // An unknown thread number leaves *d as the caller had it.
    if (t >= 1 && t <= count && Threads::GetThread(t, &r)) *d = *r;
  };
  dbg::TargetOps.setRegisters = [](uint16_t t, const RegSetRec* s) {
    uint16_t count = 0;
    Threads::Count(&count);
    if (t >= 1 && t <= count) Threads::SetRegisters(t, s);
  };
  dbg::TargetOps.getFpuRegisters = [](uint16_t t, FpuBlockRec* d) {
    FpuBlockRec* f = nullptr;
    Threads::GetFpuBlock(t, &f);
    if (f) *d = *f;
  };
  dbg::TargetOps.setFpuRegisters = [](uint16_t t, const FpuBlockRec* s) { Threads::SetFpuBlock(t, s); };
  Threads::Clear();
  RegSetRec regs;
  regs.threadKey = 77;
  regs.esp = 0x00120000;
  regs.ss.selector = 0x23;
  regs.ds.selector = 0x2B;
  regs.cs.selector = 0x1B;
  uint32_t info[2] = {0, 0};
  FpuBlockRec fpu;
  Threads::AddThread(&regs, info, &fpu);
  // Must name the threadKey set above, since Regs and Fpu work on the current thread.
  Threads::SetCurrentByKey(77);
}

MemTarget::~MemTarget() {
  Threads::Clear();
  Kernel::Init();
  ExprAddrKind = 4;
  tk_current = nullptr;
}

uint8_t MemTarget::Byte(uint16_t sel, uint32_t off) const {
  // Chooses the key by ExprAddrKind where the hooks go by the address tag; a test of segmented
  // memory must set kind 3 first, or its selector is ignored here.
  auto it = mem_.find(ExprAddrKind == 3 ? (uint64_t(sel) << 32 | (off & 0xFFFF)) : off);
  return it == mem_.end() ? 0 : it->second;
}
uint32_t MemTarget::Long(uint16_t sel, uint32_t off) const {
  uint32_t v = 0;
  // Little-endian: bytes 78 56 34 12 give 0x12345678.
  for (int i = 3; i >= 0; --i) v = v << 8 | Byte(sel, off + uint32_t(i));
  return v;
}
void MemTarget::Put(uint16_t sel, uint32_t off, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    mem_[ExprAddrKind == 3 ? (uint64_t(sel) << 32 | ((off + i) & 0xFFFF)) : off + i] = bytes[i];
}
void MemTarget::PutLong(uint16_t sel, uint32_t off, uint32_t v) {
  Put(sel, off, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
RegSetRec& MemTarget::Regs() {
  RegSetRec* r = nullptr;
  Threads::GetThread(Threads::Current(), &r);
  return *r;
}
FpuBlockRec& MemTarget::Fpu() {
  FpuBlockRec* f = nullptr;
  Threads::GetFpuBlock(Threads::Current(), &f);
  return *f;
}

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(uint8_t(std::stoul(w, nullptr, 16)));
  return out;
}

RunResult RunCode(const std::vector<uint8_t>& code, const std::vector<uint8_t>& data) {
  // The record points into these copies, which must outlive Run; the caller's vectors stay
  // unchanged whatever the code writes.
  std::vector<uint8_t> c = code, d = data;
  CompiledExprRec rec;
  rec.codeLength = uint16_t(c.size());
  rec.code = c.data();
  rec.dataLength = uint16_t(d.size());
  rec.data = d.empty() ? nullptr : d.data();
  ExprMachine::ResetStack();
  RunResult r;
  ExprMachine::Run(&rec, &r.ok);
  if (!r.ok) r.error = ExprMachine::ErrorText();
  // Copied on failure too, so a test can see what the stack held when the run stopped.
  for (int i = 0; i < ExprMachine::Count(); ++i) r.items.push_back(ExprMachine::Item(i));
  return r;
}

std::string ItemsText(const RunResult& r) {
  std::string s;
  for (uint16_t v : r.items) {
    char b[8];
    snprintf(b, sizeof b, "%s%04X", s.empty() ? "" : " ", v);
    s += b;
  }
  return s;
}

std::string CodeText(const CompiledExprRec* rec) {
  std::string out;
  for (int i = 0; rec && i < rec->codeLength; ++i) {
    // Fits a space, two digits and the terminator exactly.
    char b[4];
    snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", rec->code[i]);
    out += b;
  }
  return out;
}

std::string CompiledCode(const std::string& text, uint8_t addrKind, uint8_t language) {
  Ready();
  // Comes after Ready, which may set the scope, so that these module settings are the last.
  ExprSyms::SetCurrentModule(language, addrKind);
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  // Compile takes the highest index, so an empty text passes -1.
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  if (!ok) return std::string("error: ") + Expr::LastError();
  std::string out = CodeText(rec);
  Expr::Free(&rec);
  return out;
}

namespace {
CvWrite::ProgramFile tk_program;
bool tk_changed = false;
dbg::TargetAddrRec tk_scope;
std::string tk_path = "C:\\exprtest.sym";
}  // namespace

CvWrite::ProgramFile& Program() {
  // Any access counts as a change, even a read, as the returned reference can be used to declare.
  tk_changed = true;
  return tk_program;
}

void ClearProgram() {
  tk_program = CvWrite::ProgramFile();
  tk_changed = false;
  tk_scope = dbg::TargetAddrRec();
  SymRead::CloseAll();
  SymRead::ClearTypeCaches();
  ModTable::Init();
}

bool LoadProgram() {
  // Cleared before loading, so Ready does not retry a failed load until Program is used again.
  tk_changed = false;
  SymRead::CloseAll();
  // The rewritten file can give an old type index to another type, so cached types must not
  // outlive the old file.
  SymRead::ClearTypeCaches();
  FileIO::Init();
  return tk_program.Load(tk_path);
}

void SetProgramPath(const std::string& path) { tk_path = path; }

void Ready() {
  if (!tk_changed) return;
  LoadProgram();
  // Reloading closed the symbol file, so the last scope is set again.
  ExprSyms::SetScope(tk_scope);
}

void Scope(dbg::TargetAddrRec a) {
  tk_scope = a;
  Ready();
  // Ready sets the scope only after a reload; this covers an unchanged program.
  ExprSyms::SetScope(a);
}

uint16_t AddModule(const std::string& source) { return Program().Module(source); }

uint16_t KindType(uint8_t kind) { return CvWrite::KindTypeIndex(kind); }

uint16_t PointerType(uint16_t target, bool farPointer) { return Program().Pointer(target, farPointer); }

namespace {
uint16_t TkSegment(dbg::TargetAddrRec a) { return a.tag == dbg::AddrSegmented ? a.segment : 1; }
}  // namespace

uint16_t AddProc(uint16_t module, const std::string& name, dbg::TargetAddrRec start, uint32_t length,
                 uint8_t returnKind, uint32_t convention) {
  uint8_t form = CvWrite::CallingForm(convention);
  uint16_t type = Program().Procedure(returnKind ? KindType(returnKind) : 0, form);
  return Program().Proc(module, name, start.offset, length, type, TkSegment(start));
}

void AddLocal(uint16_t module, uint16_t proc, const std::string& name, uint16_t type, int32_t frameOffset) {
  Program().Local(module, proc, name, type, frameOffset);
}

void AddGlobal(uint16_t module, const std::string& name, uint16_t type, dbg::TargetAddrRec addr) {
  Program().Static(module, name, type, addr.offset, TkSegment(addr));
}

void AddProgramGlobal(uint16_t module, const std::string& name, uint16_t type, dbg::TargetAddrRec addr) {
  Program().Global(module, name, type, addr.offset, TkSegment(addr));
}

void AddTypeName(const std::string& name, uint16_t type) { Program().TypeName(name, type); }

uint16_t AddClass(uint16_t module, const std::string& name, uint32_t size, const std::vector<Member>& members,
                  const std::vector<Method>& methods) {
  CvWrite::ProgramFile& p = Program();
  // Both indexes are reserved first because the pointer and the method types name the class before
  // its own record can be written.
  uint16_t fields = p.Reserve(), cls = p.Reserve();
  uint16_t self = p.Pointer(cls);
  uint16_t args = p.Type(CvWrite::Bytes().u16(0x0201).u16(0));
  CvWrite::Bytes list;
  list.u16(0x0204);
  for (const Member& m : members) list.u16(0x0406).u16(m.type).u16(3).u16(m.offset).name(m.name).pad();
  for (const Method& m : methods) {
    uint16_t type = p.Type(CvWrite::Bytes()
                               .u16(0x0009)
                               .u16(m.returnKind ? KindType(m.returnKind) : 0)
                               .u16(cls)
                               .u16(self)
                               .u8(CvWrite::CallingForm(m.convention))
                               .u8(0)
                               .u16(0)
                               .u16(args)
                               .u32(0));
    list.u16(0x040C).u16(3).u16(type).name(m.name).pad();  // public, not virtual
    // A segmented start at offset 0 still counts as code, because its segment is not zero.
    if (m.start.offset || m.start.segment)
      p.Proc(module, name + "::" + m.name, m.start.offset, 0x10, type, TkSegment(m.start));
  }
  p.Define(fields, list);
  // The count covers members and methods together, one for each entry put into the list.
  p.Define(cls, CvWrite::Bytes()
                    .u16(0x0004)
                    .u16(unsigned(members.size() + methods.size()))
                    .u16(fields)
                    .u16(0)
                    .u16(0)
                    .u16(0)
                    .u16(size)
                    .name(name));
  return cls;
}

uint16_t AddRecord(uint8_t kind, uint32_t size, const std::vector<Member>& members, const std::string& name) {
  std::vector<CvWrite::ProgramFile::Field> fields;
  for (const Member& m : members) fields.push_back({m.name, m.type, m.offset});
  return Program().Record(kind == 65 ? 0x0004 : kind == 38 ? 0x0006 : 0x0005, name, size, fields);
}

}  // namespace exprtest
