// cSrcLocation: a place in a source file, as the editor's views go to it and the browser's
// entities report it.
#pragma once

#include <cstdint>

#include "filespec.h"

// A source location: a file, optionally a line (or the line of a symbol's first extent) and a
// column.
class cSrcLocation {
 public:
  enum { kModeNone = 0, kModeLineNumber = 1, kModeExtentLine = 2 };
  cSrcLocation() = default;
  cSrcLocation(const cSrcLocation&) = default;
  cSrcLocation& operator=(const cSrcLocation&) = default;
  // Setting the file clears the line and the column; setting a line clears the column.
  void SetFile(const cFileSpec& file) {
    m_file = file;
    m_hasFile = 1;
    m_mode = kModeNone;
    m_hasColumn = 0;
  }
  void SetLine(long line) {
    m_mode = kModeLineNumber;
    m_hasColumn = 0;
    m_value = line;
  }
  void SetExtentLine(long line) {
    m_mode = kModeExtentLine;
    m_hasColumn = 0;
    m_value = line;
  }
  void SetColumn(long column) {
    m_hasColumn = 1;
    m_column = column;
  }
  bool HasFile() const { return m_hasFile != 0; }
  const cFileSpec& GetFile() const { return m_file; }
  const char* GetPath() const { return m_hasFile && m_file.GetPathPtr() ? m_file.GetPathPtr() : ""; }
  int GetMode() const { return m_mode; }
  // The line, or 0 when none is set.
  long GetLine() const { return m_mode != kModeNone ? m_value : 0; }
  bool HasColumn() const { return m_hasColumn != 0; }
  long GetColumn() const { return m_hasColumn ? m_column : 0; }

 private:
  int32_t m_hasFile = 0;
  cFileSpec m_file;
  int32_t m_mode = kModeNone;
  int32_t m_value = 0;
  int32_t m_hasColumn = 0;
  int32_t m_column = 0;
};
