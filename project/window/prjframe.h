// The project window frame's rules: the view record it keeps its place and visibility in (the
// hidden byte and what each window event does to it), the help contexts of context-help clicks on
// the frame, and when each frame command is enabled.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace prjframe {

// The host's record of where the project window stands (owned by the main program).
struct ViewPlacementRec {
  int16_t left, top, width, height;
  uint8_t hidden;
  uint8_t maximized;
};
static_assert(offsetof(ViewPlacementRec, hidden) == 8 && offsetof(ViewPlacementRec, maximized) == 9);

// The host's view-state record of a view window: the module its module queries and trace
// commands act on (the project window stores the index in both before it asks).
struct HostViewState {
  int16_t moduleIndex;
  int16_t traceModule;
};
// The host's view entry of a window (its "view entry of a window" callback answers a pointer to
// the entry's pointer): the view state and the view record the frame keeps its place in.
struct HostViewEntry {
  HostViewState* state;
  ViewPlacementRec* placement;
};

// What the frame does with one window event, given the record: the record is updated, and the
// answer says whether the window must be hidden and whether the default handling still runs.
struct PlacementStep {
  bool hide = false;
  bool passOn = true;
};
// `rect` is the window rectangle after a move or size.
PFAPI PlacementStep OnClose(ViewPlacementRec& rec);
PFAPI PlacementStep OnSize(ViewPlacementRec& rec, UINT sizeType, const RECT& rect);
PFAPI PlacementStep OnMove(ViewPlacementRec& rec, const RECT& rect);
PFAPI PlacementStep OnShowWindow(ViewPlacementRec& rec, bool shown);
PFAPI PlacementStep OnQueryOpen(ViewPlacementRec& rec);
PFAPI PlacementStep OnSysCommand(ViewPlacementRec& rec, UINT command);
PFAPI PlacementStep OnEndSession(ViewPlacementRec& rec, bool ending);

// The help context of a context-help click on frame part `hit` (a WM_NCHITTEST code); false when
// the click is not consumed (system menu and menu).
PFAPI bool HelpContextForHit(int hit, DWORD& context);

// What the frame's commands are enabled by.
struct FrameState {
  bool debugging = false;
  bool rootHasChild = false;  // the document's root has a first child
  bool projectOpen = false;
  bool buildRunning = false;
  unsigned kelmMode = 0;  // bit value 1 a parse, 4 a build
  bool cppEdition = true;
  bool limitedEdition = false;
  bool vcsConfigNamed = false;
  DWORD optionWord1732 = 0;  // build allowed by the current options
  DWORD optionWord1708 = 0;
};
// 1 enabled, 0 disabled, -1 not a frame command.
PFAPI int CommandEnabled(UINT command, const FrameState& state);
// The project list's own rules, ahead of the frame's while the list has the focus: Create
// Subproject, Edit Project and Settings while neither a build nor a debug session runs (-1 for
// the other commands).
PFAPI int ProjectListCommandEnabled(UINT command, const FrameState& state);

}  // namespace prjframe
