// The private clipboard blocks: the editor's bytes, its CLSID text, the picture, and who may paste.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pftest.h"
#include "sundries/clipboard.h"

namespace {

// The two ids differ in their last byte alone, so a comparison that stops early would take one
// editor for the other.
const CLSID kDialogEditor = {0x1b2c3d4e, 0x5f60, 0x4172, {0x83, 0x94, 0xa5, 0xb6, 0xc7, 0xd8, 0xe9, 0xfa}};
const CLSID kMenuEditor = {0x1b2c3d4e, 0x5f60, 0x4172, {0x83, 0x94, 0xa5, 0xb6, 0xc7, 0xd8, 0xe9, 0xfb}};

// Returns the whole memory block of a format, or an empty string if the format is absent.
// GlobalSize may report more than was asked for, so callers compare a prefix. The handle belongs
// to the clipboard and is not freed here.
std::string Block(UINT format) {
  EXPECT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(format);
  std::string out;
  if (h != nullptr) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    out.assign(p, GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Low byte first: 13 gives 0D 00 00 00, the length that precedes the data in both private blocks.
std::string U32(ULONG n) { return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

TEST(PrivateClipboard, CopyHasDataAndPaste) {
  COleStreamFile file;
  ASSERT_TRUE(file.CreateMemoryStream());
  // The length is given because the data holds a zero byte: 4 raw bytes and 9 letters make 13.
  const std::string data("\x01\x02\x00\xFFselection", 13);
  file.Write(data.data(), static_cast<UINT>(data.size()));  // left at its end: the whole is copied
  ASSERT_TRUE(RU_CopyToClipboard(nullptr, file, kDialogEditor));

  EXPECT_EQ(Block(RU_StreamClipFormat()).substr(0, 4 + data.size()), U32(13) + data);
  const std::string text = "{1B2C3D4E-5F60-4172-8394-A5B6C7D8E9FA}";
  // This count includes the terminator: 38 characters and a null give 39.
  EXPECT_EQ(Block(RU_ClsidClipFormat()).substr(0, 4 + text.size() + 1), U32(text.size() + 1) + text + '\0');
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  BITMAP bm{};
  GetObjectA(GetClipboardData(CF_BITMAP), sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 160);
  EXPECT_EQ(bm.bmHeight, 100);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetClipboardData(CF_BITMAP));
  // Samples a raised picture: the left and top edges are white, the right and bottom edges (column
  // 159, row 99) grey, and the inside light grey.
  struct Pixel {
    int x, y;
    COLORREF colour;
  } pixels[] = {{0, 50, RGB(255, 255, 255)}, {80, 0, RGB(255, 255, 255)}, {159, 50, RGB(128, 128, 128)},
                {80, 99, RGB(128, 128, 128)}, {5, 5, RGB(192, 192, 192)}};
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;
  // The bitmap is the clipboard's, so it is deselected before the DC goes and is not deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  CloseClipboard();

  EXPECT_TRUE(RU_ClipboardHasData(nullptr, kDialogEditor));
  EXPECT_FALSE(RU_ClipboardHasData(nullptr, kMenuEditor)) << "another editor's data is not ours";

  // No memory stream is made here. The paste must supply one and leave it at position 0, so that
  // the read below needs no seek.
  COleStreamFile pasted;
  ASSERT_TRUE(RU_PasteFromClipboard(nullptr, pasted));
  EXPECT_EQ(pasted.GetPosition(), 0u);
  std::string back(pasted.GetLength(), '\0');
  pasted.Read(back.data(), static_cast<UINT>(back.size()));
  EXPECT_EQ(back, data);
}

// The third case separates the two checks: its stream block is whole, so pasting works, while its
// unreadable id makes RU_ClipboardHasData say no.
TEST(PrivateClipboard, ForeignOrDamagedBlocksAreRefused) {
  struct Case {
    const char* what;
    std::string stream, clsid;
    BOOL has, pastes;
  } cases[] = {
      {"nothing of ours", "", "", FALSE, FALSE},
      {"a length past the block", U32(1000) + "ab", "", FALSE, FALSE},
      {"a text that is no CLSID", U32(2) + "ab", U32(4) + "{12" + '\0', FALSE, TRUE},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (auto [format, bytes] : {std::pair{RU_StreamClipFormat(), c.stream}, std::pair{RU_ClsidClipFormat(), c.clsid}}) {
      // An empty entry means the format is not put on the clipboard at all.
      if (bytes.empty()) continue;
      // SetClipboardData needs movable memory and takes ownership of it, so the test does not free
      // the handle.
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
      GlobalUnlock(h);
      SetClipboardData(format, h);
    }
    CloseClipboard();
    EXPECT_EQ(RU_ClipboardHasData(nullptr, kDialogEditor), c.has) << c.what;
    COleStreamFile file;
    EXPECT_EQ(RU_PasteFromClipboard(nullptr, file), c.pastes) << c.what;
  }
}

TEST(PrivateClipboard, ClsidTextMatchesPythonUuid) {
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 not installed";
  COleStreamFile file;
  ASSERT_TRUE(file.CreateMemoryStream());
  // The third id is nearly all zeros and would show a field printed without its leading zeros.
  for (const CLSID& id : {kDialogEditor, kMenuEditor, CLSID{0x00000001, 0x0002, 0x0003, {0, 0, 0, 0, 0, 0, 0, 4}}}) {
    ASSERT_TRUE(RU_CopyToClipboard(nullptr, file, id));
    std::string block = Block(RU_ClsidClipFormat());
    // Skips the four count bytes; the terminator in the block ends the string.
    std::string text(block.c_str() + 4);
    std::string bytes;
    for (size_t i = 0; i < sizeof id; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", reinterpret_cast<const unsigned char*>(&id)[i]);
      bytes += hex;
    }
    // bytes_le reads the first three fields as little-endian, which is how a CLSID lies in memory
    // here.
    auto run = pftest::Run({"python3", "-c",
                            "import sys, uuid\n"
                            "print('{' + str(uuid.UUID(bytes_le=bytes.fromhex(sys.argv[1]))).upper() + '}', end='')\n",
                            bytes});
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(text, run.out);
  }
}

}  // namespace
