// Named fixed-size block pools: blocks of one size handed out from chunks of the library's
// allocator; a request of any other size goes to the allocator itself.
#pragma once

#include <cstddef>

class cFixedPool {
 public:
  cFixedPool(const char* name, size_t blockSize, size_t blocksPerChunk);
  ~cFixedPool();
  cFixedPool(const cFixedPool&) = delete;
  cFixedPool& operator=(const cFixedPool&) = delete;
  void* Alloc(size_t size);
  // A size of 0 or the pool's block size returns the block to the pool.
  void Free(void* block, size_t size);
  const char* Name() const { return m_name; }
  size_t BlockSize() const { return m_blockSize; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Chunk {
    Chunk* next;
  };
  const char* m_name;
  size_t m_blockSize;
  size_t m_perChunk;
  FreeBlock* m_free;
  Chunk* m_chunks;
};
