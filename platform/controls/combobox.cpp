// The "ComboBox" class: a selection field (an "Edit" child, or drawn text for CBS_DROPDOWNLIST)
// over a list ("ComboLBox"): always shown below the field for CBS_SIMPLE, a top-level popup
// dropped below the field otherwise.
//
// Rules:
//  - The dropped list follows the mouse with capture. A click released on an item, or Enter,
//    chooses: CBN_SELCHANGE (when the selection differs from the last one reported), CBN_SELENDOK,
//    the list closes, CBN_CLOSEUP. Esc or a click outside the combo box cancels: the selection
//    goes back to what it was when the list dropped (CBN_SELCHANGE when keys had moved and
//    reported it), CBN_SELENDCANCEL, the list closes, CBN_CLOSEUP. CBN_DROPDOWN comes before the
//    list shows.
//  - Keys on a closed box (Up, Down, PageUp, PageDown, Home, End, letters of a drop-down list) move
//    the selection and send CBN_SELCHANGE; F4, Alt+Down and Alt+Up open and close the list (with
//    the extended interface Down opens it and F4 does nothing).
//  - A simple box's list sends CBN_SELENDOK immediately before each CBN_SELCHANGE, and CBN_DBLCLK.
//  - State lives in a table by window handle (programs may register classes over this procedure
//    with extra bytes of their own).
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "pfi/control_look.h"
#include "pfi/listbox_internal.h"
#include "pfi/scrollbar_engine.h"
#include "pfi/window.h"

namespace pf::ctl {
namespace combobox_detail {

constexpr int kListId = 1000, kEditId = 1001;

struct Combo {
  HWND hwnd = nullptr;
  DWORD style = 0;
  HWND edit = nullptr, list = nullptr;
  WNDPROC editProc = nullptr;
  bool dropped = false;
  bool extendedUI = false;
  bool focused = false;
  bool buttonDown = false;
  int droppedWidth = 0;
  int fieldItemHeight = 16;  // the selection field's text height
  int listHeight = 100;      // the dropped list's height (from the creation height)
  bool settingText = false;  // the combo box fills its edit: no CBN_EDITCHANGE for that
  bool fitting = false;      // the combo box sizes its own window to the field
  int selAtDrop = -1;
  int reported = -1;  // the selection last reported with CBN_SELCHANGE
  HFONT font = nullptr;

  int Type() const { return static_cast<int>(style & 3); }
  bool Simple() const { return Type() == CBS_SIMPLE; }
  bool DropList() const { return Type() == CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  int FieldHeight() const { return fieldItemHeight + 6; }
};

std::map<HWND, std::unique_ptr<Combo>> g_combos;

Combo* Find(HWND hwnd) {
  auto it = g_combos.find(hwnd);
  return it == g_combos.end() ? nullptr : it->second.get();
}

void Notify(const Combo& c, int code) {
  HWND parent = GetParent(c.hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.hwnd), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(c.hwnd));
}

LRESULT ToList(const Combo& c, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(c.list, msg, wp, lp); }

int CurSel(const Combo& c) { return static_cast<int>(ToList(c, LB_GETCURSEL)); }

std::string ItemText(const Combo& c, int i) {
  LRESULT n = ToList(c, LB_GETTEXTLEN, i);
  if (n < 0) return "";
  std::string s(static_cast<size_t>(n) + sizeof(ULONG_PTR), '\0');
  ToList(c, LB_GETTEXT, i, reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

bool HasStrings(const Combo& c) { return !c.OwnerDraw() || (c.style & CBS_HASSTRINGS); }

// The field shows the selected item.
void ShowSelection(Combo& c) {
  int i = CurSel(c);
  if (c.edit) {
    std::string t = i >= 0 && HasStrings(c) ? ItemText(c, i) : "";
    c.settingText = true;
    SetWindowTextA(c.edit, t.c_str());
    c.settingText = false;
    if (c.focused) SendMessageA(c.edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(c.hwnd, nullptr, TRUE);
}

RECT FieldRect(const Combo& c) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  r.bottom = std::min(r.bottom, static_cast<LONG>(c.FieldHeight()));
  return r;
}

RECT ButtonRect(const Combo& c) {
  RECT f = FieldRect(c);
  if (c.Simple()) return RECT{0, 0, 0, 0};
  int w = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{f.right - 2 - w, f.top + 2, f.right - 2, f.bottom - 2};
}

// Where the selection field's text (or the edit) goes.
RECT TextRect(const Combo& c) {
  RECT f = FieldRect(c), b = ButtonRect(c);
  RECT r{f.left + 3, f.top + 3, (c.Simple() ? f.right : b.left) - 1, f.bottom - 3};
  return r;
}

// The dropped list's rectangle on the screen.
RECT DropRect(const Combo& c) {
  RECT w;
  GetWindowRect(c.hwnd, &w);
  int width = std::max(static_cast<int>(w.right - w.left), c.droppedWidth);
  int rows = static_cast<int>(ToList(c, LB_GETCOUNT));
  int ih = std::max(1, static_cast<int>(ToList(c, LB_GETITEMHEIGHT, 0)));
  int h = c.listHeight;
  if (!(c.style & CBS_NOINTEGRALHEIGHT) && !(c.style & CBS_OWNERDRAWVARIABLE)) {
    int fit = std::max(1, (h - 2) / ih);
    if (rows > 0) fit = std::min(fit, rows);
    h = fit * ih + 2;
  }
  return RECT{w.left, w.bottom, w.left + width, w.bottom + h};
}

void Layout(Combo& c) {
  RECT t = TextRect(c);
  if (c.edit) SetWindowPos(c.edit, nullptr, t.left, t.top, t.right - t.left, t.bottom - t.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (c.Simple() && c.list) {
    RECT cl;
    GetClientRect(c.hwnd, &cl);
    int top = c.FieldHeight();
    SetWindowPos(c.list, nullptr, 0, top, cl.right, std::max(0, static_cast<int>(cl.bottom) - top), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Drop(Combo& c) {
  if (c.Simple() || c.dropped) return;
  Notify(c, CBN_DROPDOWN);
  if (!IsWindow(c.hwnd)) return;
  c.selAtDrop = CurSel(c);
  RECT r = DropRect(c);
  c.dropped = true;
  SetWindowPos(c.list, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  int sel = CurSel(c);
  if (sel >= 0) ToList(c, LB_SETTOPINDEX, sel);
  BeginDropTracking(c.list, c.buttonDown);
  InvalidateRect(c.hwnd, nullptr, TRUE);
}

// Closes the dropped list: ok chooses the list's selection, otherwise the old one comes back.
void CloseUp(Combo& c, bool ok, bool notify = true) {
  if (!c.dropped) return;
  c.buttonDown = false;
  if (ok) {
    int sel = CurSel(c);
    if (sel != c.reported) {
      c.reported = sel;
      ShowSelection(c);
      if (notify) Notify(c, CBN_SELCHANGE);
    }
    if (notify) Notify(c, CBN_SELENDOK);
  } else {
    if (CurSel(c) != c.selAtDrop) ToList(c, LB_SETCURSEL, c.selAtDrop);
    if (c.reported != c.selAtDrop) {
      // A key moved the selection and reported it while dropped: the field and the parent follow
      // back, or the parent would keep a choice the box no longer shows.
      c.reported = c.selAtDrop;
      ShowSelection(c);
      if (notify) Notify(c, CBN_SELCHANGE);
    }
    if (notify) Notify(c, CBN_SELENDCANCEL);
  }
  if (!IsWindow(c.hwnd)) return;
  c.dropped = false;
  EndDropTracking(c.list);
  ShowWindow(c.list, SW_HIDE);
  InvalidateRect(c.hwnd, nullptr, TRUE);
  if (notify) Notify(c, CBN_CLOSEUP);
}

// A key moved the list's selection: the field and the parent follow.
void SelectionMoved(Combo& c) {
  int sel = CurSel(c);
  if (sel == c.reported) return;
  c.reported = sel;
  ShowSelection(c);
  if (c.Simple()) Notify(c, CBN_SELENDOK);
  Notify(c, CBN_SELCHANGE);
}

// Keys of the combo box (its own, or the edit's): answers true when taken.
bool ComboKey(Combo& c, UINT msg, WPARAM vk, LPARAM lp) {
  bool alt = (HIWORD(lp) & KF_ALTDOWN) != 0;
  if (msg == WM_SYSKEYDOWN) {
    if (alt && (vk == VK_DOWN || vk == VK_UP) && !c.Simple()) {
      if (c.dropped) CloseUp(c, true);
      else Drop(c);
      return true;
    }
    return false;
  }
  if (msg != WM_KEYDOWN) return false;
  if (vk == VK_F4 && !c.Simple() && !c.extendedUI) {
    if (c.dropped) CloseUp(c, true);
    else Drop(c);
    return true;
  }
  if (c.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    CloseUp(c, vk == VK_RETURN);
    return true;
  }
  if (vk == VK_DOWN && c.extendedUI && !c.dropped && !c.Simple()) {
    Drop(c);
    return true;
  }
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
      ((vk == VK_HOME || vk == VK_END) && (c.DropList() || c.dropped))) {
    if (CurSel(c) < 0 && (vk == VK_DOWN || vk == VK_UP) && ToList(c, LB_GETCOUNT) > 0) {
      ToList(c, LB_SETCURSEL, 0);  // nothing selected yet: the first item
    } else {
      SendMessageA(c.list, WM_KEYDOWN, vk, lp);
    }
    SelectionMoved(c);
    return true;
  }
  return false;
}

void SetFocused(Combo& c, bool on) {
  if (c.focused == on) return;
  c.focused = on;
  if (!on && c.dropped) CloseUp(c, false);
  InvalidateRect(c.hwnd, nullptr, TRUE);
  Notify(c, on ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

bool InsideCombo(const Combo& c, HWND w) { return w && (w == c.hwnd || w == c.edit || w == c.list); }

LRESULT CALLBACK EditSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HWND combo = GetParent(hwnd);
  Combo* c = Find(combo);
  if (!c) return DefWindowProcA(hwnd, msg, wp, lp);
  WNDPROC base = c->editProc;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ComboKey(*c, msg, wp, lp)) return 0;
      break;
    case WM_CHAR:
      if (c->dropped && (wp == '\r' || wp == 27)) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT r = CallWindowProcA(base, hwnd, msg, wp, lp);
      auto* m = reinterpret_cast<MSG*>(lp);
      if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        r |= DLGC_WANTMESSAGE;
      return r | DLGC_WANTARROWS;
    }
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProcA(base, hwnd, msg, wp, lp);
      SetFocused(*c, true);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(base, hwnd, msg, wp, lp);
      if (!InsideCombo(*c, reinterpret_cast<HWND>(wp))) SetFocused(*c, false);
      return r;
    }
  }
  return CallWindowProcA(base, hwnd, msg, wp, lp);
}

// The field's face and frame, drawn around the combo box's shown children (its edit and a simple
// box's list): they paint themselves, often before the combo box's own repaint comes (an edit paints
// its new text at once), so filling over them would leave them blank until they next repaint.
void PaintField(Combo& c, HDC dc) {
  for (HWND ch = GetWindow(c.hwnd, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
    if (!IsWindowVisible(ch)) continue;
    RECT r;
    GetWindowRect(ch, &r);
    MapWindowPoints(nullptr, c.hwnd, reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  RECT f = FieldRect(c);
  HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(SYSTEM_FONT));
  HBRUSH bg = ControlColor(c.hwnd, dc, c.DropList() ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
  RECT all;
  GetClientRect(c.hwnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  if (c.Simple()) {
    RECT e = f;
    FillRect(dc, &e, bg);
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    SelectObject(dc, oldFont);
    return;
  }
  FillRect(dc, &f, bg);
  DrawEdge(dc, &f, EDGE_SUNKEN, BF_RECT);
  bool enabled = IsWindowEnabled(c.hwnd) != FALSE;
  pf::user::scroll::PaintArrowButton(dc, ButtonRect(c), 1, c.dropped && c.buttonDown, enabled);
  if (!c.DropList()) {
    SelectObject(dc, oldFont);
    return;
  }
  RECT t = TextRect(c);
  int sel = CurSel(c);
  bool hilite = c.focused && !c.dropped;
  if (c.OwnerDraw()) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID(c.hwnd));
    d.itemID = static_cast<UINT>(sel);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = ODS_COMBOBOXEDIT | (hilite ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    d.hwndItem = c.hwnd;
    d.hDC = dc;
    d.rcItem = t;
    d.itemData = sel >= 0 ? static_cast<ULONG_PTR>(ToList(c, LB_GETITEMDATA, sel)) : 0;
    if (HWND parent = GetParent(c.hwnd)) SendMessageA(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
  } else {
    if (hilite) {
      FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    std::string s = sel >= 0 ? ItemText(c, sel) : "";
    ExtTextOutA(dc, t.left + 1, t.top, ETO_CLIPPED, &t, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    if (hilite) DrawFocusRect(dc, &t);
  }
  SelectObject(dc, oldFont);
}

int Measure(HWND combo, int item, int fallback) {
  MEASUREITEMSTRUCT m{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(combo)), static_cast<UINT>(item), 0,
                      static_cast<UINT>(fallback), 0};
  if (HWND parent = GetParent(combo)) SendMessageA(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  return static_cast<int>(m.itemHeight);
}

int TextHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return static_cast<int>(tm.tmHeight);
}

// Shrinks or grows a drop-down combo box to its field's height (its list drops below).
void FitHeight(Combo& c) {
  if (c.Simple()) {
    Layout(c);
    return;
  }
  RECT w;
  GetWindowRect(c.hwnd, &w);
  c.fitting = true;
  SetWindowPos(c.hwnd, nullptr, 0, 0, w.right - w.left, c.FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  c.fitting = false;
  Layout(c);
}

bool Create(Combo& c, const CREATESTRUCTA& cs) {
  c.fieldItemHeight = TextHeight(c.hwnd, nullptr);
  if (c.style & CBS_OWNERDRAWFIXED) c.fieldItemHeight = Measure(c.hwnd, -1, c.fieldItemHeight);
  c.listHeight = std::max(cs.cy - c.FieldHeight(), 0);
  DWORD ls = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_COMBOBOX | (static_cast<DWORD>(cs.style) & WS_HSCROLL);
  if (c.style & CBS_SORT) ls |= LBS_SORT;
  if (c.style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
  if (c.style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
  if (c.style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
  if (c.style & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
  if (c.style & CBS_NOINTEGRALHEIGHT) ls |= LBS_NOINTEGRALHEIGHT;
  if (c.Simple()) {
    ls |= WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT;
    c.list = CreateWindowExA(0, kComboListClass, "", ls, 0, c.FieldHeight(), cs.cx, std::max(0, c.listHeight), c.hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), cs.hInstance, c.hwnd);
  } else {
    ls |= WS_POPUP;
    c.list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kComboListClass, "", ls, 0, 0, cs.cx,
                             std::max(0, c.listHeight), c.hwnd, nullptr, cs.hInstance, c.hwnd);
  }
  if (!c.list) return false;
  if (!c.DropList()) {
    DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT;
    if (c.style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
    if (c.style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (c.style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    RECT t = TextRect(c);
    c.edit = CreateWindowExA(0, "Edit", "", es, t.left, t.top, t.right - t.left, t.bottom - t.top, c.hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), cs.hInstance, nullptr);
    if (c.edit) {
      c.editProc = reinterpret_cast<WNDPROC>(GetWindowLongA(c.edit, GWL_WNDPROC));
      SetWindowLongA(c.edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass));
    }
  }
  FitHeight(c);
  return true;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* p = Find(hwnd);
  if (!p) {
    if (msg == WM_NCCREATE) {
      auto c = std::make_unique<Combo>();
      c->hwnd = hwnd;
      c->style = static_cast<DWORD>(reinterpret_cast<CREATESTRUCTA*>(lp)->style);
      if (!(c->style & 3)) c->style |= CBS_SIMPLE;
      if (!(c->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) c->style |= CBS_HASSTRINGS;
      // Scroll-bar styles belong to the list, not to the field.
      DWORD own = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      if (own & (WS_VSCROLL | WS_HSCROLL)) SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(own & ~(WS_VSCROLL | WS_HSCROLL)));
      g_combos[hwnd] = std::move(c);
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  Combo& c = *p;
  switch (msg) {
    case WM_CREATE: return Create(c, *reinterpret_cast<CREATESTRUCTA*>(lp)) ? 0 : -1;
    case WM_DESTROY:
      if (c.list && !c.Simple()) DestroyWindow(c.list);
      c.list = nullptr;
      break;
    case WM_NCDESTROY: g_combos.erase(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_WINDOWPOSCHANGING: {
      // A drop-down combo box's window is only its field: a height given from outside is the
      // whole height with the list dropped. One no taller than the field (a caller moving the
      // combo box by its window's rectangle) leaves the list as it was.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!c.Simple() && pos && !(pos->flags & SWP_NOSIZE)) {
        if (!c.fitting && pos->cy > c.FieldHeight()) c.listHeight = pos->cy - c.FieldHeight();
        pos->cy = c.FieldHeight();
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_SIZE: Layout(c); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = wp ? reinterpret_cast<HDC>(wp) : BeginPaint(hwnd, &ps);
      int saved = SaveDC(dc);  // a given DC gets its clipping back
      PaintField(c, dc);
      RestoreDC(dc, saved);
      if (!wp) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      c.font = reinterpret_cast<HFONT>(wp);
      if (!c.OwnerDraw()) c.fieldItemHeight = TextHeight(hwnd, c.font);
      if (c.edit) SendMessageA(c.edit, WM_SETFONT, wp, lp);
      if (c.list) SendMessageA(c.list, WM_SETFONT, wp, lp);
      FitHeight(c);
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_ENABLE:
      if (c.edit) EnableWindow(c.edit, wp != 0);
      if (c.list) EnableWindow(c.list, wp != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT r = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto* m = reinterpret_cast<MSG*>(lp);
      if (c.dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        r |= DLGC_WANTMESSAGE;
      return r;
    }
    case WM_SETFOCUS:
      if (c.edit) {
        SetFocus(c.edit);
        SendMessageA(c.edit, EM_SETSEL, 0, -1);
      } else {
        SetFocused(c, true);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!InsideCombo(c, reinterpret_cast<HWND>(wp))) SetFocused(c, false);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ComboKey(c, msg, wp, lp)) return 0;
      break;
    case WM_CHAR:
      if (c.DropList()) {
        SendMessageA(c.list, WM_CHAR, wp, lp);
        SelectionMoved(c);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (GetFocus() != hwnd && GetFocus() != c.edit) SetFocus(hwnd);
      RECT b = ButtonRect(c), f = FieldRect(c);
      bool hit = PtInRect(&b, pt) || (c.DropList() && PtInRect(&f, pt));
      if (hit && !c.Simple()) {
        if (c.dropped) {
          CloseUp(c, true);
        } else {
          c.buttonDown = true;
          Drop(c);
        }
      }
      return 0;
    }
    case WM_SETTEXT:
      if (c.edit) return SendMessageA(c.edit, WM_SETTEXT, wp, lp);
      {
        int i = static_cast<int>(ToList(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp));
        if (i < 0) return CB_ERR;
        ToList(c, LB_SETCURSEL, i);
        c.reported = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
    case WM_GETTEXT:
      if (c.edit) return SendMessageA(c.edit, WM_GETTEXT, wp, lp);
      {
        if (!wp || !lp) return 0;
        int i = CurSel(c);
        std::string s = i >= 0 && HasStrings(c) ? ItemText(c, i) : "";
        size_t n = std::min(s.size(), static_cast<size_t>(wp) - 1);
        memcpy(reinterpret_cast<char*>(lp), s.data(), n);
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
      }
    case WM_GETTEXTLENGTH:
      if (c.edit) return SendMessageA(c.edit, WM_GETTEXTLENGTH, 0, 0);
      {
        int i = CurSel(c);
        return i >= 0 && HasStrings(c) ? static_cast<LRESULT>(ItemText(c, i).size()) : 0;
      }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lp) == c.edit && c.edit && !c.settingText) {
        switch (HIWORD(wp)) {
          case EN_CHANGE: Notify(c, CBN_EDITCHANGE); break;
          case EN_UPDATE: Notify(c, CBN_EDITUPDATE); break;
          case EN_ERRSPACE: Notify(c, CBN_ERRSPACE); break;
        }
      }
      return 0;
    case kComboListMsg:
      switch (wp) {
        case kListSelChange:
          if (!c.dropped) SelectionMoved(c);
          else if (c.Simple()) SelectionMoved(c);
          else {
            // Keys in the dropped list: the field follows at once.
            SelectionMoved(c);
          }
          break;
        case kListChosen:
          if (c.Simple()) SelectionMoved(c);
          else CloseUp(c, true);
          break;
        case kListCancel: {
          // A press outside the list: on the combo box itself it chooses, elsewhere it cancels.
          POINT cur;
          GetCursorPos(&cur);
          RECT w;
          GetWindowRect(hwnd, &w);
          CloseUp(c, PtInRect(&w, cur) != FALSE);
          break;
        }
        case kListDblClk:
          if (c.Simple()) Notify(c, CBN_DBLCLK);
          break;
      }
      return 0;

    // ---- messages of the class ----
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      LRESULT r = msg == CB_ADDSTRING ? ToList(c, LB_ADDSTRING, 0, lp) : ToList(c, LB_INSERTSTRING, wp, lp);
      if (r == LB_ERRSPACE) Notify(c, CBN_ERRSPACE);
      if (r >= 0 && c.reported >= r) ++c.reported;
      return r;
    }
    case CB_DELETESTRING: {
      LRESULT r = ToList(c, LB_DELETESTRING, wp);
      if (r >= 0) {
        c.reported = CurSel(c);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return r;
    }
    case CB_RESETCONTENT:
      ToList(c, LB_RESETCONTENT);
      c.reported = -1;
      c.settingText = true;
      if (c.edit) SetWindowTextA(c.edit, "");
      c.settingText = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return ToList(c, LB_GETCOUNT);
    case CB_GETCURSEL: return CurSel(c);
    case CB_SETCURSEL: {
      LRESULT r = ToList(c, LB_SETCURSEL, wp);
      c.reported = CurSel(c);
      ShowSelection(c);
      return r;
    }
    case CB_GETLBTEXT: return ToList(c, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wp);
    case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
      LRESULT r = ToList(c, LB_SELECTSTRING, wp, lp);
      if (r >= 0) {
        c.reported = static_cast<int>(r);
        ShowSelection(c);
      }
      return r;
    }
    case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wp);
    case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wp, lp);
    case CB_SHOWDROPDOWN:
      if (wp) {
        Drop(c);
      } else if (c.dropped) {
        CloseUp(c, false, false);
        Notify(c, CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      if (!r) return CB_ERR;
      if (c.Simple()) {
        GetWindowRect(c.list, r);
      } else {
        RECT d = DropRect(c), w;
        GetWindowRect(hwnd, &w);
        *r = RECT{d.left, w.top, d.right, d.bottom};  // the field and the list below it
      }
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT: {
      int h = LOWORD(lp);
      if (h <= 0 || h > 255) return CB_ERR;
      if (static_cast<int>(wp) == -1) {
        c.fieldItemHeight = h;
        FitHeight(c);
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
      }
      return ToList(c, LB_SETITEMHEIGHT, wp, lp);
    }
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wp) == -1) return c.fieldItemHeight;
      return ToList(c, LB_GETITEMHEIGHT, wp);
    case CB_LIMITTEXT:
      if (!c.edit) return CB_ERR;
      SendMessageA(c.edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!c.edit) return CB_ERR;
      return SendMessageA(c.edit, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      SendMessageA(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(lp))));
      return TRUE;
    case CB_SETEXTENDEDUI: c.extendedUI = wp != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUI ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH: {
      RECT w;
      GetWindowRect(hwnd, &w);
      return std::max(static_cast<int>(w.right - w.left), c.droppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
      c.droppedWidth = static_cast<int>(wp);
      RECT w;
      GetWindowRect(hwnd, &w);
      return std::max(static_cast<int>(w.right - w.left), c.droppedWidth);
    }
    case CB_DIR: return ToList(c, LB_DIR, wp, lp);
    case CB_GETTOPINDEX: return ToList(c, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return ToList(c, LB_SETTOPINDEX, wp) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_GETHORIZONTALEXTENT: return ToList(c, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT: ToList(c, LB_SETHORIZONTALEXTENT, wp); return 0;
    case CB_INITSTORAGE: return ToList(c, LB_INITSTORAGE, wp, lp);
    case CB_GETLOCALE: return ToList(c, LB_GETLOCALE);
    case CB_SETLOCALE: return ToList(c, LB_SETLOCALE, wp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

struct Registration {
  Registration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ComboProc;
    wc.lpszClassName = "ComboBox";
    pf::user::RegisterSystemClass(wc);
  }
} g_registration;

}  // namespace combobox_detail
}  // namespace pf::ctl
