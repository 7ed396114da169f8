// The records the resource compiler's statement compilers build and its writer puts out: a
// resource's type or name, its header, the string tables' blocks, the font directory's entries and
// the enumerations of resource numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kiln {

// One resource's type or name: an ordinal or a text.
struct IDT {
  bool isOrd = true;
  uint16_t ord = 0;
  std::string text;
  static IDT Ord(uint16_t n) { IDT i; i.ord = n; return i; }
  static IDT Text(const std::string& s) { IDT i; i.isOrd = false; i.text = s; return i; }
};

struct ResHeader {
  uint32_t size = 0, HeaderSize = 0, DataVersion = 0;
  uint16_t MemoryFlags = 0, LanguageId = 0;
  uint32_t version = 0, Characteristics = 0;
  IDT type, name;
};

struct StringEntry { uint16_t id = 0; std::string text; };
struct StringBlock {
  uint16_t id = 0, count = 0, memoryFlags = 0, LanguageId = 0;
  uint32_t version = 0, characteristics = 0;
  std::unique_ptr<StringEntry> list[16];
  std::string name[16];
};

struct FontDirEntry {
  uint16_t ordinal = 0;
  uint8_t header[113] = {};
  std::string device, face;
  bool hasDevice = false;
};

struct EnumRec { std::string filename; uint16_t on = 1, from = 255, step = 1, forEnum = 0, resource = 0; };

}  // namespace kiln
