// Stand-in for the environment services' per-file option records (see fileopts_standin.h).
#include "fileopts_standin.h"

#include <cstring>
#include <new>

#include "roster_options.h"

// Keeps option records in a singly linked heap list reached through GETFILELEVELOPTIONSHEAD,
// looked up by file name without regard to case.
sFileLevelOptions* AddNewFileLevelOptionsStruct(const char* fileName) {
  sFileLevelOptions** head = GETFILELEVELOPTIONSHEAD();
  sFileLevelOptions* rec = new (std::nothrow) sFileLevelOptions();
  if (!rec) return nullptr;
  roster::CopyField(rec->fileName, sizeof rec->fileName, fileName);
  // Goes in front, so of two records with the same name the newer is found and removed first.
  rec->next = *head;
  *head = rec;
  return rec;
}

sFileLevelOptions* FindFileLevelOptionsStruct(const char* fileName) {
  if (!fileName) return nullptr;
  for (sFileLevelOptions* r = *GETFILELEVELOPTIONSHEAD(); r; r = r->next)
    if (lstrcmpiA(r->fileName, fileName) == 0) return r;
  return nullptr;
}

bool RemoveFileLevelOptionsStruct(const char* fileName) {
  if (!fileName) return false;
  // Walks the links themselves, so removing the first record updates the head without a special
  // case.
  for (sFileLevelOptions** link = GETFILELEVELOPTIONSHEAD(); *link; link = &(*link)->next) {
    if (lstrcmpiA((*link)->fileName, fileName) == 0) {
      sFileLevelOptions* gone = *link;
      *link = gone->next;
      // Pointers to this record handed out earlier are invalid from here on.
      delete gone;
      return true;
    }
  }
  return false;
}
