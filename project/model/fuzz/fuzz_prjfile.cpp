// Fuzz target: a project file (.PRJ) as the project manager reads it when it opens a project: the
// check of its kind, the header with the names of the project's own files, and every member line.
#include "fuzz_common.h"
#include "roster_members.h"

int PfFuzzProjectFile(const uint8_t* data, size_t size) {
  roster_fuzz::Quiet quiet;
  const std::string path = roster_fuzz::WriteInput("P.PRJ", data, size);
  isThisProjectFileSupported(path.c_str());
  {
    roster::PrjFileReader r(path.c_str());
    for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) GetFileKind(n->name);
  }
  return 0;
}
