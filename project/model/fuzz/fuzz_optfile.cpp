// Fuzz target: a project's option file (.OPN) as the project manager reads it: both option sets
// with their file-level records; what it reads whole is written back and must read again.
#include <cstdlib>

#include "fuzz_common.h"

int PfFuzzOptionFile(const uint8_t* data, size_t size) {
  roster_fuzz::Quiet quiet;
  const std::string path = roster_fuzz::WriteInput("P.OPN", data, size);
  SETPROJECTOPTIONS(2, 0);
  roster_fuzz::ClearFileRecords();
  roster::IsOptionFile(path.c_str());
  FILE* f = pf_fopen(path.c_str(), "rb");
  if (!f) return 0;
  const int rc = roster::ReadOptionSets(f);
  std::fclose(f);
  if (rc == 0) {
    const std::string back = roster_fuzz::Folder() + "\\BACK.OPN";
    if (FILE* w = pf_fopen(back.c_str(), "wb")) {
      const int wrote = roster::WriteOptionSets(w);
      std::fclose(w);
      if (wrote == 0) {
        FILE* again = pf_fopen(back.c_str(), "rb");
        const int reread = again ? roster::ReadOptionSets(again) : -2;
        if (again) std::fclose(again);
        if (reread != 0) std::abort();  // what was read whole and written must read back
      }
    }
  }
  SETPROJECTOPTIONS(2, 0);
  roster_fuzz::ClearFileRecords();
  return 0;
}
