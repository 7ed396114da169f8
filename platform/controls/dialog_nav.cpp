// Keyboard in dialogs: IsDialogMessageA with Tab, the arrows within a group, Enter and Esc, and
// mnemonics over the "Button" and "Static" children; the tab and group orders. A window that is
// no dialog (a program's own window class) may run IsDialogMessageA over its children too: the
// focus moves the same way.
//
// Controls are taken in z-order (template order); a child window with WS_EX_CONTROLPARENT (a
// DS_CONTROL sub-dialog) is not a stop itself: its controls take part in the order in its place.
// A control counts as visible and enabled by its own style bits (and its containers'), so that the
// orders hold while the dialog itself is still hidden.
#include <vector>

#include "control_window.h"
#include "dialog_state.h"
#include "pfi/control_look.h"
#include "pfi/cp1252.h"
#include "pfi/dialog_internal.h"
#include "pfi/window.h"

namespace pf::ctl {

namespace {

bool Usable(HWND h) {
  DWORD s = StyleOf(h);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

void Collect(HWND parent, std::vector<HWND>& out) {
  for (HWND c : pf::user::ChildrenOf(parent)) {
    DWORD ex = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
    if ((ex & WS_EX_CONTROLPARENT) && (StyleOf(c) & WS_CHILD)) {
      if (Usable(c)) Collect(c, out);
      continue;
    }
    out.push_back(c);
  }
}

std::vector<HWND> Controls(HWND dlg) {
  std::vector<HWND> v;
  Collect(dlg, v);
  return v;
}

// The place of `h` in the order; a window inside a control (a combo box's edit field) stands at
// its control's place.
int IndexOf(const std::vector<HWND>& v, HWND h) {
  for (HWND c = h; c && (StyleOf(c) & WS_CHILD); c = GetParent(c))
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == c) return static_cast<int>(i);
  return -1;
}

bool ClassIs(HWND h, const char* name) {
  char buf[64];
  if (!GetClassNameA(h, buf, sizeof buf)) return false;
  return pf::EqualNoCase(buf, name);
}

UINT DlgCode(HWND h, MSG* m = nullptr) {
  return static_cast<UINT>(
      SendMessageA(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)));
}

// Focus to a control: a dialog gives it itself (WM_NEXTDLGCTL, so that its default button
// follows); a window that is no dialog but runs IsDialogMessageA over its children gets it here
// the same way, an edit's text selected.
void FocusControl(HWND dlg, HWND ctl) {
  if (FindState(dlg)) {
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctl), TRUE);
    return;
  }
  if (!ctl || !IsWindow(ctl)) return;
  if (DlgCode(ctl) & DLGC_HASSETSEL) SendMessageA(ctl, EM_SETSEL, 0, -1);
  SetFocus(ctl);
}

// A mnemonic typed in the dialog: answers whether a control took it.
bool Mnemonic(HWND dlg, HWND from, char ch) {
  unsigned char want = pf::AnsiToUpperChar(static_cast<unsigned char>(ch));
  if (!want) return false;
  std::vector<HWND> list = Controls(dlg);
  int n = static_cast<int>(list.size());
  int start = IndexOf(list, from);
  if (start < 0) start = n - 1;
  for (int i = 1; i <= n; ++i) {
    HWND c = list[static_cast<size_t>((start + i) % n)];
    if (!Usable(c)) continue;
    bool isStatic = ClassIs(c, "Static");
    if (!isStatic && !ClassIs(c, "Button")) continue;
    DWORD style = StyleOf(c);
    if (isStatic) {
      DWORD type = style & SS_TYPEMASK;
      if ((style & SS_NOPREFIX) || !(type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)) continue;
    }
    char text[512];
    GetWindowTextA(c, text, sizeof text);
    if (static_cast<unsigned char>(MnemonicOf(text)) != want) continue;
    UINT code = DlgCode(c);
    if (isStatic || (code & DLGC_STATIC)) {
      // A label (or group box) hands the focus to the next control that takes it.
      int at = IndexOf(list, c);
      for (int j = 1; j < n; ++j) {
        HWND t = list[static_cast<size_t>((at + j) % n)];
        if (!Usable(t) || (DlgCode(t) & DLGC_STATIC)) continue;
        FocusControl(dlg, t);
        break;
      }
      return true;
    }
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) FocusControl(dlg, c);
    SendMessageA(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

void Dispatch(MSG* m) {
  TranslateMessage(m);
  DispatchMessageA(m);
}

void PressButton(HWND dlg, int id) {
  HWND b = GetDlgItem(dlg, id);
  if (b && !IsWindowEnabled(b)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

bool KeyMessage(HWND dlg, MSG* m) {
  UINT code = DlgCode(m->hwnd, m);
  if (code & DLGC_WANTMESSAGE) return false;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (m->message == WM_KEYDOWN) {
    switch (m->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) return false;
        if (FindState(dlg)) {
          SendMessageA(dlg, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        } else {
          HWND f = GetFocus();
          if (f && !IsChild(dlg, f)) f = nullptr;
          FocusControl(dlg, GetNextDlgTabItem(dlg, f, shift));
        }
        return true;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return false;
        HWND from = m->hwnd;
        HWND next = GetNextDlgGroupItem(dlg, from, m->wParam == VK_LEFT || m->wParam == VK_UP);
        if (next && next != from) {
          FocusControl(dlg, next);
          if (DlgCode(next) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
        }
        return true;
      }
      case VK_EXECUTE:
      case VK_RETURN: {
        HWND focus = GetFocus();
        UINT fc = focus == m->hwnd ? code : (focus ? DlgCode(focus) : 0);
        if (focus && IsChild(dlg, focus) && (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
          PressButton(dlg, GetDlgCtrlID(focus));
          return true;
        }
        LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        PressButton(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
        return true;
      }
      case VK_ESCAPE:
        PressButton(dlg, IDCANCEL);
        return true;
    }
    return false;
  }
  if (m->message == WM_CHAR) {
    if (code & DLGC_WANTCHARS) return false;
    char ch = static_cast<char>(m->wParam);
    if (static_cast<unsigned char>(ch) < ' ') return false;
    return Mnemonic(dlg, m->hwnd, ch);
  }
  if (m->message == WM_SYSCHAR) return Mnemonic(dlg, m->hwnd, static_cast<char>(m->wParam));
  return false;
}

}  // namespace

char MnemonicOf(const char* text) {
  if (!text) return 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    if (!p[1]) return 0;
    return static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(p[1])));
  }
  return 0;
}

bool DialogMessage(HWND dlg, MSG* m, bool hooks) {
  if (!dlg || !m || !IsWindow(dlg)) return false;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return false;
  if (hooks && CallMsgFilterA(m, MSGF_DIALOGBOX)) return true;
  HWND before = GetFocus();
  bool handled = false;
  if (m->message == WM_KEYDOWN || m->message == WM_CHAR || m->message == WM_SYSCHAR) handled = KeyMessage(dlg, m);
  if (!handled) Dispatch(m);
  if (IsWindow(dlg) && GetFocus() != before) DialogFocusChanged(dlg);
  return true;
}

}  // namespace pf::ctl

using namespace pf::ctl;

PF_BEGIN_C

BOOL WINAPI IsDialogMessageA(HWND dlg, LPMSG msg) { return DialogMessage(dlg, msg, true) ? TRUE : FALSE; }

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> list = Controls(dlg);
  int n = static_cast<int>(list.size());
  if (!n) return nullptr;
  int start = ctl ? IndexOf(list, ctl) : -1;
  if (start < 0) start = previous ? 0 : n - 1;
  for (int i = 1; i <= n; ++i) {
    int at = previous ? ((start - i) % n + n) % n : (start + i) % n;
    HWND c = list[static_cast<size_t>(at)];
    if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  return ctl;
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> list = Controls(dlg);
  int n = static_cast<int>(list.size());
  if (!n) return nullptr;
  int at = ctl ? IndexOf(list, ctl) : 0;
  if (at < 0) return ctl;
  int first = at;
  while (first > 0 && !(StyleOf(list[static_cast<size_t>(first)]) & WS_GROUP)) --first;
  int end = at + 1;
  while (end < n && !(StyleOf(list[static_cast<size_t>(end)]) & WS_GROUP)) ++end;
  int size = end - first;
  for (int i = 1; i < size; ++i) {
    int off = at - first;
    int k = previous ? ((off - i) % size + size) % size : (off + i) % size;
    HWND c = list[static_cast<size_t>(first + k)];
    if (Usable(c)) return c;
  }
  return ctl;
}

PF_END_C
