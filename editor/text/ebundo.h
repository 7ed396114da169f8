// The undo history of an edit buffer: records of elementary changes in the buffer's heap, each
// with the cursor and selection of the pane that made it, grouped by one editor-wide 16-bit
// sequence of group numbers so that one Undo reverses one user action. There is no redo.
#pragma once

#include <cstdint>

#include "ebufheap.h"
#include "nearptr.h"

// Kinds of change.
enum eUndoKind : uint32_t {
  kUndoClear = 0,
  kUndoCursorMoved = 1,
  kUndoCharInserted = 2,
  kUndoCharDeleted = 3,
  kUndoTextInserted = 4,
  kUndoBlockDeleted = 5,
  kUndoSplitIndented = 6,
  kUndoLinesJoined = 7,
  kUndoNoChange = 8,
  kUndoLineSplit = 9,
  kUndoCharOverwritten = 10,
  kUndoTextReplaced = 11,
  kUndoLineBreak = 12,
  kUndoTabsExpanded = 13,
  kUndoTabsCompressed = 14,
};

// Record flags.
constexpr uint8_t kUndoWasModified = 1;
constexpr uint8_t kUndoSelectionShown = 2;

// One change, 44 bytes (links and text as distances inside the buffer's heap). A saved text is
// shared by consecutive records that saved the same bytes (a replace-all saves one text).
struct sUndoRec {
  uint32_t cursorLine;
  uint32_t anchorLine;
  int32_t cursorDisplayCol;
  int32_t anchorDisplayCol;
  uint32_t extra;
  tNearPtr<char> text;
  tNearPtr<sUndoRec> newer;
  tNearPtr<sUndoRec> older;
  uint16_t group;
  uint16_t cursorCol;
  uint16_t anchorCol;
  uint8_t kind;  // eUndoKind
  uint8_t character;
  uint8_t flags;
  int8_t selectMode;
};

class cEditUndoList {
 public:
  explicit cEditUndoList(cBufferHeap* heap) : m_heap(heap) {}
  cEditUndoList(const cEditUndoList&) = delete;
  cEditUndoList& operator=(const cEditUndoList&) = delete;

  // A new, zero-filled newest record; null when out of memory.
  sUndoRec* AppendUndoRecord();
  // Unlinks and answers the newest record, or null.
  sUndoRec* PopUndoRecord();
  // Returns a record and its text to the heap.
  void FreeUndoRecord(sUndoRec* rec);
  // Drops the oldest groups until at most n remain.
  void TrimGroups(uint32_t n);
  void Clear();
  // Forgets every record without freeing (the heap is being released).
  void Forget();
  // Saves a text in the heap (zero-terminated) for the newest record, sharing the text of the
  // record before it when that holds the same bytes; null when out of memory.
  char* SaveText(const char* text, uint32_t n);

  uint16_t Group() const { return m_group; }
  void SetGroup(uint16_t group) { m_group = group; }
  sUndoRec* Newest() const { return m_newest; }
  sUndoRec* Oldest() const { return m_oldest; }
  uint32_t RecordCount() const { return m_records; }
  uint32_t GroupCount() const { return m_groups; }
  void CountGroup() { ++m_groups; }
  void UncountGroup() {
    if (m_groups) --m_groups;
  }
  bool busy = false;

 private:
  cBufferHeap* m_heap;
  uint16_t m_group = 0;
  sUndoRec* m_oldest = nullptr;
  sUndoRec* m_newest = nullptr;
  uint32_t m_records = 0;
  uint32_t m_groups = 0;
};

// The editor-wide group sequence: the next number, given to a buffer's list at the start of a
// user action.
uint16_t NextUndoGroup();
// The last group recorded by any list (decides when a list's group count grows).
uint16_t& LastUndoGroupRecorded();
// The undo levels (option "UndoMax", 300 by default; 0 turns undo off).
uint32_t GetUndoLevels();
void SetUndoLevels(uint32_t levels);
