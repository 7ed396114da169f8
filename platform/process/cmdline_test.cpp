// Command-line splitting by the C runtime's rules, its inverse, and the program of a command line.
#include <gtest/gtest.h>

#include "pf/cmdline.h"

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheRuntimeRules) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"prog", {"prog"}},
      {"prog a b", {"prog", "a", "b"}},
      {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
      {"", {""}},
      // argv[0]: quotes only protect blanks, backslashes are plain.
      {"\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {"C:\\a\"b c\"d e", {"C:\\ab cd", "e"}},
      {"C:\\dir\\\"x", {"C:\\dir\\x"}},
      // The documented examples.
      {"p \"abc\" d e", {"p", "abc", "d", "e"}},
      {"p a\\\\b d\"e f\"g h", {"p", "a\\\\b", "de fg", "h"}},
      {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
      {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
      {"p a\"b\"\" c d", {"p", "ab\" c d"}},
      {"p \"ab\\\"c\" \"\\\\\" d", {"p", "ab\"c", "\\", "d"}},
      // Backslashes not before a quote are plain; empty quoted arguments count.
      {"p C:\\dir\\ x", {"p", "C:\\dir\\", "x"}},
      {"p \"\" x", {"p", "", "x"}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      // Shell characters are plain text.
      {"p a;b |c >d $(e) `f`", {"p", "a;b", "|c", ">d", "$(e)", "`f`"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, JoinIsTheInverseOfSplit) {
  const Args samples[] = {
      {"prog"},
      {"C:\\Program Files\\x.exe", "a b", "", "tab\there"},
      {"p", "a\"b", "trail\\", "in\\\"side", "\\\\\"", "plain\\path"},
      {"p", "\"", "\\", "a b\\"},
  };
  for (const Args& args : samples) {
    std::string line = pf::JoinCommandLine(args);
    EXPECT_EQ(pf::SplitCommandLine(line), args) << line;
  }
  EXPECT_EQ(pf::JoinCommandLine({"p", "a", "b c"}), "p a \"b c\"");
}

TEST(CommandLine, ProgramNameIsTheFirstTokenOnly) {
  struct Case {
    const char* line;
    const char* program;
  } cases[] = {
      {"sprout.EXE /NOLOGO:12 x", "sprout.EXE"},
      {"  tool", "tool"},
      {"\"C:\\Program Files\\x.exe\" a", "C:\\Program Files\\x.exe"},
      {"\"open only", "open only"},
      // No attempt to read a blank as part of an unquoted name.
      {"C:\\Program Files\\x.exe", "C:\\Program"},
      {"tool\targ", "tool"},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::ProgramName(c.line), c.program) << c.line;
}

}  // namespace
