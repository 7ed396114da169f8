// The services' benchmark: a build of N sources (default 5000) whose reports a stand-in build
// client delivers into the services' report callback, with the real project manager taking the
// dependency roots, files and targets; against the same reports delivered to a callback that only
// counts them. Prints the time per source and in all for both, and the ratio. Not a test: run by
// hand (target services_bench) in an empty folder.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "atrium/hostrec.h"
#include "concierge.h"
#include "roster.h"
#include "roster_members.h"

namespace services_bench {

atrium::sIDEServices g_record;
DWORD g_startWord;
BYTE g_flags[4];
BYTE g_zero;
HACCEL g_accel;

// The main window hands the services their commands and messages, as the main program does.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if ((msg == WM_COMMAND && LOWORD(wp) >= 1000 && LOWORD(wp) <= 10000) || (msg >= 0x801 && msg <= 0x827))
    return OldIDEWndProc(hwnd, msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

double RunOnce(bool countOnly) {
  if (countOnly)
    SetEnvironmentVariableA("FAKEFOREMAN_COUNT_ONLY", "1");
  else
    SetEnvironmentVariableA("FAKEFOREMAN_COUNT_ONLY", nullptr);
  auto start = std::chrono::steady_clock::now();
  makeUp("all");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace services_bench

int main(int argc, char** argv) {
  using namespace services_bench;
  const int sources = argc > 1 ? std::atoi(argv[1]) : 5000;
  SetEnvironmentVariableA("FAKEFOREMAN_SOURCES", std::to_string(sources).c_str());
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = "ServicesBenchMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "ServicesBenchMain", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  g_record.bSignature = atrium::kIdeServicesSignature;
  g_record.cbSize = atrium::kIdeServicesSize;
  g_record.pdwStartWord = &g_startWord;
  g_record.hwndMain = main;
  g_record.pbDebugActive = &g_zero;
  g_record.pbShowLogo = &g_zero;
  g_record.pbShellState = g_flags;
  g_record.phCurrentAccel = &g_accel;
  StartIDE(&g_record);

  char path[MAX_PATH] = "BENCH";
  CREATENEWPROJECT(path, 0, 1, 1, 1, 0);
  for (int s = 0; s < sources; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "SRC%05d.CPP", s);
    HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(f);
    ADDPROJECTFILE(name);
  }
  UPDATEPROJECT();
  char full[MAX_PATH];
  GetFullPathNameA("BENCH.PRJ", sizeof full, full, nullptr);
  OpenProjectObject(full, nullptr);
  // The project opens when its posted request is dispatched.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  const double counted = RunOnce(true);
  const double real = RunOnce(false);
  std::printf("sources %d: counted only %.3f s (%.1f us a source), services %.3f s (%.1f us a source), ratio %.1f\n",
              sources, counted, counted * 1e6 / sources, real, real * 1e6 / sources, counted > 0 ? real / counted : 0.0);
  ExitIDE();
  FreeIDEResources();
  DestroyWindow(main);
  return 0;
}
