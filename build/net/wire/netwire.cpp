// Writers and bounded readers of the build network's packets and control-file records.
#include "netwire.h"

#include <pf/bytes.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace netwire {
namespace {

// Packs and parses the little-endian packets of a build network (addresses, claims, job batches,
// mapping lists, job reports) and the fixed-size server records of its control file. The batch,
// mapping and report packers work out a total first and write it at the head, so their size sums
// must cover every byte written after it. The matching parsers compare that total with the
// received size, walk the bytes through pf::ByteReader and assign their output only once the whole
// packet has been accepted.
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

void WAddress(Bytes& b, const NetCommAddress& a) {
  b.insert(b.end(), a.name, a.name + 16);
  b.push_back(a.lana);
  b.push_back(a.reserved);
}
void RAddress(pf::ByteReader& r, NetCommAddress& a) {
  r.CopyTo(a.name, 16);
  a.lana = r.U8();
  a.reserved = r.U8();
}
// The text must hold no NUL of its own, since RText stops at the first one.
void WText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
// A fixed text field: the text, NUL, zeros to its size.
bool WField(Bytes& b, const std::string& s, size_t size) {
  // The +1 keeps room for the NUL: a field of 260 bytes takes at most 259 characters, so the zero
  // fill below is at least one byte.
  if (s.size() + 1 > size || s.find('\0') != std::string::npos) return false;
  b.insert(b.end(), s.begin(), s.end());
  b.insert(b.end(), size - s.size(), 0);
  return true;
}

// A NUL-terminated text; steps past the NUL. False (the reader failed) when no NUL is left.
bool RText(pf::ByteReader& r, std::string& out) {
  const std::string_view text = r.TerminatedString();
  // On failure out keeps its old value; on success the text is copied and no longer depends on the
  // packet's memory.
  if (!r.ok()) return false;
  out.assign(text);
  return true;
}
// A fixed text field of `size` bytes holding a NUL-terminated text; steps over the whole field.
bool RField(pf::ByteReader& r, size_t size, std::string& out) {
  // The text is read from a reader of its own over just this field, so a missing NUL cannot run on
  // into the next field, and r moves by the full size however short the text is.
  pf::ByteReader field = r.Sub(size);
  return r.ok() && RText(field, out);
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

// Only the exact size is taken: 16 name bytes, lana and reserved make 18.
bool ParseAddress(const uint8_t* p, size_t n, NetCommAddress& a) {
  if (!p || n != 18) return false;
  pf::ByteReader r(p, n);
  RAddress(r, a);
  return r.ok();
}

bool ParseClaim(const uint8_t* p, size_t n, NetCommAddress& a, uint32_t& claim) {
  // 18 bytes of address, two of padding and four of claim number.
  if (!p || n != 24) return false;
  pf::ByteReader r(p, n);
  RAddress(r, a);
  r.Skip(2);
  claim = r.U32();
  return r.ok();
}

// ---- job batch

namespace {

// The length an entry states, which is 4 more than the bytes written for it. With "qn", "-c a.c"
// and "F:\src" it is 18+2+6+7 = 33, while three 32-bit fields, the command with its blank and NUL,
// and the directory with its NUL take 12+10+7 = 29.
uint32_t EntryLength(const JobEntry& e, bool withDirectory) {
  return static_cast<uint32_t>(18 + e.tool.size() + e.commandLine.size() +
                               (withDirectory ? e.directory.size() + 1 : 0));
}

Bytes FinishBatch(const NetCommAddress& client, uint32_t yieldMode, uint32_t lineReportMode,
                  const std::vector<const JobEntry*>& entries) {
  // The header takes 36 bytes; the total starts 4 higher.
  uint32_t total = 40;
  const std::string* prevDir = nullptr;
  std::vector<bool> same(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // An entry is flagged when its directory equals the one just before it, so a run of jobs in
    // one directory sends it once. The flags are kept because the sizing pass and the writing pass
    // must agree. The first entry has no predecessor and is never flagged.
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
  // Two such jobs in one directory state 40+33+26 = 99 bytes but write 36+29+22 = 87, so 12 zeros
  // are added here.
  b.resize(total, 0);  // the bytes the total counts beyond the entries carry no meaning
  return b;
}

}  // namespace

// Fills packets greedily in job order. Jobs that cannot be sent are left out and their indexes
// into jobs go to unplaced, if given. The batch being filled holds pointers into jobs, not copies.
std::vector<Bytes> PackJobBatches(const NetCommAddress& client, uint32_t yieldMode, uint32_t lineReportMode,
                                  const std::vector<JobEntry>& jobs, std::vector<size_t>* unplaced) {
  std::vector<Bytes> out;
  std::vector<const JobEntry*> cur;
  size_t total = 40;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const JobEntry& e = jobs[i];
    // The parser splits tool from command line at the first blank, so a tool name may not contain
    // one. The explicit length 2 is what puts the NUL into the searched set.
    bool bad = e.tool.find_first_of(std::string(" \0", 2)) != std::string::npos || e.tool.empty() ||
               e.commandLine.find('\0') != std::string::npos || e.directory.find('\0') != std::string::npos;
    // This is the entry's length with its directory, though FinishBatch may leave the directory
    // out. The running total can thus only overestimate, and a finished packet stays within
    // kBatchFill. It also lets any job open a new packet, where the directory has to be present.
    size_t need = 19 + e.tool.size() + e.commandLine.size() + e.directory.size();
    // A job too long for an otherwise empty packet would fit in none, so it is skipped rather than
    // flushed for.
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

// Sets stated to the packet's own total once at least 36 bytes are there, so that a caller can
// report both numbers on LengthMismatch. out changes only on Ok.
Parse ParseJobBatch(const uint8_t* p, size_t wParam, JobBatch& out, uint32_t& stated) {
  stated = 0;
  if (!p || wParam < 36) return Parse::Malformed;
  pf::ByteReader r(p, wParam);
  stated = r.U32();
  if (stated != wParam) return Parse::LengthMismatch;
  JobBatch b;
  RAddress(r, b.client);
  r.Skip(2);
  b.yieldMode = r.U32();
  b.lineReportMode = r.U32();
  uint32_t count = r.U32();
  // Lives across the loop: an entry flagged as sharing its directory takes the one last read.
  std::string dir;
  // The count is the sender's word, so nothing is reserved from it. Each round consumes bytes, and
  // a count that is too high ends as Malformed when they run out.
  for (uint32_t i = 0; i < count; ++i) {
    // The entry and command lengths are passed over; the NULs alone delimit the texts.
    r.Skip(8);
    uint32_t sameDir = r.U32();
    std::string command;
    if (!r.ok() || !RText(r, command)) return Parse::Malformed;
    if (sameDir == 0) {
      if (!RText(r, dir)) return Parse::Malformed;
    } else if (sameDir != 1 || i == 0) {
      return Parse::Malformed;  // the first entry carries its directory
    }
    // Cuts at the first blank only: "qn -c a.c" gives the tool "qn" and the command line "-c a.c".
    // A command with no blank, or with one in front, has no tool and is refused.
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
  // 1056 bytes of fixed part plus 4 more, which the resize at the end fills with zeros. One item
  // "F:\" and "\\SRV\SRC" adds 4+10+1, giving 1075.
  size_t total = 1060 + strings;
  if (total > kMaxPayload) return false;
  Bytes b;
  WHead(b, static_cast<uint32_t>(total), m.client);
  W32(b, m.dependencyTracking);
  // The packet is built in b, so a text too long for its field returns false with out untouched.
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
  // The fixed part: 24 bytes of head, 4 of tracking mode, fields of 260, 500 and 260, then 4 of
  // flag and padding and 4 of count.
  if (!p || wParam < 1056) return Parse::Malformed;
  pf::ByteReader r(p, wParam);
  stated = r.U32();
  if (stated != wParam) return Parse::LengthMismatch;
  MappingList m;
  RAddress(r, m.client);
  r.Skip(2);
  m.dependencyTracking = r.U32();
  if (!RField(r, 260, m.include) || !RField(r, 500, m.cflags) || !RField(r, 260, m.releaseDir))
    return Parse::Malformed;
  r.Skip(4);  // the password flag and its padding
  uint32_t count = r.U32();
  for (uint32_t i = 0; i < count; ++i) {
    MappingItem it;
    std::string password;  // read past, never kept
    if (!RText(r, it.local) || !RText(r, it.network) || !RText(r, password)) return Parse::Malformed;
    m.items.push_back(std::move(it));
  }
  out = std::move(m);
  return Parse::Ok;
}

// ---- job report

namespace {

// Must equal what WItem writes, because PackJobReport states these sums and resizes the packet to
// them. The 2 is the type; the 36 covers the length field, 24 bytes of record and the two text
// lengths. For a file item the 7 is length field, NUL and a 16-bit value.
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
    // Zero means no text at all, while a text that is present but empty has length 1 for its NUL.
    // The parser relies on this to restore hasFile and hasText.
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

// Returns true when items were dropped to fit maxPayload. State and exit code are kept either way.
// Then the longest leading run of items that fits is sent, followed by the cut warning and, if
// there is one, the unreachable item.
bool PackJobReport(const JobReport& r, Bytes& out, size_t maxPayload) {
  ReportItem cut;
  cut.type = ITEM_MESSAGE;
  cut.version = 2;
  cut.msgType = 1;  // a warning
  cut.hasText = true;
  cut.text = kReportCutText;
  // 40 bytes of header and 4 of list end are spent before any item.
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
    // Space for the warning and the unreachable item is set aside first; min stops the unsigned
    // subtraction from wrapping when the room is smaller than both.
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

// The first field counts only the item bytes, so 44 is added before comparing it with the received
// size: items of 46 and 12 bytes declare 58 for a packet of 102.
Parse ParseJobReport(const uint8_t* p, size_t wParam, JobReport& out, uint32_t& stated) {
  stated = 0;
  if (!p || wParam < 44) return Parse::Malformed;
  pf::ByteReader in(p, wParam);
  const uint32_t declared = in.U32();
  stated = declared + 44;
  if (declared > wParam || stated != wParam) return Parse::LengthMismatch;
  JobReport r;
  RAddress(in, r.client);
  in.Skip(2);
  r.state = in.U32();
  r.exitCode = in.U32();
  // A zero word and the file count; the items are walked to their end mark instead.
  in.Skip(8);
  for (;;) {
    if (!in.Has(2)) return Parse::Malformed;
    uint16_t type = in.U16();
    if (type == ITEM_END) break;
    if (!in.Has(4)) return Parse::Malformed;
    // The item's length counts its length field and its body.
    uint32_t len = in.U32();
    // The lower bound has to come first, or len - 4 would wrap to a huge number.
    if (len < 4 || len - 4 > in.remaining()) return Parse::Malformed;
    pf::ByteReader body = in.Sub(len - 4);
    ReportItem it;
    it.type = type;
    if (type == ITEM_MESSAGE) {
      if (len < 36) return Parse::Malformed;
      it.version = body.I32();
      body.Skip(4);
      it.msgType = body.U32();
      body.Skip(4);
      it.line = body.I32();
      it.column = body.I16();
      it.number = body.I16();
      uint32_t fl = body.U32(), tl = body.U32();
      // Summed in 64 bits, since a text length near the top of the 32-bit range would otherwise
      // wrap and could match len.
      if (36 + static_cast<uint64_t>(fl) + tl != len) return Parse::Malformed;
      // Each text fills its stated length exactly, its NUL last.
      if (fl) {
        pf::ByteReader field = body.Sub(fl);
        if (!RText(field, it.file) || !field.atEnd()) return Parse::Malformed;
        it.hasFile = true;
      }
      if (tl) {
        pf::ByteReader field = body.Sub(tl);
        if (!RText(field, it.text) || !field.atEnd()) return Parse::Malformed;
        it.hasText = true;
      }
    } else if (type == ITEM_FILE || type == ITEM_UNREACHABLE) {
      // Ties the name to the stated length, which leaves exactly two bytes after its NUL for the
      // value.
      if (!RText(body, it.file) || it.file.size() + 7 != len) return Parse::Malformed;
      if (type == ITEM_FILE) it.value = body.I16();
    } else {
      return Parse::Malformed;
    }
    r.items.push_back(std::move(it));
    // Nothing is read past an unreachable item, not even the end mark.
    if (type == ITEM_UNREACHABLE) break;
  }
  out = std::move(r);
  return Parse::Ok;
}

// ---- control file records

bool ControlRecord::HasServer() const {
  static const uint8_t zero[18] = {};
  // Compares the raw 18 bytes, so NetCommAddress must stay packed as name, lana and reserved.
  // HasHolder looks at the name alone.
  return std::memcmp(&server, zero, 18) != 0;
}
bool ControlRecord::HasHolder() const {
  static const uint8_t zero[16] = {};
  return std::memcmp(holder.name, zero, 16) != 0;
}
// A server weighs 4, a holder 2 and busy 1, so a held, busy server is 7 and anything below 4 has
// no server. ClassOrder depends on these weights.
int ControlRecord::Class() const { return (HasServer() ? 4 : 0) + (HasHolder() ? 2 : 0) + (busy ? 1 : 0); }

void PutRecord(uint8_t* p, const ControlRecord& r) {
  // Clears the padding and also supplies the name's NUL: at most 12 characters are copied into its
  // 13 bytes.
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

// r is overwritten even when false is returned, with the name emptied if it was bad. The later
// fields sit at fixed offsets and are read regardless.
bool GetRecord(const uint8_t* p, ControlRecord& r) {
  r = ControlRecord{};
  pf::ByteReader in(p, kRecordSize);
  RAddress(in, r.server);
  pf::ByteReader name = in.Sub(14);  // 13 bytes of name and one of padding
  bool ok = RText(name, r.name) && r.name.size() < 13;
  if (!ok) r.name.clear();
  r.busy = in.U32();
  r.claim = in.U32();
  r.jobs = in.U8();
  in.Skip(3);
  r.platform = in.U32();
  r.level = in.U32();
  RAddress(in, r.holder);
  return ok && in.ok() && r.busy <= 1 && r.claim <= 100000 && r.platform <= 4 && r.level <= 2;
}

// Gives -1 when a sorts before b, 1 when after and 0 when equal. Classes 4 to 7 rank 0 to 3 and
// classes 0 to 3 share rank 4, so 0 against 7 compares 4 with 3 and gives 1.
int ClassOrder(int a, int b) {
  // Free servers, busy ones without a holder, held idle, held busy, then records without a server.
  auto rank = [](int c) { return c < 4 ? 4 : c - 4; };
  int ra = rank(a), rb = rank(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

}  // namespace netwire
