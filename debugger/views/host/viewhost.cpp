// The views' set-ups and the headless view host (viewhost.h).
#include "viewhost.h"

#include <algorithm>

#include "cmdtable.h"
#include "dbg/kernel.h"
#include "dbgtext.h"
#include "asmwin.h"
#include "asmcmd.h"
#include "bptwin.h"
#include "callwin.h"
#include "datawin.h"
#include "threadwin.h"
#include "procwin.h"
#include "modwin.h"
#include "logwin.h"
#include "traceview.h"
#include "memwin.h"
#include "modcmd.h"
#include "regwin.h"
#include "dbg/win32dbg.h"
#include "sym/calllist.h"

namespace DbgViews {
namespace {
// Both prompts are empty until the host sets them. The commands look them up when they run, not
// when they are installed, so a host may set or replace them before or after Init.
AddressPrompt dv_prompt;
LivePrompt dv_livePrompt;

// The address asked for; an expression that gives none shows "Invalid address" (a cancelled
// prompt shows nothing).
bool DvAskAddress(uint16_t defaultSelector, dbg::TargetAddrRec* out, std::string* text) {
  // Calling an empty std::function would throw, so a host without a prompt counts as a cancelled
  // one, and the command ends without a message.
  const Asked asked = dv_prompt ? dv_prompt(defaultSelector, out, text) : Asked::Cancelled;
  if (asked == Asked::Invalid) {
    // Kept as an array, not a pointer, so that sizeof gives the text's size: 15 characters and the
    // terminating NUL make 16. The call below therefore passes 14, the index of the last
    // character, and not the length 15.
    const char invalid[] = "Invalid address";
    ViewMgr::RequestShowText(true, sizeof invalid - 2, invalid);
  }
  // Cancelled and Invalid both come back as false, so callers use `out` and `text` only after
  // true.
  return asked == Asked::Address;
}

// The memory view's formats in the order of its menu (character, text, byte, word, unsigned,
// integer, long integer, short, long and extended real, address).
const MemWin::Format kDvMenuFormats[] = {MemWin::Character, MemWin::Text,     MemWin::Byte,      MemWin::Word,
                                         MemWin::Unsigned,  MemWin::Integer,  MemWin::Longint,   MemWin::ShortReal,
                                         MemWin::LongReal,  MemWin::ExtReal,  MemWin::Address};
}  // namespace

// Replaces the earlier prompt. Handing in an empty function brings back the state in which every
// address command is cancelled.
void SetAddressPrompt(AddressPrompt prompt) { dv_prompt = std::move(prompt); }
void SetLivePrompt(LivePrompt prompt) { dv_livePrompt = std::move(prompt); }

// Fills the two command tables. ViewCmdTable procedures take no argument, so a command that needs
// a fixed value is wrapped in a lambda that supplies it. DbgOps procedures receive a uint32_t,
// which the lambdas here ignore.
void InstallCommands() {
  ViewCmdTable::Install(kRegHex, RegWin::HexMode);
  ViewCmdTable::Install(kRegDecimal, RegWin::DecimalMode);
  ViewCmdTable::Install(kRegLayout, RegWin::ToggleLayout);
  ViewCmdTable::Install(kAsmSymbols, [] { AsmWin::ToggleDisplayFlag(0); });
  ViewCmdTable::Install(kAsmSource, [] { AsmWin::ToggleDisplayFlag(1); });
  ViewCmdTable::Install(kAsmOpcodes, [] {
    AsmWin::ToggleCodeBytes();
    // The argument is a mask with one bit for each view kind: 1u << 8 is 256 and means kind 8, the
    // assembly view. The two flag toggles above need no such call, since ToggleDisplayFlag
    // rebuilds the assembly views itself.
    ViewMgr::RefreshKinds(1u << 8);
  });
  ViewCmdTable::Install(kAsmSetBreakpoint, AsmCmd::SetBreakpoint);
  ViewCmdTable::Install(kAsmToggleBreakpoint, AsmCmd::ToggleBreakpoint);
  ViewCmdTable::Install(kAsmClearAll, AsmCmd::ClearAll);
  ViewCmdTable::Install(kAsmJumpToLine, AsmCmd::JumpToLine);
  ViewCmdTable::Install(kAsmSetAddress, [] {
    // Tested before the prompt, so that without a program the user is not asked for an address at
    // all.
    if (!dbg::ProgramLoaded) return;
    dbg::TargetAddrRec a;
    std::string text;
    // The segment of the present assembly address is the default selector, so an expression that
    // gives just an offset stays in the same segment. SetAddressCommand then checks for itself
    // that the code there can be read.
    if (DvAskAddress(AsmWin::Address().segment, &a, &text)) AsmWin::SetAddressCommand(a);
  });
  ModCmd::Install();
  ViewCmdTable::Install(kRegModify, ModCmd::ModifyRegister);
  ViewCmdTable::Install(kRegOutByte, ModCmd::OutByte);
  ViewCmdTable::Install(kRegOutWord, ModCmd::OutWord);
  ViewCmdTable::Install(kRegInByte, ModCmd::InByte);
  ViewCmdTable::Install(kRegInWord, ModCmd::InWord);
  DbgOps::Install(kMemModify, [](uint32_t) { ModCmd::ModifyMemory(); });
  DbgOps::Install(kMemSetWatch, [](uint32_t) { ModCmd::AddWatchRange(); });
  DbgOps::Install(kMemClearWatch, [](uint32_t) { ModCmd::ClearWatch(); });
  DbgOps::Install(kMemClearAllWatches, [](uint32_t) { ModCmd::ClearAllWatches(); });
  ViewCmdTable::Install(kBptSource, BptWin::ShowSource);
  ViewCmdTable::Install(kBptAssembly, BptWin::ShowAssembly);
  ViewCmdTable::Install(kBptClear, BptWin::Delete);
  ViewCmdTable::Install(kBptClearAll, BptWin::DeleteAll);
  ViewCmdTable::Install(kBptEnable, BptWin::Enable);
  ViewCmdTable::Install(kBptDisable, BptWin::Disable);
  // Shared by the two commands below. Only the offset of the evaluated address goes to SetAt; the
  // selector serves the evaluation and is then dropped.
  auto setAtAddress = [] {
    if (!dbg::ProgramLoaded) return;
    dbg::TargetAddrRec a;
    std::string text;
    if (DvAskAddress(AsmWin::Address().segment, &a, &text)) BptWin::SetAt(a.offset);
  };
  ViewCmdTable::Install(kBptSet, setAtAddress);
  // Set Conditional Breakpoint: the current line's breakpoint in the detail dialog, else a new one
  // at an address asked for.
  ViewCmdTable::Install(kBptSetConditional, [setAtAddress] {
    if (!BptWin::EditCurrent()) setAtAddress();
  });
  ViewCmdTable::Install(kLogOpen, LogWin::OpenFile);
  ViewCmdTable::Install(kLogClose, LogWin::CloseFile);
  ViewCmdTable::Install(kLogPause, LogWin::PauseFile);
  ViewCmdTable::Install(kTraceOpen, TraceWin::OpenFile);
  ViewCmdTable::Install(kTraceClose, TraceWin::CloseFile);
  ViewCmdTable::Install(kTracePause, TraceWin::PauseFile);
  ViewCmdTable::Install(kTraceClear, TraceWin::Clear);
  // The bound must match the number of entries in kDvMenuFormats, and their order decides the
  // operation index. Entry 0, Character, lands on 126, entry 3, Word, on 129 and entry 10,
  // Address, on 136, which stays below kMemSetAddress at 142.
  for (int i = 0; i < 11; ++i) {
    // Copied for each pass, so that each installed lambda keeps its own format after the loop has
    // moved on.
    const MemWin::Format f = kDvMenuFormats[i];
    DbgOps::Install(kMemFirstFormat + i, [f](uint32_t) { MemWin::SetFormat(f); });
  }
  DbgOps::Install(kMemSetAddress, [](uint32_t) {
    dbg::TargetAddrRec a;
    std::string text;
    // The typed text goes along with the address, unlike in the assembly command, which hands over
    // the address alone.
    if (DvAskAddress(MemWin::MemoryAddress().segment, &a, &text)) MemWin::SetAddressCommand(a, text);
  });
  DbgOps::Install(kMemShowChild, [](uint32_t) { MemWin::ShowChild(); });
  DbgOps::Install(kMemSetLive, [](uint32_t) {
    LiveEvaluator evaluate;
    std::string text;
    const Asked asked = dv_livePrompt ? dv_livePrompt(&evaluate, &text) : Asked::Cancelled;
    if (asked == Asked::Invalid) {
      const char invalid[] = "Invalid address";
      ViewMgr::RequestShowText(true, sizeof invalid - 2, invalid);
    }
    // An Address answer counts only when the prompt also filled in an evaluator; otherwise the
    // present live expression stays as it is.
    if (asked == Asked::Address && evaluate) MemWin::SetLiveExpression(std::move(evaluate), text);
  });
  ViewCmdTable::Install(kDataModify, ModCmd::ModifyData);
  ViewCmdTable::Install(kDataSetWatch, ModCmd::WatchData);
  ViewCmdTable::Install(kDataClearWatch, ModCmd::ClearDataWatch);
  ViewCmdTable::Install(kDataClearAllWatches, ModCmd::ClearAllDataWatches);
  ViewCmdTable::Install(kDataClearAllBreakpoints, BptWin::DeleteAll);  // the code breakpoints, as the breakpoint view's
  ViewCmdTable::Install(kDataChild, DataWin::Child);
  ViewCmdTable::Install(kDataParent, DataWin::Parent);
  ViewCmdTable::Install(kDataHex, DataWin::ToggleHex);
  ViewCmdTable::Install(kDataInspect, DataWin::Inspect);
  ViewCmdTable::Install(kInspectorDelete, DataWin::DeleteInspected);
  ViewCmdTable::Install(kDataLocalGlobal, DataWin::ToggleGlobal);
  ViewCmdTable::Install(kDataNextElement, DataWin::NextElement);
  ViewCmdTable::Install(kDataExamineString, DataWin::ExamineString);
  ViewCmdTable::Install(kDataPreviousElement, DataWin::PreviousElement);
  ViewCmdTable::Install(kDataGraphic, DataWin::Graphic);
  ViewCmdTable::Install(kCallSource, CallWin::ShowSource);
  ViewCmdTable::Install(kCallData, CallWin::ShowData);
  ViewCmdTable::Install(kCallFunctions, CallWin::ShowFunctions);
  ViewCmdTable::Install(kCallAll, CallWin::ShowAll);
  ViewCmdTable::Install(kCallAssembly, CallWin::ShowAssembly);
  ViewCmdTable::Install(kCallCodeAddress, CallWin::ShowCodeAddress);
  ViewCmdTable::Install(kCallMemory, CallWin::ShowMemory);
  ViewCmdTable::Install(kThreadAll, ThreadWin::ShowAll);
  ViewCmdTable::Install(kThreadSource, ThreadWin::ShowSource);
  ViewCmdTable::Install(kThreadData, ThreadWin::ShowData);
  ViewCmdTable::Install(kThreadCalls, ThreadWin::ShowCallChain);
  ViewCmdTable::Install(kThreadFreeze, ThreadWin::Freeze);
  ViewCmdTable::Install(kThreadThaw, ThreadWin::Thaw);
  ViewCmdTable::Install(kThreadFreezeOthers, ThreadWin::FreezeOthers);
  ViewCmdTable::Install(kThreadThawOthers, ThreadWin::ThawOthers);
  ViewCmdTable::Install(kProcFindFunction, ProcWin::FindFunction);
  ViewCmdTable::Install(kProcFindModule, ProcWin::FindModule);
  ViewCmdTable::Install(kProcNext, ProcWin::FindNext);
  ViewCmdTable::Install(kProcSource, ProcWin::ShowSource);
  ViewCmdTable::Install(kModSource, ModWin::ShowSource);
  ViewCmdTable::Install(kModGlobalData, ModWin::ShowGlobalData);
  ViewCmdTable::Install(kModFunctions, ModWin::ShowFunctions);
  ViewCmdTable::Install(kModAll, ModWin::ShowAll);
  ViewCmdTable::Install(kModAssembly, ModWin::ShowAssembly);
  ViewCmdTable::Install(kModCodeAddress, ModWin::ShowCodeAddress);
  ViewCmdTable::Install(kModTraceOn, ModWin::EnableTrace);
  ViewCmdTable::Install(kModTraceOff, ModWin::DisableTrace);
  ViewCmdTable::Install(kModTraceOffAll, [] { ModWin::SetAllTraces(false); });
  ViewCmdTable::Install(kModTraceOnAll, [] { ModWin::SetAllTraces(true); });
  ViewCmdTable::Install(kProcLocalData, ProcWin::ShowLocalData);
  ViewCmdTable::Install(kProcGlobalData, ProcWin::ShowGlobalData);
  ViewCmdTable::Install(kProcAssembly, ProcWin::ShowAssembly);
  ViewCmdTable::Install(kProcAll, ProcWin::ShowAll);
  ViewCmdTable::Install(kProcCurrentModule, ProcWin::CurrentModuleOnly);
  ViewCmdTable::Install(kProcAllModules, ProcWin::AllModules);
  ViewCmdTable::Install(kProcSetBreakpoint, ProcWin::SetBreakpoint);
  ViewCmdTable::Install(kProcToggleBreakpoint, ProcWin::ToggleBreakpoint);
  ViewCmdTable::Install(kProcClearAllBreakpoints, ProcWin::ClearAllBreakpoints);
  ViewCmdTable::Install(kProcBreakpointsAtAll, [] { ProcWin::BreakpointsAtAll(true); });
  ViewCmdTable::Install(kProcClearBreakpointsAtAll, [] { ProcWin::BreakpointsAtAll(false); });
  ViewCmdTable::Install(kDataSpecificIndex, DataWin::SpecificIndex);
  ViewCmdTable::Install(kDataMethods, DataWin::ToggleMethods);
  ViewCmdTable::Install(kDataTypeTransfer, DataWin::TypeTransfer);
  ViewCmdTable::Install(kDataOriginalType, DataWin::OriginalType);
  ViewCmdTable::Install(kDataFindInScope, DataWin::FindInScope);
  ViewCmdTable::Install(kDataFindInModules, DataWin::FindInModules);
  ViewCmdTable::Install(kDataFindNext, DataWin::FindNext);
  ViewCmdTable::Install(kDataVariableLevel, DataWin::VariableLevel);
  ViewCmdTable::Install(kDataAddress, DataWin::ShowAddress);
  ViewCmdTable::Install(kDataMemory, DataWin::ShowMemory);
  ViewCmdTable::Install(kDataCharPtrs, DataWin::ToggleCharPtrs);
  ViewCmdTable::Install(kDataMethodSource, DataWin::SourceOfMethod);
  ViewCmdTable::Install(kDataMethodBreakpoint, DataWin::MethodBreakpoint);
  ViewCmdTable::Install(kDataToggleMethodBreakpoint, DataWin::ToggleMethodBreakpoint);
  ViewCmdTable::Install(kDataPointerArray, DataWin::PointerAsArray);
}

// The result points either at the caller's `live` or at the kernel's own set, so it must not
// outlive `live`. Callers read through the returned pointer and not through `live`, which is not
// the answer when the fallback was taken.
const RegSetRec* StopRegisters(RegSetRec* live) {
  // GetRegisters wants a place for the floating-point state as well; it is not used here.
  FpuBlockRec fpu;
  // The tests run left to right: the thread is read only with a program loaded and a current
  // thread id other than 0. If the read fails, the last stop's set is answered below.
  if (dbg::ProgramLoaded && Win32Dbg::CurrentThreadId() != 0 &&
      Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), live, &fpu))
    return live;
  return dbg::ProgramLoaded ? TargetRegs::CurrentRegs() : nullptr;
}

// The order matters: the call list and each view's own state are brought up to date first, and the
// one refresh at the end then rebuilds the views from them.
void AfterStop() {
  if (!dbg::ProgramLoaded) return;
  // The call list of the stop: the data view shows the innermost call's data.
  RegSetRec live;
  // Without registers the call list and its status are left untouched.
  if (const RegSetRec* r = StopRegisters(&live)) {
    uint16_t error = 0;
    // `error` starts at 0, the value for no build error, and is handed on in either case, so a
    // good build also clears the status of an earlier stop.
    CallList::BuildFromRegisters(r->eip, r->ebp, r->esp, &error);
    CallWin::SetChainStatus(error);
  }
  ThreadWin::AfterStop();
  // Only moves the assembly address; the redraw is left to the refresh below, whose mask includes
  // kind 8.
  AsmWin::FollowExecution();
  // The registers are asked for again, so the breakpoint view gets the instruction address of the
  // thread that is current at this point.
  if (const RegSetRec* r = StopRegisters(&live)) BptWin::AfterStop(r->eip);
  // One bit for each kind: 3 modules, 4 calls, 5 data, 7 memory, 8 assembly, 9 registers, 10
  // procedures, 14 breakpoints, 18 threads and 19 the inspector. Kind 2, the log, is not among
  // them. A new view that shows stop state needs its bit here.
  ViewMgr::RefreshKinds(1u << 3 | 1u << 4 | 1u << 5 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 14 | 1u << 18 | 1u << 19);
}

void AfterEnd() {
  // Clears the build error of the last call list, so the header does not carry it past the end of
  // the program.
  CallWin::SetChainStatus(0);
  // The live memory expression names the ended program's symbols.
  MemWin::ReleaseLiveExpression();
  DataWin::ProgramEnded();
  // The memory, assembly and register views show the ended program's state no more.
  ViewMgr::RefreshKinds(1u << 3 | 1u << 4 | 1u << 5 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 14 | 1u << 18 | 1u << 19);
}

// The function's static is built on the first call and keeps one address until the process ends.
// The view manager's list holds that address, and Init recognises the view by it.
ViewRec& ModuleView() {
  static ViewRec view;
  return view;
}

// Registers a set-up for each kind by its number, so the order of these calls need not follow the
// kinds. Kind 3 has none here: its single view is created and set up directly below. Init may run
// again, and a module view still listed is then left alone.
void Init() {
  DbgText::Init();
  ViewKinds::SetSetup(2, LogWin::Setup);
  ViewKinds::SetSetup(4, CallWin::Setup);
  ViewKinds::SetSetup(5, DataWin::Setup);
  ViewKinds::SetSetup(7, MemWin::Setup);
  ViewKinds::SetSetup(8, AsmWin::Setup);
  ViewKinds::SetSetup(9, RegWin::Setup);
  ViewKinds::SetSetup(14, BptWin::Setup);
  ViewKinds::SetSetup(10, ProcWin::Setup);
  ViewKinds::SetSetup(18, ThreadWin::Setup);
  ViewKinds::SetSetup(19, DataWin::SetupInspector);
  DataWin::Init();
  InstallCommands();
  // The module view is made once for the view manager's lists (made again after they were reset).
  ViewRec& modules = ModuleView();
  const std::vector<ViewRec*>& listed = ViewKinds::Views(3);
  // Compares addresses, not contents: the question is whether this very record is in the list for
  // kind 3.
  if (std::find(listed.begin(), listed.end(), &modules) == listed.end()) {
    // After a reset the record may still hold values from its earlier use, so it starts again from
    // defaults. The kind and the missing window are filled in before CreateView receives it.
    modules = ViewRec{};
    modules.kind = 3;
    modules.hasWindow = false;
    ViewKinds::CreateView(&modules);
    ModWin::Setup(modules);
  }
}
}  // namespace DbgViews

namespace ViewHost {
namespace {
// Runs `paint` with the views' character output collecting into `line` (the view's output
// context points at it meanwhile).
template <class F>
void VhCollect(ViewRec& view, std::string& line, F&& paint) {
  // The old character procedure and output context are saved here and put back after `paint`, so a
  // view that also has a real window goes on writing there.
  ViewOut::CharProc previous = ViewOut::CurrentCharProc();
  void* context = view.output;
  view.output = &line;
  // The lambda captures nothing and reaches the buffer through `ctx`, so `view.output` must point
  // at a std::string while it is installed. A null context is ignored. A line holds at most 256
  // characters: of 300 written, the last 44 are dropped.
  ViewOut::SetCharProc([](void* ctx, char c) {
    if (ctx && static_cast<std::string*>(ctx)->size() < 256) static_cast<std::string*>(ctx)->push_back(c);
  });
  paint();
  ViewOut::SetCharProc(previous);
  view.output = context;
}
}  // namespace

std::vector<std::string> Paint(ViewRec& view, int rows) {
  std::vector<std::string> lines;
  std::string line;
  VhCollect(view, line, [&] {
    // The callback marks the end of a row: the collected text is stored, and the buffer emptied so
    // that the next row starts afresh with its full 256 characters. It works on the same `line`
    // that `view.output` points at, so the buffer must not be swapped for another string.
    ViewMgr::PaintView(view, rows, [&](int) {
      lines.push_back(line);
      line.clear();
    });
  });
  return lines;
}

// Nothing splits the output here: whatever PaintHeader writes runs into one string, under the same
// limit of 256 characters.
std::string Header(ViewRec& view) {
  std::string line;
  VhCollect(view, line, [&] { ViewMgr::PaintHeader(view, nullptr); });
  return line;
}
}  // namespace ViewHost
