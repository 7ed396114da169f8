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
// register, thread) with the view manager.
// Also fills the command tables (cmdtable.h) with the commands of those views.
void Init();
void InstallCommands();
// After each stop of the program: the call list is built from the stop's registers, the
// assembly view follows the execution point and the data, memory, assembly and register views
// are rebuilt for the stop.
void AfterStop();
// After the program ended: the data views show that there is no data context.
void AfterEnd();
// The registers of the current thread at the stop (read live from the thread when there is one,
// else the last stop's set); null without a program.
const RegSetRec* StopRegisters(RegSetRec* live);

// The host's address prompt (Set Memory Address, Set Disassembly Address): asks for an address
// expression and evaluates it (a 16-bit offset in `defaultSelector`): the address and the text
// typed. Without one every address command is cancelled.
enum class Asked { Cancelled, Invalid, Address };
using AddressPrompt = std::function<Asked(uint16_t defaultSelector, dbg::TargetAddrRec* out, std::string* text)>;
void SetAddressPrompt(AddressPrompt prompt);

// The view command codes and debugger operation indexes the built views fill.
enum Code : int {
  kAsmSymbols = 118, kAsmSource = 119, kAsmOpcodes = 120, kAsmSetAddress = 125,
  kRegHex = 154, kRegDecimal = 155, kRegLayout = 156,
  kLogOpen = 179, kLogClose = 180, kLogPause = 181,
  kDataChild = 58, kDataParent = 59, kDataHex = 76, kDataInspect = 79, kDataLocalGlobal = 61,
  kDataNextElement = 55, kDataPreviousElement = 56, kDataExamineString = 73, kInspectorDelete = 86,
  kDataGraphic = 63, kDataSpecificIndex = 57, kDataMethods = 62, kDataTypeTransfer = 71, kDataOriginalType = 77,
  kDataFindInScope = 80, kDataFindInModules = 81, kDataFindNext = 82,
  kDataVariableLevel = 60, kDataAddress = 65, kDataMemory = 64, kDataCharPtrs = 74,
};
enum Op : int { kMemFirstFormat = 126, kMemSetAddress = 142, kMemShowChild = 143 };
}  // namespace DbgViews

namespace ViewHost {
// The shown lines of a view (at most `rows`), each as its characters were written.
std::vector<std::string> Paint(ViewRec& view, int rows);
std::string Header(ViewRec& view);
}  // namespace ViewHost
