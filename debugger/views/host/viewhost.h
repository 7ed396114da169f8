// The debugger views' set-ups by kind, and a headless view host: it paints a view's lines and
// header through the view manager's painting order into text, as a window would show them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"

namespace DbgViews {
// Installs the set-ups of the view kinds that are built (log, call, data, memory, assembly,
// register, thread) with the view manager.
// Also fills the command tables (cmdtable.h) with the commands of those views.
void Init();
void InstallCommands();
// After each stop of the program: the assembly view follows the execution point (the call view
// does this at its rebuild once it is built) and the memory, assembly and register views are
// rebuilt for the stop.
void AfterStop();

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
};
enum Op : int { kMemFirstFormat = 126, kMemSetAddress = 142, kMemShowChild = 143 };
}  // namespace DbgViews

namespace ViewHost {
// The shown lines of a view (at most `rows`), each as its characters were written.
std::vector<std::string> Paint(ViewRec& view, int rows);
std::string Header(ViewRec& view);
}  // namespace ViewHost
