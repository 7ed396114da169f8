// PNG pictures of surfaces: an encoder of our own (deflate stored blocks, CRC-32, Adler-32), a
// decoder for reference pictures (stored and Huffman blocks, every row filter), and comparison.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "objects.h"

namespace pf::gdi {
namespace {

// Turns surfaces into PNG bytes and back, and checks a DC's picture against a stored one.
// EncodePng puts unfiltered RGB rows into stored deflate blocks and wraps them in checksummed
// chunks. DecodePng goes the other way: it checks chunk CRCs, joins the IDAT data, inflates it and
// undoes the row filters. WritePng and MatchesPng are built on these two and report failure by
// returning false.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  // The table is filled once, on the first call; the language makes other threads wait for a
  // static initialiser to finish.
  static bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  // Inverting on entry and on exit lets an earlier result be passed back in as crc to go on with
  // the next piece of data.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  while (n > 0) {
    size_t k = n < 5552 ? n : 5552;  // keeps the sums below 2^32 before the modulo
    n -= k;
    while (k--) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  // Empty input gives 1. The single byte 0x61 gives a = 98 and b = 98, so 0x00620062.
  return b << 16 | a;
}

void Be32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 3; i >= 0; --i) o.push_back((uint8_t)(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, (uint32_t)data.size());
  // The CRC covers the type and the data but not the length, so the start is noted only after the
  // length is written.
  size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, Crc32(&out[at], data.size() + 4));
}

uint32_t RdBe32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// ---- inflate ----
struct BitReader {
  const uint8_t* p;
  size_t n, pos = 0;
  uint32_t bits = 0;
  int count = 0;
  bool bad = false;
  // Takes bits from the low end of each byte, loading whole bytes only as needed. From 0xB5,
  // get(3) gives 5 and a following get(2) gives 2. Asking for 0 bits reads nothing and gives 0.
  int get(int k) {
    while (count < k) {
      if (pos >= n) {
        // Zero is also a valid value, so only this flag shows that the data ran out. Nothing
        // clears it again.
        bad = true;
        return 0;
      }
      bits |= (uint32_t)p[pos++] << count;
      count += 8;
    }
    int v = (int)(bits & ((1u << k) - 1));
    bits >>= k;
    count -= k;
    return v;
  }
  // Fewer than 8 bits are ever left over after get, so dropping them leaves pos at the next whole
  // byte.
  void align() {
    bits = 0;
    count = 0;
  }
};

// Canonical Huffman codes, kept without a tree: counts holds the number of codes of each length,
// and symbols lists the used symbols by length and then by value. Code lengths must be 0 to 15.
struct Huffman {
  std::vector<int> counts, symbols;
  bool build(const int* lengths, int n) {
    counts.assign(16, 0);
    symbols.assign((size_t)n, 0);
    for (int i = 0; i < n; ++i) counts[(size_t)lengths[i]]++;
    // Length 0 marks an unused symbol. Counting those would shift the offsets of all the real
    // codes.
    counts[0] = 0;
    std::vector<int> offs(16, 0);
    for (int i = 1; i < 16; ++i) offs[(size_t)i] = offs[(size_t)i - 1] + counts[(size_t)i - 1];
    for (int i = 0; i < n; ++i)
      if (lengths[i]) symbols[(size_t)offs[(size_t)lengths[i]]++] = i;
    return true;
  }
  // Reads one bit at a time, with first as the smallest code of the current length and index as
  // its place in symbols. With lengths {1, 2, 2} and bits 1, 1, the first step finds no match and
  // moves on to first = 2, index = 1. Then code = 3 gives symbols[1 + 1], which is symbol 2.
  int decode(BitReader& br) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= br.get(1);
      if (br.bad) return -1;
      int count = counts[(size_t)len];
      if (code - count < first) return symbols[(size_t)(index + (code - first))];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

bool Inflate(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  static const int lbase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int dbase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int dext[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  // The zlib header: the low four bits name deflate, and the two bytes read as one big-endian
  // number must divide by 31. The encoder's 0x7801 is 30721 = 31 * 991.
  if (n < 2 || (p[0] & 0x0f) != 8 || ((p[0] << 8) | p[1]) % 31 != 0) return false;
  BitReader br{p + 2, n - 2};
  for (;;) {
    int last = br.get(1), type = br.get(2);
    if (br.bad) return false;
    if (type == 0) {
      br.align();
      if (br.pos + 4 > br.n) return false;
      int len = br.p[br.pos] | br.p[br.pos + 1] << 8, nlen = br.p[br.pos + 2] | br.p[br.pos + 3] << 8;
      br.pos += 4;
      // The length is stored twice, the second time inverted; a mismatch means that the data is
      // damaged or out of step.
      if ((len ^ 0xffff) != nlen || br.pos + (size_t)len > br.n) return false;
      out.insert(out.end(), br.p + br.pos, br.p + br.pos + len);
      br.pos += (size_t)len;
    } else if (type == 1 || type == 2) {
      Huffman lit, dist;
      // Room for the largest dynamic header: 288 literal lengths and 32 distance lengths.
      int lengths[320];
      if (type == 1) {
        // All 288 lengths are needed to number the fixed codes correctly, though symbols 286 and
        // 287 are refused when decoded.
        for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        lit.build(lengths, 288);
        for (int i = 0; i < 30; ++i) lengths[i] = 5;
        dist.build(lengths, 30);
      } else {
        int hlit = br.get(5) + 257, hdist = br.get(5) + 1, hclen = br.get(4) + 4;
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        int cl[19] = {0};
        // Lengths that are not sent stay 0, so their symbols are unused.
        for (int i = 0; i < hclen; ++i) cl[order[i]] = br.get(3);
        Huffman clh;
        clh.build(cl, 19);
        int k = 0;
        while (k < hlit + hdist) {
          int sym = clh.decode(br);
          if (sym < 0) return false;
          if (sym < 16) {
            lengths[k++] = sym;
          } else {
            int rep, val = 0;
            if (sym == 16) {
              // Symbol 16 repeats the previous length, so it cannot come first. Symbols 17 and 18
              // write runs of zeros.
              if (k == 0) return false;
              val = lengths[k - 1];
              rep = 3 + br.get(2);
            } else if (sym == 17) {
              rep = 3 + br.get(3);
            } else {
              rep = 11 + br.get(7);
            }
            // A run may cross from the literal lengths into the distance lengths, which is why
            // both are read as one list, but it may not pass the end.
            if (k + rep > hlit + hdist) return false;
            while (rep--) lengths[k++] = val;
          }
        }
        lit.build(lengths, hlit);
        dist.build(lengths + hlit, hdist);
      }
      for (;;) {
        int sym = lit.decode(br);
        if (sym < 0) return false;
        if (sym < 256) {
          out.push_back((uint8_t)sym);
        } else if (sym == 256) {
          break;
        } else {
          sym -= 257;
          if (sym >= 29) return false;
          // The symbol gives a base length and extra bits add to it: symbol 265 becomes index 8,
          // base 11 with one extra bit, so 11 or 12.
          int len = lbase[sym] + br.get(lext[sym]);
          int ds = dist.decode(br);
          if (ds < 0 || ds >= 30) return false;
          size_t d = (size_t)(dbase[ds] + br.get(dext[ds]));
          if (br.bad || d > out.size()) return false;
          size_t from = out.size() - d;
          // Copies byte by byte because the source may overlap what is being written: distance 1
          // and length 5 repeats the last byte five times. Indexing stays valid when push_back
          // moves the storage.
          for (int i = 0; i < len; ++i) out.push_back(out[from + (size_t)i]);
        }
      }
    } else {
      return false;
    }
    if (last) return true;
  }
}

}  // namespace

std::vector<uint8_t> EncodePng(const Surface& s, const RECT* part) {
  RECT r{0, 0, s.width, s.height};
  // Cutting the part to the surface keeps the row reads below inside its pixels.
  if (part) IntersectRect(&r, &r, part);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  std::vector<uint8_t> raw;
  raw.reserve((size_t)h * (1 + 3 * (size_t)w));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    const uint32_t* row = s.row(r.top + y) + r.left;
    for (int x = 0; x < w; ++x) {
      raw.push_back((uint8_t)(row[x] >> 16));
      raw.push_back((uint8_t)(row[x] >> 8));
      raw.push_back((uint8_t)row[x]);
    }
  }
  std::vector<uint8_t> z{0x78, 0x01};
  size_t at = 0;
  // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465. The
  // test at the end makes sure that even empty data gets one final block.
  do {
    size_t k = std::min<size_t>(65535, raw.size() - at);
    bool last = at + k >= raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back((uint8_t)k);
    z.push_back((uint8_t)(k >> 8));
    z.push_back((uint8_t)~k);
    z.push_back((uint8_t)(~k >> 8));
    z.insert(z.end(), raw.begin() + (ptrdiff_t)at, raw.begin() + (ptrdiff_t)(at + k));
    at += k;
  } while (at < raw.size());
  Be32(z, Adler32(raw.data(), raw.size()));
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, (uint32_t)w);
  Be32(ihdr, (uint32_t)h);
  // 8 bits per channel, colour type 2 (RGB), deflate, the standard filters, no interlace.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

bool DecodePng(const std::vector<uint8_t>& b, int& width, int& height, std::vector<uint32_t>& bgrx) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), sig, 8) != 0) return false;
  size_t pos = 8;
  int w = 0, h = 0, type = -1;
  std::vector<uint8_t> z;
  while (pos + 12 <= b.size()) {
    uint32_t len = RdBe32(&b[pos]);
    // The loop condition guarantees 12 bytes for length, type and CRC, so this subtraction cannot
    // wrap.
    if (len > b.size() - pos - 12) return false;
    const uint8_t* t = &b[pos + 4];
    const uint8_t* d = &b[pos + 8];
    if (RdBe32(d + len) != Crc32(t, len + 4)) return false;
    if (!std::memcmp(t, "IHDR", 4)) {
      if (len < 13) return false;
      w = (int)RdBe32(d);
      h = (int)RdBe32(d + 4);
      type = d[9];
      if (d[8] != 8 || (type != 2 && type != 6) || d[12] != 0 || w <= 0 || h <= 0 || w > 1 << 15 || h > 1 << 15)
        return false;
    } else if (!std::memcmp(t, "IDAT", 4)) {
      // One deflate stream may be split over several IDAT chunks at any byte, so they are joined
      // before inflating.
      z.insert(z.end(), d, d + len);
    } else if (!std::memcmp(t, "IEND", 4)) {
      break;
    }
    pos += 12 + len;
  }
  if (type < 0) return false;
  std::vector<uint8_t> raw;
  if (!Inflate(z.data(), z.size(), raw)) return false;
  int bpp = type == 6 ? 4 : 3;
  size_t stride = (size_t)w * bpp;
  // Each row needs one filter byte and stride bytes of pixels. Checked once here, since the loops
  // below index raw without further tests.
  if (raw.size() < (stride + 1) * (size_t)h) return false;
  // The row above the first one counts as all zeros.
  std::vector<uint8_t> prev(stride, 0), cur(stride);
  bgrx.assign((size_t)w * h, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = &raw[(stride + 1) * (size_t)y];
    int f = line[0];
    for (size_t i = 0; i < stride; ++i) {
      // The neighbours are a whole pixel apart, so each byte is predicted from the same channel.
      // Left of the first pixel they count as 0.
      int a = i >= (size_t)bpp ? cur[i - (size_t)bpp] : 0, up = prev[i], c = i >= (size_t)bpp ? prev[i - (size_t)bpp] : 0;
      int x = line[1 + i], v;
      switch (f) {
        case 0: v = x; break;
        case 1: v = x + a; break;
        case 2: v = x + up; break;
        case 3: v = x + (a + up) / 2; break;
        // Picks the neighbour nearest to a + up - c, with ties going to left, then above, then
        // upper left. For a = 100, up = 120, c = 110 the estimate is 110, so c is used.
        case 4: {
          int pp = a + up - c, pa = std::abs(pp - a), pb = std::abs(pp - up), pc = std::abs(pp - c);
          v = x + ((pa <= pb && pa <= pc) ? a : (pb <= pc ? up : c));
          break;
        }
        default: return false;
      }
      // Filter sums wrap at 256: 200 + 100 is stored as 44.
      cur[i] = (uint8_t)v;
    }
    for (int xx = 0; xx < w; ++xx) {
      const uint8_t* px = &cur[(size_t)xx * bpp];
      // The alpha of an RGBA picture is dropped and the top byte stays 0, which is what MatchesPng
      // expects when it masks the surface's pixels.
      bgrx[(size_t)y * w + xx] = (uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2];
    }
    prev = cur;
  }
  width = w;
  height = h;
  return true;
}

namespace {
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closing flushes the buffered data, so its result counts too. It comes first in the expression
  // so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}
}  // namespace

bool WritePng(HDC hdc, const std::string& hostPath) {
  DcAccess dc(hdc);
  if (!dc || !dc->target()) return false;
  dc.readOnly();
  Surface* s = dc->target();
  RECT part{0, 0, s->width, s->height};
  if (!dc->memory) {
    // A window's DC shows its own part of the surface.
    RECT box = dc->visible ? dc->visible->box() : part;
    IntersectRect(&part, &part, &box);
  }
  return WriteFile(hostPath, EncodePng(*s, &part));
}

bool WritePng(HBITMAP hbm, const std::string& hostPath) {
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  if (!bm) return false;
  if (bm->shadow) bm->pullFromDib();
  return WriteFile(hostPath, EncodePng(*bm->surf));
}

bool MatchesPng(HDC hdc, const std::string& referencePath, std::string* why) {
  // Always returns false, so that a failure can be reported and returned in one statement; why may
  // be null.
  auto say = [&](const std::string& s) {
    if (why) *why = s;
    return false;
  };
  std::ifstream in(referencePath, std::ios::binary);
  if (!in) return say("no reference picture " + referencePath);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint32_t> ref;
  if (!DecodePng(bytes, w, h, ref)) return say("unreadable reference picture " + referencePath);
  DcAccess dc(hdc);
  if (!dc || !dc->target()) return say("no picture behind the DC");
  dc.readOnly();
  Surface* s = dc->target();
  if (s->width != w || s->height != h)
    return say("size " + std::to_string(s->width) + "x" + std::to_string(s->height) + ", reference " +
               std::to_string(w) + "x" + std::to_string(h));
  long differ = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((s->row(y)[x] & 0xFFFFFF) != ref[(size_t)y * w + x]) {
        if (differ++ == 0) {
          fx = x;
          fy = y;
        }
      }
  if (differ == 0) return true;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%ld pixels differ, first at (%d, %d): %06X, reference %06X", differ, fx, fy,
                (unsigned)(s->row(fy)[fx] & 0xFFFFFF), (unsigned)ref[(size_t)fy * w + fx]);
  return say(buf);
}

}  // namespace pf::gdi
