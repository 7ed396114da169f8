// The debugger views' set-ups by kind, and a headless view host: it paints a view's lines and
// header through the view manager's painting order into text, as a window would show them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"

struct RegSetRec;

namespace DbgViews {
// Installs the set-ups of the view kinds that are built (log, call, data, memory, assembly,
// register, procedure, thread) with the view manager.
// Also fills the command tables (cmdtable.h) with the commands of those views.
void Init();
void InstallCommands();
// After each stop of the program: the call list is built from the stop's registers, the thread
// table is read, the assembly view follows the execution point and the call, data, memory,
// assembly, register and thread views are rebuilt for the stop.
void AfterStop();
// After the program ended: the data views show that there is no data context.
void AfterEnd();
// The module view (kind 3). It has no window of its own: the project window is its window (it
// keeps that window's module list) and its status header is shown while the project window is
// the active view. Made by Init, rebuilt with the views after each stop and at the end.
ViewRec& ModuleView();
// The registers of the current thread at the stop (read live from the thread when there is one,
// else the last stop's set); null without a program.
const RegSetRec* StopRegisters(RegSetRec* live);

// The host's address prompt (Set Memory Address, Set Disassembly Address): asks for an address
// expression and evaluates it (a 16-bit offset in `defaultSelector`): the address and the text
// typed. Without one every address command is cancelled.
enum class Asked { Cancelled, Invalid, Address };
using AddressPrompt = std::function<Asked(uint16_t defaultSelector, dbg::TargetAddrRec* out, std::string* text)>;
void SetAddressPrompt(AddressPrompt prompt);
// The host's prompt of Set Live Memory Expression: asks for an address expression and compiles
// it; answers the evaluator of the kept expression (the default segment, the address out) and the
// text typed. Without one the command is cancelled.
using LiveEvaluator = std::function<bool(uint16_t defaultSelector, dbg::TargetAddrRec* out)>;
using LivePrompt = std::function<Asked(LiveEvaluator* evaluate, std::string* text)>;
void SetLivePrompt(LivePrompt prompt);

// The view command codes and debugger operation indexes the built views fill.
enum Code : int {
  kAsmSymbols = 118, kAsmSource = 119, kAsmOpcodes = 120, kAsmSetBreakpoint = 121, kAsmToggleBreakpoint = 122,
  kAsmClearAll = 123, kAsmJumpToLine = 124, kAsmSetAddress = 125,
  kRegHex = 154, kRegDecimal = 155, kRegLayout = 156, kRegModify = 157, kRegOutByte = 158, kRegOutWord = 159,
  kRegInByte = 160, kRegInWord = 161,
  kBptSource = 162, kBptAssembly = 163, kBptClear = 164, kBptClearAll = 165, kBptSetConditional = 166, kBptSet = 169,
  kBptEnable = 170, kBptDisable = 171,
  kLogOpen = 179, kLogClose = 180, kLogPause = 181,
  kTraceOpen = 203, kTraceClose = 204, kTracePause = 205, kTraceClear = 211,
  kDataModify = 70, kDataChild = 58, kDataParent = 59, kDataHex = 76, kDataInspect = 79, kDataLocalGlobal = 61,
  kDataNextElement = 55, kDataPreviousElement = 56, kDataExamineString = 73, kInspectorDelete = 86,
  kCallSource = 87, kCallData = 88, kCallFunctions = 89, kCallAll = 90, kCallAssembly = 91, kCallCodeAddress = 92,
  kCallMemory = 93,
  kModSource = 101, kModGlobalData = 102, kModFunctions = 103, kModAll = 104, kModAssembly = 105, kModCodeAddress = 106,
  kModTraceOn = 114, kModTraceOff = 115, kModTraceOffAll = 116, kModTraceOnAll = 117,
  kThreadAll = 145, kThreadSource = 146, kThreadData = 147, kThreadCalls = 148, kThreadFreeze = 149, kThreadThaw = 150,
  kThreadFreezeOthers = 151, kThreadThawOthers = 152,
  kProcFindFunction = 182, kProcFindModule = 183, kProcNext = 184, kProcSource = 185, kProcLocalData = 186, kProcGlobalData = 187,
  kProcAssembly = 188, kProcAll = 189, kProcCurrentModule = 196, kProcAllModules = 197,
  kDataGraphic = 63, kDataSpecificIndex = 57, kDataMethods = 62, kDataTypeTransfer = 71, kDataOriginalType = 77,
  kDataFindInScope = 80, kDataFindInModules = 81, kDataFindNext = 82,
  kDataVariableLevel = 60, kDataAddress = 65, kDataMemory = 64, kDataCharPtrs = 74, kDataMethodSource = 66,
  kDataPointerArray = 75, kDataSetWatch = 67, kDataClearWatch = 68, kDataClearAllWatches = 69,
  kDataClearAllBreakpoints = 85, kDataMethodBreakpoint = 83, kDataToggleMethodBreakpoint = 84, kProcSetBreakpoint = 191, kProcToggleBreakpoint = 192, kProcClearAllBreakpoints = 193,
  kProcBreakpointsAtAll = 194, kProcClearBreakpointsAtAll = 195,
};
enum Op : int {
  kMemFirstFormat = 126,
  kMemSetWatch = 137,
  kMemClearWatch = 138,
  kMemClearAllWatches = 139,
  kMemModify = 140,
  kMemSetLive = 141,
  kMemSetAddress = 142,
  kMemShowChild = 143
};
}  // namespace DbgViews

namespace DbgViews {
// A list view's layout at its set-up: no lines yet, line 1 current, `width` columns wide (kept
// while frozen) and all selected, the body from column 1.
inline void ListLayout(ViewRec& view, uint16_t width) {
  view.lineCount = 0;
  view.currentLine = 1;
  view.width = width;
  view.hits.savedWidth = width;
  view.selStart = 0;
  view.selWidth = width;
  view.bodyStart = 1;
}
}  // namespace DbgViews

namespace ViewHost {
// The shown lines of a view (at most `rows`), each as its characters were written.
std::vector<std::string> Paint(ViewRec& view, int rows);
std::string Header(ViewRec& view);
}  // namespace ViewHost
