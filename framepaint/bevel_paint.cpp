// Painting of a registered window's frame, caption, caption buttons, system box and size box.
// Every part asks the window for its brush, colour, font or bitmap just before it is drawn. The
// caption and the three-dimensional frame are composed off-screen and copied in one transfer.
//
// Rules:
//  - Only one registered window paints its non-client area at a time; a nested WM_NCPAINT of any
//    registered window is ignored, as is one while the window's scroll-bar windows are moved.
//  - While the off-screen flag is set, coordinates are relative to the off-screen bitmap, whose
//    origin is the caption (or menu bar); otherwise they are relative to the window's corner.
//  - Caption text is drawn whole and clipped to its rectangle, never shortened.
#include <windows.h>

#include <algorithm>

#include "bevel_state.h"

namespace bevel {

namespace {

// An update handle of 0 or 1 stands for the whole non-client area, as in WM_NCPAINT, so it must
// never reach RectInRegion. A real region is in screen coordinates, and r must be too. An empty
// rectangle never meets, even on a full repaint.
bool Meets(HRGN update, const RECT& r) {
  if (IsRectEmpty(&r)) return false;
  if (reinterpret_cast<uintptr_t>(update) <= 1) return true;
  return RectInRegion(update, &r) != 0;
}

// Gives 0 by 0 for a null handle or one GetObject rejects; callers take a zero width as nothing to
// draw.
SIZE BitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

void DrawBitmap(HDC dc, HBITMAP b, int x, int y) {
  SIZE s = BitmapSize(b);
  if (!s.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  // The caller's bitmap is deselected again here because a bitmap can be selected into only one DC
  // at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

COLORREF BrushColour(HBRUSH b) {
  LOGBRUSH lb{};
  if (b && GetObjectA(b, sizeof lb, &lb)) return lb.lbColor;
  return 0;
}

// The query kind for each button index: 0 minimise, 1 maximise, 2 restore, 3 the system button
// shown in the caption while the system box sits in the menu bar.
constexpr uint16_t kButtonKinds[4] = {32, 64, 128, 2048};

// Draws caption button `index` (queried with its state) with its left edge at x (or its right
// edge, when `rightEdge`), stores its placement and screen rectangle; answers its width.
int DrawButton(NcFrameState* st, HDC dc, int index, int x, int y, bool rightEdge) {
  Query(st, kButtonKinds[index], 0, 0, 0, st->buttonStates[index]);
  HBITMAP b = st->ansBitmap;
  SIZE s = BitmapSize(b);
  // Without a picture, button 3 keeps the size of its last drawing, since placement holds width
  // and height in right and bottom. The other buttons get width 0 and take no room.
  if (!b && index == 3) s = SIZE{st->placement[3].right, st->placement[3].bottom};
  int left = rightEdge ? x - s.cx : x;
  if (b)
    DrawBitmap(dc, b, left, y);
  else if (s.cx) {
    RECT r{left, y, left + s.cx, y + s.cy};
    InvertRect(dc, &r);
  }
  POINT origin{st->rcWindow.left, st->rcWindow.top};
  // x and y count from the bitmap's origin while composing and from the window's corner otherwise;
  // adding the matching screen origin gives the same result either way. With the window at 100,
  // the caption at 104 and left at 580, rcButton starts at 684 and placement at 584.
  if (st->offScreen) origin = {st->offOrigin.left, st->offOrigin.top};
  RECT& p = st->placement[index];
  // Not a true rectangle: left and top are relative to the window's corner, right and bottom are
  // width and height. PaintButton relies on this layout.
  p = RECT{origin.x - st->rcWindow.left + left, origin.y - st->rcWindow.top + y, s.cx, s.cy};
  st->rcButton[index] = RECT{origin.x + left, origin.y + y, origin.x + left + s.cx, origin.y + y + s.cy};
  return s.cx;
}

// Draws the text cached by MeasureCaption, with an optional one-pixel offset copy beneath it. Font
// and colour come in as arguments because the query for the second colour overwrites the answer
// fields.
void DrawCaptionText(NcFrameState* st, HDC dc, const RECT& tr, HFONT font, COLORREF colour) {
  if (!st->textLength) return;
  char text[256] = {};
  GetWindowTextA(st->hwnd, text, sizeof text);
  // The title may have become shorter since it was measured, so the cached length is capped by the
  // text just read.
  int n = std::min<int>(st->textLength, static_cast<int>(strlen(text)));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  int x = tr.left;
  // Centred unless a left-aligned style is set. Text wider than the rectangle starts at its left
  // edge, so the beginning stays visible: from 26 to 226, a width of 80 starts at 86, while a
  // width of 260 would give -4 and is held at 26.
  if (!(st->style & (0x2000u | 0x4000u))) x = std::max<int>(tr.left, tr.left + (tr.right - tr.left - st->textWidth) / 2);
  if (st->style & (0x800u | 0x1000u)) {
    Query(st, 1, 4, 8, 0, st->activation);
    COLORREF light = st->ansColor;
    if (light != colour) {
      SetTextColor(dc, light);
      // 0x1000 puts the copy down and right, 0x800 alone up and left; with both set 0x1000 wins.
      // The clip rectangle moves with the copy, and the main text is drawn last so that it lies on
      // top.
      if (st->style & 0x1000u) {
        RECT c = tr;
        OffsetRect(&c, 1, 1);
        ExtTextOutA(dc, x + 1, tr.top + 1, ETO_CLIPPED, &c, text, static_cast<UINT>(n), nullptr);
      } else {
        RECT c = tr;
        OffsetRect(&c, -1, -1);
        ExtTextOutA(dc, x - 1, tr.top - 1, ETO_CLIPPED, &c, text, static_cast<UINT>(n), nullptr);
      }
    }
  }
  SetTextColor(dc, colour);
  ExtTextOutA(dc, x, tr.top, ETO_CLIPPED, &tr, text, static_cast<UINT>(n), nullptr);
  if (old) SelectObject(dc, old);
}

void Band(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  RECT x{l, t, r, b};
  if (x.right > x.left && x.bottom > x.top) FillRect(dc, &x, brush);
}

// Draws two short bars per corner, across the frame band where the corner grips end, each with an
// optional highlight bar beside it. o and i are the outline thicknesses that PaintFrame has
// already drawn, or 0.
void Notches(NcFrameState* st, HDC dc, const RECT& outer, const RECT& inner, int o, int i, HBRUSH outline,
             COLORREF highlight) {
  const int bw = st->metrics[0];
  // The band's free thickness between the outlines: a distance of 4 with both outlines 1 thick
  // leaves bars 2 long.
  const int d = inner.top - outer.top - i - o;
  RECT c[4];
  // The corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
  // left.
  for (int k = 0; k < 4; ++k) c[k] = Local(st, st->rcCorner[k]);
  struct Bar {
    int x, y;
    bool horizontal;  // d wide and bw high (across a side band), else bw wide and d high
  } bars[8] = {
      {c[0].left + bw, c[0].bottom, true},          {c[0].right, c[0].top + bw, false},
      {c[1].left - bw, c[1].top + bw, false},       {inner.right + bw, c[1].bottom, true},
      {inner.right + bw, c[2].top - bw, true},      {c[2].left - bw, inner.bottom + bw, false},
      {c[3].right, inner.bottom + bw, false},       {c[3].left + bw, c[3].top - bw, true},
  };
  // These two edge styles put the shadow colour at the top left, so the highlight goes on the
  // opposite side of each bar.
  bool upLeft = (st->style & 0x0Fu) == 0x02u || (st->style & 0x0Fu) == 0x08u;
  HBRUSH light = (st->style & 0x80u) ? CreateSolidBrush(highlight) : nullptr;
  for (const Bar& b : bars) {
    int w = b.horizontal ? d : bw, h = b.horizontal ? bw : d;
    Band(dc, b.x, b.y, b.x + w, b.y + h, outline);
    if (light) {
      int dx = b.horizontal ? 0 : (upLeft ? -bw : bw), dy = b.horizontal ? (upLeft ? -bw : bw) : 0;
      Band(dc, b.x + dx, b.y + dy, b.x + dx + w, b.y + dy + h, light);
    }
  }
  if (light) DeleteObject(light);
}

// Composes the frame in a bitmap the size of the window and copies it once, leaving out the parts
// painted elsewhere. Each answer is saved before the next query replaces it.
void Paint3DFrame(NcFrameState* st, HDC dc) {
  Query(st, 1, 1, 4, 0, st->activation);
  COLORREF hi = st->ansColor;
  Query(st, 1, 2, 4, 0, st->activation);
  COLORREF sh = st->ansColor;
  Query(st, 4, 0, 0, 0, st->activation);
  HBRUSH fb = st->ansBrush;
  COLORREF fc = BrushColour(fb);
  int w = st->rcWindow.right - st->rcWindow.left, h = st->rcWindow.bottom - st->rcWindow.top;
  if (w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT outer = Local(st, st->rcOuter), inner = Local(st, st->rcInner);
  // The two outermost rings belong to the edges drawn below, so the brush fill starts two pixels
  // in.
  RECT o2 = outer;
  InflateRect(&o2, -2, -2);
  if (fb) {
    Band(mem, o2.left, o2.top, o2.right, inner.top, fb);
    Band(mem, o2.left, inner.top, inner.left, inner.bottom, fb);
    Band(mem, inner.right, inner.top, o2.right, inner.bottom, fb);
    Band(mem, o2.left, inner.bottom, o2.right, o2.bottom, fb);
  }
  Edge(st, mem, outer, fc, RGB(0, 0, 0));
  RECT o1 = outer;
  InflateRect(&o1, -1, -1);
  Edge(st, mem, o1, hi, sh);
  // The bitmap's middle is never filled, so the areas inside the frame are cut out of the copy. A
  // scroll bar's area is cut out only while the window has that scroll bar's style.
  for (const RECT* r : {&st->rcCaption, &st->rcMenu, &st->rcClient, &st->rcVScroll, &st->rcHScroll, &st->rcSizeBox}) {
    if (IsRectEmpty(r)) continue;
    if (r == &st->rcVScroll && !(WinStyle(st) & WS_VSCROLL)) continue;
    if (r == &st->rcHScroll && !(WinStyle(st) & WS_HSCROLL)) continue;
    RECT l = Local(st, *r);
    ExcludeClipRect(dc, l.left, l.top, l.right, l.bottom);
  }
  BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  // The exclusions would stay on the DC and suppress the caption and menu bar that PaintNonClient
  // draws next with it, so the clip is reset to the whole window. SelectClipRgn copies the region,
  // which may therefore be deleted at once.
  HRGN all = CreateRectRgn(0, 0, w, h);
  SelectClipRgn(dc, all);
  DeleteObject(all);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

}  // namespace

// Converts a screen rectangle to the coordinates of the current drawing target. The result depends
// on offScreen, so a value taken before that flag changes must not be used after it.
RECT Local(const NcFrameState* st, const RECT& screen) {
  RECT r = screen;
  if (st->offScreen)
    OffsetRect(&r, -st->offOrigin.left, -st->offOrigin.top);
  else
    OffsetRect(&r, -st->rcWindow.left, -st->rcWindow.top);
  return r;
}

void FillColor(HDC dc, int l, int t, int r, int b, COLORREF c) {
  if (r <= l || b <= t) return;
  HBRUSH br = CreateSolidBrush(c);
  RECT x{l, t, r, b};
  FillRect(dc, &x, br);
  DeleteObject(br);
}

// Draws outside r: with a border of 1, a rectangle from 10 to 50 gets lines at 9 and at 50.
// Callers wanting the line inside an area shrink the rectangle first. A null brush draws nothing.
void Outline(NcFrameState* st, HDC dc, RECT r, HBRUSH brush) {
  if (!brush) return;
  const int bw = st->metrics[0];
  Band(dc, r.left - bw, r.top - bw, r.right + bw, r.top, brush);
  Band(dc, r.left - bw, r.bottom, r.right + bw, r.bottom + bw, brush);
  Band(dc, r.left - bw, r.top, r.left, r.bottom, brush);
  Band(dc, r.right, r.top, r.right + bw, r.bottom, brush);
}

// Draws inside r, first along the top and left, second along the bottom and right; swapping the
// colours turns a raised edge into a sunken one. The styles differ only in the top right and
// bottom left corners: second takes both in the three-dimensional style, first takes both
// otherwise.
void Edge(NcFrameState* st, HDC dc, RECT r, COLORREF first, COLORREF second) {
  const int ew = st->metrics[5];
  if (st->style & 0x40000000u) {
    FillColor(dc, r.left, r.top, r.right - ew, r.top + ew, first);
    FillColor(dc, r.left, r.top, r.left + ew, r.bottom - ew, first);
    FillColor(dc, r.right - ew, r.top, r.right, r.bottom, second);
    FillColor(dc, r.left, r.bottom - ew, r.right, r.bottom, second);
  } else {
    FillColor(dc, r.left, r.top, r.right, r.top + ew, first);
    FillColor(dc, r.left, r.top, r.left + ew, r.bottom, first);
    FillColor(dc, r.right - ew, r.top + ew, r.right, r.bottom, second);
    FillColor(dc, r.left + ew, r.bottom - ew, r.right, r.bottom, second);
  }
}

// Works from back to front: outlines, brush fill between them, edges over the fill, then the
// notches. o and i record how much of the band the outlines use, so that the later steps leave
// them intact.
void PaintFrame(NcFrameState* st, HDC dc) {
  if (st->style & 0x40000000u) {
    Paint3DFrame(st, dc);
    return;
  }
  const DWORD s = st->style;
  const int bw = st->metrics[0], ew = st->metrics[5];
  COLORREF hi = 0, sh = 0;
  if (s & 0x8Fu) {
    Query(st, 1, 1, 4, 0, st->activation);
    hi = st->ansColor;
    Query(st, 1, 2, 4, 0, st->activation);
    sh = st->ansColor;
  }
  RECT outer = Local(st, st->rcOuter), inner = Local(st, st->rcInner);
  int o = 0, i = 0;
  HBRUSH ob = nullptr;
  // 0x40 is included because the notches use the outline brush even when neither outline is drawn.
  // The brush is kept in ob because the fill query below replaces ansBrush.
  if (s & 0x70u) {
    Query(st, 2, 0, 4, 0, st->activation);
    ob = st->ansBrush;
    if (s & 0x20u) {
      RECT r = outer;
      InflateRect(&r, -bw, -bw);
      Outline(st, dc, r, ob);
      o = bw;
    }
    if (s & 0x10u) {
      Outline(st, dc, inner, ob);
      i = bw;
    }
  }
  Query(st, 4, 0, 0, 0, st->activation);
  if (HBRUSH fb = st->ansBrush) {
    Band(dc, outer.left + o, outer.top + o, outer.right - o, inner.top - i, fb);
    Band(dc, outer.left + o, outer.top + o, inner.left - i, outer.bottom - o, fb);
    Band(dc, outer.left + o, inner.bottom + i, outer.right - o, outer.bottom - o, fb);
    Band(dc, inner.right + i, outer.top + o, outer.right - o, outer.bottom - o, fb);
  }
  RECT a = outer;
  InflateRect(&a, -o, -o);
  RECT b = inner;
  // Edge draws inward, so the rectangle is grown to put the inner edge just outside the inner
  // outline. With inner.left 4 and both thicknesses 1, the edge covers pixel 2 and the outline
  // pixel 3.
  InflateRect(&b, i + ew, i + ew);
  if (s & 0x01u) {
    Edge(st, dc, a, hi, sh);
  } else if (s & 0x02u) {
    Edge(st, dc, a, sh, hi);
  } else if (s & 0x04u) {
    Edge(st, dc, a, hi, sh);
    Edge(st, dc, b, sh, hi);
  } else if (s & 0x08u) {
    Edge(st, dc, a, sh, hi);
    Edge(st, dc, b, hi, sh);
  }
  if ((s & 0x40u) && (WinStyle(st) & WS_THICKFRAME)) Notches(st, dc, outer, inner, o, i, ob, hi);
}

// Caches the title's length and width for DrawCaptionText. PaintCaption calls this only while
// textLength is 0, so a changed title needs that field reset. The font must be the one used for
// drawing, or centred text is off.
void MeasureCaption(NcFrameState* st, HFONT font) {
  char text[256] = {};
  int n = GetWindowTextA(st->hwnd, text, sizeof text);
  st->textLength = static_cast<uint16_t>(std::max(0, n));
  st->textWidth = 0;
  if (n <= 0) return;
  HDC dc = GetDC(st->hwnd);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE sz{};
  GetTextExtentPoint32A(dc, text, n, &sz);
  if (old) SelectObject(dc, old);
  ReleaseDC(st->hwnd, dc);
  st->textWidth = static_cast<uint16_t>(sz.cx);
}

// Draws the system box in its current state and answers its width. Selected looks the same as
// open; the other states use the stored bitmap.
int DrawSysBox(NcFrameState* st, HDC dc, int x, int y) {
  uint16_t state = st->sysBoxState & 0xFF;
  if (state == kSelected) state = kOpen;
  HBITMAP b = st->sysBoxBitmap;
  if (state == kOpen) {
    Query(st, 16, 0, 0, 0, 2);
    b = st->ansBitmap;
    // With no picture for the open state the area is inverted instead, using the size that an
    // earlier draw stored in rcSysImage. The stored rectangles are left as they are.
    if (!b) {
      RECT r{x, y, x + st->rcSysImage.right - st->rcSysImage.left, y + st->rcSysImage.bottom - st->rcSysImage.top};
      InvertRect(dc, &r);
      return r.right - r.left;
    }
  }
  SIZE s = BitmapSize(b);
  if (b) DrawBitmap(dc, b, x, y);
  POINT origin{st->rcWindow.left, st->rcWindow.top};
  if (st->offScreen) origin = {st->offOrigin.left, st->offOrigin.top};
  st->rcSysImage = RECT{0, 0, s.cx, s.cy};
  st->rcSysBox = RECT{origin.x + x, origin.y + y, origin.x + x + s.cx, origin.y + y + s.cy};
  // While the box is in the menu bar, slot 3 belongs to the caption's own button, which DrawButton
  // places, so it must not be overwritten here.
  if (!st->sysInMenuBar) {
    st->placement[3] = RECT{origin.x - st->rcWindow.left + x, origin.y - st->rcWindow.top + y, s.cx, s.cy};
    st->rcButton[3] = st->rcSysBox;
  }
  return s.cx;
}

// Repaints just the box, outside a full paint. An empty rcSysBox means it has no place on the
// window yet or had no picture, and nothing is drawn.
void PaintSysBox(NcFrameState* st) {
  if (IsRectEmpty(&st->rcSysBox) || !IsWindowVisible(st->hwnd)) return;
  HDC dc = GetWindowDC(st->hwnd);
  RECT r = Local(st, st->rcSysBox);
  if (st->sysInMenuBar || !HasCaption(st)) {
    // In the menu bar: the bar's background behind it first, then the box in its state.
    Query(st, 256, 2, 0, 0, st->activation);
    if (st->ansBrush) FillRect(dc, &r, st->ansBrush);
  } else {
    Query(st, 8, 0, 0, 0, st->activation);
    if (st->ansBrush) FillRect(dc, &r, st->ansBrush);
  }
  DrawSysBox(st, dc, r.left, r.top);
  ReleaseDC(st->hwnd, dc);
}

// Redraws one button where DrawButton last placed it, in its present state, without composing the
// caption again. p.right and p.bottom are the width and height.
void PaintButton(NcFrameState* st, int index) {
  if (!IsWindowVisible(st->hwnd)) return;
  HDC dc = GetWindowDC(st->hwnd);
  const RECT& p = st->placement[index];
  Query(st, kButtonKinds[index], 0, 0, 0, st->buttonStates[index]);
  if (st->ansBitmap) {
    DrawBitmap(dc, st->ansBitmap, p.left, p.top);
  } else if (index == 3) {
    RECT r{p.left, p.top, p.left + p.right, p.top + p.bottom};
    InvertRect(dc, &r);
  }
  ReleaseDC(st->hwnd, dc);
}

void PaintCaption(NcFrameState* st, HDC dc) {
  if (IsRectEmpty(&st->rcCaption)) return;
  const DWORD s = st->style;
  const DWORD ws = WinStyle(st);
  const int bw = st->metrics[0], ew = st->metrics[5];
  Query(st, 8, 0, 0, 0, st->activation);
  // Saved now because the colour, outline and button queries below reuse the same answer fields.
  HBRUSH brush = st->ansBrush;
  HFONT font = st->ansFont;
  COLORREF colour = st->ansColor;
  if (!st->textLength) MeasureCaption(st, font);
  const int w = st->rcCaption.right - st->rcCaption.left, h = st->rcCaption.bottom - st->rcCaption.top;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  // Must be set before any button or box is drawn: they work out their screen rectangles from
  // offOrigin while this flag is on.
  st->offScreen = 1;
  st->offOrigin = st->rcCaption;
  RECT L{0, 0, w, h};
  int x0 = 0, y0 = 0;
  COLORREF hi = 0, sh = 0;
  if (s & 0x300u) {
    Query(st, 1, 1, 8, 0, st->activation);
    hi = st->ansColor;
    Query(st, 1, 2, 8, 0, st->activation);
    sh = st->ansColor;
  }
  if (brush) FillRect(mem, &L, brush);
  RECT R = L;
  if (s & 0x400u) {
    Query(st, 2, 0, 8, 0, st->activation);
    HBRUSH ob = st->ansBrush;
    InflateRect(&R, -bw, -bw);
    x0 += bw;
    y0 += bw;
    // Outline draws round R, and whatever falls off the bitmap is lost. With 0x8000 and 0x20 the
    // bottom line is pushed off, leaving three sides. With 0x10 alone only the bottom line
    // remains: at height 18 and border 1 it fills row 17, and the contents move back to 0, 0.
    if (s & 0x8000u) {
      if (s & 0x20u) R.bottom += bw;
    } else if (s & 0x10u) {
      R = L;
      R.bottom -= bw;
      x0 -= bw;
      y0 -= bw;
    }
    Outline(st, mem, R, ob);
  }
  if (s & 0x100u) {
    x0 += ew;
    y0 += ew;
    Edge(st, mem, R, hi, sh);
  } else if (s & 0x200u) {
    x0 += ew;
    y0 += ew;
    Edge(st, mem, R, sh, hi);
  }
  int leftReserve = 0, rightReserve = 0;
  if (ws & WS_SYSMENU) {
    if (st->sysInMenuBar) {
      if (s & 0x80000000u)
        rightReserve = DrawButton(st, mem, 3, L.right - 3, y0 + 1, true) + 3;
      else
        leftReserve = DrawButton(st, mem, 3, x0 + 1, y0 + 1, false);
    } else {
      // The box is drawn in its normal state first, so that an inversion for the open state has a
      // picture beneath it and a known size. The real state is then put back for the second
      // drawing.
      if ((st->sysBoxState & 0xFF) != kNormal) {
        uint16_t keep = st->sysBoxState;
        st->sysBoxState = kNormal;
        DrawSysBox(st, mem, x0, y0);
        st->sysBoxState = keep;
      }
      leftReserve = DrawSysBox(st, mem, x0, y0);
    }
  }
  const bool maximized = ws & WS_MAXIMIZE;
  // Buttons are placed from right to left: restore or maximise first, then minimise; -1 marks an
  // absent one.
  int order[2] = {-1, -1};
  if (maximized && HasStyle(st, WS_MAXIMIZEBOX))
    order[0] = 2;
  else if (HasStyle(st, WS_MAXIMIZEBOX))
    order[0] = 1;
  if (HasStyle(st, WS_MINIMIZEBOX)) order[1] = 0;
  if (!(s & 0x80000000u)) {
    int x = L.right;
    for (int b : order) {
      if (b < 0) continue;
      int width = DrawButton(st, mem, b, x, 0, true);
      x -= width;
      rightReserve += width;
    }
  } else {
    // Here the buttons stand 3 pixels apart. At width 400 with three 16-pixel buttons, the system
    // button covers 381 to 397, maximise 362 to 378 and minimise 343 to 359. The reserve is 19 +
    // 19 + 16 = 54, so the text ends at 340.
    int x = L.right - rightReserve - 3;
    for (int b : order) {
      if (b < 0) continue;
      int width = DrawButton(st, mem, b, x, y0 + 1, true);
      x -= width + 3;
      rightReserve += width + (b != 0 ? 3 : 0);
    }
  }
  RECT tr{L.left + leftReserve + 6, L.top, L.right - rightReserve - 6, L.bottom - 1};
  DrawCaptionText(st, mem, tr, font, colour);
  // Cleared before Local, which must now give the caption's place in the window; with the flag
  // still set it would give 0, 0 and the copy would land on the window's corner.
  st->offScreen = 0;
  RECT at = Local(st, st->rcCaption);
  BitBlt(dc, at.left, at.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// Paints the frame first, then the caption, menu bar and size box. The frame ignores the update
// region; the caption and menu bar are skipped when it misses them.
void PaintNonClient(NcFrameState* st, HRGN update) {
  Globals& g = G();
  if (g.painting || st->paintSuppressed) return;
  HWND hwnd = st->hwnd;
  DWORD ws = WinStyle(st);
  // A minimised window is left to the previous procedure, before the painting count is raised.
  if (ws & WS_MINIMIZE) {
    CallPrev(st->prevProc, hwnd, WM_NCPAINT, reinterpret_cast<WPARAM>(update), 0);
    return;
  }
  ++g.painting;
  HDC dc = GetWindowDC(hwnd);
  st->paintDC = dc;
  if (HasStyle(st, WS_BORDER)) PaintFrame(st, dc);
  // Queries go to the window, which may drop its registration while handling one. The state is
  // therefore looked up again before each further part, and st is not touched once it no longer
  // matches.
  if (StateOf(hwnd) == st && HasCaption(st) && Meets(update, st->rcCaption)) PaintCaption(st, dc);
  if (StateOf(hwnd) == st && HasMenuItems(st) && Meets(update, st->rcMenu)) PaintMenuBar(st, dc);
  if (StateOf(hwnd) == st && (ws & WS_VSCROLL) && (ws & WS_HSCROLL)) {
    Query(st, 1024, 1, 0, 0, st->activation);
    RECT r = Local(st, st->rcSizeBox);
    if (st->ansBrush) FillRect(dc, &r, st->ansBrush);
  }
  if (StateOf(hwnd) == st) st->paintDC = nullptr;
  // Uses the local handle and DC, because st may be gone by now. The count must drop on this path
  // too, or no registered window would paint again.
  ReleaseDC(hwnd, dc);
  --g.painting;
}

// Answers a new bitmap with pure green replaced by the current menu colour, or null if the source
// has no size. The caller owns the result; the source is unchanged but must not be selected into
// another DC.
HBITMAP RecolourSysBox(HBITMAP source) {
  SIZE s = BitmapSize(source);
  if (!s.cx || !s.cy) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen), mk = CreateCompatibleDC(screen),
      mn = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, s.cx, s.cy);
  HBITMAP mask = CreateBitmap(s.cx, s.cy, 1, 1, nullptr);
  HBITMAP menu = CreateCompatibleBitmap(screen, s.cx, s.cy);
  HGDIOBJ o1 = SelectObject(src, source), o2 = SelectObject(dst, copy), o3 = SelectObject(mk, mask),
          o4 = SelectObject(mn, menu);
  // The mask: white where the picture is pure green.
  SetBkColor(src, RGB(0, 255, 0));
  // Copying colour to monochrome sets a bit to 1 where the pixel equals the source DC's background
  // colour, and to 0 elsewhere.
  BitBlt(mk, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);
  // The picture with its green pixels black.
  BitBlt(dst, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);
  // When a monochrome bitmap is copied to a colour DC, 0 bits take the text colour and 1 bits the
  // background colour. White and black here keep the picture and blacken its green.
  SetTextColor(dst, RGB(255, 255, 255));
  SetBkColor(dst, RGB(0, 0, 0));
  BitBlt(dst, 0, 0, s.cx, s.cy, mk, 0, 0, SRCAND);
  // The menu colour with the picture's other pixels black.
  RECT all{0, 0, s.cx, s.cy};
  HBRUSH mb = CreateSolidBrush(GetSysColor(COLOR_MENU));
  FillRect(mn, &all, mb);
  DeleteObject(mb);
  // The colours are reversed, so the menu colour survives only at green pixels.
  SetTextColor(mn, RGB(0, 0, 0));
  SetBkColor(mn, RGB(255, 255, 255));
  BitBlt(mn, 0, 0, s.cx, s.cy, mk, 0, 0, SRCAND);
  // At each pixel one of the two pictures is black, so OR merges them: a green pixel gives 0 |
  // menu colour, a grey 192 gives 192 | 0.
  BitBlt(dst, 0, 0, s.cx, s.cy, mn, 0, 0, SRCPAINT);
  SelectObject(src, o1);
  SelectObject(dst, o2);
  SelectObject(mk, o3);
  SelectObject(mn, o4);
  DeleteObject(mask);
  DeleteObject(menu);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteDC(mk);
  DeleteDC(mn);
  ReleaseDC(nullptr, screen);
  return copy;
}

}  // namespace bevel
