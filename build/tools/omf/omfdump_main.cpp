// omfdump: prints the text dump of OMF libraries and object files.
#include <fstream>
#include <cstdio>
#include <iterator>

#include "omf_dump.h"

// Writes each file's dump to standard output and its complaints to standard error, going on to the
// next file after a failure. A damaged file's dump is still printed. The status is 2 without
// arguments, 1 after trouble with at least one file, otherwise 0.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: omfdump file...\n", stderr);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "omfdump: cannot open %s\n", argv[i]);
      status = 1;
      continue;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    bool damaged = false;
    std::fputs(omf::DumpOmf(bytes, damaged).c_str(), stdout);
    if (damaged) {
      std::fprintf(stderr, "omfdump: %s: some records cannot be read (marked \"bad\" in the dump)\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
