// cUndoFile: the browser database's temporary undo file: one stream opened for writing and
// reading, shared by a text file output store and a text file input store.
#pragma once

#include <cstdio>

#include "dynarray.h"
#include "filespec.h"
#include "store.h"

class cUndoFile {
 public:
  explicit cUndoFile(void* owner);
  ~cUndoFile();
  cUndoFile(const cUndoFile&) = delete;
  cUndoFile& operator=(const cUndoFile&) = delete;
  int Open(const cFileSpec& name);
  void Close();

  const cFileSpec& GetFile() const { return m_file; }
  cOTextFileStore& Writer() { return *m_writer; }
  cITextFileStore& Reader() { return *m_reader; }
  FILE* GetStream() const { return m_stream; }
  cDynArray& Positions() { return m_positions; }
  cDynArray& Entries() { return m_entries; }

 private:
  cFileSpec m_file;
  void* m_owner;
  cOTextFileStore* m_writer;
  cITextFileStore* m_reader;
  FILE* m_stream;
  cDynArray m_positions;
  cDynArray m_entries;
};
