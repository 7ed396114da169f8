// The command hint file: a command id's record through the id groups, the hint read from it (78
// characters of the 80-byte record, cut at a NUL), the exact name tried before the lower-case
// one, and no hints without a file.
#include <gtest/gtest.h>

#include <string>

#include "msgfile.h"
#include "pftest.h"

namespace {

// A file of `count` records, record r reading "hint r" padded with dots to 80 bytes.
std::string MfRecords(int count) {
  std::string bytes;
  for (int r = 0; r < count; ++r) {
    std::string record = "hint " + std::to_string(r);
    record.resize(80, '.');
    bytes += record;
  }
  return bytes;
}

struct HintFile : ::testing::Test {
  pftest::TempDir dir;
  void TearDown() override { MsgFile::Close(); }
};

TEST_F(HintFile, IdsFindTheirRecordsThroughTheGroups) {
  const struct {
    unsigned id;
    int record;
  } cases[] = {
      {302, 39},  {99, -1},   {100, -1},  {106, 0},   {108, 4},    {101, 2},    {205, 5},   {256, 38},  {238, 21},
      {301, 44},  {315, 51},  {400, 52},  {405, 54},  {601, 55},   {613, 67},   {614, -1},  {711, 68},  {722, 77},
      {1050, 78}, {1750, 92}, {2800, 103}, {3600, 113}, {5025, 114}, {5500, 125}, {6100, 127}, {7050, 128},
      {7400, 145}, {7449, -1}, {7450, 151}, {7475, 152}, {7575, 146}, {4000, -1}, {7000, -1},
      {9300, 153}, {9301, -1}, {9999, -1}, {11301, 154}, {11203, 164}, {12301, 165}, {12206, 192}, {13001, 193},
      {13006, 197}, {14001, 198}, {14303, 218}, {15001, 219}, {15202, 226}, {15501, 227}, {15704, 239},
      {16001, 240}, {16011, 250}, {16101, 251}, {16304, 257}, {17701, 258}, {17901, 264}, {18001, 265},
      {18205, 272}, {18500, 273}, {18502, 275}, {19001, 276}, {19108, 283}, {19501, 284}, {19601, -1},
      {19703, 289}, {19801, 290}, {19803, 292}, {19900, 293}, {19921, 307}, {19922, -1}, {30000, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgFile::RecordOf(c.id), c.record) << c.id;
}

TEST_F(HintFile, HintsAreTheRecordsFirst78Characters) {
  std::string bytes = MfRecords(160);
  // record 40 (id 303) ends early at a NUL
  bytes.replace(40 * 80, 9, std::string("short\0xyz", 9));
  dir.write("QOV.MSG", bytes);
  ASSERT_TRUE(MsgFile::OpenIn(dir.win()));
  std::string text;
  ASSERT_TRUE(MsgFile::GetHint(302, &text));
  EXPECT_EQ(text, "hint 39" + std::string(71, '.'));
  ASSERT_TRUE(MsgFile::GetHint(303, &text));
  EXPECT_EQ(text, "short");
  EXPECT_FALSE(MsgFile::GetHint(99, &text));
  EXPECT_FALSE(MsgFile::GetHint(7449, &text));
  ASSERT_TRUE(MsgFile::GetHint(7475, &text));
  EXPECT_EQ(text.substr(0, 8), "hint 152");
}

TEST_F(HintFile, ShortFilesLowerCaseNamesAndNoFile) {
  // No file: every hint answers false.
  EXPECT_FALSE(MsgFile::OpenIn(dir.win()));
  std::string text;
  EXPECT_FALSE(MsgFile::GetHint(302, &text));
  // The lower-case name serves when the exact one is not there; a record past the end has none.
  dir.write("qov.msg", MfRecords(40));
  ASSERT_TRUE(MsgFile::OpenIn(dir.win()));
  EXPECT_TRUE(MsgFile::GetHint(302, &text));
  EXPECT_EQ(text.substr(0, 7), "hint 39");
  EXPECT_FALSE(MsgFile::GetHint(303, &text));
  // The exact name goes first.
  dir.write("QOV.MSG", std::string(80 * 40, 'x'));
  ASSERT_TRUE(MsgFile::OpenIn(dir.win()));
  ASSERT_TRUE(MsgFile::GetHint(302, &text));
  EXPECT_EQ(text, std::string(78, 'x'));
}

}  // namespace
