// Control colours and the flat or 3-D look, shared by the standard controls.
#include <string>

#include "pfi/control_look.h"
#include "pfi/dialog_internal.h"

namespace pf::ctl {

HBRUSH DefaultControlColor(HDC dc, UINT msg) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      }
      return GetSysColorBrush(COLOR_WINDOW);
    case WM_CTLCOLORSCROLLBAR:
      if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      }
      return GetSysColorBrush(COLOR_SCROLLBAR);
    default:
      if (dc) {
        SetTextColor(dc, GetSysColor(msg == WM_CTLCOLORBTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      }
      return GetSysColorBrush(COLOR_3DFACE);
  }
}

HBRUSH ControlColor(HWND ctl, HDC dc, UINT msg) {
  HWND parent = GetParent(ctl);
  HBRUSH b = nullptr;
  if (parent)
    b = reinterpret_cast<HBRUSH>(SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctl)));
  if (!b) b = DefaultControlColor(dc, msg);
  return b;
}

bool Uses3dLook(HWND ctl) {
  if (GetPropA(ctl, PF_LOOK3D_PROP)) return true;
  HWND parent = GetParent(ctl);
  return parent && (DialogTemplateStyle(parent) & DS_3DLOOK);
}

void PaintNonClient(HWND hwnd, int active) {
  if (active >= 0)
    DefWindowProcA(hwnd, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
  else
    DefWindowProcA(hwnd, WM_NCPAINT, 1, 0);
}

}  // namespace pf::ctl
