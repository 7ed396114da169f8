// DIBs in global memory, their files, conversions to and from device bitmaps, and palettes.
#include "easel/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pf/bytes.h"

// ---- the memory file ----

UINT GE_CMemFile::Read(void* buffer, UINT count) {
  // The inner min keeps the subtraction from wrapping below zero if the position lies past the
  // end. A request beyond the end is cut short and not refused: with 10 bytes, position 8 and
  // count 4, two bytes are copied and 2 is returned, so callers must compare the result with what
  // they asked for.
  size_t n = std::min<size_t>(count, bytes_.size() - std::min(pos_, bytes_.size()));
  if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return (UINT)n;
}

bool GE_CMemFile::Write(const void* buffer, UINT count) {
  // The buffer grows just when the write passes the end; writing in the middle overwrites and
  // keeps the length. At position 4 of 6 bytes, writing 4 makes it 8 long.
  if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
  if (count) std::memcpy(bytes_.data() + pos_, buffer, count);
  pos_ += count;
  return true;
}

bool GE_CMemFile::Seek(DWORD position) {
  // A position equal to the length is accepted, so a following write appends and a following read
  // returns 0.
  if (position > bytes_.size()) return false;
  pos_ = position;
  return true;
}

namespace {

// A locked DIB, unlocked on every path out.
class Locked {
 public:
  // A null handle and a failed lock both leave p_ null, so one bool test covers the two cases.
  explicit Locked(HGLOBAL h) : h_(h), p_(h ? (BYTE*)GlobalLock(h) : nullptr) {}
  ~Locked() { unlock(); }
  // Clearing p_ makes a second call harmless, so a failure path can unlock by hand before
  // GlobalFree and the destructor then does nothing.
  void unlock() {
    if (p_) GlobalUnlock(h_);
    p_ = nullptr;
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BYTE* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  BYTE* p_;
};

// Put together byte by byte, lowest first, so the address needs no alignment; a core colour table
// of 3-byte entries or a file buffer may put fields anywhere.
uint32_t U32(const void* p, size_t at) {
  const BYTE* b = (const BYTE*)p + at;
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
uint16_t U16(const void* p, size_t at) {
  const BYTE* b = (const BYTE*)p + at;
  return (uint16_t)(b[0] | b[1] << 8);
}

// The block is movable, so its address holds just while it is locked. Zeroed memory means that
// table entries left unwritten read as black.
HGLOBAL Alloc(size_t bytes) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes); }

// The screen's DC for the conversions, released by the holder.
struct ScreenDC {
  HDC dc = GetDC(nullptr);
  ~ScreenDC() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};

// Selects a palette (in the background) and realises it for one conversion.
struct PaletteIn {
  HDC dc;
  HPALETTE old = nullptr;
  // With a null palette, old stays null and the destructor leaves the DC alone.
  PaletteIn(HDC d, HPALETTE p) : dc(d) {
    if (p) {
      old = SelectPalette(dc, p, TRUE);
      RealizePalette(dc);
    }
  }
  ~PaletteIn() {
    if (old) SelectPalette(dc, old, TRUE);
  }
};

// Yields exactly 256 entries: 13 fixed ones (black, white, ten greys, black), 214 from the colour
// cube, 28 ramp entries in red, green and blue, and a closing white.
std::vector<PALETTEENTRY> Cube256() {
  std::vector<PALETTEENTRY> e;
  auto add = [&](int r, int g, int b) { e.push_back(PALETTEENTRY{(BYTE)r, (BYTE)g, (BYTE)b, 0}); };
  add(0, 0, 0);
  add(255, 255, 255);
  for (int v : {238, 221, 192, 170, 128, 119, 85, 68, 34, 17}) add(v, v, v);
  add(0, 0, 0);
  const int levels[6] = {255, 204, 153, 102, 51, 0};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        // The white and black corners of the cube are already in the fixed entries, so 216
        // combinations give 214 colours.
        if ((r == 0 && g == 0 && b == 0) || (r == 5 && g == 5 && b == 5)) continue;
        add(levels[r], levels[g], levels[b]);
      }
  // Cube colours replaced in place, so the count stays the same. The entry for r, g, b sits at 12
  // + 36r + 6g + b; index 107 is r=2, g=3, b=5, which was (153, 102, 0) and becomes (128, 128, 0).
  // Changing the entries pushed before the cube would shift these indexes.
  e[107] = PALETTEENTRY{128, 128, 0, 0};
  e[153] = PALETTEENTRY{128, 0, 128, 0};
  e[213] = PALETTEENTRY{0, 128, 128, 0};
  for (int v : {238, 221, 187, 170, 136, 128, 85, 68, 34, 17}) add(v, 0, 0);
  for (int v : {238, 221, 187, 170, 128, 119, 85, 68, 34, 17}) add(0, v, 0);
  for (int v : {238, 221, 187, 170, 136, 128, 85, 85}) add(0, 0, v);
  add(255, 255, 255);
  return e;
}

LOGPALETTE* NewLogPalette(size_t count) {
  // LOGPALETTE already holds one entry, so this leaves a spare one. The memory comes from calloc
  // and has to go back through GE_FreeLogPalette, not GlobalFree or delete.
  auto* lp = (LOGPALETTE*)std::calloc(1, sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (count ? count : 1));
  if (!lp) return nullptr;
  // CreatePalette expects this version number in the structure.
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)count;
  return lp;
}

}  // namespace

// ---- headers ----

void GE_InitDibHeader(BITMAPINFOHEADER* h, int width, int height, int depth, DWORD compression) {
  std::memset(h, 0, sizeof *h);
  // Depths are rounded up to one the header can carry here: 3 becomes 4, 5 becomes 8, and 16 or 32
  // become 24.
  int bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
  h->biSize = 40;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = (WORD)bits;
  h->biCompression = compression;
  if (bits != 24) h->biClrUsed = h->biClrImportant = 1u << bits;
  // This is the size of plain rows, whatever the compression; GE_BitmapToDibOnDC replaces it with
  // what GetDIBits reports.
  h->biSizeImage = (DWORD)(height * GE_DibStride(width, bits));
}

// Whatever is not a 40-byte header is read as the 12-byte core form, so unknown data has to pass
// GE_IsValidDib, which accepts just these two sizes, before the getters are used.
bool GE_IsCoreHeader(const void* dib) { return U32(dib, 0) != 40; }
int GE_DibHeaderSize(const void* dib) { return GE_IsCoreHeader(dib) ? 12 : 40; }
// The core header keeps width and height as 16-bit values at 4 and 6; the 40-byte header has
// 32-bit values at 4 and 8, where a negative height marks rows stored top-down.
int GE_DibWidth(const void* dib) { return GE_IsCoreHeader(dib) ? U16(dib, 4) : (int32_t)U32(dib, 4); }
int GE_DibHeight(const void* dib) { return GE_IsCoreHeader(dib) ? (int16_t)U16(dib, 6) : (int32_t)U32(dib, 8); }
int GE_DibBitCount(const void* dib) { return GE_IsCoreHeader(dib) ? U16(dib, 10) : U16(dib, 14); }

int GE_GetDibColorCount(const void* dib) {
  // A nonzero used-colours field overrides the depth; zero stands for the full table, so an 8-bit
  // DIB has 256 colours. Depths above 8 then have no table.
  if (!GE_IsCoreHeader(dib) && U32(dib, 32)) return (int)U32(dib, 32);
  switch (GE_DibBitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Core tables hold 3-byte entries and the others 4-byte ones: 256 colours take 768 or 1024 bytes.
int GE_GetDibPaletteSize(const void* dib) { return GE_GetDibColorCount(dib) * (GE_IsCoreHeader(dib) ? 3 : 4); }

// The pixels start right after the colour table: at 40 + 1024 = 1064 for a 256-colour DIB with the
// long header. A wrong colour count in the header therefore shifts the whole picture.
BYTE* GE_GetDibBits(void* dib) { return (BYTE*)dib + GE_DibHeaderSize(dib) + GE_GetDibPaletteSize(dib); }

size_t GE_DibByteCount(const void* dib) {
  // The image size may be 0 for uncompressed rows and is then worked out from the dimensions. The
  // core header has no such field.
  size_t image = GE_IsCoreHeader(dib) ? 0 : U32(dib, 20);
  if (!image) {
    int h = GE_DibHeight(dib);
    image = (size_t)(h < 0 ? -h : h) * GE_DibStride(GE_DibWidth(dib), GE_DibBitCount(dib));
  }
  return (size_t)GE_DibHeaderSize(dib) + GE_GetDibPaletteSize(dib) + image;
}

bool GE_IsValidDib(const void* dib, size_t size) {
  // The length tests come before the reads they cover: 12 bytes for the core fields, and 40 before
  // compression and colour count are read.
  if (!dib || size < 12) return false;
  bool core = U32(dib, 0) == 12;
  if (!core && (U32(dib, 0) != 40 || size < 40)) return false;
  int w = GE_DibWidth(dib), h = GE_DibHeight(dib), bits = GE_DibBitCount(dib);
  DWORD compression = core ? BI_RGB : U32(dib, 16);
  // The limits come before h is negated below. At their largest, 32767 rows of 32767 32-bit pixels
  // make 4,294,705,156 bytes, just under 2^32.
  if (w <= 0 || w > 32767 || h == 0 || h > 32767 || h < -32767) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Each run-length form belongs to one depth, RLE8 to 8 bits and RLE4 to 4; other compressions,
  // bit fields included, are refused.
  if (compression == BI_RLE8 ? bits != 8 : compression == BI_RLE4 ? bits != 4 : compression != BI_RGB) return false;
  // Windows does not allow top-down rows in a compressed DIB.
  if (h < 0 && compression != BI_RGB) return false;
  if (!core && U32(dib, 32) > 256) return false;
  size_t table = (size_t)GE_GetDibPaletteSize(dib);
  size_t plain = (size_t)(h < 0 ? -h : h) * GE_DibStride(w, bits);
  size_t image = compression == BI_RGB ? plain : U32(dib, 20);
  // The length of run-length data can't be derived from width and height, so the header has to
  // state it.
  if (compression != BI_RGB && image == 0) return false;
  return (size_t)GE_DibHeaderSize(dib) + table + image <= size;
}

// ---- handles ----

void GE_GetDibSize(HGLOBAL dib, int* width, int* height) {
  // A handle that can't be locked gives 0 by 0, which GE_DibToDeviceBitmap takes as a failure. The
  // height keeps its sign, so callers that need a row count take the absolute value.
  Locked p(dib);
  *width = p ? GE_DibWidth(p.get()) : 0;
  *height = p ? GE_DibHeight(p.get()) : 0;
}

int GE_GetDibBitCount(HGLOBAL dib) {
  Locked p(dib);
  return p ? GE_DibBitCount(p.get()) : 0;
}

int GE_GetDibColorCount(HGLOBAL dib) {
  Locked p(dib);
  // The cast picks the overload that reads memory. Without it the BYTE pointer would convert to
  // HGLOBAL and this function would call itself with an address in place of a handle.
  return p ? GE_GetDibColorCount((const void*)p.get()) : 0;
}

BOOL GE_IsDibCompressed(HGLOBAL dib) {
  Locked p(dib);
  // A core header has no compression field, so it counts as uncompressed before offset 16 is
  // looked at.
  return p && !GE_IsCoreHeader(p.get()) && U32(p.get(), 16) != BI_RGB;
}

HGLOBAL GE_CreateDib(int width, int height, int depth, BYTE fill) {
  if (width <= 0 || height <= 0 || depth > 8) return nullptr;
  BITMAPINFOHEADER h;
  GE_InitDibHeader(&h, width, height, depth, BI_RGB);
  // Four bytes for each colour the depth can hold: 8 for 1 bit, 64 for 4 and 1024 for 8. It has to
  // agree with biClrUsed from GE_InitDibHeader, or GE_GetDibBits would miss the pixels.
  size_t table = (size_t)4 << h.biBitCount;
  HGLOBAL dib = Alloc(40 + table + h.biSizeImage);
  if (!dib) return nullptr;
  Locked p(dib);
  if (!p) {
    GlobalFree(dib);
    return nullptr;
  }
  std::memcpy(p.get(), &h, 40);
  // The default palette of the asked depth (eight colours for 3), blue first; the rest stays 0.
  const auto& pal = GE_DefaultPaletteEntries(depth);
  // The limit follows the asked depth, not the stored one: depth 3 is stored as 4 bits with 16
  // table slots, but 1 << 3 fills just 8 of them.
  size_t n = std::min<size_t>(pal.size(), (size_t)1 << std::max(depth, 1));
  for (size_t i = 0; i < n; ++i) {
    BYTE* q = p.get() + 40 + 4 * i;
    q[0] = pal[i].peBlue;
    q[1] = pal[i].peGreen;
    q[2] = pal[i].peRed;
    q[3] = 0;
  }
  // The fill is a byte of packed pixels, not a colour index: at 4 bits, 0x11 sets both pixels of a
  // byte to colour 1, and at 1 bit 0xFF sets eight pixels to colour 1.
  std::memset(p.get() + 40 + table, fill, h.biSizeImage);
  return dib;
}

void GE_FreeDib(HGLOBAL dib) {
  if (dib) GlobalFree(dib);
}

HGLOBAL GE_CopyDib(HGLOBAL dib) {
  Locked p(dib);
  if (!p) return nullptr;
  // GlobalSize may be larger than what was allocated, so the header's own count trims the surplus,
  // while the min keeps the copy inside the block if the header claims more.
  size_t n = std::min<size_t>(GE_DibByteCount(p.get()), GlobalSize(dib));
  HGLOBAL copy = Alloc(n);
  if (!copy) return nullptr;
  Locked q(copy);
  std::memcpy(q.get(), p.get(), n);
  return copy;
}

HGLOBAL GE_DibFromBytes(const void* bytes, size_t size) {
  if (!GE_IsValidDib(bytes, size)) return nullptr;
  size_t n = GE_DibByteCount(bytes);
  HGLOBAL dib = Alloc(n);
  if (!dib) return nullptr;
  Locked q(dib);
  std::memcpy(q.get(), bytes, n);
  return dib;
}

std::vector<uint8_t> GE_DibBytes(HGLOBAL dib) {
  Locked p(dib);
  if (!p) return {};
  size_t n = std::min<size_t>(GE_DibByteCount(p.get()), GlobalSize(dib));
  return std::vector<uint8_t>(p.get(), p.get() + n);
}

// ---- files ----

BOOL GE_WriteDib(GE_CFile& file, HGLOBAL dib, BOOL withFileHeader) {
  Locked p(dib);
  if (!p) return FALSE;
  size_t n = std::min<size_t>(GE_DibByteCount(p.get()), GlobalSize(dib));
  if (withFileHeader) {
    // The 14-byte file header is written by bytes, so struct padding plays no part: the total goes
    // at 2, the offset of the pixels at 10, and 6 to 9 stay zero. A 16 by 16 DIB of 4 bits with a
    // full table gives 14 + 40 + 64 + 128 = 246 and offset 118.
    uint8_t fh[14] = {'B', 'M'};
    uint32_t total = (uint32_t)(n + 14), off = (uint32_t)(14 + GE_DibHeaderSize(p.get()) + GE_GetDibPaletteSize(p.get()));
    for (int i = 0; i < 4; ++i) {
      fh[2 + i] = (uint8_t)(total >> (8 * i));
      fh[10 + i] = (uint8_t)(off >> (8 * i));
    }
    if (!file.Write(fh, 14)) return FALSE;
  }
  return file.Write(p.get(), (UINT)n) ? TRUE : FALSE;
}

HGLOBAL GE_ReadDib(GE_CFile& file, DWORD count, BOOL withFileHeader) {
  DWORD pos = file.GetPosition(), length = file.GetLength();
  // A count of 0 means the rest of the file. With a file header, the count includes its 14 bytes,
  // which are taken off below.
  if (count == 0) count = length > pos ? length - pos : 0;
  if (withFileHeader) {
    uint8_t fh[14];
    // 0x4D42 is "BM" read low byte first. The stated total just has to be nonzero; the DIB is
    // taken to follow the 14 bytes directly, whatever the offset field says.
    if (count < 14 || file.Read(fh, 14) != 14 || U16(fh, 0) != 0x4D42 || U32(fh, 2) == 0) return nullptr;
    count -= 14;
  }
  if (count == 0) return nullptr;
  HGLOBAL dib = Alloc(count);
  if (!dib) return nullptr;
  {
    Locked p(dib);
    if (!p || file.Read(p.get(), count) != count || !GE_IsValidDib(p.get(), count)) {
      // The block has to be unlocked before it is freed; the destructor would come too late and
      // touch a freed handle.
      p.unlock();
      GlobalFree(dib);
      return nullptr;
    }
  }
  return dib;
}

// ---- drawing and conversions ----

BOOL GE_DrawDib(HDC dc, int x, int y, HGLOBAL dib, DWORD rop) {
  Locked p(dib);
  if (!p) return FALSE;
  int w = GE_DibWidth(p.get()), h = std::abs(GE_DibHeight(p.get()));
  // Source and target have the same size, so nothing is scaled. StretchDIBits returns the number
  // of rows copied, hence 0 for failure.
  return StretchDIBits(dc, x, y, w, h, 0, 0, w, h, GE_GetDibBits(p.get()), (BITMAPINFO*)p.get(), DIB_RGB_COLORS,
                       rop) != 0;
}

BOOL GE_DrawDibPart(HDC dc, const RECT& dest, HGLOBAL dib, int sourceX, int sourceY, DWORD rop) {
  Locked p(dib);
  if (!p) return FALSE;
  int w = dest.right - dest.left, h = dest.bottom - dest.top;
  int height = GE_DibHeight(p.get());
  // For a bottom-up DIB the source y counts from the lowest row, while sourceY counts from the
  // top: a part 8 high at sourceY 4 in a DIB 32 high starts at 32 - 4 - 8 = 20.
  return StretchDIBits(dc, dest.left, dest.top, w, h, sourceX, height - sourceY - h, w, h, GE_GetDibBits(p.get()),
                       (BITMAPINFO*)p.get(), DIB_RGB_COLORS, rop) != 0;
}

void GE_DisplayFormat(int* planes, int* bitsPixel) {
  // The first answer is kept for the life of the process. If no screen DC can be had, 1 plane of
  // 32 bits is assumed and kept likewise.
  static int cachedPlanes = 0, cachedBits = 0;
  if (!cachedBits) {
    ScreenDC s;
    cachedPlanes = s.dc ? GetDeviceCaps(s.dc, PLANES) : 1;
    cachedBits = s.dc ? GetDeviceCaps(s.dc, BITSPIXEL) : 32;
  }
  *planes = cachedPlanes;
  *bitsPixel = cachedBits;
}

HGLOBAL GE_BitmapToDibOnDC(HBITMAP bitmap, int bitCount, HDC dc, BOOL compress) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  // Zero asks for the bitmap's own depth, which is then rounded like the others: a 32-bit bitmap
  // gives a 24-bit DIB.
  if (bitCount == 0) bitCount = bm.bmPlanes * bm.bmBitsPixel;
  int bits = bitCount <= 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : 24;
  // The wish to compress counts just at 4 and 8 bits; elsewhere it is quietly ignored.
  DWORD compression = compress && bits == 4 ? BI_RLE4 : compress && bits == 8 ? BI_RLE8 : BI_RGB;
  BITMAPINFOHEADER h;
  GE_InitDibHeader(&h, bm.bmWidth, bm.bmHeight, bits, compression);
  size_t table = bits == 24 ? 0 : (size_t)4 << bits;
  // The header with room for the colour table; GetDIBits gives the image size.
  HGLOBAL dib = Alloc(40 + table);
  if (!dib) return nullptr;
  {
    Locked p(dib);
    std::memcpy(p.get(), &h, 40);
    // With no pixel buffer, GetDIBits fills in the header, and with it the image size needed for
    // the second call.
    if (!GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, nullptr, (BITMAPINFO*)p.get(), DIB_RGB_COLORS)) {
      p.unlock();
      GlobalFree(dib);
      return nullptr;
    }
    auto* hp = (BITMAPINFOHEADER*)p.get();
    // If no size was reported, plain rows can use the computed one, but for run-length data there
    // is nothing to compute it from.
    if (hp->biSizeImage == 0) {
      if (compression != BI_RGB) {
        p.unlock();
        GlobalFree(dib);
        return nullptr;
      }
      hp->biSizeImage = h.biSizeImage;
    }
    // The header is copied out because the block is unlocked at the end of this scope and may move
    // when it is enlarged.
    h = *hp;
  }
  // If this fails the old block still exists, so dib has to be freed and not full.
  HGLOBAL full = GlobalReAlloc(dib, 40 + table + h.biSizeImage, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!full) {
    GlobalFree(dib);
    return nullptr;
  }
  Locked p(full);
  auto* hp = (BITMAPINFOHEADER*)p.get();
  hp->biClrUsed = hp->biClrImportant = bits == 24 ? 0 : 1u << bits;
  if (!GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, p.get() + 40 + table, (BITMAPINFO*)p.get(), DIB_RGB_COLORS)) {
    p.unlock();
    GlobalFree(full);
    return nullptr;
  }
  // Set again because GetDIBits may change these fields. The pixels were placed after a full
  // table, and a smaller count here would make GE_GetDibBits look for them too early.
  hp->biClrUsed = hp->biClrImportant = bits == 24 ? 0 : 1u << bits;
  return full;
}

HGLOBAL GE_BitmapToDib(HBITMAP bitmap, int bitCount, HPALETTE palette, BOOL compress) {
  ScreenDC s;
  if (!s.dc) return nullptr;
  // Declared after the screen DC, so it is destroyed first and the old palette is back before the
  // DC is released.
  PaletteIn in(s.dc, palette);
  return GE_BitmapToDibOnDC(bitmap, bitCount, s.dc, compress);
}

HBITMAP GE_DibToBitmap(HGLOBAL dib, HPALETTE palette) {
  Locked p(dib);
  ScreenDC s;
  if (!p || !s.dc) return nullptr;
  PaletteIn in(s.dc, palette);
  return CreateDIBitmap(s.dc, (BITMAPINFOHEADER*)p.get(), CBM_INIT, GE_GetDibBits(p.get()), (BITMAPINFO*)p.get(),
                        DIB_RGB_COLORS);
}

HBITMAP GE_DibToDeviceBitmap(HGLOBAL dib, int bitCount, HPALETTE palette) {
  int w = 0, h = 0;
  GE_GetDibSize(dib, &w, &h);
  if (w <= 0 || h == 0) return nullptr;
  h = std::abs(h);
  int planes = 1, bits = 1;
  // A count of 1 asks for a monochrome bitmap; other values give the display's format, not the
  // depth asked for.
  if (bitCount != 1) GE_DisplayFormat(&planes, &bits);
  HBITMAP bm = CreateBitmap(w, h, (UINT)planes, (UINT)bits, nullptr);
  if (!bm) return nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  BOOL ok;
  {
    // The inner block puts the old palette back before the memory DC is deleted.
    PaletteIn in(mem, palette);
    ok = GE_DrawDib(mem, 0, 0, dib, SRCCOPY);
  }
  // The bitmap has to leave the DC first: it can't be deleted while selected, and the caller gets
  // it ready to select elsewhere.
  SelectObject(mem, old);
  DeleteDC(mem);
  if (!ok) {
    DeleteObject(bm);
    return nullptr;
  }
  return bm;
}

HGLOBAL GE_ExtractDib(HBITMAP bitmap, HDC dc, const RECT& r, int bitCount, HPALETTE palette) {
  BITMAP bm{};
  if (!GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (r.left == 0 && r.top == 0 && w == bm.bmWidth && h == bm.bmHeight) {
    PaletteIn in(dc, palette);
    return GE_BitmapToDibOnDC(bitmap, bitCount, dc, FALSE);
  }
  if (w <= 0 || h <= 0) return nullptr;
  // The part has the format of the whole, so the blit keeps the colours and the change of depth is
  // left to GetDIBits.
  HBITMAP part = CreateBitmap(w, h, bm.bmPlanes, bm.bmBitsPixel, nullptr);
  if (!part) return nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, part);
  HGLOBAL dib = nullptr;
  {
    PaletteIn in(mem, palette);
    if (BitBlt(mem, 0, 0, w, h, dc, r.left, r.top, SRCCOPY)) {
      // GetDIBits needs a bitmap that is not selected in a DC. Clearing old records that this is
      // done, so the line after the block deselects just when the blit failed.
      SelectObject(mem, old);
      old = nullptr;
      dib = GE_BitmapToDibOnDC(part, bitCount, mem, FALSE);
    }
  }
  if (old) SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(part);
  return dib;
}

BOOL GE_SetDibToBitmap(HDC dc, HBITMAP bitmap, HGLOBAL dib) {
  Locked p(dib);
  if (!p) return FALSE;
  return SetDIBits(dc, bitmap, 0, (UINT)std::abs(GE_DibHeight(p.get())), GE_GetDibBits(p.get()), (BITMAPINFO*)p.get(),
                   DIB_RGB_COLORS) != 0;
}

HGLOBAL GE_ResizeDib(HGLOBAL dib, int width, int height, COLORREF background, BOOL* unchanged) {
  int w = 0, h = 0;
  GE_GetDibSize(dib, &w, &h);
  if (w == width && h == height) {
    if (unchanged) *unchanged = TRUE;
    // The same handle comes back, not a copy. A caller that frees the old DIB after resizing has
    // to look at unchanged first; in the other case the source still belongs to the caller.
    return dib;
  }
  if (unchanged) *unchanged = FALSE;
  int bits = GE_GetDibBitCount(dib);
  HBITMAP work = CreateBitmap(width, height, 1, 1, nullptr);
  if (!work) return nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, work);
  SetBkColor(mem, background);
  RECT all{0, 0, width, height};
  // With ETO_OPAQUE and a text length of 0 this just fills the rectangle with the background
  // colour. It has to come before the drawing, which it would otherwise cover.
  ExtTextOutA(mem, 0, 0, ETO_OPAQUE, &all, "", 0, nullptr);
  // Drawn unscaled from the top left: a smaller size cuts off the right and bottom, a larger one
  // leaves background there.
  GE_DrawDib(mem, 0, 0, dib, SRCCOPY);
  SelectObject(mem, old);
  HGLOBAL out = GE_BitmapToDibOnDC(work, bits, mem, FALSE);
  DeleteDC(mem);
  DeleteObject(work);
  return out;
}

// ---- palettes ----

void GE_FreeLogPalette(LOGPALETTE* palette) { std::free(palette); }

const std::vector<PALETTEENTRY>& GE_DefaultPaletteEntries(int depth) {
  static const std::vector<PALETTEENTRY> two{{0, 0, 0, 0}, {255, 255, 255, 0}};
  static const std::vector<PALETTEENTRY> sixteen{
      {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0}, {128, 0, 0, 0},   {128, 0, 128, 0},
      {128, 128, 0, 0},   {128, 128, 128, 0}, {192, 192, 192, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0},
      {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
  static const std::vector<PALETTEENTRY> all = Cube256();
  // Depths other than 1 and 8 get the sixteen colours, so callers cut the list to the depth they
  // need. The lists are static and the reference stays valid.
  return depth == 1 ? two : depth == 8 ? all : sixteen;
}

LOGPALETTE* GE_GetDefaultLogPalette(int depth) {
  const auto& e = GE_DefaultPaletteEntries(depth);
  // The smaller of list and depth wins: depth 3 takes 8 of the 16 colours, while depth 24 is
  // clamped to 8 and still gets 16.
  size_t n = std::min<size_t>(e.size(), (size_t)1 << std::clamp(depth, 1, 8));
  LOGPALETTE* lp = NewLogPalette(n);
  if (!lp) return nullptr;
  std::memcpy(lp->palPalEntry, e.data(), n * sizeof(PALETTEENTRY));
  return lp;
}

HPALETTE GE_CreateDefaultPalette(int depth) {
  LOGPALETTE* lp = GE_GetDefaultLogPalette(depth);
  if (!lp) return nullptr;
  HPALETTE p = CreatePalette(lp);
  // CreatePalette has made its own copy of the entries, so the log palette can go at once, whether
  // or not it succeeded.
  GE_FreeLogPalette(lp);
  return p;
}

LOGPALETTE* GE_GetDibLogPalette(HGLOBAL dib) {
  Locked p(dib);
  if (!p) return nullptr;
  int n = GE_GetDibColorCount((const void*)p.get());
  if (n <= 0) return nullptr;
  bool core = GE_IsCoreHeader(p.get());
  LOGPALETTE* lp = NewLogPalette((size_t)n);
  if (!lp) return nullptr;
  const BYTE* t = p.get() + GE_DibHeaderSize(p.get());
  for (int i = 0; i < n; ++i) {
    const BYTE* q = t + (size_t)i * (core ? 3 : 4);
    // The table stores blue, green, red, so red is the third byte; the fourth byte of a long entry
    // is skipped.
    lp->palPalEntry[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
  }
  return lp;
}

BOOL GE_CreateDibPalette(HGLOBAL dib, HPALETTE* palette) {
  *palette = nullptr;
  LOGPALETTE* lp = GE_GetDibLogPalette(dib);
  // A DIB without a colour table, such as a 24-bit one, is no error: the result is TRUE with a
  // null palette, so callers have to test the pointer as well.
  if (!lp) return TRUE;
  *palette = CreatePalette(lp);
  GE_FreeLogPalette(lp);
  return *palette != nullptr;
}

LOGPALETTE* GE_GetLogPalette(HPALETTE palette) {
  WORD n = 0;
  // For a palette, GetObject delivers just its number of entries, as a WORD.
  if (!palette || !GetObject(palette, sizeof n, &n)) return nullptr;
  LOGPALETTE* lp = NewLogPalette(n);
  if (!lp) return nullptr;
  GetPaletteEntries(palette, 0, n, lp->palPalEntry);
  return lp;
}

LOGPALETTE* GE_CopyLogPalette(const LOGPALETTE* palette) {
  if (!palette) return nullptr;
  LOGPALETTE* lp = NewLogPalette(palette->palNumEntries);
  if (lp) std::memcpy(lp->palPalEntry, palette->palPalEntry, sizeof(PALETTEENTRY) * palette->palNumEntries);
  return lp;
}

HPALETTE GE_CopyPalette(HPALETTE palette) {
  LOGPALETTE* lp = GE_GetLogPalette(palette);
  if (!lp) return nullptr;
  HPALETTE p = CreatePalette(lp);
  GE_FreeLogPalette(lp);
  return p;
}

BOOL GE_PalettesEqual(HPALETTE a, HPALETTE b) {
  if (a == b) return TRUE;
  if (!a || !b) return FALSE;
  LOGPALETTE* la = GE_GetLogPalette(a);
  LOGPALETTE* lb = GE_GetLogPalette(b);
  // Entries are compared byte by byte, flags and order included, so the same colours in another
  // order count as different. A palette that can't be read equals no other handle.
  BOOL same = la && lb && la->palNumEntries == lb->palNumEntries &&
              std::memcmp(la->palPalEntry, lb->palPalEntry, sizeof(PALETTEENTRY) * la->palNumEntries) == 0;
  GE_FreeLogPalette(la);
  GE_FreeLogPalette(lb);
  return same;
}
