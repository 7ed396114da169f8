// atrium_make_defcfg: writes the default configuration file "QOVDEF32.CFG" from the environment's
// built-in defaults (options, both exception lists, one workspace set "Editing"). The build runs
// it and places the file beside the program, which copies it when a user has no file yet.
//   atrium_make_defcfg OUTPUT
#include <cstdio>
#include <vector>

#include "options.h"
#include "workspace_sets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: atrium_make_defcfg OUTPUT\n");
    return 2;
  }
  // The entries' sizes follow the layer's screen, which the build fixes.
  atrium::Options::SetDefaults();
  atrium::Options::Apply();
  const std::vector<uint8_t> bytes = atrium::Options::Serialise();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::fprintf(stderr, "atrium_make_defcfg: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "atrium_make_defcfg: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
