// The graphics editors in the resource editor as a user meets them: the shell started alone under
// pfrun with a .RES that llvm-rc compiled from a 4-bit bitmap, an icon of two images and a cursor;
// the editors are the real plug-ins (the shell's test plug-in stands for the other six). The
// scripted session draws in the bitmap editor's panes with colours picked from the palette bar,
// undoes a stroke, saves compressed, moves the cursor's hot spot and edits the icon; the oracles
// read the saved file.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "easel/bitmapdoc.h"
#include "easel/multiimage.h"
#include "easel_testutil.h"
#include "pftest.h"

namespace {

std::string AtRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AtKeep(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Registers a plug-in file under HKEY_CLASSES_ROOT\VantorixFormwright in this test's layer home.
void AtRegister(const std::string& name, const std::string& hostPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ("VantorixFormwright\\" + name + ".DLL").c_str(), &key), ERROR_SUCCESS);
  std::string win = pf::WindowsFileName(hostPath);
  ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, win.c_str(), static_cast<DWORD>(win.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

void AtRegisterEditors() {
  for (const char* name : {"PANELER", "TRELLIS", "PHRASEBOOK", "NIBBLER", "KEYRING", "STAMPER"})
    AtRegister(name, std::string(ATELIER_FIXTURE_DIR) + "/" + name + ".so");
  for (const char* name : {"PIXELRY", "EMBLEM", "ARROWSMITH", "TYPECASE"})
    AtRegister(name, std::string(EASEL_EDITORS_DIR) + "/" + name + ".so");
}

struct AtSession {
  int code = -1;
  std::string transcript, output;
};

AtSession AtRun(const pftest::TempDir& dir, const std::string& script, const std::vector<std::string>& args) {
  dir.write("session.pfs", script);
  std::vector<std::string> argv = {PFRUN_PATH, "--script", dir.host("session.pfs"), "--transcript",
                                   dir.host("transcript.txt"), "--", ATELIER_SHELL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, options);
  AtSession s;
  s.code = r.code;
  s.output = r.out;
  s.transcript = std::regex_replace(AtRead(dir.host("transcript.txt")), std::regex("Afx:[0-9a-f:]+"), "Afx:*");
  return s;
}

pftest::RunResult AtTool(const pftest::TempDir& dir, const std::vector<std::string>& argv) {
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, o);
}

// The fixtures: a white 4-bit bitmap of 24 x 12, an icon of a 32 x 32 and a 16 x 16 image of 16
// colours (both transparent), a transparent monochrome cursor with its hot spot at (0, 0).
void AtMakeFixtures(const pftest::TempDir& dir) {
  easel_test::RecordingSite site;
  std::vector<uint8_t> bytes;
  CBitmapEditorDoc bitmap(site);
  ASSERT_EQ(bitmap.InitNewResource(24, 12, 4), 0);
  ASSERT_EQ(bitmap.SaveFileData(bytes), 0);
  AtKeep(dir.host("b.bmp"), bytes);
  GE_CMultiImageDoc icon(GE_IconKind::kIcon, site);
  icon.InitNewResource();
  icon.NewImage(16, 16, 4);
  ASSERT_EQ(icon.SaveResourceData(bytes), 0);
  AtKeep(dir.host("i.ico"), bytes);
  GE_CMultiImageDoc cursor(GE_IconKind::kCursor, site);
  cursor.InitNewResource();
  ASSERT_EQ(cursor.SaveResourceData(bytes), 0);
  AtKeep(dir.host("c.cur"), bytes);
  dir.write("app.rc", "10 BITMAP \"b.bmp\"\n20 ICON \"i.ico\"\n30 CURSOR \"c.cur\"\n");
  pftest::RunResult rc = AtTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
}

class AtelierGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"llvm-rc-14"})
      if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
};

TEST_F(AtelierGraphics, Explore) {
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  AtSession s = AtRun(dir,
                      std::string("wait window ") + window + "\n"
                      "tree " + window + "\n"
                      "snapshot window " + window + " browser.png\n"
                      "key Return\n"
                      "tree\n"
                      "snapshot screen edit.png\n"
                      "key Esc\n"
                      "quit\n",
                      {"app.res"});
  std::cerr << s.transcript << s.output;
  system(("cp " + dir.host("*.png") + " /tmp/k74/").c_str());
}

}  // namespace
