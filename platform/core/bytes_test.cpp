// The byte reader's bounds and sticky error, the writer's fields and patches, and the result type.
#include "pf/bytes.h"
#include "pf/result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using pf::ByteReader;
using pf::ByteWriter;

// The fields carry no tags, so they must be read back in the order and with the widths they were
// written.
TEST(ByteReaderTest, ReadsLittleEndianFieldsAndStrings) {
  ByteWriter w;
  w.U8(0x12);
  w.U16(0x3456);
  w.U24(0x789ABC);
  w.U32(0xDEADBEEF);
  w.U64(0x0123456789ABCDEFull);
  w.CountedString("abc");
  w.CountedString16("hello");
  w.TerminatedString("zed");
  w.TerminatedString16(u"Wq");
  std::vector<uint8_t> bytes = w.Take();
  // Byte 0 holds the U8, so the U16 0x3456 starts at offset 1 as 56 34.
  EXPECT_EQ(bytes[1], 0x56);  // low byte first
  EXPECT_EQ(bytes[2], 0x34);

  ByteReader r(bytes);
  EXPECT_EQ(r.U8(), 0x12);
  EXPECT_EQ(r.U16(), 0x3456);
  EXPECT_EQ(r.U24(), 0x789ABCu);
  EXPECT_EQ(r.U32(), 0xDEADBEEFu);
  EXPECT_EQ(r.U64(), 0x0123456789ABCDEFull);
  EXPECT_EQ(r.CountedString(), "abc");
  EXPECT_EQ(r.CountedString16(), "hello");
  EXPECT_EQ(r.TerminatedString(), "zed");
  EXPECT_EQ(r.TerminatedString16(), u"Wq");
  // Being exactly at the end shows that the reads also consumed the length prefixes and the
  // terminators, no more and no less.
  EXPECT_TRUE(r.atEnd());
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(w.ok());
}

// Every field read on input cut one byte short fails, reads as zero or empty, leaves the position
// alone and keeps the reader failed for what follows.
TEST(ByteReaderTest, TruncatedInputFailsEveryFieldAndStaysFailed) {
  // One row: the bytes of a single field, and a call that reads it and tells whether the answer
  // was zero or empty.
  struct Case {
    const char* name;
    std::vector<uint8_t> whole;
    std::function<bool(ByteReader&)> readIsZero;
  };
  // Each input must be exactly one field long, since the loop expects the whole input to end at
  // the field and one byte less to break it. The counted strings show a one-byte and a two-byte
  // length, the latter low byte first.
  const Case cases[] = {
      {"u8", {0x7F}, [](ByteReader& r) { return r.U8() == 0; }},
      {"u16", {1, 2}, [](ByteReader& r) { return r.U16() == 0; }},
      {"u24", {1, 2, 3}, [](ByteReader& r) { return r.U24() == 0; }},
      {"u32", {1, 2, 3, 4}, [](ByteReader& r) { return r.U32() == 0; }},
      {"u64", {1, 2, 3, 4, 5, 6, 7, 8}, [](ByteReader& r) { return r.U64() == 0; }},
      {"bytes", {9, 9, 9}, [](ByteReader& r) { return r.Bytes(3) == nullptr; }},
      {"counted", {3, 'a', 'b', 'c'}, [](ByteReader& r) { return r.CountedString().empty(); }},
      {"counted16", {2, 0, 'a', 'b'}, [](ByteReader& r) { return r.CountedString16().empty(); }},
      {"terminated", {'a', 'b', 0}, [](ByteReader& r) { return r.TerminatedString().empty(); }},
      {"terminated16", {'a', 0, 0, 0}, [](ByteReader& r) { return r.TerminatedString16().empty(); }},
      {"sub", {1, 2, 3, 4}, [](ByteReader& r) { return r.Sub(4).failed(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ByteReader whole(c.whole);
      // The answer is dropped because a good read is not zero here; this pass only shows that the
      // row is well formed.
      c.readIsZero(whole);
      EXPECT_TRUE(whole.ok());
      EXPECT_TRUE(whole.atEnd());
    }
    std::vector<uint8_t> cut(c.whole.begin(), c.whole.end() - 1);
    ByteReader r(cut);
    EXPECT_TRUE(c.readIsZero(r));
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.position(), 0u);
    // The failure is recorded where the field began, not where the bytes ran out.
    EXPECT_EQ(r.failedAt(), 0u);
    // Sticky: what still fits reads, but the failure stays.
    if (!cut.empty()) {
      r.U8();
      EXPECT_TRUE(r.failed());
    }
  }
}

TEST(ByteReaderTest, LengthsAndOffsetsFromTheDataAreChecked) {
  // A length byte claiming more than is there, a huge skip and an offset past the end.
  const uint8_t data[] = {200, 'x', 'y'};
  // The first byte claims 200 characters while only two follow.
  ByteReader r(data, sizeof data);
  EXPECT_TRUE(r.CountedString().empty());
  EXPECT_TRUE(r.failed());

  ByteReader s(data, sizeof data);
  EXPECT_FALSE(s.Skip(SIZE_MAX));
  EXPECT_EQ(s.position(), 0u);
  EXPECT_TRUE(s.failed());

  ByteReader t(data, sizeof data);
  EXPECT_TRUE(t.Slice(1, 2).ok());
  // 2 + SIZE_MAX wraps round to 1, which would look like an offset inside the three bytes, so a
  // check on the plain sum would let it through.
  EXPECT_TRUE(t.Slice(2, SIZE_MAX).failed());
  // Offset 4 lies beyond the end at 3, so even an empty slice is refused; Seek below accepts 3
  // itself and refuses 4.
  EXPECT_TRUE(t.Slice(4, 0).failed());
  EXPECT_TRUE(t.Seek(3));
  EXPECT_FALSE(t.Seek(4));

  // Reading inside a sub-reader cannot go past its end into the rest.
  ByteReader u(data, sizeof data);
  // Sub moves u past the byte it hands out, so u goes on at 'x', and a failure in head does not
  // spread back to u.
  ByteReader head = u.Sub(1);
  EXPECT_EQ(head.U8(), 200);
  EXPECT_EQ(head.U8(), 0);
  EXPECT_TRUE(head.failed());
  EXPECT_TRUE(u.ok());
  EXPECT_EQ(u.U8(), 'x');

  // A null pointer counts as empty input whatever size is claimed.
  ByteReader empty(nullptr, 10);
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.U8(), 0);
  EXPECT_TRUE(empty.failed());
}

// Reads by offset (formats laid out by offset tables) check each field against the whole input
// and leave the position alone.
TEST(ByteReaderTest, OffsetReadsStayInsideTheInput) {
  const uint8_t data[] = {1, 2, 3, 4, 'n', 'a', 'm', 'e', 0, 9};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U32At(0), 0x04030201u);
  // Bytes 8 and 9 are 0 and 9, low byte first, hence 0x0900.
  EXPECT_EQ(r.U16At(8), 0x0900);
  EXPECT_EQ(r.U8At(9), 9);
  std::string text;
  EXPECT_TRUE(r.TextAt(4, &text));
  EXPECT_EQ(text, "name");
  EXPECT_FALSE(r.TextAt(9, &text));  // no NUL before the end
  // A missing terminator makes TextAt answer false without failing the reader, unlike the U32At
  // calls below.
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.position(), 0u);
  // Offset 7 leaves three bytes for a four-byte field, 10 is the end itself, and SIZE_MAX - 1 plus
  // 4 wraps round to 2. Each offset gets a new reader because a failure would stick.
  for (size_t offset : {size_t(7), size_t(10), SIZE_MAX - 1}) {
    ByteReader q(data, sizeof data);
    EXPECT_EQ(q.U32At(offset), 0u) << offset;
    EXPECT_TRUE(q.failed()) << offset;
  }
  // SIZE_MAX + 2 wraps to 1 and must still be refused, while no bytes at the very end are allowed.
  EXPECT_FALSE(r.HasAt(SIZE_MAX, 2));
  EXPECT_TRUE(r.HasAt(10, 0));
}

TEST(ByteWriterTest, RefusesWhatItCannotWrite) {
  ByteWriter w;
  w.U16(0);
  // The one-byte length holds at most 255. The refused string leaves nothing behind, not even its
  // length, so the size stays 2.
  EXPECT_FALSE(w.CountedString(std::string(256, 'a')));
  EXPECT_EQ(w.size(), 2u);
  EXPECT_TRUE(w.failed());

  ByteWriter p;
  p.U32(0);
  EXPECT_TRUE(p.PatchU32(0, 0x01020304));
  // Four bytes from offset 1 would need five and only four are written; a refused patch changes
  // nothing.
  EXPECT_FALSE(p.PatchU32(1, 5));
  EXPECT_FALSE(p.PatchU16(SIZE_MAX, 5));
  EXPECT_EQ(p.bytes(), (std::vector<uint8_t>{4, 3, 2, 1}));
  p.U8(1);
  // Five bytes are padded up to the next multiple of four, 8.
  p.Align(4);
  EXPECT_EQ(p.size(), 8u);

  std::vector<uint8_t> target{0xAA};
  // This writer appends to the caller's vector, keeping the 0xAA already in it, so the vector must
  // outlive the writer.
  ByteWriter into(target);
  into.U16(0xBBCC);
  EXPECT_EQ(target, (std::vector<uint8_t>{0xAA, 0xCC, 0xBB}));
}

// Sample function for the result type: an even number gives its half, an odd one an error with a
// position and code 2.
pf::Result<int> HalfOf(int n) {
  if (n % 2) return pf::MakePositionalError("A.MAK", 7, "odd number", 2);
  return n / 2;
}

// Passes on errors in both ways, by hand and with PF_TRY, and sets out only on success. 8 gives 4,
// then 2; 6 gives 3, whose halving fails in the second step.
pf::Status QuarterOf(int n, int& out) {
  auto half = HalfOf(n);
  if (!half) return std::move(half).error();
  auto quarter = HalfOf(*half);
  PF_TRY(quarter);
  out = *quarter;
  return pf::Ok();
}

TEST(ResultTest, CarriesValueOrPositionalError) {
  auto good = HalfOf(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  auto bad = HalfOf(3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "A.MAK(7): odd number");
  EXPECT_EQ(bad.error().code, 2);
  EXPECT_EQ(bad.value_or(-1), -1);

  int out = 0;
  EXPECT_TRUE(QuarterOf(8, out).ok());
  EXPECT_EQ(out, 2);
  pf::Status failed = QuarterOf(6, out);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "A.MAK(7): odd number");

  EXPECT_EQ(pf::PositionalMessage("", 3, "t"), "t");
  EXPECT_EQ(pf::PositionalMessage("F", 0, "t"), "t");
}

}  // namespace
