// What the graphics library's tests share: pixels of an image in edit form, and the oracle's Python.
#pragma once

#include <windows.h>

#include <string>

#include "easel/image.h"
#include "pftest.h"

namespace easel_test {

inline COLORREF Pixel(GE_CImage& im, int x, int y) { return GetPixel(im.GetImageDC(), x, y) & 0xFFFFFF; }
inline COLORREF MaskPixel(GE_CImage& im, int x, int y) { return GetPixel(im.GetMaskDC(), x, y) & 0xFFFFFF; }

// The system's Python with Pillow (a private Python on the PATH may not have it); empty if none.
inline std::string PilPython() {
  for (std::string py : {"/usr/bin/python3", "python3"}) {
    if (!pftest::HaveTool(py)) continue;
    if (pftest::Run({py, "-c", "import PIL.Image"}).ok()) return py;
  }
  return "";
}

}  // namespace easel_test
