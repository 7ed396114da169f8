// Row pictures (imagestrip.h).
#include "imagestrip.h"

// Cuts one bitmap into equal cells and draws single cells with GDI, either copied as they are or
// through a monochrome mask. The bitmap and either the cell size or the grid must be set before
// PrepareCells, which works out the other pair; the masked strip then also builds its mask and
// blackens the transparent pixels of the picture. The drawing methods take a cell's place from
// CellOrigin and draw nothing when it refuses the number.
ImageStrip::~ImageStrip() {
  if (bitmap_) DeleteObject(bitmap_);
}

void ImageStrip::SetBitmap(HBITMAP bitmap) {
  // Giving the same handle again must not delete it, or bitmap_ would name a dead object.
  if (bitmap_ && bitmap_ != bitmap) DeleteObject(bitmap_);
  bitmap_ = bitmap;
}

bool ImageStrip::PrepareCells() {
  BITMAP bm{};
  if (!bitmap_ || !GetObjectA(bitmap_, sizeof bm, &bm)) return false;
  // The grid wins when both pairs are set, as they are after a first successful call. A 165x32
  // bitmap with 10 columns and 2 rows gives cells of 16x16; the division drops the 5 columns of
  // pixels left over.
  if (columns_ > 0 && rows_ > 0) {
    cellWidth_ = bm.bmWidth / columns_;
    cellHeight_ = bm.bmHeight / rows_;
  } else if (cellWidth_ > 0 && cellHeight_ > 0) {
    columns_ = bm.bmWidth / cellWidth_;
    rows_ = bm.bmHeight / cellHeight_;
  } else {
    return false;
  }
  // A bitmap smaller than one cell divides to 0 columns or rows and is refused here.
  return cellWidth_ > 0 && cellHeight_ > 0 && columns_ > 0 && rows_ > 0;
}

bool ImageStrip::CellOrigin(int cell, POINT& at) const {
  // The test of columns_ matters when both counts are negative: -2 by -3 makes Count() 6.
  if (cell < 0 || cell >= Count() || columns_ <= 0) return false;
  // With 10 columns of 16x16 cells, cell 13 lies at column 3, row 1, so at (48, 16).
  at = POINT{(cell % columns_) * cellWidth_, (cell / columns_) * cellHeight_};
  return true;
}

void ImageStrip::DrawOpaque(HDC dc, int cell, int x, int y) const {
  POINT at;
  if (!bitmap_ || !CellOrigin(cell, at)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap_);
  BitBlt(dc, x, y, cellWidth_, cellHeight_, mem, at.x, at.y, SRCCOPY);
  // The bitmap has to leave the memory context, since GDI does not delete a bitmap that is still
  // selected into one.
  SelectObject(mem, old);
  DeleteDC(mem);
}

MaskedImageStrip::~MaskedImageStrip() {
  if (mask_) DeleteObject(mask_);
}

bool MaskedImageStrip::PrepareCells() {
  if (!ImageStrip::PrepareCells()) return false;
  BITMAP bm{};
  GetObjectA(bitmap_, sizeof bm, &bm);
  // The mask has the picture's full size, so one cell origin serves both bitmaps.
  if (!mask_) mask_ = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  if (!mask_) return false;
  HDC screen = GetDC(nullptr);
  HDC picture = CreateCompatibleDC(screen);
  HDC mask = CreateCompatibleDC(screen);
  HGDIOBJ oldPicture = SelectObject(picture, bitmap_);
  HGDIOBJ oldMask = SelectObject(mask, mask_);
  // The transparent colour becomes white in the mask, every other colour black; then the
  // transparent pixels of the picture are cleared to black (destination AND NOT source).
  const COLORREF transparent = GetPixel(picture, 0, 0);
  // When GDI copies colour to monochrome, source pixels of the background colour become white and
  // the others black.
  const COLORREF keep = SetBkColor(picture, transparent);
  BitBlt(mask, 0, 0, bm.bmWidth, bm.bmHeight, picture, 0, 0, SRCCOPY);
  SetBkColor(picture, keep);
  // Going from monochrome to colour, black bits take the text colour and white bits the background
  // colour; these two settings keep the mask pure black and white.
  const COLORREF keepText = SetTextColor(picture, RGB(0, 0, 0));
  const COLORREF keepBack = SetBkColor(picture, RGB(255, 255, 255));
  BitBlt(picture, 0, 0, bm.bmWidth, bm.bmHeight, mask, 0, 0, 0x00220326);
  SetTextColor(picture, keepText);
  SetBkColor(picture, keepBack);
  SelectObject(picture, oldPicture);
  SelectObject(mask, oldMask);
  DeleteDC(picture);
  DeleteDC(mask);
  ReleaseDC(nullptr, screen);
  return true;
}

// The mask first (`maskOp`; its white pixels, the transparent ones, come out white with a white
// background colour, else in the device context's background colour), then the picture ORed on.
void MaskedImageStrip::DrawThroughMask(HDC dc, int cell, int x, int y, DWORD maskOp, bool whiteBackground) const {
  POINT at;
  if (!bitmap_ || !mask_ || !CellOrigin(cell, at)) return;
  HDC mem = CreateCompatibleDC(dc);
  const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF back = whiteBackground ? SetBkColor(dc, RGB(255, 255, 255)) : GetBkColor(dc);
  HGDIOBJ old = SelectObject(mem, mask_);
  BitBlt(dc, x, y, cellWidth_, cellHeight_, mem, at.x, at.y, maskOp);
  // SRCAND with white keeps the destination and with black clears it. The picture is black where
  // it is transparent, so ORing it on changes only the cleared pixels.
  SelectObject(mem, bitmap_);
  BitBlt(dc, x, y, cellWidth_, cellHeight_, mem, at.x, at.y, SRCPAINT);
  SelectObject(mem, old);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  DeleteDC(mem);
}

void MaskedImageStrip::DrawMasked(HDC dc, int cell, int x, int y) const { DrawThroughMask(dc, cell, x, y, SRCAND, true); }

void MaskedImageStrip::DrawOnBackground(HDC dc, int cell, int x, int y) const { DrawThroughMask(dc, cell, x, y, SRCCOPY, false); }
