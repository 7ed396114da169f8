// The librarian and the import-library maker run many times in one process, as the environment
// runs them: a failed run leaves nothing behind for the next, a failed check of the tools' own
// bookkeeping ends the run (not the process) with the check's text, and the allocator's failure
// mode they set outlives their runs harmlessly.
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <regex>

#include "capture_io.h"
#include "implib.h"
#include "lib_writer.h"
#include "librarian.h"
#include "omf_fixture.h"
#include "pftest.h"
#include "run_program.h"
#include "tool_host.h"
#include "toolkit.h"

using namespace omftest;

namespace {

using Engine = int (*)(int, char**, omf::ToolIo&);

struct Outcome {
  int result;
  std::string output;
  std::vector<std::string> messages, log;
  bool operator==(const Outcome&) const = default;
};

class ToolRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str()));
    WriteFile(dir.host("a.obj"), Module("a.asm", {Pubdef({"_alpha", "_beta"})}));
    WriteFile(dir.host("b.obj"), Module("b.asm", {Pubdef({"_gamma"})}));
    dir.write("x.def", "LIBRARY MYDLL\nEXPORTS\n  Foo @3\n  Named\n");
  }
  Outcome Run(Engine engine, const std::vector<std::string>& words, const std::vector<std::string>& input = {}) {
    io = CaptureIo();
    io.input.assign(input.begin(), input.end());
    io.inProcess = inProcess;
    io.onFile = onFile;
    int result = RunWords(engine, words, io);
    return Outcome{result, io.output, io.messages, io.log};
  }

  pftest::TempDir dir;
  CaptureIo io;
  bool inProcess = false;
  std::function<void(const char*)> onFile;
};

const Engine kLib = archivist::RunLibrarian;
const Engine kImplib = stubsmith::RunImplib;

// A good run of each tool: its words and the library it makes.
struct GoodRun {
  Engine engine;
  std::vector<std::string> words;
  const char* library;
};
const GoodRun kGoodRuns[] = {{kLib, {"good.lib", "+a.obj", "+b.obj;"}, "good.lib"},
                             {kImplib, {"good.lib", "x.def"}, "good.lib"}};

TEST_F(ToolRuns, ARunAfterAFailedCommandLineIsAlike) {
  struct Row {
    Engine engine;
    std::vector<std::string> words;
    std::vector<std::string> input;
    int result;
  };
  const Row rows[] = {
      {kLib, {"/zap", "x.lib"}, {}, 1},
      {kLib, {"/p:24", "x.lib;"}, {}, 1},
      {kLib, {"@", ";"}, {}, 1},
      {kLib, {"@nothere.rsp"}, {}, 1},
      {kLib, {"/?"}, {}, 0},
      {kLib, {"new.lib"}, {"N"}, 1},
      {kLib, {"new.lib"}, {"q"}, 1},
      {kLib, {"x.lib", "+*a.obj;"}, {}, 1},
      {kLib, {"x.lib", std::string(300, 'p') + ";"}, {}, 1},
      {kImplib, {"/zap", "i.lib", "x.def"}, {}, 1},
      {kImplib, {"/p:8", "i.lib", "x.def"}, {}, 1},
      {kImplib, {"i.lib"}, {}, 1},
      {kImplib, {"i.lib", "x.def", "extra"}, {}, 1},
      {kImplib, {"@"}, {}, 1},
      {kImplib, {"/help"}, {}, 0},
      {kImplib, {"i.lib", "nothere.dll"}, {}, 1},
  };
  for (const GoodRun& good : kGoodRuns) {
    SCOPED_TRACE(good.words[1]);
    const Outcome first = Run(good.engine, good.words);
    ASSERT_EQ(first.result, 0) << first.output;
    const Bytes library = ReadFile(dir.host(good.library));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.words[0]);
      const Outcome failed = Run(row.engine, row.words, row.input);
      EXPECT_EQ(failed.result, row.result) << failed.output;
      EXPECT_EQ(Run(row.engine, row.words, row.input), failed);
      EXPECT_FALSE(dir.exists("x.lib"));
      EXPECT_FALSE(dir.exists("new.lib"));
      EXPECT_FALSE(dir.exists("i.lib"));
      ASSERT_TRUE(DeleteFileA(good.library));
      EXPECT_EQ(Run(good.engine, good.words), first);
      EXPECT_EQ(ReadFile(dir.host(good.library)), library);
    }
  }
}

// The same through the tool DLLs, four runs in one toolhost process: a failed command line, a
// good run, the failed one again and the good one again each report alike.
TEST_F(ToolRuns, TheToolDllsRunAlikeAfterAFailedRun) {
  if (!Built("toolhost") || !Built("archivist.so") || !Built("stubsmith.so"))
    GTEST_SKIP() << "the tool DLLs and their host are not built";
  ASSERT_EQ(Run(kLib, {"x.lib", "+a.obj", "+b.obj;"}).result, 0);
  const Bytes library = ReadFile(dir.host("x.lib"));
  struct Row {
    std::vector<std::string> failed, good;
  };
  const Row rows[] = {
      {{"lib", "/zap", "x.lib"}, {"lib", "x.lib,", "x.lst;"}},
      {{"lib", "x.lib", "+*a.obj;"}, {"lib", "x.lib,", "x.lst;"}},
      {{"implib", "/p:8", "i.lib", "x.def"}, {"implib", "i.lib", "x.def"}},
      {{"implib", "i.lib", "nothere.dll"}, {"implib", "i.lib", "x.def"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failed[1]);
    std::vector<std::string> args;
    for (int i = 0; i < 4; ++i) {
      if (i) args.push_back("--next");
      const std::vector<std::string>& words = i % 2 ? row.good : row.failed;
      args.insert(args.end(), words.begin(), words.end());
    }
    ProgramRun run = RunProgram(dir.host(), "toolhost", args);
    EXPECT_EQ(run.status, 0) << run.output;
    // The runs' reports, each up to and with its result line.
    std::vector<std::string> runs(1);
    for (size_t at = 0; at < run.output.size();) {
      size_t end = run.output.find('\n', at);
      if (end == std::string::npos) end = run.output.size();
      std::string line = run.output.substr(at, end - at);
      runs.back() += line + "\n";
      if (line.rfind("result ", 0) == 0) runs.emplace_back();
      at = end + 1;
    }
    ASSERT_EQ(runs.size(), 5u) << run.output;
    EXPECT_NE(runs[0].find("result 4 1"), std::string::npos) << runs[0];
    EXPECT_NE(runs[1].find("result 0 0"), std::string::npos) << runs[1];
    EXPECT_EQ(runs[2], runs[0]);
    EXPECT_EQ(runs[3], runs[1]);
  }
  EXPECT_EQ(ReadFile(dir.host("x.lib")), library);
  EXPECT_NE(dir.read("x.lst").find("_gamma"), std::string::npos);
  EXPECT_GT(omf::LookupInLibrary(ReadFile(dir.host("i.lib")), "Foo", false), 0);
}

// A release the allocator's count does not know of, made while a run announces its input.
void InconsistentRelease(const char*) {
  void* block = std::malloc(1);
  long saved = mem_count;
  mem_count = 0;
  mem_release(block);
  mem_count = saved;
  // Kept for the run, the release left the block alone.
  std::free(block);
}

TEST_F(ToolRuns, AFailedBookkeepingCheckInsideTheEnvironmentEndsTheRunWithItsText) {
  const std::regex text("fatal: Assertion failed: mem_count != 0, file [^,]*toolkit\\.cpp, line [0-9]+");
  for (const GoodRun& good : kGoodRuns) {
    SCOPED_TRACE(good.words[1]);
    inProcess = true;
    onFile = nullptr;
    const Outcome reference = Run(good.engine, good.words);
    ASSERT_EQ(reference.result, 0) << reference.output;
    ASSERT_TRUE(DeleteFileA(good.library));

    onFile = InconsistentRelease;
    const Outcome failed = Run(good.engine, good.words);
    EXPECT_EQ(failed.result, omf::ToolHost::kInternalErrorStatus);
    ASSERT_FALSE(failed.messages.empty());
    EXPECT_TRUE(std::regex_match(failed.messages.back(), text)) << failed.messages.back();
    EXPECT_EQ(failed.messages.size(), 1u);
    // The run stopped at its next step: no library.
    EXPECT_FALSE(dir.exists(good.library));
    EXPECT_STREQ(omf_kept_consistency_failure(), "");

    // The next run knows nothing of it.
    onFile = nullptr;
    EXPECT_EQ(Run(good.engine, good.words), reference);
    ASSERT_TRUE(DeleteFileA(good.library));
  }
}

// On the console the same check ends the process with the same text.
TEST_F(ToolRuns, AFailedBookkeepingCheckOnTheConsoleEndsTheProcess) {
  onFile = InconsistentRelease;
  omf_set_consistency_end(std::abort);  // as the console programs set it
  for (const GoodRun& good : kGoodRuns)
    EXPECT_DEATH(Run(good.engine, good.words), "Assertion failed: mem_count != 0, file [^,]*toolkit\\.cpp, line [0-9]+\n");
  omf_set_consistency_end(nullptr);
}

// Memory running out ends the run with the tools' one message, and the next run is as before.
TEST_F(ToolRuns, ExhaustedMemoryEndsTheRunWithOneMessage) {
  for (const GoodRun& good : kGoodRuns) {
    SCOPED_TRACE(good.words[1]);
    onFile = nullptr;
    const Outcome reference = Run(good.engine, good.words);
    ASSERT_EQ(reference.result, 0) << reference.output;
    ASSERT_TRUE(DeleteFileA(good.library));

    onFile = [](const char*) { mem_fail_next(1); };
    const Outcome failed = Run(good.engine, good.words);
    mem_fail_next(0);
    mem_clear_end_status();
    EXPECT_EQ(failed.result, 1);
    EXPECT_EQ(failed.messages, (std::vector<std::string>{"error: Out of memory"}));
    EXPECT_FALSE(dir.exists(good.library));

    onFile = nullptr;
    EXPECT_EQ(Run(good.engine, good.words), reference);
    ASSERT_TRUE(DeleteFileA(good.library));
  }
}

// The tools leave the allocator with their out-of-memory handler; after their run, a failed
// allocation answers null with the allocator's own message.
TEST_F(ToolRuns, AnAllocationFailureAfterARunIsTheAllocatorsOwn) {
  for (const GoodRun& good : kGoodRuns) {
    ASSERT_EQ(Run(good.engine, good.words).result, 0);
    mem_fail_next(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mem_get(8), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal error: out of memory\r\n");
    EXPECT_EQ(mem_end_status(), 1);
    mem_clear_end_status();
  }
  mem_set_failure(MEM_FAIL_MESSAGE, nullptr);
}

}  // namespace
