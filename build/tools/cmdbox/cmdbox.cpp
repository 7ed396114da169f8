// cmdbox: runs one command in a given directory.
//   cmdbox directory command [arguments...]
// A command of the system command interpreter (the table in interpcmds.h) runs through the
// interpreter (COMSPEC, else the platform's default) with "/C" and cmdbox exits with its result;
// any other command is started as a program found along the search path, waited for, and cmdbox
// exits with 0 whatever its exit code. A missing directory or command exits with 1.
#include <windows.h>

#include <cstring>
#include <string>

#include "cmdjoin.h"
#include "interpcmds.h"

namespace {

constexpr size_t kMaxLine = 260;

// Starts the command line with this program's standard handles; its exit code, or -1.
long RunAndWait(std::string line) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<long>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !argv[2][0]) return 1;
  const char* dir = argv[1];
  if (!(dir[0] == '\\' && dir[1] == '\\') && IsCharAlphaA(dir[0]) && dir[1] == ':') {
    char drive[3] = {dir[0], ':', '\0'};
    SetCurrentDirectoryA(drive);
  }
  if (!SetCurrentDirectoryA(dir)) return 1;

  const char* command = argv[2];
  if (!interp::IsInterpreterCommand(command)) {
    RunAndWait(tools::JoinArguments(argc - 2, argv + 2));
    return 0;
  }
  if (std::strlen(command) > kMaxLine - 1) return 1;
  std::string text = command;
  for (int i = 3; i < argc; ++i) {
    if (text.size() + 1 + std::strlen(argv[i]) >= kMaxLine) continue;
    text += ' ';
    text += argv[i];
  }
  char interpreter[MAX_PATH];
  interp::InterpreterPath(interpreter, sizeof interpreter);
  long code = RunAndWait(std::string(interpreter) + " /C " + text);
  return code < 0 ? 1 : static_cast<int>(code);
}
