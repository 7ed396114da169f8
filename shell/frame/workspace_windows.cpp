// The workspace sets bound to the open view windows (see workspace_windows.h).
#include "workspace_windows.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "childwin.h"
#include "colors.h"
#include "standard_toolboxes.h"
#include "viewkinds.h"
#include "wnclass.h"
#include "workspace_toolbox.h"
#include "workspace_views.h"

namespace atrium::Workspace {
namespace {

constexpr int kWwKindProject = 3, kWwKindData = 5;

bool WwManyWindowKind(int kind) { return kind == kWwKindData || kind == kKindSource || (kind >= 20 && kind <= 23); }

// The kinds the Java-only edition shows: error, project, call, data, source, class browser,
// breakpoint, thread, inspector and the plug-in views.
bool WwJavaEditionKind(int kind) {
  switch (kind) {
    case 1: case 3: case 4: case 5: case 6: case 12: case 14: case 18: case 19: return true;
    default: return kind >= 20 && kind <= 23;
  }
}

std::vector<HWND> WwWindows(int kind) {
  std::vector<HWND> out;
  for (int n = 0; HWND w = WorkspaceViews::WindowOfKind(kind, n); ++n) out.push_back(w);
  return out;
}

ViewPlacement WwPlacementOf(const EntryPlacement& p) {
  ViewPlacement v;
  v.x = p.x;
  v.y = p.y;
  v.width = p.width;
  v.height = p.height;
  v.iconic = p.invisible ? 1 : 0;
  v.zoomed = p.maximised ? 1 : 0;
  v.fontSlot = p.fontIndex;
  v.colour = p.colour;
  return v;
}

void WwRepaintMain() {
  if (HWND main = ChildWin::MainWindow()) InvalidateRect(main, nullptr, TRUE);
}

// A maximised window that its entry shows at its normal size loses the maximised state (shown or
// not) and stands at the entry's rectangle.
void WwUnmaximise(HWND window) {
  SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~static_cast<LONG>(WS_MAXIMIZE));
  ChildWin::ForgetMaximised(window);
}

void WwMove(HWND window, const EntryPlacement& p) {
  SetWindowPos(window, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The project window maximises over the rectangle its WM_GETMINMAXINFO answer names (the area the
// docks leave), as it does when the user maximises it.
void WwFitProjectWindow(HWND window) {
  MINMAXINFO mm{};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  if (IsZoomed(window) && mm.ptMaxSize.x > 0 && mm.ptMaxSize.y > 0)
    SetWindowPos(window, nullptr, mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x, mm.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void ApplyEntry(HWND window, WindowEntry& entry) {
  if (!window || !IsWindow(window)) return;
  const int kind = entry.kind;
  ViewPlacement* placement = WorkspaceViews::PlacementOf(window);
  // The view paints in the colour its entry keeps in this set, shown or not.
  if (placement && placement->colour != entry.place.colour) {
    placement->colour = entry.place.colour;
    InvalidateRect(window, nullptr, TRUE);
  }
  bool shown = entry.place.invisible == 0;
  if (!WnClass::Flags().cppEdition && !WwJavaEditionKind(kind)) shown = false;
  if (!shown) {
    if (IsZoomed(window)) WwUnmaximise(window);
    ShowWindow(window, SW_HIDE);
    return;
  }
  // A window never placed takes the next cascade place, and its entry keeps it.
  if (entry.place.x == kNoCoord && entry.place.y == kNoCoord) {
    const RECT r = ChildWin::NextDefaultRect();
    entry.place.x = static_cast<int16_t>(r.left);
    entry.place.y = static_cast<int16_t>(r.top);
    entry.place.width = static_cast<int16_t>(r.right - r.left);
    entry.place.height = static_cast<int16_t>(r.bottom - r.top);
  }
  const bool activate = kind == ActiveKind(CurrentNumber());
  // The window's record keeps the normal rectangle whatever the window shows.
  if (placement) {
    placement->x = entry.place.x;
    placement->y = entry.place.y;
    placement->width = entry.place.width;
    placement->height = entry.place.height;
    placement->fontSlot = entry.place.fontIndex;
    WorkspaceViews::PlacementChanged(window);
  }
  if (entry.place.maximised) {
    if (!IsZoomed(window)) {
      // Restored later, it comes back at the entry's rectangle.
      WwMove(window, entry.place);
      ShowWindow(window, SW_SHOWMAXIMIZED);
    } else if (!IsWindowVisible(window)) {
      ShowWindow(window, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    }
    if (kind == kWwKindProject) WwFitProjectWindow(window);
  } else {
    if (IsZoomed(window)) WwUnmaximise(window);
    WwMove(window, entry.place);
    ShowWindow(window, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  }
  if (activate) SetActiveWindow(window);
}

void StoreWindows() {
  const int current = CurrentNumber();
  for (int kind = 1; kind < kKinds; ++kind) {
    if (kind == kKindClassInfo) continue;
    const std::vector<HWND> windows = WwWindows(kind);
    for (size_t i = 0; i < windows.size(); ++i) {
      WindowEntry* e = Entry(current, kind, static_cast<int>(i));
      const ViewPlacement* p = WorkspaceViews::PlacementOf(windows[i]);
      if (!e || !p) continue;
      // The record's rectangle is the normal one (a maximised or minimised window does not move it).
      e->place.x = p->x;
      e->place.y = p->y;
      e->place.width = p->width;
      e->place.height = p->height;
      e->place.fontIndex = p->fontSlot;
      e->place.colour = p->colour;
      e->place.maximised = IsZoomed(windows[i]) ? 1 : 0;
      e->place.invisible = IsWindowVisible(windows[i]) || IsIconic(windows[i]) ? 0 : 1;
    }
  }
}

void ApplyCurrent() {
  const int current = CurrentNumber();
  for (int kind = 1; kind < kKinds; ++kind) {
    if (kind == kKindClassInfo) continue;
    const std::vector<HWND> windows = WwWindows(kind);
    for (size_t i = 0; i < windows.size(); ++i)
      if (WindowEntry* e = Entry(current, kind, static_cast<int>(i))) ApplyEntry(windows[i], *e);
  }
}

void RestoreAll() {
  // The option block's colours are installed first.
  Colors::ColorSet colours;
  Colors::GetDefaults(&colours);
  Colors::Set(colours);
  const int current = CurrentNumber();
  std::vector<std::pair<HWND, int>> made;  // window and kind, for the entries applied at the end
  for (int kind = 1; kind < kKinds; ++kind) {
    if (kind == kKindClassInfo || !WorkspaceViews::Builds(kind)) continue;
    // Windows already open (a second restore) keep their slots.
    int index = static_cast<int>(WwWindows(kind).size());
    while (index < EntryCount(current, kind)) {
      WindowEntry* e = Entry(current, kind, index);
      ViewPlacement place = WwPlacementOf(e->place);
      place.iconic = 1;  // made hidden; the entry shows it below
      if (HWND w = WorkspaceViews::Make(kind, place)) {
        made.emplace_back(w, kind);
        ++index;
      } else {
        // The slot goes from every set, so that the counts stay equal.
        RemoveWindow(kind, index);
      }
    }
  }
  for (const auto& [window, kind] : made) {
    int k = 0;
    const int index = WorkspaceViews::IndexOf(window, &k);
    if (WindowEntry* e = Entry(current, kind, index)) ApplyEntry(window, *e);
  }
}

HWND OpenWindow(int kind, const WindowEntry* entryTemplate) {
  if (kind < 1 || kind >= kKinds || !WorkspaceViews::Builds(kind)) return nullptr;
  const int index = AddWindow(kind, entryTemplate);
  if (index < 0) return nullptr;
  WindowEntry* e = Entry(CurrentNumber(), kind, index);
  ViewPlacement place = WwPlacementOf(e->place);
  place.iconic = 1;
  HWND w = WorkspaceViews::Make(kind, place);
  if (!w) {
    RemoveWindow(kind, index);
    return nullptr;
  }
  ApplyEntry(w, *Entry(CurrentNumber(), kind, index));
  if (WwManyWindowKind(kind)) WwRepaintMain();
  StandardToolboxes::InvalidateViews();
  return w;
}

void WindowClosed(int kind, HWND window) {
  int found = 0;
  const int index = WorkspaceViews::IndexOf(window, &found);
  if (index < 0 || found != kind) return;
  RemoveWindow(kind, index);
  if (kind == kWwKindData) {
    // The window goes before its placement: its record points there until it is destroyed.
    DestroyWindow(window);
    WorkspaceViews::Forget(window);
  }
  if (WwManyWindowKind(kind) && WwWindows(kind).empty()) WwRepaintMain();
  StandardToolboxes::InvalidateViews();
}

void SwitchWindows(int oldNumber, int newNumber, bool clone) {
  // The old set remembers where its windows stand now.
  const int was = CurrentNumber();
  if (was == oldNumber) StoreWindows();
  for (int kind = 1; kind < kKinds; ++kind) {
    if (kind == kKindClassInfo) continue;
    const std::vector<HWND> windows = WwWindows(kind);
    for (size_t i = 0; i < windows.size(); ++i) {
      const int n = static_cast<int>(i);
      const WindowEntry* old = Entry(oldNumber, kind, n);
      WindowEntry* now = Entry(newNumber, kind, n);
      if (!old) continue;
      if (!now) {
        // More windows than entries: the new set takes a copy, invisible unless cloning.
        WindowEntry copy = *old;
        if (!clone) copy.place.invisible = 1;
        AppendEntry(newNumber, kind, copy);
        now = Entry(newNumber, kind, n);
        if (!now) continue;
      } else if (clone) {
        now->place = old->place;
        now->path = old->path;
        now->line = old->line;
        now->regByte = old->regByte;
        now->classValue = old->classValue;
        std::copy(std::begin(old->graph), std::end(old->graph), std::begin(now->graph));
      }
    }
  }
}

void FitMaximisedProjectWindow() {
  if (HWND project = WorkspaceViews::WindowOfKind(kWwKindProject, 0)) WwFitProjectWindow(project);
}

bool SwitchToDebug() {
  auto blindEqual = [](const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && b[i] == '\0';
  };
  for (int n = 1; n <= Count(); ++n) {
    const std::string name = Name(n);
    if (blindEqual(name, "Debug") || blindEqual(name, "Debugging")) {
      WorkspaceToolbox::Select(n);
      return true;
    }
  }
  return false;
}

}  // namespace atrium::Workspace
