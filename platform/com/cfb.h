// The compound-file engine: the sectors, allocation tables, directory and streams of one compound
// file kept in an ILockBytes, changed in place (direct mode). Every change is on the lock bytes
// when the changing call returns (after Flush, which the storage objects call at the end of each
// call that changes something). Opening reads the header, the allocation tables and the whole
// directory and checks every sector number, chain, mini-sector and directory link before any of
// it is used: a damaged or hostile file answers STG_E_INVALIDHEADER or STG_E_DOCFILECORRUPT.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pf/com.h"

namespace pf::com {

constexpr uint32_t kNoStream = 0xFFFFFFFF;  // no sibling, child or element
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSize = 64;
constexpr uint8_t kTypeEmpty = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;

struct DirEntry {
  std::u16string name;
  uint8_t type = kTypeEmpty;
  uint8_t color = 1;  // 0 red, 1 black
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  GUID clsid = {};
  uint32_t stateBits = 0;
  uint64_t ctime = 0, mtime = 0;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

// The format's name order: shorter names first, then code unit by code unit without case.
int CompareNames(const std::u16string& a, const std::u16string& b);

class CompoundFile {
 public:
  // A new, empty compound file (version 3, 512-byte sectors) written over the lock bytes.
  static HRESULT Create(ILockBytes* bytes, CompoundFile** out);
  // The compound file in the lock bytes, checked.
  static HRESULT Open(ILockBytes* bytes, CompoundFile** out);
  // Whether the bytes start with the format's signature.
  static bool HasSignature(ILockBytes* bytes);
  ~CompoundFile();

  const DirEntry& Entry(uint32_t index) const { return entries_[index]; }
  uint32_t EntryCount() const { return uint32_t(entries_.size()); }
  const std::vector<uint32_t>& Children(uint32_t storage) { return kids_[storage]; }
  uint32_t Find(uint32_t storage, const std::u16string& name);
  uint32_t ParentOf(uint32_t index) const;
  // Whether `index` is `ancestor` or inside it.
  bool IsWithin(uint32_t index, uint32_t ancestor) const;

  HRESULT Add(uint32_t storage, const std::u16string& name, uint8_t type, uint32_t* index);
  HRESULT Remove(uint32_t storage, uint32_t index);
  HRESULT Rename(uint32_t storage, uint32_t index, const std::u16string& name);
  void SetClass(uint32_t index, const GUID& clsid);
  void SetStateBits(uint32_t index, uint32_t bits, uint32_t mask);
  void SetTimes(uint32_t index, const uint64_t* ctime, const uint64_t* mtime);

  HRESULT Read(uint32_t index, uint64_t offset, void* buffer, uint32_t count, uint32_t* read);
  HRESULT Write(uint32_t index, uint64_t offset, const void* buffer, uint32_t count);
  HRESULT SetSize(uint32_t index, uint64_t size);

  // Writes what changed (allocation tables, directory, header) to the lock bytes.
  HRESULT Flush();

 private:
  CompoundFile() = default;
  HRESULT Load();
  HRESULT LoadChain(uint32_t start, bool mini, uint64_t minUnits, std::vector<uint32_t>* chain, std::vector<uint8_t>* used);
  HRESULT WalkTree(uint32_t node, uint32_t parent, std::vector<uint8_t>& seen, int depth);
  const std::vector<uint32_t>& Chain(uint32_t index);
  HRESULT AllocSector(uint32_t* sector);
  HRESULT AllocMini(uint32_t* mini);
  void SetFat(uint32_t sector, uint32_t value);
  void SetMiniFat(uint32_t mini, uint32_t value);
  HRESULT ResizeChain(uint32_t index, bool mini, uint64_t units);
  HRESULT RawRead(uint32_t index, bool mini, const std::vector<uint32_t>& chain, uint64_t offset, uint8_t* buffer, uint32_t count);
  HRESULT RawWrite(uint32_t index, bool mini, const std::vector<uint32_t>& chain, uint64_t offset, const uint8_t* buffer, uint32_t count);
  bool IsMini(uint32_t index) const { return index != 0 && entries_[index].size < kMiniCutoff; }
  HRESULT NewEntry(uint32_t* index);
  void Rebuild(uint32_t storage);
  void Touch(uint32_t index) { dirtyDir_.insert(index / perDirSector()); }
  HRESULT Free(uint32_t index);
  uint64_t SectorOffset(uint32_t sector) const { return uint64_t(sector + 1) << shift_; }
  uint32_t perSector() const { return sectorSize_ / 4; }
  uint32_t perDirSector() const { return sectorSize_ / 128; }
  HRESULT WriteBytes(uint64_t at, const void* p, uint32_t n);

  ILockBytes* bytes_ = nullptr;
  uint32_t shift_ = 9;
  uint32_t sectorSize_ = 512;
  uint16_t major_ = 3;
  uint64_t fileSectors_ = 0;  // sectors the lock bytes held when opened
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> fatSectors_;
  std::vector<uint32_t> difatSectors_;
  std::vector<uint32_t> miniFat_;
  std::vector<uint32_t> miniFatSectors_;
  std::vector<uint32_t> dirSectors_;
  std::vector<DirEntry> entries_;
  std::vector<uint32_t> parent_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> kids_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> chains_;
  std::set<uint32_t> dirtyFat_, dirtyMiniFat_, dirtyDir_;
  bool difatDirty_ = false;
  uint32_t freeHint_ = 0, miniHint_ = 0;
};

}  // namespace pf::com
