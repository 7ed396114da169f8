// The debugger's two exception lists (native and Java): entries of a code, an action (0 always
// stop, 1 stop if not handled) and a name. One list is selected at a time; the functions work on
// the selected one. The built-in defaults are 23 native and 33 Java entries, kept sorted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgbytes.h"

namespace atrium::ExcList {

struct ExceptionEntry {
  uint32_t code = 0;
  uint32_t action = 1;
  std::string name;
};

constexpr int kJava = 1, kNative = 0;

void Select(int which);
int Selected();
std::vector<ExceptionEntry>& Get();
void Set(const std::vector<ExceptionEntry>& entries);
// The list's file form: a 16-bit count and each entry (32-bit code, byte action, 16-bit name
// length, the name's bytes).
void Write(CfgBytes::Writer& out);
// Reads the selected list; false (and the built-in defaults) when the bytes run short.
bool Read(CfgBytes::Reader& in);
void Free();
// Ascending by action, then by code as an unsigned number.
void Sort();
void ResetDefaults();
// The built-in defaults of a list, sorted.
std::vector<ExceptionEntry> Defaults(int which);

}  // namespace atrium::ExcList
