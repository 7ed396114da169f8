// Fuzz target: pe-run's image checks over any bytes, as the runner makes them before it maps a
// program or DLL: the headers, the sections copied into the image, and the data directories the
// loader then walks (relocations, imports, exports, thread-local storage).
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include "peimage.h"
}

// Images larger than this are checked by their headers only (the copy would only cost time).
constexpr unsigned kFuzzImageLimit = 64u << 20;

int PfFuzzPeImage(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  pe_layout l{};
  if (pe_readHeaders(data, static_cast<unsigned>(size), &l)) return 0;
  if (l.size > kFuzzImageLimit) return 0;
  std::vector<unsigned char> img(l.size, 0);
  pe_copySections(data, static_cast<unsigned>(size), &l, img.data());
  pe_checkDirectories(img.data(), &l);
  return 0;
}
