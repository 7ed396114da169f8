// Raster fonts in the layout of the .FNT file, versions 2.0 and 3.0: the header record, the 3.0
// extension, the three texts and the glyph store (one 1-bit DIB per character code, a set bit a
// paper pixel), read with every offset checked and written with the offsets computed.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "easel/dib.h"

// Header field offsets.
namespace fnt {
constexpr size_t kVersion = 0, kSize = 2, kCopyright = 6, kType = 66, kPoints = 68, kVertRes = 70, kHorizRes = 72,
                 kAscent = 74, kInternalLeading = 76, kExternalLeading = 78, kItalic = 80, kUnderline = 81,
                 kStrikeOut = 82, kWeight = 83, kCharSet = 85, kPixWidth = 86, kPixHeight = 88,
                 kPitchAndFamily = 90, kAvgWidth = 91, kMaxWidth = 93, kFirstChar = 95, kLastChar = 96,
                 kDefaultChar = 97, kBreakChar = 98, kWidthBytes = 99, kDevice = 101, kFace = 105,
                 kBitsPointer = 109, kBitsOffset = 113, kReserved = 117;
constexpr size_t kHeader2 = 118, kHeader3 = 148, kExtension = 30;
}  // namespace fnt

// One glyph per code from the first to the last; the store owns its DIBs.
class CFontData {
 public:
  CFontData() = default;
  ~CFontData();
  CFontData(const CFontData&) = delete;
  CFontData& operator=(const CFontData&) = delete;
  CFontData(CFontData&& o) noexcept;
  CFontData& operator=(CFontData&& o) noexcept;

  int GetFirst() const { return first_; }
  int GetLast() const { return last_; }
  HGLOBAL GetGlyph(int code) const;
  int GetGlyphWidth(int code) const;
  // Replaces a glyph; the store takes the DIB.
  void SetGlyph(int code, HGLOBAL dib);

  BOOL CreateBlankGlyphs(int first, int last, int width, int height);
  BOOL SetRange(int first, int last, int width, int height);
  BOOL ResizeAll(int width, int height);  // -1 keeps a glyph's own dimension

  size_t GetTableSize(int version) const;
  size_t GetBitsSize() const;
  // A glyph of width w and height h from the file's h x ceil(w / 8) bytes, and back.
  static HGLOBAL ReadGlyph(int width, int height, const uint8_t* bytes);
  static void WriteGlyph(HGLOBAL glyph, std::vector<uint8_t>& out);

 private:
  void Free();
  int first_ = -1, last_ = -1;
  std::vector<HGLOBAL> glyphs_;
};

// A font: what the editor keeps between reading and writing.
struct GE_Font {
  std::array<uint8_t, fnt::kHeader2> header{};  // bytes 0-108 hold the record; the rest is computed
  std::array<uint8_t, fnt::kExtension> extension{};
  std::string copyright, face, device;
  CFontData glyphs;

  int Field(size_t offset, int bytes) const;
  void SetField(size_t offset, int bytes, int value);
  int Version() const { return Field(fnt::kVersion, 2); }
};

// What a refused read shows and answers.
struct GE_FontRefusal {
  HRESULT result = 0;
  UINT messageId = 0;   // 2252, 2253, or 0 with the text alone
  std::string message;  // the text of the message box
};

// Reads the font at the start of `bytes` (the font resource, the .FNT file, the editor's data).
// On a refusal the font is left as it was.
bool GE_ReadFont(const uint8_t* bytes, size_t size, GE_Font& font, GE_FontRefusal* refusal);
// Writes the font; false with a message when the 2.0 form cannot hold its offsets.
bool GE_WriteFont(const GE_Font& font, std::vector<uint8_t>& out, std::string* error);
// A new font as the wizard's defaults make it (or its choices): 2.0, 8-pixel glyphs of the size.
void GE_NewFont(GE_Font& font, int first, int last, int points, int weight, int family, int charSet,
                bool italic, bool underline, bool strikeOut, bool proportional);
