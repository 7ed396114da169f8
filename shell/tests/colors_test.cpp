// The environment's colour set: lookups by index (the stored slots, the system's button face that
// is never stored, the system's own indices), storing by index split between the set and the
// system, installing a set (the editor's four colours in their order, the background brush) and
// the custom colours kept through the configuration file.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "colors.h"
#include "envoptions.h"
#include "options.h"

namespace {

using namespace atrium;

std::vector<DWORD> g_ctEditor;
int CtEditor(const DWORD* four) {
  g_ctEditor.assign(four, four + 4);
  return 1;
}

class ColourSet : public ::testing::Test {
 protected:
  void SetUp() override {
    Options::SetDefaults();
    face_ = GetSysColor(COLOR_BTNFACE);
    highlight_ = GetSysColor(COLOR_HIGHLIGHT);
  }
  void TearDown() override {
    const INT which[2] = {COLOR_BTNFACE, COLOR_HIGHLIGHT};
    const COLORREF was[2] = {face_, highlight_};
    SetSysColors(2, which, was);
    Colors::SetEditorColours(nullptr);
    Colors::Cleanup();
    Options::SetDefaults();
  }
  COLORREF face_ = 0, highlight_ = 0;
};

TEST_F(ColourSet, IndicesReadTheSetOrTheSystem) {
  struct Case {
    int index;
    COLORREF colour;
  };
  const Case cases[] = {{8, 0x000000},      {5, 0xC0C0C0},      {0x6001, 0xFFFFFF}, {0x6000, 0x808080},
                        {0x6002, 0xFFFFFF}, {0x6003, 0x808080}, {0x6005, 0xFFFFFF}, {0x6014, 0xFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(Colors::Get(c.index), c.colour) << std::hex << c.index;
  EXPECT_EQ(Colors::SlotOf(0x6015), -1);
  EXPECT_EQ(Colors::SlotOf(0x6014), 21);
  // The button face follows the system, whatever the set holds.
  const INT face = COLOR_BTNFACE;
  const COLORREF pink = RGB(250, 200, 210);
  SetSysColors(1, &face, &pink);
  EXPECT_EQ(Colors::Get(Colors::kButtonFace), pink);
  EXPECT_EQ(Colors::Get(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(ColourSet, StoringByIndexSplitsBetweenTheSetAndTheSystem) {
  const int indices[] = {8, COLOR_HIGHLIGHT, Colors::kButtonFace, 0x6010, 0x6003};
  const COLORREF colours[] = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12), RGB(13, 14, 15)};
  Colors::SetByIndex(5, indices, colours);
  EXPECT_EQ(Colors::Get(8), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(4, 5, 6));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(7, 8, 9));
  EXPECT_EQ(Colors::Get(0x6010), RGB(10, 11, 12));
  EXPECT_EQ(Colors::Get(0x6003), RGB(13, 14, 15));
  // The set lives in the option block at offset 64, little-endian.
  const BYTE* block = EnvOptions::Block();
  EXPECT_EQ(block[64], 1);
  EXPECT_EQ(block[65], 2);
  EXPECT_EQ(block[66], 3);
}

TEST_F(ColourSet, InstallingGivesTheEditorItsColoursAndKeepsCustomColoursInTheFile) {
  Colors::SetEditorColours(CtEditor);
  Colors::ColorSet set;
  Colors::InitDefaults(&set);
  set[Colors::kPlainText] = RGB(0, 0, 128);
  set[Colors::kBackground] = RGB(0, 128, 0);
  set[Colors::kHighlight] = RGB(255, 255, 0);
  set[Colors::kShade] = RGB(64, 64, 64);
  set[Colors::kFirstCustom + 3] = RGB(12, 34, 56);
  Colors::Set(set);
  EXPECT_EQ(g_ctEditor, (std::vector<DWORD>{RGB(64, 64, 64), RGB(255, 255, 0), RGB(0, 128, 0), RGB(0, 0, 128)}));
  LOGBRUSH lb{};
  ASSERT_TRUE(GetObjectA(Colors::BackgroundBrush(), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(0, 128, 0));
  // Through the configuration file's bytes and back.
  const std::vector<uint8_t> bytes = Options::Serialise();
  Options::SetDefaults();
  EXPECT_EQ(Colors::Get(0x6008), 0xFFFFFFu);
  ASSERT_TRUE(Options::Parse(bytes));
  EXPECT_EQ(Colors::Get(0x6008), RGB(12, 34, 56));
  Colors::ColorSet back;
  Colors::GetDefaults(&back);
  EXPECT_EQ(back, set);
}

}  // namespace
