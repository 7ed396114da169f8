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

void Keep(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

TEST(EaselRehost, Sessions) {
  const std::string dir = pftest::Tree() + "/rehost";
  std::filesystem::create_directories(dir);
  easel_test::RecordingSite site;
  // The fixtures: a white 12 x 6 bitmap of 16 colours, an icon of two images, nothing else.
  CBitmapEditorDoc bitmap(site);
  ASSERT_EQ(bitmap.InitNewResource(12, 6, 4), 0);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(bitmap.SaveResourceData(bytes), 0);
  Keep(dir + "/b.bin", bytes);
  GE_CMultiImageDoc icon(GE_IconKind::kIcon, site);
  icon.InitNewResource();
  icon.NewImage(16, 16, 1);
  ASSERT_EQ(icon.SaveResourceData(bytes), 0);
  Keep(dir + "/i.ico", bytes);

  struct Session {
    const char* note;
    std::vector<std::string> args;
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
  };
  std::string transcript;
  for (const Session& s : sessions) {
    std::vector<std::string> argv{REHOST_PATH};
    std::string line = "# " + std::string(s.note) + "\nrehost";
    for (const std::string& a : s.args) {
      bool file = a.find('.') != std::string::npos;
      argv.push_back(file ? dir + "/" + a : a);
      line += " " + a;
    }
    pftest::RunOptions o;
    o.err = pftest::RunOptions::kWithOut;
    pftest::RunResult r = pftest::Run(argv, o);
    transcript += line + "\n" + r.out + "[exit " + std::to_string(r.code) + "]\n";
  }
  pftest::ExpectGolden(transcript, std::string(EASEL_GOLDEN) + "/rehost.txt");
  // What the sessions saved: the compressed bitmap and the 326-byte cursor.
  std::ifstream c(dir + "/c.bin", std::ios::binary);
  std::vector<uint8_t> compressed((std::istreambuf_iterator<char>(c)), {});
  ASSERT_GE(compressed.size(), 40u);
  EXPECT_EQ(easel_test::Le(compressed, 16, 4), 2u);
  EXPECT_EQ(std::filesystem::file_size(dir + "/n.cur"), 326u);
}

}  // namespace
