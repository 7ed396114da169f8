// The agent over its real link, driven by the scripted front end: the transcripts are the record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pftest.h"

namespace {

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; !from.empty() && (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Runs the front end over `script` in a layer home of the test's own and compares with the golden.
void RunGolden(const std::string& name, const std::string& script, const std::string& kitWin,
               const std::vector<std::string>& env) {
  const std::string dir = ::testing::TempDir() + "/outpost-" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/home");
  const std::string scriptPath = dir + "/script";
  std::ofstream(scriptPath) << script;
  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  options.env = env;
  options.env.push_back("PF_HOME=" + dir + "/home");
  options.env.push_back("TMPDIR=" + dir);
  const pftest::RunResult ran = pftest::Run({FRONTEND_PATH, OUTPOST_PATH, scriptPath}, options);
  std::string got = ran.out + "exit " + std::to_string(ran.code) + "\n";
  if (!kitWin.empty()) got = Replace(got, kitWin, "KIT");
  pftest::ExpectGolden(got, std::string(OUTPOST_GOLDEN_DIR) + "/" + name + ".txt");
}

}  // namespace

// The test kit's folder as the agent names it (drive C: and backslashes).
static std::string KitFolder() {
  std::string kit = "C:" + std::string(KIT_DIR);
  for (char& c : kit)
    if (c == '/') c = '\\';
  return kit;
}

// A handle that names no window of the front end: the box, and the agent ends.
TEST(OutpostGolden, InvalidFrontEndHandle) {
  RunGolden("invalid", "start 77\nend\n", "", {});
}

// Go and step after the program was ended: the ended program's windows are gone, so nothing is
// frozen and no pump waits on its thread; each command gets its stop reply (-1, no window) and
// the agent still quits. The program loaded again gets windows of its own.
TEST(OutpostGolden, RunAfterTheProgramEnded) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string kit = KitFolder();
  const std::string script =
      "start 4242\n"
      "cmd 9 text=" + kit + "\n"
      "cmd 10 text=hello\n"
      "cmd 50\n"
      "cmd 26\n"
      "cmd 28\n"
      "show\n"
      "cmd 10 text=hello\n"
      "cmd 37 data=0420104000000000\n"
      "cmd 26\n"
      "unpump 0x0103\n"
      "show\n"
      "cmd 51\n"
      "end\n";
  RunGolden("ended", script, kit, {"PF_OUTPOST_WINDOWS=HELLO.EXE,USER.EXE"});
}

// A kit program under the emulator: load, a breakpoint, registers and memory, a step, frozen and
// thawed windows with the pump, the end.
TEST(OutpostGolden, KitProgramSession) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string kit = KitFolder();
  const std::string script =
      "start 4242\n"
      "cmd 8\n"
      "cmd! 99\n"
      "cmd 8\n"
      "show\n"
      "cmd 9 text=" + kit + "\n"
      "cmd 10 text=/opt hello a b\n"
      "cmd 34\n"
      "cmd 33 data=0100\n"
      "skipbreak\n"
      "# a breakpoint at add (its first byte, 0x55)\n"
      "cmd 37 data=0420104000000000\n"
      "cmd 26\n"
      "# the frozen window refuses closing and commands\n"
      "post 0x0101 0x10\n"
      "post 0x0101 0x111 5\n"
      "# uncovered, it paints white\n"
      "post 0x0101 0x0F\n"
      "unpump 0x0101\n"
      "show\n"
      "# while stopped, the pump runs again after each command\n"
      "cmd 18 flat=401020 count=4\n"
      "unpump 0x0101\n"
      "cmd 22 flat=401020 len=1\n"
      "unpump 0x0101\n"
      "cmd 22 flat=10 len=1\n"
      "unpump 0x0101\n"
      "# a post while the pump is active waits for the thaw\n"
      "cmd 45 data=010111010700000009000000\n"
      "unpump 0x0101\n"
      "show\n"
      "cmd 28\n"
      "unpump 0x0101\n"
      "show\n"
      "cmd 38\n"
      "unpump 0x0101\n"
      "cmd 26\n"
      "show\n"
      "cmd 51\n"
      "end\n";
  RunGolden("kit", script, kit, {"PF_OUTPOST_WINDOWS=HELLO.EXE,USER.EXE"});
}
