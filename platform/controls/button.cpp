// The "Button" class: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons, with their check state, pressed look, notifications and painting.
//
// A press is a left-button press held with capture (the button shows pressed while the pointer is
// over it) or the space bar; the release over the button clicks it: auto check boxes and 3-state
// boxes step their state, an auto radio button checks itself and clears the other radio buttons of
// its group (siblings from the WS_GROUP control before it to the next one), and the parent gets
// WM_COMMAND BN_CLICKED. Radio and owner-drawn buttons, and any button with BS_NOTIFY, report a
// double click as BN_DOUBLECLICKED; other buttons take it as another press. Check boxes, radio
// buttons and group boxes ask their colours with WM_CTLCOLORSTATIC, push buttons with
// WM_CTLCOLORBTN. Group boxes are transparent to the mouse.
#include <memory>
#include <string>
#include <vector>

#include "control_window.h"
#include "pfi/control_look.h"
#include "pfi/control_state.h"
#include "pfi/dialog_internal.h"
#include "pfi/window.h"

namespace pf::ctl {

namespace {

// Runs the window procedure of the button class over a state record kept for each window in
// g_states. Mouse, keyboard and focus messages move tracking, spaceDown and pushed; a completed
// press goes to Clicked, which changes the check state through SetCheck and then tells the parent.
// State changes are drawn at once by DrawNow, and WM_PAINT uses the same Paint, which chooses a
// painter by type. The type and other style bits are read from the window at each use, so a
// changed style counts from the next message on.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  // The pressed look, separate from the hold: while tracking is set and the pointer is outside,
  // this is false and a release clicks nothing.
  bool pushed = false;
  bool focus = false;
  bool tracking = false;  // the mouse holds it, with capture
  // Set from the press of the space bar to its release, so a key-up whose key-down went to another
  // window does not click.
  bool spaceDown = false;
  // Belongs to whoever sent WM_SETFONT; nothing here deletes it.
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

PerWindow<ButtonState> g_states;
// The shared pointer keeps the record alive for a handler that holds it, even if the parent
// destroys the button during a notification and g_states drops its entry.
std::shared_ptr<ButtonState> StateOf(HWND h) { return g_states.Get(h); }

// The types are numbers, not flags, so the masked value has to be compared with == and not tested
// bit by bit.
DWORD TypeOf(DWORD style) { return style & BS_TYPEMASK; }

bool IsCheckType(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
// Takes the whole style, not just the type, because BS_PUSHLIKE makes a check box or radio button
// paint as a push button.
bool IsPushType(DWORD style) {
  DWORD t = TypeOf(style);
  if (IsCheckType(t) || IsRadioType(t)) return (style & BS_PUSHLIKE) != 0;
  return t != BS_GROUPBOX && t != BS_OWNERDRAW;
}

HFONT FontOf(const ButtonState& st) {
  return st.font ? st.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Text in the button's colours; disabled text is drawn embossed.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, bool disabled) {
  SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    // The highlight copy, one pixel down and right, goes first so that the grey text lies on top
    // of it.
    RECT h = r;
    OffsetRect(&h, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(dc, text.c_str(), -1, &h, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  DrawTextA(dc, text.c_str(), -1, &r, format);
}

// The rectangle a label takes inside `r` with `format` (vertically centred as drawn).
RECT LabelBounds(HDC dc, const std::string& text, RECT r, UINT format) {
  RECT m = r;
  // Only the size is taken from this measurement. The vertical flags are removed and the offsets
  // below do the placing: text 40 wide in a rectangle 100 wide moves right by 30 with DT_CENTER.
  DrawTextA(dc, text.c_str(), -1, &m, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  int w = m.right - m.left, h = m.bottom - m.top;
  RECT out{r.left, r.top, r.left + w, r.top + h};
  if (format & DT_CENTER) OffsetRect(&out, ((r.right - r.left) - w) / 2, 0);
  if (format & DT_RIGHT) OffsetRect(&out, (r.right - r.left) - w, 0);
  if (format & DT_VCENTER) OffsetRect(&out, 0, ((r.bottom - r.top) - h) / 2);
  if (format & DT_BOTTOM) OffsetRect(&out, 0, (r.bottom - r.top) - h);
  return out;
}

UINT TextFormat(DWORD style, UINT defaultAlign) {
  UINT f = 0;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask for both bits and as the
  // value for centred. With neither bit set the caller's default applies. BS_VCENTER works the
  // same way for BS_TOP and BS_BOTTOM.
  DWORD h = style & BS_CENTER;
  if (h == BS_LEFT)
    f |= DT_LEFT;
  else if (h == BS_RIGHT)
    f |= DT_RIGHT;
  else if (h == BS_CENTER)
    f |= DT_CENTER;
  else
    f |= defaultAlign;
  DWORD v = style & BS_VCENTER;
  if (style & BS_MULTILINE) {
    f |= DT_WORDBREAK;
    f |= v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
  } else {
    f |= DT_SINGLELINE | (v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER);
  }
  return f;
}

void DrawImage(HDC dc, HANDLE image, DWORD style, RECT r) {
  if (!image) return;
  if (style & BS_ICON) {
    // Centres a 32 by 32 picture: in a rectangle from 0 to 100, x is 34.
    int x = (r.left + r.right - 32) / 2, y = (r.top + r.bottom - 32) / 2;
    DrawIcon(dc, x, y, static_cast<HICON>(image));
  } else if (style & BS_BITMAP) {
    BITMAP bm{};
    GetObjectA(image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, image);
    BitBlt(dc, (r.left + r.right - bm.bmWidth) / 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem,
           0, 0, SRCCOPY);
    // The image has to leave the memory DC before that is deleted; it stays the property of
    // whoever set it.
    SelectObject(mem, old);
    DeleteDC(mem);
  }
}

void PaintPush(HWND h, HDC dc, const ButtonState& st, DWORD style) {
  // The returned brush is not used: the face is filled with COLOR_3DFACE and the text colour is
  // set again below.
  ControlColor(h, dc, WM_CTLCOLORBTN);
  RECT r;
  GetClientRect(h, &r);
  bool def = TypeOf(style) == BS_DEFPUSHBUTTON;
  // A push-like check box or radio button stays down while checked, so its look carries the state.
  bool down = st.pushed || ((style & BS_PUSHLIKE) && st.check == BST_CHECKED);
  // The default button spends one pixel on a dark frame, and the edge is drawn inside it. When
  // pressed it gets a plain shadow frame instead of a sunken edge.
  if (def) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (down && def) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
  } else if (style & BS_FLAT) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  } else {
    DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  RECT text = r;
  if (down) OffsetRect(&text, 1, 1);
  bool disabled = (style & WS_DISABLED) != 0;
  if (style & (BS_ICON | BS_BITMAP)) {
    DrawImage(dc, st.image, style, text);
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(dc, WindowText(h), text, TextFormat(style, DT_CENTER), disabled);
  }
  if (st.focus) {
    // Measured from the client area and not from r, so the focus rectangle stays put when the
    // label shifts. DrawFocusRect inverts pixels, which works here because the face has just been
    // filled.
    RECT f;
    GetClientRect(h, &f);
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
}

void PaintCheck(HWND h, HDC dc, const ButtonState& st, DWORD style) {
  HBRUSH bg = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  // Keeps the text colour left in the DC by the colour request; the label is drawn with it after
  // the box is done.
  COLORREF ink = GetTextColor(dc);
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, bg);
  bool look3d = Uses3dLook(h);
  bool radio = IsRadioType(TypeOf(style));
  bool disabled = (style & WS_DISABLED) != 0;
  const int box = radio ? 12 : 13;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Centres the box: with a client height of 20 and a 13 pixel box, top is 3.
  int top = (r.top + r.bottom - box) / 2;
  if (style & BS_MULTILINE) {
    DWORD v = style & BS_VCENTER;
    // Lines the box up with the first line of text: a 16 pixel font and a 13 pixel box put it 1
    // pixel below the top. BS_BOTTOM mirrors this for the last line.
    if (v == BS_TOP) top = r.top + (tm.tmHeight - box) / 2;
    if (v == BS_BOTTOM) top = r.bottom - box - (tm.tmHeight - box) / 2;
  }
  bool leftText = (style & BS_LEFTTEXT) != 0;
  // With BS_LEFTTEXT the box moves to the right edge. The text gets the rest less a gap of 4: at a
  // width of 100 and a 13 pixel box it ends at 83.
  RECT b{leftText ? r.right - box : r.left, top, leftText ? r.right : r.left + box, top + box};
  RECT text = r;
  if (leftText)
    text.right = b.left - 4;
  else
    text.left = b.right + 4;
  COLORREF mark = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH fill = GetSysColorBrush((st.pushed || disabled) ? COLOR_3DFACE : COLOR_WINDOW);
  if (radio) {
    HBRUSH oldB = static_cast<HBRUSH>(SelectObject(dc, fill));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(look3d ? COLOR_3DSHADOW : COLOR_WINDOWFRAME));
    HGDIOBJ oldP = SelectObject(dc, pen);
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    SelectObject(dc, oldP);
    DeleteObject(pen);
    if (look3d) {
      // The lit lower-right half of the sunken ring.
      HPEN lit = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
      oldP = SelectObject(dc, lit);
      Arc(dc, b.left, b.top, b.right, b.bottom, b.right, b.top, b.left, b.bottom);
      SelectObject(dc, oldP);
      DeleteObject(lit);
    }
    if (st.check) {
      HBRUSH dot = CreateSolidBrush(mark);
      HPEN dp = CreatePen(PS_SOLID, 1, mark);
      SelectObject(dc, dot);
      oldP = SelectObject(dc, dp);
      int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      Ellipse(dc, cx - 2, cy - 2, cx + 2, cy + 2);
      SelectObject(dc, oldP);
      DeleteObject(dp);
      // The fill brush is selected again first, because a brush still selected in a DC must not be
      // deleted.
      SelectObject(dc, fill);
      DeleteObject(dot);
    }
    SelectObject(dc, oldB);
  } else {
    RECT in = b;
    if (look3d) {
      DrawEdge(dc, &in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    } else {
      FrameRect(dc, &in, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&in, -1, -1);
      // Without the 3-D look, a second frame inside the first shows the press.
      if (st.pushed) {
        FrameRect(dc, &in, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&in, -1, -1);
      }
    }
    // The third state keeps the tick but greys it and its ground, so it differs from both checked
    // and unchecked.
    bool grey = st.check == BST_INDETERMINATE;
    FillRect(dc, &in, grey ? GetSysColorBrush(COLOR_3DFACE) : fill);
    if (st.check) {
      COLORREF c = grey ? GetSysColor(COLOR_3DSHADOW) : mark;
      if (look3d) {
        // A tick three pixels thick.
        for (int i = 0; i < 3; ++i) {
          // Three copies of the stroke, each one pixel lower. They span 1 to 8 across and 0 to 7
          // down from the inner corner, which fits the 9 pixels left of 13 after a 2 pixel edge on
          // both sides.
          DrawLine(dc, in.left + 1, in.top + 3 + i, in.left + 3, in.top + 5 + i, c);
          DrawLine(dc, in.left + 3, in.top + 5 + i, in.left + 8, in.top + i, c);
        }
      } else {
        DrawLine(dc, b.left, b.top, b.right, b.bottom, c);
        DrawLine(dc, b.left, b.bottom - 1, b.right, b.top - 1, c);
      }
    }
  }
  // Text to the left of the box is right-aligned by default, which keeps it next to the box.
  UINT format = TextFormat(style, leftText ? DT_RIGHT : DT_LEFT);
  SetTextColor(dc, ink);
  std::string label = WindowText(h);
  DrawLabel(dc, label, text, format, disabled);
  if (st.focus && !label.empty()) {
    RECT f = LabelBounds(dc, label, text, format);
    InflateRect(&f, 1, 1);
    // The rectangle is one pixel larger than the text and is cut back to the client area here.
    IntersectRect(&f, &f, &r);
    DrawFocusRect(dc, &f);
  }
}

// Paints the frame and the strip behind the label but leaves the inside alone, where other
// controls usually lie.
void PaintGroup(HWND h, HDC dc, DWORD style) {
  HBRUSH bg = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  COLORREF ink = GetTextColor(dc);
  RECT r;
  GetClientRect(h, &r);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  RECT frame = r;
  // The top line runs through the middle of the label: with a 16 pixel font it lies 8 pixels down.
  frame.top += tm.tmHeight / 2;
  if (Uses3dLook(h)) {
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  } else {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  std::string label = WindowText(h);
  if (label.empty()) return;
  RECT text{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
  UINT format = DT_SINGLELINE | DT_TOP | ((style & BS_CENTER) == BS_CENTER ? DT_CENTER
                                           : (style & BS_CENTER) == BS_RIGHT ? DT_RIGHT
                                                                              : DT_LEFT);
  RECT used = LabelBounds(dc, label, text, format);
  // Clears the frame line behind the label and 2 pixels to either side, so the text does not sit
  // on the line.
  RECT gap{used.left - 2, used.top, used.right + 2, used.bottom};
  FillRect(dc, &gap, bg);
  SetTextColor(dc, ink);
  DrawLabel(dc, label, text, format, (style & WS_DISABLED) != 0);
}

// Serves WM_PAINT, WM_PRINTCLIENT and DrawNow. The DC may be the caller's, so the old font goes
// back at the end. The action matters only to owner-drawn buttons, which pass it to the parent;
// the others redraw completely.
void Paint(HWND h, HDC dc, UINT action) {
  auto st = StateOf(h);
  DWORD style = StyleOf(h);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(*st));
  DWORD type = TypeOf(style);
  if (type == BS_OWNERDRAW) {
    ControlColor(h, dc, WM_CTLCOLORBTN);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemAction = action;
    dis.itemState = (st->pushed ? ODS_SELECTED : 0) | (st->focus ? ODS_FOCUS : 0) |
                    ((style & WS_DISABLED) ? ODS_DISABLED : 0);
    dis.hwndItem = h;
    dis.hDC = dc;
    GetClientRect(h, &dis.rcItem);
    HWND parent = GetParent(h);
    // SendMessageA returns after the parent has drawn, so the structure can live on the stack.
    if (parent) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  } else if (type == BS_GROUPBOX) {
    PaintGroup(h, dc, style);
  } else if (IsPushType(style)) {
    PaintPush(h, dc, *st, style);
  } else {
    PaintCheck(h, dc, *st, style);
  }
  SelectObject(dc, oldFont);
}

// Draws at once (state changes show while the mouse is held, without waiting for WM_PAINT).
void DrawNow(HWND h, UINT action) {
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  Paint(h, dc, action);
  ReleaseDC(h, dc);
}

void SetPushed(HWND h, ButtonState& st, bool on) {
  // Without a change there is neither a notification nor a redraw, so mouse moves inside a pressed
  // button cost nothing.
  if (st.pushed == on) return;
  st.pushed = on;
  DWORD style = StyleOf(h);
  if (style & BS_NOTIFY) NotifyParent(h, on ? BN_HILITE : BN_UNHILITE);
  DrawNow(h, ODA_SELECT);
}

// The radio buttons of the button's group, itself included.
std::vector<HWND> GroupOf(HWND h) {
  HWND parent = GetParent(h);
  std::vector<HWND> sibs;
  if (!parent) return {h};
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sibs.push_back(c);
  size_t at = 0;
  while (at < sibs.size() && sibs[at] != h) ++at;
  if (at == sibs.size()) return {h};
  // The search back includes the button itself, so one with WS_GROUP starts its own group; without
  // any WS_GROUP before it the group starts at the first sibling.
  size_t first = at;
  while (first > 0 && !(StyleOf(sibs[first]) & WS_GROUP)) --first;
  // Starts after the button, or its own WS_GROUP would end the group at once.
  size_t end = at + 1;
  while (end < sibs.size() && !(StyleOf(sibs[end]) & WS_GROUP)) ++end;
  return std::vector<HWND>(sibs.begin() + static_cast<long>(first), sibs.begin() + static_cast<long>(end));
}

// Sends no notification, so a parent that sets the check with BM_SETCHECK does not hear its own
// change. Types without a check state are ignored.
void SetCheck(HWND h, ButtonState& st, UINT check) {
  DWORD style = StyleOf(h);
  DWORD type = TypeOf(style);
  if (!IsCheckType(type) && !IsRadioType(type)) return;
  // Values above BST_INDETERMINATE count as checked, and so does BST_INDETERMINATE itself for
  // types that have only two states.
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (IsRadioType(type) && type == BS_AUTORADIOBUTTON) {
    // The checked button of an auto radio group is its tab stop.
    DWORD want = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    // Done before the early return below, so the tab stop is put right even when the check state
    // is already as asked.
    if (want != style) SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(want));
  }
  if (st.check == check) return;
  st.check = check;
  DrawNow(h, ODA_DRAWENTIRE);
  InvalidateRect(h, nullptr, FALSE);
}

// The types not listed here, such as BS_CHECKBOX, keep their state and leave the change to the
// parent.
void Clicked(HWND h) {
  auto st = StateOf(h);
  DWORD type = TypeOf(StyleOf(h));
  switch (type) {
    case BS_AUTOCHECKBOX: SetCheck(h, *st, st->check ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE:
      // The cycle is unchecked, checked, indeterminate and back to unchecked.
      SetCheck(h, *st, st->check == BST_UNCHECKED ? BST_CHECKED
                       : st->check == BST_CHECKED ? BST_INDETERMINATE
                                                  : BST_UNCHECKED);
      break;
    case BS_AUTORADIOBUTTON:
      for (HWND o : GroupOf(h)) {
        if (o == h) continue;
        // The style bits alone are not enough: a sibling of another class may have the same low
        // bits with another meaning, so it also has to answer as a radio button.
        if (IsRadioType(TypeOf(StyleOf(o))) && SendMessageA(o, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
          SendMessageA(o, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      SetCheck(h, *st, BST_CHECKED);
      break;
  }
  // Sent last, so the parent reads the new state in its handler; nothing touches the window after
  // it, since the handler may destroy it.
  NotifyParent(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: StateOf(h); break;
    case WM_NCDESTROY: {
      g_states.Erase(h);
      break;
    }
    case WM_GETDLGCODE: {
      DWORD style = StyleOf(h);
      DWORD type = TypeOf(style);
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      // A dialog uses this answer and the one above to move the default frame between push
      // buttons.
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) Paint(h, dc, ODA_DRAWENTIRE);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(h, reinterpret_cast<HDC>(wp), ODA_DRAWENTIRE);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      if (TypeOf(StyleOf(h)) == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_SETFONT: {
      StateOf(h)->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(h)->font);
    case WM_SETTEXT: {
      // The default procedure stores the text first; the repaint then reads the new one.
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFOCUS: {
      auto st = StateOf(h);
      st->focus = true;
      DrawNow(h, ODA_FOCUS);
      InvalidateRect(h, nullptr, FALSE);
      if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      HWND parent = GetParent(h);
      if (parent && IsDialogWindow(parent)) DialogFocusChanged(parent);
      return 0;
    }
    case WM_KILLFOCUS: {
      auto st = StateOf(h);
      st->focus = false;
      st->spaceDown = false;
      if (st->tracking) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here. Losing the focus
        // cancels a press, and the later button-up finds tracking off and does not click.
        st->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      SetPushed(h, *st, false);
      DrawNow(h, ODA_FOCUS);
      InvalidateRect(h, nullptr, FALSE);
      if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      DWORD style = StyleOf(h);
      DWORD type = TypeOf(style);
      if (IsRadioType(type) || type == BS_OWNERDRAW || (style & BS_NOTIFY)) {
        NotifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      // For the remaining types the second press of a double click counts in full, so
      // double-clicking an auto check box toggles it twice.
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN: {
      if (TypeOf(StyleOf(h)) == BS_GROUPBOX) return 0;
      auto st = StateOf(h);
      if (GetFocus() != h) SetFocus(h);
      SetCapture(h);
      st->tracking = true;
      SetPushed(h, *st, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto st = StateOf(h);
      if (!st->tracking) return 0;
      RECT c;
      GetClientRect(h, &c);
      // The words are signed: with capture, a pointer 5 pixels left of the button arrives as
      // 0xFFFB and has to become -5.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      SetPushed(h, *st, PtInRect(&c, p) != 0);
      return 0;
    }
    case WM_LBUTTONUP: {
      auto st = StateOf(h);
      if (!st->tracking) return 0;
      st->tracking = false;
      if (GetCapture() == h) ReleaseCapture();
      RECT c;
      GetClientRect(h, &c);
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      bool inside = PtInRect(&c, p) != 0;
      // Read before SetPushed clears it. The button is raised before Clicked runs, so BN_UNHILITE
      // comes before BN_CLICKED.
      bool was = st->pushed;
      SetPushed(h, *st, false);
      if (inside && was) Clicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      auto st = StateOf(h);
      // Reached with tracking still set when another window takes the capture: the press is
      // dropped without a click.
      if (st->tracking) {
        st->tracking = false;
        SetPushed(h, *st, false);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_SPACE && TypeOf(StyleOf(h)) != BS_GROUPBOX) {
        auto st = StateOf(h);
        // Auto-repeat is ignored once the press has begun, but a repeat starts one if the key was
        // already down when the focus arrived.
        if (!(HIWORD(lp) & KF_REPEAT) || !st->spaceDown) {
          st->spaceDown = true;
          SetPushed(h, *st, true);
        }
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wp == VK_SPACE) {
        auto st = StateOf(h);
        if (!st->spaceDown) return 0;
        st->spaceDown = false;
        bool was = st->pushed;
        SetPushed(h, *st, false);
        if (was) Clicked(h);
        return 0;
      }
      break;
    case BM_GETCHECK: {
      DWORD type = TypeOf(StyleOf(h));
      // Other types answer 0 even if a check state is left from before BM_SETSTYLE changed the
      // type.
      return (IsCheckType(type) || IsRadioType(type)) ? StateOf(h)->check : 0;
    }
    case BM_SETCHECK: SetCheck(h, *StateOf(h), static_cast<UINT>(wp)); return 0;
    case BM_GETSTATE: {
      auto st = StateOf(h);
      // The bits combine: checked, pressed and focused gives 1 + 4 + 8 = 13.
      return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focus ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: SetPushed(h, *StateOf(h), wp != 0); return 0;
    case BM_SETSTYLE: {
      DWORD style = StyleOf(h);
      // Replaces only the low 16 bits, which hold the button styles; window styles such as
      // WS_VISIBLE in the high half stay.
      DWORD want = (style & 0xFFFF0000u) | (static_cast<DWORD>(wp) & 0xFFFFu);
      if (want != style) SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(want));
      if (LOWORD(lp)) {
        DrawNow(h, ODA_DRAWENTIRE);
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    }
    case BM_CLICK: {
      if (!IsWindowEnabled(h) || TypeOf(StyleOf(h)) == BS_GROUPBOX) return 0;
      // Plays a press and release at point 0,0, which lies inside any client area that is not
      // empty, so focus, highlight and click follow the same path as a real one.
      SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(h, WM_LBUTTONUP, 0, 0);
      return 0;
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(StateOf(h)->image);
    case BM_SETIMAGE: {
      auto st = StateOf(h);
      // The old handle goes back to the caller, since the button never deletes images.
      HANDLE old = st->image;
      st->image = reinterpret_cast<HANDLE>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// The constructor of the static object below registers the class during static initialisation,
// with no call needed from elsewhere.
struct ButtonClassRegistration {
  ButtonClassRegistration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all; the redraw styles repaint the whole
    // button on a resize, as its contents are placed by its size.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ButtonProc;
    wc.lpszClassName = "Button";
    pf::user::RegisterSystemClass(wc);
  }
} g_buttonClass;

}  // namespace

}  // namespace pf::ctl
