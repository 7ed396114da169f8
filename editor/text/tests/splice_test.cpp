// The buffer splice: reading lines and the whole text, replacing extents of files that are not
// loaded (written back on closing) and of files open in the editor (kept in the buffer), and the
// numbered reports of bad extents and read-only buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bufsplc.h"
#include "edbuffer.h"
#include "linesrv.h"
#include "pftest.h"

namespace {

// Collects the splice's numbered reports as "id text" strings while each test writes a file to a
// temporary directory, opens it through a splice and sets the extent to replace. The results are
// then checked in the file, the buffer or the reports. A file the splice loaded itself is written
// only when the splice closes, by Close or at the end of its scope, so file checks come after
// that. The count of open buffers is shared by the tests, so each must leave it at zero.
class Splices : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSpliceReports([this](int id, const std::string& text) { reports.push_back(std::to_string(id) + " " + text); });
  }
  // The report handler captures this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { SetSpliceReports(nullptr); }
  pftest::TempDir dir;
  std::vector<std::string> reports;
};

TEST_F(Splices, ReadsLinesAndTheWholeText) {
  dir.write("r.cpp", "ab\r\nc");
  cBufferSplice splice;
  ASSERT_TRUE(splice.Open(dir.win("r.cpp"), false));
  ASSERT_TRUE(splice.Seek(0));
  std::string line;
  ASSERT_TRUE(splice.ReadLine(&line));
  // ReadLine ends each line with a bare \r, even the last one, which has no line end in the file.
  // ReadAll instead joins lines with \n and adds nothing after the last.
  EXPECT_EQ(line, "ab\r");
  ASSERT_TRUE(splice.ReadLine(&line));
  EXPECT_EQ(line, "c\r");
  EXPECT_FALSE(splice.ReadLine(&line));
  std::string all;
  ASSERT_TRUE(splice.ReadAll(&all));
  EXPECT_EQ(all, "ab\nc");
  splice.Close();
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(Splices, AFileNotLoadedIsRewrittenAndItsBufferGoes) {
  dir.write("w.cpp", "int a;\r\nint b;\r\n");
  {
    cBufferSplice splice;
    ASSERT_TRUE(splice.Open(dir.win("w.cpp"), false));
    splice.extentStart = 4;
    splice.extentLength = 1;
    std::string old;
    ASSERT_TRUE(splice.ReplaceWithText("alpha", &old));
    EXPECT_EQ(old, "a");
    // The extent now covers the new text, so CopyExtent below reads back "alpha" without setting
    // it again.
    EXPECT_EQ(splice.extentLength, 5);
    std::string copy;
    ASSERT_TRUE(splice.CopyExtent(&copy));
    EXPECT_EQ(copy, "alpha");
    // An empty extent at the end appends.
    splice.extentStart = 2147483647;
    splice.extentLength = 0;
    ASSERT_TRUE(splice.ReplaceWithText("void f();\r\n"));
    // The huge start was cut to the end of the text. Each line end counts as one character: 10 + 1
    // for "int alpha;" and 6 + 1 for "int b;" make 18.
    EXPECT_EQ(splice.extentStart, 18);
  }
  EXPECT_EQ(dir.read("w.cpp"), "int alpha;\r\nint b;\r\nvoid f();\r\n");
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(Splices, AnOpenFileKeepsTheChangeInItsBuffer) {
  dir.write("o.cpp", "x\r\n");
  cEditBuffer* open = linesrv::OpenBuffer(dir.win("o.cpp"));
  ASSERT_NE(open, nullptr);
  {
    cBufferSplice splice;
    // The path differs from the opened one only in case and must still find the same buffer.
    ASSERT_TRUE(splice.Open(dir.win("O.CPP"), false));
    EXPECT_EQ(splice.Buffer(), open);
    splice.extentStart = 0;
    splice.extentLength = 1;
    ASSERT_TRUE(splice.ReplaceWithText("y\nz"));
  }
  EXPECT_EQ(dir.read("o.cpp"), "x\r\n");
  EXPECT_TRUE(open->IsModified());
  // "x" became "y" and "z", and the empty line after the final line end is the third.
  EXPECT_EQ(open->Lines().Count(), 3u);
  EXPECT_EQ(open->Lines().First()->Text(), "y");
  EXPECT_EQ(open->Lines().Undo().RecordCount(), 0u);
  linesrv::ReleaseBuffer(open);
}

TEST_F(Splices, BadExtentsAndReadOnlyBuffersAreReported) {
  dir.write("e.cpp", "abc");
  cBufferSplice splice;
  ASSERT_TRUE(splice.Open(dir.win("e.cpp"), false));
  splice.extentStart = 2;
  splice.extentLength = 5;
  EXPECT_FALSE(splice.ReplaceWithText("q"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].substr(0, 5), "3203 ");
  // The range is inclusive: start 2 with length 5 ends at 6, beyond the three characters of "abc".
  EXPECT_NE(reports[0].find("Extent: 2 to 6"), std::string::npos);
  splice.Buffer()->SetFlag(kBufReadOnly, true);
  // The start is still 2, so this empty extent is valid and only the read-only flag can refuse it.
  // The later insertion there gives "abqc".
  splice.extentLength = 0;
  EXPECT_FALSE(splice.ReplaceWithText("q"));
  EXPECT_EQ(reports.back(), "3207 Cannot modify read-only buffer: " + splice.Buffer()->Path());
  splice.allowReadOnly = true;
  EXPECT_TRUE(splice.ReplaceWithText("q"));
  splice.Buffer()->SetFlag(kBufReadOnly, false);
  splice.Close();
  EXPECT_EQ(dir.read("e.cpp"), "abqc");
  // Binary files are refused.
  dir.write("b.bin", std::string("\x01\x02\x03\x04\x05\x06", 6));
  EXPECT_FALSE(splice.Open(dir.win("b.bin"), false));
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
}

TEST_F(Splices, AFailedClosingSaveKeepsTheBufferHeldAndModified) {
  dir.write("gone/k.cpp", "keep");
  cEditBuffer* kept = nullptr;
  {
    cBufferSplice splice;
    ASSERT_TRUE(splice.Open(dir.win("gone\\k.cpp"), false));
    splice.extentStart = 0;
    ASSERT_TRUE(splice.ReplaceWithText("//"));
    kept = splice.Buffer();
    // With its directory gone, the save made as the scope ends must fail.
    pftest::RemoveTree(dir.host("gone"));
  }
  ASSERT_EQ(linesrv::OpenBufferCount(), 1);
  EXPECT_EQ(linesrv::FindBuffer(dir.win("gone\\k.cpp")), kept);
  EXPECT_TRUE(kept->IsModified());
  EXPECT_TRUE(linesrv::IsHeld(kept));
  // Dropping the hold closes the buffer even though its change was never saved.
  linesrv::Unhold(kept);
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
}

}  // namespace
