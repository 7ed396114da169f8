// The debug session control (dbg/session.h): program start and end, the breakpoint store and its
// file, and the run kernel's runs and source-line steps over the debug-API layer.
//
// Breakpoints are in the program's code only while it runs freely: they are planted in list
// order before a run and taken out in the reverse order at the stop, so single steps, the
// statement scanner and every memory view see the program's own bytes.
#include "dbg/session.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "dbg/dbgoptions.h"
#include "dbg/dlllist.h"
#include "dbg/exprsupport.h"
#include "dbg/instrscan.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "pf/bytes.h"
#include "pf/result.h"
#include "exprmachine.h"
#include "exprsyms.h"
#include "sym/expr.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace Breakpoints {
// The compiled conditions go with the program's symbols (the texts stay with the breakpoints).
void FreeConditions();
}  // namespace Breakpoints

namespace {

Session::Host ss_host;
bool ss_loaded = false;
bool ss_symbols = false;
std::string ss_path;
uint32_t ss_image = 0;

// The user's break: wanted while a run of the run-step thread goes on, delivered by the debug
// layer's break-in while the run is free (a step sees the wish at its next instruction).
std::mutex ss_breakLock;
bool ss_breakWanted = false;
bool ss_inFreeRun = false;

bool SsBreakWanted() {
  std::lock_guard<std::mutex> g(ss_breakLock);
  return ss_breakWanted;
}

std::string SsUpper(std::string s) {
  for (char& c : s) c = char(toupper(uint8_t(c)));
  return s;
}

// The name part of a path with either kind of slash.
std::string SsBase(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SsError(int kind, const std::string& text) {
  if (ss_host.addError) ss_host.addError(kind, text);
}

bool SsRegs(RegSetRec* r) {
  FpuBlockRec fpu;
  return Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), r, &fpu) != nullptr;
}

uint32_t SsReadDword(uint32_t a) {
  uint8_t b[4] = {};
  if (Kernel::CheckDataAccess(dbg::FlatAddr(a), 4) != 0) return 0;
  Kernel::ReadBytes(dbg::FlatAddr(a), b, 4);
  return uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
}

void SsForgetProgram() {
  DllList::Reset();
  Breakpoints::FreeConditions();
  ss_loaded = false;
  ss_symbols = false;
  dbg::ProgramLoaded = false;
  dbg::RunStatus = 0;
  Threads::Clear();
  CallList::Clear();
  SymRead::ForgetModule();
  SymRead::CloseAll();
  ModTable::Reset();
}

}  // namespace

// ---- Breakpoint store ----
namespace Breakpoints {
namespace {
std::vector<BreakRec> bp_list;
// What is planted now, in planting order: address and the program's byte.
std::vector<std::pair<uint32_t, uint8_t>> bp_planted;
// The compiled conditions, by breakpoint address.
std::vector<std::pair<uint32_t, CompiledExprRec*>> bp_conditions;

void FreeCondition(uint32_t address) {
  for (auto it = bp_conditions.begin(); it != bp_conditions.end(); ++it)
    if (it->first == address) {
      Expr::Free(&it->second);
      bp_conditions.erase(it);
      return;
    }
}

CompiledExprRec* ConditionAt(uint32_t address) {
  for (auto& c : bp_conditions)
    if (c.first == address) return c.second;
  return nullptr;
}

// The expression scope of an address: its module's language and the procedure holding it.
void ScopeAt(uint32_t address) {
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(dbg::FlatAddr(address), &index, &proc);
  const uint16_t m = uint16_t(index & 0xFFFF);
  uint8_t language = 0;
  if (m && m < ModTable::kNone && ModTable::Get(m)) {
    language = ModTable::Get(m)->language;
    SymRead::UseModule(m);
  }
  // The C syntax for C and C++ modules (languages 6 and 7 are C++), the module's own otherwise.
  ExprSyms::SetCurrentModule(language == 6 || language == 7 ? 0 : language, 4);
  ExprSyms::SetScope(dbg::FlatAddr(address));
}

// Compiles a condition in the scope of its breakpoint's address.
bool CompileAt(uint32_t address, const std::string& text, CompiledExprRec** out, std::string* error) {
  *out = nullptr;
  ScopeAt(address);
  bool ok = false;
  const std::string t = text.substr(0, 79);
  Expr::Compile(int(t.size()) - 1, t.c_str(), &ok, out);
  if (!ok) {
    if (error) *error = Expr::LastError();
    if (error && error->empty()) *error = "the condition does not compile";
    return false;
  }
  return true;
}

// A condition at a stop, in the scope of the stop: the call list built from the thread's
// registers gives the frames of the locals. 1 true, 0 false, -1 it could not be evaluated.
int EvaluateCondition(CompiledExprRec* rec, const RegSetRec& regs, std::string* error) {
  Threads::Rebuild();
  Threads::SetCurrentByKey(regs.threadKey);
  CallList::ThreadState t;
  t.codeAddr = dbg::FlatAddr(regs.eip);
  t.stackAddr = dbg::FlatAddr(regs.ebp);
  t.framePtr = regs.ebp;
  t.stackPtr = regs.esp;
  uint16_t built = 0;
  CallList::Build(t, &built);
  ScopeAt(regs.eip);
  ValueFmt::ValueRec v;
  bool ok = false;
  Expr::Evaluate(rec, &ok, &v);
  if (!ok) {
    *error = ExprMachine::ErrorText();
    if (error->empty()) *error = "evaluation failed";
    return -1;
  }
  return Expr::Truth(v) ? 1 : 0;
}
}  // namespace

const std::vector<BreakRec>& All() { return bp_list; }

const BreakRec* At(uint32_t address) {
  for (const auto& b : bp_list)
    if (b.address == address) return &b;
  return nullptr;
}

const BreakRec* AtLine(uint16_t module, uint16_t line) {
  const BreakRec* found = nullptr;
  for (const auto& b : bp_list) {
    if (b.module != module || b.line != line) continue;
    // An enabled one speaks for the line before a disabled one.
    if (b.flags & kEnabled) return &b;
    if (!found) found = &b;
  }
  return found;
}

bool HasLine(uint16_t module, uint16_t line) { return AtLine(module, line) != nullptr; }

bool SetCode(const BreakRec& rec) {
  if (At(rec.address)) return false;
  // The store is numbered module by module, each module's breakpoints by ascending address.
  const auto at = std::find_if(bp_list.begin(), bp_list.end(), [&rec](const BreakRec& each) {
    return each.module > rec.module || (each.module == rec.module && each.address > rec.address);
  });
  BreakRec& b = *bp_list.insert(at, rec);
  b.hits = 0;
  if (!(b.flags & (kLog | kBreak))) b.flags |= kBreak;
  b.flags |= kEnabled;
  // A condition given with the record (the breakpoint file's) is compiled at its address; a text
  // that does not compile stays, and its first hit stops the program with the compiler's message.
  CompiledExprRec* compiled = nullptr;
  if (!b.condition.empty() && CompileAt(b.address, b.condition, &compiled, nullptr) && compiled)
    bp_conditions.push_back({b.address, compiled});
  return true;
}

bool Remove(uint32_t address) {
  for (auto it = bp_list.begin(); it != bp_list.end(); ++it)
    if (it->address == address) {
      FreeCondition(address);
      bp_list.erase(it);
      return true;
    }
  return false;
}

void FreeConditions() {
  for (auto& c : bp_conditions) Expr::Free(&c.second);
  bp_conditions.clear();
}

void DeleteAllCode() {
  FreeConditions();
  bp_list.clear();
}

bool SetActions(uint32_t address, uint8_t flags, const std::string& logText) {
  for (auto& b : bp_list)
    if (b.address == address) {
      b.flags = uint8_t((b.flags & kEnabled) | (flags & (kLog | kBreak)));
      b.logText = (flags & kLog) ? logText.substr(0, 80) : std::string();
      return true;
    }
  return false;
}

bool SetEnabled(uint32_t address, bool on) {
  for (auto& b : bp_list)
    if (b.address == address) {
      b.flags = uint8_t(on ? (b.flags | kEnabled) : (b.flags & ~kEnabled));
      return true;
    }
  return false;
}

bool SetCondition(uint32_t address, const std::string& condition, uint16_t limit, std::string* error) {
  BreakRec* rec = nullptr;
  for (auto& b : bp_list)
    if (b.address == address) rec = &b;
  if (!rec) {
    if (error) *error = "no breakpoint there";
    return false;
  }
  CompiledExprRec* compiled = nullptr;
  if (!condition.empty() && !CompileAt(address, condition, &compiled, error)) return false;
  FreeCondition(address);
  if (compiled) bp_conditions.push_back({address, compiled});
  rec->condition = condition.substr(0, 79);
  rec->limit = limit;
  rec->hits = 0;
  return true;
}

bool Toggle(const std::string& file, uint16_t line, bool* ok) {
  uint32_t address = 0;
  uint16_t module = 0;
  *ok = Session::LineAddress(file, line, &address, &module);
  if (!*ok) return false;
  if (Remove(address)) return false;
  BreakRec r;
  r.module = module;
  r.address = address;
  r.line = line;
  return SetCode(r);
}

void PlantAll(const std::vector<uint32_t>& temporary) {
  auto plant = [](uint32_t a) {
    for (const auto& p : bp_planted)
      if (p.first == a) return;
    uint8_t saved = 0;
    MemBreak::Insert(dbg::FlatAddr(a), &saved);
    bp_planted.push_back({a, saved});
  };
  for (const auto& b : bp_list)
    if ((b.flags & kEnabled) && !(b.module && ModTable::IsAbsent(b.module))) plant(b.address);
  for (uint32_t a : temporary) plant(a);
}

void Rebase(uint32_t symbolFile, int64_t delta) {
  for (auto& b : bp_list) {
    if (!b.module || ModTable::GetSymbolFile(b.module) != symbolFile) continue;
    const uint32_t from = b.address;
    b.address = uint32_t(int64_t(b.address) + delta);
    // Its condition is compiled again at the new address (its scope moved with it).
    if (ConditionAt(from)) {
      FreeCondition(from);
      CompiledExprRec* compiled = nullptr;
      if (!b.condition.empty() && CompileAt(b.address, b.condition, &compiled, nullptr) && compiled)
        bp_conditions.push_back({b.address, compiled});
    }
  }
}

void RemoveAll() {
  for (auto it = bp_planted.rbegin(); it != bp_planted.rend(); ++it) MemBreak::Remove(dbg::FlatAddr(it->first), it->second);
  bp_planted.clear();
}

namespace {
// A line for the debugger's log.
void LogLine(const std::string& text) {
  if (ss_host.logLine)
    ss_host.logLine(text);
  else if (ss_host.logText)
    ss_host.logText(text);
}
}  // namespace

// A hit of a breakpoint: true when it stops the program (its condition true, its pass limit
// reached, not log-only). A condition that cannot be evaluated stops the program, and *message
// says why: a breakpoint that silently never acts would look like code never reached.
bool Hit(uint32_t address, const RegSetRec& regs, std::string* message) {
  for (auto& b : bp_list) {
    if (b.address != address) continue;
    if (b.thread && b.thread != regs.threadKey) return false;
    if (!b.condition.empty()) {
      std::string error;
      CompiledExprRec* condition = ConditionAt(address);
      if (!condition) {
        if (!CompileAt(address, b.condition, &condition, &error) || !condition) {
          *message = "The breakpoint's condition \"" + b.condition + "\" does not compile: " + error;
          LogLine("-- error: " + *message);
          return true;
        }
        bp_conditions.push_back({address, condition});
      }
      const int truth = EvaluateCondition(condition, regs, &error);
      if (truth < 0) {
        *message = "The breakpoint's condition \"" + b.condition + "\" could not be evaluated: " + error;
        LogLine("-- error: " + *message);
        return true;
      }
      if (truth == 0) return false;
    }
    ++b.hits;
    if (b.limit > 1 && b.hits < b.limit) return false;
    if (b.flags & kLog) LogLine("-- " + b.logText.substr(0, 79));
    return (b.flags & kBreak) != 0;
  }
  return false;
}

void ResetHits() {
  for (auto& b : bp_list) b.hits = 0;
}

}  // namespace Breakpoints

// ---- Breakpoint file ----
namespace BptFile {
namespace {

struct Entry {
  uint16_t line = 0, module = 0, file = 0, proc = 0;
  uint32_t offset = 0;
  uint16_t limit = 0;
  std::string condition, action, log;
  uint8_t flags = 0;
  uint16_t message = 0;
};
struct ModuleRecord {
  bool byName = false;
  std::string name;
  uint16_t module = 0, part = 1;
  uint8_t steppable = 1;
  uint16_t size = 0;
  std::vector<Entry> entries;
};

std::vector<ModuleRecord> bf_snapshot;
std::string bf_name;
bool bf_readEnabled = true;
constexpr uint16_t kMagic = 0x736D;
constexpr uint8_t kVersion = 12;
constexpr size_t kTextMax = 255;
constexpr size_t kLogMax = 80;

// The file's module records, or why its bytes are not a breakpoint file. Texts keep their first
// 255 characters; the rest of each is skipped.
pf::Result<std::vector<ModuleRecord>> Parse(std::string_view bytes) {
  pf::ByteReader r(bytes);
  const uint16_t magic = r.U16();
  const uint8_t version = r.U8();
  if (!r.ok() || magic != kMagic || version != kVersion) return pf::MakeError("not a breakpoint file");
  const uint16_t count = r.U16();
  auto text = [&r] { return std::string(r.TerminatedString().substr(0, kTextMax)); };
  std::vector<ModuleRecord> got;
  for (uint16_t i = 0; i < count && r.ok(); ++i) {
    ModuleRecord m;
    m.byName = r.U8() == 1;
    if (m.byName) {
      m.name = text();
    } else {
      m.module = r.U16();
      m.part = r.U16();
      m.steppable = r.U8();
      m.size = r.U16();
    }
    const uint16_t n = r.U16();
    for (uint16_t k = 0; k < n && r.ok(); ++k) {
      Entry e;
      e.line = r.U16();
      if (e.line == 0) {
        e.module = r.U16();
        e.file = r.U16();
        e.proc = r.U16();
        e.offset = r.U32();
      }
      e.limit = r.U16();
      e.condition = text();
      e.action = text();
      e.log = text();
      e.flags = r.U8();
      e.message = r.U16();
      m.entries.push_back(std::move(e));
    }
    got.push_back(std::move(m));
  }
  if (!r.ok()) return pf::MakeError("the breakpoint file ends inside its records");
  return got;
}

void PutU16(std::string& o, uint16_t v) {
  o += char(v & 0xFF);
  o += char(v >> 8);
}
void PutText(std::string& o, const std::string& s) {
  o += s;
  o += '\0';
}


uint16_t TotalSize(uint16_t m) { return uint16_t(ModTable::GetTotalSize(m) & 0xFFFF); }

}  // namespace

bool ReadWhole(const std::string& name, std::string* out) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buf[4096];
  DWORD n = 0;
  out->clear();
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) {
    out->append(buf, n);
    if (out->size() > (1u << 24)) break;  // no breakpoint file is this long
  }
  CloseHandle(f);
  return true;
}

void SetReadEnabled(bool on) { bf_readEnabled = on; }
bool ReadEnabled() { return bf_readEnabled; }

bool Read(const std::string& programPath) {
  bf_snapshot.clear();
  bf_name = Session::BreakpointFileName(programPath);
  if (!bf_readEnabled) return false;
  std::string bytes;
  if (!ReadWhole(bf_name, &bytes)) return false;
  pf::Result<std::vector<ModuleRecord>> parsed = Parse(bytes);
  if (!parsed) return false;
  bf_snapshot = std::move(parsed).value();
  return true;
}

bool Write() {
  if (bf_name.empty()) return false;
  bf_snapshot.clear();
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    ModuleRecord rec;
    rec.module = m;
    rec.steppable = ModTable::IsSteppable(m) ? 1 : 0;
    rec.size = TotalSize(m);
    for (const auto& b : Breakpoints::All()) {
      if (b.module != m) continue;
      Entry e;
      e.line = b.line;
      e.limit = b.limit;
      e.condition = b.condition;
      e.action = b.action;
      e.log = b.logText.substr(0, kLogMax);
      e.flags = b.flags;
      e.message = b.message;
      if (e.line == 0) {
        uint32_t index = 0;
        uint16_t proc = ModTable::kNoProc;
        ModTable::FindProc(dbg::FlatAddr(b.address), &index, &proc);
        e.module = uint16_t(index & 0xFFFF);
        e.file = uint16_t(index >> 16);
        e.proc = proc;
        e.offset = b.address;
      }
      rec.entries.push_back(e);
    }
    bf_snapshot.push_back(std::move(rec));
  }
  std::string o;
  PutU16(o, kMagic);
  o += char(kVersion);
  PutU16(o, uint16_t(bf_snapshot.size()));
  for (const auto& m : bf_snapshot) {
    o += char(0);
    PutU16(o, m.module);
    PutU16(o, m.part);
    o += char(m.steppable);
    PutU16(o, m.size);
    PutU16(o, uint16_t(m.entries.size()));
    for (const auto& e : m.entries) {
      PutU16(o, e.line);
      if (e.line == 0) {
        PutU16(o, e.module);
        PutU16(o, e.file);
        PutU16(o, e.proc);
        PutU16(o, uint16_t(e.offset & 0xFFFF));
        PutU16(o, uint16_t(e.offset >> 16));
      }
      PutU16(o, e.limit);
      PutText(o, e.condition);
      PutText(o, e.action);
      PutText(o, e.log);
      o += char(e.flags);
      PutU16(o, e.message);
    }
  }
  DeleteFileA(bf_name.c_str());
  HANDLE f = CreateFileA(bf_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(f, o.data(), DWORD(o.size()), &n, nullptr) && n == o.size();
  CloseHandle(f);
  return ok;
}

void Apply() {
  Breakpoints::DeleteAllCode();
  const uint16_t last = ModTable::LastModule();
  if (last == 0) return;
  for (const auto& m : bf_snapshot) {
    uint16_t module = 0;
    if (m.byName) {
      for (uint16_t k = 1; k <= last && !module; ++k)
        if (SsUpper(ModTable::GetSourceName(k)) == SsUpper(m.name)) module = k;
      if (!module) continue;
    } else {
      if (m.module > last || m.module == 0 || TotalSize(m.module) != m.size) continue;
      module = m.module;
      ModTable::SetSteppable(module, m.steppable != 0);
    }
    if (!SymRead::UseModule(module)) continue;
    for (const auto& e : m.entries) {
      if (e.line == 0) continue;
      dbg::TargetAddrRec a;
      SymRead::FindAddrByLine(0, e.line, &a);
      if (a.offset == 0xFFFFFFFFu) continue;
      Breakpoints::BreakRec b;
      b.module = module;
      b.address = a.offset;
      b.line = e.line;
      b.limit = e.limit;
      b.condition = e.condition;
      b.action = e.action;
      if (e.flags & Breakpoints::kLog) b.logText = e.log;
      b.flags = e.flags;
      b.message = e.message;
      Breakpoints::SetCode(b);
    }
  }
}

}  // namespace BptFile

// ---- Session ----
namespace Session {
namespace {

// The kinds of the instruction at an address, read from the program's own bytes.
struct Instr {
  uint16_t length = 1;
  bool call = false;
  bool ret = false;
};

Instr Decode(uint32_t eip) {
  Instr in;
  char addr[16] = {}, text[80] = {};
  Disasm::InstructionAt(dbg::FlatAddr(eip), &in.length, addr, 15, text, 79, false, nullptr, 0);
  if (in.length == 0) in.length = 1;
  const uint8_t* b = Disasm::CodeBytes();
  uint16_t i = 0;
  while (i < in.length && (b[i] == 0x66 || b[i] == 0x67 || b[i] == 0xF2 || b[i] == 0xF3 || b[i] == 0x2E || b[i] == 0x3E ||
                           b[i] == 0x26 || b[i] == 0x36 || b[i] == 0x64 || b[i] == 0x65))
    ++i;
  if (i < in.length) {
    const uint8_t op = b[i];
    in.call = op == 0xE8 || op == 0x9A || (op == 0xFF && i + 1 < in.length && (((b[i + 1] >> 3) & 7) == 2 || ((b[i + 1] >> 3) & 7) == 3));
    in.ret = op == 0xC3 || op == 0xC2 || op == 0xCB || op == 0xCA;
  }
  return in;
}

StopInfo FromCode(int code) {
  StopInfo s;
  s.code = code;
  switch (code) {
    case -4: s.kind = Stop::Breakpoint; break;
    case -3:
    case -11: s.kind = Stop::Step; break;
    case Win32Dbg::kTrapWatch: s.kind = Stop::Watchpoint; break;
    case -6:
      s.kind = Stop::Ended;
      s.exitCode = Win32Dbg::LastExitCode();
      break;
    case -7:
      s.kind = Stop::Exception;
      s.exception = Win32Dbg::LastExceptionCode();
      break;
    default: s.kind = Stop::Other; break;
  }
  return s;
}

StopInfo Ended(const StopInfo& s) {
  if (s.kind == Stop::Ended) {
    Breakpoints::RemoveAll();
    if (!ss_path.empty()) BptFile::Write();
    SsForgetProgram();
  }
  return s;
}

// Events that only tell something: a debug text, a DLL loaded or unloaded, a thread.
bool PassesBy(int code) { return code == -101 || code == -8 || code == -104 || code == -102 || code == -103 || code == 0; }

// One instruction, the breakpoints out.
StopInfo StepInstruction() {
  for (;;) {
    StopRec rec;
    Win32Dbg::StepAndReport(&rec);
    if (rec.stopCode == -101 && ss_host.logText) ss_host.logText(Win32Dbg::DebugText());
    if (PassesBy(rec.stopCode)) continue;
    return FromCode(rec.stopCode);
  }
}

// A free run with the breakpoints and the temporary addresses planted, until a stop that is not
// passed by: a breakpoint that acts, a temporary address, an exception, the end.
StopInfo BreakStop() {
  StopInfo s;
  s.kind = Stop::Break;
  s.code = Win32Dbg::kBreakpoint;
  return s;
}

// Marks the free run that starts (false: a break is wanted, the run does not start) or ends.
bool EnterFreeRun() {
  std::lock_guard<std::mutex> g(ss_breakLock);
  if (ss_breakWanted) return false;
  ss_inFreeRun = true;
  return true;
}
bool LeaveFreeRun() {
  std::lock_guard<std::mutex> g(ss_breakLock);
  ss_inFreeRun = false;
  return ss_breakWanted;
}

// The stop at a DLL the program loaded: its name without directory and extension, in capitals.
StopInfo DllLoadStop() {
  StopInfo s;
  s.kind = Stop::DllLoaded;
  s.code = Win32Dbg::kLoadDll;
  s.note = DllList::Announce();
  return s;
}

StopInfo RunFree(const std::vector<uint32_t>& temporary) {
  for (;;) {
    if (!EnterFreeRun()) return BreakStop();
    Breakpoints::PlantAll(temporary);
    StopRec rec;
    Watchpoints::ApplyDebugRegisters(false);
    Win32Dbg::GoAndReport(&rec);
    const bool breakWanted = LeaveFreeRun();
    Breakpoints::RemoveAll();
    if (rec.stopCode == -101) {
      if (ss_host.logText) ss_host.logText(Win32Dbg::DebugText());
      continue;
    }
    if (rec.stopCode == Win32Dbg::kLoadDll) {
      if (DllList::OnDllLoaded(rec.regs.name, rec.regs.imageAddress)) return DllLoadStop();
      continue;
    }
    if (rec.stopCode == Win32Dbg::kUnloadDll) {
      DllList::DropUnloaded();
      continue;
    }
    if (PassesBy(rec.stopCode)) continue;
    StopInfo s = FromCode(rec.stopCode);
    if (s.kind != Stop::Breakpoint) return s;
    const uint32_t eip = rec.regs.eip;
    if (std::find(temporary.begin(), temporary.end(), eip) != temporary.end()) {
      s.kind = Stop::Step;  // a temporary address: the run's own end
      return s;
    }
    if (!Breakpoints::At(eip)) return breakWanted ? BreakStop() : s;  // the break-in, or a break instruction of the program's own
    if (Breakpoints::Hit(eip, rec.regs, &s.message)) return s;
    // Passed by: its own instruction runs once without the breakpoints, then the run goes on.
    StopInfo step = StepInstruction();
    if (step.kind != Stop::Step) return step;
  }
}

// Steps off a planted breakpoint's address before a free run.
bool LeaveBreakpoint(StopInfo* out) {
  RegSetRec r;
  if (!SsRegs(&r) || !Breakpoints::At(r.eip)) return true;
  StopInfo s = StepInstruction();
  if (s.kind != Stop::Step) {
    *out = s;
    return false;
  }
  return true;
}

bool Ready(StopInfo* s) {
  if (ss_loaded) return true;
  s->kind = Stop::NotLoaded;
  return false;
}

// The return address of the procedure the program stands in: at its first byte the top of the
// stack; after its push of EBP the word above it; inside its frame the word above the saved EBP.
uint32_t ReturnAddress(const RegSetRec& r) {
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(dbg::FlatAddr(r.eip), &index, &proc);
  if (proc != ModTable::kNoProc) {
    const uint32_t start = ModTable::GetProcStart(index & 0xFFFF, proc).offset;
    uint16_t b0 = 0, b1 = 0, b2 = 0;
    Kernel::ReadByte(dbg::FlatAddr(start), &b0);
    Kernel::ReadByte(dbg::FlatAddr(start + 1), &b1);
    Kernel::ReadByte(dbg::FlatAddr(start + 2), &b2);
    const bool framed = b0 == 0x55 && ((b1 == 0x8B && b2 == 0xEC) || (b1 == 0x89 && b2 == 0xE5));
    if (r.eip == start) return SsReadDword(r.esp);
    if (framed && r.eip == start + 1) return SsReadDword(r.esp + 4);
    if (framed) return SsReadDword(r.ebp + 4);
  }
  return SsReadDword(r.esp);
}

// A call's target through an import thunk (jmp [pointer]): where the pointer leads.
uint32_t FollowThunk(uint32_t a) {
  uint16_t b0 = 0, b1 = 0;
  if (Kernel::CheckDataAccess(dbg::FlatAddr(a), 6) != 0) return a;
  Kernel::ReadByte(dbg::FlatAddr(a), &b0);
  Kernel::ReadByte(dbg::FlatAddr(a + 1), &b1);
  if (b0 != 0xFF || b1 != 0x25) return a;
  const uint32_t slot = SsReadDword(a + 2);
  if (Kernel::CheckDataAccess(dbg::FlatAddr(slot), 4) != 0) return a;
  return SsReadDword(slot);
}

// The frame a statement step began in: a stop at one of its addresses in a deeper call of the
// same procedure (recursion) is not the step's end.
struct StepFrame {
  std::string proc;
  uint32_t esp = 0;
  uint32_t returnAddress = 0;
};
bool Deeper(const StepFrame& f, const RegSetRec& now) {
  if (now.esp >= f.esp) return false;
  if (PositionOf(now.eip).proc != f.proc) return false;
  return ReturnAddress(now) != f.returnAddress;
}

// One free run over the code of the line-table entry the program stands in, with temporary
// breakpoints at every way out of it that the statement scanner finds: jumps out of the entry,
// in step into the targets of calls that have lines (through import thunks), the indirect
// transfers and returns, and the next entry. Unknown: the entry's extent is not known, or the
// program stands at an indirect transfer or return (the caller steps that by instructions).
enum class Leg { Stopped, Again, Unknown };
Leg RunLeg(const StepFrame& frame, StopInfo* s) {
  RegSetRec r;
  // A breakpoint where the program stands is stepped off by instructions first.
  if (!SsRegs(&r) || Breakpoints::At(r.eip)) return Leg::Unknown;
  const Where at = PositionOf(r.eip);
  if (!at.line || !at.module || !SymRead::UseModule(at.module)) return Leg::Unknown;
  uint16_t file = 0, line = 0;
  dbg::TargetAddrRec exact;
  SymRead::FindLineByAddr(dbg::FlatAddr(r.eip), &file, &line, &exact);
  uint16_t nextFile = file, nextLine = 0;
  dbg::TargetAddrRec next;
  SymRead::NextLine(&nextFile, &nextLine, &next);
  if (!line || !nextLine || next.offset <= r.eip || next.offset - r.eip > 0x10000) return Leg::Unknown;
  std::vector<uint32_t> temporary, indirect;
  InstrScan::SetCallback([&](int event, uint32_t a, bool call) {
    if (event == 2) {
      indirect.push_back(a);
      return;
    }
    if (call) {
      a = FollowThunk(a);
      if (!PositionOf(a).line) return;  // no lines there: the call runs whole
    }
    temporary.push_back(a);
  });
  uint32_t after = 0;
  InstrScan::ScanRange(r.eip, next.offset - 1, &after);
  InstrScan::SetCallback(nullptr);
  if (std::find(indirect.begin(), indirect.end(), r.eip) != indirect.end()) return Leg::Unknown;
  temporary.push_back(next.offset);
  if (after > next.offset) temporary.push_back(after);
  temporary.insert(temporary.end(), indirect.begin(), indirect.end());
  for (;;) {
    *s = RunFree(temporary);
    if (s->kind != Stop::Step) return Leg::Stopped;
    RegSetRec now;
    if (!SsRegs(&now)) return Leg::Stopped;
    if (Deeper(frame, now)) continue;
    if (std::find(indirect.begin(), indirect.end(), now.eip) != indirect.end()) return Leg::Unknown;
    return Leg::Again;
  }
}

// Source-line stepping: mode 8 (over) runs calls whole, mode 9 (into) follows them into code with
// lines and runs the others (import thunks, the system's code) to their return.
StopInfo StepLines(bool into) {
  StopInfo s;
  if (!Ready(&s)) return s;
  const Where from = Position();
  dbg::RunMode = into ? 9 : 8;
  if (!from.line) {
    s = StepInstruction();
    return Ended(s);
  }
  StepFrame frame;
  {
    RegSetRec r;
    if (!SsRegs(&r)) return s;
    frame.proc = from.proc;
    frame.esp = r.esp;
    frame.returnAddress = ReturnAddress(r);
  }
  for (int guard = 0; guard < 1000000; ++guard) {
    if (SsBreakWanted()) return BreakStop();
    StopInfo leg;
    switch (RunLeg(frame, &leg)) {
      case Leg::Stopped:
        return Ended(leg);
      case Leg::Again: {
        const Where at = Position();
        if (!at.line || (at.lineStart && (at.line != from.line || at.module != from.module || at.proc != from.proc))) {
          leg.kind = Stop::Step;
          return leg;
        }
        continue;
      }
      case Leg::Unknown:
        break;
    }
    RegSetRec r;
    if (!SsRegs(&r)) return s;
    const Instr in = Decode(r.eip);
    if (in.call && !into) {
      const uint32_t back = r.eip + in.length;
      s = RunFree({back});
      if (s.kind != Stop::Breakpoint && s.kind != Stop::Step) return Ended(s);
      RegSetRec now;
      if (!SsRegs(&now) || now.eip != back) return s;  // a breakpoint inside the call
    } else {
      s = StepInstruction();
      if (s.kind != Stop::Step) return Ended(s);
      if (in.call) {
        RegSetRec now;
        SsRegs(&now);
        const Where callee = PositionOf(now.eip);
        if (!callee.line) {
          // No lines there (an import thunk, the system): run to the return.
          const uint32_t back = r.eip + in.length;
          s = RunFree({back});
          if (s.kind != Stop::Breakpoint && s.kind != Stop::Step) return Ended(s);
          RegSetRec after;
          if (!SsRegs(&after) || after.eip != back) return s;
        } else {
          s.kind = Stop::Step;
          return s;  // the callee's first line
        }
      }
    }
    const Where at = Position();
    if (!at.line) {
      // Returned into code without lines: out to its caller's lines is not searched for.
      return s;
    }
    if (at.lineStart && (at.line != from.line || at.module != from.module || at.proc != from.proc)) {
      s.kind = Stop::Step;
      return s;
    }
    if (in.ret && (at.module != from.module || at.proc != from.proc)) {
      s.kind = Stop::Step;
      return s;  // in the caller, in the middle of its line
    }
  }
  return s;
}

bool SsSameName(const std::string& a, const char* b) {
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The program's main or WinMain, the name in any case (WINMAIN counts), its decorated forms too.
uint32_t MainAddress() {
  for (const char* name : {"main", "WinMain", "_main", "_WinMain@16", "wmain", "wWinMain"})
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m)
      for (const auto& p : ModTable::Get(m)->procs)
        if (SsSameName(p.name, name)) return p.start.offset;
  return 0;
}

}  // namespace

void SetHost(Host host) { ss_host = std::move(host); }
void ShowStatus(const std::string& text) {
  if (ss_host.showStatus) ss_host.showStatus(text);
}

bool Loaded() { return ss_loaded; }
bool HasDebugInfo() { return ss_symbols; }
const std::string& ProgramPath() { return ss_path; }

std::string BreakpointFileName(const std::string& programPath) {
  std::string p = programPath;
  const size_t slash = p.find_last_of("\\/");
  const size_t dot = p.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
  return p + ".BPT";
}

uint8_t ExeKind(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  uint8_t head[112] = {};
  DWORD n = 0;
  ReadFile(f, head, sizeof head, &n, nullptr);
  pf::ByteReader header(head, n);
  uint8_t kind = 0;
  if (n >= 2 && header.U8() == 'M' && header.U8() == 'Z') {
    kind = 2;
    static const uint8_t kStub[48] = {0x4D, 0x5A, 0x31, 0x01, 0x03, 0x00, 0x02, 0x00, 0x03, 0x00, 0x10, 0x00,
                                      0xFF, 0xFF, 0x50, 0x00, 0x00, 0x01, 0x00, 0x00, 0x52, 0x01, 0x00, 0x00,
                                      0x1C, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x37, 0x00, 0x09, 0x00, 0x45, 0x00};
    static const char kStubText[] = "\r\nFatal error, DPMI host does not support 32 bit applications$\r\n";
    if (n >= 112 && memcmp(head, kStub, 48) == 0 && memcmp(head + 48, kStubText, 64) == 0) {
      kind = 5;
    } else if (n >= 0x40) {
      const uint32_t at = header.U32At(0x3C);
      const DWORD size = GetFileSize(f, nullptr);
      if ((size >> 16) >= (at >> 16) && SetFilePointer(f, LONG(at), nullptr, FILE_BEGIN) == at) {
        char sig[2] = {};
        DWORD got = 0;
        if (ReadFile(f, sig, 2, &got, nullptr) && got == 2) {
          if (sig[0] == 'N' && sig[1] == 'E') kind = 3;
          if (sig[0] == 'P' && sig[1] == 'E') kind = 4;
        }
      }
    }
  }
  CloseHandle(f);
  return kind;
}

bool LoadProgram(const std::string& path, const std::string& args, bool readBreakpointFile) {
  // One program at a time: one still alive is ended (its events drained) before the start.
  if (ss_loaded || Win32Dbg::Processes()) EndProgram();
  dbg::ProgramLoaded = true;
  if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SsError(2, "Executable \"" + SsUpper(path) + "\" not found (try rebuilding project).");
    dbg::ProgramLoaded = false;
    return false;
  }
  if (ExeKind(path) != 4) {
    SsError(1, "This debugger can only debug Win32 applications.");
    dbg::ProgramLoaded = false;
    return false;
  }
  dbg::TargetEnvKind = 3;
  dbg::Win32Target = true;
  // The command line: the path quoted as it stands, a blank, the arguments.
  std::string command = path.find('"') != std::string::npos ? path : "\"" + path + "\"";
  if (!args.empty()) command += " " + args;
  StopRec start;
  Win32Dbg::StartProgram(command.c_str(), &start);
  if (start.stopCode != 0) {
    dbg::ProgramLoaded = false;
    if (ss_host.warningBox) ss_host.warningBox("Cannot start program : " + path);
    return false;
  }
  ss_loaded = true;
  ss_path = path;
  ss_image = start.imageAddress;
  TargetMem::InstallWin32();
  Threads::Clear();
  Threads::Rebuild();
  dbg::RunStatus = 0;
  dbg::RunMode = 0;
  // The debug information, each module announced in the caption.
  ModTable::Reset();
  CallList::Clear();
  SymRead::ForgetModule();
  SymRead::CloseAll();
  uint16_t count = 0;
  int result = 0;
  std::string name = path.substr(0, 259);
  SymRead::OpenSymbolFile(int(name.size()), name.c_str(), 0, 1, 1, &count, &result);
  uint16_t modules = 0;
  if (result == 0)
    modules = ModTable::LoadSymbols(1, count, [](const std::string& text) {
      if (ss_host.showStatus) ss_host.showStatus(text);
    });
  bool failed = true;
  if (modules) ModTable::RelocateModule(1, ss_image, &failed);
  ss_symbols = modules && !failed;
  if (!ss_symbols && ss_host.warningBox) ss_host.warningBox("Warning:  Program does not contain debug information.");
  DllList::SetStartInfo(path, ss_image);
  // The DLLs the options name are read now, so that their lines take breakpoints before the
  // program loads them; the DLLs loaded with the program are relocated.
  DllList::LoadAllDlls();
  Breakpoints::DeleteAllCode();
  // "/LASTBPT-" suppresses the read only: the file is still written at the end.
  const bool read = readBreakpointFile && BptFile::Read(path);
  if (!readBreakpointFile) {
    const bool was = BptFile::ReadEnabled();
    BptFile::SetReadEnabled(false);
    BptFile::Read(path);
    BptFile::SetReadEnabled(was);
  }
  if (read) BptFile::Apply();
  Breakpoints::ResetHits();
  return true;
}

void EndProgram() {
  if (RunStep::Busy()) {
    // The run in hand stops first: the break, and when the program does not come to it (it waits
    // in the system), its end.
    Break();
    if (!RunStep::WaitFor(2000)) {
      if (HANDLE process = Win32Dbg::CurrentProcessHandle()) w32dbg::TerminateProcess(process, 1);
      RunStep::Wait();
    }
  }
  Breakpoints::RemoveAll();
  if (ss_loaded && !ss_path.empty()) BptFile::Write();
  if (Win32Dbg::Processes()) Win32Dbg::KillDebuggee();
  SsForgetProgram();
}

Where PositionOf(uint32_t eip) {
  Where w;
  w.eip = eip;
  if (!ss_symbols) return w;
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(dbg::FlatAddr(eip), &index, &proc);
  const uint16_t m = uint16_t(index & 0xFFFF);
  if (m == 0 || m >= ModTable::kNone) return w;
  w.module = m;
  if (proc != ModTable::kNoProc) w.proc = ModTable::GetProcName(m, proc);
  if (!SymRead::UseModule(m)) return w;
  dbg::TargetAddrRec exact;
  SymRead::FindLineByAddr(dbg::FlatAddr(eip), &w.file, &w.line, &exact);
  if (w.line) {
    w.fileName = SymRead::LineFileName(w.file);
    // The line's entries: eip starts a line when it is the address of one of them.
    w.lineStart = exact.offset == eip;
  }
  return w;
}

Where Position() {
  RegSetRec r;
  if (!ss_loaded || !SsRegs(&r)) return {};
  return PositionOf(r.eip);
}

uint16_t ModuleOfFile(const std::string& file, uint16_t* fileNumber) {
  const std::string want = SsUpper(SsBase(file));
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    if (!SymRead::UseModule(m)) continue;
    for (uint16_t f = 1; f <= SymRead::LineFileCount(); ++f)
      if (SsUpper(SsBase(SymRead::LineFileName(f))) == want) {
        if (fileNumber) *fileNumber = f;
        return m;
      }
  }
  return 0;
}

std::string SourceName(uint16_t module, uint16_t file) {
  if (!module || !SymRead::UseModule(module) || file < 1 || file > SymRead::LineFileCount()) return {};
  return SymRead::LineFileName(file);
}

bool LineAddress(const std::string& file, uint16_t line, uint32_t* address, uint16_t* module) {
  if (!ss_symbols || line == 0) return false;
  uint16_t f = 0;
  const uint16_t m = ModuleOfFile(file, &f);
  if (!m || !SymRead::UseModule(m)) return false;
  dbg::TargetAddrRec a;
  SymRead::FindAddrByLine(f, line, &a);
  if (a.offset == 0xFFFFFFFFu) return false;
  *address = a.offset;
  if (module) *module = m;
  return true;
}

StopInfo RunToMain(bool startup) {
  StopInfo s;
  if (!Ready(&s)) return s;
  const uint32_t main = ss_symbols ? MainAddress() : 0;
  s.kind = Stop::Step;
  if (!main) return s;  // no main: the program stands at its entry
  if (startup) {
    // The start-up code is debugged: the program stays at its entry, main keeps a breakpoint.
    if (!Breakpoints::At(main)) {
      Breakpoints::BreakRec r;
      const Where w = PositionOf(main);
      r.module = w.module;
      r.address = main;
      r.line = w.lineStart ? w.line : 0;
      Breakpoints::SetCode(r);
    }
    return s;
  }
  dbg::RunMode = 10;
  return Ended(RunFree({main}));
}

bool SetProgramCounter(uint32_t address) {
  if (!ss_loaded || Win32Dbg::CurrentThreadId() == 0) return false;
  RegSetRec r;
  FpuBlockRec fpu;
  if (!Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &fpu)) return false;
  r.eip = address;
  // The thread table, the stop's register set and the thread itself.
  Kernel::SetRegisters(Threads::Current(), &r);
  return true;
}

StopInfo Go() {
  StopInfo s;
  if (!Ready(&s)) return s;
  dbg::RunMode = 1;
  if (!LeaveBreakpoint(&s)) return Ended(s);
  return Ended(RunFree({}));
}

StopInfo GoUntilEnd() {
  StopInfo s;
  if (!Ready(&s)) return s;
  dbg::RunMode = 1;
  for (;;) {
    if (!EnterFreeRun()) return BreakStop();
    StopRec rec;
    Win32Dbg::GoAndReport(&rec);
    const bool breakWanted = LeaveFreeRun();
    if (rec.stopCode == -101 && ss_host.logText) ss_host.logText(Win32Dbg::DebugText());
    if (rec.stopCode == -4 && breakWanted) return BreakStop();
    if (PassesBy(rec.stopCode) || rec.stopCode == -4) continue;
    return Ended(FromCode(rec.stopCode));
  }
}

StopInfo StepInto() { return StepLines(true); }
StopInfo StepOver() { return StepLines(false); }

StopInfo StepInstructionInto() {
  StopInfo s;
  if (!Ready(&s)) return s;
  dbg::RunMode = 11;
  return Ended(StepInstruction());
}

StopInfo StepInstructionOver() {
  StopInfo s;
  if (!Ready(&s)) return s;
  RegSetRec r;
  if (!SsRegs(&r)) return s;
  dbg::RunMode = 12;
  const Instr in = Decode(r.eip);
  if (!in.call) return Ended(StepInstruction());
  const uint32_t back = r.eip + in.length;
  if (!LeaveBreakpoint(&s)) return Ended(s);
  RegSetRec now;
  if (SsRegs(&now) && now.eip == back) {
    s.kind = Stop::Step;
    return s;
  }
  return Ended(RunFree({back}));
}

StopInfo StepOut() {
  StopInfo s;
  if (!Ready(&s)) return s;
  RegSetRec r;
  if (!SsRegs(&r)) return s;
  dbg::RunMode = 6;
  const uint32_t back = ReturnAddress(r);
  if (!LeaveBreakpoint(&s)) return Ended(s);
  return Ended(RunFree({back}));
}

StopInfo RunTo(uint32_t address) {
  StopInfo s;
  if (!Ready(&s)) return s;
  dbg::RunMode = 10;
  RegSetRec r;
  if (SsRegs(&r) && r.eip == address) {
    s.kind = Stop::Step;
    return s;
  }
  if (!LeaveBreakpoint(&s)) return Ended(s);
  return Ended(RunFree({address}));
}

}  // namespace Session

namespace Session {

void Break() {
  std::lock_guard<std::mutex> g(ss_breakLock);
  if (!RunStep::Busy()) return;
  ss_breakWanted = true;
  if (ss_inFreeRun) Win32Dbg::BreakIn();
}

}  // namespace Session

// ---- The run-step thread ----
namespace RunStep {
namespace {

std::mutex rs_lock;
std::condition_variable rs_wake, rs_over;
std::function<Session::StopInfo()> rs_run;
std::function<void()> rs_done;
bool rs_busy = false;
bool rs_quit = false;
Session::StopInfo rs_result;
std::thread rs_thread;

void RsThread() {
  for (;;) {
    std::function<Session::StopInfo()> run;
    std::function<void()> done;
    {
      std::unique_lock<std::mutex> g(rs_lock);
      rs_wake.wait(g, [] { return rs_quit || rs_run; });
      if (rs_quit) return;
      run = std::move(rs_run);
      done = std::move(rs_done);
      rs_run = nullptr;
      rs_done = nullptr;
    }
    const Session::StopInfo result = run();
    bool breakWanted = false;
    {
      std::lock_guard<std::mutex> g(ss_breakLock);
      breakWanted = ss_breakWanted;
      ss_breakWanted = false;
    }
    // A break asked for as the run ended for another reason leaves no patch in the code.
    if (breakWanted && ss_loaded) Win32Dbg::UndoBreakIn();
    {
      std::lock_guard<std::mutex> g(rs_lock);
      rs_result = result;
      rs_busy = false;
    }
    rs_over.notify_all();
    if (done) done();
  }
}

// The thread ends with the program's statics; one still in a run (a program that never stops)
// is left to the process's end.
struct RsEnd {
  ~RsEnd() {
    if (!rs_thread.joinable()) return;
    bool busy;
    {
      std::lock_guard<std::mutex> g(rs_lock);
      rs_quit = true;
      busy = rs_busy;
    }
    rs_wake.notify_all();
    if (busy)
      rs_thread.detach();
    else
      rs_thread.join();
  }
} rs_end;

}  // namespace

bool Release(std::function<Session::StopInfo()> run, std::function<void()> done) {
  std::lock_guard<std::mutex> g(rs_lock);
  if (rs_busy || !run) return false;
  {
    std::lock_guard<std::mutex> b(ss_breakLock);
    ss_breakWanted = false;
  }
  if (!rs_thread.joinable()) rs_thread = std::thread(RsThread);
  rs_busy = true;
  rs_run = std::move(run);
  rs_done = std::move(done);
  rs_wake.notify_all();
  return true;
}

bool Busy() {
  std::lock_guard<std::mutex> g(rs_lock);
  return rs_busy;
}

Session::StopInfo Result() {
  std::lock_guard<std::mutex> g(rs_lock);
  return rs_result;
}

void Wait() {
  std::unique_lock<std::mutex> g(rs_lock);
  rs_over.wait(g, [] { return !rs_busy; });
}

bool WaitFor(int milliseconds) {
  std::unique_lock<std::mutex> g(rs_lock);
  return rs_over.wait_for(g, std::chrono::milliseconds(milliseconds), [] { return !rs_busy; });
}

}  // namespace RunStep
