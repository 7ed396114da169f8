/* The kit's program with resources: prints string 1 of its string table, found through the
   resource calls, as the resource editor's tests rewrite it. */
#include "kit.h"

__declspec(dllimport) DWORD __stdcall FindResourceA(DWORD module, const char* name, const char* type);
__declspec(dllimport) DWORD __stdcall SizeofResource(DWORD module, DWORD info);
__declspec(dllimport) DWORD __stdcall LoadResource(DWORD module, DWORD info);
__declspec(dllimport) void* __stdcall LockResource(DWORD data);

void start(void) {
  char text[300];
  DWORD n = 0;
  DWORD info = FindResourceA(0, (const char*)1, (const char*)6); /* block 1 of RT_STRING */
  if (info) {
    const unsigned short* block = (const unsigned short*)LockResource(LoadResource(0, info));
    DWORD size = SizeofResource(0, info) / 2, at = 0;
    /* string 0 of the block, then string 1 */
    if (at < size) at += 1 + block[at];
    if (at < size) {
      DWORD len = block[at++];
      for (DWORD i = 0; i < len && at + i < size && n < sizeof text - 2; ++i) text[n++] = (char)block[at + i];
    }
  } else {
    const char* missing = "no string resource";
    while (*missing) text[n++] = *missing++;
  }
  text[n++] = '\n';
  DWORD written;
  WriteFile(GetStdHandle((DWORD)-11), text, n, &written, 0);
  ExitProcess(info ? 0 : 1);
}
