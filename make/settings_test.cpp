// Tests of TOOLS.INI sections, rules and lookup, and of the settings file's [Environment] section,
// on real files in temporary trees.
#include "test_capture.h"
#include "settings.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "file_times.h"
#include "macros.h"
#include "pftest.h"

namespace tinker {
namespace settings_test {  // the file's helpers and tests keep their names to themselves
namespace {

// Runs the TOOLS.INI and settings file readers on files written into a temporary tree, then
// compares the macro table, the rule tables, the process environment and the captured diagnostics
// with what those files should give. The fixture makes the tree the current directory and has
// fatal errors thrown as exceptions that carry the exit code, so a test can outlive one. Section
// lines come from one process-wide reader, so they must be looked at before the next section is
// read. Environment variables outlive the fixture, so the tests that set them also remove them.
struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};
void ThrowOnExit(int code) { throw FatalExit(code); }

// Gives "<unset>" for a variable that does not exist, so a deletion can be checked by comparing
// text. Values must be shorter than the buffer, because the returned length is used as it stands.
std::string Env(const char* name) {
  char buffer[4096];
  DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "<unset>";
  return std::string(buffer, length);
}

class SettingsTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    SetExitRoutine(ThrowOnExit);
    // Has to come before the directory change below, as TearDown goes back to the remembered
    // directory. Windows does not remove a process's current directory, and `tree` is destroyed
    // only after TearDown.
    RememberStartDirectory();
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  }
  void TearDown() override {
    RestoreStartDirectory();
    CapturedOutputTest::TearDown();
  }
  std::string Macro(const char* name) { return ValueOrRaise(Macros().MacroValueCopy(name)).value_or("<none>"); }
  // FirstLine rewinds the shared cursor, so this can be called repeatedly for one section. The
  // brackets make a collected blank line visible as "[]".
  std::string Lines() {
    std::string all;
    for (const std::string* line = FirstLine(); line; line = NextLine()) all += "[" + *line + "]";
    return all;
  }
  pftest::TempDir tree;
  TargetTables tables;
};

TEST_F(SettingsTest, SectionLinesAreTrimmedAndFiltered) {
  tree.write("a.ini",
             "  early = 1 \r\n"
             "[other]\n"
             "skipped\n"
             "[WANTED]\n"
             "  CFLAGS  =  -o  \r\n"
             "; comment\n"
             "   # also a comment\n"
             "\n"
             "[broken header\n"
             "\tcmd  $<\t\n"
             "[Other]\n"
             "not taken\n"
             "[wanted]\n"
             "last");
  ASSERT_TRUE(ValueOrRaise(ReadSection("wanted", tree.win("a.ini"))));
  // The "[broken header" line has no "]", so it is dropped without ending the wanted section, and
  // the command after it is still collected. Blanks inside that command stay because it has no
  // "=". The blank line is kept, since it closes an open rule in TOOLS.INI, and "last" counts
  // without a line feed.
  EXPECT_EQ(Lines(), "[early=1][CFLAGS=-o][][cmd  $<][last]");
  // Reading another section discards the earlier lines; the lines ahead of every header remain.
  EXPECT_TRUE(ValueOrRaise(ReadSection("none", tree.win("a.ini"))));
  EXPECT_EQ(Lines(), "[early=1]");
  tree.write("c.ini", "[a]\nx=1\n");
  // The header is the file's first line, so nothing precedes it to be collected, and a section
  // without lines reports false just as a missing file does.
  EXPECT_FALSE(ValueOrRaise(ReadSection("b", tree.win("c.ini"))));
  EXPECT_FALSE(ValueOrRaise(ReadSection("wanted", tree.win("missing.ini"))));
  // Read empties the collection before it looks for the file, so a failed read leaves no lines
  // from the section before.
  EXPECT_EQ(FirstLine(), nullptr);
}

TEST_F(SettingsTest, LongLinesStayWholeAndCollectionStopsAt255Lines) {
  std::string longValue(5000, 'x');
  std::string text = "[S]\nLONG=" + longValue + "\n";
  // With the LONG line as number 1 the section has 300 lines. Line n is at index n - 1, so the
  // last one kept is L255 at index 254.
  for (int i = 2; i <= 300; ++i) text += "L" + std::to_string(i) + "\n";
  tree.write("b.ini", text);
  ASSERT_TRUE(ValueOrRaise(ReadSection("s", tree.win("b.ini"))));
  const auto& lines = Sections().Lines();
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(lines[0], "LONG=" + longValue);
  EXPECT_EQ(lines[254], "L255");
}

TEST_F(SettingsTest, PlainNameIsFoundAlongPath) {
  tree.write("bin/found.ini", "[x]\nA=1\n");
  // The folder is given through macro PATH alone; the process's own PATH variable is not changed.
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, tree.win("bin"), "PATH"));
  ASSERT_TRUE(ValueOrRaise(ReadSection("x", "found.ini")));
  EXPECT_EQ(Lines(), "[A=1]");
}

TEST_F(SettingsTest, ToolsIniMacrosSuffixesAndRules) {
  tree.write("TOOLS.INI",
             "[NMAKE]\n"
             "CC = qn\n"
             ".SUFFIXES: .c .cpp\t.obj\n"
             ".SUFFIXES:\n"
             ".LONGCOMMANDLINE: link lib\n"
             ".c.obj:\n"
             "  $(CC) -c $<\n"
             "[TINKER]\n"
             "  echo second command\n"
             "\n"
             "CC = qn -x\n"
             "{src}.cpp{obj}.obj:\n"
             ".asm.obj:\n"
             "\n"
             "stray command\n"
             ".rc.res:\n"
             "rc $<\n");
  ASSERT_TRUE(ValueOrRaise(ApplyToolsIni("TOOLS.INI", tables)));
  // The [NMAKE] section is applied before [TINKER], and a later definition of equal precedence
  // replaces the earlier one.
  EXPECT_EQ(Macro("CC"), "qn -x");
  EXPECT_EQ(ValueOrRaise(Macros().FindMacro("CC"))->precedence, kPrecedenceToolsIni);
  // The second .SUFFIXES line has nothing after its colon, so it is skipped and does not clear the
  // list.
  EXPECT_EQ(tables.Suffixes(), (std::vector<std::string>{".c", ".cpp", ".obj"}));
  EXPECT_EQ(tables.LongCommandTools(), (std::vector<std::string>{"link", "lib"}));
  const auto& rules = tables.Rules();
  // Four lines look like rule headers, but ".asm.obj:" arrives while a rule is open and becomes
  // its command. "stray command" arrives with no rule open and is dropped.
  ASSERT_EQ(rules.size(), 3u);
  // A rule stays open across the section boundary.
  EXPECT_EQ(rules[0].fromExtension, "c");
  EXPECT_EQ(rules[0].toExtension, "obj");
  EXPECT_FALSE(rules[0].fromPath);
  ASSERT_EQ(rules[0].commands.size(), 2u);
  EXPECT_EQ(rules[0].commands[0].text, "$(CC) -c $<");
  EXPECT_EQ(rules[0].commands[1].text, "echo second command");
  EXPECT_EQ(rules[0].origin, kRuleFromToolsIni);
  // A rule line right after a rule header is that rule's command.
  EXPECT_EQ(*rules[1].fromPath, "src");
  EXPECT_EQ(*rules[1].toPath, "obj");
  EXPECT_EQ(rules[1].fromExtension, "cpp");
  EXPECT_EQ(rules[1].toExtension, "obj");
  ASSERT_EQ(rules[1].commands.size(), 1u);
  EXPECT_EQ(rules[1].commands[0].text, ".asm.obj:");
  // The rule still open at the end is entered too.
  EXPECT_EQ(rules[2].fromExtension, "rc");
  EXPECT_EQ(rules[2].toExtension, "res");
  ASSERT_EQ(rules[2].commands.size(), 1u);
  EXPECT_FALSE(ValueOrRaise(ApplyToolsIni("NOSUCH.INI", tables)));
}

TEST_F(SettingsTest, ToolsIniDoesNotOverrideHigherPrecedence) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, "env", "CC"));
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceCommandLine, "cmd", "LINK"));
  tree.write("TOOLS.INI", "[tinker]\nCC=ini\nLINK=ini\nMAKE=mine\n");
  ASSERT_TRUE(ValueOrRaise(ApplyToolsIni("TOOLS.INI", tables)));
  EXPECT_EQ(Macro("CC"), "env");
  EXPECT_EQ(Macro("LINK"), "cmd");
  // The predefined MAKE that follows has the lower precedence and leaves the entry alone.
  ValueOrRaise(Macros().DefineMacro(0, kPrecedencePredefined, "tinker", "MAKE"));
  EXPECT_EQ(Macro("MAKE"), "mine");
}

TEST_F(SettingsTest, BadRuleHeaderIsSyntaxError) {
  // The leading "{" makes this a rule header, and the search for its "}" finds none, which is the
  // error expected below.
  tree.write("TOOLS.INI", "[NMAKE]\n{src.c.obj:\n");
  try {
    ValueOrRaise(ApplyToolsIni("TOOLS.INI", tables));
    FAIL() << "no fatal error";
  } catch (const FatalExit& exit) {
    EXPECT_EQ(exit.code, 2);
  }
  EXPECT_EQ(diagnostics, "TINKER fatal error: syntax error: \"{src.c.obj:\": badly formed implicit rule\nStopping.\n");
}

TEST_F(SettingsTest, ToolsIniLookupOrder) {
  tree.write("prog/TOOLS.INI", "[NMAKE]\nA=prog\nB=prog\nC=prog\n");
  tree.write("here/TOOLS.INI", "[NMAKE]\nB=here\n");
  tree.write("init/TOOLS.INI", "[NMAKE]\nC=init\nD=init\n");
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, tree.win("init"), "INIT"));
  ASSERT_TRUE(SetCurrentDirectoryA(tree.win("here").c_str()));
  OrRaise(ApplyToolsIniFiles(tree.win("prog\\tinker.exe"), tables));
  EXPECT_EQ(Macro("A"), "prog");
  EXPECT_EQ(Macro("B"), "here");
  EXPECT_EQ(Macro("C"), "prog");  // INIT is read only without a TOOLS.INI in the current folder
  EXPECT_EQ(Macro("D"), "<none>");

  // This also drops INIT, which is why it is defined again for the second half.
  Macros().Clear();
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, tree.win("init"), "INIT"));
  // The tree's root has no TOOLS.INI of its own, so the lookup goes on to the folder named by
  // INIT.
  ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  OrRaise(ApplyToolsIniFiles("tinker", tables));  // a relative program path has no folder to look in
  EXPECT_EQ(Macro("A"), "<none>");
  EXPECT_EQ(Macro("C"), "init");
  EXPECT_EQ(Macro("D"), "init");
}

// "C:x" has a drive but no separator after the colon, so it is relative to that drive's current
// directory and does not count as absolute.
TEST(SettingsPaths, Absolute) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {{"\\bin\\tinker", true}, {"/usr/bin/tinker", true}, {"C:\\x", true}, {"c:/x", true},
               {"C:x", false},          {"tinker", false},          {"bin\\tinker", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST_F(SettingsTest, SettingsEnvironmentSection) {
  SetEnvironmentVariableA("PATH_T", "C:\\OLD");
  SetEnvironmentVariableA("HOLDS_PAIRS", "a%X%b");
  SetEnvironmentVariableA("GONE_T", "present");
  tree.write("prog/qn.ini",
             std::string("KEY0=before any section\n"
                         "[ environment ]\r\n"
                         "  path_t = %PATH_T%;C:\\BIN  \r\n"
                         "; comment=1\n"
                         "\n"
                         "Where=%@P%\\tools\n"
                         "pairs=%holds_pairs%|%NOSUCH_T%|50% off\n"
                         "gone_t=\n") +
                 std::string("nul\0led=1\n", 10) +
                 "[Other]\n"
                 "OTHER_T=1\n"
                 "[Environment]\n"
                 "LAST_T=1\x1a"
                 "AFTER_T=1\n");
  // The byte count in the file text above keeps the embedded null, which would otherwise end the
  // string. The reader drops that null, so the name becomes NULLED. The literal is split after
  // \x1a because the "A" of AFTER_T would be read as another hex digit.
  OrRaise(ApplySettingsEnvironment(tree.win("prog\\tinker"), "qn.ini"));
  EXPECT_EQ(Env("PATH_T"), "C:\\OLD;C:\\BIN");
  EXPECT_EQ(Env("WHERE"), tree.win("prog") + "\\tools");
  // The value a%X%b loses its own pair and gives "ab", the unknown name gives nothing, and the
  // lone "%" in "50% off" has no partner and stays.
  EXPECT_EQ(Env("PAIRS"), "ab||50% off");
  // An entry with an empty value deletes the variable, so GONE_T needs no clean-up at the end.
  EXPECT_EQ(Env("GONE_T"), "<unset>");
  EXPECT_EQ(Env("NULLED"), "1");
  // Unlike in TOOLS.INI, lines ahead of the first header are ignored here.
  EXPECT_EQ(Env("KEY0"), "<unset>");
  EXPECT_EQ(Env("OTHER_T"), "<unset>");
  EXPECT_EQ(Env("LAST_T"), "1");
  // Byte 26 ends the file's text, yet the unfinished line before it is still applied.
  EXPECT_EQ(Env("AFTER_T"), "<unset>");
  for (const char* name : {"PATH_T", "HOLDS_PAIRS", "WHERE", "PAIRS", "NULLED", "LAST_T"})
    SetEnvironmentVariableA(name, nullptr);
}

TEST_F(SettingsTest, SettingsFileLookup) {
  tree.write("qn.ini", "[Environment]\nHERE_T=current\n");
  tree.write("abs/x.ini", "[Environment]\nABS_T=given\n");
  OrRaise(ApplySettingsEnvironment("tinker", "qn.ini"));  // no folder: the current directory
  EXPECT_EQ(Env("HERE_T"), "current");
  OrRaise(ApplySettingsEnvironment("tinker", tree.win("abs\\x.ini")));  // a name with a drive is used as given
  EXPECT_EQ(Env("ABS_T"), "given");
  // A folder that cannot be listed leaves the answer open, so the file itself is tried, and
  // failing to open it counts as success.
  OrRaise(ApplySettingsEnvironment(tree.win("nosuch\\tinker"), "qn.ini"));  // missing: nothing happens
  SetEnvironmentVariableA("HERE_T", nullptr);
  SetEnvironmentVariableA("ABS_T", nullptr);
}

// The program's folder answers for both files from one listing of its names, in any case; a
// folder that holds neither, or cannot be listed, gives nothing and no error.
TEST_F(SettingsTest, ProgramFolderFilesAreFoundInAnyCase) {
  tree.write("prog/Qn.Ini", "[Environment]\nCASE_T=found\n");
  tree.write("prog/tools.ini", "[NMAKE]\nE=prog\n");
  tree.write("bare/other.ini", "[Environment]\nBARE_T=wrong\n[NMAKE]\nF=wrong\n");
  // Creates a current directory without a TOOLS.INI, so E can only come from the program's folder.
  tree.write("here/placeholder", "");
  ASSERT_TRUE(SetCurrentDirectoryA(tree.win("here").c_str()));
  OrRaise(ApplySettingsEnvironment(tree.win("prog\\tinker.exe"), "qn.ini"));
  EXPECT_EQ(Env("CASE_T"), "found");
  OrRaise(ApplyToolsIniFiles(tree.win("prog\\tinker.exe"), tables));
  EXPECT_EQ(Macro("E"), "prog");
  // "bare" can be listed but holds neither name, while "nosuch" cannot be listed at all, so the
  // two take different paths to the same empty result.
  for (const char* folder : {"bare", "nosuch"}) {
    SCOPED_TRACE(folder);
    std::string program = tree.win(std::string(folder) + "\\tinker.exe");
    OrRaise(ApplySettingsEnvironment(program, "qn.ini"));
    EXPECT_EQ(Env("BARE_T"), "<unset>");
    OrRaise(ApplyToolsIniFiles(program, tables));
    EXPECT_EQ(Macro("F"), "<none>");
  }
  SetEnvironmentVariableA("CASE_T", nullptr);
}

}  // namespace
}  // namespace settings_test
}  // namespace tinker
