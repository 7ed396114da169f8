// Fuzz target: the symbol reader over any bytes as a program or DLL the debugger loads: the
// CodeView it locates, every module's description, procedures, line table and source names, and
// look-ups through the name and address hash tables.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sym/fileio.h"
#include "sym/symread.h"

int PfFuzzSymbolFile(const uint8_t* data, size_t size) {
  static bool ready = false;
  static std::string path;
  if (!ready) {
    FileIO::Init();
    FileIO::SetCacheSize(64);
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    path = std::string(tmp) + "symfuzz-" + std::to_string(GetCurrentProcessId()) + ".exe";
    ready = true;
  }
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  DWORD wrote = 0;
  WriteFile(f, data, DWORD(size), &wrote, nullptr);
  CloseHandle(f);
  uint16_t modules = 0;
  int status = -1;
  SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, 1, 0, &modules, &status);
  if (status == 0) {
    for (uint16_t m = 1; m <= modules; ++m) {
      SymRead::ModuleDesc d;
      SymRead::ModuleInfo(m, &d);
      SymRead::ModuleProcedures(m);
      SymRead::ModuleLines(m);
      SymRead::SourceFileNames(m);
    }
    uint16_t seg = 0;
    uint32_t off = 0;
    int kind = 0;
    SymRead::FindGlobalSymbol(1, "main", &seg, &off, &kind);
    std::string name;
    for (uint16_t s = 1; s <= 4; ++s) SymRead::PublicByAddr(s, 0x10, &name);
  }
  SymRead::CloseAll();
  DeleteFileA(path.c_str());
  return 0;
}
