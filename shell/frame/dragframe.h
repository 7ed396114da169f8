// The frame that follows a drag of a toolbox, a toolbox edge or a view's title strip: drawn with
// XOR on the screen (the rectangle and, for a floating shape, a second one 1 pixel inside), so that
// drawing it again at the same place takes it away.
#pragma once

#include <windows.h>

namespace atrium::DragFrame {

// Takes the last frame away and draws the new one.
void Draw(const RECT& r, bool doubled);
// Takes the frame away (nothing when none is shown).
void Erase();
// True with the rectangle while a frame is shown.
bool Shown(RECT* out);

}  // namespace atrium::DragFrame
