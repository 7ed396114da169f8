// Placing the debugger's dialogs and windows (dbg/utilwin.h).
#include "dbg/utilwin.h"

namespace Util {
namespace {
// Moves a window to the corner an installed procedure computes from its size, keeping its size and
// stacking order; until SetCentreProc supplies that procedure, windows stay where they are.
HWND uw_main = nullptr;
CentreProc uw_centre;
}  // namespace

void SetCentreProc(HWND mainWindow, CentreProc proc) {
  uw_main = mainWindow;
  uw_centre = std::move(proc);
}

void CenterWindow(HWND window) {
  RECT r{};
  if (!uw_centre || !window || !GetWindowRect(window, &r)) return;
  RECT to{};
  uw_centre(uw_main, int(r.right - r.left), int(r.bottom - r.top), &to);
  SetWindowPos(window, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}
}  // namespace Util
