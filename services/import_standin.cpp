// Stand-in for the environment services' name checks used by the makefile import (see
// include/import_standin.h), until the services build them.
#include "import_standin.h"

#include <cstring>

BOOL isAGoodNewPrjName(const char* name) {
  if (!name || !*name || std::strlen(name) >= MAX_PATH) return FALSE;
  for (const char* p = name; *p; ++p)
    if (std::strchr("<>|\"*?&\r\n", *p)) return FALSE;
  return GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL MakeAbsolute(const char* name, char* buffer, int size) {
  if (!name || !buffer || size <= 0) return FALSE;
  DWORD n = GetFullPathNameA(name, static_cast<DWORD>(size), buffer, nullptr);
  return n > 0 && n < static_cast<DWORD>(size) ? TRUE : FALSE;
}
