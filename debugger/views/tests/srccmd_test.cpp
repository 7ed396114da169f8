// The source windows' commands on a scripted window: the case-blind string search against a
// plain case-blind scan, the line, statement and function choices, the notes they give and the
// set-next-statement log entry.
#include "srccmd.h"
#include "srcwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "pftest.h"
#include "viewhost.h"

namespace {

// The line search of a plain scan: the first later line (cut at 79) holding the pattern in any case.
uint16_t ScanFind(const std::vector<std::string>& lines, const std::string& pattern, uint16_t after) {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (size_t n = after + 1; n <= lines.size(); ++n) {
    const std::string text = lower(lines[n - 1].substr(0, 79));
    if (!pattern.empty() && text.find(lower(pattern)) != std::string::npos) return uint16_t(n);
  }
  return 0;
}

const std::vector<std::string> kSource = {
    "#include <stdio.h>",
    "int add(int a, int b) {",
    "  return a + b;",
    "}",
    "int main(void) {",
    "  PRINTF(\"x\");",
    "  Printf(\"y\");",
    "  printf(\"%d\\n\", add(1, 2));",
    "  aab aaab aaaab",
    std::string(90, ' ') + "printf",
    "  return 0;",
    "}",
};

TEST(SourceSearch, FindsTheSameLineAsACaseBlindScan) {
  const SrcView::LineText text = [](uint16_t n, std::string* out) {
    if (n < 1 || n > kSource.size()) return false;
    *out = kSource[n - 1];
    return true;
  };
  const std::string patterns[] = {"printf", "PRINTF(", "pRiNtF(\"", "add", "return", "aaaab", "aaab aaaa", "aab aaab",
                            "}", "#INCLUDE", "nothing", std::string(100, 'a'), "\"%d\\n\""};
  for (const std::string& p : patterns) {
    for (uint16_t after = 0; after <= kSource.size(); ++after) {
      uint16_t line = after;
      const int r = SrcView::FindString(p, &line, text);
      const uint16_t want = ScanFind(kSource, p, after);
      EXPECT_EQ(r, want ? 0 : 2) << p << " after " << after;
      if (want) {
        EXPECT_EQ(line, want) << p << " after " << after;
      }
    }
  }
  uint16_t line = 0;
  EXPECT_EQ(SrcView::FindString("", &line, text), 2);
}

// The same search against grep's case-blind fixed-string search over the kit's sources (each
// line cut at 79 characters, as the search reads it): from every line the search finds grep's
// first matching line after it.
TEST(SourceSearch, AgreesWithGrepOnTheKitSources) {
  if (!pftest::HaveTool("grep")) GTEST_SKIP() << "grep is not installed";
  const std::string kit = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/debugger/")) + "/platform/w32dbg/kit/";
  const char* files[] = {"hello.c", "shapes.cpp", "objects.cpp", "frames.c", "linked.cpp"};
  const char* patterns[] = {"return", "RETURN", "int ", "(", "{", "kit_", "Sum", "a + b", "->", "printf", "class",
                            "WINAPI", "zzz-none", "  ", ";"};
  pftest::TempDir dir;
  for (const char* name : files) {
    std::ifstream in(kit + name);
    ASSERT_TRUE(in) << kit + name;
    std::vector<std::string> lines;
    std::string cut, l;
    while (std::getline(in, l)) {
      lines.push_back(l.substr(0, 79));
      cut += lines.back() + "\n";
    }
    const std::string path = dir.write(name, cut);
    const SrcView::LineText text = [&lines](uint16_t n, std::string* out) {
      if (n < 1 || n > lines.size()) return false;
      *out = lines[n - 1];
      return true;
    };
    for (const char* p : patterns) {
      const pftest::RunResult r = pftest::Run({"grep", "-n", "-i", "-F", "-e", p, path});
      ASSERT_TRUE(r.code == 0 || r.code == 1) << "grep " << p;
      std::vector<uint16_t> matches;
      std::istringstream out(r.out);
      for (std::string row; std::getline(out, row);) matches.push_back(uint16_t(std::stoul(row.substr(0, row.find(':')))));
      for (uint16_t after = 0; after <= lines.size(); ++after) {
        const auto want = std::upper_bound(matches.begin(), matches.end(), after);
        uint16_t line = after;
        const int got = SrcView::FindString(p, &line, text);
        if (want == matches.end()) {
          EXPECT_EQ(got, 2) << name << " '" << p << "' after " << after << " found " << line;
        } else {
          EXPECT_EQ(got, 0) << name << " '" << p << "' after " << after;
          EXPECT_EQ(line, *want) << name << " '" << p << "' after " << after;
        }
      }
    }
  }
}

struct SourceCommands : ::testing::Test {
  std::vector<std::string> lines = kSource;
  std::vector<uint16_t> shown;
  std::vector<int> asked;
  std::vector<std::string> answers;  // the prompts' answers in order; none left: cancelled
  std::vector<unsigned> sent;
  std::vector<uint32_t> moved;
  bool moduleShown = true, moduleLoaded = true;
  uint16_t current = 1;
  std::string log;
  dbg::TargetOpsTable saved;

  void SetUp() override {
    saved = dbg::TargetOps;
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    ViewMgr::ClearRequest();
    dbg::ProgramLoaded = true;
    dbg::TargetOps.putChar = [this](uint32_t c) { log.push_back(c == dbg::kEndOfLine ? '\n' : char(c)); };
    SrcCmd::Host h;
    h.hasView = [] { return true; };
    h.showsModule = [this] { return moduleShown; };
    h.moduleLoaded = [this] { return moduleLoaded; };
    h.lineCount = [this] { return uint16_t(lines.size()); };
    h.currentLine = [this] { return current; };
    h.lineText = [this](uint16_t n, std::string* out) {
      if (n < 1 || n > lines.size()) return false;
      *out = lines[n - 1];
      return true;
    };
    h.showLine = [this](uint16_t n) {
      shown.push_back(n);
      current = n;
    };
    // Line 3 has one statement, line 8 three, the others none.
    h.statements = [](uint16_t line) {
      std::vector<dbg::TargetAddrRec> all;
      if (line == 3) all.push_back(dbg::FlatAddr(0x401003));
      if (line == 8)
        for (uint32_t a : {0x401020u, 0x401028u, 0x401030u}) all.push_back(dbg::FlatAddr(a));
      return all;
    };
    h.findProcedure = [](const std::string& pattern, uint16_t count, uint16_t* line) {
      // "a*" matches add (line 2) only; "*" matches add and main (line 5).
      std::vector<uint16_t> found;
      if (pattern == "a*" || pattern == "*") found.push_back(2);
      if (pattern == "*" || pattern == "main") found.push_back(5);
      if (count < 1 || count > found.size()) return 2;
      *line = found[count - 1];
      return 0;
    };
    h.programLoaded = [] { return true; };
    h.sendCommand = [this](unsigned id) { sent.push_back(id); };
    h.setProgramCounter = [this](uint32_t a) {
      moved.push_back(a);
      return true;
    };
    h.askNumber = [this](int prompt, uint16_t* value) {
      asked.push_back(prompt);
      if (answers.empty()) return false;
      *value = uint16_t(std::stoul(answers.front()));
      answers.erase(answers.begin());
      return true;
    };
    h.askText = [this](int prompt, std::string* text) {
      asked.push_back(prompt);
      if (answers.empty()) return false;
      *text = answers.front();
      answers.erase(answers.begin());
      return true;
    };
    SrcCmd::SetHost(h);
  }
  void TearDown() override {
    SrcCmd::SetHost({});
    ViewMgr::ClearRequest();
    dbg::ProgramLoaded = false;
    dbg::TargetOps = saved;
    ViewKinds::Reset();
  }
  int Note() {
    const ViewMgr::DisplayRequest& r = ViewMgr::PendingRequest();
    const int n = r.pending && r.error ? r.reason : 0;
    ViewMgr::ClearRequest();
    return n;
  }
};

TEST_F(SourceCommands, FindStringAndFindNextWalkTheMatches) {
  answers = {"printf"};
  SrcCmd::FindString();
  SrcCmd::FindNext();
  SrcCmd::FindNext();
  SrcCmd::FindNext();
  EXPECT_EQ(shown, (std::vector<uint16_t>{6, 7, 8}));  // line 10's match lies past column 79
  EXPECT_EQ(Note(), 61);                                 // "String not found"
  EXPECT_EQ(asked, std::vector<int>{30});
  // A cancelled or empty answer does nothing.
  shown.clear();
  current = 1;
  SrcCmd::FindString();
  answers = {""};
  SrcCmd::FindString();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Note(), 0);
}

TEST_F(SourceCommands, GoToLineClampsToTheFile) {
  const struct {
    const char* answer;
    uint16_t line;
  } cases[] = {{"0", 1}, {"1", 1}, {"7", 7}, {"12", 12}, {"13", 12}, {"65535", 12}};
  for (const auto& c : cases) {
    shown.clear();
    answers = {c.answer};
    SrcCmd::GoToLine();
    EXPECT_EQ(shown, std::vector<uint16_t>{c.line}) << c.answer;
  }
  EXPECT_EQ(asked.back(), 22);
  shown.clear();
  SrcCmd::GoToLine();  // cancelled
  EXPECT_TRUE(shown.empty());
}

TEST_F(SourceCommands, StatementsOfTheCursorLine) {
  const struct {
    uint16_t line;
    std::vector<std::string> answers;
    int result;
    uint16_t statement;
    uint32_t address;
    int note;
  } cases[] = {
      {4, {}, 0, 0, 0, 9},              // "No statement in this line"
      {3, {}, 1, 1, 0x401003, 0},       // one statement: no question
      {8, {"2"}, 1, 2, 0x401028, 0},    // three: asked
      {8, {"5"}, 1, 3, 0x401030, 0},    // clamped to the count
      {8, {"0"}, 1, 1, 0x401020, 0},
      {8, {}, 0, 0, 0, 0},              // cancelled
  };
  for (const auto& c : cases) {
    CursorLine::Set(c.line);
    answers = c.answers;
    asked.clear();
    uint16_t n = 99;
    dbg::TargetAddrRec a;
    EXPECT_EQ(CursorLine::StatementAddr(&n, &a), c.result != 0) << c.line;
    EXPECT_EQ(n, c.statement) << c.line;
    if (c.result) {
      EXPECT_EQ(a.offset, c.address) << c.line;
    }
    EXPECT_EQ(asked, c.line == 8 ? std::vector<int>{4} : std::vector<int>{}) << c.line;
    EXPECT_EQ(Note(), c.note) << c.line;
  }
}

TEST_F(SourceCommands, SetNextStatementMovesTheProgramAndLogsTheAddress) {
  CursorLine::Set(8);
  answers = {"3"};
  SrcCmd::SetNextStatement();
  EXPECT_EQ(moved, std::vector<uint32_t>{0x401030});
  EXPECT_NE(log.find("SOjump to address 0000:1030\n"), std::string::npos) << log;
  // A line without code moves nothing and says so.
  CursorLine::Set(4);
  SrcCmd::SetNextStatement();
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(Note(), 9);
}

TEST_F(SourceCommands, ShowCommandsNeedTheModuleLoaded) {
  CursorLine::Set(3);
  SrcCmd::ShowAssembly();
  SrcCmd::ShowMemory();
  EXPECT_EQ(sent, (std::vector<unsigned>{205, 212}));
  moduleLoaded = false;
  sent.clear();
  SrcCmd::ShowAssembly();
  EXPECT_EQ(Note(), 76);  // "This module is not currently loaded"
  SrcCmd::ShowCodeAddress();
  EXPECT_EQ(Note(), 76);
  EXPECT_TRUE(sent.empty());
}

TEST_F(SourceCommands, FindFunctionCountsOccurrencesOfTheSameName) {
  answers = {"*", "*", "*", "a*"};
  SrcCmd::FindFunction();  // add
  SrcCmd::FindFunction();  // the same name: main
  SrcCmd::FindFunction();  // none left
  EXPECT_EQ(Note(), 12);   // "Function not found"
  SrcCmd::FindFunction();  // a new name: its first
  EXPECT_EQ(shown, (std::vector<uint16_t>{2, 5, 2}));
  EXPECT_EQ(asked, (std::vector<int>{1, 1, 1, 1}));
  // A plain file or a module that is not loaded refuses the command.
  moduleLoaded = false;
  SrcCmd::FindFunction();
  EXPECT_EQ(Note(), 78);
  moduleShown = false;
  SrcCmd::FindFunction();
  EXPECT_EQ(Note(), 10);
  EXPECT_EQ(asked.size(), 4u);
}

}  // namespace

// A Java source window marks the current Java position as the line where the program stopped
// (the execution line), and nothing while the program runs, in another file or on other lines.
TEST(JavaSourceMarker, OnlyTheStoppedPositionIsTheExecutionLine) {
  const struct {
    bool stopped, positionFile;
    int32_t line, position;
    char marker;
  } cases[] = {
      {true, true, 5, 5, '\x82'}, {true, true, 4, 5, ' '}, {false, true, 5, 5, ' '},
      {true, false, 5, 5, ' '},   {true, true, 0, 0, ' '},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SrcWin::JavaLineMarker(c.stopped, c.positionFile, c.line, c.position), c.marker)
        << c.stopped << c.positionFile << " line " << c.line << " at " << c.position;
}
