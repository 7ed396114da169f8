// The address prompt's links to the debugger (exprprompt.h): the shell's input box asks, the
// debugger's expression compiler and evaluator answer, the debugging kernel gives the session's
// language, scope, address context and readable memory.
#include <algorithm>
#include <cstring>

#include "childwin.h"
#include "datawin.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "dbg/viewmgr.h"
#include "exprprompt.h"
#include "exprsyms.h"
#include "shelldialogs.h"
#include "statusevent.h"
#include "dbgtext.h"
#include "exprmachine.h"
#include "modcmd.h"
#include "sym/expr.h"
#include "sym/calllist.h"
#include "sym/typeinfo.h"
#include "sym/valuefmt.h"
#include "viewhost.h"
#include "wnclass.h"

namespace atrium {
namespace {
int g_elLastMessage = 0;
uint32_t g_elScope = 0;

// The input box's answer, character by character, then 13 (OK) or 27 (Cancel).
std::string g_elTyped;
bool g_elAccepted = false;
void ElChar(char ch, int) {
  if (ch == 13) {
    g_elAccepted = true;
  } else if (ch == 27) {
    g_elAccepted = false;
  } else {
    g_elTyped += ch;
  }
}
}  // namespace

bool Prompt::Ask(int promptNumber, const std::string& offered, std::string& answer) {
  g_elTyped.clear();
  g_elAccepted = false;
  // Owned by the window that asks (a view window above the main window), so that it shows above it.
  HWND owner = GetActiveWindow();
  if (!owner) owner = ChildWin::MainWindow();
  InputBox::Ask(owner, StatusEvent::PromptText(promptNumber), offered, ElChar, WnClass::Flags().javaEdition);
  if (!g_elAccepted) return false;
  // The box hands an empty answer over as one blank.
  answer = g_elTyped == " " ? std::string() : g_elTyped;
  return true;
}

bool Prompt::AskExpr(int promptNumber, const std::string& offered, int& language, std::string& answer) {
  // The input box offers no choice of language: the session's stays.
  (void)language;
  return Ask(promptNumber, offered, answer);
}

bool Expr::Compile(const std::string& text, Compiled& out) {
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  ::Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  if (!ok || !rec) {
    if (rec) ::Expr::Free(&rec);
    const char* error = ::Expr::LastError();
    if (error && *error) ::ViewMgr::RequestShowText(true, uint16_t(strlen(error) - 1), error);
    return false;
  }
  out = Compiled{};
  out.typeKind = rec->resultType.kind;
  // A named type is known to the symbol information only; it resolves to nothing here.
  out.resolvedKind = 0;
  out.record.reset(rec, [](CompiledExprRec* r) { ::Expr::Free(&r); });
  return true;
}

bool Expr::Evaluate(const Compiled& expr, Value& out) {
  if (!expr.record) return false;
  ValueFmt::ValueRec v;
  bool ok = false;
  ::Expr::Evaluate(expr.record.get(), &ok, &v);
  if (!ok) return false;
  out = Value{};
  out.typeKind = expr.record->resultType.kind;
  out.resolvedKind = expr.resolvedKind;
  switch (v.valueClass) {
    case 0: case 1: case 2: case 6: out.number = v.value; break;
    default:
      out.number = uint32_t(v.bytes[0]) | uint32_t(v.bytes[1]) << 8 | uint32_t(v.bytes[2]) << 16 |
                   uint32_t(v.bytes[3]) << 24;
      break;
  }
  out.pointer = v.valueClass == 19 || v.valueClass == 22 ? v.where : v.target;
  return true;
}

void Expr::UseC() { ::Expr::UseC(); }
void Expr::UseModula2() { ::Expr::UseModula2(); }
void Expr::UsePascal() { ::Expr::UsePascal(); }
int Expr::Syntax() { return ::Expr::Syntax(); }

void ExprSyms::SetScope(uint32_t codeAddress) {
  g_elScope = codeAddress;
  ::ExprSyms::SetScope(dbg::FlatAddr(codeAddress));
}
uint32_t ExprSyms::Scope() { return g_elScope; }

int Session::ExprLanguage() {
  switch (::ExprSyms::CurrentLanguage()) {
    case 1: return 2;
    case 3: return 3;
    default: return 1;
  }
}
bool Session::SourceScope(uint32_t*) { return false; }
uint32_t Session::FrameScope() {
  // the innermost entry of the call list built at the stop, else the current thread's registers
  if (!dbg::ProgramLoaded) return 0;
  uint16_t first = 65;
  CallList::FirstIndex(&first);
  if (first <= 64) {
    dbg::TargetAddrRec code;
    CallList::GetCodeAddr(first, &code);
    if (code.offset) return code.offset;
  }
  RegSetRec r;
  Kernel::GetRegisters(Threads::Current(), &r);
  return r.eip;
}
dbg::TargetAddrRec Session::AddressContext() {
  return dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, 0);
}
bool Session::CanRead(const dbg::TargetAddrRec& address, uint32_t n) {
  return dbg::ProgramLoaded && Kernel::CheckDataAccess(address, n) == 0;
}

void ErrorView::Report(int message) {
  g_elLastMessage = message;
  ::ViewMgr::RequestUpdate(true, message);
}
int ErrorView::LastMessage() { return g_elLastMessage; }

namespace {
// The evaluator reads the current thread's registers (register-relative locals, register
// variables) from the thread table: the stopped thread's live registers go there first.
void ElRefreshCurrentThread() {
  if (Win32Dbg::CurrentThreadId() == 0) return;
  RegSetRec* regs = nullptr;
  FpuBlockRec* fpu = nullptr;
  const uint16_t t = Threads::Current();
  if (!Threads::GetThread(t, &regs) || !regs) return;
  Threads::GetFpuBlock(t, &fpu);
  RegSetRec live;
  FpuBlockRec liveFpu;
  if (regs->threadKey != Win32Dbg::CurrentThreadId() ||
      !Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &live, &liveFpu))
    return;
  *regs = live;
  if (fpu) *fpu = liveFpu;
}
}  // namespace

namespace {
std::string g_elLast;
}  // namespace

void ExprEval::Command() {
  if (!dbg::ProgramLoaded) return;
  ElRefreshCurrentThread();
  std::string text;
  if (!Prompt::Ask(26, g_elLast, text) || text.empty()) return;
  ExprEval::Text(text);
}

void ExprEval::Text(const std::string& text) {
  if (!dbg::ProgramLoaded || text.empty()) return;
  ElRefreshCurrentThread();
  // the text becomes the one the prompt offers next
  g_elLast = text.substr(0, 80);
  const std::string& last = g_elLast;
  ExprSyms::SetScope(Session::FrameScope());
  std::string shown;
  const bool ok = ::Expr::EvaluateText(last, &shown);
  if (shown.empty()) shown = ok ? "(no value)" : "the expression cannot be evaluated";
  // the debug output names what was evaluated and what it gave
  OutputDebugStringA(("session: evaluated \"" + last + "\": \"" + shown + "\"\n").c_str());
  // the status line shows the custom message the request names
  DbgText::SetCustomMessage(int(shown.size()), shown.c_str());
  ::ViewMgr::RequestShowText(!ok, uint16_t(shown.size() - 1), shown.c_str());
  ::ViewMgr::RefreshKinds(1u << 5 | 1u << 7 | 1u << 19);
  ::ViewMgr::FlushAndUpdate();
}

namespace {
// The expression of the register and memory views' Modify, compiled in the stop's scope.
CompiledExprRec* g_elModify = nullptr;
void ElFreeModify() {
  if (g_elModify) ::Expr::Free(&g_elModify);
  g_elModify = nullptr;
}
}  // namespace

// An index expression's integer value and size at the current execution position; an expression
// that cannot be evaluated shows the evaluator's error.
static bool IndexValue(const std::string& text, int64_t* value, unsigned* size) {
  ExprSyms::SetScope(Session::FrameScope());
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  ::Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  ValueFmt::ValueRec v;
  if (ok && rec) ::Expr::Evaluate(rec, &ok, &v);
  const uint8_t kind = rec ? rec->resultType.kind : 0;
  std::string error = ok ? std::string() : rec ? ExprMachine::ErrorText() : (::Expr::LastError() ? ::Expr::LastError() : "");
  if (rec) ::Expr::Free(&rec);
  if (!ok) {
    std::string printable;
    for (char ch : error)
      if (static_cast<unsigned char>(ch) >= 32) printable += ch;
    if (printable.empty()) printable = "the expression cannot be evaluated";
    DbgText::SetCustomMessage(int(printable.size()), printable.c_str());
    ::ViewMgr::RequestShowText(true, uint16_t(printable.size() - 1), printable.c_str());
    return false;
  }
  TypeInfo::TypeRef type;
  type.kind = kind;
  const bool integer = (kind >= 3 && kind <= 10) || kind == 20 || (kind >= 23 && kind <= 25) || kind == 32;
  *size = integer ? std::min(TypeInfo::SizeOf(type), 8u) : 0;
  if (*size == 0) return true;
  uint64_t bits = 0;
  for (unsigned i = 0; i < *size; ++i) bits |= uint64_t(v.bytes[i]) << (8 * i);
  // the signed kinds extend their sign
  const bool isSigned = kind == 4 || kind == 6 || kind == 8 || kind == 10;
  if (isSigned && *size < 8 && (bits >> (8 * *size - 1)) & 1) bits |= ~uint64_t(0) << (8 * *size);
  *value = int64_t(bits);
  return true;
}

void ExprLink::Install() {
  ModCmd::Host modify;
  modify.ask = [](int prompt, const std::string& offered, std::string* answer) {
    return Prompt::Ask(prompt, offered, *answer);
  };
  modify.compile = [](const std::string& text, uint8_t* kind) {
    ElFreeModify();
    ExprSyms::SetScope(Session::FrameScope());
    bool ok = false;
    ::Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &g_elModify);
    if (!ok || !g_elModify) {
      ElFreeModify();
      const char* error = ::Expr::LastError();
      if (error && *error) ::ViewMgr::RequestShowText(true, uint16_t(strlen(error) - 1), error);
      return false;
    }
    *kind = g_elModify->resultType.kind;
    return true;
  };
  modify.evaluate = [](ModCmd::Value* out) {
    if (!g_elModify) return false;
    ValueFmt::ValueRec v;
    bool ok = false;
    ::Expr::Evaluate(g_elModify, &ok, &v);
    if (!ok) return false;
    out->kind = g_elModify->resultType.kind;
    memcpy(out->bytes, v.bytes, sizeof out->bytes);
    out->pointer = v.valueClass == 19 || v.valueClass == 22 ? v.where : v.target;
    return true;
  };
  modify.release = ElFreeModify;
  ModCmd::SetHost(modify);
  DataWin::SetAskHost({[](int prompt, const std::string& offered, std::string* answer) {
                         return Prompt::Ask(prompt, offered, *answer);
                       },
                       IndexValue});
  DbgViews::SetAddressPrompt([](uint16_t defaultSelector, dbg::TargetAddrRec* out, std::string* text) {
    Expr::Compiled c;
    if (!ExprPrompt::AskAddressExpr(c))
      return ExprPrompt::LastAskCancelled() ? DbgViews::Asked::Cancelled : DbgViews::Asked::Invalid;
    if (text) *text = ExprPrompt::LastExpr();
    dbg::TargetAddrRec a;
    if (!ExprPrompt::EvalAddress(c, defaultSelector, a)) return DbgViews::Asked::Invalid;
    *out = a;
    return DbgViews::Asked::Address;
  });
  DbgViews::SetLivePrompt([](DbgViews::LiveEvaluator* evaluate, std::string* text) {
    Expr::Compiled c;
    if (!ExprPrompt::AskAddressExpr(c))
      return ExprPrompt::LastAskCancelled() ? DbgViews::Asked::Cancelled : DbgViews::Asked::Invalid;
    if (text) *text = ExprPrompt::LastExpr();
    // The compiled expression lives as long as the memory views keep the evaluator.
    *evaluate = [c](uint16_t defaultSelector, dbg::TargetAddrRec* out) {
      dbg::TargetAddrRec a;
      if (!ExprPrompt::EvalAddress(c, defaultSelector, a)) return false;
      *out = a;
      return true;
    };
    return DbgViews::Asked::Address;
  });
}
}  // namespace atrium
