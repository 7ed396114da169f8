// Tests of the counted string: shared texts, growth, edits, searches, quoting and formatting.
#include "str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testutil.h"

// Exercises cStr mostly one group of operations per test, comparing the text, length and capacity
// that each call leaves behind. Results that depend on refused arguments are read through an
// AssertCatcher, which must exist before the call whose report it is to see. Its saw matches the
// file name and the number exactly, so the numbers expected here must agree with those the string
// code passes when it reports.
TEST(Str, EmptyStringsShareOneTextAndDetachHandsOutAFreshBlock) {
  cStr a, b;
  EXPECT_EQ(a.GetText(), b.GetText());
  EXPECT_TRUE(a.IsShared());
  // Detach gives the block to the caller, who frees it with MemFree; the string itself goes back
  // to the shared empty text.
  char* block = a.Detach();
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block, b.GetText());
  EXPECT_EQ(block[0], 0);
  MemFree(block);
  a.SetLength(0);
  EXPECT_TRUE(a.IsShared());
  a.SetLength(5);
  EXPECT_EQ(a.GetCapacity(), 5);
  // Capacity leaves out the terminator, so a capacity of 5 needs a block of at least 6 bytes.
  EXPECT_EQ(MemSize(const_cast<char*>(a.GetText())) >= 6, true);
  EXPECT_EQ(a.GetText()[5], 0);
}

TEST(Str, GrowthDoublesOrTakesTheLengthAsked) {
  struct Case {
    int start, length, capacity;
  } cases[] = {{8, 9, 16}, {8, 20, 20}, {8, 8, 16}, {16, 10, 16}};
  for (const Case& c : cases) {
    cStr s;
    s.SetLength(c.start);
    ASSERT_EQ(s.GetCapacity(), c.start);
    s.SetLength(c.length);
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.start << "->" << c.length;
    EXPECT_EQ(s.GetLength(), c.length);
  }
  cStr s("abcdefgh");
  EXPECT_EQ(s.GetCapacity(), 8);
  s.Append("i");  // Append grows only past the capacity
  EXPECT_EQ(s.GetCapacity(), 16);
  EXPECT_STREQ(s, "abcdefghi");
}

TEST(Str, ChecksReportAndLeaveTheStringAlone) {
  AssertCatcher ac;
  cStr s("abc");
  s.Set(-1, "x");
  EXPECT_TRUE(ac.saw("str.cpp", 169));
  EXPECT_STREQ(s, "abc");
  // Unlike the negative length above, a null text is reported and also empties the string, hence
  // the new assignment before the next check.
  s.Set(2, nullptr);
  EXPECT_TRUE(ac.saw("str.cpp", 192));
  EXPECT_STREQ(s, "");
  s = "abc";
  s.SetLength(-3);
  EXPECT_TRUE(ac.saw("str.cpp", 118));
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.Insert("x", 4), 0);
  EXPECT_TRUE(ac.saw("str.cpp", 462));
  s.Delete(-1, 1);
  EXPECT_TRUE(ac.saw("str.cpp", 525));
  EXPECT_STREQ(s, "abc");
  // A refused start answers 0, not the -1 of an ordinary miss.
  EXPECT_EQ(s.FindChar('a', -1), 0);
  EXPECT_TRUE(ac.saw("str.cpp", 334));
}

TEST(Str, EditingOperations) {
  cStr s("hello");
  EXPECT_EQ(s.Insert(" world", 5), 6);
  EXPECT_STREQ(s, "hello world");
  EXPECT_EQ(s.Insert('>', 0), 1);
  EXPECT_STREQ(s, ">hello world");
  s.Delete(0, 1);
  s.Delete(5, 100);
  EXPECT_STREQ(s, "hello");
  s.Delete(99, 1);
  EXPECT_STREQ(s, "hello");
  cStr d;
  // Takes 3 characters from position 1 and leaves room for 2 more, so the length is 5 and only the
  // first 3 are compared.
  s.Mid(d, 3, 1, 2);
  EXPECT_EQ(d.GetLength(), 5);
  EXPECT_EQ(std::string(d.GetText(), 3), "ell");
  s.Mid(d, 0, 0, 0);
  EXPECT_TRUE(d.IsShared());
  EXPECT_STREQ(cStr("a") + cStr("b") + "c" + 'd', "abcd");
  EXPECT_STREQ('x' + cStr("y"), "xy");
  EXPECT_STREQ("p" + cStr("q"), "pq");
  EXPECT_STREQ(cStr("a") + static_cast<const char*>(nullptr), "a");
  cStr self("abc");
  // The source is the string's own buffer, which must survive being copied onto itself.
  self.Set(self.GetLength(), self.GetText());
  EXPECT_STREQ(self, "abc");
  char* block = static_cast<char*>(MemAlloc(10));
  strcpy(block, "attached");
  cStr att;
  // Length -1 has the text measured; the block of 10 bytes keeps one for the terminator, leaving a
  // capacity of 9.
  att.Attach(block, -1, 10);
  EXPECT_STREQ(att, "attached");
  EXPECT_EQ(att.GetCapacity(), 9);
}

TEST(Str, Searches) {
  cStr s("abcabc");
  EXPECT_EQ(s.FindChar('c', 3), 5);
  EXPECT_EQ(s.FindChar('x', 0), -1);
  EXPECT_EQ(s.FindChar('a', 6), -1);  // only the terminator is looked at
  EXPECT_EQ(s.FindChar('a', 7), -1);
  EXPECT_EQ(s.FindCharRev('a'), 3);
  EXPECT_EQ(s.Find("ca", 0), 2);
  EXPECT_EQ(s.Find("ca", 3), -1);
  EXPECT_EQ(s.Find("a", 7), -1);
  EXPECT_EQ(s.FindOneOf("xc", 0), 2);
  cStr t("  ab  ");
  EXPECT_EQ(t.Span(" ", 0), 2);
  EXPECT_EQ(t.Span(" ", 6), 0);
  EXPECT_EQ(t.SpanExcluding(" ", 2), 2);
  EXPECT_EQ(t.SpanRev(" ", 5), 2);
  EXPECT_EQ(t.SpanRev("", 5), 0);
  EXPECT_EQ(t.SpanExcludingRev(" ", 3), 2);
  cStr u("abc");
  EXPECT_EQ(u.SpanExcludingRev(" ", 2), 2);  // position 0 is never looked at
}

TEST(Str, QuoteModes) {
  struct Case {
    const char* in;
    int mode;
    const char* out;
  } cases[] = {
      {"say \"hi\"", 1, "\"say \"\"hi\"\"\""},
      {"say \"hi\"", 2, "\"say \\\"hi\\\"\""},
      {"abc", 3, "abc"},
      {"a b", 3, "\"a b\""},
      {"a\tb", 3, "\"a\tb\""},
      {"\"x\"", 4, "x"},
      {"abc", 7, "abc"},
  };
  for (const Case& c : cases) {
    cStr s(c.in);
    EXPECT_STREQ(s.Quote(c.mode), c.out) << c.in << " mode " << c.mode;
  }
  // Eight characters, two outer quotes and one more for each of the two doubled inner quotes make
  // 12.
  EXPECT_EQ(cStr("say \"hi\"").Quote(1).GetLength(), 12);
}

TEST(Str, FormatCutsAt255) {
  cStr s;
  std::string big(300, 'x');
  s.Format("%s", big.c_str());
  EXPECT_EQ(s.GetLength(), 255);
  // The limit of 10 counts the terminator, so 9 characters remain.
  s.FormatN(10, "%d-%s", 42, "abcdefghij");
  EXPECT_STREQ(s, "42-abcdef");
  s.Format("%d", 7);
  EXPECT_STREQ(s, "7");
}

TEST(Str, LoadStringFromTheTable) {
  AssertCatcher ac;
  cStr s("x");
  EXPECT_EQ(s.LoadString(7009), 1);
  EXPECT_STREQ(s, "Colors");
  EXPECT_EQ(s.LoadString(65000), 0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.LoadString(0), 0);
  EXPECT_TRUE(ac.saw("str.cpp", 763));
  s = "keep";
  // An absent format leaves the text as it was, whereas LoadString above emptied it.
  s.FormatResource(9991, 1);
  EXPECT_STREQ(s, "keep");
  s.FormatResource(9990, 5);
  EXPECT_STREQ(s, "Value 5");
}
