// The table of symbolic modules: one record per compilation unit of the program and of every DLL
// whose symbols were read, with its code segments, its procedures sorted by start address, its
// source files, its language and its flags; the address and name lookups; and the debug INI file
// (QDBC.INI) with its EXTPUB switch and NOSTEP and IGNORE module patterns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/addr.h"

namespace ModTable {

constexpr uint16_t kNone = 1024;
constexpr uint16_t kNoProc = 2072;

struct SegmentRec {
  uint16_t segment = 0;
  dbg::TargetAddrRec readStart, start;
  uint32_t size = 0;  // the full 32-bit size (the address lookup uses it)
};
struct ProcEntryRec {
  dbg::TargetAddrRec start, readStart;
  uint8_t kind = 0;
  uint32_t symbol = 0;  // position of the procedure's record in its symbol file
  uint8_t execState = 0;
  uintptr_t execRef = 0;  // position of the first execution-model record, or the list
  std::string name;
};
struct SourceFileRec {
  std::string name;
  uint8_t state = 0;
};
struct SymModuleRec {
  uint16_t prev = kNone, next = kNone;
  std::vector<ProcEntryRec> procs;
  uint32_t symbolFile = 0;
  uint16_t fileModuleNo = 0;
  uint8_t language = 0;
  std::string name;
  uint16_t overlay = 0;
  std::vector<SegmentRec> segments;
  std::vector<SourceFileRec> sources;
  uint16_t lastLine = 0;
  uint8_t flags = 3;  // bit 0 absent, bit 1 steppable
  uint8_t addrKind = dbg::AddrFlat;
  void* breakpoints = nullptr;  // head of the module's breakpoint list (owned by the breakpoint store)
};

void Init();
void Reset();
uint16_t LastModule();
const SymModuleRec* Get(uint16_t module);
// The language of a source name by its extension: C 0, MOD 1, ASM 2, PAS 3, FOR 4, BAS 5, CPP 6, CXX 7.
uint8_t LanguageOfName(const std::string& name);

// Reads modules 1..moduleCount of the current symbol file (id symbolFile); answers the number added
// (0 when the table became full). The report procedure gets "Reading symbolic information: NAME...".
uint16_t LoadSymbols(uint32_t symbolFile, uint16_t moduleCount, const std::function<void(const std::string&)>& report);
// Opens a symbol file and reads it; status 0, 1 or 4 as the symbol reader gives it.
uint16_t LoadSymbolFile(const std::string& name, uint32_t key, uint8_t* status);
// Moves the modules of a symbol file to the address the file was loaded at.
void RelocateModule(uint32_t symbolFile, uint32_t loadBase, bool* failed);
void RemoveSymbolFile(uint32_t symbolFile, bool* failed);
void MarkFileAbsent(uint32_t symbolFile, bool absent);

void FindByAddr(dbg::TargetAddrRec a, uint32_t* index);
void FindProc(dbg::TargetAddrRec a, uint32_t* index, uint16_t* proc);
void FindProcInModule(dbg::TargetAddrRec a, uint16_t module, uint16_t* proc);
void FindByName(const std::string& name, uint16_t* module);
bool IsSteppable(uint16_t module);
uint64_t GetTotalSize(uint16_t module);
const std::string& GetProcName(uint16_t module, uint16_t proc);
// One module as the project window lists it.
struct ProjectModule {
  uint16_t module = 0;     // number in the module table, from 1
  std::string source;      // the module's source file (its name when it has no source)
  std::string symbolFile;  // the executable or DLL holding the module, may be empty
  bool absent = false;     // the module table's virtual-module flag
};
// Where the modules go: the host's project window. Without a sink nothing is handed on.
using ProjectModuleSink = void (*)(const ProjectModule& module);
void SetProjectModuleSink(ProjectModuleSink sink);
// Hands one record per module to the project module sink.
void FillProjectModuleList();
// The module of the current selection (0: none).
void SetCurrentModule(uint16_t module);
uint16_t CurrentModule();

// ModuleIndex: low 16 bits the module, high 16 bits the source file (0 the module itself).
// Accessors check the index: one above the module count is fatal ("Index out of module list");
// module 0 and empty slots answer empty.
bool IsValid(uint32_t index);
bool SameIndex(uint32_t a, uint32_t b);
void Release(uint32_t index);
// The load-order chain (kNone at its end); source file 1.
uint32_t First();
uint32_t Next(uint32_t index);
std::string GetFileName(uint32_t index);
// The source file named by the high word (the module's name when that one's is empty; empty
// without source files).
std::string GetSourceName(uint32_t index);
// Stores the source file's name (state back to 0); source file 1 also sets the language.
void SetSourceName(uint32_t index, const std::string& name);
uint8_t GetSourceState(uint32_t index);
void SetSourceState(uint32_t index, uint8_t state);
const std::vector<SegmentRec>* GetSegments(uint32_t index);
uint16_t GetSegmentCount(uint32_t index);
dbg::TargetAddrRec GetSegmentAddr(uint32_t index, uint16_t n);
uint16_t GetSegmentSize(uint32_t index, uint16_t n);
bool GetBaseAddr(uint32_t index, dbg::TargetAddrRec* out);
uint32_t GetSymbolFile(uint32_t index);
uint16_t GetFileModuleNo(uint32_t index);
uint16_t GetOverlay(uint32_t index);
uint8_t GetLanguage(uint32_t index);
void SetLanguage(uint32_t index, uint8_t language);
uint16_t GetProcCount(uint32_t index);
uint8_t GetProcKind(uint32_t index, uint16_t n);  // 3 when out of range
dbg::TargetAddrRec GetProcStart(uint32_t index, uint16_t n);
dbg::TargetAddrRec GetProcOrigStart(uint32_t index, uint16_t n);
uint32_t GetProcSymbol(uint32_t index, uint16_t n);
bool GetProcRecord(uint32_t index, uint16_t n, ProcEntryRec* out);
void* GetBreakpoints(uint32_t index);  // index 0: the global breakpoints
void SetBreakpoints(uint32_t index, void* head);
void SetSteppable(uint32_t index, bool on);
bool IsAbsent(uint32_t index);
void SetAbsent(uint32_t index, bool absent);
uint16_t GetLastLine(uint32_t index);
// The module's address kind; for no valid module 4 while a Win32 program is loaded, else 3.
uint8_t GetAddrKind(uint32_t index);
uint8_t CurrentAddrKind();
// The module read as entry fileModule of a symbol file (0 when none).
void FindByFileModule(uint32_t symbolFile, uint16_t fileModule, uint32_t* index);
// The module and source file whose source name without directory equals the name's file part.
void FindBySource(const std::string& name, uint32_t* index);
// Sets the source-file half of index to the source whose lines hold the address.
bool FindSourceOfAddr(dbg::TargetAddrRec a, uint32_t* index);
void SetAbsentByOverlay(uint16_t overlay, bool absent);

}  // namespace ModTable

namespace DbgIni {
// Reads QDBC.INI from the first of the directories (separated by ';') that holds it.
void Load(const std::string& dirs);
void LoadText(const std::string& text);
bool IsIgnored(int len, const char* name);
bool IsNoStep(int len, const char* name);
bool ExtPub();
}  // namespace DbgIni
