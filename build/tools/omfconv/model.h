// The converter's neutral view of one object: COFF-shaped sections and symbols that both the COFF
// and the OMF reader fill and both writers read. Relocations name either a symbol (an external,
// defined here or not) or a section start: a reference to a local label is held as its section
// plus the label's offset added to the stored addend, which links to the same address.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pf/result.h"

namespace omfconv {

using Bytes = std::vector<std::uint8_t>;

// COFF values the converter uses.
namespace coff {
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint32_t kScnCode = 0x20, kScnData = 0x40, kScnBss = 0x80, kScnInfo = 0x200, kScnRemove = 0x800,
                   kScnComdat = 0x1000, kScnAlignMask = 0x00F00000, kScnRelocOverflow = 0x01000000,
                   kScnDiscardable = 0x02000000, kScnExecute = 0x20000000, kScnRead = 0x40000000,
                   kScnWrite = 0x80000000;
constexpr uint16_t kRelAbsolute = 0, kRelDir16 = 1, kRelRel16 = 2, kRelDir32 = 6, kRelDir32NB = 7, kRelSection = 0xA,
                   kRelSecRel = 0xB, kRelRel32 = 0x14;
constexpr uint8_t kClassExternal = 2, kClassStatic = 3, kClassLabel = 6, kClassFunction = 101, kClassFile = 103,
                  kClassWeakExternal = 105;
constexpr uint8_t kSelectNoDuplicates = 1, kSelectAny = 2, kSelectSameSize = 3, kSelectExactMatch = 4,
                  kSelectAssociative = 5, kSelectLargest = 6;
constexpr uint32_t kWeakNoLibrary = 1, kWeakSearchLibrary = 2, kWeakAlias = 3;
}  // namespace coff

struct Reloc {
  uint32_t offset = 0;
  uint16_t type = 0;     // COFF i386 relocation type
  bool toSection = false;  // target: a section's start (index) or a symbol (index)
  uint32_t target = 0;
};

struct Section {
  std::string name;
  uint32_t characteristics = 0;
  uint32_t size = 0;
  Bytes data;              // empty for uninitialised data
  std::vector<Reloc> relocs;
  uint8_t selection = 0;   // COMDAT selection, 0 when not a COMDAT
  int32_t associated = -1; // associative COMDAT: the section it follows
  int32_t key = -1;        // the COMDAT's leading symbol
  uint32_t checksum = 0;

  bool uninitialised() const { return characteristics & coff::kScnBss; }
};

enum class SymbolKind { kUndefined, kDefined, kCommon, kAbsolute, kWeak };

struct Symbol {
  std::string name;
  SymbolKind kind = SymbolKind::kUndefined;
  bool global = true;      // external linkage (else a local label)
  int32_t section = -1;    // kDefined: the section
  uint32_t value = 0;      // offset in the section, the common size, or the absolute value
  uint16_t type = 0;       // COFF type (0x20: a function)
  uint32_t weakDefault = 0;  // kWeak: the symbol used when nothing else defines the name
  uint32_t weakSearch = coff::kWeakSearchLibrary;
};

struct Object {
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
  std::vector<std::string> directives;  // linker directives (/DEFAULTLIB:name ...)

  // The symbol named `name` that has external linkage, or -1.
  int32_t FindGlobal(std::string_view name) const;
};

// One short import: the symbol a program calls, the DLL and what it is imported as.
struct Import {
  std::string symbol, dll, entry;  // entry empty: by the symbol's undecorated name, or by ordinal
  bool byOrdinal = false;
  uint16_t ordinal = 0;
};

pf::Result<Object> ReadCoff(std::span<const uint8_t> bytes, std::string_view name);
pf::Result<Bytes> WriteCoff(const Object& object, std::string_view name);

// An OMF module: an object, or an import definition (`isImport`).
struct OmfModule {
  std::string name;
  Object object;
  bool isImport = false;
  Import import;
};
pf::Result<OmfModule> ReadOmfModule(std::span<const uint8_t> bytes, std::string_view name);
pf::Result<Bytes> WriteOmf(const Object& object, std::string_view moduleName, std::string_view name);

// The short import member for one import.
pf::Result<Bytes> ShortImport(const Import& import, std::string_view name);

}  // namespace omfconv
