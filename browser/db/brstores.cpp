/*
 * Encodes values, strings and arrays as a byte stream and decodes them again, leaving the
 * transport of bytes to Put and Get in the derived classes. Numbers pass through the two Le
 * helpers, and array and string reads first settle their length in CountFor. Nothing in the stream
 * tells a value's type or whether a count precedes it, so reads must repeat the order, widths and
 * withCount choices of the writes. A failed call does not rewind, so it can leave the stream
 * partway through a record or array.
 */
#include "brstores.h"

#include <cstring>

#include "dbgutil.h"

static const char kSrcBrstores[] = "brstores.cpp";

// Shifting makes the result independent of the machine's byte order: 0x1234 in 2 bytes becomes 34
// 12. bytes must not exceed 4, the size of b; higher bits of v are dropped.
int cOBinaryStoreBase::Le(uint32_t v, int bytes) {
  uint8_t b[4];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return Put(b, static_cast<size_t>(bytes));
}

int cOBinaryStoreBase::BeginRecord(const char* tag) {
  size_t n = tag ? strlen(tag) : 0;
  // The length must fit the single byte written below, so a longer tag is refused before anything
  // reaches the stream.
  if (n > 255) return 0;
  // Tag "AB" gives 02 41 42 7B. A null or empty tag gives 00 7B, and the n == 0 test keeps a null
  // pointer away from Put.
  return Le(static_cast<uint32_t>(n), 1) && (n == 0 || Put(tag, n)) && Put("{", 1);
}

int cOBinaryStoreBase::EndRecord() { return Put("}", 1); }

int cOBinaryStoreBase::WriteString(const char* text, int length, int withCount) {
  if (withCount && !WriteLong(length)) return 0;
  return length <= 0 || Put(text, static_cast<size_t>(length));
}

int cOBinaryStoreBase::WriteBytes(const uint8_t* buffer, int count, int withCount) {
  if (withCount && !WriteLong(count)) return 0;
  return count <= 0 || Put(buffer, static_cast<size_t>(count));
}

// count is in elements, not bytes: three words with a count take 4 + 6 = 10 bytes.
int cOBinaryStoreBase::WriteWords(const uint16_t* buffer, int count, int withCount) {
  if (withCount && !WriteLong(count)) return 0;
  for (int i = 0; i < count; ++i)
    if (!Le(buffer[i], 2)) return 0;
  return 1;
}

int cOBinaryStoreBase::WriteLongs(const uint32_t* buffer, int count, int withCount) {
  if (withCount && !WriteLong(count)) return 0;
  for (int i = 0; i < count; ++i)
    if (!Le(buffer[i], 4)) return 0;
  return 1;
}

int cOBinaryStoreBase::Skip(long) {
  AssertionFailed("Skip not implemented", kSrcBrstores, 60);
  return 0;
}

// Leaves *v untouched when the bytes run out. The result is zero-extended, so callers restore the
// sign by narrowing: FF FF arrives as 65535, which ReadInt turns into -1 and ReadUInt keeps.
bool cIBinaryStoreBase::Le(uint32_t* v, int bytes) {
  uint8_t b[4] = {0, 0, 0, 0};
  if (!Get(b, static_cast<size_t>(bytes))) return false;
  *v = 0;
  for (int i = 0; i < bytes; ++i) *v |= static_cast<uint32_t>(b[i]) << (8 * i);
  return true;
}

int cIBinaryStoreBase::BeginRecord(const char* tag) {
  uint32_t n;
  if (!Le(&n, 1)) return Fail();
  char buf[257];
  // n came from one byte, so it is at most 255 and the tag plus its brace fit in buf.
  if (!Get(buf, n + 1)) return Fail();
  size_t want = tag ? strlen(tag) : 0;
  // Comparing lengths first keeps memcmp within tag, and testing n keeps a null tag out of it.
  if (n != want || buf[n] != '{' || (n && memcmp(buf, tag, n) != 0)) return Fail();
  return 1;
}

int cIBinaryStoreBase::EndRecord() {
  char c;
  if (!Get(&c, 1) || c != '}') return Fail();
  return 1;
}

// Without a stored count, maximum is the exact number to read. With one, the count must lie in
// 0..maximum, which protects the caller's buffer: for maximum 10, a stored 4 is accepted and 11
// fails before any element is read.
bool cIBinaryStoreBase::CountFor(int maximum, int withCount, int* count) {
  if (!withCount) {
    *count = maximum;
    return true;
  }
  uint32_t n;
  if (!Le(&n, 4)) return false;
  int32_t c = static_cast<int32_t>(n);
  if (c < 0 || c > maximum) return false;
  *count = c;
  return true;
}

int cIBinaryStoreBase::ReadString(char* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return Fail();
  // The condition groups as (n == 0 || Get(...)) ? 1 : Fail(). No terminating zero is added and
  // the length is not returned.
  return n == 0 || Get(buffer, static_cast<size_t>(n)) ? 1 : Fail();
}

int cIBinaryStoreBase::ReadBytes(uint8_t* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return Fail();
  return n == 0 || Get(buffer, static_cast<size_t>(n)) ? 1 : Fail();
}

int cIBinaryStoreBase::ReadWords(uint16_t* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return Fail();
  for (int i = 0; i < n; ++i) {
    uint32_t v;
    // A failure here leaves the elements already read in the buffer.
    if (!Le(&v, 2)) return Fail();
    buffer[i] = static_cast<uint16_t>(v);
  }
  return 1;
}

int cIBinaryStoreBase::ReadLongs(uint32_t* buffer, int maximum, int withCount) {
  int n;
  if (!CountFor(maximum, withCount, &n)) return Fail();
  for (int i = 0; i < n; ++i)
    if (!Le(&buffer[i], 4)) return Fail();
  return 1;
}

int cIBinaryStoreBase::ReadCount(unsigned long* out) {
  uint32_t v;
  if (!Le(&v, 4)) return Fail();
  *out = v;
  return 1;
}
int cIBinaryStoreBase::ReadChar(char* out) {
  uint32_t v;
  if (!Le(&v, 1)) return Fail();
  *out = static_cast<char>(v);
  return 1;
}
int cIBinaryStoreBase::ReadByte(uint8_t* out) {
  uint32_t v;
  if (!Le(&v, 1)) return Fail();
  *out = static_cast<uint8_t>(v);
  return 1;
}
int cIBinaryStoreBase::ReadShort(short* out) {
  uint32_t v;
  if (!Le(&v, 2)) return Fail();
  *out = static_cast<short>(static_cast<int16_t>(v));
  return 1;
}
int cIBinaryStoreBase::ReadWord(uint16_t* out) {
  uint32_t v;
  if (!Le(&v, 2)) return Fail();
  *out = static_cast<uint16_t>(v);
  return 1;
}
int cIBinaryStoreBase::ReadInt(int* out) {
  uint32_t v;
  if (!Le(&v, 2)) return Fail();
  *out = static_cast<int16_t>(v);
  return 1;
}
int cIBinaryStoreBase::ReadUInt(unsigned* out) {
  uint32_t v;
  if (!Le(&v, 2)) return Fail();
  *out = static_cast<uint16_t>(v);
  return 1;
}
// Going through int32_t keeps negative values negative where long has 64 bits.
int cIBinaryStoreBase::ReadLong(long* out) {
  uint32_t v;
  if (!Le(&v, 4)) return Fail();
  *out = static_cast<int32_t>(v);
  return 1;
}
int cIBinaryStoreBase::ReadULong(unsigned long* out) {
  uint32_t v;
  if (!Le(&v, 4)) return Fail();
  *out = v;
  return 1;
}

int cIBinaryStoreBase::Skip(long) {
  AssertionFailed("Skip not implemented", kSrcBrstores, 180);
  return 0;
}

// Returns the byte count instead of 1, and 0 for a short read as well as for a count of zero or
// less.
int cIBinaryStoreBase::ReadRaw(void* buffer, int count) {
  if (count <= 0) return 0;
  return Get(buffer, static_cast<size_t>(count)) ? count : 0;
}

int cOBinaryStore::Open(const char* path) {
  Close();
  // Mode "wb" empties an existing file at once. A null path leaves the store closed, which IsOK
  // reports as 0.
  m_stream = path ? fopen(path, "wb") : nullptr;
  return IsOK();
}

int cOBinaryStore::Close() {
  if (m_stream) fclose(m_stream);
  // Clearing the pointer lets Close run again, as it does from Open and the destructor, without
  // closing the stream twice.
  m_stream = nullptr;
  return 1;
}

int cOBinaryStore::Seek(long) {
  AssertionFailed("Seek not implemented", kSrcBrstores, 220);
  return 0;
}

int cIBinaryStore::Open(const char* path) {
  Close();
  m_stream = path ? fopen(path, "rb") : nullptr;
  return IsOK();
}

int cIBinaryStore::Close() {
  if (m_stream) fclose(m_stream);
  m_stream = nullptr;
  return 1;
}

int cIBinaryStore::Seek(long) {
  AssertionFailed("Seek not implemented", kSrcBrstores, 240);
  return 0;
}

int cIBinaryStore::FoundEOF() {
  AssertionFailed("cIBinaryStore::FoundEOF() not implemented", kSrcBrstores, 245);
  return 0;
}

int cOStringStore::Seek(long) {
  AssertionFailed("cOStringStore::Seek() not implemented", kSrcBrstores, 250);
  return 0;
}

int cIStringStore::Seek(long position) {
  // A position equal to the length is allowed and means the end; a refused seek leaves m_pos
  // alone.
  if (position < 0 || position > m_text.GetLength()) return 0;
  m_pos = position;
  return 1;
}

bool cIStringStore::Get(void* data, size_t n) {
  // All or nothing: with 10 characters and m_pos at 8, two bytes can be read, but three fail and
  // m_pos stays 8.
  if (m_pos + static_cast<long>(n) > m_text.GetLength()) return false;
  memcpy(data, m_text.GetText() + m_pos, n);
  m_pos += static_cast<long>(n);
  return true;
}
