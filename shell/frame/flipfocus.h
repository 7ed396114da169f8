// The focus flip behind the debugger's screen-flip option: the debugger's run commands call Flip
// each time they hand the screen to the program and back.
#pragma once

#include <windows.h>

#include <cstdint>

namespace atrium::FlipFocus {

// Module body: the flip state off, the option on, no remembered window.
void Init();
// The "Flip Screen" option as the debugger settings keep it.
void SetOption(bool on);
// The debug session's program-kind flag (set for programs of executable kind 4).
void SetProgramKindFlag(bool on);
// Toggles the flip state and answers 1 through `out`. Turning on with the option set gives the
// keyboard focus to the remembered window when the program-kind flag is set, and to no window
// otherwise; turning on with the option clear remembers the active window. Turning off changes
// nothing.
void Flip(uint8_t* out);
bool State();
HWND Remembered();

}  // namespace atrium::FlipFocus
