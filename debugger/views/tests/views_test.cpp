// The debugger views through their painted lines: the text tables, the framework's frozen and
// thawed views, the prompts driven by keystrokes through the field editor, and the log view and
// file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/fieldedit.h"
#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "dbgtext.h"
#include "logwin.h"
#include "pftest.h"
#include "prompt.h"
#include "viewhost.h"

namespace {

// Runs a host tool from an argument vector with its standard output in a file; its exit code.
int RunTool(const std::vector<std::string>& args, const std::string& outPath) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(void (*get)(int, int, char*), int n) {
  char buf[260];
  std::memset(buf, 'x', sizeof buf);
  get(n, 258, buf);
  return buf;
}

TEST(DbgTextTables, EntriesAsWrittenAndBounds) {
  DbgText::Init();
  struct Case {
    void (*get)(int, int, char*);
    int n;
    const char* text;
  } cases[] = {
      {DbgText::GetCommandName, 10, "SBclear breakpoint,entry "},
      {DbgText::GetCommandName, 140, "MOvlear all watchpoints"},
      {DbgText::GetCommandName, 0, "GRnext window color"},
      {DbgText::GetCommandName, 191, "DOshow pointers as strings"},
      {DbgText::GetCommandName, 112, "-- address: "},
      {DbgText::GetMessage, 27, "No in step mode (target MOD)"},
      {DbgText::GetMessage, 87, "Class not instantiated"},
      {DbgText::GetShortMessage, 8, "No data context selected"},
      {DbgText::GetShortMessage, 19, ""},
      {DbgText::GetPrompt, 3, ""},
      {DbgText::GetPrompt, 27, "New log file name"},
      {DbgText::GetPrompt, 46, "Source Search Path"},
      // Numbers outside each table give an empty text, never bytes past the table.
      {DbgText::GetShortMessage, 24, ""},
      {DbgText::GetShortMessage, -1, ""},
      {DbgText::GetMessage, 88, ""},
      {DbgText::GetPrompt, 47, ""},
      {DbgText::GetCommandName, 192, ""},
      {DbgText::GetCommandName, 100000, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.get, c.n), c.text) << c.n;
  char cat[11];
  DbgText::GetCommandCategory('Z', 10, cat);
  EXPECT_STREQ(cat, "Wind Ctrl");
  DbgText::GetCommandCategory('J', 10, cat);
  EXPECT_STREQ(cat, "");
  DbgText::GetCommandCategory('a', 10, cat);
  EXPECT_STREQ(cat, "");
  // The buffer's bound: high characters and the NUL.
  char small[6];
  DbgText::GetCommandName(10, 5, small);
  EXPECT_STREQ(small, "SBcle");
}

TEST(DbgTextTables, CustomSlotsKeepTheirWidth) {
  const std::string long200(200, 'm');
  DbgText::SetCustomMessage(200, long200.c_str());
  EXPECT_EQ(Text(DbgText::GetMessage, 35), std::string(128, 'm'));
  DbgText::SetCustomMessage(2, "ok");
  EXPECT_EQ(Text(DbgText::GetMessage, 35), "ok");
  DbgText::SetCustomPrompt(40, "A title that is longer than the slot holds");
  EXPECT_EQ(Text(DbgText::GetPrompt, 23), std::string("A title that is longer than the slot holds").substr(0, 31));
}

struct FrameworkTest : ::testing::Test {
  void SetUp() override {
    ViewKinds::Reset();
    DbgViews::Init();
  }
  void TearDown() override { ViewKinds::Reset(); }
};

// A data view (kind 5) with six lines of content.
void SixLines(ViewRec& v) {
  v.lineCount = 6;
  v.outputs.slot[ViewOutputTable::PartA] = [](ViewRec& r) { ViewOut::PutChar(r.output, 'a'); };
  v.outputs.slot[ViewOutputTable::PartB] = [](ViewRec& r) { ViewOut::PutChar(r.output, 'b'); };
  v.outputs.slot[ViewOutputTable::Marker] = [](ViewRec& r) { ViewOut::PutChar(r.output, 'm'); };
  v.outputs.slot[ViewOutputTable::Body] = [](ViewRec& r) {
    const std::string t = " line " + std::to_string(r.drawLine);
    ViewOut::PutString(r.output, uint16_t(t.size() - 1), t.c_str());
  };
}

TEST_F(FrameworkTest, FrozenDataViewShowsItsReasonAndAnswersNoRow) {
  ViewRec data;
  data.kind = 5;
  ViewKinds::CreateView(&data);
  SixLines(data);
  data.width = 72;
  // Active: the slots in the painting order a, b, marker, body.
  std::vector<std::string> lines = ViewHost::Paint(data, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "abm line 1");
  EXPECT_EQ(lines[3], "abm line 4");
  EXPECT_TRUE(data.hits.rowIsLine(data, 5));
  EXPECT_FALSE(data.hits.rowIsLine(data, 6));
  data.hits.selectRow(data, 2);
  EXPECT_EQ(data.currentLine, 3);

  ViewMgr::Freeze(&data, 8);
  EXPECT_EQ(ViewHost::Paint(data, 4), std::vector<std::string>{"No data context selected"});
  EXPECT_EQ(data.lineCount, 1);
  EXPECT_EQ(data.width, 31);
  for (int row = 0; row < 6; ++row) EXPECT_FALSE(data.hits.rowIsLine(data, row)) << row;
  data.hits.selectRow(data, 0);
  EXPECT_EQ(data.currentLine, 3);  // a click selects nothing

  // Frozen again: only the text changes.
  ViewMgr::Freeze(&data, 11);
  EXPECT_EQ(ViewHost::Paint(data, 4), std::vector<std::string>{"No debug information"});
  EXPECT_EQ(data.width, 31);

  ViewMgr::Thaw(&data);
  EXPECT_EQ(data.width, 72);
  data.lineCount = 6;
  EXPECT_TRUE(data.hits.rowIsLine(data, 2));
  data.hits.selectRow(data, 4);
  EXPECT_EQ(data.currentLine, 5);
  EXPECT_EQ(ViewHost::Paint(data, 2), (std::vector<std::string>{"abm line 1", "abm line 2"}));
  // Thawing an active view changes nothing.
  data.width = 50;
  ViewMgr::Thaw(&data);
  EXPECT_EQ(data.width, 50);
}

TEST_F(FrameworkTest, KindsThatNeverSelectAndClosedKinds) {
  for (int kind : {1, 11, 12, 13}) {
    ViewRec v;
    v.kind = kind;
    ViewKinds::CreateView(&v);
    v.lineCount = 5;
    EXPECT_FALSE(v.hits.rowIsLine(v, 0)) << kind;
    v.hits.selectRow(v, 1);
    EXPECT_EQ(v.currentLine, 0) << kind;
    ViewKinds::Remove(&v);
  }
  // A view whose kind is not open is neither frozen nor thawed.
  ViewRec lone;
  lone.kind = 7;
  ViewMgr::Freeze(&lone, 8);
  EXPECT_FALSE(lone.contentShown);
  EXPECT_NE(lone.width, 31);
  ViewMgr::Thaw(&lone);
  EXPECT_FALSE(lone.contentShown);
}

// The input box: answers the typed text (nullptr: Cancel) and remembers the prompt number.
struct Box {
  const char* typed = nullptr;
  int prompt = -1;
  std::string captured;
  void Install() {
    FieldEdit::SetPromptProc([this](int p, const std::string& c, std::string* answer) {
      prompt = p;
      captured = c;
      if (!typed) return false;
      *answer = typed;
      return true;
    });
  }
  ~Box() { FieldEdit::SetPromptProc(nullptr); }
};

TEST(Prompts, NumbersTypedThroughTheFieldEditor) {
  struct Case {
    int kind;
    bool byteSized;
    const char* typed;
    bool accepted;
    uint16_t value;
  } cases[] = {
      {4, false, "-32768", true, 0x8000}, {4, false, "32768", false, 7}, {4, false, "32767", true, 0x7FFF},
      {4, true, "-128", true, 0x80},      {4, true, "128", false, 7},    {4, false, "+12", true, 12},
      {4, false, "1-2", false, 7},        {1, true, "'A'", true, 65},    {1, true, "101", true, 65},
      {1, true, "'AB", false, 7},         {1, true, "\"z\"", true, 'Z'}, {1, true, "18", false, 7},
      {2, false, "ff", true, 255},        {2, false, "FFFF", true, 0xFFFF}, {2, false, "10000", false, 7},
      {2, true, "100", false, 7},         {5, false, "65535", true, 65535}, {5, false, "65536", false, 7},
      {5, false, "12x", false, 7},        {0, false, "1011", true, 11},  {0, false, "102", false, 7},
      {3, false, "1", false, 7},
  };
  for (const auto& c : cases) {
    Box box;
    box.typed = c.typed;
    box.Install();
    bool accepted = false;
    uint16_t value = 7;
    if (c.byteSized) {
      uint8_t b = 7;
      Prompt::NumberField f;
      Prompt::MakeNumber(f, c.kind, true, b);
      accepted = Prompt::RunField(12, f);
      if (accepted) Prompt::NumberAnswer(f, &value);
    } else {
      Prompt::AskNumber(12, c.kind, &accepted, &value);
    }
    EXPECT_EQ(accepted, c.accepted) << c.typed << " kind " << c.kind;
    EXPECT_EQ(value, c.value) << c.typed << " kind " << c.kind;
  }
}

TEST(Prompts, EnterAloneKeepsTheInitialValueAndPromptsByKind) {
  {
    // The box shows the initial value; OK without a change keeps it.
    Box box;
    box.Install();
    FieldEdit::SetPromptProc([&](int p, const std::string& c, std::string* answer) {
      box.prompt = p;
      *answer = c;
      return true;
    });
    uint16_t value = 0x1234;
    bool accepted = false;
    Prompt::AskTypedValue(&accepted, 2, &value);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(box.prompt, 10);
  }
  struct Case {
    int kind, prompt;
  } bytes[] = {{1, 8}, {2, 9}, {4, 12}, {5, 11}};
  for (const auto& c : bytes) {
    Box box;
    box.Install();  // cancelled
    uint8_t b = 9;
    bool accepted = true;
    Prompt::AskTypedByte(&accepted, c.kind, &b);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(box.prompt, c.prompt);
  }
}

TEST(Prompts, TextFieldsAndTheTitledPrompt) {
  Box box;
  box.typed = "main.c";
  box.Install();
  std::string text = "old";
  bool accepted = false;
  Prompt::AskTitledText(9, "Open what", &accepted, 259, &text);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(text, "main.c");
  EXPECT_EQ(box.prompt, 23);
  EXPECT_EQ(box.captured, "old");
  char title[32];
  DbgText::GetPrompt(23, 31, title);
  EXPECT_STREQ(title, "Open what");
  // At most high + 1 characters are kept.
  text.clear();
  Prompt::AskText(26, &accepted, 2, &text);
  EXPECT_EQ(text, "mai");
  // A control character is refused: cancelled, the text stays.
  box.typed = "a\tb";
  text = "keep";
  Prompt::AskText(26, &accepted, 259, &text);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(text, "keep");
  // 128 characters fit; the 129th would overflow.
  const std::string full(128, 'k');
  box.typed = full.c_str();
  Prompt::AskText(26, &accepted, 259, &text);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(text, full);
  Prompt::TextField f;
  Prompt::MakeText(f, false, "");
  EXPECT_FALSE(f.ops->wouldOverflow(f, 127, 'k'));
  EXPECT_TRUE(f.ops->wouldOverflow(f, 128, 'k'));
  // Identifier fields: a letter or '_' first, then letters, digits and '_'.
  Prompt::MakeText(f, true, "");
  char c = '1';
  EXPECT_FALSE(f.ops->acceptChar(f, 0, &c));
  c = '_';
  EXPECT_TRUE(f.ops->acceptChar(f, 0, &c));
  c = '1';
  EXPECT_TRUE(f.ops->acceptChar(f, 1, &c));
}

TEST(Prompts, AFieldOfAnotherKindIsReportedAndCancels) {
  std::vector<std::string> reports;
  Prompt::SetAssertReport([&](const char* t) { reports.push_back(t); });
  Prompt::TextField text;
  Prompt::MakeText(text, false, "x");
  uint16_t value = 5;
  EXPECT_FALSE(Prompt::NumberAnswer(text, &value));
  EXPECT_EQ(value, 5);
  Prompt::NumberField number;
  Prompt::MakeNumber(number, 2, false, 1);
  std::string s = "stay";
  EXPECT_FALSE(Prompt::TextAnswer(number, &s));
  EXPECT_EQ(s, "stay");
  EXPECT_EQ(reports.size(), 2u);
  Prompt::SetAssertReport(nullptr);
}

// The numbers of a table of texts and kinds against Python's int() (two's complement of the
// field's width for a minus sign; None where the text is not a number of the kind's base or does
// not fit).
TEST(Prompts, NumbersAgreeWithPython) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  struct Case {
    int kind;
    bool byteSized;
    const char* typed;
  } cases[] = {{2, false, "ff"},   {2, false, "7fff"}, {2, true, "7f"},    {2, false, "abcd"}, {5, false, "40000"},
               {5, true, "255"},   {5, true, "256"},   {4, false, "-1"},   {4, false, "-300"}, {4, true, "-1"},
               {4, true, "127"},   {4, true, "-129"},  {0, true, "11111111"}, {0, false, "100000000"},
               {1, true, "177"},   {1, true, "400"},   {5, false, "00012"}};
  pftest::TempDir dir;
  std::ostringstream script;
  script << "cases = [";
  for (const auto& c : cases) script << "(" << c.kind << "," << (c.byteSized ? 1 : 0) << ",'" << c.typed << "'),";
  script << "]\nbases = {0: 2, 1: 8, 2: 16, 4: 10, 5: 10}\n"
            "for kind, byte, text in cases:\n"
            "    bits = 8 if byte else 16\n"
            "    v = int(text, bases[kind])\n"
            "    lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if kind == 4 else (0, (1 << bits) - 1)\n"
            "    print(v % (1 << bits) if lo <= v <= hi else 'None')\n";
  const std::string scriptPath = dir.write("oracle.py", script.str());
  const std::string outPath = dir.host("oracle.out");
  ASSERT_EQ(RunTool({python, scriptPath}, outPath), 0);
  std::istringstream want(dir.read("oracle.out"));
  for (const auto& c : cases) {
    std::string expected;
    std::getline(want, expected);
    Box box;
    box.typed = c.typed;
    box.Install();
    Prompt::NumberField f;
    Prompt::MakeNumber(f, c.kind, c.byteSized, 0);
    uint16_t value = 0;
    const bool accepted = Prompt::RunField(12, f) && Prompt::NumberAnswer(f, &value);
    EXPECT_EQ(accepted ? std::to_string(value) : std::string("None"), expected) << c.typed << " kind " << c.kind;
  }
}

struct LogTest : ::testing::Test {
  ViewRec log;
  void SetUp() override {
    ViewKinds::Reset();
    DbgViews::Init();
    log.kind = 2;
    ViewKinds::CreateView(&log);
  }
  void TearDown() override {
    LogWin::SetMenuCheck(nullptr);
    LogWin::CloseFile();
    ViewKinds::Reset();
  }
};

TEST_F(LogTest, CommandLinesAreNumberedAndTheRingKeeps200) {
  for (int i = 0; i < 11; ++i) Kernel::WriteMsg(26);
  Kernel::WriteMsg(16);
  EXPECT_EQ(LogWin::LastLine(), "[  12] Data Show: right (next element)");
  Kernel::WriteMsg(118);
  EXPECT_EQ(LogWin::LastLine(), "[  13] Global Expression: evaluate expression");
  Kernel::WriteMsg(117);
  EXPECT_EQ(LogWin::LastLine(), "[  14] Global Setup: save setup");
  // The view shows the ring; its header the last line.
  std::vector<std::string> lines = ViewHost::Paint(log, 50);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[11], "[  12] Data Show: right (next element)");
  EXPECT_EQ(log.currentLine, 14);
  EXPECT_EQ(ViewHost::Header(log), "[  14] Global Setup: save setup  (no log file)");
  for (int i = 15; i <= 201; ++i) Kernel::WriteMsg(0);
  EXPECT_EQ(LogWin::Count(), 200);
  EXPECT_EQ(LogWin::Entry(1), "[   2] Data Watch: clear all watchpoints");
  EXPECT_EQ(LogWin::Entry(200), "[ 201] Global Setup: next window color");
}

TEST_F(LogTest, LongLinesAndNumbersPast9999) {
  // A 256th character closes the line and is dropped.
  std::string text = "--";
  for (size_t i = text.size(); i < 255; ++i) text += char('a' + i % 26);
  Kernel::WriteString(int(text.size()) - 1, text.c_str());
  Kernel::WriteChar('!');
  Kernel::WriteString(1, "--");
  Kernel::WriteLn();
  EXPECT_EQ(LogWin::Entry(1), "[   1] " + text);
  EXPECT_EQ(LogWin::Entry(2), "[   2] --");
  // The number widens the bracket instead of losing digits.
  for (int i = 3; i <= 10000; ++i) Kernel::WriteLn();
  EXPECT_EQ(LogWin::Entry(199), "[9999] ");
  EXPECT_EQ(LogWin::LastLine(), "[10000] ");
}

TEST_F(LogTest, TheLogFileHoldsTheSameLines) {
  pftest::TempDir dir;
  Box box;
  const std::string path = dir.win("session.log");
  box.typed = path.c_str();
  box.Install();
  // The check marks the log view's menu gets: (kind, item, on).
  std::vector<std::string> checks;
  LogWin::SetMenuCheck([&](int kind, unsigned id, bool on) {
    checks.push_back(std::to_string(kind) + " " + std::to_string(id) + (on ? " on" : " off"));
  });
  LogWin::PauseFile();  // nothing without a file
  EXPECT_FALSE(LogWin::Paused());
  EXPECT_TRUE(checks.empty());
  LogWin::OpenFile();
  EXPECT_EQ(box.prompt, 27);
  ASSERT_TRUE(LogWin::FileOpen());
  Kernel::WriteMsg(16);
  Kernel::WriteMsg(118);
  LogWin::PauseFile();
  Kernel::WriteMsg(106);
  LogWin::PauseFile();
  Kernel::WriteMsg(107);
  EXPECT_EQ(ViewHost::Header(log), "[   4] Log File: close log file  File: " + path);
  // Paused again, then closed: the closed file is no longer paused and its mark goes.
  LogWin::PauseFile();
  EXPECT_TRUE(LogWin::Paused());
  LogWin::CloseFile();
  EXPECT_FALSE(LogWin::Paused());
  EXPECT_EQ(checks, (std::vector<std::string>{"2 19803 on", "2 19803 off", "2 19803 on", "2 19803 off"}));
  LogWin::SetMenuCheck(nullptr);
  EXPECT_EQ(dir.read("session.log"),
            "[   1] Data Show: right (next element)\r\n[   2] Global Expression: evaluate expression\r\n"
            "[   4] Log File: close log file\r\n");
  // An empty name is a note, a file that cannot be made an error.
  box.typed = "";
  LogWin::OpenFile();
  EXPECT_FALSE(LogWin::FileOpen());
  box.typed = "Z:\\no\\such\\dir\\x.log";
  LogWin::OpenFile();
  EXPECT_FALSE(LogWin::FileOpen());
}

}  // namespace
