// A field-by-field text listing of a configuration file's bytes, read on its own (not through the
// loader) so that what the loader and the writer do can be checked against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atrium::CfgDump {

// The listing; `paletteBytes` is the size of the palette state block the file holds. A file that
// ends early is listed up to where it ends, followed by "short file".
std::string Dump(const std::vector<uint8_t>& bytes, size_t paletteBytes);

}  // namespace atrium::CfgDump
