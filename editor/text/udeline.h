// The text of an edit buffer: a doubly linked list of line records whose texts live in the
// buffer's line-text heap, either inside the block a line was loaded in or, once it was edited,
// in a block of its own; with lazy renumbering and the per-line text operations (tab expansion
// and compression, trimming, token lookup) the editing Parts call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ebufheap.h"
#include "ebundo.h"
#include "nearptr.h"

// One line, 20 bytes. A line still inside its load block has size = used + the line-end bytes
// that followed it in the file, so those bytes are released with it.
struct sLineRec {
  uint32_t index : 30;
  uint32_t commentState : 2;  // 0 new, 1 inside a block comment, 3 not (edcolour.h)
  tNearPtr<sLineRec> next;
  tNearPtr<sLineRec> prev;
  tNearPtr<char> text;
  uint16_t used;
  uint16_t size;

  uint16_t GetUsed() const { return used; }
  uint16_t GetSize() const { return size; }
  char At(uint32_t i) const;
  std::string Text() const { return std::string(text ? text.Get() : "", used); }
};

// The longest line the editor holds (line lengths are 16-bit).
constexpr uint32_t kMaxLineBytes = 65535;

class cLineList {
 public:
  cLineList() = default;
  ~cLineList() {
    DropPendingBlocks();
    m_heap.FreeAll();
  }
  cLineList(const cLineList&) = delete;
  cLineList& operator=(const cLineList&) = delete;

  cBufferHeap& Heap() { return m_heap; }
  cEditUndoList& Undo() { return m_undo; }
  sLineRec* First() const { return m_first; }
  sLineRec* Last() const { return m_last; }
  uint32_t Count() const { return m_count; }
  bool Stale() const { return m_stale; }

  // Releases every line, text and the heap; the list is empty (no line at all).
  void ClearLines();
  // Empties the list and gives it one empty line with a 16-byte text area; false on no memory.
  bool ResetToOneLine();
  // A zero-filled record from the heap, not linked; null when out of memory.
  sLineRec* NewLine();
  // Links a record at the end and numbers it.
  void Append(sLineRec* line);
  // Links `n` records lying one after another in memory at the end, numbered in turn.
  void AppendRun(sLineRec* first, uint32_t n);
  // Links a record behind `after` (null: at the front); the indexes become stale.
  void InsertAfter(sLineRec* after, sLineRec* line);
  // Unlinks the line and frees its text and record into the heap; the count drops by one and the
  // indexes are left stale.
  void RemoveLine(sLineRec* line);
  void RenumberAll();
  void RenumberFrom(sLineRec* line);
  bool EnsureIndexes();
  // The line at an index (0-based), or null.
  sLineRec* LineAt(uint32_t index);

  // Gives the line a text area of its own of at least `needed` bytes, (used + extra + 32) & ~15
  // when it grows; false when that passes 65535 bytes or memory ran out (line unchanged).
  bool Reserve(sLineRec* line, uint32_t needed);
  // Replaces the line's text (growing as Reserve does); false when it would pass 65535 bytes.
  bool SetText(sLineRec* line, const char* text, uint32_t n);

  // Per-line text operations.
  void DeleteRange(sLineRec* line, uint16_t from, uint16_t to);
  int ExpandTabs(sLineRec* line, uint32_t tabSize);
  int CompressTabs(sLineRec* line, uint32_t tabSize);
  static int TrimTrailingSpace(sLineRec* line);

  // Comment states left for later by a long rescan (edcolour): from this line on they may be
  // stale; a rescan may stop where a stored state agrees only once it passed `must` (a line
  // further down whose state was left for later before). Removing a line moves either to the
  // line after it.
  struct sPendingComments {
    sLineRec* from = nullptr;
    sLineRec* must = nullptr;
  };
  sPendingComments& PendingComments() { return m_pendingComments; }

  // The load blocks of a file seen in place, whose line records are made a block at a time when a
  // link first reaches them (or a line of theirs is asked for by number): the loader gives the
  // whole table, every block's records get their place at once (all or none), and the first and
  // the last block are made at once. A block's lines lie one after another in the text; every
  // line of a block but the last block's ends with a line feed.
  struct sLoadBlock {
    char* text;
    uint32_t bytes;       // the lines' texts with their line ends
    uint32_t lines;
    uint32_t firstIndex;  // the number of its first line as loaded
    bool lastOpen;        // its last line has no line feed (only the text's last block)
  };
  // Appends the lines of the blocks (the list holds no line yet); false when their records cannot
  // have memory (the list is left empty).
  bool TakeLoadBlocks(std::vector<sLoadBlock> blocks);
  // Lines whose records are not made yet.
  uint32_t PendingLines() const { return m_pendingLines; }
  // Whether the line after this one lies in a block not made yet.
  static bool NextPending(const sLineRec* line) { return (line->next.Raw() & 1) != 0; }
  // The texts of the blocks not made yet that follow a line whose next line is one of them: the
  // bytes of their lines, one after another, every line ending with a line feed.
  struct sPendingRun {
    const char* text = nullptr;
    uint64_t bytes = 0;
    uint32_t block = 0, endBlock = 0;
  };
  bool PendingRunAfter(const sLineRec* line, sPendingRun* run) const;
  // The lines of a run whose line feeds lie before a byte offset into it.
  uint64_t LinesBefore(const sPendingRun& run, uint64_t offset) const;
  // Line n (0-based) of a run, its block made.
  sLineRec* RunLine(const sPendingRun& run, uint32_t n);
  // Makes the records of block k (once); the record a mark stands for.
  sLineRec* ResolveMark(int32_t mark);

 private:
  std::vector<sLoadBlock> m_blocks;
  std::vector<sLineRec*> m_blockRecs;  // null while a block's records are not made
  sLineRec* m_arena = nullptr;         // every block's records, at their first index
  uint32_t m_pendingLines = 0;
  void MakeBlock(uint32_t k);
  void DropPendingBlocks();

  sLineRec* m_first = nullptr;
  sLineRec* m_last = nullptr;
  uint32_t m_count = 0;
  bool m_stale = false;
  // While the indexes are stale, the lines before this position still carry their right index.
  uint32_t m_validBelow = UINT32_MAX;
  // Notes an edit at a position: indexes from there on may be wrong.
  void MarkStaleFrom(uint32_t position);
  // The position just after a line, as far as its stored index can be trusted.
  uint32_t KnownPositionAfter(const sLineRec* line) const;
  // The line LineAt found last (walks start from it when it is nearest).
  sLineRec* m_hint = nullptr;
  sPendingComments m_pendingComments;
  cBufferHeap m_heap;
  cEditUndoList m_undo{&m_heap};
};

// Token lookup on a line: a token character is a letter, digit, '_' or '$'; unless
// identifierOnly, '.' and ':' join tokens into a qualified name. start and end (inclusive) are
// byte offsets.
bool FindToken(const sLineRec* line, uint16_t col, int* start, int* end, bool identifierOnly);
// The token at a column into out; answers its start column, or used when there is none.
int GetTokenAt(const sLineRec* line, uint16_t col, std::string* out, bool identifierOnly);
