// The project window in the real main program and in the test host: `atrium` or `roster-host`
// runs under pfrun with a script of user actions (NAME.pfs beside this file); the transcript's
// steps and the lines about the project window are compared with NAME.transcript, then what the
// project manager was called with and, for the test host, what reached the host
// (PF_UPDATE_GOLDEN=1 writes them instead). A NAME.ini beside the script is the run's "QOV.INI";
// the files of a NAME.files folder are the run's own files (project files and sources), "@DIR@"
// in them standing for the run's folder as the program names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <filesystem>
#include "pftest.h"
#include <vector>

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

// The runs' folders: inside this test program's private tree, so that two copies of the suite
// running at once never share one.
std::string PatRunsDir() { return pftest::Tree() + "/pf-tmp"; }

// One golden run of `program` (with `args`) in a fresh folder of its own (or, with `folder`, in
// that folder as an earlier run left it); `clock` "virtual" for the test clock, else the real one.
void PatRun(const std::string& prefix, const std::string& name, const std::string& program, const std::string& args, bool virtualClock,
            const std::string& folder = "") {
  const bool fresh = folder.empty();
  const std::string work = PatRunsDir() + "/" + prefix + (fresh ? name : folder);
  const std::string script = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".pfs";
  const std::string golden = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".transcript";
  const std::string ini = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".ini";
  if (fresh) {
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "/home/windows");
  }
  if (std::ifstream(ini).good())
    std::filesystem::copy_file(ini, work + "/home/windows/QOV.INI", std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path files = std::string(PRJWIN_GOLDEN_DIR) + "/" + name + ".files";
  if (std::filesystem::is_directory(files)) {
    // The folder's Windows name: the test's drive table maps the host's root folders under C:.
    std::string dir = "C:" + work;
    for (char& c : dir)
      if (c == '/') c = '\\';
    for (const auto& entry : std::filesystem::directory_iterator(files)) {
      std::string text = PatRead(entry.path().string());
      for (std::size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, dir);
      std::ofstream(work + "/" + entry.path().filename().string(), std::ios::binary) << text;
    }
  }
  pftest::RunOptions o;
  o.cwd = work;
  o.err = pftest::RunOptions::kFile;
  o.errFile = work + "/stderr.txt";
  o.env = {virtualClock ? "PF_CLOCK=virtual" : "PF_CLOCK", "PF_DEBUG_OUTPUT=stderr", "PF_HOME=" + work + "/home"};
  std::vector<std::string> argv = {PRJWIN_PFRUN, "--script", script, "--transcript", work + "/transcript.txt", "--", program};
  for (const std::string& word : pftest::Words(args)) argv.push_back(word);
  const int status = pftest::Run(argv, o).code;
  const std::string got = PatProjectLines(PatRead(work + "/transcript.txt")) + PatRosterCalls(PatRead(work + "/stderr.txt"));
  if (pftest::UpdatingGoldens()) {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(status, 0) << PatRead(work + "/stderr.txt");
  EXPECT_EQ(got, PatRead(golden));
}

class AtriumRun : public ::testing::TestWithParam<const char*> {};

TEST_P(AtriumRun, MatchesGolden) { PatRun("atrium-", GetParam(), PRJWIN_ATRIUM, "", false); }

INSTANTIATE_TEST_SUITE_P(ProjectWindow, AtriumRun, ::testing::Values("project_window", "tree_switch"));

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
  const std::string work = PatRunsDir() + "/host-workspace";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work + "/home/windows");
  for (const char* run : {"host_workspace", "host_workspace_restart", "host_workspace_hidden", "host_workspace_maximized",
                          "host_workspace_normal"}) {
    SCOPED_TRACE(run);
    PatRun("host-", run, PRJWIN_ROSTERHOST, "--workspace", true, "workspace");
  }
}

}  // namespace prjwin_atrium_test
