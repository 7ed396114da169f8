// The registry's keys and values in memory, and the text form of a hive file.
//
// Hive file (one per hive, in the layer home's "registry" folder), line by line:
//   PFREG 1 <write id>                       first line: format, version, and an id that is new
//                                            on every write (how a reader tells two versions
//                                            apart when the file system's times cannot)
//   K "<path>" <last write> "<class>"        a key: path from the hive's root, components joined
//                                            by '\' ("" is the root); last write in FILETIME units
//   V "<name>" <type> "<data>"               a value of the key above, in enumeration order
//   END                                      last line: a file without it is not a hive
// Every text is quoted and escaped: bytes 0x21..0x7E other than '%' and '"' stand for themselves,
// every other byte (blank, control, NUL, Windows-1252 letters) is written %XX in hex, so any name
// and any data round-trip exactly. Keys come in depth-first order, parents before children; a
// reader still creates missing parents rather than trusting the order.
#pragma once

#include <pf/export.h>
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pf::profile {

struct RegValue {
  std::string name;  // case kept; "" is the default value
  DWORD type = 0;
  std::string data;
};

struct RegKey {
  std::string name;   // case kept
  std::string upper;  // comparison form
  std::string className;
  ULONGLONG lastWrite = 0;
  std::vector<std::unique_ptr<RegKey>> subkeys;  // sorted by `upper`: the enumeration order
  std::vector<RegValue> values;                  // in the order first set

  RegKey* FindSub(std::string_view name) const;
  // Adds a subkey (which must not exist) and answers it.
  RegKey* AddSub(std::string_view name);
  bool RemoveSub(std::string_view name);
  RegValue* FindValue(std::string_view name);
  bool RemoveValue(std::string_view name);
};

// Current time in FILETIME units (100 ns since 1601).
ULONGLONG RegNow();

PFAPI std::string SerializeHive(const RegKey& root, const std::string& writeId);
// Answers false for text that is not a whole hive file.
PFAPI bool ParseHive(std::string_view text, RegKey& root, std::string& writeId);
// The write id on the first line of a hive file (empty when there is none).
PFAPI std::string HiveWriteId(std::string_view firstBytes);
// A fresh write id.
std::string NewWriteId();

std::string EscapeRegText(std::string_view s);
bool UnescapeRegText(std::string_view s, std::string& out);

}  // namespace pf::profile
