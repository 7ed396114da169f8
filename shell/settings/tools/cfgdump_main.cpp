// atrium_cfgdump: lists an environment configuration file field by field.
//   atrium_cfgdump [--palette N] FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cfgdump.h"

// Reads the whole file into memory as binary, has Dump turn it into text for the chosen palette
// and prints that. Exits with 2 without a file name and 1 when the file cannot be opened.
int main(int argc, char** argv) {
  size_t palette = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--palette") == 0 && i + 1 < argc) palette = std::strtoul(argv[++i], nullptr, 10);
    else path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: atrium_cfgdump [--palette N] FILE\n");
    return 2;
  }
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "atrium_cfgdump: cannot open %s\n", path);
    return 1;
  }
  std::vector<uint8_t> bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  const std::string text = atrium::CfgDump::Dump(bytes, palette);
  std::fputs(text.c_str(), stdout);
  // Success is judged from the text itself: a dump holding "short file" is printed but exits with
  // 1.
  return text.find("short file") == std::string::npos ? 0 : 1;
}
