// peerthunk: the 16-bit shared-directory functions of Windows for Workgroups for Win32s programs,
// through a universal thunk to "peer16.dll" (procedure "Peer16Thunk"). The load answers the thunk's
// registration; without the thunk both functions answer 50.
#include <windows.h>

#include "thunkblock.h"

namespace peerthunk {
namespace {

UT32PROC g_thunk = nullptr;
LONG g_attaches = 0;

BOOL PeerEntry(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && g_attaches++ == 0)
    return UTRegister(inst, "peer16.dll", nullptr, "Peer16Thunk", &g_thunk, nullptr, nullptr);
  if (reason == DLL_PROCESS_DETACH && --g_attaches == 0) {
    UTUnRegister(inst);
    g_thunk = nullptr;
  }
  return TRUE;
}

}  // namespace
}  // namespace peerthunk

extern "C" {

DWORD WINAPI WNetGetShareName(LPCSTR path, LPSTR buffer, WORD size) {
  if (!peerthunk::g_thunk) return 50;
  ThunkBlock b;
  b.Pointer(path).Pointer(buffer).U16(size);
  return peerthunk::g_thunk(b.data(), 5, nullptr);
}

DWORD WINAPI WFWShareEnum(WORD level, LPVOID buffer, WORD size) {
  if (!peerthunk::g_thunk) return 50;
  ThunkBlock b;
  b.U16(level).Pointer(buffer).U16(size);
  return peerthunk::g_thunk(b.data(), 11, nullptr);
}

}  // extern "C"

PF_DLL_ENTRY(peerthunk::PeerEntry)

PF_EXPORTS_BEGIN
  PF_EXPORT_NAME_ONLY("WNetGetShareName", WNetGetShareName)
  PF_EXPORT_NAME_ONLY("WFWShareEnum", WFWShareEnum)
PF_EXPORTS_END
