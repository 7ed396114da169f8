// File kinds by extension, the byte-for-byte file copy of backups, and the undo record list of a
// text buffer, trimmed by whole undo groups.
#pragma once

#include <cstdint>

int IsInExtList(const char* text, const char* const* table);
int IsBinaryFileExt(const char* extension);
int IsSourceFileExt(const char* extension);
// Copies the file; 1 on success. A failed copy leaves no destination behind.
int CopyFileTo(const char* source, const char* destination);

struct sUndoRecord {
  uint16_t group;
  char* text;
  sUndoRecord* newer;
  sUndoRecord* older;
};

// Where a buffer's undo records and their texts come from and go back to.
struct iUndoPool {
  virtual sUndoRecord* AllocRecord() = 0;
  virtual void FreeRecordBlock(sUndoRecord* record) = 0;
  virtual void FreeText(char* text, uint16_t length) = 0;
};

class cUndoList {
 public:
  explicit cUndoList(iUndoPool* owner) : m_owner(owner) {}
  sUndoRecord* NewRecord();
  sUndoRecord* PopNewest();
  void FreeRecord(sUndoRecord* record);
  void TrimGroups(uint32_t n);
  void Clear();
  sUndoRecord* Oldest() const { return m_oldest; }
  sUndoRecord* Newest() const { return m_newest; }
  uint32_t RecordCount() const { return m_records; }
  uint32_t GroupCount() const { return m_groups; }
  void SetGroupCount(uint32_t n) { m_groups = n; }

 private:
  sUndoRecord* m_oldest = nullptr;
  sUndoRecord* m_newest = nullptr;
  uint32_t m_records = 0;
  uint32_t m_groups = 0;
  iUndoPool* m_owner;
};
