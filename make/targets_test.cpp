// Tests of target blocks, inference rules, the suffix list, the listings and the build walk, on real
// temporary trees with chosen time stamps and a runner that records what it is asked to run.
#include "test_capture.h"
#include "run.h"
#include "targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <windows.h>

#include "diagnostics.h"
#include "file_times.h"
#include "macros.h"
#include "pftest.h"

namespace tinker {
namespace targets_test {  // the file's helpers and tests keep their names to themselves
namespace {

constexpr uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t Time(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct FatalExit {
  int code;
};
void ThrowExit(int code) { throw FatalExit{code}; }

struct Recorder : CommandRunner {
  struct Run {
    std::string target, first, commands, newer;
    bool q1;
  };
  std::vector<Run> runs;
  pf::Result<int> RunBlock(const BlockRun& run) override {
    Run r{run.target, run.firstDependent, "", "", run.q1Mode};
    for (const CommandEntry& c : *run.commands) r.commands += c.text + ";";
    for (const MacroDependent& d : run.dependents) {
      if (d.newer) r.newer += d.name + " ";
    }
    runs.push_back(r);
    return static_cast<int>(run.commands->size());
  }
  std::string Targets() const {
    std::string all;
    for (const Run& r : runs) all += r.target + " ";
    return all;
  }
};

DependencyLine Line(std::vector<std::string> targets, std::vector<std::string> dependents,
                    std::vector<std::string> commands = {}) {
  DependencyLine line;
  line.targets = std::move(targets);
  for (std::string& d : dependents) line.dependents.push_back({std::move(d), {}, kDependentShow, 0, 0});
  for (std::string& c : commands) line.commands.push_back({std::move(c), std::nullopt});
  return line;
}

InferenceRule Rule(std::string from, std::string to, std::string command = "cc",
                   uint16_t origin = kRuleFromMakefile) {
  InferenceRule rule;
  rule.fromExtension = std::move(from);
  rule.toExtension = std::move(to);
  rule.commands.push_back({std::move(command), std::nullopt});
  rule.origin = origin;
  return rule;
}

class TargetsTest : public ::testing::Test {
 protected:
  // Each test has a run of its own, so that no table outlives it.
  tinker::Run run_;
  RunScope runScope_{run_};
  void SetUp() override {
    RememberStartDirectory();
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
    SetOutputWriter(Capture, &output);
    SetDiagnosticWriter(Capture, &diagnostics);
    SetExitRoutine(ThrowExit);
  }
  void TearDown() override {
    RestoreStartDirectory();
  }
  // The file written at 10:minute on a fixed day, `ms` milliseconds later.
  void Write(const std::string& rel, int minute, int ms = 0) {
    tree.write(rel, "x");
    std::string win = tree.win(rel);
    HANDLE file = CreateFileA(win.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << win;
    FILETIME lastWrite;
    ASSERT_TRUE(DosDateTimeToFileTime(Date(2020, 5, 6), Time(10, minute, 0), &lastWrite));
    const uint64_t ticks = (uint64_t{lastWrite.dwHighDateTime} << 32 | lastWrite.dwLowDateTime) + uint64_t(ms) * 10000;
    lastWrite.dwLowDateTime = static_cast<DWORD>(ticks);
    lastWrite.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &lastWrite));
    CloseHandle(file);
  }
  // Runs the build and answers the fatal exit code, or 0.
  int RunBuild(const BuildOptions& options = {}) {
    try {
      due = ValueOrRaise(tables.Build(options, recorder));
    } catch (const FatalExit& e) {
      return e.code;
    }
    return 0;
  }

  pftest::TempDir tree;
  TargetTables tables;
  Recorder recorder;
  std::string output, diagnostics;
  int due = 0;
};

// A runner whose command for one target makes a file newer, as a real command would, and drops
// the directory cache as command execution does.
struct Toucher : Recorder {
  std::function<void()> touch;
  pf::Result<int> RunBlock(const BlockRun& run) override {
    int due = ValueOrRaise(Recorder::RunBlock(run));
    if (run.target == "first" && touch) touch();
    FlushDirectoryCache();
    return due;
  }
};

TEST_F(TargetsTest, ANameFoundUpToDateIsLookedAtAgainAfterACommandChangedFiles) {
  Write("dep.c", 1);
  Write("n", 2);
  Write("second", 3);
  OrRaise(tables.AddTargetBlock(true, Line({"all"}, {"n", "first", "second"})));
  OrRaise(tables.AddTargetBlock(true, Line({"n"}, {"dep.c"}, {"make n"})));
  OrRaise(tables.AddTargetBlock(true, Line({"first"}, {}, {"make first"})));
  OrRaise(tables.AddTargetBlock(true, Line({"second"}, {"n"}, {"make second"})));
  Toucher toucher;
  toucher.touch = [&] { ASSERT_TRUE(DeleteFileA(tree.win("n").c_str())); };
  try {
    ValueOrRaise(tables.Build({}, toucher));
  } catch (const FatalExit& e) {
    FAIL() << "exit " << e.code;
  }
  // n was up to date when "all" first looked at it; after "first" removed it, "second" finds it
  // missing, and both are made.
  EXPECT_EQ(toucher.Targets(), "first n second ");
}

TEST_F(TargetsTest, ASharedUpToDateDependentIsShownAtEachVisitUnderD) {
  Write("leaf.c", 1);
  Write("a", 2);
  Write("b", 2);
  OrRaise(tables.AddTargetBlock(true, Line({"all"}, {"a", "b"})));
  OrRaise(tables.AddTargetBlock(true, Line({"a"}, {"leaf.c"}, {"make a"})));
  OrRaise(tables.AddTargetBlock(true, Line({"b"}, {"leaf.c"}, {"make b"})));
  BuildOptions options;
  options.display = true;
  ASSERT_EQ(RunBuild(options), 0);
  size_t shown = 0;
  for (size_t at = output.find("leaf.c"); at != std::string::npos; at = output.find("leaf.c", at + 1)) ++shown;
  EXPECT_EQ(shown, 2u) << output;
  EXPECT_EQ(recorder.Targets(), "") << output;
}

// A dependent made in this run is not made again when another target reaches it, whether or not
// the walk remembers what it found up to date (under /d it does not), and whether or not its time
// stamp was known before it was made (headers of the current directory are read ahead).
TEST_F(TargetsTest, ASharedDependentMadeInThisRunIsMadeOnce) {
  struct Case {
    const char* name;
    bool display;
  } cases[] = {{"x", false}, {"x", true}, {"x.h", false}, {"x.h", true}};
  for (const Case& c : cases) {
    std::string x = c.name;
    tables = TargetTables();
    recorder.runs.clear();
    FlushDirectoryCache();
    Stamps().Clear();
    Write(x + ".c", 5);
    Write(x, 1);
    OrRaise(tables.AddTargetBlock(true, Line({"all"}, {x, "a", "b"})));
    OrRaise(tables.AddTargetBlock(true, Line({"a"}, {x}, {"make a"})));
    OrRaise(tables.AddTargetBlock(true, Line({"b"}, {x}, {"make b"})));
    OrRaise(tables.AddTargetBlock(true, Line({x}, {x + ".c"}, {"make " + x})));
    BuildOptions options;
    options.display = c.display;
    ASSERT_EQ(RunBuild(options), 0) << diagnostics;
    EXPECT_EQ(recorder.Targets(), x + " a b ") << x << (c.display ? " under /d" : "");
  }
}

// A dependent built in this run is newer than its target even when both stamps fall in the same
// two-second step: the program is linked again after its object was compiled again (and not when
// nothing was built).
TEST_F(TargetsTest, ADependentBuiltInThisRunWithinTheTargetsStepMakesItOutOfDate) {
  struct Case {
    int sourceMinute;
    const char* built;
  } cases[] = {{6, "x.obj x.exe "}, {4, ""}};
  for (const Case& c : cases) {
    tables = TargetTables();
    recorder.runs.clear();
    FlushDirectoryCache();
    Stamps().Clear();
    Write("x.c", c.sourceMinute);
    Write("x.obj", 5);
    Write("x.exe", 5);
    OrRaise(tables.AddTargetBlock(true, Line({"all"}, {"x.obj", "x.exe"})));
    OrRaise(tables.AddTargetBlock(true, Line({"x.obj"}, {"x.c"}, {"compile x"})));
    OrRaise(tables.AddTargetBlock(true, Line({"x.exe"}, {"x.obj"}, {"link x"})));
    ASSERT_EQ(RunBuild(), 0) << diagnostics;
    EXPECT_EQ(recorder.Targets(), c.built) << "source at minute " << c.sourceMinute;
  }
}

TEST_F(TargetsTest, RepeatedDependentsOfLongLinesAreDroppedWithoutRegardToCase) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("d" + std::to_string(i) + ".c");
  for (int i = 0; i < 40; i += 3) names.push_back("D" + std::to_string(i) + ".C");
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "d5.c D39.c new.c", "MORE"));
  names.push_back("$(MORE)");
  OrRaise(tables.AddTargetBlock(true, Line({"t"}, names)));
  ASSERT_EQ(tables.Blocks().size(), 1u);
  const TargetBlock& block = tables.Blocks()[0];
  ASSERT_EQ(block.dependents.size(), 41u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(block.dependents[static_cast<size_t>(i)].name, "d" + std::to_string(i) + ".c");
  EXPECT_EQ(block.dependents[40].name, "new.c");
}

// Short lines: names equal without regard to case are kept once, the first spelling standing;
// names that only share their ends, their lengths or a folded prefix all stay, and letters beyond
// ASCII are told apart by their bytes.
TEST_F(TargetsTest, RepeatedDependentsOfShortLinesAreDroppedWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> kept;
  } cases[] = {
      {{"a", "A", "b", "a"}, {"a", "b"}},
      {{"ab", "aB", "ba", "AB"}, {"ab", "ba"}},
      {{"t1.obj", "T1.OBJ", "t2.obj", "t1.Obj"}, {"t1.obj", "t2.obj"}},
      {{"x\\long_name.c", "y\\long_name.c", "X\\LONG_NAME.C"}, {"x\\long_name.c", "y\\long_name.c"}},
      {{"abcdefgh", "ABCDEFGH", "abcdefgi", "bbcdefgh"}, {"abcdefgh", "abcdefgi", "bbcdefgh"}},
      {{"leaf10.c", "leaf01.c", "LEAF10.C", "leaf1.c", "leaf100.c"}, {"leaf10.c", "leaf01.c", "leaf1.c", "leaf100.c"}},
      {{"[a]", "{a}", "@a", "`a"}, {"[a]", "{a}", "@a", "`a"}},
      {{"\xC9t\xE9.c", "\xE9t\xE9.c", "\xC9T\xE9.C"}, {"\xC9t\xE9.c", "\xE9t\xE9.c"}},
  };
  for (const Case& c : cases) {
    TargetTables fresh;
    OrRaise(fresh.AddTargetBlock(true, Line({"t"}, c.given)));
    ASSERT_EQ(fresh.Blocks().size(), 1u);
    std::vector<std::string> names;
    for (const DependentEntry& d : fresh.Blocks()[0].dependents) names.push_back(d.name);
    EXPECT_EQ(names, c.kept) << c.given.front();
  }
}

// Every target of a line gets the same list: plain names (repeats and empty names dropped),
// then names from macro references, which are told apart from the plain ones too; search paths
// stay with their names and each dependent starts shown and not yet newer.
// A dependent's text is expanded, split and matched against files only where it holds a macro
// reference, a quote, a blank or a wildcard, wherever in the text that is: texts of every length
// around the eight-byte pieces they are read in, the character at each place.
TEST_F(TargetsTest, ADependentsTextIsTakenAsItStandsOnlyWithoutSpecialCharacters) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "m", "M"));
  for (size_t length = 1; length <= 19; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (char c : {'$', '%', '"', ' ', '\t', '*', '?', '+', '~', '\x80'}) {
        std::string text;
        // Letters none of which gives "%" a meaning of its own.
        for (size_t i = 0; i < length; ++i) text += "abcdefghijklmnopqrtuvwxyz"[i];
        text[at] = c;
        if (c == '$') text.replace(at, 1, "$(M)");
        TargetTables fresh;
        OrRaise(fresh.AddTargetBlock(true, Line({"t"}, {text})));
        const TargetBlock& block = fresh.Blocks()[0];
        std::vector<std::string> names;
        for (const DependentEntry& d : block.dependents) names.push_back(d.name);
        std::vector<std::string> expected;
        if (c == '$') {
          expected = {text.substr(0, at) + "m" + text.substr(at + 4)};
        } else if (c == ' ' || c == '\t') {
          if (at > 0) expected.push_back(text.substr(0, at));
          if (at + 1 < length) expected.push_back(text.substr(at + 1));
        } else if (c == '"') {
          // The quote is taken away.
          expected = {text.substr(0, at) + text.substr(at + 1)};
        } else {
          expected = {text};
        }
        EXPECT_EQ(names, expected) << length << " " << at << " " << int(c);
        // A wildcard leaves the block's dependents to be matched against files.
        bool wild = c == '*' || c == '?';
        EXPECT_EQ(block.wildcardsChecked, wild ? 0u : block.dependents.size()) << length << " " << at << " " << int(c);
      }
    }
  }
}

TEST_F(TargetsTest, EachTargetOfALineGetsTheSameDependentsWithTheirSearchPaths) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "A.C b.c", "M"));
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("n" + std::to_string(i) + ".c");
  for (int i = 0; i < 20; i += 4) many.push_back("N" + std::to_string(i) + ".C");
  std::vector<std::string> manyKept(many.begin(), many.begin() + 20);
  struct Case {
    std::vector<std::string> targets;
    std::vector<std::string> given;
    std::vector<std::string> kept;
  } cases[] = {
      {{"one"}, {"a.c", "", "A.c", "$(M)", "c.c"}, {"a.c", "b.c", "c.c"}},
      {{"one", "two"}, {"a.c", "", "A.c", "$(M)", "c.c"}, {"a.c", "b.c", "c.c"}},
      {{"one", "two", "three"}, {"$(M)", "a.c", "d.c"}, {"A.C", "b.c", "d.c"}},
      {{"one"}, {"a.c", "", "A.c", "c.c", "", "a.C"}, {"a.c", "c.c"}},
      {{"one", "two"}, {"", "c.c", "a.c", "C.C", "a.c"}, {"c.c", "a.c"}},
      {{"one"}, many, manyKept},
      {{"one", "two"}, many, manyKept},
  };
  for (const Case& c : cases) {
    TargetTables fresh;
    DependencyLine line = Line(c.targets, c.given);
    for (DependentEntry& d : line.dependents) {
      if (d.name == "c.c" || d.name == "n7.c") d.searchPaths = {"inc", "lib"};
      d.flags = kDependentNewer | kDependentDone;
    }
    OrRaise(fresh.AddTargetBlock(true, std::move(line)));
    ASSERT_EQ(fresh.Blocks().size(), c.targets.size());
    for (size_t b = 0; b < c.targets.size(); ++b) {
      const TargetBlock& block = fresh.Blocks()[b];
      EXPECT_EQ(block.targets, std::vector<std::string>{c.targets[b]});
      std::vector<std::string> names;
      for (const DependentEntry& d : block.dependents) {
        names.push_back(d.name);
        EXPECT_EQ(d.flags, kDependentShow) << d.name;
        bool paths = d.name == "c.c" || d.name == "n7.c";
        EXPECT_EQ(d.searchPaths.size(), paths ? 2u : 0u) << d.name;
      }
      EXPECT_EQ(names, c.kept) << c.given.front() << " target " << b;
      EXPECT_EQ(block.dependentCount, c.kept.size());
    }
    EXPECT_EQ(fresh.CommandLineTargets(), c.targets);
  }
}

TEST_F(TargetsTest, FirstLineBecomesTheDefaultTargetsAndDependentsAreExpandedAndSplit) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "a.c \"b c.c\" a.c", "SRCS"));
  tables.SetTargetsNamed(true);
  OrRaise(tables.AddTargetBlock(true, Line({"x.obj", "y.obj"}, {"$(SRCS)", "$@.h", "\"q r.h\""})));
  OrRaise(tables.AddTargetBlock(true, Line({"z"}, {})));
  EXPECT_EQ(tables.CommandLineTargets(), (std::vector<std::string>{"x.obj", "y.obj"}));
  EXPECT_FALSE(tables.TargetsNamed());
  ASSERT_EQ(tables.Blocks().size(), 3u);
  for (size_t b = 0; b < 2; ++b) {
    const TargetBlock& block = tables.Blocks()[b];
    std::string target = b ? "y.obj" : "x.obj";
    EXPECT_EQ(block.targets, std::vector<std::string>{target});
    std::vector<std::string> names;
    for (const DependentEntry& d : block.dependents) {
      names.push_back(d.name);
      EXPECT_EQ(d.flags, kDependentShow);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.c", "b c.c", target + ".h", "q r.h"}));
  }
}

TEST_F(TargetsTest, SingleColonBlocksMergeAndDoubleColonBlocksStaySeparate) {
  OrRaise(tables.AddTargetBlock(true, Line({"a.obj"}, {"a.c", "a.h"}, {"one"})));
  OrRaise(tables.AddTargetBlock(true, Line({"A.OBJ"}, {"A.C", "b.h", "a.h"})));
  ASSERT_EQ(tables.Blocks().size(), 1u);
  const TargetBlock& merged = tables.Blocks()[0];
  std::vector<std::string> names;
  for (const DependentEntry& d : merged.dependents) names.push_back(d.name);
  // Only the leading "A.C" matches an existing dependent in order; "a.h" after "b.h" is kept.
  EXPECT_EQ(names, (std::vector<std::string>{"a.c", "a.h", "b.h", "a.h"}));
  EXPECT_EQ(merged.dependentCount, 5);
  ASSERT_EQ(merged.commands.size(), 1u);
  EXPECT_EQ(merged.commands[0].text, "one");

  int code = 0;
  try {
    OrRaise(tables.AddTargetBlock(true, Line({"a.obj"}, {"a.c"}, {"two"})));
  } catch (const FatalExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, kExitFatal);
  EXPECT_NE(diagnostics.find("too many rules or blocks for target a.obj"), std::string::npos) << diagnostics;
}

TEST_F(TargetsTest, DoubleColonBlocksAreEachUpdated) {
  Write("a.c", 5);
  OrRaise(tables.AddTargetBlock(false, Line({"a.obj"}, {"a.c"}, {"one"})));
  OrRaise(tables.AddTargetBlock(false, Line({"a.obj"}, {"a.c"}, {"two"})));
  ASSERT_EQ(tables.Blocks().size(), 2u);
  ASSERT_EQ(RunBuild(), 0);
  ASSERT_EQ(recorder.runs.size(), 2u);
  EXPECT_EQ(recorder.runs[0].commands, "one;");
  EXPECT_EQ(recorder.runs[1].commands, "two;");
  EXPECT_EQ(recorder.runs[0].first, "a.c");
  EXPECT_EQ(recorder.runs[0].newer, "a.c ");
  EXPECT_EQ(due, 2);
}

TEST_F(TargetsTest, NamedTargetIsForcedAndDefaultTargetIsNot) {
  Write("x.c", 1);
  Write("x.obj", 2);
  struct Case {
    bool named;
    size_t runs;
    const char* output;
  } cases[] = {{false, 0, "Target x.obj is up to date.\n"}, {true, 1, ""}};
  for (const Case& c : cases) {
    TargetTables fresh;
    Recorder runs;
    output.clear();
    Stamps().Clear();
    FlushDirectoryCache();
    OrRaise(fresh.AddTargetBlock(true, Line({"x.obj"}, {"x.c"}, {"cc x.c"})));
    fresh.SetTargetsNamed(c.named);
    ValueOrRaise(fresh.Build({}, runs));
    EXPECT_EQ(runs.runs.size(), c.runs) << c.named;
    EXPECT_EQ(output, c.output) << c.named;
  }
}

TEST_F(TargetsTest, InferenceRuleMakesMissingDependent) {
  Write("x.c", 1);
  tables.SetSuffixes(".c .obj");
  tables.AddInferenceRule(Rule("c", "obj", "cc $<"));
  OrRaise(tables.AddTargetBlock(true, Line({"x.exe"}, {"x.obj"}, {"link"})));
  ASSERT_EQ(RunBuild(), 0) << diagnostics;
  EXPECT_EQ(recorder.Targets(), "x.obj x.exe ");
  EXPECT_EQ(recorder.runs[0].first, "x.c");
  EXPECT_EQ(recorder.runs[0].commands, "cc $<;");
  EXPECT_EQ(recorder.runs[1].first, "x.obj");
}

TEST_F(TargetsTest, SuffixOrderChoosesTheSource) {
  Write("x.cpp", 1);
  Write("x.c", 1);
  struct Case {
    const char* suffixes;
    const char* source;
    const char* command;
  } cases[] = {{".cpp .c", "x.cpp", "cpp;"}, {".c .cpp", "x.c", "c;"}};
  for (const Case& c : cases) {
    TargetTables fresh;
    Recorder runs;
    Stamps().Clear();
    fresh.SetSuffixes(c.suffixes);
    fresh.AddInferenceRule(Rule("c", "obj", "c"));
    fresh.AddInferenceRule(Rule("cpp", "obj", "cpp"));
    OrRaise(fresh.AddTargetBlock(true, Line({"x.obj"}, {})));
    ValueOrRaise(fresh.Build({}, runs));
    ASSERT_EQ(runs.runs.size(), 1u) << c.suffixes;
    EXPECT_EQ(runs.runs[0].first, c.source) << c.suffixes;
    EXPECT_EQ(runs.runs[0].commands, c.command) << c.suffixes;
    EXPECT_EQ(fresh.Blocks()[0].dependents.size(), 1u);
    EXPECT_EQ(fresh.Blocks()[0].dependents[0].name, c.source);
  }
}

// The inference search rules candidates out by the extensions on disk for the target's base name;
// sources that differ in case, that have dots in their base name, that lie beside a target in a
// directory or that share their base name with the target itself are still found.
TEST_F(TargetsTest, InferenceFindsSourcesOfEveryForm) {
  Write("X.C", 1);
  Write("x.obj", 0);
  Write("a.b.c", 1);
  Write("sub/y.c", 1);
  Write("z.c9", 1);
  struct Case {
    const char* target;
    const char* source;
  } cases[] = {{"x.obj", "x.c"}, {"a.b.obj", "a.b.c"}, {"sub\\y.obj", "sub\\y.c"}, {"z.obj", "z.c9"}};
  for (const Case& c : cases) {
    TargetTables fresh;
    Recorder runs;
    FlushDirectoryCache();
    Stamps().Clear();
    fresh.SetSuffixes(".obj .c0 .c .c9");
    for (const char* from : {"c0", "c", "c9"}) fresh.AddInferenceRule(Rule(from, "obj", from));
    OrRaise(fresh.AddTargetBlock(true, Line({c.target}, {})));
    ASSERT_EQ(ValueOrRaise(fresh.Build({}, runs)), 1) << c.target;
    ASSERT_EQ(runs.runs.size(), 1u) << c.target;
    EXPECT_EQ(runs.runs[0].first, c.source) << c.target;
  }
}

// What the inference search learnt of an extension does not outlive a change of the rules or
// the suffix list: the next build searches the new ones.
TEST_F(TargetsTest, RulesAndSuffixesChangedAfterABuildAreSearchedByTheNext) {
  Write("x.c", 1);
  struct Case {
    const char* name;
    const char* suffixesBefore;
    bool ruleBefore;
  } cases[] = {{"a rule added", ".c", false}, {"the suffixes set again", ".cpp", true}};
  for (const Case& c : cases) {
    TargetTables fresh;
    Recorder runs;
    Stamps().Clear();
    fresh.SetSuffixes(c.suffixesBefore);
    if (c.ruleBefore) fresh.AddInferenceRule(Rule("c", "lib", "lib"));
    OrRaise(fresh.AddTargetBlock(true, Line({"x.lib"}, {})));
    ValueOrRaise(fresh.Build({}, runs));
    EXPECT_TRUE(fresh.Blocks()[0].dependents.empty()) << c.name;

    if (!c.ruleBefore) fresh.AddInferenceRule(Rule("c", "lib", "lib"));
    fresh.SetSuffixes("");
    fresh.SetSuffixes(".c");
    runs.runs.clear();
    Stamps().Clear();  // a new run: nothing built yet
    ValueOrRaise(fresh.Build({}, runs));
    ASSERT_EQ(fresh.Blocks()[0].dependents.size(), 1u) << c.name;
    EXPECT_EQ(fresh.Blocks()[0].dependents[0].name, "x.c") << c.name;
    ASSERT_EQ(runs.runs.size(), 1u) << c.name;
    EXPECT_EQ(runs.runs[0].first, "x.c") << c.name;
    EXPECT_EQ(runs.runs[0].commands, "lib;") << c.name;
  }
}

// A directory whose listing held no source for a rule when the search first looked is looked at
// again once a command may have changed its files: a source made by an earlier block's command is
// found, whether the run drops the whole cache or only its listings.
TEST_F(TargetsTest, ASourceMadeByAnEarlierCommandIsInferred) {
  struct Case {
    const char* name;
    void (*drop)();
  } cases[] = {{"cache flushed", &FlushDirectoryCache}, {"listings dropped", &FilesChanged}};
  for (const Case& c : cases) {
    TargetTables fresh;
    FlushDirectoryCache();
    Stamps().Clear();
    DeleteFileA(tree.win("late.c").c_str());
    Write("early.obj", 1);
    fresh.SetSuffixes(".obj .c");
    fresh.AddInferenceRule(Rule("c", "obj", "cc $<"));
    OrRaise(fresh.AddTargetBlock(true, Line({"all"}, {"early.obj", "first", "late.obj"})));
    OrRaise(fresh.AddTargetBlock(true, Line({"first"}, {}, {"make late.c"})));
    OrRaise(fresh.AddTargetBlock(true, Line({"late.obj"}, {})));
    struct Maker : Recorder {
      std::function<void()> make;
      pf::Result<int> RunBlock(const BlockRun& run) override {
        int due = ValueOrRaise(Recorder::RunBlock(run));
        if (run.target == "first") make();
        return due;
      }
    } maker;
    maker.make = [&] {
      Write("late.c", 2);
      c.drop();
    };
    try {
      ValueOrRaise(fresh.Build({}, maker));
    } catch (const FatalExit& e) {
      FAIL() << c.name << ": exit " << e.code;
    }
    ASSERT_EQ(maker.Targets(), "first late.obj ") << c.name;
    EXPECT_EQ(maker.runs[1].first, "late.c") << c.name;
    // The search made the source the block's dependent.
    ASSERT_EQ(fresh.Blocks()[2].dependents.size(), 1u) << c.name;
    EXPECT_EQ(fresh.Blocks()[2].dependents[0].name, "late.c") << c.name;
  }
}

TEST_F(TargetsTest, ExtensionOutsideTheSuffixListIsNotInferred) {
  Write("x.c", 1);
  tables.SetSuffixes(".cpp");
  tables.AddInferenceRule(Rule("c", "obj"));
  OrRaise(tables.AddTargetBlock(true, Line({"x.exe"}, {"x.obj"}, {"link"})));
  EXPECT_EQ(RunBuild(), kExitFatal);
  EXPECT_NE(diagnostics.find("don't know how to make x.obj"), std::string::npos) << diagnostics;
  EXPECT_TRUE(recorder.runs.empty());
}

TEST_F(TargetsTest, ExistingFileWithoutBlockIsUpToDate) {
  Write("x.h", 1);
  Write("x.obj", 2);
  OrRaise(tables.AddTargetBlock(true, Line({"x.obj"}, {"x.h"}, {"cc"})));
  ASSERT_EQ(RunBuild(), 0) << diagnostics;
  EXPECT_EQ(output, "Target x.obj is up to date.\n");
}

TEST_F(TargetsTest, CycleIsFatal) {
  OrRaise(tables.AddTargetBlock(true, Line({"a"}, {"b"}, {"x"})));
  OrRaise(tables.AddTargetBlock(true, Line({"b"}, {"a"}, {"y"})));
  EXPECT_EQ(RunBuild(), kExitFatal);
  EXPECT_NE(diagnostics.find("cycle in dependency tree for target a"), std::string::npos) << diagnostics;
}

TEST_F(TargetsTest, WildcardDependentsExpand) {
  Write("one.c", 1);
  Write("two.c", 1);
  Write("src/s1.c", 1);
  Write("src/s2.c", 1);
  Write("all", 5);
  DependencyLine line = Line({"all"}, {"*.c", "s?.c"}, {"x"});
  line.dependents[1].searchPaths = {"none", "src"};
  OrRaise(tables.AddTargetBlock(true, line));
  tables.SetTargetsNamed(true);
  ASSERT_EQ(RunBuild(), 0) << diagnostics;
  std::vector<std::string> names;
  for (const DependentEntry& d : tables.Blocks()[0].dependents) names.push_back(d.name);
  ASSERT_EQ(names.size(), 4u);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"one.c", "src\\s1.c", "src\\s2.c", "two.c"}));
  EXPECT_NE(names[1].find("src\\"), std::string::npos) << "the second dependent takes the first match";
}

// Patterns standing for many files, overlapping each other and named dependents: each file is a
// dependent once (past a few dependents the names are told apart through an index).
TEST_F(TargetsTest, OverlappingWildcardsOfManyFilesGiveEachFileOnce) {
  std::vector<std::string> dependents = {"f7.c", "*.c", "f1*.c", "f2?.c", "F3.C"};
  for (int i = 0; i < 400; ++i) Write("f" + std::to_string(i) + ".c", 1);
  Write("all", 5);
  OrRaise(tables.AddTargetBlock(true, Line({"all"}, dependents, {"x"})));
  tables.SetTargetsNamed(true);
  ASSERT_EQ(RunBuild(), 0) << diagnostics;
  std::set<std::string> folded;
  for (const DependentEntry& d : tables.Blocks()[0].dependents) {
    std::string n = d.name;
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(folded.insert(n).second) << "twice: " << d.name;
  }
  EXPECT_EQ(folded.size(), 400u);
}

TEST_F(TargetsTest, WildcardDependentsWithForwardSlashesKeepTheirFolder) {
  Write("src/s1.c", 1);
  Write("src/s2.c", 1);
  Write("lib/l1.c", 1);
  Write("all", 5);
  DependencyLine line = Line({"all"}, {"src/*.c", "sub/l?.c"}, {"x"});
  line.dependents[1].searchPaths = {"lib"};
  OrRaise(tables.AddTargetBlock(true, line));
  tables.SetTargetsNamed(true);
  ASSERT_EQ(RunBuild(), 0) << diagnostics;
  std::vector<std::string> names;
  for (const DependentEntry& d : tables.Blocks()[0].dependents) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"src/s1.c", "lib\\l1.c", "src/s2.c"}));
}

TEST_F(TargetsTest, EqualStampsRebuildOnlyUnderB) {
  Write("x.c", 3);
  Write("x.obj", 3);
  for (bool b : {false, true}) {
    TargetTables fresh;
    Recorder runs;
    Stamps().Clear();
    OrRaise(fresh.AddTargetBlock(true, Line({"x.obj"}, {"x.c"}, {"cc"})));
    BuildOptions options;
    options.equalIsOld = b;
    ValueOrRaise(fresh.Build(options, runs));
    EXPECT_EQ(runs.runs.size(), b ? 1u : 0u) << b;
  }
}

// Stamps count whole two-second steps; within one step the file system's own times decide, so a
// source saved just after the build that made its object is built again.
TEST_F(TargetsTest, WithinOneStampStepTheLaterWrittenDependentIsNewer) {
  struct Case {
    const char* what;
    int sourceMs, objectMs;
    bool b;
    size_t runs;
  };
  const Case cases[] = {
      {"source written after the object", 1500, 200, false, 1},
      {"source written before the object", 200, 1500, false, 0},
      {"the same moment", 700, 700, false, 0},
      {"before, under /b", 200, 1500, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("x.c", 3, c.sourceMs);
    Write("x.obj", 3, c.objectMs);
    TargetTables fresh;
    Recorder runs;
    Stamps().Clear();
    Directories().Flush();
    OrRaise(fresh.AddTargetBlock(true, Line({"x.obj"}, {"x.c"}, {"cc"})));
    BuildOptions options;
    options.equalIsOld = c.b;
    ValueOrRaise(fresh.Build(options, runs));
    EXPECT_EQ(runs.runs.size(), c.runs);
  }
}

TEST_F(TargetsTest, TouchSetsTimeAndRunsNothing) {
  Write("x.c", 3);
  Write("x.obj", 1);
  OrRaise(tables.AddTargetBlock(true, Line({"x.obj"}, {"x.c"}, {"cc"})));
  OrRaise(tables.AddTargetBlock(true, Line({"gone"}, {}, {"cc"})));
  tables.AddCommandLineTarget("gone");
  BuildOptions options;
  options.touch = true;
  ASSERT_EQ(RunBuild(options), 0);
  EXPECT_TRUE(recorder.runs.empty());
  EXPECT_EQ(output, "Target x.obj is up to date.\nTarget gone is up to date.\n");
  EXPECT_FALSE(tree.exists("gone"));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(tree.win("x.obj").c_str(), GetFileExInfoStandard, &data));
  WORD date = 0, time = 0;
  FileTimeToDosDateTime(&data.ftLastWriteTime, &date, &time);
  EXPECT_GT(date, Date(2020, 5, 6));
}

TEST_F(TargetsTest, DisplayShowsStamps) {
  Write("x.c", 3);
  OrRaise(tables.AddTargetBlock(true, Line({"x.obj"}, {"x.c", "x.h"}, {"cc"})));
  OrRaise(tables.AddTargetBlock(true, Line({"x.h"}, {})));
  BuildOptions options;
  options.display = true;
  options.noExecute = true;
  EXPECT_EQ(RunBuild(options), 0);
  // "x.h" was made in this run without a file on disk, so it shows the current time.
  const std::string first = "    x.c\t[05-06-20 10:03:00]\n";
  ASSERT_EQ(output.substr(0, first.size()), first);
  std::string second = output.substr(first.size());
  EXPECT_EQ(second.substr(0, 9), "    x.h\t[");
  EXPECT_EQ(second.size(), 9u + 17u + 2u) << second;
}

TEST_F(TargetsTest, RuleOrderAndReplacement) {
  tables.SetSuffixes(".c .cpp .asm");
  InferenceRule withPath = Rule("c", "obj", "p");
  withPath.fromPath = "src";
  tables.AddInferenceRule(Rule("cpp", "obj", "1"));
  tables.AddInferenceRule(Rule("c", "obj", "2", kRuleFromToolsIni));
  tables.AddInferenceRule(Rule("c", "obj", "3"));  // replaces "2", keeps its origin
  tables.AddInferenceRule(Rule("asm", "OBJ", "4"));
  tables.AddInferenceRule(Rule("x", "obj", "5"));
  tables.AddInferenceRule(Rule("", "obj", "6"));
  tables.AddInferenceRule(Rule("c", ".exe", "7"));
  tables.AddInferenceRule(withPath);
  tables.AddInferenceRule(Rule("cpp", "obj", "9", kRuleFromMakefile));
  std::string order;
  for (const InferenceRule& r : tables.SortedRules()) order += r.commands[0].text;
  EXPECT_EQ(order, "76p3945");
  EXPECT_EQ(tables.SortedRules()[3].origin, kRuleFromToolsIni);
  EXPECT_EQ(tables.FirstRuleFor(".OBJ"), 1u);
  EXPECT_EQ(tables.FirstRuleFor("exe"), 0u);
  EXPECT_EQ(tables.FirstRuleFor("lib"), std::nullopt);
  tables.SetSuffixes("");
  EXPECT_TRUE(tables.Suffixes().empty());
  tables.SetLongCommandTools("a\tb  c");
  EXPECT_EQ(tables.LongCommandTools(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TargetsTest, Listings) {
  tables.SetSuffixes(".c .obj");
  InferenceRule rule = Rule("c", "obj", "cc $<");
  rule.fromPath = "src";
  rule.commands.push_back({"link @", InlineFileSpec{std::nullopt, {"l1", "l2"}, 1}});
  tables.AddInferenceRule(rule);
  DependencyLine line = Line({"x.exe"}, {"x.obj", "y.obj"}, {"link"});
  line.dependents[1].searchPaths = {"a", "b"};
  line.commands[0].inlineFile = InlineFileSpec{std::string("f.rsp"), {}, 0};
  OrRaise(tables.AddTargetBlock(true, line));
  tables.PrintRules();
  tables.PrintSuffixes();
  tables.PrintTargets();
  EXPECT_EQ(output,
            "\nTINKER inference rules:\n\n{src}.c.obj:\n\tcc $<\n\tlink @<<\nl1\nl2\n<<NOKEEP\n\n"
            "\nSUFFIXES: .c .obj \n"
            "\nTINKER targets:\n\nx.exe: x.obj {a;b}y.obj\n\tlink<<f.rsp\n<<KEEP\n\n");
}

TEST_F(TargetsTest, RulesWithDirectories) {
  Write("src/x.c", 1);
  Write("out/y.c", 1);
  struct Case {
    const char* fromPath;
    const char* toPath;
    const char* target;
    const char* source;  // empty: no rule applies
  } cases[] = {
      {"src", "obj", "obj\\x.obj", "src\\x.c"},
      {"src", "obj\\", "OBJ\\x.obj", "src\\x.c"},
      {"src", "obj", "other\\x.obj", ""},
      {nullptr, nullptr, "out\\y.obj", "out\\y.c"},
      {nullptr, nullptr, "out\\x.obj", ""},
  };
  for (const Case& c : cases) {
    TargetTables fresh;
    Recorder runs;
    Stamps().Clear();
    fresh.SetSuffixes(".c");
    InferenceRule rule = Rule("c", "obj", "cc");
    if (c.fromPath) rule.fromPath = c.fromPath;
    if (c.toPath) rule.toPath = c.toPath;
    fresh.AddInferenceRule(rule);
    OrRaise(fresh.AddTargetBlock(true, Line({c.target}, {})));
    ValueOrRaise(fresh.Build({}, runs));
    if (*c.source) {
      ASSERT_EQ(runs.runs.size(), 1u) << c.target;
      EXPECT_EQ(runs.runs[0].first, c.source) << c.target;
    } else {
      EXPECT_TRUE(runs.runs.empty()) << c.target;
    }
  }
}

TEST_F(TargetsTest, AllRebuildsAndQuietNamesRunInQ1Mode) {
  Write("a.c", 1);
  Write("a.obj", 2);
  Write("_DONE", 2);
  OrRaise(tables.AddTargetBlock(true, Line({"a.obj"}, {"a.c"}, {"cc"})));
  OrRaise(tables.AddTargetBlock(true, Line({"_DONE"}, {"a.c"}, {"echo"})));
  tables.AddCommandLineTarget("_DONE");
  BuildOptions options;
  options.all = true;
  ASSERT_EQ(RunBuild(options), 0);
  ASSERT_EQ(recorder.runs.size(), 2u);
  EXPECT_FALSE(recorder.runs[0].q1);
  EXPECT_TRUE(recorder.runs[1].q1);
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace targets_test
}  // namespace tinker
