// Stands in for the browser views' registry of line marks (application interface 62) until the
// browser views are built: per file spec a set of line marks that follow the edits of
// the file's edit buffer (lines inserted and removed), with a line as of the last save and the
// current line, kept in step when the buffer is saved or destroyed. Also the file spec
// of an edit buffer: a file (kind 1), an untitled buffer ("Untitled-N", kind 2) or a member
// buffer (kind 3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filespec.h"

class cEditBuffer;
class cLineMarkSet;

// A reference-counted mark; it belongs to its set (and keeps it alive) until the set lets it go.
class cLineMark {
 public:
  void AddRef() { ++m_refs; }
  void Release();
  // The file spec of the mark's set.
  const cFileSpec& FileSpec() const;
  // Line 0: as of the last save; line 1: in the current text; -1 for any other selector.
  long GetLine(int which) const { return which == 0 || which == 1 ? m_line[which] : -1; }
  void SetLine(int which, long value) {
    if (which == 0 || which == 1) m_line[which] = value;
  }
  uint16_t Column() const { return m_column; }
  int Tag() const { return m_tag; }
  // True while the mark still belongs to a set.
  bool IsValid() const { return m_set != nullptr; }

 private:
  friend class cLineMarkSet;
  cLineMark(cLineMarkSet* set, long line, uint16_t column, int tag);
  ~cLineMark();
  cLineMarkSet* m_set;
  cFileSpec m_detachedSpec;
  long m_line[2];
  uint16_t m_column;
  int m_tag;
  uint32_t m_refs = 1;
};

class cLineMarkSet {
 public:
  void AddRef() { ++m_refs; }
  void Release();
  // A new mark (one reference for the caller) at a line counted from 0.
  cLineMark* CreateMark(long line, uint16_t column, int tag);
  const cFileSpec& FileSpec() const { return m_spec; }
  // The set's new name after a rename.
  void SetFileSpec(const cFileSpec& spec);
  // Adds delta to line number `which` (0 or 1; 2 both) of every mark (of the tag; 0 every tag)
  // whose line is at or after `from`.
  void ShiftLines(int which, long from, long delta, int tag);
  // `count` lines from `from` on went away: marks on them move to the line before them (the line
  // they joined, or the one now in their place), later ones move up by count.
  void RemoveLines(int which, long from, long count);
  // Line number `target` takes the value of `source` (target 2: both take it).
  void Sync(int target, int source, int tag);
  // Lets go of every mark: they are no longer valid.
  void DetachAll();
  std::size_t MarkCount() const { return m_marks.size(); }

 private:
  friend class cLineMark;
  friend class cLineMarkRegistry;
  explicit cLineMarkSet(const cFileSpec& spec) : m_spec(spec) {}
  ~cLineMarkSet();
  void Forget(cLineMark* mark);
  cFileSpec m_spec;
  std::vector<cLineMark*> m_marks;
  uint32_t m_refs = 1;
};

class cLineMarkRegistry {
 public:
  static cLineMarkRegistry& Get();
  // The file's set with a reference added, made and registered when missing (for a kind-0 file
  // spec an unregistered set each time).
  cLineMarkSet* GetFileMarks(const cFileSpec& spec);
  // The existing set with a reference added, or null.
  cLineMarkSet* FindFileMarks(const cFileSpec& spec);
  bool Empty() const { return m_sets.empty(); }

 private:
  friend class cLineMarkSet;
  void Unregister(cLineMarkSet* set);
  std::vector<cLineMarkSet*> m_sets;
};

namespace edlmarks {

// The file spec of an edit buffer (an untitled buffer keeps its "Untitled-N" while it
// lives; once it has a file name its marks move to that name).
cFileSpec SpecOf(cEditBuffer& buffer);
// The buffer of a file spec that is open now, or null.
cEditBuffer* FindOpenBuffer(const cFileSpec& spec);

// What the buffers report: lines inserted before `at`, lines removed from `at` on (their marks
// move to the line before), a save (marks take the current line as the saved one), the buffer's
// end (marks go back to the lines of the last save).
void LinesInserted(cEditBuffer& buffer, uint32_t at, uint32_t count);
void LinesRemoved(cEditBuffer& buffer, uint32_t at, uint32_t count);
void BufferSaved(cEditBuffer& buffer);
void BufferDestroyed(cEditBuffer& buffer);

}  // namespace edlmarks
