// Every run of the project manager's tests works in a fresh folder of its own (host and layer
// current directory), so files of one run never meet the next.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <memory>

#include "pftest.h"

namespace {

class RosterTempCwd : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<pftest::TempDir>();
    if (chdir(dir_->host().c_str()) != 0) FAIL() << "cannot enter " << dir_->host();
    SetCurrentDirectoryA(dir_->win().c_str());
  }
  void TearDown() override {
    if (chdir((pftest::Tree() + "/pf-work").c_str()) != 0) return;
    dir_.reset();
  }

 private:
  std::unique_ptr<pftest::TempDir> dir_;
};

const auto* const g_rosterTempCwd = ::testing::AddGlobalTestEnvironment(new RosterTempCwd);

}  // namespace
