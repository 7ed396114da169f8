// Fuzz target: both readers of the converter (COFF objects, OMF objects and libraries) over any
// bytes. Whatever COFF the converter accepts must convert back from the OMF it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "omfconv.h"

int PfFuzzOmfconv(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  auto omf = omfconv::CoffToOmf(in, "fuzz.obj");
  if (omf.ok() && !omfconv::OmfToCoff(*omf, "fuzz.omf").ok()) std::abort();
  auto coff = omfconv::OmfToCoff(in, "fuzz.omf");
  if (coff.ok() && omfconv::Classify(*coff) == omfconv::FileKind::kCoffObject &&
      !omfconv::CoffToOmf(*coff, "fuzz.obj").ok())
    std::abort();
  (void)omfconv::OmfLibraryToCoffArchive(in, "fuzz.lib");
  return 0;
}
