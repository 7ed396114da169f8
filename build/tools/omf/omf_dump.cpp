// The text dump of libraries and object files, read with every length checked.
#include "omf_dump.h"

#include <cstdio>
#include <cstring>

#include "records.h"

namespace omf {

namespace {

// width is the least number of digits, filled up with zeros: 0x1F at width 8 gives 0000001F.
std::string Hex(uint32_t v, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", width, v);
  return b;
}

// A name at `at` within [at, end); false when it does not fit.
bool NameAt(const std::vector<uint8_t>& b, size_t at, size_t end, std::string& out, size_t& next) {
  // This also ends a list of names: behind the last one at has reached end, and the answer is
  // false with out and next left alone.
  if (at >= end || end > b.size()) return false;
  pf::ByteReader in(b.data() + at, end - at);
  std::string_view name = ReadOmfName(in);
  if (in.failed()) return false;
  out.assign(name);
  next = at + in.position();
  return true;
}

// The records from `pos` up to a module end or `end`; answers where the walk stopped.
size_t DumpRecords(const std::vector<uint8_t>& b, size_t pos, size_t end, std::string& out) {
  while (pos < end) {
    // A record needs a type byte, two length bytes and a checksum, so fewer than 4 bytes cannot
    // hold one. Answering end also stops the caller's loop.
    if (end - pos < 4) {
      out += "  bad record at " + Hex(uint32_t(pos), 8) + "\n";
      return end;
    }
    uint8_t type = b[pos];
    size_t length = b[pos + 1] | b[pos + 2] << 8;
    if (pos + 3 + length > end) {
      out += "  bad record at " + Hex(uint32_t(pos), 8) + "\n";
      return end;
    }
    const char* name = RecordTypeName(type);
    out += "  " + Hex(uint32_t(pos), 8) + " " + (name ? name : Hex(type, 2) + "h") + " length " + std::to_string(length);
    std::string text;
    size_t next;
    if (IsModuleHeader(type) && NameAt(b, pos + 3, pos + 3 + length, text, next)) out += " \"" + text + "\"";
    if (type == kLNAMES || type == kLLNAMES) {
      // Names end before the checksum, the last byte the length counts: a record at 0 with length
      // 5 has names in bytes 3 to 6 and its checksum at 7.
      size_t at = pos + 3;
      while (NameAt(b, at, pos + 2 + length, text, next)) out += " \"" + text + "\"", at = next;
    }
    // The class is the second content byte, behind the attributes; length 3 covers both and the
    // checksum.
    if (type == kCOMENT && length >= 3) out += " class " + Hex(b[pos + 4], 2) + "h";
    out += "\n";
    pos += 3 + length;
    // The caller must align before the next module, so the walk stops after each module end.
    if (IsModuleEnd(type)) break;
  }
  return pos;
}

}  // namespace

std::string DumpOmf(const std::vector<uint8_t>& file, bool& damaged) {
  std::string out = DumpOmf(file);
  // The dump names every part it could not read in one of these two forms.
  damaged = out.find("  bad record at ") != std::string::npos || out.find(" bad entry\n") != std::string::npos;
  return out;
}

std::string DumpOmf(const std::vector<uint8_t>& b) {
  std::string out;
  pf::ByteReader headReader(b);
  LibraryHeader header;
  if (!ReadLibraryHeader(headReader, header)) {
    out += "object file, " + std::to_string(b.size()) + " bytes\n";
    size_t pos = 0;
    while (pos < b.size()) {
      out += "module at " + Hex(uint32_t(pos), 8) + "\n";
      pos = DumpRecords(b, pos, b.size(), out);
      // Modules in an object file are taken to start on 16-byte boundaries, as in Split: 0x25
      // moves on to 0x30.
      pos = (pos + 15) / 16 * 16;
    }
    return out;
  }
  unsigned page = header.pageSize;
  uint32_t dict = header.dictionaryOffset;
  unsigned blocks = header.dictionaryBlocks;
  out += "library page size " + std::to_string(page) + ", dictionary at " + Hex(dict, 8) + ", " +
         std::to_string(blocks) + " blocks, flags " + Hex(header.flags, 2) + "h\n";
  // A dictionary offset past the file would take the walk out of the buffer.
  size_t end = dict <= b.size() ? dict : b.size();
  size_t pos = page;
  while (pos < end) {
    if (b[pos] == kLIBEND) {
      size_t length = pos + 3 <= end ? b[pos + 1] | b[pos + 2] << 8 : 0;
      out += "end record at " + Hex(uint32_t(pos), 8) + ", " + std::to_string(length) + " bytes of padding\n";
      break;
    }
    // The offset divided by the page size is the number dictionary entries hold; page 0 is the
    // header.
    out += "module page " + std::to_string(pos / page) + "\n";
    pos = DumpRecords(b, pos, end, out);
    pos = (pos + page - 1) / page * page;
  }
  for (unsigned k = 0; k < blocks && dict + 512ull * (k + 1) <= b.size(); ++k) {
    const uint8_t* blk = &b[dict + 512ull * k];
    out += "block " + std::to_string(k) + " free " + Hex(blk[37], 2) + "h\n";
    for (unsigned bucket = 0; bucket < 37; ++bucket) {
      if (!blk[bucket]) continue;
      std::vector<uint8_t> block(blk, blk + 512);
      std::string name;
      size_t next;
      size_t at = 2u * blk[bucket];
      // A name may fit and still leave no room for the page number, so both are checked against
      // the block's end.
      if (!NameAt(block, at, 512, name, next) || next + 2 > 512) {
        out += "  bucket " + std::to_string(bucket) + " bad entry\n";
        continue;
      }
      out += "  bucket " + std::to_string(bucket) + " \"" + name + "\" page " +
             std::to_string(block[next] | block[next + 1] << 8) + "\n";
    }
  }
  return out;
}

}  // namespace omf
