// Test helpers shared by the resource file tests: a writer that fails half-way and the transcript
// of `resfile` runs kept as a golden.
#pragma once
#include <string>
#include <vector>

#include "atelier/container.h"
#include "pftest.h"

namespace filetests {

// A writer that gives up half-way, as a full disk does.
class HalfWriter : public atelier::FileWriter {
 public:
  bool Write(HANDLE file, const uint8_t* bytes, size_t n) override {
    atelier::FileWriter::Write(file, bytes, n / 2);
    return false;
  }
};

// `resfile` runs in one folder: each command line, what it printed, and its exit code.
class ResfileTranscript {
 public:
  explicit ResfileTranscript(const pftest::TempDir& dir) {
    opt_.cwd = dir.host();
    opt_.err = pftest::RunOptions::kWithOut;
  }
  void Step(std::vector<std::string> args) {
    std::string line = "$ resfile";
    for (auto& a : args) line += " " + a;
    args.insert(args.begin(), std::string(ATELIER_BIN) + "/resfile");
    auto r = pftest::Run(args, opt_);
    text += line + "\n" + r.out + "[exit " + std::to_string(r.code) + "]\n";
  }
  std::string text;

 private:
  pftest::RunOptions opt_;
};

}  // namespace filetests
