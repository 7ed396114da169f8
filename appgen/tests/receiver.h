// The receiver program standing in for the environment's main window in the hand-off tests: it
// records each private message it receives in `record` (a host file, named to it by its Windows
// path) and answers 1.
#pragma once

#include <windows.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

extern char** environ;

namespace sprouttest {

inline std::string ReadRecord(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the receiver and waits for its window; nullptr when it did not come up.
inline HWND StartReceiver(const pftest::TempDir& dir, const std::string& record, pid_t* pid) {
  std::vector<std::string> args = {RECEIVER_PATH, dir.win(record), "Atrium"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
  HWND window = nullptr;
  pftest::WaitUntil([&] {
    unsigned h = 0;
    if (std::sscanf(ReadRecord(dir.host(record)).c_str(), "window %u", &h) == 1 &&
        IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(h))))
      window = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
    return window != nullptr;
  });
  return window;
}

inline void StopReceiver(HWND window, pid_t pid) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  waitpid(pid, nullptr, 0);
}

}  // namespace sprouttest
