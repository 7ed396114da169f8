// Pieces of the resource-script writer shared by the templates and the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paneler {

// A control or caption text between double quotes, escaped as the resource compiler reads it.
std::string QuoteText(const std::string& text);
// Bytes as "0x%04X" words and a trailing single byte as "\x%02X" in double quotes, joined by ", ".
std::string DataValues(const uint8_t* data, size_t size);

}  // namespace paneler
