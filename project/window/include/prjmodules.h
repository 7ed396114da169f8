// The debugged program's modules in the project window: the debugger hands over one record per
// module after each change of its module table; members that are modules are marked, the other
// modules become module-only rows until the list is cleared.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One module of the debugged program (valid only during the call that passes it).
struct PrjModuleRec {
  uint16_t module = 0;       // number in the debugger's module table, from 1
  char source[260] = {};     // the module's source file
  char symbolFile[260] = {}; // the executable or DLL holding the module, may be empty
  uint8_t absent = 0;        // bit 0: the debugger's virtual-module flag
};
static_assert(offsetof(PrjModuleRec, source) == 2 && offsetof(PrjModuleRec, symbolFile) == 262 &&
              offsetof(PrjModuleRec, absent) == 522);

PF_BEGIN_C
PFAPI void ADDENTRYTOPRJMODLIST(const PrjModuleRec* rec);
PFAPI LRESULT SETMODULELISTREDRAW(int on);
PF_END_C

namespace prjwin {
// The file list box that SETMODULELISTREDRAW switches (null while there is none).
PFAPI void SetModuleListWindow(HWND list);
}  // namespace prjwin
