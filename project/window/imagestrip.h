// Row pictures: a bitmap cut into equal cells, numbered row by row (cell i in column i mod columns,
// row i div columns). The owner gives the bitmap and either the cell size or the number of columns
// and rows (the other pair 0), then prepares the cells. The masked strip also makes a monochrome
// mask from the colour of the bitmap's top-left pixel (the transparent colour), so that a cell can
// be drawn over what is there or on a background colour.
#pragma once

#include <windows.h>

class PFAPI ImageStrip {
 public:
  ImageStrip() = default;
  virtual ~ImageStrip();
  ImageStrip(const ImageStrip&) = delete;
  ImageStrip& operator=(const ImageStrip&) = delete;

  // Takes the bitmap (deleted with the strip).
  void SetBitmap(HBITMAP bitmap);
  void SetCellSize(int width, int height) { cellWidth_ = width, cellHeight_ = height; }
  void SetGrid(int columns, int rows) { columns_ = columns, rows_ = rows; }
  virtual bool PrepareCells();

  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int Count() const { return columns_ * rows_; }
  HBITMAP Bitmap() const { return bitmap_; }
  // The cell's place in the bitmap (false for a cell out of the strip).
  bool CellOrigin(int cell, POINT& at) const;
  // Draws a cell as it is.
  void DrawOpaque(HDC dc, int cell, int x, int y) const;

 protected:
  HBITMAP bitmap_ = nullptr;
  int cellWidth_ = 0, cellHeight_ = 0, columns_ = 0, rows_ = 0;
};

class PFAPI MaskedImageStrip : public ImageStrip {
 public:
  ~MaskedImageStrip() override;
  bool PrepareCells() override;
  HBITMAP Mask() const { return mask_; }
  // Transparent pixels keep what the destination shows.
  void DrawMasked(HDC dc, int cell, int x, int y) const;
  // Transparent pixels take the device context's background colour.
  void DrawOnBackground(HDC dc, int cell, int x, int y) const;

 private:
  void DrawThroughMask(HDC dc, int cell, int x, int y, DWORD maskOp, bool whiteBackground) const;
  HBITMAP mask_ = nullptr;
};
