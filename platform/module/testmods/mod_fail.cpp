// Test module "pfmodtest_fail": its entry refuses the attach.
#include <windows.h>

#include "pfi/journal.h"

namespace {

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
  pf::Journal("pfmodtest", reason == DLL_PROCESS_ATTACH ? "fail attach" : "fail detach");
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

}  // namespace

PF_DLL_ENTRY(Entry)
