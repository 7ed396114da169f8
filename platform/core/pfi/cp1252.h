// Windows-1252, the layer's ANSI code page: its characters, case mapping, and UTF-8 for the host.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace pf {

// One byte to its UTF-16 unit. The five unassigned bytes (0x81 0x8D 0x8F 0x90 0x9D) map to the
// control characters of the same number and are reported as not `defined`.
PFAPI WCHAR AnsiToUnicode(unsigned char c, bool* defined = nullptr);
// A UTF-16 unit to its byte, or -1 when the code page has no such character.
PFAPI int UnicodeToAnsi(WCHAR w);

// Case mapping of letters (ß, µ and ƒ have no upper case here and stay).
PFAPI unsigned char AnsiToUpperChar(unsigned char c);
PFAPI unsigned char AnsiToLowerChar(unsigned char c);
// Names compared without regard to case.
PFAPI bool EqualNoCase(std::string_view a, std::string_view b);

// Text conversions between Windows-1252 and UTF-8; characters without a form become '?'.
PFAPI std::string AnsiToUtf8(std::string_view ansi);
PFAPI std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace pf
