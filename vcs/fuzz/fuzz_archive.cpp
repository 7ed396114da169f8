// Fuzz target: an archive file as the version-control library reads it. Whatever it accepts is
// written back and must read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive.h"

int PfFuzzVcsArchive(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pf::Result<vcslib::Archive> parsed = vcslib::Parse(bytes);
  if (!parsed) return 0;
  const std::string written = vcslib::Serialize(parsed.value());
  pf::Result<vcslib::Archive> again = vcslib::Parse(written);
  if (!again || vcslib::Serialize(again.value()) != written) std::abort();
  return 0;
}
