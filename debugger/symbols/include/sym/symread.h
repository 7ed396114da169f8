// CodeView symbol files (NB07, NB08, NB09) of the program and its DLLs: finding the debug
// information (a PE image's debug directory or the signature record at the end of any file), the
// subsection directory, the segment map, the global hash tables, the modules' descriptions and
// procedures, global symbols by name, publics by address and the source line tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbg/addr.h"
#include "sym/fileio.h"

namespace SymRead {

struct Span {
  uint32_t pos = 0;
  uint32_t size = 0;
};
struct ModuleDirEntry {
  Span module, alignSym, srcModule;
};
struct GlobalDirEntry {
  Span globalSym, globalPub, globalTypes, segMap;
};
struct HashTableRef {
  bool present = false;
  uint16_t buckets = 0;
  uint32_t offsets = 0, counts = 0, entries = 0;
};
struct SegmentEntry {
  uint16_t frame;
  uint32_t base;
};

// A module's line rows ordered by segment and offset (rows of one address in table order), and
// its code segments, read once on the first line lookup in the module and kept with the file.
struct ModuleLineIndex {
  struct Row {
    uint32_t offset;
    uint16_t segment;
    uint16_t line;
    uint16_t file;  // index into files
  };
  bool built = false;
  bool described = false;  // the module has a description (its code segments are known)
  std::vector<std::pair<uint16_t, uint32_t>> segs;
  std::vector<uint32_t> sizes;
  std::vector<std::string> files;
  std::vector<Row> rows;
};

struct SymFileRec {
  SymFileRec* next = nullptr;
  SymFileRec* previous = nullptr;
  uint16_t fileId = 0;
  FileIO::FileRec* file = nullptr;
  uint16_t userValue = 0;
  uint16_t moduleCount = 0;
  std::vector<int32_t> compileFlags;
  std::vector<ModuleDirEntry> moduleDir;
  std::vector<ModuleLineIndex> lineIndex;  // by module number, built on demand
  GlobalDirEntry globalDir;
  std::vector<SegmentEntry> segments;
  HashTableRef addrHash, nameHash;
  uint32_t loadBase = 0, loadInfo = 0;
  std::string displayName, path;
  uint8_t fileKind = 0;
  uint8_t baseResidue = 0;
  uint8_t format = 0;
  uint32_t start = 0;
  uint32_t savedPos = 0;
  uint32_t entryPoint = 0;
  uint32_t imageBase = 0;
};

// Result 0 with CodeView, 4 opened without CodeView, 1 not found.
void OpenSymbolFile(int length, const char* name, uint16_t userValue, uint16_t fileId, int searchKind,
                    uint16_t* moduleCount, int* result);
bool SelectSymbolFile(uint16_t fileId);
void CurrentSymbolFileId(uint16_t* fileId);
void GetSymbolFileName(uint16_t fileId, int capacity, char* out);
void SetLoadBase(uint16_t fileId, uint32_t loadInfo, uint32_t loadBase);
void CloseSymbolFile(uint16_t fileId);
void CloseAll();
void SuspendFiles();
void ResumeFiles();
SymFileRec* Current();
uint32_t EntryPoint();

// Finds the debug information: result 0 and its start, or 4.
void LocateCodeView(FileIO::FileRec* f, int* result, uint32_t* start, uint8_t* fileKind, uint32_t* entry,
                    uint32_t* imageBase, uint32_t* sectionTable, uint16_t* sections);

struct ModuleDesc {
  uint16_t overlay = 0;
  std::vector<std::pair<uint16_t, uint32_t>> segs;  // (segment, offset) of each code segment
  std::vector<uint32_t> sizes;
  std::string name;
};
bool ModuleInfo(uint16_t module, ModuleDesc* out);
int32_t CompileFlags(uint16_t module);
// A segment number and offset as the segment map's frame and base-adjusted offset.
dbg::TargetAddrRec TranslateSegment(uint16_t segment, uint32_t offset);

struct ProcInfo {
  std::string name;
  uint16_t segment = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t pos = 0;  // file position of the record
  bool global = false;
};
// The procedures of a module in record order.
std::vector<ProcInfo> ModuleProcedures(uint16_t module);

// A global symbol by name: the module's own symbols first (module 0: none), then the name hash.
// kind 1 data, 0 procedure.
bool FindGlobalSymbol(uint16_t module, const char* name, uint16_t* segment, uint32_t* offset, int* kind);
// The public at a segment and offset (address hash); its name.
bool PublicByAddr(uint16_t segment, uint32_t offset, std::string* name);
// The same, answering the file position of the public's name.
bool PublicByAddr(uint16_t segment, uint32_t offset, uint32_t* namePos);
// The display name of the name stored at a position of the current symbol file (0: empty), read
// through a cache of the last 50 names: the member name of a decorated name unless `raw` is set,
// else the name as the demangler leaves it (less a leading "$", "." or "@").
void GetSymbolName(uint32_t namePos, bool raw, size_t capacity, std::string* out);

struct LineRow {
  std::string file;
  uint16_t segment;
  uint32_t offset;
  uint16_t line;
};
std::vector<LineRow> ModuleLines(uint16_t module);
// The source files of a module (its line table's files, the main file first).
std::vector<std::string> SourceFileNames(uint16_t module);
// The line at or before an address inside the module's code; false outside it. Of several rows
// at that address the last in table order answers. The first lookup in a module reads its line
// table into the module's line index; later ones search that index.
bool FindLineByAddr(uint16_t module, uint16_t segment, uint32_t offset, uint16_t* line, std::string* file);
// The first address of a line of a file of the module.
bool FindAddrByLine(uint16_t module, const char* file, uint16_t line, uint16_t* segment, uint32_t* offset);

// The CodeView 4 name checksum, and the older formats' sum of capitalised characters.
uint32_t NameChecksum(const char* name);
uint32_t NameSum(const char* name);

}  // namespace SymRead
