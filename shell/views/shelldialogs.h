// The shell's small dialogs: the debugger's input box and output box, and the Debugger Interface
// dialog (window-hosted or text-mode debugging, dual monitor).
#pragma once

#include <windows.h>

#include <string>

namespace atrium {

namespace InputBox {
// The debugger's character procedure: each character of the answer with its position, then 13
// (or 27 when the box was cancelled).
using CharProc = void (*)(char ch, int position);
// Runs "INDLGBOX" with the prompt; `captured` starts the edit. Answers 0.
int Ask(HWND owner, const std::string& prompt, const std::string& captured, CharProc proc, bool javaEdition);
// The debugger's input request: Begin allocates the 256-byte prompt text and remembers the prompt
// number and the character procedure, End frees the text. Ask fills the prompt text with the
// prompt's message (at most 255 characters) and runs the box for the request; without a request
// it does nothing. The edit starts with the captured text, if any. Both answer 0.
void Begin(int promptNumber, CharProc proc);
void End();
int Ask(HWND owner, bool javaEdition);
// Capture on: the views' character output goes into a 128-character buffer (emptied here; the
// characters beyond the 128th are dropped) in place of the installed output procedure; capture off
// puts that procedure back. The captured text stays until capture is turned on again.
void Capture(bool on);
std::string CapturedText();
// The request's prompt text (null outside a request).
const char* PromptText();
// Installs Begin and End as the debugger's input-request procedures.
void ModuleInit();
}  // namespace InputBox

namespace UiDlg {
// True while the input box or the Debugger Interface dialog runs.
bool ModalDialogActive();
int ShowOutputDialog(HWND owner, const std::string& text1, const std::string& text2, bool javaEdition);

struct InterfaceSettings {
  bool windowHosted = true, textMode = false, dualMonitor = false;
};
// Project types that can only be debugged window-hosted.
bool ForcedWindowHosted(bool projectOpen, int projectType);
// Runs "DEBOUI" (only outside a debug session); true for OK, with the settings stored.
bool ShowInterfaceDialog(HWND owner, InterfaceSettings& settings, bool projectOpen, int projectType,
                         bool sessionActive);
}  // namespace UiDlg

namespace WindowList {
// Runs "WNDLIST": answers the window chosen by Open or a double click, or `window` when the
// dialog was cancelled.
HWND Show(HWND window);
}  // namespace WindowList

}  // namespace atrium
