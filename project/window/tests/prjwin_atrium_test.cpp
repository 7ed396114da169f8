// The project window in the real main program and in the test host: `atrium` or `roster-host`
// runs under pfrun with a script of user actions (NAME.pfs beside this file); the transcript's
// steps and the lines about the project window are compared with NAME.transcript, then what the
// project manager was called with and, for the test host, what reached the host
// (PF_UPDATE_GOLDEN=1 writes them instead). A NAME.ini beside the script is the run's "QOV.INI".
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
    if (line.rfind("> ", 0) == 0 || line.rfind("| ", 0) == 0 || line.rfind("exit ", 0) == 0 || line.rfind("fail", 0) == 0 || line.rfind("box ", 0) == 0 ||
        line.find("Peerline Project View Class") != std::string::npos)
      out += line + "\n";
  return out;
}

// The project manager's calls (and the test host's lines) in their order, without the idle calls
// (their number depends on timing).
std::string PatRosterCalls(const std::string& err) {
  std::istringstream in(err);
  std::string line, out = "-- calls --\n";
  while (std::getline(in, line))
    if ((line.rfind("roster: ", 0) == 0 || line.rfind("host: ", 0) == 0) && line.find("IDLE") == std::string::npos) out += line + "\n";
  return out;
}

// One golden run of `program` (with `args`) in a fresh folder of its own (or, with `folder`, in
// that folder as an earlier run left it); `clock` "virtual" for the test clock, else the real one.
void PatRun(const std::string& prefix, const std::string& name, const std::string& program, const std::string& args, bool virtualClock,
            const std::string& folder = "") {
  const bool fresh = folder.empty();
  const std::string work = std::string(PRJWIN_SNAP_DIR) + "/" + prefix + (fresh ? name : folder);
  const std::string script = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".pfs";
  const std::string golden = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".transcript";
  const std::string ini = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".ini";
  if (fresh) {
    ASSERT_EQ(std::system(("rm -rf '" + work + "' && mkdir -p '" + work + "/home/windows'").c_str()), 0);
  }
  if (std::ifstream(ini).good()) {
    ASSERT_EQ(std::system(("cp '" + ini + "' '" + work + "/home/windows/QOV.INI'").c_str()), 0);
  }
  const std::string clock = virtualClock ? "PF_CLOCK=virtual " : "-u PF_CLOCK ";
  const std::string cmd = "cd '" + work + "' && env " + clock + "PF_DEBUG_OUTPUT=stderr PF_HOME='" + work + "/home' '" + PRJWIN_PFRUN +
                          "' --script '" + script + "' --transcript '" + work + "/transcript.txt' -- '" + program + "' " + args + " 2>'" + work +
                          "/stderr.txt'";
  const int status = std::system(cmd.c_str());
  const std::string got = PatProjectLines(PatRead(work + "/transcript.txt")) + PatRosterCalls(PatRead(work + "/stderr.txt"));
  if (const char* update = std::getenv("PF_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(status, 0) << PatRead(work + "/stderr.txt");
  EXPECT_EQ(got, PatRead(golden));
}

class AtriumRun : public ::testing::TestWithParam<const char*> {};

TEST_P(AtriumRun, MatchesGolden) { PatRun("atrium-", GetParam(), PRJWIN_ATRIUM, "", false); }

INSTANTIATE_TEST_SUITE_P(ProjectWindow, AtriumRun, ::testing::Values("project_window"));

// The test host's runs: the script's name, then the host's arguments.
struct PatHostRun {
  const char* name;
  const char* args;
};
class RosterHostRun : public ::testing::TestWithParam<PatHostRun> {};

TEST_P(RosterHostRun, MatchesGolden) { PatRun("host-", GetParam().name, PRJWIN_ROSTERHOST, GetParam().args, true); }

INSTANTIATE_TEST_SUITE_P(ProjectWindow, RosterHostRun,
                         ::testing::Values(PatHostRun{"host_link", ""}, PatHostRun{"host_reopen", "--reopen"},
                                           PatHostRun{"host_lists", ""}, PatHostRun{"host_subproject", ""},
                                           PatHostRun{"host_frame", ""}, PatHostRun{"host_header", ""},
                                           PatHostRun{"host_commands", ""}, PatHostRun{"host_parser", "--editor"},
                                           PatHostRun{"host_java", "--java"}),
                         [](const ::testing::TestParamInfo<PatHostRun>& info) { return std::string(info.param.name); });

// The host started again and again in one folder: the project window's place, size, hidden and
// maximized state come back from the workspace the run before saved. Each run has its golden.
TEST(RosterHostRestarts, TheWorkspaceBringsTheProjectWindowBack) {
  const std::string work = std::string(PRJWIN_SNAP_DIR) + "/host-workspace";
  ASSERT_EQ(std::system(("rm -rf '" + work + "' && mkdir -p '" + work + "/home/windows'").c_str()), 0);
  for (const char* run : {"host_workspace", "host_workspace_restart", "host_workspace_hidden", "host_workspace_maximized",
                          "host_workspace_normal"}) {
    SCOPED_TRACE(run);
    PatRun("host-", run, PRJWIN_ROSTERHOST, "--workspace", true, "workspace");
  }
}

}  // namespace prjwin_atrium_test
