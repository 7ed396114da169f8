// Readers of the Windows raster font formats: the .FNT image (versions 2.0 and 3.0) and the
// .FON module, an MZ + NE executable whose resource table holds the FONT resources.
#include <cstring>

#include "design.h"
#include "pf/bytes.h"

namespace pf::font {

namespace {

// Every read of an image is bounds-checked by the platform's byte reader; a read past the end
// fails it and answers 0, so a parser checks once after a group of reads.
using Reader = pf::ByteReader;

// The character table starts right after the header, so these sizes are also the table's offset in
// each version.
constexpr size_t kHeader2 = 118;
constexpr size_t kHeader3 = 148;
// With at most 256 glyphs of 1024 by 1024 pixels (128 bytes a row, 128 KiB a glyph), the row-major
// store stays within 32 MiB, so its offsets fit the 32-bit casts in ReadFnt.
constexpr int kMaxGlyphWidth = 1024;
constexpr int kMaxPixelHeight = 1024;
constexpr size_t kFaceNameLimit = 31;  // what a logical font can ask for

std::shared_ptr<Design> Refuse(std::string* error, const char* why) {
  if (error) *error = why;
  return nullptr;
}

}  // namespace

// Checks the header, the name and each glyph's extent before copying any bits, and answers null
// with a reason in error (which may be null) at the first failure. The bits are copied into the
// design, so its glyphs do not point into data.
std::shared_ptr<Design> ReadFnt(const uint8_t* data, size_t size, std::string* error) {
  Reader r(data, size);
  if (size < kHeader2) return Refuse(error, "shorter than a font header");
  const uint16_t version = r.U16At(0);
  if (version != 0x200 && version != 0x300) return Refuse(error, "not a version 2.0 or 3.0 font");
  const size_t headerSize = version == 0x300 ? kHeader3 : kHeader2;
  if (size < headerSize) return Refuse(error, "shorter than a version 3.0 font header");
  const uint32_t totalSize = r.U32At(2);
  const uint16_t type = r.U16At(66);
  const uint16_t vertRes = r.U16At(70);
  const uint16_t horizRes = r.U16At(72);
  const uint16_t ascent = r.U16At(74);
  const uint16_t internalLeading = r.U16At(76);
  const uint16_t externalLeading = r.U16At(78);
  const uint8_t italic = r.U8At(80);
  const uint8_t underline = r.U8At(81);
  const uint8_t strikeOut = r.U8At(82);
  const uint16_t weight = r.U16At(83);
  const uint8_t charSet = r.U8At(85);
  const uint16_t pixHeight = r.U16At(88);
  const uint8_t pitchAndFamily = r.U8At(90);
  const uint16_t avgWidth = r.U16At(91);
  const uint8_t first = r.U8At(95);
  const uint8_t last = r.U8At(96);
  const uint8_t defaultChar = r.U8At(97);
  const uint8_t breakChar = r.U8At(98);
  const uint32_t faceOffset = r.U32At(105);
  const uint8_t reserved = r.U8At(117);
  if (r.failed()) return Refuse(error, "truncated header");
  if (type & 1) return Refuse(error, "a vector font");
  if (type != 0) return Refuse(error, "unknown font type");
  // The flags lie beyond the 118 bytes of a version 2.0 header, so they are read only once the
  // version is known to be 3.0.
  if (version == 0x300) {
    const uint32_t flags = r.U32At(118);
    if (flags & 0x0c) return Refuse(error, "ABC spacing is not supported");
    if (flags & 0xf0) return Refuse(error, "colour fonts are not supported");
  }
  if (reserved != 0) return Refuse(error, "reserved header byte is not 0");
  // Bytes after the font are accepted: a resource's length is rounded up to whole alignment units,
  // so a 1000-byte font in 16-byte units arrives as 1008 bytes.
  if (totalSize < headerSize || totalSize > size) return Refuse(error, "font size does not match the data");
  if (pixHeight == 0 || pixHeight > kMaxPixelHeight) return Refuse(error, "bad pixel height");
  if (ascent > pixHeight || internalLeading > pixHeight) return Refuse(error, "ascent or leading beyond the cell");
  if (last < first) return Refuse(error, "last character below the first");

  auto d = std::make_shared<Design>();
  if (!r.TextAt(faceOffset, &d->faceName) || faceOffset < headerSize)
    return Refuse(error, "face name outside the font");
  if (d->faceName.size() > kFaceNameLimit) d->faceName.resize(kFaceNameLimit);
  if (d->faceName.empty()) return Refuse(error, "empty face name");

  // The subtraction is done in int, so the full range 0 to 255 gives 256 rather than wrapping to
  // 0.
  const size_t count = static_cast<size_t>(last - first) + 1;
  const size_t entrySize = version == 0x300 ? 6 : 4;
  // The table must have room for one entry more than the characters, although the loop below reads
  // just count of them.
  if (!r.HasAt(headerSize, (count + 1) * entrySize)) return Refuse(error, "character table outside the font");
  const size_t rows = pixHeight;

  // First pass: check every glyph and size the row-major store.
  size_t storeSize = 0;
  d->widths.resize(count);
  d->offsets.resize(count);
  std::vector<uint32_t> sourceOffsets(count);
  int maxWidth = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = headerSize + i * entrySize;
    const uint16_t w = r.U16At(entry);
    const uint32_t off = version == 0x300 ? r.U32At(entry + 2) : r.U16At(entry + 2);
    if (w > kMaxGlyphWidth) return Refuse(error, "glyph wider than the limit");
    const size_t columns = (w + 7u) / 8u;
    // The second pass copies through a raw pointer without further checks, so it relies on this
    // one. A glyph of width 0 has no columns and takes no bytes.
    if (!r.HasAt(off, columns * rows)) return Refuse(error, "glyph bits outside the font");
    d->widths[i] = w;
    d->offsets[i] = static_cast<uint32_t>(storeSize);
    sourceOffsets[i] = off;
    storeSize += columns * rows;
    if (w > maxWidth) maxWidth = w;
  }
  if (r.failed()) return Refuse(error, "truncated character table");

  // The file stores each glyph column by column (8 pixels wide, top row first); we keep rows.
  d->ownBits.resize(storeSize);
  for (size_t i = 0; i < count; ++i) {
    const size_t columns = (d->widths[i] + 7u) / 8u;
    const uint8_t* src = r.At(sourceOffsets[i]);
    uint8_t* dst = d->ownBits.data() + d->offsets[i];
    // For a glyph 12 pixels wide and 13 rows high, columns is 2: the right-hand byte of row y is
    // at src[13 + y] and goes to dst[2 * y + 1].
    for (size_t c = 0; c < columns; ++c)
      for (size_t y = 0; y < rows; ++y) dst[y * columns + c] = src[c * rows + y];
    // Pixels past the glyph's width in its last byte are not ink.
    if (d->widths[i] % 8) {
      // The leftmost pixel is the high bit: width 12 leaves 4 pixels in the last byte, and 0xff <<
      // 4 cut to a byte is 0xf0. A width divisible by 8 must skip this, since a shift by 8 would
      // give 0 and erase the last column.
      const uint8_t keep = static_cast<uint8_t>(0xff << (8 - d->widths[i] % 8));
      for (size_t y = 0; y < rows; ++y) dst[y * columns + columns - 1] &= keep;
    }
  }
  // Taken after the store has its final size; resizing ownBits later would leave this pointer
  // dangling.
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
  // With characters 0x20 to 0xff, a stored 0x60 means 0x80, while a stored 224 exceeds the span of
  // 223 and falls back to the first character. The test also keeps the sum within a byte.
  d->breakChar = breakChar <= last - first ? static_cast<uint8_t>(first + breakChar) : first;
  d->dpiX = horizRes ? horizRes : 96;
  d->dpiY = vertRes ? vertRes : 96;
  return d;
}

namespace {

// In an NE resource table the high bit marks a numeric type id; the rest, 8, is the font type.
constexpr uint16_t kRtFont = 0x8008;

std::vector<std::shared_ptr<Design>> RefuseAll(std::string* error, const std::string& why) {
  if (error) *error = why;
  return {};
}

// Goes from the MZ header to the NE header, then walks the resource table one type block at a
// time. It is all or nothing: one bad font discards those already read.
std::vector<std::shared_ptr<Design>> ReadFon(Reader& r, std::string* error) {
  const uint32_t ne = r.U32At(0x3c);
  if (r.failed() || !r.HasAt(ne, 0x40)) return RefuseAll(error, "no NE header");
  if (r.U8At(ne) != 'N' || r.U8At(ne + 1) != 'E') return RefuseAll(error, "not an NE module");
  // Both table offsets count from the NE header, not from the start of the file.
  const size_t table = ne + r.U16At(ne + 0x24);
  const size_t tableEnd = ne + r.U16At(ne + 0x26);  // the resident-name table follows it
  if (tableEnd <= table || !r.HasAt(table, tableEnd - table)) return RefuseAll(error, "resource table outside the file");
  // A reader confined to the table makes a walk that misses the end marker fail instead of running
  // on into the next table.
  Reader t(r.At(table), tableEnd - table);
  const uint16_t shift = t.U16At(0);
  if (t.failed() || shift > 16) return RefuseAll(error, "bad resource alignment");
  std::vector<std::shared_ptr<Design>> fonts;
  size_t pos = 2;
  for (;;) {
    const uint16_t typeId = t.U16At(pos);
    // A failed read answers 0, which is also the end marker, so failure has to be tested first.
    if (t.failed()) return RefuseAll(error, "resource table without its end");
    if (typeId == 0) break;
    const uint16_t count = t.U16At(pos + 2);
    pos += 8;
    if (!t.HasAt(pos, static_cast<size_t>(count) * 12)) return RefuseAll(error, "resource entries outside the table");
    for (uint16_t i = 0; i < count; ++i, pos += 12) {
      // Entries of other types are still stepped over, because the loop header advances pos; the
      // next block is found only that way.
      if (typeId != kRtFont) continue;
      // Positions and lengths are in units of 1 << shift bytes: with shift 4, a stored 0x20 is
      // byte 0x200. Widening before the shift keeps large values from overflowing int.
      const uint64_t off = static_cast<uint64_t>(t.U16At(pos)) << shift;
      const uint64_t len = static_cast<uint64_t>(t.U16At(pos + 2)) << shift;
      if (off > r.size() || len > r.size() - off) return RefuseAll(error, "font resource outside the file");
      std::string why;
      auto d = ReadFnt(r.At(off), len, &why);
      if (!d) return RefuseAll(error, "font resource " + std::to_string(i + 1) + ": " + why);
      fonts.push_back(std::move(d));
    }
  }
  if (fonts.empty()) return RefuseAll(error, "no font resources");
  return fonts;
}

}  // namespace

// An empty result always means failure, since a module without fonts is refused too; error is
// written only then.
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
