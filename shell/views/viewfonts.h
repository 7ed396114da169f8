// The six view fonts (tiny, small, medium, large, huge, bold) from the font file "QOVFONTS.FON"
// beside the program, with their metrics, and the change of a view's font.
#pragma once

#include <windows.h>

#include <string>

#include "atrium/hostrec.h"

namespace atrium::ViewFonts {

struct FontSpec {
  const char* face;
  int height, width, weight;
};
const FontSpec& Spec(int slot);

// Adds the font file "QOVFONTS.FON" and fills the six slots of the table with fonts and their
// metrics. The file is looked for along the DPATH folders, in the program's folder and along the
// PATH folders (never in the current folder first), with the debugger's log line for the search,
// else taken as ".\\QOVFONTS.FON"; when it cannot be added the system picks the nearest
// fixed-pitch fonts. Answers the path used.
std::string Load(HWND window, ViewFontEntry table[kViewFontCount]);

// The editor's error view (view kind 1): made by the bridge, and told when the view fonts change.
constexpr int kErrorViewKind = 1;
HWND CreateErrorView(void* windowDescription);
void UpdateErrorViewFonts();
void Free(ViewFontEntry table[kViewFontCount]);

// The text area's new height when the text top moves from oldTop to newTop: moving up by d grows
// it by d, moving down shrinks it by d, not below 0.
int TextHeightAfterMove(int height, int oldTop, int newTop);

// A view's font commands 230 to 234 (tiny to huge): the view takes the slot, its text area and
// scroll bars follow the new line height and it repaints. Nothing for the graphic data view.
bool SetViewFont(HWND view, int slot);

// Gives a control of a view the view's font and a horizontal extent of `characters` times the
// font's average character width (for list boxes); `redraw` as WM_SETFONT takes it.
void SetControlFont(HWND view, HWND control, int characters, bool redraw);

}  // namespace atrium::ViewFonts
