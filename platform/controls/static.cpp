// The "Static" class: text, icons, bitmaps, rectangles, frames and etched lines.
//
// Text statics draw their text with & prefixes (unless SS_NOPREFIX) in the colours and on the
// brush the parent answers to WM_CTLCOLORSTATIC. An icon or bitmap static's text names a resource
// of the instance it was created with ("#n" for an ordinal); the control takes the image's size.
// Statics are transparent to the mouse unless SS_NOTIFY, which reports clicks and double clicks
// (STN_CLICKED, STN_DBLCLK) and enabling (STN_ENABLE, STN_DISABLE). SS_SUNKEN gives a sunken edge
// (WS_EX_STATICEDGE).
#include <memory>
#include <string>
#include <vector>

#include "control_window.h"
#include "pfi/control_look.h"
#include "pfi/control_state.h"
#include "pfi/dialog_internal.h"
#include "pfi/window.h"

namespace pf::ctl {

namespace static_detail {

// What one static control remembers between messages. It is created on first use through StateOf
// and erased at WM_NCDESTROY.
struct StaticState {
  // Borrowed from the sender of WM_SETFONT and not deleted here; null means the system font.
  HFONT font = nullptr;
  // An icon or a bitmap handle; the control's type style tells which, and with it how the handle
  // must be freed.
  HANDLE image = nullptr;
  // True for images the control loaded from resources, false for those a program set with
  // STM_SETICON or STM_SETIMAGE. Only owned images are destroyed here.
  bool ownImage = false;
  HINSTANCE instance = nullptr;
};

// WM_NCCREATE uses the result of StateOf without adding an entry first, so Get has to supply a
// state for a new window.
PerWindow<StaticState> g_states;
std::shared_ptr<StaticState> StateOf(HWND h) { return g_states.Get(h); }

// The types are numbers in the low style bits, not flags, so they must be masked out and compared
// whole.
DWORD TypeOf(HWND h) { return StyleOf(h) & SS_TYPEMASK; }

bool IsTextType(DWORD t) {
  return t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP;
}

// "#101" becomes the ordinal 101, while a lone "#" counts as a name. For a name the result points
// into the string passed in, so it is valid only as long as that string lives.
LPCSTR ResourceName(const std::string& text) {
  if (text.size() > 1 && text[0] == '#') return MAKEINTRESOURCEA(atoi(text.c_str() + 1));
  return text.c_str();
}

// The pointer refers to the module's own resource memory: the caller must not free it. The size is
// written only when the resource was found and loaded.
const BYTE* ResourceData(HINSTANCE inst, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC r = FindResourceA(inst, name, type);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(inst, r);
  if (!g) return nullptr;
  *size = SizeofResource(inst, r);
  return static_cast<const BYTE*>(LockResource(g));
}

}  // namespace static_detail

// An icon of a module's resources, by the name of its group.
HICON LoadIconResource(HINSTANCE inst, LPCSTR name) {
  // Works in two steps: the group resource lists the available images, the lookup picks the id of
  // the best match, and that id names the RT_ICON resource with the pixels. A group shorter than
  // its 6 byte header is refused.
  DWORD size = 0;
  const BYTE* group = static_detail::ResourceData(inst, name, RT_GROUP_ICON, &size);
  if (!group || size < 6) return nullptr;
  int id = LookupIconIdFromDirectory(const_cast<PBYTE>(group), TRUE);
  if (id <= 0) return nullptr;
  DWORD isize = 0;
  const BYTE* icon = static_detail::ResourceData(inst, MAKEINTRESOURCEA(id), RT_ICON, &isize);
  if (!icon) return nullptr;
  return CreateIconFromResource(const_cast<PBYTE>(icon), isize, TRUE, 0x00030000);
}

// A bitmap of a module's resources (a DIB without its file header).
HBITMAP LoadBitmapResource(HINSTANCE inst, LPCSTR name) {
  // Through the window system's loader, which checks every size and offset of the resource
  // against its length before the pixels are read.
  return static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

namespace static_detail {

SIZE ImageSize(DWORD type, HANDLE image) {
  SIZE s{0, 0};
  if (!image) return s;
  if (type == SS_ICON) {
    ICONINFO ii{};
    if (GetIconInfo(static_cast<HICON>(image), &ii)) {
      BITMAP bm{};
      // An icon without a colour bitmap keeps both of its masks stacked in one bitmap, so its
      // height is halved: a 32 by 64 mask is a 32 by 32 icon.
      HBITMAP b = ii.hbmColor ? ii.hbmColor : ii.hbmMask;
      GetObjectA(b, sizeof bm, &bm);
      s.cx = bm.bmWidth;
      s.cy = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
      // GetIconInfo hands out copies of the bitmaps that the caller must delete. This function
      // runs at each paint of an icon, so skipping this would leak quickly.
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
  } else {
    BITMAP bm{};
    GetObjectA(image, sizeof bm, &bm);
    s.cx = bm.bmWidth;
    s.cy = bm.bmHeight;
  }
  return s;
}

// Takes an image; the control is sized to it unless it centres the image.
HANDLE SetImage(HWND h, StaticState& st, HANDLE image, bool own) {
  HANDLE old = st.image;
  // An image the control owned is destroyed and null is returned, so the caller never gets a dead
  // handle. One it did not own is returned for its owner to deal with. Setting the same handle
  // again must not destroy it, hence the comparison.
  if (st.ownImage && old && old != image) {
    if (TypeOf(h) == SS_ICON)
      DestroyIcon(static_cast<HICON>(old));
    else
      DeleteObject(old);
    old = nullptr;
  }
  st.image = image;
  st.ownImage = own;
  DWORD style = StyleOf(h);
  if (image && !(style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE))) {
    SIZE s = ImageSize(style & SS_TYPEMASK, image);
    if (s.cx > 0 && s.cy > 0) {
      RECT wr, cr;
      GetWindowRect(h, &wr);
      GetClientRect(h, &cr);
      // The client rectangle starts at zero, so this difference is the thickness of the borders.
      // With a window 52 wide and a client area of 50, a 32 pixel image needs a window of 34.
      int fw = (wr.right - wr.left) - cr.right, fh = (wr.bottom - wr.top) - cr.bottom;
      SetWindowPos(h, nullptr, 0, 0, s.cx + fw, s.cy + fh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

void LoadNamedImage(HWND h, StaticState& st, const std::string& text) {
  DWORD type = TypeOf(h);
  // With an empty name, or when the resource cannot be loaded, the present image stays as it is.
  if (text.empty()) return;
  if (type == SS_ICON) {
    HICON i = LoadIconResource(st.instance, ResourceName(text));
    if (i) SetImage(h, st, i, true);
  } else if (type == SS_BITMAP) {
    HBITMAP b = LoadBitmapResource(st.instance, ResourceName(text));
    if (b) SetImage(h, st, b, true);
  }
}

void Paint(HWND h, HDC dc) {
  auto st = StateOf(h);
  DWORD style = StyleOf(h);
  DWORD type = style & SS_TYPEMASK;
  RECT r;
  GetClientRect(h, &r);
  // Relies on the rectangle and frame types having consecutive values from SS_BLACKRECT to
  // SS_WHITEFRAME.
  if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME && Uses3dLook(h)) {
    // The 3-D look: shadow and highlight in place of black, grey and white.
    if (type == SS_BLACKRECT || type == SS_GRAYRECT) FillRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    if (type == SS_WHITERECT) FillRect(dc, &r, GetSysColorBrush(COLOR_3DHILIGHT));
    if (type == SS_BLACKFRAME || type == SS_GRAYFRAME) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    if (type == SS_WHITEFRAME) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    return;
  }
  switch (type) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BACKGROUND)); return;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    case SS_ETCHEDHORZ: {
      // An etched line is just the top edge of a strip 2 pixels high, however tall the control is;
      // the vertical one uses the left edge likewise.
      RECT l{r.left, r.top, r.right, r.top + 2};
      DrawEdge(dc, &l, EDGE_ETCHED, BF_TOP);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT l{r.left, r.top, r.left + 2, r.bottom};
      DrawEdge(dc, &l, EDGE_ETCHED, BF_LEFT);
      return;
    }
    // The parent does the drawing. The structure and the device context are lent to it only for
    // the duration of the message.
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (style & WS_DISABLED) ? ODS_DISABLED : 0;
      dis.hwndItem = h;
      dis.hDC = dc;
      dis.rcItem = r;
      HWND parent = GetParent(h);
      if (parent) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
  }
  // Asked for only here, so rectangles, frames, etched lines and owner-drawn statics do not send
  // the parent WM_CTLCOLORSTATIC.
  HBRUSH bg = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  if (type == SS_ICON || type == SS_BITMAP) {
    FillRect(dc, &r, bg);
    // The background is already filled, so a control without an image shows as a plain area.
    if (!st->image) return;
    SIZE s = ImageSize(type, st->image);
    int x = r.left, y = r.top;
    if (style & SS_CENTERIMAGE) {
      // In a client area 100 wide a 32 pixel image starts at 34. A larger image gets a negative
      // start and is cut equally on both sides.
      x = (r.left + r.right - s.cx) / 2;
      y = (r.top + r.bottom - s.cy) / 2;
    }
    if (type == SS_ICON) {
      DrawIconEx(dc, x, y, static_cast<HICON>(st->image), s.cx, s.cy, 0, nullptr, DI_NORMAL);
    } else {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, st->image);
      BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
      // The bitmap must be out of the memory context before that is deleted, as a bitmap can be
      // selected into only one context at a time.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    return;
  }
  if (!IsTextType(type)) {
    FillRect(dc, &r, bg);
    return;
  }
  // The old font goes back at the end, so the control's font does not stay selected in a context
  // that others use.
  HGDIOBJ oldFont = SelectObject(dc, st->font ? st->font : GetStockObject(SYSTEM_FONT));
  UINT format = DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_SINGLELINE; break;
    // No flag is needed: left alignment is the default, and without DT_WORDBREAK lines end only at
    // line breaks in the text.
    case SS_LEFTNOWORDWRAP: break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  // DrawText centres vertically only for a single line, so word wrapping has to go.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  FillRect(dc, &r, bg);
  SetBkMode(dc, TRANSPARENT);
  std::string text = WindowText(h);
  if (style & WS_DISABLED) {
    // Disabled text is drawn twice: first a highlight copy one pixel down and to the right, then
    // the grey text over it, which looks engraved. The order matters, as the grey must end up on
    // top.
    RECT lit = r;
    OffsetRect(&lit, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(dc, text.c_str(), -1, &lit, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  DrawTextA(dc, text.c_str(), -1, &r, format);
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      auto st = StateOf(h);
      // Stored at the first message, because WM_CREATE loads the named image from this module.
      st->instance = cs->hInstance;
      // The edge style has to be set this early to count when the client area is first calculated.
      if (cs->style & SS_SUNKEN)
        SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) | WS_EX_STATICEDGE);
      DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
      if (type == SS_ICON || type == SS_BITMAP) {
        // The text names the image; the window keeps no text of its own.
        DefWindowProcA(h, msg, wp, lp);
        SetWindowTextA(h, "");
        return TRUE;
      }
      break;
    }
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
      if ((type == SS_ICON || type == SS_BITMAP) && cs->lpszName) {
        // An ordinal is no pointer to text and must not be read as one. It is turned into "#n",
        // which ResourceName converts back, so both kinds of name take one path.
        std::string name = IS_INTRESOURCE(cs->lpszName)
                               ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(cs->lpszName))
                               : std::string(cs->lpszName);
        LoadNamedImage(h, *StateOf(h), name);
      }
      return 0;
    }
    // The image is freed before the state that records its ownership is erased. An image set by
    // the program is left to the program.
    case WM_NCDESTROY: {
      auto st = StateOf(h);
      if (st->ownImage && st->image) {
        if (TypeOf(h) == SS_ICON)
          DestroyIcon(static_cast<HICON>(st->image));
        else
          DeleteObject(st->image);
      }
      g_states.Erase(h);
      break;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) Paint(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    // Draws into the sender's context, so there is no BeginPaint or EndPaint.
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(wp)); return 0;
    // Paint fills the background itself where it needs one. Frames and etched lines draw only
    // their edges, so the rest keeps what was there.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      // HTTRANSPARENT lets the mouse message go on to the window underneath, so a label does not
      // block what it covers.
      if (!(StyleOf(h) & SS_NOTIFY)) return HTTRANSPARENT;
      return HTCLIENT;
    case WM_LBUTTONDOWN:
      // Reported on the press, not the release. A quick second press arrives as a double click and
      // sends STN_DBLCLK instead.
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, wp ? STN_ENABLE : STN_DISABLE);
      // Repaints with or without SS_NOTIFY, because text looks different when disabled.
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      // Only the handle is kept, so the sender must keep the font alive while the control uses it.
      StateOf(h)->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(h)->font);
    case WM_SETTEXT: {
      DWORD type = TypeOf(h);
      // For image types the new text names a resource to load and is not passed on as window text.
      // The answer is TRUE even if no image was loaded.
      if (type == SS_ICON || type == SS_BITMAP) {
        const char* t = reinterpret_cast<const char*>(lp);
        LoadNamedImage(h, *StateOf(h), t ? t : "");
        return TRUE;
      }
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case STM_GETICON: return TypeOf(h) == SS_ICON ? reinterpret_cast<LRESULT>(StateOf(h)->image) : 0;
    case STM_SETICON:
      if (TypeOf(h) != SS_ICON) return 0;
      // The program stays the owner of the icon it passes. The result is the previous icon, or
      // null if the control had loaded and now destroyed it.
      return reinterpret_cast<LRESULT>(SetImage(h, *StateOf(h), reinterpret_cast<HANDLE>(wp), false));
    case STM_GETIMAGE: {
      DWORD type = TypeOf(h);
      if ((wp == IMAGE_ICON && type == SS_ICON) || (wp == IMAGE_BITMAP && type == SS_BITMAP))
        return reinterpret_cast<LRESULT>(StateOf(h)->image);
      return 0;
    }
    case STM_SETIMAGE: {
      DWORD type = TypeOf(h);
      // The kind in wParam must fit the control's type; otherwise a bitmap could later be handled
      // as an icon. A mismatch changes nothing and returns 0.
      if (!((wp == IMAGE_ICON && type == SS_ICON) || (wp == IMAGE_BITMAP && type == SS_BITMAP))) return 0;
      return reinterpret_cast<LRESULT>(SetImage(h, *StateOf(h), reinterpret_cast<HANDLE>(lp), false));
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// Registers the class during static initialization through the global below, so programs can
// create statics without an explicit call.
struct StaticClassRegistration {
  StaticClassRegistration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StaticProc;
    wc.lpszClassName = "Static";
    pf::user::RegisterSystemClass(wc);
  }
} g_staticClass;

}  // namespace static_detail

}  // namespace pf::ctl
