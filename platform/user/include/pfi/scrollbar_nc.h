// Inside the window system: the scroll bars of a window's non-client area, for the default window
// procedure's WM_NCPAINT and WM_NCLBUTTONDOWN.
#pragma once

#include <windows.h>

// Paints the window's WS_VSCROLL/WS_HSCROLL bars (and the corner box between them) into the
// window DC (origin at the window's top-left corner).
PFAPI void PaintWindowScrollBars(HWND hwnd, HDC windowDC);

// A button press at HTVSCROLL/HTHSCROLL (screen point): tracks the bar with the mouse captured
// until the button is released, sending WM_VSCROLL/WM_HSCROLL to the window (arrows and page parts
// repeat on the window system's timers). False when hitCode is not one of the window's bars.
PFAPI bool TrackWindowScrollBar(HWND hwnd, int hitCode, POINT screen);
