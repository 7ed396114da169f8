// The tabbed-dialog demonstration run by scripted sessions, one scenario per process: what the
// session did and saw (the transcript) and every notification the pages got (the demo's log) are
// compared with golden/NAME.transcript. PF_UPDATE_GOLDEN=1 writes them anew.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pftest.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
}

class TabDialogDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(TabDialogDemo, SessionMatchesTheKeptOne) {
  const std::string name = GetParam();
  pftest::TempDir dir;
  dir.mkdir("home");
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kFile;
  o.errFile = dir.host("log.txt");
  o.env = {"PF_HOME=" + dir.host("home")};
  o.timeoutSeconds = 300;
  const std::string transcript = dir.host("transcript.txt");
  pftest::RunResult r = pftest::Run({PFRUN_PATH, "--script", std::string(GOLDEN_DIR) + "/" + name + ".pfs", "--transcript",
                                     transcript, "--timeout", "30000", "--", DEMO_PATH},
                                    o);
  std::string got = ReadFile(transcript) + "-- log --\n" + ReadFile(dir.host("log.txt"));
  std::string run = dir.win("");
  if (!run.empty() && run.back() == '\\') run.pop_back();
  ReplaceAll(got, run, "<run>");
  EXPECT_EQ(r.code, 0) << got;
  pftest::ExpectGolden(got, std::string(GOLDEN_DIR) + "/" + name + ".transcript");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TabDialogDemo, ::testing::Values("keys", "files", "refuses", "escape"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
