// Placing the debugger's dialogs and windows: centred over the main window by the shell's
// centring procedure.
#pragma once

#include <windows.h>

#include <functional>

namespace Util {
// The shell's centring procedure: the rectangle of a window of the size over the main window.
using CentreProc = std::function<void(HWND mainWindow, int width, int height, RECT* out)>;
void SetCentreProc(HWND mainWindow, CentreProc proc);
// Moves the window (its size kept, nothing repainted) to where the centring procedure puts it;
// nothing while none is installed.
void CenterWindow(HWND window);
}  // namespace Util
