// Images: bitmaps, icons and cursors from module resources, from files, and the system's own
// bitmaps, icons and cursors, which the layer draws with its drawing functions.
//
// Rules:
//  - A bitmap resource is a DIB without its file header; it is read as the file it would be (every
//    size and offset checked by the BMP reader) and answered as a device-dependent bitmap, or as a
//    DIB section with LR_CREATEDIBSECTION. A 1-bit resource gives a monochrome bitmap.
//  - Icons and cursors come through their group directories (RT_GROUP_ICON, RT_GROUP_CURSOR): the
//    directory's entry count is checked against the resource's size before an entry is chosen,
//    nearest the asked size (0 with LR_DEFAULTSIZE: the system metric; 0 without it: 32).
//  - Shared loads (LoadIconA, LoadCursorA, LR_SHARED, every system image) answer the same handle
//    while it lives; a shared handle that a program destroyed is made again on the next load.
//  - LR_LOADTRANSPARENT replaces the colour of the top-left pixel with COLOR_WINDOW;
//    LR_LOADMAP3DCOLORS replaces dark grey, grey and light grey with the 3-D colours.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "pfi/cp1252.h"
#include "pfi/gdi_internal.h"
#include "user_internal.h"

namespace {

// Built byte by byte, so the resource data needs no alignment. The caller must have checked that
// the bytes are there.
uint16_t Rd16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, because a value of 128 or more would
// otherwise reach the sign bit of an int.
uint32_t Rd32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Judges a handle by the error GetObjectType leaves, not by its answer. The error is cleared first
// so that an old one is not mistaken for a new one, and the caller's value is put back, so the
// probe does not show in GetLastError.
bool Alive(HANDLE h) {
  if (!h) return false;
  DWORD saved = GetLastError();
  SetLastError(0);
  GetObjectType(static_cast<HGDIOBJ>(h));
  bool ok = GetLastError() != ERROR_INVALID_HANDLE;
  SetLastError(saved);
  return ok;
}

// ---- Shared handles ----

using ShareKey = std::tuple<uintptr_t, std::string, UINT, int, int, UINT>;

// Held through the lookup and the load that follows a miss, so two threads asking for one image
// cannot both make it. It is not recursive, so nothing under LoadFresh may call Load.
std::mutex g_shareLock;
// The map is allocated once and not deleted, so it stays usable while other static objects are
// being destroyed. Callers hold g_shareLock.
std::map<ShareKey, HANDLE>& Shared() {
  static auto* m = new std::map<ShareKey, HANDLE>;
  return *m;
}

// An integer name such as 100 becomes "#100". A string name is upper-cased, so "logo" and "LOGO"
// find the same entry, as resource names ignore case.
ShareKey KeyOf(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  std::string n = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
  if (!IS_INTRESOURCE(name))
    for (char& c : n) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
  // Just the flags that change the picture or its kind take part. LR_SHARED is left out, and
  // LR_DEFAULTSIZE has already been turned into cx and cy for icons and cursors.
  return {reinterpret_cast<uintptr_t>(inst), n, type, cx, cy, flags & (LR_MONOCHROME | LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS | LR_CREATEDIBSECTION)};
}

// ---- Drawing the system's images ----

// A memory DC over a new 32-bit bitmap filled with `fill`.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  // The bitmap the DC was born with. It has to be selected back before the DC is deleted or the
  // canvas bitmap is handed on, since a bitmap can be selected into one DC at a time.
  HGDIOBJ old = nullptr;
  // These stay valid after Take, and MakeIcon relies on that.
  int w, h;
  Canvas(int width, int height, COLORREF fill) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    Fill(0, 0, w, h, fill);
  }
  void Fill(int x, int y, int cx, int cy, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{x, y, x + cx, y + cy};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // The old brush and pen are selected back before the new ones are deleted, because a GDI object
  // should not be deleted while a DC holds it. Ellipse, Line and Text follow the same order.
  void Poly(const std::vector<POINT>& pts, COLORREF fill, COLORREF edge) {
    HBRUSH b = CreateSolidBrush(fill);
    HPEN p = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    Polygon(dc, pts.data(), static_cast<int>(pts.size()));
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
  }
  // The call inside is written with :: because the plain name would find this method instead of
  // the GDI function.
  void Ellipse(int l, int t, int r, int b, COLORREF fill, COLORREF edge) {
    HBRUSH br = CreateSolidBrush(fill);
    HPEN p = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, p);
    ::Ellipse(dc, l, t, r, b);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(br);
    DeleteObject(p);
  }
  // LineTo leaves out the end point, so a thin line from m - 3 to m + 4 covers seven pixels, m - 3
  // to m + 3.
  void Line(int x0, int y0, int x1, int y1, COLORREF c, int width = 1) {
    HPEN p = CreatePen(PS_SOLID, width, c);
    HGDIOBJ op = SelectObject(dc, p);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, op);
    DeleteObject(p);
  }
  // x and y are the centre of the text, not its corner: the string is measured with the new font
  // selected, then moved back by half its size.
  void Text(const char* s, int x, int y, COLORREF c, int height, int weight) {
    HFONT f = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                          VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    HGDIOBJ of = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c);
    SIZE sz{};
    GetTextExtentPoint32A(dc, s, static_cast<int>(strlen(s)), &sz);
    TextOutA(dc, x - sz.cx / 2, y - sz.cy / 2, s, static_cast<int>(strlen(s)));
    SelectObject(dc, of);
    DeleteObject(f);
  }
  // Gives up the bitmap (the canvas is done).
  HBITMAP Take() {
    // The caller owns the result. Both fields are cleared so that the destructor leaves the bitmap
    // alone.
    SelectObject(dc, old);
    DeleteDC(dc);
    dc = nullptr;
    HBITMAP b = bm;
    bm = nullptr;
    return b;
  }
  // Does its work when a canvas is dropped without Take, as when SystemIcon or SystemCursor meets
  // an id it does not know.
  ~Canvas() {
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bm) DeleteObject(bm);
  }
};

COLORREF Sys(int index) { return GetSysColor(index); }

// A caption or scroll button: raised (or pressed) face.
void ButtonFace(Canvas& c, int x, int w, bool pressed) {
  RECT r{x, 0, x + w, c.h};
  c.Fill(x, 0, w, c.h, Sys(COLOR_BTNFACE));
  DrawEdge(c.dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

enum class Dir { Up, Down, Left, Right };

// `size` is half the length of the base, and the tip lies one pixel beyond half of `size`. With
// size 4, Up at (8, 8) has its base from (4, 10) to (12, 10) and its tip at (8, 5).
void Arrow(Canvas& c, int cx, int cy, int size, Dir d, COLORREF color) {
  std::vector<POINT> p;
  switch (d) {
    case Dir::Up: p = {{cx - size, cy + size / 2}, {cx + size, cy + size / 2}, {cx, cy - size / 2 - 1}}; break;
    case Dir::Down: p = {{cx - size, cy - size / 2}, {cx + size, cy - size / 2}, {cx, cy + size / 2 + 1}}; break;
    case Dir::Left: p = {{cx + size / 2, cy - size}, {cx + size / 2, cy + size}, {cx - size / 2 - 1, cy}}; break;
    case Dir::Right: p = {{cx - size / 2, cy - size}, {cx - size / 2, cy + size}, {cx + size / 2 + 1, cy}}; break;
  }
  c.Poly(p, color, color);
}

// Glyphs of the caption buttons, drawn in a w x h button whose face is pressed by `d` pixels.
void MinimizeGlyph(Canvas& c, int x, int w, int d) { c.Fill(x + w / 4 + d, c.h * 2 / 3 + d, w / 2, 2, RGB(0, 0, 0)); }
void MaximizeGlyph(Canvas& c, int x, int w, int d) {
  // In an 18 x 18 button that is not pressed, the box starts at (4, 4) and is 9 x 9, with a top
  // edge two pixels thick like a title bar.
  int l = x + w / 4 + d, t = c.h / 4 + d, cw = w / 2, ch = c.h / 2;
  c.Fill(l, t, cw, 2, RGB(0, 0, 0));
  c.Fill(l, t, 1, ch, RGB(0, 0, 0));
  c.Fill(l + cw - 1, t, 1, ch, RGB(0, 0, 0));
  c.Fill(l, t + ch - 1, cw, 1, RGB(0, 0, 0));
}
void RestoreGlyph(Canvas& c, int x, int w, int d) {
  int s = w * 2 / 5, l = x + w / 4 + d, t = c.h / 4 + d;
  // The rear box is drawn first, three pixels to the right, and the front one three pixels lower.
  // The face-coloured fill of the front box hides the part of the rear one it covers, so the order
  // matters.
  for (int k = 0; k < 2; ++k) {
    int bx = l + (1 - k) * 3, by = t + k * 3;
    c.Fill(bx, by, s, s, Sys(COLOR_BTNFACE));
    c.Fill(bx, by, s, 2, RGB(0, 0, 0));
    c.Fill(bx, by, 1, s, RGB(0, 0, 0));
    c.Fill(bx + s - 1, by, 1, s, RGB(0, 0, 0));
    c.Fill(bx, by + s - 1, s, 1, RGB(0, 0, 0));
  }
}

// Answers a new bitmap that the caller owns, or null for an unknown id, which LoadFresh reports as
// a missing name. The asked size plays no part: the pictures take their size from system metrics
// or fixed numbers.
HBITMAP SystemBitmap(UINT id) {
  int bw = GetSystemMetrics(SM_CXSIZE), bh = GetSystemMetrics(SM_CYSIZE);
  int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
  switch (id) {
    case OBM_CHECK: {
      // A check mark as menus draw it: black on white, 1 bit deep.
      int s = GetSystemMetrics(SM_CXMENUCHECK);
      Canvas c(s, s, RGB(255, 255, 255));
      // Three thin strokes, each one pixel lower, make the thick mark. With s = 13 the first runs
      // from (3, 5) down to (5, 8) and up to (10, 2).
      for (int k = 0; k < 3; ++k) {
        c.Line(s / 4, s / 2 - 1 + k, s * 2 / 5, s * 2 / 3 + k, RGB(0, 0, 0));
        c.Line(s * 2 / 5, s * 2 / 3 + k, s * 3 / 4 + 1, s / 4 - 1 + k, RGB(0, 0, 0));
      }
      HBITMAP color = c.Take();
      HBITMAP mono = CreateBitmap(s, s, 1, 1, nullptr);
      HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
      HGDIOBJ oa = SelectObject(a, color), ob = SelectObject(b, mono);
      // Copying colour to one bit compares each pixel with the source DC's background colour,
      // white by default, so white becomes 1 and the black mark 0.
      BitBlt(b, 0, 0, s, s, a, 0, 0, SRCCOPY);
      SelectObject(a, oa);
      SelectObject(b, ob);
      DeleteDC(a);
      DeleteDC(b);
      DeleteObject(color);
      return mono;
    }
    case OBM_CHECKBOXES: {
      // Four boxes across and three down: unchecked, checked, grey-checked, pushed ... as buttons use.
      const int s = 13;
      Canvas c(s * 4, s * 3, Sys(COLOR_BTNFACE));
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
          RECT r{col * s, row * s, col * s + s, row * s + s};
          // The middle row is round, the other two square. Odd columns carry the mark, and column
          // 2 has a grey face in place of a white one.
          bool radio = row == 1;
          if (radio) {
            c.Ellipse(r.left, r.top, r.right, r.bottom, col == 2 ? Sys(COLOR_BTNFACE) : RGB(255, 255, 255),
                      Sys(COLOR_BTNSHADOW));
            if (col % 2) c.Ellipse(r.left + 4, r.top + 4, r.right - 4, r.bottom - 4, RGB(0, 0, 0), RGB(0, 0, 0));
          } else {
            c.Fill(r.left, r.top, s, s, col == 2 ? Sys(COLOR_BTNFACE) : RGB(255, 255, 255));
            DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT);
            if (col % 2)
              for (int k = 0; k < 3; ++k) {
                c.Line(r.left + 3, r.top + 5 + k, r.left + 5, r.top + 7 + k, RGB(0, 0, 0));
                c.Line(r.left + 5, r.top + 7 + k, r.left + 10, r.top + 2 + k, RGB(0, 0, 0));
              }
          }
        }
      return c.Take();
    }
    case OBM_CLOSE: {
      // The system-menu box of a document window and of an application window, side by side.
      Canvas c(bw * 2, bh, Sys(COLOR_BTNFACE));
      for (int k = 0; k < 2; ++k) {
        int x = k * bw;
        RECT r{x, 0, x + bw, bh};
        DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT);
        // The first bar is a third of the button wide and the second a half: 6 and 9 pixels for a
        // button of 18. Shadow, black and white are painted in that order, which leaves a white
        // line with a black border.
        int barW = k ? bw / 2 : bw / 3;
        int left = x + (bw - barW) / 2, top = bh / 2 - 1;
        c.Fill(left + 1, top + 1, barW, 3, Sys(COLOR_BTNSHADOW));
        c.Fill(left, top, barW, 3, RGB(0, 0, 0));
        c.Fill(left + 1, top + 1, barW - 2, 1, RGB(255, 255, 255));
      }
      return c.Take();
    }
    case OBM_REDUCE:
    case OBM_REDUCED:
    case OBM_ZOOM:
    case OBM_ZOOMD:
    case OBM_RESTORE:
    case OBM_RESTORED: {
      bool pressed = id == OBM_REDUCED || id == OBM_ZOOMD || id == OBM_RESTORED;
      Canvas c(bw, bh, Sys(COLOR_BTNFACE));
      ButtonFace(c, 0, bw, pressed);
      int d = pressed ? 1 : 0;
      if (id == OBM_REDUCE || id == OBM_REDUCED) MinimizeGlyph(c, 0, bw, d);
      else if (id == OBM_ZOOM || id == OBM_ZOOMD) MaximizeGlyph(c, 0, bw, d);
      else RestoreGlyph(c, 0, bw, d);
      return c.Take();
    }
    case OBM_UPARROW: case OBM_DNARROW: case OBM_LFARROW: case OBM_RGARROW:
    case OBM_UPARROWD: case OBM_DNARROWD: case OBM_LFARROWD: case OBM_RGARROWD:
    case OBM_UPARROWI: case OBM_DNARROWI: case OBM_LFARROWI: case OBM_RGARROWI: {
      // Both range tests depend on the OBM_ values of each group being consecutive, from the left
      // arrow up to the up arrow.
      bool pressed = id >= OBM_LFARROWD && id <= OBM_UPARROWD;
      bool inactive = id >= OBM_LFARROWI && id <= OBM_UPARROWI;
      Dir d = (id == OBM_UPARROW || id == OBM_UPARROWD || id == OBM_UPARROWI)   ? Dir::Up
              : (id == OBM_DNARROW || id == OBM_DNARROWD || id == OBM_DNARROWI) ? Dir::Down
              : (id == OBM_LFARROW || id == OBM_LFARROWD || id == OBM_LFARROWI) ? Dir::Left
                                                                                  : Dir::Right;
      Canvas c(sw, sh, Sys(COLOR_BTNFACE));
      ButtonFace(c, 0, sw, pressed);
      int off = pressed ? 1 : 0;
      // The white copy, one pixel down and to the right, has to come first so that the grey arrow
      // covers it and leaves a light edge, the engraved look of a disabled button.
      if (inactive) Arrow(c, sw / 2 + 1, sh / 2 + 1, sw / 4, d, RGB(255, 255, 255));
      Arrow(c, sw / 2 + off, sh / 2 + off, sw / 4, d, inactive ? Sys(COLOR_GRAYTEXT) : RGB(0, 0, 0));
      return c.Take();
    }
    case OBM_MNARROW: {
      int s = GetSystemMetrics(SM_CXMENUCHECK);
      Canvas c(s, s, RGB(255, 255, 255));
      Arrow(c, s / 2, s / 2, s / 4, Dir::Right, RGB(0, 0, 0));
      return c.Take();
    }
    case OBM_COMBO: {
      Canvas c(sw, sh, Sys(COLOR_BTNFACE));
      ButtonFace(c, 0, sw, false);
      Arrow(c, sw / 2, sh / 2, sw / 4, Dir::Down, RGB(0, 0, 0));
      return c.Take();
    }
    case OBM_SIZE:
    case OBM_BTSIZE: {
      // The size grip: three diagonal ridges.
      Canvas c(sw, sh, Sys(COLOR_BTNFACE));
      for (int k = 0; k < 3; ++k) {
        // The ridges start 3, 7 and 11 pixels from the edges. Each is one light line and two dark
        // ones, which leaves one pixel of face between neighbours.
        int o = 3 + k * 4;
        c.Line(sw - 1, o, o, sh - 1, RGB(255, 255, 255));
        c.Line(sw - 1, o + 1, o + 1, sh - 1, Sys(COLOR_BTNSHADOW));
        c.Line(sw - 1, o + 2, o + 2, sh - 1, Sys(COLOR_BTNSHADOW));
      }
      return c.Take();
    }
    case OBM_BTNCORNERS: {
      Canvas c(5, 5, RGB(255, 255, 255));
      c.Ellipse(0, 0, 5, 5, RGB(0, 0, 0), RGB(0, 0, 0));
      return c.Take();
    }
  }
  return nullptr;
}

// An icon or cursor from a colour picture: every pixel of colour `key` is transparent.
HICON MakeIcon(Canvas& c, COLORREF key, bool icon, int hx, int hy) {
  // Taking the bitmap first detaches it from the DC before its pixels are edited directly below.
  HBITMAP color = c.Take();
  pf::gdi::SurfaceRef s = pf::gdi::SurfaceOfBitmap(color);
  HBITMAP mask = CreateBitmap(c.w, c.h, 1, 1, nullptr);
  pf::gdi::SurfaceRef m = pf::gdi::SurfaceOfBitmap(mask);
  // A COLORREF keeps red in its low byte, while the surface has blue there. RGB(1, 2, 3) is
  // 0x030201 as a COLORREF and 0x010203 here.
  uint32_t k = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
  if (s && m) {
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // A clear pixel gets a white mask and a black colour, so drawing the icon leaves the
        // screen unchanged there. An opaque pixel gets a black mask and keeps its colour.
        bool clear = (s->row(y)[x] & 0xFFFFFF) == k;
        m->row(y)[x] = clear ? 0xFFFFFF : 0;
        if (clear) s->row(y)[x] = 0;
      }
  }
  ICONINFO ii{icon, static_cast<DWORD>(hx), static_cast<DWORD>(hy), mask, color};
  HICON h = CreateIconIndirect(&ii);
  // CreateIconIndirect makes its own copies of the two bitmaps, so both are released whether or
  // not it succeeded.
  DeleteObject(mask);
  DeleteObject(color);
  return h;
}

// A pixel drawn in this colour turns into a hole, so the drawing code must not use it for anything
// meant to be seen.
constexpr COLORREF kKey = RGB(1, 2, 3);  // the transparent colour of the pictures below

// The picture is square: the caller passes the asked width, or the system metric when none was
// asked, and the height is not used. The same holds for SystemCursor.
HICON SystemIcon(UINT id, int size) {
  Canvas c(size, size, kKey);
  int s = size;
  switch (id) {
    case OIC_SAMPLE: {
      // A window: frame, blue caption, white client.
      c.Fill(s / 8, s / 6, s * 3 / 4, s * 2 / 3, RGB(0, 0, 0));
      c.Fill(s / 8 + 1, s / 6 + 1, s * 3 / 4 - 2, s / 6, RGB(0, 0, 128));
      c.Fill(s / 8 + 1, s / 6 + 1 + s / 6, s * 3 / 4 - 2, s * 2 / 3 - s / 6 - 2, RGB(255, 255, 255));
      break;
    }
    case OIC_HAND:
      c.Ellipse(1, 1, s - 1, s - 1, RGB(255, 0, 0), RGB(128, 0, 0));
      c.Line(s / 3, s / 3, s * 2 / 3, s * 2 / 3, RGB(255, 255, 255), 3);
      c.Line(s * 2 / 3, s / 3, s / 3, s * 2 / 3, RGB(255, 255, 255), 3);
      break;
    case OIC_QUES:
      c.Ellipse(1, 1, s - 1, s - 1, RGB(255, 255, 255), RGB(0, 0, 0));
      c.Text("?", s / 2, s / 2, RGB(0, 0, 255), s * 2 / 3, FW_BOLD);
      break;
    case OIC_BANG:
      c.Poly({{s / 2, 1}, {s - 2, s - 3}, {1, s - 3}}, RGB(255, 255, 0), RGB(0, 0, 0));
      c.Text("!", s / 2, s * 3 / 5, RGB(0, 0, 0), s / 2, FW_BOLD);
      break;
    case OIC_NOTE:
      c.Ellipse(1, 1, s - 1, s - 1, RGB(255, 255, 255), RGB(0, 0, 0));
      c.Text("i", s / 2, s / 2, RGB(0, 0, 255), s * 2 / 3, FW_BOLD);
      break;
    case OIC_WINLOGO: {
      // With s = 32 each pane is 14 pixels, at 2 to 15 and 17 to 30, so one transparent pixel
      // separates them.
      int h = s / 2 - 2;
      c.Fill(2, 2, h, h, RGB(255, 0, 0));
      c.Fill(s / 2 + 1, 2, h, h, RGB(0, 160, 0));
      c.Fill(2, s / 2 + 1, h, h, RGB(0, 0, 255));
      c.Fill(s / 2 + 1, s / 2 + 1, h, h, RGB(255, 200, 0));
      break;
    }
    default:
      return nullptr;
  }
  return MakeIcon(c, kKey, true, s / 2, s / 2);
}

// The classic arrow pointer as a polygon, scaled from 32 pixels.
std::vector<POINT> ArrowShape(int x, int y, int scale) {
  std::vector<POINT> p = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
  // Multiplying before dividing keeps the precision: at size 16 the point (11, 11) becomes (5, 5),
  // where dividing first would give 0.
  for (POINT& q : p) q = {x + q.x * scale / 32, y + q.y * scale / 32};
  return p;
}

HCURSOR SystemCursor(UINT id, int size) {
  Canvas c(size, size, kKey);
  int s = size, m = size / 2;
  COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // The centre is the default hot spot. Shapes that point with a tip replace it below.
  POINT hot{m, m};
  // dx and dy are -1, 0 or 1 and give the direction of the shaft. At size 32, (1, 0) draws it from
  // (6, 16) towards (26, 16). The right head then has its tip at (29, 16) and its wings at (23,
  // 20) and (23, 12).
  auto doubleArrow = [&](int dx, int dy) {
    int l = s / 3;
    c.Line(m - dx * l, m - dy * l, m + dx * l, m + dy * l, black, 2);
    for (int sign : {-1, 1}) {
      int tx = m + sign * dx * l, ty = m + sign * dy * l;
      // Arrow heads: perpendicular wings pointing back along the shaft.
      int px = -dy, py = dx;
      std::vector<POINT> head = {{tx + sign * dx * 3, ty + sign * dy * 3},
                                 {tx - sign * dx * 3 + px * 4, ty - sign * dy * 3 + py * 4},
                                 {tx - sign * dx * 3 - px * 4, ty - sign * dy * 3 - py * 4}};
      c.Poly(head, black, white);
    }
  };
  switch (id) {
    case OCR_NORMAL:
    case OCR_APPSTARTING:
    case 32651:  // IDC_HELP
      c.Poly(ArrowShape(0, 0, s), black, white);
      if (id == OCR_APPSTARTING) {
        // A small hourglass beside the arrow: two triangles that meet at one point.
        c.Poly({{s / 2, s / 2}, {s / 2 + 8, s / 2}, {s / 2 + 4, s / 2 + 5}}, black, white);
        c.Poly({{s / 2 + 4, s / 2 + 5}, {s / 2 + 8, s / 2 + 10}, {s / 2, s / 2 + 10}}, black, white);
      } else if (id == 32651) {
        c.Text("?", s * 2 / 3, s / 3, black, s / 2, FW_BOLD);
      }
      // The arrow polygon starts at (0, 0), so its tip is the top-left pixel.
      hot = {0, 0};
      break;
    case OCR_IBEAM:
      c.Line(m, s / 4, m, s * 3 / 4, black);
      c.Line(m - 3, s / 4, m + 4, s / 4, black);
      c.Line(m - 3, s * 3 / 4, m + 4, s * 3 / 4, black);
      break;
    case OCR_WAIT:
      // The hourglass.
      c.Fill(s / 4, s / 8, s / 2, 2, black);
      c.Fill(s / 4, s * 7 / 8 - 2, s / 2, 2, black);
      c.Poly({{s / 4 + 2, s / 8 + 2}, {s * 3 / 4 - 2, s / 8 + 2}, {m, m}}, white, black);
      c.Poly({{m, m}, {s * 3 / 4 - 2, s * 7 / 8 - 2}, {s / 4 + 2, s * 7 / 8 - 2}}, black, black);
      break;
    case OCR_CROSS:
      c.Line(m, s / 8, m, s * 7 / 8, black);
      c.Line(s / 8, m, s * 7 / 8, m, black);
      break;
    case OCR_UP:
      c.Poly({{m, s / 8}, {m + 6, s / 8 + 8}, {m - 6, s / 8 + 8}}, black, white);
      c.Fill(m - 1, s / 8 + 8, 3, s / 2, black);
      hot = {m, s / 8};
      break;
    case 32640:  // IDC_SIZE
    case OCR_SIZEALL:
      // The two crossing arrows together make the four-way pointer.
      doubleArrow(1, 0);
      doubleArrow(0, 1);
      break;
    case OCR_SIZENWSE: doubleArrow(1, 1); break;
    case OCR_SIZENESW: doubleArrow(1, -1); break;
    case OCR_SIZEWE: doubleArrow(1, 0); break;
    case OCR_SIZENS: doubleArrow(0, 1); break;
    case OCR_NO:
      c.Ellipse(s / 6, s / 6, s * 5 / 6, s * 5 / 6, white, black);
      c.Ellipse(s / 6 + 3, s / 6 + 3, s * 5 / 6 - 3, s * 5 / 6 - 3, white, black);
      c.Line(s / 4, s / 4, s * 3 / 4, s * 3 / 4, black, 3);
      break;
    case OCR_HAND:
      c.Fill(m - 2, s / 8, 5, s / 2, white);
      c.Fill(m - 8, s / 2, 17, s / 3, white);
      c.Line(m - 2, s / 8, m - 2, s * 5 / 6, black);
      c.Line(m + 2, s / 8, m + 2, s / 2, black);
      c.Line(m - 8, s / 2, m - 8, s * 5 / 6, black);
      c.Line(m + 8, s / 2, m + 8, s * 5 / 6, black);
      c.Line(m - 8, s * 5 / 6, m + 8, s * 5 / 6, black);
      hot = {m, s / 8};
      break;
    case 32641:  // IDC_ICON
      // The white square is inset by two pixels on each side, which leaves a black frame of that
      // width.
      c.Fill(s / 4, s / 4, s / 2, s / 2, black);
      c.Fill(s / 4 + 2, s / 4 + 2, s / 2 - 4, s / 2 - 4, white);
      break;
    default:
      return nullptr;
  }
  return MakeIcon(c, kKey, false, hot.x, hot.y);
}

// ---- Resources and files ----

// The bytes a bitmap resource would have as a file: a file header before the DIB.
bool BitmapFileOf(const BYTE* p, DWORD n, std::vector<uint8_t>& file) {
  // 12 bytes is the smallest DIB header. This check has to come before the header's own size field
  // is read.
  if (n < 12) return false;
  uint32_t hs = Rd32(p);
  if (hs < 12 || hs > n) return false;
  size_t table = 0;
  if (hs == 12) {
    int bpp = Rd16(p + 10);
    // The old header has three-byte palette entries and no count, so 8 bits per pixel mean 256 * 3
    // = 768 bytes.
    table = bpp <= 8 ? (size_t{1} << bpp) * 3 : 0;
  } else {
    // Sizes from 13 to 39 are refused. From 40 on, the fields read below, up to offset 35, lie
    // inside the data, since hs is at most n.
    if (hs < 40) return false;
    int bpp = Rd16(p + 14);
    uint32_t used = Rd32(p + 32);
    uint32_t compression = Rd32(p + 16);
    // A count of 0, or one above what the depth allows, means a full palette. Four bits with a
    // count of 0 give 16 * 4 = 64 bytes, so the pixels start at 14 + 40 + 64 = 118.
    if (bpp <= 8) table = (used && used <= (1u << bpp) ? used : (1u << bpp)) * 4;
    else table = used <= 65536 ? used * size_t{4} : 0;
    // With the 40-byte header the three colour masks follow it as separate 4-byte values. Longer
    // headers contain them.
    if (compression == BI_BITFIELDS && hs == 40) table += 12;
  }
  if (hs + table > n) return false;
  uint32_t off = 14 + hs + static_cast<uint32_t>(table);
  file.assign(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  uint32_t total = 14 + n;
  // The total size goes to offset 2 and the pixel offset to offset 10, low byte first. The four
  // bytes between them stay zero.
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = static_cast<uint8_t>(total >> (8 * i));
    file[10 + i] = static_cast<uint8_t>(off >> (8 * i));
  }
  file.insert(file.end(), p, p + n);
  return true;
}

bool ReadHostFile(LPCSTR path, std::vector<uint8_t>& out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr);
  // Files over 64 MB are refused before any memory is set aside for them.
  bool ok = size != INVALID_FILE_SIZE && size <= (64u << 20);
  if (ok) {
    out.resize(size);
    DWORD got = 0;
    // An empty file counts as read and is left for the image reader to judge. A short read is a
    // failure.
    ok = size == 0 || (ReadFile(f, out.data(), size, &got, nullptr) && got == size);
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  CloseHandle(f);
  return ok;
}

// Colours replaced at load time (through the DIB functions, so DIB sections keep them too).
void MapColours(HBITMAP bm, UINT flags) {
  if (!(flags & (LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS))) return;
  BITMAP b{};
  // One-bit bitmaps keep their two colours and are left as they are.
  if (!GetObjectA(bm, sizeof b, &b) || b.bmBitsPixel == 1 || b.bmWidth <= 0 || b.bmHeight <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = b.bmWidth;
  // A negative height asks for the rows from the top down, so px[0] is the top-left pixel that
  // LR_LOADTRANSPARENT needs.
  bi.bmiHeader.biHeight = -b.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> px(static_cast<size_t>(b.bmWidth) * static_cast<size_t>(b.bmHeight));
  HDC dc = CreateCompatibleDC(nullptr);
  if (GetDIBits(dc, bm, 0, static_cast<UINT>(b.bmHeight), px.data(), &bi, DIB_RGB_COLORS)) {
    auto bgrx = [](COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
    std::vector<std::pair<uint32_t, uint32_t>> map;
    // This entry stands first and the first match wins, so with both flags a light grey background
    // becomes the window colour, not the button face.
    if (flags & LR_LOADTRANSPARENT) map.push_back({px[0] & 0xFFFFFF, bgrx(GetSysColor(COLOR_WINDOW))});
    if (flags & LR_LOADMAP3DCOLORS) {
      map.push_back({0x808080, bgrx(GetSysColor(COLOR_BTNSHADOW))});
      map.push_back({0xC0C0C0, bgrx(GetSysColor(COLOR_BTNFACE))});
      map.push_back({0xDFDFDF, bgrx(GetSysColor(COLOR_3DLIGHT))});
    }
    for (uint32_t& v : px)
      for (auto& [from, to] : map)
        if ((v & 0xFFFFFF) == from) {
          v = to;
          break;
        }
    SetDIBits(dc, bm, 0, static_cast<UINT>(b.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
  }
  DeleteDC(dc);
}

// A bitmap of the wanted size and kind made from `src` (deleted unless it is the answer).
HBITMAP Finish(HBITMAP src, int cx, int cy, UINT flags, bool keepDib) {
  if (!src) return nullptr;
  BITMAP b{};
  if (!GetObjectA(src, sizeof b, &b)) return src;
  // Zero or less keeps the source's own size in that direction.
  int w = cx > 0 ? cx : b.bmWidth, h = cy > 0 ? cy : b.bmHeight;
  bool mono = (flags & LR_MONOCHROME) || b.bmBitsPixel == 1;
  // The source itself is the answer just when neither its size nor its depth has to change.
  if (keepDib && w == b.bmWidth && h == b.bmHeight && !(flags & LR_MONOCHROME)) return src;
  HBITMAP out = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 32, nullptr);
  HDC a = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
  HGDIOBJ oa = SelectObject(a, src), od = SelectObject(d, out);
  // This mode drops or repeats pixels and does not merge them, so no new colours appear.
  // MapColours, which runs after this and compares exact values, depends on that.
  SetStretchBltMode(d, COLORONCOLOR);
  StretchBlt(d, 0, 0, w, h, a, 0, 0, b.bmWidth, b.bmHeight, SRCCOPY);
  SelectObject(a, oa);
  SelectObject(d, od);
  DeleteDC(a);
  DeleteDC(d);
  // The source is gone from here on, so callers must go on with the returned handle.
  DeleteObject(src);
  return out;
}

int DefaultSize(UINT type, bool width) {
  int idx = type == IMAGE_CURSOR ? (width ? SM_CXCURSOR : SM_CYCURSOR) : (width ? SM_CXICON : SM_CYICON);
  return GetSystemMetrics(idx);
}

HANDLE LoadResourceIcon(HINSTANCE inst, LPCSTR name, bool icon, int cx, int cy, UINT flags) {
  HRSRC dirRes = FindResourceA(inst, name, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
  if (!dirRes) return nullptr;
  const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(inst, dirRes)));
  DWORD dirSize = SizeofResource(inst, dirRes);
  // The directory has 6 bytes of header with the count at offset 4, then 14 bytes per entry, so
  // three entries need 48. The lookup below is not told the size, so this has to be checked first.
  if (!dir || dirSize < 6 || dirSize < 6 + 14 * size_t{Rd16(dir + 4)}) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(dir), icon, cx, cy, flags);
  if (!id) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  HRSRC imgRes = FindResourceA(inst, MAKEINTRESOURCEA(id), icon ? RT_ICON : RT_CURSOR);
  if (!imgRes) return nullptr;
  BYTE* img = static_cast<BYTE*>(LockResource(LoadResource(inst, imgRes)));
  DWORD imgSize = SizeofResource(inst, imgRes);
  HICON h = img ? CreateIconFromResourceEx(img, imgSize, icon, 0x00030000, cx, cy, flags) : nullptr;
  if (!h) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return h;
}

HANDLE LoadFresh(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  bool fromFile = (flags & LR_LOADFROMFILE) != 0;
  if (fromFile) {
    // An integer name cannot be a path.
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(name, bytes)) return nullptr;
    if (type == IMAGE_BITMAP) {
      HBITMAP b = pf::gdi::ReadBmp(bytes);
      if (!b) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
      }
      // Finish may answer a new bitmap, so the colours are mapped on its result and not before it.
      b = Finish(b, cx, cy, flags, (flags & LR_CREATEDIBSECTION) != 0);
      MapColours(b, flags);
      return b;
    }
    HICON h = pf::gdi::ReadIconFile(bytes, cx, cy);
    if (!h) SetLastError(ERROR_INVALID_DATA);
    return h;
  }
  if (!inst) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    HANDLE h = type == IMAGE_BITMAP ? static_cast<HANDLE>(SystemBitmap(id))
               : type == IMAGE_ICON ? static_cast<HANDLE>(SystemIcon(id, cx > 0 ? cx : DefaultSize(type, true)))
                                    : static_cast<HANDLE>(SystemCursor(id, cx > 0 ? cx : DefaultSize(type, true)));
    if (!h) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return h;
  }
  if (type == IMAGE_BITMAP) {
    HRSRC r = FindResourceA(inst, name, RT_BITMAP);
    if (!r) return nullptr;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
    std::vector<uint8_t> file;
    // A missing or malformed DIB ends in the same error as one the reader rejects.
    HBITMAP b = p && BitmapFileOf(p, SizeofResource(inst, r), file) ? pf::gdi::ReadBmp(file) : nullptr;
    if (!b) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    b = Finish(b, cx, cy, flags, (flags & LR_CREATEDIBSECTION) != 0);
    MapColours(b, flags);
    return b;
  }
  return LoadResourceIcon(inst, name, type == IMAGE_ICON, cx, cy, flags);
}

HANDLE Load(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // For bitmaps a zero size stays as it is, since Finish takes it to mean the picture's own size.
  if (type != IMAGE_BITMAP) {
    if (cx == 0 && (flags & LR_DEFAULTSIZE)) cx = DefaultSize(type, true);
    if (cy == 0 && (flags & LR_DEFAULTSIZE)) cy = DefaultSize(type, false);
  }
  // The system's own images are always shared.
  bool shared = (flags & LR_SHARED) || (!inst && !(flags & LR_LOADFROMFILE));
  if (!shared) return LoadFresh(inst, name, type, cx, cy, flags);
  ShareKey key = KeyOf(inst, name, type, cx, cy, flags);
  std::lock_guard<std::mutex> g(g_shareLock);
  auto it = Shared().find(key);
  // A remembered handle is checked before use, because the program may have destroyed it. The
  // entry is then overwritten with the new one below.
  if (it != Shared().end() && Alive(it->second)) return it->second;
  HANDLE h = LoadFresh(inst, name, type, cx, cy, flags);
  // A failure is not remembered, so the next call tries again.
  if (h) Shared()[key] = h;
  return h;
}

}  // namespace

PF_BEGIN_C

HANDLE WINAPI LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  return Load(inst, name, type, cx, cy, flags);
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE inst, LPCSTR name) {
  // With a module each call makes a new bitmap that the caller deletes. Without one the answer is
  // a shared system bitmap.
  return static_cast<HBITMAP>(Load(inst, name, IMAGE_BITMAP, 0, 0, inst ? 0 : LR_SHARED));
}

HICON WINAPI LoadIconA(HINSTANCE inst, LPCSTR name) {
  return static_cast<HICON>(Load(inst, name, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE inst, LPCSTR name) {
  return static_cast<HCURSOR>(Load(inst, name, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
}

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  if (!h || !Alive(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) {
    BITMAP b{};
    if (!GetObjectA(h, sizeof b, &b)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // A plain copy first, then the size and kind asked for.
    HBITMAP copy = CreateBitmap(b.bmWidth, b.bmHeight, 1, b.bmBitsPixel == 1 ? 1 : 32, nullptr);
    HDC a = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, h), od = SelectObject(d, copy);
    BitBlt(d, 0, 0, b.bmWidth, b.bmHeight, a, 0, 0, SRCCOPY);
    SelectObject(a, oa);
    SelectObject(d, od);
    DeleteDC(a);
    DeleteDC(d);
    HBITMAP out = Finish(copy, cx, cy, flags, false);
    if (flags & LR_COPYDELETEORG) DeleteObject(h);
    return out;
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ICONINFO ii{};
  // The two bitmaps GetIconInfo answers are new and belong to this function, which is why both are
  // deleted at the end.
  if (!GetIconInfo(static_cast<HICON>(h), &ii)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  BITMAP mb{};
  GetObjectA(ii.hbmMask, sizeof mb, &mb);
  // Without a colour bitmap the mask holds two pictures, one above the other, so a 32 x 64 mask is
  // an icon 32 high.
  int w = mb.bmWidth, hgt = ii.hbmColor ? mb.bmHeight : mb.bmHeight / 2;
  if (cx == 0 && (flags & LR_DEFAULTSIZE)) cx = DefaultSize(type, true);
  if (cy == 0 && (flags & LR_DEFAULTSIZE)) cy = DefaultSize(type, false);
  int nw = cx > 0 ? cx : w, nh = cy > 0 ? cy : hgt;
  HICON out;
  if (nw == w && nh == hgt && !(flags & LR_MONOCHROME)) {
    out = CopyIcon(static_cast<HICON>(h));
  } else {
    // Both pictures stretched to the new size (a monochrome pair keeps its two halves).
    ICONINFO ni = ii;
    ni.hbmMask = Finish(ii.hbmMask, nw, ii.hbmColor ? nh : nh * 2, LR_MONOCHROME, false);
    ni.hbmColor = ii.hbmColor ? Finish(ii.hbmColor, nw, nh, flags & LR_MONOCHROME, false) : nullptr;
    // The hot spot moves in proportion: x = 10 in a width of 32 becomes 10 * 48 / 32 = 15 in a
    // width of 48. A width of zero gives 0 and avoids the division.
    ni.xHotspot = w ? ii.xHotspot * static_cast<DWORD>(nw) / static_cast<DWORD>(w) : 0;
    ni.yHotspot = hgt ? ii.yHotspot * static_cast<DWORD>(nh) / static_cast<DWORD>(hgt) : 0;
    out = CreateIconIndirect(&ni);
    // Finish has replaced the old bitmaps, so the common clean-up below is pointed at the new
    // ones.
    ii.hbmMask = ni.hbmMask;
    ii.hbmColor = ni.hbmColor;
  }
  DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  // The original is destroyed only once the copy exists, so a failure leaves the caller with the
  // old handle.
  if (out && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(h));
  return out;
}

PF_END_C
