// The library writer and its dictionary: modules go from the paged buffer straight to the file;
// the dictionary is sized from the entries, filled module entries first and then the publics in
// sorted order, and grown until every entry has a place.
#include "lib_writer.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "records.h"
#include "toolio.h"
#include "toolkit.h"

namespace omf {

namespace {

// 1 and every prime below 512 (98 numbers), made at compile time: a tool DLL's static data is
// put back at every run, so nothing here may be built lazily.
constexpr std::array<unsigned, 98> kPrimeTable = [] {
  std::array<unsigned, 98> t{};
  size_t k = 0;
  t[k++] = 1;
  for (unsigned n = 2; n < 512; ++n) {
    bool prime = true;
    // Trial division stops at the first divisor or once d * d passes n; for 2 and 3 the loop does
    // not run, and they stay prime.
    for (unsigned d = 2; d * d <= n && prime; ++d) prime = n % d != 0;
    if (prime) t[k++] = n;
  }
  return t;
}();
// 509 is the largest prime below 512, so finding it in the last place proves that the table is
// exactly full and holds no zero left from its initialisation.
static_assert(kPrimeTable[97] == 509);

uint16_t Rotl2(uint16_t v) { return uint16_t((v << 2) | (v >> 14)); }
uint16_t Rotr2(uint16_t v) { return uint16_t((v >> 2) | (v << 14)); }

// The value the entry's first byte counts: its characters, plus the three further length bytes
// of the extended form.
unsigned EntryCount(const std::vector<uint8_t>& e) {
  size_t lengthBytes = 0, characters = 0;
  if (!OmfNameForm(e.data(), e.size(), lengthBytes, characters)) return 0;
  return unsigned(characters + lengthBytes - 1);
}

void PutWord(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

// Takes the larger of two estimates, 35 entries to a block and about 474 - slack bytes to a block,
// and answers the first table number above it. With 100 entries, 1000 bytes and slack 32 both come
// to 3, giving 5 blocks; with no entries the estimate is 0 and the answer 1. A prime count lets a
// probe with any non-zero step below it reach every block.
long Dictionary::BlockCount(long count, long bytes, int slack) {
  long estimate = std::max((count + 34) / 35, std::max(0L, (bytes + 473 - 2L * slack)) / (474 - slack));
  for (unsigned p : kPrimeTable)
    if (long(p) > estimate) return p;
  // Past the table only odd numbers above the estimate are tried: 509 starts at 511 (7 * 73) and
  // ends at 521.
  for (long n = (estimate + 1) | 1;; n += 2) {
    bool divisible = false;
    for (long d = 3; d < n / 2 && !divisible; d += 2) divisible = n % d == 0;
    if (!divisible) return n;
  }
}

std::vector<uint8_t> Dictionary::EntryName(const std::string& name) {
  pf::ByteWriter e;
  WriteOmfName(e, name);
  return e.Take();
}

// Runs four hashes in one pass, two forwards over bytes 0 to n - 1 and two backwards over bytes n
// to 1. Setting bit 0x20 makes letter case irrelevant, so a case-blind lookup follows the same
// path. For the bytes 01 41 and 5 blocks, h1 and h2 become 33, h3 and h4 97, giving block values 3
// and 2 and bucket values 23 and 33. There must be at least one block.
DictProbe HashEntry(const std::vector<uint8_t>& e, unsigned blocks) {
  unsigned n = EntryCount(e);
  uint16_t h1 = 0, h2 = 0, h3 = 0, h4 = 0;
  for (unsigned i = 0; i < n; ++i) {
    uint16_t f = e[i] | 0x20, b = e[n - i] | 0x20;
    h1 = Rotl2(h1) ^ f;
    h2 = Rotr2(h2) ^ f;
    h3 = Rotr2(h3) ^ b;
    h4 = Rotl2(h4) ^ b;
  }
  DictProbe p{h1 % blocks, h4 % blocks, h3 % 37u, h2 % 37u};
  // A step of zero would keep the probe on one place, and with a single block every remainder is
  // zero.
  if (!p.blockDelta) p.blockDelta = 1;
  if (!p.bucketDelta) p.bucketDelta = 1;
  return p;
}

Dictionary::Dictionary(unsigned blocks) : blocks_(blocks) {
  for (Block& b : blocks_) {
    b.fill(0);
    // Byte 37 holds the next free position in 2-byte words: 19 stands for byte 38, the first one
    // behind the 37 buckets and this byte.
    b[37] = 19;
  }
}

// Probes the buckets of a block, then steps to the next block, until the entry has a place. On
// false the blocks tried may already be marked full, so the caller starts over with a new
// dictionary.
bool Dictionary::Insert(const std::vector<uint8_t>& e, uint16_t page) {
  const unsigned count = blockCount();
  const unsigned n = EntryCount(e);
  const unsigned space = n > 255 ? n + 5 : n + 3;
  DictProbe p = HashEntry(e, count);
  const unsigned firstBlock = p.block;
  unsigned block = p.block, bucket = p.bucket;
  do {
    Block& b = blocks_[block];
    const unsigned startBucket = bucket;
    for (;;) {
      if (b[bucket] == 0) {
        unsigned at = 2u * b[37];
        if (at + space <= 512) {
          b[bucket] = b[37];
          std::memcpy(&b[at], e.data(), e.size());
          PutWord(&b[at + e.size()], page);
          // Entries start on even offsets because buckets count words. The name foo takes 6 bytes,
          // moving 19 to 22; an entry ending exactly at byte 512 gives 256, which does not fit the
          // byte and is stored as 0xFF, the mark of a full block.
          unsigned next = b[37] + (space + 1) / 2;
          b[37] = (next & 0xFF) ? uint8_t(next) : 0xFF;
          return true;
        }
        // The block is marked full even if a shorter name would still fit: LookupInLibrary ends at
        // an empty bucket unless it sees this mark, and would otherwise miss the entry that now
        // goes to a later block.
        b[37] = 0xFF;
        break;
      }
      bucket = (bucket + p.bucketDelta) % 37;
      if (bucket == startBucket) break;
    }
    // The bucket is carried over, not reset; the lookup does the same, so both follow one path.
    block = (block + p.blockDelta) % count;
  } while (block != firstBlock);
  return false;
}

long LookupInLibrary(const std::vector<uint8_t>& lib, const std::string& name, bool caseSensitive) {
  if (lib.size() < 16) return -1;
  pf::ByteReader headReader(lib);
  LibraryHeader header;
  if (!ReadLibraryHeader(headReader, header)) return -1;
  uint32_t dictOffset = header.dictionaryOffset;
  unsigned blocks = header.dictionaryBlocks;
  if (!blocks || uint64_t(dictOffset) + 512ull * blocks > lib.size()) return -1;
  std::vector<uint8_t> e = Dictionary::EntryName(name);
  DictProbe p = HashEntry(e, blocks);
  unsigned block = p.block, bucket = p.bucket;
  size_t nameStart = 0, nameCharacters = 0;
  OmfNameForm(e.data(), e.size(), nameStart, nameCharacters);
  auto same = [&](const uint8_t* at, size_t avail) {
    if (avail < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i) {
      uint8_t x = at[i], y = e[i];
      if (!caseSensitive && i >= nameStart) {
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
      }
      if (x != y) return false;
    }
    return true;
  };
  do {
    const uint8_t* b = &lib[dictOffset + 512ull * block];
    const unsigned startBucket = bucket;
    for (;;) {
      if (b[bucket] == 0) {
        // An empty bucket in a block not marked full proves the name absent, as Insert would have
        // put it here.
        if (b[37] != 0xFF) return -1;
        break;
      }
      unsigned at = 2u * b[bucket];
      if (at < 512 && same(b + at, 512 - at) && at + e.size() + 2 <= 512)
        return b[at + e.size()] | b[at + e.size() + 1] << 8;
      bucket = (bucket + p.bucketDelta) % 37;
      if (bucket == startBucket) break;
    }
    block = (block + p.blockDelta) % blocks;
  } while (block != p.block);
  return -1;
}

std::vector<const SymbolTable::Entry*> SortedPublics(const SymbolTable& publics) {
  std::vector<const SymbolTable::Entry*> sorted;
  sorted.reserve(publics.count());
  publics.ForEach([&](const SymbolTable::Entry& e) { sorted.push_back(&e); });
  std::sort(sorted.begin(), sorted.end(), [](const SymbolTable::Entry* a, const SymbolTable::Entry* b) {
    int c = CompareNoCase(a->name.c_str(), b->name.c_str());
    return c ? c < 0 : a->name < b->name;
  });
  return sorted;
}

bool WriteModule(int fd, const OmfState& state, const LibModule& module) {
  if (module.kind & KIND_NEW_HEADER) {
    // The module's own header was dropped at reading: a fresh one names it.
    std::vector<uint8_t> name = Dictionary::EntryName(module.name);
    // The length counts the name entry and the checksum. For a module named A the bytes 80 03 00
    // 01 41 sum to 0xC5 and the checksum is 0x3B, making the whole record sum to zero modulo 256.
    std::vector<uint8_t> record{0x80, uint8_t(name.size() + 1), uint8_t((name.size() + 1) >> 8)};
    record.insert(record.end(), name.begin(), name.end());
    uint8_t sum = 0;
    for (uint8_t b : record) sum = uint8_t(sum + b);
    record.push_back(uint8_t(-sum));
    if (_write(fd, record.data(), unsigned(record.size())) != int(record.size())) return false;
  }
  return state.buffer().WriteFile(fd, module.start, module.size);
}

pf::Result<void> WriteLibrary(OmfState& state, int& fd, const std::string& displayName,
                              const std::function<bool()>& afterModule) {
  const unsigned pageSize = state.outPageSize ? state.outPageSize : 16;
  static const uint8_t zeros[16] = {};
  uint64_t pos = 0;
  auto writeFailed = [&]() { return ErrnoError(Format(512, "error writing file '%s' ", displayName.c_str()), errno); };
  auto put = [&](const void* data, unsigned n) {
    if (_write(fd, data, n) != int(n)) {
      if (errno == 0) errno = ENOSPC;
      return false;
    }
    pos += n;
    return true;
  };
  auto padTo = [&](uint64_t target) {
    while (pos < target)
      if (!put(zeros, unsigned(std::min<uint64_t>(16, target - pos)))) return false;
    return true;
  };
  auto tooSmall = [&]() { return FatalError(Format(512, "/PAGESIZE:%u is too small", pageSize)); };

  // The first page stays zero until the end, since the header needs the dictionary's offset and
  // size; modules therefore start at page 1.
  if (!padTo(pageSize)) return writeFailed();
  for (LibModule* m = state.modules(); m; m = m->next) {
    uint64_t page = pos / pageSize;
    if (page > 65535) return tooSmall();
    m->page = uint16_t(page);
    errno = 0;
    if (!WriteModule(fd, state, *m)) {
      if (errno == 0) errno = ENOSPC;
      return writeFailed();
    }
    pos += m->size;
    if (m->kind & KIND_NEW_HEADER) pos += 4 + Dictionary::EntryName(m->name).size();
    if (!padTo((pos + pageSize - 1) / pageSize * pageSize)) return writeFailed();
    if (afterModule && !afterModule()) return RunEndError(1);
  }

  // The end record pads the file so that the dictionary starts on a 512-byte boundary.
  const unsigned padding = unsigned((512 - (pos + 3) % 512) % 512);
  uint8_t endRecord[3] = {0xF1, uint8_t(padding), uint8_t(padding >> 8)};
  if (!put(endRecord, 3) || !padTo(pos + padding)) return writeFailed();
  const uint64_t dictOffset = pos;
  if (dictOffset > 0xFFFFFFFFull) return tooSmall();

  // Size and fill the dictionary, growing it until every entry has its place.
  std::vector<const SymbolTable::Entry*> publics = SortedPublics(state.publics());
  long count = long(publics.size()), bytes = 0;
  // Length byte, name and page number, rounded up to even: 3 characters take 6 bytes, 4 take 8.
  for (const SymbolTable::Entry* e : publics) bytes += long((e->name.size() + 4) & ~size_t(1));
  for (LibModule* m = state.modules(); m; m = m->next) {
    size_t n = std::strlen(m->name);
    bytes += long((n + 5) & ~size_t(1)) + (n > 255 ? 2 : 0);
    ++count;
  }
  std::vector<Dictionary::Block> blocks;
  auto tooMany = [] { return FatalError("Too many symbols, cannot allocate dictionary.  "); };
  for (int slack = 32;; slack += 16) {
    // Entries of at most IDMAX characters always find room long before the slack gets here.
    if (slack >= 474 - 16) return tooMany();
    long blockCount = Dictionary::BlockCount(count, bytes, slack);
    if (blockCount > 65535) return tooMany();
    try {
      // Each attempt starts empty, because a failed one leaves entries and full marks behind.
      Dictionary dict{unsigned(blockCount)};
      bool placed = true;
      // The added ! tells module entries from publics, and RestoreNames relies on it. Both kinds
      // use the pages set while the modules were written.
      for (LibModule* m = state.modules(); m && placed; m = m->next)
        placed = dict.Insert(Dictionary::EntryName(std::string(m->name) + "!"), m->page);
      for (size_t i = 0; i < publics.size() && placed; ++i)
        placed = dict.Insert(Dictionary::EntryName(publics[i]->name), publics[i]->ownerP->page);
      if (placed) {
        blocks = dict.blocks();
        break;
      }
    } catch (const std::bad_alloc&) {
      return tooMany();
    }
  }
  for (const Dictionary::Block& b : blocks)
    if (!put(b.data(), 512)) return writeFailed();

  LibraryHeader fields;
  fields.pageSize = pageSize;
  fields.dictionaryOffset = uint32_t(dictOffset);
  fields.dictionaryBlocks = uint16_t(blocks.size());
  fields.flags = state.publics().caseSensitive() ? 1 : 0;
  pf::ByteWriter headerBytes;
  WriteLibraryHeader(headerBytes, fields);
  headerBytes.Fill(0, 16 - headerBytes.size());
  const std::vector<uint8_t>& header = headerBytes.bytes();
  if (_lseek(fd, 0, SEEK_SET) != 0) return writeFailed();
  if (_write(fd, header.data(), unsigned(header.size())) != int(header.size())) {
    if (errno == 0) errno = ENOSPC;
    return writeFailed();
  }
  // fd is cleared before the close so that a caller checking it does not close the descriptor
  // again, even when closing fails.
  int closing = fd;
  fd = -1;
  if (_close(closing) != 0) return writeFailed();
  return {};
}

}  // namespace omf
