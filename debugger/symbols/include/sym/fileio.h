// The buffered file layer of the symbol readers, the breakpoint files and the spy log: one
// 4096-byte buffer per file, positions as block * 4096 + offset, little-endian typed readers,
// length-prefixed names, a text mode with the end-of-line code 30, and a shared cache of read
// pages. Every seek, read, write or length error is fatal (Win32Dbg::FatalError).
#pragma once

#include <cstdint>
#include <functional>

namespace FileIO {

struct PageIndex;

struct FileRec {
  int handle = -1;
  int error = 0;
  uint8_t dirty = 0;
  uint8_t cached = 0;
  PageIndex* pages = nullptr;
  uint16_t block = 0;
  uint8_t buffer[4096] = {};
  uint16_t offset = 0;
  uint16_t size = 0;
  char* name = nullptr;
};

void Init();
void SetCacheSize(uint32_t kb);
void Open(FileRec** out, int nameHigh, const char* name, bool create, bool* ok);
void Close(FileRec* f, bool* ok);
void Delete(const char* name, bool* ok);
void EnableCache(FileRec* f);
void GetPos(FileRec* f, uint32_t* pos);
void SetPos(FileRec* f, uint32_t pos);
void Length(FileRec* f, uint32_t* length);
bool AtEnd(FileRec* f);

uint8_t ReadChar(FileRec* f);
void ReadCharLong(FileRec* f, uint32_t* out);
uint8_t ReadTextChar(FileRec* f);
uint16_t ReadWord(FileRec* f);
uint32_t ReadWordExt(FileRec* f, bool signExtend);
uint32_t ReadLongWords(FileRec* f);
uint32_t ReadLong(FileRec* f);
bool ReadBytes(FileRec* f, uint32_t n, void* dest);
void ReadBlock(FileRec* f, void* dest, uint32_t n, uint32_t* count);
void ReadPair(FileRec* f, uint16_t* a, uint16_t* b);
void ReadBytePair(FileRec* f, uint8_t* a, uint8_t* b);
void ReadString(FileRec* f, int high, char* dest);
void SkipName(FileRec* f);
void Skip1(FileRec* f);
void Skip2(FileRec* f);
void Skip(FileRec* f, uint32_t n);

void WriteChar(FileRec* f, uint8_t c);
void WriteTextChar(FileRec* f, uint8_t c);
void WriteWord(FileRec* f, uint16_t w);
void WriteLong(FileRec* f, uint32_t v);
bool WriteBytes(FileRec* f, const void* src, uint32_t n);

void ReportError(int opHigh, const char* operation, int error);

// What the cache holds of a file: its cached block numbers in order.
int CachedBlocks(FileRec* f, uint16_t* blocks, int max);
// Disk reads made so far (every block loaded from the file, not from the cache).
uint32_t DiskReads();
// Replaces the read of a block from disk (tests make it fail with an error number).
using ReadProc = std::function<int(int handle, void* buffer, unsigned count, int* error)>;
void SetReadProc(ReadProc proc);

}  // namespace FileIO

namespace Util {
void SubLongWords(uint16_t out[2], const uint16_t a[2], const uint16_t b[2]);
}  // namespace Util
