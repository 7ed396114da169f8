// The services' name checks as the makefile import reaches them (see include/svcnames.h).
#include "svcnames.h"

#include <cstring>

namespace importsvc {

namespace svc_detail {
using GoodNameProc = int (*)(char*, unsigned, const char*, int);
using AbsoluteProc = unsigned (*)(char*, unsigned);
FARPROC Services(const char* name) {
  HMODULE services = GetModuleHandleA("concierge");
  return services ? GetProcAddress(services, name) : nullptr;
}
}  // namespace svc_detail

bool GoodNewProjectName(const char* name) {
  if (!name || !*name || std::strlen(name) >= MAX_PATH) return false;
  if (auto check = reinterpret_cast<svc_detail::GoodNameProc>(svc_detail::Services("isAGoodNewPrjName"))) {
    char copy[MAX_PATH];
    std::memcpy(copy, name, std::strlen(name) + 1);
    return check(copy, sizeof copy, nullptr, 0) != 0;
  }
  // The import's own check while the services are not loaded.
  for (const char* p = name; *p; ++p)
    if (std::strchr("<>|\"*?&\r\n", *p)) return false;
  return GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES;
}

bool MakeAbsolutePath(const char* name, char* buffer, int size) {
  if (!name || !buffer || size <= 0) return false;
  if (auto absolute = reinterpret_cast<svc_detail::AbsoluteProc>(svc_detail::Services("MakeAbsolute"))) {
    std::size_t n = std::strlen(name);
    if (n >= static_cast<std::size_t>(size)) return false;
    std::memcpy(buffer, name, n + 1);
    unsigned full = absolute(buffer, static_cast<unsigned>(size));
    return full > 0 && full < static_cast<unsigned>(size);
  }
  // The import's own check while the services are not loaded.
  DWORD n = GetFullPathNameA(name, static_cast<DWORD>(size), buffer, nullptr);
  return n > 0 && n < static_cast<DWORD>(size);
}

}  // namespace importsvc
