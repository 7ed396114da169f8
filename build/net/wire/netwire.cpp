// Writers and bounded readers of the build network's packets and control-file records.
#include "netwire.h"

#include <algorithm>
#include <cstring>

namespace netwire {
namespace {

void W16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void W32(Bytes& b, uint32_t v) {
  W16(b, v & 0xFFFF);
  W16(b, v >> 16);
}
void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t R32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t R16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void WAddress(Bytes& b, const NetCommAddress& a) {
  b.insert(b.end(), a.name, a.name + 16);
  b.push_back(a.lana);
  b.push_back(a.reserved);
}
void RAddress(const uint8_t* p, NetCommAddress& a) {
  std::memcpy(a.name, p, 16);
  a.lana = p[16];
  a.reserved = p[17];
}
void WText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
// A fixed text field: the text, NUL, zeros to its size.
bool WField(Bytes& b, const std::string& s, size_t size) {
  if (s.size() + 1 > size || s.find('\0') != std::string::npos) return false;
  b.insert(b.end(), s.begin(), s.end());
  b.insert(b.end(), size - s.size(), 0);
  return true;
}

// A NUL-terminated text at `pos` inside [0, end); advances past the NUL.
bool RText(const uint8_t* p, size_t end, size_t& pos, std::string& out) {
  if (pos >= end) return false;
  const void* nul = std::memchr(p + pos, 0, end - pos);
  if (!nul) return false;
  size_t len = static_cast<const uint8_t*>(nul) - (p + pos);
  out.assign(reinterpret_cast<const char*>(p + pos), len);
  pos += len + 1;
  return true;
}
bool RField(const uint8_t* p, size_t size, std::string& out) {
  size_t pos = 0;
  return RText(p, size, pos, out);
}

// The header of the three variable packets: total length, client address, two zero bytes.
void WHead(Bytes& b, uint32_t total, const NetCommAddress& client) {
  W32(b, total);
  WAddress(b, client);
  W16(b, 0);
}

}  // namespace

const char* const kReportCutText = "The job's report was too long for the build network and has been cut";

Bytes PackAddress(const NetCommAddress& a) {
  Bytes b;
  WAddress(b, a);
  return b;
}

Bytes PackClaim(const NetCommAddress& a, uint32_t claimNumber) {
  Bytes b;
  WAddress(b, a);
  W16(b, 0);
  W32(b, claimNumber);
  return b;
}

bool ParseAddress(const uint8_t* p, size_t n, NetCommAddress& a) {
  if (!p || n != 18) return false;
  RAddress(p, a);
  return true;
}

bool ParseClaim(const uint8_t* p, size_t n, NetCommAddress& a, uint32_t& claim) {
  if (!p || n != 24) return false;
  RAddress(p, a);
  claim = R32(p + 20);
  return true;
}

// ---- job batch

namespace {

uint32_t EntryLength(const JobEntry& e, bool withDirectory) {
  return static_cast<uint32_t>(18 + e.tool.size() + e.commandLine.size() +
                               (withDirectory ? e.directory.size() + 1 : 0));
}

Bytes FinishBatch(const NetCommAddress& client, uint32_t yieldMode, uint32_t lineReportMode,
                  const std::vector<const JobEntry*>& entries) {
  uint32_t total = 40;
  const std::string* prevDir = nullptr;
  std::vector<bool> same(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    same[i] = prevDir && *prevDir == entries[i]->directory;
    total += EntryLength(*entries[i], !same[i]);
    prevDir = &entries[i]->directory;
  }
  Bytes b;
  WHead(b, total, client);
  W32(b, yieldMode);
  W32(b, lineReportMode);
  W32(b, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const JobEntry& e = *entries[i];
    W32(b, EntryLength(e, !same[i]));
    W32(b, static_cast<uint32_t>(e.tool.size() + 1 + e.commandLine.size() + 1));
    W32(b, same[i] ? 1 : 0);
    b.insert(b.end(), e.tool.begin(), e.tool.end());
    b.push_back(' ');
    WText(b, e.commandLine);
    if (!same[i]) WText(b, e.directory);
  }
  b.resize(total, 0);  // the bytes the total counts beyond the entries carry no meaning
  return b;
}

}  // namespace

std::vector<Bytes> PackJobBatches(const NetCommAddress& client, uint32_t yieldMode, uint32_t lineReportMode,
                                  const std::vector<JobEntry>& jobs, std::vector<size_t>* unplaced) {
  std::vector<Bytes> out;
  std::vector<const JobEntry*> cur;
  size_t total = 40;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const JobEntry& e = jobs[i];
    bool bad = e.tool.find_first_of(std::string(" \0", 2)) != std::string::npos || e.tool.empty() ||
               e.commandLine.find('\0') != std::string::npos || e.directory.find('\0') != std::string::npos;
    size_t need = 19 + e.tool.size() + e.commandLine.size() + e.directory.size();
    if (bad || 40 + need > kBatchFill) {
      if (unplaced) unplaced->push_back(i);
      continue;
    }
    if (!cur.empty() && total + need > kBatchFill) {
      out.push_back(FinishBatch(client, yieldMode, lineReportMode, cur));
      cur.clear();
      total = 40;
    }
    cur.push_back(&e);
    total += need;
  }
  if (!cur.empty()) out.push_back(FinishBatch(client, yieldMode, lineReportMode, cur));
  return out;
}

Parse ParseJobBatch(const uint8_t* p, size_t wParam, JobBatch& out, uint32_t& stated) {
  stated = 0;
  if (!p || wParam < 36) return Parse::Malformed;
  stated = R32(p);
  if (stated != wParam) return Parse::LengthMismatch;
  JobBatch b;
  RAddress(p + 4, b.client);
  b.yieldMode = R32(p + 24);
  b.lineReportMode = R32(p + 28);
  uint32_t count = R32(p + 32);
  size_t pos = 36;
  std::string dir;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos + 12 > wParam) return Parse::Malformed;
    uint32_t sameDir = R32(p + pos + 8);
    pos += 12;
    std::string command;
    if (!RText(p, wParam, pos, command)) return Parse::Malformed;
    if (sameDir == 0) {
      if (!RText(p, wParam, pos, dir)) return Parse::Malformed;
    } else if (sameDir != 1 || i == 0) {
      return Parse::Malformed;  // the first entry carries its directory
    }
    size_t blank = command.find(' ');
    if (blank == std::string::npos || blank == 0) return Parse::Malformed;
    b.jobs.push_back(JobEntry{command.substr(0, blank), command.substr(blank + 1), dir});
  }
  out = std::move(b);
  return Parse::Ok;
}

// ---- mapping list

bool PackMappingList(const MappingList& m, Bytes& out) {
  size_t strings = 0;
  for (const auto& it : m.items) {
    if (it.local.find('\0') != std::string::npos || it.network.find('\0') != std::string::npos) return false;
    strings += it.local.size() + 1 + it.network.size() + 1 + 1;  // the password is always empty
  }
  size_t total = 1060 + strings;
  if (total > kMaxPayload) return false;
  Bytes b;
  WHead(b, static_cast<uint32_t>(total), m.client);
  W32(b, m.dependencyTracking);
  if (!WField(b, m.include, 260) || !WField(b, m.cflags, 500) || !WField(b, m.releaseDir, 260)) return false;
  b.push_back(1);
  b.insert(b.end(), 3, 0);
  W32(b, static_cast<uint32_t>(m.items.size()));
  for (const auto& it : m.items) {
    WText(b, it.local);
    WText(b, it.network);
    b.push_back(0);
  }
  b.resize(total, 0);
  out = std::move(b);
  return true;
}

Parse ParseMappingList(const uint8_t* p, size_t wParam, MappingList& out, uint32_t& stated) {
  stated = 0;
  if (!p || wParam < 1056) return Parse::Malformed;
  stated = R32(p);
  if (stated != wParam) return Parse::LengthMismatch;
  MappingList m;
  RAddress(p + 4, m.client);
  m.dependencyTracking = R32(p + 24);
  if (!RField(p + 28, 260, m.include) || !RField(p + 288, 500, m.cflags) || !RField(p + 788, 260, m.releaseDir))
    return Parse::Malformed;
  uint32_t count = R32(p + 1052);
  size_t pos = 1056;
  for (uint32_t i = 0; i < count; ++i) {
    MappingItem it;
    std::string password;  // read past, never kept
    if (!RText(p, wParam, pos, it.local) || !RText(p, wParam, pos, it.network) || !RText(p, wParam, pos, password))
      return Parse::Malformed;
    m.items.push_back(std::move(it));
  }
  out = std::move(m);
  return Parse::Ok;
}

// ---- job report

namespace {

size_t ItemBytes(const ReportItem& it) {
  switch (it.type) {
    case ITEM_MESSAGE:
      return 2 + 36 + (it.hasFile ? it.file.size() + 1 : 0) + (it.hasText ? it.text.size() + 1 : 0);
    case ITEM_FILE: return 2 + it.file.size() + 7;
    case ITEM_UNREACHABLE: return 2 + it.file.size() + 7;
    default: return 0;
  }
}

void WItem(Bytes& b, const ReportItem& it) {
  W16(b, it.type);
  if (it.type == ITEM_MESSAGE) {
    uint32_t fl = it.hasFile ? static_cast<uint32_t>(it.file.size() + 1) : 0;
    uint32_t tl = it.hasText ? static_cast<uint32_t>(it.text.size() + 1) : 0;
    W32(b, 36 + fl + tl);
    // The tool's record as 32-bit fields: version, text pointer (not sent), type, file pointer
    // (not sent), line, column, number.
    W32(b, static_cast<uint32_t>(it.version));
    W32(b, 0);
    W32(b, it.msgType);
    W32(b, 0);
    W32(b, static_cast<uint32_t>(it.line));
    W16(b, static_cast<uint16_t>(it.column));
    W16(b, static_cast<uint16_t>(it.number));
    W32(b, fl);
    W32(b, tl);
    if (it.hasFile) WText(b, it.file);
    if (it.hasText) WText(b, it.text);
  } else {
    W32(b, static_cast<uint32_t>(it.file.size() + 7));
    WText(b, it.file);
    if (it.type == ITEM_FILE) W16(b, static_cast<uint16_t>(it.value));
    else W16(b, 0);  // the two bytes the item's length counts past the name
  }
}

}  // namespace

bool PackJobReport(const JobReport& r, Bytes& out, size_t maxPayload) {
  ReportItem cut;
  cut.type = ITEM_MESSAGE;
  cut.version = 2;
  cut.msgType = 1;  // a warning
  cut.hasText = true;
  cut.text = kReportCutText;
  size_t room = maxPayload >= 44 ? maxPayload - 44 : 0;
  std::vector<const ReportItem*> keep;
  size_t used = 0;
  bool wasCut = false;
  const ReportItem* unreachable = nullptr;
  for (const auto& it : r.items) {
    if (it.type == ITEM_UNREACHABLE) {
      unreachable = &it;  // always the last item
      continue;
    }
    if (it.type != ITEM_MESSAGE && it.type != ITEM_FILE) continue;
    keep.push_back(&it);
    used += ItemBytes(it);
  }
  size_t tail = unreachable ? ItemBytes(*unreachable) : 0;
  if (used + tail > room) {
    wasCut = true;
    size_t limit = room - std::min(room, tail + ItemBytes(cut));
    used = 0;
    size_t n = 0;
    while (n < keep.size() && used + ItemBytes(*keep[n]) <= limit) used += ItemBytes(*keep[n++]);
    keep.resize(n);
    keep.push_back(&cut);
    used += ItemBytes(cut);
  }
  if (unreachable) {
    keep.push_back(unreachable);
    used += tail;
  }
  uint32_t files = 0;
  for (const auto* it : keep)
    if (it->type != ITEM_MESSAGE) ++files;
  Bytes b;
  W32(b, static_cast<uint32_t>(used));
  WAddress(b, r.client);
  W16(b, 0);
  W32(b, r.state);
  W32(b, r.exitCode);
  W32(b, 0);
  W32(b, files);
  for (const auto* it : keep) WItem(b, *it);
  b.resize(used + 44, 0);  // begins with the zero item type that ends the list
  out = std::move(b);
  return wasCut;
}

Parse ParseJobReport(const uint8_t* p, size_t wParam, JobReport& out, uint32_t& stated) {
  stated = 0;
  if (!p || wParam < 44) return Parse::Malformed;
  stated = R32(p) + 44;
  if (R32(p) > wParam || stated != wParam) return Parse::LengthMismatch;
  JobReport r;
  RAddress(p + 4, r.client);
  r.state = R32(p + 24);
  r.exitCode = R32(p + 28);
  size_t pos = 40;
  for (;;) {
    if (pos + 2 > wParam) return Parse::Malformed;
    uint16_t type = R16(p + pos);
    if (type == ITEM_END) break;
    if (pos + 6 > wParam) return Parse::Malformed;
    uint32_t len = R32(p + pos + 2);
    size_t next = pos + 2 + static_cast<size_t>(len);
    if (next > wParam || next <= pos + 2) return Parse::Malformed;
    ReportItem it;
    it.type = type;
    if (type == ITEM_MESSAGE) {
      if (len < 36) return Parse::Malformed;
      const uint8_t* m = p + pos + 6;
      it.version = static_cast<int32_t>(R32(m));
      it.msgType = R32(m + 8);
      it.line = static_cast<int32_t>(R32(m + 16));
      it.column = static_cast<int16_t>(R16(m + 20));
      it.number = static_cast<int16_t>(R16(m + 22));
      uint32_t fl = R32(m + 24), tl = R32(m + 28);
      if (36 + static_cast<uint64_t>(fl) + tl != len) return Parse::Malformed;
      size_t s = pos + 6 + 32;
      if (fl) {
        size_t before = s;
        if (!RText(p, s + fl, s, it.file) || s != before + fl) return Parse::Malformed;
        it.hasFile = true;
      }
      if (tl) {
        size_t before = s;
        if (!RText(p, s + tl, s, it.text) || s != before + tl) return Parse::Malformed;
        it.hasText = true;
      }
    } else if (type == ITEM_FILE || type == ITEM_UNREACHABLE) {
      size_t s = pos + 6;
      if (!RText(p, next, s, it.file) || it.file.size() + 7 != len) return Parse::Malformed;
      if (type == ITEM_FILE) it.value = static_cast<int16_t>(R16(p + s));
    } else {
      return Parse::Malformed;
    }
    r.items.push_back(std::move(it));
    pos = next;
    if (type == ITEM_UNREACHABLE) break;
  }
  out = std::move(r);
  return Parse::Ok;
}

// ---- control file records

bool ControlRecord::HasServer() const {
  static const uint8_t zero[18] = {};
  return std::memcmp(&server, zero, 18) != 0;
}
bool ControlRecord::HasHolder() const {
  static const uint8_t zero[16] = {};
  return std::memcmp(holder.name, zero, 16) != 0;
}
int ControlRecord::Class() const { return (HasServer() ? 4 : 0) + (HasHolder() ? 2 : 0) + (busy ? 1 : 0); }

void PutRecord(uint8_t* p, const ControlRecord& r) {
  std::memset(p, 0, kRecordSize);
  Bytes b;
  WAddress(b, r.server);
  std::memcpy(p, b.data(), 18);
  std::memcpy(p + 18, r.name.data(), std::min<size_t>(r.name.size(), 12));
  Set32(p + 32, r.busy);
  Set32(p + 36, r.claim);
  p[40] = r.jobs;
  Set32(p + 44, r.platform);
  Set32(p + 48, r.level);
  b.clear();
  WAddress(b, r.holder);
  std::memcpy(p + 52, b.data(), 18);
}

bool GetRecord(const uint8_t* p, ControlRecord& r) {
  r = ControlRecord{};
  RAddress(p, r.server);
  bool ok = RField(p + 18, 13, r.name);
  r.busy = R32(p + 32);
  r.claim = R32(p + 36);
  r.jobs = p[40];
  r.platform = R32(p + 44);
  r.level = R32(p + 48);
  RAddress(p + 52, r.holder);
  return ok && r.busy <= 1 && r.claim <= 100000 && r.platform <= 4 && r.level <= 2;
}

int ClassOrder(int a, int b) {
  // Free servers, busy ones without a holder, held idle, held busy, then records without a server.
  auto rank = [](int c) { return c < 4 ? 4 : c - 4; };
  int ra = rank(a), rb = rank(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

}  // namespace netwire
