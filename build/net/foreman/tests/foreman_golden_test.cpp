// buildhost sessions against the real build client: each script in golden/ runs in a fresh tree
// holding a project made by the project manager (A.CPP, B.CPP, P.RC and its generated P.MAK), with
// the fixture tools in the compiler, linker and resource compiler rows, and its transcript is
// compared with the golden one beside it. PF_UPDATE_GOLDEN=1 rewrites the golden files.
//
// Header lines of a script: "#! env NAME=VALUE" sets a variable for buildhost, "#! scatter DIR"
// puts that fixture folder of distribution libraries on the module search path. Snapshots go to
// pftest::SnapshotDir("foreman") (%FOREMAN_SNAPSHOTS%).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"
#include "pfi/paths.h"

namespace {

std::string GoldenRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}


// Windows form of a host path under the test program's drive table.
std::string WinPath(const std::string& host) { return pf::ToWindows(host); }

constexpr char kProjectScript[] =
    "WRITE A.CPP #include \"A.H\"\\nint a() { return 1; }\\n\n"
    "WRITE A.H int a();\\n\n"
    "WRITE B.CPP int main() { return 0; }\\n\n"
    "WRITE P.RC \\n\n"
    "CREATENEWPROJECT P\n"
    "ADDPROJECTFILE A.CPP\n"
    "ADDPROJECTFILE B.CPP\n"
    "ADDPROJECTFILE P.RC\n"
    "SETCURRENTOPTIONINDEX 1\n"
    "UPDATEPROJECT\n"
    "CHECKMAKEFILEEXISTS\n"
    "UPDATEPROJECT\n";

class BuildhostGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(BuildhostGolden, TranscriptMatches) {
  const std::string name = GetParam();
  const std::string script = std::string(FOREMAN_GOLDEN) + "/" + name + ".bhs";
  const std::string golden = std::string(FOREMAN_GOLDEN) + "/" + name + ".transcript";
  const std::string text = GoldenRead(script);
  ASSERT_FALSE(text.empty()) << script;

  pftest::TempDir dir;
  dir.write("project.drv", kProjectScript);
  pftest::RunOptions inDir;
  inDir.cwd = dir.host();
  inDir.in = dir.host("project.drv");
  inDir.err = pftest::RunOptions::kWithOut;
  pftest::RunResult made = pftest::Run({ROSTER_DRV}, inDir);
  ASSERT_EQ(made.code, 0) << made.out;
  ASSERT_TRUE(dir.exists("P.MAK")) << made.out;

  const std::string snapshots = pftest::SnapshotDir("foreman");
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  o.env = {"PF_CLOCK=virtual", "FOREMAN_FIXTURES=" + WinPath(FOREMAN_FIXTURE_DIR),
           "FOREMAN_SNAPSHOTS=" + snapshots};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("#! env ", 0) == 0) o.env.push_back(line.substr(7));
    if (line.rfind("#! scatter ", 0) == 0) {
      const char* path = std::getenv("PATH");
      o.env.push_back("PATH=" + std::string(FOREMAN_FIXTURE_DIR) + "/" + line.substr(11) + ":" + (path ? path : ""));
    }
  }
  pftest::RunResult ran = pftest::Run({BUILDHOST_PROGRAM, script}, o);
  std::string out = ran.out;
  EXPECT_EQ(ran.code, 0) << out;
  // Instruction addresses differ from build to build.
  out = std::regex_replace(out, std::regex("at [0-9A-F]{4}:[0-9A-F]{8,16}\\)"), "at XXXX:XXXXXXXX)");

  if (pftest::UpdatingGoldens()) {
    std::ofstream(golden, std::ios::binary) << out;
    return;
  }
  EXPECT_EQ(out, GoldenRead(golden)) << "script " << script;
}

INSTANTIATE_TEST_SUITE_P(Sessions, BuildhostGolden,
                         ::testing::Values("entry", "build", "fallbacks", "incompatible", "distributed",
                                           "exceptions", "cancel", "pumping", "queue", "status", "stateflag", "lastjob"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
