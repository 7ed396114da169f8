// The layer's two single-byte code pages (Windows-1252 as ANSI, 437 as OEM), their letter classes,
// and UTF-8: shared by the string functions, the console and anything that crosses to the host.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "pfi/cp1252.h"

namespace pf {

enum class CodePage { Ansi, Oem, Utf8 };

// Which of our code pages a platform code page number names; false for one we do not have.
PFAPI bool ResolveCodePage(UINT codePage, CodePage& out);

// Code page 437 to and from UTF-16 (Windows-1252's are in the core's pfi/cp1252.h).
PFAPI WCHAR OemToUnicode(unsigned char c);
PFAPI int UnicodeToOem(WCHAR w);

// Windows-1252 letter classes (ß, µ, ƒ are lower case without an upper case).
PFAPI bool AnsiIsUpper(unsigned char c);
PFAPI bool AnsiIsLower(unsigned char c);
PFAPI bool AnsiIsAlpha(unsigned char c);

// Windows-1252 <-> 437 for the CharToOem family: the equal character, else a near one, else '?'.
PFAPI unsigned char AnsiCharToOem(unsigned char c);
PFAPI unsigned char OemCharToAnsi(unsigned char c);

}  // namespace pf
