// cSearchPath: an ordered list of directories to look for files in; an entry written "dir+\"
// stands for the directory and all its sub-directories when the path allows it.
#pragma once

#include <cstdint>

#include "dynarray.h"
#include "filepath.h"
#include "filespec.h"

class cSearchPath {
 public:
  explicit cSearchPath(int allowSubdirectories = 0) : m_allowSubdirectories(allowSubdirectories) {}
  virtual ~cSearchPath() {}
  virtual int AddDirectory(const char* text);
  virtual void Clear();
  int Contains(const cFilePath& directory) const;
  int IsUnder(const char* path) const;
  int FindFile(const cFileSpec& spec, cFileSpec& out, const cFilePath* base) const;
  uint32_t GetCount() const { return m_entries.GetCount(); }
  const cFilePath& GetAt(uint32_t i) const { return m_entries[i]; }
  void AllowSubdirectories(int allow) { m_allowSubdirectories = allow; }

 private:
  cTypedArray<cFilePath> m_entries;
  int32_t m_allowSubdirectories;
};
