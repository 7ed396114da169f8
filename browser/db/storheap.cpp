// The browser database's block store file: header, block bitmap and data blocks (see storheap.h).
#include "storheap.h"

#include <pf/crt.h>

#include <algorithm>
#include <cstring>

#include "dbgutil.h"

namespace storheap {

void PutLong(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The top byte is widened to unsigned before the shift, so a value of 0x80 or more there does not
// run into the sign bit of an int.
uint32_t GetLong(const uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// A map's words as the file keeps them, little-endian, and back.
std::vector<uint8_t> MapBytes(const uint32_t* words, size_t n) {
  std::vector<uint8_t> raw(n * 4);
  for (size_t i = 0; i < n; i++) PutLong(&raw[4 * i], words[i]);
  return raw;
}

void MapWords(const std::vector<uint8_t>& raw, uint32_t* words, size_t n) {
  for (size_t i = 0; i < n; i++) words[i] = GetLong(&raw[4 * i]);
}

const uint8_t kMagic[8] = {0xF1, 0x1F, 0x98, 0xA1, 0x13, 0xB7, 0x12, 0xC5};
const char kSignature[] = "Pilvo Binary File Format 0.0";

void DefaultAssert(const char* message, const char* source) { AssertionFailed(message, source, 0); }
BrAssertHook g_hook = DefaultAssert;

}  // namespace storheap

// Passing null puts the default hook back. The previous hook is returned so the caller can restore
// it later.
BrAssertHook BrSetAssertHook(BrAssertHook hook) {
  BrAssertHook old = storheap::g_hook;
  storheap::g_hook = hook ? hook : storheap::DefaultAssert;
  return old;
}

void BrAssert(const char* message, const char* source) { storheap::g_hook(message, source); }

// One bit stands for one block: 16 map blocks of 512 bytes give 2048 words, which cover 65536 data
// blocks.
cStoreMap::cStoreMap(int mapBlocks, int blockSize)
    : m_bits(static_cast<size_t>(mapBlocks) * blockSize / 4, 0u), m_mapBlocks(mapBlocks), m_blockSize(blockSize) {}

void cStoreMap::Clear() {
  m_bits.assign(RangeBlocks() / 32u, 0u);
  m_hint = 0;
}

void cStoreMap::AddRange() { m_bits.resize(m_bits.size() + RangeBlocks() / 32u, 0u); }

// A block number beyond the map counts as not in use, which lets FreeChain refuse a link that
// points outside it.
bool cStoreMap::InUse(uint32_t b) const {
  if (b >= BlockCount()) return false;
  return (m_bits[b / 32] >> (b % 32)) & 1u;
}

// The word and bit form a cursor that is left just past the block found, so repeated calls list
// the free blocks in ascending order. After finding block 31 the cursor stands at word 1, bit 0.
uint32_t cStoreMap::NextFree(uint32_t* word, uint32_t* bit) {
  while (*word < m_bits.size()) {
    uint32_t w = m_bits[*word];
    if (w != 0xFFFFFFFFu) {
      for (; *bit < 32; (*bit)++)
        if (!((w >> *bit) & 1u)) {
          uint32_t found = *word * 32 + *bit;
          (*bit)++;
          if (*bit == 32) {
            *bit = 0;
            (*word)++;
          }
          return found;
        }
    }
    (*word)++;
    *bit = 0;
  }
  return kBrNoBlock;
}

// First fit: walks the free blocks and starts counting again at each gap. With only 5, 7 and 8
// free and n = 2, it starts at 5, restarts at 7 because 6 is taken, and returns 7 once 8 follows.
uint32_t cStoreMap::FindRun(uint32_t n) {
  if (n == 0) return kBrNoBlock;
  uint32_t word = m_hint, bit = 0;
  uint32_t start = NextFree(&word, &bit);
  if (start == kBrNoBlock) return kBrNoBlock;
  // The hint is the word of the first free block, not of the run returned, so small holes skipped
  // by a large request are still found by a later small one.
  m_hint = start / 32;
  uint32_t count = 1;
  while (count < n) {
    uint32_t next = NextFree(&word, &bit);
    if (next == kBrNoBlock) return kBrNoBlock;
    if (next == start + count) {
      count++;
    } else {
      start = next;
      count = 1;
    }
  }
  return start;
}

// Blocks past the end of the map are ignored. The hint may stay as it is, since marking blocks
// never makes one free below it.
void cStoreMap::SetBits(uint32_t first, uint32_t n) {
  for (uint32_t b = first; b < first + n && b < BlockCount(); b++) m_bits[b / 32] |= 1u << (b % 32);
  changed = true;
}

void cStoreMap::FreeBlock(uint32_t b) {
  if (b >= BlockCount()) return;
  m_bits[b / 32] &= ~(1u << (b % 32));
  // Keeps the rule FindRun depends on: no free block lies in a word below the hint.
  if (b / 32 < m_hint) m_hint = b / 32;
}

cStoreHeap::cStoreHeap(int mapBlocks, int blockSize, int headerBlocks)
    : m_map(mapBlocks, blockSize), m_headerBlocks(headerBlocks) {}

cStoreHeap::~cStoreHeap() { Close(false); }

// Any file already open is closed first. Creating writes nothing yet, it only prepares the header
// and map in memory; opening an existing file checks header, map and extensions before anything is
// written.
bool cStoreHeap::Open(const char* path, int mode) {
  Close(false);
  if (mode < 0 || mode > 3) return false;
  size_t headerSize = static_cast<size_t>(m_headerBlocks) * BlockSize();
  if (mode == 0 || mode == 2) {
    m_file = pf_fopen(path, "w+b");
    if (!m_file) return false;
    // The filler also sets the map extension field to kBrNoExtension, so a new file starts without
    // extensions.
    m_header.assign(headerSize, 0xDD);
    memcpy(&m_header[1], storheap::kMagic, 8);
    // Byte 0 is the open mark: 0 while the file is open, 0xDD once it has been closed.
    m_header[0] = 0;
    m_header[9] = 0;
    m_header[10] = 0;
    memcpy(&m_header[11], storheap::kSignature, sizeof storheap::kSignature);
    m_header[kBrHeaderBlockSize] = static_cast<uint8_t>(BlockSize() & 0xFF);
    m_header[kBrHeaderBlockSize + 1] = static_cast<uint8_t>(BlockSize() >> 8);
    m_map.Clear();
    headerChanged = true;
    m_map.changed = true;
    m_path = path;
    return true;
  }
  m_file = pf_fopen(path, mode == 1 ? "r+b" : "rb");
  if (!m_file) return false;
  headerChanged = false;
  m_map.changed = false;
  m_header.assign(headerSize, 0);
  // Block numbers count from the first data block, so the map and header have negative ones: with
  // the default sizes the map starts at -16 and the header at -17, which is offset 0.
  bool ok = ReadAt(m_header.data(), static_cast<int>(headerSize), -m_map.MapBlocks() - m_headerBlocks) ==
            static_cast<int>(headerSize);
  // A file still carrying the open mark, as after a crash, is refused here.
  ok = ok && m_header[0] == 0xDD && memcmp(&m_header[1], storheap::kMagic, 8) == 0 && m_header[9] == 0;
  if (ok) {
    std::vector<uint8_t> raw(static_cast<size_t>(m_map.MapBlocks()) * BlockSize());
    ok = ReadAt(raw.data(), static_cast<int>(raw.size()), -m_map.MapBlocks()) == static_cast<int>(raw.size());
    if (ok) {
      m_map.Clear();
      storheap::MapWords(raw, m_map.Words().data(), m_map.Words().size());
      ok = ReadExtensions();
      m_map.FindRun(0);
    }
  }
  if (!ok) {
    // Nothing is marked changed, so closing writes nothing: the file stays as it was.
    fclose(m_file);
    m_file = nullptr;
    m_header.clear();
    m_map.Clear();
    return false;
  }
  m_path = path;
  m_header[0] = 0;
  headerChanged = true;
  // Puts the open mark on disk at once. The result is not checked, because a file opened read-only
  // cannot take the write and keeps its bytes.
  Flush();
  return true;
}

// With keepOpenMark the mark stays 0, and a later Open of that file fails. The file is released
// even when the last write failed; only the result tells.
bool cStoreHeap::Close(bool keepOpenMark) {
  if (!m_file) return true;
  headerChanged = true;
  if (!keepOpenMark) m_header[0] = 0xDD;
  bool ok = Flush();
  if (fclose(m_file) != 0) ok = false;
  m_file = nullptr;
  m_header.clear();
  return ok;
}

// Returns the bytes read, which may be fewer than asked at the end of the file, so callers compare
// it with their count. By default block 0 lies at (0 + 16 + 1) * 512 = 8704.
int cStoreHeap::ReadAt(void* buffer, int count, int32_t block) {
  if (!m_file || count <= 0) return 0;
  long offset = (static_cast<long>(block) + m_map.MapBlocks() + m_headerBlocks) * BlockSize();
  if (offset < 0 || fseek(m_file, offset, SEEK_SET) != 0) return 0;
  return static_cast<int>(fread(buffer, 1, static_cast<size_t>(count), m_file));
}

int cStoreHeap::WriteAt(const void* buffer, int count, int32_t block) {
  if (!m_file || count <= 0) return 0;
  long offset = (static_cast<long>(block) + m_map.MapBlocks() + m_headerBlocks) * BlockSize();
  if (offset < 0 || fseek(m_file, offset, SEEK_SET) != 0) return 0;
  size_t n = fwrite(buffer, 1, static_cast<size_t>(count), m_file);
  // A failed flush counts as nothing written, so buffered data that never reached the file shows
  // up as an error.
  if (fflush(m_file) != 0) return 0;
  return static_cast<int>(n);
}

// Follows the chain from the header, adding a range to the map for each extension. Since the k-th
// one must sit at the start of range k, the links can only go forward and cannot loop.
bool cStoreHeap::ReadExtensions() {
  const uint32_t inFile = BlocksInFile();
  const size_t words = m_map.RangeBlocks() / 32u;
  uint32_t next = HeaderLong(kBrHeaderMapExtension);
  for (int k = 1; next != kBrNoExtension && next != kBrNoBlock; k++) {
    // Each extension sits at the start of the range it maps, and inside the file.
    if (next != ExtensionBlock(k) || next + ExtensionBlocks() > inFile || next + ExtensionBlocks() < next) return false;
    uint8_t head[4];
    std::vector<uint8_t> raw(words * 4);
    if (ReadAt(head, 4, static_cast<int32_t>(next)) != 4 ||
        ReadAt(raw.data(), static_cast<int>(raw.size()), static_cast<int32_t>(next + 1)) != static_cast<int>(raw.size()))
      return false;
    // The range is added before the word pointer is taken, because resizing may move the vector's
    // storage.
    m_map.AddRange();
    storheap::MapWords(raw, m_map.Words().data() + k * words, words);
    // An extension marks its own blocks in use.
    for (uint32_t b = next; b < next + ExtensionBlocks(); b++)
      if (!m_map.InUse(b)) return false;
    next = storheap::GetLong(head);
  }
  return true;
}

bool cStoreHeap::WriteExtensions() {
  const int count = ExtensionCount();
  const size_t words = m_map.RangeBlocks() / 32u;
  for (int k = 1; k <= count; k++) {
    std::vector<uint8_t> head(static_cast<size_t>(BlockSize()), 0xDD);
    storheap::PutLong(head.data(), k < count ? ExtensionBlock(k + 1) : kBrNoBlock);
    std::vector<uint8_t> raw = storheap::MapBytes(m_map.Words().data() + k * words, words);
    const int32_t at = static_cast<int32_t>(ExtensionBlock(k));
    if (WriteAt(head.data(), BlockSize(), at) != BlockSize() ||
        WriteAt(raw.data(), static_cast<int>(raw.size()), at + 1) != static_cast<int>(raw.size()))
      return false;
  }
  return true;
}

bool cStoreHeap::AddExtension() {
  const int k = ExtensionCount() + 1;
  // Block numbers are 32-bit and positions in the file 31-bit block numbers.
  if (static_cast<uint64_t>(k + 1) * m_map.RangeBlocks() > std::min<uint32_t>(blockLimit, 0x7FFFFFFFu)) return false;
  m_map.AddRange();
  // Reserving these blocks keeps data off the extension; by default the first block left for runs
  // in range 1 is 65536 + 17.
  m_map.SetBits(ExtensionBlock(k), ExtensionBlocks());
  if (k == 1) SetHeaderLong(kBrHeaderMapExtension, ExtensionBlock(1));
  return true;
}

// An extension stands at the start of every further range, so no run can cross into one. The size
// is tested before AddExtension so that a request too big for a range, over 65519 blocks by
// default, does not grow the map in vain.
uint32_t cStoreHeap::AllocateRun(uint32_t n) {
  uint32_t first = m_map.FindRun(n);
  // The map grows by a range while a run fits in one.
  while (first == kBrNoBlock && n + ExtensionBlocks() <= m_map.RangeBlocks() && AddExtension())
    first = m_map.FindRun(n);
  if (first != kBrNoBlock) m_map.SetBits(first, n);
  else full = true;
  return first;
}

void cStoreHeap::FreeBlocks(uint32_t first, uint32_t n) {
  if (first == kBrNoBlock) return;
  for (uint32_t i = 0; i < n; i++) m_map.FreeBlock(first + i);
  m_map.changed = true;
}

// Runs freed before an error stay freed. A chain that leads back to a run it has already freed is
// caught by the in-use check.
bool cStoreHeap::FreeChain(uint32_t first) {
  m_map.changed = true;
  uint32_t run = first;
  uint32_t guard = 0;
  while (run != kBrNoBlock) {
    if (!m_map.InUse(run)) {
      BrAssert("Free block in data chain", "storheap");
      return false;
    }
    uint8_t head[kBrRunHeadSize];
    if (ReadAt(head, kBrRunHeadSize, static_cast<int32_t>(run)) != kBrRunHeadSize) return false;
    uint32_t length = head[0] | (head[1] << 8);
    uint32_t next = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<uint32_t>(head[5]) << 24);
    // The length is in bytes and includes the head, rounded up to blocks: 512 gives 1, 513 gives
    // 2. A length of 0 still counts as one block.
    uint32_t blocks = length == 0 ? 1 : (length - 1) / BlockSize() + 1;
    FreeBlocks(run, blocks);
    run = next;
    // Every freed run frees at least one block, so a chain longer than the map loops.
    if (++guard > m_map.BlockCount()) return false;
  }
  return true;
}

bool cStoreHeap::Flush() {
  if (!m_file) return false;
  if (headerChanged) {
    int n = static_cast<int>(m_header.size());
    if (WriteAt(m_header.data(), n, -m_map.MapBlocks() - m_headerBlocks) != n) return false;
  }
  if (m_map.changed) {
    // The header's map covers the first range; the extensions the others.
    std::vector<uint8_t> raw = storheap::MapBytes(m_map.Words().data(), m_map.RangeBlocks() / 32u);
    int n = static_cast<int>(raw.size());
    if (WriteAt(raw.data(), n, -m_map.MapBlocks()) != n) return false;
    if (!WriteExtensions()) return false;
  }
  return true;
}

// An offset outside the header, or any offset while no file is open, reads as kBrNoBlock, the same
// as an empty root.
uint32_t cStoreHeap::HeaderLong(int offset) const {
  if (offset < 0 || static_cast<size_t>(offset) + 4 > m_header.size()) return kBrNoBlock;
  return m_header[offset] | (m_header[offset + 1] << 8) | (m_header[offset + 2] << 16) |
         (static_cast<uint32_t>(m_header[offset + 3]) << 24);
}

// Changes only the header in memory; the next Flush or Close writes it.
void cStoreHeap::SetHeaderLong(int offset, uint32_t v) {
  if (offset < 0 || static_cast<size_t>(offset) + 4 > m_header.size()) return;
  for (int i = 0; i < 4; i++) m_header[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  headerChanged = true;
}

uint32_t cStoreHeap::BlocksInFile() {
  if (!m_file || fseek(m_file, 0, SEEK_END) != 0) return 0;
  long size = ftell(m_file);
  long data = size - static_cast<long>(m_map.MapBlocks() + m_headerBlocks) * BlockSize();
  // A partly filled last block counts as a whole one: 100 bytes of data give 1.
  return data <= 0 ? 0 : static_cast<uint32_t>((data + BlockSize() - 1) / BlockSize());
}
