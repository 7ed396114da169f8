// Small helpers the ID manager's windows share.
#pragma once

#include <appfw/gdi.h>
#include <appfw/string.h>
#include <appfw/window.h>

namespace tagbook {

// The shared bold (0) and normal (1) fonts of the editors' own controls, made on first use.
CFont* SharedFont(int index);
// Height of the shared bold font's text.
int BoldTextHeight();
// The string resource through the resource chain.
CString LoadText(UINT id);
// A message box with the stop icon, owned by the active window.
void StopBox(UINT id, CWnd* owner = nullptr);
void StopBoxText(const CString& text, CWnd* owner = nullptr);
// The 3-D look for a dialog's controls.
void Give3DLook(HWND dialog);
// Task-memory text to a string (freed).
CString TakeTaskText(char* text);

}  // namespace tagbook
