// Writes the module tests' resource fixture: mkres <file> <who>.
#include <fstream>

#include "resbuild.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  resbuild::Image img = resbuild::Fixture(argv[2]);
  const auto& b = img.bytes();
  std::ofstream f(argv[1], std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return f ? 0 : 1;
}
