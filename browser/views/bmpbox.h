// Row pictures of the browser lists: a bitmap resource of the editor library drawn with one
// colour left transparent, so that the row's background shows through it.
#pragma once

#include <windows.h>

class cMaskedBitmapBox {
 public:
  cMaskedBitmapBox() = default;
  cMaskedBitmapBox(const cMaskedBitmapBox&) = delete;
  cMaskedBitmapBox& operator=(const cMaskedBitmapBox&) = delete;
  ~cMaskedBitmapBox();

  // Loads bitmap resource `id` of `module` and makes its mask: the pixels of `transparent` are
  // left out when it is painted. False when the resource cannot be loaded (the box stays empty).
  bool Load(HINSTANCE module, int id, COLORREF transparent);
  // Paints the picture with its top-left corner at (x, y); an empty box paints nothing.
  void Paint(HDC dc, int x, int y) const;
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Loaded() const { return m_image != nullptr; }

 private:
  void Free();
  HBITMAP m_image = nullptr;
  HBITMAP m_mask = nullptr;
  int m_width = 0;
  int m_height = 0;
};
