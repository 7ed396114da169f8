// The project window in the real main program: `atrium` runs under pfrun with a script of user
// actions (NAME.pfs beside this file); the transcript's steps and the lines about the project
// window are compared with NAME.transcript, then what the project manager was called with
// (PF_UPDATE_GOLDEN=1 writes them instead).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace prjwin_atrium_test {

std::string PatRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the project window did: every step, the project window's own lines, the window tree and
// the exit code (the main program's other windows have golden runs of their own).
std::string PatProjectLines(const std::string& transcript) {
  std::istringstream in(transcript);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("> ", 0) == 0 || line.rfind("| ", 0) == 0 || line.rfind("exit ", 0) == 0 || line.rfind("fail", 0) == 0 ||
        line.find("Peerline Project View Class") != std::string::npos)
      out += line + "\n";
  return out;
}

// The project manager's calls in their order, without the idle calls (their number depends on
// timing).
std::string PatRosterCalls(const std::string& err) {
  std::istringstream in(err);
  std::string line, out = "-- calls --\n";
  while (std::getline(in, line))
    if (line.rfind("roster: ", 0) == 0 && line.find("IDLE") == std::string::npos) out += line + "\n";
  return out;
}

class AtriumRun : public ::testing::TestWithParam<const char*> {};

TEST_P(AtriumRun, MatchesGolden) {
  const std::string name = GetParam();
  const std::string work = std::string(PRJWIN_SNAP_DIR) + "/atrium-" + name;
  const std::string script = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".pfs";
  const std::string golden = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".transcript";
  ASSERT_EQ(std::system(("rm -rf '" + work + "' && mkdir -p '" + work + "/home'").c_str()), 0);
  const std::string cmd = "cd '" + work + "' && env -u PF_CLOCK PF_DEBUG_OUTPUT=stderr PF_HOME='" + work + "/home' '" + PRJWIN_PFRUN + "' --script '" + script +
                          "' --transcript '" + work + "/transcript.txt' -- '" + PRJWIN_ATRIUM + "' 2>'" + work + "/stderr.txt'";
  const int status = std::system(cmd.c_str());
  const std::string got = PatProjectLines(PatRead(work + "/transcript.txt")) + PatRosterCalls(PatRead(work + "/stderr.txt"));
  if (const char* update = std::getenv("PF_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(status, 0) << PatRead(work + "/stderr.txt");
  EXPECT_EQ(got, PatRead(golden));
}

INSTANTIATE_TEST_SUITE_P(ProjectWindow, AtriumRun, ::testing::Values("project_window"));

}  // namespace prjwin_atrium_test
