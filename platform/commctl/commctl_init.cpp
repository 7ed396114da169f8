// InitCommonControls and the registration of the first half's classes when the library loads.
#include "commctl_init.h"

namespace pf::cc1 {

// Registers the window classes of these controls once and holds text and drawing helpers for them.
// RegisterAll runs when the static g_atLoad is constructed; InitCommonControls and
// InitCommonControlsEx call it again, and the done flag makes those later calls do nothing.
std::string WindowText(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  std::string s(static_cast<size_t>(n < 0 ? 0 : n) + 1, '\0');
  s.resize(static_cast<size_t>(GetWindowTextA(hwnd, s.data(), n + 1)));
  return s;
}

void FillSys(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

void DrawSysText(HDC dc, HFONT font, const std::string& text, RECT r, UINT flags, int color) {
  // Each setting replaced here is put back after drawing, so a caller can go on with its own font,
  // mode and colour.
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(color));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
}

namespace {

void RegisterAll() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterImageLists();
  RegisterToolbar();
  RegisterStatusBar();
  RegisterTooltips();
  RegisterProgress();
  RegisterUpDown();
  RegisterTrackbar();
  RegisterHotKey();
  RegisterAnimate();
  RegisterTabControl();
}

struct AtLoad {
  AtLoad() { RegisterAll(); }
} g_atLoad;

}  // namespace
}  // namespace pf::cc1

PF_BEGIN_C

void WINAPI InitCommonControls(void) { pf::cc1::RegisterAll(); }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // Only the size is checked; dwICC does not narrow what gets registered.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pf::cc1::RegisterAll();
  return TRUE;
}

PF_END_C
