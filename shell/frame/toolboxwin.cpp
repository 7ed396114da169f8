// Toolbox windows (see toolboxwin.h).
#include "toolboxwin.h"

#include "dragframe.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "autohelp.h"
#include "viewpaint.h"
#include "workarea.h"

namespace atrium::ToolboxWin {
namespace {

namespace tl = ::atrium::Toolbox;

HINSTANCE g_twInstance = nullptr;
HWND g_twMain = nullptr;
// Init may run again with another main window; the window classes are registered the first time
// and kept.
bool g_twRegistered = false;
tl::DockSet g_twDocks;
// Owns the toolboxes. The vector holds pointers, so a Toolbox* handed out stays valid while the
// vector grows, until Destroy erases its entry.
std::vector<std::unique_ptr<Toolbox>> g_twBoxes;
// Ids count up from 1 and are not given out again. The dock set refers to toolboxes by id, so an
// id left over from a destroyed toolbox finds nothing in TwById.
int g_twNextId = 1;
// The procedure of the system's BUTTON class, saved in Init; TwButtonProc passes on to it what it
// does not handle itself.
WNDPROC g_twButtonProc = nullptr;

Toolbox* TwById(int id) {
  for (auto& b : g_twBoxes)
    if (b->id == id) return b.get();
  return nullptr;
}

// Goes by the placement, not by the dock set: a hidden docked toolbox has no slot in the set but
// still counts as docked here.
bool TwFloating(const Toolbox* box) { return box->placement->dock == tl::DockNone; }

// The moves of one operation on the docks go out as one deferred batch; until it is applied the
// toolboxes' rectangles are answered from the pending positions. A suspension (window creation,
// z-order changes) applies the open batch at once and moves windows directly until it ends; the
// operation then goes on in a new batch.
struct TwBatch {
  // Null outside an operation, during a suspension and after a failed deferral; TwMoveWindow then
  // moves windows directly.
  HDWP handle = nullptr;
  // Nesting count of begun operations. It keeps counting during a suspension, which is how
  // TwResumeBatch knows whether to open a new batch.
  int depth = 0;
  int suspended = 0;
  // The latest rectangle deferred for a window, one entry per window. GetWindowRect still gives
  // the old position until the batch is applied.
  std::vector<std::pair<HWND, RECT>> pending;
};
TwBatch g_twBatch;

// The result points into the pending vector, so it must not be kept across a further deferred move
// or the end of the batch.
const RECT* TwPendingOf(HWND window) {
  for (auto& [h, r] : g_twBatch.pending)
    if (h == window) return &r;
  return nullptr;
}

void TwStartBatch() {
  // 48 is a starting size, not a limit: DeferWindowPos enlarges the structure when more windows
  // are added.
  g_twBatch.handle = BeginDeferWindowPos(48);
  g_twBatch.pending.clear();
}

void TwApplyBatch() {
  // Applying the batch sends WM_SIZE to resized toolboxes, whose handler asks TwRect. The pending
  // list is therefore cleared afterwards, so the handler gets the rectangle being applied.
  if (g_twBatch.handle) EndDeferWindowPos(g_twBatch.handle);
  g_twBatch.handle = nullptr;
  g_twBatch.pending.clear();
}

void TwBeginBatch() {
  // Only the outermost operation opens a batch. One begun during a suspension just raises the
  // depth and gets its batch from TwResumeBatch.
  if (g_twBatch.depth++ == 0 && g_twBatch.suspended == 0) TwStartBatch();
}

void TwEndBatch() {
  // An end without a begin is ignored, so the depth cannot fall below zero. Inner ends only count
  // down; the outermost one applies the moves.
  if (g_twBatch.depth == 0 || --g_twBatch.depth > 0) return;
  TwApplyBatch();
}

void TwSuspendBatch() {
  // Applied before the count rises, so the windows stand at their real positions when the
  // suspended work starts. In a nested suspension the handle is already null and this does
  // nothing.
  TwApplyBatch();
  ++g_twBatch.suspended;
}

void TwResumeBatch() {
  if (g_twBatch.suspended == 0 || --g_twBatch.suspended > 0) return;
  // With depth 2 and two nested suspensions, the first resume changes nothing and the second opens
  // one new batch for the rest of the operation.
  if (g_twBatch.depth > 0) TwStartBatch();
}

// Holds a suspension for the length of a block, so the resume is made on each way out of it.
struct TwSuspendScope {
  TwSuspendScope() { TwSuspendBatch(); }
  ~TwSuspendScope() { TwResumeBatch(); }
  TwSuspendScope(const TwSuspendScope&) = delete;
  TwSuspendScope& operator=(const TwSuspendScope&) = delete;
};

// Changes a toolbox window's z-order (topmost, not topmost, or behind a window) outside the batch.
void TwSetZOrder(HWND window, HWND after) {
  TwSuspendScope suspended;
  SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The toolbox's window rectangle, pending or applied.
RECT TwRect(const Toolbox* box) {
  // The pending rectangle comes first, so that layout steps inside an operation build on moves
  // that are not on the screen yet.
  if (const RECT* r = TwPendingOf(box->toolBarHandle)) return *r;
  RECT wr;
  GetWindowRect(box->toolBarHandle, &wr);
  return wr;
}

// Moves a toolbox window, within the current batch when there is one.
void TwMoveWindow(HWND window, const RECT& r) {
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (g_twBatch.depth > 0 && g_twBatch.handle) {
    // DeferWindowPos may return a different handle, which must replace the old one. Null means
    // that the system has given up the batch, and it must not be passed to EndDeferWindowPos.
    g_twBatch.handle = DeferWindowPos(g_twBatch.handle, window, nullptr, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, flags);
    if (g_twBatch.handle) {
      // A window moved twice in one batch keeps a single entry with the later rectangle, so
      // TwPendingOf cannot find an outdated one.
      if (const RECT* known = TwPendingOf(window))
        *const_cast<RECT*>(known) = r;
      else
        g_twBatch.pending.emplace_back(window, r);
      return;
    }
    g_twBatch.pending.clear();  // the batch failed: it is gone, the move is made at once
  }
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

// Ties a batch to a block. Functions such as TwAttach and TwReattach return early when a dock
// refuses the toolbox, and the batch must be closed there too.
struct TwBatchScope {
  TwBatchScope() { TwBeginBatch(); }
  ~TwBatchScope() { TwEndBatch(); }
  TwBatchScope(const TwBatchScope&) = delete;
  TwBatchScope& operator=(const TwBatchScope&) = delete;
};

// Gathers what the layout functions need from the placement and the definition. It reads the
// caption height and side margin, so TwSetFloatingFrame has to run before it when a toolbox
// changes between docked and floating.
tl::LayoutInput TwLayoutInput(const Toolbox* box, bool sizingLeft = false, bool sizingTop = false) {
  tl::LayoutInput in;
  const tl::ToolboxPlacement& p = *box->placement;
  in.caption = p.captionHeight;
  in.margin = p.sideMargin;
  in.buttonHeight = p.buttonHeight;
  in.buttonWidth = p.buttonWidth;
  in.labelHeight = box->def->text ? p.labelHeight : 0;
  in.sizingLeft = sizingLeft;
  in.sizingTop = sizingTop;
  // Hidden buttons are listed too, marked as not visible, so that position i of the layout result
  // belongs to button i.
  for (size_t i = 0; i < box->def->buttons.size(); ++i)
    in.buttons.push_back({p.buttonVisible[i] != 0, box->def->buttons[i].groupBreak});
  return in;
}

void TwSetFloatingFrame(Toolbox* box, bool floating) {
  tl::ToolboxPlacement& p = *box->placement;
  if (floating) {
    // Room for the frame, the 12-pixel title bar and one pixel below it. With a 4-pixel frame the
    // caption is 17 and the side margin 6; a docked toolbox has just 1 pixel on both.
    p.captionHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYFRAME) + 13);
    p.sideMargin = static_cast<int16_t>(GetSystemMetrics(SM_CXFRAME) + 2);
  } else {
    p.captionHeight = 1;
    p.sideMargin = 1;
  }
}

// Sets the position and visibility of the child buttons from the toolbox rectangle. TwCommit calls
// it after a move and WM_SIZE after a size change, so it must give the same result when run twice.
void TwPlaceButtons(Toolbox* box) {
  const RECT wr = TwRect(box);
  tl::LayoutResult r = tl::LayoutButtons(TwLayoutInput(box), wr);
  for (size_t i = 0; i < box->buttons.size(); ++i) {
    bool visible = box->placement->buttonVisible[i] != 0;
    POINT pos = r.positions[i];
    // The layout works in screen coordinates and child windows in client ones. The toolbox is a
    // popup without a system border, so its client area starts at the window's corner and
    // subtracting that corner is enough.
    SetWindowPos(box->buttons[i], nullptr, pos.x - wr.left, pos.y - wr.top, box->placement->buttonWidth,
                 box->placement->buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(box->buttons[i], visible ? SW_SHOWNA : SW_HIDE);
  }
}

// Moves the window to a rectangle and keeps the placement (a docked toolbox keeps its slot).
void TwCommit(Toolbox* box, const RECT& r) {
  tl::ToolboxPlacement& p = *box->placement;
  p.left = static_cast<int16_t>(r.left);
  p.top = static_cast<int16_t>(r.top);
  p.width = static_cast<int16_t>(r.right - r.left);
  p.height = static_cast<int16_t>(r.bottom - r.top);
  // The move comes before the buttons are placed, since TwPlaceButtons reads the new rectangle
  // back through TwRect.
  TwMoveWindow(box->toolBarHandle, r);
  TwPlaceButtons(box);
  InvalidateRect(box->toolBarHandle, nullptr, TRUE);
}

// Brings toolboxes whose slots changed to their new places. It follows each detach and each
// successful attach, so neighbours close the gap or make room within the same batch.
void TwCommitDocked() {
  for (int id : g_twDocks.TakeMoved()) {
    Toolbox* b = TwById(id);
    RECT slot;
    // An id without a toolbox or without a slot is skipped.
    if (b && g_twDocks.SlotOf(id, &slot)) TwCommit(b, slot);
  }
}

// The docked shape of a toolbox for a dock: one row along a horizontal dock, one column along a
// vertical one.
RECT TwDockedShape(Toolbox* box, int side, POINT mouse) {
  // The shape is also computed as a preview while the toolbox is still floating, so the docked
  // margins are put in just for the calculation and the placement is restored afterwards.
  tl::ToolboxPlacement saved = *box->placement;
  TwSetFloatingFrame(box, false);
  tl::ButtonSize bs{box->placement->buttonHeight, box->placement->buttonWidth, box->placement->labelHeight};
  // The thickness across the dock comes from the button size alone; the layout below supplies just
  // the length along the dock.
  const int depth = tl::DockSet::DockedDepth(side, bs, box->def->text);
  tl::LayoutInput in = TwLayoutInput(box);
  RECT r;
  if (side == tl::DockTop || side == tl::DockBottom) {
    // A width of 16383 leaves room for the buttons in one row; the right edge of the fitted
    // rectangle is then the length.
    tl::LayoutResult lr = tl::LayoutButtons(in, RECT{0, 0, 16383, 1});
    r = RECT{0, 0, lr.rect.right, depth};
  } else {
    // One button wide plus the margins and 6 pixels on each side, which makes the layout break
    // after each button. With the docked margin of 1 and a button width of 24 this is 38.
    tl::LayoutResult lr = tl::LayoutButtons(in, RECT{0, 0, in.buttonWidth + 2 * (in.margin + 6), 1});
    r = RECT{0, 0, depth, lr.rect.bottom};
  }
  *box->placement = saved;
  // The mouse lies at least 6 pixels inside.
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Centred on the mouse, then limited. With a width of 100 and the mouse at 200 the limits are
  // 106 and 194, and the centred left edge of 150 stands.
  int left = std::clamp(static_cast<int>(mouse.x) - w / 2, static_cast<int>(mouse.x) - w + 6,
                        static_cast<int>(mouse.x) - 6);
  int top = std::clamp(static_cast<int>(mouse.y) - h / 2, static_cast<int>(mouse.y) - h + 6,
                       static_cast<int>(mouse.y) - 6);
  return RECT{left, top, left + w, top + h};
}

void TwFloatAt(Toolbox* box, RECT r) {
  TwBatchScope batch;
  // Leaving the dock comes first, so that the neighbours take over the room in the same batch in
  // which this toolbox moves out.
  g_twDocks.Detach(box->id);
  TwCommitDocked();
  box->placement->dock = tl::DockNone;
  box->dockTrackLast = tl::DockNone;
  // The floating margins must be in place before Fit, which reads them from the placement.
  TwSetFloatingFrame(box, true);
  r = Fit(box, r, true);
  TwCommit(box, r);
  // Last on purpose: the z-order change suspends the batch and so applies the moves first, and the
  // toolbox becomes topmost at its final position.
  TwSetZOrder(box->toolBarHandle, HWND_TOPMOST);
}

void TwAttach(Toolbox* box, int side, RECT r) {
  TwBatchScope batch;
  tl::ToolboxPlacement& p = *box->placement;
  if (TwFloating(box)) {
    // The floating rectangle is saved before TwCommit overwrites it with the slot. ToggleDock,
    // Show and a drag away from the dock take position or size from it.
    p.floatingLeft = p.left;
    p.floatingTop = p.top;
    p.floatingWidth = p.width;
    p.floatingHeight = p.height;
    TwSetZOrder(box->toolBarHandle, HWND_NOTOPMOST);
  }
  TwSetFloatingFrame(box, false);
  // The wanted rectangle is a request: the dock decides on the slot, which is read back below and
  // may differ from r.
  if (!g_twDocks.Attach(side, box->id, r)) {
    // The dock is full: the toolbox stays where it was.
    TwSetFloatingFrame(box, TwFloating(box));
    return;
  }
  // Written after the dock has accepted the toolbox. Until then TwFloating answers for the old
  // state, which the refusal branch above uses to restore the frame.
  p.dock = side;
  box->dockTrackLast = side;
  TwCommitDocked();
  RECT slot;
  if (g_twDocks.SlotOf(box->id, &slot)) TwCommit(box, slot);
}

// A docked toolbox laid out again in its dock at its docked shape, from a top-left corner.
void TwReattach(Toolbox* box, int side, POINT at) {
  TwBatchScope batch;
  // The toolbox gives up its old slot before asking for a new one, so its previous room is free
  // again when the dock looks for space.
  g_twDocks.Detach(box->id);
  TwCommitDocked();
  // Asked for with the mouse at the origin because just the size matters; the next line moves the
  // shape to the wanted corner.
  RECT shape = TwDockedShape(box, side, POINT{0, 0});
  OffsetRect(&shape, at.x - shape.left, at.y - shape.top);
  TwSetFloatingFrame(box, false);
  // On refusal the placement still names the dock but the dock set does not hold the toolbox. Show
  // checks for exactly this and floats it instead.
  if (!g_twDocks.Attach(side, box->id, shape)) return;
  box->placement->dock = side;
  box->dockTrackLast = side;
  TwCommitDocked();
  RECT slot;
  if (g_twDocks.SlotOf(box->id, &slot)) TwCommit(box, slot);
}

// Ends a drag by applying box->tracking. Until now just the drag frame has followed the mouse, so
// this is where the toolbox itself moves: into a dock, to another floating place, or out of its
// dock.
void TwEndMove(Toolbox* box) {
  box->moving = false;
  if (GetCapture() == box->toolBarHandle) ReleaseCapture();
  // A press and release without a move leaves the toolbox where it is.
  if (!box->moved) return;
  box->moved = false;
  if (box->dockPreview && box->dockTrackLast != tl::DockNone) {
    TwAttach(box, box->dockTrackLast, box->tracking);
  } else if (TwFloating(box)) {
    TwCommit(box, box->tracking);
  } else {
    TwFloatAt(box, box->tracking);
  }
  box->dockPreview = false;
}

void TwTrackMove(Toolbox* box, POINT mouse) {
  // A single mouse move during the press is enough to make the release count as a move, even over
  // a short distance.
  box->moved = true;
  const int w = box->dragRect.right - box->dragRect.left, h = box->dragRect.bottom - box->dragRect.top;
  // The offset is the window corner minus the press point. A window at 300 pressed at 320 has an
  // offset of -20, so a mouse at 350 puts its left edge at 330.
  RECT r{mouse.x + box->offset.x, mouse.y + box->offset.y, mouse.x + box->offset.x + w, mouse.y + box->offset.y + h};
  if (box->placement->dockable) {
    int side = g_twDocks.FindDockAt(r, box->dockTrackLast);
    if (side != tl::DockNone) {
      RECT shaped = TwDockedShape(box, side, mouse);
      RECT tmp;
      // The rectangle that found the dock has the dragged size. The docked shape may be much
      // smaller and miss the dock, and then the toolbox is treated as away from it.
      if (IntersectRect(&tmp, &shaped, &g_twDocks.dock(side).extent)) {
        box->dockPreview = true;
        box->dockTrackLast = side;
        box->tracking = shaped;
        return;
      }
    }
  }
  box->dockTrackLast = tl::DockNone;
  if (box->dockPreview || !TwFloating(box)) {
    // Away from the docks the toolbox has its floating size again, around the mouse.
    const tl::ToolboxPlacement& p = *box->placement;
    // Without a stored floating size the size at the start of the drag is used.
    int fw = p.floatingWidth > 0 ? p.floatingWidth : w, fh = p.floatingHeight > 0 ? p.floatingHeight : h;
    r = RECT{mouse.x - fw / 2, mouse.y - fh / 2, mouse.x - fw / 2 + fw, mouse.y - fh / 2 + fh};
  }
  box->dockPreview = false;
  box->tracking = r;
}

// The small title bar of a floating toolbox in its client area: 12 pixels high inside the frame.
RECT TwTitleBand(HWND window) {
  RECT cr;
  GetClientRect(window, &cr);
  const int fy = GetSystemMetrics(SM_CYFRAME), fx = GetSystemMetrics(SM_CXFRAME);
  return RECT{fx, fy, cr.right - fx, fy + ViewPaint::kTitleHeight};
}

void TwHitEdges(Toolbox* box, POINT client) {
  box->edgeTop = box->edgeBottom = box->edgeLeft = box->edgeRight = false;
  // A docked toolbox has no sizing edges, so a press anywhere on its own surface starts a move.
  if (!TwFloating(box)) return;
  RECT cr;
  GetClientRect(box->toolBarHandle, &cr);
  const int fy = GetSystemMetrics(SM_CYFRAME), fx = GetSystemMetrics(SM_CXFRAME);
  // The chain sets one edge at most, and a corner counts as top or bottom. With a 4-pixel frame
  // and a height of 100, rows 0 to 3 are the top edge and rows from 96 the bottom edge.
  if (client.y < fy)
    box->edgeTop = true;
  else if (client.y >= cr.bottom - fy)
    box->edgeBottom = true;
  else if (client.x < fx)
    box->edgeLeft = true;
  else if (client.x >= cr.right - fx)
    box->edgeRight = true;
}

void TwMenu(Toolbox* box, POINT screen) {
  HMENU menu = LoadMenuA(g_twInstance, "toolbox");
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return;
  }
  CheckMenuItem(popup, 106, MF_BYCOMMAND | (box->placement->dockable ? MF_CHECKED : MF_UNCHECKED));
  // Commands 101 to 103 stand for button sizes 0 to 2; OnMenuCommand turns them back by
  // subtracting 101.
  CheckMenuItem(popup, 101 + box->placement->buttonSize, MF_BYCOMMAND | MF_CHECKED);
  // Command 105 resets the visible buttons. OnMenuCommand refuses it for text toolboxes as well.
  if (box->def->text) EnableMenuItem(popup, 105, MF_BYCOMMAND | MF_GRAYED);
  // The choice arrives as WM_COMMAND with a zero lParam, which TwWndProc passes to OnMenuCommand.
  TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, box->toolBarHandle, nullptr);
  // Destroying the loaded menu also destroys the popup, which is its submenu.
  DestroyMenu(menu);
}

// A press in the lower-right corner of a marked button (x + y beyond width + height - 11) runs the
// button's corner action when it has one.
bool TwCornerAction(Toolbox* box, HWND button, int id, UINT msg, LPARAM lp) {
  if (!box || id < 1 || id > static_cast<int>(box->def->buttons.size())) return false;
  if (!box->def->buttons[id - 1].marked || !box->def->hasCornerAction || !box->def->cornerAction) return false;
  RECT cr;
  GetClientRect(button, &cr);
  // Mouse coordinates are signed 16-bit values; without the casts a point left of or above the
  // window would become a large positive number.
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  // For a 24 by 24 button the sum must exceed 37: the point (20, 18) hits the corner and (20, 17)
  // does not. The toolbox's own test is asked last, for this particular button.
  if (x + y <= cr.right + cr.bottom - 11 || !box->def->hasCornerAction(id)) return false;
  box->def->cornerAction(button, id, msg);
  return true;
}

// Adds tips, corner actions and two kinds of drag to the system button. A left drag hands data to
// the definition's callbacks, a right drag out of the toolbox hides the button. The state of both
// lives in the Toolbox, not in the button.
LRESULT CALLBACK TwButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  AutoHelp::FilterMessage(msg);
  HWND boxWindow = GetParent(hwnd);
  Toolbox* box = FromWindow(boxWindow);
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // A click on a docked toolbox must not take the activation away from the window being worked
      // in.
      if (box && !TwFloating(box)) return MA_NOACTIVATE;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      // A dragged button shows its drag cursor, one dragged out by the right button the
      // removal cursor; each once per drag.
      if (box && box->buttonDrag && !box->feedbackShown && box->def->dragFeedback)
        box->feedbackShown = box->def->dragFeedback(GetDlgCtrlID(hwnd));
      if (box && box->rightDrag && !box->removalCursorShown) {
        if (HCURSOR c = LoadCursorA(g_twInstance, "rtdrag")) SetCursor(c);
        box->removalCursorShown = true;
      }
      // A tip is prepared just while no mouse button is down. During a capture the point can lie
      // outside the button, and then the tip is cancelled.
      if (box && !box->rightDrag && !(wp & (MK_LBUTTON | MK_RBUTTON))) {
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT cr;
        GetClientRect(hwnd, &cr);
        if (!PtInRect(&cr, pt))
          AutoHelp::Cancel();
        else if (!AutoHelp::TipButton() && !AutoHelp::TipWindow())
          AutoHelp::Arm(hwnd);
      }
      break;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      if (box && box->def->drawItem && box->def->drawItem(hwnd, msg, wp, lp)) return TRUE;
      break;
    case kMsgSetDragData:
      // The value is accepted during a left drag and handed to endDrag on release; at other times
      // the message has no effect.
      if (box && box->buttonDrag) box->dragData = static_cast<int>(lp);
      return 0;
    case WM_LBUTTONDOWN: {
      AutoHelp::Cancel();
      const int id = GetDlgCtrlID(hwnd);
      // A corner action uses up the press: the button is not drawn pressed, sends no click and
      // starts no drag.
      if (TwCornerAction(box, hwnd, id, msg, lp)) return 0;
      AutoHelp::SetButtonPressed(true);
      const bool dragCapable = box && id >= 1 && id <= static_cast<int>(box->def->buttons.size()) &&
                               box->def->buttons[id - 1].drag;
      // The system button handles the press first and takes the capture for its own click; the
      // drag then captures to the same window.
      LRESULT r = CallWindowProcA(g_twButtonProc, hwnd, msg, wp, lp);
      // beginDrag is asked last and just when endDrag exists too, so a drag that has begun can
      // also be completed. It may still refuse.
      if (dragCapable && box->def->beginDrag && box->def->endDrag && box->def->beginDrag(id)) {
        box->buttonDrag = true;
        box->feedbackShown = false;
        box->dragData = 0;
        SetCapture(hwnd);
      }
      return r;
    }
    case WM_LBUTTONUP: {
      AutoHelp::SetButtonPressed(false);
      if (!box || !box->buttonDrag) break;
      // The release ends the button drag: the button's own handling first (a release over the
      // button is its click), then the drop.
      LRESULT r = CallWindowProcA(g_twButtonProc, hwnd, msg, wp, lp);
      // The data is copied and the drag state cleared before endDrag runs, so the callback finds
      // the drag already over.
      const int data = box->dragData;
      box->buttonDrag = false;
      box->dragData = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // The point is in the button's client coordinates and may be negative or beyond its size
      // when the drop is elsewhere.
      box->def->endDrag(GetDlgCtrlID(hwnd), data, hwnd, wp, pt);
      return r;
    }
    case WM_LBUTTONDBLCLK:
      // The last argument tells the two kinds of click apart: 1 for a double click here, 0 for a
      // single click from WM_COMMAND.
      if (box && box->def->onCommand) box->def->onCommand(GetDlgCtrlID(hwnd), hwnd, 1);
      return 0;
    case WM_RBUTTONDOWN:
      AutoHelp::Cancel();
      if (TwCornerAction(box, hwnd, GetDlgCtrlID(hwnd), msg, lp)) return 0;
      // Buttons of a text toolbox cannot be dragged out of view.
      if (box && !box->def->text) {
        box->rightDrag = true;
        box->removalCursorShown = false;
        box->rightDragButton = GetDlgCtrlID(hwnd);
        SetCapture(hwnd);
      }
      return 0;
    case WM_RBUTTONUP:
      if (box && box->rightDrag) {
        box->rightDrag = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (box->removalCursorShown) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &pt);
        HWND under = WindowFromPoint(pt);
        // Released over the button itself, over the toolbox's surface or over a sibling button,
        // the drag changes nothing.
        bool inside = under == hwnd || under == boxWindow || (under && GetParent(under) == boxWindow);
        if (!inside) {
          // Dragged out of the toolbox: the button is taken out of view.
          int index = box->rightDragButton - 1;
          if (index >= 0 && index < static_cast<int>(box->buttons.size())) {
            // Just the placement changes and shownByDefault keeps its value, so menu command 105
            // can bring the button back.
            box->placement->buttonVisible[index] = 0;
            RECT wr;
            GetWindowRect(boxWindow, &wr);
            TwCommit(box, Fit(box, wr, TwFloating(box)));
          }
        }
      }
      return 0;
    default:
      break;
  }
  return CallWindowProcA(g_twButtonProc, hwnd, msg, wp, lp);
}

// Deletes just the bitmaps loaded from resources here; preloaded ones belong to the definition.
void TwFreeBitmaps(Toolbox* box) {
  for (Toolbox::ButtonBitmaps& b : box->bitmaps)
    if (b.owned)
      for (HBITMAP h : {b.up, b.down, b.marked})
        if (h) DeleteObject(h);
  box->bitmaps.clear();
  // Valid sizes are 0 to 2, so -1 makes the next TwLoadBitmaps load again.
  box->bitmapSize = -1;
}

// Loads every button's bitmaps for the placement's button size (again only when it changed).
void TwLoadBitmaps(Toolbox* box) {
  if (box->def->text) return;
  const int size = std::clamp(static_cast<int>(box->placement->buttonSize), 0, 2);
  if (size == box->bitmapSize) return;
  TwFreeBitmaps(box);
  for (const ToolboxButtonDef& b : box->def->buttons) {
    Toolbox::ButtonBitmaps bm;
    if (b.preloaded) {
      // Preloaded bitmaps lie in threes per size: up, down, marked. Size 2 uses entries 6, 7 and
      // 8.
      bm.up = b.preloaded[3 * size];
      bm.down = b.preloaded[3 * size + 1];
      bm.marked = b.marked ? b.preloaded[3 * size + 2] : nullptr;
    } else if (b.name[0]) {
      bm.owned = true;
      bm.up = LoadBitmapA(g_twInstance, BitmapName(size, 'U', b.name).c_str());
      bm.down = LoadBitmapA(g_twInstance, BitmapName(size, 'D', b.name).c_str());
      if (b.marked) bm.marked = LoadBitmapA(g_twInstance, BitmapName(size, 'M', b.name).c_str());
    }
    // A button without bitmaps gets an empty entry, so that bitmaps and buttons share the same
    // index.
    box->bitmaps.push_back(bm);
  }
  box->bitmapSize = size;
}

// Copies a bitmap over a button's rectangle at the button's size.
void TwDrawBitmap(HDC dc, const RECT& r, HBITMAP bitmap) {
  BITMAP info{};
  // Nothing is drawn when the handle does not give a bitmap.
  if (!GetObjectA(bitmap, sizeof info, &info)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // The bitmap must be selected out again before the memory context goes; it stays in use for
  // later paints.
  SelectObject(mem, old);
  DeleteDC(mem);
}

LRESULT CALLBACK TwWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Toolbox* box = FromWindow(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      box = static_cast<Toolbox*>(cs->lpCreateParams);
      if (!box) return 0;  // a window of the class without a toolbox object stays empty
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(box));
      // Set before the buttons are created, because their procedure finds the toolbox by this
      // handle through FromWindow.
      box->toolBarHandle = hwnd;
      for (size_t i = 0; i < box->def->buttons.size(); ++i) {
        const ToolboxButtonDef& b = box->def->buttons[i];
        // The control id is the button's index plus one, which is why handlers check for 1 to the
        // count and subtract one. The buttons start hidden; TwPlaceButtons shows them.
        HWND w = CreateWindowExA(0, kButtonClassName, b.name, WS_CHILD | BS_OWNERDRAW, 0, 0,
                                 box->placement->buttonWidth, box->placement->buttonHeight, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), g_twInstance, nullptr);
        box->buttons.push_back(w);
      }
      TwLoadBitmaps(box);
      return 0;
    }
    case WM_SETTINGCHANGE:
      Frame::ForgetWorkArea();
      return 0;
    case WM_ERASEBKGND:
      // Erasing is reported as done because WM_PAINT fills the update area itself, which avoids
      // flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
      RECT cr;
      GetClientRect(hwnd, &cr);
      if (box && TwFloating(box)) {
        // The small title bar (always drawn active) with its close box inside the frame.
        ViewPaint::PaintTitleBand(hwnd, dc, TwTitleBand(hwnd), true);
        FrameRect(dc, &cr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        DrawEdge(dc, &cr, EDGE_ETCHED, BF_RECT);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      RECT r = di->rcItem;
      const bool down = (di->itemState & ODS_SELECTED) != 0;
      FillRect(di->hDC, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
      DrawEdge(di->hDC, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
      // A text toolbox has no bitmap entries and a resource may fail to load; both cases go on to
      // the text branch below.
      if (box && di->CtlID >= 1 && di->CtlID <= box->def->buttons.size() && di->CtlID <= box->bitmaps.size() &&
          box->bitmaps[di->CtlID - 1].up) {
        // A bitmap button: down while pressed, the marked bitmap in its marked state.
        const Toolbox::ButtonBitmaps& bm = box->bitmaps[di->CtlID - 1];
        HBITMAP shown = down && bm.down ? bm.down : bm.up;
        // The marked state wins over the pressed one.
        if (bm.marked && box->def->isMarked && box->def->isMarked(static_cast<int>(di->CtlID))) shown = bm.marked;
        TwDrawBitmap(di->hDC, r, shown);
      } else if (box && di->CtlID >= 1 && di->CtlID <= box->def->buttons.size()) {
        const char* name = box->def->buttons[di->CtlID - 1].name;
        SetBkMode(di->hDC, TRANSPARENT);
        SetTextColor(di->hDC, RGB(0, 0, 0));
        if (box->def->text) {
          // A text button (a folder tab) shows its whole label, bold when it is the marked one.
          const bool marked = box->def->isMarked && box->def->isMarked(static_cast<int>(di->CtlID));
          // A negative height asks for the character height in pixels: a label height of 16 gives
          // 13, and anything below 11 gives the minimum of 8.
          HFONT font = CreateFontA(-std::max(8, static_cast<int>(box->placement->labelHeight) - 3), 0, 0, 0,
                                   marked ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH, "Helv");
          HGDIOBJ old = SelectObject(di->hDC, font);
          RECT tr = r;
          OffsetRect(&tr, down ? 1 : 0, down ? 1 : 0);
          DrawTextA(di->hDC, name, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
          // A font cannot be deleted properly while it is selected into a device context, so the
          // old one goes back first.
          SelectObject(di->hDC, old);
          DeleteObject(font);
        } else {
          // Without bitmaps the button shows the first letters of its name.
          TextOutA(di->hDC, r.left + 3 + (down ? 1 : 0), r.top + 3 + (down ? 1 : 0), name,
                   static_cast<int>(std::min<size_t>(3, std::strlen(name))));
        }
      }
      return TRUE;
    }
    case WM_SIZE:
      if (box) TwPlaceButtons(box);
      return 0;
    case WM_MOUSEACTIVATE:
      return box && !TwFloating(box) ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_ACTIVATE:
      DefWindowProcA(hwnd, msg, wp, lp);
      return 0;
    case WM_SHOWWINDOW:
      // Keeps the placement's flag in step with the window, whichever call showed or hid it.
      // ApplyPlacement and Create read it back.
      if (box) box->placement->invisible = wp ? 0 : 1;
      break;
    case WM_COMMAND:
      if (!box) return 0;
      // A zero lParam means the toolbox menu; a button sends its window handle there, and a
      // notification code of 0 is its click.
      if (lp == 0) {
        OnMenuCommand(box, LOWORD(wp));
      } else if (HIWORD(wp) == 0 && box->def->onCommand) {
        box->def->onCommand(LOWORD(wp), hwnd, 0);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (box) ToggleDock(box);
      return 0;
    case WM_CLOSE:
      // Closing just hides the window; the toolbox lives on until Destroy.
      if (box)
        Hide(box);
      else
        ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_RBUTTONDOWN:
      if (box && !box->moving && !box->sizing) {
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &pt);
        TwMenu(box, pt);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (!box) return 0;
      POINT client{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      POINT screen = client;
      ClientToScreen(hwnd, &screen);
      if (TwFloating(box)) {
        const RECT band = TwTitleBand(hwnd);
        // The close box is computed relative to the title band, so it is shifted by the band's
        // corner before the test.
        RECT close = ViewPaint::CloseBox(band.right - band.left);
        OffsetRect(&close, band.left, band.top);
        if (PtInRect(&close, client)) {
          // The close box hides the toolbox; with Ctrl the main window closes all its windows.
          if (wp & MK_CONTROL) {
            if (g_twMain) SendMessageA(g_twMain, WM_COMMAND, 245, 0);
          } else {
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
          }
          return 0;
        }
      }
      // The edges decide what the press starts: sizing when one is hit, otherwise moving.
      TwHitEdges(box, client);
      GetWindowRect(hwnd, &box->tracking);
      SetCapture(hwnd);
      if (box->edgeTop || box->edgeBottom || box->edgeLeft || box->edgeRight) {
        box->sizing = true;
        return 0;
      }
      box->moving = true;
      box->moved = false;
      // The starting rectangle stays fixed during the drag and supplies the size, while tracking
      // changes with the mouse.
      box->dragRect = box->tracking;
      box->offset = POINT{box->dragRect.left - screen.x, box->dragRect.top - screen.y};
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!box) return 0;
      POINT client{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      POINT screen = client;
      ClientToScreen(hwnd, &screen);
      if (box->sizing) {
        // The raw rectangle follows the mouse and just the drawn frame is fitted. Storing the
        // fitted one would lose mouse movement too small to change the layout.
        box->tracking = FollowEdge(box->tracking, box->edgeLeft, box->edgeTop, box->edgeRight, box->edgeBottom, screen);
        DragFrame::Draw(Fit(box, box->tracking, box->edgeLeft || box->edgeRight), true);
      } else if (box->moving) {
        TwTrackMove(box, screen);
        if (box->moved) DragFrame::Draw(box->tracking, !box->dockPreview);
      } else {
        TwHitEdges(box, client);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (!box) return 0;
      // The drag frame is removed before windows move or repaint beneath it.
      DragFrame::Erase();
      if (box->sizing) {
        box->sizing = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        // The same fit as for the drawn frame, so the window lands where the frame was. It needs
        // the edge flags, which are cleared afterwards.
        TwCommit(box, Fit(box, box->tracking, box->edgeLeft || box->edgeRight));
        box->edgeTop = box->edgeBottom = box->edgeLeft = box->edgeRight = false;
      } else if (box->moving) {
        TwEndMove(box);
      } else if (GetCapture() == hwnd) {
        ReleaseCapture();
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A button's tip is its definition's tip text, shown for its toolbox.
std::string TwTipText(HWND button) {
  Toolbox* box = FromWindow(GetParent(button));
  const int id = GetDlgCtrlID(button);
  if (!box || id < 1 || id > static_cast<int>(box->def->buttons.size())) return {};
  const char* tip = box->def->buttons[id - 1].tip;
  return tip ? tip : "";
}
HWND TwTipOwner(HWND button) { return GetParent(button); }

}  // namespace

// Has to run before Create, which needs the instance, the main window as owner, the docks and the
// registered classes.
void Init(HINSTANCE instance, HWND mainWindow) {
  AutoHelp::SetTipSource(TwTipText, TwTipOwner);
  g_twInstance = instance;
  g_twMain = mainWindow;
  RECT mr{}, wa;
  if (mainWindow) GetWindowRect(mainWindow, &mr);
  Frame::GetCachedWorkArea(&wa);
  g_twDocks.Init(mr, wa);
  if (!g_twRegistered) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TwWndProc;
    // Room for the Toolbox pointer that WM_CREATE stores at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    WNDCLASSA bc{};
    // The button class is a copy of the system's with a new name and procedure. Copying the whole
    // structure keeps the extra window bytes that the original procedure relies on.
    GetClassInfoA(nullptr, "BUTTON", &bc);
    g_twButtonProc = bc.lpfnWndProc;
    // Without this style the buttons would get a second press instead of WM_LBUTTONDBLCLK.
    bc.style |= CS_DBLCLKS;
    bc.lpfnWndProc = TwButtonProc;
    bc.hInstance = instance;
    bc.lpszClassName = kButtonClassName;
    RegisterClassA(&bc);
    AutoHelp::RegisterClass(instance);
    g_twRegistered = true;
  }
}

void Shutdown() {
  while (!g_twBoxes.empty()) Destroy(g_twBoxes.back().get());
}

// Placement and definition are kept as pointers, not copied: the definition must outlive the
// toolbox, and the placement must live until ApplyPlacement replaces it or the toolbox is
// destroyed.
Toolbox* Create(tl::ToolboxPlacement* placement, const ToolboxDef* def) {
  if (!placement || !def) return nullptr;
  auto owned = std::make_unique<Toolbox>();
  Toolbox* box = owned.get();
  box->placement = placement;
  box->def = def;
  // A copy of its own, since SetButtonAvailable changes it while the definition stays as it is.
  for (const ToolboxButtonDef& b : def->buttons) box->shownByDefault.push_back(b.shownByDefault ? 1 : 0);
  box->id = g_twNextId++;
  box->dockTrackLast = placement->dock;
  // Entered in the list before the window exists, because messages sent during its creation
  // already look the toolbox up through FromWindow.
  g_twBoxes.push_back(std::move(owned));
  const bool floating = placement->dock == tl::DockNone;
  TwSetFloatingFrame(box, floating);
  RECT r{placement->left, placement->top, placement->left + placement->width, placement->top + placement->height};
  // A width of 0 means that no size is stored yet. The layout then starts from a width of 1 and
  // works out the width itself, and the result becomes the first floating rectangle.
  if (placement->width == 0) {
    r.right = r.left + 1;
    r = Fit(box, r, false);
    placement->floatingLeft = static_cast<int16_t>(r.left);
    placement->floatingTop = static_cast<int16_t>(r.top);
    placement->floatingWidth = static_cast<int16_t>(r.right - r.left);
    placement->floatingHeight = static_cast<int16_t>(r.bottom - r.top);
  }
  HWND hwnd = nullptr;
  {
    TwSuspendScope suspended;
    hwnd = CreateWindowExA(floating ? WS_EX_TOPMOST : 0, kClassName, def->title.c_str(), WS_POPUP | WS_CLIPSIBLINGS,
                           r.left, r.top, r.right - r.left, r.bottom - r.top, g_twMain, nullptr, g_twInstance, box);
  }
  if (!hwnd) {
    g_twBoxes.pop_back();
    return nullptr;
  }
  if (floating) {
    TwCommit(box, r);
  } else {
    POINT at{placement->left, placement->top};
    if (def->text && placement->width == 0) {
      // A text toolbox without a stored width starts at the dock's left end.
      const tl::Dock& dock = g_twDocks.dock(placement->dock);
      at = POINT{dock.extent.left, dock.extent.top};
    }
    // A hidden toolbox takes its room in the dock when it is shown.
    if (placement->invisible) {
      placement->left = static_cast<int16_t>(at.x);
      placement->top = static_cast<int16_t>(at.y);
    } else {
      TwReattach(box, placement->dock, at);
    }
  }
  if (!placement->invisible) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  // TwTakePlacement compares with these to see whether another placement brings a different button
  // size.
  box->lastButtonHeight = placement->buttonHeight;
  box->lastButtonWidth = placement->buttonWidth;
  return box;
}

namespace {
// Takes another placement within the open batch (the window is shown or hidden by the caller).
void TwTakePlacement(Toolbox* box, tl::ToolboxPlacement* placement) {
  // The toolbox leaves its dock while it still has the old placement; after the switch its
  // neighbours have already closed up.
  g_twDocks.Detach(box->id);
  TwCommitDocked();
  box->placement = placement;
  tl::ToolboxPlacement& p = *placement;
  TwLoadBitmaps(box);
  // Also works when the same placement is applied again, because the sizes are compared with the
  // remembered ones and not with the previous placement.
  const bool resized = p.buttonHeight != box->lastButtonHeight || p.buttonWidth != box->lastButtonWidth;
  box->lastButtonHeight = p.buttonHeight;
  box->lastButtonWidth = p.buttonWidth;
  if (p.dock == tl::DockNone) {
    TwSetFloatingFrame(box, true);
    RECT r{p.left, p.top, p.left + p.width, p.top + p.height};
    if (p.width == 0) {
      r.right = r.left + 1;
      r = Fit(box, r, false);
    } else if (resized) {
      r = Fit(box, r, true);  // the buttons of the new size laid out in the rescaled width
    }
    TwCommit(box, r);
    TwSetZOrder(box->toolBarHandle, HWND_TOPMOST);
  } else {
    TwSetZOrder(box->toolBarHandle, HWND_NOTOPMOST);
    TwSetFloatingFrame(box, false);
    // A hidden toolbox takes no room in its dock until it is shown.
    if (!p.invisible) TwReattach(box, p.dock, POINT{p.left, p.top});
  }
}
}  // namespace

void ApplyPlacement(Toolbox* box, tl::ToolboxPlacement* placement) {
  if (!box || !placement) return;
  {
    TwBatchScope batch;
    TwTakePlacement(box, placement);
  }
  // Shown once its moves are made: it appears where the placement has it.
  ShowWindow(box->toolBarHandle, placement->invisible ? SW_HIDE : SW_SHOWNOACTIVATE);
}

// Lays the toolbox out again after its buttons changed. A floating one keeps its width and a
// docked one its corner; a hidden docked one has no slot and waits for Show.
void Refit(Toolbox* box) {
  if (!box) return;
  if (TwFloating(box)) {
    TwCommit(box, Fit(box, TwRect(box), true));
    return;
  }
  RECT slot;
  if (!g_twDocks.SlotOf(box->id, &slot)) return;
  TwReattach(box, box->placement->dock, POINT{slot.left, slot.top});
}

void SetButtonAvailable(Toolbox* box, int index, bool available, bool refit) {
  if (!box || index < 0 || box->shownByDefault.empty()) return;
  // An index past the end means the last button: with 5 buttons, index 9 becomes 4.
  const size_t i = std::min(static_cast<size_t>(index), box->shownByDefault.size() - 1);
  const BYTE value = available ? 1 : 0;
  // A repeated call changes nothing, so a button that was dragged out of view does not come back
  // just because its availability is reported again.
  if (box->shownByDefault[i] == value) return;
  box->shownByDefault[i] = value;
  box->placement->buttonVisible[i] = value;
  if (i < box->buttons.size()) ShowWindow(box->buttons[i], available ? SW_SHOWNA : SW_HIDE);
  // A caller changing several buttons can pass false and call Refit once at the end.
  if (refit) Refit(box);
}

void Invalidate(Toolbox* box) {
  if (!box || !box->toolBarHandle) return;
  InvalidateRect(box->toolBarHandle, nullptr, TRUE);
  for (HWND b : box->buttons) InvalidateRect(b, nullptr, TRUE);
}

void ReapplyAll() {
  // One batch around the whole round, so that toolboxes sharing a dock are moved together.
  TwBatchScope batch;
  std::vector<Toolbox*> boxes;
  for (auto& b : g_twBoxes)
    if (IsWindow(b->toolBarHandle)) boxes.push_back(b.get());
  for (Toolbox* b : boxes) ApplyPlacement(b, b->placement);
}

// Must be paired with ResumeDefer; the calls may be nested.
void SuspendDefer() { TwSuspendBatch(); }
void ResumeDefer() { TwResumeBatch(); }

bool IsIdleAllowed() {
  // Idle work has to wait while moves are pending. During a suspension nothing is pending, so an
  // operation in progress does not block it then.
  if (g_twBatch.depth > 0 && g_twBatch.suspended == 0) return false;
  HWND capture = GetCapture();
  // A capture by a toolbox or by one of its buttons means a press, drag or sizing is under way.
  return !capture || (!FromWindow(capture) && !FromWindow(GetParent(capture)));
}

void BeginBatch() { TwBeginBatch(); }
void EndBatch() { TwEndBatch(); }
RECT WindowRect(const Toolbox* box) { return box ? TwRect(box) : RECT{}; }

void Destroy(Toolbox* box) {
  if (!box) return;
  {
    TwBatchScope batch;
    // The dock is left in a batch of its own, which is applied before the window goes, so the
    // neighbours move up while this toolbox can still be looked up.
    g_twDocks.Detach(box->id);
    TwCommitDocked();
  }
  // The window may already be gone, for example destroyed together with its owner. The list entry
  // goes last, since messages sent during destruction still look the toolbox up.
  if (IsWindow(box->toolBarHandle)) DestroyWindow(box->toolBarHandle);
  TwFreeBitmaps(box);
  for (size_t i = 0; i < g_twBoxes.size(); ++i)
    if (g_twBoxes[i].get() == box) {
      g_twBoxes.erase(g_twBoxes.begin() + static_cast<long>(i));
      break;
    }
}

Toolbox* FromWindow(HWND window) {
  // A toolbox whose window is still being created has no handle yet; a null argument must not
  // match it.
  if (!window) return nullptr;
  for (auto& b : g_twBoxes)
    if (b->toolBarHandle == window) return b.get();
  return nullptr;
}

const tl::DockSet& Docks() { return g_twDocks; }

void GetFreeClientRect(RECT* out) { *out = g_twDocks.FreeClientRect(); }

// False for a window that is no toolbox, as IsFloating is too, so one is not simply the opposite
// of the other.
bool IsDocked(HWND window) {
  Toolbox* b = FromWindow(window);
  return b && b->placement->dock != tl::DockNone;
}

bool IsFloating(HWND window) {
  Toolbox* b = FromWindow(window);
  return b && b->placement->dock == tl::DockNone;
}

void Show(Toolbox* box) {
  if (!box) return;
  const tl::ToolboxPlacement& p = *box->placement;
  // The placement names a dock but the dock set does not hold the toolbox: it was hidden, or its
  // dock refused it.
  if (!TwFloating(box) && g_twDocks.DockOf(box->id) == tl::DockNone) {
    // A docked toolbox that was hidden goes back into its dock where it was.
    TwBatchScope batch;
    TwReattach(box, p.dock, POINT{p.left, p.top});
    if (g_twDocks.DockOf(box->id) == tl::DockNone) {
      // Its dock is full meanwhile: it floats where it floated last.
      TwFloatAt(box, RECT{p.floatingLeft, p.floatingTop, p.floatingLeft + p.floatingWidth, p.floatingTop + p.floatingHeight});
    }
  }
  ShowWindow(box->toolBarHandle, SW_SHOWNOACTIVATE);
}

void Hide(Toolbox* box) {
  if (!box) return;
  if (g_twDocks.DockOf(box->id) != tl::DockNone) {
    // A docked toolbox leaves its dock and gives its room to the views; its placement keeps the
    // dock and the slot it comes back to.
    TwBatchScope batch;
    // Detaching does not touch the placement, so dock, left and top are still there when Show puts
    // the toolbox back.
    g_twDocks.Detach(box->id);
    TwCommitDocked();
  }
  ShowWindow(box->toolBarHandle, SW_HIDE);
}

// A docked toolbox returns to its last floating rectangle; a floating one goes to the top dock if
// it may be docked.
void ToggleDock(Toolbox* box) {
  if (!box) return;
  if (!TwFloating(box)) {
    const tl::ToolboxPlacement& p = *box->placement;
    RECT r{p.floatingLeft, p.floatingTop, p.floatingLeft + p.floatingWidth, p.floatingTop + p.floatingHeight};
    TwFloatAt(box, r);
    return;
  }
  if (!box->placement->dockable) return;
  const tl::Dock& top = g_twDocks.dock(tl::DockTop);
  // Just left of the leftmost bitmap toolbox of the top dock, or at its right end.
  int x = top.extent.right;
  for (int i = 0; i < top.count; ++i) {
    const Toolbox* other = TwById(top.ids[i]);
    if (other && other->def->text) continue;  // a text toolbox (the Workspace tabs) does not count
    x = std::min(x, static_cast<int>(top.slots[i].left));
  }
  // Just the size of this shape is used; the position is worked out below.
  RECT shaped = TwDockedShape(box, tl::DockTop, POINT{0, 0});
  const int w = shaped.right - shaped.left, h = shaped.bottom - shaped.top;
  // With the dock from 0, the leftmost bitmap toolbox at 300 and a width of 120, the left edge is
  // 180. With the leftmost at 80 the result would be -40 and is held at 0.
  int left = box->def->text ? top.extent.left : std::max(static_cast<int>(top.extent.left), x - w);
  TwAttach(box, tl::DockTop, RECT{left, top.extent.top, left + w, top.extent.top + h});
}

// Size letter, state letter, then the name in capitals: size 1, state 'U' and "open" give
// "MUOPEN". A size outside 0 to 2 is held at the nearest end.
std::string BitmapName(int size, char state, const char* buttonName) {
  std::string name{"SML"[std::clamp(size, 0, 2)], state};
  for (const char* c = buttonName; *c; ++c) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return name;
}

void OnMenuCommand(Toolbox* box, UINT command) {
  if (!box) return;
  tl::ToolboxPlacement& p = *box->placement;
  RECT wr;
  GetWindowRect(box->toolBarHandle, &wr);
  switch (command) {
    case 101:
    case 102:
    case 103: {
      int size = static_cast<int>(command - 101);
      if (size == p.buttonSize) return;
      tl::ChangeButtonSize(p, size, box->def->text);
      for (HWND b : box->buttons) InvalidateRect(b, nullptr, FALSE);
      // A new button size needs other bitmaps and a new layout, and in a dock it moves the
      // neighbours too, so the placements are applied again for the whole set.
      ReapplyAll();
      return;
    }
    case 105:
      if (box->def->text) return;
      // Returns to the availability last set through SetButtonAvailable, not to the definition's
      // original values.
      for (size_t i = 0; i < box->shownByDefault.size(); ++i) p.buttonVisible[i] = box->shownByDefault[i];
      TwCommit(box, Fit(box, wr, TwFloating(box)));
      return;
    case 106:
      // Affects later drags and double clicks; a toolbox that is docked now stays in its dock.
      p.dockable = p.dockable ? 0 : 1;
      return;
    default:
      return;
  }
}

// With forWidth the given width is kept and the height follows from the rows; without it the
// height is the guide and the width follows.
RECT Fit(const Toolbox* box, RECT r, bool forWidth) { return tl::FitRect(TwLayoutInput(box), forWidth, r).rect; }

// Moves the dragged edge with the mouse and leaves the opposite one fixed. Right wins over left
// and bottom over top when both are set.
RECT FollowEdge(RECT r, bool left, bool top, bool right, bool bottom, POINT mouse) {
  if (right) {
    int want = mouse.x + 4;
    // With left at 100, a mouse at 150 gives 154. A mouse at 110 would leave just 14 pixels, so
    // the edge is set to 119, which keeps the rectangle from collapsing or turning over.
    r.right = want - r.left > 20 ? want : r.left + 19;
  } else if (left) {
    int want = mouse.x - 2;
    // The mirror case: with right at 200, a mouse at 190 would leave 12 pixels, so left becomes
    // 181.
    r.left = r.right - want > 20 ? want : r.right - 19;
  }
  if (bottom) {
    int want = mouse.y + 4;
    r.bottom = want - r.top > 20 ? want : r.top + 19;
  } else if (top) {
    int want = mouse.y - 2;
    r.top = r.bottom - want > 20 ? want : r.bottom - 19;
  }
  return r;
}

}  // namespace atrium::ToolboxWin
