// The build client's texts: option texts, shown command lines, message lines and kinds, exception
// names, the summary line and the time-of-day arithmetic.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foreman_internal.h"

namespace {

using foreman::Options;
using foreman::StickyOptions;

// Checks the text functions by calling them directly and comparing results with written-out
// values, without a window or a running build. Most checks are tables walked by a loop, and the
// failure message carries the input so the failing row can be found. This struct is one such row:
// an option string and the fields ParseOptions should make of it. Apart from the environment
// variables set for the linker cases, the tests share nothing and can run in any order.
struct OptionCase {
  const char* text;
  bool haveMake;
  const char* make;
  const char* controlDir;
  char yield;
  bool distribute;
};

// Covers quoting, letter case and stray words. Unquoted, "-wC:\my dir\ctl" ends at the blank, so
// the directory is "C:\my" and the remainder is ignored as a stray word. In "-nwx" just the n
// counts, which is why controlDir stays empty.
TEST(ForemanOptions, SwitchesAndTheirTexts) {
  const OptionCase cases[] = {
      {"-c\"/nologo /f t.mak\" -yl", true, "/nologo /f t.mak", "", 'l', false},
      {"-c\"/f t.mak\" -w\"C:\\my dir\\ctl\" -n", true, "/f t.mak", "C:\\my dir\\ctl", 'l', true},
      {"-c\"/f t.mak\" -wC:\\my dir\\ctl -n", true, "/f t.mak", "C:\\my", 'l', true},
      {"-c\"/f t.mak\" -ya", true, "/f t.mak", "", 'a', false},
      {"-c\"/f t.mak\" -yx", true, "/f t.mak", "", 'l', false},
      {"-c\"/f t.mak\" /YF", true, "/f t.mak", "", 'f', false},
      {"-c\"echo \\\"hi\\\" there\"", true, "echo \"hi\" there", "", 'l', false},
      {"-c/f\tt.mak", true, "/f", "", 'l', false},
      {"-c\"open to the end", true, "open to the end", "", 'l', false},
      {"-c\"\" -n", false, "", "", 'l', true},
      {"   \t  ", false, "", "", 'l', false},
      {"make it so -z -q /k", false, "", "", 'l', false},
      {"-nwx -yl", false, "", "", 'l', true},
  };
  for (const OptionCase& c : cases) {
    // Made anew for each row, so that no row can pass on values left by the one before.
    Options o;
    StickyOptions sticky;
    foreman::ParseOptions(c.text, o, sticky);
    EXPECT_EQ(o.haveMake, c.haveMake) << c.text;
    EXPECT_EQ(o.make, c.make) << c.text;
    EXPECT_EQ(o.controlDir, c.controlDir) << c.text;
    EXPECT_EQ(o.yield, c.yield) << c.text;
    EXPECT_EQ(o.distribute, c.distribute) << c.text;
  }
}

TEST(ForemanOptions, LimitsCutTextsAndMarkAnOverlongMakeLine) {
  Options o;
  StickyOptions sticky;
  std::string password(600, 'p');
  std::string dir(300, 'd');
  // The -w text is unquoted and the -p text quoted, so the same limit is checked on both ways of
  // reading a value.
  foreman::ParseOptions(("-c\"/f t.mak\" -a\"" + password + "\" -p\"" + dir + "\" -w" + dir).c_str(), o, sticky);
  EXPECT_EQ(o.password, std::string(511, 'p'));
  EXPECT_EQ(o.projectDir, std::string(259, 'd'));
  EXPECT_EQ(o.controlDir, std::string(259, 'd'));
  // The flag concerns the -c text alone; cutting the password and the directories does not set it.
  EXPECT_FALSE(o.makeTooLong);

  // The boundary from both sides: 511 characters fit exactly, while 512 set the flag and still
  // leave the first 511 in `make`.
  foreman::ParseOptions(("-c\"" + std::string(511, 'm') + "\"").c_str(), o, sticky);
  EXPECT_FALSE(o.makeTooLong);
  foreman::ParseOptions(("-c\"" + std::string(512, 'm') + "\"").c_str(), o, sticky);
  EXPECT_TRUE(o.makeTooLong);
  EXPECT_EQ(o.make.size(), 511u);
}

// Both calls use the same objects. What the first sets in `o` must be gone after the second, while
// the two sticky values must survive a text that does not mention them.
TEST(ForemanOptions, FlagsResetEveryCallExceptTheStickyOnes) {
  Options o;
  StickyOptions sticky;
  // -dbg and -rf are accepted without effect. The window number mixes upper and lower case digits
  // on purpose, as both must read the same.
  foreman::ParseOptions("-c\"x\" -dbg -rf -t -s -i -n -x -m1A2b -pC:\\proj", o, sticky);
  EXPECT_TRUE(o.tracking && o.lowLevels && o.releaseFromPath && o.distribute);
  EXPECT_EQ(o.projectDir, "C:\\proj");
  EXPECT_TRUE(sticky.setStateFlag);
  EXPECT_EQ(sticky.window, 0x1A2Bu);
  foreman::ParseOptions("-c\"y\"", o, sticky);
  EXPECT_FALSE(o.tracking || o.lowLevels || o.releaseFromPath || o.distribute);
  EXPECT_TRUE(o.projectDir.empty());
  EXPECT_TRUE(sticky.setStateFlag);
  EXPECT_EQ(sticky.window, 0x1A2Bu);
  // The rest of a switch's word is skipped: "-txn" is t alone.
  foreman::ParseOptions("-txn", o, sticky);
  EXPECT_TRUE(o.tracking);
  EXPECT_FALSE(o.distribute);
}

TEST(ForemanTexts, CommandLinesAsShown) {
  // Must be set before the table runs, because the rewrite reads the process environment at the
  // time of the call.
  SetEnvironmentVariableA("FOREMANLNK", "/NOLOGO A.OBJ B.OBJ");
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\bin\\qn.exe -c -W3 foo.c", "qn foo.c -c -W3"},
      {"QN -mn -c   -oA.obj A.cpp", "QN A.cpp -mn -c   -oA.obj"},
      {"QN -c -oOut.obj my file.cpp", "QN my file.cpp -c -oOut.obj"},
      {"qn -c a.obj b.asm", "qn b.asm -c a.obj"},
      {"qn -c foo.h", "qn -c foo.h"},
      {"qnc -c foo.c", "qnc foo.c -c"},
      {"C:\\tools\\LINK.EXE   @FOREMANLNK", "LINK /NOLOGO A.OBJ B.OBJ"},
      {"link32 @FOREMANLNK /X", "link32 /NOLOGO A.OBJ B.OBJ /X"},
      {"LINK @FOREMAN_NOT_SET", "LINK @FOREMAN_NOT_SET"},
      {"lib @FOREMANLNK", "lib @FOREMANLNK"},
      {"C:\\dir.x\\tool.exe  a  b", "tool a  b"},
      {"echo", "echo "},
  };
  // The rows with runs of blanks show that spacing inside the arguments is kept. "lib" leaves its
  // "@" argument alone, and a variable that is not set leaves the text as it was.
  for (const auto& [text, shown] : cases) EXPECT_EQ(foreman::RewriteCommandLine(text), shown) << text;

  // Longer than the largest buffer of the growing read, so this goes through the separate whole
  // read and its cut to 32767.
  std::string big(40000, 'v');
  SetEnvironmentVariableA("FOREMANBIG", big.c_str());
  EXPECT_EQ(foreman::RewriteCommandLine("LINK @FOREMANBIG"), "LINK " + std::string(32767, 'v'));
}

TEST(ForemanTexts, MessageLinesKindsAndTheFailedCommandNote) {
  using Lines = std::vector<std::string>;
  // Null and empty differ: one empty line against no line.
  EXPECT_EQ(foreman::MessageLines(nullptr), Lines{""});
  EXPECT_EQ(foreman::MessageLines(""), Lines{});
  // Mixed line ends in a row count as one break, and the last one adds no empty line.
  EXPECT_EQ(foreman::MessageLines("one\r\ntwo\n\n\rthree\r\n"), (Lines{"one", "two", "three"}));
  EXPECT_EQ(foreman::MessageLines("a\tb"), Lines{"a b"});
  EXPECT_EQ(foreman::MessageLines("\nlater"), Lines{"later"});

  // The kinds are written as plain numbers, so renumbering the entry constants makes this fail.
  // The last three rows are types without an entry kind.
  const std::pair<int, uint32_t> kinds[] = {{eMsgContinue, 3}, {eMsgWarning, 10},    {eMsgError, 5},
                                            {eMsgFatalError, 13}, {eMsgInfo, 11},    {eMsgToolCmdLine, 2},
                                            {eMsgLinkerExport, 0}, {5, 0},           {-1, 0}};
  for (const auto& [type, kind] : kinds) EXPECT_EQ(foreman::KindOfMessage(type), kind) << type;

  EXPECT_TRUE(foreman::IsFailedCommandNote("command \"QN\" returned with error code 2"));
  EXPECT_TRUE(foreman::IsFailedCommandNote("Command \"x y\" Returned With Error Code 1"));
  EXPECT_FALSE(foreman::IsFailedCommandNote("command \"x\" failed"));
  // The note has to begin the text; the same words further in do not count. The next case lacks
  // the opening quote.
  EXPECT_FALSE(foreman::IsFailedCommandNote("the command \"x\" returned with error code 1"));
  EXPECT_FALSE(foreman::IsFailedCommandNote("command x\" returned with error code 1"));
}

TEST(ForemanTexts, ExceptionNamesAndTheSystemErrorText) {
  const std::pair<uint32_t, const char*> names[] = {
      {0xC0000005u, "Access Violation"},     {0xC0000094u, "Integer Divide By Zero"},
      {0xC000001Du, "Illegal Instruction"},  {0xC0000096u, "Priviliged Instruction"},
      {0xC00000FDu, "Stack Overflow"},       {0xC000013Au, "Control-C Exit"},
      {0xC000008Eu, "Floating Divide By Zero"}, {0x80000003u, "Unknown Exception"},
  };
  // Compares the characters, not the pointers. The last row is a code outside the table and gets
  // the fallback name.
  for (const auto& [code, name] : names) EXPECT_STREQ(foreman::ExceptionName(code), name) << std::hex << code;
  // Segment 0x33 is padded to four digits and the address to eight.
  EXPECT_EQ(foreman::SystemErrorText(0xC0000005u, 0x33, 0x401000), "System Error (Access Violation at 0033:00401000)");
}

TEST(ForemanTexts, SummaryForms) {
  EXPECT_EQ(foreman::SummaryText(true, 3, 120, 1, 2), "Lines Processed by Local + 2 servers: 120  Errors: 1  Warnings: 2");
  // Distributing with one machine means no servers, so the local form is used.
  EXPECT_EQ(foreman::SummaryText(true, 1, 120, 0, 0), "Lines Processed: 120  Errors: 0  Warnings: 0");
  EXPECT_EQ(foreman::SummaryText(false, 3, 7, 0, 1), "Lines Processed: 7  Errors: 0  Warnings: 1");
  // With 0 lines the count disappears from the text altogether.
  EXPECT_EQ(foreman::SummaryText(false, 1, 0, 2, 0), "Errors: 2  Warnings: 0");
}

TEST(ForemanTexts, TimeOfDayWrapsAtMidnightAndNamesBecomeAbsolute) {
  EXPECT_EQ(foreman::ElapsedHundredths(100, 350), 250u);
  // 10 hundredths are left before midnight and 5 come after it, which makes 15.
  EXPECT_EQ(foreman::ElapsedHundredths(8'639'990, 5), 15u);
  EXPECT_EQ(foreman::AbsoluteName("A.CPP", "C:\\p"), "C:\\p\\A.CPP");
  // A directory that already ends in a backslash does not get a second one.
  EXPECT_EQ(foreman::AbsoluteName("sub\\A.CPP", "C:\\"), "C:\\sub\\A.CPP");
  EXPECT_EQ(foreman::AbsoluteName("D:x.c", "C:\\p"), "D:x.c");
  EXPECT_EQ(foreman::AbsoluteName("\\\\srv\\x.c", "C:\\p"), "\\\\srv\\x.c");
  EXPECT_EQ(foreman::AbsoluteName("", "C:\\p"), "");
}

}  // namespace
