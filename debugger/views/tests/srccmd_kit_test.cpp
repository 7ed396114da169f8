// The statements of a source line on the kit's program: the pieces of each line's code that the
// program's line table gives, against the DWARF line table of the same image as llvm-dwarfdump
// reads it (a line's code that follows another line's code starts a statement).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit_session.h"
#include "srccmd.h"

namespace {

struct SourceLinesKit : ::testing::Test {
  pftest::TempDir dir;
  std::string program;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    program = kitsession::Start(dir, "hello.exe");
  }
  void TearDown() override {
    Session::EndProgram();
    ViewKinds::Reset();
  }
};

// The statement starts of each line of one source file from llvm-dwarfdump's rows: the rows in
// address order within the file's unit (the first row at an address, rows of line 0 left out), a
// statement where a row of the line follows a row of another line or begins a sequence.
std::map<int, std::vector<uint32_t>> DwarfStatements(const std::string& dump, const std::string& file) {
  std::map<int, std::vector<uint32_t>> out;
  std::istringstream in(dump);
  bool unit = false;
  int previous = -1;  // the line of the row before (-1: a sequence begins)
  uint32_t previousAddress = 0xFFFFFFFFu;
  for (std::string text; std::getline(in, text);) {
    if (text.rfind("debug_line[", 0) == 0) {
      unit = false;
      previous = -1;
    }
    if (text.find("file_names[  1]") != std::string::npos) {
      std::string name;
      std::getline(in, name);
      unit = name.find(file + "\"") != std::string::npos;
      continue;
    }
    if (!unit || text.rfind("0x", 0) != 0) continue;
    std::istringstream row(text);
    std::string address;
    int line = 0, column = 0, fileIndex = 0;
    row >> address >> line >> column >> fileIndex;
    const uint32_t a = uint32_t(std::stoul(address, nullptr, 16));
    if (text.find("end_sequence") != std::string::npos) {
      previous = -1;
      continue;
    }
    // Rows of no line (compiler-made code) belong to the line before, as in the program's table.
    if (a == previousAddress || line == 0) continue;
    previousAddress = a;
    const int current = fileIndex == 1 ? line : 0;
    if (current && current != previous) out[current].push_back(a);
    previous = current;
  }
  return out;
}

TEST_F(SourceLinesKit, StatementsOfEveryLineAreTheRunsOfTheDwarfLineTable) {
  if (!pftest::HaveTool("llvm-dwarfdump-14")) GTEST_SKIP() << "llvm-dwarfdump-14 is not installed";
  const pftest::RunResult dump = pftest::Run({"llvm-dwarfdump-14", "--debug-line", std::string(KIT_DIR) + "/hello.exe"});
  ASSERT_TRUE(dump.ok());
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  for (const std::string file : {"hello.c", "shapes.cpp"}) {
    SCOPED_TRACE(file);
    const std::map<int, std::vector<uint32_t>> want = DwarfStatements(dump.out, file);
    ASSERT_GT(want.size(), 5u);
    uint16_t fileNumber = 0;
    const uint16_t module = Session::ModuleOfFile(file, &fileNumber);
    ASSERT_NE(module, 0);
    const std::string name = Session::SourceName(module, fileNumber);
    int several = 0;
    for (int line = 1; line <= 120; ++line) {
      std::vector<uint32_t> got;
      for (const dbg::TargetAddrRec& a : SrcView::LineStatements(module, name, uint16_t(line))) got.push_back(a.offset);
      const auto it = want.find(line);
      EXPECT_EQ(got, it == want.end() ? std::vector<uint32_t>() : it->second) << "line " << line;
      if (got.size() > 1) ++several;
    }
    // The for loops' increments follow their bodies: those lines have two statements.
    EXPECT_GT(several, 0);
  }
  // shapes.cpp line 21, "for (int i = 0; i < n; ++i) {": the start and condition, then the
  // increment after the body; the file named with a folder and in another case is the same file.
  uint16_t fileNumber = 0;
  const uint16_t module = Session::ModuleOfFile("shapes.cpp", &fileNumber);
  EXPECT_EQ(SrcView::LineStatements(module, "C:\\KIT\\SHAPES.CPP", 21).size(), 2u);
  EXPECT_TRUE(SrcView::LineStatements(module, "other.cpp", 21).empty());
}

}  // namespace
