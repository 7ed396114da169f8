// The engine's CodeView 4 (NB09) reader: the image file of a module, its subsection tables, the
// symbol look-ups by name (through the name hash) and by address, the source lines, the file
// index and the type records. Every read is bounded by the image's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sleuth {

// CodeView symbol record kinds the engine reads.
enum : uint16_t {
  kS_REGISTER = 0x0002,
  kS_END = 0x0006,
  kS_BPREL32 = 0x0200,
  kS_LDATA32 = 0x0201,
  kS_GDATA32 = 0x0202,
  kS_PUB32 = 0x0203,
  kS_LPROC32 = 0x0204,
  kS_GPROC32 = 0x0205,
  kS_BLOCK32 = 0x0207,
  kS_REGREL32 = 0x020C,
  kS_PROCREF = 0x0400,
  kS_UDT = 0x0004,
};

struct CvSection {
  std::string name;
  uint32_t va = 0, size = 0, rawOffset = 0, rawSize = 0, flags = 0;
};

// One symbol found: kind 0 procedure, 1 data or public.
struct CvSymbol {
  int kind = 1;
  int module = -1;        // 0-based module index; -1 for a public
  uint32_t record = 0;    // file offset of the symbol record
  std::string name;
  uint32_t offset = 0;    // offset in its segment
  uint16_t segment = 0;
  uint32_t length = 0;    // procedures: the code's length
  uint16_t type = 0;      // the record's type index
};

struct CvLineBlock {
  uint16_t segment = 0;
  uint32_t start = 0, end = 0;
  std::vector<uint32_t> offsets;
  std::vector<uint16_t> lines;
};

struct CvSourceFile {
  uint32_t entry = 0;  // file offset of the file's entry in the module's source-line subsection
  std::string name;
  std::vector<CvLineBlock> blocks;
};

struct CvProc {
  uint32_t start = 0, length = 0;  // segment offset and length
  uint16_t segment = 0;
  int module = 0;
  uint32_t record = 0;
};

class CvView {
 public:
  // Reads the image: a 32-bit x86 PE with an NB09 block at its CodeView debug entry. An empty
  // text on success, else why there is no view.
  std::string Load(std::vector<uint8_t> image);

  int ModuleCount() const { return modules_; }
  uint32_t EntryPoint() const { return entry_; }
  const std::vector<CvSection>& Sections() const { return sections_; }
  // The base of a segment (its section's address plus its offset), relative to the load address.
  std::optional<uint32_t> SegmentBase(uint16_t segment) const;
  // The segment holding an image-relative address.
  uint16_t SegmentOf(uint32_t rva, bool code) const;

  // mask bit 0 global symbols, bit 1 publics, bit 2 statics, searched in that order.
  std::optional<CvSymbol> FindByName(std::string_view name, int mask) const;
  // The procedure holding an image-relative code address.
  std::optional<CvSymbol> ProcAt(uint32_t rva) const;
  // The public at or below an image-relative data address (the address hash of the publics).
  std::optional<CvSymbol> PublicAt(uint32_t rva) const;
  const std::vector<CvProc>& Procedures() const { return procs_; }

  std::string ModuleName(int module) const;
  const std::vector<CvSourceFile>& SourceFiles(int module) const;
  // Every file name of the file index, per module.
  std::vector<std::pair<int, std::string>> FileIndex() const;

  // A symbol record: its kind, and its bytes after the kind (bounded by the record's length).
  bool Record(uint32_t at, uint16_t* kind, std::string_view* body, uint32_t* next) const;
  // The symbols of one module's sstAlignSym: first and past-the-end file offsets.
  std::pair<uint32_t, uint32_t> ModuleSymbols(int module) const;
  // Statics and globals (sstStaticSym, then sstGlobalSym) as the data records they hold.
  std::vector<CvSymbol> GlobalData() const;
  // The symbol at a record offset (procedure or data record).
  std::optional<CvSymbol> SymbolAt(uint32_t record, int module) const;

  // Type records of sstGlobalTypes: the leaf's bytes (leaf first) of type index t >= 0x1000.
  std::string_view TypeRecord(uint16_t t) const;
  uint32_t TypeSize(uint16_t t) const;
  // 1 pointer, 2 array, 3 class, 4 structure, 5 union, 6 enumeration, 0 bit field, 9 other.
  int ClassCode(uint16_t t) const;
  uint16_t FindClass(std::string_view name) const;
  int TypeCount() const { return int(typeOffsets_.size()); }

  // The CodeView 4 name hash.
  static uint32_t NameHash(std::string_view name);
  // A numeric leaf: its value and its size in bytes (0 when the bytes do not hold one).
  static int64_t Numeric(std::string_view at, size_t* size);
  // A length-prefixed name at the start of the bytes.
  static std::string Name(std::string_view at);
  // The bytes of one field-list entry (leaf first), pad bytes not included; 0 for a leaf this
  // reader does not know or an entry cut short.
  static size_t FieldLength(std::string_view entry);
  // An LF_ONEMETHOD entry: a method introducing a slot of the virtual-function table (method
  // property 4 or 6) carries the slot's byte offset in the table.
  struct Method {
    uint16_t attr = 0, type = 0;
    int64_t tableOffset = -1;  // -1: the method introduces no slot
    std::string name;
  };
  static std::optional<Method> OneMethod(std::string_view entry);
  // The LF_ONEMETHOD entries of a field list, in order.
  std::vector<Method> Methods(uint16_t fieldList) const;

 private:
  struct Slot {
    uint32_t offset = 0, size = 0;  // file offset and size; size 0 when absent
  };
  std::string_view Bytes(uint32_t at, uint32_t n) const;
  std::optional<CvSymbol> FromRecord(uint32_t at, int module) const;
  std::optional<CvSymbol> FindInTable(const Slot& table, std::string_view name, uint32_t hash) const;
  void ReadLines(int module);
  void ReadProcs(int module);

  std::vector<uint8_t> image_;
  std::vector<CvSection> sections_;
  uint32_t entry_ = 0, base_ = 0;
  int modules_ = 0;
  std::vector<Slot> perModule_;  // three slots per module
  Slot global_[6];
  std::vector<std::pair<uint16_t, uint32_t>> segments_;  // frame, base
  std::vector<uint32_t> typeOffsets_;                    // file offsets of type records
  std::vector<std::vector<CvSourceFile>> files_;
  std::vector<CvProc> procs_;  // sorted by segment and offset
};

}  // namespace sleuth
