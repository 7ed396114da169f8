// resdump: prints a .RES file resource by resource.
//   resdump [-16] [-digest] file.res
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "resfile.h"

// Reads a whole .RES file into memory, has resfile::Parse split it into entries and prints one
// line for each. The exit status is 2 for a missing name or a file that does not open, 1 for
// malformed contents and 0 otherwise.
int main(int argc, char** argv) {
  bool form16 = false, digest = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-16") == 0) form16 = true;
    else if (strcmp(argv[i], "-digest") == 0) digest = true;
    else name = argv[i];
  }
  if (!name) {
    fprintf(stderr, "usage: resdump [-16] [-digest] file.res\n");
    return 2;
  }
  FILE* f = pf_fopen(name, "rb");
  if (!f) {
    fprintf(stderr, "resdump: cannot open %s\n", name);
    return 2;
  }
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + r);
  fclose(f);
  std::vector<resfile::Entry> entries;
  std::string error;
  bool ok = resfile::Parse(bytes, form16, entries, error);
  // Printed before ok is checked, because Parse keeps the entries it read ahead of the faulty one.
  for (const auto& e : entries) printf("%s\n", resfile::Line(e, form16, digest).c_str());
  if (!ok) {
    fprintf(stderr, "resdump: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
