// The dialog item helpers: texts, numbers, check states and the dialog-unit conversions.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pfi/dialog_internal.h"

using namespace pf::ctl;

PF_BEGIN_C

BOOL WINAPI SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  return SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int max) {
  if (buf && max > 0) buf[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  if (!c || !buf || max <= 0) return 0;
  return static_cast<UINT>(SendMessageA(c, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  char buf[16];
  if (isSigned)
    snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemTextA(dlg, id, buf);
}

UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dlg, id);
  if (!c) return 0;
  char buf[64];
  buf[0] = 0;
  SendMessageA(c, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p++ - '0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  if (isSigned) {
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return static_cast<UINT>(static_cast<int>(s));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return 0;
  return static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (first > last) std::swap(first, last);
  bool any = false;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    if (id < first || id > last) continue;
    SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    any = true;
  }
  return any ? TRUE : FALSE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
  if (!r || !IsDialogWindow(dlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SIZE b = DialogBaseUnits(dlg);
  r->left = MulDiv(r->left, b.cx, 4);
  r->right = MulDiv(r->right, b.cx, 4);
  r->top = MulDiv(r->top, b.cy, 8);
  r->bottom = MulDiv(r->bottom, b.cy, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
  static const LONG units = [] {
    SIZE s = FontBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return static_cast<LONG>(MAKELONG(s.cx, s.cy));
  }();
  return units;
}

PF_END_C
