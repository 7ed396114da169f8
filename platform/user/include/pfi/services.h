// Inside the window system's services: the work area other code reads, and the driver's file drop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pf::user {

// The desktop without the bars that claim screen edges (SPI_GETWORKAREA); the whole screen until
// SPI_SETWORKAREA changes it.
PFAPI RECT WorkArea();

// Drops files on a window as the shell would: builds the drop block (`pt` in the window's client
// coordinates) and posts WM_DROPFILES with it. Answers false, posting nothing, when the window does
// not accept files (WS_EX_ACCEPTFILES) or is unknown. The receiver frees the block (DragFinish).
PFAPI bool DropFiles(HWND hwnd, POINT pt, const std::vector<std::string>& files);

}  // namespace pf::user
