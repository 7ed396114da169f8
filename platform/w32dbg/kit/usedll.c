/* Loads the kit's DLL, calls its function and frees it again: ends with 0 when the DLL answered
   right, else with 1. */
#include "kit.h"

int start(void) {
  HANDLE dll = LoadLibraryA("kitdll.dll");
  int (*add)(int, int) = dll ? (int (*)(int, int))GetProcAddress(dll, "kit_add") : 0;
  int sum = add ? add(2, 3) : 0;
  if (dll) FreeLibrary(dll);
  ExitProcess(sum == 5 ? 0 : 1);
  return 0;
}
