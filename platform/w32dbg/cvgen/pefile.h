// A PE32 image read whole: headers, sections (long names through the COFF string table) and the
// COFF symbol table. Shared by cvgen and cvdump.
#pragma once

#include <pf/bytes.h>
#include <pf/result.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cvtool {

struct PeSection {
  std::string name;
  uint32_t va = 0, vsize = 0, rawPtr = 0, rawSize = 0, flags = 0;
  size_t headerAt = 0;  // file offset of its section header
};

struct PeSymbol {
  std::string name;
  uint32_t value = 0;
  int section = 0;  // 1-based, 0 undefined, negative special
  uint16_t type = 0;
  uint8_t storage = 0;
};

struct PeFile {
  std::vector<uint8_t> bytes;
  uint32_t peAt = 0, optAt = 0, imageBase = 0, sectionAlign = 0, fileAlign = 0, sizeOfHeaders = 0;
  uint32_t numberOfSymbols = 0, symbolTableAt = 0;
  std::vector<PeSection> sections;
  std::vector<PeSymbol> symbols;

  // Reads the image; the error names what is wrong with it.
  pf::Status load(const std::string& path);
  // The same from bytes already read (`name` names them in messages).
  pf::Status loadBytes(std::vector<uint8_t> data, const std::string& name);
  const PeSection* section(const std::string& name) const;
  // The bytes of a section as stored in the file.
  std::vector<uint8_t> contents(const PeSection& s) const;
  uint32_t u32(size_t at) const;
  uint16_t u16(size_t at) const;
};

}  // namespace cvtool
