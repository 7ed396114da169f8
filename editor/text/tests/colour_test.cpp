// Line colouring as runs of attributes: keywords, line and block comments (carried to the next
// line), preprocessor lines with their continuations, strings, the marked block; and comment
// states rescanned from an edited line only as far as they change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edcolour.h"

namespace {

void ColourLines(cEditBuffer& b, const std::vector<std::string>& lines) {
  b.EmptyContents();
  cLineList& list = b.Lines();
  list.SetText(list.First(), lines[0].data(), static_cast<uint32_t>(lines[0].size()));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    sLineRec* l = list.NewLine();
    list.SetText(l, lines[i].data(), static_cast<uint32_t>(lines[i].size()));
    list.Append(l);
  }
}

// "text:attr" for each run of a line.
std::string RunsOf(cEditBuffer& b, uint32_t index, const sColourSetup& setup) {
  std::string text;
  std::vector<uint8_t> attrs;
  uint32_t used = FormatLine(b.Lines().LineAt(index), index, setup, &text, &attrs);
  std::string out;
  for (const sColourRun& r : Runs(attrs, used)) {
    if (!out.empty()) out += ' ';
    out += "[" + text.substr(r.start, r.length) + "]" + std::to_string(r.attr);
  }
  return out;
}

TEST(Colouring, RunsOfCppLines) {
  cEditBuffer buffer;
  sFileTypeOptions options;
  options.language = kLanguageCpp;
  options.tabSize = 4;
  buffer.ImportRecord(options);
  ColourLines(buffer, {"int x; // x", "#define A \\", "  B", "/* a", "b */ int", "s = \"int\";", "\tclass"});
  ScanCommentStates(buffer);
  sColourSetup setup = SetupFor(buffer);
  struct {
    uint32_t line;
    const char* runs;
  } cases[] = {
      {0, "[int]8 [ x; ]0 [// x]2"},
      {1, "[#define A \\]4"},
      {2, "[  B]4"},
      {3, "[/* a]1"},
      {4, "[b */]1 [ ]7 [int]8"},
      // The closing quote already counts as code again.
      {5, "[s = ]0 [\"int]10 [\";]0"},
      {6, "[    ]0 [class]8"},
  };
  for (auto& c : cases) EXPECT_EQ(RunsOf(buffer, c.line, setup), c.runs) << c.line;
  // No language: no colouring at all.
  sColourSetup plain;
  plain.comments = plain.preprocessor = plain.keywordsOn = false;
  plain.tabSize = 4;
  EXPECT_EQ(RunsOf(buffer, 0, plain), "[int x; // x]0");
  // A marked block adds its flag over its columns.
  sEditBlock block{0, 4, 0, 9, kSelectStream};
  setup.block = &block;
  EXPECT_EQ(RunsOf(buffer, 0, setup), "[int]8 [ ]0 [x; ]128 [//]130 [ x]2");
}

TEST(Colouring, CommentStatesAreRescannedOnlyWhileTheyChange) {
  cEditBuffer buffer;
  std::vector<std::string> lines(1000, "int a = 1;");
  ColourLines(buffer, lines);
  ScanCommentStates(buffer);
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) ASSERT_EQ(l->commentState, kOutsideComment);
  // An edit that changes nothing for the next line looks at one line.
  sLineRec* mid = buffer.Lines().LineAt(500);
  buffer.Lines().SetText(mid, "int b = 2;", 10);
  EXPECT_EQ(RescanCommentStatesFrom(buffer.Lines(), mid), 1u);
  // "/*" at the top carries the comment to the end.
  sLineRec* top = buffer.Lines().First();
  buffer.Lines().SetText(top, "/* int a = 1;", 13);
  EXPECT_EQ(RescanCommentStatesFrom(buffer.Lines(), top), 999u);
  EXPECT_EQ(buffer.Lines().Last()->commentState, kInsideComment);
  // Closing it at line 10 rescans from there to the end, and leaves lines 1 to 10 inside.
  sLineRec* ten = buffer.Lines().LineAt(10);
  buffer.Lines().SetText(ten, "*/", 2);
  EXPECT_EQ(RescanCommentStatesFrom(buffer.Lines(), ten), 989u);
  EXPECT_EQ(ten->commentState, kInsideComment);
  EXPECT_EQ(ten->next->commentState, kOutsideComment);
  EXPECT_EQ(buffer.Lines().Last()->commentState, kOutsideComment);
}

// The state each line leaves for the next: comment openers and closers, "//", strings (which hide
// "/*" and end with the line), and the characters in a line's last place, which have no second
// character to pair with and change nothing.
TEST(Colouring, TheStateALineLeavesForTheNext) {
  struct {
    const char* line;
    bool startsInside;
    bool endsInside;
  } cases[] = {
      {"int a; /* open", false, true},         {"/**/", false, false},
      {"/*/", false, true},                    {"a /* b */ c /* d", false, true},
      {"// /* not here", false, false},        {"x = \"/*\";", false, false},
      {"s = \"/* to the end", false, false},   {"\"a\" /* b", false, true},
      {"a /", false, false},                   {"a \"", false, false},
      {"/", false, false},                     {"\"", false, false},
      {"", false, false},                      {"a / b * c / d", false, false},
      {"still inside", true, true},            {"closed */ int", true, false},
      {"*/", true, false},                     {"*", true, true},
      {"**/ x /* y", true, true},              {"*/ // /*", true, false},
      {"*/ \"/*\" /", true, false},            {"end *", true, true},
      {"\" */ x", true, false},                {"/ *", false, false},
  };
  for (const auto& c : cases) {
    cEditBuffer buffer;
    // A line before it sets the state it starts in.
    ColourLines(buffer, {c.startsInside ? "/*" : "int x;", c.line, "after"});
    ScanCommentStates(buffer);
    EXPECT_EQ(buffer.Lines().LineAt(2)->commentState, c.endsInside ? kInsideComment : kOutsideComment) << c.line;
  }
}

// The states as a scan from the first line gives them, without touching the lines.
std::vector<uint16_t> ScannedStates(cEditBuffer& buffer) {
  std::vector<uint16_t> kept, scanned;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) kept.push_back(l->commentState);
  cLineList::sPendingComments pending = buffer.Lines().PendingComments();
  ScanCommentStates(buffer);
  std::size_t i = 0;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next, ++i) {
    scanned.push_back(l->commentState);
    l->commentState = kept[i];
  }
  buffer.Lines().PendingComments() = pending;
  return scanned;
}

TEST(Colouring, ALongRescanLeavesTheRestForTheLinesShownLater) {
  cEditBuffer buffer;
  const uint32_t count = 5 * kRescanStep;
  ColourLines(buffer, std::vector<std::string>(count, "int a = 1;"));
  ScanCommentStates(buffer);
  cLineList& lines = buffer.Lines();
  // "/*" at the top: one step of lines now, the rest when a line further down is shown.
  sLineRec* top = lines.First();
  lines.SetText(top, "/* a", 4);
  EXPECT_EQ(RescanCommentStatesFrom(lines, top), kRescanStep);
  EXPECT_EQ(lines.Last()->commentState, kOutsideComment);
  sLineRec* middle = lines.LineAt(count / 2);
  EnsureCommentStates(lines, middle);
  EXPECT_EQ(middle->commentState, kInsideComment);
  // Closing it again near the top stops where the states agree with the ones left below.
  sLineRec* two = lines.LineAt(2);
  lines.SetText(two, "*/", 2);
  EXPECT_LE(RescanCommentStatesFrom(lines, two), 2 * kRescanStep);
  EnsureCommentStates(lines, lines.Last());
  EXPECT_EQ(ScannedStates(buffer), [&] {
    std::vector<uint16_t> v;
    for (sLineRec* l = lines.First(); l; l = l->next) v.push_back(l->commentState);
    return v;
  }());
  EXPECT_EQ(lines.PendingComments().from, nullptr);

  // Two stretches left for later: a comment opened at the top and shown as far as the middle,
  // closed again below the top, then opened again just above the lines left: the rescan may not
  // stop where the first stretch's states agree, the second one still lies below.
  auto allStates = [&] {
    std::vector<uint16_t> v;
    for (sLineRec* l = lines.First(); l; l = l->next) v.push_back(l->commentState);
    return v;
  };
  lines.SetText(two, "int a = 1;", 10);
  lines.SetText(top, "int a = 1;", 10);
  ScanCommentStates(buffer);
  lines.SetText(top, "/* a", 4);
  RescanCommentStatesFrom(lines, top);
  EnsureCommentStates(lines, lines.LineAt(2 * kRescanStep));
  sLineRec* closing = lines.LineAt(kRescanStep + 100);
  lines.SetText(closing, "*/", 2);
  RescanCommentStatesFrom(lines, closing);
  ASSERT_NE(lines.PendingComments().must, nullptr);
  sLineRec* opening = lines.PendingComments().from->prev->prev;
  lines.SetText(opening, "/* b", 4);
  RescanCommentStatesFrom(lines, opening);
  EnsureCommentStates(lines, lines.Last());
  EXPECT_EQ(ScannedStates(buffer), allStates());

  // Edits, removed lines and lines shown anywhere, in a random order: every line shown carries
  // the state a scan from the top gives it.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char* texts[] = {"/* x", "x */", "int b;", "/* y */", "*/ /*", "// /*", "\"/*\""};
  for (int round = 0; round < 300; ++round) {
    const uint32_t n = lines.Count();
    sLineRec* l = lines.LineAt(next(n));
    switch (next(3)) {
      case 0: {
        const char* t = texts[next(7)];
        lines.SetText(l, t, static_cast<uint32_t>(std::strlen(t)));
        RescanCommentStatesFrom(lines, l);
        break;
      }
      case 1:
        if (l->prev && n > 2) {
          sLineRec* before = l->prev;
          lines.RemoveLine(l);
          RescanCommentStatesFrom(lines, before);
        }
        break;
      default: {
        EnsureCommentStates(lines, l);
        const std::vector<uint16_t> want = ScannedStates(buffer);
        uint32_t i = 0;
        for (sLineRec* k = lines.First(); k; k = k->next, ++i) {
          ASSERT_EQ(k->commentState, want[i]) << "line " << i << " round " << round;
          if (k == l) break;
        }
      }
    }
  }
}

TEST(Colouring, TypingKeepsTheStatesOfTheLinesBelow) {
  cEditBuffer buffer;
  sFileTypeOptions options;
  options.language = kLanguageCpp;
  buffer.ImportRecord(options);
  ColourLines(buffer, {"a", "b", "c"});
  ScanCommentStates(buffer);
  cEditPaneState pane;
  ededit::TypeChar(buffer, &pane, '/');
  ededit::TypeChar(buffer, &pane, '*');
  EXPECT_EQ(buffer.Lines().Last()->commentState, kInsideComment);
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(buffer.Lines().First()->Text(), "/a");
  EXPECT_EQ(buffer.Lines().Last()->commentState, kOutsideComment);
}

}  // namespace

namespace {

TEST(CustomKeywords, TheTextGivesIdentifiersWithTheirShortestAndLongestLength) {
  struct {
    const char* text;
    std::size_t size, shortest, longest;
    std::vector<std::string> list;
  } const cases[] = {
      {"abc, abc; xyz", 2, 3, 3, {"abc", "abc", "xyz"}},
      {"9lives _x a1 -b", 4, 1, 5, {"lives", "_x", "a1", "b"}},
      {"Int64\tint64\r\nINT64", 3, 5, 5, {"Int64", "int64", "INT64"}},
      {" ,;42 ", 0, 0, 0, {}},
      {"", 0, 0, 0, {}},
  };
  cCustomKeywords words;
  for (const auto& c : cases) {
    words.Set(c.text);
    EXPECT_EQ(words.Size(), c.size) << c.text;
    EXPECT_EQ(words.Shortest(), c.shortest) << c.text;
    EXPECT_EQ(words.Longest(), c.longest) << c.text;
    std::vector<std::string> list;
    for (const char* w = words.List(); w; w = cCustomKeywords::NextInList(w)) list.emplace_back(w);
    EXPECT_EQ(list, c.list) << c.text;
  }
}

TEST(CustomKeywords, ColourAheadOfTheFileTypesWhileTheBufferLetsThem) {
  CustomKeywords().Set("int64 MyType int");
  struct {
    int language;
    int32_t enabled;
    const char* runs;
  } const cases[] = {
      {kLanguageCpp, 1, "[int64]9 [ v = ]0 [MyType]9 [(]0 [int]9 [); ]0 [// MyType]2"},
      {kLanguageCpp, 0, "[int64 v = MyType(]0 [int]8 [); ]0 [// MyType]2"},
      // Without a language only the user's words are coloured.
      {kLanguageNone, 1, "[int64]9 [ v = ]0 [MyType]9 [(]0 [int]9 [); // ]0 [MyType]9"},
  };
  for (const auto& c : cases) {
    cEditBuffer buffer;
    sFileTypeOptions options;
    options.language = c.language;
    options.enableCustomKeys = c.enabled;
    buffer.ImportRecord(options);
    ColourLines(buffer, {"int64 v = MyType(int); // MyType"});
    ScanCommentStates(buffer);
    EXPECT_EQ(RunsOf(buffer, 0, SetupFor(buffer)), c.runs) << c.language << " " << c.enabled;
  }
  CustomKeywords().Set("");
}

}  // namespace
