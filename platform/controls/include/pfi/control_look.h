// What the standard controls share in painting: control colours asked of the parent and the
// flat or three-dimensional look.
#pragma once

#include <windows.h>

#include <string>

namespace pf::ctl {

// Sends `msg` (WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, ...) to the control's parent with the DC and the
// control; when the parent answers no brush (a window that leaves it to DefWindowProcA), sets the
// default colours on the DC and answers the default brush. Never null.
PFAPI HBRUSH ControlColor(HWND ctl, HDC dc, UINT msg);
// The default colours of a control-colour message set on `dc`, and its brush.
PFAPI HBRUSH DefaultControlColor(HDC dc, UINT msg);

// Paints the non-client area of a control as the window system's default does (frame, edges,
// caption); `active` >= 0 redraws the caption as active (1) or inactive (0).
PFAPI void PaintNonClient(HWND hwnd, int active = -1);

// The window property that the 3-D controls library sets on a control it subclassed.
#define PF_LOOK3D_PROP "PfLook3d"
// True when the control draws the three-dimensional look: its dialog has DS_3DLOOK or the 3-D
// controls library gave it the look.
PFAPI bool Uses3dLook(HWND ctl);

// A window's text as it keeps it.
PFAPI std::string WindowText(HWND hwnd);
// A one-pixel line from (x1, y1) up to (not including) (x2, y2).
PFAPI void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);

// Text with & prefixes in the control's font: the mnemonic character (upper case) of a text, or 0.
PFAPI char MnemonicOf(const char* text);

}  // namespace pf::ctl
