// The launcher's reader of its logo picture file (see dibfile.h).
#include "dibfile.h"

#include <cstdint>
#include <cstring>

namespace porch {

namespace {

// Reads an uncompressed Windows bitmap into an sDib that the painting calls can use directly.
// LoadDibFile collects the file's bytes, and ParseDib checks the header fields it uses against the
// size of those bytes before it copies header, palette and pixels. The little-endian field readers
// check no range themselves, so ParseDib first makes sure that the 54 bytes holding its fixed
// fields are there.
uint32_t DibU32(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t DibU16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr uint64_t kLargestPicture = 64ull << 20;

}  // namespace

bool ParseDib(const std::string& b, sDib& out) {
  if (b.size() < kFileHeaderSize + kInfoHeaderSize || b[0] != 'B' || b[1] != 'M') return false;
  uint32_t offBits = DibU32(b, 10);
  uint32_t headerSize = DibU32(b, 14);
  if (headerSize < kInfoHeaderSize || headerSize > b.size() - kFileHeaderSize) return false;
  int32_t width = static_cast<int32_t>(DibU32(b, 18));
  int32_t height = static_cast<int32_t>(DibU32(b, 22));
  uint16_t planes = DibU16(b, 26), bpp = DibU16(b, 28);
  uint32_t compression = DibU32(b, 30), clrUsed = DibU32(b, 46);
  if (planes != 1 || compression != BI_RGB) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // INT32_MIN is refused before the next line negates the height, because its negative does not
  // fit in 32 bits.
  if (width <= 0 || height == 0 || height == INT32_MIN || width > 32767) return false;
  uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  if (rows > 32767) return false;
  uint32_t colors = bpp <= 8 ? (clrUsed ? clrUsed : (1u << bpp)) : clrUsed;
  if (colors > 256 || (bpp <= 8 && colors > (1u << bpp))) return false;
  uint64_t paletteEnd = kFileHeaderSize + static_cast<uint64_t>(headerSize) + 4ull * colors;
  // Rows are padded to whole 32-bit words: 519 pixels of 8 bits are 4152 bits, which round up to
  // 130 words or 520 bytes.
  uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
  uint64_t bitsSize = stride * rows;
  if (bitsSize > kLargestPicture) return false;
  // offBits is compared with the size before the subtraction, which is unsigned and would wrap to
  // a huge number.
  if (paletteEnd > b.size() || offBits < paletteEnd || offBits > b.size() || bitsSize > b.size() - offBits) return false;
  sDib dib;
  dib.width = width;
  // The height is stored positive here, while the copied header keeps its sign, by which GDI knows
  // that the rows run top-down when it is negative.
  dib.height = static_cast<int>(rows);
  dib.bitsPerPixel = bpp;
  dib.colors = static_cast<int>(colors);
  // The header as the painting calls read it (40 bytes), then the palette.
  dib.info.assign(b.begin() + kFileHeaderSize, b.begin() + kFileHeaderSize + kInfoHeaderSize);
  // A longer header is cut to 40 bytes, so its size field must say 40 for the palette to be found
  // right after it. The colour count at offset 32 becomes the real one, as 0 in an 8-bit file
  // means 256.
  uint32_t fixedHeader = kInfoHeaderSize;
  std::memcpy(dib.info.data(), &fixedHeader, 4);
  std::memcpy(dib.info.data() + 32, &colors, 4);
  dib.info.insert(dib.info.end(), b.begin() + static_cast<std::ptrdiff_t>(kFileHeaderSize + headerSize),
                  b.begin() + static_cast<std::ptrdiff_t>(paletteEnd));
  dib.bits.assign(b.begin() + offBits, b.begin() + static_cast<std::ptrdiff_t>(offBits + bitsSize));
  out = std::move(dib);
  return true;
}

bool LoadDibFile(const char* path, sDib& out) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got) {
    bytes.append(chunk, got);
    if (bytes.size() > kLargestPicture + 4096) break;
  }
  CloseHandle(h);
  return ParseDib(bytes, out);
}

}  // namespace porch
