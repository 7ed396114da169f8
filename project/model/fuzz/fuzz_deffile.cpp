// Fuzz target: a module-definition file (.DEF) as the project manager reads it into the project's
// options, then the file it writes back from what it read.
#include "fuzz_common.h"

int PfFuzzModuleDefinitionFile(const uint8_t* data, size_t size) {
  roster_fuzz::Quiet quiet;
  SETPROJECTOPTIONS(2, 0);
  const std::string path = roster_fuzz::WriteInput("P.DEF", data, size);
  if (PARSEDEFFILE(path.c_str()) && getDefFileError() == 0) roster::WriteModuleDefinitionFile((roster_fuzz::Folder() + "\\BACK.DEF").c_str());
  FREEDEFIMPLIST();
  FREEDEFEXPLIST();
  roster::FreeDefKeptLines();
  return 0;
}
