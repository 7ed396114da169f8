// Bitmap fonts of the layer: the built-in families and fonts added from Windows font resource
// files (.FNT, or .FON modules holding FONT resources). The drawing library realises a logical
// font through Realize() and draws glyphs from the answer; nothing here knows about device
// contexts, colours or clipping.
//
// Glyph bitmaps are one bit per pixel, most significant bit leftmost, rows top to bottom, each
// row `stride` bytes. Every glyph of a face has the face's cell height; its width is its advance
// (proportional faces) or the fixed pitch. Bold and italic are in the glyphs (a face realised
// with weight >= 600 and no bold design is emboldened by a one-pixel smear, which widens each
// advance by the overhang; italic is sheared). Underline and strike-out are left to the caller,
// who draws them at the metrics' positions.
//
// A request well beyond a face's largest design (printer resolutions) is served by a design
// scaled by a whole factor up to 16, the one closest to the height asked and at most a pixel
// larger: every pixel of the styled glyphs becomes factor x factor, and all metrics, advances
// and overhangs are the design's times the factor. Requests among the designs get them as drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/export.h"

namespace pf::font {

// What a caller asks for: the fields of a logical font that choose a face.
struct Request {
  int height = 0;          // > 0: cell height; < 0: character height (cell minus internal leading); 0: default
  int width = 0;           // average width wanted; 0: the face's own
  int weight = 400;        // 0 means 400
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 0;     // ANSI_CHARSET 0, DEFAULT_CHARSET 1, SYMBOL_CHARSET 2, OEM_CHARSET 255
  uint8_t pitchAndFamily = 0;  // low 2 bits: DEFAULT 0 / FIXED 1 / VARIABLE 2; high nibble: family
  std::string faceName;    // empty: chosen by pitch and family
};

// The metrics of a realised face, in pixels, with the meaning of the platform's text metrics.
struct Metrics {
  int height = 0;            // cell height = ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;
  int overhang = 0;          // extra width added by synthesised bold or italic
  int digitizedAspectX = 96;
  int digitizedAspectY = 96;
  uint8_t firstChar = 0x20;
  uint8_t lastChar = 0xff;
  uint8_t defaultChar = 0x80;  // drawn for characters outside [firstChar, lastChar]
  uint8_t breakChar = 0x20;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t pitchAndFamily = 0;  // as the platform reports it: bit 0 set means VARIABLE pitch
  uint8_t charSet = 0;
  int underlinePosition = 0;   // rows below the baseline of the underline's top row
  int underlineThickness = 1;
  int strikeOutPosition = 0;   // rows above the baseline of the strike-out's top row
};

struct Glyph {
  int width = 0;               // pixels, = advance
  int height = 0;              // = Metrics::height
  int stride = 0;              // bytes per row
  const uint8_t* bits = nullptr;
};

// A realised font: one face at one size, weight and style. Immutable and shareable between
// threads once returned.
class Face {
 public:
  virtual ~Face() = default;
  virtual const Metrics& metrics() const = 0;
  virtual std::string faceName() const = 0;   // the name the platform reports (GetTextFace)
  virtual int advance(uint8_t ch) const = 0;  // pixels, including the overhang
  virtual Glyph glyph(uint8_t ch) const = 0;  // characters outside the range give the default char
};

// The best face for a request (never null: an unknown face name falls back by pitch and family,
// then to the default proportional family). Equal requests answer the same object.
PFAPI std::shared_ptr<const Face> Realize(const Request& request);

// Face names the layer offers, built-in families first, then added fonts, each once.
PFAPI std::vector<std::string> FaceNames();

// The sizes (cell heights) a face name has as designed; empty for an unknown name.
PFAPI std::vector<int> DesignHeights(const std::string& faceName);

// Fonts from a Windows font resource file (a .FNT file, or a .FON module with FONT resources),
// given by host path. AddFontFile answers the number of fonts added (0: not a font file; nothing
// is added). Adding the same file again counts a reference; RemoveFontFile drops one and answers
// false for a file that was not added.
PFAPI int AddFontFile(const std::string& hostPath);
PFAPI bool RemoveFontFile(const std::string& hostPath);

// The same for font resources already in memory (one .FNT image each).
PFAPI int AddFontImage(const std::string& key, const std::vector<uint8_t>& fntImage);
PFAPI bool RemoveFontImage(const std::string& key);

// The request that realises a stock font, by its GetStockObject index: OEM_FIXED_FONT 10,
// ANSI_FIXED_FONT 11, ANSI_VAR_FONT 12, SYSTEM_FONT 13, DEVICE_DEFAULT_FONT 14,
// SYSTEM_FIXED_FONT 16, DEFAULT_GUI_FONT 17. Any other index answers the system font's request.
PFAPI Request StockRequest(int stockIndex);

}  // namespace pf::font
