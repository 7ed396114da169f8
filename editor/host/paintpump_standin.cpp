// Stand-in of the editor host's paint pump (see paintpump_standin.h).
#include "paintpump_standin.h"

#include <windows.h>

void PumpPaintMessages() {
  MSG msg;
  // Each window's WM_PAINT validates it; a window that does not is asked once at most per call.
  for (int guard = 0; guard < 256 && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++guard)
    DispatchMessageA(&msg);
}
