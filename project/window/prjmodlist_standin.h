// Stand-in for the project window's module list entry point `ADDENTRYTOPRJMODLIST`, until the
// project window is built: the debugger hands it one record per module of the debugged program,
// and this stand-in records the records instead of listing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The module record: module number (from 1), source file name, the executable or DLL that holds
// the module, and a flag byte (1: absent from the process). Serialise() gives its 523-byte form.
struct PrjModuleRec {
  uint16_t module = 0;
  char source[260] = {};
  char symbolFile[260] = {};
  uint8_t absent = 0;
};

void ADDENTRYTOPRJMODLIST(const PrjModuleRec* rec);

namespace PrjModList {
struct Entry {
  uint16_t module;
  std::string source, symbolFile;
  uint8_t absent;
};
std::vector<Entry>& Recorded();
// The record as the project window reads it: u16 module at 0, source at 2, symbol file at 262,
// flag at 522, little-endian.
std::vector<uint8_t> Serialise(const PrjModuleRec& rec);
}  // namespace PrjModList
