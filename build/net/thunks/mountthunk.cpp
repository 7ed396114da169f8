// mountthunk: the 16-bit network-drive functions of Windows 3.1 and Windows for Workgroups for
// Win32s programs, through a universal thunk to "mount16.dll" (procedure "UTPROC"). The load always
// succeeds; without the thunk every function answers 50 (not supported).
#include <windows.h>

#include "thunkblock.h"

namespace mountthunk {
namespace {

UT32PROC g_thunk = nullptr;
LONG g_attaches = 0;

BOOL MountEntry(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && g_attaches++ == 0)
    UTRegister(inst, "mount16.dll", nullptr, "UTPROC", &g_thunk, nullptr, nullptr);
  if (reason == DLL_PROCESS_DETACH && --g_attaches == 0) {
    UTUnRegister(inst);
    g_thunk = nullptr;
  }
  return TRUE;
}

}  // namespace
}  // namespace mountthunk

extern "C" {

DWORD WINAPI WNetAddConnectionNew(LPCSTR remote, LPCSTR password, LPCSTR local) {
  if (!mountthunk::g_thunk) return 50;
  ThunkBlock b;
  b.Pointer(remote).Pointer(password).Pointer(local);
  return mountthunk::g_thunk(b.data(), 0, nullptr);
}

DWORD WINAPI WNetCancelConnectionNew(LPCSTR name, BOOL force) {
  if (!mountthunk::g_thunk) return 50;
  ThunkBlock b;
  b.Pointer(name).U16(force ? 1 : 0);
  return mountthunk::g_thunk(b.data(), 1, nullptr);
}

DWORD WINAPI WNetGetConnectionNew(LPCSTR local, LPSTR buffer, LPDWORD size) {
  if (!mountthunk::g_thunk) return 50;
  ThunkBlock b;
  b.Pointer(local).Pointer(buffer).U16(size ? (*size > 0xFFFF ? 0xFFFF : *size) : 0);
  DWORD r = mountthunk::g_thunk(b.data(), 2, nullptr);
  if (size) *size = b.ReadU16(8);
  return r;
}

}  // extern "C"

PF_DLL_ENTRY(mountthunk::MountEntry)

PF_EXPORTS_BEGIN
  PF_EXPORT_NAME_ONLY("_WNetAddConnectionNew", WNetAddConnectionNew)
  PF_EXPORT_NAME_ONLY("_WNetCancelConnectionNew", WNetCancelConnectionNew)
  PF_EXPORT_NAME_ONLY("_WNetGetConnectionNew", WNetGetConnectionNew)
PF_EXPORTS_END
