// The workspace sets bound to the open view windows: every window of a kind is the kind's entry of
// the same position in every set. Restoring makes the current set's windows; opening a window adds
// a shown entry to the current set and an invisible one to every other; closing takes the entry
// from every set; a switch, a delete or a reset applies the current set's entries to the windows
// (shown, hidden, moved, maximised); before a save the entries take the windows' places.
#pragma once

#include <windows.h>

#include "workspace_sets.h"

namespace atrium::Workspace {

// After the main window exists: makes every window of the current set (a window that cannot be
// made loses its entry in every set) and applies the entries.
void RestoreAll();
// The user opens another window of the kind: the template (or the kind's default entry) is
// appended, shown, to the current set and, invisible, to every other one. Answers the window, or
// null when it could not be made (the sets are then as before).
HWND OpenWindow(int kind, const WindowEntry* entryTemplate);
// A view window goes: its entry leaves every set; a data view window is destroyed here.
void WindowClosed(int kind, HWND window);
// Shows, hides, moves or maximises a window as the entry says (in the Java-only edition only the
// kinds it has are shown); the window of the set's active kind is activated.
void ApplyEntry(HWND window, WindowEntry& entry);
// The current set's entries take the open windows' places, sizes, fonts and states.
void StoreWindows();
// Every open window takes its entry of the current set.
void ApplyCurrent();
// The part of a switch that moves the windows: the old set's entries are stored (or, cloning,
// copied into the new set) and the new set's entries applied.
void SwitchWindows(int oldNumber, int newNumber, bool clone);
// A maximised project window takes the area the docks leave (restored before the docks exist).
void FitMaximisedProjectWindow();
// A debug session starts with the automatic switch on: the first set named "Debug" or "Debugging"
// (either letter case) is selected through the Workspace toolbox. False when there is none.
bool SwitchToDebug();

}  // namespace atrium::Workspace
