// exprtool runs compared with their golden transcripts: each testdata/NAME.args (one argument a
// line, paths relative to testdata/) gives golden/NAME.out. PF_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "pftest.h"

namespace {

std::string EgRead(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string EgRun(const std::string& name) {
  std::istringstream args(EgRead(std::string(TESTDATA_DIR) + "/" + name + ".args"));
  std::vector<std::string> argv = {EXPRTOOL_PATH};
  for (std::string line; std::getline(args, line);) {
    // @KIT@ stands for the folder of the built test-kit programs
    size_t at = line.find("@KIT@");
    if (at != std::string::npos) line.replace(at, 5, KIT_DIR);
    argv.push_back(line);
  }
  pftest::RunOptions o;
  o.cwd = TESTDATA_DIR;
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, o);
  if (r.code < 0) return "cannot run exprtool";
  std::string out = r.out;
  // the kit program's modules are named by their source paths: the source tree shows as @SRC@
  std::string root = TESTDATA_DIR;
  const std::string tail = "/debugger/tools/exprtool/testdata";
  if (root.size() > tail.size() && root.compare(root.size() - tail.size(), tail.size(), tail) == 0) {
    root.erase(root.size() - tail.size());
    for (size_t at = out.find(root); at != std::string::npos; at = out.find(root, at + 5)) out.replace(at, root.size(), "@SRC@");
  }
  return out;
}

class ExprToolGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(ExprToolGolden, MatchesItsTranscript) {
  std::string name = GetParam();
  if (EgRead(std::string(TESTDATA_DIR) + "/" + name + ".args").find("@KIT@") != std::string::npos &&
      (std::string(KIT_DIR).empty() || EgRead(std::string(KIT_DIR) + "/hello.exe").empty()))
    GTEST_SKIP() << "the test-kit programs are not built";
  std::string got = EgRun(name);
  std::string goldenPath = std::string(GOLDEN_DIR) + "/" + name + ".out";
  if (pftest::UpdatingGoldens()) {
    std::ofstream(goldenPath, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(got, EgRead(goldenPath)) << name;
}

INSTANTIATE_TEST_SUITE_P(Runs, ExprToolGolden, ::testing::Values("flat", "seg", "m2", "pas", "syms", "syms16", "records", "records16", "m2call", "kit", "kitmethod", "kitframes", "kitregister", "sets", "near16", "far16", "steps"));

}  // namespace
