// The main window's caption (product, project and configuration, or the program being debugged
// with the debugger's state) and the status field painted into the caption bar.
#pragma once

#include <windows.h>

#include <string>

namespace atrium::TitleBar {

struct CaptionInput {
  std::string product;  // the product caption (19 characters at most)
  bool debugMode = false;
  bool projectOpen = false;
  std::string projectName;
  bool projectDebug = true;  // the project's debug configuration is current
  std::string program;  // the loaded program's path ("" when none)
  int targetType = 0;  // 24 Java application, 25 Java applet
  std::string stateText;  // "run", "break", ... or ""
};

// The caption text for the state (each part bounded to 259 characters).
std::string CaptionText(const CaptionInput& in);

// The status field's rectangle in window coordinates of a main window `windowWidth` wide.
RECT StatusRect(int windowWidth, bool newLook);
// The status colours: 0 grey, 1 blue, 2 red.
COLORREF StatusColor(int index);

// The caption-repaint flag: set when a status field was painted, cleared by a caption update.
void Init();
bool Update(HWND mainWindow, const CaptionInput& in, bool force);
// The field keeps its text until the next caption update: a repaint of the caption bar (the main
// window activated, uncovered or redrawn) paints it again over the caption.
void PaintStatus(HWND mainWindow, const char* text, int bound, int colorIndex, bool newLook);
bool RepaintPending();
// Paints the field shown last again when one is showing (the main window calls it after its caption
// bar was painted); answers whether it did.
bool RepaintStatus(HWND mainWindow);
// The text of the field showing, empty when none is, and its colour index.
std::string StatusTextShown();
int StatusColorShown();
// The main window the status events are reported on.
void SetMainWindow(HWND mainWindow);
// Reports the debugger kernel's pending status event: an address event in an information box
// "Address", any other as the message text in the status field (red for an error, blue
// otherwise); the event is then cleared. Installed by Init behind the view manager's flush.
void OnStatusEvent();

// The program's own caption update (it knows the project and session); the views call Refresh on
// key presses so that a status field goes away. Without one installed Refresh does nothing.
void SetRefresh(bool (*refresh)(bool force));
bool Refresh(bool force);

}  // namespace atrium::TitleBar
