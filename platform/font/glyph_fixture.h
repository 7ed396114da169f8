// Test helper shared by the font tests: reading a glyph's pixels and building a face request.
#pragma once

#include <string>

#include "pfi/fontface.h"

namespace fontfixture {

// Whether pixel (x, y) of a glyph is inked (rows of whole bytes, leftmost pixel in the top bit).
inline bool Ink(const pf::font::Glyph& g, int x, int y) { return g.bits[y * g.stride + x / 8] & (0x80 >> (x % 8)); }

// A request for a face by name and cell height.
inline pf::font::Request Named(const std::string& face, int height, int weight = 400, bool italic = false) {
  pf::font::Request rq;
  rq.faceName = face;
  rq.height = height;
  rq.weight = weight;
  rq.italic = italic;
  return rq;
}

}  // namespace fontfixture
