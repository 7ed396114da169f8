// Hand-made CodeView 4 symbol files for the symbol reader's tests and the debugger's benchmarks:
// little-endian byte buffers, type and symbol records, module descriptions, line tables, global
// symbols with their name hash, and the whole file with its subsection directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace CvWrite {

// Bytes appended field by field, little-endian.
struct Bytes {
  std::string b;
  Bytes& u8(unsigned v);
  Bytes& u16(unsigned v);
  Bytes& u32(uint32_t v);
  Bytes& name(const std::string& s);  // a length byte, then the characters
  Bytes& pad();                       // LF_PAD bytes (0xF3, 0xF2, 0xF1) up to four bytes
  Bytes& align();                     // zero bytes up to four bytes
};

// A type record: its length word, its body, padded with LF_PAD bytes to four bytes.
std::string TypeRecord(const Bytes& body);
// Appends a symbol record: its length word, its type, its body.
Bytes& Symbol(Bytes& to, uint16_t type, const Bytes& body);

// A module's description (sstModule): overlay, library 0, its code segments and its name.
struct CodeSegment {
  uint16_t segment;
  uint32_t offset, size;
};
std::string ModuleDescription(uint16_t overlay, const std::vector<CodeSegment>& segments, const std::string& name,
                              uint16_t style = 0x5643);

// A module's line table (sstSrcModule): files of blocks, each block one segment's rows
// (offset, line) in the order given and the block's address range (start and end, both inside).
// Offsets inside the table count from its start.
struct LineBlock {
  uint16_t segment;
  std::vector<std::pair<uint32_t, uint16_t>> rows;
  uint32_t start = 0, end = 0;
};
struct SourceFile {
  std::string name;
  std::vector<LineBlock> blocks;
};
std::string SourceModule(const std::vector<SourceFile>& files);

// Line tables made from a seed, for modules numbered from 1: each module one to four files (.H,
// .C and .CPP names), each file one to three blocks in segments 1 to 3 with up to `maxRows` rows.
// Rows mostly climb in address but also repeat an address or step back, lines repeat within and
// across files, and ranges are sometimes narrower or wider than the rows, overlap other files'
// or end before they start. Module m's code lies at 0x1000 * m in each segment.
std::vector<std::vector<SourceFile>> GeneratedLineTables(uint32_t seed, int modules, int maxRows);
// A file of such modules: per module its description (its code in segments 1 to 3, 0x1000 bytes
// each) and its line table; with `flat`, also its symbols: one 32-bit procedure, which makes its
// addresses flat (else they are segmented).
std::string GeneratedLinesFile(const std::vector<std::vector<SourceFile>>& modules, bool flat = false);

// A name hash: per bucket its (record offset, checksum) entries, in that order.
using NameHashTable = std::vector<std::vector<std::pair<uint32_t, uint32_t>>>;
// The global symbols (sstGlobalSym): the records, then the name hash; no address hash.
std::string GlobalSymbols(const std::string& records, const NameHashTable& hash);

// One subsection of the file, for the directory: its type, its module (0xFFFF: none), its bytes.
struct Subsection {
  uint16_t type, module;
  std::string bytes;
};
// The file: the signature and the directory's offset, each subsection padded to four bytes,
// the directory, then the signature again with the distance back to the start. `starts`
// receives where each subsection begins.
std::string File(const std::vector<Subsection>& subsections, const char* signature = "NB09",
                 std::vector<uint32_t>* starts = nullptr);

// Writes a file through the layer (the path is a Windows path); false when it cannot be made.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace CvWrite
