/* The kit's DLL: one export, loaded and freed by the main program. */
#include "kit.h"

__declspec(dllexport) int kit_add(int a, int b) { return a + b; }

BOOL WINAPI DllMain(HANDLE module, DWORD reason, void* reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return 1;
}
