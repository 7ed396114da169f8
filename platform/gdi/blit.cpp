// Block transfers: PatBlt, BitBlt, StretchBlt and MaskBlt with every ternary raster operation,
// and the colour rules between monochrome and colour bitmaps.
#include <algorithm>
#include <cstring>

#include "objects.h"

namespace pf::gdi {
namespace {

// Every blit entry point ends in Blit, which looks up the DCs, maps both logical rectangles to
// surface pixels and hands them to Transfer. Transfer turns mirrored destinations into mirrored
// sources, then picks the cheapest route that fits: a brush fill, a row copy, a row-wise raster
// operation, or a pixel loop fed by Sample. Convert carries the monochrome and colour rules into
// whichever route reads source pixels. The destination's effective clip bounds what Transfer
// writes itself, and source pixels outside the source surface leave the destination untouched.
struct DeviceRect {
  int x, y, w, h;  // surface coordinates; w or h negative: mirrored
};

// Both corners are mapped and then subtracted, so scale and direction end up in w and h. In
// MM_LOMETRIC a height of 254 becomes -96, because y grows upwards there, and Transfer later
// treats that as mirrored.
DeviceRect ToSurface(const DCObj& dc, int x, int y, int w, int h) {
  POINT a = dc.toDevice(x, y), b = dc.toDevice(x + w, y + h);
  return {a.x + dc.origin.x, a.y + dc.origin.y, b.x - a.x, b.y - a.y};
}

// How source pixels become destination pixels.
struct Convert {
  enum Mode { Same, MonoToColor, ColorToMono } mode = Same;
  uint32_t fg = 0, bg = 0xFFFFFF;  // MonoToColor: black bits take fg (text), white bits bg
  uint32_t key = 0;                // ColorToMono: pixels equal to the source background are white
  // The top byte is dropped before testing or returning, so stray high bits in a surface pixel
  // can't spoil the comparison with key.
  uint32_t operator()(uint32_t s) const {
    switch (mode) {
      case MonoToColor: return (s & 0xFFFFFF) ? bg : fg;
      case ColorToMono: return (s & 0xFFFFFF) == key ? 0xFFFFFF : 0;
      default: return s & 0xFFFFFF;
    }
  }
};

// A monochrome source is coloured with the destination's text and background colours, while a
// colour source going to monochrome is tested against the source's own background. When both sides
// are of one kind the mode stays Same.
Convert MakeConvert(DCObj& dst, DCObj& src) {
  Convert c;
  bool dm = dst.mono(), sm = src.mono();
  if (sm && !dm) {
    c.mode = Convert::MonoToColor;
    c.fg = dst.pixel(dst.s.text);
    c.bg = dst.pixel(dst.s.bk);
  } else if (!sm && dm) {
    c.mode = Convert::ColorToMono;
    c.key = ToPixel(src.resolve(src.s.bk));
  }
  return c;
}

// Copies the source pixels one destination rectangle needs, already converted and stretched.
// `valid` marks the pixels that came from inside the source surface.
struct SourceImage {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  std::vector<uint8_t> valid;
};

// Only the window [ox, ox + vw) x [oy, oy + vh) of the destination rectangle is sampled.
SourceImage Sample(const Surface& s, const DeviceRect& sr, int dw, int dh, int stretchMode, const Convert& cv,
                   int ox, int oy, int vw, int vh) {
  SourceImage img;
  img.w = vw;
  img.h = vh;
  img.px.assign((size_t)vw * vh, 0);
  img.valid.assign((size_t)vw * vh, 0);
  int sw = std::abs(sr.w), sh = std::abs(sr.h);
  // The left and top edges are normalised here: sr.x = 10 with sr.w = -4 covers columns 6 to 9,
  // and the mirror flags make the first sample read column 9.
  int sx0 = sr.w < 0 ? sr.x + sr.w : sr.x, sy0 = sr.h < 0 ? sr.y + sr.h : sr.y;
  bool mirrorX = sr.w < 0, mirrorY = sr.h < 0;
  // Merging applies when at least one axis shrinks. Other stretch modes, and pure enlargement,
  // take a single source pixel.
  bool combine = (stretchMode == BLACKONWHITE || stretchMode == WHITEONBLACK) && (sw > dw || sh > dh);
  for (int y = oy; y < oy + vh; ++y) {
    // When enlarging, the scaled end can equal the start, so the maximum keeps one row in the run:
    // sh = 2, dh = 4, y = 0 gives ya = 0 and yb = 1.
    int ya = (int)((long long)y * sh / dh), yb = std::max(ya + 1, (int)((long long)(y + 1) * sh / dh));
    if (!combine) yb = ya + 1;
    for (int x = ox; x < ox + vw; ++x) {
      int xa = (int)((long long)x * sw / dw), xb = std::max(xa + 1, (int)((long long)(x + 1) * sw / dw));
      if (!combine) xb = xa + 1;
      // The start value is neutral for the merge: 0 for OR in WHITEONBLACK, all ones for AND
      // otherwise.
      uint32_t acc = stretchMode == WHITEONBLACK ? 0 : 0xFFFFFF;
      bool any = false;
      for (int yy = ya; yy < yb; ++yy) {
        int sy = mirrorY ? sy0 + sh - 1 - yy : sy0 + yy;
        if (sy < 0 || sy >= s.height) continue;
        for (int xx = xa; xx < xb; ++xx) {
          int sx = mirrorX ? sx0 + sw - 1 - xx : sx0 + xx;
          if (sx < 0 || sx >= s.width) continue;
          uint32_t v = cv(s.row(sy)[sx]);
          if (!combine) acc = v;
          else if (stretchMode == WHITEONBLACK) acc |= v;
          else acc &= v;
          any = true;
        }
      }
      // A run that partly leaves the source still counts, using the pixels that exist. A run
      // wholly outside keeps valid at 0.
      if (any) {
        size_t k = (size_t)(y - oy) * vw + (size_t)(x - ox);
        img.px[k] = acc;
        img.valid[k] = 1;
      }
    }
  }
  return img;
}

// The common part of BitBlt, StretchBlt and MaskBlt once rectangles are in surface coordinates.
void Transfer(DCObj& dst, DeviceRect dr, DCObj* src, DeviceRect sr, DWORD rop, const Surface* mask, int mx,
              int my) {
  Surface* t = dst.target();
  if (!t) return;
  // Bits 16 to 23 hold the operation used where the mask is set; SRCCOPY, 0x00CC0020, yields 0xCC.
  // Bits 24 to 31 hold the one for clear mask bits, and without a mask both are the same.
  uint8_t fore = (uint8_t)((rop >> 16) & 0xff);
  uint8_t back = mask ? (uint8_t)((rop >> 24) & 0xff) : fore;
  bool useSrc = RopUsesSource(fore) || RopUsesSource(back);
  // A mirrored destination is the same as a mirrored source into a normal rectangle.
  if (dr.w < 0) {
    dr.x += dr.w;
    dr.w = -dr.w;
    sr.x += sr.w;
    sr.w = -sr.w;
  }
  if (dr.h < 0) {
    dr.y += dr.h;
    dr.h = -dr.h;
    sr.y += sr.h;
    sr.h = -sr.h;
  }
  if (dr.w == 0 || dr.h == 0) return;
  RealBrush brush = Realize(dst, dst.s.brush.get());
  if (!useSrc && !mask) {
    int r2 = Rop3AsRop2(fore);
    if (brush.null && RopUsesPattern(fore)) return;
    // The operation ignores the pattern at this point, as with BLACKNESS, so a solid 0 merely
    // stands in to let the fill go ahead despite the null brush.
    if (brush.null) {
      brush.null = false;
      brush.solid = true;
      brush.color = 0;
    }
    // Transparent hatch gaps are a line-drawing notion: a pattern blit paints them.
    brush.opaque.clear();
    FillSurfaceRect(dst, RECT{dr.x, dr.y, dr.x + dr.w, dr.y + dr.h}, brush, r2);
    return;
  }
  SourceImage img;
  RECT vis{dr.x, dr.y, dr.x + dr.w, dr.y + dr.h};
  const Surface* s = src ? src->target() : nullptr;
  if (useSrc) {
    if (!s) return;
    Convert cv = MakeConvert(dst, *src);
    // dr.w and dr.h are positive by now, so equality also rules out a mirrored source.
    bool oneToOne = sr.w == dr.w && sr.h == dr.h;
    // With 0xCC on both sides of the mask the mask can't change the result, so it is ignored. The
    // surfaces must differ because memcpy doesn't allow overlapping memory.
    if (oneToOne && fore == 0xCC && back == 0xCC && cv.mode == Convert::Same && s != t) {
      // The common copy: straight from the source rows.
      for (const Band& band : dst.effectiveClip().bands) {
        int y0 = std::max(band.top, dr.y), y1 = std::min(band.bottom, dr.y + dr.h);
        for (int y = y0; y < y1; ++y) {
          int syy = sr.y + (y - dr.y);
          if (syy < 0 || syy >= s->height) continue;
          for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
            int a = std::max(band.xs[i], dr.x), e = std::min(band.xs[i + 1], dr.x + dr.w);
            // These two limits keep source columns inside the row. With dr.x = 10, sr.x = -3 and a
            // source 20 wide, a is at least 13 (column 0) and e at most 33 (one past column 19).
            a = std::max(a, dr.x - sr.x);
            e = std::min(e, dr.x + (s->width - sr.x));
            if (a < e) std::memcpy(t->row(y) + a, s->row(syy) + sr.x + (a - dr.x), sizeof(uint32_t) * (size_t)(e - a));
          }
        }
      }
      return;
    }
    if (oneToOne && !mask) {
      // Same size: source pixels are read where they are, converted on the way.
      bool pat = RopUsesPattern(fore);
      std::vector<uint32_t> sbuf, pbuf;
      for (const Band& band : dst.effectiveClip().bands) {
        int y0 = std::max(band.top, dr.y), y1 = std::min(band.bottom, dr.y + dr.h);
        for (int y = y0; y < y1; ++y) {
          int syy = sr.y + (y - dr.y);
          if (syy < 0 || syy >= s->height) continue;
          uint32_t* row = t->row(y);
          // The shift makes srow[x] the source pixel for destination column x, so a and e must be
          // clamped to the source width before it is read.
          const uint32_t* srow = s->row(syy) + sr.x - dr.x;
          for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
            int a = std::max({band.xs[i], dr.x, dr.x - sr.x});
            int e = std::min({band.xs[i + 1], dr.x + dr.w, dr.x + (s->width - sr.x)});
            if (a >= e) continue;
            const uint32_t* sp = srow + a;
            if (cv.mode != Convert::Same) {
              sbuf.resize((size_t)(e - a));
              for (int x = a; x < e; ++x) sbuf[(size_t)(x - a)] = cv(srow[x]);
              sp = sbuf.data();
            }
            // pp stays null when the operation takes no pattern or the brush is null.
            const uint32_t* pp = nullptr;
            if (pat && !brush.null) {
              pbuf.resize((size_t)(e - a));
              if (brush.solid) {
                std::fill(pbuf.begin(), pbuf.end(), brush.color);
              } else {
                // One row of the pattern, repeated from its place under x = a.
                int py = ((y - brush.orgY) % brush.h + brush.h) % brush.h;
                const uint32_t* prow = &brush.pix[(size_t)py * brush.w];
                // The remainder of a negative number is negative in C++, hence the second step: a
                // = 3, orgX = 5, w = 8 gives -2, then 6. The row index is found the same way.
                int px = ((a - brush.orgX) % brush.w + brush.w) % brush.w;
                for (int x = a; x < e; ++x) {
                  pbuf[(size_t)(x - a)] = prow[px];
                  if (++px == brush.w) px = 0;
                }
              }
              pp = pbuf.data();
            }
            Rop3Row(fore, row + a, sp, pp, e - a);
          }
        }
      }
      return;
    }
    // Sampling is limited to the box around the clip, so a huge stretch costs no more than its
    // visible part. An empty box ends the transfer.
    RECT full{dr.x, dr.y, dr.x + dr.w, dr.y + dr.h}, cb = dst.effectiveClip().box();
    if (!IntersectRect(&vis, &full, &cb)) return;
    img = Sample(*s, sr, dr.w, dr.h, dst.s.stretchMode, cv, vis.left - dr.x, vis.top - dr.y, vis.right - vis.left,
                 vis.bottom - vis.top);
  }
  for (const Band& band : dst.effectiveClip().bands) {
    int y0 = std::max(band.top, dr.y), y1 = std::min(band.bottom, dr.y + dr.h);
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = t->row(y);
      for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
        int a = std::max(band.xs[i], dr.x), e = std::min(band.xs[i + 1], dr.x + dr.w);
        for (int x = a; x < e; ++x) {
          // img holds just the vis window, row by row. The clip bands lie within the clip box, so
          // k stays inside it.
          size_t k = useSrc ? (size_t)(y - vis.top) * (size_t)(vis.right - vis.left) + (size_t)(x - vis.left) : 0;
          if (useSrc && !img.valid[k]) continue;
          uint8_t code = fore;
          if (mask) {
            int mxx = mx + (x - dr.x), myy = my + (y - dr.y);
            // Positions outside the mask bitmap count as clear bits and take the background
            // operation.
            bool bit = mxx >= 0 && myy >= 0 && mxx < mask->width && myy < mask->height &&
                       (mask->row(myy)[mxx] & 0xFFFFFF) != 0;
            code = bit ? fore : back;
          }
          bool draw;
          uint32_t p = brush.null ? 0 : brush.at(x, y, &draw);
          row[x] = Rop3(code, p, useSrc ? img.px[k] : 0, row[x]);
        }
      }
    }
  }
}

// Returns false for a bad DC or mask handle, or a missing source. A transfer that ends up drawing
// nothing, for instance because it is clipped away, still returns true.
bool Blit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
          int hSrc, DWORD rop, HBITMAP hbmMask, int xMask, int yMask) {
  DcAccess dst(hdcDest);
  if (!dst) return false;
  uint8_t fore = (uint8_t)((rop >> 16) & 0xff);
  uint8_t back = hbmMask ? (uint8_t)((rop >> 24) & 0xff) : fore;
  bool useSrc = RopUsesSource(fore) || RopUsesSource(back);
  DeviceRect dr = ToSurface(*dst, xDest, yDest, wDest, hDest);
  std::shared_ptr<BitmapObj> maskBm;
  if (hbmMask) {
    maskBm = Lookup<BitmapObj>(hbmMask, GType::Bitmap);
    if (!maskBm || maskBm->bitsPixel != 1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  // The source DC isn't looked at when neither operation needs one, so a null or stale hdcSrc is
  // accepted here.
  if (!useSrc) {
    Transfer(*dst, dr, nullptr, dr, rop, maskBm ? maskBm->surf.get() : nullptr, xMask, yMask);
    return true;
  }
  if (!hdcSrc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // One DC means one DcAccess, and the whole surface is copied rather than a part, so sr keeps its
  // surface coordinates in the copy.
  if (hdcSrc == hdcDest) {
    DeviceRect sr = ToSurface(*dst, xSrc, ySrc, wSrc, hSrc);
    // Source and destination overlap on one surface: take a copy of the source first.
    auto copy = std::make_shared<DCObj>();
    // With memory set, target() on the temporary DC returns the new bitmap's surface.
    copy->memory = true;
    copy->s = dst->s;
    copy->s.bitmap = NewBitmap(dst->target()->width, dst->target()->height, dst->mono() ? 1 : 32);
    Surface* from = dst->target();
    for (int y = 0; y < from->height; ++y)
      std::memcpy(copy->s.bitmap->surf->row(y), from->row(y), sizeof(uint32_t) * (size_t)from->width);
    Transfer(*dst, dr, copy.get(), sr, rop, maskBm ? maskBm->surf.get() : nullptr, xMask, yMask);
    copy->s.bitmap.reset();
    return true;
  }
  DcAccess src(hdcSrc);
  if (!src) return false;
  src.readOnly();
  DeviceRect sr = ToSurface(*src, xSrc, ySrc, wSrc, hSrc);
  Transfer(*dst, dr, &*src, sr, rop, maskBm ? maskBm->surf.get() : nullptr, xMask, yMask);
  return true;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // A pattern blit has no source DC to offer, so an operation that reads one is refused before
  // anything is drawn.
  if (RopUsesSource((uint8_t)((rop >> 16) & 0xff))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blit(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop, nullptr, 0, 0);
}

// The size is logical on both sides. If the DCs have different mapping modes, the surface sizes
// can differ and the transfer becomes a stretch.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, nullptr, 0, 0);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, nullptr, 0, 0);
}

BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  if (!hbmMask) rop &= 0x00FFFFFF;
  return Blit(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, width, height, rop, hbmMask, xMask, yMask);
}

PF_END_C
