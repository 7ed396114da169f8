// The environment block the job distribution library sends its servers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "scatter_rules.h"

namespace {

// Reads the environment block back for set, unset and overlong variables, and for a directory with
// a drive, none at all and one without a drive.
TEST(EnvironmentBlock, TakesTheVariablesAndTheDirectoryWithinTheirRoom) {
  SetEnvironmentVariableA("INCLUDE", std::string(300, 'i').c_str());
  SetEnvironmentVariableA("CFLAGS", "-O2 -DX");
  scatter::EnvironmentBlock b = scatter::ReadEnvironmentBlock("F:\\src\\lib");
  EXPECT_EQ(b.include, std::string(259, 'i')) << "INCLUDE is cut at 259 characters";
  EXPECT_EQ(b.cflags, "-O2 -DX");
  EXPECT_EQ(b.drive, 'F');
  EXPECT_EQ(b.directory, "F:\\src\\lib");

  SetEnvironmentVariableA("INCLUDE", nullptr);
  SetEnvironmentVariableA("CFLAGS", std::string(600, 'c').c_str());
  // Fixes the current drive, since the next two blocks take their drive from it.
  SetCurrentDirectoryA("C:\\");
  b = scatter::ReadEnvironmentBlock(nullptr);
  EXPECT_EQ(b.include, "") << "unset";
  EXPECT_EQ(b.cflags.size(), 499u);
  EXPECT_EQ(b.drive, 'C') << "the current drive without a directory";
  EXPECT_EQ(b.directory, "");
  b = scatter::ReadEnvironmentBlock("relative\\dir");
  EXPECT_EQ(b.drive, 'C');
  EXPECT_EQ(b.directory, "relative\\dir");
  // The environment belongs to the whole process, so later tests would see the value.
  SetEnvironmentVariableA("CFLAGS", nullptr);
}

}  // namespace
