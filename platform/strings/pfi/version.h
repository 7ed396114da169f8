// The platform identity that GetVersion and GetVersionExA answer: chosen by PF_WINVER, or switched
// at run time by a test.
#pragma once

#include <windows.h>

#include <string_view>

namespace pf {

enum class WinVer { NT, Win95, Win32s31, Win32sWfW };

// "NT", "95", "Win32s31", "Win32sWfW" (any case). False for anything else.
PFAPI bool ParseWinVer(std::string_view text, WinVer& out);
// The test override when set, else PF_WINVER (read on every call), else NT. An unknown PF_WINVER
// value counts as NT.
PFAPI WinVer CurrentWinVer();
PFAPI void SetWinVerForTests(WinVer v);
PFAPI void ClearWinVerForTests();

}  // namespace pf
