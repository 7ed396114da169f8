// The services' per-file option records and the names of their makefile macros. Each option set
// of the open project keeps the files that carry options of their own in a singly linked list,
// headed in the set itself (GETFILELEVELOPTIONSHEAD answers the current set's head); the list owns
// its records. Names are kept relative to the project directory and compared without regard to
// case, so a file given by its full path finds the record made for its relative name.
//
// The project manager calls these while it reads and writes option files and makefiles, below the
// services' library in the link order, so this file is a library of its own that `roster` links
// and exports the names of (fileopts.h keeps the declarations its callers include).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "fileopts.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace fileopts_impl {

// The counter behind the generated macro names: 16 bits, signed, as the makefiles have it.
int16_t g_cflagsCounter = 1;

// The file's name relative to the project directory, in a buffer of the record's size.
void RelativeName(const char* path, char (&buffer)[260]) {
  lstrcpynA(buffer, path ? path : "", sizeof buffer);
  RELATIVEBASE(buffer);
}

}  // namespace fileopts_impl

sFileLevelOptions* AddNewFileLevelOptionsStruct(const char* fileName) {
  char name[260];
  lstrcpynA(name, fileName ? fileName : "", sizeof name);
  sFileLevelOptions** head = GETFILELEVELOPTIONSHEAD();
  sFileLevelOptions* rec = new (std::nothrow) sFileLevelOptions();
  if (!rec) return nullptr;
  rec->next = *head;
  *head = rec;
  RELATIVEBASE(name);
  lstrcpynA(rec->fileName, name, sizeof rec->fileName);
  return rec;
}

sFileLevelOptions* FindFileLevelOptionsStruct(const char* fileName) {
  if (!fileName) return nullptr;
  char name[260];
  fileopts_impl::RelativeName(fileName, name);
  for (sFileLevelOptions* r = *GETFILELEVELOPTIONSHEAD(); r; r = r->next)
    if (lstrcmpiA(r->fileName, name) == 0) return r;
  return nullptr;
}

bool RemoveFileLevelOptionsStruct(const char* fileName) {
  if (!fileName) return false;
  char name[260];
  fileopts_impl::RelativeName(fileName, name);
  for (sFileLevelOptions** link = GETFILELEVELOPTIONSHEAD(); *link; link = &(*link)->next) {
    if (lstrcmpiA((*link)->fileName, name) == 0) {
      sFileLevelOptions* gone = *link;
      *link = gone->next;
      delete gone;
      return true;
    }
  }
  return false;
}

void FreeFileLevelOptionsList(void) {
  sFileLevelOptions** head = GETFILELEVELOPTIONSHEAD();
  for (sFileLevelOptions* r = *head; r;) {
    sFileLevelOptions* next = r->next;
    delete r;
    r = next;
  }
  *head = nullptr;
}

void ResetGenerationCounter(void) { fileopts_impl::g_cflagsCounter = 1; }

void GenerateCFLAGSSymbol(char* buffer) {
  if (!buffer) return;
  std::snprintf(buffer, 14, "CFLAGS_%d", static_cast<int>(fileopts_impl::g_cflagsCounter));
  fileopts_impl::g_cflagsCounter = static_cast<int16_t>(static_cast<uint16_t>(fileopts_impl::g_cflagsCounter) + 1u);
}
