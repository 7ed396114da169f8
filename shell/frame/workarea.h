// The screen work area (the desktop without the system task bar and a docked office bar), its
// change tracking, centring on the main window and the environment's own window classes.
#pragma once

#include <windows.h>

namespace atrium::Frame {

// The work area of a desktop rectangle with the task bar and the office bar, when they exist
// (null: none). The office bar counts only when it is 33 pixels wide or 32 pixels high.
RECT ComputeWorkArea(const RECT& desktop, const RECT* taskbar, const RECT* officeBar);

// The work area of the layer's screen, from the windows of classes "Shell_TrayWnd" and
// "MOM Class"; cached until ForgetWorkArea.
void GetWorkArea(RECT* out);
void GetCachedWorkArea(RECT* out);
int WorkAreaWidth();
int WorkAreaHeight();
void ForgetWorkArea();
// The system task bar (on systems from version 3.95 on), or null.
HWND FindTaskbar();

// The change of the work area against the remembered one; false when nothing changed. With
// `remember` the current area becomes the remembered one.
bool TrackWorkAreaChange(int* dx, int* dy, int* dwidth, int* dheight, bool remember);
void GetRememberedWorkArea(int* left, int* top, int* right, int* bottom);
void SetRememberedWorkArea(int left, int top, int right, int bottom);

// A window's answer to WM_GETMINMAXINFO for its maximised size and position: the main window's
// work area, the screen area its tool boxes leave free.
void MaxToWorkArea(HWND window, MINMAXINFO* info);

// A rectangle of the size centred on the main window (inclusive corners), or on the screen when
// the screen is at most 200 pixels high or the main window is narrower or lower than the size.
RECT CenterOnRect(const RECT& mainRect, int screenWidth, int screenHeight, int width, int height);
void CenterOnMain(HWND mainWindow, int width, int height, RECT* out);
void CenterWindow(HWND mainWindow, HWND window);

// True when the window's class name begins with the brand word "Peerline".
bool IsOwnWindowClass(HWND window);

}  // namespace atrium::Frame
