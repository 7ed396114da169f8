// What the graphics library's tests share: pixels of an image in edit form, and the oracle's Python.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "easel/dib.h"
#include "easel/image.h"
#include "easel/site.h"
#include "pftest.h"

namespace easel_test {

inline COLORREF Pixel(GE_CImage& im, int x, int y) { return GetPixel(im.GetImageDC(), x, y) & 0xFFFFFF; }
inline COLORREF MaskPixel(GE_CImage& im, int x, int y) { return GetPixel(im.GetMaskDC(), x, y) & 0xFFFFFF; }

// A site that records its boxes ("ID: text", questions "ID? text") and answers questions.
struct RecordingSite : GE_IEditorSite {
  std::vector<std::string> boxes;
  bool answer = true;
  void ShowMessage(UINT id, const std::string& text) override { boxes.push_back(std::to_string(id) + ": " + text); }
  bool AskYesNo(UINT id, const std::string& text) override {
    boxes.push_back(std::to_string(id) + "? " + text);
    return answer;
  }
};

// A little-endian number of `n` bytes at `at`.
inline uint32_t Le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= (uint32_t)b[at + i] << (8 * i);
  return v;
}

// The system's Python with Pillow (a private Python on the PATH may not have it); empty if none.
inline std::string PilPython() {
  for (std::string py : {"/usr/bin/python3", "python3"}) {
    if (!pftest::HaveTool(py)) continue;
    if (pftest::Run({py, "-c", "import PIL.Image"}).ok()) return py;
  }
  return "";
}

// The bitmap as Pillow decodes it, a character a pixel: R red, B blue, Y yellow, G green, '.'
// white, '#' black, '?' any other colour; with alpha ' ' for a transparent pixel.
inline std::string PillowArt(const std::string& py, const std::string& path) {
  pftest::RunResult r = pftest::Run({py, "-c",
                                     "import sys, PIL.Image\n"
                                     "im = PIL.Image.open(sys.argv[1]).convert('RGBA')\n"
                                     "names = {(255,0,0): 'R', (0,0,255): 'B', (255,255,0): 'Y', (0,128,0): 'G',\n"
                                     "         (255,255,255): '.', (0,0,0): '#'}\n"
                                     "for y in range(im.size[1]):\n"
                                     "  row = ''\n"
                                     "  for x in range(im.size[0]):\n"
                                     "    p = im.getpixel((x, y))\n"
                                     "    row += ' ' if p[3] == 0 else names.get(p[:3], '?')\n"
                                     "  print(row)\n",
                                     path});
  return r.ok() ? r.out : "Pillow failed: " + r.out;
}

// A TrueColor bitmap of 8 x 8 written field by field (BITMAPFILEHEADER unless `withHeader` is
// false, BITMAPINFOHEADER with 24 bits and no colour table, rows bottom up, each padded to 4
// bytes): the top row red, red, blue, blue, yellow, yellow, green, green, a black pixel at (3, 5),
// the rest white.
inline std::vector<uint8_t> TrueColorBmp(bool withHeader = true) {
  constexpr int kSide = 8;
  constexpr uint32_t kStride = (kSide * 3 + 3) / 4 * 4;
  std::vector<uint8_t> out;
  if (withHeader) {
    out = {'B', 'M'};
    GE_AppendLe(out, 14 + 40 + kStride * kSide, 4);
    GE_AppendLe(out, 0, 4);
    GE_AppendLe(out, 14 + 40, 4);
  }
  for (const auto& [value, bytes] : std::initializer_list<std::pair<uint32_t, int>>{
           {40, 4}, {kSide, 4}, {kSide, 4}, {1, 2}, {24, 2}, {0, 4}, {kStride * kSide, 4}, {2835, 4}, {2835, 4}, {0, 4}, {0, 4}})
    GE_AppendLe(out, value, bytes);
  const COLORREF top[kSide] = {RGB(255, 0, 0),   RGB(255, 0, 0),   RGB(0, 0, 255), RGB(0, 0, 255),
                               RGB(255, 255, 0), RGB(255, 255, 0), RGB(0, 128, 0), RGB(0, 128, 0)};
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; ++x) {
      const COLORREF c = y == 0 ? top[x] : x == 3 && y == 5 ? RGB(0, 0, 0) : RGB(255, 255, 255);
      out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    out.resize(out.size() + kStride - kSide * 3, 0);
  }
  return out;
}

// TrueColorBmp as Pillow reads it, a character a pixel (R red, B blue, Y yellow, G green, '#'
// black, '.' white).
inline const char kTrueColorArt[] = "RRBBYYGG\n........\n........\n........\n........\n...#....\n........\n........\n";

}  // namespace easel_test
