// The text and window colours of each debugger view kind, which the views paint with and the
// colour panel reads and sets, and the mark that makes a kind's views redraw. A view's window
// colour is kept in its placement, so the workspace sets write it to the configuration file with
// the window's entry and bring it back with it (new entries: light grey); a kind without a view
// has the last colour set for it. The text colour of a kind is kept while the program runs; until
// it is set it follows the environment's plain text colour.
#pragma once

#include <windows.h>

namespace atrium::ViewColours {
constexpr COLORREF kDefaultWindow = RGB(192, 192, 192);
COLORREF Text(int kind);
COLORREF Window(int kind);
void Set(int kind, COLORREF text, COLORREF window);
// The window colour alone (the text colour stays as it is, set or following the environment's).
void SetWindow(int kind, COLORREF window);
// Marks the kind's views for redrawing.
void MarkRedraw(int kind);
int RedrawMarks(int kind);
// Back to the defaults, the marks cleared.
void Reset();
}  // namespace atrium::ViewColours
