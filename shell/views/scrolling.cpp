// View scroll bars and scrolling (see scrolling.h).
#include "scrolling.h"

#include <windows.h>

#include <algorithm>

namespace atrium::ViewScroll {

// Works out bar ranges, visible lines and cursor moves for a text view by arithmetic alone,
// without touching a window or keeping state. Lines and scroll positions count from 1, and a
// maximum of 1 means that there is nothing to scroll. ChooseBars builds on the two maximum
// functions, while the line moves take the last visible line as LastShownLine computes it.
int TextTop(int lineHeight) { return lineHeight + 16 + 21; }

int HorizontalMaximum(const TextModel& m, int textWidth, int textHeight) {
  if (textHeight == 0) return 1;
  int cw = m.charWidth > 0 ? m.charWidth : 1;
  return std::max(1, m.longestLine + 1 - textWidth / cw);
}

int VerticalMaximum(const TextModel& m, int textHeight) {
  int lh = m.lineHeight > 0 ? m.lineHeight : 1;
  return std::max(1, m.lineCount + 1 - textHeight / lh);
}

// A bar takes space and can thereby make the other one necessary, so four combinations are tried,
// fewest bars first. The first whose needs match its assumption wins; if none does, the layout
// with both bars is returned.
BarLayout ChooseBars(const TextModel& m, int clientWidth, int clientHeight, int textTop, int vBarWidth,
                     int hBarHeight) {
  const bool tries[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
  BarLayout last;
  for (const auto& t : tries) {
    BarLayout b;
    b.vertical = t[0];
    b.horizontal = t[1];
    b.textWidth = clientWidth - 12 - (b.vertical ? vBarWidth : 0);
    b.textHeight = std::max(0, clientHeight - 6 - textTop);
    if (b.horizontal) b.textHeight = b.textHeight > hBarHeight ? b.textHeight - hBarHeight : 0;
    bool needH = false, needV = false;
    if (m.hasRanges) {
      b.hMaximum = HorizontalMaximum(m, b.textWidth, b.textHeight);
      b.vMaximum = VerticalMaximum(m, b.textHeight);
      needH = b.hMaximum > 1;
      needV = b.vMaximum > 1;
    }
    last = b;
    if (needH == b.horizontal && needV == b.vertical) return b;
  }
  return last;
}

int LastShownLine(int lineCount, int topLine, int textHeight, int lineHeight) {
  if (lineHeight <= 0 || textHeight < lineHeight) return topLine;
  return std::min(lineCount, topLine + textHeight / lineHeight - 1);
}

int ScrollTo(int code, int thumb, int position, int maximum, int page) {
  int to = position;
  switch (code) {
    case SB_LINEUP:
      to = position - 1;
      break;
    case SB_LINEDOWN:
      to = position + 1;
      break;
    case SB_PAGEUP:
      to = position - page;
      break;
    case SB_PAGEDOWN:
      to = position + page;
      break;
    case SB_THUMBTRACK:
      to = thumb;
      break;
    default:  // SB_THUMBPOSITION only resets the bar to the current position
      break;
  }
  return std::clamp(to, 1, std::max(1, maximum));
}

// At the top line the text scrolls with the cursor; from below the visible part the cursor jumps
// to the last shown line; from above it nothing moves.
LineMove LineUp(int current, int top, int lastShown) {
  LineMove m;
  if (current <= 1 || current < top) return m;
  m.moves = true;
  if (current == top) {
    m.scroll = -1;
    m.newLine = current - 1;
  } else if (current > lastShown) {
    m.newLine = lastShown;
  } else {
    m.newLine = current - 1;
  }
  return m;
}

// The mirror of LineUp, except that refused also scrolls by one on a move inside the visible part.
LineMove LineDown(int current, int top, int lastShown, int lineCount, bool refused) {
  LineMove m;
  if (current >= lineCount || current > lastShown) return m;
  m.moves = true;
  if (current == lastShown) {
    m.newLine = current + 1;
    m.scroll = 1;
  } else if (current < top) {
    m.newLine = top;
  } else {
    m.newLine = current + 1;
    if (refused) m.scroll = 1;
  }
  return m;
}

int ShownLines(int textHeight, int descent, int lineHeight) {
  if (lineHeight <= 0) return 0;
  return std::max(0, (textHeight - descent) / lineHeight);
}

int RecentredTopLine(int target, int lineCount, int shown) {
  // With one visible line the general formula would give target + 1 and hide the target.
  if (shown == 1) return target;
  if (shown >= lineCount || target <= shown / 2) return 1;
  if (target > lineCount - shown / 2) return lineCount + 1 - shown;
  return target + 1 - shown / 2;
}

}  // namespace atrium::ViewScroll
