// One font design as the face builder sees it, whether built in or read from a font resource
// file, and the readers of the .FNT and .FON formats.
#pragma once

#include <pf/export.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pf::font {

// A design at its own size: glyph i is code first + i, `cell` rows of ceil(width / 8) bytes each
// at bits + offsets[i], most significant bit leftmost.
struct Design {
  std::string faceName;
  int cell = 0;
  int ascent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveWidth = 0;
  int maxWidth = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 0;
  uint8_t pitchAndFamily = 0;  // bit 0 set: variable pitch
  uint8_t firstChar = 0x20;
  uint8_t lastChar = 0xff;
  uint8_t defaultChar = 0x7f;  // absolute code
  uint8_t breakChar = 0x20;    // absolute code
  int dpiX = 96;
  int dpiY = 96;
  std::vector<uint16_t> widths;
  std::vector<uint32_t> offsets;
  const uint8_t* bits = nullptr;
  size_t bitsSize = 0;
  std::vector<uint8_t> ownBits;  // the storage `bits` points into, for designs read from files

  Design() = default;
  Design(const Design&) = delete;
  Design& operator=(const Design&) = delete;

  bool fixedPitch() const { return (pitchAndFamily & 1) == 0; }
  int em() const { return cell - internalLeading; }
};

// Reads one .FNT image (versions 2.0 and 3.0). Null with a reason in *error when refused.
PFAPI std::shared_ptr<Design> ReadFnt(const uint8_t* data, size_t size, std::string* error);

// Reads a .FNT image or a .FON module (MZ + NE with FONT resources): every font it holds, or
// none with a reason when any part of it is malformed.
PFAPI std::vector<std::shared_ptr<Design>> ReadFontResourceFile(const uint8_t* data, size_t size,
                                                          std::string* error);

}  // namespace pf::font
