// The buffered file layer (sym/fileio.h) over the C runtime's file handles.
#include "sym/fileio.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbg/win32dbg.h"
#include "pf/crt.h"

namespace FileIO {

// Reads and writes files through one 4096-byte buffer per file, where the position is block * 4096
// + offset and size counts the valid bytes read. Reads go through FiAvail, which has FiLoad fetch
// a block from the page cache or the disk. Writes collect in the buffer until it overflows, the
// position moves to another block or the file is closed. Cached files share one limit of pages, so
// a new page for one can evict a page of another. SetCacheSize has to come before EnableCache,
// which does nothing while the limit is 0.
struct PageEntry {
  uint16_t block;
  uint16_t stamp;
  uint16_t size;
  uint8_t* page;
};
// One per file with cached pages; the entries stay sorted by block, which the binary search in
// FiLookup needs.
struct PageIndex {
  PageIndex* next = nullptr;
  uint16_t count = 0;
  PageEntry entries[256];
};

namespace {
PageIndex* fi_indexes = nullptr;
uint32_t fi_limit = 0, fi_pages = 0;
uint16_t fi_stamp = 0;
uint32_t fi_disk_reads = 0;
ReadProc fi_read_proc;

void FiEvictEntry(PageIndex* idx, int i) {
  delete[] idx->entries[i].page;
  for (int j = i; j + 1 < idx->count; ++j) idx->entries[j] = idx->entries[j + 1];
  --idx->count;
  --fi_pages;
}
int FiOldest(PageIndex* idx) {
  int best = -1;
  for (int i = 0; i < idx->count; ++i)
    if (best < 0 || idx->entries[i].stamp < idx->entries[best].stamp) best = i;
  return best;
}
uint8_t* FiGetPage() {
  if (fi_pages < fi_limit) {
    ++fi_pages;
    return new uint8_t[4096];
  }
  return nullptr;
}
void FiInsert(FileRec* f, uint16_t block, uint16_t size, const uint8_t* data) {
  uint8_t* page = FiGetPage();
  if (!page) {
    // At the limit the file with the most pages gives up the one with the lowest stamp: with 3 and
    // 5 pages held, the file with 5 loses one.
    PageIndex* fullest = nullptr;
    for (PageIndex* p = fi_indexes; p; p = p->next)
      if (p->count && (!fullest || p->count > fullest->count)) fullest = p;
    if (fullest) FiEvictEntry(fullest, FiOldest(fullest));
    page = FiGetPage();
    if (!page) return;
  }
  if (!f->pages) {
    f->pages = new PageIndex;
    f->pages->next = fi_indexes;
    fi_indexes = f->pages;
  }
  PageIndex* idx = f->pages;
  if (idx->count == 256) FiEvictEntry(idx, FiOldest(idx));
  memcpy(page, data, 4096);
  // Keeps the order: into blocks 2, 5, 9 block 7 goes at index 2 and 9 moves up.
  int at = 0;
  while (at < idx->count && idx->entries[at].block < block) ++at;
  for (int j = idx->count; j > at; --j) idx->entries[j] = idx->entries[j - 1];
  idx->entries[at] = {block, fi_stamp, size, page};
  ++idx->count;
  fi_stamp = uint16_t(fi_stamp == 0xFFFF ? 0 : fi_stamp + 1);
}
bool FiLookup(FileRec* f, uint16_t block) {
  PageIndex* idx = f->pages;
  if (!idx) return false;
  int lo = 0, hi = idx->count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    PageEntry& e = idx->entries[mid];
    if (e.block == block) {
      memcpy(f->buffer, e.page, 4096);
      f->size = e.size;
      ++e.stamp;
      return true;
    }
    if (e.block < block)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return false;
}
void FiFreePages(FileRec* f) {
  if (!f->pages) return;
  // The index leaves the shared list before it is deleted, or FiInsert would walk into freed
  // memory.
  for (PageIndex** p = &fi_indexes; *p; p = &(*p)->next) {
    if (*p == f->pages) {
      *p = f->pages->next;
      break;
    }
  }
  while (f->pages->count) FiEvictEntry(f->pages, f->pages->count - 1);
  delete f->pages;
  f->pages = nullptr;
}

void FiWriteBuffer(FileRec* f) {
  if (f->offset == 0) return;
  int n = _write(f->handle, f->buffer, f->offset);
  if (n < 0 || n != f->offset) {
    f->error = n < 0 ? errno : 20;
    ReportError(12, "Write in file", f->error);
  }
  f->offset = 0;
  f->dirty = 0;
}

void FiLoad(FileRec* f, uint16_t block, uint16_t offset = 0) {
  f->block = block;
  f->offset = offset;
  f->size = 0;
  if (f->cached && FiLookup(f, block)) return;
  if (_lseek(f->handle, long(block) * 4096, SEEK_SET) < 0) {
    f->error = errno;
    ReportError(13, "SetPos in file", f->error);
  }
  int err = 0;
  int n = fi_read_proc ? fi_read_proc(f->handle, f->buffer, 4096, &err) : _read(f->handle, f->buffer, 4096);
  if (!fi_read_proc && n < 0) err = errno;
  if (n < 0) {
    f->error = err;
    ReportError(11, "Read in file", f->error);
    // A failed read counts as an empty block, which readers see as the end of the file.
    n = 0;
  }
  ++fi_disk_reads;
  f->size = uint16_t(n);
  if (f->cached) FiInsert(f, block, f->size, f->buffer);
}

// Makes a byte available at the position; false at the end of the file.
bool FiAvail(FileRec* f) {
  if (!f) return false;
  if (f->size == 0) FiLoad(f, f->block, f->offset);
  if (f->offset < f->size) return true;
  // Only a full block can have a successor: a file of 5000 bytes has 904 in block 1, and offset
  // 904 there is the end. A file of exactly 4096 bytes loads an empty block 1.
  if (f->size == 4096 && f->offset >= 4096) {
    FiLoad(f, uint16_t(f->block + 1));
    return f->offset < f->size;
  }
  return false;
}
}  // namespace

// Open files keep their pointer to an index deleted here, so call this only while no file has
// cached pages.
void Init() {
  while (fi_indexes) {
    PageIndex* p = fi_indexes;
    fi_indexes = p->next;
    while (p->count) FiEvictEntry(p, p->count - 1);
    delete p;
  }
  fi_pages = 0;
}
// A page is 4 KB and the remainder is dropped: 1000 gives 250 pages, 3 gives none.
void SetCacheSize(uint32_t kb) { fi_limit = kb / 4; }

void Open(FileRec** out, int nameHigh, const char* name, bool create, bool* ok) {
  *ok = false;
  *out = nullptr;
  size_t len = name ? strnlen(name, size_t(nameHigh < 0 ? 0 : nameHigh + 1)) : 0;
  std::string copy(name ? name : "", len);
  int h = create ? _open(copy.c_str(), _O_RDWR | _O_BINARY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE)
                 : _open(copy.c_str(), _O_RDONLY | _O_BINARY);
  if (h < 0) return;
  auto* f = new FileRec;
  f->handle = h;
  f->name = new char[len + 1];
  memcpy(f->name, copy.c_str(), len + 1);
  *out = f;
  *ok = true;
}

void Close(FileRec* f, bool* ok) {
  *ok = true;
  if (!f) return;
  if (f->dirty && f->offset != 0) FiWriteBuffer(f);
  _close(f->handle);
  FiFreePages(f);
  delete[] f->name;
  delete f;
}

void Delete(const char* name, bool* ok) { *ok = _unlink(name) == 0; }

void EnableCache(FileRec* f) {
  if (f && fi_limit != 0) f->cached = 1;
}

void GetPos(FileRec* f, uint32_t* pos) { *pos = uint32_t(f->block) * 4096u + f->offset; }

void SetPos(FileRec* f, uint32_t pos) {
  uint16_t block = uint16_t(pos / 4096);
  if (block != f->block) {
    // The old block is written before the number changes. Size 0 makes the next read load the new
    // block, unless the cache fills it at once: position 10000 is block 2, offset 1808.
    if (f->dirty) FiWriteBuffer(f);
    f->block = block;
    f->size = 0;
    if (f->cached) FiLookup(f, block);
  }
  f->offset = uint16_t(pos % 4096);
}

void Length(FileRec* f, uint32_t* length) {
  // The handle goes back to where it was, since FiWriteBuffer writes at the handle's position.
  // Bytes still in the buffer are not counted.
  long here = _lseek(f->handle, 0, SEEK_CUR);
  long end = _lseek(f->handle, 0, SEEK_END);
  if (end < 0) {
    f->error = errno;
    ReportError(13, "Length in file", f->error);
  }
  _lseek(f->handle, here, SEEK_SET);
  *length = uint32_t(end);
}

bool AtEnd(FileRec* f) { return !f || !FiAvail(f); }

// Gives 0 at the end too; AtEnd tells that from a 0 in the file.
uint8_t ReadChar(FileRec* f) {
  if (!FiAvail(f)) return 0;
  return f->buffer[f->offset++];
}
void ReadCharLong(FileRec* f, uint32_t* out) { *out = ReadChar(f); }
// A CR with the byte after it, or a single LF, becomes 30, which WriteTextChar turns back into CR
// and LF; byte 26 ends the text and reads as 0.
uint8_t ReadTextChar(FileRec* f) {
  if (!FiAvail(f)) return 0;
  uint8_t c = ReadChar(f);
  switch (c) {
    case 26: return 0;
    case 13: {
      if (!FiAvail(f)) return 30;
      uint8_t n = ReadChar(f);
      return n == 26 ? 0 : 30;
    }
    case 10: return 30;
    case 12: return ' ';
    default: return c;
  }
}
uint16_t ReadWord(FileRec* f) {
  uint8_t b[2];
  return ReadBytes(f, 2, b) ? uint16_t(b[0] | b[1] << 8) : 0;
}
uint32_t ReadWordExt(FileRec* f, bool signExtend) {
  uint32_t w = ReadWord(f);
  if (signExtend && (w & 0x8000)) w |= 0xFFFF0000u;
  return w;
}
// Unlike ReadLong, which gives 0 when fewer than 4 bytes are left, this keeps a low word that
// could be read.
uint32_t ReadLongWords(FileRec* f) {
  uint32_t lo = ReadWord(f);
  uint32_t hi = ReadWord(f);
  return lo | hi << 16;
}
uint32_t ReadLong(FileRec* f) {
  uint8_t b[4];
  return ReadBytes(f, 4, b) ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24 : 0;
}
// On false the bytes that were left have been stored and passed over.
bool ReadBytes(FileRec* f, uint32_t n, void* dest) {
  uint32_t got = 0;
  ReadBlock(f, dest, n, &got);
  return got == n;
}
void ReadBlock(FileRec* f, void* dest, uint32_t n, uint32_t* count) {
  auto* d = static_cast<uint8_t*>(dest);
  uint32_t got = 0;
  while (got < n && FiAvail(f)) {
    // Takes what the buffer still holds: 100 bytes from offset 4090 come as 6 and then 94.
    uint32_t take = std::min<uint32_t>(n - got, uint32_t(f->size - f->offset));
    memcpy(d + got, f->buffer + f->offset, take);
    f->offset = uint16_t(f->offset + take);
    got += take;
  }
  *count = got;
}
void ReadPair(FileRec* f, uint16_t* a, uint16_t* b) {
  *a = ReadWord(f);
  *b = ReadWord(f);
}
void ReadBytePair(FileRec* f, uint8_t* a, uint8_t* b) {
  *a = ReadChar(f);
  *b = ReadChar(f);
}

void ReadString(FileRec* f, int high, char* dest) {
  if (high < 0) return;
  dest[0] = 0;
  if (!f) return;
  int n = high;
  uint8_t c = ReadChar(f);
  // A string has one length byte, or 255, 0 and a length word. A short one that does not fit is
  // cut and its rest skipped, so the next read starts after it: 5 characters with high 3 store 3
  // and skip 2.
  if (c != 255) {
    int take = std::min<int>(c, n);
    for (int i = 0; i < take; ++i) dest[i] = char(ReadChar(f));
    dest[take] = 0;
    if (c > take) Skip(f, uint32_t(c - take));
    return;
  }
  if (ReadChar(f) != 0) return;
  uint16_t len = ReadWord(f);
  int stored = 0;
  uint8_t last = 1;
  while (stored < 500 && stored < n && stored < len && last != 0) {
    last = ReadChar(f);
    dest[stored++] = char(last);
  }
  if (stored == n && n != 500 && last != 0) {
    for (int dropped = 0; dropped < 500 - n; ++dropped)
      if (ReadChar(f) == 0) break;
  }
  dest[stored < n + 1 ? stored : n] = 0;
}

void SkipName(FileRec* f) {
  uint8_t c = ReadChar(f);
  if (c == 0) return;
  if (c != 255) {
    Skip(f, c);
    return;
  }
  if (ReadChar(f) == 0) Skip(f, ReadWord(f));
}
void Skip1(FileRec* f) { Skip(f, 1); }
void Skip2(FileRec* f) { Skip(f, 2); }
void Skip(FileRec* f, uint32_t n) {
  uint32_t pos;
  GetPos(f, &pos);
  SetPos(f, pos + n);
}

void WriteChar(FileRec* f, uint8_t c) {
  // A full buffer is written only when the next byte comes; block goes up as offset returns to 0,
  // so GetPos still gives 4096.
  if (f->offset == 4096) {
    FiWriteBuffer(f);
    ++f->block;
  }
  f->buffer[f->offset++] = c;
  f->dirty = 1;
}
void WriteTextChar(FileRec* f, uint8_t c) {
  if (c == 30) {
    WriteChar(f, 13);
    WriteChar(f, 10);
  } else {
    WriteChar(f, c);
  }
}
void WriteWord(FileRec* f, uint16_t w) {
  WriteChar(f, uint8_t(w));
  WriteChar(f, uint8_t(w >> 8));
}
void WriteLong(FileRec* f, uint32_t v) {
  WriteWord(f, uint16_t(v));
  WriteWord(f, uint16_t(v >> 16));
}
bool WriteBytes(FileRec* f, const void* src, uint32_t n) {
  auto* s = static_cast<const uint8_t*>(src);
  for (uint32_t i = 0; i < n; ++i) WriteChar(f, s[i]);
  return true;
}

void ReportError(int opHigh, const char* operation, int error) {
  if (error == 0) return;
  char text[128];
  // opHigh is the last index of the operation's text, 12 for the 13 characters of "Write in file".
  int len = int(strnlen(operation, size_t(opHigh + 1)));
  snprintf(text, sizeof text, " ===> %.*s : DOS error code %02d", len, operation, error % 100);
  Win32Dbg::FatalError(error, text);
}

int CachedBlocks(FileRec* f, uint16_t* blocks, int max) {
  if (!f || !f->pages) return 0;
  int n = 0;
  for (int i = 0; i < f->pages->count && n < max; ++i) blocks[n++] = f->pages->entries[i].block;
  return n;
}
uint32_t DiskReads() { return fi_disk_reads; }
void SetReadProc(ReadProc proc) { fi_read_proc = std::move(proc); }

}  // namespace FileIO

namespace Util {
void SubLongWords(uint16_t out[2], const uint16_t a[2], const uint16_t b[2]) {
  // Joins the words, low word first, so that the borrow passes between them: {0, 1} - {1, 0} gives
  // {FFFFh, 0}.
  uint32_t x = uint32_t(a[0]) | uint32_t(a[1]) << 16, y = uint32_t(b[0]) | uint32_t(b[1]) << 16;
  uint32_t r = x - y;
  out[0] = uint16_t(r);
  out[1] = uint16_t(r >> 16);
}
}  // namespace Util
