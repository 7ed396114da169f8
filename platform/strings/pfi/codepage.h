// The layer's two single-byte code pages (Windows-1252 as ANSI, 437 as OEM), their letter classes,
// and UTF-8: shared by the string functions, the console and anything that crosses to the host.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace pf {

enum class CodePage { Ansi, Oem, Utf8 };

// Which of our code pages a platform code page number names; false for one we do not have.
PFAPI bool ResolveCodePage(UINT codePage, CodePage& out);

// One byte to its UTF-16 unit. Windows-1252's five unassigned bytes (0x81 0x8D 0x8F 0x90 0x9D)
// map to the control characters of the same number and are reported as not `defined`.
PFAPI WCHAR AnsiToUnicode(unsigned char c, bool* defined = nullptr);
PFAPI WCHAR OemToUnicode(unsigned char c);
// A UTF-16 unit to a byte of the code page, or -1 when the code page has no such character.
PFAPI int UnicodeToAnsi(WCHAR w);
PFAPI int UnicodeToOem(WCHAR w);

// Windows-1252 letter classes and case mapping (ß, µ, ƒ have no upper case here and stay).
PFAPI unsigned char AnsiToUpperChar(unsigned char c);
PFAPI unsigned char AnsiToLowerChar(unsigned char c);
PFAPI bool AnsiIsUpper(unsigned char c);
PFAPI bool AnsiIsLower(unsigned char c);
PFAPI bool AnsiIsAlpha(unsigned char c);

// Windows-1252 <-> 437 for the CharToOem family: the equal character, else a near one, else '?'.
PFAPI unsigned char AnsiCharToOem(unsigned char c);
PFAPI unsigned char OemCharToAnsi(unsigned char c);

// Windows-1252 text as UTF-8 (for terminals and the host's streams).
PFAPI std::string AnsiTextToUtf8(std::string_view ansi);

}  // namespace pf
