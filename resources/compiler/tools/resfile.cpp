// .RES reading (see resfile.h).
#include "resfile.h"

#include <cstdio>

#include "hostlib.h"
#include "pf/bytes.h"

namespace resfile {

namespace {

// An ordinal (FFFFh and its number) or a text of 16-bit units up to a zero unit.
bool Id32(pf::ByteReader& in, std::string& out) {
  // Two bytes must remain before the marker is peeked at; with fewer, the text branch gets to
  // report the failure.
  if (in.remaining() >= 2 && in.current()[0] == 0xFF && in.current()[1] == 0xFF) {
    in.Skip(2);
    uint16_t n = in.U16();
    if (in.failed()) return false;
    out = std::to_string(n);
    return true;
  }
  std::u16string units = in.TerminatedString16();
  if (in.failed()) return false;
  std::string s;
  for (char16_t u : units) {
    if (u < 32 || u >= 127) {
      char x[12];
      snprintf(x, sizeof x, "\\u%04X", unsigned(u));
      s += x;
    } else {
      s += static_cast<char>(u);
    }
  }
  out = "\"" + s + "\"";
  return true;
}

// An ordinal (FFh and its number) or a text up to its NUL byte.
bool Id16(pf::ByteReader& in, std::string& out) {
  // The marker is one byte here but the number still takes two, so FF 05 00 gives "5".
  if (in.remaining() >= 1 && in.current()[0] == 0xFF) {
    in.Skip(1);
    uint16_t n = in.U16();
    if (in.failed()) return false;
    out = std::to_string(n);
    return true;
  }
  std::string_view s = in.TerminatedString();
  if (in.failed()) return false;
  out = "\"" + std::string(s) + "\"";
  return true;
}

}  // namespace

// Entries are appended as they are completed, so on failure out still holds those before the bad
// one. The 16-bit form is read straight through without alignment; the 32-bit form works from the
// entry's start p, since its header states its own length.
bool Parse(const std::vector<unsigned char>& b, bool form16, std::vector<Entry>& out, std::string& error) {
  pf::ByteReader in(b.data(), b.size());
  while (!in.atEnd()) {
    const size_t p = in.position();
    Entry e;
    if (form16) {
      bool ids = Id16(in, e.type) && Id16(in, e.name);
      e.flags = in.U16();
      uint32_t size = in.U32();
      if (!ids || in.failed()) {
        error = "truncated header at " + std::to_string(p);
        return false;
      }
      const uint8_t* data = in.Bytes(size);
      if (!data) {
        error = "data runs past the end at " + std::to_string(in.position());
        return false;
      }
      e.data.assign(data, data + size);
    } else {
      if (p % 4) {
        error = "entry not on a 4-byte boundary at " + std::to_string(p);
        return false;
      }
      // The data size comes first, then the header size, which counts these 8 bytes too.
      uint32_t size = in.U32(), hsize = in.U32();
      if (in.failed()) {
        error = "truncated header at " + std::to_string(p);
        return false;
      }
      // 24 is the two sizes plus the 16 bytes of fixed fields. The lower bound also keeps hsize -
      // 8 from wrapping below zero, and HasAt ensures the slice lies within the file.
      if (hsize < 24 || !in.HasAt(p, hsize)) {
        error = "bad header size at " + std::to_string(p);
        return false;
      }
      // The rest of the header: type, name, padding to 4 bytes, then 16 bytes of fields.
      pf::ByteReader header = in.Slice(p + 8, hsize - 8);
      if (!Id32(header, e.type) || !Id32(header, e.name)) {
        error = "bad type or name at " + std::to_string(p);
        return false;
      }
      // Padding is counted from the entry's start, while this reader begins 8 bytes in, so 8 is
      // added for the rounding and taken off again. An ordinal type (4 bytes) and the name "AB" (6
      // bytes) end at 10; 18 rounds up to 20, so the fields start at 12 and the header size must
      // be 36.
      size_t fields = (header.position() + 8 + 3) / 4 * 4 - 8;
      if (fields + 16 != header.size()) {
        error = "header size does not match its fields at " + std::to_string(p);
        return false;
      }
      header.Seek(fields);
      e.dataVersion = header.U32();
      e.flags = header.U16();
      e.language = header.U16();
      e.version = header.U32();
      e.characteristics = header.U32();
      // The slice had its own position, so the main reader still has to be moved past the header
      // to the data.
      in.Seek(p + hsize);
      const uint8_t* data = in.Bytes(size);
      if (!data) {
        error = "data runs past the end at " + std::to_string(p);
        return false;
      }
      e.data.assign(data, data + size);
      // The next entry starts on a 4-byte boundary; padding at the very end may be cut short.
      size_t next = (in.position() + 3) / 4 * 4;
      // Data ending at 37 moves on to 40, but in a file of 38 bytes the reader stops at 38 and the
      // loop ends.
      in.Seek(next < b.size() ? next : b.size());
    }
    out.push_back(std::move(e));
  }
  return true;
}

std::string Line(const Entry& e, bool form16, bool digest) {
  char b[160];
  if (form16) {
    snprintf(b, sizeof b, "type=%s name=%s flags=0x%04X size=%zu data=", e.type.c_str(), e.name.c_str(), e.flags,
             e.data.size());
  } else {
    snprintf(b, sizeof b, "type=%s name=%s lang=0x%04X flags=0x%04X dataver=%u ver=%u chars=%u size=%zu data=",
             e.type.c_str(), e.name.c_str(), e.language, e.flags, e.dataVersion, e.version, e.characteristics,
             e.data.size());
  }
  // Hex takes the opposite flag: without digest every byte is printed, and with it only blocks
  // over 256 bytes are shortened.
  return std::string(b) + kilnhost::Hex(e.data.data(), e.data.size(), !digest);
}

}  // namespace resfile
