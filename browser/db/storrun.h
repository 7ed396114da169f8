// Typed binary stores over one stream of the block store file: the output store writes a chain
// of runs of 64 blocks (the last one cut to what it holds), the input store reads it back.
// Values are little-endian with no tags; Int and UInt are 16 bits, Longs elements 16 bits each.
#pragma once

#include <cstdint>
#include <vector>

#include "storheap.h"
#include "store.h"

class cBrOStreamStore : public cOStore {
 public:
  ~cBrOStreamStore() override { Close(); }
  // Frees the old stream, allocates the first run and reports its block through `root`.
  bool Open(cStoreHeap* heap, uint32_t* root, uint32_t oldFirst);
  int Close() override;
  // Whether the last run was written when the store was closed.
  bool LastRunWritten() const { return m_lastWritten; }
  int BeginRecord(const char*) override { return 1; }
  int EndRecord() override { return 1; }
  int WriteString(const char* text, int length, int withCount) override;
  int WriteBytes(const uint8_t* buffer, int count, int withCount) override;
  int WriteWords(const uint16_t* buffer, int count, int withCount) override;
  int WriteLongs(const uint32_t* buffer, int count, int withCount) override;
  int WriteCount(unsigned long value) override { return Le(static_cast<uint32_t>(value), 4); }
  int WriteChar(char value) override { return Le(static_cast<uint8_t>(value), 1); }
  int WriteByte(uint8_t value) override { return Le(value, 1); }
  int WriteShort(short value) override { return Le(static_cast<uint16_t>(value), 2); }
  int WriteWord(uint16_t value) override { return Le(value, 2); }
  int WriteInt(int value) override { return Le(static_cast<uint16_t>(value), 2); }
  int WriteUInt(unsigned value) override { return Le(static_cast<uint16_t>(value), 2); }
  int WriteLong(long value) override { return Le(static_cast<uint32_t>(value), 4); }
  int WriteULong(unsigned long value) override { return Le(static_cast<uint32_t>(value), 4); }
  int Seek(long) override;
  int Skip(long) override;
  long Tell() override { return m_count; }
  int Fail() override { return 0; }
  int IsOK() override { return m_heap != nullptr; }
  int WriteRaw(const void* buffer, int count) override;
  int Flush() override { return 1; }

 private:
  int Le(uint32_t v, int bytes);
  cStoreHeap* m_heap = nullptr;
  std::vector<uint8_t> m_buffer;
  size_t m_pos = 0;
  uint32_t m_run = kBrNoBlock;
  long m_count = 0;
  bool m_lastWritten = true;
};

class cBrIStreamStore : public cIStore {
 public:
  ~cBrIStreamStore() override { Close(); }
  bool Open(cStoreHeap* heap, uint32_t first);
  int Close() override;
  int BeginRecord(const char*) override { return 1; }
  int EndRecord() override { return 1; }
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
  int Seek(long) override;
  int Skip(long) override;
  long Tell() override { return m_count; }
  int ReadRaw(void* buffer, int count) override;
  int Fail() override { return 0; }
  int FoundEOF() override;
  int IsOK() override { return m_heap != nullptr; }
  // Runs read so far (a load counts its reads with it).
  int RunsRead() const { return m_runsRead; }

 private:
  bool Le(uint32_t* v, int bytes);
  bool CountFor(int maximum, int withCount, int* count);
  cStoreHeap* m_heap = nullptr;
  std::vector<uint8_t> m_buffer;
  size_t m_pos = kBrRunHeadSize;
  size_t m_end = kBrRunHeadSize;
  uint32_t m_next = kBrNoBlock;
  long m_count = 0;
  int m_runsRead = 0;
  uint32_t m_runsLimit = 0;
};
