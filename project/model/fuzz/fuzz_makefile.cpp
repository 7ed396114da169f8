// Fuzz target: a generated makefile as the project manager reads it back into the project's
// options (the import of its own makefiles).
#include "fuzz_common.h"
#include "roster_members.h"

int PfFuzzProjectMakefile(const uint8_t* data, size_t size) {
  roster_fuzz::Quiet quiet;
  SETPROJECTOPTIONS(2, 0);
  roster_fuzz::ClearFileRecords();
  const std::string path = roster_fuzz::WriteInput("P.MAK", data, size);
  PARSEMAKE(path.c_str());
  roster_fuzz::ClearFileRecords();
  return 0;
}
