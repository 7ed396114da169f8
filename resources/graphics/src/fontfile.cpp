// The .FNT reader and writer and the glyph store.
#include "easel/fontfile.h"

#include <algorithm>
#include <cstring>

#include "pf/bytes.h"

namespace {
// Both refusals travel in GE_FontRefusal::result, so a caller can tell broken data from a
// well-formed font of a kind that is not handled.
constexpr HRESULT kInvalidFont = (HRESULT)0x80070000, kUnsupportedFont = (HRESULT)0x80070001;

// A glyph row is padded to whole bytes: 9 pixels need (9 + 7) / 8 = 2 bytes, so a glyph of 9 x 12
// takes 24.
size_t GlyphBytes(int w, int h) { return (size_t)h * (size_t)((w + 7) / 8); }
}  // namespace

// ---- the glyph store ----

CFontData::~CFontData() { Free(); }

// The handles have one owner at a time. The source is left as an empty store with the range -1 to
// -1, so its destructor frees nothing that this object now holds.
CFontData::CFontData(CFontData&& o) noexcept : first_(o.first_), last_(o.last_), glyphs_(std::move(o.glyphs_)) {
  o.first_ = o.last_ = -1;
  o.glyphs_.clear();
}

CFontData& CFontData::operator=(CFontData&& o) noexcept {
  if (this != &o) {
    Free();
    first_ = o.first_;
    last_ = o.last_;
    glyphs_ = std::move(o.glyphs_);
    o.first_ = o.last_ = -1;
    o.glyphs_.clear();
  }
  return *this;
}

// Releases the bitmaps and returns to the empty state, which the rest of the class recognises by
// first_ being -1.
void CFontData::Free() {
  for (HGLOBAL g : glyphs_) GE_FreeDib(g);
  glyphs_.clear();
  first_ = last_ = -1;
}

// The slot is the distance from the first code: with a range starting at 32, code 65 is slot 33.
// The handle stays the store's property; a code outside the range gives null.
HGLOBAL CFontData::GetGlyph(int code) const {
  if (code < first_ || code > last_) return nullptr;
  return glyphs_[(size_t)(code - first_)];
}

// A code without a glyph has width 0, because w keeps its starting value.
int CFontData::GetGlyphWidth(int code) const {
  int w = 0, h = 0;
  if (HGLOBAL g = GetGlyph(code)) GE_GetDibSize(g, &w, &h);
  return w;
}

// Takes ownership of the bitmap whatever the code: one outside the range is freed here, so the
// caller must not use the handle afterwards.
void CFontData::SetGlyph(int code, HGLOBAL dib) {
  if (code < first_ || code > last_) {
    GE_FreeDib(dib);
    return;
  }
  HGLOBAL& slot = glyphs_[(size_t)(code - first_)];
  // Storing the handle the slot already holds must not free it, or the slot would keep a dead
  // handle.
  if (slot != dib) GE_FreeDib(slot);
  slot = dib;
}

// The old glyphs go first, so a failed allocation leaves an empty store. The new ones gather in a
// local list and are adopted once the last is made.
BOOL CFontData::CreateBlankGlyphs(int first, int last, int width, int height) {
  Free();
  std::vector<HGLOBAL> made;
  for (int c = first; c <= last; ++c) {
    HGLOBAL g = GE_CreateDib(width, height, 1, 0xFF);
    if (!g) {
      for (HGLOBAL m : made) GE_FreeDib(m);
      return FALSE;
    }
    made.push_back(g);
  }
  first_ = first;
  last_ = last;
  glyphs_ = std::move(made);
  return TRUE;
}

// Changes the range and keeps the glyphs the two ranges share. Going from 32-127 to 65-130 moves
// 65-127, makes blanks for 128-130 and frees 32-64. last must not lie below first, since the
// difference sizes the vector.
BOOL CFontData::SetRange(int first, int last, int width, int height) {
  std::vector<HGLOBAL> next((size_t)(last - first + 1), nullptr);
  for (int c = first; c <= last; ++c) {
    // The test of first_ keeps the -1 of an empty store from counting as an existing range.
    if (c >= first_ && c <= last_ && first_ >= 0) continue;
    HGLOBAL g = GE_CreateDib(width, height, 1, 0xFF);
    if (!g) {
      // Up to here next holds newly made bitmaps alone, so a failure frees those and the store
      // stays as it was.
      for (HGLOBAL m : next) GE_FreeDib(m);
      return FALSE;
    }
    next[(size_t)(c - first)] = g;
  }
  // The allocations are over, so the old glyphs can now be moved or freed without a way back.
  for (int c = first_; c <= last_ && first_ >= 0; ++c) {
    HGLOBAL& old = glyphs_[(size_t)(c - first_)];
    if (c >= first && c <= last) next[(size_t)(c - first)] = old;
    else GE_FreeDib(old);
    old = nullptr;
  }
  glyphs_ = std::move(next);
  first_ = first;
  last_ = last;
  return TRUE;
}

// A negative width or height leaves that dimension of each glyph as it is, so a change of height
// keeps the differing widths of a proportional font.
BOOL CFontData::ResizeAll(int width, int height) {
  for (HGLOBAL& g : glyphs_) {
    int w = 0, h = 0;
    GE_GetDibSize(g, &w, &h);
    BOOL unchanged = FALSE;
    HGLOBAL r = GE_ResizeDib(g, width < 0 ? w : width, height < 0 ? h : height, RGB(255, 255, 255), &unchanged);
    if (!r) return FALSE;
    if (!unchanged) {
      GE_FreeDib(g);
      g = r;
    }
  }
  return TRUE;
}

size_t CFontData::GetTableSize(int version) const {
  return (size_t)(last_ - first_ + 2) * (version == 0x200 ? 4 : 6);
}

// Must match byte for byte what GE_WriteFont emits as bitmaps, since the offsets of the names are
// derived from it. For 96 glyphs of 8 x 12 it is 96 * 12 + 12 = 1164.
size_t CFontData::GetBitsSize() const {
  size_t n = 0;
  int h = 0;
  for (HGLOBAL g : glyphs_) {
    int w = 0;
    GE_GetDibSize(g, &w, &h);
    n += GlyphBytes(w, h);
  }
  return n + (size_t)h;  // the closing glyph: 8 pixels wide
}

// The file keeps a glyph as byte columns from top to bottom, the DIB as rows from bottom to top.
// With height 12, bytes[12] is the top of the second column and lands in DIB row 11, byte 1. The
// bits are inverted because ink is 1 in the file and 0 in the DIB. The caller checks beforehand
// that the bytes are there, and owns the result.
HGLOBAL CFontData::ReadGlyph(int width, int height, const uint8_t* bytes) {
  HGLOBAL g = GE_CreateDib(width, height, 1, 0xFF);
  if (!g) return nullptr;
  BYTE* p = (BYTE*)GlobalLock(g);
  BYTE* bits = GE_GetDibBits(p);
  int stride = GE_DibStride(width, 1), columns = (width + 7) / 8;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < height; ++r) bits[(size_t)(height - 1 - r) * stride + c] = (BYTE)~bytes[(size_t)c * height + r];
  GlobalUnlock(g);
  return g;
}

// The inverse of ReadGlyph: appends GlyphBytes(w, h) bytes to out, column by column.
void CFontData::WriteGlyph(HGLOBAL glyph, std::vector<uint8_t>& out) {
  BYTE* p = (BYTE*)GlobalLock(glyph);
  int w = GE_DibWidth(p), h = GE_DibHeight(p);
  const BYTE* bits = GE_GetDibBits(p);
  int stride = GE_DibStride(w, 1), columns = (w + 7) / 8;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < h; ++r) {
      BYTE b = (BYTE)~bits[(size_t)(h - 1 - r) * stride + c];
      // Bits beyond the glyph's width are no ink.
      int used = std::min(8, w - 8 * c);
      // For a glyph 10 pixels wide the second column has used = 2, so the mask is 0xC0 and the two
      // leftmost bits stay.
      if (used < 8) b &= (BYTE)(0xFF << (8 - used));
      out.push_back(b);
    }
  GlobalUnlock(glyph);
}

// ---- the font ----

int GE_Font::Field(size_t offset, int bytes) const {
  // Assembles the field from its lowest byte up, whatever the machine's byte order: the bytes 00
  // 03 read as 0x300. Fields shorter than 4 bytes come out unsigned.
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= (uint32_t)header[offset + i] << (8 * i);
  return (int)v;
}

void GE_Font::SetField(size_t offset, int bytes, int value) {
  for (int i = 0; i < bytes; ++i) header[offset + i] = (uint8_t)((uint32_t)value >> (8 * i));
}

// Everything is read into next and a local list of glyphs, and font is assigned at the very end,
// so a refused file leaves the caller's font unchanged. refusal may be null.
bool GE_ReadFont(const uint8_t* bytes, size_t size, GE_Font& font, GE_FontRefusal* refusal) {
  auto refuse = [&](HRESULT hr, UINT id, const char* text) {
    if (refusal) *refusal = GE_FontRefusal{hr, id, text};
    return false;
  };
  auto invalid = [&] { return refuse(kInvalidFont, 2253, "Invalid data was found in the font header"); };
  pf::ByteReader r(bytes, size);
  if (!r.Has(fnt::kHeader2)) return invalid();
  GE_Font next;
  std::memcpy(next.header.data(), bytes, fnt::kHeader2);
  const int version = next.Version(), type = next.Field(fnt::kType, 2);
  if (type == 1) return refuse(kUnsupportedFont, 2252, "The font editor only supports raster (bitmap) fonts.  This font is a vector font.");
  if (version == 0x300) {
    if (!r.HasAt(fnt::kHeader2, fnt::kExtension)) return invalid();
    std::memcpy(next.extension.data(), bytes + fnt::kHeader2, fnt::kExtension);
    uint32_t flags = r.U32At(fnt::kHeader2);
    if (flags & 0x0C) return refuse(kUnsupportedFont, 0, "ABC fonts are not supported.");
    if (flags & 0xF0) return refuse(kUnsupportedFont, 0, "Color fonts are not supported.");
  }
  const uint32_t total = r.U32At(fnt::kSize);
  const int points = next.Field(fnt::kPoints, 2), first = bytes[fnt::kFirstChar], last = bytes[fnt::kLastChar];
  const int height = next.Field(fnt::kPixHeight, 2), maxWidth = next.Field(fnt::kMaxWidth, 2);
  if (type != 0 || total > 0xFFFF || points == 0 || points > 128 || first == 0 || last == 0 || last < first ||
      bytes[fnt::kReserved] != 0 || (version != 0x200 && version != 0x300))
    return invalid();
  // Everything the font points at lies within its total size and the bytes given.
  const size_t limit = std::min<size_t>(size, total ? total : size);
  const size_t headerSize = version == 0x200 ? fnt::kHeader2 : fnt::kHeader3, entry = version == 0x200 ? 4 : 6;
  // The closing entry is counted too, so the table must have room for it although its contents are
  // not read.
  const size_t count = (size_t)(last - first + 2);
  if (headerSize + count * entry > limit) return invalid();
  std::vector<HGLOBAL> made;
  // The bitmaps made so far are bare handles that no store owns yet, so a refusal from here on
  // must free them.
  auto fail = [&] {
    for (HGLOBAL g : made) GE_FreeDib(g);
    return invalid();
  };
  for (int c = first; c <= last; ++c) {
    size_t at = headerSize + (size_t)(c - first) * entry;
    int w = r.U16At(at);
    size_t off = entry == 4 ? r.U16At(at + 2) : r.U32At(at + 2);
    // off is compared with limit before limit - off is formed; in the other order the unsigned
    // subtraction could wrap round and let a bad offset through.
    if (w > maxWidth || off > limit || GlyphBytes(w, height) > limit - off || height <= 0 || w <= 0) return fail();
    HGLOBAL g = CFontData::ReadGlyph(w, height, bytes + off);
    if (!g) return fail();
    made.push_back(g);
  }
  // A name counts only if its closing zero lies before limit, so the copy cannot run past the
  // data.
  auto text = [&](size_t off, std::string& out) {
    if (off >= limit) return false;
    const char* s = (const char*)bytes + off;
    const void* nul = std::memchr(s, 0, limit - off);
    if (!nul) return false;
    out.assign(s, (const char*)nul);
    return true;
  };
  const uint8_t* copyright = bytes + fnt::kCopyright;
  // The field has 60 bytes and may be filled to the end without a closing zero, hence the bounded
  // length.
  next.copyright.assign((const char*)copyright, strnlen((const char*)copyright, 60));
  uint32_t faceAt = r.U32At(fnt::kFace), deviceAt = r.U32At(fnt::kDevice);
  if (!text(faceAt, next.face) || (deviceAt && !text(deviceAt, next.device))) return fail();
  // A 2.0 file has no extension. One is made up from the pitch bit, and GE_WriteFont emits it if
  // the version is later set to 0x300.
  if (version == 0x200) {
    next.extension.fill(0);
    next.extension[0] = (bytes[fnt::kPitchAndFamily] & 1) ? 2 : 1;
  }
  // The header record is bytes 0-108; what follows is computed on writing.
  std::fill(next.header.begin() + fnt::kBitsPointer, next.header.end(), 0);
  // The 1 x 1 blanks just set up the range; SetGlyph frees each and takes over the bitmap that was
  // read.
  CFontData store;
  store.CreateBlankGlyphs(first, last, 1, 1);
  for (int c = first; c <= last; ++c) store.SetGlyph(c, made[(size_t)(c - first)]);
  next.glyphs = std::move(store);
  font.header = next.header;
  font.extension = next.extension;
  font.copyright = std::move(next.copyright);
  font.face = std::move(next.face);
  font.device = std::move(next.device);
  font.glyphs = std::move(next.glyphs);
  return true;
}

// The layout is settled before a byte is written: header, table, bitmaps, face name, device name.
// With 96 glyphs of 8 x 12 in version 2.0 the face name starts 388 + 1164 = 1552 bytes after the
// header.
bool GE_WriteFont(const GE_Font& font, std::vector<uint8_t>& out, std::string* error) {
  const int version = font.Version();
  const size_t H = version == 0x200 ? fnt::kHeader2 : fnt::kHeader3;
  const CFontData& g = font.glyphs;
  const size_t T = g.GetTableSize(version), B = g.GetBitsSize();
  const size_t faceAt = H + T + B;
  const size_t deviceAt = font.device.empty() ? 0 : faceAt + font.face.size() + 1;
  const size_t total = faceAt + font.face.size() + 1 + (font.device.empty() ? 0 : font.device.size() + 1);
  if (version == 0x200 && H + T + B > 0xFFFF) {
    // The 2.0 table holds 16-bit offsets: a larger font would be written with offsets cut short.
    if (error) *error = "The font is too large for the 2.0 format; save it as version 3.0.";
    return false;
  }
  // The computed offsets go into a copy of the header, as the font itself is constant here.
  GE_Font h;
  h.header = font.header;
  h.SetField(fnt::kSize, 4, (int)total);
  std::memset(h.header.data() + fnt::kCopyright, 0, 60);
  // At most 59 bytes are copied into the cleared field, so a zero still closes it.
  std::memcpy(h.header.data() + fnt::kCopyright, font.copyright.data(), std::min<size_t>(59, font.copyright.size()));
  h.SetField(fnt::kWidthBytes, 2, 0);
  h.SetField(fnt::kDevice, 4, (int)deviceAt);
  h.SetField(fnt::kFace, 4, (int)faceAt);
  h.SetField(fnt::kBitsPointer, 4, 0);
  h.SetField(fnt::kBitsOffset, 4, (int)(H + T));
  h.header[fnt::kReserved] = 0;
  out.clear();
  out.insert(out.end(), h.header.begin(), h.header.end());
  // A version that is neither 2.0 nor 3.0 was laid out with the longer header, so zeros fill the
  // extension's place and the offsets stay right.
  if (version == 0x300) out.insert(out.end(), font.extension.begin(), font.extension.end());
  else if (H == fnt::kHeader3) out.insert(out.end(), fnt::kExtension, 0);
  size_t offset = H + T;
  int height = font.Field(fnt::kPixHeight, 2);
  // The test of GetFirst keeps an empty store, with its range of -1 to -1, out of the loop. Each
  // entry's offset is the sum of the bitmap sizes before it.
  for (int c = g.GetFirst(); c <= g.GetLast() && g.GetFirst() >= 0; ++c) {
    int w = 0, gh = 0;
    GE_GetDibSize(g.GetGlyph(c), &w, &gh);
    height = gh;
    GE_AppendLe(out, (uint32_t)w, 2);
    GE_AppendLe(out, (uint32_t)offset, version == 0x200 ? 2 : 4);
    offset += GlyphBytes(w, gh);
  }
  // The closing entry is 8 pixels wide and points at the height zero bytes that follow the last
  // bitmap.
  GE_AppendLe(out, 8, 2);
  GE_AppendLe(out, (uint32_t)offset, version == 0x200 ? 2 : 4);
  // The bitmaps must follow in the table's order, because the offsets were summed in that order.
  for (int c = g.GetFirst(); c <= g.GetLast() && g.GetFirst() >= 0; ++c) CFontData::WriteGlyph(g.GetGlyph(c), out);
  out.insert(out.end(), (size_t)height, 0);
  out.insert(out.end(), font.face.begin(), font.face.end());
  out.push_back(0);
  if (!font.device.empty()) {
    out.insert(out.end(), font.device.begin(), font.device.end());
    out.push_back(0);
  }
  return true;
}

// Fields not set here stay zero. The glyph cell is 8 pixels wide and as many pixels high as the
// font has points.
void GE_NewFont(GE_Font& font, int first, int last, int points, int weight, int family, int charSet, bool italic,
                bool underline, bool strikeOut, bool proportional) {
  font.header.fill(0);
  font.SetField(fnt::kVersion, 2, 0x200);
  font.SetField(fnt::kPoints, 2, points);
  font.SetField(fnt::kVertRes, 2, 96);
  font.SetField(fnt::kHorizRes, 2, 96);
  font.header[fnt::kItalic] = italic;
  font.header[fnt::kUnderline] = underline;
  font.header[fnt::kStrikeOut] = strikeOut;
  font.SetField(fnt::kWeight, 2, weight);
  font.header[fnt::kCharSet] = (uint8_t)charSet;
  font.SetField(fnt::kPixWidth, 2, 8);
  font.SetField(fnt::kPixHeight, 2, points);
  font.header[fnt::kPitchAndFamily] = (uint8_t)(family | (proportional ? 1 : 0));
  font.SetField(fnt::kAvgWidth, 2, 8);
  font.SetField(fnt::kMaxWidth, 2, 8);
  font.header[fnt::kFirstChar] = (uint8_t)first;
  font.header[fnt::kLastChar] = (uint8_t)last;
  font.header[fnt::kDefaultChar] = (uint8_t)first;
  font.extension.fill(0);
  // The same two values as GE_ReadFont derives from the pitch bit.
  font.extension[0] = proportional ? 2 : 1;
  font.copyright = "Copyright \xA9 Your Company, 1995";
  font.face = "FontName";
  font.device = "VGA";
  font.glyphs.CreateBlankGlyphs(first, last, 8, points);
}
