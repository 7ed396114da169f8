// A text dump of an OMF library or object file: the header, every module with its records, the end
// record and every dictionary entry. Tests compare dumps; `omfdump` prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace omf {

// Never fails: what cannot be read is named in the dump ("bad record at ...").
std::string DumpOmf(const std::vector<uint8_t>& file);
// The same; `damaged` tells whether some record or dictionary entry could not be read.
std::string DumpOmf(const std::vector<uint8_t>& file, bool& damaged);

}  // namespace omf
