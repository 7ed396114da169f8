// The archive encoding every one of our editor streams uses for texts: a byte length below 255,
// else 0xFF and a 16-bit length below 0xFFFF, else 0xFFFF and a 32-bit length; then the bytes.
#pragma once

#include <pf/bytes.h>

#include <string>
#include <string_view>

namespace paneler {

void WriteArchiveString(pf::ByteWriter& out, std::string_view text);
bool ReadArchiveString(pf::ByteReader& in, std::string& text);

}  // namespace paneler
