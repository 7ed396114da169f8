// Page pictures as PNG: printed sheets are mostly white paper, so rows are filtered against the row
// above and runs of equal bytes are coded as deflate matches (fixed Huffman codes); a blank page of
// several megapixels takes a few hundred kilobytes instead of its raw size.
#include "print_internal.h"

#include <array>
#include <cstdio>

namespace pf::print {

namespace {

// Encodes a surface as a truecolour PNG. PagePng turns the pixels into filtered rows, Deflate
// packs them into a zlib stream through Bits, and Chunk wraps each part with its length and
// checksum. Two checksums are involved: the CRC built on this table for each chunk, and an
// Adler-32 over the filtered rows at the end of the zlib stream.
std::array<uint32_t, 256> CrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

// Returns the running value; the caller makes the final inversion, as Chunk does.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  static const std::array<uint32_t, 256> table = CrcTable();
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  // Marked after the length, because a chunk's CRC covers only type and data.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// Deflate's bit stream: least significant bit first; Huffman codes go most significant bit first.
class Bits {
 public:
  explicit Bits(std::vector<uint8_t>& out) : out_(out) {}
  // value must have no bits above count. Fewer than 8 bits stay behind after each call, so these
  // short codes cannot overflow the accumulator.
  void Put(uint32_t value, int count) {
    acc_ |= static_cast<uint64_t>(value) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  void Code(uint32_t code, int count) {
    uint32_t r = 0;
    // Reverses the code for Put: 0000001 becomes 1000000.
    for (int i = 0; i < count; ++i) r |= ((code >> i) & 1) << (count - 1 - i);
    Put(r, count);
  }
  void Flush() {
    if (used_) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    used_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int used_ = 0;
};

void Literal(Bits& b, unsigned v) {
  if (v < 144) b.Code(0x30 + v, 8);
  else if (v < 256) b.Code(0x190 + (v - 144), 9);
  else if (v < 280) b.Code(v - 256, 7);
  else b.Code(0xC0 + (v - 280), 8);
}

constexpr int kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// A match of `len` (3..258) bytes at distance 1.
void RunMatch(Bits& b, int len) {
  // Searches from the top: 20 stops at base 19 (index 12), giving symbol 269 and 1 in two extra
  // bits; 258 gets its own code.
  int i = 28;
  while (kLenBase[i] > len) --i;
  Literal(b, 257 + static_cast<unsigned>(i));
  if (kLenExtra[i]) b.Put(static_cast<uint32_t>(len - kLenBase[i]), kLenExtra[i]);
  b.Code(0, 5);  // distance code 0: distance 1
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  Bits b(out);
  b.Put(1, 1);  // the last block
  b.Put(1, 2);  // fixed Huffman codes
  size_t i = 0, n = data.size();
  while (i < n) {
    Literal(b, data[i]);
    // Counts repeats after the literal just written, which the match copies. 300 equal bytes
    // become a literal, a match of 258, a literal and a match of 40.
    size_t run = 0;
    while (i + 1 + run < n && data[i + 1 + run] == data[i] && run < 258) ++run;
    if (run >= 3) {
      RunMatch(b, static_cast<int>(run));
      i += 1 + run;
    } else {
      ++i;
    }
  }
  Literal(b, 256);
  b.Flush();
  uint32_t a = 1, s2 = 0;
  for (uint8_t v : data) {
    a = (a + v) % 65521;
    s2 = (s2 + a) % 65521;
  }
  Be32(out, (s2 << 16) | a);
  return out;
}

}  // namespace

std::vector<uint8_t> PagePng(const pf::gdi::Surface& s, const std::function<bool()>& progress) {
  const int w = s.width, h = s.height;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * 3));
  // PNG filters the first row against a row of zeros.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3), above(static_cast<size_t>(w) * 3, 0);
  for (int y = 0; y < h; ++y) {
    const uint32_t* p = s.row(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>(p[x] >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(p[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(p[x]);
    }
    raw.push_back(2);  // filter "up"
    // Wraps modulo 256, as the filter demands: 10 under 12 gives 254, and an unchanged row gives
    // zeros.
    for (size_t i = 0; i < row.size(); ++i) raw.push_back(static_cast<uint8_t>(row[i] - above[i]));
    above.swap(row);
    // Asked after rows 255, 511 and so on; a page under 256 rows is never interrupted here.
    if (progress && (y % 256) == 255 && !progress()) return {};
  }
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, static_cast<uint32_t>(w));
  Be32(ihdr, static_cast<uint32_t>(h));
  // 8 bits per sample, RGB, default compression and filtering, no interlace.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", Deflate(raw));
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace pf::print
