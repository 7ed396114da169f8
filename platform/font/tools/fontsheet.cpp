// Prints the glyphs of a realised font as text ('#' ink, '.' paper), sixteen characters to a
// band, with the face's metrics first, so that a person can see how the glyphs read.
//
//   fontsheet [-b] [-i] [-f FONTFILE] [FACE [HEIGHT [FIRST LAST]]]
//   fontsheet -t "some text" [-b] [-i] [FACE [HEIGHT]]      (one line of text instead)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pfi/fontface.h"

namespace {

// Turns the command line into one Request, realises it, prints the face's metrics and then draws
// characters through Band, either the bytes of a given text or a range in groups of sixteen. Font
// files named with -f are added while the arguments are being read, so they are available by the
// time the face is realised. Pixels are read straight from the glyph's rows, with the leftmost
// pixel in the top bit of each byte.
bool Ink(const pf::font::Glyph& g, int x, int y) { return g.bits[y * g.stride + x / 8] & (0x80 >> (x % 8)); }

void Band(const pf::font::Face& face, const std::vector<uint8_t>& chars) {
  const int h = face.metrics().height;
  std::string header;
  for (uint8_t ch : chars) {
    char label[8];
    std::snprintf(label, sizeof label, "%02X", ch);
    // A cell is the advance plus one column, matching the separator drawn after each glyph below,
    // so the labels stay above their glyphs.
    std::string cell(static_cast<size_t>(face.advance(ch)) + 1, ' ');
    // Both lengths are capped at the cell, so a narrow cell cuts its label instead of growing and
    // pushing the later ones right: an advance of 0 leaves one digit.
    cell.replace(0, std::min(cell.size(), std::strlen(label)), label, std::min(cell.size(), std::strlen(label)));
    header += cell;
  }
  std::printf("%s\n", header.c_str());
  for (int y = 0; y < h; ++y) {
    std::string line;
    for (uint8_t ch : chars) {
      const pf::font::Glyph g = face.glyph(ch);
      for (int x = 0; x < g.width; ++x) line += Ink(g, x, y) ? '#' : '.';
      // The separator column marks the last row above the baseline: with an ascent of 11 that is
      // row 10.
      line += y == face.metrics().ascent - 1 ? '_' : ' ';
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  pf::font::Request rq;
  rq.faceName = "MS Sans Serif";
  rq.height = 13;
  std::string text;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-b")) {
      rq.weight = 700;
    } else if (!std::strcmp(argv[i], "-i")) {
      rq.italic = true;
    } else if (!std::strcmp(argv[i], "-t") && i + 1 < argc) {
      text = argv[++i];
    } else if (!std::strcmp(argv[i], "-f") && i + 1 < argc) {
      const int n = pf::font::AddFontFile(argv[++i]);
      if (n == 0) {
        std::fprintf(stderr, "fontsheet: %s is not a font file\n", argv[i]);
        return 1;
      }
      std::printf("%d font(s) added from %s\n", n, argv[i]);
    } else {
      rest.emplace_back(argv[i]);
    }
  }
  if (rest.size() > 0) rq.faceName = rest[0];
  // A negative number asks for a character height, and text that is not a number gives 0, the
  // default height.
  if (rest.size() > 1) rq.height = std::atoi(rest[1].c_str());
  int first = 0x20, last = 0xff;
  // FIRST counts only together with LAST. Base 0 accepts 0x41 as well as 65, and the mask keeps
  // both within one byte.
  if (rest.size() > 3) {
    first = static_cast<int>(std::strtol(rest[2].c_str(), nullptr, 0)) & 0xff;
    last = static_cast<int>(std::strtol(rest[3].c_str(), nullptr, 0)) & 0xff;
  }
  auto face = pf::font::Realize(rq);
  const auto& m = face->metrics();
  std::printf("%s: height %d ascent %d descent %d internal %d external %d ave %d max %d weight %d overhang %d "
              "pitch/family 0x%02X charset %d italic %d\n\n",
              face->faceName().c_str(), m.height, m.ascent, m.descent, m.internalLeading, m.externalLeading,
              m.aveCharWidth, m.maxCharWidth, m.weight, m.overhang, m.pitchAndFamily, m.charSet, m.italic);
  if (!text.empty()) {
    // The conversion to uint8_t maps negative char values to 0x80 and above, so they pick the
    // right glyphs.
    Band(*face, std::vector<uint8_t>(text.begin(), text.end()));
    return 0;
  }
  // The int counter can step past 0xff and end the loop; the default range 0x20 to 0xff gives 14
  // bands.
  for (int start = first; start <= last; start += 16) {
    std::vector<uint8_t> chars;
    for (int ch = start; ch < start + 16 && ch <= last; ++ch) chars.push_back(static_cast<uint8_t>(ch));
    Band(*face, chars);
  }
  return 0;
}
