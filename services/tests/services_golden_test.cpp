// servicehost sessions against the real services, the real project manager and the real build
// client: each script in golden/ runs in a fresh tree holding the project HELLO made by the
// project manager (hello.c and its generated HELLO.MAK), with the fixture compiler in the build
// tool runner's compiler row, and its transcript is compared with the golden one beside it.
// PF_UPDATE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pftest.h"
#include "pfi/paths.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}


std::string WinPath(const std::string& host) { return pf::ToWindows(host); }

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

// The resource editor's test plug-in under the ten plug-in names in this test's layer home, so that
// the editor the sessions start can load its editors.
void RegisterEditorFixture() {
  for (const char* name : {"EMBLEM", "PIXELRY", "PANELER", "ARROWSMITH", "TRELLIS", "TYPECASE", "PHRASEBOOK", "NIBBLER",
                           "KEYRING", "STAMPER"}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, (std::string("VantorixFormwright\\") + name + ".DLL").c_str(), &key),
              ERROR_SUCCESS);
    const std::string path = WinPath(std::string(ATELIER_FIXTURE_DIR) + "/" + name + ".so");
    RegSetValueA(key, nullptr, REG_SZ, path.c_str(), static_cast<DWORD>(path.size()));
    RegCloseKey(key);
  }
}

class ServicehostGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(ServicehostGolden, TranscriptMatches) {
  const std::string name = GetParam();
  const std::string script = std::string(SERVICES_GOLDEN) + "/" + name + ".svs";
  const std::string golden = std::string(SERVICES_GOLDEN) + "/" + name + ".transcript";
  ASSERT_FALSE(ReadAll(script).empty()) << script;

  pftest::TempDir dir;
  dir.write("project.drv", kProjectScript);
  pftest::RunOptions inDir;
  inDir.cwd = dir.host();
  inDir.in = dir.host("project.drv");
  inDir.err = pftest::RunOptions::kWithOut;
  pftest::RunResult made = pftest::Run({ROSTER_DRV}, inDir);
  ASSERT_EQ(made.code, 0) << made.out;
  ASSERT_TRUE(dir.exists("HELLO.MAK")) << made.out;

  if (name == "resource_editor" || name == "resource_editor_script") RegisterEditorFixture();
  const std::string snapshots = pftest::SnapshotDir("services");
  // "#! beside" runs a copy of the host in the tree, so that files beside the program are the
  // tree's own; the libraries are found along PATH.
  std::string program = SERVICEHOST_PROGRAM;
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kFile;
  o.errFile = dir.host("run.err");
  if (ReadAll(script).rfind("#! beside", 0) == 0) {
    dir.write("QOVLOGO.DAT", LogoPicture());
    std::filesystem::copy_file(program, dir.host("servicehost"), std::filesystem::copy_options::overwrite_existing);
    std::string bin = program.substr(0, program.rfind('/'));
    const char* path = std::getenv("PATH");
    o.env.push_back("PATH=" + bin + ":" + (path ? path : ""));
    program = dir.host("servicehost");
  }
  o.env.insert(o.env.end(), {"PF_CLOCK=virtual", "FOREMAN_FIXTURES=" + WinPath(FOREMAN_FIXTURE_DIR),
                             "PROJECT=" + WinPath(dir.host()), "HOSTDIR=" + dir.host(), "SNAPSHOTS=" + snapshots});
  pftest::RunResult ran = pftest::Run({program, script}, o);
  ASSERT_EQ(ran.code, 0) << dir.read("run.err");
  std::string got = ran.out;
  // Screenshots a program of the session wrote into its tree are kept with the others.
  for (const auto& entry : std::filesystem::directory_iterator(dir.host()))
    if (entry.path().extension() == ".png")
      std::filesystem::copy_file(entry.path(), snapshots + "/" + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  if (pftest::UpdatingGoldens()) {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(got, ReadAll(golden)) << "stderr:\n" << dir.read("run.err");
}

INSTANTIATE_TEST_SUITE_P(Sessions, ServicehostGolden,
                         ::testing::Values("startup", "bad_record", "build_road", "build_interrupts", "menus", "external_make", "messages", "run_arguments", "logo_file",
                                           "resource_editor", "resource_editor_script", "open_dialog", "settings_vcs", "import", "import_newdir", "edit_project", "external_make_95", "java_run", "second_program", "build_order"));

}  // namespace
