// The Color page of the Environment Settings dialog ("SELCOLORSDLGBOX"): four colour samples
// (plain text, background, 3-D highlight, 3-D shade) over the hidden buttons 211, 213, 215 and 217
// with their labels 212 to 218, the focused one framed with a hatched brush; "Change Color..."
// (220) or a double click opens the colour chooser and previews the colour at once. OK keeps the
// colours, Cancel puts the ones from the opening back. Enter does not end the dialog: the frame's
// default button becomes the hidden 1236.
#pragma once

#include <windows.h>

#include "colors.h"

namespace atrium::ColorPage {

constexpr char kTemplate[] = "SELCOLORSDLGBOX";

struct Record {
  Colors::ColorSet copy{}, saved{};
  int focus = 0;  // 0..3: the focused sample
};

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
// The slot a sample edits (0..3 -> 0, 1, 4, 5).
int SampleSlot(int sample);

}  // namespace atrium::ColorPage
