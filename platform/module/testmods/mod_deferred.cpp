// Test module with a deferred start-up (built twice, as "pfmodtest_deferred" and "..._deferred2"):
// two registered static objects, a start-up routine, and start (4) and stop (1) entries.
#include <windows.h>

#include <string>

#include "pfi/journal.h"

namespace {

// Journals each step of a start-up in two stages, so that their order can be read back. Entry
// stores the module handle in g_self, which Start and Stop pass on to run the deferred attach and
// detach; it must therefore have run before either is called.
const std::string kName = PFMODTEST_NAME;

void Say(const std::string& what) { pf::Journal("pfmodtest", kName + " " + what); }

struct Tracker {
  explicit Tracker(const char* n) : name(n) { Say(std::string("construct ") + name); }
  ~Tracker() { Say(std::string("destroy ") + name); }
  const char* name;
};

PF_DEFERRED_STATIC(Tracker, g_first, "first");
PF_DEFERRED_STATIC(Tracker, g_second, "second");

HINSTANCE g_self = nullptr;

BOOL Entry(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = self;
  Say(reason == DLL_PROCESS_ATTACH ? "entry attach" : "entry detach");
  return TRUE;
}

BOOL Startup(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The line records whether both static objects exist by the time the routine runs, and whether
    // it was given the same handle as Entry.
    Say(std::string("startup attach") + (g_first.constructed() && g_second.constructed() ? " built" : " unbuilt") +
        (self == g_self ? "" : " wrong-handle"));
  } else {
    Say(std::string("startup detach") + (g_first.constructed() ? " built" : " unbuilt"));
  }
  return TRUE;
}

BOOL Start() { return pf::RunDeferredAttach(g_self); }
BOOL Stop() { return pf::RunDeferredDetach(g_self); }

}  // namespace

PF_EXPORTS_BEGIN
  PF_EXPORT_ORDINAL_ONLY(1, Stop)
  PF_EXPORT_ORDINAL_ONLY(4, Start)
PF_EXPORTS_END

PF_DLL_ENTRY(Entry)
PF_DEFERRED_ENTRY(Startup)
