// Finding the programs, DLLs and source files the debugger needs: a fixed order of places, the
// file kinds that give a missing extension and one log line per search; plus the memory-block
// procedures of the text tables. Names are Windows paths (the layer maps them).
#pragma once

#include <cstdint>

#include "sym/fileio.h"

namespace FilePath {

// Default extension of a file kind (0 "EXE" ... 12 "CXX"); "" for an unknown kind.
const char* KindExtension(int kind);

// The extra search directories (80 characters, ';'-separated).
extern char SearchDirs[81];
void ClearSearchDirs();
void SetSearchDirs(const char* dirs);

bool NextDir(int outHigh, char* out, int listHigh, char* list);
void SearchList(int nameHigh, const char* name, int listHigh, const char* list, int outHigh, char* out,
                bool* found);
void SearchEnvPath(int nameHigh, const char* name, const char* variable, int outHigh, char* out,
                   bool* found);
bool HasExtension(int high, const char* name);
bool LastBackslash(const char* name, int* pos);
void FindFile(int labelHigh, const char* label, int dirsHigh, const char* dirs, int nameHigh,
              const char* name, int extHigh, const char* ext, int outHigh, char* out,
              FileIO::FileRec** file, bool cursor, bool* found);
void FindByKind(int nameHigh, const char* name, int kind, int outHigh, char* out, FileIO::FileRec** file,
                bool* found);
bool Exists(int high, const char* name);
bool ExistsOnPath(int high, const char* name);

// The cursor flag of FindFile: called with true to show the arrow and false to put the previous
// cursor back (installed by the views; nothing by default).
void SetCursorHook(void (*hook)(bool arrow));

}  // namespace FilePath

namespace MemBlock {

struct Procs {
  void* (*allocate)(uint32_t size);
  void (*free)(void** holder);
  bool (*check)(void* block);
  void* (*lock)(void* block);
  void (*unlock)(void* block);
  void (*notify1)();
  void (*notify2)();
  void (*notify3)();
};

void Init();
// The installed procedures (valid after Init).
const Procs& Installed();

}  // namespace MemBlock
