// The undo history of an edit buffer (see ebundo.h).
#include "ebundo.h"

#include <cstring>
#include <new>

namespace ebundo_local {
uint16_t g_sequence = 0;
uint16_t g_lastRecorded = 0xffff;
uint32_t g_levels = 300;
}  // namespace ebundo_local

uint16_t NextUndoGroup() { return ++ebundo_local::g_sequence; }
uint16_t& LastUndoGroupRecorded() { return ebundo_local::g_lastRecorded; }
uint32_t GetUndoLevels() { return ebundo_local::g_levels; }
void SetUndoLevels(uint32_t levels) { ebundo_local::g_levels = levels; }

sUndoRec* cEditUndoList::AppendUndoRecord() {
  void* at = m_heap->AllocRecord(sizeof(sUndoRec), alignof(sUndoRec));
  if (!at) return nullptr;
  auto* rec = new (at) sUndoRec{};
  rec->older = m_newest;
  if (m_newest)
    m_newest->newer = rec;
  else
    m_oldest = rec;
  m_newest = rec;
  ++m_records;
  return rec;
}

sUndoRec* cEditUndoList::PopUndoRecord() {
  sUndoRec* rec = m_newest;
  if (!rec) return nullptr;
  m_newest = rec->older;
  if (m_newest)
    m_newest->newer = nullptr;
  else
    m_oldest = nullptr;
  rec->older = rec->newer = nullptr;
  --m_records;
  return rec;
}

// A saved text is preceded by the number of records that hold it.
namespace ebundo_local {
uint32_t HoldersOf(const char* text) {
  uint32_t n;
  std::memcpy(&n, text - sizeof n, sizeof n);
  return n;
}
void SetHolders(char* text, uint32_t n) { std::memcpy(text - sizeof n, &n, sizeof n); }
}  // namespace ebundo_local

void cEditUndoList::FreeUndoRecord(sUndoRec* rec) {
  if (!rec) return;
  if (char* text = rec->text) {
    const uint32_t holders = ebundo_local::HoldersOf(text) - 1;
    ebundo_local::SetHolders(text, holders);
    if (holders == 0)
      m_heap->Free(text - sizeof(uint32_t), static_cast<uint32_t>(sizeof(uint32_t) + std::strlen(text) + 1));
  }
  m_heap->Free(rec, sizeof(sUndoRec));
}

char* cEditUndoList::SaveText(const char* text, uint32_t n) {
  const sUndoRec* before = m_newest ? m_newest->older.Get() : nullptr;
  if (before && before->text) {
    char* held = before->text;
    // Without a zero byte in the text, equal first bytes and a zero after them make the same text.
    if (std::memchr(text, 0, n) == nullptr && std::strncmp(held, text, n) == 0 && held[n] == 0) {
      ebundo_local::SetHolders(held, ebundo_local::HoldersOf(held) + 1);
      return held;
    }
  }
  char* block = static_cast<char*>(m_heap->Alloc(static_cast<uint32_t>(sizeof(uint32_t)) + n + 1));
  if (!block) return nullptr;
  char* copy = block + sizeof(uint32_t);
  ebundo_local::SetHolders(copy, 1);
  std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

void cEditUndoList::TrimGroups(uint32_t n) {
  while (m_oldest && m_groups > n) {
    uint16_t group = m_oldest->group;
    while (m_oldest && m_oldest->group == group) {
      sUndoRec* rec = m_oldest;
      m_oldest = rec->newer;
      if (m_oldest)
        m_oldest->older = nullptr;
      else
        m_newest = nullptr;
      --m_records;
      FreeUndoRecord(rec);
    }
    --m_groups;
  }
}

void cEditUndoList::Clear() {
  while (sUndoRec* rec = PopUndoRecord()) FreeUndoRecord(rec);
  Forget();
}

void cEditUndoList::Forget() {
  m_oldest = m_newest = nullptr;
  m_records = 0;
  m_groups = 0;
}
