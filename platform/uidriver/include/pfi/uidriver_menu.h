// The test driver's side of the window system's modal loops: menus chosen through the real menu
// loop, answers for TrackPopupMenu, and snapshots.
//
// Rules:
//  - While a menu or move/size loop runs, the driver works it whenever its queue runs empty
//    (pf::user::SetModalIdleHandler): ChooseMenu's next step, else the next popup answer. A loop
//    that goes idle with nothing left to do fails the test and is cancelled, so that no test
//    hangs in a loop nobody works.
//  - Items are named by their text as the menu has it ("E&xit", the part before a tab), or
//    without the '&' marks ("Exit").
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/nonclient.h"

namespace pf::uidriver {

// Chooses a command of the window's menu bar through the menu loop by mouse: clicks the bar item
// path[0], then each popup item in turn, and pumps until the loop has ended and the command was
// dispatched. Fails the test (and answers false) for a missing or greyed item.
bool ChooseMenu(HWND hwnd, const std::vector<std::string>& path);

// ChooseMenu in two halves, for callers that let the program's own loop dispatch (scripted
// sessions): BeginChooseMenu clicks the bar item (false, with a failure reported, for a missing or
// greyed one) and leaves the rest of the path to the modal idle handler (WorkModalLoop);
// EndChooseMenu, once the menu loop has ended, reports a path not walked to its end.
bool BeginChooseMenu(HWND hwnd, const std::vector<std::string>& path);
bool ChoosingMenu();
bool EndChooseMenu();
// The driver's modal idle handler itself (what ModalSession installs): ChooseMenu's next step,
// else the next popup answer, else a failure and the loop cancelled.
bool WorkModalLoop(pf::user::ModalKind kind, HWND owner);

// Works the next popup menu loop (TrackPopupMenu): chooses the item with command `id` (found in
// the popup or its submenus, which are opened on the way), or cancels it with 0.
void PopupMenuAnswer(UINT id);
// Or hands the open menus (pf::user::OpenMenus) to a worker each time the loop is idle; the worker
// injects input and answers true, or answers false to cancel the loop.
using PopupWorker = std::function<bool(const std::vector<pf::user::OpenMenu>& open)>;
void PopupMenuAnswer(PopupWorker worker);
// Popup answers no loop used yet.
int PendingPopupMenuAnswers();

// Installs the driver's handler for the window system's modal loops for its life, and fails the
// test at its end for popup answers no loop used.
class ModalSession {
 public:
  ModalSession();
  ~ModalSession();
  ModalSession(const ModalSession&) = delete;
  ModalSession& operator=(const ModalSession&) = delete;

 private:
  pf::user::ModalIdleHandler previous_;
};

// PNG snapshots (host paths) of the composed screen and of one window; a write that fails fails
// the test.
bool SnapshotScreen(const std::string& hostPath);
bool SnapshotWindow(HWND hwnd, const std::string& hostPath);

// The centre of a rectangle.
POINT Centre(const RECT& r);

}  // namespace pf::uidriver
