// Bitmaps and device-independent bitmaps: creation, bits in and out at every depth, DIB
// sections, drawing DIBs on devices, and BMP files read and written byte for byte.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "objects.h"
#include "pf/bytes.h"

namespace pf::gdi {
namespace {

// Bitmaps larger than this (a quarter of a gigabyte of pixels) are refused rather than tried.
constexpr long long kMaxPixels = 64LL << 20;

void Wr16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back((uint8_t)v);
  o.push_back((uint8_t)(v >> 8));
}
void Wr32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back((uint8_t)(v >> (8 * i)));
}

// A pixel format of DIB rows: depth, masks for 16 and 32 bits, and a colour table.
struct Format {
  int width = 0, height = 0;  // height > 0: bottom-up
  int bpp = 0;
  DWORD compression = BI_RGB;
  DWORD sizeImage = 0;  // the header's size of the bits (what compressed bits are read up to)
  DWORD masks[3] = {0, 0, 0};
  std::vector<uint32_t> table;  // BGRX
  int stride() const { return ((width * bpp + 31) / 32) * 4; }
  int rows() const { return height < 0 ? -height : height; }
  bool topDown() const { return height < 0; }
};

// How many bytes of bits a caller's DIB holds when the call passes no size: the whole picture, or
// for compressed bits the header's size of the image. Compressed bits without that size are read
// up to their end-of-bitmap code, within twice the plain picture.
size_t PassedBitsSize(const Format& f) {
  const size_t plain = (size_t)f.stride() * f.rows();
  if (f.compression != BI_RLE8 && f.compression != BI_RLE4) return plain;
  return f.sizeImage ? f.sizeImage : plain * 2 + 1024;
}

std::vector<uint32_t> DefaultTable(int bpp) {
  std::vector<uint32_t> t;
  if (bpp == 1) return {0x000000, 0xFFFFFF};
  if (bpp == 4) {
    // Silver before grey: the first eight are the dark colours and silver, the last eight grey
    // and the bright ones.
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The table above is written as RGB; pixels are BGRX.
    for (uint32_t c : vga) t.push_back(ToPixel(((c >> 16) & 0xff) | (c & 0xff00) | ((c & 0xff) << 16)));
    return t;
  }
  if (bpp == 8) {
    auto pal = DefaultPalette()->entries;
    for (int i = 0; i < 10; ++i) t.push_back(ToPixel(RGB(pal[i].peRed, pal[i].peGreen, pal[i].peBlue)));
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t.push_back(ToPixel(RGB(r * 51, g * 51, b * 51)));
    for (int i = 1; i <= 20; ++i) t.push_back(ToPixel(RGB(i * 12, i * 12, i * 12)));
    for (int i = 10; i < 20; ++i) t.push_back(ToPixel(RGB(pal[i].peRed, pal[i].peGreen, pal[i].peBlue)));
    return t;
  }
  return t;
}

void StandardMasks(Format& f) {
  if (f.compression == BI_BITFIELDS && (f.masks[0] | f.masks[1] | f.masks[2])) return;
  if (f.bpp == 16) {
    f.masks[0] = 0x7C00;
    f.masks[1] = 0x03E0;
    f.masks[2] = 0x001F;
  } else if (f.bpp == 32) {
    f.masks[0] = 0xFF0000;
    f.masks[1] = 0x00FF00;
    f.masks[2] = 0x0000FF;
  }
}

// Reads a BITMAPINFO (or BITMAPCOREINFO) of `size` bytes at most; the colour table may be
// palette indices (DIB_PAL_COLORS) resolved through `pal`.
bool ParseInfo(const void* info, size_t size, UINT usage, const PaletteObj* pal, Format& f, size_t* headerBytes) {
  if (!info || size < 12) return false;
  // Every field is read within `size` bytes; a header or colour table that does not fit fails.
  pf::ByteReader r(info, size);
  uint32_t hs = r.U32At(0);
  size_t colorsAt;
  int entry;
  DWORD used = 0;
  if (hs == 12) {
    f.width = r.U16At(4);
    f.height = (int16_t)r.U16At(6);
    f.bpp = r.U16At(10);
    colorsAt = 12;
    entry = 3;
  } else if (hs >= 40 && r.HasAt(0, hs)) {
    f.width = (int32_t)r.U32At(4);
    f.height = (int32_t)r.U32At(8);
    f.bpp = r.U16At(14);
    f.compression = r.U32At(16);
    f.sizeImage = r.U32At(20);
    used = r.U32At(32);
    colorsAt = hs;
    entry = 4;
    if (f.compression == BI_BITFIELDS) {
      // The three masks follow a 40-byte header, or are part of a longer one.
      for (int i = 0; i < 3; ++i) f.masks[i] = r.U32At(40 + 4 * (size_t)i);
      if (hs == 40) colorsAt = 52;
      else if (hs < 52) return false;
    }
  } else {
    return false;
  }
  if (r.failed()) return false;
  if (f.width <= 0 || f.height == 0 || f.width > 65536 || f.height > 65536 || f.height < -65536) return false;
  if ((long long)f.width * f.rows() > kMaxPixels) return false;
  switch (f.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (f.compression == BI_RLE8 && f.bpp != 8) return false;
  if (f.compression == BI_RLE4 && f.bpp != 4) return false;
  if (f.compression == BI_BITFIELDS && f.bpp != 16 && f.bpp != 32) return false;
  if (f.compression > BI_BITFIELDS) return false;
  StandardMasks(f);
  size_t n = 0;
  if (f.bpp <= 8) n = used ? std::min<size_t>(used, (size_t)1 << f.bpp) : (size_t)1 << f.bpp;
  size_t width = usage == DIB_PAL_COLORS ? 2 : (size_t)entry;
  if (!r.HasAt(colorsAt, n * width)) return false;
  for (size_t i = 0; i < n; ++i) {
    size_t at = colorsAt + width * i;
    if (usage == DIB_PAL_COLORS) {
      UINT k = r.U16At(at);
      const auto& e = pal ? pal->entries : DefaultPalette()->entries;
      PALETTEENTRY pe = k < e.size() ? e[k] : PALETTEENTRY{0, 0, 0, 0};
      f.table.push_back(ToPixel(RGB(pe.peRed, pe.peGreen, pe.peBlue)));
    } else {
      f.table.push_back((uint32_t)r.U8At(at) | (uint32_t)r.U8At(at + 1) << 8 | (uint32_t)r.U8At(at + 2) << 16);
    }
  }
  if (headerBytes) *headerBytes = colorsAt + n * width;
  if (f.bpp <= 8) f.table.resize((size_t)1 << f.bpp, 0);
  return true;
}

int Shift(DWORD m) {
  int s = 0;
  if (!m) return 0;
  while (!(m & 1)) { m >>= 1; ++s; }
  return s;
}
int Bits(DWORD m) {
  int n = 0;
  m >>= Shift(m);
  while (m & 1) { m >>= 1; ++n; }
  return n;
}
uint32_t Expand(uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t r = v << (8 - bits);
  for (int have = bits; have < 8; have += bits) r |= r >> bits;
  return r & 0xff;
}

void DecodeRow(const Format& f, const uint8_t* src, uint32_t* out) {
  int w = f.width;
  switch (f.bpp) {
    case 1: for (int x = 0; x < w; ++x) out[x] = f.table[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
    case 4: for (int x = 0; x < w; ++x) out[x] = f.table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
    case 8: for (int x = 0; x < w; ++x) out[x] = f.table[src[x]]; break;
    case 24: for (int x = 0; x < w; ++x) out[x] = src[3 * x] | src[3 * x + 1] << 8 | (uint32_t)src[3 * x + 2] << 16; break;
    case 16:
    case 32: {
      int sh[3], bt[3];
      for (int i = 0; i < 3; ++i) { sh[i] = Shift(f.masks[i]); bt[i] = Bits(f.masks[i]); }
      bool native = f.bpp == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF;
      for (int x = 0; x < w; ++x) {
        uint32_t v = f.bpp == 16 ? Rd16(src + 2 * x) : Rd32(src + 4 * x);
        if (native) { out[x] = v & 0xFFFFFF; continue; }
        uint32_t r = Expand((v & f.masks[0]) >> sh[0], bt[0]), g = Expand((v & f.masks[1]) >> sh[1], bt[1]),
                 b = Expand((v & f.masks[2]) >> sh[2], bt[2]);
        out[x] = r << 16 | g << 8 | b;
      }
      break;
    }
  }
}

struct Nearest {
  const std::vector<uint32_t>& table;
  std::unordered_map<uint32_t, uint8_t> cache;
  explicit Nearest(const std::vector<uint32_t>& t) : table(t) {}
  uint8_t operator()(uint32_t p) {
    p &= 0xFFFFFF;
    auto it = cache.find(p);
    if (it != cache.end()) return it->second;
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < table.size(); ++i) {
      uint32_t q = table[i];
      long dr = (long)((p >> 16) & 0xff) - (long)((q >> 16) & 0xff), dg = (long)((p >> 8) & 0xff) - (long)((q >> 8) & 0xff),
           db = (long)(p & 0xff) - (long)(q & 0xff);
      long d = dr * dr + dg * dg + db * db;
      if (bestD < 0 || d < bestD) { bestD = d; best = (int)i; }
      if (d == 0) break;
    }
    cache[p] = (uint8_t)best;
    return (uint8_t)best;
  }
};

void EncodeRow(const Format& f, const uint32_t* in, uint8_t* dst, Nearest* pick) {
  int w = f.width;
  std::memset(dst, 0, (size_t)f.stride());
  switch (f.bpp) {
    case 1: for (int x = 0; x < w; ++x) if ((*pick)(in[x])) dst[x >> 3] |= (uint8_t)(0x80 >> (x & 7)); break;
    case 4: for (int x = 0; x < w; ++x) dst[x >> 1] |= (uint8_t)((*pick)(in[x]) << ((x & 1) ? 0 : 4)); break;
    case 8: for (int x = 0; x < w; ++x) dst[x] = (*pick)(in[x]); break;
    case 24:
      for (int x = 0; x < w; ++x) {
        dst[3 * x] = (uint8_t)in[x];
        dst[3 * x + 1] = (uint8_t)(in[x] >> 8);
        dst[3 * x + 2] = (uint8_t)(in[x] >> 16);
      }
      break;
    case 16:
    case 32: {
      int sh[3], bt[3];
      for (int i = 0; i < 3; ++i) { sh[i] = Shift(f.masks[i]); bt[i] = Bits(f.masks[i]); }
      for (int x = 0; x < w; ++x) {
        uint32_t c[3] = {(in[x] >> 16) & 0xff, (in[x] >> 8) & 0xff, in[x] & 0xff};
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
          uint32_t comp = bt[i] >= 8 ? c[i] << (bt[i] - 8) : c[i] >> (8 - bt[i]);
          v |= (comp << sh[i]) & f.masks[i];
        }
        if (f.bpp == 16) { dst[2 * x] = (uint8_t)v; dst[2 * x + 1] = (uint8_t)(v >> 8); }
        else for (int i = 0; i < 4; ++i) dst[4 * x + i] = (uint8_t)(v >> (8 * i));
      }
      break;
    }
  }
}

// Expands RLE8/RLE4 data into plain rows (bottom-up like the DIB). Bad data stops the decoding:
// what was decoded so far stays, the rest is index 0.
std::vector<uint8_t> DecodeRle(const Format& f, const uint8_t* p, size_t n) {
  int stride = f.stride(), rows = f.rows();
  std::vector<uint8_t> out((size_t)stride * rows, 0);
  int x = 0, y = 0;
  bool four = f.bpp == 4;
  auto put = [&](int idx) {
    if (x < 0 || x >= f.width || y < 0 || y >= rows) return;
    uint8_t* row = &out[(size_t)y * stride];
    if (four) row[x >> 1] |= (uint8_t)((idx & 15) << ((x & 1) ? 0 : 4));
    else row[x] = (uint8_t)idx;
  };
  size_t i = 0;
  while (i + 1 < n) {
    uint8_t a = p[i], b = p[i + 1];
    i += 2;
    if (a > 0) {
      for (int k = 0; k < a; ++k) {
        put(four ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
        ++x;
      }
    } else if (b == 0) {
      x = 0;
      ++y;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (i + 1 >= n) break;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      size_t bytes = four ? (b + 1) / 2 : b;
      if (i + bytes > n) break;
      for (int k = 0; k < b; ++k) {
        uint8_t v = four ? ((k & 1) ? (p[i + k / 2] & 15) : (p[i + k / 2] >> 4)) : p[i + k];
        put(v);
        ++x;
      }
      i += (bytes + 1) & ~(size_t)1;
    }
  }
  return out;
}

std::atomic<int> g_rleOffered{-1};  // -1: not decided yet (PF_GDI_NO_RLE)

bool RleEncodingOffered() {
  int v = g_rleOffered.load();
  if (v < 0) {
    const char* e = std::getenv("PF_GDI_NO_RLE");
    v = e && *e && std::strcmp(e, "0") != 0 ? 0 : 1;
    g_rleOffered.store(v);
  }
  return v == 1;
}

// Run-length encoding of plain bottom-up rows of indices (8 or 4 bits): runs of one value as
// (count, value), three or more differing pixels as an absolute run (0, count, pixels, padded to
// a 16-bit boundary; of 4-bit pixels an even count), (0, 0) after every row and (0, 1) after the last.
std::vector<uint8_t> EncodeRle(const Format& f, const uint8_t* rows) {
  const bool four = f.bpp == 4;
  const int w = f.width, stride = f.stride();
  std::vector<uint8_t> out;
  std::vector<uint8_t> px((size_t)w);
  for (int r = 0; r < f.rows(); ++r) {
    const uint8_t* row = rows + (size_t)r * stride;
    for (int x = 0; x < w; ++x) px[x] = four ? (uint8_t)((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15) : row[x];
    auto runAt = [&](int x) {
      int n = 1;
      while (x + n < w && n < 255 && px[x + n] == px[x]) ++n;
      return n;
    };
    int x = 0;
    while (x < w) {
      int run = runAt(x);
      if (run >= 2) {
        out.push_back((uint8_t)run);
        out.push_back(four ? (uint8_t)(px[x] << 4 | px[x]) : px[x]);
        x += run;
        continue;
      }
      // Gather single pixels up to the next run of two.
      int end = x + 1;
      while (end < w && end - x < 255 && runAt(end) < 2) ++end;
      int n = end - x;
      // An absolute run of 4-bit pixels is kept even: readers differ on the half byte of an odd one.
      if (four && n % 2 == 1 && n > 3) end = x + --n;
      if (n < 3 || (four && n % 2 == 1)) {
        for (int k = 0; k < n; ++k) {
          out.push_back(1);
          out.push_back(four ? (uint8_t)(px[x + k] << 4) : px[x + k]);
        }
      } else {
        out.push_back(0);
        out.push_back((uint8_t)n);
        size_t bytes = four ? (size_t)(n + 1) / 2 : (size_t)n;
        for (size_t b = 0; b < bytes; ++b) {
          if (four) {
            uint8_t hi = px[x + 2 * b], lo = (int)(2 * b + 1) < n ? px[x + 2 * b + 1] : 0;
            out.push_back((uint8_t)(hi << 4 | lo));
          } else {
            out.push_back(px[x + b]);
          }
        }
        if (bytes & 1) out.push_back(0);
      }
      x = end;
    }
    out.push_back(0);
    out.push_back(r + 1 == f.rows() ? 1 : 0);
  }
  return out;
}

// The rows of a DIB as BGRX, top row first. `bits` holds `scans` scan lines starting at scan
// line `start` (scan 0 is the bottom row of a bottom-up DIB).
void DibToPixels(const Format& f, const void* bits, size_t bitsSize, std::vector<uint32_t>& px) {
  int rows = f.rows();
  px.assign((size_t)f.width * rows, 0);
  std::vector<uint8_t> rle;
  const uint8_t* b = (const uint8_t*)bits;
  if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
    rle = DecodeRle(f, b, bitsSize);
    b = rle.data();
    Format plain = f;
    plain.compression = BI_RGB;
    for (int r = 0; r < rows; ++r) DecodeRow(plain, b + (size_t)r * f.stride(), &px[(size_t)(rows - 1 - r) * f.width]);
    return;
  }
  for (int r = 0; r < rows; ++r) {
    int y = f.topDown() ? r : rows - 1 - r;
    DecodeRow(f, b + (size_t)r * f.stride(), &px[(size_t)y * f.width]);
  }
}

Format FormatOf(const BitmapObj& bm) {
  Format f;
  f.width = bm.surf->width;
  f.height = bm.bih.biHeight;
  f.bpp = bm.bitsPixel;
  f.compression = bm.bih.biCompression;
  for (int i = 0; i < 3; ++i) f.masks[i] = bm.masks[i];
  for (const RGBQUAD& q : bm.colors) f.table.push_back((uint32_t)q.rgbBlue | q.rgbGreen << 8 | (uint32_t)q.rgbRed << 16);
  if (f.bpp <= 8) f.table.resize((size_t)1 << f.bpp, 0);
  StandardMasks(f);
  return f;
}

bool IsBlackWhite(const std::vector<uint32_t>& t) { return t.size() == 2 && t[0] == 0 && t[1] == 0xFFFFFF; }

std::shared_ptr<PaletteObj> PaletteOf(HDC hdc) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  return dc ? dc->s.palette : nullptr;
}

HBITMAP MakeDibSection(const Format& f, const BITMAPINFOHEADER* bihIn, void** ppvBits) {
  auto bm = std::make_shared<BitmapObj>();
  bm->dib = true;
  bm->bitsPixel = f.bpp;
  bm->bih = bihIn ? *bihIn : BITMAPINFOHEADER{};
  bm->bih.biSize = sizeof(BITMAPINFOHEADER);
  bm->bih.biWidth = f.width;
  bm->bih.biHeight = f.height;
  bm->bih.biPlanes = 1;
  bm->bih.biBitCount = (WORD)f.bpp;
  bm->bih.biCompression = f.compression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
  for (int i = 0; i < 3; ++i) bm->masks[i] = f.masks[i];
  for (uint32_t c : f.table) bm->colors.push_back(RGBQUAD{(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0});
  size_t bytes = (size_t)f.stride() * f.rows();
  bm->dibStore.assign(bytes, 0);
  bm->dibBits = bm->dibStore.data();
  bool native = f.bpp == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF;
  bm->surf = std::make_shared<Surface>();
  bm->surf->width = f.width;
  bm->surf->height = f.rows();
  if (native) {
    auto* base = (uint32_t*)bm->dibBits;
    if (f.topDown()) {
      bm->surf->bits = base;
      bm->surf->stride = f.width;
    } else {
      bm->surf->bits = base + (size_t)(f.rows() - 1) * f.width;
      bm->surf->stride = -(ptrdiff_t)f.width;
    }
  } else {
    bm->shadow = true;
    bm->surf->store.assign((size_t)f.width * f.rows(), 0);
    bm->surf->bits = bm->surf->store.data();
    bm->surf->stride = f.width;
    bm->surf->mono = f.bpp == 1 && IsBlackWhite(f.table);
    bm->pullFromDib();
  }
  if (ppvBits) *ppvBits = bm->dibBits;
  return (HBITMAP)AddObject(bm);
}

// Bits of a device bitmap as GetBitmapBits gives them: rows top to bottom padded to 16 bits.
Format DeviceFormat(const BitmapObj& bm) {
  Format f;
  f.width = bm.surf->width;
  f.height = -bm.surf->height;
  f.bpp = bm.bitsPixel;
  f.table = DefaultTable(f.bpp);
  StandardMasks(f);
  return f;
}
int DeviceStride(const BitmapObj& bm) { return ((bm.surf->width * bm.bitsPixel + 15) / 16) * 2; }

}  // namespace

void SetRleEncodingOffered(bool offered) { g_rleOffered.store(offered ? 1 : 0); }

int BitmapObj::dibStride() const { return ((surf->width * bitsPixel + 31) / 32) * 4; }

void BitmapObj::pullFromDib() {
  if (!dib || !shadow) return;
  Format f = FormatOf(*this);
  int rows = f.rows();
  for (int r = 0; r < rows; ++r) {
    int y = f.topDown() ? r : rows - 1 - r;
    DecodeRow(f, dibBits + (size_t)r * f.stride(), surf->row(y));
  }
}

void BitmapObj::pushToDib() {
  if (!dib || !shadow) return;
  Format f = FormatOf(*this);
  Nearest pick(f.table);
  int rows = f.rows();
  for (int r = 0; r < rows; ++r) {
    int y = f.topDown() ? r : rows - 1 - r;
    EncodeRow(f, surf->row(y), dibBits + (size_t)r * f.stride(), &pick);
  }
}

HBITMAP ReadBmp(const std::vector<uint8_t>& bytes) {
  pf::ByteReader file(bytes);
  if (bytes.size() < 14 + 12 || file.U16At(0) != 0x4D42) return nullptr;
  uint32_t off = file.U32At(10);
  Format f;
  size_t hdr = 0;
  if (!ParseInfo(&bytes[14], bytes.size() - 14, DIB_RGB_COLORS, nullptr, f, &hdr)) return nullptr;
  if (off < 14 + hdr || off > bytes.size()) return nullptr;
  size_t avail = bytes.size() - off;
  bool rle = f.compression == BI_RLE8 || f.compression == BI_RLE4;
  if (!rle && avail < (size_t)f.stride() * f.rows()) return nullptr;
  BITMAPINFOHEADER bih{};
  pf::ByteReader info = file.Slice(14, hdr);
  if (info.U32At(0) >= 40) {
    bih.biSizeImage = info.U32At(20);
    bih.biXPelsPerMeter = (LONG)info.U32At(24);
    bih.biYPelsPerMeter = (LONG)info.U32At(28);
    bih.biClrUsed = info.U32At(32);
    bih.biClrImportant = info.U32At(36);
  }
  Format target = f;
  if (rle) {
    target.compression = BI_RGB;
    bih.biSizeImage = 0;
  }
  void* bits = nullptr;
  HBITMAP h = MakeDibSection(target, &bih, &bits);
  auto bm = Lookup<BitmapObj>(h, GType::Bitmap);
  if (!bm) return nullptr;
  if (rle) {
    std::vector<uint8_t> plain = DecodeRle(f, &bytes[off], avail);
    std::memcpy(bits, plain.data(), std::min(plain.size(), bm->dibStore.size()));
  } else {
    std::memcpy(bits, &bytes[off], bm->dibStore.size());
  }
  bm->pullFromDib();
  return h;
}

std::vector<uint8_t> WriteBmp(HBITMAP hbm, int bitCount) {
  std::vector<uint8_t> out;
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  if (!bm) return out;
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return out;
  }
  Format f;
  BITMAPINFOHEADER bih{};
  bool same = bm->dib && bm->bitsPixel == bitCount;
  if (same) {
    if (bm->shadow) bm->pushToDib();
    f = FormatOf(*bm);
    bih = bm->bih;
    // The table as many entries as the header says, the whole table when it says 0.
    if (bih.biClrUsed && bih.biClrUsed < f.table.size()) f.table.resize(bih.biClrUsed);
  } else {
    f.width = bm->surf->width;
    f.height = bm->surf->height;
    f.bpp = bitCount;
    f.table = bm->dib && bm->bitsPixel == bitCount ? FormatOf(*bm).table : DefaultTable(bitCount);
    if (bitCount == 1 && bm->dib && bm->bitsPixel == 1) f.table = FormatOf(*bm).table;
    StandardMasks(f);
    bih.biSize = 40;
    bih.biWidth = f.width;
    bih.biHeight = f.height;
    bih.biPlanes = 1;
    bih.biBitCount = (WORD)bitCount;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = (DWORD)(f.stride() * f.rows());
  }
  bool fields = bih.biCompression == BI_BITFIELDS;
  size_t tableBytes = f.table.size() * 4 + (fields ? 12 : 0);
  size_t image = (size_t)f.stride() * f.rows();
  uint32_t offBits = (uint32_t)(14 + 40 + tableBytes);
  out.reserve(offBits + image);
  out.push_back('B');
  out.push_back('M');
  Wr32(out, (uint32_t)(offBits + image));
  Wr16(out, 0);
  Wr16(out, 0);
  Wr32(out, offBits);
  Wr32(out, 40);
  Wr32(out, (uint32_t)bih.biWidth);
  Wr32(out, (uint32_t)bih.biHeight);
  Wr16(out, 1);
  Wr16(out, (uint32_t)bitCount);
  Wr32(out, bih.biCompression);
  Wr32(out, bih.biSizeImage);
  Wr32(out, (uint32_t)bih.biXPelsPerMeter);
  Wr32(out, (uint32_t)bih.biYPelsPerMeter);
  Wr32(out, bih.biClrUsed);
  Wr32(out, bih.biClrImportant);
  if (fields)
    for (int i = 0; i < 3; ++i) Wr32(out, f.masks[i]);
  for (uint32_t c : f.table) Wr32(out, c & 0xFFFFFF);
  size_t at = out.size();
  out.resize(at + image);
  if (same) {
    std::memcpy(&out[at], bm->dibBits, image);
  } else {
    if (bm->shadow) bm->pullFromDib();
    Format full = f;
    full.table.resize(f.bpp <= 8 ? (size_t)1 << f.bpp : 0, 0);
    Nearest pick(full.table);
    int rows = f.rows();
    for (int r = 0; r < rows; ++r) {
      int y = f.topDown() ? r : rows - 1 - r;
      EncodeRow(full, bm->surf->row(y), &out[at + (size_t)r * f.stride()], &pick);
    }
  }
  return out;
}

}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nWidth < 0 || nHeight < 0 || nWidth > 65536 || nHeight > 65536 || nPlanes > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((long long)nWidth * nHeight > kMaxPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  int bpp = (int)(nPlanes * nBitCount);
  if (nWidth == 0 || nHeight == 0) {
    nWidth = nHeight = 1;
    bpp = 1;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = NewBitmap(nWidth, nHeight, bpp);
  if (bpp != 1) bm->surf->mono = false;
  HBITMAP h = (HBITMAP)AddObject(bm);
  if (lpBits) SetBitmapBits(h, (DWORD)(DeviceStride(*bm) * nHeight), lpBits);
  return h;
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) return nullptr;
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (cx <= 0 || cy <= 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  // A memory DC with its first 1 x 1 monochrome bitmap gives monochrome bitmaps, as on the platform.
  return CreateBitmap(cx, cy, 1, dc->mono() ? 1 : 32, nullptr);
}

HBITMAP WINAPI CreateDiscardableBitmap(HDC hdc, int cx, int cy) { return CreateCompatibleBitmap(hdc, cx, cy); }

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  auto bm = Lookup<BitmapObj>(hbit, GType::Bitmap);
  if (!bm || cb < 0) return 0;
  int stride = DeviceStride(*bm);
  LONG total = stride * bm->surf->height;
  if (!lpvBits) return total;
  if (bm->shadow) bm->pullFromDib();
  Format f = DeviceFormat(*bm);
  Nearest pick(f.table);
  std::vector<uint8_t> row((size_t)f.stride() + 4);
  LONG done = 0;
  for (int y = 0; y < bm->surf->height && done < cb; ++y) {
    EncodeRow(f, bm->surf->row(y), row.data(), &pick);
    LONG n = std::min<LONG>(stride, cb - done);
    std::memcpy((uint8_t*)lpvBits + done, row.data(), (size_t)n);
    done += n;
  }
  return done;
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  if (!bm || !pvBits) return 0;
  int stride = DeviceStride(*bm);
  Format f = DeviceFormat(*bm);
  std::vector<uint8_t> row((size_t)f.stride() + 4, 0);
  LONG done = 0;
  for (int y = 0; y < bm->surf->height && (DWORD)(done + stride) <= cb; ++y) {
    std::memcpy(row.data(), (const uint8_t*)pvBits + done, (size_t)stride);
    DecodeRow(f, row.data(), bm->surf->row(y));
    if (bm->surf->mono)
      for (int x = 0; x < bm->surf->width; ++x) bm->surf->row(y)[x] = MonoOf(bm->surf->row(y)[x]);
    done += stride;
  }
  if (bm->shadow) bm->pushToDib();
  return done;
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  auto bm = Lookup<BitmapObj>(hbit, GType::Bitmap);
  if (!bm || !lpsize) return FALSE;
  *lpsize = bm->dimension;
  return TRUE;
}

BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz) {
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  if (!bm) return FALSE;
  if (lpsz) *lpsz = bm->dimension;
  bm->dimension = {w, h};
  return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD) {
  Format f;
  if (hSection) {
    // FIXME: DIB sections over file mappings are not offered; the bits are always our own.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!ParseInfo(pbmi, 1u << 20, usage, PaletteOf(hdc).get(), f, nullptr) || f.compression == BI_RLE8 ||
      f.compression == BI_RLE4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (ppvBits) *ppvBits = nullptr;
    return nullptr;
  }
  BITMAPINFOHEADER bih{};
  if (pbmi->bmiHeader.biSize >= 40) bih = pbmi->bmiHeader;
  bih.biSizeImage = (DWORD)(f.stride() * f.rows());
  return MakeDibSection(f, &bih, ppvBits);
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  Format f;
  if (!bm || !lpBits || !ParseInfo(lpbmi, 1u << 20, ColorUse, PaletteOf(hdc).get(), f, nullptr)) return 0;
  int rows = f.rows();
  if ((int)start >= rows) return 0;
  int lines = std::min<int>((int)cLines, rows - (int)start);
  const uint8_t* src = (const uint8_t*)lpBits;
  std::vector<uint8_t> plain;
  Format rowFormat = f;
  if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
    plain = DecodeRle(f, src, PassedBitsSize(f));
    src = plain.data();
    rowFormat.compression = BI_RGB;
    start = 0;
    lines = rows;
  }
  if (bm->shadow) bm->pullFromDib();
  std::vector<uint32_t> line((size_t)f.width);
  int w = std::min(f.width, bm->surf->width);
  for (int i = 0; i < lines; ++i) {
    // Scan line 0 is the bottom row of a bottom-up DIB and the top row of a top-down one.
    int scan = (int)start + i;
    int dy = f.topDown() ? scan : bm->surf->height - 1 - scan;
    if (dy < 0 || dy >= bm->surf->height) continue;
    DecodeRow(rowFormat, src + (size_t)i * f.stride(), line.data());
    uint32_t* out = bm->surf->row(dy);
    for (int x = 0; x < w; ++x) out[x] = bm->surf->mono ? MonoOf(line[(size_t)x]) : line[(size_t)x];
  }
  if (bm->shadow) bm->pushToDib();
  return lines;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  if (!bm || !lpbmi || (lpbmi->bmiHeader.biSize != 12 && lpbmi->bmiHeader.biSize < 40)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lpbmi->bmiHeader.biSize == 12) {
    // The core header: the same bits, described by 16-bit fields and a table of RGBTRIPLEs.
    auto* core = (BITMAPCOREHEADER*)lpbmi;
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = core->bcWidth;
    info.h.biHeight = core->bcHeight;
    info.h.biPlanes = 1;
    info.h.biBitCount = core->bcBitCount;
    int n = GetDIBits(hdc, hbm, start, cLines, lpvBits, (LPBITMAPINFO)&info, usage);
    if (!n) return 0;
    core->bcWidth = (WORD)info.h.biWidth;
    core->bcHeight = (WORD)info.h.biHeight;
    core->bcPlanes = 1;
    core->bcBitCount = info.h.biBitCount;
    if (info.h.biBitCount <= 8) {
      size_t entries = (size_t)1 << info.h.biBitCount;
      auto* table = (uint8_t*)lpbmi + 12;
      for (size_t i = 0; i < entries; ++i) {
        if (usage == DIB_PAL_COLORS) {
          std::memcpy(table + 2 * i, &info.colors[i], 2);
        } else {
          table[3 * i] = info.colors[i].rgbBlue;
          table[3 * i + 1] = info.colors[i].rgbGreen;
          table[3 * i + 2] = info.colors[i].rgbRed;
        }
      }
    }
    return n;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biBitCount == 0) {
    // Only the format of the bitmap is asked for.
    h.biWidth = bm->surf->width;
    h.biHeight = bm->surf->height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bm->bitsPixel;
    h.biCompression = bm->dib ? bm->bih.biCompression : BI_RGB;
    h.biSizeImage = (DWORD)(((bm->surf->width * bm->bitsPixel + 31) / 32) * 4 * bm->surf->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
  }
  Format f;
  f.width = h.biWidth ? h.biWidth : bm->surf->width;
  f.height = h.biHeight ? h.biHeight : bm->surf->height;
  f.bpp = h.biBitCount;
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  f.compression = h.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
  if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32) return 0;
  if (rle) {
    // Run-length bits are bottom-up, 4 bits for RLE4 and 8 for RLE8, and always the whole picture.
    if ((h.biCompression == BI_RLE8) != (f.bpp == 8) || (h.biCompression == BI_RLE4) != (f.bpp == 4) ||
        f.height < 0 || f.width <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (!RleEncodingOffered()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
    }
  }
  if (f.compression == BI_BITFIELDS) {
    auto* m = (DWORD*)lpbmi->bmiColors;
    for (int i = 0; i < 3; ++i) f.masks[i] = m[i];
    if (!(f.masks[0] | f.masks[1] | f.masks[2])) f.compression = BI_RGB;
  }
  StandardMasks(f);
  if (f.bpp <= 8) {
    // A DIB section's own table; else the logical palette selected into the DC (for 4 and 8
    // bits, as the editors that keep a palette with their pictures expect); else the defaults.
    auto pal = PaletteOf(hdc);
    if (bm->dib && bm->bitsPixel == f.bpp) f.table = FormatOf(*bm).table;
    else if (f.bpp == 1 && bm->dib) f.table = {0, 0xFFFFFF};
    else if (f.bpp != 1 && pal && pal != DefaultPalette() && !pal->entries.empty()) {
      for (const PALETTEENTRY& e : pal->entries) {
        if (f.table.size() == ((size_t)1 << f.bpp)) break;
        f.table.push_back(ToPixel(RGB(e.peRed, e.peGreen, e.peBlue)));
      }
      f.table.resize((size_t)1 << f.bpp, 0);
    } else f.table = DefaultTable(f.bpp);
  }
  h.biWidth = f.width;
  h.biPlanes = 1;
  const DWORD givenSize = h.biSizeImage;
  h.biSizeImage = (DWORD)(f.stride() * f.rows());
  if (f.bpp <= 8) {
    h.biClrUsed = 0;
    if (usage == DIB_PAL_COLORS) {
      auto* idx = (WORD*)lpbmi->bmiColors;
      for (size_t i = 0; i < f.table.size(); ++i) idx[i] = (WORD)i;
    } else {
      for (size_t i = 0; i < f.table.size(); ++i) {
        uint32_t c = f.table[i];
        lpbmi->bmiColors[i] = RGBQUAD{(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0};
      }
    }
  }
  if (!lpvBits && !rle) return bm->surf->height;
  if (bm->shadow) bm->pullFromDib();
  int rows = f.rows();
  if (!rle && (int)start >= rows) return 0;
  int lines = rle ? rows : std::min<int>((int)cLines, rows - (int)start);
  if (rle) start = 0;
  Nearest pick(f.table);
  std::vector<uint32_t> line((size_t)f.width, 0);
  std::vector<uint8_t> plain(rle ? (size_t)f.stride() * rows : 0);
  for (int i = 0; i < lines; ++i) {
    int scan = (int)start + i;
    int y = f.topDown() ? scan : bm->surf->height - 1 - scan;
    std::fill(line.begin(), line.end(), 0);
    if (y >= 0 && y < bm->surf->height)
      std::memcpy(line.data(), bm->surf->row(y), sizeof(uint32_t) * (size_t)std::min(f.width, bm->surf->width));
    for (auto& v : line) v &= 0xFFFFFF;
    uint8_t* out = rle ? &plain[(size_t)i * f.stride()] : (uint8_t*)lpvBits + (size_t)i * f.stride();
    EncodeRow(f, line.data(), out, &pick);
  }
  if (rle) {
    std::vector<uint8_t> packed = EncodeRle(f, plain.data());
    h.biCompression = f.bpp == 8 ? BI_RLE8 : BI_RLE4;
    h.biSizeImage = (DWORD)packed.size();
    if (!lpvBits) return rows;
    // The caller's buffer holds the size it was told; a smaller one is not written past.
    if (givenSize < packed.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(lpvBits, packed.data(), packed.size());
  }
  return lines;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
  Format f;
  if (!Lookup<DCObj>(hdc, GType::DC) || !lpBits ||
      !ParseInfo(lpbmi, 1u << 20, iUsage, PaletteOf(hdc).get(), f, nullptr))
    return 0;
  std::vector<uint32_t> px;
  DibToPixels(f, lpBits, PassedBitsSize(f), px);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP tmp = CreateBitmap(f.width, f.rows(), 1, 32, nullptr);
  auto bm = Lookup<BitmapObj>(tmp, GType::Bitmap);
  for (int y = 0; y < f.rows(); ++y)
    std::memcpy(bm->surf->row(y), &px[(size_t)y * f.width], sizeof(uint32_t) * (size_t)f.width);
  HGDIOBJ old = SelectObject(mem, tmp);
  // Source coordinates count from the bottom-left corner for bottom-up DIBs.
  int sy = f.topDown() ? ySrc : f.rows() - ySrc - SrcHeight;
  BOOL ok = StretchBlt(hdc, xDest, yDest, DestWidth, DestHeight, mem, xSrc, sy, SrcWidth, SrcHeight, rop);
  SelectObject(mem, old);
  DeleteObject(tmp);
  DeleteDC(mem);
  return ok ? f.rows() : 0;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  Format f;
  if (!Lookup<DCObj>(hdc, GType::DC) || !lpvBits ||
      !ParseInfo(lpbmi, 1u << 20, ColorUse, PaletteOf(hdc).get(), f, nullptr))
    return 0;
  int rows = f.rows();
  if ((int)StartScan >= rows) return 0;
  int lines = std::min<int>((int)cLines, rows - (int)StartScan);
  // The scan lines given are a band of the whole DIB: build the whole picture with that band.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP tmp = CreateBitmap(f.width, rows, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, tmp);
  Format part = f;
  part.height = f.topDown() ? -lines : lines;
  std::vector<uint32_t> px;
  DibToPixels(part, lpvBits, (size_t)part.stride() * lines, px);
  auto bm = Lookup<BitmapObj>(tmp, GType::Bitmap);
  for (int i = 0; i < lines; ++i) {
    int y = f.topDown() ? (int)StartScan + i : rows - (int)StartScan - lines + i;
    if (y >= 0 && y < rows) std::memcpy(bm->surf->row(y), &px[(size_t)i * f.width], sizeof(uint32_t) * (size_t)f.width);
  }
  int sy = f.topDown() ? ySrc : rows - ySrc - (int)h;
  // Only the band's rows are painted.
  int bandTop = f.topDown() ? (int)StartScan : rows - (int)StartScan - lines;
  int y0 = std::max(sy, bandTop), y1 = std::min(sy + (int)h, bandTop + lines);
  if (y1 > y0) BitBlt(hdc, xDest, yDest + (y0 - sy), (int)w, y1 - y0, mem, xSrc, y0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(tmp);
  DeleteDC(mem);
  return lines;
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
  if (!pbmih) return nullptr;
  int w = pbmih->biSize == 12 ? ((const BITMAPCOREHEADER*)pbmih)->bcWidth : pbmih->biWidth;
  int h = pbmih->biSize == 12 ? ((const BITMAPCOREHEADER*)pbmih)->bcHeight : pbmih->biHeight;
  if (h < 0) h = -h;
  auto dc = hdc ? Lookup<DCObj>(hdc, GType::DC) : nullptr;
  bool mono = dc && dc->mono();
  HBITMAP bm = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
  if (bm && (flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, bm, 0, (UINT)h, pjBits, pbmi, iUsage);
  return bm;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc || !dc->s.bitmap || !dc->s.bitmap->dib || !prgbq) return 0;
  auto& c = dc->s.bitmap->colors;
  UINT n = 0;
  for (UINT i = iStart; i < c.size() && n < cEntries; ++i) prgbq[n++] = c[i];
  return n;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc || !dc->s.bitmap || !dc->s.bitmap->dib || !prgbq) return 0;
  auto& bm = *dc->s.bitmap;
  auto& c = bm.colors;
  UINT n = 0;
  for (UINT i = iStart; i < c.size() && n < cEntries; ++i) c[i] = prgbq[n++];
  if (bm.shadow) bm.pullFromDib();  // the same indices now show other colours
  return n;
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  Format f;
  size_t hdr = 0;
  if (!ParseInfo(lpPackedDIB, 1u << 20, iUsage, nullptr, f, &hdr)) return nullptr;
  std::vector<uint32_t> px;
  DibToPixels(f, (const uint8_t*)lpPackedDIB + hdr, (size_t)f.stride() * f.rows(), px);
  auto b = std::make_shared<BrushObj>();
  b->style = BS_DIBPATTERNPT;
  b->patW = f.width;
  b->patH = f.rows();
  b->pattern = std::move(px);
  return (HBRUSH)AddObject(b);
}

PF_END_C
