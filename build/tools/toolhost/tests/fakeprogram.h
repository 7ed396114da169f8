// Stand-in programs for golden tests: shell scripts in a folder put in front of the search path
// for the programs the test starts.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "pftest.h"

namespace goldens {

class FakePrograms {
 public:
  FakePrograms() {
    char old[8192];
    DWORD n = GetEnvironmentVariableA("PATH", old, sizeof old);
    oldPath_ = n && n < sizeof old ? old : "";
    SetEnvironmentVariableA("PATH", (dir_.host() + ":" + oldPath_).c_str());
  }
  ~FakePrograms() { SetEnvironmentVariableA("PATH", oldPath_.c_str()); }
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  // A program `name` running the shell script `body`.
  void Add(const std::string& name, const std::string& body) {
    dir_.write(name, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(dir_.host(name).c_str(), 0755), 0);
  }
  const pftest::TempDir& dir() const { return dir_; }

 private:
  pftest::TempDir dir_;
  std::string oldPath_;
};

}  // namespace goldens
