// Chained blocks: bulk storage for many small objects of one size (pools of IDs, of list nodes),
// allocated a block at a time and freed as one chain.
#pragma once

#include <windows.h>

#include <cstddef>

// The header in front of each block's data.
struct RU_BLOCK {
  RU_BLOCK* next;  // the next block of the chain
  ULONG count;     // objects the block holds
  ULONG reserved;  // 0
};

// A block of count x size data bytes put at the front of *chain; answers it (NULL without
// memory, or when count x size does not fit a size). The data follows the header.
PFAPI RU_BLOCK* RU_AllocBlock(RU_BLOCK** chain, ULONG count, ULONG size);
// Frees the block and every block after it.
PFAPI void RU_FreeBlockChain(RU_BLOCK* block);
// The data of a block.
inline void* RU_BlockData(RU_BLOCK* block) { return block + 1; }
