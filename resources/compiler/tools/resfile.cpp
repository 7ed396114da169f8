// .RES reading (see resfile.h).
#include "resfile.h"

#include <cstdio>

#include "hostlib.h"

namespace resfile {

namespace {
uint32_t R32(const std::vector<unsigned char>& b, size_t p) {
  return b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (static_cast<uint32_t>(b[p + 3]) << 24);
}
uint16_t R16(const std::vector<unsigned char>& b, size_t p) { return static_cast<uint16_t>(b[p] | (b[p + 1] << 8)); }

bool Id32(const std::vector<unsigned char>& b, size_t& p, size_t end, std::string& out) {
  if (p + 2 > end) return false;
  if (R16(b, p) == 0xFFFF) {
    if (p + 4 > end) return false;
    out = std::to_string(R16(b, p + 2));
    p += 4;
    return true;
  }
  std::string s;
  for (;;) {
    if (p + 2 > end) return false;
    uint16_t u = R16(b, p);
    p += 2;
    if (!u) break;
    if (u < 32 || u >= 127) {
      char x[12];
      snprintf(x, sizeof x, "\\u%04X", u);
      s += x;
    } else {
      s += static_cast<char>(u);
    }
  }
  out = "\"" + s + "\"";
  return true;
}

bool Id16(const std::vector<unsigned char>& b, size_t& p, std::string& out) {
  if (p >= b.size()) return false;
  if (b[p] == 0xFF) {
    if (p + 3 > b.size()) return false;
    out = std::to_string(R16(b, p + 1));
    p += 3;
    return true;
  }
  std::string s;
  while (p < b.size() && b[p]) s += static_cast<char>(b[p++]);
  if (p >= b.size()) return false;
  p++;
  out = "\"" + s + "\"";
  return true;
}
}  // namespace

bool Parse(const std::vector<unsigned char>& b, bool form16, std::vector<Entry>& out, std::string& error) {
  size_t p = 0;
  while (p < b.size()) {
    Entry e;
    if (form16) {
      if (!Id16(b, p, e.type) || !Id16(b, p, e.name) || p + 6 > b.size()) {
        error = "truncated header at " + std::to_string(p);
        return false;
      }
      e.flags = R16(b, p);
      uint32_t size = R32(b, p + 2);
      p += 6;
      if (p + size > b.size()) {
        error = "data runs past the end at " + std::to_string(p);
        return false;
      }
      e.data.assign(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + size));
      p += size;
    } else {
      if (p % 4) {
        error = "entry not on a 4-byte boundary at " + std::to_string(p);
        return false;
      }
      if (p + 8 > b.size()) {
        error = "truncated header at " + std::to_string(p);
        return false;
      }
      uint32_t size = R32(b, p), hsize = R32(b, p + 4);
      size_t end = p + hsize;
      if (hsize < 24 || end > b.size()) {
        error = "bad header size at " + std::to_string(p);
        return false;
      }
      size_t q = p + 8;
      if (!Id32(b, q, end, e.type) || !Id32(b, q, end, e.name)) {
        error = "bad type or name at " + std::to_string(p);
        return false;
      }
      q = (q + 3) & ~static_cast<size_t>(3);
      if (q + 16 != end) {
        error = "header size does not match its fields at " + std::to_string(p);
        return false;
      }
      e.dataVersion = R32(b, q);
      e.flags = R16(b, q + 4);
      e.language = R16(b, q + 6);
      e.version = R32(b, q + 8);
      e.characteristics = R32(b, q + 12);
      if (end + size > b.size()) {
        error = "data runs past the end at " + std::to_string(p);
        return false;
      }
      e.data.assign(b.begin() + static_cast<long>(end), b.begin() + static_cast<long>(end + size));
      p = (end + size + 3) & ~static_cast<size_t>(3);
      if (p > b.size()) p = b.size();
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
  return std::string(b) + kilnhost::Hex(e.data.data(), e.data.size(), !digest);
}

}  // namespace resfile
