// The source writers' undo log: records written one after another into a temporary undo file
// (a text store, one value a line), grouped under names; undoing reads them back newest first
// and lets each one put the model back. The record kinds: a class, a base, a member, and an
// offset fixup after an edit of a file's or a class's text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "brmodel.h"
#include "undofile.h"

// Record kinds, written as the record's identifier.
enum eBrUndoKind { kBrUndoType = 1, kBrUndoBase = 2, kBrUndoSymbol = 3, kBrUndoSplice = 4, kBrUndoFixup = 5 };

class cBrUndoLog {
 public:
  explicit cBrUndoLog(cBrDictionary* dict) : m_dict(dict), m_file(dict) {}
  // Creates the undo file (exclusively: never through a link or over another file), in a folder
  // that is the user's alone: the path's own folder when it is the user's, else the user's
  // folder made inside it. The file is deleted at close.
  bool Open(const char* path);
  // The undo file's path (null while none is open).
  const char* Path() const;
  void Close();
  bool IsOpen() const { return m_file.GetStream() != nullptr; }
  void Reset();
  // Starts one record of that kind; the caller writes its fields to Out() next.
  bool Write(int kind);
  cOStore& Out() { return m_file.Writer(); }
  cIStore& In() { return m_file.Reader(); }
  void BeginGroup(const char* name);
  const char* GroupName() const;
  bool UndoOne(bool* done);
  bool UndoGroup();
  bool PopMarkAt(size_t count);
  size_t RecordCount() const { return m_positions.size(); }
  cBrDictionary* Dictionary() { return m_dict; }
  // Puts a file's text back when a splice record is undone: the text (start, length) of the file
  // becomes `old`. Without it splice records fail to replay.
  std::function<bool(const cStr& path, int32_t start, int32_t length, const cStr& old)> spliceReplay;

 private:
  struct sMark {
    std::string name;
    size_t count;
  };
  bool Replay(int kind);
  cBrDictionary* m_dict;
  cUndoFile m_file;
  std::vector<long> m_positions;
  std::vector<sMark> m_marks;
};

// The record writers. The recorded name or text is the object's own; the second one, when given,
// is what the object is called after the change, so that the replay can find it.
bool BrWriteTypeUndo(cBrUndoLog& log, const cBrType& t, const char* second);
bool BrWriteBaseUndo(cBrUndoLog& log, const cBrBase& b, const char* second);
bool BrWriteSymbolUndo(cBrUndoLog& log, const cBrSymbol& s, const char* second);
bool BrWriteFileFixup(cBrUndoLog& log, const cBrFileData& f, const sExtent& edit, int32_t delta);
// A text replaced in a file: the new text covers (start, newLength), `old` stood there before.
bool BrWriteSpliceUndo(cBrUndoLog& log, const cStr& path, int32_t start, int32_t newLength, const cStr& old);
bool BrWriteClassFixup(cBrUndoLog& log, const cBrType& t, const sExtent& edit, int32_t delta);
