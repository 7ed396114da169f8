// cFilePath: a directory path that, whenever it is not empty, ends in a backslash; builds file
// specs, enumerates its directory, tests, creates and enters directories.
#pragma once

#include <cstdint>

#include "str.h"

class cFileSpec;

// The enumeration state, owned by the caller: both zero before the first use.
struct sPathFindState {
  HANDLE handle;
  int32_t kind;  // 0 none, 1 files, 2 directories
};

class cFilePath : public cStr {
 public:
  cFilePath() {}
  cFilePath(const cFilePath& other) : cStr(other) {}
  explicit cFilePath(const char* text) { Set(text); }
  explicit cFilePath(const cFileSpec& spec);
  cFilePath& operator=(const cFilePath& other) {
    cStr::operator=(other);
    return *this;
  }

  void Set(const char* text);
  void SetFromFileSpec(const char* specPath);
  void GetString(cStr& out) const { out = *this; }
  int Write(cOStore& store) const { return cStr::Write(store); }
  int Read(cIStore& store) { return cStr::Read(store); }

  int Append(const char* relative);
  int MakeFull();
  int MakeAbsolute(const cFilePath& base);
  int IsSame(const cFilePath& other) const;

  int Exists() const;
  int Create() const;
  int SetCurrent() const;
  static uint32_t GetVolumeFlags(const char* path);

  int FindFirst(cFileSpec& out, sPathFindState& state) const;
  int FindNext(cFileSpec& out, sPathFindState& state) const;
  int FindFirstDir(cFilePath& out, sPathFindState& state) const;
  int FindNextDir(cFilePath& out, sPathFindState& state) const;
  static void EndFind(sPathFindState& state);

 private:
  using cStr::Set;
  int Search(sPathFindState& state, bool first, int kind, cStr& name) const;
  int FullDirectoryWithoutSeparator(cStr& out) const;
};
