// A view over a ring of numbered messages (the trace view, the spy view): its lines are the
// messages held, and new ones make the newest the current line.
#pragma once

#include <cstdint>

#include "dbg/viewmgr.h"

namespace RingView {
// `count` messages held, `fresh` when some are not yet shown: the line count follows the ring,
// the current line moves to the last (the previous one remembered; one less once the ring is
// full and the lines move up) and the view is redrawn (dirty {12}); an empty ring has no lines and
// line 1 current.
inline void Rebuild(ViewRec& view, int count, bool fresh) {
  if (count == 0) {
    view.lineCount = 0;
    view.currentLine = 1;
    return;
  }
  if (!fresh) {
    view.dirty = 0;
    return;
  }
  view.previousLine = view.lineCount == count ? uint16_t(view.currentLine - 1) : view.currentLine;
  view.lineCount = uint16_t(count);
  view.currentLine = uint16_t(count);
  view.dirty = 1u << 12;
}
}  // namespace RingView
