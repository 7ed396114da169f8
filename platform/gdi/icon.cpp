// Icons and cursors: a colour image with an AND mask (or a monochrome AND/XOR pair), made from
// bitmaps, from icon and cursor resources and from .ICO/.CUR files, and drawn over any picture.
#include <algorithm>
#include <cstring>

#include "objects.h"

namespace pf::gdi {
namespace {

// Builds icons and cursors as private pixel copies behind handles, and draws them with two raster
// steps, AND then XOR. A file is first reduced to its best directory entry, which is rebuilt as a
// resource; the resource is decoded into temporary bitmaps, and CreateIconIndirect copies those
// into the icon object, so the temporaries can be deleted at once. A picture without a colour
// surface keeps its AND rows above its XOR rows in one mask of double height, and the drawing code
// relies on that layout. Surfaces copied here hold either pure black and white or 24-bit colour
// with the top byte cleared.
SurfaceRef CopySurface(const Surface& s, bool mono) {
  auto c = NewSurface(s.width, s.height, 0);
  for (int y = 0; y < s.height; ++y) {
    const uint32_t* from = s.row(y);
    uint32_t* to = c->row(y);
    for (int x = 0; x < s.width; ++x) to[x] = mono ? MonoOf(from[x]) : from[x] & 0xFFFFFF;
  }
  c->mono = mono;
  return c;
}

// Registers a new bitmap with its own copy of the pixels. The caller owns the handle and must
// delete it.
HBITMAP BitmapOfSurface(const Surface& s, bool mono) {
  auto bm = std::make_shared<BitmapObj>();
  bm->surf = CopySurface(s, mono);
  bm->bitsPixel = mono ? 1 : 32;
  return (HBITMAP)AddObject(bm);
}

// Sets ERROR_INVALID_HANDLE for a handle of another type as well as for a dead one. The returned
// reference keeps the icon alive during the call.
std::shared_ptr<IconObj> Icon(HICON h) {
  auto i = Lookup<IconObj>(h, GType::Icon);
  if (!i) SetLastError(ERROR_INVALID_HANDLE);
  return i;
}

// Blits part of a surface to a DC through a temporary memory DC.
void BlitSurface(HDC hdc, int x, int y, int cx, int cy, const SurfaceRef& s, int sy, int sh, DWORD rop) {
  HDC mem = CreateCompatibleDC(nullptr);
  // Blits read from a DC, so the surface is copied into a bitmap that can be selected; the icon's
  // own surface is never selected anywhere.
  HBITMAP bm = BitmapOfSurface(*s, s->mono);
  HGDIOBJ old = SelectObject(mem, bm);
  // The sy and sh arguments pick a band of rows, which is how one half of a double-height mask is
  // drawn.
  StretchBlt(hdc, x, y, cx, cy, mem, 0, sy, s->width, sh, rop);
  // Deselect first: DeleteObject refuses a bitmap that is still selected, and it would stay in the
  // handle table.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
}

// The best entry of an icon or cursor directory: nearest size, then the deepest colour.
int BestEntry(const uint8_t* p, size_t n, bool fIcon, int cx, int cy, bool file, int* hotX, int* hotY,
              uint32_t* offset, uint32_t* size) {
  if (n < 6 || Rd16(p) != 0) return -1;
  int type = Rd16(p + 2), count = Rd16(p + 4);
  if ((type != 1 && type != 2) || (type == 1) != fIcon) return -1;
  // File entries end in a 4-byte offset, resource entries in a 2-byte id; this explains the two
  // entry sizes.
  size_t entry = file ? 16 : 14;
  // One check covers the whole directory, so the loop below reads entries without further tests.
  if (n < 6 + entry * (size_t)count || count == 0) return -1;
  if (cx <= 0) cx = 32;
  if (cy <= 0) cy = 32;
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + entry * (size_t)i;
    int w, h, bpp;
    if (file || fIcon) {
      // These sizes are single bytes, so 256 is stored as 0.
      w = e[0] ? e[0] : 256;
      h = e[1] ? e[1] : 256;
      // In a cursor file the words at 4 and 6 hold the hot spot, where an icon has planes and
      // depth. The depth therefore cannot be read and counts as 1.
      bpp = file && !fIcon ? 1 : Rd16(e + 6);
      // Without a stated depth, the colour count stands in: 2 colours give 1 bit, 16 give 4, more
      // give 8.
      if (bpp == 0 && e[2]) bpp = e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8;
    } else {
      w = Rd16(e);
      // A cursor resource's height counts both the XOR and the AND picture.
      h = Rd16(e + 2) / 2;
      bpp = Rd16(e + 6);
    }
    // Lower is better. A pixel of size difference costs 1000 and the depth at most 32, so depth
    // only settles ties in size. For 32 x 32 wanted, a 32 x 32 entry at 4 bits scores 28, at 32
    // bits 0, and a 48 x 48 one at 32 bits 32000. On equal scores the earlier entry stays.
    long score = (long)std::abs(w - cx) * 1000 + (long)std::abs(h - cy) * 1000 + (32 - std::min(bpp, 32));
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
      if (file) {
        // The outputs are rewritten each time a better entry turns up, so they end up describing
        // the winner. An icon's hot spot is its centre.
        if (hotX) *hotX = fIcon ? w / 2 : Rd16(e + 4);
        if (hotY) *hotY = fIcon ? h / 2 : Rd16(e + 6);
        if (size) *size = Rd32(e + 8);
        if (offset) *offset = Rd32(e + 12);
      } else if (offset) {
        *offset = Rd16(e + 12);  // the resource id
      }
    }
  }
  return best;
}

}  // namespace

// cx and cy only choose the entry; the picture keeps its stored size. Returns null when the
// directory or the chosen entry does not hold up.
HICON ReadIconFile(const std::vector<uint8_t>& bytes, int cx, int cy) {
  if (bytes.size() < 6) return nullptr;
  bool fIcon = Rd16(&bytes[2]) == 1;
  int hx = 0, hy = 0;
  uint32_t off = 0, size = 0;
  if (BestEntry(bytes.data(), bytes.size(), fIcon, cx, cy, true, &hx, &hy, &off, &size) < 0) return nullptr;
  // off is tested first so that the subtraction cannot wrap. Adding instead could: in 32 bits
  // 0xFFFFFFF0 + 0x20 is 0x10, which would pass. The 40 is the smallest header the resource reader
  // accepts.
  if (off > bytes.size() || size > bytes.size() - off || size < 40) return nullptr;
  std::vector<uint8_t> res;
  if (!fIcon) {
    // Cursor resources start with the hot spot.
    res = {(uint8_t)hx, (uint8_t)(hx >> 8), (uint8_t)hy, (uint8_t)(hy >> 8)};
  }
  res.insert(res.end(), bytes.begin() + off, bytes.begin() + off + size);
  return CreateIconFromResourceEx(res.data(), (DWORD)res.size(), fIcon, 0x00030000, 0, 0, 0);
}

}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

HICON WINAPI CreateIconIndirect(PICONINFO ii) {
  // The mask is required even for a colour icon. The caller keeps its bitmaps, since only copies
  // go into the icon.
  if (!ii || !ii->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto mask = Lookup<BitmapObj>(ii->hbmMask, GType::Bitmap);
  auto color = ii->hbmColor ? Lookup<BitmapObj>(ii->hbmColor, GType::Bitmap) : nullptr;
  if (!mask || (ii->hbmColor && !color)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A program may have written straight to a DIB section's memory, so the drawing surface is
  // brought up to date before it is copied.
  if (mask->shadow) mask->pullFromDib();
  if (color && color->shadow) color->pullFromDib();
  auto icon = std::make_shared<IconObj>();
  icon->isIcon = ii->fIcon != 0;
  icon->mask = CopySurface(*mask->surf, true);
  if (color) {
    icon->color = CopySurface(*color->surf, color->bitsPixel == 1);
    icon->width = color->surf->width;
    icon->height = color->surf->height;
  } else {
    icon->width = mask->surf->width;
    // With no colour bitmap the mask holds two pictures, one above the other, so the icon is half
    // as high.
    icon->height = mask->surf->height / 2;
  }
  // The caller's hot spot counts for cursors only; an icon's is its centre.
  icon->xHot = icon->isIcon ? icon->width / 2 : (int)ii->xHotspot;
  icon->yHot = icon->isIcon ? icon->height / 2 : (int)ii->yHotspot;
  return (HICON)AddObject(icon);
}

// Each successful call makes new bitmaps that the caller must delete. hbmColor is null for a
// monochrome icon, whose mask has double height.
BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO ii) {
  auto icon = Icon(hIcon);
  if (!icon || !ii) return FALSE;
  ii->fIcon = icon->isIcon;
  ii->xHotspot = (DWORD)icon->xHot;
  ii->yHotspot = (DWORD)icon->yHot;
  ii->hbmMask = BitmapOfSurface(*icon->mask, true);
  ii->hbmColor = icon->color ? BitmapOfSurface(*icon->color, icon->color->mono) : nullptr;
  return TRUE;
}

HICON WINAPI CreateIcon(HINSTANCE, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel, const BYTE* lpbANDbits,
                        const BYTE* lpbXORbits) {
  if (!lpbANDbits || !lpbXORbits || nWidth <= 0 || nHeight <= 0) return nullptr;
  int bpp = cPlanes * cBitsPixel;
  ICONINFO ii{TRUE, 0, 0, nullptr, nullptr};
  if (bpp == 1) {
    // AND over XOR in one monochrome bitmap of twice the height.
    int stride = ((nWidth + 15) / 16) * 2;
    // Rows are padded to 16 bits: a 32 x 32 picture has 4-byte rows, 128 bytes per plane and 256
    // in all.
    std::vector<uint8_t> both((size_t)stride * nHeight * 2);
    std::memcpy(both.data(), lpbANDbits, (size_t)stride * nHeight);
    std::memcpy(both.data() + (size_t)stride * nHeight, lpbXORbits, (size_t)stride * nHeight);
    ii.hbmMask = CreateBitmap(nWidth, nHeight * 2, 1, 1, both.data());
  } else {
    ii.hbmMask = CreateBitmap(nWidth, nHeight, 1, 1, lpbANDbits);
    ii.hbmColor = CreateBitmap(nWidth, nHeight, cPlanes, cBitsPixel, lpbXORbits);
  }
  HICON h = CreateIconIndirect(&ii);
  // The icon has its own copies by now, and on failure these bitmaps have to go just the same.
  DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  return h;
}

HCURSOR WINAPI CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                            const void* pvANDPlane, const void* pvXORPlane) {
  HICON h = CreateIcon(hInst, nWidth, nHeight, 1, 1, (const BYTE*)pvANDPlane, (const BYTE*)pvXORPlane);
  // The icon is already in the table, so changing it through this reference changes what the
  // handle names. If creation failed, the null handle looks up to nothing and null is returned.
  if (auto icon = Lookup<IconObj>(h, GType::Icon)) {
    icon->isIcon = false;
    icon->xHot = xHotSpot;
    icon->yHot = yHotSpot;
  }
  return h;
}

HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD, int, int, UINT Flags) {
  if (!presbits) return nullptr;
  const uint8_t* p = presbits;
  size_t n = dwResSize;
  int hx = 0, hy = 0;
  // A cursor resource is an icon image with two 16-bit hot spot values in front.
  if (!fIcon) {
    if (n < 4) return nullptr;
    hx = Rd16(p);
    hy = Rd16(p + 2);
    p += 4;
    n -= 4;
  }
  // The header's own size must fit in the data, because the colour table and pixels are located
  // from it.
  if (n < 40 || Rd32(p) < 40 || Rd32(p) > n) return nullptr;
  // The image: a DIB whose height counts the XOR and the AND picture, XOR bits then AND bits.
  std::vector<uint8_t> hdr(p, p + n);
  int32_t fullH = (int32_t)Rd32(p + 8);
  // Only a positive, even height can be split into two equal pictures.
  if (fullH <= 0 || fullH % 2) return nullptr;
  int w = (int32_t)Rd32(p + 4), h = fullH / 2;
  uint32_t hs = Rd32(p);
  int bpp = Rd16(p + 14);
  // The limit of 1024 keeps the row arithmetic below well inside an int and lets the height fit in
  // the two header bytes written next.
  if (w <= 0 || w > 1024 || h > 1024) return nullptr;
  // The copied header is given the height of the XOR picture alone, 32 for a stored 64, or
  // SetDIBits would take the AND rows for part of the image. The caller's bytes stay as they were.
  hdr[8] = (uint8_t)h;
  hdr[9] = (uint8_t)(h >> 8);
  hdr[10] = hdr[11] = 0;
  // A colour count of 0 in the header stands for a full table, such as 16 entries at 4 bits.
  // Deeper images are taken to have none.
  size_t colors = bpp <= 8 ? (Rd32(p + 32) ? Rd32(p + 32) : 1u << bpp) : 0;
  size_t tableAt = hs + (Rd32(p + 16) == BI_BITFIELDS && hs == 40 ? 12 : 0);
  size_t bitsAt = tableAt + colors * 4;
  // Rows are padded to 32 bits. A 32 x 32 icon at 4 bits has its pixels at 40 + 64 = 104, then 512
  // XOR bytes and 128 AND bytes, 744 in all.
  size_t xorBytes = (size_t)(((w * bpp + 31) / 32) * 4) * h;
  size_t andBytes = (size_t)(((w + 31) / 32) * 4) * h;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  // The image's bits are as large as the sizes above say: compressed bits are not an icon's.
  const uint32_t compression = Rd32(p + 16);
  if (compression != BI_RGB && compression != BI_BITFIELDS) return nullptr;
  // Bit-field masks follow a 40-byte header or lie inside a header of 52 bytes or more.
  if (compression == BI_BITFIELDS && hs != 40 && hs < 52) return nullptr;
  // This single test bounds both SetDIBits reads below.
  if (bitsAt + xorBytes + andBytes > n) return nullptr;
  auto* xorInfo = (BITMAPINFO*)hdr.data();
  // The image is turned into 32-bit pixels whatever its stored depth, so the later steps handle
  // one form.
  HBITMAP xorBm = CreateBitmap(w, h, 1, 32, nullptr);
  SetDIBits(nullptr, xorBm, 0, (UINT)h, p + bitsAt, xorInfo, DIB_RGB_COLORS);
  // The AND mask: one bit per pixel with a black and white table.
  uint8_t maskInfo[40 + 8] = {};
  maskInfo[0] = 40;
  std::memcpy(maskInfo + 4, p + 4, 4);
  maskInfo[8] = (uint8_t)h;
  maskInfo[9] = (uint8_t)(h >> 8);
  maskInfo[12] = 1;
  maskInfo[14] = 1;
  // Colour 0 stays black and colour 1 becomes white, so a set AND bit turns into a white pixel,
  // which leaves the background showing.
  maskInfo[44] = maskInfo[45] = maskInfo[46] = 0xff;
  ICONINFO ii{fIcon, (DWORD)hx, (DWORD)hy, nullptr, nullptr};
  // A 1-bit image or an LR_MONOCHROME request takes the double-height form with no colour bitmap.
  bool mono = (bpp == 1) || (Flags & LR_MONOCHROME);
  if (mono) {
    ii.hbmMask = CreateBitmap(w, h * 2, 1, 1, nullptr);
    HBITMAP andBm = CreateBitmap(w, h, 1, 1, nullptr);
    SetDIBits(nullptr, andBm, 0, (UINT)h, p + bitsAt + xorBytes, (BITMAPINFO*)maskInfo, DIB_RGB_COLORS);
    auto both = Lookup<BitmapObj>(ii.hbmMask, GType::Bitmap);
    auto a = Lookup<BitmapObj>(andBm, GType::Bitmap);
    auto x = Lookup<BitmapObj>(xorBm, GType::Bitmap);
    for (int y = 0; y < h; ++y)
      for (int xx = 0; xx < w; ++xx) {
        // AND rows go on top and XOR rows h lower, as DrawIconEx expects. MonoOf turns colours
        // into black or white by brightness.
        both->surf->row(y)[xx] = a->surf->row(y)[xx];
        both->surf->row(y + h)[xx] = MonoOf(x->surf->row(y)[xx]);
      }
    DeleteObject(andBm);
  } else {
    ii.hbmMask = CreateBitmap(w, h, 1, 1, nullptr);
    SetDIBits(nullptr, ii.hbmMask, 0, (UINT)h, p + bitsAt + xorBytes, (BITMAPINFO*)maskInfo, DIB_RGB_COLORS);
    ii.hbmColor = xorBm;
  }
  HICON icon = CreateIconIndirect(&ii);
  if (auto obj = Lookup<IconObj>(icon, GType::Icon)) {
    obj->xHot = fIcon ? w / 2 : hx;
    obj->yHot = fIcon ? h / 2 : hy;
  }
  // In the colour case ii.hbmColor is the same handle as xorBm, so it is deleted once, through
  // xorBm.
  DeleteObject(ii.hbmMask);
  DeleteObject(xorBm);
  return icon;
}

HICON WINAPI CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer) {
  return CreateIconFromResourceEx(presbits, dwResSize, fIcon, dwVer, 0, 0, 0);
}

// Returns the id of the best entry, or 0 when the directory is of the wrong kind or empty.
int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT) {
  if (!presbits) return 0;
  uint32_t id = 0;
  // The directory's length is not passed: its count bounds what is read.
  size_t n = 6 + 14 * (size_t)Rd16(presbits + 4);
  if (BestEntry(presbits, n, fIcon != 0, cxDesired, cyDesired, false, nullptr, nullptr, &id, nullptr) < 0) return 0;
  return (int)id;
}

int WINAPI LookupIconIdFromDirectory(PBYTE presbits, BOOL fIcon) {
  // The zero sizes make BestEntry look for 32 x 32.
  return LookupIconIdFromDirectoryEx(presbits, fIcon, 0, 0, 0);
}

HICON WINAPI CopyIcon(HICON hIcon) {
  auto icon = Icon(hIcon);
  if (!icon) return nullptr;
  // The copy has its own size and hot spot fields but shares the pixel surfaces by reference, so
  // either handle can be destroyed without harm to the other.
  auto c = std::make_shared<IconObj>(*icon);
  return (HICON)AddObject(c);
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  // The type check comes first because RemoveObject would take any object's handle out of the
  // table.
  if (!Icon(hIcon)) return FALSE;
  return RemoveObject(hIcon);
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbrFlicker,
                       UINT diFlags) {
  auto icon = Icon(hIcon);
  if (!icon || !Lookup<DCObj>(hdc, GType::DC)) return FALSE;
  // With neither DI_MASK nor DI_IMAGE given, both are drawn.
  if ((diFlags & DI_NORMAL) == 0) diFlags |= DI_NORMAL;
  // A size of 0 means 32 with DI_DEFAULTSIZE, otherwise the icon's own size.
  int cx = cxWidth ? cxWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : icon->width);
  int cy = cyWidth ? cyWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : icon->height);
  HDC target = hdc;
  HDC work = nullptr;
  HBITMAP workBm = nullptr;
  HGDIOBJ oldWork = nullptr;
  int x = xLeft, y = yTop;
  if (hbrFlicker) {
    // Drawn off screen over the brush, then copied in one go.
    work = CreateCompatibleDC(hdc);
    workBm = CreateBitmap(cx, cy, 1, 32, nullptr);
    oldWork = SelectObject(work, workBm);
    RECT r{0, 0, cx, cy};
    FillRect(work, &r, hbrFlicker);
    target = work;
    // The off-screen bitmap is just the size of the icon, so drawing there starts at its corner;
    // xLeft and yTop return in the final copy.
    x = y = 0;
  }
  // Monochrome pictures blitted onto colour must keep black and white.
  COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
  bool both = (diFlags & DI_NORMAL) == DI_NORMAL;
  // The mask has to come first. ANDing keeps the background under white and clears it under black;
  // XOR then puts colours on the cleared pixels, leaves the background under black and inverts it
  // under white. With only one part asked for, that part is copied as it is.
  if (diFlags & DI_MASK) BlitSurface(target, x, y, cx, cy, icon->mask, 0, icon->height, both ? SRCAND : SRCCOPY);
  if (diFlags & DI_IMAGE) {
    if (icon->color) BlitSurface(target, x, y, cx, cy, icon->color, 0, icon->height, both ? SRCINVERT : SRCCOPY);
    else BlitSurface(target, x, y, cx, cy, icon->mask, icon->height, icon->height, both ? SRCINVERT : SRCCOPY);
  }
  SetTextColor(target, oldText);
  SetBkColor(target, oldBk);
  if (work) {
    // The copy must precede the deselection, which would put the default 1 x 1 bitmap back into
    // the work DC.
    BitBlt(hdc, xLeft, yTop, cx, cy, work, 0, 0, SRCCOPY);
    SelectObject(work, oldWork);
    DeleteObject(workBm);
    DeleteDC(work);
  }
  return TRUE;
}

// Passes zero sizes without DI_DEFAULTSIZE, so the icon is drawn at its own size.
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }

PF_END_C
