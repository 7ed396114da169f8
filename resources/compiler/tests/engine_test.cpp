// The compiler's engine called in process as a library: each fatal error comes back as the
// result of the compile (with the message and its place) after every message was reported, and
// leaves nothing behind for the next compile in the same process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiln.h"
#include "pftest.h"

namespace {

struct EngineRun {
  pf::Result<int> result = pf::MakeError("not run");
  std::vector<std::string> messages;  // "type number text" of every reported message
};

std::vector<std::string>* g_engineMessages = nullptr;
void EngineMessage(const tToolMsg* m) {
  if (g_engineMessages)
    g_engineMessages->push_back(std::to_string(m->msgType) + " " + std::to_string(m->msgNumber) + " " + m->msgText);
}

EngineRun EngineCompile(const std::vector<std::string>& args) {
  EngineRun run;
  std::vector<std::string> words{"kiln"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  tToolCallbacks reports{};
  reports.version = TOOL_CALLBACKS_VERSION;
  reports.ReportMessage = EngineMessage;
  g_engineMessages = &run.messages;
  {
    kiln::Kiln compiler;
    compiler.toolBuild = true;
    compiler.pCallbacks = &reports;
    run.result = compiler.Compile(static_cast<int>(words.size()), argv.data());
  }
  g_engineMessages = nullptr;
  return run;
}

const char kEngineGood[] =
    "#define IDS_A 7\n"
    "STRINGTABLE BEGIN IDS_A \"seven\" END\n"
    "1 MENU BEGIN MENUITEM \"x\", 3 END\n";

TEST(KilnEngine, FatalErrorsComeBackAsValuesAndLeaveNothingBehind) {
  pftest::TempDir dir;
  dir.write("good.rc", kEngineGood);
  dir.write("sub/inner.h", "#define INNER 1\n#include \"absent.h\"\n");
  auto first = EngineCompile({"-32", "-o" + dir.win("good.res"), dir.win("good.rc")});
  ASSERT_TRUE(first.result.ok()) << first.result.error().message;
  EXPECT_EQ(0, *first.result);
  const std::string goodBytes = dir.read("good.res");
  ASSERT_FALSE(goodBytes.empty());

  struct Case {
    const char* name;
    std::string script;  // empty: no script (the arguments alone)
    std::vector<std::string> args;
    std::string message;  // the error's message: exactly, or its start when it ends in a blank
  };
  const std::string bad = dir.win("bad.rc");
  // The included file is named as the including line wrote it, after the including file's folder.
  const std::string inner = bad.substr(0, bad.size() - 6) + "sub/inner.h";
  const std::vector<Case> cases = {
      {"include that cannot be opened, in an included file", "1 RCDATA BEGIN 1 END\n#include \"sub/inner.h\"\n",
       {"-32", "-o" + dir.win("bad.res"), bad}, inner + "(2): unable to open input file 'absent.h'"},
      {"comment left open", "1 RCDATA BEGIN 1 END\n\n/* open\n", {"-32", "-o" + dir.win("bad.res"), bad}, bad + "(3): "},
      {"error directive", "#define A 1\n#error stop here\n1 RCDATA BEGIN 1 END\n", {"-32", "-o" + dir.win("bad.res"), bad},
       bad + "(2): stop here"},
      {"command line", "", {"-32", "-q", "-o" + dir.win("bad.res"), bad}, "unrecognized parameter '-q'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.script.empty()) dir.write("bad.rc", c.script);
    auto run = EngineCompile(c.args);
    ASSERT_FALSE(run.result.ok());
    EXPECT_EQ(1, run.result.error().code);
    if (!c.message.empty() && c.message.back() == ' ') {
      EXPECT_EQ(0u, run.result.error().message.rfind(c.message, 0)) << run.result.error().message;
    } else {
      EXPECT_EQ(c.message, run.result.error().message);
    }
    // The fatal message was reported once, as the last message of the run.
    ASSERT_FALSE(run.messages.empty());
    const std::string& message = run.result.error().message;
    std::string text = message.find("): ") == std::string::npos ? message : message.substr(message.find("): ") + 3);
    EXPECT_NE(std::string::npos, run.messages.back().find(text)) << run.messages.back();
    int reported = 0;
    for (const std::string& m : run.messages) reported += m.find(text) != std::string::npos;
    EXPECT_EQ(1, reported);
    EXPECT_FALSE(dir.exists("bad.res"));

    // The next compile in this process gives what the first one gave.
    auto again = EngineCompile({"-32", "-o" + dir.win("good.res"), dir.win("good.rc")});
    ASSERT_TRUE(again.result.ok()) << again.result.error().message;
    EXPECT_EQ(goodBytes, dir.read("good.res"));
    EXPECT_EQ(first.messages, again.messages);
  }
}

}  // namespace
