// Writes the menu tests' resource image: pfuser_mkmenures <file>.
#include <fstream>

#include "menu_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const resbuild::Image img = menufix::Fixture();
  const auto& b = img.bytes();
  std::ofstream f(argv[1], std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return f ? 0 : 1;
}
