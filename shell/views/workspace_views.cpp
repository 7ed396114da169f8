// Views of the current workspace, Goto View and the memory view (see workspace_views.h).
#include "workspace_views.h"

#include <algorithm>
#include <list>
#include <vector>

#include "childwin.h"
#include "classwin.h"
#include "concierge.h"
#include "dragdrop.h"
#include "cmdbox.h"
#include "graphwin.h"
#include "tracewin.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "wnclass.h"
#include "workspace_windows.h"

namespace atrium {
namespace {

// Keeps one list entry for each view window made through Make, pairing the window with the
// placement whose address its maker was given. Make appends the entry and runs the kind's maker,
// the lookups walk the list in creation order, and GotoView picks a live window, shows it and
// activates it. Hooks installed by the host supply the project window, the plug-in views and
// windows recorded elsewhere. An entry lives until Forget or Reset, and its placement dies with
// it. The memory view at the end turns menu commands into debugger operations.
struct WvEntry {
  int kind;
  ViewPlacement placement;
  HWND window;
};

// Every open view window in creation order (the i-th of a kind is the kind's i-th workspace entry);
// a list, so that each placement stays where the window's record points.
std::list<WvEntry> g_wvEntries;
// The Goto View counters of the kinds with any number of windows (data, source, plug-in views).
int g_wvTurn[25] = {};
// Kinds that pass this test index g_wvTurn in GotoView, so a kind added here must be below 25.
// Other kinds go to their first live window every time.
bool WvSteps(int kind) { return kind == kKindData || kind == kKindSource || (kind >= 20 && kind <= 23); }
// The four hooks start null and each use tests for that, so without a host there are simply no
// project or plug-in windows and no rectangles are exchanged.
WorkspaceViews::ProjectWindowMaker g_wvProjectMaker = nullptr;
WorkspaceViews::PlugInViewMaker g_wvPlugInMaker = nullptr;
WorkspaceViews::HostedWindowLister g_wvHostedLister = nullptr;
WorkspaceViews::HostedPlaceExchange g_wvHostedPlace = nullptr;
bool WvHostedKind(int kind) { return kind >= 20 && kind <= 23; }

struct WvGoto {
  UINT id;
  int kind;
};
// An id that is not listed, such as 210, gives kind 0. IndexOf uses 0 for "not found" as well, so
// no real view kind may be 0.
const WvGoto kWvGotoIds[] = {{205, 8},  {206, 14}, {207, 4},  {208, 5},  {209, 24}, {211, 2},  {212, 7},
                             {213, 3},  {215, 9},  {216, 6},  {217, 10}, {218, 18}, {219, 15}, {223, 17},
                             {224, 13}, {239, 16}, {241, 20}, {242, 21}, {243, 22}, {244, 23}, {257, 19}};

// The kinds whose windows this shell makes so far.
const int kWvBuiltKinds[] = {kKindLog,       kKindCall,      kKindData,  MemWin::kKindMemory, kKindAssembly,
                             kKindRegister,  kKindProcedure, kKindBreakpoint, kKindWatch, kKindSpy,
                             kKindThread,    kKindInspector, CmdBox::kKind, TraceWin::kKind, GraphWin::kKind,
                             ClassWin::kKindBrowser};

// The entry must already be in g_wvEntries, because the maker receives the address of its
// placement. The last line takes every kind not tested above it, so Make asks Builds first; a new
// kind needs an entry in kWvBuiltKinds too.
HWND WvMake(WvEntry& e) {
  if (e.kind == kKindModule) return g_wvProjectMaker ? g_wvProjectMaker(&e.placement) : nullptr;
  if (e.kind >= 20 && e.kind <= 23) return g_wvPlugInMaker ? g_wvPlugInMaker(e.kind, &e.placement) : nullptr;
  if (e.kind == MemWin::kKindMemory) return MemWin::Create(&e.placement);
  if (e.kind == CmdBox::kKind) return CmdBox::Create(&e.placement);
  if (e.kind == TraceWin::kKind) return TraceWin::Open(&e.placement);
  if (e.kind == GraphWin::kKind) return GraphWin::Create(&e.placement);
  if (e.kind == ClassWin::kKindBrowser) return ClassWin::CreateBrowser(&e.placement);
  return ListViews::Create(e.kind, &e.placement);
}

}  // namespace

void WorkspaceViews::SetProjectWindowMaker(ProjectWindowMaker make) { g_wvProjectMaker = make; }
void WorkspaceViews::SetPlugInViewMaker(PlugInViewMaker make) { g_wvPlugInMaker = make; }
void WorkspaceViews::SetHostedWindowLister(HostedWindowLister list) { g_wvHostedLister = list; }
void WorkspaceViews::SetHostedPlaceExchange(HostedPlaceExchange exchange) { g_wvHostedPlace = exchange; }

// PlacementOf refreshes a plug-in view's placement from the editor's record. Whoever changes such
// a placement must therefore call this before the next PlacementOf, or the change is overwritten.
void WorkspaceViews::PlacementChanged(HWND window) {
  for (WvEntry& e : g_wvEntries)
    if (e.window == window && window && WvHostedKind(e.kind) && g_wvHostedPlace) g_wvHostedPlace(window, &e.placement, false);
}

bool WorkspaceViews::Builds(int kind) {
  if (kind == kKindModule) return g_wvProjectMaker != nullptr;
  if (kind >= 20 && kind <= 23) return g_wvPlugInMaker != nullptr;
  for (int built : kWvBuiltKinds)
    if (built == kind) return true;
  return false;
}

HWND WorkspaceViews::Make(int kind, const ViewPlacement& place) {
  if (!Builds(kind)) return nullptr;
  // There is one project window: asked again, its maker would answer the same window.
  if (kind == kKindModule && WindowOfKind(kind, 0)) return nullptr;
  // The entry goes in before the window exists so that the maker sees the placement's final
  // address. Until the maker returns, the entry's window is null and a lookup by the new handle
  // finds nothing.
  g_wvEntries.push_back(WvEntry{kind, place, nullptr});
  WvEntry& e = g_wvEntries.back();
  e.window = WvMake(e);
  if (!e.window) {
    // This drops the last entry, so it relies on a failing maker leaving no newer entry behind its
    // own.
    g_wvEntries.pop_back();
    return nullptr;
  }
  return e.window;
}

HWND WorkspaceViews::OpenAnother(int kind) { return Make(kind, ViewPlacement{}); }

void WorkspaceViews::CreateViews() { Workspace::RestoreAll(); }

ViewPlacement* WorkspaceViews::PlacementOf(HWND window) {
  for (WvEntry& e : g_wvEntries)
    if (e.window == window) {
      // Where the user moved or sized a plug-in view is known to the editor's record only.
      if (window && WvHostedKind(e.kind) && g_wvHostedPlace) g_wvHostedPlace(window, &e.placement, true);
      // The pointer leads into the list entry and is valid until Forget or Reset removes it.
      return &e.placement;
    }
  return nullptr;
}

// The first pass finds the kind, the second counts live windows of that kind ahead of this one.
// With data, source, data open, the last has index 1. WindowOfKind counts the same way, so the two
// agree.
int WorkspaceViews::IndexOf(HWND window, int* kind) {
  int kindOf = 0;
  for (const WvEntry& e : g_wvEntries)
    if (e.window == window) kindOf = e.kind;
  if (kind) *kind = kindOf;
  if (kindOf == 0) return -1;
  int index = 0;
  for (const WvEntry& e : g_wvEntries) {
    if (e.window == window) return index;
    if (e.kind == kindOf && e.window && IsWindow(e.window)) ++index;
  }
  return -1;
}

void WorkspaceViews::Forget(HWND window) {
  for (auto it = g_wvEntries.begin(); it != g_wvEntries.end(); ++it)
    if (it->window == window) {
      // Erasing frees the placement too, so nothing may use its address afterwards. The return is
      // needed because the iterator is no longer valid.
      g_wvEntries.erase(it);
      return;
    }
}

HWND WorkspaceViews::WindowOfKind(int kind, int n) {
  // The countdown comes last in the condition, so only live windows of the kind use it up: with n
  // = 1 the first match lowers it to 0 and the second is returned.
  for (const WvEntry& e : g_wvEntries)
    if (e.kind == kind && e.window && IsWindow(e.window) && n-- == 0) return e.window;
  return nullptr;
}

void WorkspaceViews::Reset() {
  g_wvEntries.clear();
  for (int& t : g_wvTurn) t = 0;
}

int WorkspaceViews::KindOfGotoId(UINT id) {
  for (const WvGoto& g : kWvGotoIds)
    if (g.id == id) return g.kind;
  return 0;
}

HWND WorkspaceViews::GotoView(UINT id) {
  const int kind = KindOfGotoId(id);
  if (kind == 0) return nullptr;
  std::vector<HWND> windows;
  for (const WvEntry& e : g_wvEntries)
    if (e.kind == kind && e.window && IsWindow(e.window)) windows.push_back(e.window);
  // The lister is asked for 0, 1, 2 and so on until it answers null. Windows already gathered are
  // skipped, so none gets two turns.
  if (g_wvHostedLister)
    for (int n = 0; HWND w = g_wvHostedLister(kind, n); ++n)
      if (IsWindow(w) && std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  if (windows.empty()) {
    // No window of the kind: a source window opens (empty), a plug-in view is made; the other
    // kinds have nothing to show.
    if (kind == kKindSource) {
      OpenNewSrcWindow("");
    } else if (kind >= 20 && kind <= 23) {
      if (HWND made = Workspace::OpenWindow(kind, nullptr)) {
        SetActiveWindow(made);
        return made;
      }
    }
    return nullptr;
  }
  HWND w = windows.front();
  if (WvSteps(kind)) {
    // Several windows of the kind are visited in turn.
    int& turn = g_wvTurn[kind];
    // Windows may have closed since the last visit. With the counter at 3 and two windows left, 3
    // % 2 picks index 1 and the counter becomes 2, which wraps to 0 next time.
    turn %= static_cast<int>(windows.size());
    w = windows[turn++];
  }
  // A maximized window is only raised, since SW_SHOWNORMAL would restore it to its normal size.
  if (IsZoomed(w)) {
    BringWindowToTop(w);
  } else {
    ChildWin::ShowPlaced(w, SW_SHOWNORMAL);
    // The project window's record follows its moves only while it is shown: a never-placed
    // window keeps the cascade place it was just given.
    ViewPlacement* p = PlacementOf(w);
    RECT r;
    if (kind == kKindModule && p && p->x == Workspace::kNoCoord && p->y == Workspace::kNoCoord && GetWindowRect(w, &r)) {
      // The record holds a size, not the far corner: a window from 40,60 to 680,540 is stored as
      // 40, 60, 640, 480.
      p->x = static_cast<int16_t>(r.left);
      p->y = static_cast<int16_t>(r.top);
      p->width = static_cast<int16_t>(r.right - r.left);
      p->height = static_cast<int16_t>(r.bottom - r.top);
    }
  }
  SetActiveWindow(w);
  return w;
}

// ---- The memory view ----

HWND MemWin::Create(ViewPlacement* placement) {
  return WnClass::CreateViewWindow(kKindMemory, "Memory", "Memory", placement, WndProc);
}

LRESULT CALLBACK MemWin::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (LRESULT r = 0; DragDrop::KindMouse(hwnd, msg, wp, lp, &r)) return r;
  if (msg == WM_RBUTTONDOWN)
    ListViews::TrackRightPopup(hwnd, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))},
                               "RightPopMemory");
  if (msg == WM_COMMAND) {
    const ViewFlags& f = WnClass::Flags();
    const UINT id = LOWORD(wp);
    // In help mode the command goes to the shared window procedure and no operation runs.
    if (f.helpMode) return WnClass::WndProc(hwnd, msg, wp, lp);
    const bool ready = f.programLoaded && f.debugMode && ViewKinds::IsLive(ViewKinds::GetViewRec(hwnd));
    int op = -1;
    // Three id ranges map onto consecutive operations: 16001 to 16011 give 126 to 136, 16101 to
    // 16103 give 137 to 139, and 16301 to 16305 give 140 to 144.
    if (id >= 16001 && id <= 16011) op = 126 + static_cast<int>(id - 16001);
    if (id >= 16101 && id <= 16103) op = 137 + static_cast<int>(id - 16101);
    if (id >= 16301 && id <= 16305) op = 140 + static_cast<int>(id - 16301);
    if (op >= 0) {
      // A command that cannot run now is still consumed, so the shared procedure never sees it.
      if (ready) {
        DebugOps::Run(op);
        ViewMgr::FlushAndUpdate();
      }
      return 0;
    }
  }
  return WnClass::WndProc(hwnd, msg, wp, lp);
}

// Uses the caller's programLoaded, not the shared flag. WndProc also requires the view to be live,
// so an enabled item may still do nothing.
void MemWin::SetMenuState(bool programLoaded) {
  HMENU menu = WnClass::KindMenu(kKindMemory);
  if (!menu) return;
  const bool on = programLoaded && WnClass::Flags().debugMode;
  const UINT state = MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED);
  for (UINT id = 16001; id <= 16011; ++id) EnableMenuItem(menu, id, state);
  for (UINT id = 16101; id <= 16103; ++id) EnableMenuItem(menu, id, state);
  for (UINT id = 16301; id <= 16304; ++id) EnableMenuItem(menu, id, state);
}

}  // namespace atrium
