// A program that poses as the application generator for the tests of the New Project wizard's
// generator path. Started by the wizard, it writes the arguments it received into "generator.txt"
// in its current folder (one a line, the program's name left out), shows a top-level window of an
// "Afx:" class titled "Seedwright" and, a moment later, destroys that window. Once the wizard
// ("Planwright") has ended it asks the environment for the About box (command 108), by which a
// script sees that, and ends. With "generator.late=1" in ATRIUM_STANDIN it is slow to start: it
// looks for no message, and so is not yet idle for input, until the environment's main window is
// gone (a minute at most), and only then goes on as above.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// How long the window stays: the program waits for input meanwhile, as the wizard waits for that.
constexpr UINT kShownMs = 300;

LRESULT CALLBACK GeneratorProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      KillTimer(window, 1);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, msg, wp, lp);
  }
}

bool WriteArguments(int argc, char** argv) {
  std::string lines;
  for (int i = 1; i < argc; ++i) lines += std::string(argv[i]) + "\n";
  // Written aside and renamed, so that a reader never sees half of it.
  HANDLE f = CreateFileA("generator.txt.part", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  CloseHandle(f);
  return ok && MoveFileExA("generator.txt.part", "generator.txt", MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main(int argc, char** argv) {
  if (!WriteArguments(argc, argv)) return 4;
  const char* standin = std::getenv("ATRIUM_STANDIN");
  if (standin && std::string(standin).find("generator.late=1") != std::string::npos) {
    for (int tries = 0; tries < 3000 && FindWindowA("Peerline Dbgr Class", nullptr); ++tries) Sleep(20);
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = GeneratorProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Afx:400000:0";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  if (!RegisterClassA(&wc)) return 5;
  HWND window = CreateWindowA(wc.lpszClassName, "Seedwright", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!window) return 6;
  ShowWindow(window, SW_SHOWNORMAL);
  SetTimer(window, 1, kShownMs, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The wizard ends once it sees the window gone; the bound only keeps a broken wizard from
  // hanging the test.
  for (int tries = 0; tries < 3000 && FindWindowA(nullptr, "Planwright"); ++tries) Sleep(20);
  if (HWND environment = FindWindowA("Peerline Dbgr Class", nullptr)) PostMessageA(environment, WM_COMMAND, 108, 0);
  return 0;
}
