// The dialog editor in the resource editor as a user runs it: the shell started alone under pfrun
// with a scripted session, the real PANELER.DLL registered in this test's own layer home and the
// shell's test plug-in under the other nine names; a .RES made by llvm-rc-14 is opened, its
// dialog edited in place and the file saved, and what was saved is read by windres.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "pftest.h"

namespace {

const char* const kOthers[9] = {"EMBLEM", "PIXELRY", "ARROWSMITH", "TRELLIS", "TYPECASE",
                                "PHRASEBOOK", "NIBBLER", "KEYRING", "STAMPER"};

// The module for a plug-in's file name, under HKEY_CLASSES_ROOT\VantorixFormwright.
void Register(const std::string& name, const std::string& hostPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ("VantorixFormwright\\" + name + ".DLL").c_str(), &key), ERROR_SUCCESS);
  std::string win = pf::WindowsFileName(hostPath);
  ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, win.c_str(), static_cast<DWORD>(win.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

pftest::RunResult Tool(const pftest::TempDir& dir, const std::vector<std::string>& argv) {
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, o);
}

struct Session {
  int code = -1;
  std::string transcript, output;
};

// The shell under pfrun with the script, in the test's folder, the file named on its command line.
Session RunShell(const pftest::TempDir& dir, const std::string& script, const std::string& file) {
  dir.write("session.pfs", script);
  std::vector<std::string> argv = {PFRUN_PATH, "--script", dir.host("session.pfs"), "--transcript",
                                   dir.host("transcript.txt"), "--", ATELIER_SHELL_PATH, file};
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, options);
  Session s;
  s.code = r.code;
  s.output = r.out;
  s.transcript = std::regex_replace(dir.read("transcript.txt"), std::regex("Afx:[0-9a-f:]+"), "Afx:*");
  return s;
}

// The control statements of a dialog as windres writes it, one a line, without indentation.
std::string ControlLines(const std::string& rc) {
  std::istringstream in(rc);
  std::string line, out;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "BEGIN") inside = true;
    else if (line == "END") inside = false;
    else if (inside) out += line.substr(line.find_first_not_of(' ')) + "\n";
  }
  return out;
}

void KeepSnapshot(const pftest::TempDir& dir, const char* png) {
  std::string shot = dir.read(png);
  ASSERT_GT(shot.size(), 8u) << png;
  EXPECT_EQ(shot.substr(1, 3), "PNG") << png;
  std::ofstream(pftest::SnapshotDir("paneler") + "/" + png, std::ios::binary) << shot;
}

class DialogEditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
      if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    for (const char* name : kOthers) Register(name, std::string(ATELIER_FIXTURE_DIR) + "/" + name + ".so");
    Register("PANELER", PANELER_PATH);
  }
};

// The user's road: the .RES opens, Enter opens the dialog in place with its controls as real
// windows on the grid; the palette's push-button tool places a button where the dialog is
// clicked; a rubber band selects three controls, a drag moves them on the grid and Ctrl+Z puts
// them back; the new button is sized by its bottom-right handle and put first in the tab order,
// which Display Tab Stops shows; the
// test dialog runs from the Dialog menu, its push button leaves it open and Escape closes it;
// Esc leaves the editor and Ctrl+S saves. windres reads the saved file: the new button with its
// kind's style and the rectangle it was given, first, the other controls where they were.
TEST_F(DialogEditorSession, ADialogOfAResFileIsEditedInPlaceAndSaved) {
  pftest::TempDir dir;
  dir.write("app.rc",
            "101 DIALOG 0, 0, 200, 110\n"
            "STYLE 0x80C80080\n"
            "CAPTION \"Settings\"\n"
            "FONT 8, \"MS Sans Serif\"\n"
            "BEGIN\n"
            "    LTEXT \"&Name:\", -1, 7, 9, 30, 8\n"
            "    EDITTEXT 1001, 40, 7, 100, 12, 0x80\n"
            "    GROUPBOX \"Options\", -1, 7, 26, 133, 48\n"
            "    AUTOCHECKBOX \"&Check spelling\", 1002, 14, 38, 80, 10\n"
            "    AUTORADIOBUTTON \"&Fast\", 1003, 14, 54, 50, 10\n"
            "    DEFPUSHBUTTON \"OK\", 1, 146, 7, 50, 14\n"
            "    PUSHBUTTON \"Cancel\", 2, 146, 24, 50, 14\n"
            "END\n");
  pftest::RunResult rc = Tool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  std::filesystem::copy_file(dir.host("app.res"), dir.host("before.res"));
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  Session s = RunShell(dir,
                       std::string("wait window ") + window + "\n"
                       "key Return\n"
                       "wait window " + window + "/PanelerDialogFrame\n"
                       "tree " + window + "\n"
                       "snapshot window " + window + " editor.png\n"
                       "click RE_PaletteBar at 37 66\n"
                       "click " + window + "/PanelerDialogFrame at 252 72\n"
                       "drag at 320 200 to 490 255\n"
                       "snapshot window " + window + " selected.png\n"
                       "drag at 410 216 to 438 242\n"
                       "snapshot window " + window + " moved.png\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "key Ctrl+Z\n"
                       "snapshot window " + window + " undone.png\n"
                       "tree " + window + "/PanelerDialogFrame\n"
                       "click " + window + "/PanelerDialogFrame/1000\n"
                       "drag at 657 242 to 643 255\n"
                       "tree " + window + "/PanelerDialogFrame/1000\n"
                       "click at 274 43\n"
                       "menu \"Tab Order\" \"First\"\n"
                       "click at 225 43\n"
                       "menu \"Display Tab Stops\"\n"
                       "snapshot window " + window + " tabs.png\n"
                       "click at 225 43\n"
                       "menu \"Test Dialog...\"\n"
                       "snapshot window \"Settings\" test.png\n"
                       "tree \"Settings\"\n"
                       "click \"Settings\"/1000\n"
                       "expect window \"Settings\"\n"
                       "key Esc\n"
                       "expect no window \"Settings\"\n"
                       "snapshot screen screen.png\n"
                       "key Esc\n"
                       "key Ctrl+S\n"
                       "quit\n",
                       "app.res");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(PANELER_GOLDEN) + "/atelier_edit.transcript");
  for (const char* png : {"editor.png", "selected.png", "moved.png", "undone.png", "tabs.png", "test.png", "screen.png"}) KeepSnapshot(dir, png);
  pftest::RunResult after = Tool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res"),
                                       "-o", dir.host("after.rc")});
  ASSERT_TRUE(after.ok()) << after.out;
  pftest::RunResult before = Tool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("before.res"),
                                        "-o", dir.host("before.rc")});
  ASSERT_TRUE(before.ok()) << before.out;
  // The controls as windres lists them: the ones there were, unmoved, and the new button at the
  // grid point under the click with its kind's size and style.
  // (The file was a DIALOG, whose 16-bit ID -1 windres writes as 65535; it is saved as the
  // extended form of the file's platform, whose 32-bit -1 it writes as -1.)
  const std::string was = std::regex_replace(ControlLines(dir.read("before.rc")), std::regex(", 65535, "), ", -1, ");
  const std::string now = ControlLines(dir.read("after.rc"));
  ASSERT_NE(was.find("AUTOCHECKBOX \"&Check spelling\", 1002, 14, 38, 80, 10"), std::string::npos) << was;
  EXPECT_EQ(now, "PUSHBUTTON \"Push button\", 1000, 144, 44, 44, 24, 0x50010000\n" + was) << now;
}

}  // namespace
