// cmdbox run as a program: the directory it runs in, programs (exit 0 whatever they answer) and
// interpreter commands (the interpreter's result).
#include <gtest/gtest.h>

#include <string>

#include "fakeprogram.h"
#include "runprogram.h"

namespace cmdbox_test {  // the file's helpers and tests keep their names to themselves
namespace {

TEST(CmdboxTest, ProgramsRunInTheDirectoryAndAlwaysGiveZero) {
  goldens::FakePrograms fakes;
  fakes.Add("failing", "echo \"$@\" > ran.txt\nexit 5\n");
  pftest::TempDir dir;
  goldens::Ran ran = goldens::RunProgram("cmdbox", "\"" + dir.win() + "\" failing one two");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("ran.txt"), "one two\n");
}

// Each argument reaches the program as cmdbox was given it: blanks, quotes and a backslash before
// the closing quote (a folder such as C:\My Dir\) included.
TEST(CmdboxTest, ArgumentsReachTheProgramWhole) {
  goldens::FakePrograms fakes;
  fakes.Add("args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > ran.txt\n");
  pftest::TempDir dir;
  goldens::Ran ran = goldens::RunProgram(
      "cmdbox", "\"" + dir.win() + "\" args \"C:\\My Dir\\\\\" plain \"say \\\"hi\\\"\" C:\\end\\ \"\"");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("ran.txt"), "[C:\\My Dir\\]\n[plain]\n[say \"hi\"]\n[C:\\end\\]\n[]\n");
}

TEST(CmdboxTest, InterpreterCommandsGiveTheInterpretersResult) {
  pftest::TempDir dir;
  dir.write("a.txt", "text of a");
  goldens::Ran ran = goldens::RunProgram("cmdbox", "\"" + dir.win() + "\" type a.txt");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, "text of a");
  ran = goldens::RunProgram("cmdbox", "\"" + dir.win() + "\" TYPE missing.txt");
  EXPECT_NE(ran.code, 0);
  ran = goldens::RunProgram("cmdbox", "\"" + dir.win() + "\" dir");
  EXPECT_NE(ran.code, 0);  // the platform's interpreter has no dir
  ran = goldens::RunProgram("cmdbox", "\"" + dir.win() + "\" copy a.txt b.txt");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("b.txt"), "text of a");
}

TEST(CmdboxTest, MissingDirectoryOrCommandExitsWithOne) {
  pftest::TempDir dir;
  for (std::string args : {std::string(""), "\"" + dir.win() + "\"", "\"" + dir.win() + "\\nosuch\" type x"}) {
    goldens::Ran ran = goldens::RunProgram("cmdbox", args);
    EXPECT_EQ(ran.code, 1) << args;
    EXPECT_EQ(ran.out, "") << args;
  }
}

}  // namespace
}  // namespace cmdbox_test
