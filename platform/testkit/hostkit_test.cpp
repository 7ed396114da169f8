// The host kit: the escape rule both ways, %NAME% expansion, the script reader's line numbers,
// the verb table's checks and the transcript's folder names.
#include "pfi/hostkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

using pf::hostkit::Call;
using pf::hostkit::kAnyWords;
using pf::hostkit::ScriptLine;
using pf::hostkit::ScriptReader;
using pf::hostkit::Transcript;
using pf::hostkit::VerbTable;

TEST(HostKit, UnescapeGivesEachEscapeItsCharacter) {
  const struct {
    const char* text;
    // A std::string and not a char pointer, because one case holds a zero byte; its length of 4 is
    // given for the same reason.
    std::string bytes;
  } cases[] = {
      {"a\\nb", "a\nb"},
      {"\\r\\n", "\r\n"},
      {"x\\ty", "x\ty"},
      {"one\\stwo", "one two"},
      {"c:\\\\dir", "c:\\dir"},
      {"\\x41\\x7f\\x00z", std::string("A\x7f\0z", 4)},
      {"\\xFf", "\xff"},
      // A malformed escape stands for the character after the backslash; an end backslash stays.
      {"\\xZ1", "xZ1"},
      {"\\x4", "x4"},
      {"\\q", "q"},
      {"end\\", "end\\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::hostkit::Unescape(c.text), c.bytes) << c.text;
}

// Runs all 256 byte values through both functions, so a byte that Escape left ambiguous, such as a
// backslash not doubled, would show as a difference.
TEST(HostKit, EscapeIsUndoneByUnescapeForEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string escaped = pf::hostkit::Escape(all);
  EXPECT_EQ(pf::hostkit::Unescape(escaped), all);
  // A transcript line must stay one line, so no raw line end or tab may be left in the escaped
  // text.
  EXPECT_EQ(escaped.find_first_of("\r\n\t"), std::string::npos);
  EXPECT_EQ(pf::hostkit::Escape("a\\b\r\n\x01\x80"), "a\\\\b\\r\\n\\x01\\x80");
}

TEST(HostKit, ScriptNumbersAreWholeWordsOf32Bits) {
  const struct {
    const char* word;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"0", true, 0},          {"4096", true, 4096},     {"0x401000", true, 0x401000}, {"0XfF", true, 255},
      {"0xFFFFFFFF", true, 0xFFFFFFFFu}, {"010", true, 8}, {"0x100000000", false, 0}, {"-1", false, 0},
      {"12ab", false, 0},      {"", false, 0},           {"0x", false, 0},           {"4 5", false, 0},
  };
  for (const auto& c : cases) {
    // 77 is a mark that no case expects as its value, so a refused word that still wrote to v
    // would be noticed.
    uint32_t v = 77;
    EXPECT_EQ(pf::hostkit::ScriptNumber(c.word, &v), c.ok) << c.word;
    if (c.ok) EXPECT_EQ(v, c.value) << c.word;
    else EXPECT_EQ(v, 77u) << c.word << ": a refused word leaves the value";
  }
}

TEST(HostKit, ExpandReplacesOnlyTheNamesTheHostKnows) {
  // The transparent std::less<> lets find take the string_view without building a string. TEMP
  // holds another name to show that values are not expanded again, and EMPTY shows that a known
  // empty value differs from an unknown name.
  const std::map<std::string, std::string, std::less<>> names = {{"BIN", "C:\\bin"}, {"TEMP", "%BIN%"}, {"EMPTY", ""}};
  auto lookup = [&](std::string_view name) -> std::optional<std::string> {
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
  };
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"%BIN%\\x.dll", "C:\\bin\\x.dll"},
      {"%BIN%%BIN%", "C:\\binC:\\bin"},
      {"%TEMP%", "%BIN%"},              // a value is not expanded again
      {"a%EMPTY%b", "ab"},
      {"%OTHER%", "%OTHER%"},           // unknown: kept
      {"100% sure %BIN%", "100% sure C:\\bin"},
      {"50%%BIN%", "50%C:\\bin"},       // the unknown "%%" leaves its second sign to open the name
      {"%NO NAME%", "%NO NAME%"},
      {"%", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::hostkit::Expand(c.text, lookup), c.want) << c.text;
}

TEST(HostKit, ScriptReaderSkipsCommentsAndBlanksAndCountsEveryLine) {
  std::istringstream script("# a comment\r\nfile a.txt x\r\n\n   \n  # indented comment\nrun one two\nlast");
  ScriptReader reader(script);
  std::vector<std::pair<int, std::string>> got;
  for (ScriptLine line; reader.Next(line);) got.emplace_back(line.number, line.text);
  const std::vector<std::pair<int, std::string>> want = {{2, "file a.txt x"}, {6, "run one two"}, {7, "last"}};
  EXPECT_EQ(got, want);
}

TEST(HostKit, VerbTableChecksTheVerbAndItsWordsBeforeRunning) {
  // The handlers hold this by reference and add to it when they run, so an empty vector proves
  // that a check stopped the line first.
  std::vector<std::string> ran;
  VerbTable verbs({
      {"file", "file PATH TEXT", 1, kAnyWords,
       [&](Call& c) {
         std::string path;
         c.in >> path;
         ran.push_back(c.verb() + "|" + path + "|" + c.Rest());
       }},
      {"view", "view N", 1, 1, [&](Call& c) { ran.push_back(c.verb() + "|" + std::to_string(c.line())); }},
      {"pump", "pump", 0, 0, [&](Call& c) { ran.push_back(c.verb()); }},
  });
  const struct {
    const char* text;
    const char* error;  // empty: runs
  } cases[] = {
      {"file a.txt  two  words ", ""},
      {"file a.txt", ""},
      {"file", "s.txt(7): too few words for \"file\"; usage: file PATH TEXT"},
      {"view 1", ""},
      {"view 1 2", "s.txt(7): too many words for \"view\"; usage: view N"},
      {"pump", ""},
      {"  pump  ", ""},
      {"frob 1", "s.txt(7): unknown verb \"frob\""},
      {"File a", "s.txt(7): unknown verb \"File\""},
  };
  for (const auto& c : cases) {
    ran.clear();
    const pf::Status s = verbs.Run("s.txt", 7, c.text);
    if (*c.error) {
      // ASSERT leaves the test when the line ran after all, so error() below is read only from a
      // failed status.
      ASSERT_FALSE(s.ok()) << c.text;
      EXPECT_EQ(s.error().message, c.error);
      EXPECT_TRUE(ran.empty()) << c.text;
    } else {
      // The message after << is built only if the check fails, so error() is not asked of a status
      // that is ok.
      EXPECT_TRUE(s.ok()) << c.text << ": " << s.error().message;
      EXPECT_EQ(ran.size(), 1u) << c.text;
    }
  }
  EXPECT_TRUE(verbs.Run("s.txt", 1, "file a.txt  two  words ").ok());
  // The handler reads "a.txt" with >>, which leaves "  two  words "; Rest drops the two leading
  // blanks and keeps the inner pair and the last one.
  EXPECT_EQ(ran.back(), "file|a.txt|two  words ");
  EXPECT_EQ(verbs.Usage(), "file PATH TEXT\nview N\npump\n");
}

// The word count is right in each "byte" line, so the refusal comes from the handler's Fail and
// gets the same position in front as the table's own errors.
TEST(HostKit, AHandlerRefusesItsLineAndAScriptWithoutANameCountsLines) {
  VerbTable verbs({{"byte", "byte HH", 1, 1, [](Call& c) {
                      std::string word;
                      c.in >> word;
                      if (word.size() != 2) c.Fail("not a byte: " + word);
                    }}});
  EXPECT_TRUE(verbs.Run("b.txt", 3, "byte 4f").ok());
  const pf::Status named = verbs.Run("b.txt", 3, "byte XYZ");
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().message, "b.txt(3): not a byte: XYZ");
  const pf::Status unnamed = verbs.Run("", 4, "byte XYZ");
  ASSERT_FALSE(unnamed.ok());
  EXPECT_EQ(unnamed.error().message, "line 4: not a byte: XYZ");
  EXPECT_EQ(verbs.Run("", 5, "word 1").error().message, "line 5: unknown verb \"word\"");
  EXPECT_EQ(pf::hostkit::VerbOf("  fpu 0 1.5"), "fpu");
  // A line of blanks has no first word, so the verb is an empty string.
  EXPECT_EQ(pf::hostkit::VerbOf("   "), "");
}

TEST(HostKit, RunScriptStopsAtTheFirstBadLineWithItsNumber) {
  std::vector<std::string> seen;
  VerbTable verbs({{"say", "say TEXT", 0, kAnyWords, [&](Call& c) { seen.push_back("ran " + c.Rest()); }},
                   {"block", "block", 0, 0, [&](Call& c) {
                      // The lines up to "end" belong to the verb: never run, never seen by `before`.
                      for (ScriptLine line; c.NextLine(line) && line.text != "end";) seen.push_back("block " + line.text);
                    }}});
  std::istringstream script("say %X%\n# note\nblock\nsay in\n\n# skipped\nsay %X%\nend\nsay two\nsaid three\nsay four\n");
  pf::hostkit::ScriptSteps steps;
  steps.before = [&](const ScriptLine& line) { seen.push_back("> " + line.text); };
  // Called by RunScript only for the lines it reads itself, so the "say %X%" inside the block
  // arrives unexpanded while the first one becomes "say one".
  steps.expand = [](const std::string& text) {
    return pf::hostkit::Expand(text, [](std::string_view n) -> std::optional<std::string> {
      if (n == "X") return std::string("one");
      return std::nullopt;
    });
  };
  steps.after = [&] { seen.push_back("after"); };
  const pf::Status s = pf::hostkit::RunScript(script, "t.txt", verbs, steps);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "t.txt(10): unknown verb \"said\"");
  // Each line that ran leaves an echo, its own entries and an "after". "said three" was echoed
  // before its verb was looked up, so the list ends with its echo and no "after"; "say four" is
  // never reached.
  const std::vector<std::string> want = {"> say %X%",   "ran one",  "after",      "> block", "block say in", "block say %X%",
                                         "after",       "> say two", "ran two",   "after",   "> said three"};
  EXPECT_EQ(seen, want);
}

TEST(HostKit, AVerbCanEndTheScript) {
  std::vector<std::string> ran;
  VerbTable verbs({{"say", "say TEXT", 0, kAnyWords, [&](Call& c) { ran.push_back(c.Rest()); }},
                   {"quit", "quit", 0, 0, [&](Call& c) { c.EndScript(); }}});
  // "bad line" has an unknown verb and would fail the run, so an ok status shows that nothing
  // after "quit" was looked at.
  std::istringstream script("say one\nquit\nsay two\nbad line\n");
  EXPECT_TRUE(pf::hostkit::RunScript(script, "q.txt", verbs).ok());
  EXPECT_EQ(ran, std::vector<std::string>{"one"});
}

TEST(HostKit, TranscriptNamesFoldersAsTheyStandAndEscaped) {
  std::ostringstream out;
  Transcript t(out);
  t.Name("C:\\home\\win\\TEMP", "%LOGS%");  // inside %WINDIR%: given first
  t.Name("C:\\home\\win", "%WINDIR%");
  // An empty folder is dropped by Name, so this name must not turn up in the output.
  t.Name("", "%NOTHING%");
  t.Line("C:\\home\\win\\TEMP\\quill.log and C:\\home\\win\\KEYS");
  // The line holds doubled backslashes, so only the search for the escaped folder finds it. The
  // rest of the path is not touched and keeps its own doubled backslash before a.ini.
  t.Line("\"C:\\\\home\\\\win\\\\a.ini\"");
  t.Printf("%s=%d", "count", 3);
  // An empty text still writes its line feed, which is the second one at the end of the expected
  // output.
  t.Line("");
  EXPECT_EQ(out.str(), "%LOGS%\\quill.log and %WINDIR%\\KEYS\n\"%WINDIR%\\\\a.ini\"\ncount=3\n\n");
}

TEST(HostKit, TranscriptFindsAFolderNamedInAnyCaseWhateverItsCase) {
  std::ostringstream out;
  Transcript t(out);
  t.Name("C:\\Work\\Tree", "<cwd>", Transcript::kAnyCase);
  t.Name("C:\\Bin", "<bin>");
  // The folder stands three times in other cases, the third time escaped. Each match shortens the
  // line, 12 characters becoming the 5 of "<cwd>", so the later ones are found only while the
  // upper-cased copy shrinks with it. C:\Bin was given for an exact match, which is why C:\BIN
  // stays.
  t.Line("open C:\\WORK\\TREE\\HELLO.PRJ and c:\\work\\tree\\a.c, C:\\\\WORK\\\\TREE; C:\\BIN stays, C:\\Bin goes");
  EXPECT_EQ(out.str(), "open <cwd>\\HELLO.PRJ and <cwd>\\a.c, <cwd>; C:\\BIN stays, <bin> goes\n");
  EXPECT_EQ(pf::hostkit::Format("%s %03d", "x", 7), "x 007");
}

TEST(HostKit, OnlyPfUpdateGoldenOneKeepsGoldens) {
  const char* before = std::getenv("PF_UPDATE_GOLDEN");
  // Copied at once, because the pointer from getenv may no longer hold the old value after the
  // setenv calls below.
  const std::string kept = before ? before : "";
  for (const auto& [value, want] : std::vector<std::pair<const char*, bool>>{{"1", true}, {"0", false}, {"", false}, {"yes", false}}) {
    // The last argument lets setenv overwrite a value that is already there; with 0 the first
    // value would stay for all the cases.
    setenv("PF_UPDATE_GOLDEN", value, 1);
    EXPECT_EQ(pf::hostkit::UpdatingGoldens(), want) << value;
  }
  unsetenv("PF_UPDATE_GOLDEN");
  EXPECT_FALSE(pf::hostkit::UpdatingGoldens());
  // Puts back what the process started with, so tests that run later in it see the same switch; if
  // it was unset, it stays unset.
  if (before) setenv("PF_UPDATE_GOLDEN", kept.c_str(), 1);
}

}  // namespace
