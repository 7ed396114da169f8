// What the graphics library's tests share: pixels of an image in edit form, and the oracle's Python.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace easel_test
