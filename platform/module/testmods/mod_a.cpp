// Test module "pfmodtest_a": an export table, plain exports, resources and a journalling entry.
#include <windows.h>

#include <cstdio>

#include "pfi/journal.h"

namespace {

// Offers functions with fixed, distinct results, exported through a table or as plain symbols, so
// that a caller can tell which one it reached, and journals each entry call with its handle and
// kind of load.
int Alpha(int, int) { return 10; }
int Beta(int a, int b) { return 100 + a + b; }
int LateInit(int, int) { return 4; }
HMODULE Self() { return pf::ThisModule(); }

BOOL Entry(HINSTANCE self, DWORD reason, LPVOID reserved) {
  char text[80];
  std::snprintf(text, sizeof text, "a %s %08x %s", reason == DLL_PROCESS_ATTACH ? "attach" : "detach",
                PF_HANDLE_TO_DWORD(self), reserved ? "static" : "dynamic");
  pf::Journal("pfmodtest", text);
  return TRUE;
}

}  // namespace

extern "C" PFAPI int PlainExport(int, int) { return 20; }
extern "C" PFAPI int Gamma(int, int) { return 30; }

// Eight bytes are fewer than the smallest header ParseImage accepts, so this module has an image
// but no entries.
extern "C" PFAPI const unsigned char pf_resource_image[] = {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00};
extern "C" PFAPI const size_t pf_resource_size = sizeof pf_resource_image;

PF_EXPORTS_BEGIN
  PF_EXPORT(10, "ALPHAFN", Alpha)
  PF_EXPORT_DECORATED(11, "_Beta@8", Beta)
  PF_EXPORT_ORDINAL_ONLY(4, LateInit)
  PF_EXPORT(12, "SELF", Self)
PF_EXPORTS_END

PF_DLL_ENTRY(Entry)
