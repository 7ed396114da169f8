// The browser database's block store file: a 512-byte header, a bitmap of the data blocks in
// use and the data blocks, in which every stream is a chain of runs of consecutive blocks, each
// run starting with a 10-byte head {length, next run, reserved}.
// The bitmap after the header covers the first range of data blocks (65536 of 512 bytes: 32 MB).
// A larger database continues its map in map extensions: the extension of range k (k >= 1)
// takes the first blocks of that range, one head block {next extension's first block, or
// 0xFFFFFFFF} and then as many map blocks as the header's map, and marks them in use in its own
// map. The header field kBrHeaderMapExtension names the first extension (the header's filler
// 0xDDDDDDDD: none), so a database within the first range keeps the layout it always had.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "str.h"

constexpr uint32_t kBrNoBlock = 0xFFFFFFFFu;
constexpr int kBrRunHeadSize = 10;
constexpr int kBrRunBlocks = 64;
// Header fields.
constexpr int kBrHeaderFileList = 77;
constexpr int kBrHeaderContents = 81;
constexpr int kBrHeaderOptions = 85;
constexpr int kBrHeaderBlockSize = 75;
constexpr int kBrHeaderMapExtension = 89;
constexpr uint32_t kBrNoExtension = 0xDDDDDDDDu;

// Reports an internal inconsistency of the store (replaceable, for tests).
typedef void (*BrAssertHook)(const char* message, const char* source);
BrAssertHook BrSetAssertHook(BrAssertHook hook);
void BrAssert(const char* message, const char* source);

class cStoreMap {
 public:
  cStoreMap(int mapBlocks, int blockSize);
  uint32_t FindRun(uint32_t n);
  void SetBits(uint32_t first, uint32_t n);
  void FreeBlock(uint32_t block);
  bool InUse(uint32_t block) const;
  uint32_t BlockCount() const { return static_cast<uint32_t>(m_bits.size()) * 32u; }
  // The blocks one map (the header's, or one extension's) covers.
  uint32_t RangeBlocks() const { return static_cast<uint32_t>(m_mapBlocks) * m_blockSize * 8u; }
  // Covers one range more (its blocks free).
  void AddRange();
  // Back to the first range only, every block free.
  void Clear();
  std::vector<uint32_t>& Words() { return m_bits; }
  int MapBlocks() const { return m_mapBlocks; }
  int BlockSize() const { return m_blockSize; }

  bool changed = false;

 private:
  uint32_t NextFree(uint32_t* word, uint32_t* bit);
  std::vector<uint32_t> m_bits;
  uint32_t m_hint = 0;
  int m_mapBlocks;
  int m_blockSize;
};

class cStoreHeap {
 public:
  cStoreHeap(int mapBlocks = 16, int blockSize = 512, int headerBlocks = 1);
  ~cStoreHeap();
  cStoreHeap(const cStoreHeap&) = delete;
  cStoreHeap& operator=(const cStoreHeap&) = delete;

  // Modes: 0 and 2 create, 1 opens for reading and writing, 3 read-only.
  bool Open(const char* path, int mode);
  bool Close(bool keepOpenMark = false);
  bool IsOpen() const { return m_file != nullptr; }
  int ReadAt(void* buffer, int count, int32_t block);
  int WriteAt(const void* buffer, int count, int32_t block);
  uint32_t AllocateRun(uint32_t n);
  void FreeBlocks(uint32_t first, uint32_t n);
  bool FreeChain(uint32_t first);
  bool Flush();

  // The header's 32-bit fields (roots), little-endian.
  uint32_t HeaderLong(int offset) const;
  void SetHeaderLong(int offset, uint32_t value);
  const std::vector<uint8_t>& Header() const { return m_header; }
  cStoreMap& Map() { return m_map; }
  int BlockSize() const { return m_map.BlockSize(); }
  // How many data blocks the file's length can hold (the checks of a load use it).
  uint32_t BlocksInFile();
  // The map extensions of the open file (range 1 first).
  int ExtensionCount() const { return static_cast<int>(m_map.BlockCount() / m_map.RangeBlocks()) - 1; }

  bool headerChanged = false;
  // The most data blocks the map may grow to cover (a test stands a full disk for it with a
  // smaller one).
  uint32_t blockLimit = 0x7FFFFFFFu;
  // Set when a run was asked for and the map had no room left (the file is full); cleared by
  // the caller before an operation it wants to tell apart.
  bool full = false;

 private:
  // The first block of range k's extension, and how many blocks the extension takes.
  uint32_t ExtensionBlock(int k) const { return static_cast<uint32_t>(k) * m_map.RangeBlocks(); }
  uint32_t ExtensionBlocks() const { return 1u + static_cast<uint32_t>(m_map.MapBlocks()); }
  bool ReadExtensions();
  bool WriteExtensions();
  bool AddExtension();

  cStoreMap m_map;
  int m_headerBlocks;
  std::vector<uint8_t> m_header;
  FILE* m_file = nullptr;
  cStr m_path;
};
