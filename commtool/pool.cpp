// Named pools of fixed-size blocks handed out from chunks (see pool.h).
#include "pool.h"

#include "dbgutil.h"

// Serves blocks of one size from larger chunks and keeps the unused ones on a list threaded
// through the blocks themselves, which is why a block is never smaller than a FreeBlock. Requests
// of another size go straight to MemAlloc and MemFree. Chunks are released only by the destructor,
// which ends the life of all pool blocks.
cFixedPool::cFixedPool(const char* name, size_t blockSize, size_t blocksPerChunk)
    : m_name(name),
      m_blockSize(blockSize < sizeof(FreeBlock) ? sizeof(FreeBlock) : blockSize),
      m_perChunk(blocksPerChunk ? blocksPerChunk : 1),
      m_free(nullptr),
      m_chunks(nullptr) {}

cFixedPool::~cFixedPool() {
  while (m_chunks) {
    Chunk* next = m_chunks->next;
    MemFree(m_chunks);
    m_chunks = next;
  }
}

void* cFixedPool::Alloc(size_t size) {
  if (size != m_blockSize) return MemAlloc(size);
  if (!m_free) {
    // Rounds the header up so that the first block is aligned: a header of 8 with alignment 16
    // takes 16 bytes.
    const size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    Chunk* chunk = static_cast<Chunk*>(MemAlloc(header + m_blockSize * m_perChunk));
    if (!chunk) return nullptr;
    chunk->next = m_chunks;
    m_chunks = chunk;
    char* p = reinterpret_cast<char*>(chunk) + header;
    for (size_t i = 0; i < m_perChunk; ++i) {
      FreeBlock* b = reinterpret_cast<FreeBlock*>(p + i * m_blockSize);
      b->next = m_free;
      m_free = b;
    }
  }
  FreeBlock* b = m_free;
  m_free = b->next;
  return b;
}

void cFixedPool::Free(void* block, size_t size) {
  if (!block) return;
  // The size must be the one given to Alloc, since it decides who owns the block; 0 means a pool
  // block.
  if (size != 0 && size != m_blockSize) {
    MemFree(block);
    return;
  }
  FreeBlock* b = static_cast<FreeBlock*>(block);
  b->next = m_free;
  m_free = b;
}
