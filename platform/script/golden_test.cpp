// Golden transcripts: the sample programs run under pfrun with the scripts of testdata/, and each
// transcript and exit code is compared with the one kept beside the script (NAME.pfs and
// NAME.transcript). PF_UPDATE_GOLDEN=1 writes the transcripts instead of comparing them.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pftest.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

struct Case {
  const char* script;
  const char* program;
  int exitCode;
  bool virtualClock;
};

// Runs the program under pfrun in a fresh folder with a layer home of its own; answers pfrun's
// exit code and the transcript.
int RunScript(const pftest::TempDir& dir, const Case& c, std::string& transcript) {
  std::string script = std::string(GOLDEN_DIR) + "/" + c.script + ".pfs";
  std::string out = dir.host("transcript.txt");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.host().c_str()) != 0) _exit(126);
    setenv("PF_HOME", dir.host("home").c_str(), 1);
    if (c.virtualClock) setenv("PF_CLOCK", "virtual", 1);
    else unsetenv("PF_CLOCK");
    execl(PFRUN_PATH, "pfrun", "--script", script.c_str(), "--transcript", out.c_str(), "--", c.program,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  transcript = ReadText(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GoldenTranscript : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenTranscript, MatchesTheKeptOne) {
  const Case& c = GetParam();
  pftest::TempDir dir;
  std::string transcript;
  int code = RunScript(dir, c, transcript);
  std::string golden = std::string(GOLDEN_DIR) + "/" + c.script + ".transcript";
  const char* update = getenv("PF_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << transcript;
    return;
  }
  EXPECT_EQ(code, c.exitCode) << "pfrun's exit code\n" << transcript;
  std::vector<std::string> want = Lines(ReadText(golden)), got = Lines(transcript);
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    std::string w = i < want.size() ? want[i] : "(end of the transcript)";
    std::string g = i < got.size() ? got[i] : "(end of the transcript)";
    if (w != g) {
      ADD_FAILURE() << c.script << ".transcript differs first at line " << i + 1 << ":\n  expected: " << w
                    << "\n  got:      " << g << "\nwhole transcript:\n" << transcript;
      break;
    }
  }
}

// The files the session wrote are there (the transcript only says that the step passed).
TEST(GoldenTranscriptFiles, SnapshotAndSavedFile) {
  pftest::TempDir dir;
  std::string transcript;
  Case c{"session", PFSAMPLE_PATH, 0, false};
  ASSERT_EQ(RunScript(dir, c, transcript), 0) << transcript;
  EXPECT_EQ(dir.read("notes.txt"), "hello world");
  std::string png = dir.read("sample.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(
    Sample, GoldenTranscript,
    ::testing::Values(Case{"session", PFSAMPLE_PATH, 0, false}, Case{"keyboard", PFSAMPLE_PATH, 0, false},
                      Case{"failed_expectation", PFSAMPLE_PATH, 120, false},
                      Case{"unanswered_box", PFSAMPLE_PATH, 120, false},
                      Case{"unanswered_dialog", PFSAMPLE_PATH, 120, false},
                      Case{"bad_script", PFSAMPLE_PATH, 120, false}, Case{"answers", PFSAMPLE_PATH, 0, false},
                      Case{"unused_answer", PFSAMPLE_PATH, 120, false}, Case{"open_menus", PFSAMPLE_PATH, 120, false}, Case{"timer", PFTIMER_PATH, 3, true},
                      Case{"busy", PFTIMER_PATH, 120, true}, Case{"ended_early", PFTIMER_PATH, 120, true}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.script); });

}  // namespace
