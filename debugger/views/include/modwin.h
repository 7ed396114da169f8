// The module view (kind 3): the modules of the program being debugged, one a line ("[" and "]"
// around a module whose code is not loaded, the base name and its language kind, the symbol
// file), under the debugger's status header ("Debugging "/"Editing ", the project, the current
// line's file and the program's state). Its commands find modules (wildcard patterns, a module
// matching without its extension) and functions, show the current module's source, data,
// functions, assembly, code address and memory, and set its source language. While the module
// list changes the project manager's module list is refilled at idle time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace ModWin {
// What the view needs of its host: the open project's name (empty: no project), the module's
// source opened in the editor, the main window's commands (205 assembly, 208 data, 212 memory,
// 217 functions), the source view activated, and the project manager's module list emptied and
// its redraw switched.
struct Host {
  std::function<std::string()> projectName;
  std::function<bool(uint16_t module)> openSource;
  std::function<void(unsigned id)> sendCommand;
  std::function<void()> activateSource;
  std::function<void()> clearModuleList;
  std::function<void(bool on)> setModuleListRedraw;
};
void SetHost(Host host);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// The status header's text.
std::string StatusText(uint16_t module);
// The marker column of a module's line: 0x82 while a program is loaded and the module has an
// entry in the call list, else a blank.
char Marker(uint16_t module);
// The 3-letter kind of a source language (0 C, 1 MOD, 2 ASM, 3 PAS, 4 FOR, 5 BAS, 6 CPP, 7 CXX;
// others C).
const char* KindText(uint8_t language);
// The n-th module (1 the first) whose file name matches the pattern ('?' one character, '*' the
// rest, any case; without its extension too); 0 when none.
uint16_t Find(const std::string& pattern, uint16_t occurrence);
// Called at idle time: refills the project manager's module list when the module list changed.
void RefillProjectList();
bool RefillPending();

enum Option { kSourceOnModuleFind = 0, kSourceOnFunctionFind = 1, kSelectSourceWindow = 2 };
void ToggleOption(Option option);
bool OptionOn(Option option);

// The commands on the module view's current line.
void FindModule();
void FindFunction();
void FindNext();
void ShowSource();
void ShowGlobalData();
void ShowFunctions();
void ShowAssembly();
void ShowAll();
void ShowCodeAddress();
void ShowMemory();
// Tracing of the current module switched on or off (stepping may enter a traced module), or of
// every module of the program.
void EnableTrace();
void DisableTrace();
void SetAllTraces(bool on);
// C 0, Modula-2 1, assembler 2, Pascal 3, FORTRAN 4, BASIC 5.
void SetLanguage(uint8_t language);
}  // namespace ModWin
