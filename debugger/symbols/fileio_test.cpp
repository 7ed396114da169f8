// The buffered file layer: typed and text reading, names, writing across a block, the page cache's
// eviction and the fatal errors.
#include "sym/fileio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbg/win32dbg.h"

namespace {

// Exercises the FileIO layer on real files in a temporary directory named after the process id.
// The fixture's fatal handler throws this exception, so a fatal error becomes something a test can
// catch. Make writes and closes a file so that its last bytes reach the disk, and OpenRead then
// opens it for reading. The read procedure, fatal handler and cache size outlive a test, so SetUp
// and TearDown set them again around each one.
struct FileFatal : std::runtime_error {
  explicit FileFatal(const char* m) : std::runtime_error(m) {}
};

class FileLayer : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    dir = std::string(tmp) + "fileio-" + std::to_string(GetCurrentProcessId()) + "\\";
    // Fails when an earlier test already made the directory; the result is ignored because the
    // directory is then there to be shared.
    CreateDirectoryA(dir.c_str(), nullptr);
    Win32Dbg::SetFatalHandler([](int, const char* m) { throw FileFatal(m); });
    FileIO::Init();
    FileIO::SetCacheSize(0);
  }
  void TearDown() override {
    // Runs even after a failed ASSERT, so a replaced read procedure cannot reach the next test.
    FileIO::SetReadProc(nullptr);
    Win32Dbg::SetFatalHandler(nullptr);
  }
  std::string Make(const std::string& name, const std::string& bytes) {
    std::string path = dir + name;
    FileIO::FileRec* f = nullptr;
    bool ok = false;
    FileIO::Open(&f, int(path.size()), path.c_str(), true, &ok);
    EXPECT_TRUE(ok);
    FileIO::WriteBytes(f, bytes.data(), uint32_t(bytes.size()));
    FileIO::Close(f, &ok);
    return path;
  }
  FileIO::FileRec* OpenRead(const std::string& path) {
    FileIO::FileRec* f = nullptr;
    bool ok = false;
    FileIO::Open(&f, int(path.size()), path.c_str(), false, &ok);
    EXPECT_TRUE(ok);
    return f;
  }
};

TEST_F(FileLayer, TypedReadersTextAndNames) {
  // Lengths are passed where the bytes hold zeros, which would otherwise end the string. "\x03"
  // and "abc" are separate literals because a, b and c are hex digits and would be taken into the
  // escape.
  std::string bytes = std::string("\x34\x12\xFE\xFF\x78\x56\x34\x12", 8) + "\x03" "abc" + "\x05" "hello" +
                      std::string("\xFF\x01", 2) + std::string("\xFF\x00\x04\x00wxyz", 8) + "\x01Q" +
                      "a\r\nb\x0c\rc\r";
  auto f = OpenRead(Make("typed.bin", bytes));
  EXPECT_EQ(FileIO::ReadWord(f), 0x1234);
  // The bytes FE FF make the word 0xFFFE, which sign extension widens to 0xFFFFFFFE.
  EXPECT_EQ(FileIO::ReadWordExt(f, true), 0xFFFFFFFEu);
  EXPECT_EQ(FileIO::ReadLong(f), 0x12345678u);
  char name[8];
  FileIO::ReadString(f, 7, name);
  EXPECT_STREQ(name, "abc");
  FileIO::ReadString(f, 2, name);  // the rest is skipped
  EXPECT_STREQ(name, "he");
  // The bytes FF 01 read as an empty string and take just those two bytes, or the next read would
  // start in the wrong place.
  FileIO::ReadString(f, 7, name);
  EXPECT_STREQ(name, "");
  // FF 00 announces a 16-bit length, here 04 00, before the four characters.
  FileIO::ReadString(f, 7, name);
  EXPECT_STREQ(name, "wxyz");
  FileIO::SkipName(f);
  std::string text;
  // ReadTextChar gives 30 for a line end and 0 at the end of the file; the form feed arrives as a
  // blank.
  for (uint8_t c; (c = FileIO::ReadTextChar(f)) != 0;) text += c == 30 ? '|' : char(c);
  // A carriage return takes the byte after it (the LF of a pair); one at the end still ends a line.
  EXPECT_EQ(text, "a|b ||");
  EXPECT_TRUE(FileIO::AtEnd(f));
  EXPECT_EQ(FileIO::ReadWord(f), 0);
  EXPECT_EQ(FileIO::ReadLong(f), 0u);
  bool ok;
  FileIO::Close(f, &ok);
  FileIO::Close(nullptr, &ok);
  EXPECT_TRUE(ok);
  // The low word comes first: 0x00020000 - 0x00000001 = 0x0001FFFF, so the low word must borrow
  // from the high one.
  uint16_t a[2] = {0x0000, 0x0002}, b[2] = {0x0001, 0x0000}, r[2];
  Util::SubLongWords(r, a, b);
  EXPECT_EQ(r[0], 0xFFFF);
  EXPECT_EQ(r[1], 0x0001);
}

TEST_F(FileLayer, WritingAndReadingAcrossBlocks) {
  std::string path = dir + "big.bin";
  FileIO::FileRec* f = nullptr;
  bool ok = false;
  FileIO::Open(&f, int(path.size()), path.c_str(), true, &ok);
  ASSERT_TRUE(ok);
  // The values wrap at 256, so the block's last two bytes, at 4094 and 4095, are 0xFE and 0xFF.
  for (int i = 0; i < 4096; ++i) FileIO::WriteChar(f, uint8_t(i));
  uint32_t len = 0;
  FileIO::Length(f, &len);
  EXPECT_EQ(len, 0u);  // the full buffer is written only when the next byte comes
  FileIO::WriteChar(f, 0xAB);
  FileIO::Length(f, &len);
  EXPECT_EQ(len, 4096u);
  FileIO::Close(f, &ok);
  f = OpenRead(path);
  FileIO::Length(f, &len);
  EXPECT_EQ(len, 4097u);
  // Two bytes remain in the first block from here; the third read has to load the second block.
  FileIO::SetPos(f, 4094);
  EXPECT_EQ(FileIO::ReadChar(f), 0xFE);
  EXPECT_EQ(FileIO::ReadChar(f), 0xFF);
  EXPECT_EQ(FileIO::ReadChar(f), 0xAB);
  uint32_t pos = 0;
  FileIO::GetPos(f, &pos);
  EXPECT_EQ(pos, 4097u);
  EXPECT_TRUE(FileIO::AtEnd(f));
  FileIO::Close(f, &ok);
  FileIO::Delete(path.c_str(), &ok);
  EXPECT_TRUE(ok);
  // A missing file is reported through ok and a null record, not as a fatal error.
  FileIO::Open(&f, int(path.size()), path.c_str(), false, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(f, nullptr);
}

TEST_F(FileLayer, ThePageCacheEvictsTheOldestPageOfTheFullestFile) {
  std::string bytes(3 * 4096, 'x');
  for (int b = 0; b < 3; ++b) bytes[size_t(b) * 4096] = char('0' + b);
  std::string path = Make("cache.bin", bytes);
  // Leaves room for two 4096-byte pages, so reading the third block pushes out block 0, the
  // oldest.
  FileIO::SetCacheSize(8);
  auto f = OpenRead(path);
  FileIO::EnableCache(f);
  for (uint32_t b : {0u, 1u, 2u}) {
    FileIO::SetPos(f, b * 4096);
    EXPECT_EQ(FileIO::ReadChar(f), '0' + b);
  }
  uint16_t blocks[4];
  ASSERT_EQ(FileIO::CachedBlocks(f, blocks, 4), 2);
  EXPECT_EQ(blocks[0], 1);
  EXPECT_EQ(blocks[1], 2);
  uint32_t before = FileIO::DiskReads();
  // The last read left block 2 current, so this one has to change blocks.
  FileIO::SetPos(f, 4096 + 5);
  EXPECT_EQ(FileIO::ReadChar(f), 'x');
  EXPECT_EQ(FileIO::DiskReads(), before);  // block 1 came from the cache
  FileIO::SetPos(f, 0);
  EXPECT_EQ(FileIO::ReadChar(f), '0');
  EXPECT_EQ(FileIO::DiskReads(), before + 1);  // block 0 came from disk
  bool ok;
  FileIO::Close(f, &ok);
}

TEST_F(FileLayer, ReadErrorsAreFatalWithTheirNumber) {
  std::string path = Make("err.bin", "abc");
  auto f = OpenRead(path);
  // Installed after the open, so that only the read below meets the failure.
  FileIO::SetReadProc([](int, void*, unsigned, int* error) {
    *error = 13;
    return -1;
  });
  try {
    FileIO::ReadChar(f);
    FAIL() << "no fatal error";
  } catch (const FileFatal& e) {
    EXPECT_STREQ(e.what(), " ===> Read in file : DOS error code 13");
  }
  FileIO::SetReadProc(nullptr);
  bool ok;
  FileIO::Close(f, &ok);
  // 12 is the index of the text's last character. A nonzero error number is fatal, while 0 simply
  // returns.
  EXPECT_THROW(FileIO::ReportError(12, "Write in file", 120), FileFatal);
  FileIO::ReportError(12, "Write in file", 0);
}

}  // namespace
