// The golden session of stgview: streams dragged into a sub-storage, copied and moved, and saved;
// olefile lists the saved file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pftest.h"

namespace {

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StgviewSession, DragCopyMoveAndSaveThenOlefileListsTheFile) {
  pftest::TempDir dir;
  std::filesystem::copy_file(PF_COM_TESTDATA "/fixture.stg", dir.host("fixture.stg"));
  dir.mkdir("home");
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.env = {"PF_HOME=" + dir.host("home")};
  pftest::RunResult r = pftest::Run({pftest::ProgramDir() + "/pfrun", "--script", PF_COM_TESTDATA "/stgview.pfs",
                                     "--transcript", dir.host("transcript.txt"), "--", pftest::ProgramDir() + "/stgview",
                                     "fixture.stg"},
                                    options);
  EXPECT_EQ(0, r.code);
  pftest::ExpectGolden(ReadHost(dir.host("transcript.txt")), PF_COM_TESTDATA "/stgview.transcript");
  // The screenshot stays in the build tree to be looked at.
  std::filesystem::create_directories(PF_COM_SESSION_DIR);
  std::filesystem::copy_file(dir.host("stgview.png"), PF_COM_SESSION_DIR "/stgview.png",
                             std::filesystem::copy_options::overwrite_existing);

  std::string py;
  for (std::string p : {"/usr/bin/python3", "python3"})
    if (pftest::HaveTool(p) && pftest::Run({p, "-c", "import olefile"}).ok()) {
      py = p;
      break;
    }
  if (py.empty()) GTEST_SKIP() << "python3-olefile is not installed";
  // The copied and the moved stream are in "Sub" with their bytes (libgsf's fixture: byte i of a
  // stream of n bytes is (i * 7 + n) & 255); the moved one is gone from the root.
  pftest::RunResult list = pftest::Run(
      {py, "-c",
       "import sys, olefile\n"
       "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
       "for p in ole.listdir(streams=True, storages=True):\n"
       "    if ole.get_type(p) == olefile.STGTY_STREAM:\n"
       "        d = ole.openstream(p).read()\n"
       "        ok = d == bytes((i * 7 + len(d)) & 255 for i in range(len(d)))\n"
       "        print('/'.join(p), len(d), 'bytes ok' if ok else 'bytes differ')\n"
       "    else:\n"
       "        print('/'.join(p) + '/')\n",
       dir.host("fixture.stg")},
      {.err = pftest::RunOptions::kWithOut});
  ASSERT_TRUE(list.ok()) << list.out;
  EXPECT_EQ("Alpha 100 bytes ok\n"
            "Empty 0 bytes ok\n"
            "Sub/\n"
            "Sub/Alpha 100 bytes ok\n"
            "Sub/Big 10000 bytes ok\n"
            "Sub/Inner 5000 bytes ok\n"
            "Sub/Tiny 3 bytes ok\n",
            list.out);
}

}  // namespace
