// Running programs outside the environment: the external make program (and any program the
// environment waits for) and the program runner's start.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "concierge.h"
#include "svc.h"

namespace run_impl {

// What the alert thread needs; the thread owns it (and the duplicated process handle) and frees
// it, so the waiting side may leave before the program ends.
struct Alert {
  HANDLE process;
  DWORD waiter;
  UINT message;
};

DWORD WINAPI AlertThread(LPVOID p) {
  Alert* a = static_cast<Alert*>(p);
  WaitForSingleObject(a->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(a->process, &code);
  PostThreadMessageA(a->waiter, a->message, static_cast<WPARAM>(code), 0);
  CloseHandle(a->process);
  delete a;
  return 0;
}

void ErrorBox(const char* text) { MessageBoxA(nullptr, text, "Error", MB_ICONEXCLAMATION | MB_TASKMODAL); }

bool IsWindows95() { return (GetVersion() & 0x80000000u) != 0; }

// The command line: the command interpreter running the program, or on Windows 95 PIERCON beside
// the main program running it in the current directory. Empty when it cannot be formed (the user
// has been told).
std::string CommandLine(const std::string& program, const std::string& arguments) {
  if (!IsWindows95()) {
    char spec[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("ComSpec", spec, sizeof spec);
    std::string interpreter = n && n < sizeof spec ? spec : "cmd.exe";
    return interpreter + " /C " + program + " " + arguments;
  }
  char cwd[MAX_PATH] = "";
  if (!GetCurrentDirectoryA(sizeof cwd, cwd)) {
    ErrorBox("Out of memory (3)");
    return {};
  }
  char self[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (!n || n >= sizeof self) {
    ErrorBox("System error (could not locate PIERCON.EXE)");
    return {};
  }
  std::string dir = self;
  std::size_t cut = dir.find_last_of("\\:");
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  std::string line = dir + "PIERCON " + cwd + " " + program + " " + arguments;
  if (line.size() > 299) {
    ErrorBox("Command line is too long (5)");
    return {};
  }
  return line;
}

}  // namespace run_impl

namespace svc {

int RunAndWait(const char* program, const char* arguments) {
  namespace ri = run_impl;
  // The current directory is the one the caller chose (the external make's directory).
  const UINT done = RegisterWindowMessageA("Vantorix C++ Application Complete Message");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.lpTitle = const_cast<char*>("DadoRezi");
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  std::string line = ri::CommandLine(program ? program : "", arguments ? arguments : "");
  if (line.empty()) return -1;
  Trace("DadoRezi %s", line.c_str());
  PROCESS_INFORMATION pi{};
  // Only the standard handles reach the program: nothing else of the environment is inherited.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    char text[80];
    std::snprintf(text, sizeof text, "System Error creating DOS process (%lu)", GetLastError());
    ri::ErrorBox(text);
    return -1;
  }
  SetKelmMode(4);
  HANDLE mine = nullptr;
  DuplicateHandle(GetCurrentProcess(), pi.hProcess, GetCurrentProcess(), &mine, SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0);
  ri::Alert* alert = new (std::nothrow) ri::Alert{mine, GetCurrentThreadId(), done};
  HANDLE thread = alert && mine ? CreateThread(nullptr, 4096, ri::AlertThread, alert, 0, nullptr) : nullptr;
  int exitCode = -1;
  if (!thread) {
    if (mine) CloseHandle(mine);
    delete alert;
    ri::ErrorBox("Unable to create alert thread for DOS process");
  } else {
    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
      BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        quit = true;
        quitCode = msg.wParam;
        break;
      }
      if (got == -1) break;
      if (msg.hwnd == nullptr && msg.message == done) {
        exitCode = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    WaitForSingleObject(thread, 1000);
    CloseHandle(thread);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  ClearKelmMode(4);
  Trace("DadoRezi ended %d", exitCode);
  return exitCode;
}

}  // namespace svc

void DadoRezi(const char* program, const char* arguments) { svc::RunAndWait(program, arguments); }
