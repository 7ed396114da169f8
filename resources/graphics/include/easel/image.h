// GE_CImage: the pixel container of the graphics editors. One picture, an optional 1-bit mask
// (icons and cursors: a mask bit 1 shows the screen where the picture is black and inverts it
// where it is white), an optional palette (bitmaps) and a hot spot (cursors), in one of two forms:
// the storage form (DIB handles) for loading, saving, undo and the clipboard, and the edit form
// (device bitmaps in memory DCs) that the drawing tools and views paint with ordinary GDI calls.
#pragma once

#include <windows.h>

#include <functional>

#include "easel/dib.h"

// Drawing colours beside ordinary COLORREFs: the screen showing through, and the inverted screen.
constexpr COLORREF GE_SCREEN_COLOR = 0x10000000;
constexpr COLORREF GE_INVERSE_COLOR = 0x20000000;

// The picture and mask colours a drawing colour paints with.
void GE_SplitColor(COLORREF color, COLORREF* picture, COLORREF* mask);
// The colour a drawing colour is shown in; the screen colour is RGB(0, 128, 128) until set.
COLORREF GE_GetDisplayColor(COLORREF color);
void GE_SetScreenColor(COLORREF color);

// The registered clipboard format of the mask, "ResEditMaskBitmap".
UINT GE_MaskClipboardFormat();

class GE_CImage {
 public:
  explicit GE_CImage(BOOL usesPalette);
  ~GE_CImage();
  GE_CImage(const GE_CImage&) = delete;
  GE_CImage& operator=(const GE_CImage&) = delete;

  // ---- storage form ----
  BOOL Create(int width, int height, int depth);  // depth 1, 3, 4 or 8; all white
  BOOL SetDib(HGLOBAL dib, BOOL copy, int depth);  // depth 0: the DIB's bit count
  BOOL CreateMaskFilled(BYTE fill);
  BOOL CreateMask(const BYTE* bits);  // bottom-up rows, 4-byte aligned
  BOOL SetMaskDib(HGLOBAL dib, BOOL copy);

  // ---- forms ----
  BOOL ToDevice();
  BOOL ToDib();
  BOOL IsDeviceForm() const { return deviceForm_; }

  int GetWidth() const { return size_.cx; }
  int GetHeight() const { return size_.cy; }
  int GetBitDepth() const { return depth_; }
  int GetColorCount() const { return 1 << depth_; }
  HPALETTE GetPalette() const { return palette_; }
  const LOGPALETTE* GetLogPalette() const { return logPalette_; }
  BOOL UsesPalette() const { return usesPalette_; }
  BOOL HasMask() const { return maskDib_ || maskBitmap_; }
  int GetDeviceBitsPerPixel() const;
  POINT GetHotSpot() const { return hotspot_; }
  void SetHotSpot(POINT p) { hotspot_ = p; }
  HDC GetImageDC() const { return imageDC_; }
  HDC GetMaskDC() const { return maskDC_; }
  HBITMAP GetImageBitmap() const { return imageBitmap_; }
  HBITMAP GetMaskBitmap() const { return maskBitmap_; }

  // The picture as a DIB: `owned` tells whether the caller frees it (GE_FreeDib).
  HGLOBAL GetDib(BOOL* owned, BOOL compress);
  HGLOBAL GetMaskDib(BOOL* owned);

  // ---- editing (edit form; right and bottom exclusive) ----
  BOOL SetBitDepth(int depth);
  BOOL CopyRect(GE_CImage& source, const RECT& rect);
  BOOL StretchTo(int width, int height);
  BOOL ResizeCanvas(int width, int height, COLORREF background);
  void ClearRect(const RECT& rect, COLORREF color);
  void InvertRect(const RECT& rect);
  void FlipRectVertically(const RECT& rect);
  void FlipRectHorizontally(const RECT& rect);
  void Blit(int x, int y, GE_CImage& source);
  void Blit(int x, int y, int width, int height, GE_CImage& source, int sourceX, int sourceY);

  // Runs `change` with the edit form's bitmaps taken out of their DCs (undo puts saved bits back,
  // possibly into new bitmaps of another size), then selects them again and takes their size.
  void ChangeDeviceBitmaps(const std::function<void(HBITMAP& picture, HBITMAP& mask)>& change);

  // ---- clipboard (the caller opens and empties it) ----
  static BOOL IsClipboardAvailable();
  BOOL CopyToClipboard();
  BOOL PasteFromClipboard(BOOL withMask);
  BOOL SetFromBitmap(HBITMAP bitmap, HPALETTE palette);

 private:
  void FreeStorage();
  BOOL ReplaceBitmap(HBITMAP& bitmap, HDC dc, HBITMAP replacement);

  SIZE size_{0, 0};
  POINT hotspot_{0, 0};
  HGLOBAL imageDib_ = nullptr;
  HGLOBAL maskDib_ = nullptr;
  LOGPALETTE* logPalette_ = nullptr;
  HBITMAP imageBitmap_ = nullptr;
  HDC imageDC_ = nullptr;
  HBITMAP maskBitmap_ = nullptr;
  HDC maskDC_ = nullptr;
  HPALETTE palette_ = nullptr;
  BOOL usesPalette_;
  HGDIOBJ savedImageBitmap_ = nullptr, savedMaskBitmap_ = nullptr;
  HPALETTE savedPalette_ = nullptr;
  BOOL deviceForm_ = FALSE;
  int depth_ = 0;
};
