// striker: the assembler box. Runs the outside assembler ("masm", or "masm386" with -3) as a
// separate process, its standard output going to a file and its arguments passed through the
// assembler's environment variable MASM, and ends that file with one result line:
//   "\nSTRIKER <code> <number>\n"
// code X: the assembler ran and <number> is its exit code (255 when it cannot be read);
// 1: the output file could not be made; 2: the command file could not be read; 4: the
// environment could not be set; 6: the assembler could not be started (the number is then 0).
// Switches begin with "-" or "/", the letter in either case: 3 (masm386), c<command file>,
// o<output file> (names of at most 260 characters); other arguments are ignored. Exits with 0.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxName = 260;
constexpr DWORD kMaxArguments = 255;

void Finish(HANDLE out, char code, int number) {
  char line[64];
  int n = std::snprintf(line, sizeof line, "\nSTRIKER %c %d\n", code, code == 'X' ? number : 0);
  if (out != INVALID_HANDLE_VALUE) {
    SetFilePointer(out, 0, nullptr, FILE_END);
    DWORD done = 0;
    WriteFile(out, line, static_cast<DWORD>(n), &done, nullptr);
    CloseHandle(out);
  } else {
    // Without an output file the caller still learns what happened.
    std::fputs(line, stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool masm386 = false;
  std::string commandFile, outputFile;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] != '-' && a[0] != '/') || !a[1]) continue;
    char letter = static_cast<char>(a[1] | 0x20);
    if (a[1] == '3') {
      masm386 = true;
    } else if (letter == 'c' && std::strlen(a + 2) <= kMaxName) {
      commandFile = a + 2;
    } else if (letter == 'o' && std::strlen(a + 2) <= kMaxName) {
      outputFile = a + 2;
    }
  }

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = outputFile.empty() ? INVALID_HANDLE_VALUE
                                  : CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE || !SetStdHandle(STD_OUTPUT_HANDLE, out)) {
    if (out != INVALID_HANDLE_VALUE) {
      CloseHandle(out);
      DeleteFileA(outputFile.c_str());
    }
    Finish(INVALID_HANDLE_VALUE, '1', 0);
    return 0;
  }

  HANDLE cmd = commandFile.empty() ? INVALID_HANDLE_VALUE
                                   : CreateFileA(commandFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                 OPEN_EXISTING, 0, nullptr);
  if (cmd == INVALID_HANDLE_VALUE) {
    Finish(out, '2', 0);
    return 0;
  }
  char text[kMaxArguments + 1] = {};
  DWORD got = 0;
  ReadFile(cmd, text, kMaxArguments, &got, nullptr);
  CloseHandle(cmd);
  text[got] = '\0';
  size_t len = std::strlen(text);
  while (len > 0 && static_cast<unsigned char>(text[len - 1]) < ' ') text[--len] = '\0';
  if (!SetEnvironmentVariableA("MASM", text) && len > 0) {
    Finish(out, '4', 0);
    return 0;
  }

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.lpTitle = const_cast<char*>("Microsoft Macro Assembler");
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  char line[16];
  std::strcpy(line, masm386 ? "masm386" : "masm");
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    Finish(out, '6', 0);
    return 0;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(pi.hProcess, &code)) code = 255;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  Finish(out, 'X', static_cast<int>(code));
  return 0;
}
