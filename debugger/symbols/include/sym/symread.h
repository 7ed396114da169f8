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
#include "sym/typeinfo.h"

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
  // One past the table's last byte (within the file): bucket counts never reach beyond it.
  uint32_t end = 0;
};
struct SegmentEntry {
  uint16_t frame;
  uint32_t base;
};

// A module's line rows ordered by segment and offset (rows of one address in table order), the
// same rows ordered by line and offset (for the first address of a line), and its code segments,
// read once on the first line lookup in the module and kept with the file.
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
  std::vector<Row> byLine;  // by line, then offset; rows of one line and offset in table order
  // The files' names without regard to case (lower case, each once, sorted), the place of each
  // entry of `files` among them, and the rows of byLine ordered first by that place.
  std::vector<std::string> names;
  std::vector<uint16_t> nameOf;
  std::vector<Row> byNameLine;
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
// The ids of the open symbol files, in opening order.
std::vector<uint16_t> OpenFileIds();
void SuspendFiles();
void ResumeFiles();
SymFileRec* Current();
// The current symbol file's file (nullptr when no symbol file is current), the place it reads at,
// and a move of that place: the readers of type records and class information share them.
FileIO::FileRec* CurrentFile();
uint32_t CurrentPos();
void SeekCurrent(uint32_t pos);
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
// The current symbol range: SelectModuleSymbols makes the symbol file of a module of the module
// table current and takes the module's own symbols (range kind 1), else the file's global
// symbols (3), else its global publics (4); false without CodeView or any of them. The position
// starts at the range's start; callers may set it (SetSymbolPos) and advance it themselves by
// the length NextSymbol gives (the whole record, its length word included).
bool SelectModuleSymbols(uint16_t module);
int SymbolRangeKind();
uint32_t SymbolRangeStart();
uint32_t SymbolRangeEnd();
uint32_t SymbolPos();
void SetSymbolPos(uint32_t pos);
bool NextSymbol(uint16_t* length, uint16_t* type);
// The memory model of the selected module from its compile flags: 2 small, 3 medium, 4 compact,
// 5 large, 6 huge, 7 flat 32-bit, 8 32-bit far code, 9 32-bit far data, 10 both far; 0 unknown.
int ModuleMemoryModel();
// The same from compile flags as CompileFlags gives them (-1: none, model 0).
int MemoryModelOfFlags(int32_t flags);
// A module of the current symbol file: 3 (16:16) or 4 (flat) by its first procedure record;
// without one, 4 for a PE image and 3 otherwise.
int ModuleAddrKind(uint16_t module);
// A segment number and offset as the segment map's frame and base-adjusted offset.
dbg::TargetAddrRec TranslateSegment(uint16_t segment, uint32_t offset);

struct ProcInfo {
  std::string name;
  uint16_t segment = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t pos = 0;  // file position of the record
  bool global = false;
  uint8_t flags = 0;  // the record's flags byte (0: a plain near procedure)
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
// The session's name display options (commands 714 and 715 of the views).
extern uint8_t UndecorateNames;
extern uint8_t UndecorateFull;
// The name as the display options ask: a decoded name's member alone while UndecorateNames is
// off, else its full name with scope and arguments; other names as read.
void GetQualifiedName(uint32_t namePos, size_t capacity, std::string* out);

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
// The lowest address of a line in the module (of rows at one offset the first in the table), in
// the named file only when a name is given (compared without regard to case, as lstrcmpiA does);
// from the line index, without looking at the line's rows of other files.
bool FindAddrByLine(uint16_t module, const char* file, uint16_t line, uint16_t* segment, uint32_t* offset);

// The CodeView 4 name checksum, and the older formats' sum of capitalised characters.
uint32_t NameChecksum(const char* name);
uint32_t NameSum(const char* name);

// ---- Type records (CodeView 4 leaves with 16-bit type indices) ----

using TypeInfo::TypeRef;

// The long type description of a type record. The head (size, namePos, kind) is common; which of
// the other fields mean something depends on the kind:
//   65 class, 37 structure, 38 union: memberCount .. zeroWord;
//   39 array: elemType, elemSize, indexType (kind 5, low 0, high the element count - 1);
//   2 procedure: returnType, callConv, paramCount, argListPos; 68 member function: the same and
//      classType, thisType, thisAdjust;
//   36 pointer, 67 reference, 64 member pointer: targetType, ptrModel (0 near 16-bit, 1 far, huge
//      or near 32-bit, 2 based), segment (near forms) or basedKind and base; member pointers also
//      pmFormat, pmIsFunction, pmCallConv and pmFieldListPos.
struct TypeDescRec {
  uint32_t size = 0;
  uint32_t namePos = 0;
  uint8_t kind = 0;
  uint16_t memberCount = 0;
  uint32_t fieldListPos = 0;
  uint32_t cursorPos = 0;
  uint16_t property = 0;
  uint32_t derivedPos = 0;
  uint32_t vshapePos = 0;
  uint32_t namePos2 = 0;
  uint16_t zeroWord = 0;
  TypeRef elemType;
  uint32_t elemSize = 0;
  TypeRef indexType;
  TypeRef returnType;
  uint8_t callConv = 0;
  uint16_t paramCount = 0;
  uint32_t argListPos = 0;
  TypeRef classType;
  TypeRef thisType;
  uint32_t thisAdjust = 0;
  TypeRef targetType;
  uint8_t ptrModel = 0;
  uint16_t segment = 0;
  uint8_t basedKind = 0;  // 0 on a type, 1 on self, 2 on a segment, 3 on a value, 4 on the segment
                          // of a value, 5 on the segment of a symbol's address
  dbg::TargetAddrRec base;
  uint8_t pmFormat = 0;
  uint8_t pmIsFunction = 0;
  uint8_t pmCallConv = 0;
  uint32_t pmFieldListPos = 0;
};

// The calling-convention kind of a CodeView call type byte (18 for unknown ones).
uint8_t CallConvOf(uint8_t callType);
// Decodes a type index into a descriptor (complex indices read their record).
void DecodeTypeIndex(uint16_t index, TypeRef* out);
// Reads a 16-bit type index at the current position and decodes it.
void ReadTypeIndex(TypeRef* out);
// The position of the record of a complex type index; 0 for primitive or out-of-range indices.
void TypePosition(uint16_t index, uint32_t* pos);
// The descriptor of the type record at a position (cached).
void ResolveTypeRef(uint32_t pos, TypeRef* out);
// The full description of the type record at a position (cached; near and based pointers are read
// anew each time).
void ReadType(uint32_t pos, TypeDescRec* out);
// A numeric leaf at the current position (the 64-bit leaves give their value, the reals 0; a
// variable-length string is skipped and gives 0).
void ReadNumeric(int64_t* value);
// The members of a field list one by one: its enumerates, friend functions, data members, static
// members, nested types and methods (base classes, index leaves, method lists, virtual table
// pointers and friend classes are passed over). cursor: the position after a member's fixed
// fields; name: at most `capacity` characters.
bool FirstField(uint32_t fieldListPos, uint32_t* cursor, size_t capacity, std::string* name, int64_t* value);
bool NextField(uint32_t* cursor, size_t capacity, std::string* name, int64_t* value);
// The name of a 16-bit value of an enumeration (by the position of its field list) or, at position
// 0, of the boolean type ("FALSE", "TRUE"): the first constant with that value; "illegal" when none.
void EnumNameOfValue(uint32_t fieldListPos, uint16_t value, std::string* out);
// The 16-bit value of an enumeration constant (or a boolean name, compared exactly), names compared
// over at most 259 characters: the first constant of that name; -1 when none.
int32_t LookupEnumConst(uint32_t fieldListPos, const char* name);
// Every leaf of a field list with its fields, continuation lists (index leaves) followed: base
// classes (typeIndex the base; virtual ones: offset the virtual-base pointer's offset, tableIndex
// the base's entry in the virtual-base table, vbpType the pointer's type), data members (offset),
// static members, enumerates (offset the value), methods (overload lists: count and typeIndex the
// method list; one methods: typeIndex the method type, tableIndex the virtual table offset of an
// introducing one), nested types, friends and virtual table pointers. False when the position
// holds no field list.
struct FieldLeaf {
  uint16_t leaf = 0;
  uint16_t typeIndex = 0;
  uint16_t attr = 0;
  uint16_t vbpType = 0;
  uint16_t count = 0;
  int64_t offset = 0;
  int64_t tableIndex = 0;
  std::string name;
};
bool ReadFieldLeaves(uint32_t fieldListPos, std::vector<FieldLeaf>* out);
// Moves the current position up to the next 4-byte boundary relative to the debug information.
void AlignPosition();
// The types of the members a field-list walk returns: at a field-list record, then one by one.
void FirstMemberType(uint32_t pos, TypeRef* out);
void NextMemberType(TypeRef* out);
// Forgets both type caches (all symbol files closed, start-up).
void ClearTypeCaches();
// Type-cache entries held (both caches); the entries of one symbol file are forgotten when it closes.
size_t TypeCacheEntries();
void ForgetFileTypes(uint16_t fileId);
// The signature text of a procedure or member-function type: "( int, char ) : int;", "() : int;"
// (at most capacity characters); false with an empty text for other kinds.
bool ProcTypeText(const TypeDescRec& type, size_t capacity, std::string* out);
// The type index of a user-defined type name of the global symbols (S_UDT); false when none.
bool FindUserType(const char* name, uint16_t* typeIndex);

// ---- Symbol lookups ----

// The data node the locals and module data walks fill (the fields the data views and expression
// evaluation read): entryKind 0 a variable, 2 a procedure holding static locals, 45 a nested
// block (type kind 29; blockLength, firstLine and lastLine). For frame-relative variables the
// caller puts the frame base into addr before the first call; entries add their offset to it.
struct DataNodeRec {
  uint32_t symPos = 0;  // position of the symbol's name
  TypeRef type;
  uint8_t inRegister = 0;
  dbg::TargetAddrRec addr;
  uint16_t reg = 0;  // CodeView register number of a register variable
  uint8_t entryKind = 0;
  uint32_t blockLength = 0;
  uint16_t firstLine = 0, lastLine = 0;
  uint16_t methodType = 0;  // a method's type index (from its class's member list)
  // A variable addressed from a register (S_REGREL32): the CodeView register and the offset from
  // it. addr is the register's value plus the offset when the walk knows the register (EBP is
  // the frame given in addr), else addrUnknown is 1 and addr is not set.
  uint16_t baseReg = 0;
  int32_t baseOffset = 0;
  uint8_t addrUnknown = 0;
};
// The integer registers of the frame a locals walk reads, by CodeView number (17-24: EAX, ECX,
// EDX, EBX, ESP, EBP, ESI, EDI), for its register-relative variables.
struct FrameRegs {
  uint32_t value[8] = {};
  uint8_t known = 0;  // bit n: the value of register 17 + n is known
  void set(uint16_t cvReg, uint32_t v) {
    if (cvReg >= 17 && cvReg <= 24) value[cvReg - 17] = v, known |= uint8_t(1u << (cvReg - 17));
  }
  bool get(uint16_t cvReg, uint32_t* v) const {
    if (cvReg < 17 || cvReg > 24 || !(known & (1u << (cvReg - 17)))) return false;
    *v = value[cvReg - 17];
    return true;
  }
};
// A procedure of a module as the module table takes it.
struct ProcEntry {
  dbg::TargetAddrRec addr;
  bool flagsZero = false;     // the procedure's flags byte is 0
  uint32_t namePos = 0;
  uint32_t symbolPos = 0;     // the procedure record
  uint32_t execModelPos = 0;  // its first execution-model record; 0 when none
};

// The CodeView register names: 1-8 AL..BH, 9-16 AX..DI, 17-24 EAX..EDI, 25-30 ES..GS, 31 IP,
// 32 FLAGS, 33 EIP; empty for other numbers.
void RegisterName(uint16_t number, size_t capacity, std::string* out);
bool FirstProcedure(uint16_t module, ProcEntry* out);
bool NextProcedure(ProcEntry* out);
// An execution-model record: its address and model (0 none, 1 native, 2 p-code, 3 other).
bool ReadExecModel(uint32_t pos, dbg::TargetAddrRec* addr, uint8_t* model);
// The variables of the scope of the procedure whose record is at procPos (nested blocks as one
// entry each); the file position is kept. regs, when given, are the frame's registers the
// register-relative variables are read from (kept for the NextLocal calls that follow).
bool FirstLocal(uint32_t procPos, DataNodeRec* out, const FrameRegs* regs = nullptr);
bool NextLocal(DataNodeRec* out);
// A variable of a procedure by name, in any of its blocks: kind 5 register-relative (reg the base
// register, addr.offset the offset from it), 4 register (reg), 3 frame-relative (addr.offset the
// offset from EBP, also for a register-relative record on EBP), 2 static (addr).
bool FindLocal(uint32_t procPos, size_t length, const char* name, int* kind, TypeRef* type,
               dbg::TargetAddrRec* addr, uint16_t* reg);
// The static data of a module (procedures holding static locals as entries of kind 2), then every
// global symbol; symbols without type only with EXTPUB on.
bool FirstModuleData(uint16_t module, DataNodeRec* out);
bool NextModuleData(DataNodeRec* out);
// A data symbol or procedure of a module, else of the program (name hash), matched with the
// wildcard rules (the name is the pattern): kind 1 data, 0 procedure (type kind 2).
bool FindGlobalSymbol(uint16_t module, const char* name, dbg::TargetAddrRec* addr, TypeRef* type, int* kind);
// A user-defined type of the global symbols by name (wildcard rules).
bool FindUserType(size_t length, const char* name, TypeRef* out);
// The frame-relative variable at a frame offset of the procedure at procPos (module scope), or the
// static or global data at an address (global scope).
bool SymbolAtAddr(uint32_t procPos, bool moduleScope, bool useDataSegment, dbg::TargetAddrRec wanted,
                  size_t capacity, std::string* name);
// A procedure (kind 1) or data symbol (kind 0) by a name that may be qualified and its exact type
// index; a procedure's name position becomes that of the public at its address when there is one.
// Kind 2 is a method's procedure: its type index, or another procedure type record of the same
// signature text (a procedure record may name another record of that signature than its class's
// member list does).
bool FindProcByName(size_t length, const char* name, uint16_t typeIndex, int kind, dbg::TargetAddrRec* addr,
                    uint32_t* namePos);

// Completes the address of a method node (type kind 68, or a record of kind 68): an address not
// yet known (offset 0xFFFFFFFF) is looked up as the class name + "::" + the member name with the
// node's method type (or a procedure type of the same signature); found, the node takes the procedure's address and decorated name position,
// else the zero address (a method without code). True for every method node, false otherwise.
bool ResolveMethod(DataNodeRec* node);

// ---- The line index of the current module ----

// Builds the line index of a module of the module table (kept while the same module is asked
// for); true when the module has line information. Files are numbered from 1.
bool UseModule(uint16_t module);
// Makes the next UseModule rebuild the index (modules relocated, program ended).
void ForgetModule();
uint16_t LineFileCount();
// The module's main source file: the first whose extension begins with C; 1 when none.
uint16_t MainFile();
std::string LineFileName(uint16_t file);  // in capital letters
bool IsMainFile(uint16_t file);
// The file and line of an address of the current module: the entry at the address or the one
// before it (the first entry for an address before it); exactAddr the entry's address (offset 0
// before the first entry). Outside every file's code: line 0, file 1, an invalid address.
void FindLineByAddr(dbg::TargetAddrRec addr, uint16_t* file, uint16_t* line, dbg::TargetAddrRec* exactAddr);
// The address of the first entry of a line (file 0: every file); an invalid address when none.
void FindAddrByLine(uint16_t file, uint16_t line, dbg::TargetAddrRec* addr);
bool HasCodeAtLine(uint16_t file, uint16_t line);
// The entry after the one last found, in the same segment table (line 0 at its end).
void NextLine(uint16_t* file, uint16_t* line, dbg::TargetAddrRec* addr);
// From the entry last found, the line of the first entry of the main source file whose address is
// not below the given one (0 when none).
void LineAtOrAfter(dbg::TargetAddrRec addr, uint16_t* line);

}  // namespace SymRead

