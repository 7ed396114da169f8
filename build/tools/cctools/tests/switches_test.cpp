// The switch table walked row by row: what each switch of the dialect gives clang, which switches
// are named as meaningless here, and how the command line is read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cctools/switches.h"

namespace cctools {
namespace {

using Args = std::vector<std::string>;

// One switch read alone beside a source. The arguments are compared as a whole list, so their
// order matters too; a switch with an empty list that is not ignored either has its effect
// elsewhere, as -I has in includeDirs.
struct Expect {
  const char* written;  // the switch as a makefile writes it
  Args clang;           // what it adds to clang's command line
  bool ignored;         // named in a warning as meaningless here
};

// Written from the dialect, not from the table: a row that changes shows here.
const Expect kExpected[] = {
    {"-A", {"-pedantic"}, false},
    {"-Aa", {"-pedantic"}, false},
    {"-Ae", {}, false},  // exceptions and RTTI are C++ arguments, chosen per source (CompileTest)
    {"-Ar", {}, false},
    {"-cpp", {}, false},
    {"-Jm", {"-Wno-incompatible-pointer-types", "-Wno-int-conversion"}, false},
    {"-u", {}, true},
    {"-J", {"-funsigned-char"}, false},
    {"-Ju", {"-funsigned-char"}, false},
    {"-j0", {}, true},
    {"-j1", {}, true},
    {"-j2", {}, true},
    {"-p", {"-Werror=implicit-function-declaration"}, false},
    {"-r", {"-Werror=implicit-function-declaration", "-Wstrict-prototypes"}, false},
    {"-H", {}, false},
    {"-HD\"C:\\pch dir\"", {}, false},
    {"-HF", {}, false},
    {"-HIfirst.h", {}, false},
    {"-HO", {}, true},
    {"-HO-", {}, false},
    {"-HX", {}, false},
    {"-XIvector<int>", {}, true},
    {"-mn", {}, false},
    {"-C", {"-fno-inline"}, false},  // in the default debug switches
    {"-ff", {"-ffast-math"}, false},
    {"-f", {}, false},
    {"-NV", {}, true},
    {"-P", {}, true},
    {"-Pz", {"-mrtd"}, false},
    {"-S", {"-fno-omit-frame-pointer"}, false},
    {"-s", {}, true},
    {"-NS", {"-ffunction-sections"}, false},
    {"-Ns", {}, true},
    {"-R", {}, true},
    {"-GT256", {}, true},
    {"-NLmylib", {}, true},
    {"-NTMYCODE", {}, true},
    {"-ND", {}, true},
    {"-Nc", {"-ffunction-sections"}, false},
    {"-0", {}, true},
    {"-2", {}, true},
    {"-3", {"-march=i386"}, false},
    {"-4", {"-march=i486"}, false},
    {"-5", {"-march=pentium"}, false},
    {"-6", {"-march=pentiumpro"}, false},
    {"-a1", {"-fpack-struct=1"}, false},
    {"-a2", {"-fpack-struct=2"}, false},
    {"-a4", {"-fpack-struct=4"}, false},
    {"-a8", {"-fpack-struct=8"}, false},
    {"-o+all", {"-O2"}, false},
    {"-o+space", {"-Os"}, false},
    {"-o+time", {"-O2"}, false},
    {"-o+cnp", {"-O1"}, false},
    {"-o+cp", {"-O1"}, false},
    {"-o+da", {"-O1"}, false},
    {"-o+dc", {"-O1"}, false},
    {"-o+dv", {"-O1"}, false},
    {"-o+cse", {"-O1"}, false},
    {"-o+li", {"-O1"}, false},
    {"-o+liv", {"-O1"}, false},
    {"-o+loop", {"-O1"}, false},
    {"-o+reg", {"-O1"}, false},
    {"-o+vbe", {"-O1"}, false},
    {"-o+w", {}, true},
    {"-WA", {}, false},
    {"-WD", {}, false},
    {"-W1", {}, true},
    {"-W2", {}, true},
    {"-W3", {}, true},
    {"-Wsfe", {}, true},
    {"-c", {}, false},
    {"-oA.obj", {}, false},
    {"-O", {}, true},
    {"-cod", {}, true},
    {"-e", {}, true},
    {"-x", {}, true},
    {"-l", {}, true},
    {"-v1", {}, true},
    {"-v2", {}, true},
    {"-v3", {}, true},
    {"-w", {"-w"}, false},
    {"-w-", {"-Wall"}, false},
    {"-w12", {}, true},
    {"-wx", {"-Werror"}, false},
    {"-gl", {"-gdwarf-4", "-gline-tables-only", "-fno-omit-frame-pointer"}, false},
    {"-g", {"-gdwarf-4", "-fno-omit-frame-pointer"}, false},
    {"-gf", {"-fstandalone-debug", "-gdwarf-4", "-fno-omit-frame-pointer"}, false},
    {"-gh", {"-gdwarf-4", "-fno-omit-frame-pointer"}, false},
    {"-gt", {}, true},
    {"-gp", {}, true},
    {"-gg", {}, true},
    {"-b", {}, true},
    {"-br", {}, true},
    {"-bx", {}, true},
    {"-EL", {}, false},
    {"-EC", {}, false},
    {"-DFOO=1", {"-DFOO=1"}, false},
    {"-UFOO", {"-UFOO"}, false},
    {"-IC:\\inc", {}, false},
};

// Checks the table in both directions: each case must find a row, and each row must be found by
// some case. A new row in kSwitchTable therefore needs a case in kExpected, or the last loop
// fails.
TEST(SwitchTableTest, EveryRowGivesClangWhatTheDialectMeans) {
  // Holds row addresses, so FindSwitch must return pointers into kSwitchTable itself, not to
  // copies. Cases that share a row simply insert it once.
  std::set<const SwitchRow*> walked;
  for (const Expect& e : kExpected) {
    // Splitting takes the quotes off, so -HD"C:\pch dir" stays one word in spite of its blank.
    std::vector<std::string> words = SplitWords(e.written);
    ASSERT_EQ(words.size(), 1u) << e.written;
    // The table is searched without the leading dash. The view points into words[0], which
    // outlives the call.
    const SwitchRow* row = FindSwitch(std::string_view(words[0]).substr(1));
    ASSERT_NE(row, nullptr) << e.written;
    walked.insert(row);
    auto inv = ReadSwitches({words[0], "a.c"});
    ASSERT_TRUE(inv.ok()) << e.written << ": " << inv.error().message;
    // The false asks for the arguments of a compile rather than of a preprocessing run.
    EXPECT_EQ(SwitchArguments(*inv, false), e.clang) << e.written;
    EXPECT_EQ(inv->ignored.size(), e.ignored ? 1u : 0u) << e.written;
    if (e.ignored) {
      EXPECT_EQ(inv->ignored[0], words[0]) << "the warning names the switch as written";
      // ignoredMeaning runs parallel to ignored: the same index describes the same switch.
      EXPECT_FALSE(inv->ignoredMeaning[0].empty()) << e.written;
    }
    // The source must survive unchanged, which shows that the switch did not take the following
    // word as its value.
    EXPECT_EQ(inv->sources, std::vector<std::string>{"a.c"}) << e.written;
  }
  // Every row of the table is walked by a case above.
  for (const SwitchRow& row : kSwitchTable)
    EXPECT_TRUE(walked.count(&row)) << "no case for the row -" << row.name;
}

TEST(SwitchTableTest, TheSwitchesWithValuesAndTheirEffects) {
  // Mixes values joined to their switch (-DFOO=1) with values in the next word (-D BAR, -I x), and
  // -o as an output name with -o+ as an optimisation.
  auto inv = ReadSwitches(SplitWords("-mn -o+time -WA -3 -a8 -c -DFOO=1 -D BAR -I\"C:\\My Dir;D:\\b\" -I x "
                                     "-HIpre.h -oA.obj -cpp -Ae -Ar A.c"));
  ASSERT_TRUE(inv.ok()) << inv.error().message;
  EXPECT_EQ(inv->sources, std::vector<std::string>{"A.c"});
  EXPECT_EQ(inv->output, "A.obj");
  EXPECT_TRUE(inv->compileOnly);
  EXPECT_TRUE(inv->cplusplus);
  EXPECT_TRUE(inv->exceptions);
  EXPECT_TRUE(inv->rtti);
  // A semicolon splits one -I value into several folders, while a blank inside quotes does not.
  // The folders keep the order of the command line.
  EXPECT_EQ(inv->includeDirs, (std::vector<std::string>{"C:\\My Dir", "D:\\b", "x"}));
  EXPECT_EQ(inv->forceIncludes, std::vector<std::string>{"pre.h"});
  // The arguments come out in an order of their own: -o+time is written before -3 and -a8, yet -O2
  // follows what those two give. A separate macro name is joined to its switch, so -D BAR becomes
  // -DBAR.
  EXPECT_EQ(SwitchArguments(*inv, false),
            (std::vector<std::string>{"-march=i386", "-fpack-struct=8", "-O2", "-DFOO=1", "-DBAR"}));
  EXPECT_TRUE(inv->ignored.empty()) << "the default release switches are all meaningful";
}

TEST(SwitchTableTest, MemoryModelsAndRepeatedSwitches) {
  struct Case {
    const char* line;
    std::vector<std::string> ignored;
  };
  // The models -mn and -mx pass silently, while -ml and -mniuw are accepted but named as ignored.
  const Case cases[] = {
      {"-mn a.c", {}},
      {"-mx a.c", {}},
      {"-ml a.c", {"-ml"}},
      {"-mniuw a.c", {"-mniuw"}},
      {"-ms -ms -u -u a.c", {"-ms", "-u"}},  // each named once
  };
  for (const Case& c : cases) {
    auto inv = ReadSwitches(SplitWords(c.line));
    ASSERT_TRUE(inv.ok()) << c.line;
    EXPECT_EQ(inv->ignored, c.ignored) << c.line;
  }
  // The strongest optimisation wins whatever the order.
  auto inv = ReadSwitches(SplitWords("-o+time -o+cse -o+space a.c"));
  ASSERT_TRUE(inv.ok());
  // By the table above the three switches give -O2, -O1 and -Os; -O2 stays although -Os comes
  // last.
  EXPECT_EQ(inv->optimise, "-O2");
}

TEST(SwitchTableTest, BadSwitchesAreErrorsNamingThem) {
  struct Case {
    const char* line;
    const char* error;
  };
  // The switches that lack a value stand last, since -o, -I and -D could otherwise take the next
  // word. -m cannot: it fails even with a.c after it, so the model must be joined on. In -mnq the
  // model is known but the letter after it is not, and the whole switch is named.
  const Case cases[] = {
      {"-Zq a.c", "Unknown option -Zq"},
      {"-fplugin=x.so a.c", "Unknown option -fplugin=x.so"},  // no clang switch passes through
      {"-o+fast a.c", "Unknown option -o+fast"},
      {"-mq a.c", "Unknown option -mq"},
      {"-mnq a.c", "Unknown option -mnq"},
      {"a.c -o", "Option -o needs a file name"},
      {"a.c -I", "Option -I needs a folder"},
      {"a.c -D", "Option -D needs a macro name"},
      {"-m a.c", "Option -m needs a memory model"},
  };
  for (const Case& c : cases) {
    auto inv = ReadSwitches(SplitWords(c.line));
    // The error may be read only from a failed result, so a line that is accepted ends the test
    // here.
    ASSERT_FALSE(inv.ok()) << c.line;
    EXPECT_EQ(inv.error().message, c.error) << c.line;
  }
}

TEST(SwitchTableTest, PreprocessingChoices) {
  auto plain = ReadSwitches({"a.c"});
  ASSERT_TRUE(plain.ok());
  // With no choice made, -P leaves clang's line markers out of the preprocessed text.
  EXPECT_EQ(SwitchArguments(*plain, true), std::vector<std::string>{"-P"});
  auto both = ReadSwitches({"-EL", "-EC", "-g", "a.c"});
  ASSERT_TRUE(both.ok());
  // Together -EL and -EC remove -P and add -C, so line markers and comments both stay. The -g adds
  // nothing here, though it gives two arguments in a compile.
  EXPECT_EQ(SwitchArguments(*both, true), std::vector<std::string>{"-C"}) << "no debug information in preprocessing";
}

TEST(SwitchTableTest, WordsOfACommandText) {
  // Blanks and tabs separate words except inside quotes. Quotes may also open in the middle of a
  // word, as in -DX="a b", and the backslashes of a path are kept.
  EXPECT_EQ(SplitWords("  -c  \"C:\\My Dir\\a.c\"\t-DX=\"a b\" "),
            (std::vector<std::string>{"-c", "C:\\My Dir\\a.c", "-DX=a b"}));
  EXPECT_EQ(SplitWords(""), std::vector<std::string>{});
  // A pair of quotes makes a word even with nothing between them, so an empty argument is not
  // lost.
  EXPECT_EQ(SplitWords("\"\""), std::vector<std::string>{""});
}

}  // namespace
}  // namespace cctools
