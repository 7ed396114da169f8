// What the make utility's tests share: diagnostics and output captured into strings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "diagnostics.h"
#include "run.h"
#include "test_run_end.h"

namespace tinker {

inline void Capture(void* context, const char* text, size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}

// A fixture whose messages and output land in `diagnostics` and `output`; each test has a run of
// its own, so that no table outlives it.
class CapturedOutputTest : public ::testing::Test {
 protected:
  tinker::Run run_;
  RunScope runScope_{run_};

  void SetUp() override {
    SetDiagnosticWriter(Capture, &diagnostics);
    SetOutputWriter(Capture, &output);
  }
  void TearDown() override {
    SetDiagnosticWriter(nullptr, nullptr);
    SetOutputWriter(nullptr, nullptr);
    ClearMakefileLocation();
  }
  std::string diagnostics, output;
};

}  // namespace tinker
