// CString: value semantics, pieces, searching, changes, formatting, buffers and resources.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "appfw/string.h"

namespace {

// Three strings reach the same text by different routes, copy construction and assignment, and
// each change is followed by a look at all of them. Sharing a buffer between them is allowed as
// long as no writer can be noticed through another string.
TEST(CStringTest, CopiesAreIndependentValues) {
  CString a("alpha");
  CString b = a;
  CString c;
  c = b;
  // All three read the same text; changing one leaves the others alone.
  b.SetAt(0, 'A');
  c += "bet";
  EXPECT_STREQ(a, "alpha");
  EXPECT_STREQ(b, "Alpha");
  EXPECT_STREQ(c, "alphabet");
  // A shared copy handed to GetBuffer is unshared before it is written.
  CString d = a;
  // GetBuffer gives a writable pointer with room for at least 10 characters. Writes through it
  // bypass the object, so ReleaseBuffer has to follow before the string is used again.
  LPTSTR p = d.GetBuffer(10);
  p[0] = 'X';
  d.ReleaseBuffer();
  EXPECT_STREQ(a, "alpha");
  EXPECT_STREQ(d, "Xlpha");
  // Self-assignment and appending a string to itself.
  a = a;
  // The source of this append is the buffer that has to grow: 5 characters become 10. The old text
  // must stay readable until it has been copied.
  a += a;
  EXPECT_STREQ(a, "alphaalpha");
  // Offset 5 of "alphaalpha" is the start of the second "alpha", so source and destination lie in
  // one buffer and the copy must not overwrite or free the tail before reading it.
  a = (LPCTSTR)a + 5;  // a tail of its own buffer
  EXPECT_STREQ(a, "alpha");
}

TEST(CStringTest, ConstructionAndConcatenation) {
  EXPECT_STREQ(CString('x', 3), "xxx");
  EXPECT_STREQ(CString("abcdef", 3), "abc");
  // The cast picks the constructor that takes a text pointer; a null pointer gives an empty string
  // instead of being read.
  EXPECT_EQ(CString((LPCTSTR) nullptr).GetLength(), 0);
  EXPECT_TRUE(CString().IsEmpty());
  // The first operand must already be a CString, because adding two plain literals does not
  // compile. Each + then yields a CString for the next one.
  CString s = CString("a") + "b" + 'c' + CString("d");
  EXPECT_STREQ(s, "abcd");
  // Here a character stands on the left and another on the right, which needs an operator for each
  // order of operands.
  EXPECT_STREQ('<' + s + '>', "<abcd>");
  EXPECT_STREQ("pre" + s, "preabcd");
  // Many appends keep the text whole.
  CString long_;
  std::string expect;
  // The letters cycle with i % 26: i = 25 adds 'z', i = 26 adds 'a' again, and the last one, i =
  // 499, adds 'f'. The std::string grows in step and serves as the reference.
  for (int i = 0; i < 500; ++i) {
    long_ += (TCHAR)('a' + i % 26);
    expect += (char)('a' + i % 26);
  }
  // This comparison stops at the first NUL, so the length check after it is needed to notice a
  // stored length that differs from the text.
  EXPECT_EQ(expect, (LPCTSTR)long_);
  EXPECT_EQ(long_.GetLength(), 500);
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(s, "");
}

TEST(CStringTest, PiecesAreClampedToTheString) {
  // Each row wraps its call in a function, so calls with different parameters share one loop. A
  // negative start counts as 0 and keeps the count, so Mid(-2, 3) gives "hel", not "h". Mid(9, 10)
  // finds 2 of the 11 characters left and gives "ld". SpanIncluding treats its argument as a set
  // and stops at the first character outside it.
  struct Case {
    const char* what;
    std::function<CString(const CString&)> op;
    const char* expect;
  } cases[] = {
      {"Mid(2,3)", [](const CString& s) { return s.Mid(2, 3); }, "llo"},
      {"Mid(3)", [](const CString& s) { return s.Mid(3); }, "lo world"},
      {"Mid(-2,3)", [](const CString& s) { return s.Mid(-2, 3); }, "hel"},
      {"Mid(9,10)", [](const CString& s) { return s.Mid(9, 10); }, "ld"},
      {"Mid(20)", [](const CString& s) { return s.Mid(20); }, ""},
      {"Left(5)", [](const CString& s) { return s.Left(5); }, "hello"},
      {"Left(50)", [](const CString& s) { return s.Left(50); }, "hello world"},
      {"Left(-1)", [](const CString& s) { return s.Left(-1); }, ""},
      {"Right(5)", [](const CString& s) { return s.Right(5); }, "world"},
      {"Right(99)", [](const CString& s) { return s.Right(99); }, "hello world"},
      {"SpanIncluding", [](const CString& s) { return s.SpanIncluding("leh"); }, "hell"},
      {"SpanIncluding none", [](const CString& s) { return s.SpanIncluding("xyz"); }, ""},
      {"SpanExcluding", [](const CString& s) { return s.SpanExcluding(" "); }, "hello"},
  };
  // The source is const and is compared once more after the loop, since a piece may be a copy but
  // must not alter the string it was cut from.
  const CString s("hello world");
  for (const Case& c : cases) {
    EXPECT_STREQ(c.op(s), c.expect) << c.what;
  }
  EXPECT_STREQ(s, "hello world");
}

TEST(CStringTest, Searching) {
  const CString s("one two one");
  EXPECT_EQ(s.Find('o'), 0);
  // The search begins at index 1 and so skips the 'o' at 0. The result still counts from the start
  // of the string: the 'o' of "two" is at 6.
  EXPECT_EQ(s.Find('o', 1), 6);
  EXPECT_EQ(s.Find('z'), -1);
  EXPECT_EQ(s.Find("one"), 0);
  EXPECT_EQ(s.Find("one", 1), 8);
  // A start beyond the 11 characters is a plain miss; nothing is read past the end.
  EXPECT_EQ(s.Find("one", 50), -1);
  // An empty pattern matches at once, at the position where the search starts.
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.ReverseFind('x'), -1);
  // The argument is a set, and the earliest position in the string wins: 't' at 4 comes before 'w'
  // at 5, although 'w' is listed first.
  EXPECT_EQ(s.FindOneOf("wt"), 4);
  EXPECT_EQ(s.FindOneOf("xyz"), -1);
  EXPECT_EQ(CString().Find('a'), -1);
}

TEST(CStringTest, ChangesInPlace) {
  // Each row runs one change on a string that shares its text with another. The bytes \xe9 and
  // \xc9 are the two cases of one accented letter in code page 1252, so the case changes must
  // reach beyond ASCII. Delete(2, 10) is cut down to the single character that is left.
  struct Case {
    const char* start;
    std::function<void(CString&)> op;
    const char* expect;
  } cases[] = {
      {"  \t padded \r\n", [](CString& s) { s.TrimLeft(); }, "padded \r\n"},
      {"  \t padded \r\n", [](CString& s) { s.TrimRight(); }, "  \t padded"},
      {"xxyhixy", [](CString& s) { s.TrimLeft("xy"); }, "hixy"},
      {"xxyhixy", [](CString& s) { s.TrimRight("xy"); }, "xxyhi"},
      {"...a..", [](CString& s) { s.TrimRight('.'); }, "...a"},
      {"   ", [](CString& s) { s.TrimLeft(); }, ""},
      {"MiXed 1252 \xe9\xc9", [](CString& s) { s.MakeUpper(); }, "MIXED 1252 \xc9\xc9"},
      {"MiXed 1252 \xe9\xc9", [](CString& s) { s.MakeLower(); }, "mixed 1252 \xe9\xe9"},
      {"abc", [](CString& s) { s.MakeReverse(); }, "cba"},
      {"a.b.c", [](CString& s) { s.Replace('.', '/'); }, "a/b/c"},
      {"a--b--", [](CString& s) { s.Replace("--", "+"); }, "a+b+"},
      {"aXbX", [](CString& s) { s.Remove('X'); }, "ab"},
      {"ac", [](CString& s) { s.Insert(1, 'b'); }, "abc"},
      {"ad", [](CString& s) { s.Insert(1, "bc"); }, "abcd"},
      {"abcdef", [](CString& s) { s.Delete(1, 2); }, "adef"},
      {"abc", [](CString& s) { s.Delete(2, 10); }, "ab"},
  };
  for (const Case& c : cases) {
    CString original(c.start);
    CString s = original;  // shares the buffer until changed
    c.op(s);
    EXPECT_STREQ(s, c.expect) << c.start;
    // The stored length is checked apart from the text, because a change that moved the terminator
    // but kept the old length would still pass the comparison above.
    EXPECT_EQ(s.GetLength(), (int)strlen(c.expect)) << c.start;
    EXPECT_STREQ(original, c.start) << "the shared original changed";
  }
}

TEST(CStringTest, Comparisons) {
  CString s("Apple");
  EXPECT_EQ(s.Compare("Apple"), 0);
  EXPECT_LT(s.Compare("apple"), 0);  // by character code: 'A' < 'a'
  EXPECT_EQ(s.CompareNoCase("aPPLE"), 0);
  EXPECT_LT(s.CompareNoCase("banana"), 0);
  // "APP" is a prefix of "Apple" when case is ignored, and the longer string sorts after its
  // prefix.
  EXPECT_GT(s.CompareNoCase("APP"), 0);
  // Only a difference is expected here, not a direction, because the collation order of the two
  // cases depends on the locale.
  EXPECT_NE(s.Collate("apple"), 0);
  EXPECT_EQ(s.CollateNoCase("APPLE"), 0);
  EXPECT_TRUE(s == "Apple");
  // With the literal on the left the operator cannot be a member of CString, so this form needs
  // its own overload.
  EXPECT_TRUE("Apple" == s);
  EXPECT_TRUE(s != CString("apple"));
  EXPECT_TRUE(s < CString("Banana"));
  EXPECT_TRUE(s >= "Apple");
}

TEST(CStringTest, FormatUsesPrintfForms) {
  struct Case {
    std::function<void(CString&)> op;
    const char* expect;
  } cases[] = {
      {[](CString& s) { s.Format("%d-%05d-%x-%X", -7, 42, 255, 255); }, "-7-00042-ff-FF"},
      {[](CString& s) { s.Format("[%-6s|%6s]", "ab", "cd"); }, "[ab    |    cd]"},
      {[](CString& s) { s.Format("%5.2f %c %%", 3.14159, 'z'); }, " 3.14 z %"},
      {[](CString& s) { s.Format("%lu %ld %u", 4000000000UL, -5L, 7u); }, "4000000000 -5 7"},
      {[](CString& s) { s.Format("%s", ""); }, ""},
  };
  for (const Case& c : cases) {
    // The string starts with text in it, so the row with an empty result shows that Format
    // replaces the old contents and does not append to them.
    CString s("old");
    c.op(s);
    EXPECT_STREQ(s, c.expect);
  }
  // A long result, and the string's own text as an argument.
  CString big;
  // Width 300 with zero padding gives 299 zeros and a 1, far more than a short result needs.
  big.Format("%0300d", 1);
  EXPECT_EQ(big.GetLength(), 300);
  CString self("me");
  // Both arguments point into the buffer that Format is about to replace, so the result has to be
  // complete before the old text is given up. The casts pass plain pointers through the variable
  // argument list.
  self.Format("%s and %s", (LPCTSTR)self, (LPCTSTR)self);
  EXPECT_STREQ(self, "me and me");
  CString inserts;
  // The inserts are numbered, so %2 takes the second argument even though it comes first in the
  // text, and %% leaves one percent sign.
  inserts.FormatMessage("%2 before %1, %% kept", "one", "two");
  EXPECT_STREQ(inserts, "two before one, % kept");
}

TEST(CStringTest, BuffersGiveDirectAccess) {
  CString s("abc");
  LPTSTR p = s.GetBuffer(100);
  // This is an assertion that ends the test, since the strcpy below writes into the room it has
  // just confirmed.
  ASSERT_GE(s.GetAllocLength(), 100);
  strcpy(p, "a longer text");
  // Without an argument the length is measured up to the NUL, which gives the 13 characters of the
  // new text.
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "a longer text");
  EXPECT_EQ(s.GetLength(), 13);
  // Asking for 0 characters still returns the existing text for writing. The NUL put at index 1
  // shortens it to "a" once the length has been measured again.
  p = s.GetBuffer(0);
  p[1] = '\0';
  s.ReleaseBuffer(-1);
  EXPECT_STREQ(s, "a");
  p = s.GetBuffer(10);
  // Four bytes are copied, with a NUL as the third. Measuring would stop at 2, so the release
  // below has to state the length.
  memcpy(p, "xy\0z", 4);
  s.ReleaseBuffer(4);  // an explicit length keeps an embedded NUL
  EXPECT_EQ(s.GetLength(), 4);
  // The length is set to 2 at once and the terminator is placed at p[2], before any release.
  p = s.GetBufferSetLength(2);
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_EQ(p[2], '\0');
  s.ReleaseBuffer(0);
  EXPECT_TRUE(s.IsEmpty());
  // A locked buffer is never shared: a copy gets its own characters.
  CString locked("lock");
  // The lock has to come before the copy is made. The copy then owns separate characters, and the
  // 'L' written through lp does not show in it.
  LPTSTR lp = locked.LockBuffer();
  CString copy = locked;
  lp[0] = 'L';
  EXPECT_STREQ(copy, "lock");
  locked.UnlockBuffer();
  EXPECT_STREQ(locked, "Lock");
  CString big("x");
  big.GetBuffer(1000);
  big.ReleaseBuffer();
  // Releasing the buffer keeps the capacity of 1000; FreeExtra is the step that reduces it towards
  // the one character in use.
  big.FreeExtra();
  EXPECT_LT(big.GetAllocLength(), 1000);
  EXPECT_STREQ(big, "x");
}

TEST(CStringTest, LoadStringReadsTheProgramsStrings) {
  CString s("before");
  ASSERT_TRUE(s.LoadString(1000));
  EXPECT_STREQ(s, "Hello from the program");
  // An unknown id returns FALSE and also empties the string, so the text of the earlier load
  // cannot be taken for the result.
  EXPECT_FALSE(s.LoadString(1999));
  EXPECT_TRUE(s.IsEmpty());
  CString f;
  // This overload takes a string id, loads the format text from the resources and then applies the
  // arguments to it.
  f.Format(1001, 3, "the box");
  EXPECT_STREQ(f, "3 items in the box");
  CString m;
  AfxFormatString2(m, 1002, "1", "10");
  EXPECT_STREQ(m, "Between 1 and 10.");
  AfxFormatString1(m, 1003, "a.txt");
  EXPECT_STREQ(m, "Opened a.txt");
}

TEST(CStringTest, LoadStringFollowsAnInstalledSearch) {
  // The module state installs the resource chain; a string it finds wins, and a miss stays a miss.
  AFX_LOADSTRING_PROC old = AfxSetLoadStringProc([](UINT id, LPTSTR buf, UINT max) -> int {
    // Returning 0 reports that the id was not found. Otherwise the result is the number of
    // characters stored.
    if (id != 7) return 0;
    // lstrcpynA counts the terminator within max and cuts longer text, so measuring the buffer
    // afterwards gives what was really stored.
    lstrcpynA(buf, "from the chain", (int)max);
    return (int)strlen(buf);
  });
  CString s;
  EXPECT_TRUE(s.LoadString(7));
  EXPECT_STREQ(s, "from the chain");
  // The program does have string 1000, but the installed search replaces the built-in lookup and
  // does not fall back to it.
  EXPECT_FALSE(s.LoadString(1000));
  // The installed search is shared by the whole process, so the previous one is put back;
  // otherwise later tests would find only id 7.
  AfxSetLoadStringProc(old);
  EXPECT_TRUE(s.LoadString(1000));
}

}  // namespace
