// The browser database's block store file: a 512-byte header, a bitmap of the data blocks in
// use and the data blocks, in which every stream is a chain of runs of consecutive blocks, each
// run starting with a 10-byte head {length, next run, reserved}.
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

  bool headerChanged = false;
  // Set when a run was asked for and the map had no room left (the file is full); cleared by
  // the caller before an operation it wants to tell apart.
  bool full = false;

 private:
  cStoreMap m_map;
  int m_headerBlocks;
  std::vector<uint8_t> m_header;
  FILE* m_file = nullptr;
  cStr m_path;
};
