// The dialog previewed in the shell's browser: a disabled window holding the dialog as a modeless
// child dialog; and the placeholder drawing of owner-drawn controls in the preview and the test run.
#include "preview.h"

#include <pf/module.h>

namespace {

const char kPreviewClass[] = "PanelerPreview";

// The preview window erases its background around the dialog (it clips its child): without
// that, a preview shown after another keeps the other's picture where it has no dialog.
LRESULT CALLBACK PreviewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DRAWITEM) return DrawOwnerDrawPlaceholder(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
  return DefWindowProcA(h, msg, wp, lp);
}

// The previewed dialog takes no input of its own (its window is disabled with its parent) and
// draws owner-drawn controls as the test run does.
INT_PTR CALLBACK PreviewDialogProc(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) return FALSE;
  if (msg == WM_DRAWITEM) return DrawOwnerDrawPlaceholder(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
  return FALSE;
}

}  // namespace

void DrawControlPlaceholder(HDC dc, RECT r, const char* text) {
  ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(GRAY_BRUSH));
  ::PatBlt(dc, r.right - 1, r.top, 1, r.bottom - r.top, PATCOPY);
  ::PatBlt(dc, r.left, r.bottom - 1, r.right - r.left, 1, PATCOPY);
  ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
  ::PatBlt(dc, r.left, r.top, r.right - r.left - 1, 1, PATCOPY);
  ::PatBlt(dc, r.left, r.top, 1, r.bottom - r.top - 1, PATCOPY);
  ::SelectObject(dc, old);
  ::InflateRect(&r, -1, -1);
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetBkMode(dc, mode);
}

BOOL DrawOwnerDrawPlaceholder(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType == ODT_MENU || !(item->itemAction & ODA_DRAWENTIRE)) return FALSE;
  char text[256] = "OwnerDraw";
  if (item->CtlType == ODT_BUTTON) ::GetWindowTextA(item->hwndItem, text, sizeof text);
  DrawControlPlaceholder(item->hDC, item->rcItem, text);
  return TRUE;
}

HWND CreateDialogPreview(HWND parent, const std::vector<uint8_t>& dialogTemplate) {
  HINSTANCE module = pf::ThisModule();
  WNDCLASSA wc{};
  if (!::GetClassInfoA(module, kPreviewClass, &wc)) {
    wc.lpfnWndProc = PreviewProc;
    wc.hInstance = module;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kPreviewClass;
    if (!::RegisterClassA(&wc)) return nullptr;
  }
  HWND preview = ::CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_DISABLED | WS_CLIPCHILDREN, 0, 0, 50, 50, parent, nullptr,
                                   module, nullptr);
  if (!preview) return nullptr;
  HWND dialog = ::CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), preview,
                                             PreviewDialogProc, 0);
  if (!dialog) {
    ::DestroyWindow(preview);
    return nullptr;
  }
  ::SetWindowPos(dialog, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(dialog, SW_SHOWNA);
  ::SendMessageA(dialog, WM_NCACTIVATE, FALSE, 0);
  return preview;
}
