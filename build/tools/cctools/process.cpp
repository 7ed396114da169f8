// The compiler's process through the layer's process calls.
#include "process.h"

#include <windows.h>

#include "pf/cmdline.h"

namespace cctools {

namespace {

// Splits what arrived into lines; a carriage return before a line end goes with it.
void TakeLines(std::string& pending, const std::function<void(const std::string&)>& line, bool all) {
  size_t start = 0;
  for (size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
    // The test nl > start keeps an empty line from looking back at a character already handed out.
    // In "a\r\n\n" the first line gives "a"; for the second, nl and start are both 3, and it gives
    // an empty line.
    size_t end = nl > start && pending[nl - 1] == '\r' ? nl - 1 : nl;
    line(pending.substr(start, end - start));
    start = nl + 1;
  }
  // An unfinished last line stays in pending, so a line split between two reads reaches the caller
  // whole.
  pending.erase(0, start);
  if (all && !pending.empty()) {
    line(pending);
    pending.clear();
  }
}

}  // namespace

ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& environment, const std::function<void(const std::string&)>& line,
                      const std::function<bool()>& cancelled) {
  ProcessRun run;
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    run.error = "cannot make a pipe (error " + std::to_string(GetLastError()) + ")";
    return run;
  }
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  std::string block;
  // Entries A=1 and B=2 become "A=1\0B=2\0\0": each ends with its own null, and one more ends the
  // block.
  for (const std::string& e : environment) {
    block += e;
    block += '\0';
  }
  block += '\0';
  std::string commandLine = pf::JoinCommandLine(argv);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = input == INVALID_HANDLE_VALUE ? nullptr : input;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, block.data(),
                           folder.empty() ? nullptr : folder.c_str(), &si, &pi);
  // The error code is taken before the handles are closed, as those calls could replace it.
  DWORD startError = ok ? 0 : GetLastError();
  // This process must give up its own write end, or the last read loop would wait for an end of
  // the pipe that never comes.
  CloseHandle(writeEnd);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!ok) {
    CloseHandle(readEnd);
    run.error = "cannot start " + program + " (error " + std::to_string(startError) + ")";
    return run;
  }
  run.started = true;

  std::string pending;
  char buffer[8192];
  bool exited = false;
  for (;;) {
    DWORD available = 0;
    // ReadFile would block on an empty pipe and hold up the polling of cancelled, so it is called
    // here only after a peek finds bytes.
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) available = 0;
    if (available > 0) {
      DWORD got = 0;
      if (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        TakeLines(pending, line, false);
        continue;
      }
    }
    if (exited) break;
    // Once set, run.cancelled keeps the callback from being asked again and the program from being
    // ended twice; the loop still goes on until the wait sees the exit.
    if (!run.cancelled && cancelled()) {
      run.cancelled = true;
      TerminateProcess(pi.hProcess, 1);
    }
    exited = WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0;
  }
  // The program has ended: what is left in the pipe (the write ends are all closed now).
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    pending.append(buffer, got);
  }
  TakeLines(pending, line, true);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  run.exitCode = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(readEnd);
  return run;
}

}  // namespace cctools
