// Raster operations, brushes and pens, system colours, and the clipped span painters every
// drawing call ends in.
#include <algorithm>
#include <array>
#include <utility>
#include <cstring>

#include "objects.h"

namespace pf::gdi {

// Combines pattern, source and destination pixels and paints the results through the clip region.
// Realize turns a brush into pixels for one DC, and the span and rectangle painters cut their area
// to the DC's effective clip before writing to its target. System colours and their brushes live
// in shared tables guarded by one mutex. The public calls at the end check their arguments, build
// pens and brushes and register them for a handle.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return p ^ d;
    case 0x22: return ~s & d & 0xFFFFFF;
    case 0xE2: return (d ^ (s & (p ^ d))) & 0xFFFFFF;
    case 0xB8: return (p ^ (s & (d ^ p))) & 0xFFFFFF;
    default: break;
  }
  // Each bit of the code is the result for one combination of pattern, source and destination
  // bits: index = P * 4 + S * 2 + D.
  uint32_t np = ~p, ns = ~s, nd = ~d, r = 0;
  // Adds one term for each set bit. Code 0xC0 has bits 6 and 7, so the result is (p & s & nd) | (p
  // & s & d), which is p & s.
  if (code & 0x01) r |= np & ns & nd;
  if (code & 0x02) r |= np & ns & d;
  if (code & 0x04) r |= np & s & nd;
  if (code & 0x08) r |= np & s & d;
  if (code & 0x10) r |= p & ns & nd;
  if (code & 0x20) r |= p & ns & d;
  if (code & 0x40) r |= p & s & nd;
  if (code & 0x80) r |= p & s & d;
  return r & 0xFFFFFF;
}

namespace {
// One loop per code, each folded by the compiler into the code's own bitwise expression.
template <unsigned C>
void Rop3RowFor(uint32_t* d, const uint32_t* s, const uint32_t* p, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t P = p[i], S = s[i], D = d[i], r = 0;
    if constexpr ((C & 0x01) != 0) r |= ~P & ~S & ~D;
    if constexpr ((C & 0x02) != 0) r |= ~P & ~S & D;
    if constexpr ((C & 0x04) != 0) r |= ~P & S & ~D;
    if constexpr ((C & 0x08) != 0) r |= ~P & S & D;
    if constexpr ((C & 0x10) != 0) r |= P & ~S & ~D;
    if constexpr ((C & 0x20) != 0) r |= P & ~S & D;
    if constexpr ((C & 0x40) != 0) r |= P & S & ~D;
    if constexpr ((C & 0x80) != 0) r |= P & S & D;
    // The inversions also set the unused top byte; the mask clears it so that pixels can be
    // compared and combined as plain 24-bit values.
    d[i] = r & 0xFFFFFF;
  }
}

using RowFn = void (*)(uint32_t*, const uint32_t*, const uint32_t*, int);

// Builds the table at compile time, with the function for code C at position C, so a row costs one
// indexed call instead of a choice per pixel.
template <unsigned... C>
constexpr std::array<RowFn, sizeof...(C)> MakeRowTable(std::integer_sequence<unsigned, C...>) {
  return {&Rop3RowFor<C>...};
}

constexpr auto kRowTable = MakeRowTable(std::make_integer_sequence<unsigned, 256>{});
}  // namespace

void Rop3Row(uint8_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int n) {
  if (!p) {
    // The code does not look at the pattern: any pattern value gives the same answer.
    static thread_local std::vector<uint32_t> zeros;
    // One buffer per thread, grown when a longer row comes. It is only read, so it needs no
    // clearing between calls.
    if (zeros.size() < (size_t)n) zeros.assign((size_t)n, 0);
    p = zeros.data();
  }
  kRowTable[code](d, s, p, n);
}

// Compares the table bits where S is 1 with those where S is 0; if they agree, the source has no
// effect. For 0xCC this is 0x33 against 0, so it is used; for 0xF0 both are 0x30, so it is not.
bool RopUsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
// The same test for the pattern, whose two halves are the high and low four bits.
bool RopUsesPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// Gives the R2_ mode from 1 to 16, or 0 when the code needs the source. For 0x5A the picked bits
// are 0, 1, 1, 0 from the lowest up, so t = 6 and the answer is 7, R2_XORPEN.
int Rop3AsRop2(uint8_t code) {
  if (RopUsesSource(code)) return 0;
  // With S = 0 the bits at P*4 + D give the binary table at P*2 + D.
  int t = (code & 1) | ((code >> 1) & 1) << 1 | ((code >> 4) & 1) << 2 | ((code >> 5) & 1) << 3;
  return t + 1;
}

// ---- system colours ----
namespace {
// Guards both g_sys and g_sysBrush.
std::mutex g_sysMu;
COLORREF g_sys[25] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(192, 192, 192), RGB(0, 0, 0),       RGB(255, 255, 225)};
HBRUSH g_sysBrush[25];
}  // namespace

COLORREF SysColor(int index) {
  // An index out of range gives 0, which cannot be told from black.
  if (index < 0 || index >= 25) return 0;
  std::lock_guard<std::mutex> lock(g_sysMu);
  return g_sys[index];
}

void SetSysColorValue(int index, COLORREF color) {
  if (index < 0 || index >= 25) return;
  std::lock_guard<std::mutex> lock(g_sysMu);
  // Existing system brushes need no update: they hold the colour's index, and Realize looks up its
  // present value.
  g_sys[index] = color & 0xFFFFFF;
}

std::shared_ptr<BrushObj> SysBrush(int index) {
  if (index < 0 || index >= 25) return nullptr;
  HBRUSH h;
  {
    // The test and the creation share one lock, so two threads cannot make two brushes for the
    // same index.
    std::lock_guard<std::mutex> lock(g_sysMu);
    if (!g_sysBrush[index]) {
      auto b = std::make_shared<BrushObj>();
      b->style = BS_SOLID;
      b->sysColorIndex = index;
      b->stock = true;
      g_sysBrush[index] = (HBRUSH)AddObject(b);
    }
    h = g_sysBrush[index];
  }
  return Lookup<BrushObj>(h, GType::Brush);
}

std::shared_ptr<BrushObj> BrushFromHandle(HBRUSH h) {
  uintptr_t v = (uintptr_t)h;
  // Small values are not handles but a system colour index plus one, as in (HBRUSH)(COLOR_WINDOW +
  // 1): 6 means index 5. Zero is left out and goes to Lookup.
  if (v >= 1 && v <= 25) return SysBrush((int)v - 1);
  return Lookup<BrushObj>(h, GType::Brush);
}

// ---- brushes made ready ----
namespace {
bool HatchBit(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    // Rows count downwards, so x == y runs from the top left to the bottom right.
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

int Mod(int a, int m) {
  // The % operator keeps the sign of a, so -3 % 8 is -3; adding m gives 5, and the pattern
  // continues evenly left of and above its origin.
  int r = a % m;
  return r < 0 ? r + m : r;
}
}  // namespace

// Takes surface coordinates, since the origin already includes the DC's. With orgX = 3 and w = 8,
// x = 1 reads column 6. A brush that is not solid must have a size above zero, or Mod divides by
// zero.
uint32_t RealBrush::at(int x, int y, bool* draw) const {
  if (solid) {
    *draw = true;
    return color;
  }
  size_t i = (size_t)Mod(y - orgY, h) * (size_t)w + (size_t)Mod(x - orgX, w);
  *draw = opaque.empty() || opaque[i];
  return pix[i];
}

// Takes the DC's colours, background mode and brush origin as they are now, so a brush realised
// earlier does not follow later changes to the DC. No brush or BS_NULL returns before null is
// cleared.
RealBrush Realize(DCObj& dc, const BrushObj* brush) {
  RealBrush r;
  if (!brush || brush->style == BS_NULL) return r;
  r.null = false;
  r.orgX = dc.origin.x + dc.s.brushOrg.x;
  r.orgY = dc.origin.y + dc.s.brushOrg.y;
  bool mono = dc.mono();
  auto px = [&](uint32_t p) { return mono ? MonoOf(p) : p; };
  if (brush->style == BS_SOLID) {
    r.solid = true;
    COLORREF c = brush->sysColorIndex >= 0 ? SysColor(brush->sysColorIndex) : brush->color;
    r.color = dc.pixel(c);
    return r;
  }
  r.solid = false;
  if (brush->style == BS_HATCHED) {
    r.w = r.h = 8;
    r.pix.resize(64);
    uint32_t fg = dc.pixel(brush->color), bg = dc.pixel(dc.s.bk);
    bool transparent = dc.s.bkMode == TRANSPARENT;
    // The mask is made only for transparent hatches; an empty mask means that all pixels are
    // drawn.
    if (transparent) r.opaque.resize(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool on = HatchBit(brush->hatch, x, y);
        r.pix[(size_t)(y * 8 + x)] = on ? fg : bg;
        if (transparent) r.opaque[(size_t)(y * 8 + x)] = on;
      }
    return r;
  }
  // Pattern brushes.
  r.w = brush->patW;
  r.h = brush->patH;
  if (r.w <= 0 || r.h <= 0) {
    r.null = true;
    return r;
  }
  r.pix.resize(brush->pattern.size());
  uint32_t fg = dc.pixel(dc.s.text), bg = dc.pixel(dc.s.bk);
  for (size_t i = 0; i < brush->pattern.size(); ++i) {
    uint32_t p = brush->pattern[i] & 0xFFFFFF;
    // A monochrome pattern has no colours of its own: set pixels take the DC's background colour
    // and clear ones its text colour. Other patterns keep their pixels, reduced to black or white
    // on a monochrome DC.
    r.pix[i] = brush->patMono ? (p ? bg : fg) : px(p);
  }
  return r;
}

// ---- span painters ----
namespace {
// Calls f for each visible piece of the half-open span x0 to x1 on row y. The band's xs holds
// start and end pairs in rising order: with {0, 10, 20, 30}, the span 5 to 25 gives (5, 10) and
// (20, 25). Stopping early relies on that order.
template <class F>
void ForClipped(DCObj& dc, int y, int x0, int x1, F&& f) {
  if (x0 >= x1) return;
  const Band* b = dc.effectiveClip().bandAt(y);
  if (!b) return;
  for (size_t i = 0; i + 1 < b->xs.size(); i += 2) {
    int a = std::max(x0, b->xs[i]), e = std::min(x1, b->xs[i + 1]);
    if (a < e) f(a, e);
    if (b->xs[i] >= x1) break;
  }
}

// The frequent modes get loops of their own; the others go through Rop2 for each pixel. The caller
// must have clipped a and e already.
inline void SolidRun(uint32_t* row, int a, int e, uint32_t color, int rop2) {
  switch (rop2) {
    case R2_COPYPEN: std::fill(row + a, row + e, color); return;
    case R2_NOP: return;
    case R2_XORPEN: for (int x = a; x < e; ++x) row[x] ^= color; return;
    case R2_NOT: for (int x = a; x < e; ++x) row[x] = ~row[x] & 0xFFFFFF; return;
    default: for (int x = a; x < e; ++x) row[x] = Rop2(rop2, color, row[x]); return;
  }
}
}  // namespace

void SpanSolid(DCObj& dc, int y, int x0, int x1, uint32_t color, int rop2) {
  Surface* t = dc.target();
  if (!t) return;
  uint32_t* row = t->row(0);
  ForClipped(dc, y, x0, x1, [&](int a, int e) {
    row = t->row(y);
    SolidRun(row, a, e, color, rop2);
  });
}

void PixelRop2(DCObj& dc, int x, int y, uint32_t color, int rop2) { SpanSolid(dc, y, x, x + 1, color, rop2); }

void SpanBrush(DCObj& dc, int y, int x0, int x1, const RealBrush& b, int rop2) {
  if (b.null) return;
  if (b.solid) return SpanSolid(dc, y, x0, x1, b.color, rop2);
  Surface* t = dc.target();
  if (!t) return;
  ForClipped(dc, y, x0, x1, [&](int a, int e) {
    uint32_t* row = t->row(y);
    for (int x = a; x < e; ++x) {
      bool draw;
      uint32_t p = b.at(x, y, &draw);
      if (draw) row[x] = Rop2(rop2, p, row[x]);
    }
  });
}

void SpanRop3(DCObj& dc, int y, int x0, int x1, const RealBrush& b, uint8_t rop) {
  Surface* t = dc.target();
  if (!t) return;
  ForClipped(dc, y, x0, x1, [&](int a, int e) {
    uint32_t* row = t->row(y);
    for (int x = a; x < e; ++x) {
      bool draw = true;
      // A null brush counts as pattern 0 instead of ending the span, because the code may need
      // only the destination: 0x55 inverts it. The source is passed as 0, so this suits codes that
      // do not read one.
      uint32_t p = b.null ? 0 : b.at(x, y, &draw);
      row[x] = Rop3(rop, p, 0, row[x]);
    }
  });
}

// The rectangle is in surface coordinates. Bands are walked once from top to bottom, which avoids
// searching for the band again on each row; skipping and stopping early depend on their being
// sorted.
void FillSurfaceRect(DCObj& dc, const RECT& r, const RealBrush& b, int rop2) {
  if (b.null || r.left >= r.right || r.top >= r.bottom) return;
  Surface* t = dc.target();
  if (!t) return;
  for (const Band& band : dc.effectiveClip().bands) {
    if (band.bottom <= r.top) continue;
    if (band.top >= r.bottom) break;
    // Half-open on both sides: a band from 10 to 20 and a rectangle from 15 to 40 give rows 15 to
    // 19.
    int y0 = std::max<int>(band.top, r.top), y1 = std::min<int>(band.bottom, r.bottom);
    for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
      int a = std::max<int>(r.left, band.xs[i]), e = std::min<int>(r.right, band.xs[i + 1]);
      if (a >= e) continue;
      for (int y = y0; y < y1; ++y) {
        if (b.solid) {
          SolidRun(t->row(y), a, e, b.color, rop2);
        } else {
          uint32_t* row = t->row(y);
          for (int x = a; x < e; ++x) {
            bool draw;
            uint32_t p = b.at(x, y, &draw);
            if (draw) row[x] = Rop2(rop2, p, row[x]);
          }
        }
      }
    }
  }
}

// The rectangles must not overlap: with R2_XORPEN a pixel painted twice would get its old value
// back.
void FillRegion(DCObj& dc, const Region& rgn, const RealBrush& b, int rop2) {
  for (const RECT& r : rgn.rects()) FillSurfaceRect(dc, r, b, rop2);
}

}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

DWORD WINAPI GetSysColor(int nIndex) { return SysColor(nIndex); }

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  // Creates the brush on first use and checks the index. It must run before the lock below,
  // because SysBrush takes the same mutex, which cannot be locked twice by one thread.
  auto b = SysBrush(nIndex);
  if (!b) return nullptr;
  std::lock_guard<std::mutex> lock(g_sysMu);
  return g_sysBrush[nIndex];
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  int dash = iStyle & PS_STYLE_MASK;
  // PS_USERSTYLE is refused here, as it needs an array of dash lengths that only ExtCreatePen
  // takes.
  if (dash > PS_INSIDEFRAME && dash != PS_ALTERNATE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = (UINT)iStyle;
  p->width = cWidth < 0 ? 0 : cWidth;
  p->color = color;
  // Wide pens are solid: the dash styles are for one-pixel pens.
  if (p->width > 1 && dash >= PS_DASH && dash <= PS_DASHDOTDOT) p->style = (p->style & ~PS_STYLE_MASK) | PS_SOLID;
  return (HPEN)AddObject(p);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return nullptr;
  return CreatePen((int)plpen->lopnStyle, plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  if (!plbrush) return nullptr;
  bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Only geometric pens may have a width other than 1.
  if (!geometric && cWidth != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = iPenStyle;
  p->width = (int)cWidth;
  // FIXME: pens drawn with hatched or pattern brushes use the brush's colour only.
  p->color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor;
  // A null brush makes a pen that draws nothing; the type, cap and join bits of the style are
  // kept.
  if (plbrush->lbStyle == BS_NULL) p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
  p->ext = true;
  if ((iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE) {
    // Checked before AddObject, so a refused pen never gets a handle. The 1 to 16 lengths are
    // copied, and the caller keeps its array.
    if (!pstyle || cStyle == 0 || cStyle > 16) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    p->userStyle.assign(pstyle, pstyle + cStyle);
  }
  return (HPEN)AddObject(p);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->style = BS_SOLID;
  b->color = color;
  return (HBRUSH)AddObject(b);
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = iHatch;
  b->color = color;
  return (HBRUSH)AddObject(b);
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto bm = Lookup<BitmapObj>(hbm, GType::Bitmap);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (bm->shadow) bm->pullFromDib();
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->patternHandle = hbm;
  b->patW = bm->surf->width;
  b->patH = bm->surf->height;
  // Makes Realize colour the pattern with the text and background colours of the DC it is used on.
  b->patMono = bm->bitsPixel == 1;
  b->pattern.resize((size_t)b->patW * b->patH);
  // The pixels are copied, so later drawing on the bitmap does not change the brush. It goes row
  // by row because the surface's stride can differ from its width and is negative for bottom-up
  // memory.
  for (int y = 0; y < b->patH; ++y)
    std::memcpy(&b->pattern[(size_t)y * b->patW], bm->surf->row(y), sizeof(uint32_t) * (size_t)b->patW);
  return (HBRUSH)AddObject(b);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return nullptr;
  // The style decides what lbHatch means: a hatch number, a bitmap handle or a pointer to a packed
  // DIB.
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: return (HBRUSH)GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush((int)plbrush->lbHatch, plbrush->lbColor);
    case BS_PATTERN: case BS_PATTERN8X8: return CreatePatternBrush((HBITMAP)plbrush->lbHatch);
    case BS_DIBPATTERNPT: case BS_DIBPATTERN8X8:
      // For DIB patterns the low word of lbColor is not a colour but tells how to read the colour
      // table, as RGB values or palette indices.
      return CreateDIBPatternBrushPt((const void*)plbrush->lbHatch, plbrush->lbColor & 0xffff);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

PF_END_C
