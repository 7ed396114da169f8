// The environment services' per-file option records and CFLAGS macro names (services/src/
// fileopts.cpp), built into `roster`, which calls them while it reads and writes option files and
// makefiles. The header keeps the name its callers include.
//
// Every operation works on the list of the current option set (GETFILELEVELOPTIONSHEAD); file
// names are kept relative to the project directory and compared without regard to case.
#pragma once

#include <windows.h>

struct sFileLevelOptions;

// A new record for the file, linked first in the current set's list; null when out of memory (the
// list is unchanged). No check is made for a record of the same file.
PFAPI sFileLevelOptions* AddNewFileLevelOptionsStruct(const char* fileName);
// The current set's record of the file, or null.
PFAPI sFileLevelOptions* FindFileLevelOptionsStruct(const char* fileName);
// Unlinks and frees the current set's record of the file; false when there is none.
PFAPI bool RemoveFileLevelOptionsStruct(const char* fileName);
// Frees every record of the current set's list and leaves its head null.
PFAPI void FreeFileLevelOptionsList(void);
// The macro names: "CFLAGS_" and a 16-bit signed counter (1 after a reset), counted up per name;
// the buffer holds at least 14 bytes.
PFAPI void ResetGenerationCounter(void);
PFAPI void GenerateCFLAGSSymbol(char* buffer);
