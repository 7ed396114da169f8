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

void cEditUndoList::FreeUndoRecord(sUndoRec* rec) {
  if (!rec) return;
  if (rec->text) m_heap->Free(rec->text, static_cast<uint32_t>(std::strlen(rec->text)));
  m_heap->Free(rec, sizeof(sUndoRec));
}

char* cEditUndoList::SaveText(const char* text, uint32_t n) {
  char* copy = static_cast<char*>(m_heap->Alloc(n + 1));
  if (!copy) return nullptr;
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
