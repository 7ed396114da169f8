// A stand-in build client for the services' benchmark, loaded under the name "foreman": it keeps
// the services' init record and, when the request's posted command is dispatched, delivers the
// reports of a build of FAKEFOREMAN_SOURCES sources (a command line, a primary file, 30 dependency
// files, a warning and a target each, then the end) to the services' report callback, or with
// FAKEFOREMAN_COUNT_ONLY=1 to a callback that only counts the entries.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buildclient.h"

namespace fakeforeman {

tBuildClientReportProc g_report = nullptr;
HWND g_window = nullptr;
unsigned long long g_counted = 0;

void CountOnly(tBuildReportItem* item) { g_counted += BuildItemCount(item); }

void Deliver(tBuildClientReportProc report, uint32_t kind, int value, const char* text, const char* msg) {
  std::vector<char> block(BuildItemBytes(1));
  uint32_t one = 1;
  std::memcpy(block.data(), &one, sizeof one);
  BuildEntryFill(reinterpret_cast<tBuildReportEntry*>(block.data() + 4), kind, value, text, msg);
  report(reinterpret_cast<tBuildReportItem*>(block.data()));
}

void RunBuild() {
  const char* env = std::getenv("FAKEFOREMAN_SOURCES");
  const int sources = env ? std::atoi(env) : 5000;
  const bool countOnly = std::getenv("FAKEFOREMAN_COUNT_ONLY") != nullptr;
  tBuildClientReportProc report = countOnly ? CountOnly : g_report;
  char text[260], name[64];
  for (int s = 0; s < sources; ++s) {
    std::snprintf(name, sizeof name, "SRC%05d.CPP", s);
    std::snprintf(text, sizeof text, "QN %s -c -oSRC%05d.obj", name, s);
    Deliver(report, BUILD_ENTRY_COMMAND, 0, text, "");
    Deliver(report, BUILD_ENTRY_PRIMARY_FILE, 0, name, "");
    // The dependency files in one item, as the client batches them.
    std::vector<char> block(BuildItemBytes(30));
    uint32_t count = 30;
    std::memcpy(block.data(), &count, sizeof count);
    for (int d = 0; d < 30; ++d) {
      char dep[64];
      std::snprintf(dep, sizeof dep, "HDR%02d.H", d);
      BuildEntryFill(reinterpret_cast<tBuildReportEntry*>(block.data() + 4 + d * sizeof(tBuildReportEntry)),
                     BUILD_ENTRY_DEPENDENCY, 0, dep, "");
    }
    report(reinterpret_cast<tBuildReportItem*>(block.data()));
    Deliver(report, BUILD_ENTRY_WARNING, 12, name, "a warning");
    std::snprintf(text, sizeof text, "SRC%05d.obj", s);
    Deliver(report, BUILD_ENTRY_BUILD_STEP, 0, text, "");
  }
  Deliver(countOnly ? CountOnly : g_report, BUILD_ENTRY_END, 0, "", "");
  if (countOnly) Deliver(g_report, BUILD_ENTRY_END, 0, "", "");
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && wp == 20) {
    RunBuild();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace fakeforeman

int InitBuildClient(tBuildClientInit* init) {
  std::memcpy(&fakeforeman::g_report, reinterpret_cast<const char*>(init) + offsetof(tBuildClientInit, report),
              sizeof fakeforeman::g_report);
  WNDCLASSA wc{};
  wc.lpfnWndProc = fakeforeman::Proc;
  wc.lpszClassName = "FakeForeman";
  RegisterClassA(&wc);
  fakeforeman::g_window = CreateWindowExA(0, "FakeForeman", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return 0;
}

int BuildRequest(const char*) {
  PostMessageA(fakeforeman::g_window, WM_COMMAND, 20, 0);
  return 0;
}

int MiscRequest(int code) { return code == 5 ? 0 : 0; }
