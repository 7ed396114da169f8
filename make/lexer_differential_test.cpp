// The lexer's shortcuts (the Take* runs the parser uses for the usual lines) against the plain
// token path: random makefiles, read once each way, must give the same tables and the same
// messages. The makefiles come from a fixed seed, so a failure names a makefile that can be
// printed again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "lexer.h"
#include "macros.h"
#include "parser.h"
#include "pftest.h"
#include "run.h"
#include "run_options.h"
#include "test_run_end.h"

namespace tinker {
namespace {

void DifferentialCapture(void* context, const char* text, size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}

// What a makefile leaves: messages, then every table as /P prints it.
std::string ReadAndPrint(const std::string& text, bool fastPaths) {
  Run run;
  RunScope scope(run);
  std::string diagnostics, output;
  SetDiagnosticWriter(DifferentialCapture, &diagnostics);
  SetOutputWriter(DifferentialCapture, &output);
  try {
    Lexer lexer;
    lexer.SetFastPaths(fastPaths);
    lexer.StartText(text, "RANDOM.MAK");
    OrRaise(ParseMakefile(lexer));
    ClearMakefileLocation();
    OrRaise(Macros().ResolveAllDeferred());
    Macros().PrintMacros();
    Targets().PrintRules();
    Targets().PrintSuffixes();
    Targets().PrintTargets();
  } catch (const RunEnd& end) {
    diagnostics += end.error.message;
  }
  return diagnostics + "\n----\n" + output;
}

class MakefileGenerator {
 public:
  explicit MakefileGenerator(uint32_t seed) : random_(seed) {}

  std::string Makefile() {
    std::string text;
    int lines = Pick(4, 24);
    int open = 0;
    for (int i = 0; i < lines; ++i) {
      switch (Pick(0, 11)) {
        case 0: text += Name() + Blanks() + "=" + Blanks() + Words(kInValue) + "\n"; break;
        case 1: text += Name() + " = " + Words(kInValue) + " \\\n" + Blanks() + Words(kInValue) + "\n"; break;
        case 2:
        case 3:
        case 4: text += Target(); break;
        case 5: text += "." + Ext() + "." + Ext() + ":\n\t" + Command() + "\n"; break;
        case 6: text += "# " + Words() + "\n"; break;
        case 7: text += Blanks() + "\n"; break;
        case 8:
          text += Pick(0, 1) ? "!IFDEF " + Name() + "\n" : "!IF \"$(" + Name() + ")\" == \"" + Word(kInValue) + "\"\n";
          ++open;
          break;
        case 9:
          if (open) {
            text += Pick(0, 2) ? "!ENDIF\n" : "!ELSE\n" + Name() + " = " + Words(kInValue) + "\n!ENDIF\n";
            --open;
          }
          break;
        case 10: text += ".SUFFIXES: ." + Ext() + " ." + Ext() + "\n"; break;
        default: text += "t" + Name() + ": " + Word(kInDependents) + " ; " + Command() + "\n"; break;
      }
    }
    while (open-- > 0) text += "!ENDIF\n";
    // Now and then a stray character where a line of its own would be unusual.
    if (Pick(0, 9) == 0) text.insert(static_cast<size_t>(Pick(0, static_cast<int>(text.size()))), 1, "\t:$=\\\"{"[Pick(0, 6)]);
    return text;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Blanks() {
    static const char* const kBlanks[] = {"", " ", "  ", "\t", " \t "};
    return kBlanks[Pick(0, 4)];
  }
  std::string Name() {
    static const char* const kNames[] = {"A", "B", "CC", "CFLAGS", "OBJS", "x_1", "LONGER_NAME"};
    return kNames[Pick(0, 6)];
  }
  std::string Ext() {
    static const char* const kExts[] = {"c", "obj", "cpp", "res", "rc"};
    return kExts[Pick(0, 4)];
  }
  // Words of a dependents list, of a macro's value and of a command: the special macros are
  // allowed in commands only, "$$" not in dependents.
  enum Place { kInDependents, kInValue, kInCommand };
  std::string Word(Place place = kInCommand) {
    static const int kChoices[][8] = {{0, 3, 4, 5, 8, 8, 8, 8}, {0, 2, 3, 5, 6, 8, 8, 8}, {0, 1, 2, 3, 4, 5, 6, 7}};
    int choice = Pick(0, 9);
    if (choice < 8) choice = kChoices[place][choice];
    switch (choice) {
      case 0: return "$(" + Name() + ")";
      case 1: return "$" + std::string(1, "@*<?"[Pick(0, 3)]);
      case 2: return "$$";
      case 3: return "$(" + Name() + ":" + Ext() + "=" + Ext() + ")";
      case 4: return "{src;inc}file" + std::to_string(Pick(0, 9)) + "." + Ext();
      case 5: return "\"quoted name." + Ext() + "\"";
      case 6: return "/D" + Name();
      case 7: return "$**";
      default: return "f" + std::to_string(Pick(0, 30)) + "." + Ext();
    }
  }
  std::string Words(Place place = kInCommand) {
    std::string out;
    int n = Pick(0, 5);
    for (int i = 0; i < n; ++i) out += (i ? std::string(Pick(0, 3) ? " " : "  ") : "") + Word(place);
    return out;
  }
  std::string Command() {
    static const char* const kPrefixes[] = {"", "@", "-", "-2 ", "@-"};
    static const char* const kPrograms[] = {"cl /c", "echo", "link", "del", "copy"};
    std::string line = std::string(kPrefixes[Pick(0, 4)]) + kPrograms[Pick(0, 4)] + " " + Words(kInCommand);
    if (Pick(0, 7) == 0) line += " @<<\n" + Words() + "\n<<" + (Pick(0, 1) ? "KEEP" : "");
    return line;
  }
  std::string Target() {
    std::string text = "t" + std::to_string(Pick(0, 9)) + "." + Ext();
    if (Pick(0, 3) == 0) text += " t" + std::to_string(Pick(0, 9)) + ".obj";
    text += Pick(0, 4) ? ":" : "::";
    text += Blanks() + Words(kInDependents) + Blanks() + "\n";
    int commands = Pick(0, 3);
    for (int i = 0; i < commands; ++i) text += (Pick(0, 3) ? "\t" : "  ") + Command() + "\n";
    return text;
  }

  std::mt19937 random_;
};

TEST(LexerDifferentialTest, ShortcutsReadAsThePlainTokens) {
  MakefileGenerator generator(20261217);
  int differing = 0;
  for (int i = 0; i < 2000 && differing < 3; ++i) {
    std::string text = generator.Makefile();
    std::string fast = ReadAndPrint(text, true);
    std::string plain = ReadAndPrint(text, false);
    if (fast != plain) {
      ++differing;
      ADD_FAILURE() << "makefile " << i << ":\n" << text << "\nwith shortcuts:\n" << fast << "\nplain:\n" << plain;
    }
  }
}

// Lines at the edges of the shortcuts for a whole dependency line: each must read as the plain
// tokens read it, the messages and the lines they name included.
TEST(LexerDifferentialTest, DependencyLinesAtTheEdgesOfTheShortcuts) {
  static const char* const kMakefiles[] = {
      "a: b c\n\tcmd $@\nd: e\n",
      "a:\nb:\t\n\n",
      "a:b\nc::d\ne : f\n",
      "a: b ; echo x\nc: d  ;echo y\n",
      "a.b.c: d.e \\\n f\n\tcmd\n",
      "a: b\\c d\\ \\e\n",
      "a: b  \t\nc: \"d e\" f\n",
      "x: y\n",
      "c: d\nc:\\e f\n",
      "include: x\nincludes: y\n",
      "a: b\n!IF 1\n\techo in\n!ENDIF\nc: d\n",
      "a: b\n\t!ERROR stop here\n",
      "a: b\na:: c\n",
      "a: b\n\tcmd\nc: d\n=\n",
      "a: b\nc: d\n\n  \n\tcmd\n",
      "a%sb: c\n",
      "a: b#c\nd: e # note\n",
      "a: b\n.c.obj:\n\tcl $<\nd: e\n",
      ".c.obj:\nd: e\n",
      "a:\n\tc1\na:\n\tc2\n!IF 1\n!ENDIF\nd: e\n",
      "a:\n\tc1\na: b\n!IF 1\n\tc2\n!ENDIF\nd: e\n",
      "a: b\n\tcmd\n.c.obj:\n\tcl $<\n\n\tcl2\nd: e\n\tcmd\n",
      "a: {src}b c\n",
      "a: b\n\tcmd\n\n\tcmd2\nx: y",
      "a: $(B) c\nB = d\n",
      "\"q\": b\nr\"s\": t\n",
      "a: b\n\techo \\\n\tmore\n",
      "a: b\n\tcmd\n!ENDIF\n",
  };
  for (const char* text : kMakefiles) {
    EXPECT_EQ(ReadAndPrint(text, true), ReadAndPrint(text, false)) << "makefile:\n" << text;
  }
}

// An included file of usual dependency lines between others: the includer goes on where it was
// left, and messages after it name the right file and line.
TEST(LexerDifferentialTest, DependencyLinesAroundAnIncludedFile) {
  pftest::TempDir dir;
  dir.write("sub.mak", "s1: s2 s3\n\tcmd $@\ns2: s3\n");
  dir.write("end.mak", "e1: e2\n\tcmd\ne3:: e4\ne3: e5\n");
  const std::string kMakefiles[] = {
      "a: b\n\tcmd\n!INCLUDE " + dir.win("sub.mak") + "\nc: d\n\tcmd\n=\n",
      "a: b\n!INCLUDE " + dir.win("sub.mak") + "\n!INCLUDE " + dir.win("sub.mak") + "\nc: d\n",
      "a: b\n\tcmd\n!INCLUDE " + dir.win("end.mak") + "\n",
      "!INCLUDE " + dir.win("sub.mak") + "\na: b\n\t!ERROR after the include\n",
  };
  for (const std::string& text : kMakefiles) {
    EXPECT_EQ(ReadAndPrint(text, true), ReadAndPrint(text, false)) << "makefile:\n" << text;
  }
}

}  // namespace
}  // namespace tinker
