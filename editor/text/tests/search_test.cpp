// The search engine: the pattern compiler's code, matching and searching across lines (the
// positions rules of %, <, $ and >, classes and ranges, closures with backtracking, the empty
// match at the end of the buffer), checked against grep -E on generated lines after translating
// the editor's syntax, and plain search with whole words and case against grep -w and grep -i.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "edsearch.h"
#include "editprompt.h"
#include "linesrv.h"
#include "pftest.h"

namespace {

void SetSearchLines(cEditBuffer& b, const std::vector<std::string>& lines) {
  b.EmptyContents();
  cLineList& list = b.Lines();
  list.SetText(list.First(), lines[0].data(), static_cast<uint32_t>(lines[0].size()));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    sLineRec* l = list.NewLine();
    list.SetText(l, lines[i].data(), static_cast<uint32_t>(lines[i].size()));
    list.Append(l);
  }
}

// The first match from (line, offset): "line:offset:length", or "none".
std::string FirstMatch(cEditBuffer& b, const std::string& pattern, bool syntax, bool exact = true, bool whole = false,
                       uint32_t line = 0, uint16_t offset = 0, bool backward = false) {
  cLineSearcher s;
  s.Setup(pattern.c_str(), exact, whole, syntax);
  sTextPos pos;
  pos.line = b.Lines().LineAt(line);
  pos.offset = offset;
  pos.lineIndex = line;
  int n = s.Search(&pos, backward);
  if (n < 0) return "none";
  return std::to_string(pos.lineIndex) + ":" + std::to_string(pos.offset) + ":" + std::to_string(n);
}

std::string Code(const std::string& pattern, bool* ok = nullptr) {
  std::string code;
  bool good = CompilePatternText(pattern.data(), pattern.size(), &code);
  if (ok) *ok = good;
  std::string shown;
  for (unsigned char c : code) {
    if (c < 32) shown += "\\" + std::to_string(c) + ".";
    else shown += static_cast<char>(c);
  }
  return good ? shown : "error";
}

TEST(SearchCompile, CodeOfEachElementAndTheErrors) {
  const std::map<std::string, std::string> table = {
      {"abc", "cacbcc"},
      {"%abc", "<cacbcc"},
      {"<abc", "<cacbcc"},
      {"a%b", "cac%cb"},
      {"abc$", "cacbcc>"},
      {"abc>", "cacbcc>"},
      {"a$b", "cac$cb"},
      {"$", ">"},
      {"?x", "?cx"},
      {"x@", "@cx"},
      {"@x", "c@cx"},
      {"*", "@?"},
      {"[~0-9]@x", "@!\\10.0123456789cx"},
      {"[a-Z]", "[\\3.a-Z"},
      {"[a-c-e]", "[\\5.abcde"},
      {"[-a]", "[\\2.-a"},
      {"[]", "[\\0."},
      {"[\\]]", "[\\1.]"},
      {"\\*", "c*"},
      {"\\t\\f", "c\\9.c\\12."},
      {"a\\", "cac\\"},
      {"\\%a", "c%ca"},
      {"a\\$", "cac$"},
      {"%@", "error"},
      {"<@", "error"},
      {"a@@", "error"},
      {"*@", "error"},
      {"[abc", "error"},
      {"[~", "error"},
  };
  for (const auto& [pattern, code] : table) EXPECT_EQ(Code(pattern), code) << pattern;
  // [A-z] holds the six punctuation characters between Z and a.
  std::string code;
  ASSERT_TRUE(CompilePatternText("[A-z]", 5, &code));
  EXPECT_EQ(static_cast<unsigned char>(code[1]), 58u);
  EXPECT_NE(code.find('_'), std::string::npos);
  // Code past 255 bytes does not compile: 127 literals are 254 bytes, 128 are 256.
  EXPECT_NE(Code(std::string(127, 'a')), "error");
  EXPECT_EQ(Code(std::string(128, 'a')), "error");
  cLineSearcher bad;
  EXPECT_EQ(bad.Setup("[abc", true, false, true), 1);
  EXPECT_FALSE(bad.Valid());
}

TEST(SearchMatch, PatternCasesOnOneBuffer) {
  cEditBuffer b;
  struct Case {
    std::vector<std::string> lines;
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {{"12abx"}, "[~0-9]@x", "0:2:3"},
      {{"xabc"}, "%abc", "none"},
      {{"xabc", "abc"}, "%abc", "1:0:3"},
      {{"xabc", "abc"}, "<abc", "1:0:3"},
      {{"a%b"}, "a%b", "0:0:3"},
      {{"abcx", "xabc"}, "abc$", "1:1:3"},
      {{"a$b"}, "a$b", "0:0:3"},
      {{"abc"}, "x@", "0:0:0"},
      {{"yyxxxz"}, "x@z", "0:2:4"},
      {{"aXb"}, "a?b", "0:0:3"},
      {{"abcabd"}, "a*d", "0:0:6"},
      {{"a*b"}, "\\*", "0:1:1"},
      {{"a\\b"}, "a\\", "0:0:2"},
      {{"Z-a"}, "[a-Z]@", "0:0:3"},
      {{"_"}, "[A-z]", "0:0:1"},
      {{"q"}, "[]", "none"},
      {{"ab", "cd"}, "$", "0:2:0"},
      // An empty match at the end of the last line is none; at the end of any other line it is one.
      {{"ab"}, "$", "none"},
      {{""}, "x@", "none"},
      {{"", "z"}, "x@", "0:0:0"},
      {{"FIND find"}, "find", "0:5:4"},
  };
  for (const Case& c : cases) {
    SetSearchLines(b, c.lines);
    EXPECT_EQ(FirstMatch(b, c.pattern, true), c.expected) << c.pattern;
  }
  SetSearchLines(b, {"FIND find"});
  EXPECT_EQ(FirstMatch(b, "find", true, false), "0:0:4");
  EXPECT_EQ(FirstMatch(b, "f[I]nd", true, false), "0:0:4");
  EXPECT_EQ(FirstMatch(b, "[~i]nd", true, false), "none");
}

TEST(SearchPlain, WholeWordsCaseAndDirections) {
  cEditBuffer b;
  SetSearchLines(b, {"print int_x", "y = (int) z;", "int x"});
  EXPECT_EQ(FirstMatch(b, "int", false, true, true), "1:5:3");
  EXPECT_EQ(FirstMatch(b, "int", false, true, false), "0:2:3");
  // With pattern syntax the whole-word choice has no effect.
  EXPECT_EQ(FirstMatch(b, "int", true, true, true), "0:2:3");
  EXPECT_EQ(FirstMatch(b, "INT", false, false, true), "1:5:3");
  EXPECT_EQ(FirstMatch(b, "INT", false, true, false), "none");
  // Backward searches start at the offset given and go to earlier lines.
  EXPECT_EQ(FirstMatch(b, "int", false, true, true, 2, 0, true), "2:0:3");
  EXPECT_EQ(FirstMatch(b, "int", false, true, true, 1, 4, true), "none");
  EXPECT_EQ(FirstMatch(b, "int", false, true, false, 1, 4, true), "0:6:3");
  EXPECT_EQ(FirstMatch(b, "i?t", true, true, false, 2, 5, true), "2:0:3");
  // Forward search from an offset never looks back; no wrapping round.
  EXPECT_EQ(FirstMatch(b, "print", false, true, false, 0, 1), "none");
  EXPECT_EQ(FirstMatch(b, "", false), "none");
}

class QuietSearchPrompts final : public iEditPrompts {
 public:
  QuietSearchPrompts() : m_previous(SetEditPrompts(this)) {}
  ~QuietSearchPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back(text); }
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT) override {}
  void PaneMessage(const std::string& text) override { log.push_back(text); }
  std::vector<std::string> log;

 private:
  iEditPrompts* m_previous;
};

TEST(SearchFiles, TheFileTestSearchesTheEditorsTextOrTheFile) {
  QuietSearchPrompts prompts;
  pftest::TempDir dir;
  dir.write("a.txt", "one\r\nthe needle two\r\n");
  dir.write("b.txt", "nothing\r\nneedles\r\n");
  cTextSearcher s;
  s.Configure("NEEDLE", true, true, false);
  s.SetFile(dir.win("a.txt"));
  EXPECT_TRUE(s.Matches());
  s.SetFile(dir.win("b.txt"));
  EXPECT_FALSE(s.Matches());
  // An open buffer is searched in its unsaved text, and the searcher's reference goes again.
  cEditBuffer* b = linesrv::OpenBuffer(dir.win("b.txt"));
  ASSERT_NE(b, nullptr);
  ededit::InsertChars(*b, 0, 0, "needle ", 7);
  s.SetFile(dir.win("b.txt"));
  EXPECT_TRUE(s.Matches());
  EXPECT_EQ(linesrv::ReferenceCount(b), 2u);
  s.Reset();
  EXPECT_EQ(linesrv::ReferenceCount(b), 1u);
  linesrv::ReleaseBuffer(b);
  s.SetFile(dir.win("missing.txt"));
  EXPECT_FALSE(s.Matches());
  // No text test: an empty pattern (or the pattern "*") takes every file.
  cTextSearcher every;
  every.SetPattern("");
  every.SetFile(dir.win("b.txt"));
  EXPECT_TRUE(every.Matches());
  cTextSearcher bad;
  bad.Configure("[x", false, false, true);
  EXPECT_FALSE(bad.PatternValid());
}

TEST(SearchPane, FindLineCommentStopsOnTheFirstSlash) {
  cEditBuffer b;
  SetSearchLines(b, {"int x;", "  y = 1; // one", "z"});
  cEditPaneState state;
  sFindTarget target;
  target.buffer = &b;
  target.state = &state;
  EXPECT_TRUE(FindLineComment(target));
  EXPECT_EQ(state.cursorLine, 1u);
  EXPECT_EQ(state.cursorCol, 9u);
  state = cEditPaneState();
  state.cursorLine = 2;
  EXPECT_FALSE(FindLineComment(target));
  EXPECT_EQ(state.cursorLine, 2u);
  EXPECT_EQ(state.cursorCol, 0u);
}

// ---- differential tables against grep ----

bool HaveGrep() { return pftest::HaveTool("grep"); }

// A generated pattern in both syntaxes.
struct sTwoPatterns {
  std::string ours;
  std::string ere;
};

sTwoPatterns GeneratePattern(std::mt19937& rng) {
  const std::string alphabet = "abx1-%$.";
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  sTwoPatterns p;
  bool anchoredStart = pick(5) == 0, anchoredEnd = pick(5) == 0;
  if (anchoredStart) {
    p.ours += pick(2) ? "%" : "<";
    p.ere += "^";
  }
  int elements = 1 + pick(4);
  for (int i = 0; i < elements; ++i) {
    std::string o, e;
    switch (pick(6)) {
      case 0: o = "?"; e = "."; break;
      case 1: {
        bool neg = pick(2) == 0;
        std::string members;
        int n = 1 + pick(3);
        for (int k = 0; k < n; ++k) members += "abx1"[pick(4)];
        o = std::string(neg ? "[~" : "[") + members + "]";
        e = std::string(neg ? "[^" : "[") + members + "]";
        break;
      }
      case 2: o = "[a-c]"; e = "[a-c]"; break;
      case 3: o = "*"; e = ".*"; break;
      default: {
        char c = alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
        bool first = p.ours.empty(), last = i == elements - 1 && !anchoredEnd;
        if ((c == '%' && first) || (c == '$' && last)) o = std::string("\\") + c;
        else o = std::string(1, c);
        e = c == '$' ? "\\$" : c == '.' ? "\\." : std::string(1, c);
        break;
      }
    }
    if (o != "*" && pick(3) == 0) {
      o += "@";
      e += "*";
    }
    p.ours += o;
    p.ere += e;
  }
  if (anchoredEnd) {
    p.ours += pick(2) ? "$" : ">";
    p.ere += "$";
  }
  return p;
}

std::vector<std::string> GenerateLines(std::mt19937& rng, int count) {
  const std::string alphabet = "abcx1-%$. A";
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string l;
    int n = static_cast<int>(rng() % 13);
    for (int k = 0; k < n; ++k) l += alphabet[rng() % alphabet.size()];
    lines.push_back(l);
  }
  return lines;
}

// grep's first non-empty match per line (0-based line: column, length) from -n -b -o output.
std::map<int, std::pair<int, int>> GrepFirstMatches(const std::string& output, const std::vector<int>& lineStarts) {
  std::map<int, std::pair<int, int>> first;
  std::istringstream in(output);
  std::string row;
  while (std::getline(in, row)) {
    std::size_t a = row.find(':'), b = row.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    int line = std::stoi(row.substr(0, a)) - 1;
    int offset = std::stoi(row.substr(a + 1, b - a - 1)) - lineStarts[static_cast<std::size_t>(line)];
    int length = static_cast<int>(row.size() - b - 1);
    first.emplace(line, std::make_pair(offset, length));
  }
  return first;
}


// Runs one pattern over the lines in our engine and in grep; answers the disagreements.
std::vector<std::string> Compare(const pftest::TempDir& dir, const std::vector<std::string>& lines,
                                 const std::string& ours, const std::vector<std::string>& grepArgs, bool syntax, bool exact, bool whole,
                                 int* lengthDiffers, int* checked = nullptr) {
  std::string file = dir.host("lines.txt");
  {
    std::ofstream f(file, std::ios::binary);
    for (const std::string& l : lines) f << l << "\n";
  }
  std::vector<int> starts;
  int at = 0;
  for (const std::string& l : lines) {
    starts.push_back(at);
    at += static_cast<int>(l.size()) + 1;
  }
  std::vector<std::string> matches = {"grep", "-n", "-b", "-o"}, numbered = {"grep", "-n"};
  for (const std::string& a : grepArgs) {
    matches.push_back(a);
    numbered.push_back(a);
  }
  matches.push_back(file);
  numbered.push_back(file);
  std::map<int, std::pair<int, int>> theirs = GrepFirstMatches(pftest::Run(matches).out, starts);
  // The numbers of the lines grep selects (the field before the first ':').
  std::string countText;
  {
    std::istringstream rows(pftest::Run(numbered).out);
    for (std::string row; std::getline(rows, row);) countText += row.substr(0, row.find(':')) + "\n";
  }
  std::vector<bool> grepLines(lines.size(), false);
  {
    std::istringstream in(countText);
    std::string n;
    while (std::getline(in, n))
      if (!n.empty()) grepLines[static_cast<std::size_t>(std::stoi(n) - 1)] = true;
  }
  std::vector<std::string> differences;
  cEditBuffer b;
  cLineSearcher s;
  s.Setup(ours.c_str(), exact, whole, syntax);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each line alone, as the last line of a buffer holding one more line (so an empty match
    // at its end still counts, as it does for grep).
    SetSearchLines(b, {lines[i], "\x01"});
    sTextPos pos;
    pos.line = b.Lines().First();
    int n = s.Search(&pos, false);
    bool ourMatch = n >= 0 && pos.lineIndex == 0;
    std::string where = "pattern " + ours + " line \"" + lines[i] + "\"";
    if (ourMatch != grepLines[i]) differences.push_back(where + (ourMatch ? ": only we match" : ": only grep matches"));
    if (!ourMatch || n == 0) continue;
    auto it = theirs.find(static_cast<int>(i));
    if (it == theirs.end()) continue;
    if (checked) ++*checked;
    if (it->second.first != pos.offset)
      differences.push_back(where + ": start " + std::to_string(pos.offset) + " grep " + std::to_string(it->second.first));
    else if (it->second.second != n)
      ++*lengthDiffers;
  }
  return differences;
}

TEST(SearchOracle, PatternsAgreeWithGrepE) {
  if (!HaveGrep()) GTEST_SKIP() << "grep is not installed";
  pftest::TempDir dir;
  std::mt19937 rng(31);
  std::vector<std::string> lines = GenerateLines(rng, 300);
  int lengthDiffers = 0, compared = 0, starts = 0;
  for (int i = 0; i < 60; ++i) {
    sTwoPatterns p = GeneratePattern(rng);
    bool exact = i % 3 != 0;
    std::vector<std::string> args = {"-E", "-e", p.ere};
    if (!exact) args.insert(args.begin(), "-i");
    std::vector<std::string> d = Compare(dir, lines, p.ours, args, true, exact, false, &lengthDiffers, &starts);
    for (const std::string& each : d) ADD_FAILURE() << each << " (grep " << ::testing::PrintToString(args) << ")";
    ++compared;
  }
  // The listed cases, whatever the generator produced.
  std::vector<std::string> fixed = {"12abx", "xabc", "abc", "a%b", "ab$", "12", ""};
  for (const auto& [ours, ere] : std::vector<std::pair<std::string, std::string>>{
           {"[~0-9]@x", "[^0-9]*x"}, {"%abc", "^abc"}, {"a%b", "a%b"}, {"b$", "b$"}, {"b\\$", "b\\$"}, {"x@", "x*"}, {"$", "$"}}) {
    std::vector<std::string> d = Compare(dir, fixed, ours, {"-E", "-e", ere}, true, true, false, &lengthDiffers);
    for (const std::string& each : d) ADD_FAILURE() << each;
  }
  // Greedy closures and grep's longest match give the same lengths on these patterns.
  EXPECT_EQ(lengthDiffers, 0) << "of " << compared << " patterns";
  // The table compares real matches, not only misses.
  EXPECT_GT(starts, 2000);
}

TEST(SearchOracle, WholeWordsAndCaseAgreeWithGrepWAndI) {
  if (!HaveGrep()) GTEST_SKIP() << "grep is not installed";
  pftest::TempDir dir;
  std::mt19937 rng(7);
  const std::vector<std::string> words = {"int", "Int", "int_x", "print", "(int)", "x", "INT2", "in", "_int", "t"};
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    std::string l;
    int n = static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) l += words[rng() % words.size()] + std::string(rng() % 2 ? " " : "");
    lines.push_back(l);
  }
  int lengthDiffers = 0, starts = 0;
  for (const char* w : {"int", "INT", "in", "t", "x"}) {
    for (int mode = 0; mode < 4; ++mode) {
      bool whole = mode & 1, exact = !(mode & 2);
      std::vector<std::string> args = {"-F", "-e", w};
      if (!exact) args.insert(args.begin(), "-i");
      if (whole) args.insert(args.begin(), "-w");
      std::vector<std::string> d = Compare(dir, lines, w, args, false, exact, whole, &lengthDiffers, &starts);
      for (const std::string& each : d) ADD_FAILURE() << each << " (grep " << ::testing::PrintToString(args) << ")";
    }
  }
  EXPECT_EQ(lengthDiffers, 0);
  EXPECT_GT(starts, 1000);
}

// Searches over a loaded file pass the lines of a load block that cannot hold a match with one
// look at the block's text: every line's first match must be the one the same search finds on
// that line alone, across several load blocks, edited lines moved out of their block, and lines
// cut short whose old text still stands in the block behind their end.
TEST(SearchLoaded, LinesPassedInBlocksMatchEachLineAlone) {
  pftest::TempDir dir;
  std::mt19937 rng(5);
  const std::vector<std::string> words = {"needle",   "Needle_9", "NEEDLE_9x", "int needle12x", "need_5",  "int",
                                          "needle_",  "x",        "_9",        "int NEEDLE7x",  "needles", "(needle)"};
  std::vector<std::string> lines;
  std::string file;
  // About 200 KB: several load blocks.
  while (file.size() < 200000) {
    std::string l;
    int n = static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) l += words[rng() % words.size()] + std::string(rng() % 3 ? " " : "");
    if (rng() % 4) l = "filler text of a line " + std::to_string(lines.size()) + " " + l;
    lines.push_back(l);
    file += l + "\r\n";
  }
  {
    std::ofstream f(dir.host("loaded.txt"), std::ios::binary);
    f << file;
  }
  cEditBuffer loaded;
  ASSERT_TRUE(loaded.LoadFromFile(dir.win("loaded.txt"), 0));
  lines.push_back("");  // the empty line after the last line end
  ASSERT_EQ(loaded.Lines().Count(), lines.size());
  // Edits: some lines given new text (areas of their own), some cut short in place.
  uint32_t index = 0;
  for (sLineRec* l = loaded.Lines().First(); l; l = l->next, ++index) {
    if (index % 97 == 3) {
      std::string text = "moved needle and Needle_9 " + std::to_string(index);
      loaded.Lines().SetText(l, text.data(), static_cast<uint32_t>(text.size()));
      lines[index] = text;
    } else if (index % 89 == 5 && l->used > 4) {
      loaded.Lines().DeleteRange(l, 2, l->used);
      lines[index] = lines[index].substr(0, 2);
    }
  }
  struct sCase {
    const char* pattern;
    bool syntax, exact, whole;
  };
  const sCase cases[] = {{"needle", false, true, false},          {"NEEDLE_9", false, false, false},
                         {"needle", false, true, true},           {"Needle", false, false, true},
                         {"_9", false, true, false},              {"%int needle[0-9]@x", true, true, false},
                         {"%INT NEEDLE[0-9]@X", true, false, false}, {"need_[0-9]", true, false, false},
                         {"needle)", false, true, false}};
  cEditBuffer alone;
  for (const sCase& c : cases) {
    cLineSearcher s;
    s.Setup(c.pattern, c.exact, c.whole, c.syntax);
    std::vector<std::string> expected, got;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SetSearchLines(alone, {lines[i], "\x01"});
      sTextPos pos;
      pos.line = alone.Lines().First();
      int n = s.Search(&pos, false);
      if (n >= 0 && pos.lineIndex == 0)
        expected.push_back(std::to_string(i) + ":" + std::to_string(pos.offset) + ":" + std::to_string(n));
    }
    sTextPos pos;
    pos.line = loaded.Lines().First();
    for (;;) {
      int n = s.Search(&pos, false);
      if (n < 0) break;
      got.push_back(std::to_string(pos.lineIndex) + ":" + std::to_string(pos.offset) + ":" + std::to_string(n));
      ASSERT_EQ(pos.line, loaded.Lines().LineAt(pos.lineIndex)) << c.pattern;
      if (!pos.line->next) break;
      pos.line = pos.line->next;
      pos.offset = 0;
      ++pos.lineIndex;
    }
    EXPECT_EQ(got, expected) << c.pattern;
    EXPECT_GT(expected.size(), 20u) << c.pattern;
  }
}

}  // namespace
