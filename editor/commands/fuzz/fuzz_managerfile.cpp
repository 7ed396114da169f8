// Fuzz target: the macro manager's file (PILVO.MGR), the order and menu marks of the macro
// files of its folder, read and its macros loaded (headers only) as at start-up.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "macroman.h"

int PfFuzzMacroManagerFile(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string d = std::string(tmp) + "mgrfuzz-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
  }();
  const std::string path = dir + "\\PILVO.MGR";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD wrote = 0;
  WriteFile(h, data, DWORD(size), &wrote, nullptr);
  CloseHandle(h);
  cMacroManager macros(dir);
  macros.ReadManagerFile(nullptr, false);
  macros.GetMacroCount();
  return 0;
}
