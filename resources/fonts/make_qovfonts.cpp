// Writes the font file "QOVFONTS.FON" that lies beside the programs and libraries: the main
// program's six view fonts (Peerline4X6, Peerline8X8, Peerline8X10, Peerline10X14, Peerline12X16
// and a bold Peerline8X8) and the editor library's five bitmap fonts (PL4x6, PL8x8, PL8x10,
// PL10x14 and PL12x16, which the editor registers as "qovfonts.fon": file names are case-blind, so
// the two are one file). Each is a version 2.0 font resource in one font module. The PL faces have
// the same cells and glyphs as the Peerline faces of the same size, normal weight and fixed pitch;
// their nominal point sizes are the ones the editor knows them by (6, 8, 10, 12 and 15).
//
// The glyphs are the layer's own fixed-pitch designs: for each cell the tallest design that fits
// (then the widest), placed in the cell centred across and resting on its bottom row, the rows
// above it being the font's internal leading. Usage: make_qovfonts OUTPUT
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pfi/fontface.h"

namespace {

struct CellSpec {
  const char* face;
  int width, height, weight;
  int points;  // nominal point size; 0: the ascent at 96 pixels per inch
};

const CellSpec kCells[] = {
    // The main program's view fonts.
    {"Peerline4X6", 4, 6, 400, 0},
    {"Peerline8X8", 8, 8, 400, 0},
    {"Peerline8X10", 8, 10, 400, 0},
    {"Peerline10X14", 10, 14, 400, 0},
    {"Peerline12X16", 12, 16, 400, 0},
    {"Peerline8X8", 8, 8, 700, 0},
    // The editor library's bitmap fonts.
    {"PL4x6", 4, 6, 400, 6},
    {"PL8x8", 8, 8, 400, 8},
    {"PL8x10", 8, 10, 400, 10},
    {"PL10x14", 10, 14, 400, 12},
    {"PL12x16", 12, 16, 400, 15},
};

constexpr int kFirst = 0x20, kLast = 0xff;
constexpr size_t kFntHeader = 118;  // version 2.0 header; the character table follows it

void Put8(std::vector<uint8_t>& b, size_t at, unsigned v) { b.at(at) = static_cast<uint8_t>(v); }
void Put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
  Put8(b, at, v & 0xff);
  Put8(b, at + 1, (v >> 8) & 0xff);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xffff);
  Put16(b, at + 2, v >> 16);
}

// The layer's fixed-pitch face that best fills a cell: the largest design height that fits, then
// the widest design of that height that fits.
std::shared_ptr<const pf::font::Face> ChooseDesign(const CellSpec& cell) {
  std::shared_ptr<const pf::font::Face> best;
  for (int h : pf::font::DesignHeights("Courier")) {
    if (h > cell.height) continue;
    for (int w = cell.width; w >= 1; --w) {
      pf::font::Request rq;
      rq.height = h;
      rq.width = w;
      rq.weight = cell.weight;
      rq.pitchAndFamily = 0x31;
      rq.faceName = "Courier";
      auto face = pf::font::Realize(rq);
      const auto& m = face->metrics();
      if (m.height > cell.height || face->advance('M') > cell.width) continue;
      if (!best || m.height > best->metrics().height ||
          (m.height == best->metrics().height && face->advance('M') > best->advance('M')))
        best = face;
      break;
    }
  }
  return best;
}

// The debugger views' marker characters have shapes of their own in the view fonts (the
// Peerline faces): 0x82 the line the program stopped at, a solid arrow pointing right; 0x8B the
// line of an outer call, the same arrow in outline; 0x83 the line of the previous stop, a small
// solid arrow; 0x84 and 0x85 a breakpoint on the line, a solid disc; 0x86 breakpoints present, a
// ring; 0x88 stepping on or an enabled breakpoint, a solid diamond; 0x8A a disabled breakpoint,
// the diamond in outline; 0x89 the stop at a breakpoint, the ring around a small solid arrow. The
// shape fills a square centred in the cell, one pixel clear of the cell's edges when the cell is
// 6 pixels or more. 0x81, the column separator of the address columns, is a vertical line down
// the middle of the whole cell, so that the lines of a view join into one rule.
bool IsMarker(int code) {
  return code == 0x81 || (code >= 0x82 && code <= 0x86) || (code >= 0x88 && code <= 0x8B);
}

bool MarkerInk(int code, int x, int y, int width, int height) {
  const int side = std::min(width, height);
  const int n = side >= 6 ? side - 2 : side;
  const int u = x - (width - n) / 2, v = y - (height - n) / 2;
  const double c = (n - 1) / 2.0;
  auto arrow = [&](int uu, int vv, int size, double centre) {
    if (uu < 0 || vv < 0 || uu >= size || vv >= size) return false;
    return 2 * std::abs(vv - centre) <= (size - 1) - uu + 0.5;
  };
  auto disc = [&](int uu, int vv) {
    if (uu < 0 || vv < 0 || uu >= n || vv >= n) return false;
    const double du = uu - c, dv = vv - c, r = n / 2.0;
    return du * du + dv * dv <= r * r;
  };
  auto outline = [&](auto&& inside, int uu, int vv) {
    return inside(uu, vv) && !(inside(uu - 1, vv) && inside(uu + 1, vv) && inside(uu, vv - 1) && inside(uu, vv + 1));
  };
  auto solidArrow = [&](int uu, int vv) { return arrow(uu, vv, n, c); };
  auto diamond = [&](int uu, int vv) {
    return uu >= 0 && vv >= 0 && uu < n && vv < n && std::abs(uu - c) + std::abs(vv - c) <= n / 2.0;
  };
  switch (code) {
    case 0x81: return x == (width - 1) / 2 && y >= 0 && y < height;
    case 0x82: return solidArrow(u, v);
    case 0x83: {
      const int inner = n >= 6 ? n - 2 : n;
      return arrow(u - (n - inner) / 2, v - (n - inner) / 2, inner, (inner - 1) / 2.0);
    }
    case 0x8B: return outline(solidArrow, u, v);
    case 0x84:
    case 0x85: return disc(u, v);
    case 0x86: return outline(disc, u, v);
    case 0x88: return diamond(u, v);
    case 0x8A: return outline(diamond, u, v);
    case 0x89: {
      if (outline(disc, u, v)) return true;
      const int inner = n - 4;
      return inner >= 2 ? arrow(u - 2, v - 2, inner, (inner - 1) / 2.0) : solidArrow(u, v);
    }
    default: return false;
  }
}

// One font resource: header, character table (width and offset of each character and of the
// closing entry), the glyph bits column by column, then the face name.
std::vector<uint8_t> MakeFnt(const CellSpec& cell) {
  auto face = ChooseDesign(cell);
  const int count = kLast - kFirst + 1;
  const int columns = (cell.width + 7) / 8;
  const size_t table = static_cast<size_t>(count + 1) * 4;
  const size_t bitsAt = kFntHeader + table;
  const size_t bitsSize = static_cast<size_t>(count) * columns * cell.height + cell.height;
  const size_t faceAt = bitsAt + bitsSize;
  const std::string name = cell.face;
  const size_t total = faceAt + name.size() + 1;
  std::vector<uint8_t> b(total, 0);

  const auto& m = face->metrics();
  const int top = cell.height - m.height;  // rows above the design
  const int left = std::max(0, (cell.width - face->advance('M')) / 2);
  const int ascent = m.ascent + top;

  Put16(b, 0, 0x200);
  Put32(b, 2, static_cast<uint32_t>(total));
  const char notice[] = "View fonts of the environment";
  for (size_t i = 0; i < sizeof notice - 1; ++i) b[6 + i] = static_cast<uint8_t>(notice[i]);
  Put16(b, 66, 0);                                          // raster font
  Put16(b, 68, static_cast<unsigned>(cell.points ? cell.points : ascent * 72 / 96));  // points
  Put16(b, 70, 96);
  Put16(b, 72, 96);
  Put16(b, 74, static_cast<unsigned>(ascent));
  Put16(b, 76, static_cast<unsigned>(m.internalLeading + top));
  Put16(b, 78, 0);
  Put16(b, 83, static_cast<unsigned>(cell.weight));
  Put8(b, 85, 0);                                           // ANSI character set
  Put16(b, 86, static_cast<unsigned>(cell.width));          // fixed pitch
  Put16(b, 88, static_cast<unsigned>(cell.height));
  Put8(b, 90, 0x30);                                        // fixed pitch, modern family
  Put16(b, 91, static_cast<unsigned>(cell.width));
  Put16(b, 93, static_cast<unsigned>(cell.width));
  Put8(b, 95, kFirst);
  Put8(b, 96, kLast);
  Put8(b, 97, '.' - kFirst);                                // default character
  Put8(b, 98, 0);                                           // break character: the space
  Put16(b, 99, static_cast<unsigned>(columns));             // width bytes
  Put32(b, 105, static_cast<uint32_t>(faceAt));
  Put32(b, 113, static_cast<uint32_t>(bitsAt));

  size_t at = bitsAt;
  for (int i = 0; i <= count; ++i) {
    const size_t entry = kFntHeader + static_cast<size_t>(i) * 4;
    if (i == count) {  // the closing entry: an empty 8-pixel glyph
      Put16(b, entry, 8);
      Put16(b, entry + 2, static_cast<unsigned>(at));
      break;
    }
    Put16(b, entry, static_cast<unsigned>(cell.width));
    Put16(b, entry + 2, static_cast<unsigned>(at));
    const pf::font::Glyph g = face->glyph(static_cast<uint8_t>(kFirst + i));
    const int code = kFirst + i;
    const bool marker = cell.points == 0 && IsMarker(code);  // the view fonts only
    auto ink = [&](int x, int y) {
      if (marker) return MarkerInk(code, x, y, cell.width, cell.height);
      const int gx = x - left, gy = y - top;
      if (gx < 0 || gy < 0 || gx >= g.width || gy >= g.height || !g.bits) return false;
      return (g.bits[static_cast<size_t>(gy) * g.stride + gx / 8] & (0x80 >> (gx % 8))) != 0;
    };
    for (int c = 0; c < columns; ++c)
      for (int y = 0; y < cell.height; ++y) {
        unsigned v = 0;
        for (int k = 0; k < 8; ++k) {
          const int x = c * 8 + k;
          if (x < cell.width && ink(x, y)) v |= 0x80u >> k;
        }
        b[at++] = static_cast<uint8_t>(v);
      }
  }
  at += static_cast<size_t>(cell.height);
  for (size_t i = 0; i < name.size(); ++i) b[faceAt + i] = static_cast<uint8_t>(name[i]);
  return b;
}

// The font module: a DOS stub, an NE header whose resource table lists the font directory (type
// 7) and the fonts (type 8), the resident name table with the module's name, and the resources
// at 16-byte alignment.
std::vector<uint8_t> MakeFon(const std::vector<std::vector<uint8_t>>& fonts) {
  constexpr unsigned kShift = 4;
  const size_t ne = 0x80;
  std::vector<uint8_t> b(ne + 0x40, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3c, ne);
  b[ne] = 'N';
  b[ne + 1] = 'E';
  Put16(b, ne + 0x0c, 0x8000);  // a library module
  Put8(b, ne + 0x36, 2);        // for the windowed system

  // Font directory: the count, then for each font its ordinal, the first 113 header bytes, an
  // empty device name and the face name.
  std::vector<uint8_t> dir(2, 0);
  Put16(dir, 0, static_cast<unsigned>(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    const auto& f = fonts[i];
    const size_t at = dir.size();
    dir.resize(at + 2 + 113, 0);
    Put16(dir, at, static_cast<unsigned>(i + 1));
    std::copy(f.begin(), f.begin() + 113, dir.begin() + static_cast<long>(at + 2));
    dir.push_back(0);
    const uint32_t faceAt = f[105] | f[106] << 8 | f[107] << 16 | static_cast<uint32_t>(f[108]) << 24;
    for (size_t k = faceAt; k < f.size() && f[k]; ++k) dir.push_back(f[k]);
    dir.push_back(0);
  }

  const size_t rsrc = b.size();
  const size_t rsrcSize = 2 + 8 + 12 + 8 + 12 * fonts.size() + 2;
  const size_t resident = rsrc + rsrcSize;
  const std::string module = "QOVFONTS";
  Put16(b, ne + 0x24, static_cast<unsigned>(rsrc - ne));
  Put16(b, ne + 0x26, static_cast<unsigned>(resident - ne));
  b.resize(resident, 0);
  b.push_back(static_cast<uint8_t>(module.size()));
  b.insert(b.end(), module.begin(), module.end());
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);  // end of the resident names
  auto align = [&] { b.resize((b.size() + (1u << kShift) - 1) & ~static_cast<size_t>((1u << kShift) - 1), 0); };
  align();

  std::vector<std::pair<size_t, size_t>> places;
  auto place = [&](const std::vector<uint8_t>& data) {
    places.emplace_back(b.size(), data.size());
    b.insert(b.end(), data.begin(), data.end());
    align();
  };
  place(dir);
  for (const auto& f : fonts) place(f);

  size_t p = rsrc;
  Put16(b, p, kShift);
  p += 2;
  auto entry = [&](size_t index, unsigned id) {
    Put16(b, p, static_cast<unsigned>(places[index].first >> kShift));
    Put16(b, p + 2, static_cast<unsigned>((places[index].second + (1u << kShift) - 1) >> kShift));
    Put16(b, p + 4, 0x0c30);  // moveable, shared, preloaded
    Put16(b, p + 6, id);
    p += 12;
  };
  Put16(b, p, 0x8007);
  Put16(b, p + 2, 1);
  p += 8;
  entry(0, 0x8000 | 100);
  Put16(b, p, 0x8008);
  Put16(b, p + 2, static_cast<unsigned>(fonts.size()));
  p += 8;
  for (size_t i = 0; i < fonts.size(); ++i) entry(i + 1, 0x8000u | static_cast<unsigned>(i + 1));
  Put16(b, p, 0);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_qovfonts OUTPUT\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> fonts;
  for (const CellSpec& cell : kCells) {
    if (!ChooseDesign(cell)) {
      std::fprintf(stderr, "make_qovfonts: no design fits %s\n", cell.face);
      return 1;
    }
    fonts.push_back(MakeFnt(cell));
  }
  const std::vector<uint8_t> file = MakeFon(fonts);
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::perror(tmp.c_str());
    return 1;
  }
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
