// Line lists and the per-line text operations: tabs (checked against the host's expand and
// unexpand), trimming, tokens, growth, renumbering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "udeline.h"
#include "pftest.h"
#include <vector>

namespace {

// A list whose only line holds the text.
struct LineFixture {
  cLineList list;
  sLineRec* line;
  explicit LineFixture(const std::string& text) {
    list.ResetToOneLine();
    line = list.First();
    EXPECT_TRUE(list.SetText(line, text.data(), static_cast<uint32_t>(text.size())));
  }
};

// The output of a host filter run over one line, or "?" when the tool is missing.
std::string HostFilter(const std::vector<std::string>& command, const std::string& input) {
  // A name of this process's own, so that test programs running at once keep to their files.
  std::string path = ::testing::TempDir() + "/quilltext_filter." + std::to_string(getpid()) + ".txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
  pftest::RunOptions o;
  o.in = path;
  pftest::RunResult r = pftest::Run(command, o);
  std::remove(path.c_str());
  if (r.code != 0) return "?";
  std::string out = r.out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(LineText, ExpandTabsMatchesExpand) {
  const char* cases[] = {"a\tb", "\t\t", "abc", "abcd\te", "a\t\tb\tc", "    \tx", ""};
  for (const char* text : cases) {
    LineFixture f(text);
    uint16_t sizeBefore = f.line->size;
    uint32_t freeBefore = f.list.Heap().GetTotalFree();
    ASSERT_EQ(f.list.ExpandTabs(f.line, 4), 1);
    std::string expected = HostFilter({"expand", "-t", "4"}, text);
    if (expected != "?") {
      EXPECT_EQ(f.line->Text(), expected) << text;
    }
    if (std::string(text).find('\t') == std::string::npos) {
      EXPECT_EQ(f.line->size, sizeBefore);
      EXPECT_EQ(f.list.Heap().GetTotalFree(), freeBefore);
    }
  }
  LineFixture f("a\tb");
  f.list.ExpandTabs(f.line, 4);
  EXPECT_EQ(f.line->Text(), "a   b");
}

TEST(LineText, CompressTabs) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"    x", "\tx"},          {"ab \tc", "ab\tc"},     {"abc d", "abc\td"},
      {"ab  \tc", "ab\t\tc"},    {"x", "x"},              {"a b", "a b"},
      {"        y", "\t\ty"},    {"\tz", "\tz"},
  };
  for (auto& c : cases) {
    LineFixture f(c.in);
    EXPECT_EQ(f.list.CompressTabs(f.line, 4), 1);
    EXPECT_EQ(f.line->Text(), c.out) << c.in;
    // Expanding the result gives back what unexpand would have been given.
    f.list.ExpandTabs(f.line, 4);
    std::string expanded = HostFilter({"expand", "-t", "4"}, c.in);
    if (expanded != "?") {
      EXPECT_EQ(f.line->Text(), expanded) << c.in;
    }
  }
  // Leading runs agree with unexpand.
  for (const char* text : {"    x", "        y", "  \tq"}) {
    LineFixture f(text);
    f.list.CompressTabs(f.line, 4);
    std::string host = HostFilter({"unexpand", "-t", "4"}, text);
    if (host != "?") {
      EXPECT_EQ(f.line->Text(), host) << text;
    }
  }
}

TEST(LineText, TrimTrailingSpaceTakesBlanksAndTabsOnly) {
  struct {
    const char* in;
    const char* out;
    int removed;
  } cases[] = {{"x \t ", "x", 3}, {"", "", 0}, {"a  ", "a", 2}, {"a\r", "a\r", 0}, {"a\f", "a\f", 0}, {"  ", "", 2}};
  for (auto& c : cases) {
    LineFixture f(c.in);
    EXPECT_EQ(cLineList::TrimTrailingSpace(f.line), c.removed) << c.in;
    EXPECT_EQ(f.line->Text(), c.out);
  }
}

TEST(LineText, FindToken) {
  struct {
    const char* text;
    uint16_t col;
    bool identifierOnly;
    const char* token;  // null: none
  } cases[] = {
      {"foo.bar(x)", 4, false, "foo"}, {"a::b", 3, false, "a::b"}, {"a::b", 3, true, "b"},
      {"x = y  ", 20, false, "y"},     {"", 0, false, nullptr},    {"   ", 1, false, nullptr},
      {"int count;", 1, true, "int"},  {"(a.b)", 3, false, "a.b"}, {"$x", 1, true, "x"},
      {"::name", 3, false, "name"},    {"p = q", 2, true, "q"},
  };
  for (auto& c : cases) {
    LineFixture f(c.text);
    std::string out;
    int start = GetTokenAt(f.line, c.col, &out, c.identifierOnly);
    if (!c.token) {
      EXPECT_TRUE(out.empty()) << c.text;
      EXPECT_EQ(start, f.line->used);
    } else {
      EXPECT_EQ(out, c.token) << c.text << " at " << c.col;
      EXPECT_EQ(std::string(c.text).substr(static_cast<size_t>(start), out.size()), out);
    }
  }
}

TEST(LineList, GrowthRenumberingAndRemoval) {
  cLineList list;
  ASSERT_TRUE(list.ResetToOneLine());
  sLineRec* a = list.First();
  EXPECT_EQ(a->size, 16);
  // Growth to (used + n + 32) & ~15.
  ASSERT_TRUE(list.SetText(a, "0123456789", 10));
  ASSERT_TRUE(list.Reserve(a, 17));
  EXPECT_EQ(a->size, (10 + 7 + 32) & ~15);
  EXPECT_EQ(a->Text(), "0123456789");
  // A line past 65535 bytes is refused and the line stays as it was.
  std::string huge(65536, 'x');
  EXPECT_FALSE(list.SetText(a, huge.data(), 65536));
  EXPECT_EQ(a->Text(), "0123456789");
  EXPECT_TRUE(list.SetText(a, huge.data(), 65535));
  EXPECT_EQ(a->used, 65535);
  list.DeleteRange(a, 2, 65535);
  EXPECT_EQ(a->Text(), "xx");

  sLineRec* b = list.NewLine();
  sLineRec* c = list.NewLine();
  list.Append(b);
  list.InsertAfter(nullptr, c);  // c, a, b
  EXPECT_TRUE(list.Stale());
  EXPECT_EQ(list.LineAt(0), c);
  EXPECT_EQ(list.LineAt(2), b);
  EXPECT_FALSE(list.Stale());
  list.RemoveLine(c);
  EXPECT_EQ(list.First(), a);
  EXPECT_EQ(a->prev, nullptr);
  list.RenumberFrom(a);
  EXPECT_EQ(a->index, 0u);
  EXPECT_EQ(b->index, 1u);
  EXPECT_EQ(list.Count(), 2u);
  list.RemoveLine(b);
  EXPECT_EQ(list.Last(), a);
  EXPECT_FALSE(list.Stale());
}

TEST(LineList, LinesBeforeAnEditAreFoundWithoutRenumbering) {
  cLineList list;
  list.ResetToOneLine();
  for (int i = 1; i < 1000; ++i) list.Append(list.NewLine());
  sLineRec* l500 = list.LineAt(500);
  list.InsertAfter(l500, list.NewLine());
  list.RemoveLine(list.LineAt(800));
  EXPECT_TRUE(list.Stale());
  // Lines up to the edit keep their numbers and are found as they are.
  EXPECT_EQ(list.LineAt(3), list.First()->next->next->next);
  EXPECT_EQ(list.LineAt(500), l500);
  EXPECT_TRUE(list.Stale());
  // Looking up 800 renumbered the list before the removal; only lines past that need it now.
  EXPECT_EQ(list.LineAt(501), l500->next);
  EXPECT_TRUE(list.Stale());
  sLineRec* l850 = list.LineAt(799);
  for (int i = 0; i < 51; ++i) l850 = l850->next;
  EXPECT_EQ(list.LineAt(850), l850);
  EXPECT_FALSE(list.Stale());
  EXPECT_EQ(list.LineAt(999), list.Last());
  EXPECT_EQ(list.Count(), 1000u);
  // An edit ahead of the valid part shrinks it; one behind it leaves it.
  list.InsertAfter(list.LineAt(900), list.NewLine());
  list.InsertAfter(list.LineAt(10), list.NewLine());
  list.InsertAfter(list.LineAt(20), list.NewLine());
  EXPECT_EQ(list.LineAt(10)->next->used, 0);
  EXPECT_TRUE(list.Stale());
  sLineRec* walk = list.First();
  for (int i = 0; i < 25; ++i) walk = walk->next;
  EXPECT_EQ(list.LineAt(25), walk);
  EXPECT_FALSE(list.Stale());
  EXPECT_EQ(list.Count(), 1003u);
}

}  // namespace
