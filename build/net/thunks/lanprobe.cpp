// lanprobe: tells a Win32s program whether it runs on Windows for Workgroups, through a universal
// thunk to "lanprobe16.dll" (procedure "LANPROBETHUNK"). The load answers the thunk's
// registration; without the thunk the answer is 0.
#include <windows.h>

#include "thunkblock.h"

namespace lanprobe {
namespace {

UT32PROC g_thunk = nullptr;
LONG g_attaches = 0;

BOOL ProbeEntry(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && g_attaches++ == 0)
    return UTRegister(inst, "lanprobe16.dll", nullptr, "LANPROBETHUNK", &g_thunk, nullptr, nullptr);
  if (reason == DLL_PROCESS_DETACH && --g_attaches == 0) {
    UTUnRegister(inst);
    g_thunk = nullptr;
  }
  return TRUE;
}

}  // namespace
}  // namespace lanprobe

extern "C" DWORD WINAPI isWindowsForWorkgroups(void) {
  return lanprobe::g_thunk ? lanprobe::g_thunk(nullptr, 0, nullptr) : 0;
}

PF_DLL_ENTRY(lanprobe::ProbeEntry)

PF_EXPORTS_BEGIN
  PF_EXPORT_NAME_ONLY("_isWindowsForWorkgroups", isWindowsForWorkgroups)
PF_EXPORTS_END
