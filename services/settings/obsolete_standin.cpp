// Stand-in for the settings services' name-block pruning (see obsolete_standin.h).
#include "obsolete_standin.h"

#include <windows.h>

#include <cstring>

#include "roster_members.h"

namespace settings {

namespace {
bool IsProjectMember(const char* name) {
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (lstrcmpiA(n->name, name) == 0) return true;
  return false;
}
}  // namespace

char* RemoveObsoleteFiles(char* block) {
  if (!block) return nullptr;
  char* write = block;
  // With names a, b and c, b being no member, read visits offsets 0, 2 and 4 while write waits at
  // 2: c lands there and the closing NUL goes to 4.
  for (char* read = block; *read;) {
    std::size_t size = std::strlen(read) + 1;
    if (IsProjectMember(read)) {
      // The two ranges overlap when the names removed so far take fewer bytes than this one, hence
      // memmove.
      if (write != read) std::memmove(write, read, size);
      write += size;
    }
    read += size;
  }
  *write = '\0';
  return block;
}

}  // namespace settings
