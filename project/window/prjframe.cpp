// The project window frame's rules (prjframe.h).
#include "prjframe.h"

namespace prjframe {

namespace {
// Stores the edges as origin plus extent: {100, 50, 740, 530} becomes left 100, top 50, width 640,
// height 480. The fields are 16 bits wide, so coordinates must fit that range.
void PfCopy(ViewPlacementRec& rec, const RECT& r) {
  rec.left = static_cast<int16_t>(r.left);
  rec.top = static_cast<int16_t>(r.top);
  rec.width = static_cast<int16_t>(r.right - r.left);
  rec.height = static_cast<int16_t>(r.bottom - r.top);
}
}  // namespace

PlacementStep OnClose(ViewPlacementRec& rec) {
  rec.hidden = 1;
  return {true, false};
}

// The record keeps the window's normal rectangle: a maximized window's place and size are the
// host's free rectangle, which the window takes again whenever it is maximized, so they are not
// copied (restoring, a maximized record made again at start-up, comes back to the normal place).
PlacementStep OnSize(ViewPlacementRec& rec, UINT sizeType, const RECT& rect) {
  // OnSysCommand sets or clears the maximized flag before default handling resizes the window, so
  // a maximize is already excluded here and a restore is copied again.
  if (sizeType != SIZE_MINIMIZED && sizeType != SIZE_MAXIMIZED && !rec.maximized) PfCopy(rec, rect);
  return {rec.hidden != 0, true};
}

PlacementStep OnMove(ViewPlacementRec& rec, const RECT& rect) {
  // WM_MOVE carries no size type, so the record's own flags decide whether this is the normal
  // place.
  if (!rec.hidden && !rec.maximized) PfCopy(rec, rect);
  return {rec.hidden != 0, true};
}

PlacementStep OnShowWindow(ViewPlacementRec& rec, bool shown) {
  rec.hidden = shown ? 0 : 1;
  return {false, true};
}

PlacementStep OnQueryOpen(ViewPlacementRec& rec) {
  rec.hidden = 0;
  return {false, true};
}

PlacementStep OnSysCommand(ViewPlacementRec& rec, UINT command) {
  // The system uses the low four bits itself: 0xF032, a double-click on the caption, must still
  // match SC_MAXIMIZE (0xF030).
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
      // The window is hidden instead of iconized, and the maximized flag stays as it was for the
      // next showing.
      rec.hidden = 1;
      return {true, false};
    case SC_MAXIMIZE:
      rec.maximized = 1;
      rec.hidden = 0;
      break;
    case SC_RESTORE:
      rec.maximized = 0;
      rec.hidden = 0;
      break;
    default:
      break;
  }
  return {false, true};
}

PlacementStep OnEndSession(ViewPlacementRec& rec, bool ending) {
  // A false value means the session goes on after all, so the record stays untouched.
  if (!ending) return {false, true};
  rec.hidden = 1;
  return {true, true};
}

bool HelpContextForHit(int hit, DWORD& context) {
  switch (hit) {
    case HTSYSMENU:
    case HTMENU:
      // Leaves the context unset; ContextHelpFilter then lets the click through, so menus still
      // open in help mode.
      return false;
    case HTCAPTION:
      context = 0x1A;
      break;
    case HTHSCROLL:
    case HTVSCROLL:
      context = 0x18;
      break;
    case HTREDUCE:
      context = SC_MINIMIZE;
      break;
    case HTZOOM:
      context = SC_MAXIMIZE;
      break;
    default:
      context = hit >= HTLEFT && hit <= HTBORDER ? 0x14 : 0x35;  // the sizing borders
      break;
  }
  return true;
}

int ProjectListCommandEnabled(UINT command, const FrameState& s) {
  switch (command) {
    case 32824:
    case 32807:
    case 32803:
      // Stricter than CommandEnabled for 32803 and 32807, which may stay enabled there during
      // debugging.
      return !s.buildRunning && !s.debugging;
    default:
      return -1;
  }
}

int CommandEnabled(UINT command, const FrameState& s) {
  const bool parsing = (s.kelmMode & 1) != 0, building = (s.kelmMode & 4) != 0;
  const bool buildable = !s.debugging && s.rootHasChild && s.optionWord1732 != 0 && !s.buildRunning;
  switch (command) {
    case 32797:
    case 32799:
      return buildable;
    case 32800:
      return buildable && s.cppEdition;
    case 32803:
      return s.rootHasChild && !s.buildRunning;
    case 32807:
      return s.projectOpen && !s.buildRunning;
    case 32808:
    case 32809:
      if (!s.cppEdition && s.limitedEdition) return 0;
      return !s.debugging && s.projectOpen && !parsing && !building;
    case 32811:
      return parsing;
    case 32812:
      return 1;
    case 32813:
    case 32814:
    case 32816:
    case 32817:
      return s.vcsConfigNamed;
    case 32815:
      return s.vcsConfigNamed && s.optionWord1708 == 0;
    default:
      // Callers tell this from 0: UpdateMenu leaves the item's state alone, and Command refuses
      // only on 0.
      return -1;
  }
}

}  // namespace prjframe
