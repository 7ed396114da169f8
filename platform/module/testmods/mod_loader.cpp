// Test module in a sub-folder that loads modules by bare name, so that its own folder comes first.
// The call must not be a tail call: the calling module is the one LoadLibraryA returns to.
#include <windows.h>

extern "C" PFAPI __attribute__((optimize("no-optimize-sibling-calls"))) HMODULE LoadSibling(const char* name) {
  return LoadLibraryA(name);
}
