// The keyboard layout the window system types with: the US layout (the default), or a layout
// whose brackets, braces, backslash, bar and tilde need AltGr (Ctrl+Alt) and whose own keys give
// accented letters there instead. PF_KEYBOARD=altgr selects the second at start; tests switch with
// SelectKeyboardLayout.
#pragma once

#include <windows.h>

namespace pf::user {

enum class KeyboardLayout { kUnitedStates, kAltGr };

PFAPI void SelectKeyboardLayout(KeyboardLayout layout);
PFAPI KeyboardLayout CurrentKeyboardLayout();

}  // namespace pf::user
