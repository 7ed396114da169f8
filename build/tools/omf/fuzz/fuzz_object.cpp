// Fuzz target: the OMF record and library reader (as the dump uses it) over any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "omf_dump.h"

int PfFuzzOmfObject(const uint8_t* data, size_t size) {
  bool damaged = false;
  omf::DumpOmf(std::vector<uint8_t>(data, data + size), damaged);
  return 0;
}
