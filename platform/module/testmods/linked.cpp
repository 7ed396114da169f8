// Test library "libpfmodtest_linked.so", linked to the test program: its entry runs at start-up.
#include <windows.h>

namespace {

int g_attaches = 0;
int g_detaches = 0;
bool g_staticLoad = false;
HINSTANCE g_self = nullptr;

BOOL Entry(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    ++g_attaches;
    g_self = self;
    g_staticLoad = reserved != nullptr;
  } else {
    ++g_detaches;
  }
  return TRUE;
}

}  // namespace

extern "C" PFAPI int LinkedAttachCount() { return g_attaches; }
extern "C" PFAPI int LinkedDetachCount() { return g_detaches; }
extern "C" PFAPI bool LinkedStaticLoad() { return g_staticLoad; }
extern "C" PFAPI HINSTANCE LinkedHandle() { return g_self; }

PF_DLL_ENTRY(Entry)
