// Tests of the text file store: what each writer puts down and the readers take back.
#include <gtest/gtest.h>

#include <cstring>

#include "store.h"
#include "str.h"
#include "testutil.h"

// Pins down the byte layout of the text store from both sides. One test compares the output of the
// writers with a literal text, and another feeds a similar literal to the readers, so a matching
// change on both sides would still be noticed. The remaining tests cover the refusals: record
// headers that differ, counts beyond the buffer, and read-only files.
TEST(TextFileStore, LinesOfEveryWriter) {
  std::string text = WriteTextStore([](cOTextFileStore& s) {
    s.BeginRecord("HASHSET");
    s.WriteInt(5);
    s.WriteString("ab", 2, 1);
    uint8_t bytes[2] = {0x0A, 0xFF};
    s.WriteBytes(bytes, 2, 1);
    s.EndRecord();
    s.WriteInt(70000);
    s.WriteUInt(static_cast<unsigned>(-1));
    s.WriteChar(static_cast<char>(-3));
    s.WriteByte(200);
    s.WriteShort(-2);
    s.WriteWord(65535);
    s.WriteLong(-7);
    s.WriteULong(0x80000000u);
    s.WriteCount(3);
    uint32_t longs[1] = {0x12345678};
    s.WriteLongs(longs, 1, 0);
    uint16_t words[2] = {0xBEEF, 1};
    s.WriteWords(words, 2, 1);
    s.WriteString("", 0, 1);
    s.WriteRaw("xy", 2);
  });
  EXPECT_EQ(text,
            "HASHSET{\n5\n2\nab\n2\n0aff\n}\n"
            "4464\n65535\n-3\n200\n-2\n65535\n-7\n-2147483648\n3\n5678\n2\nbeef0001\n0\n\nxy");
}

// Each read must consume its line completely, including the line end, or the following
// expectations would see the wrong line.
TEST(TextFileStore, ReadersTakeTheLinesBack) {
  std::string text = "HASHSET{\n5\n2\nab\n2\n0aff\n}\n4464\n65535\n5678\n0\n\n-1\n";
  int r = ReadTextStore(text, [](cITextFileStore& s) {
    int i = 0;
    char buf[8] = {0};
    uint8_t bytes[4] = {0};
    unsigned u = 0;
    uint32_t l = 0;
    long neg = 0;
    EXPECT_EQ(s.BeginRecord("HASHSET"), 1);
    EXPECT_EQ(s.ReadInt(&i), 1);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(s.ReadString(buf, 8, 1), 1);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(s.ReadBytes(bytes, 4, 1), 1);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(s.EndRecord(), 1);
    EXPECT_EQ(s.ReadInt(&i), 1);
    EXPECT_EQ(i, 4464);
    EXPECT_EQ(s.ReadUInt(&u), 1);
    EXPECT_EQ(u, 65535u);
    EXPECT_EQ(s.ReadLongs(&l, 1, 0), 1);
    EXPECT_EQ(l, 0x5678u);
    // Starts non-empty so that the check shows Read clearing it. Read takes both the "0" line and
    // the blank line after it; if the blank one stayed, the next ReadLong would give 0 instead of
    // -1.
    cStr empty("x");
    EXPECT_EQ(empty.Read(s), 1);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(s.ReadLong(&neg), 1);
    EXPECT_EQ(neg, -1);
    EXPECT_EQ(s.ReadLong(&neg), 0);  // no further line
    return 1;
  });
  EXPECT_EQ(r, 1);
}

// The carriage return case fails because the character before the line feed is then not the brace.
TEST(TextFileStore, HeadersMatchExactly) {
  struct Case {
    const char* bytes;
    const char* tag;
    int ok;
  } cases[] = {
      {"HASHSET{\n", "HASHSET", 1}, {"HASHSET{\n", "hashset", 0}, {"HASHSET{\r\n", "HASHSET", 0},
      {"HASHSET\n", "HASHSET", 0},  {"", "HASHSET", 0},          {"{\n", "", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadTextStore(c.bytes, [&](cITextFileStore& s) { return s.BeginRecord(c.tag); }), c.ok) << c.bytes;
  // A counted block longer than the reader's room fails before anything is read.
  EXPECT_EQ(ReadTextStore("3\nabc\n", [](cITextFileStore& s) {
              // The stored count 3 exceeds the room of 2.
              char b[2];
              return s.ReadString(b, 2, 1);
            }),
            0);
}

TEST(TextFileStore, ReadOnlyFilesAreNotOpenedForWriting) {
  pftest::TempDir t;
  t.write("keys.txt", "keep\n");
  ASSERT_TRUE(SetFileAttributesA(t.win("keys.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  cOTextFileStore out;
  // The refusal must leave the store closed and the file's content whole, which the checks below
  // confirm.
  EXPECT_EQ(out.Open(cFileSpec(t.win("keys.txt").c_str())), 0);
  EXPECT_EQ(out.IsOK(), 0);
  EXPECT_EQ(out.Tell(), 0);
  SetFileAttributesA(t.win("keys.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  // Has to come before the next Open, which succeeds and empties the file.
  EXPECT_EQ(t.read("keys.txt"), "keep\n");
  EXPECT_EQ(out.Open(cFileSpec(t.win("keys.txt").c_str())), 1);
  EXPECT_EQ(out.Flush(), 1);
}
