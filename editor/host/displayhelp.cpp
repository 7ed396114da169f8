// Dialog and display helpers of the editor library (see displayhelp.h).
#include "displayhelp.h"

#include <ctl3d.h>

// Gives dialogs a 3-D look through the CTL3D library on systems before major version 4, and loads
// cursors and screen metrics. The flag given at construction picks the path: when set, Register
// succeeds without registering and Filter leaves messages alone. Otherwise Register stores the
// module, which the destructor needs to unregister.
bool cCtl3dHelper::SystemIsNewShell() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwMajorVersion >= 4;
}

cCtl3dHelper::cCtl3dHelper(bool newShell) : m_newShell(newShell) {}

cCtl3dHelper::~cCtl3dHelper() {
  if (!m_newShell && m_module) Ctl3dUnregister(m_module);
}

bool cCtl3dHelper::Register(HINSTANCE module, bool strict) {
  if (m_newShell) return true;
  // CTL3D is registered once per object, so a second call fails while a module is held.
  if (!module || m_module) return false;
  if (!Ctl3dRegister(module)) return false;
  if (!Ctl3dAutoSubclass(module)) {
    // Without automatic subclassing, strict undoes the registration and fails; otherwise the
    // registration stands and AutoSubclass reports false.
    if (strict) {
      Ctl3dUnregister(module);
      return false;
    }
    m_autoSubclass = 0;
  } else {
    m_autoSubclass = 1;
  }
  m_module = module;
  return true;
}

void cCtl3dHelper::SubclassDialog(HWND dialog) { Ctl3dSubclassDlg(dialog, 0xFFFF); }

LRESULT cCtl3dHelper::Filter(bool& handled, HWND window, UINT message, WPARAM wp, LPARAM lp) {
  handled = false;
  if (m_newShell) return 0;
  switch (message) {
    case WM_INITDIALOG:
      Ctl3dSubclassDlg(window, 0xFFFF);
      handled = true;
      return 0;
    case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      handled = true;
      return reinterpret_cast<LRESULT>(Ctl3dCtlColorEx(message, wp, lp));
    case WM_NCACTIVATE: case WM_NCPAINT:
      handled = true;
      // A dialog procedure returns these results through the window's message-result slot at
      // offset 0; the 1 returned says the message was handled. Colour messages above return their
      // brush directly.
      SetWindowLongA(window, 0, static_cast<LONG>(Ctl3dDlgFramePaint(window, message, wp, lp)));
      return 1;
    default:
      return 0;
  }
}

void cStdCursors::Load(HINSTANCE module) {
  appStarting = LoadCursorA(nullptr, IDC_APPSTARTING);
  arrow = LoadCursorA(nullptr, IDC_ARROW);
  upArrow = LoadCursorA(nullptr, IDC_UPARROW);
  cross = LoadCursorA(nullptr, IDC_CROSS);
  own742 = LoadCursorA(module, MAKEINTRESOURCEA(742));
}

void cScreenMetrics::Refresh() {
  HDC dc = GetDC(nullptr);
  // Without a screen context the former values stay, at first 96 dpi and 640 by 480.
  if (!dc) return;
  logPixelsX = GetDeviceCaps(dc, LOGPIXELSX);
  logPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
  width = GetDeviceCaps(dc, HORZRES);
  height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(nullptr, dc);
}
