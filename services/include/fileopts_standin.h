// Stand-in for the environment services' list of per-file option records, until the services
// are built: the records of a set are linked at the head of that set's list, which the project
// manager holds for the current set (GETFILELEVELOPTIONSHEAD). Built into `roster`.
#pragma once

#include <windows.h>

struct sFileLevelOptions;

// A new record for the file, linked first in the current set's list; null when out of memory.
PFAPI sFileLevelOptions* AddNewFileLevelOptionsStruct(const char* fileName);
// The current set's record of the file (names compared without regard to case), or null.
PFAPI sFileLevelOptions* FindFileLevelOptionsStruct(const char* fileName);
// Unlinks and frees the current set's record of the file; false when there is none.
PFAPI bool RemoveFileLevelOptionsStruct(const char* fileName);
