// The text dump of libraries and object files, read with every length checked.
#include "omf_dump.h"

#include <cstdio>
#include <cstring>

namespace omf {

namespace {

std::string Hex(uint32_t v, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", width, v);
  return b;
}

const char* RecordName(uint8_t type) {
  switch (type) {
    case 0x80: return "THEADR";
    case 0x82: return "LHEADR";
    case 0x88: return "COMENT";
    case 0x8A: return "MODEND";
    case 0x8B: return "MODEND32";
    case 0x8C: return "EXTDEF";
    case 0x90: return "PUBDEF";
    case 0x91: return "PUBDEF32";
    case 0x96: return "LNAMES";
    case 0x98: return "SEGDEF";
    case 0x99: return "SEGDEF32";
    case 0x9A: return "GRPDEF";
    case 0x9C: return "FIXUPP";
    case 0x9D: return "FIXUPP32";
    case 0xA0: return "LEDATA";
    case 0xA1: return "LEDATA32";
    case 0xC2: return "COMDAT";
    case 0xC3: return "COMDAT32";
    case 0xC6: return "ALIAS";
    case 0xCA: return "LLNAMES";
    case 0xF1: return "LIBEND";
    default: return nullptr;
  }
}

// A name at `at` (length byte or FFh 00h and a word) within [at, end); empty when it does not fit.
bool NameAt(const std::vector<uint8_t>& b, size_t at, size_t end, std::string& out, size_t& next) {
  if (at >= end) return false;
  size_t n = b[at], chars = at + 1;
  if (n == 0xFF && at + 4 <= end && b[at + 1] == 0) n = size_t(b[at + 2] | b[at + 3] << 8), chars = at + 4;
  if (chars + n > end) return false;
  out.assign(reinterpret_cast<const char*>(&b[chars]), n);
  next = chars + n;
  return true;
}

// The records from `pos` up to a module end or `end`; answers where the walk stopped.
size_t DumpRecords(const std::vector<uint8_t>& b, size_t pos, size_t end, std::string& out) {
  while (pos < end) {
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
    const char* name = RecordName(type);
    out += "  " + Hex(uint32_t(pos), 8) + " " + (name ? name : Hex(type, 2) + "h") + " length " + std::to_string(length);
    std::string text;
    size_t next;
    if ((type == 0x80 || type == 0x82) && NameAt(b, pos + 3, pos + 3 + length, text, next)) out += " \"" + text + "\"";
    if ((type == 0x96 || type == 0xCA) ) {
      size_t at = pos + 3;
      while (NameAt(b, at, pos + 2 + length, text, next)) out += " \"" + text + "\"", at = next;
    }
    if (type == 0x88 && length >= 3) out += " class " + Hex(b[pos + 4], 2) + "h";
    out += "\n";
    pos += 3 + length;
    if (type == 0x8A || type == 0x8B) break;
  }
  return pos;
}

}  // namespace

std::string DumpOmf(const std::vector<uint8_t>& b) {
  std::string out;
  if (b.size() < 10 || b[0] != 0xF0) {
    out += "object file, " + std::to_string(b.size()) + " bytes\n";
    size_t pos = 0;
    while (pos < b.size()) {
      out += "module at " + Hex(uint32_t(pos), 8) + "\n";
      pos = DumpRecords(b, pos, b.size(), out);
      pos = (pos + 15) / 16 * 16;
    }
    return out;
  }
  unsigned page = unsigned(b[1] | b[2] << 8) + 3;
  uint32_t dict = uint32_t(b[3] | b[4] << 8 | b[5] << 16) | uint32_t(b[6]) << 24;
  unsigned blocks = unsigned(b[7] | b[8] << 8);
  out += "library page size " + std::to_string(page) + ", dictionary at " + Hex(dict, 8) + ", " +
         std::to_string(blocks) + " blocks, flags " + Hex(b[9], 2) + "h\n";
  size_t end = dict <= b.size() ? dict : b.size();
  size_t pos = page;
  while (pos < end) {
    if (b[pos] == 0xF1) {
      size_t length = pos + 3 <= end ? b[pos + 1] | b[pos + 2] << 8 : 0;
      out += "end record at " + Hex(uint32_t(pos), 8) + ", " + std::to_string(length) + " bytes of padding\n";
      break;
    }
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
