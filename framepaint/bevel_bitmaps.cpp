// Button bitmap makers: three-dimensional button faces, pictures drawn into faces (plain, centred,
// stretched or with the disabled look) and icons on a background. They need no registered window.
#include <windows.h>

#include <algorithm>

#include "bevel_state.h"

namespace {

void bevelLine(HDC dc, int x, int y, int w, int h, HBRUSH b) {
  if (w <= 0 || h <= 0) return;
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, b);
}

SIZE bevelSizeOf(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// A copy of the picture with the disabled look: where the picture is not white, and the system's
// grey pattern lets it through, the light-grey stock brush shows.
HBITMAP bevelDisabledCopy(HDC screen, HBITMAP picture, SIZE s) {
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen), mk = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, s.cx, s.cy);
  HBITMAP mask = CreateBitmap(s.cx, s.cy, 1, 1, nullptr);
  HGDIOBJ o1 = SelectObject(src, picture), o2 = SelectObject(dst, copy), o3 = SelectObject(mk, mask);
  BitBlt(dst, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);
  SetBkColor(src, RGB(255, 255, 255));
  BitBlt(mk, 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);  // white where the picture is white
  static const WORD kGrey[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kGrey);
  HBRUSH grey = CreatePatternBrush(pattern);
  HGDIOBJ ob = SelectObject(mk, grey);
  PatBlt(mk, 0, 0, s.cx, s.cy, 0x00FA0089);  // mask OR pattern (DPo)
  SelectObject(mk, ob);
  // Light grey through the mask's black pixels: dst = (dst AND mask) OR (brush AND NOT mask).
  HBRUSH light = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  SetTextColor(dst, RGB(0, 0, 0));
  SetBkColor(dst, RGB(255, 255, 255));
  HGDIOBJ ol = SelectObject(dst, light);
  BitBlt(dst, 0, 0, s.cx, s.cy, mk, 0, 0, 0x00E20746);  // (D AND S) OR (P AND NOT S)
  SelectObject(dst, ol);
  SelectObject(src, o1);
  SelectObject(dst, o2);
  SelectObject(mk, o3);
  DeleteObject(grey);
  DeleteObject(pattern);
  DeleteObject(mask);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteDC(mk);
  return copy;
}

}  // namespace

PF_BEGIN_C

HBITMAP WINAPI CPNCMAKE3DBTN(UINT flags, int height, int width, HBRUSH brush) {
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH face = brush ? brush : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  RECT all{0, 0, width, height};
  FillRect(dc, &all, face);
  if (!brush) DeleteObject(face);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HBRUSH hi = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)), sh = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  int f = 0;
  if (flags & 4) {
    bevelLine(dc, 0, 0, width, 1, black);
    bevelLine(dc, 0, 0, 1, height, black);
    bevelLine(dc, 0, height - 1, width, 1, black);
    bevelLine(dc, width - 1, 0, 1, height, black);
    f = 1;
  }
  if (flags & 3) {
    int w = width - 2 * f, h = height - 2 * f;
    if ((flags & 1) && (flags & 8)) {
      bevelLine(dc, f, f, w - 1, 1, hi);
      bevelLine(dc, f, f + 1, w - 2, 1, hi);
      bevelLine(dc, f, f, 1, h - 1, hi);
      bevelLine(dc, f + 1, f, 1, h - 2, hi);
      bevelLine(dc, f + w - 1, f + 1, 1, h - 1, sh);
      bevelLine(dc, f + w - 2, f + 2, 1, h - 2, sh);
      bevelLine(dc, f + 1, f + h - 1, w - 1, 1, sh);
      bevelLine(dc, f + 2, f + h - 2, w - 2, 1, sh);
    } else if (flags & 1) {
      bevelLine(dc, f + w - 2, f, 2, h, sh);
      bevelLine(dc, f, f + h - 2, w, 2, sh);
      bevelLine(dc, f, f, w - 1, 1, hi);
      bevelLine(dc, f, f, 1, h - 1, hi);
    } else {
      bevelLine(dc, f, f, w, 1, sh);
      bevelLine(dc, f, f, 1, h, sh);
    }
  }
  DeleteObject(hi);
  DeleteObject(sh);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

BOOL WINAPI CPNCMAKEBMP2BTN(UINT flags, int offset, int border, HBITMAP picture, HBITMAP face) {
  SIZE ps = bevelSizeOf(picture), fs = bevelSizeOf(face);
  if (!ps.cx || !fs.cx) return FALSE;
  HDC screen = GetDC(nullptr);
  HBITMAP temp = (flags & 0x40) ? bevelDisabledCopy(screen, picture, ps) : nullptr;
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
  HGDIOBJ o1 = SelectObject(src, temp ? temp : picture), o2 = SelectObject(dst, face);
  const int b = border, o = offset;
  if (flags & 0x20) {
    SetStretchBltMode(dst, COLORONCOLOR);
    StretchBlt(dst, b, b, fs.cx - 2 * b, fs.cy - 2 * b, src, 0, 0, ps.cx, ps.cy, SRCCOPY);
  } else {
    int x = o + b, y = o + b;
    if (flags & 0x10) {
      x = o + (fs.cx - 2 * b - ps.cx) / 2 + b;
      y = o + (fs.cy - 2 * b - ps.cy) / 2 + b;
    }
    int w = std::min<int>(ps.cx, fs.cx - b - x), h = std::min<int>(ps.cy, fs.cy - b - y);
    if (w > 0 && h > 0) BitBlt(dst, x, y, w, h, src, 0, 0, SRCCOPY);
  }
  SelectObject(src, o1);
  SelectObject(dst, o2);
  DeleteDC(src);
  DeleteDC(dst);
  if (temp) DeleteObject(temp);
  ReleaseDC(nullptr, screen);
  return TRUE;
}

HBITMAP WINAPI CPNCMAKEICON2BMP(HICON icon, HBRUSH brush) {
  int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH face = brush ? brush : CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, face);
  if (!brush) DeleteObject(face);
  if (icon) DrawIcon(dc, 0, 0, icon);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bmp;
}

PF_END_C
