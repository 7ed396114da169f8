// The message box as a modal dialog: the kind's icon, the text wrapped to at most five eighths of
// the screen, the kind's buttons in a row centred below, the default one chosen by MB_DEFBUTTONn.
// Escape and the close box answer Cancel where the box has one (OK for a box with OK alone);
// boxes without either (Yes/No, Abort/Retry/Ignore) can only be answered by a button.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pfi/msgbox_driver.h"

namespace pf::ctl {

namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

struct Button {
  int id;
  const char* text;
};

struct BoxState {
  std::string text;
  UINT type = 0;
  std::vector<Button> buttons;
  int escapeAnswer = 0;  // 0: Escape and the close box do nothing
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// Dialog units to pixels in this dialog's font.
SIZE Units(HWND dlg, int cx, int cy) {
  RECT r{0, 0, cx, cy};
  MapDialogRect(dlg, &r);
  return {r.right, r.bottom};
}

void Layout(HWND dlg, BoxState& box) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE));
  SIZE margin = Units(dlg, 7, 7), gap = Units(dlg, 4, 4), button = Units(dlg, 50, 14);
  RECT screen{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  int screenW = screen.right - screen.left, screenH = screen.bottom - screen.top;

  HICON icon = IconOf(box.type) ? LoadIconA(nullptr, IconOf(box.type)) : nullptr;
  int iconW = icon ? GetSystemMetrics(SM_CXICON) : 0, iconH = icon ? GetSystemMetrics(SM_CYICON) : 0;

  HDC dc = GetDC(dlg);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT text{0, 0, screenW * 5 / 8, 0};
  DrawTextA(dc, box.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  char caption[256] = {};
  GetWindowTextA(dlg, caption, sizeof caption);
  SIZE captionSize{};
  GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &captionSize);
  if (old) SelectObject(dc, old);
  ReleaseDC(dlg, dc);

  int textW = text.right - text.left, textH = text.bottom - text.top;
  int textX = margin.cx + (icon ? iconW + margin.cx : 0);
  int bodyH = std::max(textH, iconH);
  int textY = margin.cy + (bodyH - textH) / 2;
  int n = static_cast<int>(box.buttons.size());
  int rowW = n * button.cx + (n - 1) * gap.cx;
  int clientW = std::max({textX + textW + margin.cx, rowW + 2 * margin.cx,
                          static_cast<int>(captionSize.cx) + 2 * GetSystemMetrics(SM_CXSIZE) + margin.cx});
  int rowY = margin.cy + bodyH + margin.cy;
  int clientH = rowY + button.cy + margin.cy;

  if (icon) {
    HWND i = CreateWindowExA(0, "Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin.cx, margin.cy, iconW,
                             iconH, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIconId)), inst, nullptr);
    SendMessageA(i, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  HWND t = CreateWindowExA(0, "Static", box.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textX, textY,
                           textW, textH, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), inst, nullptr);
  if (font) SendMessageA(t, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  UINT def = (box.type & MB_DEFMASK) >> 8;
  if (def >= box.buttons.size()) def = 0;
  int x = (clientW - rowW) / 2;
  HWND focus = nullptr;
  for (int k = 0; k < n; ++k) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (k == 0 ? WS_GROUP : 0) |
                  (static_cast<UINT>(k) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExA(0, "Button", box.buttons[k].text, style, x, rowY, button.cx, button.cy, dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(box.buttons[k].id)), inst, nullptr);
    if (font) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (static_cast<UINT>(k) == def) focus = b;
    x += button.cx + gap.cx;
  }

  // The frame's own size, measured on a window large enough to have a client area.
  SetWindowPos(dlg, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  RECT outer{}, inner{};
  GetWindowRect(dlg, &outer);
  GetClientRect(dlg, &inner);
  int w = clientW + (outer.right - outer.left) - inner.right;
  int h = clientH + (outer.bottom - outer.top) - inner.bottom;
  SetWindowPos(dlg, nullptr, screen.left + (screenW - w) / 2, screen.top + (screenH - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (!box.escapeAnswer) EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  if (focus) {
    SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(focus)), 0);
    SetFocus(focus);
  }
}

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* box = reinterpret_cast<BoxState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      Layout(dlg, *reinterpret_cast<BoxState*>(lp));
      return FALSE;  // the default button has the focus
    case WM_COMMAND: {
      if (!box || HIWORD(wp) != BN_CLICKED) return FALSE;
      int id = LOWORD(wp);
      if (id == IDCANCEL && !lp) {
        // Escape or the close box: only where the box has an answer for them.
        if (box->escapeAnswer) EndDialog(dlg, box->escapeAnswer);
        else MessageBeep(0);
        return TRUE;
      }
      for (const Button& b : box->buttons)
        if (b.id == id) {
          EndDialog(dlg, id);
          return TRUE;
        }
      if (id == IDCANCEL && box->escapeAnswer) EndDialog(dlg, box->escapeAnswer);
      return TRUE;
    }
  }
  return FALSE;
}

void PutWide(std::vector<WORD>& out, const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::vector<WCHAR> wide(n > 0 ? n : 1);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  for (WCHAR ch : wide) out.push_back(static_cast<WORD>(ch));
  if (n <= 0) out.push_back(0);
}

int ShowBox(HWND owner, const std::string& caption, const std::string& text, UINT type) {
  BoxState box;
  box.text = text;
  box.type = type;
  box.buttons = ButtonsOf(type);
  for (const Button& b : box.buttons)
    if (b.id == IDCANCEL) box.escapeAnswer = IDCANCEL;
  if ((type & MB_TYPEMASK) == MB_OK || (type & MB_TYPEMASK) > MB_RETRYCANCEL) box.escapeAnswer = IDOK;

  // The template: a modal frame with caption and system menu in the dialog font, no items (the box
  // makes its own when it knows the text's size).
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  std::vector<WORD> t;
  t.push_back(LOWORD(style));
  t.push_back(HIWORD(style));
  t.push_back(LOWORD(exStyle));
  t.push_back(HIWORD(exStyle));
  t.insert(t.end(), {0, 0, 0, 0, 0});  // no items, at 0,0 sized 0 x 0
  t.push_back(0);                     // no menu
  t.push_back(0);                     // the dialog class
  PutWide(t, caption);
  t.push_back(8);
  PutWide(t, "MS Sans Serif");

  if (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = GetAncestor(owner, GA_ROOT);
  if (!owner && (type & MB_TASKMODAL)) owner = GetActiveWindow();
  MessageBeep(type & MB_ICONMASK);
  INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), owner, BoxProc,
                                      reinterpret_cast<LPARAM>(&box));
  return r > 0 ? static_cast<int>(r) : 0;
}

struct BoxRegistration {
  BoxRegistration() { pf::user::SetMessageBoxPresenter(ShowBox); }
} g_boxRegistration;

}  // namespace

}  // namespace pf::ctl
