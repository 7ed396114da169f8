// The image with mask in its storage and edit forms, its editing operations and the clipboard.
#include "easel/image.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

COLORREF g_screenColor = RGB(0, 128, 128);
COLORREF g_inverseColor = CLR_INVALID;  // computed on first use
std::mutex g_colorLock;

// A memory DC compatible with the screen.
HDC NewMemoryDC() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  if (screen) ReleaseDC(nullptr, screen);
  return dc;
}

void FillWith(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

}  // namespace

void GE_SplitColor(COLORREF color, COLORREF* picture, COLORREF* mask) {
  if (color == GE_SCREEN_COLOR) {
    *picture = RGB(0, 0, 0);
    *mask = RGB(255, 255, 255);
  } else if (color == GE_INVERSE_COLOR) {
    *picture = RGB(255, 255, 255);
    *mask = RGB(255, 255, 255);
  } else {
    *picture = color;
    *mask = RGB(0, 0, 0);
  }
}

COLORREF GE_GetDisplayColor(COLORREF color) {
  std::lock_guard<std::mutex> g(g_colorLock);
  if (color == GE_SCREEN_COLOR) return g_screenColor;
  if (color != GE_INVERSE_COLOR) return color;
  if (g_inverseColor == CLR_INVALID) {
    auto pal = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    WORD n = 0;
    GetObject(pal, sizeof n, &n);
    UINT k = GetNearestPaletteIndex(pal, g_screenColor);
    PALETTEENTRY e{};
    if (n && k < n) GetPaletteEntries(pal, n - 1 - k, 1, &e);
    g_inverseColor = RGB(e.peRed, e.peGreen, e.peBlue);
  }
  return g_inverseColor;
}

void GE_SetScreenColor(COLORREF color) {
  std::lock_guard<std::mutex> g(g_colorLock);
  g_screenColor = color;
  g_inverseColor = CLR_INVALID;
}

UINT GE_MaskClipboardFormat() {
  static UINT format = RegisterClipboardFormatA("ResEditMaskBitmap");
  return format;
}

GE_CImage::GE_CImage(BOOL usesPalette) : usesPalette_(usesPalette) {
  int planes, bits;
  GE_DisplayFormat(&planes, &bits);  // read once, by the first image
}

GE_CImage::~GE_CImage() {
  if (deviceForm_) ToDib();
  FreeStorage();
}

void GE_CImage::FreeStorage() {
  if (deviceForm_) {
    if (imageDC_) {
      SelectObject(imageDC_, savedImageBitmap_);
      if (savedPalette_) SelectPalette(imageDC_, savedPalette_, FALSE);
      DeleteDC(imageDC_);
    }
    if (maskDC_) {
      SelectObject(maskDC_, savedMaskBitmap_);
      DeleteDC(maskDC_);
    }
    if (imageBitmap_) DeleteObject(imageBitmap_);
    if (maskBitmap_) DeleteObject(maskBitmap_);
    if (palette_) DeleteObject(palette_);
    imageDC_ = maskDC_ = nullptr;
    imageBitmap_ = maskBitmap_ = nullptr;
    palette_ = nullptr;
    savedPalette_ = nullptr;
    deviceForm_ = FALSE;
  }
  GE_FreeDib(imageDib_);
  GE_FreeDib(maskDib_);
  imageDib_ = maskDib_ = nullptr;
  GE_FreeLogPalette(logPalette_);
  logPalette_ = nullptr;
}

BOOL GE_CImage::Create(int width, int height, int depth) {
  LOGPALETTE* lp = nullptr;
  if (usesPalette_ && !(lp = GE_GetDefaultLogPalette(depth))) return FALSE;
  HGLOBAL dib = GE_CreateDib(width, height, depth, 0xFF);
  if (!dib) {
    GE_FreeLogPalette(lp);
    return FALSE;
  }
  FreeStorage();
  size_ = {width, height};
  depth_ = depth;
  logPalette_ = lp;
  imageDib_ = dib;
  return TRUE;
}

BOOL GE_CImage::SetDib(HGLOBAL dib, BOOL copy, int depth) {
  if (!dib) return FALSE;
  HGLOBAL own = copy ? GE_CopyDib(dib) : dib;
  if (!own) return FALSE;
  LOGPALETTE* lp = usesPalette_ ? GE_GetDibLogPalette(own) : nullptr;
  int w = 0, h = 0;
  GE_GetDibSize(own, &w, &h);
  int d = depth ? depth : GE_GetDibBitCount(own);
  FreeStorage();  // a new picture drops the old mask; the callers set the new one
  size_ = {w, std::abs(h)};
  depth_ = d;
  logPalette_ = lp;
  imageDib_ = own;
  return TRUE;
}

BOOL GE_CImage::CreateMaskFilled(BYTE fill) {
  HGLOBAL m = GE_CreateDib(size_.cx, size_.cy, 1, fill);
  if (!m) return FALSE;
  GE_FreeDib(maskDib_);
  maskDib_ = m;
  return TRUE;
}

BOOL GE_CImage::CreateMask(const BYTE* bits) {
  if (!CreateMaskFilled(0)) return FALSE;
  BYTE* p = (BYTE*)GlobalLock(maskDib_);
  std::memcpy(GE_GetDibBits(p), bits, (size_t)GE_DibStride(size_.cx, 1) * size_.cy);
  GlobalUnlock(maskDib_);
  return TRUE;
}

BOOL GE_CImage::SetMaskDib(HGLOBAL dib, BOOL copy) {
  HGLOBAL own = copy ? GE_CopyDib(dib) : dib;
  if (!own) return FALSE;
  GE_FreeDib(maskDib_);
  maskDib_ = own;
  return TRUE;
}

BOOL GE_CImage::ToDevice() {
  if (deviceForm_) return TRUE;
  if (!imageDib_) return FALSE;
  int w = 0, h = 0;
  GE_GetDibSize(imageDib_, &w, &h);
  size_ = {w, std::abs(h)};
  HPALETTE pal = nullptr;
  if (logPalette_ && !(pal = CreatePalette(logPalette_))) return FALSE;
  HBITMAP picture = GE_DibToDeviceBitmap(imageDib_, depth_, pal);
  HBITMAP mask = maskDib_ ? GE_DibToDeviceBitmap(maskDib_, 1, nullptr) : nullptr;
  HDC pdc = NewMemoryDC(), mdc = mask ? NewMemoryDC() : nullptr;
  if (!picture || (maskDib_ && !mask) || !pdc || (mask && !mdc)) {
    if (picture) DeleteObject(picture);
    if (mask) DeleteObject(mask);
    if (pdc) DeleteDC(pdc);
    if (mdc) DeleteDC(mdc);
    if (pal) DeleteObject(pal);
    return FALSE;
  }
  GE_FreeDib(imageDib_);
  GE_FreeDib(maskDib_);
  imageDib_ = maskDib_ = nullptr;
  imageBitmap_ = picture;
  maskBitmap_ = mask;
  imageDC_ = pdc;
  maskDC_ = mdc;
  palette_ = pal;
  savedImageBitmap_ = SelectObject(pdc, picture);
  savedMaskBitmap_ = mdc ? SelectObject(mdc, mask) : nullptr;
  savedPalette_ = nullptr;
  if (pal) {
    savedPalette_ = SelectPalette(pdc, pal, FALSE);
    RealizePalette(pdc);
  }
  deviceForm_ = TRUE;
  return TRUE;
}

BOOL GE_CImage::ToDib() {
  if (!deviceForm_) return TRUE;
  HGLOBAL picture = GE_BitmapToDibOnDC(imageBitmap_, GE_StoredBits(depth_), imageDC_, FALSE);
  HGLOBAL mask = maskBitmap_ ? GE_BitmapToDibOnDC(maskBitmap_, 1, maskDC_, FALSE) : nullptr;
  if (!picture || (maskBitmap_ && !mask)) {
    GE_FreeDib(picture);
    GE_FreeDib(mask);
    return FALSE;
  }
  // The palette's entries as the edit form left them.
  LOGPALETTE* lp = palette_ ? GE_GetLogPalette(palette_) : nullptr;
  if (lp) GE_FreeLogPalette(logPalette_);
  else lp = logPalette_;
  logPalette_ = nullptr;
  FreeStorage();  // drops the device form
  imageDib_ = picture;
  maskDib_ = mask;
  logPalette_ = lp;
  return TRUE;
}

int GE_CImage::GetDeviceBitsPerPixel() const {
  BITMAP bm{};
  if (!imageBitmap_ || !GetObject(imageBitmap_, sizeof bm, &bm)) return 0;
  return bm.bmPlanes * bm.bmBitsPixel;
}

HGLOBAL GE_CImage::GetDib(BOOL* owned, BOOL compress) {
  *owned = TRUE;
  if (deviceForm_) return GE_BitmapToDibOnDC(imageBitmap_, GE_StoredBits(depth_), imageDC_, compress);
  if (!compress) {
    *owned = FALSE;
    return imageDib_;
  }
  HPALETTE pal = logPalette_ ? CreatePalette(logPalette_) : nullptr;
  HBITMAP bm = GE_DibToDeviceBitmap(imageDib_, depth_, pal);
  HGLOBAL dib = bm ? GE_BitmapToDib(bm, GE_StoredBits(depth_), pal, TRUE) : nullptr;
  if (bm) DeleteObject(bm);
  if (pal) DeleteObject(pal);
  return dib;
}

HGLOBAL GE_CImage::GetMaskDib(BOOL* owned) {
  *owned = deviceForm_;
  if (deviceForm_) return maskBitmap_ ? GE_BitmapToDibOnDC(maskBitmap_, 1, maskDC_, FALSE) : nullptr;
  return maskDib_;
}

BOOL GE_CImage::ReplaceBitmap(HBITMAP& bitmap, HDC dc, HBITMAP replacement) {
  SelectObject(dc, replacement);
  DeleteObject(bitmap);
  bitmap = replacement;
  return TRUE;
}

BOOL GE_CImage::SetBitDepth(int depth) {
  if (usesPalette_ && depth != depth_) {
    LOGPALETTE* lp = GE_GetDefaultLogPalette(depth);
    HPALETTE pal = lp ? CreatePalette(lp) : nullptr;
    if (!pal) {
      GE_FreeLogPalette(lp);
      return FALSE;
    }
    GE_FreeLogPalette(logPalette_);
    logPalette_ = lp;
    if (deviceForm_) {
      SelectPalette(imageDC_, pal, FALSE);
      RealizePalette(imageDC_);
      if (palette_) DeleteObject(palette_);
      palette_ = pal;
    } else {
      DeleteObject(pal);
    }
  }
  depth_ = depth;
  if (!deviceForm_) return FALSE;
  int planes = 1, bits = 1;
  if (depth != 1) GE_DisplayFormat(&planes, &bits);
  BITMAP bm{};
  GetObject(imageBitmap_, sizeof bm, &bm);
  if (bm.bmPlanes == planes && bm.bmBitsPixel == bits) return FALSE;
  HBITMAP target = CreateBitmap(size_.cx, size_.cy, (UINT)planes, (UINT)bits, nullptr);
  if (!target) return FALSE;
  HDC mem = CreateCompatibleDC(imageDC_);
  HGDIOBJ old = SelectObject(mem, target);
  BitBlt(mem, 0, 0, size_.cx, size_.cy, imageDC_, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  return ReplaceBitmap(imageBitmap_, imageDC_, target);
}

BOOL GE_CImage::CopyRect(GE_CImage& source, const RECT& r) {
  if (!source.deviceForm_) return FALSE;
  LOGPALETTE* lp = nullptr;
  if (usesPalette_) {
    lp = source.palette_ ? GE_GetLogPalette(source.palette_) : GE_GetDefaultLogPalette(source.depth_);
    if (!lp) return FALSE;
  }
  HPALETTE pal = lp ? CreatePalette(lp) : nullptr;
  HGLOBAL picture = GE_ExtractDib(source.imageBitmap_, source.imageDC_, r, GE_StoredBits(source.depth_), pal);
  HGLOBAL mask = source.maskBitmap_ ? GE_ExtractDib(source.maskBitmap_, source.maskDC_, r, 1, nullptr) : nullptr;
  if (pal) DeleteObject(pal);
  if (!picture || (source.maskBitmap_ && !mask)) {
    GE_FreeDib(picture);
    GE_FreeDib(mask);
    GE_FreeLogPalette(lp);
    return FALSE;
  }
  FreeStorage();
  size_ = {r.right - r.left, r.bottom - r.top};
  depth_ = source.depth_;
  logPalette_ = lp;
  imageDib_ = picture;
  maskDib_ = mask;
  return TRUE;
}

BOOL GE_CImage::StretchTo(int width, int height) {
  if (!deviceForm_ || (width == size_.cx && height == size_.cy)) return FALSE;
  auto stretch = [&](HBITMAP& bitmap, HDC dc) {
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    HBITMAP fresh = CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    if (!fresh) return false;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, fresh);
    SetStretchBltMode(mem, COLORONCOLOR);
    StretchBlt(mem, 0, 0, width, height, dc, 0, 0, size_.cx, size_.cy, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReplaceBitmap(bitmap, dc, fresh);
    return true;
  };
  if (!stretch(imageBitmap_, imageDC_)) return FALSE;
  if (maskBitmap_ && !stretch(maskBitmap_, maskDC_)) return FALSE;
  size_ = {width, height};
  return TRUE;
}

BOOL GE_CImage::ResizeCanvas(int width, int height, COLORREF background) {
  if (!deviceForm_ || (width == size_.cx && height == size_.cy)) return FALSE;
  BITMAP bm{};
  GetObject(imageBitmap_, sizeof bm, &bm);
  HBITMAP fresh = CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr);
  if (!fresh) return FALSE;
  HDC mem = CreateCompatibleDC(imageDC_);
  HGDIOBJ old = SelectObject(mem, fresh);
  RECT all{0, 0, width, height};
  FillWith(mem, all, background);
  BitBlt(mem, 0, 0, std::min<int>(width, size_.cx), std::min<int>(height, size_.cy), imageDC_, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReplaceBitmap(imageBitmap_, imageDC_, fresh);
  size_ = {width, height};
  return TRUE;
}

void GE_CImage::ClearRect(const RECT& r, COLORREF color) {
  COLORREF picture, mask;
  GE_SplitColor(color, &picture, &mask);
  FillWith(imageDC_, r, picture);
  if (maskDC_)
    PatBlt(maskDC_, r.left, r.top, r.right - r.left, r.bottom - r.top,
           color == GE_SCREEN_COLOR || color == GE_INVERSE_COLOR ? WHITENESS : BLACKNESS);
}

void GE_CImage::InvertRect(const RECT& r) {
  PatBlt(imageDC_, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
  if (maskDC_) PatBlt(maskDC_, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
}

namespace {
// Copies the rectangle through a scratch bitmap and stretches it back mirrored.
void Mirror(HDC dc, const RECT& r, bool vertical) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HBITMAP scratch = CreateCompatibleBitmap(dc, w, h);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, scratch);
  BitBlt(mem, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
  // A row or column at a time: a mirroring blit's negative extent leaves the edge pixel to the
  // device's rounding, and the image moved by one.
  if (vertical)
    for (int i = 0; i < h; ++i) BitBlt(dc, r.left, r.top + i, w, 1, mem, 0, h - 1 - i, SRCCOPY);
  else
    for (int i = 0; i < w; ++i) BitBlt(dc, r.left + i, r.top, 1, h, mem, w - 1 - i, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(scratch);
}
}  // namespace

void GE_CImage::FlipRectVertically(const RECT& r) {
  Mirror(imageDC_, r, true);
  if (maskDC_) Mirror(maskDC_, r, true);
}

void GE_CImage::FlipRectHorizontally(const RECT& r) {
  Mirror(imageDC_, r, false);
  if (maskDC_) Mirror(maskDC_, r, false);
}

void GE_CImage::Blit(int x, int y, GE_CImage& source) {
  Blit(x, y, source.size_.cx, source.size_.cy, source, 0, 0);
}

void GE_CImage::Blit(int x, int y, int width, int height, GE_CImage& source, int sx, int sy) {
  // Clipped to this image; what is cut on the left and top moves the source position.
  if (x < 0) {
    sx -= x;
    width += x;
    x = 0;
  }
  if (y < 0) {
    sy -= y;
    height += y;
    y = 0;
  }
  width = std::min<int>(width, size_.cx - x);
  height = std::min<int>(height, size_.cy - y);
  if (width <= 0 || height <= 0 || !deviceForm_ || !source.deviceForm_) return;
  BITMAP a{}, b{};
  GetObject(imageBitmap_, sizeof a, &a);
  GetObject(source.imageBitmap_, sizeof b, &b);
  if (a.bmPlanes == b.bmPlanes && a.bmBitsPixel == b.bmBitsPixel && GE_PalettesEqual(palette_, source.palette_)) {
    BitBlt(imageDC_, x, y, width, height, source.imageDC_, sx, sy, SRCCOPY);
  } else {
    BOOL owned = FALSE;
    HGLOBAL dib = source.GetDib(&owned, FALSE);
    RECT dest{x, y, x + width, y + height};
    GE_DrawDibPart(imageDC_, dest, dib, sx, sy, SRCCOPY);
    if (owned) GE_FreeDib(dib);
  }
  if (source.maskDC_ && maskDC_) BitBlt(maskDC_, x, y, width, height, source.maskDC_, sx, sy, SRCCOPY);
}

void GE_CImage::ChangeDeviceBitmaps(const std::function<void(HBITMAP& picture, HBITMAP& mask)>& change) {
  if (!deviceForm_) return;
  SelectObject(imageDC_, savedImageBitmap_);
  if (maskDC_) SelectObject(maskDC_, savedMaskBitmap_);
  change(imageBitmap_, maskBitmap_);
  SelectObject(imageDC_, imageBitmap_);
  if (maskDC_ && maskBitmap_) SelectObject(maskDC_, maskBitmap_);
  BITMAP bm{};
  GetObject(imageBitmap_, sizeof bm, &bm);
  size_ = {bm.bmWidth, bm.bmHeight};
}

// ---- clipboard ----

BOOL GE_CImage::IsClipboardAvailable() {
  return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP);
}

BOOL GE_CImage::CopyToClipboard() {
  BOOL owned = FALSE;
  HGLOBAL dib = GetDib(&owned, FALSE);
  if (!dib) return FALSE;
  HGLOBAL copy = owned ? dib : GE_CopyDib(dib);
  if (!copy || !SetClipboardData(CF_DIB, copy)) {
    GE_FreeDib(copy);
    return FALSE;
  }
  // The device bitmap: a copy of the picture in its own format.
  HPALETTE pal = palette_ ? palette_ : (logPalette_ ? CreatePalette(logPalette_) : nullptr);
  HBITMAP bm = nullptr;
  if (deviceForm_) {
    BITMAP b{};
    GetObject(imageBitmap_, sizeof b, &b);
    bm = CreateBitmap(size_.cx, size_.cy, b.bmPlanes, b.bmBitsPixel, nullptr);
    HDC mem = CreateCompatibleDC(imageDC_);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, size_.cx, size_.cy, imageDC_, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    bm = GE_DibToDeviceBitmap(imageDib_, depth_, pal);
  }
  if (bm) SetClipboardData(CF_BITMAP, bm);
  if (usesPalette_ && pal) {
    if (HPALETTE p = GE_CopyPalette(pal)) SetClipboardData(CF_PALETTE, p);
  }
  if (pal && pal != palette_) DeleteObject(pal);
  if (HasMask()) {
    BOOL mowned = FALSE;
    HGLOBAL m = GetMaskDib(&mowned);
    HGLOBAL mc = mowned ? m : GE_CopyDib(m);
    if (mc && !SetClipboardData(GE_MaskClipboardFormat(), mc)) GE_FreeDib(mc);
  }
  return TRUE;
}

BOOL GE_CImage::PasteFromClipboard(BOOL withMask) {
  BOOL taken = FALSE;
  if (HGLOBAL dib = (HGLOBAL)GetClipboardData(CF_DIB)) {
    taken = SetDib(dib, TRUE, 0);
  } else if (HBITMAP bm = (HBITMAP)GetClipboardData(CF_BITMAP)) {
    HPALETTE pal = usesPalette_ ? (HPALETTE)GetClipboardData(CF_PALETTE) : nullptr;
    taken = SetFromBitmap(bm, pal);
  }
  if (!taken) return FALSE;
  if (withMask) {
    HGLOBAL m = (HGLOBAL)GetClipboardData(GE_MaskClipboardFormat());
    if (!m || !SetMaskDib(m, TRUE)) CreateMaskFilled(0);
  }
  return TRUE;
}

BOOL GE_CImage::SetFromBitmap(HBITMAP bitmap, HPALETTE palette) {
  BITMAP b{};
  if (!GetObject(bitmap, sizeof b, &b)) return FALSE;
  int depth = b.bmPlanes * b.bmBitsPixel;
  LOGPALETTE* lp = nullptr;
  if (usesPalette_) {
    lp = palette ? GE_GetLogPalette(palette) : GE_GetDefaultLogPalette(depth);
    if (!lp) return FALSE;
  }
  HGLOBAL dib = GE_BitmapToDib(bitmap, GE_StoredBits(depth), palette, FALSE);
  if (!dib) {
    GE_FreeLogPalette(lp);
    return FALSE;
  }
  FreeStorage();
  size_ = {b.bmWidth, b.bmHeight};
  depth_ = GE_StoredBits(depth);
  logPalette_ = lp;
  imageDib_ = dib;
  return TRUE;
}
