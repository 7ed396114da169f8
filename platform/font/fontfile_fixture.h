// Test helper: writes .FNT images and .FON modules byte by byte, so that the readers are tested
// against files built from the format's own layout rather than from our reader's structures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fontfixture {

inline void Put8(std::vector<uint8_t>& b, size_t off, uint32_t v) { b.at(off) = static_cast<uint8_t>(v); }
inline void Put16(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  Put8(b, off, v & 0xff);
  Put8(b, off + 1, v >> 8 & 0xff);
}
inline void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  Put16(b, off, v & 0xffff);
  Put16(b, off + 2, v >> 16);
}

struct FntSpec {
  uint16_t version = 0x200;
  std::string face = "Fixture";
  std::string device;
  int height = 10;
  int ascent = 8;
  int internalLeading = 2;
  int weight = 400;
  bool italic = false;
  uint8_t charSet = 0;
  uint8_t first = 0x41;
  uint8_t last = 0x43;
  uint8_t defaultChar = 0;  // counted from `first`, as in the file
  bool fixed = false;
  uint32_t flags3 = 0;      // 3.0 extension flags
  std::function<int(int ch)> width = [](int ch) { return 3 + (ch % 3); };
  // Ink of pixel (x, y) of a character: the default draws a pattern every glyph differs in.
  std::function<bool(int ch, int x, int y)> ink = [](int ch, int x, int y) { return (x * 7 + y * 3 + ch) % 5 == 0; };
};

// The header offsets are those of the format: the character table follows the 118-byte (2.0)
// or 148-byte (3.0) header, then the column-major glyph bits, then the face and device names.
inline std::vector<uint8_t> WriteFnt(const FntSpec& s) {
  const size_t header = s.version == 0x300 ? 148 : 118;
  const size_t entry = s.version == 0x300 ? 6 : 4;
  const int count = s.last - s.first + 1;
  const size_t table = static_cast<size_t>(count + 1) * entry;
  size_t bitsSize = 0;
  int maxWidth = 0;
  for (int ch = s.first; ch <= s.last; ++ch) {
    bitsSize += static_cast<size_t>(s.height) * ((s.width(ch) + 7) / 8);
    maxWidth = std::max(maxWidth, s.width(ch));
  }
  bitsSize += static_cast<size_t>(s.height);  // the closing 8-pixel glyph
  const size_t faceOff = header + table + bitsSize;
  const size_t total = faceOff + s.face.size() + 1 + (s.device.empty() ? 0 : s.device.size() + 1);
  std::vector<uint8_t> b(total, 0);
  Put16(b, 0, s.version);
  Put32(b, 2, static_cast<uint32_t>(total));
  const char copyright[] = "fixture font";
  for (size_t i = 0; i < sizeof copyright - 1; ++i) b[6 + i] = static_cast<uint8_t>(copyright[i]);
  Put16(b, 66, 0);
  Put16(b, 68, static_cast<uint32_t>(s.height - s.internalLeading) * 72 / 96);
  Put16(b, 70, 96);
  Put16(b, 72, 96);
  Put16(b, 74, static_cast<uint32_t>(s.ascent));
  Put16(b, 76, static_cast<uint32_t>(s.internalLeading));
  Put16(b, 78, 0);
  Put8(b, 80, s.italic);
  Put8(b, 81, 0);
  Put8(b, 82, 0);
  Put16(b, 83, static_cast<uint32_t>(s.weight));
  Put8(b, 85, s.charSet);
  Put16(b, 86, s.fixed ? static_cast<uint32_t>(s.width(s.first)) : 0);
  Put16(b, 88, static_cast<uint32_t>(s.height));
  Put8(b, 90, s.fixed ? 0x30 : 0x21);
  Put16(b, 91, static_cast<uint32_t>(s.width('x')));
  Put16(b, 93, static_cast<uint32_t>(maxWidth));
  Put8(b, 95, s.first);
  Put8(b, 96, s.last);
  Put8(b, 97, s.defaultChar);
  Put8(b, 98, 0);
  Put16(b, 99, 0);
  Put32(b, 101, s.device.empty() ? 0 : static_cast<uint32_t>(faceOff + s.face.size() + 1));
  Put32(b, 105, static_cast<uint32_t>(faceOff));
  Put32(b, 109, 0);
  Put32(b, 113, static_cast<uint32_t>(header + table));
  Put8(b, 117, 0);
  if (s.version == 0x300) Put32(b, 118, s.flags3);
  size_t bits = header + table;
  for (int i = 0; i <= count; ++i) {
    const int ch = s.first + i;
    const int w = i < count ? s.width(ch) : 8;
    const size_t at = header + static_cast<size_t>(i) * entry;
    Put16(b, at, static_cast<uint32_t>(w));
    if (s.version == 0x300)
      Put32(b, at + 2, static_cast<uint32_t>(bits));
    else
      Put16(b, at + 2, static_cast<uint32_t>(bits));
    if (i == count) break;
    for (int c = 0; c < (w + 7) / 8; ++c)
      for (int y = 0; y < s.height; ++y) {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k) {
          const int x = c * 8 + k;
          if (x < w && s.ink(ch, x, y)) v = static_cast<uint8_t>(v | (0x80 >> k));
        }
        b[bits++] = v;
      }
  }
  for (size_t i = 0; i < s.face.size(); ++i) b[faceOff + i] = static_cast<uint8_t>(s.face[i]);
  for (size_t i = 0; i < s.device.size(); ++i) b[faceOff + s.face.size() + 1 + i] = static_cast<uint8_t>(s.device[i]);
  return b;
}

// An MZ stub, an NE header whose resource table lists a FONTDIR (type 7) and the FONT (type 8)
// resources, and the resources themselves at 16-byte alignment.
inline std::vector<uint8_t> WriteFon(const std::vector<std::vector<uint8_t>>& fonts) {
  constexpr int kShift = 4;
  std::vector<uint8_t> b(0x40, 0);
  b[0] = 'M';
  b[1] = 'Z';
  const size_t ne = 0x80;
  Put32(b, 0x3c, ne);
  b.resize(ne + 0x40, 0);
  b[ne] = 'N';
  b[ne + 1] = 'E';
  // Font directory: count, then per font its ordinal and the first 113 header bytes, device
  // name and face name.
  std::vector<uint8_t> dir(2, 0);
  Put16(dir, 0, static_cast<uint32_t>(fonts.size()));
  for (size_t i = 0; i < fonts.size(); ++i) {
    const auto& f = fonts[i];
    const size_t at = dir.size();
    dir.resize(at + 2 + 113, 0);
    Put16(dir, at, static_cast<uint32_t>(i + 1));
    std::copy(f.begin(), f.begin() + 113, dir.begin() + static_cast<long>(at + 2));
    dir.push_back(0);  // no device name
    const uint32_t faceOff = static_cast<uint32_t>(f[105] | f[106] << 8 | f[107] << 16 | f[108] << 24);
    for (size_t k = faceOff; k < f.size() && f[k]; ++k) dir.push_back(f[k]);
    dir.push_back(0);
  }
  const size_t rsrc = b.size();
  const size_t rsrcSize = 2 + 8 + 12 + 8 + 12 * fonts.size() + 2;
  const size_t resident = rsrc + rsrcSize;
  Put16(b, ne + 0x24, static_cast<uint32_t>(rsrc - ne));
  Put16(b, ne + 0x26, static_cast<uint32_t>(resident - ne));
  b.resize(resident + 8, 0);  // resident names: an empty table is enough here
  auto align = [&] { b.resize((b.size() + (1u << kShift) - 1) & ~((1u << kShift) - 1), 0); };
  align();
  std::vector<std::pair<size_t, size_t>> places;
  for (const auto* data : [&] {
         std::vector<const std::vector<uint8_t>*> all{&dir};
         for (const auto& f : fonts) all.push_back(&f);
         return all;
       }()) {
    places.emplace_back(b.size(), data->size());
    b.insert(b.end(), data->begin(), data->end());
    align();
  }
  size_t p = rsrc;
  Put16(b, p, kShift);
  p += 2;
  auto entry = [&](size_t index, uint16_t id) {
    Put16(b, p, static_cast<uint32_t>(places[index].first >> kShift));
    Put16(b, p + 2, static_cast<uint32_t>((places[index].second + (1u << kShift) - 1) >> kShift));
    Put16(b, p + 4, 0x0c30);
    Put16(b, p + 6, id);
    p += 12;
  };
  Put16(b, p, 0x8007);
  Put16(b, p + 2, 1);
  p += 8;
  entry(0, 0x8000 | 100);
  Put16(b, p, 0x8008);
  Put16(b, p + 2, static_cast<uint32_t>(fonts.size()));
  p += 8;
  for (size_t i = 0; i < fonts.size(); ++i) entry(i + 1, static_cast<uint16_t>(0x8000 | (i + 1)));
  Put16(b, p, 0);
  return b;
}

}  // namespace fontfixture
