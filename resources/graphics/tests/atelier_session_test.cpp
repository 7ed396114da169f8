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
#include "easel/dib.h"
#include "easel/fontfile.h"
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

// The shell's property window opens where its profile says (HKEY_CURRENT_USER, key
// Software\\Vantorixland\\Formwright\\PropertySheet): below the document window, out of the way
// of the clicks on the picture.
void AtPlacePropertyWindow() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Vantorixland\\Formwright\\PropertySheet", &key), ERROR_SUCCESS);
  for (const auto& [name, value] : {std::pair<const char*, DWORD>{"Left", 320}, {"Top", 560}})
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A value of the shell's profile (HKEY_CURRENT_USER\\Software\\Vantorixland\\Formwright).
std::string AtProfile(const char* section, const char* entry) {
  HKEY key = nullptr;
  std::string path = std::string("Software\\Vantorixland\\Formwright\\") + section;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  BYTE value[256] = {};
  DWORD size = sizeof value, type = 0;
  LONG rc = RegQueryValueExA(key, entry, nullptr, &type, value, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "(none)";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(value));
  return std::string(reinterpret_cast<char*>(value), strnlen(reinterpret_cast<char*>(value), sizeof value));
}

struct AtSession {
  int code = -1;
  std::string transcript, output;
};

AtSession AtRun(const pftest::TempDir& dir, const std::string& script, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
  dir.write("session.pfs", script);
  std::vector<std::string> argv = {PFRUN_PATH, "--script", dir.host("session.pfs"), "--transcript",
                                   dir.host("transcript.txt"), "--", ATELIER_SHELL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.err = pftest::RunOptions::kWithOut;
  options.env = env;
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

// An independent reader takes the whole saved file (skipped without windres).
void AtExpectWindresReads(const pftest::TempDir& dir) {
  if (!pftest::HaveTool("i686-w64-mingw32-windres")) return;
  pftest::RunResult rc = AtTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res"),
                                      "-o", dir.host("after.rc")});
  EXPECT_TRUE(rc.ok()) << rc.out;
}

// The session's screenshots, kept under PF_TEST_SNAPSHOTS/easel.
void AtKeepShots(const pftest::TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* png : names) {
    std::string shot = AtRead(dir.host(png));
    ASSERT_GT(shot.size(), 8u) << png;
    std::ofstream(pftest::SnapshotDir("easel") + "/" + png, std::ios::binary) << shot;
  }
}

class AtelierGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"llvm-rc-14"})
      if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    // Every session finds the property window at the same place, whichever ran before it.
    AtPlacePropertyWindow();
  }
};

// Points of the session in their windows' client areas: the palette bar's tool buttons and colour
// cells, the document window's view (the browser on the left, the editor in place right of it),
// and in the editor's own view (inside the in-place frame, below its tool bar) the pixels of the
// bitmap editor's right pane (zoom 4, the image 7 pixels from the pane's corner); a point without
// a window is a screen point.
struct AtPoint {
  int x, y;
  const char* in = nullptr;
};
constexpr const char* kAppView = "\"app.res [ Binary resource for Windows 95 ]\"/59648";
constexpr const char* kFontView = "\"font.res [ Binary resource for Windows 95 ]\"/59648";
constexpr const char* kAppEditor = "\"app.res [ Binary resource for Windows 95 ]\"/59648/59648/59648";
constexpr const char* kFontEditor = "\"font.res [ Binary resource for Windows 95 ]\"/59648/59648/59648";
// The in-place tool bar of the editor in app.res.
constexpr const char* kAppToolBar = "\"app.res [ Binary resource for Windows 95 ]\"/59648/59392";
constexpr const char* kPaletteBar = "RE_PaletteBar";
AtPoint AtTool(int index) { return {3 + (index % 3) * 22 + 11, 11 + (index / 3) * 21 + 11, kPaletteBar}; }
AtPoint AtColor(int column, int row) { return {3 + column * 67 / 4 + 8, 141 + row * 67 / 4 + 8, kPaletteBar}; }
// The top left pixel of the right pane's image.
constexpr AtPoint kRightPane{232 + 7, 0 + 7};
AtPoint AtPixel(int x, int y, int zoom = 4, const char* view = kAppEditor) {
  return {kRightPane.x + x * zoom + zoom / 2, kRightPane.y + y * zoom + zoom / 2, view};
}
std::string At(AtPoint p) { return (p.in ? std::string(p.in) + " " : std::string()) + "at " + std::to_string(p.x) + " " + std::to_string(p.y); }
// The end of a drag in the window it started in.
std::string AtTo(AtPoint p) { return "to " + std::to_string(p.x) + " " + std::to_string(p.y); }

// A DIB without its file header, as a .BMP file.
std::vector<uint8_t> AtBmpFile(const std::vector<uint8_t>& dib) {
  const uint32_t header = easel_test::Le(dib, 0, 4);
  const uint32_t bits = easel_test::Le(dib, 14, 2);
  uint32_t colors = easel_test::Le(dib, 32, 4);
  if (!colors && bits <= 8) colors = 1u << bits;
  std::vector<uint8_t> file{'B', 'M'};
  GE_AppendLe(file, static_cast<uint32_t>(dib.size() + 14), 4);
  GE_AppendLe(file, 0, 4);
  GE_AppendLe(file, 14 + header + 4 * colors, 4);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

std::vector<uint8_t> AtSlurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The user's road: a red line along row 1 of the bitmap, a rectangle framed blue and filled
// yellow, the white around them flood-filled green, a black pencil stroke undone with Ctrl+Z, a
// piece of the line selected and moved down (its place cleared to the background colour), copied,
// pasted and the pasted piece dragged to the bottom left corner (the top left as it was), the
// canvas made 28 x 14 by its handle (the new pixels in the background colour),
// "Save Compressed" on the bitmap's General page; the cursor's hot spot moved to (9, 3) with
// "Set Hotspot" and a click; a red ellipse filled yellow on the icon's current image (16 x 16)
// with the second pen of the palette bar's pen popup (two pixels wide);
// Ctrl+S saves the file. The colours come from the palette bar's cells (left button foreground,
// right button background), the tools from its buttons.
TEST_F(AtelierGraphics, BitmapIconAndCursorEditedInTheirEditorsAndSaved) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  if (!pftest::HaveTool("icotool")) GTEST_SKIP() << "icoutils (icotool) is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  std::string script = std::string("wait window ") + window + "\n"
                       "key Return\n"
                       // A red line along row 1.
                       "click " + At(AtColor(3, 0)) + "\n"
                       "click " + At(AtTool(6)) + "\n"
                       "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(22, 1)) + "\n"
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
                       "key Ctrl+Z\n"
                       // A piece of the line selected and moved down 6 rows; its place takes the
                       // background colour.
                       "click " + At(AtTool(2)) + "\n"
                       "drag " + At(AtPixel(12, 0)) + " " + AtTo(AtPixel(18, 3)) + "\n"
                       "drag " + At(AtPixel(14, 1)) + " " + AtTo(AtPixel(14, 7)) + "\n"
                       // Copied and pasted (at the top left corner), the pasted piece dragged to the
                       // bottom left corner.
                       "key Ctrl+C\n"
                       "key Ctrl+V\n"
                       "drag " + At(AtPixel(2, 1)) + " " + AtTo(AtPixel(2, 10)) + "\n"
                       // The pixel grid (shown above zoom 3 only: in the right pane), and zoom 8 in
                       // the left pane from its context menu.
                       // The document window's menu bar while a graphics editor is in place:
                       // File, Edit, Resource, View, Tool, Image, Window.
                       "menu \"View\" \"&Grid\"\n"
                       "rclick " + std::string(kAppEditor) + " at 96 184\n"
                       "menu \"Zoom &8\"\n"
                       // Grid Settings: the button grid of 12 x 8 pixels (a height of 4 refused first).
                       "menu \"View\" \"Grid &Settings...\"\n"
                       "click #32770 \"Grid Settings\"/16002\n"
                       "set text #32770 \"Grid Settings\"/16003 \"12\"\n"
                       "set text #32770 \"Grid Settings\"/16004 \"4\"\n"
                       "answer box OK\n"
                       "click #32770 \"Grid Settings\"/1\n"
                       "set text #32770 \"Grid Settings\"/16004 \"8\"\n"
                       "click #32770 \"Grid Settings\"/1\n"
                       "snapshot screen bitmap.png\n"
                       "tree " + window + "\n"
                       // The canvas made 28 x 14 by its bottom-right handle in the right pane (the
                       // pencil chosen first drops the selection); the new pixels are yellow.
                       "click " + At(AtTool(1)) + "\n"
                       "drag " + std::string(kAppEditor) + " at 340 60 to 356 68\n"
                       "snapshot screen resized.png\n"
                       // Save Compressed, on the property window's General page.
                       "click \"FM_PSheet\"/14028\n"
                       // The cursor: Set Hotspot, then a click on pixel (9, 3).
                       "dclick " + std::string(kAppView) + " at 31 105\n"
                       "menu \"Image\" \"Set &Hotspot\"\n"
                       "click " + At(AtPixel(9, 3)) + "\n"
                       "expect text \"FM_PSheet\"/18006 \"[9, 3]\"\n"
                       // The icon: a red ellipse filled yellow over its transparent image.
                       "dclick " + std::string(kAppView) + " at 31 69\n"
                       "click " + At(AtColor(3, 0)) + "\n"
                       "rclick " + At(AtColor(3, 2)) + "\n"
                       "click " + At(AtTool(14)) + "\n"
                       // The pen area's popup: the second pen, two pixels wide.
                       "click " + std::string(kPaletteBar) + " at 17 222\n"
                       "key Down Down Return\n"
                       "drag " + At(AtPixel(2, 2)) + " " + AtTo(AtPixel(13, 13)) + "\n"
                       "snapshot screen icon.png\n"
                       "key Ctrl+S\n"
                       // A double click on the silver cell edits it in the colour dialog: (160, 200,
                       // 240) becomes the default palette's sky blue (166, 202, 240), kept in the
                       // profile.
                       "dclick " + At(AtColor(2, 0)) + "\n"
                       "set text #32770 \"Color\"/706 \"160\"\n"
                       "set text #32770 \"Color\"/707 \"200\"\n"
                       "set text #32770 \"Color\"/708 \"240\"\n"
                       "click #32770 \"Color\"/1\n"
                       "quit\n";
  AtSession s = AtRun(dir, script, {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_graphics.transcript");
  AtKeepShots(dir, {"bitmap.png", "resized.png", "icon.png"});

  // Each pane keeps its zoom in the user's profile.
  EXPECT_EQ(AtProfile("Pref: Graphics View", "Zoom Factor, Left"), "8");
  EXPECT_EQ(AtProfile("Pref: Graphics View", "Zoom Factor, Right"), "(none)");
  // The edited palette cell and the custom colours (untouched: white).
  EXPECT_EQ(AtProfile("Color palette", "Color 8"), std::to_string(RGB(166, 202, 240)));
  EXPECT_EQ(AtProfile("Color palette", "Color 9"), std::to_string(RGB(0, 0, 255)));
  EXPECT_EQ(AtProfile("Custom colors", "Color 0"), std::to_string(RGB(255, 255, 255)));

  // The bitmap: run-length compressed (RLE4), and Pillow decodes what was drawn, the undone
  // stroke absent; the same pixels as the bitmap written uncompressed.
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  std::vector<uint8_t> dib = AtSlurp(dir.host("b.back"));
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(easel_test::Le(dib, 16, 4), 2u) << "biCompression";
  AtKeep(dir.host("saved.bmp"), AtBmpFile(dib));
  const std::string art = easel_test::PillowArt(py, dir.host("saved.bmp"));
  EXPECT_EQ(art,
            "GGGGGGGGGGGGYYYYYYGGGGGGYYYY\n"
            "GRRRRRRRRRRRYYYYYYRRRRRGYYYY\n"
            "GGGGGGGGGGGGYYYYYYGGGGGGYYYY\n"
            "GGGGGGGGGGGGGGGGGGGGGGGGYYYY\n"
            "GGGBBBBBBBBGGGGGGGGGGGGGYYYY\n"
            "GGGBYYYYYYBGGGGGGGGGGGGGYYYY\n"
            "GGGBYYYYYYBGGGGGGGGGGGGGYYYY\n"
            "GGGBYYYYYYBGRRRRRRGGGGGGYYYY\n"
            "GGGBYYYYYYBGGGGGGGGGGGGGYYYY\n"
            "GGGGGGBBBBBGGGGGGGGGGGGGYYYY\n"
            "RRRRRRGGGGGGGGGGGGGGGGGGYYYY\n"
            "GGGGGGGGGGGGGGGGGGGGGGGGYYYY\n"
            "YYYYYYYYYYYYYYYYYYYYYYYYYYYY\n"
            "YYYYYYYYYYYYYYYYYYYYYYYYYYYY\n");
  easel_test::RecordingSite site;
  CBitmapEditorDoc reread(site);
  ASSERT_EQ(reread.LoadResourceData(dib), 0);
  std::vector<uint8_t> plain;
  ASSERT_EQ(reread.WriteDib(plain, true, true), 0);
  EXPECT_EQ(easel_test::Le(plain, 14 + 16, 4), 0u) << "written uncompressed";
  AtKeep(dir.host("plain.bmp"), plain);
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("plain.bmp")), art);

  // The cursor's hot spot and the icon's two images as icotool lists them; the icon's edited
  // image as icotool extracts it.
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "14", "20", dir.host("i.back")}).ok());
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "12", "30", dir.host("c.back")}).ok());
  pftest::RunResult listed = AtTool(dir, {"icotool", "-l", dir.host("i.back"), dir.host("c.back")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  EXPECT_EQ(listed.out,
            "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=4 --palette-size=16\n"
            "--cursor --index=1 --width=32 --height=32 --bit-depth=1 --palette-size=2 --hotspot-x=9 --hotspot-y=3\n");
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "2", "-o", dir.host("i2.png"), dir.host("i.back")}).ok());
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i2.png")),
            "                \n"
            "                \n"
            "      RRRR      \n"
            "    RRRRRRRR    \n"
            "   RRRYYYYRRR   \n"
            "   RRYYYYYYRR   \n"
            "  RRYYYYYYYYRR  \n"
            "  RRYYYYYYYYRR  \n"
            "  RRYYYYYYYYRR  \n"
            "  RRYYYYYYYYRR  \n"
            "   RRYYYYYYRR   \n"
            "   RRRYYYYRRR   \n"
            "    RRRRRRRR    \n"
            "      RRRR      \n"
            "                \n"
            "                \n");
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "1", "-o", dir.host("i1.png"), dir.host("i.back")}).ok());
  std::string clear;
  for (int row = 0; row < 32; ++row) clear += std::string(32, ' ') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i1.png")), clear) << "the other image stays transparent";

  AtExpectWindresReads(dir);
}

// The bitmap's General page in the property window: a red line drawn along row 1, then the size
// typed (32 x 16, applied by Enter: one undo step), "256 color" chosen (another), "Save
// Compressed" ticked; one Ctrl+Z in the editor takes the depth back to 16 colours, and the page
// follows. Saved, the bitmap is 32 x 16, 4 bits, RLE4, the line where it was and the new pixels
// white.
TEST_F(AtelierGraphics, TheGeneralPageResizesAndChangesTheDepthAsUndoableSteps) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(22, 1)) + "\n"
                      "expect text \"FM_PSheet\"/14002 \"24\"\n"
                      "expect text \"FM_PSheet\"/14003 \"12\"\n"
                      "expect text \"FM_PSheet\"/14027 \"16 colors\"\n"
                      "expect text \"FM_PSheet\"/14004 \"N/A\"\n"
                      "snapshot screen general.png\n"
                      // A width out of range is refused and the page keeps the user.
                      "set text \"FM_PSheet\"/14002 \"5000\"\n"
                      "click \"FM_PSheet\"/14002\n"
                      "answer box OK\n"
                      "key Return\n"
                      "set text \"FM_PSheet\"/14002 \"32\"\n"
                      "set text \"FM_PSheet\"/14003 \"16\"\n"
                      "click \"FM_PSheet\"/14003\n"
                      "key Return\n"
                      "click \"FM_PSheet\"/14027\n"
                      "key Down Return\n"
                      "expect text \"FM_PSheet\"/14027 \"256 color\"\n"
                      "click \"FM_PSheet\"/14028\n"
                      "snapshot screen general256.png\n"
                      // Back in the pane (outside the image), one undo.
                      "click " + std::string(kAppEditor) + " at 396 284\n"
                      "key Ctrl+Z\n"
                      "expect text \"FM_PSheet\"/14027 \"16 colors\"\n"
                      "expect text \"FM_PSheet\"/14002 \"32\"\n"
                      "tree \"FM_PSheet\"\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_general.transcript");
  AtKeepShots(dir, {"general.png", "general256.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  std::vector<uint8_t> dib = AtSlurp(dir.host("b.back"));
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(easel_test::Le(dib, 4, 4), 32u) << "biWidth";
  EXPECT_EQ(easel_test::Le(dib, 8, 4), 16u) << "biHeight";
  EXPECT_EQ(easel_test::Le(dib, 14, 2), 4u) << "biBitCount";
  EXPECT_EQ(easel_test::Le(dib, 16, 4), 2u) << "biCompression";
  AtKeep(dir.host("saved.bmp"), AtBmpFile(dib));
  std::string expected;
  for (int y = 0; y < 16; ++y)
    expected += y == 1 ? "." + std::string(22, 'R') + std::string(9, '.') + "\n" : std::string(32, '.') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("saved.bmp")), expected);
  AtExpectWindresReads(dir);
}

// The General page's Colors drop-down covers only its field: a click on the Width box below it
// reaches the box, and the width typed there (Enter) resizes the bitmap; the depth stays. The
// Colors list, dropped, still shows all three depths.
TEST_F(AtelierGraphics, AClickOnTheGeneralPagesWidthBoxReachesItPastTheColorsDropDown) {
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "expect text \"FM_PSheet\"/14002 \"24\"\n"
                      "click \"FM_PSheet\"/14002\n"
                      "key End BackSpace BackSpace\n"
                      "type \"40\"\n"
                      "key Return\n"
                      "expect text \"FM_PSheet\"/14002 \"40\"\n"
                      "expect text \"FM_PSheet\"/14027 \"16 colors\"\n"
                      "click \"FM_PSheet\"/14027\n"
                      "snapshot screen width_dropped.png\n"
                      "key Escape\n"
                      "expect text \"FM_PSheet\"/14027 \"16 colors\"\n"
                      "snapshot screen width_typed.png\n"
                      "answer box No\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_width_click.transcript");
  AtKeepShots(dir, {"width_dropped.png", "width_typed.png"});
}

// The bitmap resized on its General page (32 x 16), then its depth chosen in the dropped Colors
// list: Down shows "256 color" and the bitmap takes 256 colours at once; Esc puts back "16
// colors" and the bitmap follows; Down and Enter choose "256 color" for good (Enter closes the
// list, the page stays). Saved, the bitmap is 32 x 16 with 8 bits a pixel, as `file` reads it.
TEST_F(AtelierGraphics, TheDepthChosenInTheDroppedColorsListAfterAResizeIsSaved) {
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "set text \"FM_PSheet\"/14002 \"32\"\n"
                      "set text \"FM_PSheet\"/14003 \"16\"\n"
                      "click \"FM_PSheet\"/14003\n"
                      "key Return\n"
                      "expect text \"FM_PSheet\"/14002 \"32\"\n"
                      "click \"FM_PSheet\"/14027\n"
                      "key Down\n"
                      "expect text \"FM_PSheet\"/14027 \"256 color\"\n"
                      "expect text \"FM_PSheet\"/14021 \"256\"\n"
                      "key Escape\n"
                      "expect text \"FM_PSheet\"/14027 \"16 colors\"\n"
                      "expect text \"FM_PSheet\"/14021 \"16\"\n"
                      "click \"FM_PSheet\"/14027\n"
                      "key Down Return\n"
                      "expect text \"FM_PSheet\"/14027 \"256 color\"\n"
                      "expect text \"FM_PSheet\"/14021 \"256\"\n"
                      "expect text \"FM_PSheet\"/14002 \"32\"\n"
                      "snapshot screen depth256.png\n"
                      "click " + std::string(kAppEditor) + " at 396 284\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_depth_after_resize.transcript");
  AtKeepShots(dir, {"depth256.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  std::vector<uint8_t> dib = AtSlurp(dir.host("b.back"));
  ASSERT_GE(dib.size(), 40u);
  AtKeep(dir.host("saved.bmp"), AtBmpFile(dib));
  if (!pftest::HaveTool("file")) GTEST_SKIP() << "file is not installed";
  pftest::RunResult kind = AtTool(dir, {"file", "-b", dir.host("saved.bmp")});
  ASSERT_TRUE(kind.ok()) << kind.out;
  EXPECT_NE(kind.out.find("32 x 16 x 8"), std::string::npos) << kind.out;
}

// The bitmap's Palette page, enabled once the bitmap has 256 colours: a press on the palette
// window's eleventh cell makes entry 10 the foreground colour, the page shows its index and colour
// and the arrows move through the entries (Up from 10 stops at 0); a double click edits the entry in
// "Custom color" (a red typed as 300 is 255; Cancel puts a changed blue back). A line drawn with
// it is saved with palette index 10, whose colour is the one edited.
TEST_F(AtelierGraphics, ThePalettePageChoosesTheForegroundFromTheBitmapsPalette) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click \"FM_PSheet\"/14027\n"
                      "key Down Return\n"
                      "click \"FM_PSheet\"/59648 at 140 12\n"
                      "expect text \"FM_PSheet\"/14021 \"256\"\n"
                      "click \"FM_PSheet\"/14022 at 126 6\n"
                      "expect text \"FM_PSheet\"/14020 \"10\"\n"
                      "expect text \"FM_PSheet\"/14017 \"34\"\n"
                      "expect text \"FM_PSheet\"/14016 \"34\"\n"
                      "expect text \"FM_PSheet\"/14018 \"34\"\n"
                      "snapshot screen palette.png\n"
                      "key Up\n"
                      "expect text \"FM_PSheet\"/14020 \"0\"\n"
                      // A press elsewhere first, so that the double click below never pairs with the
                      // click on entry 10 above, however long the steps between took.
                      "click \"FM_PSheet\"/14021\n"
                      // Entry 10's red typed as 300 in "Custom color" (255 taken), accepted; then its
                      // blue typed as 0 and cancelled (34 again).
                      "dclick \"FM_PSheet\"/14022 at 126 6\n"
                      "wait window #32770 \"Custom color\"\n"
                      "set text #32770 \"Custom color\"/14029 \"300\"\n"
                      "snapshot screen custom_color.png\n"
                      "click #32770 \"Custom color\"/1\n"
                      "expect text \"FM_PSheet\"/14020 \"10\"\n"
                      "expect text \"FM_PSheet\"/14017 \"255\"\n"
                      "dclick \"FM_PSheet\"/14022 at 126 6\n"
                      "wait window #32770 \"Custom color\"\n"
                      "set text #32770 \"Custom color\"/14033 \"0\"\n"
                      "click #32770 \"Custom color\"/2\n"
                      "expect text \"FM_PSheet\"/14018 \"34\"\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(22, 1)) + "\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_palette.transcript");
  AtKeepShots(dir, {"palette.png", "custom_color.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  std::vector<uint8_t> dib = AtSlurp(dir.host("b.back"));
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(easel_test::Le(dib, 14, 2), 8u) << "biBitCount";
  AtKeep(dir.host("saved.bmp"), AtBmpFile(dib));
  pftest::RunResult r = pftest::Run({py, "-c",
                                     "import sys, PIL.Image\n"
                                     "im = PIL.Image.open(sys.argv[1])\n"
                                     "p = im.getpalette()\n"
                                     "i = im.getpixel((5, 1))\n"
                                     "print(im.mode, i, p[3 * i:3 * i + 3])\n",
                                     dir.host("saved.bmp")});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "P 10 [255, 34, 34]\n");
}

// A colour dragged out of the Palette page onto the palette bar: the right button on entry 10
// makes it the background colour and drags it; let go over the bar, it becomes the foreground
// colour too, so that a line drawn next with the left button has palette index 10. Dragged with
// the left button and let go beside the bar, nothing takes it.
TEST_F(AtelierGraphics, AColourDraggedFromThePalettePageOntoTheBarBecomesTheForeground) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click \"FM_PSheet\"/14027\n"
                      "key Down Return\n"
                      "click \"FM_PSheet\"/59648 at 140 12\n"
                      // Entry 10 (the palette window's client area starts at 338, 620) let go on
                      // the desktop: only the background colour changed; a line in row 1.
                      "rdrag at 464 626 to 1000 700\n"
                      "expect text \"FM_PSheet\"/14020 \"10\"\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(22, 1)) + "\n"
                      // Let go over the bar: the foreground too; a line in row 3.
                      "rdrag at 464 626 to " + std::string(kPaletteBar) + " at 36 243\n"
                      "snapshot screen dropped.png\n"
                      "drag " + At(AtPixel(1, 3)) + " " + AtTo(AtPixel(22, 3)) + "\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_palette_drag.transcript");
  AtKeepShots(dir, {"dropped.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  std::vector<uint8_t> dib = AtSlurp(dir.host("b.back"));
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(easel_test::Le(dib, 14, 2), 8u) << "biBitCount";
  AtKeep(dir.host("saved.bmp"), AtBmpFile(dib));
  pftest::RunResult r = pftest::Run({py, "-c",
                                     "import sys, PIL.Image\n"
                                     "im = PIL.Image.open(sys.argv[1])\n"
                                     "p = im.getpalette()\n"
                                     "for y in (1, 3):\n"
                                     "  i = im.getpixel((5, y))\n"
                                     "  print(i, p[3 * i:3 * i + 3])\n",
                                     dir.host("saved.bmp")});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "0 [0, 0, 0]\n10 [34, 34, 34]\n");
}

// The icon's General page: the image chooser makes the 32 x 32 image the one edited (the file made
// the 16 x 16 one current), a red line is drawn on it; "New..." adds a monochrome 16 x 16 image
// and one Ctrl+Z in the editor takes it away again. Saved, icotool lists the two images and
// extracts the line from the first.
TEST_F(AtelierGraphics, AnIconsImageIsChosenOnItsPageAndANewImageUndone) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  if (!pftest::HaveTool("icotool")) GTEST_SKIP() << "icoutils (icotool) is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "dclick " + std::string(kAppView) + " at 31 69\n"
                      "expect text \"FM_PSheet\"/17009 \"16 by 16, 16 colors\"\n"
                      "click \"FM_PSheet\"/17009\n"
                      "key Up Return\n"
                      "expect text \"FM_PSheet\"/17009 \"EGA/VGA\"\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(30, 1)) + "\n"
                      "snapshot screen icon_page.png\n"
                      "click \"FM_PSheet\"/17010\n"
                      "wait window #32770 \"New Icon Image\"\n"
                      "click #32770 \"New Icon Image\"/17012\n"
                      "click #32770 \"New Icon Image\"/17006\n"
                      "click #32770 \"New Icon Image\"/1\n"
                      "expect text \"FM_PSheet\"/17009 \"16 by 16, 2 colors\"\n"
                      "click " + std::string(kAppEditor) + " at 396 284\n"
                      "key Ctrl+Z\n"
                      "expect text \"FM_PSheet\"/17009 \"EGA/VGA\"\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_icon_page.transcript");
  AtKeepShots(dir, {"icon_page.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "14", "20", dir.host("i.back")}).ok());
  pftest::RunResult listed = AtTool(dir, {"icotool", "-l", dir.host("i.back")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  EXPECT_EQ(listed.out,
            "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=4 --palette-size=16\n");
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "1", "-o", dir.host("i1.png"), dir.host("i.back")}).ok());
  std::string expected;
  for (int y = 0; y < 32; ++y) expected += y == 1 ? " " + std::string(30, 'R') + " \n" : std::string(32, ' ') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i1.png")), expected);
}

// The font editor: a new font (codes 32-127, 8 x 12 glyphs) compiled into a .RES by windres; the
// character grid in the left pane chooses "A", the pencil draws a line along its second row in
// the right pane (zoom 8), and the saved font has that glyph changed and no other; ftdump reads it.
TEST_F(AtelierGraphics, AFontsCharacterIsChosenInTheGridAndItsGlyphEdited) {
  if (!pftest::HaveTool("i686-w64-mingw32-windres") || !pftest::HaveTool("cpp"))
    GTEST_SKIP() << "i686-w64-mingw32-windres or cpp is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  GE_Font font;
  GE_NewFont(font, 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(GE_WriteFont(font, bytes, &error)) << error;
  AtKeep(dir.host("f.fnt"), bytes);
  dir.write("font.rc", "40 FONT \"f.fnt\"\n");
  pftest::RunResult rc = AtTool(dir, {"i686-w64-mingw32-windres", "--preprocessor=cpp", "-J", "rc", "-O", "res", "-i",
                                      dir.host("font.rc"), "-o", dir.host("font.res")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  // The grid's cells are 14 x 18 (the glyph and 3 pixels round it), 16 to a row: "A" (65) is
  // the second cell of the third row.
  auto glyphPixel = [](int x, int y) { return At(AtPoint{239 + 8 * x + 4, 7 + 8 * y + 4, kFontEditor}); };
  auto glyphTo = [](int x, int y) { return AtTo(AtPoint{239 + 8 * x + 4, 7 + 8 * y + 4}); };
  AtSession s = AtRun(dir,
                      "wait window \"font.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click " + std::string(kFontEditor) + " at 21 45\n"
                      "drag " + glyphPixel(1, 1) + " " + glyphTo(6, 1) + "\n"
                      "snapshot screen font.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"font.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_font.transcript");
  AtKeepShots(dir, {"font.png"});

  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("font.res"), "8", "40", dir.host("f.back")}).ok());
  std::vector<uint8_t> saved = AtSlurp(dir.host("f.back"));
  GE_Font back;
  GE_FontRefusal why;
  ASSERT_TRUE(GE_ReadFont(saved.data(), saved.size(), back, &why)) << why.message;
  // Every glyph as it was but "A", whose second row is black from column 1 to 6 (a set bit is paper).
  for (int code = 32; code <= 127; ++code) {
    GE_CImage glyph(FALSE);
    ASSERT_TRUE(glyph.SetDib(back.glyphs.GetGlyph(code), TRUE, 1) && glyph.ToDevice()) << code;
    std::string ink;
    for (int y = 0; y < glyph.GetHeight(); ++y)
      for (int x = 0; x < glyph.GetWidth(); ++x)
        if (easel_test::Pixel(glyph, x, y) == 0) ink += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(ink, code == 65 ? "(1,1)(2,1)(3,1)(4,1)(5,1)(6,1)" : "") << "code " << code;
  }
  if (pftest::HaveTool("ftdump")) {
    pftest::RunResult dump = AtTool(dir, {"ftdump", dir.host("f.back")});
    EXPECT_TRUE(dump.ok()) << dump.out;
  }
}

// The font's pages: the typeface typed on the General page, "Proportional" ticked and 10 points on
// the Sizes page, italic ticked and a horizontal resolution of 120 on the Styles page, FW_BOLD chosen and the last code made 100 on the Header
// page (Enter applies a page); one Ctrl+Z in the editor takes the range back. The saved font has
// the new face, pitch, size, style, resolution and weight and its 96 characters.
TEST_F(AtelierGraphics, TheFontsHeaderIsEditedOnItsPagesAsUndoableSteps) {
  if (!pftest::HaveTool("i686-w64-mingw32-windres") || !pftest::HaveTool("cpp"))
    GTEST_SKIP() << "i686-w64-mingw32-windres or cpp is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  GE_Font font;
  GE_NewFont(font, 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  font.face = "FontName";
  font.device = "VGA";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(GE_WriteFont(font, bytes, &error)) << error;
  AtKeep(dir.host("f.fnt"), bytes);
  dir.write("font.rc", "40 FONT \"f.fnt\"\n");
  pftest::RunResult rc = AtTool(dir, {"i686-w64-mingw32-windres", "--preprocessor=cpp", "-J", "rc", "-O", "res", "-i",
                                      dir.host("font.rc"), "-o", dir.host("font.res")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  AtSession s = AtRun(dir,
                      "wait window \"font.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "expect text \"FM_PSheet\"/20013 \"FontName\"\n"
                      "expect text \"FM_PSheet\"/20014 \"VGA\"\n"
                      "set text \"FM_PSheet\"/20013 \"Serif Seven\"\n"
                      "click \"FM_PSheet\"/20013\n"
                      "key Return\n"
                      "snapshot screen font_general.png\n"
                      // The Sizes page: proportional, and 10 points.
                      "click \"FM_PSheet\"/59648 at 230 12\n"
                      "click \"FM_PSheet\"/20019\n"
                      "set text \"FM_PSheet\"/20041 \"10\"\n"
                      "click \"FM_PSheet\"/20041\n"
                      "key Return\n"
                      "snapshot screen font_sizes.png\n"
                      // The Styles page: italic, and a horizontal resolution of 120.
                      "click \"FM_PSheet\"/59648 at 320 12\n"
                      "click \"FM_PSheet\"/20016\n"
                      "set text \"FM_PSheet\"/20040 \"120\"\n"
                      "click \"FM_PSheet\"/20040\n"
                      "key Return\n"
                      "expect text \"FM_PSheet\"/20012 \"2.0 compatible\"\n"
                      "snapshot screen font_styles.png\n"
                      "click \"FM_PSheet\"/59648 at 140 12\n"
                      "expect text \"FM_PSheet\"/20034 \"127\"\n"
                      "click \"FM_PSheet\"/20030\n"
                      "key Down Down Down Return\n"
                      "expect text \"FM_PSheet\"/20030 \"FW_BOLD\"\n"
                      // A last code below the first is refused before anything applies.
                      "set text \"FM_PSheet\"/20034 \"20\"\n"
                      "click \"FM_PSheet\"/20034\n"
                      "answer box OK\n"
                      "key Return\n"
                      "set text \"FM_PSheet\"/20034 \"100\"\n"
                      "click \"FM_PSheet\"/20034\n"
                      "key Return\n"
                      "expect text \"FM_PSheet\"/20034 \"100\"\n"
                      "snapshot screen font_header.png\n"
                      "click " + std::string(kFontEditor) + " at 396 284\n"
                      "key Ctrl+Z\n"
                      "expect text \"FM_PSheet\"/20034 \"127\"\n"
                      "expect text \"FM_PSheet\"/20030 \"FW_BOLD\"\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"font.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_font_pages.transcript");
  AtKeepShots(dir, {"font_general.png", "font_sizes.png", "font_styles.png", "font_header.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("font.res"), "8", "40", dir.host("f.back")}).ok());
  std::vector<uint8_t> saved = AtSlurp(dir.host("f.back"));
  GE_Font back;
  GE_FontRefusal why;
  ASSERT_TRUE(GE_ReadFont(saved.data(), saved.size(), back, &why)) << why.message;
  EXPECT_EQ(back.face, "Serif Seven");
  EXPECT_EQ(back.device, "VGA");
  EXPECT_EQ(back.Field(fnt::kWeight, 2), 700);
  EXPECT_EQ(back.Field(fnt::kItalic, 1), 1);
  EXPECT_EQ(back.Field(fnt::kPitchAndFamily, 1), 0x11) << "proportional, FF_ROMAN";
  EXPECT_EQ(back.Field(fnt::kPoints, 2), 10);
  EXPECT_EQ(back.Field(fnt::kHorizRes, 2), 120);
  EXPECT_EQ(back.Field(fnt::kVertRes, 2), 96);
  EXPECT_EQ(back.Field(fnt::kFirstChar, 1), 32);
  EXPECT_EQ(back.Field(fnt::kLastChar, 1), 127);
  if (pftest::HaveTool("ftdump")) {
    pftest::RunResult dump = AtTool(dir, {"ftdump", dir.host("f.back")});
    EXPECT_TRUE(dump.ok()) << dump.out;
    EXPECT_NE(dump.out.find("Serif Seven"), std::string::npos) << dump.out;
  }
}

// The text tool: a press at pixel (1, 1) shows the "Text Tool" dialog, what is typed there is drawn
// on the bitmap at once in the foreground colour; the whole text is one undo step, so Ctrl+Z
// takes it all away again.
TEST_F(AtelierGraphics, TextTypedInTheTextToolsDialogIsDrawnAndUndoneInOneStep) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  for (bool undo : {false, true}) {
    pftest::TempDir dir;
    AtMakeFixtures(dir);
    AtSession s = AtRun(dir,
                        "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                        "key Return\n"
                        "click " + At(AtTool(8)) + "\n"
                        "click " + At(AtPixel(1, 1)) + "\n"
                        "wait window #32770 \"Text Tool\"\n"
                        "type \"Hi\"\n"
                        + std::string(undo ? "" : "snapshot screen text.png\n") +
                        // Back to the pane (outside the image) for the editor's keys.
                        "click " + std::string(kAppEditor) + " at 396 284\n"
                        + std::string(undo ? "key Ctrl+Z\n" : "") +
                        "key Ctrl+S\n"
                        "quit\n",
                        {"app.res"});
    EXPECT_EQ(s.code, 0) << s.transcript << s.output;
    pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + (undo ? "/atelier_text_undone.transcript" : "/atelier_text.transcript"));
    if (!undo) AtKeepShots(dir, {"text.png"});
    ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
    AtKeep(dir.host("saved.bmp"), AtBmpFile(AtSlurp(dir.host("b.back"))));
    const std::string art = easel_test::PillowArt(py, dir.host("saved.bmp"));
    ASSERT_EQ(art.size(), 12u * 25u) << art;
    size_t ink = 0;
    for (size_t i = 0; i < art.size(); ++i) {
      const size_t x = i % 25, y = i / 25;
      if (art[i] == '#') {
        ++ink;
        EXPECT_TRUE(x >= 1 && y >= 1) << "ink left of or above the text's place at " << x << "," << y << "\n" << art;
      } else if (art[i] != '\n') {
        EXPECT_EQ(art[i], '.') << art;
      }
    }
    if (undo)
      EXPECT_EQ(ink, 0u) << "one undo step takes the whole text away\n" << art;
    else
      EXPECT_GT(ink, 5u) << art;
  }
}

// Stretching the selection: a red line of 4 pixels selected with the row under it, the selection's
// bottom-right handle dragged 16 view pixels right at zoom 4: the line is 8 pixels long.
TEST_F(AtelierGraphics, TheSelectionIsStretchedByItsCornerHandle) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(2, 2)) + " " + AtTo(AtPixel(5, 2)) + "\n"
                      "click " + At(AtTool(2)) + "\n"
                      "drag " + At(AtPixel(2, 2)) + " " + AtTo(AtPixel(6, 4)) + "\n"
                      "drag " + std::string(kAppEditor) + " at 265 25 to 281 25\n"
                      "snapshot screen stretched.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_stretch.transcript");
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  AtKeep(dir.host("saved.bmp"), AtBmpFile(AtSlurp(dir.host("b.back"))));
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("saved.bmp")),
            "........................\n"
            "........................\n"
            "..RRRRRRRR..............\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n");
}

}  // namespace

// A program of the kit (the string printer) linked with a bitmap and an icon besides its string
// table, opened in the resource editor: a red line along the bitmap's row 1, a red line along
// row 1 of the icon's current image, Ctrl+S writes the executable in place. wrestool (icoutils)
// lists and extracts both from the executable, Pillow decodes the lines, and the program still
// prints its string under the emulator.
TEST_F(AtelierGraphics, AKitProgramsBitmapAndIconEditedInPlaceAreReadByWrestool) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  for (const char* tool : {"wrestool", "icotool", "lld-link", "qemu-i386"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string kit = EASEL_KIT_DIR;
  if (!std::filesystem::exists(kit + "/restext.obj") || !std::filesystem::exists(EASEL_PERUN))
    GTEST_SKIP() << "the kit's restext.obj or pe-run is not there";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  dir.write("k.rc", "STRINGTABLE\nBEGIN\n  1 \"Hello from the kit\"\nEND\n10 BITMAP \"b.bmp\"\n20 ICON \"i.ico\"\n");
  pftest::RunResult built = AtTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("k.res"), "--", dir.host("k.rc")});
  ASSERT_TRUE(built.ok()) << built.out;
  built = AtTool(dir, {"lld-link", "/nologo", "/nodefaultlib", "/entry:start", "/subsystem:console",
                       "/out:" + dir.host("k.exe"), kit + "/restext.obj", dir.host("k.res"), kit + "/kernel32.lib"});
  ASSERT_TRUE(built.ok()) << built.out;
  const std::string window = "\"k.exe [ Executable file for Windows 95 ]\"";
  const std::string view = window + "/59648";
  const std::string editor = view + "/59648/59648";
  AtSession s = AtRun(dir,
                      "wait window " + window + "\n"
                      "snapshot window " + window + " exe_browser.png\n"
                      "key Return\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1, 4, editor.c_str())) + " " + AtTo(AtPixel(22, 1, 4, editor.c_str())) + "\n"
                      "snapshot screen exe_bitmap.png\n"
                      "dclick " + view + " at 31 69\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1, 4, editor.c_str())) + " " + AtTo(AtPixel(20, 1, 4, editor.c_str())) + "\n"
                      "snapshot screen exe_icon.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"k.exe"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_executable.transcript");
  AtKeepShots(dir, {"exe_browser.png", "exe_bitmap.png", "exe_icon.png"});

  pftest::RunResult listed = AtTool(dir, {"wrestool", "-l", dir.host("k.exe")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  for (const char* entry : {"--type=2 --name=10 ", "--type=14 --name=20 ", "--type=6 --name=1 "})
    EXPECT_NE(listed.out.find(entry), std::string::npos) << entry << "\n" << listed.out;
  ASSERT_TRUE(AtTool(dir, {"wrestool", "-x", "--type=2", "--name=10", "-o", dir.host("b.out.bmp"), dir.host("k.exe")}).ok());
  std::string bitmap;
  for (int y = 0; y < 12; ++y) bitmap += y == 1 ? "." + std::string(22, 'R') + ".\n" : std::string(24, '.') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("b.out.bmp")), bitmap);
  ASSERT_TRUE(AtTool(dir, {"wrestool", "-x", "--type=14", "--name=20", "-o", dir.host("i.out.ico"), dir.host("k.exe")}).ok());
  pftest::RunResult images = AtTool(dir, {"icotool", "-l", dir.host("i.out.ico")});
  ASSERT_TRUE(images.ok()) << images.out;
  EXPECT_EQ(images.out,
            "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=4 --palette-size=16\n");
  // The line went onto the icon's current image, the 16 x 16 one (clipped at its edge); the
  // other stays transparent.
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "2", "-o", dir.host("i2.png"), dir.host("i.out.ico")}).ok());
  std::string icon;
  for (int y = 0; y < 16; ++y) icon += y == 1 ? " " + std::string(15, 'R') + "\n" : std::string(16, ' ') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i2.png")), icon);
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "1", "-o", dir.host("i1.png"), dir.host("i.out.ico")}).ok());
  std::string clear;
  for (int y = 0; y < 32; ++y) clear += std::string(32, ' ') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i1.png")), clear);
  pftest::RunResult printed = AtTool(dir, {"qemu-i386", EASEL_PERUN, dir.host("k.exe"), "k.exe"});
  EXPECT_EQ(printed.out, "Hello from the kit\n");
}

// The editor's tool bar in the resource editor's window: three lines drawn (red, blue, green), a
// right press on Undo drops down the three steps, the mouse down to the second row chooses two
// and the click undoes both at once (the panes show only the red line); a right press on Redo
// drops down the two, the first row chosen redoes the blue line. Saved: Pillow decodes the red
// and blue lines and no green.
TEST_F(AtelierGraphics, TheToolBarsUndoAndRedoDropDownsUndoAndRedoSeveralStepsAtOnce) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  auto line = [](AtPoint color, int row) {
    return "click " + At(color) + "\n"
           "drag " + At(AtPixel(1, row)) + " " + AtTo(AtPixel(22, row)) + "\n";
  };
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click " + At(AtTool(6)) + "\n" +
                      line(AtColor(3, 0), 1) + line(AtColor(2, 1), 3) + line(AtColor(0, 2), 5) +
                      "rclick " + std::string(kAppToolBar) + " at 12 4\n"
                      "wait window \"UndoRedoPopup\"\n"
                      "move \"UndoRedoPopup\" at 20 13\n"
                      "move \"UndoRedoPopup\" at 20 26\n"
                      "snapshot screen undo_popup.png\n"
                      "click \"UndoRedoPopup\" at 20 26\n"
                      // The pointer leaves the bar, so that no tool tip comes up while the
                      // screenshot is written.
                      "move \"app.res [ Binary resource for Windows 95 ]\"/59648 at 300 200\n"
                      "snapshot screen undone.png\n"
                      "rclick " + std::string(kAppToolBar) + " at 35 4\n"
                      "wait window \"UndoRedoPopup\"\n"
                      "move \"UndoRedoPopup\" at 17 11\n"
                      "move \"UndoRedoPopup\" at 17 13\n"
                      "snapshot screen redo_popup.png\n"
                      "click \"UndoRedoPopup\" at 17 13\n"
                      "move \"app.res [ Binary resource for Windows 95 ]\"/59648 at 300 200\n"
                      "snapshot screen redone.png\n"
                      // The presses on the bar left the document window active: Ctrl+S reaches it.
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_undo_dropdown.transcript");
  AtKeepShots(dir, {"undo_popup.png", "undone.png", "redo_popup.png", "redone.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  AtKeep(dir.host("saved.bmp"), AtBmpFile(AtSlurp(dir.host("b.back"))));
  std::string expected;
  for (int y = 0; y < 12; ++y)
    expected += y == 1 ? "." + std::string(22, 'R') + ".\n"
                : y == 3 ? "." + std::string(22, 'B') + ".\n"
                         : std::string(24, '.') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("saved.bmp")), expected);
}

// The editor's tool bar buttons command the editor in place: a red line drawn on the bitmap's row
// 1 from the left, Flip Horizontally, Flip Vertically and Invert Colors clicked on the bar, then
// the bar's Undo takes the inversion back. Saved: Pillow decodes the line on row 10 at the right,
// red; the rest white. (The bar's buttons once sent their commands to the main window, which has
// no editor: every click did nothing.)
TEST_F(AtelierGraphics, TheToolBarsButtonsFlipInvertAndUndoTheImage) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  // The bar's buttons (23 pixels apart, separators 8): Undo, Redo | Cut, Copy, Paste | Flip
  // Horizontally, Flip Vertically | Invert Colors.
  auto button = [](int x) { return std::string("click ") + kAppToolBar + " at " + std::to_string(x) + " 12\n"; };
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "key Return\n"
                      "click " + At(AtTool(6)) + "\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(10, 1)) + "\n" +
                      button(137) + "snapshot window \"app.res [ Binary resource for Windows 95 ]\" flipped.png\n" +
                      button(161) + button(189) +
                      "snapshot window \"app.res [ Binary resource for Windows 95 ]\" inverted.png\n" +
                      button(10) +
                      "snapshot window \"app.res [ Binary resource for Windows 95 ]\" uninverted.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_toolbar.transcript");
  AtKeepShots(dir, {"flipped.png", "inverted.png", "uninverted.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "BITMAP", "10", dir.host("b.back")}).ok());
  AtKeep(dir.host("saved.bmp"), AtBmpFile(AtSlurp(dir.host("b.back"))));
  std::string expected;
  for (int y = 0; y < 12; ++y) expected += y == 10 ? std::string(13, '.') + std::string(10, 'R') + ".\n" : std::string(24, '.') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("saved.bmp")), expected);
  AtExpectWindresReads(dir);
}

// The browser's previews of an icon and a cursor: a red line drawn on the icon's 16 x 16 image,
// Esc back to the browser shows the icon beside the list with its transparent pixels in the
// window's grey; Down to the cursor, whose every pixel is transparent, shows an empty frame. (The
// transparent pixels took the colours the browser's highlighted row left in the DC: dark blue.)
TEST_F(AtelierGraphics, TheBrowsersPreviewsShowTransparentPixelsAsTheBackground) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  AtSession s = AtRun(dir,
                      "wait window " + window + "\n"
                      "key Down\n"
                      "key Return\n"
                      "click " + At(AtTool(6)) + "\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(10, 1)) + "\n"
                      "key Esc\n"
                      "snapshot window " + window + " preview_icon.png\n"
                      "key Down\n"
                      "snapshot window " + window + " preview_cursor.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_previews.transcript");
  AtKeepShots(dir, {"preview_icon.png", "preview_cursor.png"});
  // The pixels of the preview rectangle right of the list, inside its frame (below the window's
  // tool bar): red, dark blue and white (the icon's frame's top and left) counted.
  auto colours = [&](const char* png) {
    pftest::RunResult r = pftest::Run({py, "-c",
                                       "import sys, PIL.Image\n"
                                       "im = PIL.Image.open(sys.argv[1]).convert('RGB')\n"
                                       "n = {'red': 0, 'blue': 0, 'white': 0}\n"
                                       "for y in range(80, 355):\n"
                                       "  for x in range(290, 790):\n"
                                       "    p = im.getpixel((x, y))\n"
                                       "    if p == (255, 0, 0): n['red'] += 1\n"
                                       "    if p == (0, 0, 128): n['blue'] += 1\n"
                                       "    if p == (255, 255, 255): n['white'] += 1\n"
                                       "print('red %d blue %d white %d' % (n['red'], n['blue'], n['white']))\n",
                                       dir.host(png)});
    return r.ok() ? r.out : "Pillow failed: " + r.out;
  };
  // The icon's image is 16 x 16 (its frame 17 + 16 white pixels), the cursor's 32 x 32 (33 + 32).
  EXPECT_EQ(colours("preview_icon.png"), "red 10 blue 0 white 33\n");
  EXPECT_EQ(colours("preview_cursor.png"), "red 0 blue 0 white 65\n");
}

// Icon, cursor, bitmap and font files opened alone, each a one-resource document whose editor is
// the real graphics editor: a black pixel painted with the pencil in each (the icon's 16 x 16
// image, the cursor's only image, the bitmap, the font's first glyph), Ctrl+S; each file is then
// read by tools of its own: icotool lists and extracts the icon's and the cursor's images with the
// one pixel, Pillow and `file` read the bitmap as a .BMP with its file header, 24 x 12 in 16
// colours, the font reader and ftdump the .FNT.
TEST_F(AtelierGraphics, IconCursorBitmapAndFontFilesArePaintedAloneAndSavedInTheirOwnForms) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  if (!pftest::HaveTool("icotool")) GTEST_SKIP() << "icoutils (icotool) is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  const std::vector<uint8_t> iconBefore = AtSlurp(dir.host("i.ico")), bitmapBefore = AtSlurp(dir.host("b.bmp"));
  GE_Font font;
  GE_NewFont(font, 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  std::vector<uint8_t> fontBytes;
  std::string error;
  ASSERT_TRUE(GE_WriteFont(font, fontBytes, &error)) << error;
  AtKeep(dir.host("f.fnt"), fontBytes);
  // Pixel (x, y) of the right pane (zoom 4, the image 7 pixels in) as a point of the pane.
  auto pixel = [](int x, int y) { return " at " + std::to_string(7 + 4 * x + 2) + " " + std::to_string(7 + 4 * y + 2) + "\n"; };
  auto open = [](const char* name) {
    return std::string("key Ctrl+O\nwait window #32770 \"Open\"\nset text #32770 \"Open\"/1152 \"") + name +
           "\"\nclick #32770 \"Open\"/1\n";
  };
  AtSession s = AtRun(dir,
                      "wait window \"i.ico [ Icon file ]\"\n"
                      "tree \"i.ico [ Icon file ]\"\n"
                      "click \"i.ico [ Icon file ]\"/59649" + pixel(3, 2) +
                      "snapshot window \"i.ico [ Icon file ]\" icon_alone.png\n"
                      "key Ctrl+S\n" + open("c.cur") +
                      "wait window \"c.cur [ Cursor file ]\"\n"
                      "click \"c.cur [ Cursor file ]\"/59649" + pixel(5, 4) +
                      "key Ctrl+S\n" + open("b.bmp") +
                      "wait window \"b.bmp [ Bitmap file ]\"\n"
                      "click \"b.bmp [ Bitmap file ]\"/59649" + pixel(2, 1) +
                      "snapshot window \"b.bmp [ Bitmap file ]\" bitmap_alone.png\n"
                      "key Ctrl+S\n" + open("f.fnt") +
                      "wait window \"f.fnt [ Font file ]\"\n"
                      "click \"f.fnt [ Font file ]\"/59649 at " + std::to_string(7 + 8 + 4) + " " + std::to_string(7 + 8 + 4) + "\n"
                      "snapshot window \"f.fnt [ Font file ]\" font_alone.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"i.ico"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_files_alone.transcript");
  AtKeepShots(dir, {"icon_alone.png", "bitmap_alone.png", "font_alone.png"});

  // The icon: both images kept, the pixel on the 16 x 16 one; the other image untouched.
  EXPECT_NE(AtSlurp(dir.host("i.ico")), iconBefore);
  pftest::RunResult listed = AtTool(dir, {"icotool", "-l", dir.host("i.ico"), dir.host("c.cur")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  EXPECT_EQ(listed.out,
            "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=4 --palette-size=16\n"
            "--cursor --index=1 --width=32 --height=32 --bit-depth=1 --palette-size=2 --hotspot-x=0 --hotspot-y=0\n");
  auto art = [](int width, int height, int x, int y) {
    std::string out;
    for (int row = 0; row < height; ++row) {
      std::string line(static_cast<size_t>(width), ' ');
      if (row == y) line[static_cast<size_t>(x)] = '#';
      out += line + "\n";
    }
    return out;
  };
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "2", "-o", dir.host("i2.png"), dir.host("i.ico")}).ok());
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i2.png")), art(16, 16, 3, 2));
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "1", "-o", dir.host("i1.png"), dir.host("i.ico")}).ok());
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("i1.png")), art(32, 32, 0, -1)) << "the other image stays transparent";
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "1", "-o", dir.host("c1.png"), dir.host("c.cur")}).ok());
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("c1.png")), art(32, 32, 5, 4));

  // The bitmap: a .BMP file ("BM", its size in the header), read by Pillow with the pixel black.
  const std::vector<uint8_t> bitmap = AtSlurp(dir.host("b.bmp"));
  ASSERT_GE(bitmap.size(), 54u);
  EXPECT_EQ(bitmap[0], 'B');
  EXPECT_EQ(bitmap[1], 'M');
  EXPECT_EQ(easel_test::Le(bitmap, 2, 4), bitmap.size());
  EXPECT_EQ(bitmap.size(), bitmapBefore.size()) << "the same 4-bit bitmap, uncompressed";
  std::string white;
  for (int row = 0; row < 12; ++row) white += (row == 1 ? std::string("..#") + std::string(21, '.') : std::string(24, '.')) + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("b.bmp")), white);
  if (pftest::HaveTool("file")) {
    pftest::RunResult kind = AtTool(dir, {"file", "-b", dir.host("b.bmp")});
    ASSERT_TRUE(kind.ok()) << kind.out;
    EXPECT_NE(kind.out.find("PC bitmap"), std::string::npos) << kind.out;
    EXPECT_NE(kind.out.find("24 x 12 x 4"), std::string::npos) << kind.out;
  }

  // The font: a .FNT whose first character (the space) has pixel (1, 1) inked, no other glyph
  // touched; ftdump reads it.
  const std::vector<uint8_t> savedFont = AtSlurp(dir.host("f.fnt"));
  GE_Font back;
  GE_FontRefusal why;
  ASSERT_TRUE(GE_ReadFont(savedFont.data(), savedFont.size(), back, &why)) << why.message;
  for (int code = 32; code <= 127; ++code) {
    GE_CImage glyph(FALSE);
    ASSERT_TRUE(glyph.SetDib(back.glyphs.GetGlyph(code), TRUE, 1) && glyph.ToDevice()) << code;
    std::string ink;
    for (int y = 0; y < glyph.GetHeight(); ++y)
      for (int x = 0; x < glyph.GetWidth(); ++x)
        if (easel_test::Pixel(glyph, x, y) == 0) ink += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(ink, code == 32 ? "(1,1)" : "") << "code " << code;
  }
  if (pftest::HaveTool("ftdump")) {
    pftest::RunResult dump = AtTool(dir, {"ftdump", dir.host("f.fnt")});
    EXPECT_TRUE(dump.ok()) << dump.out;
  }
}

// The resource database with every real editor: a .RES that llvm-rc-14 compiled (a dialog, a menu,
// an accelerator table, a version, strings, data, the bitmap, the icon and the cursor) is opened
// and saved, which writes APP.RDB with each editor's own form of its resource. The file's bytes are
// then replaced by another compile (one resource only) and its time put back, so that the next
// opening takes the database: saved under a new name, the copy holds every resource exactly as the
// first save wrote it.
TEST_F(AtelierGraphics, EveryEditorsResourceComesBackFromTheResourceDatabaseAsItWasSaved) {
  AtRegisterEditors();
  for (const char* name : {"PANELER", "TRELLIS", "PHRASEBOOK", "NIBBLER", "KEYRING", "STAMPER"}) {
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    AtRegister(name, std::string(ATELIER_OTHER_EDITORS_DIR) + "/" + file + ".so");
  }
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  dir.write("app.rc",
            "101 DIALOGEX 10, 10, 120, 60\nSTYLE 0x80C00080\nCAPTION \"Settings\"\n"
            "FONT 8, \"MS Sans Serif\"\nBEGIN\n  EDITTEXT 1001, 8, 8, 60, 12\n  DEFPUSHBUTTON \"OK\", 1, 70, 40, 40, 14\nEND\n"
            "102 DIALOG 0, 0, 80, 40\nSTYLE 0x80000000\nBEGIN\n  LTEXT \"Plain\", 1002, 4, 4, 40, 8\nEND\n"
            "200 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open...\", 300\n    MENUITEM SEPARATOR\n"
            "    MENUITEM \"E&xit\", 301\n  END\nEND\n"
            "210 ACCELERATORS\nBEGIN\n  \"O\", 300, VIRTKEY, CONTROL\n  115, 301, VIRTKEY, ALT\nEND\n"
            "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nPRODUCTVERSION 5,6,7,8\nFILEFLAGSMASK 0x3F\nFILEFLAGS 0x3\n"
            "FILEOS 0x40004\nFILETYPE 0x2\nFILESUBTYPE 0x0\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n"
            "    BLOCK \"040904E4\"\n    BEGIN\n      VALUE \"CompanyName\", \"Acme\\0\"\n"
            "      VALUE \"FileDescription\", \"Demo\\0\"\n      VALUE \"FileVersion\", \"1.2.3.4\\0\"\n"
            "      VALUE \"InternalName\", \"demo\\0\"\n      VALUE \"OriginalFilename\", \"demo.exe\\0\"\n"
            "      VALUE \"ProductName\", \"Kit\\0\"\n      VALUE \"ProductVersion\", \"5.6\\0\"\n    END\n  END\n"
            "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1252\n  END\nEND\n"
            "STRINGTABLE\nBEGIN\n  7, \"seven\"\n  8, \"eight\"\nEND\n"
            "5 RCDATA PRELOAD { 0x1211, 0x1413 }\n"
            "10 BITMAP \"b.bmp\"\n20 ICON \"i.ico\"\n30 CURSOR \"c.cur\"\n");
  pftest::RunResult rc = AtTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  // The first dialog's "Discardable" ticked: a file saved without any change would be written as it
  // was read, not in the editors' forms the database keeps.
  AtSession first = AtRun(dir,
                          "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                          "click \"FM_PSheet\"/10008\n"
                          "menu \"File\" \"Save\"\nquit\n",
                          {"app.res"});
  ASSERT_EQ(first.code, 0) << first.transcript << first.output;
  const std::vector<uint8_t> saved = AtSlurp(dir.host("app.res"));
  ASSERT_FALSE(AtSlurp(dir.host("app.RDB")).empty()) << "every editor gave its own form";

  const auto time = std::filesystem::last_write_time(dir.host("app.res"));
  dir.write("other.rc", "1 RCDATA { 0x3333 }\n");
  rc = AtTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("app.res"), "--", dir.host("other.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  std::filesystem::last_write_time(dir.host("app.res"), time);
  AtSession second = AtRun(dir,
                           "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                           "menu \"File\" \"Save As...\"\n"
                           "wait window #32770 \"Save As\"\n"
                           "set text #32770 \"Save As\"/1152 \"copy.res\"\n"
                           "click #32770 \"Save As\"/1\n"
                           "quit\n",
                           {"app.res"});
  ASSERT_EQ(second.code, 0) << second.transcript << second.output;
  EXPECT_TRUE(AtSlurp(dir.host("copy.res")) == saved) << "the copy differs from the first save";
  AtExpectWindresReads(dir);
}

// Icon, cursor and bitmap files as another program writes them, byte by byte from the file
// layouts (a small script, independent of the editors): the standard 16-colour palette, rows'
// padding bytes left non-zero, the AND masks' padding set, resolution fields in the bitmaps.
// Icons of 1, 4 and 8 bits in 16 x 16 and 32 x 32, cursors of 1, 4 and 8 bits with their hot
// spots, bitmaps of 1, 4, 8 and 24 bits with odd widths; llvm-rc compiles them into app.res.
constexpr const char kImagesScript[] = R"(
import struct, sys, os
VGA = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
def stride(w, b): return (w * b + 31) // 32 * 4
def table(bits):
    cols = {1: [(0,0,0),(255,255,255)], 4: VGA, 8: [(i, 255 - i, (i * 7) & 255) for i in range(256)]}.get(bits, [])
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in cols)
def pixels(w, h, bits, seed):
    rows = []
    for y in range(h):
        if bits == 24:
            row = b''.join(struct.pack('<BBB', (x * 9 + seed) & 255, (y * 5) & 255, (x * y + seed) & 255) for x in range(w))
        else:
            acc, n, row = 0, 0, bytearray()
            for x in range(w):
                acc = (acc << bits) | ((x + y * 3 + seed) % (1 << bits)); n += bits
                while n >= 8:
                    n -= 8; row.append((acc >> n) & 255)
            if n: row.append((acc << (8 - n)) & 255)
        rows.append(bytes(row) + bytes([0xA5 if seed & 1 else 0]) * (stride(w, bits) - len(row)))
    return b''.join(rows)
def mask(w, h, seed):
    used = (w + 7) // 8
    return b''.join(bytes(((0xF0 >> (y % 4)) if (y + seed) % 3 == 0 else 0) for _ in range(used)) +
                    b'\xff' * (stride(w, 1) - used) for y in range(h))
def image(w, h, bits, seed):
    return struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, bits, 0, 0, 0, 0, 0, 0) + table(bits) + pixels(w, h, bits, seed) + mask(w, h, seed)
def directory(kind, entries):
    out, off, blobs = struct.pack('<HHH', 0, kind, len(entries)), 6 + 16 * len(entries), b''
    for (w, h, bits, seed, hot) in entries:
        img = image(w, h, bits, seed)
        a, b = hot if kind == 2 else (1, bits)
        out += struct.pack('<BBBBHHII', w, h, (1 << bits) & 255, 0, a, b, len(img), off)
        off += len(img); blobs += img
    return out + blobs
def bmp(w, h, bits, seed):
    tab, px = table(bits), pixels(w, h, bits, seed)
    dib = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(px), 2835, 2835, 0, 0) + tab + px
    return struct.pack('<2sIHHI', b'BM', 14 + len(dib), 0, 0, 54 + len(tab)) + dib
def put(name, data): open(os.path.join(sys.argv[1], name), 'wb').write(data)
put('multi.ico', directory(1, [(32, 32, 4, 1, None), (16, 16, 8, 2, None), (32, 32, 1, 3, None), (16, 16, 4, 5, None)]))
put('mono.ico', directory(1, [(32, 32, 1, 0, None)]))
put('arrow.cur', directory(2, [(32, 32, 1, 1, (5, 7))]))
put('color.cur', directory(2, [(32, 32, 4, 3, (2, 30)), (32, 32, 8, 4, (16, 16))]))
put('b1.bmp', bmp(13, 7, 1, 1)); put('b4.bmp', bmp(21, 9, 4, 3)); put('b8.bmp', bmp(7, 5, 8, 5)); put('b24.bmp', bmp(5, 3, 24, 7))
)";

void AtMakeForeignFixtures(const pftest::TempDir& dir, const std::string& py) {
  dir.write("images.py", kImagesScript);
  pftest::RunResult made = AtTool(dir, {py, dir.host("images.py"), dir.host()});
  ASSERT_TRUE(made.ok()) << made.out;
  dir.write("app.rc",
            "LANGUAGE 0, 0\n1 ICON \"multi.ico\"\n2 ICON \"mono.ico\"\n10 CURSOR \"arrow.cur\"\n11 CURSOR \"color.cur\"\n"
            "20 BITMAP \"b1.bmp\"\n21 BITMAP \"b4.bmp\"\n22 BITMAP \"b8.bmp\"\n23 BITMAP \"b24.bmp\"\n");
  pftest::RunResult rc = AtTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
}

// Opened and saved without an edit, a .RES that an independent compiler made comes back byte for
// byte; then a pixel drawn on the icon's second image: the saved icon has that pixel changed
// and every other image as it was read, which icotool and Pillow read back.
TEST_F(AtelierGraphics, AResFileSavedWithoutEditsIsWrittenAsItWasRead) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  if (!pftest::HaveTool("icotool")) GTEST_SKIP() << "icoutils (icotool) is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeForeignFixtures(dir, py);
  const std::vector<uint8_t> original = AtSlurp(dir.host("app.res"));
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "snapshot screen untouched.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  AtKeepShots(dir, {"untouched.png"});
  EXPECT_TRUE(AtSlurp(dir.host("app.res")) == original) << "the saved file differs from the one read";

  // The icon 1 opened (its last image, 16 x 16 of 16 colours, is the one edited), pixel (3, 2)
  // painted black with the pencil, saved.
  s = AtRun(dir,
            "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
            "dclick " + std::string(kAppView) + " at 31 123\n"
            "expect text \"FM_PSheet\"/17009 \"16 by 16, 16 colors\"\n"
            "click " + At(AtPixel(3, 2)) + "\n"
            "snapshot screen edited.png\n"
            "key Ctrl+S\n"
            "quit\n",
            {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_as_read.transcript");
  AtKeepShots(dir, {"edited.png"});
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "14", "1", dir.host("multi.back")}).ok());
  pftest::RunResult listed = AtTool(dir, {"icotool", "-l", dir.host("multi.back")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  EXPECT_EQ(listed.out,
            "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=8 --palette-size=256\n"
            "--icon --index=3 --width=32 --height=32 --bit-depth=1 --palette-size=2\n"
            "--icon --index=4 --width=16 --height=16 --bit-depth=4 --palette-size=16\n");
  // The images not edited: their bytes as the file held them.
  const std::vector<uint8_t> before = AtSlurp(dir.host("multi.ico")), after = AtSlurp(dir.host("multi.back"));
  auto imageOf = [](const std::vector<uint8_t>& ico, int i) {
    const size_t size = easel_test::Le(ico, 6 + 16 * i + 8, 4), at = easel_test::Le(ico, 6 + 16 * i + 12, 4);
    return at + size <= ico.size() ? std::vector<uint8_t>(ico.begin() + at, ico.begin() + at + size) : std::vector<uint8_t>();
  };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(imageOf(after, i) == imageOf(before, i)) << "image " << i + 1;
  EXPECT_FALSE(imageOf(after, 3) == imageOf(before, 3));
  // The edited image as icotool extracts it and Pillow decodes it: the pixel changed, no other.
  for (const auto& [ico, png] : {std::pair<const char*, const char*>{"multi.ico", "before.png"}, {"multi.back", "after.png"}})
    ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "4", "-o", dir.host(png), dir.host(ico)}).ok()) << ico;
  pftest::RunResult diff = pftest::Run({py, "-c",
                                        "import sys, PIL.Image\n"
                                        "a = PIL.Image.open(sys.argv[1]).convert('RGBA')\n"
                                        "b = PIL.Image.open(sys.argv[2]).convert('RGBA')\n"
                                        "for y in range(a.size[1]):\n"
                                        "  for x in range(a.size[0]):\n"
                                        "    if a.getpixel((x, y)) != b.getpixel((x, y)): print(x, y, b.getpixel((x, y)))\n",
                                        dir.host("before.png"), dir.host("after.png")});
  ASSERT_TRUE(diff.ok()) << diff.out;
  EXPECT_EQ(diff.out, "3 2 (0, 0, 0, 255)\n");
  // The other resources, packed anew around the edited icon, keep their bytes.
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "12", "11", dir.host("color.back")}).ok());
  EXPECT_TRUE(AtSlurp(dir.host("color.back")) == AtSlurp(dir.host("color.cur")));
  for (const auto& [name, file] : {std::pair<const char*, const char*>{"20", "b1.bmp"}, {"21", "b4.bmp"}, {"22", "b8.bmp"}, {"23", "b24.bmp"}}) {
    ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "2", name, dir.host("bitmap.back")}).ok()) << name;
    const std::vector<uint8_t> bmp = AtSlurp(dir.host(file));
    EXPECT_TRUE(AtSlurp(dir.host("bitmap.back")) == std::vector<uint8_t>(bmp.begin() + 14, bmp.end())) << file;
  }
}

// Save As of the .RES under a name ending ".rc" writes a resource script (with the image files it
// names beside it) that a resource compiler reads; under ".ico" it writes nothing and says why.
TEST_F(AtelierGraphics, SaveAsOfAResFileFollowsTheKindTheNameGives) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeForeignFixtures(dir, py);
  const std::vector<uint8_t> original = AtSlurp(dir.host("app.res"));
  std::filesystem::create_directory(dir.host("out"));
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "set text #32770 \"Save As\"/1152 \"out\\\\copy.ico\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "wait window #32770 \"Formwright\"\n"
                      "snapshot screen refused.png\n"
                      "click #32770 \"Formwright\"/1\n"
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "set text #32770 \"Save As\"/1152 \"out\\\\copy.rc\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "snapshot screen script.png\n"
                      "quit\n",
                      {"app.res"}, {"PF_MSGBOX=window"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_save_as_script.transcript");
  AtKeepShots(dir, {"refused.png", "script.png"});
  EXPECT_FALSE(std::filesystem::exists(dir.host("out/copy.ico"))) << "nothing is written under an icon's name";
  EXPECT_TRUE(AtSlurp(dir.host("app.res")) == original);
  const std::string script = AtRead(dir.host("out/copy.rc"));
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(script.find('\0'), std::string::npos) << "binary bytes in the script";
  EXPECT_NE(script.find("1 ICON"), std::string::npos) << script;
  // The script compiles, and its icon is the one read.
  pftest::RunResult rc = AtTool(dir, {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("out/again.res"), "--", dir.host("out/copy.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out << script;
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("out/again.res"), "14", "1", dir.host("multi.back")}).ok());
  EXPECT_TRUE(AtSlurp(dir.host("multi.back")) == AtSlurp(dir.host("multi.ico")));
}

// Resource > New Icon gives the new icon (100) its one 32 x 32 image of 16 colours, shown and chosen on
// its page, which the pencil draws on; saved, icotool reads the new icon with its line. Before,
// the new icon had no image at all: the panes stayed empty and nothing could be drawn.
TEST_F(AtelierGraphics, ANewIconFromTheResourceMenuHasAnImageToDrawOn) {
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  if (!pftest::HaveTool("icotool")) GTEST_SKIP() << "icoutils (icotool) is not installed";
  AtRegisterEditors();
  pftest::TempDir dir;
  AtMakeFixtures(dir);
  AtSession s = AtRun(dir,
                      "wait window \"app.res [ Binary resource for Windows 95 ]\"\n"
                      "menu \"Resource\" \"New Icon\"\n"
                      "wait window " + std::string(kAppEditor) + "\n"
                      "expect text \"FM_PSheet\"/17009 \"EGA/VGA\"\n"
                      "click " + At(AtColor(3, 0)) + "\n"
                      "click " + At(AtTool(6)) + "\n"
                      "drag " + At(AtPixel(1, 1)) + " " + AtTo(AtPixel(30, 1)) + "\n"
                      "snapshot screen new_icon.png\n"
                      "key Esc\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, std::string(EASEL_GOLDEN) + "/atelier_new_icon.transcript");
  AtKeepShots(dir, {"new_icon.png"});
  AtExpectWindresReads(dir);
  ASSERT_TRUE(AtTool(dir, {RESFILE_PATH, "extract", dir.host("app.res"), "14", "100", dir.host("n.ico")}).ok());
  pftest::RunResult listed = AtTool(dir, {"icotool", "-l", dir.host("n.ico")});
  ASSERT_TRUE(listed.ok()) << listed.out;
  EXPECT_EQ(listed.out, "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n");
  ASSERT_TRUE(AtTool(dir, {"icotool", "-x", "-i", "1", "-o", dir.host("n1.png"), dir.host("n.ico")}).ok());
  std::string expected;
  for (int y = 0; y < 32; ++y) expected += y == 1 ? " " + std::string(30, 'R') + " \n" : std::string(32, ' ') + "\n";
  EXPECT_EQ(easel_test::PillowArt(py, dir.host("n1.png")), expected);
}
