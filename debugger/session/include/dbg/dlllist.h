// The loaded-module list: beside the symbolic module table, the executable files the debugged
// process has loaded (the program and each DLL), newest first. A DLL's debug information is read
// when the process loads it (or before, for the files the debugging options name), its modules
// are moved to where it was loaded, and a DLL that goes keeps its record, marked not in memory,
// so that its breakpoints and symbols are there again when the same file comes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DllList {

struct LoadedModuleRec {
  std::string fileName;     // as given, in capitals, at most 259 characters
  bool loaded = false;      // its debug information was read
  bool notInMemory = false;  // no image of it in the process
  uint32_t key = 0;         // its symbol-file key in the module table
  uint32_t reserved = 0;
  std::string namePointer;  // the debug layer's name of the DLL (empty: none)
  uint32_t image = 0;       // where the process loaded it (0: nowhere)
  uint32_t imageKey = 0;
  uint32_t placedAt = 0;    // the base its modules' addresses are computed for now
};

// The records, newest first.
std::vector<const LoadedModuleRec*> Records();
// Empties the list and resets the serial numbers (the session's end); the program's own debug
// information has key 1, DLLs are numbered from 2.
void Reset();
uint32_t NextSerial();

// Reuses the record with that file name unless told not to look, else adds one in front.
LoadedModuleRec* AddModule(const std::string& fileName, const std::string& namePointer, uint32_t image, bool noLookup);
bool FindByName(const std::string& name, LoadedModuleRec** out);
// Compares the base names (no directory, no extension, any case): a record matches when its
// name and image equal the given ones, or, when neither is given, when it has neither.
bool FindByFile(const std::string& name, const std::string& namePointer, uint32_t image, LoadedModuleRec** out);
void Free(LoadedModuleRec* rec);

// Reads a file's debug information into a record (null when the file is not there or has no
// debug information that can be read). A name without a folder is looked for beside the program.
LoadedModuleRec* LoadModule(const std::string& fileName, const std::string& namePointer, uint32_t image);
// Moves the file's modules (and the breakpoints in them) to the record's image; false when the
// module table refused.
bool Relocate(LoadedModuleRec* rec);
void MarkModule(LoadedModuleRec* rec, bool notInMemory);

// The program loaded a DLL: true when the run stops for it (the ask-for-DLL setting on and its
// debug information read).
bool OnDllLoaded(const char* name, uint32_t image);
// The DLLs the process holds now, each as if it had just been loaded.
void RegisterLoadedDlls();
// At the program's start: the debug information of every DLL the options name, then the DLLs
// already loaded.
void LoadAllDlls();
// After a DLL went: every record no longer in the process is marked not in memory. True when
// something changed.
bool DropUnloaded();
bool DropModule(const std::string& namePointer, uint32_t image);

// The text of the last DLL seen and the stop text "<NAME>: loaded".
const std::string& CurrentText();
std::string BaseName(const std::string& path);
std::string Announce(const std::string& suffix = ": loaded");

// Where the program was started from (empty before a start) and its image address.
void SetStartInfo(const std::string& name, uint32_t key);
void StartInfo(std::string* name, uint32_t* key);

}  // namespace DllList
