// The golden session of tlbview: a widl-made library opened through the file dialog, a dispatch
// interface with its properties and methods expanded.
#include <gtest/gtest.h>

#include <filesystem>

#include "pftest.h"
#include "widltest.h"

namespace {

TEST(TlbviewSession, OpensALibraryAndExpandsADispatchInterface) {
  std::string missing = widltest::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  pftest::TempDir dir;
  std::string why;
  ASSERT_FALSE(widltest::Compile(dir, "automation", &why).empty()) << why;
  dir.mkdir("home");
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.env = {"PF_HOME=" + dir.host("home")};
  pftest::RunResult r = pftest::Run({pftest::ProgramDir() + "/pfrun", "--script", PF_COM_TESTDATA "/tlbview.pfs",
                                     "--transcript", dir.host("transcript.txt"), "--",
                                     pftest::ProgramDir() + "/tlbview"},
                                    options);
  EXPECT_EQ(0, r.code);
  pftest::ExpectGolden(widltest::ReadHost(dir.host("transcript.txt")), PF_COM_TESTDATA "/tlbview.transcript");
  // The screenshot stays in the build tree to be looked at.
  std::filesystem::create_directories(PF_COM_SESSION_DIR);
  std::filesystem::copy_file(dir.host("tlbview.png"), PF_COM_SESSION_DIR "/tlbview.png",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
