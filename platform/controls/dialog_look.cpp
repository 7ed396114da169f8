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

std::string WindowText(HWND h) {
  int n = GetWindowTextLengthA(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintNonClient(HWND hwnd, int active) {
  if (active >= 0)
    DefWindowProcA(hwnd, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
  else
    DefWindowProcA(hwnd, WM_NCPAINT, 1, 0);
}

}  // namespace pf::ctl
