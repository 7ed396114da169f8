// The edit control's gap buffer and incremental line layout, checked against plain recomputation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pfi/edit_internal.h"

using pf::ctl::EditMetrics;
using pf::ctl::GapBuffer;
using pf::ctl::LineLayout;

namespace edit_buffer_test {

// Checks the text buffer and the line layout by running each beside a simpler model: a std::string
// for the text, and a layout built from scratch for the one updated edit by edit. Metrics of one
// fixed width let line breaks and positions be worked out by counting characters. The random tests
// edit the buffer first and then tell the layout what changed, the order Changed needs because it
// reads the new text. Fixed seeds make a failing step come back on the next run.
EditMetrics FixedMetrics(int w) {
  EditMetrics m;
  for (int& x : m.widths) x = w;
  m.expandTabs = true;
  m.tabWidth = 4 * w;
  return m;
}

std::vector<int> Starts(const LineLayout& l) {
  std::vector<int> v;
  for (int i = 0; i < l.count(); ++i) v.push_back(l.start(i));
  return v;
}
std::vector<int> Widths(const LineLayout& l) {
  std::vector<int> v;
  for (int i = 0; i < l.count(); ++i) v.push_back(l.width(i));
  return v;
}

TEST(EditBuffer, GapBufferFollowsAString) {
  std::mt19937 rng(7);
  GapBuffer b;
  std::string ref;
  for (int step = 0; step < 3000; ++step) {
    int pos = ref.empty() ? 0 : static_cast<int>(rng() % (ref.size() + 1));
    // Past 5000 characters the steps only erase, so the text stays bounded. An insertion may be
    // empty, which must leave the buffer as it was.
    if (rng() % 3 && ref.size() < 5000) {
      std::string ins(rng() % 40, static_cast<char>('a' + rng() % 26));
      b.Insert(pos, ins);
      ref.insert(static_cast<size_t>(pos), ins);
    } else {
      // Erase widens the gap by n without checking it against the text, so the count is cut to
      // what follows pos.
      int n = static_cast<int>(std::min<size_t>(rng() % 30, ref.size() - static_cast<size_t>(pos)));
      b.Erase(pos, n);
      ref.erase(static_cast<size_t>(pos), static_cast<size_t>(n));
    }
    ASSERT_EQ(b.size(), static_cast<int>(ref.size()));
    if (step % 50 == 0) {
      ASSERT_EQ(b.Text(), ref);
    }
    if (!ref.empty()) {
      int i = static_cast<int>(rng() % ref.size());
      ASSERT_EQ(b.at(i), ref[static_cast<size_t>(i)]);
      // The range may be empty, reach the end or lie across the gap, where Copy has to join two
      // pieces.
      int n = static_cast<int>(rng() % (ref.size() - static_cast<size_t>(i) + 1));
      ASSERT_EQ(b.Copy(i, n), ref.substr(static_cast<size_t>(i), static_cast<size_t>(n)));
    }
  }
  b.Assign("fresh");
  EXPECT_EQ(b.Text(), "fresh");
}

// Lines as shown, for the table cases: each line's text with its break marked.
std::vector<std::string> Shown(const GapBuffer& b, const LineLayout& l) {
  std::vector<std::string> out;
  // end() stops before a CR LF but after the spaces of a wrapped line, so the expected lines keep
  // trailing spaces and show no line breaks.
  for (int i = 0; i < l.count(); ++i) out.push_back(b.Copy(l.start(i), l.end(i, b) - l.start(i)));
  return out;
}

TEST(EditBuffer, LayoutOfTexts) {
  struct Case {
    LineLayout::Mode mode;
    int wrap;  // pixels, 10 a character
    const char* text;
    std::vector<std::string> lines;
  };
  // With "the quick brown fox jumps", the first ten characters fill 100 pixels and the b would
  // reach 110, so the line breaks after the last space, at 10.
  const Case cases[] = {
      {LineLayout::kMulti, 100, "", {""}},
      {LineLayout::kMulti, 100, "one\r\ntwo", {"one", "two"}},
      {LineLayout::kMulti, 100, "one\r\n", {"one", ""}},
      {LineLayout::kMulti, 100, "a\nb\rc", {"a\nb\rc"}},  // only CR LF breaks a line
      {LineLayout::kMulti, 30, "a long line stays", {"a long line stays"}},
      {LineLayout::kSingle, 30, "one\r\ntwo", {"one\r\ntwo"}},
      {LineLayout::kWrap, 100, "the quick brown fox jumps", {"the quick ", "brown fox ", "jumps"}},
      {LineLayout::kWrap, 100, "abcdefghijklmnop", {"abcdefghij", "klmnop"}},
      {LineLayout::kWrap, 100, "spaces      hang here", {"spaces      ", "hang here"}},
      {LineLayout::kWrap, 100, "short\r\nthe quick brown fox", {"short", "the quick ", "brown fox"}},
      {LineLayout::kWrap, 100, "\r\n\r\n", {"", "", ""}},
  };
  for (const Case& c : cases) {
    GapBuffer b;
    b.Assign(c.text);
    LineLayout l;
    l.SetMode(c.mode, c.wrap);
    l.Reset(b, FixedMetrics(10));
    EXPECT_EQ(Shown(b, l), c.lines) << "text \"" << c.text << "\" wrap " << c.wrap;
  }
}

TEST(EditBuffer, IncrementalLayoutMatchesAFreshOne) {
  // The long word is 19 characters, 133 pixels at 7 each, so it cannot fit in 100 and must break
  // inside.
  const char* pieces[] = {"a", " ", "word ", "\r\n", "longerwordthatwraps", "\t", "x y z ", "\r\n\r\n"};
  for (LineLayout::Mode mode : {LineLayout::kMulti, LineLayout::kWrap, LineLayout::kSingle}) {
    std::mt19937 rng(11 + mode);
    EditMetrics m = FixedMetrics(7);
    GapBuffer b;
    LineLayout inc;
    inc.SetMode(mode, 100);
    inc.Reset(b, m);
    for (int step = 0; step < 1500; ++step) {
      int len = b.size();
      int pos = len ? static_cast<int>(rng() % (len + 1)) : 0;
      int removed = 0;
      std::string ins;
      if (rng() % 3 == 0) {
        removed = static_cast<int>(rng() % 12);
        removed = std::min(removed, len - pos);
      }
      if (rng() % 4) ins = pieces[rng() % (sizeof pieces / sizeof *pieces)];
      // A long text loses up to 200 characters a step, which keeps the full rebuild after each
      // step affordable.
      if (len > 3000) removed = std::min(len - pos, 200);
      b.Erase(pos, removed);
      b.Insert(pos, ins);
      inc.Changed(b, m, pos, removed, static_cast<int>(ins.size()));
      LineLayout fresh;
      fresh.SetMode(mode, 100);
      fresh.Reset(b, m);
      ASSERT_EQ(Starts(inc), Starts(fresh)) << "mode " << mode << " step " << step;
      ASSERT_EQ(Widths(inc), Widths(fresh)) << "mode " << mode << " step " << step;
      int probe = b.size() ? static_cast<int>(rng() % (b.size() + 1)) : 0;
      ASSERT_EQ(inc.LineOf(probe), fresh.LineOf(probe));
    }
  }
}

TEST(EditBuffer, PositionsAndTabs) {
  GapBuffer b;
  b.Assign("ab\tc\r\nxyz");
  EditMetrics m = FixedMetrics(10);
  m.tabStops = {35};
  LineLayout l;
  l.SetMode(LineLayout::kMulti, 1000);
  l.Reset(b, m);
  EXPECT_EQ(l.XOf(b, m, 0, 2), 20);
  EXPECT_EQ(l.XOf(b, m, 0, 3), 35) << "the tab reaches the stop";
  EXPECT_EQ(l.XOf(b, m, 0, 4), 45);
  EXPECT_EQ(l.width(0), 45);
  EXPECT_EQ(l.XOf(b, m, 0, 5), 45) << "the line break is not part of the line";
  // The caret goes to the nearer edge: b spans 10 to 20 and its middle rounds to 15, so 14 lands
  // before it and 16 after it.
  EXPECT_EQ(l.PosAt(b, m, 0, 14), 1);
  EXPECT_EQ(l.PosAt(b, m, 0, 16), 2);
  EXPECT_EQ(l.PosAt(b, m, 0, 500), 4) << "past the end: before the line break";
  EXPECT_EQ(l.PosAt(b, m, 1, -5), 6);
  m.tabStops.clear();
  m.tabWidth = 40;
  EXPECT_EQ(m.Advance(20, '\t'), 40);
  // A position already on a stop moves to the next one.
  EXPECT_EQ(m.Advance(40, '\t'), 80);
}

}  // namespace edit_buffer_test
