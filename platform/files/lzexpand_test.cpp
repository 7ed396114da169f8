// LZOpenFileA, LZRead, LZCopy and LZClose on files compressed by mscompress and checked against
// msexpand, on plain files, and on damaged compressed files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/lzexpand.h"
#include "pftest.h"

namespace {

std::string Sample(size_t size, unsigned seed) {
  std::string s;
  unsigned x = seed;
  const char* words[] = {"class ", "CHelloApp", "::", "InitInstance()", "\r\n", "{", "}", "  return TRUE;", " "};
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    if ((x >> 16) % 5 == 0)
      s += char((x >> 8) & 0xFF);  // a byte of any value
    else
      s += words[(x >> 16) % 9];
  }
  s.resize(size);
  return s;
}

// Expands (or copies) `from` into `to` through the LZ functions; answers LZCopy's result.
LONG CopyThrough(const std::string& from, const std::string& to) {
  OFSTRUCT in{}, out{};
  INT src = LZOpenFileA(const_cast<char*>(from.c_str()), &in, OF_READ | OF_SHARE_DENY_WRITE);
  EXPECT_GE(src, 0) << from;
  if (src < 0) return src;
  INT dst = LZOpenFileA(const_cast<char*>(to.c_str()), &out, OF_CREATE | OF_WRITE);
  EXPECT_GE(dst, 0) << to;
  LONG n = LZCopy(src, dst);
  LZClose(src);
  LZClose(dst);
  return n;
}

std::string ReadThrough(const std::string& from, int chunk) {
  OFSTRUCT of{};
  INT h = LZOpenFileA(const_cast<char*>(from.c_str()), &of, OF_READ);
  std::string got;
  std::vector<char> buf(chunk);
  while (true) {
    INT n = LZRead(h, buf.data(), chunk);
    if (n <= 0) {
      EXPECT_EQ(n, 0);
      break;
    }
    got.append(buf.data(), n);
  }
  LZClose(h);
  return got;
}

TEST(LzExpand, CompressedFilesExpandAsMsexpandDoes) {
  if (!pftest::HaveTool("mscompress") || !pftest::HaveTool("msexpand"))
    GTEST_SKIP() << "mscompress (mscompress, msexpand) is not installed";
  pftest::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
  };
  // Files of a few bytes are left out: mscompress writes them wrong (a one-byte file comes back as a
  // zero byte from msexpand too).
  const Case cases[] = {
      {"blanks.txt", std::string(5000, ' ')},  // pairs reaching into the window's first blanks
      {"repeat.txt", "hello hello hello world\r\nline two two two\r\n"},
      {"app.cpp", Sample(3000, 7)},
      {"big.bin", Sample(200000, 11)},  // many times the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain = dir.write(c.name, c.text);
    ASSERT_TRUE(pftest::Run({"mscompress", plain}).ok());
    std::string packed = plain + "_";
    pftest::RunOptions opt;
    opt.in = packed;
    pftest::RunResult oracle = pftest::Run({"msexpand"}, opt);
    ASSERT_TRUE(oracle.ok());
    ASSERT_EQ(oracle.out, c.text);

    std::string outName = std::string(c.name) + ".out";
    EXPECT_EQ(CopyThrough(dir.win(std::string(c.name) + "_"), dir.win(outName)), LONG(c.text.size()));
    EXPECT_EQ(dir.read(outName), c.text);
    for (int chunk : {1, 7, 4096})
      EXPECT_EQ(ReadThrough(dir.win(std::string(c.name) + "_"), chunk), c.text) << chunk;
  }
}

TEST(LzExpand, PlainFilesCopyUnchanged) {
  pftest::TempDir dir;
  const std::string texts[] = {"", "SZD", "SZDD but not the signature", Sample(70000, 3)};
  int i = 0;
  for (const std::string& text : texts) {
    std::string name = "plain" + std::to_string(i++);
    dir.write(name, text);
    EXPECT_EQ(CopyThrough(dir.win(name), dir.win(name + ".out")), LONG(text.size()));
    if (pftest::HaveTool("cmp"))
      EXPECT_TRUE(pftest::Run({"cmp", dir.host(name), dir.host(name + ".out")}).ok()) << name;
    else
      EXPECT_EQ(dir.read(name + ".out"), text);
  }
}

TEST(LzExpand, DamagedFilesAndBadHandlesAreRefused) {
  pftest::TempDir dir;
  const std::string head = std::string("SZDD\x88\xF0\x27\x33", 8);
  auto header = [&](char method, uint32_t length) {
    std::string h = head + method + '\0';
    for (int i = 0; i < 4; ++i) h += char((length >> (8 * i)) & 0xFF);
    return h;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"short_header", head + "A"},
      {"unknown_method", header('B', 3) + std::string("\xFF" "abc", 4)},
      {"cut_pair", header('A', 20) + std::string("\x00\xF0", 2)},         // a pair missing its second byte
      {"too_short", header('A', 10) + std::string("\xFF" "abc", 4)},     // data end before the length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.bytes);
    OFSTRUCT of{};
    INT h = LZOpenFileA(const_cast<char*>(dir.win(c.name).c_str()), &of, OF_READ);
    ASSERT_GE(h, 0);
    char buf[64];
    EXPECT_EQ(LZRead(h, buf, sizeof buf), LZERROR_READ);
    LZClose(h);
    EXPECT_EQ(CopyThrough(dir.win(c.name), dir.win(std::string(c.name) + ".out")), LZERROR_READ);
    EXPECT_EQ(dir.read(std::string(c.name) + ".out"), "");
  }
  // The well-formed form of the same bytes expands.
  dir.write("good", header('A', 3) + std::string("\xFF" "abc", 4));
  EXPECT_EQ(ReadThrough(dir.win("good"), 16), "abc");
  // Data beyond the expanded length are not handed out; an empty file ends at its header.
  dir.write("long", header('A', 2) + std::string("\xFF" "abcdefgh", 9));
  EXPECT_EQ(ReadThrough(dir.win("long"), 16), "ab");
  dir.write("empty", header('A', 0) + std::string("\x01\x00", 2));
  EXPECT_EQ(ReadThrough(dir.win("empty"), 16), "");

  OFSTRUCT of{};
  EXPECT_LT(LZOpenFileA(const_cast<char*>(dir.win("missing").c_str()), &of, OF_READ), 0);
  char buf[4];
  EXPECT_EQ(LZRead(0x40001234, buf, 4), LZERROR_BADINHANDLE);
}

}  // namespace
