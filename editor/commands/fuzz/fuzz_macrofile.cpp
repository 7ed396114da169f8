// Fuzz target: a macro file (.mac) as the macro manager reads it: the header, the name, the entry
// flags and the source and compiled image blocks. No scripting kit runs in the target, so an
// image is never made into a script; a file with an image block is read without its body.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ebwscrpt.h"

int PfFuzzMacroFile(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string d = std::string(tmp) + "macfuzz-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
  }();
  const std::string path = dir + "\\IN.MAC";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD wrote = 0;
  WriteFile(h, data, DWORD(size), &wrote, nullptr);
  CloseHandle(h);
  // The image blocks' memory is the kit's to free: without a kit only files without one have
  // their body read.
  const bool noImage = size >= 6 && (data[2] | data[3] | data[4] | data[5]) == 0;
  cMacroScript script;
  script.SetFileName("IN.MAC");
  if (script.Load(dir.c_str(), noImage)) {
    script.Source();
    script.GetName();
  }
  return 0;
}
