// Typed binary stores over one stream of the block store file (see storrun.h).
#include "storrun.h"

#include <cstring>

namespace storrun {

// Stores the low bytes first and drops those above the asked width: 0x1234 in 2 bytes becomes 34
// 12. The width must be at most 4, as a shift by 32 or more is undefined for a 32-bit value.
void PutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace storrun

// ---------------------------------------------------------------------------------------------

bool cBrOStreamStore::Open(cStoreHeap* heap, uint32_t* root, uint32_t oldFirst) {
  // Finishes a stream that is still open, since its buffered tail reaches the file only in Close.
  Close();
  // The old chain is freed before the new run is allocated, so its blocks are free when
  // AllocateRun looks for room.
  if (!heap || !heap->FreeChain(oldFirst)) return false;
  uint32_t run = heap->AllocateRun(kBrRunBlocks);
  if (run == kBrNoBlock) return false;
  m_heap = heap;
  // The shift by 6 gives 64 blocks, one whole run; with 512-byte blocks the buffer is 32768 bytes.
  // Writing starts behind the head, which is filled in only when the run goes to the file.
  m_buffer.assign(static_cast<size_t>(heap->BlockSize()) << 6, 0);
  m_pos = kBrRunHeadSize;
  m_run = run;
  m_count = 0;
  m_lastWritten = true;
  if (root) *root = run;
  return true;
}

// Writes the last run, gives its unused blocks back and detaches from the heap. A store that is
// not open returns 1, so the destructor and Open can call this at any time.
int cBrOStreamStore::Close() {
  if (!m_heap || m_buffer.empty()) {
    m_heap = nullptr;
    m_buffer.clear();
    return 1;
  }
  uint32_t length = static_cast<uint32_t>(m_pos);
  // The length counts the head too and has 16 bits, so a run must stay below 65536 bytes. An end
  // marker in the next field closes the chain.
  storrun::PutLe(&m_buffer[0], length, 2);
  storrun::PutLe(&m_buffer[2], kBrNoBlock, 4);
  storrun::PutLe(&m_buffer[6], kBrNoBlock, 4);
  m_lastWritten = m_heap->WriteAt(m_buffer.data(), static_cast<int>(length), static_cast<int32_t>(m_run)) ==
                  static_cast<int>(length);
  uint32_t bs = static_cast<uint32_t>(m_heap->BlockSize());
  // Only whole blocks behind the data are freed. With 512-byte blocks and length 1300, k is (32768
  // - 1300) / 512 = 61, so the run keeps its first 3 blocks and frees from m_run + 3 on.
  uint32_t k = (static_cast<uint32_t>(m_buffer.size()) - length) / bs;
  if (k) m_heap->FreeBlocks(m_run + kBrRunBlocks - k, k);
  m_heap = nullptr;
  m_buffer.clear();
  m_count = 0;
  return m_lastWritten ? 1 : 0;
}

// Copies into the run buffer and writes a run out only when more bytes arrive than fit. Data that
// ends exactly at the buffer's end returns with the run still pending, so no empty run is chained
// after it. On failure, m_count still includes the bytes already buffered.
int cBrOStreamStore::WriteRaw(const void* data, int count) {
  if (!m_heap) return 0;
  if (count <= 0) return 1;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  size_t n = static_cast<size_t>(count);
  for (;;) {
    size_t room = m_buffer.size() - m_pos;
    size_t take = n < room ? n : room;
    memcpy(&m_buffer[m_pos], src, take);
    m_pos += take;
    m_count += static_cast<long>(take);
    src += take;
    n -= take;
    if (n == 0) return 1;
    // The next run is allocated before the full one is written because its block number goes into
    // the head of the full one.
    uint32_t next = m_heap->AllocateRun(kBrRunBlocks);
    if (next == kBrNoBlock) return 0;
    storrun::PutLe(&m_buffer[0], static_cast<uint32_t>(m_buffer.size()), 2);
    storrun::PutLe(&m_buffer[2], next, 4);
    storrun::PutLe(&m_buffer[6], kBrNoBlock, 4);
    int size = static_cast<int>(m_buffer.size());
    if (m_heap->WriteAt(m_buffer.data(), size, static_cast<int32_t>(m_run)) != size) return 0;
    m_run = next;
    m_pos = kBrRunHeadSize;
  }
}

int cBrOStreamStore::Le(uint32_t v, int bytes) {
  uint8_t b[4];
  storrun::PutLe(b, v, bytes);
  return WriteRaw(b, bytes);
}

// The optional prefix is a 4-byte count, which the reader checks against its buffer; without it
// both sides must agree on the length beforehand.
int cBrOStreamStore::WriteString(const char* text, int length, int withCount) {
  if (withCount && !Le(static_cast<uint32_t>(length), 4)) return 0;
  return WriteRaw(text, length);
}

int cBrOStreamStore::WriteBytes(const uint8_t* buffer, int count, int withCount) {
  return WriteString(reinterpret_cast<const char*>(buffer), count, withCount);
}

// The prefix counts elements, not bytes: 3 words with a count take 4 + 6 = 10 bytes.
int cBrOStreamStore::WriteWords(const uint16_t* buffer, int count, int withCount) {
  if (withCount && !Le(static_cast<uint32_t>(count), 4)) return 0;
  for (int i = 0; i < count; i++)
    if (!Le(buffer[i], 2)) return 0;
  return 1;
}

int cBrOStreamStore::WriteLongs(const uint32_t* buffer, int count, int withCount) {
  if (withCount && !Le(static_cast<uint32_t>(count), 4)) return 0;
  for (int i = 0; i < count; i++) {
    // Elements are kept in 16 bits: a wider value loses its high half.
    if (buffer[i] > 0xFFFFu) BrAssert("Long element wider than 16 bits", "storbin");
    if (!Le(buffer[i] & 0xFFFFu, 2)) return 0;
  }
  return 1;
}

int cBrOStreamStore::Seek(long) {
  BrAssert("Seek not implemented", "storbin");
  return 0;
}

int cBrOStreamStore::Skip(long) {
  BrAssert("Skip not implemented", "storbin");
  return 0;
}

// ---------------------------------------------------------------------------------------------

bool cBrIStreamStore::Open(cStoreHeap* heap, uint32_t first) {
  Close();
  if (!heap || first == kBrNoBlock) return false;
  m_heap = heap;
  m_buffer.assign(static_cast<size_t>(heap->BlockSize()) << 6, 0);
  m_pos = m_end = kBrRunHeadSize;
  m_next = first;
  m_count = 0;
  m_runsRead = 0;
  m_runsLimit = heap->BlocksInFile();
  return true;
}

int cBrIStreamStore::Close() {
  m_heap = nullptr;
  m_buffer.clear();
  m_count = 0;
  return 1;
}

// Returns the number of bytes delivered, which is less than count when the chain ends or a run
// fails its checks. A count of 0 or less gives 0, so callers must handle empty data themselves.
int cBrIStreamStore::ReadRaw(void* data, int count) {
  if (!m_heap || count <= 0) return 0;
  uint8_t* dst = static_cast<uint8_t*>(data);
  size_t n = static_cast<size_t>(count);
  size_t total = 0;
  bool first = true;
  for (;;) {
    // A run just loaded that holds only its head ends the stream. The first pass is exempt because
    // m_end has the same value right after Open.
    if (!first && m_end == kBrRunHeadSize) return static_cast<int>(total);
    first = false;
    size_t avail = m_end - m_pos;
    size_t take = n < avail ? n : avail;
    memcpy(dst + total, &m_buffer[m_pos], take);
    m_pos += take;
    total += take;
    m_count += static_cast<long>(take);
    n -= take;
    if (n == 0) return static_cast<int>(total);
    if (m_next == kBrNoBlock) return static_cast<int>(total);
    // Every run head read from the file is checked: a block beyond the file or the map, a
    // length outside one run, or more runs than the file has blocks ends the stream.
    if (m_next >= m_heap->Map().BlockCount() || m_next >= m_runsLimit ||
        static_cast<uint32_t>(m_runsRead) >= m_runsLimit || !m_heap->Map().InUse(m_next))
      return static_cast<int>(total);
    int bs = m_heap->BlockSize();
    // The first block is read alone to learn the length, as the last run may have given its tail
    // blocks back. With 512-byte blocks and length 1300, the second read fetches 788 bytes from
    // the following block.
    if (m_heap->ReadAt(&m_buffer[0], bs, static_cast<int32_t>(m_next)) < kBrRunHeadSize)
      return static_cast<int>(total);
    uint32_t length = storrun::GetLe(&m_buffer[0], 2);
    if (length < static_cast<uint32_t>(kBrRunHeadSize) || length > m_buffer.size()) return static_cast<int>(total);
    if (length > static_cast<uint32_t>(bs)) {
      int rest = static_cast<int>(length) - bs;
      if (m_heap->ReadAt(&m_buffer[static_cast<size_t>(bs)], rest, static_cast<int32_t>(m_next + 1)) != rest)
        return static_cast<int>(total);
    }
    m_runsRead++;
    m_next = storrun::GetLe(&m_buffer[2], 4);
    m_end = length;
    m_pos = kBrRunHeadSize;
  }
}

// Succeeds only when all the bytes arrive; on a short read the output is untouched, but the bytes
// taken stay consumed.
bool cBrIStreamStore::Le(uint32_t* v, int bytes) {
  uint8_t b[4];
  if (ReadRaw(b, bytes) != bytes) return false;
  *v = storrun::GetLe(b, bytes);
  return true;
}

// Settles how many elements to read: the maximum itself without a prefix, otherwise the stored
// count, which must lie between 0 and the maximum so that the caller's buffer cannot overflow. For
// a maximum of 10, a stored 12 fails, and so does 0xFFFFFFFF, which turns into -1.
bool cBrIStreamStore::CountFor(int maximum, int withCount, int* count) {
  *count = maximum;
  if (!withCount) return true;
  uint32_t v;
  if (!Le(&v, 4)) return false;
  int32_t stored = static_cast<int32_t>(v);
  if (stored < 0 || stored > maximum) return false;
  *count = stored;
  return true;
}

int cBrIStreamStore::ReadString(char* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return 0;
  // Zero is tested first because ReadRaw returns 0 both for an empty request and at the end of the
  // stream. No terminator is added to the text.
  return n == 0 || ReadRaw(buffer, n) == n;
}

int cBrIStreamStore::ReadBytes(uint8_t* buffer, int maximum, int withCount) {
  return ReadString(reinterpret_cast<char*>(buffer), maximum, withCount);
}

int cBrIStreamStore::ReadWords(uint16_t* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return 0;
  for (int i = 0; i < n; i++) {
    uint32_t v;
    if (!Le(&v, 2)) return 0;
    buffer[i] = static_cast<uint16_t>(v);
  }
  return 1;
}

// Takes 2 bytes for each element and widens them with zeros, matching WriteLongs; reading 4 would
// swallow two elements at once.
int cBrIStreamStore::ReadLongs(uint32_t* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return 0;
  for (int i = 0; i < n; i++) {
    uint32_t v;
    if (!Le(&v, 2)) return 0;
    buffer[i] = v;
  }
  return 1;
}

// Goes through a signed 32-bit value, so a stored 0xFFFFFFFF yields the largest unsigned long even
// where long has 64 bits. ReadULong gives 4294967295 there instead.
int cBrIStreamStore::ReadCount(unsigned long* out) {
  uint32_t v;
  if (!Le(&v, 4)) return 0;
  *out = static_cast<unsigned long>(static_cast<long>(static_cast<int32_t>(v)));
  return 1;
}

int cBrIStreamStore::ReadChar(char* out) {
  uint32_t v;
  if (!Le(&v, 1)) return 0;
  *out = static_cast<char>(v);
  return 1;
}

int cBrIStreamStore::ReadByte(uint8_t* out) {
  uint32_t v;
  if (!Le(&v, 1)) return 0;
  *out = static_cast<uint8_t>(v);
  return 1;
}

int cBrIStreamStore::ReadShort(short* out) {
  uint32_t v;
  if (!Le(&v, 2)) return 0;
  *out = static_cast<short>(static_cast<int16_t>(v));
  return 1;
}

int cBrIStreamStore::ReadWord(uint16_t* out) {
  uint32_t v;
  if (!Le(&v, 2)) return 0;
  *out = static_cast<uint16_t>(v);
  return 1;
}

// Takes 2 bytes and extends the sign: a stored 0xFFFE gives -2 here and 65534 in ReadUInt.
int cBrIStreamStore::ReadInt(int* out) {
  uint32_t v;
  if (!Le(&v, 2)) return 0;
  *out = static_cast<int16_t>(v);
  return 1;
}

int cBrIStreamStore::ReadUInt(unsigned* out) {
  uint32_t v;
  if (!Le(&v, 2)) return 0;
  *out = v;
  return 1;
}

int cBrIStreamStore::ReadLong(long* out) {
  uint32_t v;
  if (!Le(&v, 4)) return 0;
  *out = static_cast<int32_t>(v);
  return 1;
}

int cBrIStreamStore::ReadULong(unsigned long* out) {
  uint32_t v;
  if (!Le(&v, 4)) return 0;
  *out = v;
  return 1;
}

int cBrIStreamStore::Seek(long) {
  BrAssert("Seek not implemented", "storbin");
  return 0;
}

int cBrIStreamStore::Skip(long) {
  BrAssert("Skip not implemented", "storbin");
  return 0;
}

// Returns 0 even when the chain is exhausted, so the end shows only through a short ReadRaw or a
// typed read that returns 0.
int cBrIStreamStore::FoundEOF() {
  BrAssert("cIBinaryStore::FoundEOF() not implemented", "storbin");
  return 0;
}
