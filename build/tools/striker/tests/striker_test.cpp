// striker run as a program with stand-in assemblers: the environment it passes, the closing line
// for each outcome, and its switches.
#include <gtest/gtest.h>

#include <string>

#include "fakeprogram.h"
#include "runprogram.h"

namespace striker_test {  // the file's helpers and tests keep their names to themselves
namespace {

class StrikerTest : public testing::Test {
 protected:
  void SetUp() override {
    fakes.Add("masm", "echo \"masm [$MASM]\"\nexit 5\n");
    fakes.Add("masm386", "echo \"masm386 [$MASM]\"\nexit 0\n");
  }
  goldens::Ran Striker(const std::string& args) { return goldens::RunProgram("striker", args, dir.win()); }
  goldens::FakePrograms fakes;
  pftest::TempDir dir;
};

TEST_F(StrikerTest, RunsTheAssemblerWithItsArgumentsInTheEnvironment) {
  dir.write("cmd", "/c a.asm;\r\n");
  goldens::Ran ran = Striker("-ccmd -oout");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(dir.read("out"), "masm [/c a.asm;]\n\nSTRIKER X 5\n");
  // Switches with either lead character and in either case; -3 picks masm386.
  ran = Striker("/Ccmd /Oout2 /3 ignored");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("out2"), "masm386 [/c a.asm;]\n\nSTRIKER X 0\n");
}

TEST_F(StrikerTest, FailuresEndWithTheirCode) {
  dir.write("cmd", "x.asm");
  goldens::Ran ran = Striker("-cmissing -oout");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("out"), "\nSTRIKER 2 0\n");
  ran = Striker("-ccmd");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, "\nSTRIKER 1 0\n");
  ran = Striker("-ccmd -onodir\\out");
  EXPECT_EQ(ran.out, "\nSTRIKER 1 0\n");
}

TEST(StrikerNoAssemblerTest, AnAbsentAssemblerGivesCodeSix) {
  pftest::TempDir dir;
  dir.write("cmd", "x.asm");
  // An output file that exists already is made new.
  dir.write("out", "old text");
  goldens::Ran ran = goldens::RunProgram("striker", "-ccmd -oout", dir.win());
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("out"), "\nSTRIKER 6 0\n");
}

}  // namespace
}  // namespace striker_test
