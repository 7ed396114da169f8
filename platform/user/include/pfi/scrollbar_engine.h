// Inside the window system: the one scroll-bar implementation that a window's own bars and the
// "ScrollBar" control share: the values of a bar, its geometry and painting, and the tracking loop.
#pragma once

#include <windows.h>

namespace pf::user::scroll {

// The values of one bar. Window bars start at 0 .. 100, controls at 0 .. 0.
struct Bar {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool tracking = false;  // the thumb is being dragged: it is drawn at trackPos
  UINT disabled = 0;      // ESB_DISABLE_LTUP / ESB_DISABLE_RTDN bits
};

// The highest position the values allow: max - (page - 1) when a page is set.
PFAPI int MaxPos(const Bar& b);

// Values of a window's bar (SB_HORZ, SB_VERT) or of a scroll-bar control (SB_CTL, kept by the
// window system for the control's window). False for an unknown window.
PFAPI bool GetBar(HWND hwnd, int which, Bar* out);
// Sets the fields of SCROLLINFO named by fMask (clamping page and position), answers the new
// position; no painting (the callers redraw).
PFAPI int SetBar(HWND hwnd, int which, const SCROLLINFO& si);
PFAPI void SetBarDisabled(HWND hwnd, int which, UINT esbBits);

// The parts of a bar.
enum Part { kNone = 0, kLineUp, kPageUp, kThumb, kPageDown, kLineDown };

struct Layout {
  bool vertical = true;
  RECT bar{};       // the whole bar
  RECT lineUp{}, lineDown{}, thumb{};  // thumb empty when there is none
  int trackStart = 0, trackEnd = 0;    // the pixels between the arrows, along the bar
};
PFAPI Layout MakeLayout(const RECT& bar, bool vertical, const Bar& b);
PFAPI Part HitPart(const Layout& l, POINT p);

// Paints a bar in `dc` (coordinates of `bar`); `trackBrush` fills the track (null: the system
// colour), `pressed` shows a part held down; `enabled` false greys the whole bar.
PFAPI void PaintBar(HDC dc, const RECT& bar, bool vertical, const Bar& b, bool enabled, HBRUSH trackBrush,
                    Part pressed = kNone);
// An arrow button as the bars draw theirs (dir: 0 up, 1 down, 2 left, 3 right); combo boxes use it.
PFAPI void PaintArrowButton(HDC dc, const RECT& r, int dir, bool pressed, bool enabled);
// The size box / size grip of a control (or the corner between a window's two bars).
PFAPI void PaintSizeBox(HDC dc, const RECT& r, bool grip);

// The tracking loop of a press at `screen` on a bar: `owner` holds the bar (`which`: SB_HORZ,
// SB_VERT, SB_CTL), `notify` gets WM_HSCROLL/WM_VSCROLL (lParam: `ctl`, null for window bars).
// `barScreen` locates the bar; `repaint` draws the bar as it is now (with the pressed part).
// Answers false when the press was not on an enabled part.
using RepaintFn = void (*)(HWND owner, int which, Part pressed);
PFAPI bool Track(HWND owner, int which, bool vertical, const RECT& barScreen, POINT screen, HWND notify, HWND ctl,
                 RepaintFn repaint);

// The first delay and the repeat interval of a held arrow or page area, in milliseconds.
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatInterval = 50;

}  // namespace pf::user::scroll
