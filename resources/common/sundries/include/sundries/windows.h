// Window helpers of the editors' dialogs and pages: control texts, paths fitted to a control, 3-D
// frames, and a guard that disables the application's windows during a modal state.
#pragma once

#include <appfw/gdi.h>
#include <appfw/string.h>
#include <appfw/window.h>

// Frame flags: raised (else sunken), two pixels wide, drawn outside the rectangle.
#define RU_FRAME_RAISED 0x0002
#define RU_FRAME_OUTSIDE 0x0200
#define RU_FRAME_DOUBLE 0x0400

PFAPI void RU_Draw3DFrame(CDC* dc, const RECT* rect, UINT flags);
// The control's text (empty when there is no such control); answers its length.
PFAPI int RU_GetDlgItemText(CWnd* dialog, int id, CString& out);
// Shortens `path` to the control's client width by replacing middle folders with "...":
// C:\A\B\NAME.RC gives C:\...B\NAME.RC, then C:\...NAME.RC.
PFAPI void RU_FitPathToControl(CWnd* dialog, int id, CString& path);

// Disables the application's enabled top-level windows (those the class library knows as its
// own) on the first Disable and enables them again at the matching last Enable.
class PFAPI RU_CDisableWindows {
 public:
  RU_CDisableWindows() = default;
  ~RU_CDisableWindows();
  RU_CDisableWindows(const RU_CDisableWindows&) = delete;
  RU_CDisableWindows& operator=(const RU_CDisableWindows&) = delete;
  void Disable();
  void Enable();

 private:
  int m_nesting = 0;
  HWND* m_disabled = nullptr;  // ended by a null handle
};
