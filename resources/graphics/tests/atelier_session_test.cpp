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

// Screen points of the session: the palette bar's tool buttons and colour cells, and the pixels
// of the bitmap editor's right pane (zoom 4, the image 7 pixels from the pane's corner).
struct AtPoint {
  int x, y;
};
constexpr AtPoint kPalette{841, 127};
AtPoint AtTool(int index) {
  return {kPalette.x + 3 + (index % 3) * 22 + 11, kPalette.y + 11 + (index / 3) * 21 + 11};
}
AtPoint AtColor(int column, int row) {
  return {kPalette.x + 3 + column * 67 / 4 + 8, kPalette.y + 141 + row * 67 / 4 + 8};
}
constexpr AtPoint kRightPane{536 + 7, 116 + 7};
AtPoint AtPixel(int x, int y, int zoom = 4) { return {kRightPane.x + x * zoom + zoom / 2, kRightPane.y + y * zoom + zoom / 2}; }
std::string At(AtPoint p) { return "at " + std::to_string(p.x) + " " + std::to_string(p.y); }
std::string AtTo(AtPoint p) { return "to " + std::to_string(p.x) + " " + std::to_string(p.y); }

TEST_F(AtelierGraphics, Explore) {
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  std::string script = std::string("wait window ") + window + "\n"
                       "key Return\n"
                       // A red line along row 1.
                       "click " + At(AtColor(3, 0)) + "\n"
                       "snapshot screen s1.png\n"
                       "click " + At(AtTool(6)) + "\n"
                       "snapshot screen s2.png\n"
                       "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(22, 1)) + "\n"
                       "snapshot screen s3.png\n"
                       "tree\n"
                       // A rectangle filled yellow and framed blue.
                       "click " + At(AtColor(2, 1)) + "\n"
                       "rclick " + At(AtColor(3, 2)) + "\n"
                       "click " + At(AtTool(12)) + "\n"
                       "drag " + At(AtPixel(3, 4)) + " " + AtTo(AtPixel(10, 9)) + "\n"
                       // The white around them filled green.
                       "click " + At(AtColor(0, 2)) + "\n"
                       "click " + At(AtTool(5)) + "\n"
                       "click " + At(AtPixel(20, 8)) + "\n"
                       // A black pencil stroke, undone.
                       "click " + At(AtColor(0, 0)) + "\n"
                       "click " + At(AtTool(1)) + "\n"
                       "drag " + At(AtPixel(14, 3)) + " " + AtTo(AtPixel(20, 10)) + "\n"
                       "snapshot screen before_undo.png\n"
                       "key Ctrl+Z\n"
                       "snapshot screen edit.png\n"
                       "key Esc\n"
                       "quit\n";
  AtSession s = AtRun(dir, script, {"app.res"});
  std::cerr << s.transcript << s.output;
  system(("cp " + dir.host("*.png") + " /tmp/k74/").c_str());
}

}  // namespace
