// Stand-in of the editor host's paint pump until the host's own window helpers are built: lists
// that take the focus on a click first let every window repaint what is pending.
#pragma once

// Dispatches the WM_PAINT messages pending for the calling thread's windows.
void PumpPaintMessages();
