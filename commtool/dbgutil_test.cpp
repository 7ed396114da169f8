// Tests of the debugging helpers: source name hashes, memory, the log, stack traces and symbol
// files.
#include "dbgutil.h"

#include "browserapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/journal.h"
#include "pftest.h"
#include "testutil.h"


// Checks the debugging helpers against exact results: hash values, allocator calls, log text,
// stack traces and symbol lookups. The log and trace tests let the library write real files and
// read them back, and the symbol test feeds LookupSymFile with bytes built by SymFixture. The log
// is shared by the whole process, so the log tests end by closing it with a null name.
TEST(HashSourceName, LastFourLettersOfTheBaseName) {
  struct Case {
    const char* name;
    uint32_t hash;
  } cases[] = {{"str.cpp", 0x131412},  {"str", 0x131412},   {"filespec.cpp", 0x13100503},
               {"dbgutil.cpp", 0x1514090C}, {"a1b.c", 0x10002}, {"..\\x.c", 0},
               {"", 0xFFFFFFFF},        {"STR.CPP", 0x131412}};
  for (const Case& c : cases) EXPECT_EQ(HashSourceName(c.name), c.hash) << c.name;
  EXPECT_EQ(HashSourceName(nullptr), 0xFFFFFFFFu);
}

TEST(Memory, AllocatorEntryPoints) {
  // The operators new raise a zero size to one byte, since they would otherwise throw on this
  // null.
  EXPECT_EQ(MemAlloc(0), nullptr);
  char* p = static_cast<char*>(MemAllocZero(4, 8));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_GE(MemSize(p), 32u);
  p = static_cast<char*>(MemRealloc(p, 100));
  EXPECT_GE(MemSize(p), 100u);
  EXPECT_EQ(MemRealloc(p, 0), nullptr);
  MemFree(nullptr);
  EXPECT_STREQ(FormatScratch("%d-%s", 5, "x"), "5-x");
  std::string big(400, 'y');
  // The scratch buffer has 256 bytes, so 400 characters are cut to 255 and the terminator.
  EXPECT_EQ(strlen(FormatScratch("%s", big.c_str())), 255u);
}

TEST(Log, LinesGoToTheFileWithScopesAndTheDebuggerOutputWithoutAFile) {
  pftest::TempDir t;
  std::string log = t.win("quill.log");
  t.write("quill.log", "old contents\n");
  OpenLogFile(log.c_str());
  EXPECT_FALSE(t.exists("quill.log")) << "an old file of the new name goes at once";
  LogMessage("first", "a.cpp", 3);
  {
    cLogScope scope("b.cpp", 7, "work");
    LogMessage("inner", "b.cpp", 8);
    // A line of -1 makes the scope silent: it writes no braces and leaves the nesting level alone,
    // so the next line is still indented by four.
    cLogScope quiet("c.cpp", -1, "off");
    LogMessage("still inner", "b.cpp", 9);
  }
  // This scope stays open to the end of the test, which is why the later lines carry four spaces.
  // Its closing brace is dropped, because the log has no name by then.
  cLogScope empty("d.cpp", 1, "");
  EXPECT_EQ(GetLogNestingLevel(), 1);
  OpenLogFile(log.c_str());  // the same name again keeps the file
  LogMessage("after", "a.cpp", 4);
  EXPECT_EQ(t.read("quill.log"),
            "a.cpp(3): first\nb.cpp(7): work {\nb.cpp(8):     inner\nb.cpp(9):     still inner\nb.cpp(7): }\n"
            "d.cpp(1): {\na.cpp(4):     after\n");
  pf::ClearJournal("debug");
  // The name is compared without regard to case, and it sends the lines to the debugger output.
  OpenLogFile("CON:");
  LogMessage("to debugger", "e.cpp", 5);
  // With its indent this line needs 5 + 204 + 24 = 233 bytes, more than the small 128-byte buffer
  // holds, so it goes through the allocated one.
  std::string longText(200, 'z');
  LogMessage(longText.c_str(), "e.cpp", 6);
  auto dbg = pf::JournalEntries("debug");
  ASSERT_EQ(dbg.size(), 2u);
  EXPECT_EQ(dbg[0], "e.cpp(5):     to debugger\n");
  EXPECT_EQ(dbg[1].size(), strlen("e.cpp(6):     ") + 200 + 1);
  EXPECT_FALSE(t.exists("CON:"));
  OpenLogFile(nullptr);
}

TEST(Log, APlantedFileIsNeverWrittenThrough) {
  pftest::TempDir t;
  std::string log = t.win("q.log");
  OpenLogFile(log.c_str());
  t.write("q.log", "planted\n");  // appears between the clearing and the first line
  LogMessage("x", "a.cpp", 1);
  // The first line could not create the file exclusively and gave up the log name, so this one is
  // dropped before a file is opened.
  LogMessage("y", "a.cpp", 2);
  EXPECT_EQ(t.read("q.log"), "planted\n");
  OpenLogFile(nullptr);
}

namespace {
__attribute__((noinline)) void TraceFromAKnownFunction() {
  WriteStackTrace("User stack trace");
  // Leaves something to do after the call; as a tail call it could give up this function's frame,
  // and the trace would lack the name looked for below.
  asm volatile("");
}
}  // namespace

TEST(StackTrace, NamesTheFunctionsOnTheStack) {
  char logs[MAX_PATH];
  ASSERT_TRUE(UserLogPath("stktrace.log", logs, sizeof logs));
  std::string path(logs);
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
  EXPECT_EQ(path, std::string(windows) + "\\TEMP\\stktrace.log") << "in the user's own folder";
  // Traces are appended, so a file left from before would mix old text into the checks.
  DeleteFileA(path.c_str());
  TraceFromAKnownFunction();
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  // With position 0, rfind can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(text.rfind("User stack trace\n", 0), 0u) << text;
  EXPECT_NE(text.find("commtool_tests:"), std::string::npos) << text;
  EXPECT_NE(text.find("WriteStackTrace(char const*) + 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("TraceFromAKnownFunction() + 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("StackTrace_NamesTheFunctionsOnTheStack_Test::TestBody() + 0x"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 16), "---------------\n");
  // The stack-trace key's message appends a user trace to the same file.
  MSG key{};
  key.message = StackTraceMessage();
  EXPECT_TRUE(HandleStackTraceMessage(key));
  f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  text.clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  DeleteFileA(path.c_str());
  EXPECT_EQ(text.rfind("User stack trace\n", 0), 0u) << text;
  // The newline in front means this header is not the one at the start, so both traces are in the
  // file.
  EXPECT_NE(text.find("\nUser stack trace\n"), std::string::npos) << text;
  EXPECT_NE(text.find("HandleStackTraceMessage("), std::string::npos) << text;
}

namespace {
// Stores the low byte first and grows the buffer with zeros when needed; it never shortens it.
void Put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
// A symbol file with one map and two segments (1 and 0); segment 0 holds "Alpha" at 0x100 and
// "?Beta@@YAXXZ" at 0x2000.
std::vector<uint8_t> SymFixture() {
  std::vector<uint8_t> b(16, 0);
  Put16(b, 0, 0);     // next map paragraph
  Put16(b, 4, 0);     // entry segment
  Put16(b, 10, 2);    // two segment definitions
  Put16(b, 12, 2);    // first at paragraph 2 (offset 32)
  b.resize(32, 0);
  // Segment definition at 32: segment 1, no symbols, next at paragraph 5 (offset 80).
  Put16(b, 32 + 0, 5);
  Put16(b, 32 + 2, 0);
  Put16(b, 32 + 6, 1);
  b.resize(80, 0);
  // Segment definition at 80: segment 0, two symbols, offset table at +22.
  Put16(b, 80 + 0, 0);
  Put16(b, 80 + 2, 2);
  Put16(b, 80 + 4, 22);
  Put16(b, 80 + 6, 0);
  b.resize(80 + 22, 0);
  // The table at 22 holds two 2-byte offsets, so the first record starts at 26. That record takes
  // 2 bytes of value, a length byte and 5 letters, which puts the second at 34.
  Put16(b, 80 + 22, 26);  // record offsets from the segment definition
  Put16(b, 80 + 24, 34);
  // Record at 80+26: value 0x100, "Alpha".
  Put16(b, 80 + 26, 0x100);
  b.push_back(5);
  for (char c : std::string("Alpha")) b.push_back(static_cast<uint8_t>(c));
  // Record at 80+34: value 0x2000, the decorated name.
  b.resize(80 + 34, 0);
  Put16(b, 80 + 34, 0x2000);
  std::string beta = "?Beta@@YAXXZ";
  b.push_back(static_cast<uint8_t>(beta.size()));
  for (char c : beta) b.push_back(static_cast<uint8_t>(c));
  return b;
}
}  // namespace

TEST(SymFile, FindsTheNearestSymbolBelowTheOffset) {
  pftest::TempDir t;
  std::vector<uint8_t> b = SymFixture();
  t.write("MOD.SYM", std::string(b.begin(), b.end()));
  OFSTRUCT ofs;
  HFILE f = OpenFile(t.win("MOD.SYM").c_str(), &ofs, OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  // A symbol reaches 0x1000 bytes at most: 0x1100 is still Alpha, 0x1101 is nothing. 0x50 lies
  // below the first symbol, segment 1 has no symbols and segment 7 is not in the file.
  struct Case {
    unsigned seg;
    uint32_t offset;
    const char* text;  // null: no symbol
  } cases[] = {
      {0, 0x180, "Alpha + 0x0080"}, {0, 0x100, "Alpha + 0x0000"}, {0, 0x1100, "Alpha + 0x1000"},
      {0, 0x1101, nullptr},         {0, 0x2004, "?Beta@@YAXXZ + 0x0004"}, {0, 0x50, nullptr},
      {1, 0x180, nullptr},          {7, 0x180, nullptr},
  };
  for (const Case& c : cases) {
    char out[128] = "";
    bool found = LookupSymFile(f, c.seg, c.offset, out, sizeof out);
    EXPECT_EQ(found, c.text != nullptr) << std::hex << c.offset;
    if (c.text) {
      EXPECT_STREQ(out, c.text);
    }
  }
  _lclose(f);
  // Implausible counts give no symbol.
  Put16(b, 10, 300);
  t.write("BAD.SYM", std::string(b.begin(), b.end()));
  f = OpenFile(t.win("BAD.SYM").c_str(), &ofs, OF_READ);
  char out[64];
  EXPECT_FALSE(LookupSymFile(f, 0, 0x180, out, sizeof out));
  _lclose(f);
}
