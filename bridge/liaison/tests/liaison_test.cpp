// The editor bridge: its bitmap table and internal-error text, the golden runs of the test host
// (start-up with the editor library, every forwarding export against the recording double) and
// the internal-error report of a broken binding, shown by the host under a script.
// PF_UPDATE_GOLDEN=1 writes the golden transcripts instead of comparing them.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gditable.h"
#include "internalerror.h"
#include "pftest.h"

namespace {

TEST(GdiTable, KeepsEachHandleOnceAndDeletesNewestFirst) {
  liaison::cGdiTable table;
  auto h = [](int n) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(0x1000 + n)); };
  EXPECT_EQ(table.Add(h(1)), liaison::cGdiTable::eAdd::kStored);
  EXPECT_EQ(table.Add(h(1)), liaison::cGdiTable::eAdd::kPresent);
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(table.Add(nullptr), liaison::cGdiTable::eAdd::kNull);
  for (int i = 2; i <= 32; ++i) ASSERT_EQ(table.Add(h(i)), liaison::cGdiTable::eAdd::kStored) << i;
  EXPECT_EQ(table.Add(h(33)), liaison::cGdiTable::eAdd::kFull);
  EXPECT_EQ(table.Add(h(7)), liaison::cGdiTable::eAdd::kPresent);  // a known one still is no error
  std::vector<HGDIOBJ> deleted;
  table.DeleteAll([&](HGDIOBJ x) { deleted.push_back(x); });
  ASSERT_EQ(deleted.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(deleted[static_cast<size_t>(i)], h(32 - i));
  EXPECT_EQ(table.Count(), 0);
}

TEST(InternalErrorText, IsCutToEightyCharacters) {
  char text[liaison::kInternalErrorLength + 1];
  liaison::FormatInternalError(text, "pAlloc", 212);
  EXPECT_STREQ(text, "'pAlloc' on line 212 in file 'rpcapp'");
  std::string longExpression(100, 'x');
  liaison::FormatInternalError(text, longExpression.c_str(), 7);
  EXPECT_EQ(std::strlen(text), 80u);
  EXPECT_EQ(std::string(text), "'" + std::string(79, 'x'));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program with the arguments, a private layer home and its standard output in a file;
// answers its exit code.
int RunProgram(const std::vector<std::string>& args, const pftest::TempDir& dir, const std::string& outFile) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.host().c_str()) != 0) _exit(126);
    setenv("PF_HOME", dir.host("home").c_str(), 1);
    setenv("PF_DISPLAY", "headless", 1);
    unsetenv("ATRIUM_STANDIN");
    unsetenv("ATRIUM_STANDIN_LOG");
    if (!freopen(outFile.c_str(), "w", stdout)) _exit(125);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CompareWithGolden(const std::string& got, const std::string& name) {
  pftest::ExpectGolden(got, std::string(LIAISON_GOLDEN_DIR) + "/" + name + ".out");
}

class HostRun : public ::testing::TestWithParam<const char*> {};

TEST_P(HostRun, TranscriptMatchesTheKeptOne) {
  pftest::TempDir dir;
  std::string out = dir.host("out.txt");
  int code = RunProgram({LIAISON_HOST_PATH, GetParam()}, dir, out);
  EXPECT_EQ(code, 0);
  CompareWithGolden(ReadFile(out), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Liaison, HostRun, ::testing::Values("startup", "double"));

struct BrokenCase {
  const char* name;
  std::vector<std::string> args;
  const char* expression;
};

class InternalError : public ::testing::TestWithParam<BrokenCase> {};

// The report: a beep, then the task-modal stop box with the expression, the line and "rpcapp",
// and the process ends (the host never reaches its next step).
TEST_P(InternalError, ShowsTheBoxAndEndsTheProcess) {
  const BrokenCase& c = GetParam();
  pftest::TempDir dir;
  std::string script = dir.host("steps.pfs");
  std::ofstream(script) << "answer box \"ASSERTION FAILURE\" OK\n";
  std::string transcript = dir.host("transcript.txt");
  std::vector<std::string> args = {PFRUN_PATH, "--script", script, "--transcript", transcript, "--", LIAISON_HOST_PATH};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunProgram(args, dir, dir.host("out.txt"));
  std::string shown = ReadFile(transcript);
  std::string box = "box \"ASSERTION FAILURE\" \"'" + std::string(c.expression) + "' on line ";
  std::size_t at = shown.find(box);
  ASSERT_NE(at, std::string::npos) << shown;
  std::string rest = shown.substr(at + box.size());
  EXPECT_NE(rest.find(" in file 'rpcapp'\" MB_OK|MB_ICONHAND|0x2000 -> IDOK\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("beep MB_OK\nbox \"ASSERTION FAILURE\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("exit 3"), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(dir.host("out.txt")).find("bound without a report"), std::string::npos);
}

const BrokenCase kBroken[] = {
    {"first_interface", {"missing", "28"}, "pAppCommands"},
    {"advise_holder", {"missing", "40"}, "pAppAdviseHolder"},
    {"last_interface", {"missing", "54"}, "pEditorState"},
    {"bitmap_table_full", {"bitmaps"}, "nGdiArraySz > iGdiArrayOffset"},
};

INSTANTIATE_TEST_SUITE_P(Liaison, InternalError, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
