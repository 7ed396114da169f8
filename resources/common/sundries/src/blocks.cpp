// Chained blocks.
#include "sundries/blocks.h"

#include <cstdint>
#include <cstdlib>

// Gets header and data in one allocation and links it ahead of the caller's chain, whose head must
// start null for the freeing walk to end.
static_assert(sizeof(RU_BLOCK) % alignof(std::max_align_t) == 0 || sizeof(RU_BLOCK) % 8 == 0,
              "the data after the header stays aligned for pointers");

PFAPI RU_BLOCK* RU_AllocBlock(RU_BLOCK** chain, ULONG count, ULONG size) {
  // Multiplied in 64 bits, as 65536 x 65536 would wrap to 0 in 32.
  const uint64_t bytes = static_cast<uint64_t>(count) * size;
  if (bytes > SIZE_MAX - sizeof(RU_BLOCK)) return nullptr;
  auto* block = static_cast<RU_BLOCK*>(std::malloc(sizeof(RU_BLOCK) + static_cast<size_t>(bytes)));
  if (block == nullptr) return nullptr;
  block->next = *chain;
  block->count = count;
  block->reserved = 0;
  *chain = block;
  return block;
}

PFAPI void RU_FreeBlockChain(RU_BLOCK* block) {
  while (block != nullptr) {
    // Read before the block is freed.
    RU_BLOCK* next = block->next;
    std::free(block);
    block = next;
  }
}
