// The project window's side of the host link: the project window created once inside the main
// window (from the edition's document template: menu and accelerators), the message filter that
// runs its accelerators while it is the active window, its idle time and repainting, the editor's
// command interface and the parser notifications held while it lives, the recent projects read
// when it is made (and the last one reopened at start-up) and written when it goes.
#pragma once

#include <windows.h>

#include <string>

namespace atrium {
struct PROJECTHOSTINFO;
}
struct iUnknown;

namespace prjwin {

class ProjectFrame;

// The message the main window gets to open the project whose path lParam points at.
constexpr UINT kMsgOpenProjectPath = 0x813;

// Creates the project window at the host's view record (`viewRecord`, a ViewPlacementRec) and
// answers its handle; a later call answers the same window and creates nothing. `iniPath` is the
// environment INI file (recent projects, list layouts); empty: none. 0 when creation failed.
PFAPI HWND InitProjectWindow(atrium::PROJECTHOSTINFO* host, void* viewRecord, const std::string& iniPath);
// Offers a message of the main loop: non-zero when the project window took it (only while it is
// the active window: its accelerators and Ctrl+F4).
PFAPI int FilterProjectMessage(MSG* msg);
// Idle time: non-zero while more is wanted (0 without a project window).
PFAPI int ProjectWindowIdle(long count);
// Shows the project document again in every view.
PFAPI void RepaintProjectWindow();
// Hides and destroys the project window, writes the recent projects back and lets go of the
// editor's interfaces. Answers 1.
PFAPI int DestroyProjectWindow(const std::string& iniPath);

// The project window while it exists (else null); the editor's command interface while held.
PFAPI ProjectFrame* CurrentProjectFrame();
PFAPI iUnknown* HeldAppCommands();
// The path posted with kMsgOpenProjectPath (260 bytes, valid after the post).
PFAPI const char* ReopenedProjectPath();

}  // namespace prjwin
