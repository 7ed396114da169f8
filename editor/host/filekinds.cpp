// File kinds by extension, backup copies and the undo record list (see filekinds.h).
#include "filekinds.h"

#include <windows.h>

#include <cstring>

#include "dbgutil.h"

namespace {

// Answers whether an extension belongs to a known group, copies a file through a buffer, and keeps
// a text buffer's undo records in a doubly linked list. Records come from the owner's pool, join
// at the newest end and leave there through PopNewest or, a whole group at a time, at the oldest
// end through TrimGroups. The list counts records itself, but the number of groups is raised only
// by the caller, through SetGroupCount.
const char* const kBinaryExts[] = {".exe", ".dll", ".obj", ".com", ".lib", ".bro", ".res", ".bin",
                                   ".zip", ".lzh", ".386", ".drv", ".bmp", ".gif", ".dib", ".img",
                                   ".jas", ".pcx", ".tga", ".rle", ".wad", ".pdb", nullptr};
const char* const kSourceExts[] = {".cpp", ".h", ".c", ".inl", ".hpp", ".cxx", ".hxx", ".hp", ".cp", ".java", nullptr};

char KindsLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool KindsEqual(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (KindsLower(*a) != KindsLower(*b)) return false;
  // Equal only if both ended together, so ".c" does not match ".cpp".
  return *a == *b;
}

}  // namespace

int IsInExtList(const char* text, const char* const* table) {
  if (!text) return 0;
  for (const char* const* e = table; *e; ++e)
    if (KindsEqual(text, *e)) return 1;
  return 0;
}

int IsBinaryFileExt(const char* extension) { return IsInExtList(extension, kBinaryExts); }
int IsSourceFileExt(const char* extension) { return IsInExtList(extension, kSourceExts); }

int CopyFileTo(const char* source, const char* destination) {
  int in = _open(source, _O_RDONLY | _O_BINARY);
  if (in < 0) return 0;
  // An existing destination is emptied here, so a failure further on removes it as well.
  int out = _open(destination, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
  if (out < 0) {
    _close(in);
    return 0;
  }
  // Halved down to 128 while memory is short, eight sizes in all; if none can be had, the copy
  // fails.
  unsigned size = 16384;
  char* buffer = nullptr;
  while (size >= 128 && !(buffer = static_cast<char*>(MemAlloc(size)))) size /= 2;
  bool ok = buffer != nullptr;
  while (ok) {
    int got = _read(in, buffer, size);
    if (got < 0) {
      ok = false;
    } else if (got == 0) {
      break;
    } else if (_write(out, buffer, static_cast<unsigned>(got)) != got) {
      ok = false;
    }
  }
  MemFree(buffer);
  _close(out);
  // Deleted only after _close, because Windows does not delete a file that this descriptor still
  // holds open.
  if (!ok) DeleteFileA(destination);
  _close(in);
  return ok ? 1 : 0;
}

// Sets only the links; group and text are left for the caller to fill in.
sUndoRecord* cUndoList::NewRecord() {
  sUndoRecord* r = m_owner ? m_owner->AllocRecord() : nullptr;
  if (!r) return nullptr;
  r->newer = nullptr;
  r->older = m_newest;
  if (m_newest) m_newest->newer = r;
  m_newest = r;
  if (!m_oldest) m_oldest = r;
  ++m_records;
  return r;
}

// The record now belongs to the caller, who returns it through FreeRecord. The group count is not
// touched.
sUndoRecord* cUndoList::PopNewest() {
  sUndoRecord* r = m_newest;
  if (!r) return nullptr;
  m_newest = r->older;
  if (m_newest)
    m_newest->newer = nullptr;
  else
    m_oldest = nullptr;
  --m_records;
  return r;
}

// Does not unlink, so the record must already be out of the list.
void cUndoList::FreeRecord(sUndoRecord* record) {
  if (!m_owner || !record) return;
  if (record->text) {
    size_t n = strlen(record->text);
    if (n > 0) m_owner->FreeText(record->text, static_cast<uint16_t>(n));
  }
  m_owner->FreeRecordBlock(record);
}

// With records of groups 1, 1, 2, 3, a group count of 3 and n 1, both records of group 1 go, then
// that of group 2, and group 3 stays.
void cUndoList::TrimGroups(uint32_t n) {
  while (m_groups > n) {
    if (!m_oldest) {
      m_records = 0;
      m_groups = 0;
      m_newest = nullptr;
      return;
    }
    uint16_t g = m_oldest->group;
    while (m_oldest && m_oldest->group == g) {
      sUndoRecord* gone = m_oldest;
      // Read before FreeRecord hands the block back to the pool.
      m_oldest = gone->newer;
      if (m_oldest) m_oldest->older = nullptr;
      else m_newest = nullptr;
      --m_records;
      FreeRecord(gone);
    }
    --m_groups;
  }
}

void cUndoList::Clear() {
  TrimGroups(0);
  m_oldest = m_newest = nullptr;
  m_records = 0;
  m_groups = 0;
}
