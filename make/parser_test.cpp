// Tests of the makefile reader: what each construct registers, conditional skipping, and the golden
// table of syntax errors.
#include "parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "conditionals.h"
#include "expressions.h"
#include "macros.h"
#include "pftest.h"
#include "run_options.h"
#include "test_capture.h"

namespace tinker {
namespace parser_test {  // the file's helpers and tests keep their names to themselves
namespace {

struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};

class ParserTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    SetExitRoutine([](int code) { throw FatalExit(code); });
    Reset();
  }
  void TearDown() override {
    CapturedOutputTest::TearDown();
    SetExitRoutine(nullptr);
    Reset();
  }
  static void Reset() {
    Conditionals().Reset();
    Macros().Clear();
    Options() = RunOptions();
    Targets() = TargetTables();
  }
  // Parses a makefile text; answers the exit code of a fatal error, or 0.
  int Parse(const std::string& text) {
    Lexer lexer;
    lexer.StartText(text, "MAKEFILE");
    try {
      OrRaise(ParseMakefile(lexer));
    } catch (const FatalExit& exit) {
      return exit.code;
    }
    return 0;
  }
  static std::string Value(const char* name) { return ValueOrRaise(Macros().MacroValueCopy(name)).value_or("<undefined>"); }
  // "t1 t2: d1 d2 | cmd1 | cmd2" for every block.
  static std::string Blocks() {
    std::string out;
    for (const TargetBlock& block : Targets().Blocks()) {
      if (!out.empty()) out += "\n";
      for (size_t i = 0; i < block.targets.size(); ++i) out += (i ? " " : "") + block.targets[i];
      out += ":";
      for (const DependentEntry& dependent : block.dependents) {
        out += " ";
        for (const std::string& path : dependent.searchPaths) out += "{" + path + "}";
        out += dependent.name;
      }
      for (const CommandEntry& command : block.commands) {
        out += " | " + command.text;
        if (command.inlineFile) {
          out += " <<" + command.inlineFile->name.value_or("") + (command.inlineFile->deleteAtExit ? "" : " KEEP");
          for (const std::string& line : command.inlineFile->lines) out += "[" + line + "]";
        }
      }
    }
    return out;
  }
};

TEST_F(ParserTest, MacroDefinitions) {
  ASSERT_EQ(Parse("# only a comment\n\n"), 0) << diagnostics;
  EXPECT_TRUE(Macros().Entries().empty());
  ASSERT_EQ(Parse("A =   one  two  \nEMPTY=\nB = $(A) $$x \\\n    more\nC$(A)x = 1\n"
                  "D = $(A:one=1) $(@F) $**\nE = a^#b\\#c.d!\n"),
            0)
      << diagnostics;
  EXPECT_EQ(Value("A"), "one  two");
  EXPECT_EQ(Value("EMPTY"), "");
  // References are stored as written and expanded when used.
  EXPECT_EQ(ValueOrRaise(Macros().FindMacro("B"))->value, "$(A) $$x  more");
  EXPECT_EQ(Value("Cone  twox"), "1");
  EXPECT_EQ(ValueOrRaise(Macros().FindMacro("D"))->value, "$(A:one=1) $(@F) $**");
  EXPECT_EQ(Value("E"), "a#b\\#c.d!");
}

TEST_F(ParserTest, CommandLineDefinitionWins) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceCommandLine, "1", "X"));
  ASSERT_EQ(Parse("X = 2\n"), 0);
  EXPECT_EQ(Value("X"), "1");
}

TEST_F(ParserTest, TargetBlocksDependentsAndCommands) {
  ASSERT_EQ(Parse("O = obj\n"
                  "all: prog.exe\n"
                  "a b: c $(O)\\x.$(O) {src;lib}y.c \"q r.c\"\n"
                  "\tcl /c $< $(O)\n"
                  "\n"
                  "\t@echo $$done\n"
                  "x.$O :: z ; echo one\n"
                  "S = 2\n"
                  "t$(S): $$@.c $(@B).h\n"),
            0)
      << diagnostics;
  EXPECT_EQ(Blocks(),
            "all: prog.exe\n"
            "a: c obj\\x.obj {src}{lib}y.c q r.c | cl /c $< $(O) | @echo $$done\n"
            "b: c obj\\x.obj {src}{lib}y.c q r.c | cl /c $< $(O) | @echo $$done\n"
            "x.obj: z | echo one\n"
            "t2: t2.c t2.h");
}

TEST_F(ParserTest, DependentsOfEveryFormBetweenBlanksAndLineEnds) {
  ASSERT_EQ(Parse("X = xv\n"
                  "t: a b$(X) c;d \t e\\\n  f$(X)g \"h i\" {p}j k\n\techo $@\n"
                  "u: m  ; echo u\n"
                  "w: n\n!IF 0\nw: hidden\n!ENDIF\n"
                  "w: o \\\n!IF 0\n  p \\\n!ENDIF\n  q\n"),
            0)
      << diagnostics;
  EXPECT_EQ(Blocks(), "t: a bxv c;d efxvg h i {p}j k | echo $@\nu: m | echo u\nw: n o | q");
}

TEST_F(ParserTest, CommandLinesOfEveryForm) {
  // Plain command lines are taken whole; the others, read token by token, must come out the same
  // around them.
  ASSERT_EQ(Parse("t: d\n\tcc -o $@ $** $$x $< $? $*.c\n  two\tblanks  \n\t\n\t! not a directive\n"
                  "\tx ^#y\n\tz\\\n w\n\tlast # comment\n\t$(X)y $(@F)\n\tp<q\n\ta<<\nin $@\n<<\n"
                  "\tafter\n \t!error x\n"),
            2)
      << diagnostics;
  EXPECT_EQ(Blocks(),
            "t: d | cc -o $@ $** $$x $< $? $*.c | two\tblanks   | ! not a directive | x #y | z w | last  | $(X)y $(@F)"
            " | p<q | a <<[in $@] | after");
  EXPECT_NE(diagnostics.find("MAKEFILE(16): x"), std::string::npos) << diagnostics;
  // The line end of the last line may be missing; a line of blanks does not end the commands.
  Reset();
  ASSERT_EQ(Parse("u: e\n\tone $@\n\t\n\ttwo\nv: f\n\tthree"), 0) << diagnostics;
  EXPECT_EQ(Blocks(), "u: e | one $@ | two\nv: f | three");
}

TEST_F(ParserTest, PlainDependentsAtLineAndTextEnds) {
  // Dependents read in place end at blanks and line ends; a backslash before a line end joins the
  // next line's characters, one elsewhere is part of the name, and the last dependent of a text
  // without a final line end is read like the others.
  std::string limit(1999, 'm'), other(1999, 'n');
  ASSERT_EQ(Parse("t: a\\b c\\\n  d " + limit + " " + other + "\n\tx\nu: e f"), 0) << diagnostics;
  EXPECT_EQ(Blocks(), "t: a\\b cd " + limit + " " + other + " | x\nu: e f");
}

TEST_F(ParserTest, TargetNamesWithDotsBeforeTheirColon) {
  ASSERT_EQ(Parse("a.b.c: d\nx.:\ty\nk.l.m :n\nq.r::s\nv.w:\n"), 0) << diagnostics;
  EXPECT_EQ(Blocks(), "a.b.c: d\nx.: y\nk.l.m: n\nq.r: s\nv.w:");
  // A letter, a colon and a name character after a dot are a drive, not the end of the name.
  Reset();
  EXPECT_EQ(Parse("a.b.c: d\nt.x:foo\n"), 2);
  EXPECT_NE(diagnostics.find("MAKEFILE(2): syntax error"), std::string::npos) << diagnostics;
}

TEST_F(ParserTest, InferenceRules) {
  ASSERT_EQ(Parse(".c.obj:\n\tcl /c $<\n\n\tlink\n{src\\}.cpp{out}.obj:\n\tcc $<\n{.}.c.exe:\n\tx\n{}.c.com:\n\ty\n"),
            0)
      << diagnostics;
  const auto& rules = Targets().Rules();
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].fromExtension, "c");
  EXPECT_EQ(rules[0].toExtension, "obj");
  ASSERT_EQ(rules[0].commands.size(), 2u);
  EXPECT_EQ(rules[0].commands[0].text, "cl /c $<");
  EXPECT_EQ(rules[1].fromPath.value_or("-"), "src");
  EXPECT_EQ(rules[1].toPath.value_or("-"), "out");
  EXPECT_EQ(rules[1].fromExtension, "cpp");
  EXPECT_FALSE(rules[2].fromPath);
  EXPECT_FALSE(rules[3].fromPath);
}

TEST_F(ParserTest, InlineFiles) {
  ASSERT_EQ(Parse("a:\n\tlink @<<\nline one $(X)\n\nlast\n<<\n\tcl @<<resp.txt\nx\n<< keep\n\tz <<\ny\n<<NOKEEP\n"), 0)
      << diagnostics;
  EXPECT_EQ(Blocks(), "a: | link @ <<[line one $(X)][][last] | cl @ <<resp.txt KEEP[x] | z  <<[y]");
}

TEST_F(ParserTest, ConditionalsDecideWhatIsRead) {
  ASSERT_EQ(Parse("X = 1\n"
                  "!IF \"$(X)\" == \"1\"\nA = yes\n!ELSE\nA = no\n!ENDIF\n"
                  "!IFDEF NOTDEFINED\nB = 1\nthis is skipped : text\n!ELSEIFNDEF X\nB = 2\n!ELSE\nB = 3\n!ENDIF\n"
                  "!IF 0\n!IF 1\nC = 1\n!ELSE\nC = 2\n!ENDIF\n!UNDEF X\n!MESSAGE hidden\n!ENDIF\n"
                  "!MESSAGE shown $(A)\n"
                  "t: d\n!IF 1\n\tone\n!ELSE\n\ttwo\n!ENDIF\n\tthree\n"
                  ".SUFFIXES:\n.SUFFIXES: .exe .obj\n.IGNORE:\n"),
            0)
      << diagnostics;
  EXPECT_EQ(Value("A"), "yes");
  EXPECT_EQ(Value("B"), "3");
  EXPECT_EQ(Value("C"), "<undefined>");
  EXPECT_EQ(Value("X"), "1");
  EXPECT_EQ(output, "shown yes\n");
  EXPECT_EQ(Blocks(), "t: d | one | three");
  EXPECT_EQ(Targets().Suffixes(), (std::vector<std::string>{".exe", ".obj"}));
  EXPECT_EQ(Options().MakeFlags(), "I");
}

TEST_F(ParserTest, DirectiveErrorsNameTheLineTheyAreOn) {
  EXPECT_EQ(Parse("A=1\n\n!ERROR stop $(A)\nB=2\n"), 2);
  EXPECT_EQ(diagnostics, "TINKER fatal error: MAKEFILE(3): stop 1\nStopping.\n");
}

TEST_F(ParserTest, ErrorInIncludedFileNamesThatFile) {
  pftest::TempDir dir;
  dir.write("sub.mak", "A=1\n\n!IF \"a\" < \"b\"\n!ENDIF\n");
  EXPECT_EQ(Parse("X=1\n!INCLUDE " + dir.win("sub.mak") + "\n"), 2);
  EXPECT_EQ(diagnostics, "TINKER fatal error: " + dir.win("sub.mak") +
                             "(3): illegal operator and/or operand in expression\nStopping.\n");
}

TEST_F(ParserTest, ErrorAfterAnIncludedFileNamesTheIncludingFileAndLine) {
  pftest::TempDir dir;
  dir.write("sub.mak", "A=1\n\nB=2\n");
  EXPECT_EQ(Parse("X=1\n!INCLUDE " + dir.win("sub.mak") + "\n\n!ERROR back $(A) $(B)\n"), 2);
  EXPECT_EQ(diagnostics, "TINKER fatal error: MAKEFILE(4): back 1 2\nStopping.\n");
}

TEST_F(ParserTest, LongCommandsStayWholeWhileLongNamesAreCut) {
  // A command is read character by character, so no length limit of tokens applies to it; a
  // dependent is one token, cut at 1999 characters.
  std::string command = std::string(2500, 'c') + " x" + std::string(2100, 'y') + " $@ z";
  ASSERT_EQ(Parse("t: " + std::string(2500, 'd') + " e\n\t" + command + "\n"), 0) << diagnostics;
  EXPECT_EQ(Blocks(), "t: " + std::string(1999, 'd') + " e | " + command);
}

TEST_F(ParserTest, GoldenSyntaxErrors) {
  struct Case {
    const char* text;
    const char* message;  // after "TINKER fatal error: "
  } cases[] = {
#include "testdata/syntax_errors.inc"
  };
  for (const Case& c : cases) {
    diagnostics.clear();
    Reset();
    EXPECT_EQ(Parse(c.text), 2) << c.text;
    EXPECT_EQ(diagnostics, std::string("TINKER fatal error: ") + c.message + "\nStopping.\n") << c.text;
  }
}

TEST_F(ParserTest, DeepNestingOverflowsTheValueStack) {
  EXPECT_EQ(Parse("!IF " + std::string(300, '(') + "1" + std::string(300, ')') + "\n!ENDIF\n"), -1);
  EXPECT_EQ(diagnostics.rfind("fatal: attrib/AST stack overflow ", 0), 0u) << diagnostics;
}

}  // namespace
}  // namespace parser_test
}  // namespace tinker

namespace tinker {
namespace parser_test {  // the file's helpers and tests keep their names to themselves
namespace {

std::vector<std::string>* g_programsRun = nullptr;
int RecordProgram(const std::string& program, const std::optional<std::string>&) {
  if (g_programsRun) g_programsRun->push_back(program);
  return 0;
}

// The reader hands its first error back as a value: the run's message and exit code, nothing
// written, no exception, and nothing after the error read or acted on (no later definition, no
// message shown, no program in brackets run).
using ReaderErrorTest = CapturedOutputTest;

TEST_F(ReaderErrorTest, ComeBackAsValuesAndEndTheReading) {
  struct Case {
    const char* text;
    int code;
    const char* message;  // after "TINKER fatal error: ", before "\nStopping.\n"; null: none
  } cases[] = {
      // Lexical errors, in a macro value and in a bracketed program.
      {"X = $(\n!MESSAGE after\nAFTER = 1\n", 2, "MAKEFILE(2): invalid token ('\n')"},
      {"!IF [prog $(\n!ENDIF\nAFTER = 1\n", 2, "MAKEFILE(2): invalid token ('\n')"},
      {"A = 1\n\x01\n!MESSAGE after\n", 2, "MAKEFILE(2): invalid token ('\n\x01')"},
      // An include that cannot be opened.
      {"!include nothere.mak\nAFTER = 1\n", 2, "MAKEFILE(1): can't open include file nothere.mak"},
      // A syntax error, and an operand error of an expression.
      {"!IF 1 +\n!MESSAGE after\n!ENDIF\nAFTER = 1\n", 2,
       "MAKEFILE(1): syntax error: \"\\n\": the end of the line found where an operand after an operator was "
       "expected; \"\\n\" missing { Mmac2 Mmac1 Sub Not Comp Lpar Onum Inum Hnum StrBeg Lbkt Defined Exist } in "
       "unary expression"},
      {"!IF \"a\" + 1\n!MESSAGE after\n!ENDIF\nAFTER = 1\n", 2,
       "MAKEFILE(1): illegal operator and/or operand in expression"},
      // An error of a directive's action, and a conditional left open.
      {"!ERROR stop\nAFTER = 1\n", 2, "MAKEFILE(1): stop"},
      {"!IF 1\nA = 1\n", 2,
       "MAKEFILE(1): syntax error: \"!IF\": no !ENDIF closes this conditional before the end of the makefile"},
      // The value stack's overflow has its own text, written when it happens.
      {"!IF (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "1\n!ENDIF\nAFTER = 1\n", -1, nullptr},
  };
  std::vector<std::string> programs;
  g_programsRun = &programs;
  for (const Case& c : cases) {
    tinker::Run run;
    RunScope scope(run);
    SetDiagnosticWriter(Capture, &diagnostics);
    SetOutputWriter(Capture, &output);
    SetProgramRunner(RecordProgram);
    diagnostics.clear();
    output.clear();
    Lexer lexer;
    lexer.StartText(c.text, "MAKEFILE");
    pf::Status status = pf::Ok();
    EXPECT_NO_THROW(status = ParseMakefile(lexer)) << c.text;
    ASSERT_FALSE(status.ok()) << c.text;
    EXPECT_EQ(status.error().code, c.code) << c.text;
    if (c.message) {
      EXPECT_EQ(status.error().message, std::string("TINKER fatal error: ") + c.message + "\nStopping.\n") << c.text;
      EXPECT_EQ(diagnostics, "") << c.text;
    } else {
      EXPECT_EQ(diagnostics.rfind("fatal: attrib/AST stack overflow ", 0), 0u) << diagnostics;
    }
    EXPECT_EQ(output, "") << c.text;
    EXPECT_FALSE(ValueOrRaise(Macros().MacroValueCopy("AFTER")).has_value()) << c.text;
    ClearMakefileLocation();
  }
  g_programsRun = nullptr;
  EXPECT_TRUE(programs.empty());
}

}  // namespace
}  // namespace parser_test
}  // namespace tinker
