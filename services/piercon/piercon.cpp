// PIERCON: the program runner the services start on Windows 95 systems, where the command
// interpreter cannot be asked to wait for a program. Its command line is a directory, then the
// program's own command line: it runs the program in that directory, waits for it and ends with
// the program's exit code. A directory holding blanks comes in double quotes.
//
// Exit codes of its own: 1 without a directory and a program, 2 when the directory cannot be
// entered, 3 when the program cannot be started (each said on the error output).
#include <windows.h>

#include <cstdio>
#include <string>

namespace piercon {

// The text after the program's own name on its command line.
std::string Arguments() {
  std::string line = GetCommandLineA();
  std::size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    at = line.find('"', 1);
    at = at == std::string::npos ? line.size() : at + 1;
  } else {
    at = line.find_first_of(" \t");
    if (at == std::string::npos) at = line.size();
  }
  return line.substr(at);
}

// Splits off the first word (quoted or not); `rest` gets what follows its separating blanks.
std::string FirstWord(const std::string& text, std::string& rest) {
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) {
    rest.clear();
    return {};
  }
  std::string word;
  std::size_t end;
  if (text[at] == '"') {
    end = text.find('"', at + 1);
    word = text.substr(at + 1, (end == std::string::npos ? text.size() : end) - at - 1);
    end = end == std::string::npos ? text.size() : end + 1;
  } else {
    end = text.find_first_of(" \t", at);
    if (end == std::string::npos) end = text.size();
    word = text.substr(at, end - at);
  }
  std::size_t next = text.find_first_not_of(" \t", end);
  rest = next == std::string::npos ? std::string() : text.substr(next);
  return word;
}

}  // namespace piercon

int main() {
  std::string command;
  const std::string directory = piercon::FirstWord(piercon::Arguments(), command);
  if (directory.empty() || command.empty()) {
    std::fprintf(stderr, "PIERCON: usage: PIERCON DIRECTORY PROGRAM [ARGUMENTS]\n");
    return 1;
  }
  if (!SetCurrentDirectoryA(directory.c_str())) {
    std::fprintf(stderr, "PIERCON: cannot change to %s\n", directory.c_str());
    return 2;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Nothing but the standard handles goes to the program.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "PIERCON: cannot start %s (%lu)\n", command.c_str(), static_cast<unsigned long>(GetLastError()));
    return 3;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(code);
}
