// The graphics editors' lowest layer: device-independent bitmaps (DIBs) in movable global memory
// (header, colour table and pixel rows without gaps), conversions between DIBs and device
// bitmaps, palettes, and DIBs read from and written to files.
//
// A DIB handle is an HGLOBAL. Every function that locks one unlocks it before returning. Headers
// are written as the 40-byte BITMAPINFOHEADER; the 12-byte BITMAPCOREHEADER is read as well (a
// header whose first word is not 40 is taken as the short form).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The open file the readers and writers work on: the class library's file operations.
class GE_CFile {
 public:
  virtual ~GE_CFile() = default;
  // Reads up to `count` bytes; answers how many were read.
  virtual UINT Read(void* buffer, UINT count) = 0;
  virtual bool Write(const void* buffer, UINT count) = 0;
  virtual DWORD GetPosition() const = 0;
  virtual bool Seek(DWORD position) = 0;
  virtual DWORD GetLength() const = 0;
};

// A file in memory (resource data handed over by the host, undo streams, clipboard bytes).
class GE_CMemFile : public GE_CFile {
 public:
  GE_CMemFile() = default;
  explicit GE_CMemFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  UINT Read(void* buffer, UINT count) override;
  bool Write(const void* buffer, UINT count) override;
  DWORD GetPosition() const override { return (DWORD)pos_; }
  bool Seek(DWORD position) override;
  DWORD GetLength() const override { return (DWORD)bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// ---- the header and its parts (on a locked DIB) ----
// The bits per pixel a depth is stored in: 1, 4 (for 3, eight colours, too), 8 or 24.
inline int GE_StoredBits(int depth) { return depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24; }
// Appends a little-endian number of `bytes` bytes.
inline void GE_AppendLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back((uint8_t)(value >> (8 * i)));
}
inline int GE_DibStride(int width, int bits) { return (width * bits + 31) / 32 * 4; }
void GE_InitDibHeader(BITMAPINFOHEADER* header, int width, int height, int depth, DWORD compression);
bool GE_IsCoreHeader(const void* dib);
int GE_GetDibColorCount(const void* dib);
int GE_GetDibPaletteSize(const void* dib);  // bytes of the colour table
BYTE* GE_GetDibBits(void* dib);
int GE_DibHeaderSize(const void* dib);  // 40 or 12
int GE_DibWidth(const void* dib);
int GE_DibHeight(const void* dib);
int GE_DibBitCount(const void* dib);
// Header + colour table + image bytes (biSizeImage, or height x stride when it is 0).
size_t GE_DibByteCount(const void* dib);
// Whether `size` bytes hold a DIB the editors can take: a header of either form, width and height
// within 1..32767 (the height may be negative only without compression), a bit count of 1, 4, 8 or
// 24 (16 and 32 for a preview), a compression that fits the bit count, and the colour table and
// image inside the block.
bool GE_IsValidDib(const void* dib, size_t size);

// ---- handle forms ----
void GE_GetDibSize(HGLOBAL dib, int* width, int* height);
int GE_GetDibBitCount(HGLOBAL dib);
int GE_GetDibColorCount(HGLOBAL dib);
BOOL GE_IsDibCompressed(HGLOBAL dib);
HGLOBAL GE_CreateDib(int width, int height, int depth, BYTE fill);
void GE_FreeDib(HGLOBAL dib);
HGLOBAL GE_CopyDib(HGLOBAL dib);
// A DIB from bytes (a copy), or null when they are no valid DIB.
HGLOBAL GE_DibFromBytes(const void* bytes, size_t size);
std::vector<uint8_t> GE_DibBytes(HGLOBAL dib);

// ---- files ----
BOOL GE_WriteDib(GE_CFile& file, HGLOBAL dib, BOOL withFileHeader);
// `count` 0: the rest of the file. Null on a missing or wrong file header, a short read, or bytes
// that are no valid DIB.
HGLOBAL GE_ReadDib(GE_CFile& file, DWORD count, BOOL withFileHeader);

// ---- drawing and conversions ----
BOOL GE_DrawDib(HDC dc, int x, int y, HGLOBAL dib, DWORD rop);
// 1:1 from (sourceX, sourceY), counted from the top, into `dest`.
BOOL GE_DrawDibPart(HDC dc, const RECT& dest, HGLOBAL dib, int sourceX, int sourceY, DWORD rop);
HGLOBAL GE_ResizeDib(HGLOBAL dib, int width, int height, COLORREF background, BOOL* unchanged);
HBITMAP GE_DibToBitmap(HGLOBAL dib, HPALETTE palette);
HGLOBAL GE_BitmapToDib(HBITMAP bitmap, int bitCount, HPALETTE palette, BOOL compress);
HGLOBAL GE_BitmapToDibOnDC(HBITMAP bitmap, int bitCount, HDC dc, BOOL compress);
HBITMAP GE_DibToDeviceBitmap(HGLOBAL dib, int bitCount, HPALETTE palette);
HGLOBAL GE_ExtractDib(HBITMAP bitmap, HDC dc, const RECT& rect, int bitCount, HPALETTE palette);
BOOL GE_SetDibToBitmap(HDC dc, HBITMAP bitmap, HGLOBAL dib);
// The display's planes and bits per pixel, read once from the screen.
void GE_DisplayFormat(int* planes, int* bitsPixel);

// ---- palettes ----
// LOGPALETTE records (version 0x300) are allocated with std::malloc; the receiver frees them with
// GE_FreeLogPalette.
void GE_FreeLogPalette(LOGPALETTE* palette);
// The default colour tables: 2 entries for depth 1, 256 for depth 8, 16 for the others.
const std::vector<PALETTEENTRY>& GE_DefaultPaletteEntries(int depth);
LOGPALETTE* GE_GetDibLogPalette(HGLOBAL dib);
BOOL GE_CreateDibPalette(HGLOBAL dib, HPALETTE* palette);  // TRUE with null when none is needed
LOGPALETTE* GE_GetDefaultLogPalette(int depth);            // 1 << depth entries
HPALETTE GE_CreateDefaultPalette(int depth);
LOGPALETTE* GE_GetLogPalette(HPALETTE palette);
HPALETTE GE_CopyPalette(HPALETTE palette);
BOOL GE_PalettesEqual(HPALETTE a, HPALETTE b);
LOGPALETTE* GE_CopyLogPalette(const LOGPALETTE* palette);
