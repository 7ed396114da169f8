// Test libraries "libpfmodtest_dep.so" and the module "pfmodtest_user" that needs it: both journal
// their entry calls, so the order of attach and detach along a dependency shows.
#include <windows.h>

#include "pfi/journal.h"

namespace {

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
  pf::Journal("pfmodtest", std::string(PFMODTEST_NAME) + (reason == DLL_PROCESS_ATTACH ? " attach" : " detach"));
  return TRUE;
}

}  // namespace

#ifdef PFMODTEST_USER
extern "C" int DepValue();
extern "C" PFAPI int UserValue() { return DepValue() + 1; }
#else
extern "C" PFAPI int DepValue() { return 41; }
#endif

PF_DLL_ENTRY(Entry)
