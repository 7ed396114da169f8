// Runs one of our programs as a child process with its standard output and error captured, for
// golden tests of programs and tool DLLs.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pftest.h"

namespace goldens {

// Windows path of the folder the test program (and every built program) is in.
inline std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/"));
}

// A text as toolhost prints it inside double quotes (backslashes and quotes escaped).
inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `program` (a program of ours, by file name) with the command-line tail `args`, in `dir`
// (a Windows path) or the current directory; from `programFolder` when one is given.
inline Ran RunProgram(const std::string& program, const std::string& args, const std::string& dir = "",
                      const std::string& programFolder = "") {
  Ran ran;
  pftest::TempDir capture;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(capture.win("out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileA(capture.win("err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);
  EXPECT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::string exe = (programFolder.empty() ? ProgramFolder() : programFolder) + "\\" + program;
  std::string line = "\"" + exe + "\" " + args;
  BOOL started = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                dir.empty() ? nullptr : dir.c_str(), &si, &pi);
  CloseHandle(out);
  CloseHandle(err);
  EXPECT_TRUE(started) << line << " error " << GetLastError();
  if (!started) return ran;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  ran.code = static_cast<int>(code);
  ran.out = capture.read("out");
  ran.err = capture.read("err");
  return ran;
}

}  // namespace goldens
