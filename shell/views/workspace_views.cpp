// Views of the current workspace, Goto View and the memory view (see workspace_views.h).
#include "workspace_views.h"

#include <deque>
#include <vector>

#include "childwin.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "wnclass.h"

namespace atrium {
namespace {

struct WvEntry {
  int kind;
  ViewPlacement placement;
  HWND window;
};

std::deque<WvEntry> g_wvEntries;
int g_wvDataTurn = 0;

struct WvGoto {
  UINT id;
  int kind;
};
const WvGoto kWvGotoIds[] = {{205, 8},  {206, 14}, {207, 4},  {208, 5},  {209, 24}, {211, 2},  {212, 7},
                             {213, 3},  {215, 9},  {216, 6},  {217, 10}, {218, 18}, {219, 15}, {223, 17},
                             {224, 13}, {239, 16}, {241, 20}, {242, 21}, {243, 22}, {244, 23}, {257, 19}};

// The kinds whose windows this shell makes so far.
const int kWvBuiltKinds[] = {kKindLog,       kKindCall,      kKindData,  MemWin::kKindMemory, kKindAssembly,
                             kKindRegister,  kKindProcedure, kKindBreakpoint, kKindWatch, kKindSpy,
                             kKindThread,    kKindInspector};

HWND WvMake(WvEntry& e) {
  if (e.kind == MemWin::kKindMemory) return MemWin::Create(&e.placement);
  return ListViews::Create(e.kind, &e.placement);
}

}  // namespace

HWND WorkspaceViews::OpenAnother(int kind) {
  for (int built : kWvBuiltKinds)
    if (built == kind) {
      g_wvEntries.push_back(WvEntry{kind, ViewPlacement{}, nullptr});
      WvEntry& e = g_wvEntries.back();
      e.window = WvMake(e);
      return e.window;
    }
  return nullptr;
}

void WorkspaceViews::CreateViews() {
  for (int kind : kWvBuiltKinds) {
    g_wvEntries.push_back(WvEntry{kind, ViewPlacement{}, nullptr});
    WvEntry& e = g_wvEntries.back();
    e.window = WvMake(e);
  }
}

HWND WorkspaceViews::WindowOfKind(int kind, int n) {
  for (const WvEntry& e : g_wvEntries)
    if (e.kind == kind && e.window && IsWindow(e.window) && n-- == 0) return e.window;
  return nullptr;
}

HWND WorkspaceViews::ViewWindowOf(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    for (const WvEntry& e : g_wvEntries)
      if (e.window == w) return w;
  return nullptr;
}

void WorkspaceViews::Reset() {
  g_wvEntries.clear();
  g_wvDataTurn = 0;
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
  if (windows.empty()) return nullptr;
  HWND w = windows.front();
  if (kind == kKindData) {
    // Several data views are visited in turn.
    g_wvDataTurn %= static_cast<int>(windows.size());
    w = windows[g_wvDataTurn++];
  }
  if (IsZoomed(w)) {
    BringWindowToTop(w);
  } else {
    ChildWin::ShowPlaced(w, SW_SHOWNORMAL);
  }
  SetActiveWindow(w);
  return w;
}

// ---- The memory view ----

HWND MemWin::Create(ViewPlacement* placement) {
  return WnClass::CreateViewWindow(kKindMemory, "Memory", "Memory", placement, WndProc);
}

LRESULT CALLBACK MemWin::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    const ViewFlags& f = WnClass::Flags();
    const UINT id = LOWORD(wp);
    if (f.helpMode) return WnClass::WndProc(hwnd, msg, wp, lp);
    const bool ready = f.programLoaded && f.debugMode && ViewKinds::IsLive(ViewKinds::GetViewRec(hwnd));
    int op = -1;
    if (id >= 16001 && id <= 16011) op = 126 + static_cast<int>(id - 16001);
    if (id >= 16101 && id <= 16103) op = 137 + static_cast<int>(id - 16101);
    if (id >= 16301 && id <= 16305) op = 140 + static_cast<int>(id - 16301);
    if (op >= 0) {
      if (ready) {
        DebugOps::Run(op);
        ViewMgr::FlushAndUpdate();
      }
      return 0;
    }
  }
  return WnClass::WndProc(hwnd, msg, wp, lp);
}

}  // namespace atrium
