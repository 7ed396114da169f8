// What the standard controls ask of their own window: its style bits, and a notification sent to
// the parent as WM_COMMAND with the control's identifier.
#pragma once

#include <windows.h>

namespace pf::ctl {

inline DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Nothing is sent when the control has no parent.
inline void NotifyParent(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

}  // namespace pf::ctl
