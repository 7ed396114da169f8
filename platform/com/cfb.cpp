// The compound-file engine (cfb.h).
#include "cfb.h"

#include <algorithm>
#include <cstring>

#include "pf/bytes.h"

namespace pf::com {

namespace {

// Keeps a compound file, the storage and stream format of OLE, in an ILockBytes. Load reads the
// allocation tables and the directory into memory and checks them, and Create builds the smallest
// empty file. Stream data then goes straight to the byte array, while table and directory changes
// only mark sectors dirty until Flush writes them with a new header. A directory index names each
// storage or stream, and index 0 is the root, whose own chain holds the mini stream. Streams
// shorter than kMiniCutoff live there in small units, the others in whole sectors, so a size
// change can move a stream between the two.
const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// How many allocation table sectors the header itself can list. With 512-byte sectors each
// describes 128 sectors, so 109 of them cover 13952 sectors before an index sector is needed.
constexpr uint32_t kHeaderDifat = 109;

// Folds ASCII and Latin-1 letters only: 0xE9 becomes 0xC9. 0xF7 is the division sign, which has no
// capital, and other characters compare as they are.
char16_t Upper(char16_t c) {
  if (c >= 'a' && c <= 'z') return char16_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  return c;
}

// A short read is not an error: the rest of the buffer is zeroed, so a last sector cut off by the
// end of the file can still be read. Callers that need all the bytes must check `got`.
HRESULT ReadAll(ILockBytes* bytes, uint64_t at, void* buffer, uint32_t count, uint32_t* got) {
  ULARGE_INTEGER off;
  off.QuadPart = at;
  ULONG n = 0;
  HRESULT hr = bytes->ReadAt(off, buffer, count, &n);
  if (FAILED(hr)) return hr;
  if (n < count) std::memset(static_cast<uint8_t*>(buffer) + n, 0, count - n);
  if (got) *got = n;
  return S_OK;
}

// A failed Stat counts as size 0, which Load then rejects because no allocation table sector fits.
// STATFLAG_NONAME avoids a name string that would have to be freed.
uint64_t LockBytesSize(ILockBytes* bytes) {
  STATSTG st = {};
  if (FAILED(bytes->Stat(&st, STATFLAG_NONAME))) return 0;
  return st.cbSize.QuadPart;
}

}  // namespace

// The format's sibling order: length first, then folded characters, so "b" sorts before "aa".
// Names that differ only in case are equal, which makes Find ignore case.
int CompareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

CompoundFile::~CompoundFile() = default;

bool CompoundFile::HasSignature(ILockBytes* bytes) {
  uint8_t head[8];
  uint32_t got = 0;
  if (FAILED(ReadAll(bytes, 0, head, 8, &got)) || got < 8) return false;
  return std::memcmp(head, kSignature, 8) == 0;
}

// Lays out a file of two sectors, the allocation table in sector 0 and the directory in sector 1,
// then lets Flush write it. The old contents of the byte array are dropped before that and do not
// come back if Flush fails. On success the caller receives the new object.
HRESULT CompoundFile::Create(ILockBytes* bytes, CompoundFile** out) {
  auto* cf = new CompoundFile;
  cf->bytes_ = bytes;
  cf->fat_.assign(cf->perSector(), kFreeSect);
  cf->fat_[0] = kFatSect;
  cf->fatSectors_ = {0};
  cf->fat_[1] = kEndOfChain;
  cf->dirSectors_ = {1};
  cf->entries_.resize(cf->perDirSector());
  cf->parent_.assign(cf->entries_.size(), kNoStream);
  DirEntry& root = cf->entries_[0];
  root.name = u"Root Entry";
  root.type = kTypeRoot;
  root.color = 1;
  // Indexing the map is the whole effect: it gives the root an empty child list.
  cf->kids_[0];
  cf->dirtyFat_.insert(0);
  cf->dirtyDir_.insert(0);
  // Sectors 0 and 1 are taken, so the search for free ones starts at 2.
  cf->freeHint_ = 2;
  ULARGE_INTEGER zero;
  zero.QuadPart = 0;
  HRESULT hr = bytes->SetSize(zero);
  if (SUCCEEDED(hr)) hr = cf->Flush();
  if (FAILED(hr)) {
    delete cf;
    return hr;
  }
  *out = cf;
  return S_OK;
}

HRESULT CompoundFile::Open(ILockBytes* bytes, CompoundFile** out) {
  auto* cf = new CompoundFile;
  cf->bytes_ = bytes;
  HRESULT hr = cf->Load();
  if (FAILED(hr)) {
    delete cf;
    return hr;
  }
  *out = cf;
  return S_OK;
}

// Reads in the order of dependence: the header gives the allocation table, the table gives the
// directory chain, and the directory gives the mini stream and the stream chains. `used` is shared
// by all whole-sector structures, so a sector claimed twice makes the file corrupt. A failure can
// leave the object half filled; Open deletes it then.
HRESULT CompoundFile::Load() {
  uint8_t head[512];
  uint32_t got = 0;
  HRESULT hr = ReadAll(bytes_, 0, head, 512, &got);
  if (FAILED(hr)) return hr;
  if (got < 512 || std::memcmp(head, kSignature, 8) != 0) return STG_E_INVALIDHEADER;
  ByteReader r(head, sizeof head);
  // Skips the signature, a 16-byte class id and the minor version: 8 + 16 + 2 = 26.
  r.Seek(26);
  major_ = r.U16();
  uint16_t order = r.U16();
  uint16_t shift = r.U16();
  uint16_t miniShift = r.U16();
  // The byte-order mark must say little-endian, and a shift of 6 means mini units of 64 bytes.
  if (order != 0xFFFE || miniShift != 6) return STG_E_INVALIDHEADER;
  // Version 3 goes with 512-byte sectors (1 << 9) and version 4 with 4096-byte ones (1 << 12);
  // other pairs are refused.
  if (!((major_ == 3 && shift == 9) || (major_ == 4 && shift == 12))) return STG_E_INVALIDHEADER;
  shift_ = shift;
  sectorSize_ = 1u << shift;
  // Passes over six reserved bytes and the directory sector count, which is not needed because the
  // directory chain is followed to its end.
  r.Seek(44);
  uint32_t numFat = r.U32();
  uint32_t dirStart = r.U32();
  r.Skip(4);
  uint32_t cutoff = r.U32();
  uint32_t miniFatStart = r.U32();
  uint32_t numMiniFat = r.U32();
  uint32_t difatStart = r.U32();
  uint32_t numDifat = r.U32();
  if (!r.ok() || cutoff != kMiniCutoff) return STG_E_INVALIDHEADER;

  uint64_t size = LockBytesSize(bytes_);
  // The header takes up one sector, and a partial last sector counts. With 512-byte sectors, 1537
  // bytes leave 1025 after the header, which makes 3 sectors.
  fileSectors_ = size <= sectorSize_ ? 0 : (size - sectorSize_ + sectorSize_ - 1) / sectorSize_;
  if (fileSectors_ > kMaxRegSect) fileSectors_ = kMaxRegSect;
  // A count above the number of sectors in the file cannot be true. Rejecting it here also keeps
  // the table allocation below in proportion to the file.
  if (numFat == 0 || numFat > fileSectors_ || numDifat > fileSectors_) return STG_E_DOCFILECORRUPT;
  std::vector<uint8_t> used(fileSectors_, 0);
  auto claim = [&](uint32_t s) {
    if (s >= fileSectors_ || used[s]) return false;
    used[s] = 1;
    return true;
  };
  std::vector<uint8_t> sector(sectorSize_);
  // The reader now stands at offset 76, where the header's own list begins; 109 numbers of four
  // bytes fill it to 512.
  for (uint32_t i = 0; i < kHeaderDifat && fatSectors_.size() < numFat; ++i) fatSectors_.push_back(r.U32());
  uint32_t cur = difatStart;
  // Each index sector holds table sector numbers and, in its last slot, the number of the next
  // index sector. Claiming each one stops a chain that loops.
  for (uint32_t k = 0; k < numDifat && fatSectors_.size() < numFat; ++k) {
    if (!claim(cur)) return STG_E_DOCFILECORRUPT;
    difatSectors_.push_back(cur);
    if (FAILED(hr = ReadAll(bytes_, SectorOffset(cur), sector.data(), sectorSize_, nullptr))) return hr;
    ByteReader d(sector.data(), sectorSize_);
    for (uint32_t i = 0; i + 1 < perSector(); ++i) {
      uint32_t s = d.U32();
      if (fatSectors_.size() < numFat) fatSectors_.push_back(s);
    }
    cur = d.U32();
  }
  if (fatSectors_.size() < numFat) return STG_E_DOCFILECORRUPT;
  fat_.reserve(size_t(numFat) * perSector());
  // The order matters: the entry at position s of the joined table describes sector s.
  for (uint32_t s : fatSectors_) {
    if (!claim(s)) return STG_E_DOCFILECORRUPT;
    if (FAILED(hr = ReadAll(bytes_, SectorOffset(s), sector.data(), sectorSize_, nullptr))) return hr;
    ByteReader d(sector.data(), sectorSize_);
    for (uint32_t i = 0; i < perSector(); ++i) fat_.push_back(d.U32());
  }
  // Sectors past the end of the file are free to use, whatever the table says of them.
  for (size_t i = fileSectors_; i < fat_.size(); ++i) fat_[i] = kFreeSect;

  // The directory.
  if (FAILED(hr = LoadChain(dirStart, false, 1, &dirSectors_, &used))) return hr;
  // LoadChain was asked for at least one sector, so entries_[0] exists from here on.
  entries_.resize(dirSectors_.size() * perDirSector());
  parent_.assign(entries_.size(), kNoStream);
  for (size_t k = 0; k < dirSectors_.size(); ++k) {
    if (FAILED(hr = ReadAll(bytes_, SectorOffset(dirSectors_[k]), sector.data(), sectorSize_, nullptr))) return hr;
    ByteReader d(sector.data(), sectorSize_);
    for (uint32_t i = 0; i < perDirSector(); ++i) {
      DirEntry& e = entries_[k * perDirSector() + i];
      char16_t name[32];
      for (char16_t& c : name) c = d.U16();
      uint16_t nameBytes = d.U16();
      e.type = d.U8();
      e.color = d.U8();
      e.left = d.U32();
      e.right = d.U32();
      e.child = d.U32();
      e.clsid.Data1 = d.U32();
      e.clsid.Data2 = d.U16();
      e.clsid.Data3 = d.U16();
      d.CopyTo(e.clsid.Data4, 8);
      e.stateBits = d.U32();
      e.ctime = d.U64();
      e.mtime = d.U64();
      e.start = d.U32();
      e.size = d.U64();
      if (major_ == 3) e.size &= 0xFFFFFFFFu;  // the high half is not part of a version-3 size
      if (e.type != kTypeEmpty && e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot)
        return STG_E_DOCFILECORRUPT;
      if (e.type == kTypeEmpty) {
        // Drops whatever an unused slot still holds, so that stale links or sizes are not written
        // back.
        e = DirEntry();
        continue;
      }
      // The stored length is in bytes and includes the terminator, so it must be even and between
      // 4 and 64, which gives 1 to 31 characters. "Root Entry" is stored as 22, and 22 / 2 - 1 =
      // 10.
      if (nameBytes > 64 || (nameBytes & 1) || nameBytes < 4) return STG_E_DOCFILECORRUPT;
      size_t chars = nameBytes / 2 - 1;
      e.name.assign(name, name + chars);
    }
  }
  if (entries_[0].type != kTypeRoot) return STG_E_DOCFILECORRUPT;
  for (size_t i = 1; i < entries_.size(); ++i)
    if (entries_[i].type == kTypeRoot) return STG_E_DOCFILECORRUPT;

  // The mini stream and its table.
  DirEntry& root = entries_[0];
  std::vector<uint32_t> rootChain;
  if (FAILED(hr = LoadChain(root.start, false, (root.size + sectorSize_ - 1) / sectorSize_, &rootChain, &used))) return hr;
  // Mini reads and writes reach their data through this cached chain.
  chains_[0] = rootChain;
  if (numMiniFat > 0 || miniFatStart != kEndOfChain) {
    if (FAILED(hr = LoadChain(miniFatStart, false, numMiniFat, &miniFatSectors_, &used))) return hr;
    for (uint32_t s : miniFatSectors_) {
      if (FAILED(hr = ReadAll(bytes_, SectorOffset(s), sector.data(), sectorSize_, nullptr))) return hr;
      ByteReader d(sector.data(), sectorSize_);
      for (uint32_t i = 0; i < perSector(); ++i) miniFat_.push_back(d.U32());
    }
  }

  // The tree of every storage, and the chain of every stream in it.
  std::vector<uint8_t> seen(entries_.size(), 0);
  seen[0] = 1;
  if (FAILED(hr = WalkTree(entries_[0].child, 0, seen, 0))) return hr;
  std::vector<uint8_t> usedMini(miniFat_.size(), 0);
  // The mini table grows by whole sectors and can describe more units than the mini stream holds,
  // so the units of each small stream are also checked against the stream's real length.
  uint64_t miniUnits = root.size / kMiniSize;
  for (uint32_t i = 1; i < entries_.size(); ++i) {
    const DirEntry& e = entries_[i];
    if (!seen[i] || e.type != kTypeStream) continue;
    std::vector<uint32_t> chain;
    // Sizes are rounded up to units: a 100-byte stream needs (100 + 63) / 64 = 2 mini units. Mini
    // chains are checked for sharing in a map of their own, because their numbers count units and
    // not sectors.
    if (e.size < kMiniCutoff) {
      hr = LoadChain(e.start, true, (e.size + kMiniSize - 1) / kMiniSize, &chain, &usedMini);
      if (SUCCEEDED(hr))
        for (uint32_t m : chain)
          if (m >= miniUnits) hr = STG_E_DOCFILECORRUPT;
    } else {
      hr = LoadChain(e.start, false, (e.size + sectorSize_ - 1) / sectorSize_, &chain, &used);
    }
    if (FAILED(hr)) return hr;
    chains_[i] = std::move(chain);
  }
  // Orphaned entries (in no tree) keep their place; their sectors stay as they are.
  for (uint32_t i = 1; i < entries_.size(); ++i)
    if (!seen[i] && entries_[i].type != kTypeEmpty) entries_[i].type = kTypeEmpty, entries_[i].name.clear();
  return S_OK;
}

// Follows the table from `start` to the end marker and collects the numbers. A chain may be longer
// than `minUnits`, but not shorter. Without `used`, a loop is caught by length, since a chain
// longer than the table must repeat itself.
HRESULT CompoundFile::LoadChain(uint32_t start, bool mini, uint64_t minUnits, std::vector<uint32_t>* chain,
                                std::vector<uint8_t>* used) {
  chain->clear();
  const std::vector<uint32_t>& table = mini ? miniFat_ : fat_;
  uint64_t limit = mini ? table.size() : std::min<uint64_t>(table.size(), fileSectors_);
  uint32_t cur = start;
  while (cur != kEndOfChain) {
    // Free and reserved markers are larger than any real index, so a chain that runs into one is
    // refused here too.
    if (cur >= limit) return STG_E_DOCFILECORRUPT;
    if (used) {
      if ((*used)[cur]) return STG_E_DOCFILECORRUPT;  // a loop, or two chains sharing a sector
      (*used)[cur] = 1;
    } else if (chain->size() >= limit) {
      return STG_E_DOCFILECORRUPT;
    }
    chain->push_back(cur);
    cur = table[cur];
  }
  if (chain->size() < minUnits) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

// Visits left, node, right, so `kids` receives the children in the order of the file's tree.
// Nested storages are walked after the sibling list is complete, so `depth` counts storage levels
// and not tree height.
HRESULT CompoundFile::WalkTree(uint32_t top, uint32_t storage, std::vector<uint8_t>& seen, int depth) {
  // Storages nest as deep as the file says; the siblings of one storage are walked without
  // recursion, so that a long degenerate tree cannot exhaust the stack.
  if (depth > 256) return STG_E_DOCFILECORRUPT;
  std::vector<uint32_t>& kids = kids_[storage];
  std::vector<uint32_t> stack;
  uint32_t node = top;
  while (node != kNoStream || !stack.empty()) {
    while (node != kNoStream) {
      // A node met before means a loop or two parents sharing a child.
      if (node >= entries_.size() || seen[node]) return STG_E_DOCFILECORRUPT;
      const DirEntry& e = entries_[node];
      if (e.type != kTypeStorage && e.type != kTypeStream) return STG_E_DOCFILECORRUPT;
      seen[node] = 1;
      stack.push_back(node);
      node = e.left;
    }
    node = stack.back();
    stack.pop_back();
    kids.push_back(node);
    parent_[node] = storage;
    node = entries_[node].right;
  }
  for (uint32_t k : std::vector<uint32_t>(kids)) {
    if (entries_[k].type != kTypeStorage) continue;
    HRESULT hr = WalkTree(entries_[k].child, k, seen, depth + 1);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

uint32_t CompoundFile::Find(uint32_t storage, const std::u16string& name) {
  for (uint32_t k : kids_[storage])
    if (CompareNames(entries_[k].name, name) == 0) return k;
  return kNoStream;
}

// The root and free entries have kNoStream as parent, which ends the climb in IsWithin.
uint32_t CompoundFile::ParentOf(uint32_t index) const { return index < parent_.size() ? parent_[index] : kNoStream; }

// An entry counts as being within itself. `guard` bounds the climb by the number of entries, so it
// ends even if the parents formed a ring.
bool CompoundFile::IsWithin(uint32_t index, uint32_t ancestor) const {
  for (uint32_t i = index, guard = 0; i != kNoStream && guard <= entries_.size(); i = ParentOf(i), ++guard)
    if (i == ancestor) return true;
  return false;
}

// Returns the cached chain, loading it on first use. A load error is not reported here; RawRead
// and RawWrite then find the chain too short and return an error. Storages get an empty chain.
const std::vector<uint32_t>& CompoundFile::Chain(uint32_t index) {
  auto it = chains_.find(index);
  if (it != chains_.end()) return it->second;
  std::vector<uint32_t> chain;
  const DirEntry& e = entries_[index];
  if (e.type == kTypeStream || e.type == kTypeRoot) LoadChain(e.start, IsMini(index), 0, &chain, nullptr);
  return chains_[index] = std::move(chain);
}

// Changes to the table go through here so that Flush knows which table sector to write: with 128
// entries per sector, sector 300 marks table sector 2.
void CompoundFile::SetFat(uint32_t sector, uint32_t value) {
  fat_[sector] = value;
  dirtyFat_.insert(sector / perSector());
}

void CompoundFile::SetMiniFat(uint32_t mini, uint32_t value) {
  miniFat_[mini] = value;
  dirtyMiniFat_.insert(mini / perSector());
}

// Returns a free sector already marked as a chain of one; linking it to a chain is up to the
// caller. When the table is full it is enlarged and the search runs again. No free sector lies
// below freeHint_, which is why ResizeChain lowers the hint when it frees one.
HRESULT CompoundFile::AllocSector(uint32_t* sector) {
  for (;;) {
    for (uint32_t i = freeHint_; i < fat_.size(); ++i)
      if (fat_[i] == kFreeSect) {
        freeHint_ = i + 1;
        SetFat(i, kEndOfChain);
        *sector = i;
        return S_OK;
      }
    // A new sector of the allocation table, placed at the first sector it describes; past 109 of
    // them, their numbers go to sectors of the table's index (DIFAT).
    uint32_t base = uint32_t(fat_.size());
    // Sector numbers from kMaxRegSect up are reserved as markers, so the table must not grow to
    // describe them.
    if (uint64_t(base) + perSector() >= kMaxRegSect) return STG_E_MEDIUMFULL;
    fat_.resize(base + perSector(), kFreeSect);
    fatSectors_.push_back(base);
    SetFat(base, kFatSect);
    freeHint_ = std::min(freeHint_, base);
    // The header lists 109 table sectors and each index sector one fewer than it has slots, so the
    // 110th table sector needs the first index sector. It takes base + 1, which is free because
    // the table has just been extended over it.
    if (fatSectors_.size() > kHeaderDifat + difatSectors_.size() * (perSector() - 1)) {
      SetFat(base + 1, kDifSect);
      difatSectors_.push_back(base + 1);
    }
    difatDirty_ = true;
  }
}

// Finds a free mini unit, first extending the mini table by a sector if none is left, then the
// mini stream if it does not reach the unit. Only then is the unit marked used, so a failure in
// between leaves it free.
HRESULT CompoundFile::AllocMini(uint32_t* mini) {
  uint32_t i = miniHint_;
  while (i < miniFat_.size() && miniFat_[i] != kFreeSect) ++i;
  if (i == miniFat_.size()) {
    uint32_t s;
    HRESULT hr = AllocSector(&s);
    if (FAILED(hr)) return hr;
    // Ties the new sector to the last one of the mini table, so that Load can follow the whole
    // chain.
    if (!miniFatSectors_.empty()) SetFat(miniFatSectors_.back(), s);
    miniFatSectors_.push_back(s);
    miniFat_.resize(miniFat_.size() + perSector(), kFreeSect);
    dirtyMiniFat_.insert(uint32_t(miniFatSectors_.size() - 1));
  }
  // Unit 8 ends at byte 9 * 64 = 576, so with 512-byte sectors the mini stream needs two of them.
  uint64_t need = uint64_t(i + 1) * kMiniSize;
  DirEntry& root = entries_[0];
  if (root.size < need) {
    HRESULT hr = ResizeChain(0, false, (need + sectorSize_ - 1) / sectorSize_);
    if (FAILED(hr)) return hr;
    entries_[0].size = need;
    // ResizeChain returns early when the sector count is unchanged, so the new root size has to be
    // marked here.
    Touch(0);
  }
  miniHint_ = i + 1;
  SetMiniFat(i, kEndOfChain);
  *mini = i;
  return S_OK;
}

// Sets the number of units in a chain, freeing the tail or appending units one by one. It neither
// changes the entry's size nor fills new units, which are tasks of SetSize and Write. `mini` must
// match the form the chain has now.
HRESULT CompoundFile::ResizeChain(uint32_t index, bool mini, uint64_t units) {
  // A copy, because growing a mini chain can call this method again for the root and change
  // chains_ meanwhile.
  std::vector<uint32_t> chain = Chain(index);
  if (units == chain.size()) return S_OK;
  auto setNext = [&](uint32_t at, uint32_t value) { mini ? SetMiniFat(at, value) : SetFat(at, value); };
  if (units < chain.size()) {
    for (size_t k = units; k < chain.size(); ++k) {
      setNext(chain[k], kFreeSect);
      if (mini)
        miniHint_ = std::min(miniHint_, chain[k]);
      else
        freeHint_ = std::min(freeHint_, chain[k]);
    }
    chain.resize(units);
    if (units == 0)
      entries_[index].start = kEndOfChain;
    else
      setNext(chain.back(), kEndOfChain);
  } else {
    while (chain.size() < units) {
      uint32_t x;
      HRESULT hr = mini ? AllocMini(&x) : AllocSector(&x);
      if (FAILED(hr)) {
        // Keeps the units gained so far in the cached chain, since they are already linked in the
        // table.
        chains_[index] = chain;
        return hr;
      }
      if (chain.empty())
        entries_[index].start = x;
      else
        setNext(chain.back(), x);
      chain.push_back(x);
    }
  }
  chains_[index] = std::move(chain);
  Touch(index);
  return S_OK;
}

// Cuts the request at unit borders. Reading 50 bytes at offset 100 of a mini stream takes 28 bytes
// from the second unit, starting at 36, then 22 from the third. A mini unit is itself read as a
// range of the root's chain, so the recursion goes one level deep. The entry's size is not checked
// here; Read does that.
HRESULT CompoundFile::RawRead(uint32_t index, bool mini, const std::vector<uint32_t>& chain, uint64_t offset,
                              uint8_t* buffer, uint32_t count) {
  uint32_t unit = mini ? kMiniSize : sectorSize_;
  while (count > 0) {
    uint64_t k = offset / unit;
    uint32_t within = uint32_t(offset % unit);
    uint32_t n = std::min(count, unit - within);
    if (k >= chain.size()) return STG_E_DOCFILECORRUPT;
    HRESULT hr;
    if (mini)
      hr = RawRead(0, false, Chain(0), uint64_t(chain[k]) * kMiniSize + within, buffer, n);
    else
      hr = ReadAll(bytes_, SectorOffset(chain[k]) + within, buffer, n, nullptr);
    if (FAILED(hr)) return hr;
    buffer += n;
    offset += n;
    count -= n;
  }
  (void)index;
  return S_OK;
}

// Unlike a short read, a short write is an error.
HRESULT CompoundFile::WriteBytes(uint64_t at, const void* p, uint32_t n) {
  ULARGE_INTEGER off;
  off.QuadPart = at;
  ULONG written = 0;
  HRESULT hr = bytes_->WriteAt(off, p, n, &written);
  if (FAILED(hr)) return hr;
  return written == n ? S_OK : STG_E_WRITEFAULT;
}

// Splits the range as RawRead does. It never extends the chain, so the units must have been
// allocated before.
HRESULT CompoundFile::RawWrite(uint32_t index, bool mini, const std::vector<uint32_t>& chain, uint64_t offset,
                               const uint8_t* buffer, uint32_t count) {
  uint32_t unit = mini ? kMiniSize : sectorSize_;
  while (count > 0) {
    uint64_t k = offset / unit;
    uint32_t within = uint32_t(offset % unit);
    uint32_t n = std::min(count, unit - within);
    if (k >= chain.size()) return STG_E_DOCFILECORRUPT;
    HRESULT hr;
    if (mini)
      hr = RawWrite(0, false, Chain(0), uint64_t(chain[k]) * kMiniSize + within, buffer, n);
    else
      hr = WriteBytes(SectorOffset(chain[k]) + within, buffer, n);
    if (FAILED(hr)) return hr;
    buffer += n;
    offset += n;
    count -= n;
  }
  (void)index;
  return S_OK;
}

// Reading at or past the end succeeds with zero bytes, and a request across the end is shortened:
// 200 bytes at offset 900 of a 1000-byte stream give 100.
HRESULT CompoundFile::Read(uint32_t index, uint64_t offset, void* buffer, uint32_t count, uint32_t* read) {
  *read = 0;
  const DirEntry& e = entries_[index];
  if (offset >= e.size || count == 0) return S_OK;
  uint32_t n = uint32_t(std::min<uint64_t>(count, e.size - offset));
  bool mini = IsMini(index);
  HRESULT hr = RawRead(index, mini, Chain(index), offset, static_cast<uint8_t*>(buffer), n);
  if (FAILED(hr)) return hr;
  *read = n;
  return S_OK;
}

namespace {
// Newly allocated units may still hold bytes of deleted streams, so growth is zeroed. The range
// must already lie within the stream's size; otherwise Write would call SetSize, which calls this
// again.
HRESULT ZeroFill(CompoundFile* cf, uint32_t index, uint64_t from, uint64_t to) {
  static const uint8_t zeros[4096] = {};
  while (from < to) {
    uint32_t n = uint32_t(std::min<uint64_t>(sizeof zeros, to - from));
    HRESULT hr = cf->Write(index, from, zeros, n);
    if (FAILED(hr)) return hr;
    from += n;
  }
  return S_OK;
}
}  // namespace

HRESULT CompoundFile::SetSize(uint32_t index, uint64_t size) {
  DirEntry& e = entries_[index];
  if (e.type != kTypeStream) return STG_E_INVALIDFUNCTION;
  // A version-3 entry holds a 32-bit size, so a longer stream could not be read back.
  if (major_ == 3 && size > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
  uint64_t old = e.size;
  if (size == old) return S_OK;
  bool oldMini = old < kMiniCutoff, newMini = size < kMiniCutoff;
  auto units = [&](uint64_t n, bool mini) {
    uint32_t unit = mini ? kMiniSize : sectorSize_;
    return (n + unit - 1) / unit;
  };
  HRESULT hr;
  if (oldMini != newMini) {
    // The stream moves between the mini stream and whole sectors.
    uint64_t keep = std::min(old, size);
    // One of the two sizes is below kMiniCutoff, so the part held in memory is always small.
    std::vector<uint8_t> data(keep);
    if (keep && FAILED(hr = RawRead(index, oldMini, Chain(index), 0, data.data(), uint32_t(keep)))) return hr;
    // The old chain is released before the new one is allocated because both use the same start
    // field and cached chain.
    if (FAILED(hr = ResizeChain(index, oldMini, 0))) return hr;
    entries_[index].size = size;
    if (FAILED(hr = ResizeChain(index, newMini, units(size, newMini)))) {
      entries_[index].size = 0;
      return hr;
    }
    if (keep && FAILED(hr = RawWrite(index, newMini, Chain(index), 0, data.data(), uint32_t(keep)))) return hr;
  } else {
    if (FAILED(hr = ResizeChain(index, oldMini, units(size, oldMini)))) return hr;
    entries_[index].size = size;
  }
  // Needed even when the chain did not change: growing from 100 to 120 bytes stays at 2 mini
  // units, and ResizeChain then marks nothing.
  Touch(index);
  if (size > old) return ZeroFill(this, index, old, size);
  return S_OK;
}

// Writes past the end grow the stream first. A gap before `offset` is zeroed by SetSize, but the
// bytes this write covers are not: writing 50 bytes at 200 into a 100-byte stream zeroes 100 to
// 199 only.
HRESULT CompoundFile::Write(uint32_t index, uint64_t offset, const void* buffer, uint32_t count) {
  if (count == 0) return S_OK;
  uint64_t end = offset + count;
  if (end > entries_[index].size) {
    uint64_t old = entries_[index].size;
    // Grow without filling what this write covers.
    HRESULT hr = SetSize(index, std::max(old, offset));
    if (FAILED(hr)) return hr;
    DirEntry& e = entries_[index];
    bool oldMini = IsMini(index), newMini = end < kMiniCutoff;
    if (oldMini != newMini) {
      if (FAILED(hr = SetSize(index, end))) return hr;  // a move between the two forms fills
    } else {
      uint32_t unit = newMini ? kMiniSize : sectorSize_;
      if (major_ == 3 && end > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
      if (FAILED(hr = ResizeChain(index, newMini, (end + unit - 1) / unit))) return hr;
      entries_[index].size = end;
      Touch(index);
    }
    (void)e;
  }
  // Form and chain are looked up again here because the growth above may have changed both.
  return RawWrite(index, IsMini(index), Chain(index), offset, static_cast<const uint8_t*>(buffer), count);
}

// Takes the first unused slot after the root, or extends the directory by a sector of empty
// entries. That may move the entries in memory, so Add takes its reference only afterwards.
HRESULT CompoundFile::NewEntry(uint32_t* index) {
  for (uint32_t i = 1; i < entries_.size(); ++i)
    if (entries_[i].type == kTypeEmpty) {
      *index = i;
      return S_OK;
    }
  uint32_t s;
  HRESULT hr = AllocSector(&s);
  if (FAILED(hr)) return hr;
  SetFat(dirSectors_.back(), s);
  dirSectors_.push_back(s);
  uint32_t first = uint32_t(entries_.size());
  entries_.resize(entries_.size() + perDirSector());
  parent_.resize(entries_.size(), kNoStream);
  // Marks the whole new sector, so that its unused entries are written as well.
  dirtyDir_.insert(uint32_t(dirSectors_.size() - 1));
  *index = first;
  return S_OK;
}

// Does not look for an existing child of that name; Find does. The entry joins the child list
// before Rebuild, which links exactly what the list holds.
HRESULT CompoundFile::Add(uint32_t storage, const std::u16string& name, uint8_t type, uint32_t* index) {
  uint32_t i;
  HRESULT hr = NewEntry(&i);
  if (FAILED(hr)) return hr;
  DirEntry& e = entries_[i];
  e = DirEntry();
  e.name = name;
  e.type = type;
  if (type == kTypeStorage) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Joins the two halves of the FILETIME into the single 64-bit number the directory stores.
    e.ctime = e.mtime = uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    e.start = 0;
    kids_[i];
  }
  parent_[i] = storage;
  kids_[storage].push_back(i);
  Rebuild(storage);
  Touch(i);
  *index = i;
  return S_OK;
}

// Releases an entry and, for a storage, everything below it, children first. It does not touch the
// parent's list or tree; Remove does that for the topmost entry, and for the lower ones the parent
// disappears too.
HRESULT CompoundFile::Free(uint32_t index) {
  DirEntry& e = entries_[index];
  if (e.type == kTypeStorage) {
    // Runs over a copy, since the nested calls change kids_.
    for (uint32_t k : std::vector<uint32_t>(kids_[index])) {
      HRESULT hr = Free(k);
      if (FAILED(hr)) return hr;
    }
    kids_.erase(index);
  } else if (e.type == kTypeStream) {
    HRESULT hr = ResizeChain(index, IsMini(index), 0);
    if (FAILED(hr)) return hr;
  }
  entries_[index] = DirEntry();
  entries_[index].start = 0;
  parent_[index] = kNoStream;
  chains_.erase(index);
  Touch(index);
  return S_OK;
}

// The index leaves the list first so that Rebuild does not link it again. Rebuild runs even if
// Free fails, which keeps the tree in step with the list.
HRESULT CompoundFile::Remove(uint32_t storage, uint32_t index) {
  auto& kids = kids_[storage];
  kids.erase(std::remove(kids.begin(), kids.end(), index), kids.end());
  HRESULT hr = Free(index);
  Rebuild(storage);
  return hr;
}

HRESULT CompoundFile::Rename(uint32_t storage, uint32_t index, const std::u16string& name) {
  entries_[index].name = name;
  Rebuild(storage);
  return S_OK;
}

void CompoundFile::SetClass(uint32_t index, const GUID& clsid) {
  entries_[index].clsid = clsid;
  Touch(index);
}

// Only bits set in `mask` change: with old bits 1000, bits 0101 and mask 0011 the result is 1001.
void CompoundFile::SetStateBits(uint32_t index, uint32_t bits, uint32_t mask) {
  entries_[index].stateBits = (entries_[index].stateBits & ~mask) | (bits & mask);
  Touch(index);
}

// A null pointer leaves that time as it is.
void CompoundFile::SetTimes(uint32_t index, const uint64_t* ctime, const uint64_t* mtime) {
  if (ctime) entries_[index].ctime = *ctime;
  if (mtime) entries_[index].mtime = *mtime;
  Touch(index);
}

void CompoundFile::Rebuild(uint32_t storage) {
  // The siblings of a storage as a balanced binary tree in the format's name order, coloured so
  // that it is a valid red-black tree: black everywhere, but red on the last level when that level
  // is not full.
  auto& kids = kids_[storage];
  std::sort(kids.begin(), kids.end(),
            [&](uint32_t a, uint32_t b) { return CompareNames(entries_[a].name, entries_[b].name) < 0; });
  struct Links {
    uint32_t left, right;
    uint8_t color;
  };
  std::vector<Links> before;
  before.reserve(kids.size());
  for (uint32_t k : kids) before.push_back({entries_[k].left, entries_[k].right, entries_[k].color});
  std::vector<int> depth(kids.size());
  int maxDepth = 0;
  // The middle of each range becomes the parent of its two halves, so the sorted list turns into a
  // tree of least height. Four children give the third as the top, the second and fourth below it,
  // and the first alone on the last level.
  auto build = [&](auto& self, size_t lo, size_t hi, int d) -> uint32_t {
    if (lo >= hi) return kNoStream;
    size_t mid = lo + (hi - lo) / 2;
    depth[mid] = d;
    maxDepth = std::max(maxDepth, d);
    uint32_t node = kids[mid];
    entries_[node].left = self(self, lo, mid, d + 1);
    entries_[node].right = self(self, mid + 1, hi, d + 1);
    return node;
  };
  entries_[storage].child = build(build, 0, kids.size(), 0);
  size_t onLast = 0;
  for (int d : depth) onLast += d == maxDepth;
  // A full level d holds 1 << d nodes. With three children the last level has 2 of 2 and all stay
  // black (1); with four it has 1 of 4, and that one turns red (0).
  bool full = onLast == (size_t(1) << maxDepth);
  for (size_t k = 0; k < kids.size(); ++k) entries_[kids[k]].color = (!full && depth[k] == maxDepth) ? 0 : 1;
  // Only the directory sectors whose links changed are written again.
  for (size_t k = 0; k < kids.size(); ++k) {
    const DirEntry& e = entries_[kids[k]];
    const Links& was = before[k];
    if (was.left != e.left || was.right != e.right || was.color != e.color) Touch(kids[k]);
  }
  Touch(storage);
}

// Writes the dirty table and directory sectors, then the header, and finally sets the file's
// length. The dirty marks are cleared only after all that has succeeded, so a failed flush can be
// repeated without losing changes.
HRESULT CompoundFile::Flush() {
  HRESULT hr;
  std::vector<uint8_t> buf;
  auto table = [&](const std::vector<uint32_t>& t, uint32_t k) {
    buf.clear();
    ByteWriter w(buf);
    for (uint32_t i = 0; i < perSector(); ++i) {
      size_t at = size_t(k) * perSector() + i;
      // Slots beyond the table's end are written as free.
      w.U32(at < t.size() ? t[at] : kFreeSect);
    }
  };
  for (uint32_t k : dirtyFat_) {
    table(fat_, k);
    if (FAILED(hr = WriteBytes(SectorOffset(fatSectors_[k]), buf.data(), sectorSize_))) return hr;
  }
  if (difatDirty_) {
    for (size_t d = 0; d < difatSectors_.size(); ++d) {
      buf.clear();
      ByteWriter w(buf);
      for (uint32_t i = 0; i + 1 < perSector(); ++i) {
        // The first index sector continues where the header's list ends. With 128 slots per
        // sector, the second one starts at 109 + 127 = 236.
        size_t at = kHeaderDifat + d * (perSector() - 1) + i;
        w.U32(at < fatSectors_.size() ? fatSectors_[at] : kFreeSect);
      }
      w.U32(d + 1 < difatSectors_.size() ? difatSectors_[d + 1] : kEndOfChain);
      if (FAILED(hr = WriteBytes(SectorOffset(difatSectors_[d]), buf.data(), sectorSize_))) return hr;
    }
  }
  for (uint32_t k : dirtyMiniFat_) {
    table(miniFat_, k);
    if (FAILED(hr = WriteBytes(SectorOffset(miniFatSectors_[k]), buf.data(), sectorSize_))) return hr;
  }
  for (uint32_t k : dirtyDir_) {
    buf.clear();
    ByteWriter w(buf);
    for (uint32_t i = 0; i < perDirSector(); ++i) {
      const DirEntry& e = entries_[k * perDirSector() + i];
      // The name field holds 32 units including the terminator, so at most 31 characters are
      // written.
      size_t n = std::min<size_t>(e.name.size(), 31);
      for (size_t c = 0; c < 32; ++c) w.U16(c < n ? uint16_t(e.name[c]) : 0);
      w.U16(e.type == kTypeEmpty ? 0 : uint16_t((n + 1) * 2));
      w.U8(e.type);
      w.U8(e.type == kTypeEmpty ? 0 : e.color);
      w.U32(e.left);
      w.U32(e.right);
      w.U32(e.child);
      w.U32(e.clsid.Data1);
      w.U16(e.clsid.Data2);
      w.U16(e.clsid.Data3);
      w.Bytes(e.clsid.Data4, 8);
      w.U32(e.stateBits);
      w.U64(e.ctime);
      w.U64(e.mtime);
      w.U32(e.type == kTypeEmpty ? 0 : e.start);
      w.U64(e.size);
    }
    if (FAILED(hr = WriteBytes(SectorOffset(dirSectors_[k]), buf.data(), sectorSize_))) return hr;
  }
  buf.clear();
  ByteWriter h(buf);
  h.Bytes(kSignature, 8);
  h.Fill(0, 16);
  h.U16(0x003E);
  h.U16(major_);
  h.U16(0xFFFE);
  h.U16(uint16_t(shift_));
  h.U16(6);
  h.Fill(0, 6);
  // Only version 4 records the directory's sector count; the field must be zero in version 3.
  h.U32(major_ == 4 ? uint32_t(dirSectors_.size()) : 0);
  h.U32(uint32_t(fatSectors_.size()));
  h.U32(dirSectors_.front());
  h.U32(0);
  h.U32(kMiniCutoff);
  h.U32(miniFatSectors_.empty() ? kEndOfChain : miniFatSectors_.front());
  h.U32(uint32_t(miniFatSectors_.size()));
  h.U32(difatSectors_.empty() ? kEndOfChain : difatSectors_.front());
  h.U32(uint32_t(difatSectors_.size()));
  for (uint32_t i = 0; i < kHeaderDifat; ++i) h.U32(i < fatSectors_.size() ? fatSectors_[i] : kFreeSect);
  if (FAILED(hr = WriteBytes(0, buf.data(), uint32_t(buf.size())))) return hr;
  // The file ends after its last sector in use.
  uint32_t last = 0;
  // Searching from the end cuts off freed sectors at the tail, while free ones between used
  // sectors stay in the file.
  for (uint32_t i = uint32_t(fat_.size()); i-- > 0;)
    if (fat_[i] != kFreeSect) {
      last = i;
      break;
    }
  ULARGE_INTEGER size;
  size.QuadPart = SectorOffset(last) + sectorSize_;
  if (FAILED(hr = bytes_->SetSize(size))) return hr;
  dirtyFat_.clear();
  dirtyMiniFat_.clear();
  dirtyDir_.clear();
  difatDirty_ = false;
  return bytes_->Flush();
}

}  // namespace pf::com
