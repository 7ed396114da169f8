// toolhost run as a program: the printed form of every report, its exit code, and the runner's
// answers for tools that cannot run (deliberately wrong DLLs), with the shell's fixture tool.
#include <gtest/gtest.h>

#include <string>

#include "runprogram.h"

namespace toolhost_test {  // the file's helpers and tests keep their names to themselves
namespace {

// One run: args is the command-line tail before the fixture path is put in, out the exact standard
// output, code the exit code. out is a std::string because some rows build it from paths.
struct Golden {
  const char* args;
  std::string out;
  int code;
};

// The test tools lie in the runner's test-only folder: toolhost is told where ("-l"), before the
// tool word (the first word that is not an option or an option's value).
std::string Fixture(const char* file) {
  std::string w = std::string("C:") + RUNHOUSE_FIXTURE_DIR + "/" + file;
  // Every slash is turned, those in the folder's own path too: /a/b with qj.dll becomes
  // C:\a\b\qj.dll.
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

// Puts -l and the quoted DLL path in front of the tool word. In "-k 2 qnc poll 10" the scan passes
// -k and its value 2, then inserts before qnc. A command whose tool word is not in the table comes
// back unchanged.
std::string WithFixture(const std::string& args) {
  static const std::pair<const char*, const char*> kFiles[] = {
      {"qnc", "QNCND.DLL"}, {"unasm", "unasm.DLL"}, {"qj", "qj.dll"}, {"qpp", "QPPND.DLL"}, {"javac", "brewtool.DLL"}};
  size_t at = 0;
  while (at < args.size()) {
    size_t end = args.find(' ', at);
    std::string word = args.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (word.empty() || word[0] != '-') {
      for (const auto& f : kFiles)
        if (word == f.first) return args.substr(0, at) + "-l \"" + Fixture(f.second) + "\" " + args.substr(at);
      return args;
    }
    // An option that takes a value must be listed here, or its value would be taken for the tool
    // word. Case counts: -k has a value, -K has none.
    bool takesValue = word == "-y" || word == "-r" || word == "-k" || word == "-c" || word == "-v";
    at = end == std::string::npos ? args.size() : end + 1;
    if (takesValue) {
      end = args.find(' ', at);
      at = end == std::string::npos ? args.size() : end + 1;
    }
  }
  return args;
}

using goldens::Escaped;

TEST(ToolhostTest, PrintsEveryReportOfAShellRun) {
  // The result line gives the runner's answer and then the tool's exit code. For these tools that
  // did run, the process exits with the second number: "result 4 3" gives 3, and -1 arrives as
  // 255, its low eight bits. With -k 2 the second progress report cancels the poll; under -y
  // moderate no report comes, so -k 1 has nothing to act on.
  const Golden goldens[] = {
      {"qnc count", "output \"6 1 as loaded\\n\"\nresult 0 0\n", 0},
      {"qnc nest", "output \"nested: 6 1 as loaded\\n\"\noutput \"after 0: 100 7 outer\\n\"\nresult 0 0\n", 0},
      {"qnc exit 3", "result 4 3\n", 3},
      {"qnc ret 3", "result 4 3\n", 3},
      {"qnc fatal \"xxThread error\"", "message fatal \"\" -1 -1 0 \"Thread error (out of memory?)\"\nresult 4 -1\n", 255},
      {"-r byfile -y never qnc progress", "progress 20\nfile \"a.c\" 0\noutput \"answers 0 0 0 0\\n\"\nresult 0 0\n", 0},
      {"-r all -y often qnc progress",
       "progress 10\nprogress 20\nfile \"a.c\" 0\nprogress 5\nprogress -1\noutput \"answers 0 0 0 0\\n\"\nresult 0 0\n", 0},
      {"-k 2 qnc poll 10", "progress -1\nprogress -1\nresult 4 9\n", 9},
      {"-y moderate -k 1 qnc poll 10", "result 0 0\n", 0},
      {"-K qnc count", "output \"6 1 as loaded\\n\"\nresult 3 0\n", 0},
      {"qnc writes", "output \"printf 1\\n\"\noutput \"fprintf err\\n\"\noutput \"puts\\n\"\noutput \"c\"\noutput \"d\"\n"
                     "output \"fputs\"\noutput \"fwrite\"\nresult 0 0\n", 0},
  };
  for (const auto& g : goldens) {
    goldens::Ran ran = goldens::RunProgram("toolhost", WithFixture(g.args));
    EXPECT_EQ(ran.out, g.out) << g.args;
    EXPECT_EQ(ran.code, g.code) << g.args;
    // Even what the tool writes to standard error must arrive as an output report on standard
    // output.
    EXPECT_EQ(ran.err, "") << g.args;
  }
}

TEST(ToolhostTest, RunnerRefusalsAreReportedAsFatalMessages) {
  // No tool ran here, so the exit code is the runner's answer, the first number of the result
  // line. Paths go through Escaped because toolhost doubles each backslash inside quotes. Code 7E
  // is the Windows error for a module that was not found.
  const Golden goldens[] = {
      {"-v 2 qnc count", "message fatal \"\" -1 -1 0 \"Version mismatch in runhouse.DLL\"\nresult 2 0\n", 2},
      {"unasm x", "message fatal \"\" -1 -1 0 \"Version mismatch in " + Escaped(Fixture("unasm.DLL")) + "\"\nresult 2 0\n", 2},
      {"qj x", "message fatal \"\" -1 -1 0 \"Version mismatch in " + Escaped(Fixture("qj.dll")) + "\"\nresult 2 0\n", 2},
      {"qpp x", "message fatal \"\" -1 -1 0 \"Missing entry point in " + Escaped(Fixture("QPPND.DLL")) + "\"\nresult 5 0\n", 5},
      // The test folder holds no brewtool.DLL.
      {"javac x",
       "message fatal \"\" -1 -1 0 \"System error loading " + Escaped(Fixture("brewtool.DLL")) + " (code 0000007E)\"\n"
       "message plain \"\" -1 -1 0 \"" + Escaped(Fixture("brewtool.DLL")) +
           " is not installed: it is not beside the environment's programs, in the system folders or on the PATH\"\n"
           "result 1 0\n", 1},
  };
  for (const auto& g : goldens) {
    goldens::Ran ran = goldens::RunProgram("toolhost", WithFixture(g.args));
    EXPECT_EQ(ran.out, g.out) << g.args;
    EXPECT_EQ(ran.code, g.code) << g.args;
  }
}

TEST(ToolhostTest, WrongCommandLinesGiveUsage) {
  // No tool word, a bad value, an unknown option and a missing value. Each ends with 100, apart
  // from the refusal codes above, and leaves standard output empty for whoever reads the reports.
  for (const char* args : {"", "-y sometimes qnc", "-q qnc", "-k"}) {
    goldens::Ran ran = goldens::RunProgram("toolhost", args);
    EXPECT_EQ(ran.code, 100) << args;
    EXPECT_EQ(ran.out, "") << args;
    EXPECT_NE(ran.err.find("usage: toolhost"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace toolhost_test
