// Readers of the Windows raster font formats: the .FNT image (versions 2.0 and 3.0) and the
// .FON module, an MZ + NE executable whose resource table holds the FONT resources.
#include <cstring>

#include "design.h"

namespace pf::font {

namespace {

// Bounds-checked little-endian reads over one image; a read past the end sets `bad` and
// answers 0, so a parser checks once after a group of reads.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  bool has(size_t off, size_t len) const { return off <= size_ && len <= size_ - off; }
  uint8_t u8(size_t off) {
    if (!has(off, 1)) return fail();
    return data_[off];
  }
  uint16_t u16(size_t off) {
    if (!has(off, 2)) return fail();
    return static_cast<uint16_t>(data_[off] | data_[off + 1] << 8);
  }
  uint32_t u32(size_t off) {
    if (!has(off, 4)) return fail();
    return static_cast<uint32_t>(data_[off]) | static_cast<uint32_t>(data_[off + 1]) << 8 |
           static_cast<uint32_t>(data_[off + 2]) << 16 | static_cast<uint32_t>(data_[off + 3]) << 24;
  }
  // A NUL-terminated text wholly inside the image, or nothing.
  bool text(size_t off, std::string* out) const {
    if (off >= size_) return false;
    const void* end = std::memchr(data_ + off, 0, size_ - off);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(data_ + off), static_cast<const uint8_t*>(end) - (data_ + off));
    return true;
  }
  const uint8_t* at(size_t off) const { return data_ + off; }
  bool bad = false;

 private:
  uint8_t fail() {
    bad = true;
    return 0;
  }
  const uint8_t* data_;
  size_t size_;
};

constexpr size_t kHeader2 = 118;
constexpr size_t kHeader3 = 148;
constexpr int kMaxGlyphWidth = 1024;
constexpr int kMaxPixelHeight = 1024;
constexpr size_t kFaceNameLimit = 31;  // what a logical font can ask for

std::shared_ptr<Design> Refuse(std::string* error, const char* why) {
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::shared_ptr<Design> ReadFnt(const uint8_t* data, size_t size, std::string* error) {
  Reader r(data, size);
  if (size < kHeader2) return Refuse(error, "shorter than a font header");
  const uint16_t version = r.u16(0);
  if (version != 0x200 && version != 0x300) return Refuse(error, "not a version 2.0 or 3.0 font");
  const size_t headerSize = version == 0x300 ? kHeader3 : kHeader2;
  if (size < headerSize) return Refuse(error, "shorter than a version 3.0 font header");
  const uint32_t totalSize = r.u32(2);
  const uint16_t type = r.u16(66);
  const uint16_t vertRes = r.u16(70);
  const uint16_t horizRes = r.u16(72);
  const uint16_t ascent = r.u16(74);
  const uint16_t internalLeading = r.u16(76);
  const uint16_t externalLeading = r.u16(78);
  const uint8_t italic = r.u8(80);
  const uint8_t underline = r.u8(81);
  const uint8_t strikeOut = r.u8(82);
  const uint16_t weight = r.u16(83);
  const uint8_t charSet = r.u8(85);
  const uint16_t pixHeight = r.u16(88);
  const uint8_t pitchAndFamily = r.u8(90);
  const uint16_t avgWidth = r.u16(91);
  const uint8_t first = r.u8(95);
  const uint8_t last = r.u8(96);
  const uint8_t defaultChar = r.u8(97);
  const uint8_t breakChar = r.u8(98);
  const uint32_t faceOffset = r.u32(105);
  const uint8_t reserved = r.u8(117);
  if (r.bad) return Refuse(error, "truncated header");
  if (type & 1) return Refuse(error, "a vector font");
  if (type != 0) return Refuse(error, "unknown font type");
  if (version == 0x300) {
    const uint32_t flags = r.u32(118);
    if (flags & 0x0c) return Refuse(error, "ABC spacing is not supported");
    if (flags & 0xf0) return Refuse(error, "colour fonts are not supported");
  }
  if (reserved != 0) return Refuse(error, "reserved header byte is not 0");
  if (totalSize < headerSize || totalSize > size) return Refuse(error, "font size does not match the data");
  if (pixHeight == 0 || pixHeight > kMaxPixelHeight) return Refuse(error, "bad pixel height");
  if (ascent > pixHeight || internalLeading > pixHeight) return Refuse(error, "ascent or leading beyond the cell");
  if (last < first) return Refuse(error, "last character below the first");

  auto d = std::make_shared<Design>();
  if (!r.text(faceOffset, &d->faceName) || faceOffset < headerSize)
    return Refuse(error, "face name outside the font");
  if (d->faceName.size() > kFaceNameLimit) d->faceName.resize(kFaceNameLimit);
  if (d->faceName.empty()) return Refuse(error, "empty face name");

  const size_t count = static_cast<size_t>(last - first) + 1;
  const size_t entrySize = version == 0x300 ? 6 : 4;
  if (!r.has(headerSize, (count + 1) * entrySize)) return Refuse(error, "character table outside the font");
  const size_t rows = pixHeight;

  // First pass: check every glyph and size the row-major store.
  size_t storeSize = 0;
  d->widths.resize(count);
  d->offsets.resize(count);
  std::vector<uint32_t> sourceOffsets(count);
  int maxWidth = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = headerSize + i * entrySize;
    const uint16_t w = r.u16(entry);
    const uint32_t off = version == 0x300 ? r.u32(entry + 2) : r.u16(entry + 2);
    if (w > kMaxGlyphWidth) return Refuse(error, "glyph wider than the limit");
    const size_t columns = (w + 7u) / 8u;
    if (!r.has(off, columns * rows)) return Refuse(error, "glyph bits outside the font");
    d->widths[i] = w;
    d->offsets[i] = static_cast<uint32_t>(storeSize);
    sourceOffsets[i] = off;
    storeSize += columns * rows;
    if (w > maxWidth) maxWidth = w;
  }
  if (r.bad) return Refuse(error, "truncated character table");

  // The file stores each glyph column by column (8 pixels wide, top row first); we keep rows.
  d->ownBits.resize(storeSize);
  for (size_t i = 0; i < count; ++i) {
    const size_t columns = (d->widths[i] + 7u) / 8u;
    const uint8_t* src = r.at(sourceOffsets[i]);
    uint8_t* dst = d->ownBits.data() + d->offsets[i];
    for (size_t c = 0; c < columns; ++c)
      for (size_t y = 0; y < rows; ++y) dst[y * columns + c] = src[c * rows + y];
    // Pixels past the glyph's width in its last byte are not ink.
    if (d->widths[i] % 8) {
      const uint8_t keep = static_cast<uint8_t>(0xff << (8 - d->widths[i] % 8));
      for (size_t y = 0; y < rows; ++y) dst[y * columns + columns - 1] &= keep;
    }
  }
  d->bits = d->ownBits.data();
  d->bitsSize = d->ownBits.size();

  d->cell = pixHeight;
  d->ascent = ascent;
  d->internalLeading = internalLeading;
  d->externalLeading = externalLeading;
  d->maxWidth = maxWidth;
  d->aveWidth = avgWidth ? avgWidth : maxWidth;
  d->weight = weight ? weight : 400;
  d->italic = italic != 0;
  d->underline = underline != 0;
  d->strikeOut = strikeOut != 0;
  d->charSet = charSet;
  d->pitchAndFamily = pitchAndFamily;
  d->firstChar = first;
  d->lastChar = last;
  // The file counts the default and break characters from the first character.
  d->defaultChar = defaultChar <= last - first ? static_cast<uint8_t>(first + defaultChar) : first;
  d->breakChar = breakChar <= last - first ? static_cast<uint8_t>(first + breakChar) : first;
  d->dpiX = horizRes ? horizRes : 96;
  d->dpiY = vertRes ? vertRes : 96;
  return d;
}

namespace {

constexpr uint16_t kRtFont = 0x8008;

std::vector<std::shared_ptr<Design>> RefuseAll(std::string* error, const std::string& why) {
  if (error) *error = why;
  return {};
}

std::vector<std::shared_ptr<Design>> ReadFon(Reader& r, std::string* error) {
  const uint32_t ne = r.u32(0x3c);
  if (r.bad || !r.has(ne, 0x40)) return RefuseAll(error, "no NE header");
  if (r.u8(ne) != 'N' || r.u8(ne + 1) != 'E') return RefuseAll(error, "not an NE module");
  const size_t table = ne + r.u16(ne + 0x24);
  const size_t tableEnd = ne + r.u16(ne + 0x26);  // the resident-name table follows it
  if (tableEnd <= table || !r.has(table, tableEnd - table)) return RefuseAll(error, "resource table outside the file");
  Reader t(r.at(table), tableEnd - table);
  const uint16_t shift = t.u16(0);
  if (t.bad || shift > 16) return RefuseAll(error, "bad resource alignment");
  std::vector<std::shared_ptr<Design>> fonts;
  size_t pos = 2;
  for (;;) {
    const uint16_t typeId = t.u16(pos);
    if (t.bad) return RefuseAll(error, "resource table without its end");
    if (typeId == 0) break;
    const uint16_t count = t.u16(pos + 2);
    pos += 8;
    if (!t.has(pos, static_cast<size_t>(count) * 12)) return RefuseAll(error, "resource entries outside the table");
    for (uint16_t i = 0; i < count; ++i, pos += 12) {
      if (typeId != kRtFont) continue;
      const uint64_t off = static_cast<uint64_t>(t.u16(pos)) << shift;
      const uint64_t len = static_cast<uint64_t>(t.u16(pos + 2)) << shift;
      if (off > r.size() || len > r.size() - off) return RefuseAll(error, "font resource outside the file");
      std::string why;
      auto d = ReadFnt(r.at(off), len, &why);
      if (!d) return RefuseAll(error, "font resource " + std::to_string(i + 1) + ": " + why);
      fonts.push_back(std::move(d));
    }
  }
  if (fonts.empty()) return RefuseAll(error, "no font resources");
  return fonts;
}

}  // namespace

std::vector<std::shared_ptr<Design>> ReadFontResourceFile(const uint8_t* data, size_t size, std::string* error) {
  Reader r(data, size);
  if (size >= 2 && data[0] == 'M' && data[1] == 'Z') return ReadFon(r, error);
  auto d = ReadFnt(data, size, error);
  if (!d) return {};
  std::vector<std::shared_ptr<Design>> one;
  one.push_back(std::move(d));
  return one;
}

}  // namespace pf::font
