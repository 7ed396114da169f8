// The browser database's stores: binary stores over its file and string stores over a text in
// memory, with the same operations and value widths as every store (Int and UInt 16 bits).
// Values are little-endian; a record is its tag (length byte, characters, '{') and ends with '}';
// counted strings and blocks carry their count as a 32-bit long.
// FIXME: the least the tools library needs until the browser database is built here.
#pragma once

#include <cstdio>

#include "store.h"
#include "str.h"

// Turns every typed write into bytes for Put, so a derived class decides only where they go. The
// write methods report a failed Put by returning 0.
class cOBinaryStoreBase : public cOStore {
 public:
  // Enough for a store that holds nothing to release; the file store overrides it.
  int Close() override { return 1; }
  int BeginRecord(const char* tag) override;
  int EndRecord() override;
  int WriteString(const char* text, int length, int withCount) override;
  int WriteBytes(const uint8_t* buffer, int count, int withCount) override;
  int WriteWords(const uint16_t* buffer, int count, int withCount) override;
  int WriteLongs(const uint32_t* buffer, int count, int withCount) override;
  // Where unsigned long has 64 bits, only the low 32 are stored.
  int WriteCount(unsigned long value) override { return Le(static_cast<uint32_t>(value), 4); }
  int WriteChar(char value) override { return Le(static_cast<uint8_t>(value), 1); }
  int WriteByte(uint8_t value) override { return Le(value, 1); }
  int WriteShort(short value) override { return Le(static_cast<uint16_t>(value), 2); }
  int WriteWord(uint16_t value) override { return Le(value, 2); }
  // Only the low 16 bits survive: -1 is read back as -1 by ReadInt, but 70000 comes back as 4464.
  int WriteInt(int value) override { return Le(static_cast<uint16_t>(value), 2); }
  int WriteUInt(unsigned value) override { return Le(static_cast<uint16_t>(value), 2); }
  int WriteLong(long value) override { return Le(static_cast<uint32_t>(value), 4); }
  int WriteULong(unsigned long value) override { return Le(static_cast<uint32_t>(value), 4); }
  int Skip(long distance) override;
  int Fail() override { return 0; }
  // Writes no count, so the reader must know the size. A count of zero or less writes nothing and
  // still succeeds.
  int WriteRaw(const void* buffer, int count) override { return count <= 0 || Put(buffer, static_cast<size_t>(count)); }

 protected:
  // Must take all n bytes or return false, as callers do not retry the rest after a partial write.
  virtual bool Put(const void* data, size_t n) = 0;
  int Le(uint32_t v, int bytes);
};

// The mirror of the writing base: typed reads are built on Get, and the checks on tags and counts
// are made here, so they hold for every source of bytes.
class cIBinaryStoreBase : public cIStore {
 public:
  int Close() override { return 1; }
  int BeginRecord(const char* tag) override;
  int EndRecord() override;
  int ReadString(char* buffer, int maximum, int withCount) override;
  int ReadBytes(uint8_t* buffer, int maximum, int withCount) override;
  int ReadWords(uint16_t* buffer, int maximum, int withCount) override;
  int ReadLongs(uint32_t* buffer, int maximum, int withCount) override;
  int ReadCount(unsigned long* out) override;
  int ReadChar(char* out) override;
  int ReadByte(uint8_t* out) override;
  int ReadShort(short* out) override;
  int ReadWord(uint16_t* out) override;
  int ReadInt(int* out) override;
  int ReadUInt(unsigned* out) override;
  int ReadLong(long* out) override;
  int ReadULong(unsigned long* out) override;
  int Skip(long distance) override;
  int ReadRaw(void* buffer, int count) override;
  // Failed typed reads return through this virtual call, so a derived class can override it to act
  // on them; ReadRaw returns 0 without it.
  int Fail() override { return 0; }

 protected:
  // Must deliver exactly n bytes or return false; a partial read counts as failure.
  virtual bool Get(void* data, size_t n) = 0;
  bool Le(uint32_t* v, int bytes);
  // Gives the number of elements an array or string read may put into its buffer.
  bool CountFor(int maximum, int withCount, int* count);
};

// Over the browser database file.
class cOBinaryStore : public cOBinaryStoreBase {
 public:
  cOBinaryStore() : m_stream(nullptr) {}
  // The base destructor could no longer reach this class's Close, so the stream is closed here.
  ~cOBinaryStore() override { Close(); }
  int Open(const char* path);
  int Close() override;
  int Seek(long position) override;
  long Tell() override { return m_stream ? ftell(m_stream) : 0; }
  // The stream's error mark stays set after a failed write, so one test after a series of writes
  // also catches an earlier error.
  int IsOK() override { return m_stream && !ferror(m_stream); }
  // Output is buffered, so a successful Put does not mean the bytes have reached the file; a write
  // error may first show here.
  int Flush() override { return m_stream && fflush(m_stream) == 0; }

 protected:
  bool Put(const void* data, size_t n) override { return m_stream && fwrite(data, 1, n, m_stream) == n; }

 private:
  // Owned by the store and null while closed; Put, Tell, IsOK and Flush test it before use.
  FILE* m_stream;
};

class cIBinaryStore : public cIBinaryStoreBase {
 public:
  cIBinaryStore() : m_stream(nullptr) {}
  ~cIBinaryStore() override { Close(); }
  int Open(const char* path);
  int Close() override;
  int Seek(long position) override;
  long Tell() override { return m_stream ? ftell(m_stream) : 0; }
  int FoundEOF() override;
  int IsOK() override { return m_stream && !ferror(m_stream); }

 protected:
  // At the end of the file a short read returns false although the remaining bytes have been
  // consumed.
  bool Get(void* data, size_t n) override { return m_stream && fread(data, 1, n, m_stream) == n; }

 private:
  FILE* m_stream;
};

// Over a text held in memory.
class cOStringStore : public cOBinaryStoreBase {
 public:
  int Seek(long position) override;
  // Writes only append, so the length of the text is also the write position.
  long Tell() override { return m_text.GetLength(); }
  int IsOK() override { return 1; }
  // Refers to the store's own text: it is valid only while the store lives, and later writes
  // change it.
  const cStr& GetText() const { return m_text; }

 protected:
  bool Put(const void* data, size_t n) override {
    // The length goes along because the data is binary: it may contain zero bytes and has no
    // terminator.
    m_text.Append(static_cast<int>(n), static_cast<const char*>(data));
    return true;
  }

 private:
  cStr m_text;
};

class cIStringStore : public cIBinaryStoreBase {
 public:
  explicit cIStringStore(const cStr& text) : m_text(text), m_pos(0) {}
  int Seek(long position) override;
  // Relative to the current position, and backwards for a negative distance. Seek checks the
  // bounds, so Skip(-3) at position 2 returns 0 and does not move.
  int Skip(long distance) override { return Seek(m_pos + distance); }
  long Tell() override { return m_pos; }
  // True as soon as the last byte is consumed, with no failed read needed first, and at once for
  // an empty text.
  int FoundEOF() override { return m_pos >= m_text.GetLength(); }
  int IsOK() override { return 1; }

 protected:
  bool Get(void* data, size_t n) override;

 private:
  cStr m_text;
  // Stays within 0 and the text's length, both included; Seek and Get check before they move it.
  long m_pos;
};
