// pfstart: starts one program as a program of the layer with a window starts it (CreateProcessA
// with no standard handles of its own, so that a console program gets the layer's console
// window), keeps its own message loop going while the program runs and while the program's
// console window stays open, and exits with the program's exit code (or 127 when it could not be
// started, after printing the system's error code).
//
//   pfstart [--console] [--title TEXT] PROGRAM [ARGUMENTS...]
//   pfstart --console=PROGRAM       (the same as --console PROGRAM, in one argument)
//
// PROGRAM is a Windows path (or a host path); the command line is PROGRAM's base name followed by
// the arguments. --title gives the console window's caption (default: the base name without its
// extension). --console starts it with CREATE_NEW_CONSOLE (a host program gets a console window too).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pf/cmdline.h"
#include "pfi/paths.h"

namespace {

HANDLE g_process = nullptr;

// Whether the program has ended and its console window (which may still show what it wrote) is
// closed.
bool Over() { return WaitForSingleObject(g_process, 0) == WAIT_OBJECT_0 && !FindWindowA("ConsoleWindowClass", nullptr); }

// Wakes the loop now and then, so that the end of a program without a window is seen.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  std::string title;
  DWORD flags = 0;
  std::string joined;
  if (i < argc && std::string(argv[i]) == "--console") {
    flags = CREATE_NEW_CONSOLE;
    ++i;
  } else if (i < argc && std::string(argv[i]).rfind("--console=", 0) == 0) {
    flags = CREATE_NEW_CONSOLE;
    joined = std::string(argv[i]).substr(10);
    argv[i] = joined.data();
  }
  if (i + 1 < argc && std::string(argv[i]) == "--title") {
    title = argv[i + 1];
    i += 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: pfstart [--console] [--title TEXT] PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::string program = argv[i][0] == '/' ? pf::ToWindows(argv[i]) : argv[i];
  std::string base = program.substr(program.find_last_of("\\/:") + 1);
  if (title.empty()) title = base.substr(0, base.rfind('.'));
  std::vector<std::string> words = {base};
  for (int k = i + 1; k < argc; ++k) words.push_back(argv[k]);
  std::string line = pf::JoinCommandLine(words);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.lpTitle = title.data();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "pfstart: %s could not be started (error %lu)\n", program.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 127;
  }
  CloseHandle(pi.hThread);
  g_process = pi.hProcess;
  SetTimer(nullptr, 0, 50, Tick);
  MSG msg;
  while (!Over() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DWORD code = 0;
  GetExitCodeProcess(g_process, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
