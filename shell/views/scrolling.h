// The geometry of a view's text area and scroll bars, the choice of bars, scroll moves, the line
// keys and the recentring of a view on its target line.
#pragma once

namespace atrium::ViewScroll {

// The top of the text area for a font's line height (header band of 16 below the title bar).
int TextTop(int lineHeight);

struct TextModel {
  bool hasRanges = true;  // false: the view shows no bars at all (no state, source or plug-in view...)
  int lineCount = 0;
  int longestLine = 0;  // in columns
  int charWidth = 8;
  int lineHeight = 16;
};

struct BarLayout {
  bool vertical = false, horizontal = false;
  int textWidth = 0, textHeight = 0;
  int hMaximum = 1, vMaximum = 1;
};

// The ranges for a text area: horizontal maximum (1 when the area has no height) and vertical.
int HorizontalMaximum(const TextModel& m, int textWidth, int textHeight);
int VerticalMaximum(const TextModel& m, int textHeight);
// Tries none, vertical only, horizontal only and both, and takes the first combination whose
// computed bars agree with the assumed ones (both when none agrees).
BarLayout ChooseBars(const TextModel& m, int clientWidth, int clientHeight, int textTop, int vBarWidth,
                     int hBarHeight);

// The last line shown: the top line when the area is lower than one line.
int LastShownLine(int lineCount, int topLine, int textHeight, int lineHeight);

// A scroll request: the window's scroll codes (SB_LINEUP ...) with the thumb position.
// Answers the new position clamped into 1..maximum; `page` is the page step.
int ScrollTo(int code, int thumb, int position, int maximum, int page);

// Line keys: the new current line and the scroll the key asks for first (-1 up, +1 down, 0 none).
struct LineMove {
  bool moves = false;
  int newLine = 0;
  int scroll = 0;
};
LineMove LineUp(int current, int top, int lastShown);
// `refused`: the kind's hit test refuses line current + 1 at the current column.
LineMove LineDown(int current, int top, int lastShown, int lineCount, bool refused);

// The top line that recentres a view on its target line with `shown` lines showing.
int RecentredTopLine(int target, int lineCount, int shown);
// The number of lines shown in a text area.
int ShownLines(int textHeight, int descent, int lineHeight);

}  // namespace atrium::ViewScroll
