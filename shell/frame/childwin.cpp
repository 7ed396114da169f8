// Child window management (see childwin.h).
#include "childwin.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "viewkinds.h"
#include "workarea.h"
#include "workspace_sets.h"

namespace atrium::ChildWin {
namespace {

// Arranges the windows that stand beside the main window: it tiles, cascades, closes and repaints
// them, disables them under modal windows and keeps track of the maximised one. Most operations
// take the list from Collect, bottom window first, and filter it. Init must run before the rest,
// as it sets the main window and the source of the free area that they use. The cascade position
// is shared, so Cascade, ShowPlaced and NextDefaultRect each go on where the last one stopped.
constexpr char kCwToolbarClass[] = "Peerline Debugger Tool Bar Class";
constexpr char kCwEditorMainClass[] = "PilvoMainWindow";
constexpr int kCwCommandKind = 13;
constexpr char kCwTextWindowClass[] = "Peerline Plug-In Pilvo WindowText";
constexpr char kCwViewClass[] = "Peerline Debugger Child Windows";
constexpr char kCwPlugInPrefix[] = "Peerline Plug-In";
constexpr char kCwProjectViewClass[] = "Peerline Project View Class";

// One entry of a stack linked through `previous`, with the innermost level in g_cwModal. Each
// level owns the one it covers.
struct ModalLevel {
  HWND window = nullptr;
  bool topmost = false;
  bool toolboxFlag = false;
  std::vector<HWND> disabled;  // the windows this level disabled
  HWND active = nullptr;  // active when the level began
  std::unique_ptr<ModalLevel> previous;
};

HWND g_cwMain = nullptr;
void (*g_cwFreeRect)(RECT*) = nullptr;
std::unique_ptr<ModalLevel> g_cwModal;
HWND g_cwToolboxes[4] = {};
bool (*g_cwIsFloating)(HWND) = nullptr;
bool g_cwTopmostOn = false, g_cwRemembered = false;
CascadeState g_cwCascade;
HWND g_cwMaximised = nullptr;
HWND g_cwPartner = nullptr;
bool g_cwZoomMode = false;
HWND g_cwFirstSource = nullptr;

// The length decides the kind of match: with the terminating zero counted the whole name must be
// equal, without it a prefix is enough. If the class name can't be read, the buffer stays empty
// and matches no name used here.
bool CwClassIs(HWND w, const char* name, size_t n) {
  char cls[129] = {};
  GetClassNameA(w, cls, 128);
  return std::strncmp(cls, name, n) == 0;
}

BOOL CALLBACK CwGather(HWND w, LPARAM lp) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(lp);
  if (GetWindow(w, GW_OWNER) == g_cwMain || IsToolbar(w)) list->push_back(w);
  return TRUE;
}

BOOL CALLBACK CwAllThread(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

std::vector<HWND> CwThreadWindows() {
  std::vector<HWND> all;
  EnumThreadWindows(GetCurrentThreadId(), CwAllThread, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::vector<HWND> CwVisibleViews() {
  std::vector<HWND> out;
  for (HWND w : Collect())
    if (IsWindowVisible(w) && !IsToolbar(w)) out.push_back(w);
  return out;
}

// The floating toolboxes ranked by their place in the thread's window list.
std::vector<HWND> CwFloatingToolboxes() {
  std::vector<HWND> out;
  for (HWND w : CwThreadWindows()) {
    // Without a callback each toolbox that still exists counts as floating.
    for (HWND t : g_cwToolboxes)
      if (t && t == w && IsWindow(t) && (!g_cwIsFloating || g_cwIsFloating(t))) out.push_back(t);
  }
  return out;
}

struct CwBelowSearch {
  HWND main;
  HWND found;
  bool done;
};

// EnumWindows runs from the top down and stops here at the main window. What is left in `found` is
// therefore the lowest window above it that is neither of our classes nor owned by it, or null.
BOOL CALLBACK CwFindBeforeMain(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<CwBelowSearch*>(lp);
  if (w == s->main) return FALSE;
  if (!Frame::IsOwnWindowClass(w) && GetWindow(w, GW_OWNER) != s->main) s->found = w;
  return TRUE;
}

}  // namespace

// Seven windows by columns in 600 by 600 give c = 2 and q = 3: the first column holds three cells
// of 300 by 200, the second four of 300 by 150. By rows, c counts the rows instead.
std::vector<RECT> TileRects(const RECT& area, int n, bool byColumns) {
  std::vector<RECT> out;
  if (n <= 0) return out;
  const int limited = std::min(n, 4096);
  int c = 1;
  while ((c + 1) * (c + 1) <= limited) ++c;
  int q = n / c;
  // The lines that hold just q windows; the n % c lines after them take one more each. When n
  // divides evenly this is c, so the count grows only after the last line.
  int remaining = c - (n % c);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  int perLine = q;  // windows per column (by columns) or per row (by rows)
  int cellW = byColumns ? aw / c : aw / q;
  int cellH = byColumns ? ah / q : ah / c;
  int x = area.left, y = area.top, inLine = 0;
  for (int i = 0; i < n; ++i) {
    out.push_back({x, y, x + cellW, y + cellH});
    ++inLine;
    if (byColumns) {
      y += cellH;
      if (inLine == perLine) {
        y = area.top;
        inLine = 0;
        if (--remaining == 0) {
          ++perLine;
          cellH = ah / perLine;
        }
        x += cellW;
      }
    } else {
      x += cellW;
      if (inLine == perLine) {
        x = area.left;
        inLine = 0;
        if (--remaining == 0) {
          ++perLine;
          cellW = aw / perLine;
        }
        y += cellH;
      }
    }
  }
  return out;
}

CascadeState CascadeStart(const RECT& area, int step) {
  CascadeState s;
  s.step = std::max(1, step);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  // What the steps can't divide is added to the size, so the last window ends exactly at the
  // area's edge. A width of 1000 with step 19 gives 666 + 334 % 19 = 677, leaving 323, or 17
  // steps.
  s.width = aw * 2 / 3 + (aw - aw * 2 / 3) % s.step;
  s.height = ah * 2 / 3 + (ah - ah * 2 / 3) % s.step;
  s.xSteps = s.xLeft = (aw - s.width) / s.step;
  s.ySteps = s.yLeft = (ah - s.height) / s.step;
  s.x = s.left = area.left;
  s.y = s.top = area.top;
  return s;
}

// Across and down wrap separately, each after its own number of steps. With 17 steps across, the
// 18th window stands furthest right and the 19th is back at the left, while its height goes on by
// its own count.
RECT CascadeNext(CascadeState& s) {
  RECT r{s.x, s.y, s.x + s.width, s.y + s.height};
  if (s.xLeft <= 0) {
    s.x = s.left;
    s.xLeft = s.xSteps;
  } else {
    s.x += s.step;
    --s.xLeft;
  }
  if (s.yLeft <= 0) {
    s.y = s.top;
    s.yLeft = s.ySteps;
  } else {
    s.y += s.step;
    --s.yLeft;
  }
  return r;
}

void Init(HWND mainWindow, void (*freeClientRect)(RECT*)) {
  g_cwMain = mainWindow;
  g_cwFreeRect = freeClientRect;
  while (g_cwModal) g_cwModal = std::move(g_cwModal->previous);
  for (HWND& t : g_cwToolboxes) t = nullptr;
  g_cwIsFloating = nullptr;
  g_cwTopmostOn = g_cwRemembered = false;
  g_cwMaximised = g_cwPartner = nullptr;
  g_cwZoomMode = false;
  g_cwFirstSource = nullptr;
  // FreeClientRect reads the main window and the callback, so both must be set before this.
  RECT area;
  FreeClientRect(&area);
  g_cwCascade = CascadeStart(area, GetSystemMetrics(SM_CYCAPTION));
}

HWND MainWindow() { return g_cwMain; }

void FreeClientRect(RECT* out) {
  if (g_cwFreeRect) {
    g_cwFreeRect(out);
    return;
  }
  RECT wa;
  Frame::GetCachedWorkArea(&wa);
  RECT mr{};
  // Only a main window whose bottom lies inside the work area takes space from it. With a work
  // area from 0 to 700 and a bottom at 120, views get 120 to 700; a main window reaching 700
  // leaves the whole area.
  if (g_cwMain && GetWindowRect(g_cwMain, &mr) && mr.bottom > wa.top && mr.bottom < wa.bottom) wa.top = mr.bottom;
  *out = wa;
}

void SetToolboxes(const HWND windows[4], bool (*isFloating)(HWND)) {
  for (int i = 0; i < 4; ++i) g_cwToolboxes[i] = windows ? windows[i] : nullptr;
  g_cwIsFloating = isFloating;
}

bool IsToolbar(HWND window) { return CwClassIs(window, kCwToolbarClass, sizeof kCwToolbarClass); }

std::vector<HWND> Collect() {
  std::vector<HWND> list;
  EnumThreadWindows(GetCurrentThreadId(), CwGather, reinterpret_cast<LPARAM>(&list));
  // Reversed, so the topmost window comes last. TopWindow, TextWindow and LastWindowZoomed count
  // on this when they keep their last match.
  std::reverse(list.begin(), list.end());
  return list;
}

void BeginModal(HWND window) { BeginModalEx(window, false, true); }

void BeginModalEx(HWND window, bool topmost, bool toolboxFlag) {
  auto level = std::make_unique<ModalLevel>();
  level->window = window;
  level->topmost = topmost;
  level->toolboxFlag = toolboxFlag;
  level->active = GetActiveWindow();
  level->previous = std::move(g_cwModal);
  const bool outermost = !level->previous;
  g_cwModal = std::move(level);
  ModalLevel& l = *g_cwModal;
  // The new level is already on the stack, so SetToolboxesTopmost finds this window as the
  // outermost one and lowers it too. The SetWindowPos below then gives it the place asked for,
  // which is why it comes second. Inner levels leave the toolboxes as they are.
  if (outermost && toolboxFlag) SetToolboxesTopmost(false);
  if (window)
    SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (HWND w : CwThreadWindows()) {
    if (w == window) continue;
    HWND owner = GetWindow(w, GW_OWNER);
    HWND ownerOwner = owner ? GetWindow(owner, GW_OWNER) : nullptr;
    // Only windows owned by the main window, directly or through one other owner, are disabled.
    // The main window itself doesn't qualify and stays enabled.
    if (owner != g_cwMain && !(ownerOwner && ownerOwner == g_cwMain)) continue;
    if (CwClassIs(w, kCwEditorMainClass, 15)) continue;
    // Windows already disabled are not recorded. Otherwise the end of an inner level would enable
    // windows that an outer level still holds.
    if (IsWindowEnabled(w)) {
      EnableWindow(w, FALSE);
      l.disabled.push_back(w);
    }
  }
}

void EndModal() {
  if (!g_cwModal) return;
  std::unique_ptr<ModalLevel> level = std::move(g_cwModal);
  // The level is taken off first, so the toolboxes come back only when no level is left.
  g_cwModal = std::move(level->previous);
  for (HWND w : level->disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  if (!g_cwModal && level->toolboxFlag) SetToolboxesTopmost(true);
  // Comes after the enabling, since the window to activate may be one of those this level had
  // disabled. It may also have been destroyed meanwhile.
  if (level->active && IsWindow(level->active)) SetActiveWindow(level->active);
}

bool InModal() { return g_cwModal != nullptr; }

bool IsDisabledByModal(HWND window) {
  for (const ModalLevel* l = g_cwModal.get(); l; l = l->previous.get())
    if (std::find(l->disabled.begin(), l->disabled.end(), window) != l->disabled.end()) return true;
  return false;
}

bool ModalWindow(HWND* out) {
  if (!g_cwModal) return false;
  if (out) *out = g_cwModal->window;
  return true;
}

// Answers false as well when the outermost level began without the toolbox flag; `out` is then
// left untouched.
bool OutermostModalWindow(HWND* out) {
  const ModalLevel* l = g_cwModal.get();
  if (!l) return false;
  while (l->previous) l = l->previous.get();
  if (!l->toolboxFlag) return false;
  if (out) *out = l->window;
  return true;
}

void SetToolboxesTopmost(bool on) {
  g_cwTopmostOn = on;
  std::vector<HWND> boxes = CwFloatingToolboxes();
  HWND outer = nullptr;
  OutermostModalWindow(&outer);
  HWND after = nullptr;
  // HWND_NOTOPMOST alone would leave the toolboxes above other programs' windows. When lowering,
  // the window found here serves as the one to put them behind, so that they end up near the main
  // window.
  if (!on && g_cwMain) {
    CwBelowSearch s{g_cwMain, nullptr, false};
    EnumWindows(CwFindBeforeMain, reinterpret_cast<LPARAM>(&s));
    after = s.found;
  }
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  HDWP batch = BeginDeferWindowPos(static_cast<int>(boxes.size()) + 1);
  auto place = [&](HWND w, HWND insertAfter) {
    // DeferWindowPos answers null when it fails; the windows after that are placed one by one.
    if (batch)
      batch = DeferWindowPos(batch, w, insertAfter, 0, 0, 0, 0, flags);
    else
      SetWindowPos(w, insertAfter, 0, 0, 0, 0, flags);
  };
  for (HWND w : boxes) place(w, on ? HWND_TOPMOST : HWND_NOTOPMOST);
  if (outer) place(outer, on ? HWND_TOPMOST : HWND_NOTOPMOST);
  if (batch) EndDeferWindowPos(batch);
  if (!on && after)
    for (HWND w : boxes) SetWindowPos(w, after, 0, 0, 0, 0, flags);
}

bool ToolboxesTopmost() { return g_cwTopmostOn; }

void OnAppActivate(bool active) {
  if (active) {
    if (g_cwRemembered) SetToolboxesTopmost(true);
  } else {
    // Has to be read before SetToolboxesTopmost(false) clears it. On the next activation the
    // toolboxes rise only if they were topmost here.
    g_cwRemembered = g_cwTopmostOn;
    if (g_cwTopmostOn) SetToolboxesTopmost(false);
  }
}

void Cascade() {
  RECT area;
  FreeClientRect(&area);
  // Starts again from the corner; windows opened later go on from where this cascade ends.
  g_cwCascade = CascadeStart(area, GetSystemMetrics(SM_CYCAPTION));
  std::vector<HWND> views = CwVisibleViews();
  HDWP batch = views.empty() ? nullptr : BeginDeferWindowPos(static_cast<int>(views.size()));
  for (HWND w : views) {
    RECT r = CascadeNext(g_cwCascade);
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    if (batch)
      batch = DeferWindowPos(batch, w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    else
      SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  }
  if (batch) EndDeferWindowPos(batch);
}

void Tile(bool byColumns) {
  std::vector<HWND> views = CwVisibleViews();
  // Nothing to tile: no visible view (the cell arithmetic would divide by zero).
  if (views.empty()) return;
  RECT area;
  FreeClientRect(&area);
  std::vector<RECT> cells = TileRects(area, static_cast<int>(views.size()), byColumns);
  HDWP batch = BeginDeferWindowPos(static_cast<int>(views.size()));
  for (size_t i = 0; i < views.size(); ++i) {
    const RECT& r = cells[i];
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    if (batch)
      batch = DeferWindowPos(batch, views[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    else
      SetWindowPos(views[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  }
  if (batch) EndDeferWindowPos(batch);
}

void ShowPlaced(HWND window, int show) {
  RECT wr;
  GetWindowRect(window, &wr);
  // A window with both coordinates at the default was created without a place of its own. Only
  // such a window uses up a cascade position.
  if (wr.left == kDefaultCoord && wr.top == kDefaultCoord) {
    RECT r = CascadeNext(g_cwCascade);
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  ShowWindow(window, show);
}

// Asking moves the cascade on, so a rectangle that isn't used still leaves a gap.
RECT NextDefaultRect() { return CascadeNext(g_cwCascade); }

void CloseAll() {
  // Posted, not sent, so that no window closes while the list is being walked.
  for (HWND w : Collect())
    if (!IsToolbar(w) && (IsWindowVisible(w) || IsIconic(w))) PostMessageA(w, WM_CLOSE, 0, 0);
}

// Next wraps around, previous doesn't: in A, B, C the window after C is A, but the one before A is
// A itself. A window not in the list gets the first as next and itself as previous.
void NextAndPrevious(HWND window, HWND* next, HWND* previous) {
  std::vector<HWND> list;
  for (HWND w : Collect())
    if (!IsToolbar(w) && (IsWindowVisible(w) || IsIconic(w))) list.push_back(w);
  HWND n = list.empty() ? nullptr : list.front(), p = window;
  auto it = std::find(list.begin(), list.end(), window);
  if (it != list.end()) {
    if (it + 1 != list.end()) n = *(it + 1);
    if (it != list.begin()) p = *(it - 1);
  }
  if (next) *next = n;
  if (previous) *previous = p;
}

HWND TopWindow() {
  HWND top = nullptr;
  for (HWND w : Collect())
    if (IsWindowVisible(w) && !IsToolbar(w)) top = w;
  return top;
}

HWND TextWindow() {
  HWND text = nullptr;
  for (HWND w : Collect())
    if (IsWindowVisible(w) && CwClassIs(w, kCwTextWindowClass, sizeof kCwTextWindowClass)) text = w;
  return text;
}

bool IsEnvironmentWindow(HWND window) {
  if (!window || !IsWindow(window)) return false;
  // For a popup GetParent answers the owner, so a popup owned by the main window leads there. For
  // an owned overlapped window it answers null, which is why the classes are checked below.
  HWND top = window;
  while (GetParent(top)) top = GetParent(top);
  if (top == g_cwMain) return true;
  return CwClassIs(top, kCwPlugInPrefix, sizeof kCwPlugInPrefix - 1) ||
         CwClassIs(top, kCwProjectViewClass, sizeof kCwProjectViewClass) ||
         CwClassIs(top, kCwViewClass, sizeof kCwViewClass) || IsToolbar(top);
}

void RepaintAll() {
  if (g_cwMain) RedrawWindow(g_cwMain, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  static const char* const kWithChildren[] = {"Peerline Db Class Browser Window", "Peerline IDE Error Window Class",
                                              "Peerline Debuggers CmdLine Box Class"};
  for (HWND w : Collect()) {
    // Windows that a modal level disabled are left out of the repaint.
    if (IsDisabledByModal(w)) continue;
    bool children = false;
    for (const char* name : kWithChildren) children = children || CwClassIs(w, name, std::strlen(name) + 1);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | (children ? RDW_ALLCHILDREN : 0));
  }
}

// Three sources are tried in turn: one step away from the topmost visible text window, the last
// saved placement, then the cascade's corner and size. Unlike NextDefaultRect it doesn't move the
// cascade on.
void DefaultSourcePlacement(int* x, int* y, int* width, int* height) {
  RECT area;
  FreeClientRect(&area);
  RECT r{};
  if (HWND text = TextWindow(); text && GetWindowRect(text, &r)) {
    const int step = g_cwCascade.step;
    int nx = r.left + step, ny = r.top + step;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Each direction goes back to the area's edge by itself. With a right edge of 1000, a width of
    // 480 and a step of 20, a left of 500 becomes 520 and just fits, while 510 would reach 1010
    // and starts at the left again.
    if (nx + w > area.right) nx = area.left;
    if (ny + h > area.bottom) ny = area.top;
    *x = nx, *y = ny, *width = w, *height = h;
    return;
  }
  if (const Workspace::EntryPlacement* p = Workspace::LastSourcePlacement(Workspace::CurrentNumber());
      p && p->x != kDefaultCoord && p->y != kDefaultCoord) {
    *x = p->x, *y = p->y, *width = p->width, *height = p->height;
    return;
  }
  *x = g_cwCascade.left, *y = g_cwCascade.top, *width = g_cwCascade.width, *height = g_cwCascade.height;
}

void ShowSourcePlaced(HWND window, int show) {
  // Must be asked before ShowWindow, as this window could itself count as a visible text window
  // afterwards.
  if (!TextWindow()) g_cwFirstSource = window;
  RECT wr;
  GetWindowRect(window, &wr);
  if (wr.left == kDefaultCoord && wr.top == kDefaultCoord) {
    int x, y, w, h;
    DefaultSourcePlacement(&x, &y, &w, &h);
    SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  ShowWindow(window, show);
}

HWND FirstSourceWindow() { return g_cwFirstSource; }

// Changes `pos` before the system applies it, so a view being maximised fills the free area. It
// also keeps the maximised view, its neighbour in the window order and the zoom mode up to date.
// While `running` is set nothing is touched.
void OnViewPosChanging(HWND window, WINDOWPOS* pos, bool running) {
  if (running || !pos) return;
  const UINT f = pos->flags;
  const bool sizeChange = (f & SWP_FRAMECHANGED) && !(f & (SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER));
  // Neither size nor place changes, only the window order, which is taken as an activation.
  const bool activation = (f & SWP_NOSIZE) && (f & SWP_NOMOVE) && !(f & SWP_NOZORDER);
  if (IsZoomed(window)) {
    if (activation) {
      bool outside = pos->hwndInsertAfter && !Frame::IsOwnWindowClass(pos->hwndInsertAfter);
      // The maximised view is forgotten when it is reordered while hidden or minimised, behind its
      // partner or a foreign window. The zoom mode stays on.
      if ((pos->hwndInsertAfter == g_cwPartner || outside) && (!IsWindowVisible(window) || IsIconic(window)) &&
          g_cwMaximised == window)
        g_cwMaximised = nullptr;
    } else if (sizeChange || !(f & SWP_NOSIZE)) {
      g_cwMaximised = window;
      // Remembered so that a later activation behind the same window can be recognised.
      g_cwPartner = pos->hwndInsertAfter;
      g_cwZoomMode = true;
      ViewRec* rec = ViewKinds::GetViewRec(window);
      if (rec && rec->placement) rec->placement->zoomed = 1;
      // The command-line box sizes its maximised window itself.
      if (rec && rec->kind == kCwCommandKind) return;
      RECT free;
      FreeClientRect(&free);
      pos->x = free.left;
      pos->y = free.top;
      pos->cx = free.right - free.left;
      pos->cy = free.bottom - free.top;
      // With these flags left set the system would ignore the rectangle just filled in.
      pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    }
  } else if (activation) {
    // Another of our windows is going to the place in the order that the maximised view had, so
    // zooming ends.
    if (g_cwMaximised && g_cwMaximised != window && IsWindow(g_cwMaximised) && pos->hwndInsertAfter == g_cwPartner &&
        Frame::IsOwnWindowClass(window)) {
      g_cwZoomMode = false;
      g_cwMaximised = nullptr;
    }
  } else if (sizeChange) {
    g_cwZoomMode = false;
    if (g_cwMaximised == window) g_cwMaximised = nullptr;
    // Kept in the view's placement record as well, so that it matches the window's restored state.
    if (ViewRec* rec = ViewKinds::GetViewRec(window); rec && rec->placement) rec->placement->zoomed = 0;
  }
}

HWND MaximisedView() { return g_cwMaximised; }

void ForgetMaximised(HWND window) {
  // Other windows may come here too; only the recorded one ends the zoom mode.
  if (g_cwMaximised != window) return;
  g_cwMaximised = nullptr;
  g_cwZoomMode = false;
}
bool ZoomMode() { return g_cwZoomMode; }

// Not a plain query: it sets the zoom mode from the topmost visible view other than `except`. With
// no such view the mode goes off.
bool LastWindowZoomed(HWND except) {
  HWND last = nullptr;
  for (HWND w : Collect())
    if (w != except && IsWindowVisible(w) && !IsToolbar(w)) last = w;
  g_cwZoomMode = last && IsZoomed(last);
  return g_cwZoomMode;
}

// Answers the earlier mode, so a caller can switch it for a while and put it back.
bool SetZoomMode(bool on) {
  const bool was = g_cwZoomMode;
  g_cwZoomMode = on;
  return was;
}

void RefitMaximised() {
  std::vector<HWND> zoomed;
  for (HWND w : Collect())
    if (IsZoomed(w)) zoomed.push_back(w);
  if (zoomed.empty()) return;
  RECT free;
  FreeClientRect(&free);
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  HDWP batch = BeginDeferWindowPos(static_cast<int>(zoomed.size()));
  for (HWND w : zoomed) {
    if (batch)
      batch = DeferWindowPos(batch, w, nullptr, free.left, free.top, free.right - free.left, free.bottom - free.top, flags);
    else
      SetWindowPos(w, nullptr, free.left, free.top, free.right - free.left, free.bottom - free.top, flags);
  }
  if (batch) EndDeferWindowPos(batch);
  // SW_SHOWMAXIMIZED activates each window in turn. As the list runs from bottom to top, the
  // topmost comes last and ends up active; hidden ones are resized but not shown.
  for (HWND w : zoomed)
    if (IsWindowVisible(w)) ShowWindow(w, SW_SHOWMAXIMIZED);
}

}  // namespace atrium::ChildWin
