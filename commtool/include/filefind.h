// cFileFinder: walks a directory (and optionally its sub-directories) and hands every file that
// matches one of its patterns and passes its date, time and attribute filters to FoundFile.
#pragma once

#include <cstdint>

#include "filepath.h"
#include "filespec.h"

class cFileFinder {
 public:
  enum { kMaxPatterns = 16 };
  // Relation codes of the date and time filters (file value on the left).
  enum { kEqual = 1, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };

  cFileFinder();
  virtual ~cFileFinder();
  cFileFinder(const cFileFinder&) = delete;
  cFileFinder& operator=(const cFileFinder&) = delete;

  virtual int FoundFile();
  virtual int EnterDirectory(const cFilePath& directory) { return 1; }
  virtual int KeepGoing() { return 1; }
  virtual int Finished() { return 1; }

  int SetDirectory(const cFilePath& directory);
  int GetDirectory(cFilePath& out) const;
  int SetPatterns(const char* text, const char* separators);
  int GetPatterns(cStr& out) const;
  int Run();

  // Filters, set directly by the owner before Run.
  int32_t m_dateRelation = 0;
  int32_t m_day = 0, m_month = 0, m_year = 0;
  int32_t m_timeRelation = 0;
  int32_t m_hour = 0, m_minute = 0, m_second = 0;
  int32_t m_afternoon = 0;
  int32_t m_24hour = 0;
  int32_t m_reserved[2] = {0, 0};
  int32_t m_readOnly = 2, m_invisible = 2, m_archive = 2, m_system = 2;
  int32_t m_recurse = 0;
  cFileSpec m_result;
  cFileSpec m_current;

 protected:
  int Walk(const cFilePath& directory, bool isStart);
  bool Passes(const cFileSpec& file) const;

  cFilePath m_start;
  char* m_patterns[kMaxPatterns];
  char* m_patternText;
  uint32_t m_patternCount;
  cStr m_separators;
};
