// Test helper: closes the text windows that show the editor's shared buffers (each frame takes
// its view and pane along, and with them the buffers' references).
#pragma once

#include <windows.h>

#include <vector>

#include "edpane.h"
#include "linesrv.h"

inline void CloseTextWindows() {
  std::vector<HWND> frames;
  linesrv::ForEachShared([&](cEditBuffer* b) {
    for (cEditPane* p = cEditPane::FirstPaneOf(b); p; p = cEditPane::NextPaneOf(p, b))
      frames.push_back(GetAncestor(p->Window(), GA_ROOT));
  });
  for (HWND frame : frames)
    if (IsWindow(frame)) DestroyWindow(frame);
}
