// Window helpers.
#include "sundries/windows.h"

#include <vector>

namespace {

void Fill(CDC* dc, int x, int y, int w, int h, int stock) {
  // Empty or negative sizes draw nothing, so callers may pass w - 2 or h - 2 without checking how
  // small the frame is.
  if (w <= 0 || h <= 0) return;
  RECT r = {x, y, x + w, y + h};
  ::FillRect(dc->m_hDC, &r, static_cast<HBRUSH>(GetStockObject(stock)));
}

}  // namespace

PFAPI void RU_Draw3DFrame(CDC* dc, const RECT* rect, UINT flags) {
  const bool raised = (flags & RU_FRAME_RAISED) != 0;
  const bool two = (flags & RU_FRAME_DOUBLE) != 0;
  RECT r = *rect;
  // The rectangle grows by the thickness of the frame. A double frame around {10, 10, 50, 30} is
  // drawn in {8, 8, 52, 32}, leaving the caller's area untouched.
  if (flags & RU_FRAME_OUTSIDE) {
    const int grow = two ? 2 : 1;
    r.left -= grow, r.top -= grow, r.right += grow, r.bottom += grow;
  }
  const int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  Fill(dc, x, y, w, 1, GRAY_BRUSH);
  Fill(dc, x, y, 1, h, GRAY_BRUSH);
  if (two) {
    Fill(dc, x + 1, y + 1, w - 1, 1, raised ? WHITE_BRUSH : BLACK_BRUSH);
    Fill(dc, x + 1, y + 1, 1, h - 1, raised ? WHITE_BRUSH : BLACK_BRUSH);
  }
  Fill(dc, x + w - 2, y + 1, 1, h - 2, raised ? GRAY_BRUSH : LTGRAY_BRUSH);
  Fill(dc, x + 1, y + h - 2, w - 2, 1, raised ? GRAY_BRUSH : LTGRAY_BRUSH);
  if (two) {
    // Drawn last on purpose, because these two lines overwrite the ends of the grey top and left
    // lines and so own the shared corners.
    Fill(dc, x + w - 1, y, 1, h, raised ? BLACK_BRUSH : WHITE_BRUSH);
    Fill(dc, x, y + h - 1, w, 1, raised ? BLACK_BRUSH : WHITE_BRUSH);
  }
  ::SelectObject(dc->m_hDC, GetStockObject(WHITE_BRUSH));
}

PFAPI int RU_GetDlgItemText(CWnd* dialog, int id, CString& out) {
  // Cleared first, so a null dialog, an unknown id and an empty control all leave an empty string
  // and return 0.
  out.Empty();
  HWND control = dialog != nullptr ? ::GetDlgItem(dialog->GetSafeHwnd(), id) : nullptr;
  if (control == nullptr) return 0;
  const int length = ::GetWindowTextLengthA(control);
  if (length <= 0) return 0;
  std::vector<char> text(static_cast<size_t>(length) + 1);
  ::GetWindowTextA(control, text.data(), length + 1);
  out = text.data();
  return out.GetLength();
}

PFAPI void RU_FitPathToControl(CWnd* dialog, int id, CString& path) {
  HWND control = dialog != nullptr ? ::GetDlgItem(dialog->GetSafeHwnd(), id) : nullptr;
  if (control == nullptr) return;
  RECT client{};
  ::GetClientRect(control, &client);
  HDC dc = ::GetDC(control);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(control, WM_GETFONT, 0, 0)));
  std::string text = static_cast<LPCTSTR>(path);
  auto fits = [&] {
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx <= client.right - client.left;
  };
  // Each pass drops the part between the first two backslashes, and the second backslash with it:
  // C:\one\two\f.rc becomes C:\...two\f.rc. Losing one backslash a pass ends the loop. With fewer
  // than two left it stops, even if the text is still too wide.
  while (!fits()) {
    const size_t first = text.find('\\');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\\', first + 1);
    if (second == std::string::npos) break;
    text = text.substr(0, first + 1) + "..." + text.substr(second + 1);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  path = text.c_str();
}

namespace {
BOOL CALLBACK Collect(HWND window, LPARAM list) {
  // Windows that are already disabled are left out, so Enable does not later turn on something
  // that was off before.
  if (::IsWindowEnabled(window) && CWnd::FromHandlePermanent(window) != nullptr)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}
}  // namespace

RU_CDisableWindows::~RU_CDisableWindows() { delete[] m_disabled; }

void RU_CDisableWindows::Disable() {
  // Calls nest, and only the outermost Disable collects windows. A nested one would find the
  // disabled windows missing and overwrite the list.
  if (m_nesting++ != 0) return;
  std::vector<HWND> windows;
  ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
  delete[] m_disabled;
  // The extra slot holds the null that ends the walk in Enable.
  m_disabled = new HWND[windows.size() + 1];
  for (size_t i = 0; i < windows.size(); ++i) {
    m_disabled[i] = windows[i];
    ::EnableWindow(windows[i], FALSE);
  }
  m_disabled[windows.size()] = nullptr;
}

void RU_CDisableWindows::Enable() {
  // A call without a matching Disable is ignored, which keeps the count from going below zero.
  if (m_nesting == 0 || --m_nesting != 0) return;
  // A window may have been destroyed while disabled, hence the IsWindow test on the stored handle.
  for (HWND* p = m_disabled; p != nullptr && *p != nullptr; ++p)
    if (::IsWindow(*p)) ::EnableWindow(*p, TRUE);
  delete[] m_disabled;
  m_disabled = nullptr;
}
