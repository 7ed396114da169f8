// Tests of command execution: real commands on real temporary trees, with the exact messages and
// exit codes of the make utility.
#include "test_capture.h"
#include "exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "file_times.h"
#include "macros.h"
#include "pftest.h"

namespace tinker {
namespace exec_test {  // the file's helpers and tests keep their names to themselves
namespace {

// Thrown in place of ending the process, so a fatal error unwinds to the catch in RunEntries,
// which answers the code it carries.
struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};
void ThrowOnExit(int code) { throw FatalExit(code); }

// Reads the process environment, which started programs inherit. A missing variable gives the
// marker "<unset>", because a length of 0 alone does not tell it from an empty value.
std::string Env(const char* name) {
  char buffer[4096];
  DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "<unset>";
  return std::string(buffer, length);
}

// Builds the whole diagnostics text of a fatal error, including the closing "Stopping." line, so
// that tests compare it exactly and any extra output fails them.
std::string Fatal(const std::string& text) { return "TINKER fatal error: " + text + "\nStopping.\n"; }

// Fixture that runs command blocks inside a temporary tree of its own. Execution() is
// process-wide, so an option a test sets stays in force for its later Run calls until the test
// switches it back.
class ExecTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    SetExitRoutine(ThrowOnExit);
    // The move into the tree has to come before RememberStartDirectory: the remembered directory
    // is where each block begins, and relative names such as log.txt must land in the tree.
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
    RememberStartDirectory();
    // Logs its arguments and answers REC_EXIT (0 when unset).
    Script("rec", "echo \"$*\" >> log.txt; exit ${REC_EXIT:-0}");
  }
  // Runs one block; answers the exit code of a fatal error, or -1 when none ended it.
  int Run(std::vector<std::string> commands, std::vector<MacroDependent> dependents = {},
          std::string target = "t.obj", bool q1 = false) {
    // Wraps each text as an entry without an inline file; tests that need inline files build their
    // entries themselves and call RunEntries.
    std::vector<CommandEntry> entries;
    for (std::string& c : commands) entries.push_back({std::move(c), std::nullopt});
    return RunEntries(entries, std::move(dependents), std::move(target), q1);
  }
  // Runs the entries as one block through the process-wide Execution(). The answer is -1 when the
  // block came to its end, otherwise the code carried by the FatalExit that ended it.
  int RunEntries(const std::vector<CommandEntry>& entries, std::vector<MacroDependent> dependents = {},
                 std::string target = "t.obj", bool q1 = false) {
    BlockRun run;
    run.target = std::move(target);
    run.dependents = std::move(dependents);
    // The first dependent is taken from the list: {"a.c", "b.h"} gives "a.c", which is what $<
    // expands to. With no dependents it is empty.
    run.firstDependent = run.dependents.empty() ? "" : run.dependents[0].name;
    run.commands = &entries;
    run.q1Mode = q1;
    try {
      // Assigned only when RunBlock returns; after a fatal error `due` still holds the count of an
      // earlier run.
      due = ValueOrRaise(Execution().RunBlock(run));
    } catch (const FatalExit& exit) {
      // Puts the directory back after a fatal error too, so that a block that had changed it
      // cannot move the next Run out of the tree.
      RestoreStartDirectory();
      return exit.code;
    }
    return -1;
  }
  // Writes a shell script into the tree and marks it executable. Without the mode change a start
  // would fail with "access denied", as the "noexec" case of PrefixesAndExitCodes shows.
  void Script(const std::string& rel, const std::string& body) {
    tree.write(rel, "#!/bin/sh\n" + body + "\n");
    chmod(tree.host(rel).c_str(), 0755);
  }
  pftest::TempDir tree;
  // Commands due but not run in the last block that returned, whereas Execution().DueCount() adds
  // up over blocks.
  int due = 0;
};

// Command in, standard output, diagnostics and exit code out.
TEST_F(ExecTest, PrefixesAndExitCodes) {
  // Two files that are found but cannot be started, for different reasons: plain.txt has no
  // program format, and noexec is a proper script without execute permission. Each has its own
  // message.
  tree.write("plain.txt", "not a program");
  tree.write("noexec", "#!/bin/sh\nexit 0\n");
  chmod(tree.host("noexec").c_str(), 0644);
  std::string here = tree.win();
  // An exit of -1 means the block went on, 2 that a fatal error ended it. "-3" tolerates codes up
  // to 3, so 3 passes and 4 does not. An exit of 300 arrives as 44, since only the low eight bits
  // survive (300 - 256). "$$$$" expands to "$$", the shell's own process number, so that shell
  // kills itself. "-" also covers a program that could not be started.
  struct Case {
    std::string command, output, diagnostics;
    int exit;
  } cases[] = {
      {"/bin/true", "\t/bin/true\n", "", -1},
      {"/bin/false", "\t/bin/false\n", Fatal("command \"/bin/false\" returned with error code 1"), 2},
      {"-/bin/false", "\t/bin/false\n", "", -1},
      {"- /bin/false", "\t/bin/false\n", "", -1},
      {"@/bin/false", "", Fatal("command \"/bin/false\" returned with error code 1"), 2},
      {"@-/bin/false", "", "", -1},
      {"-@/bin/false", "", "", -1},
      {"-3 /bin/sh -c \"exit 3\"", "\t/bin/sh -c \"exit 3\"\n", "", -1},
      {"-3 /bin/sh -c \"exit 4\"", "\t/bin/sh -c \"exit 4\"\n",
       Fatal("command \"/bin/sh\" returned with error code 4"), 2},
      {"/bin/sh -c \"exit 300\"", "\t/bin/sh -c \"exit 300\"\n",
       Fatal("command \"/bin/sh\" returned with error code 44"), 2},
      {"-/bin/sh -c \"kill -9 $$$$\"", "\t/bin/sh -c \"kill -9 $$\"\n", "", -1},
      {"/bin/nosuch x", "\t/bin/nosuch x\n", Fatal("could not find file \"/bin/nosuch x\""), 2},
      {"nosuchprogram_t", "\tnosuchprogram_t\n", Fatal("could not find file \"nosuchprogram_t\""), 2},
      {here + "\\plain.txt", "\t" + here + "\\plain.txt\n", Fatal("can't execute command"), 2},
      {"noexec", "\tnoexec\n", Fatal("access denied"), 2},
      {"-noexec", "\tnoexec\n", "", -1},
  };
  for (const Case& c : cases) {
    // The captured texts grow with every run, so they are emptied before each exact comparison.
    output.clear();
    diagnostics.clear();
    EXPECT_EQ(Run({c.command}), c.exit) << c.command;
    EXPECT_EQ(output, c.output) << c.command;
    EXPECT_EQ(diagnostics, c.diagnostics) << c.command;
  }
}

TEST_F(ExecTest, FirstFailureStopsTheBlock) {
  EXPECT_EQ(Run({"/bin/false", "rec ran"}), 2);
  // The log is written only by rec, so its absence proves that the second command was never
  // started.
  EXPECT_FALSE(tree.exists("log.txt"));
  Execution().Options().ignoreExitCodes = true;  // /i
  EXPECT_EQ(Run({"/bin/false", "rec ran"}), -1);
  EXPECT_EQ(tree.read("log.txt"), "ran\n");
}

TEST_F(ExecTest, SilentAndNoExecute) {
  Execution().Options().silent = true;
  EXPECT_EQ(Run({"rec 1"}), -1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(tree.read("log.txt"), "1\n");

  // /n shows every command, "@" ones too, and runs none of them.
  Execution().Options().noExecute = true;
  EXPECT_EQ(Run({"@rec 2", "/bin/false"}), -1);
  // The silent option is still on here, and the first command has "@" as well; /n overrides both
  // and shows the commands.
  EXPECT_EQ(output, "\trec 2\n\t/bin/false\n");
  EXPECT_EQ(tree.read("log.txt"), "1\n");
  EXPECT_EQ(due, 2);
  // The total is 2 as well, because the earlier "rec 1" really ran and so was not counted.
  EXPECT_EQ(Execution().DueCount(), 2);
  // A command that expands to blanks is shown and is nothing due.
  output.clear();
  EXPECT_EQ(Run({"$(UNSET)", " \t"}), -1);
  // The blanks of " \t" are not shown: leading blanks of the command text are dropped, leaving
  // just the tab that starts each shown line and the line end.
  EXPECT_EQ(output, "\t\n\t\n");
  EXPECT_EQ(due, 0);
}

TEST_F(ExecTest, SetChangesTheEnvironmentAlsoUnderNoExecute) {
  Execution().Options().noExecute = true;
  // SET is recognized in either case and shows nothing, even under /n. It must take effect there,
  // since later commands may depend on it.
  EXPECT_EQ(Run({"SET EXEC_T=1", "set  EXEC_U = two"}), -1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(Env("EXEC_T"), "1");
  // Blanks around "=" belong to the name and the value: the variable is "EXEC_U " with a trailing
  // blank and its value is " two". Only the blanks right after SET are skipped.
  EXPECT_EQ(Env("EXEC_U "), " two");
  Execution().Options().noExecute = false;
  // Later commands inherit it; macros do not change.
  Script("envrec", "echo \"$EXEC_T\" > env.txt");
  EXPECT_EQ(Run({"envrec"}), -1);
  EXPECT_EQ(tree.read("env.txt"), "1\n");
  EXPECT_FALSE(ValueOrRaise(Macros().FindMacro("EXEC_T")));
  // An empty value removes the variable instead of setting it to nothing.
  EXPECT_EQ(Run({"set EXEC_T="}), -1);
  EXPECT_EQ(Env("EXEC_T"), "<unset>");
  // The environment belongs to the test process and would carry the variable into later tests;
  // EXEC_T was already removed by the SET above.
  SetEnvironmentVariableA("EXEC_U ", nullptr);
}

TEST_F(ExecTest, DeleteCommand) {
  for (const char* name : {"a.obj", "b.obj", "keep.c", "sub/c.obj", "with blank.obj"}) tree.write(name, "x");
  EXPECT_EQ(Run({"DEL .\\a.obj"}), -1);
  // The shown name has lost its leading ".\".
  EXPECT_EQ(output, "\tdel a.obj\n");
  EXPECT_FALSE(tree.exists("a.obj"));

  output.clear();
  // Arguments may be separated by blanks or tabs, quotes keep a name with a blank together, and
  // wildcards expand within their folder. A name that matches nothing, like none.obj, is neither
  // shown nor an error.
  EXPECT_EQ(Run({"del sub\\*.obj \"with blank.obj\"\tnone.obj"}), -1);
  EXPECT_EQ(output, "\tdel sub\\c.obj\n\tdel with blank.obj\n");
  EXPECT_FALSE(tree.exists("sub/c.obj"));
  EXPECT_FALSE(tree.exists("with blank.obj"));

  // Under /n the files are listed, not deleted.
  output.clear();
  Execution().Options().noExecute = true;
  EXPECT_EQ(Run({"@del *.obj"}), -1);
  // "@" does not hide the list under /n, though it does in the real run below. Only b.obj is left
  // to match, because *.obj does not reach into subfolders or touch keep.c.
  EXPECT_EQ(output, "\tdel b.obj\n");
  EXPECT_TRUE(tree.exists("b.obj"));
  Execution().Options().noExecute = false;

  output.clear();
  EXPECT_EQ(Run({"@del *.obj"}), -1);
  EXPECT_EQ(output, "");
  EXPECT_TRUE(tree.exists("keep.c"));
}

TEST_F(ExecTest, FilesThatStayAreAnError) {
  tree.write("ro.obj", "x");
  // Read-only, so the deletion is refused and the file stays through all the cases. "-1" is enough
  // to tolerate this, so the failure counts as a code no higher than 1.
  chmod(tree.host("ro.obj").c_str(), 0444);
  struct Case {
    std::string command;
    bool ignoreSwitch;
    int exit;
  } cases[] = {{"del ro.obj", false, 2}, {"-del ro.obj", false, -1}, {"-1 del ro.obj", false, -1},
               {"del ro.obj", true, -1}};
  for (const Case& c : cases) {
    diagnostics.clear();
    Execution().Options().ignoreExitCodes = c.ignoreSwitch;
    EXPECT_EQ(Run({c.command}), c.exit) << c.command;
    EXPECT_EQ(diagnostics, c.exit == 2 ? Fatal("one or more files could not be deleted") : "") << c.command;
  }
  EXPECT_TRUE(tree.exists("ro.obj"));
  // Made writable again, because a read-only file resists deletion here.
  chmod(tree.host("ro.obj").c_str(), 0644);
}

TEST_F(ExecTest, ChangeDirectoryLastsForTheBlock) {
  // The same name exists in both folders, so the file that disappears tells which directory the
  // deletion ran in.
  tree.write("sub/x.tmp", "x");
  tree.write("x.tmp", "x");
  EXPECT_EQ(Run({"cd sub", "@del x.tmp"}), -1);
  EXPECT_FALSE(tree.exists("sub/x.tmp"));
  EXPECT_TRUE(tree.exists("x.tmp"));
  // The next block starts in the start directory again.
  EXPECT_EQ(Run({"@del x.tmp"}), -1);
  EXPECT_FALSE(tree.exists("x.tmp"));
  tree.write("sub/deeper/y.tmp", "y");
  // substr(3) cuts the drive part: "C:\t\x" becomes "t\x", and the command reads
  // "cd\t\x\sub\deeper". This covers a path joined to "cd" without a blank, and a rooted path that
  // works although the directory is already sub.
  EXPECT_EQ(Run({"CHDIR \"sub\"", "cd\\" + tree.win().substr(3) + "\\sub\\deeper", "@del y.tmp"}), -1);
  EXPECT_FALSE(tree.exists("sub/deeper/y.tmp"));
}

TEST_F(ExecTest, FailedChangeDirectoryIsAFailedCommand) {
  tree.write("z.tmp", "z");
  // A failed change of directory must stop the block, or the deletion would run in the wrong
  // place. With "-" the block goes on in the unchanged directory, and z.tmp goes.
  EXPECT_EQ(Run({"cd nosuch", "@del z.tmp"}), 2);
  EXPECT_EQ(diagnostics, Fatal("command \"cd\" returned with error code 1"));
  EXPECT_TRUE(tree.exists("z.tmp"));
  diagnostics.clear();
  EXPECT_EQ(Run({"-cd nosuch", "@del z.tmp"}), -1);
  EXPECT_EQ(diagnostics, "");
  EXPECT_FALSE(tree.exists("z.tmp"));
}

TEST_F(ExecTest, MacrosAreExpanded) {
  // DefineMacro takes the value before the name: this defines REC as ".\rec".
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, ".\\rec", "REC"));
  EXPECT_EQ(Run({"$(REC) $@ $< $**"}, {{"a.c", true}, {"b.h", false}}, "t.obj"), -1);
  EXPECT_EQ(tree.read("log.txt"), "t.obj a.c a.c b.h\n");
  EXPECT_EQ(output, "\t.\\rec t.obj a.c a.c b.h\n");
}

// A line holding only macros without a value (a generated makefile's directory-making lines for
// a project without such directories) is shown and runs nothing; the block goes on.
TEST_F(ExecTest, ACommandBlankAfterExpansionRunsNothing) {
  EXPECT_EQ(Run({"$(NO_SUCH_MACRO)", "$(NO_SUCH_MACRO) $(NO_SUCH_MACRO)", "rec ran"}), -1);
  EXPECT_EQ(tree.read("log.txt"), "ran\n");
  // The second line keeps the blank between its two empty macros, since that blank is not at the
  // start of the text as written.
  EXPECT_EQ(output, "\t\n\t \n\trec ran\n");
}

TEST_F(ExecTest, OncePerDependent) {
  Execution().Options().noExecute = true;
  // The flag marks the dependents that $? selects: a.obj and c.obj here, while $** takes b.obj
  // too. The repeated a.obj must give only one command.
  std::vector<MacroDependent> deps = {{"a.obj", true}, {"b.obj", false}, {"c.obj", true}, {"a.obj", true}};
  EXPECT_EQ(Run({"!lib x.lib -+$**"}, deps, "x.lib"), -1);
  EXPECT_EQ(output, "\tlib x.lib -+a.obj\n\tlib x.lib -+b.obj\n\tlib x.lib -+c.obj\n");
  output.clear();
  EXPECT_EQ(Run({"!lib x.lib -+$?", "!echo $(?F) for $@"}, deps, "x.lib"), -1);
  // $(?F) counts as a reference to $?, and while the command is repeated $@ stands for the current
  // dependent, not for x.lib. In the next run, without such a reference, $@ is the target again.
  EXPECT_EQ(output, "\tlib x.lib -+a.obj\n\tlib x.lib -+c.obj\n\techo a.obj for a.obj\n\techo c.obj for c.obj\n");
  // Without either reference the command runs once.
  output.clear();
  EXPECT_EQ(Run({"!echo $@"}, deps, "x.lib"), -1);
  EXPECT_EQ(output, "\techo x.lib\n");
  diagnostics.clear();
  EXPECT_EQ(Run({"!lib $** $?"}, deps, "x.lib"), 2);
  // The message quotes the command without its "!" and with the macros not yet expanded.
  EXPECT_EQ(diagnostics, Fatal("syntax error: \"lib $** $?\": can't use $** and $? together"));
}

TEST_F(ExecTest, LongCommandLines) {
  // The options keep just a pointer to this list, so it must stay alive for all the runs below.
  std::vector<std::string> tools = {"longtool"};
  Execution().Options().longCommandTools = &tools;
  std::string arguments(300, 'a');
  // "other " and 300 characters make 306, and "other" is not in the tool list, so the line is
  // refused.
  EXPECT_EQ(Run({"other " + arguments}), 2);
  EXPECT_EQ(diagnostics, Fatal("syntax error: \"other " + arguments + "\": command line too long"));
  // Exactly 300 characters is still allowed.
  Execution().Options().noExecute = true;
  output.clear();
  // "echo " is 5 characters, and 5 + 295 = 300.
  EXPECT_EQ(Run({"echo " + std::string(295, 'b')}), -1);
  diagnostics.clear();
  // A single word of 261 characters stays under the line limit of 300, so it is the check of the
  // command name that refuses it, even under /n.
  EXPECT_EQ(Run({std::string(261, 'p')}), 2);
  EXPECT_EQ(diagnostics, Fatal("syntax error: \"" + std::string(261, 'p') + "\": command name too long"));

  output.clear();
  // The tool is matched without regard to folder, extension or case, so this path counts as
  // "longtool". The line is shown as written, but $MAKE$ gets the arguments without the blanks
  // before them, and it is set even under /n.
  EXPECT_EQ(Run({"C:\\tools\\LongTool.exe   " + arguments}), -1);
  EXPECT_EQ(output, "\tC:\\tools\\LongTool.exe   " + arguments + "\n");
  EXPECT_EQ(Env("$MAKE$"), arguments);
  // The "*" prefix makes any command long; it then runs with its arguments in $MAKE$.
  Execution().Options().noExecute = false;
  Script("showargs", "echo \"$@\" > args.txt");
  EXPECT_EQ(Run({"*showargs " + arguments + " x"}), -1);
  // The program sees the single argument "@$MAKE$" and has to fetch the real arguments from the
  // environment.
  EXPECT_EQ(tree.read("args.txt"), "@$MAKE$\n");
  EXPECT_EQ(Env("$MAKE$"), arguments + " x");
  SetEnvironmentVariableA("$MAKE$", nullptr);
}

TEST_F(ExecTest, QueryModeOne) {
  Execution().Options().q1 = true;
  // Both switches are on, so whether commands run is decided by the q1 flag of each block.
  Execution().Options().noExecute = true;
  // A target whose commands do not run in q1 mode only counts them.
  EXPECT_EQ(Run({"rec no"}, {}, "t", false), -1);
  EXPECT_FALSE(tree.exists("log.txt"));
  EXPECT_EQ(due, 1);
  // Blank commands are nothing out of date (the generated makefile's folder target when its
  // folders are there).
  EXPECT_EQ(Run({"$(UNSET)", "$(UNSET)"}, {}, "createdir", false), -1);
  EXPECT_EQ(due, 0);
  // One that does runs them, and an answer of 255 reports something out of date.
  SetEnvironmentVariableA("REC_EXIT", "255");
  // The block's q1 flag makes its commands run despite /n. The 255 from rec adds one to the due
  // count and is no failure, while /bin/true adds nothing.
  EXPECT_EQ(Run({"rec yes", "/bin/true"}, {}, "t", true), -1);
  SetEnvironmentVariableA("REC_EXIT", nullptr);
  EXPECT_EQ(tree.read("log.txt"), "yes\n");
  EXPECT_EQ(due, 1);
  // Codes other than 255 keep their usual meaning in q1 mode, so 3 is fatal.
  EXPECT_EQ(Run({"/bin/sh -c \"exit 3\""}, {}, "t", true), 2);
  // A nested make gets -q1 before its first blank.
  Script("tinker", "echo \"$@\" > q1.txt; exit 255");
  EXPECT_EQ(Run({"tinker /f sub.mak"}, {}, "t", true), -1);
  EXPECT_EQ(tree.read("q1.txt"), "-noini -q1 /f sub.mak\n");
  // One for "rec no", none for the blank commands, one for "rec yes" and one for the nested make:
  // 1 + 0 + 1 + 1 = 3.
  EXPECT_EQ(Execution().DueCount(), 3);
}

TEST_F(ExecTest, NestedMakeGetsItsSwitches) {
  Script("tinker", "echo \"$@\" > nested.txt; exit 7");
  Execution().Options().ignoreExitCodes = true;
  Execution().Options().keepGoing = true;
  EXPECT_EQ(Run({"tinker sub.mak"}), -1);
  // The switches in force are inserted before the command's own arguments. The exit code 7 is
  // tolerated through /i.
  EXPECT_EQ(tree.read("nested.txt"), "-noini -k -i sub.mak\n");
  // /k alone keeps going after a failed nested make only.
  Execution().Options().ignoreExitCodes = false;
  // The name is recognized, and the script found, in capitals too. Here /k alone lets the block
  // survive the 7, but the next line shows that it does not do so for an ordinary program.
  EXPECT_EQ(Run({"TINKER"}), -1);
  EXPECT_EQ(tree.read("nested.txt"), "-noini -k\n");
  EXPECT_EQ(Run({"/bin/false"}), 2);
}

TEST_F(ExecTest, InlineFiles) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "one two", "WORDS"));
  // A fixed seed makes the names predictable: four hexadecimal digits of seed, then four of the
  // counter, so BEEF0000.TMP comes first.
  Execution().Options().seed = 0xBEEF;
  // The file's name is appended directly to the command text, so "rec " needs its trailing blank
  // and "@" below must have none.
  CommandEntry keep{"rec ", InlineFileSpec{std::string("kept.rsp"), {"$(WORDS)", "$@"}, 0}};
  CommandEntry temp{"-/bin/true @", InlineFileSpec{std::nullopt, {"line"}, 1}};
  EXPECT_EQ(RunEntries({keep}), -1);
  EXPECT_EQ(tree.read("log.txt"), "kept.rsp\n");
  // The lines go through macro expansion as well, and each is ended by a newline.
  EXPECT_EQ(tree.read("kept.rsp"), "one two\nt.obj\n");
  output.clear();
  EXPECT_EQ(RunEntries({temp}), -1);
  // The counter is still at 0, because kept.rsp has a name of its own and used up no number.
  EXPECT_EQ(output, "\t/bin/true @.\\BEEF0000.TMP\n");
  EXPECT_EQ(tree.read("BEEF0000.TMP"), "line\n");
  // A file already at the next name is left alone; the counter moves on.
  tree.write("BEEF0001.TMP", "planted");
  output.clear();
  EXPECT_EQ(RunEntries({temp}), -1);
  EXPECT_EQ(output, "\t/bin/true @.\\BEEF0002.TMP\n");
  EXPECT_EQ(tree.read("BEEF0001.TMP"), "planted");
  // The two temporary files, 0000 and 0002. Neither kept.rsp nor the file that was already at 0001
  // may be listed, or the clean-up at exit would delete it.
  ASSERT_EQ(Execution().DeleteList().size(), 2u);
  output.clear();
  Execution().DeleteInlineFiles(true);
  EXPECT_EQ(output, "\tdel .\\BEEF0000.TMP\n\tdel .\\BEEF0002.TMP\n");
  EXPECT_FALSE(tree.exists("BEEF0000.TMP"));
  EXPECT_FALSE(tree.exists("BEEF0002.TMP"));
  EXPECT_TRUE(tree.exists("kept.rsp"));

  // Under /n the name is appended but nothing is written.
  Execution().Options().noExecute = true;
  output.clear();
  EXPECT_EQ(RunEntries({temp}), -1);
  EXPECT_EQ(output, "\t/bin/true @.\\BEEF0003.TMP\n");
  EXPECT_FALSE(tree.exists("BEEF0003.TMP"));

  Execution().Options().noExecute = false;
  CommandEntry bad{"/bin/true ", InlineFileSpec{std::string("nosuchdir\\x.rsp"), {"x"}, 0}};
  diagnostics.clear();
  EXPECT_EQ(RunEntries({bad}), 2);
  EXPECT_EQ(diagnostics, Fatal("can't create temporary file nosuchdir\\x.rsp"));
}

TEST_F(ExecTest, ProgramSearch) {
  // A bare name is found in the current directory; with a .BAT beside it, that wins.
  Script("tool", "echo plain > which.txt");
  EXPECT_EQ(Run({"tool"}), -1);
  EXPECT_EQ(tree.read("which.txt"), "plain\n");
  Script("bin/other", "echo other > which.txt");
  // The search folders are changed through the PATH macro, not by setting the environment variable
  // directly.
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, tree.win("bin"), "PATH"));
  EXPECT_EQ(Run({"other"}), -1);
  EXPECT_EQ(tree.read("which.txt"), "other\n");
  // The quotes around the program name are removed for the start, and the quoted "exit 5" reaches
  // the shell as one argument.
  SpawnResult result = ValueOrRaise(SpawnProgram("\"/bin/sh\"", {"-c", "\"exit 5\""}));
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.code, 5);
  result = ValueOrRaise(SpawnProgram("nosuch_t", {}));
  // A program that cannot be found is an ordinary answer with started false, so ValueOrRaise does
  // not raise here.
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.code, -1);
}


// Commands for the command interpreter: internal names, redirection and batch files.
class InterpreterTest : public ExecTest {
 protected:
  // COMSPEC is process-wide, so its value is kept before it is removed and TearDown puts it back.
  // An unset variable leaves savedComspec empty, and TearDown then unsets it again.
  void SetUp() override {
    ExecTest::SetUp();
    char buffer[4096];
    DWORD length = GetEnvironmentVariableA("COMSPEC", buffer, sizeof buffer);
    if (length && length < sizeof buffer) savedComspec = std::string(buffer, length);
    // Unset, "cmd.exe" is used: the platform's own interpreter.
    SetEnvironmentVariableA("COMSPEC", nullptr);
  }
  void TearDown() override {
    SetEnvironmentVariableA("COMSPEC", savedComspec ? savedComspec->c_str() : nullptr);
    ExecTest::TearDown();
  }
  std::optional<std::string> savedComspec;
};

TEST_F(InterpreterTest, InternalNamesRunThroughTheInterpreter) {
  tree.write("a.c", "source");
  // The order of the rows matters: "copy" creates the b.c that the "if exist" row looks for.
  // Messages name the command as typed, "exit" or "type", not the interpreter that ran it.
  struct Case {
    std::string command, output, diagnostics;
    int exit;
  } cases[] = {
      {"echo hello> hello.txt", "\techo hello> hello.txt\n", "", -1},
      {"ECHO.>empty.txt", "\tECHO.>empty.txt\n", "", -1},
      {"@copy a.c b.c > nul", "", "", -1},
      {"@if exist b.c echo yes>yes.txt", "", "", -1},
      {"@-2 exit 2", "", "", -1},
      {"@exit 3", "", Fatal("command \"exit\" returned with error code 3"), 2},
      {"@type nosuch.txt 2> nul", "", Fatal("command \"type\" returned with error code 1"), 2},
      {"@/bin/echo direct > direct.txt", "", "", -1},
      {"@/bin/cat < a.c >copied.txt", "", "", -1},
  };
  for (const Case& c : cases) {
    output.clear();
    diagnostics.clear();
    EXPECT_EQ(Run({c.command}), c.exit) << c.command;
    EXPECT_EQ(output, c.output) << c.command;
    EXPECT_EQ(diagnostics, c.diagnostics) << c.command;
  }
  EXPECT_EQ(tree.read("hello.txt"), "hello\n");
  EXPECT_EQ(tree.read("empty.txt"), "\n");
  EXPECT_EQ(tree.read("b.c"), "source");
  EXPECT_EQ(tree.read("yes.txt"), "yes\n");
  EXPECT_EQ(tree.read("direct.txt"), "direct\n");
  EXPECT_EQ(tree.read("copied.txt"), "source");
}

TEST_F(InterpreterTest, CommandLinesHandedToTheInterpreter) {
  // A stand-in interpreter shows exactly what it is given.
  Script("showcmd", "echo \"$@\" >> cmdline.txt");
  SetEnvironmentVariableA("COMSPEC", tree.win("showcmd").c_str());
  tree.write("bin/foo.bat", "echo %1> foo.txt\r\n");
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, tree.win("bin"), "PATH"));
  // Three ways into the interpreter: a batch file found on the path, an internal command, and an
  // ordinary program with redirection. Found files are passed as "/C" with their full path in
  // capitals, while "md" follows "/c" unchanged. The programs themselves never run here, as
  // showcmd only records its arguments.
  EXPECT_EQ(Run({"foo x y", "md out", "rec a > b"}), -1);
  std::string folder = tree.win();
  for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(tree.read("cmdline.txt"),
            "/C " + folder + "\\BIN\\FOO.BAT x y\n/c md out\n/C " + folder + "\\REC a > b\n");
}

TEST_F(InterpreterTest, BatchFilesRun) {
  tree.write("bin/foo.bat", "@echo off\r\necho %1 %2> foo.txt\r\nexit /b 4\r\n");
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, tree.win("bin"), "PATH"));
  // The code of "exit /b 4" comes back through the interpreter: "-4" just tolerates it, and the
  // same file without a prefix is fatal. The message names "foo", not the path that was found.
  EXPECT_EQ(Run({"-4 foo one two"}), -1);
  EXPECT_EQ(tree.read("foo.txt"), "one two\n");
  EXPECT_EQ(Run({"foo again"}), 2);
  EXPECT_EQ(diagnostics, Fatal("command \"foo\" returned with error code 4"));
}

}  // namespace
}  // namespace exec_test
}  // namespace tinker
