// The plug-ins driven by the test host as the shell drives an editor: tool strokes from the
// pointer, undo over several images, the hot spot, and saving; the transcript is kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "easel/bitmapdoc.h"
#include "easel/multiimage.h"
#include "easel_testutil.h"
#include "pftest.h"

namespace {

// The graphics editors' modules for the test host, by their names in the sessions.
std::string RehostPlugin(const std::string& arg) {
  // Turns a plug-in's short name into the path of its module; other words pass through unchanged,
  // so the callers can send every argument through here.
  for (const char* name : {"pixelry", "emblem", "arrowsmith", "typecase"})
    if (arg == name) return std::string(EASEL_REHOST_DIR) + "/" + name + ".so";
  return arg;
}

// Writes the bytes unchanged and closes the file on return, so a host process started next can
// read them.
void Keep(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

// Each session is a host process of its own that shares nothing with the others but the files in
// this directory. Their output is gathered into one transcript and compared as a whole, so a new
// or moved session changes the golden file too.
TEST(EaselRehost, Sessions) {
  const std::string dir = pftest::Tree() + "/rehost";
  std::filesystem::create_directories(dir);
  easel_test::RecordingSite site;
  // The fixtures: a white 12 x 6 bitmap of 16 colours, an icon of two images, nothing else.
  CBitmapEditorDoc bitmap(site);
  ASSERT_EQ(bitmap.InitNewResource(12, 6, 4), 0);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(bitmap.SaveResourceData(bytes), 0);
  // The resource form of the bitmap, without the file header that a .bmp has.
  Keep(dir + "/b.bin", bytes);
  GE_CMultiImageDoc icon(GE_IconKind::kIcon, site);
  icon.InitNewResource();
  icon.NewImage(16, 16, 1);
  ASSERT_EQ(icon.SaveResourceData(bytes), 0);
  Keep(dir + "/i.ico", bytes);
  Keep(dir + "/t.bin", easel_test::TrueColorBmp(false));

  struct Session {
    // Goes into the transcript as a heading, so rewording a note changes the golden text.
    const char* note;
    // The host's words in order; one with a dot in it is taken for a file below. Among the
    // commands, 57643 undoes and 57644 redoes.
    std::vector<std::string> args;
    // Settings in the form NAME=value for this one process; the default lets the other sessions
    // leave them out.
    std::vector<std::string> env = {};
  } sessions[] = {
      {"a pencil click sets one pixel; a line (2,2)-(5,2) sets pixels 2 to 5",
       {"pixelry", "load", "b.bin", "press", "7,4", "release", "cmd", "38005", "press", "2,2", "move", "4,3", "move",
        "5,2", "release", "items"}},
      {"the other button during a drag puts the image back; no undo step stays",
       {"pixelry", "load", "b.bin", "cmd", "38012", "press", "1,1", "move", "8,4", "cancel", "items"}},
      {"a right-button filled rectangle: outline in the background colour (white) over a fill",
       {"pixelry", "load", "b.bin", "cmd", "38009", "press", "0,0", "release", "cmd", "38012", "rpress", "2,1", "move",
        "7,4", "release", "items"}},
      {"Shift keeps a line mostly sideways horizontal; undo takes the last stroke back",
       {"pixelry", "load", "b.bin", "cmd", "38005", "press", "1,1", "smove", "9,3", "release", "cmd", "38010",
        "press", "3,4", "release", "cmd", "57643", "items"}},
      {"the flood fill stops at a line; saved compressed",
       {"pixelry", "load", "b.bin", "cmd", "38005", "press", "6,0", "move", "6,5", "release", "cmd", "38009",
        "press", "2,2", "release", "cmd", "14028", "save", "c.bin", "load", "c.bin", "items"}},
      {"undo over two images makes each stroke's image current again",
       {"emblem", "load", "i.ico", "select", "1", "press", "1,1", "release", "select", "0", "cmd", "38005", "press",
        "0,0", "move", "3,0", "release", "cmd", "57643", "cmd", "57643", "items"}},
      {"a new cursor: the hot spot set by a click inside the image, undone and redone",
       {"arrowsmith", "new", "cmd", "41032", "press", "40,40", "press", "5,7", "cmd", "57643", "cmd", "57644",
        "save", "n.cur", "items"}},
      {"a new font: a stroke in the glyph of 'A', a stroke in 'B' undone (which brings 'B' back), saved and read",
       {"typecase", "new", "select", "65", "cmd", "38005", "press", "1,2", "move", "6,9", "release", "select", "66",
        "cmd", "38010", "press", "4,4", "release", "select", "65", "cmd", "57643", "items", "save", "f.fnt", "load",
        "f.fnt", "select", "65", "items"}},
      {"a file that is no font is refused with box 2253",
       {"typecase", "new", "load", "b.bin", "items"}},
      {"a TrueColor bitmap given 16 colours by the General page's command: the picture takes 4 bits",
       {"pixelry", "load", "t.bin", "cmd", "14006", "save", "t4.bin", "items"}},
      {"a display driver without compression: question 1112, answered Yes, saves uncompressed",
       {"pixelry", "load", "b.bin", "cmd", "14028", "save", "u.bin", "items"},
       {"PF_GDI_NO_RLE=1"}},
  };
  std::string transcript;
  for (const Session& s : sessions) {
    std::vector<std::string> argv{REHOST_PATH};
    std::string line = "# " + std::string(s.note) + "\n";
    for (const std::string& e : s.env) line += e + " ";
    line += "rehost";
    for (const std::string& a : s.args) {
      // The dot alone decides: b.bin becomes a path in the test's directory, while 7,4 and 38005
      // stay as they are. A word with a dot that is no file would be turned into a path as well.
      bool file = a.find('.') != std::string::npos;
      argv.push_back(file ? dir + "/" + a : RehostPlugin(a));
      // The transcript gets the short word, not the path, because the directory can differ from
      // run to run.
      line += " " + a;
    }
    pftest::RunOptions o;
    // Errors are merged into the output, so the messages of a refused file land in the transcript
    // too.
    o.err = pftest::RunOptions::kWithOut;
    o.env = s.env;
    pftest::RunResult r = pftest::Run(argv, o);
    // The exit code is recorded and not asserted, which leaves it to the golden text whether a
    // session should succeed.
    transcript += line + "\n" + r.out + "[exit " + std::to_string(r.code) + "]\n";
  }
  pftest::ExpectGolden(transcript, std::string(EASEL_GOLDEN) + "/rehost.txt");
  // What the sessions saved: the compressed bitmap and the 326-byte cursor.
  std::ifstream c(dir + "/c.bin", std::ios::binary);
  std::vector<uint8_t> compressed((std::istreambuf_iterator<char>(c)), {});
  // Makes sure a whole bitmap header is there before its fields are read by offset.
  ASSERT_GE(compressed.size(), 40u);
  // The compression field at 16: 2 is BI_RLE4, so the command 14028 in that session took effect.
  EXPECT_EQ(easel_test::Le(compressed, 16, 4), 2u);
  EXPECT_EQ(std::filesystem::file_size(dir + "/n.cur"), 326u);
  EXPECT_EQ(std::filesystem::file_size(dir + "/f.fnt"), 1683u);
  // Both hold the same blank picture, so equal sizes show that no compression was applied after
  // the question.
  EXPECT_EQ(std::filesystem::file_size(dir + "/u.bin"), std::filesystem::file_size(dir + "/b.bin"));
  std::ifstream t4(dir + "/t4.bin", std::ios::binary);
  std::vector<uint8_t> sixteen((std::istreambuf_iterator<char>(t4)), {});
  ASSERT_GE(sixteen.size(), 40u);
  EXPECT_EQ(easel_test::Le(sixteen, 14, 2), 4u) << "biBitCount";
  // An extra check by FreeType's own tool; without it the test still passes on the checks above.
  if (pftest::HaveTool("ftdump")) {
    EXPECT_TRUE(pftest::Run({"ftdump", dir + "/f.fnt"}).ok());
  }
}

}  // namespace

namespace {

// Gives an empty vector for a file that can't be opened, which the size check after the call then
// catches.
std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The user's road on a .RES compiled by llvm-rc with a 4-bit bitmap, an icon of two images and a
// cursor: each resource cut out as the shell's resource files give it, edited through its plug-in,
// saved (the bitmap compressed) and put back; the oracles read what came back.
TEST(EaselRehost, ResourceFileRoad) {
  if (!pftest::HaveTool("llvm-rc-14") || !pftest::HaveTool("icotool"))
    GTEST_SKIP() << "llvm-rc-14 or icoutils (icotool) is not installed";
  std::string py = easel_test::PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  const std::string dir = pftest::Tree() + "/road";
  std::filesystem::create_directories(dir);
  easel_test::RecordingSite site;
  CBitmapEditorDoc bitmap(site);
  ASSERT_EQ(bitmap.InitNewResource(20, 10, 4), 0);
  std::vector<uint8_t> bytes;
  // Saved in the file form, since a BITMAP statement of the resource script expects a .bmp with
  // its file header. The icon and cursor have only one form and use SaveResourceData.
  ASSERT_EQ(bitmap.SaveFileData(bytes), 0);
  Keep(dir + "/b.bmp", bytes);
  GE_CMultiImageDoc icon(GE_IconKind::kIcon, site);
  icon.InitNewResource();
  icon.NewImage(16, 16, 4);
  ASSERT_EQ(icon.SaveResourceData(bytes), 0);
  Keep(dir + "/i.ico", bytes);
  GE_CMultiImageDoc cursor(GE_IconKind::kCursor, site);
  cursor.InitNewResource();
  ASSERT_EQ(cursor.SaveResourceData(bytes), 0);
  Keep(dir + "/c.cur", bytes);
  std::ofstream(dir + "/k.rc") << "10 BITMAP \"b.bmp\"\n20 ICON \"i.ico\"\n30 CURSOR \"c.cur\"\n";
  pftest::RunOptions here;
  here.cwd = dir;
  // With errors merged in, the check for empty output below covers the error stream as well.
  here.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir + "/k.res", dir + "/k.rc"}, here);
  ASSERT_TRUE(r.ok()) << r.out;
  struct Step {
    const char* type;
    const char* name;
    // The host's words, where "in" and "out" stand for this step's extracted and edited files; the
    // paths depend on the step and are put in when it runs.
    std::vector<std::string> edit;
  } steps[] = {
      {"BITMAP", "10", {"pixelry", "load", "in", "cmd", "38005", "press", "0,9", "move", "19,0", "release", "cmd",
                        "38012", "press", "2,2", "move", "6,5", "release", "cmd", "38009", "press", "18,8", "release",
                        "cmd", "38010", "press", "10,1", "move", "12,1", "release", "cmd", "57643", "cmd", "14028",
                        "save", "out"}},
      {"14", "20", {"emblem", "load", "in", "select", "1", "cmd", "38012", "press", "1,1", "move", "5,5", "release",
                    "save", "out"}},
      {"12", "30", {"arrowsmith", "load", "in", "cmd", "41032", "press", "9,3", "save", "out"}},
  };
  std::string res = dir + "/k.res";
  for (const Step& s : steps) {
    // Each step writes a new file named after the one before: k.res.10, then k.res.10.20, then
    // k.res.10.20.30.
    const std::string in = dir + "/" + s.name + ".in", out = dir + "/" + s.name + ".out", next = res + "." + s.name;
    ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", res, s.type, s.name, in}).ok()) << s.name;
    std::vector<std::string> argv{REHOST_PATH};
    for (const std::string& a : s.edit) argv.push_back(a == "in" ? in : a == "out" ? out : RehostPlugin(a));
    r = pftest::Run(argv, here);
    ASSERT_TRUE(r.ok()) << s.name << ": " << r.out;
    // The host must stay silent: a message box or warning it printed would show up here even with
    // exit code 0.
    EXPECT_EQ(r.out, "") << s.name;
    ASSERT_TRUE(pftest::Run({RESFILE_PATH, "replace", res, s.type, s.name, out, next}).ok()) << s.name;
    // The next step starts from this result, so the last file carries all three edits, and a
    // replace that harmed another resource would show in the checks below.
    res = next;
  }
  // Back out of the saved .RES: the bitmap is RLE4 and Pillow reads the pixels drawn (the line,
  // the hollow rectangle, the fill right of and below the line, the pencil stroke undone); the
  // icon and cursor are what icotool lists.
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", res, "BITMAP", "10", dir + "/b.back"}).ok());
  std::vector<uint8_t> dib = Slurp(dir + "/b.back");
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(easel_test::Le(dib, 16, 4), 2u);
  // The extracted resource begins at the bitmap header, so the 14-byte file header has to be put
  // in front before Pillow can open it as a .bmp.
  std::vector<uint8_t> file{'B', 'M'};
  GE_AppendLe(file, (uint32_t)(dib.size() + 14), 4);
  GE_AppendLe(file, 0, 4);
  // Offset of the pixels: file header 14, bitmap header 40 and a table of 16 colours at 4 bytes
  // each, 118 in all.
  GE_AppendLe(file, 14 + 40 + 64, 4);
  file.insert(file.end(), dib.begin(), dib.end());
  Keep(dir + "/back.bmp", file);
  // Prints black as # and anything else as a dot, one text line for each pixel row from the top.
  r = pftest::Run({py, "-c",
                   "import sys, PIL.Image\n"
                   "im = PIL.Image.open(sys.argv[1])\n"
                   "px = im.convert('RGB')\n"
                   "for y in range(im.size[1]):\n"
                   "  print(''.join('#' if px.getpixel((x, y)) == (0, 0, 0) else '.' for x in range(im.size[0])))\n",
                   dir + "/back.bmp"});
  ASSERT_TRUE(r.ok()) << r.out;
  // The line climbs one row every two columns, from (0, 9) to (19, 0), and the fill started at
  // (18, 8) stops at it. The rectangle spans columns 2 to 6 and rows 2 to 5. Row 1 is blank at
  // columns 10 to 12, where the pencil stroke was undone.
  EXPECT_EQ(r.out,
            "..................##\n"
            "................####\n"
            "..#####.......######\n"
            "..#...#.....########\n"
            "..#...#...##########\n"
            "..#####.############\n"
            "......##############\n"
            "....################\n"
            "..##################\n"
            "####################\n");
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", res, "14", "20", dir + "/i.back"}).ok());
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", res, "12", "30", dir + "/c.back"}).ok());
  // Both files go into one call; the index starts at 1 again for the cursor.
  r = pftest::Run({"icotool", "-l", dir + "/i.back", dir + "/c.back"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out,
            "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=4 --palette-size=16\n"
            "--cursor --index=1 --width=32 --height=32 --bit-depth=1 --palette-size=2 --hotspot-x=9 --hotspot-y=3\n");
  // Covers only the documents that made the fixtures here; boxes raised in the host's processes
  // don't reach this site.
  EXPECT_TRUE(site.boxes.empty());
}

}  // namespace
