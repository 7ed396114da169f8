// The drawing tests' canvas: a memory DC with a bitmap of its own, filled white, and what the tests
// ask of its pixels.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace gdi_test {

inline const COLORREF kWhite = RGB(255, 255, 255), kBlack = 0;

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  int w, h;
  Canvas(int width, int height, int bits = 32) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bm = bits == 1 ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // The pixels of the top left width x height, row by row.
  std::vector<COLORREF> dump(int width, int height) const {
    std::vector<COLORREF> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) v.push_back(at(x, y));
    return v;
  }
  // How many pixels of the top left width x height (or of the whole canvas) have colour c.
  int count(int width, int height, COLORREF c) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += at(x, y) == c;
    return n;
  }
  int count(COLORREF c) const { return count(w, h, c); }
  // The box of every pixel that is not white; empty when there is none.
  RECT ink() const {
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) != kWhite) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right == 0) r = {0, 0, 0, 0};
    return r;
  }
};

}  // namespace gdi_test
