// servicehost sessions against the real services, the real project manager and the real build
// client: each script in golden/ runs in a fresh tree holding the project HELLO made by the
// project manager (hello.c and its generated HELLO.MAK), with the fixture compiler in the build
// tool runner's compiler row, and its transcript is compared with the golden one beside it.
// SERVICES_UPDATE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pftest.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string WinPath(std::string host) {
  for (char& ch : host)
    if (ch == '/') ch = '\\';
  return "C:" + host;
}

constexpr char kProjectScript[] =
    "WRITE hello.c int main() { return 0; }\\n\n"
    "CREATENEWPROJECT HELLO\n"
    "ADDPROJECTFILE hello.c\n"
    "SETCURRENTOPTIONINDEX 1\n"
    "UPDATEPROJECT\n"
    "CHECKMAKEFILEEXISTS\n"
    "UPDATEPROJECT\n";

// A 24-bit bitmap file of 200 x 60 pixels: a colour ramp.
std::string LogoPicture() {
  const int w = 200, h = 60, stride = (w * 3 + 3) & ~3;
  std::string data(static_cast<std::size_t>(stride) * h, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = &data[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
      p[0] = static_cast<char>(x * 255 / w);
      p[1] = static_cast<char>(y * 255 / h);
      p[2] = static_cast<char>(128);
    }
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string info = le(40, 4) + le(w, 4) + le(h, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(static_cast<uint32_t>(data.size()), 4) +
                     le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
  std::string head = "BM" + le(static_cast<uint32_t>(14 + info.size() + data.size()), 4) + le(0, 4) + le(54, 4);
  return head + info + data;
}

class ServicehostGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(ServicehostGolden, TranscriptMatches) {
  const std::string name = GetParam();
  const std::string script = std::string(SERVICES_GOLDEN) + "/" + name + ".svs";
  const std::string golden = std::string(SERVICES_GOLDEN) + "/" + name + ".transcript";
  ASSERT_FALSE(ReadAll(script).empty()) << script;

  pftest::TempDir dir;
  dir.write("project.drv", kProjectScript);
  std::string make = "cd " + Quoted(dir.host()) + " && " + Quoted(ROSTER_DRV) + " < project.drv > project.out 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << dir.read("project.out");
  ASSERT_TRUE(dir.exists("HELLO.MAK")) << dir.read("project.out");

  std::system(("mkdir -p " + Quoted(SERVICES_SNAPSHOT_DIR)).c_str());
  // "#! beside" runs a copy of the host in the tree, so that files beside the program are the
  // tree's own; the libraries are found along PATH.
  std::string program = SERVICEHOST_PROGRAM;
  std::string env;
  if (ReadAll(script).rfind("#! beside", 0) == 0) {
    dir.write("QOVLOGO.DAT", LogoPicture());
    ASSERT_EQ(std::system(("cp " + Quoted(program) + " " + Quoted(dir.host("servicehost"))).c_str()), 0);
    std::string bin = program.substr(0, program.rfind('/'));
    env = " PATH=" + Quoted(bin) + ":\"$PATH\"";
    program = dir.host("servicehost");
  }
  std::string run = "cd " + Quoted(dir.host()) + " && env" + env + " PF_CLOCK=virtual FOREMAN_FIXTURES=" +
                    Quoted(WinPath(FOREMAN_FIXTURE_DIR)) + " PROJECT=" + Quoted(WinPath(dir.host())) + " SNAPSHOTS=" + Quoted(SERVICES_SNAPSHOT_DIR) + " " +
                    Quoted(program) + " " + Quoted(script) + " > run.out 2> run.err";
  ASSERT_EQ(std::system(run.c_str()), 0) << dir.read("run.err");
  std::string got = dir.read("run.out");
  if (std::getenv("SERVICES_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(got, ReadAll(golden)) << "stderr:\n" << dir.read("run.err");
}

INSTANTIATE_TEST_SUITE_P(Sessions, ServicehostGolden,
                         ::testing::Values("startup", "bad_record", "build_road", "build_interrupts", "menus", "external_make", "messages", "run_arguments", "logo_file",
                                           "resource_editor", "open_dialog", "settings_vcs", "import", "edit_project", "external_make_95", "java_run", "second_program"));

}  // namespace
