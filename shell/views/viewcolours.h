// The text and window colours of each debugger view kind, as the colour panel reads and sets them,
// and the mark that makes a kind's views redraw. Until the debug session keeps them this is a
// stand-in (viewcolours_standin.cpp): black text on white for every kind, the marks counted.
#pragma once

#include <windows.h>

namespace atrium::ViewColours {
COLORREF Text(int kind);
COLORREF Window(int kind);
void Set(int kind, COLORREF text, COLORREF window);
// Marks the kind's views for redrawing.
void MarkRedraw(int kind);
int RedrawMarks(int kind);
// Back to the defaults, the marks cleared.
void Reset();
}  // namespace atrium::ViewColours
