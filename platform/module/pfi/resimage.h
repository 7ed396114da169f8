// The layer's reading of 32-bit .RES images, shared by the resource functions and their tests.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf::res {

// A type or name: an ordinal, or a string (Windows-1252, as stored, not folded).
struct Id {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::string text;
};

struct Entry {
  Id type;
  Id name;
  WORD language = 0;
  WORD memoryFlags = 0;
  DWORD dataVersion = 0;
  DWORD version = 0;
  DWORD characteristics = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// Every well-formed entry of the image, in order; the empty leading entry of a .RES file (type and
// name 0, no data) is skipped.
PFAPI std::vector<Entry> ParseImage(const BYTE* image, size_t size);

// The id a caller's argument names: MAKEINTRESOURCE(n), "#n", or a string.
PFAPI Id IdFromArg(LPCSTR arg);
PFAPI bool SameId(const Id& a, const Id& b);

}  // namespace pf::res
