// The drawing library's own objects behind GDI handles (pens, brushes, fonts, bitmaps, palettes,
// regions, icons, device contexts) and the handle table that names them.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pfi/fontface.h"
#include "pfi/gdi_internal.h"

namespace pf::gdi {

// Little-endian fields of the bitmap and icon formats read in place.
inline uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t Rd32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

enum class GType : uint8_t { Pen = 1, Brush, DC, Palette, Font, Bitmap, Region, Icon };

struct GObject {
  explicit GObject(GType t) : type(t) {}
  virtual ~GObject() = default;
  GType type;
  bool stock = false;  // stock objects survive DeleteObject
};
using GRef = std::shared_ptr<GObject>;

// Handle values: 0x40000000 | generation << 22 | slot << 2. They fit in 31 bits and never look
// like a kernel handle (small multiples of four).
HANDLE AddObject(GRef obj);
GRef LookupObject(HANDLE h);
bool RemoveObject(HANDLE h);

template <class T>
std::shared_ptr<T> Lookup(HANDLE h, GType t) {
  GRef r = LookupObject(h);
  if (!r || r->type != t) return nullptr;
  return std::static_pointer_cast<T>(r);
}

// ---- regions: y-x banded lists of rectangles, always in canonical form ----
struct Band {
  int top = 0, bottom = 0;
  std::vector<int> xs;  // pairs [x0, x1), sorted, disjoint and not touching
};

struct Region {
  std::vector<Band> bands;

  static Region FromRect(int l, int t, int r, int b);
  static Region Combine(const Region& a, const Region& b, int mode);
  bool empty() const { return bands.empty(); }
  RECT box() const;
  int kind() const;  // NULLREGION, SIMPLEREGION, COMPLEXREGION
  void offset(int dx, int dy);
  bool contains(int x, int y) const;
  bool intersects(const RECT& r) const;
  std::vector<RECT> rects() const;
  const Band* bandAt(int y) const;
  bool operator==(const Region& o) const;
};

struct RegionObj : GObject {
  RegionObj() : GObject(GType::Region) {}
  Region rgn;
};

// ---- pens, brushes, fonts, palettes ----
struct PenObj : GObject {
  PenObj() : GObject(GType::Pen) {}
  UINT style = PS_SOLID;   // full style word (type, cap, join, dash style)
  int width = 1;
  COLORREF color = 0;
  bool ext = false;
  std::vector<DWORD> userStyle;
  int dashStyle() const { return (int)(style & PS_STYLE_MASK); }
};

struct BitmapObj;

struct BrushObj : GObject {
  BrushObj() : GObject(GType::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // Pattern brushes keep a copy of the pattern: its pixels (BGRX) and whether it was monochrome
  // (then 0 pixels take the text colour and 1 pixels the background colour when drawn).
  int patW = 0, patH = 0;
  bool patMono = false;
  std::vector<uint32_t> pattern;
  HBITMAP patternHandle = nullptr;
  int sysColorIndex = -1;  // system colour brushes follow the current colour
};

struct FontObj : GObject {
  FontObj() : GObject(GType::Font) {}
  LOGFONTA lf{};
};

struct PaletteObj : GObject {
  PaletteObj() : GObject(GType::Palette) {}
  std::vector<PALETTEENTRY> entries;
  UINT nearest(COLORREF c) const;
};

// ---- bitmaps ----
struct DCObj;

struct BitmapObj : GObject {
  BitmapObj() : GObject(GType::Bitmap) {}
  SurfaceRef surf;
  int bitsPixel = 32;  // 1 or 32 for device bitmaps; the DIB's depth for a DIB section
  SIZE dimension{0, 0};
  DCObj* selectedIn = nullptr;

  // DIB sections.
  bool dib = false;
  BITMAPINFOHEADER bih{};
  DWORD masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> colors;
  uint8_t* dibBits = nullptr;          // the memory the program sees
  std::vector<uint8_t> dibStore;
  bool shadow = false;                 // drawing goes to `surf`, kept in step with dibBits
  int dibStride() const;               // bytes per row of the DIB
  void pullFromDib();                  // dibBits -> surf
  void pushToDib();                    // surf -> dibBits
};

// ---- icons and cursors ----
struct IconObj : GObject {
  IconObj() : GObject(GType::Icon) {}
  bool isIcon = true;
  int xHot = 0, yHot = 0;
  int width = 0, height = 0;
  SurfaceRef color;  // null for a monochrome icon (the mask then holds AND over XOR)
  SurfaceRef mask;   // AND mask, mono; twice the height when there is no colour part
};

// ---- device contexts ----
struct DcState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<PaletteObj> palette;
  std::shared_ptr<BitmapObj> bitmap;
  HGDIOBJ hPen = nullptr, hBrush = nullptr, hFont = nullptr, hPalette = nullptr, hBitmap = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int mapMode = MM_TEXT;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;
  int charExtra = 0;
  POINT winOrg{0, 0}, vpOrg{0, 0};
  SIZE winExt{1, 1}, vpExt{1, 1};
  POINT cur{0, 0};
  POINT brushOrg{0, 0};
  std::optional<Region> clip;  // device coordinates
};

struct DCObj : GObject {
  DCObj() : GObject(GType::DC) {}
  ~DCObj() override;
  DcState s;
  std::vector<DcState> saved;
  bool memory = false;
  bool infoOnly = false;
  SurfaceRef surface;          // surface DCs (screen, windows); memory DCs use s.bitmap
  POINT origin{0, 0};          // device (0, 0) in surface coordinates
  std::optional<Region> visible;  // surface coordinates

  Surface* target() const;
  bool mono() const;
  // Logical to device and device to surface.
  POINT toDevice(int x, int y) const;
  POINT toLogical(int x, int y) const;
  int scaleX(int v) const;  // a logical length along x in device pixels (absolute)
  int scaleY(int v) const;
  // The region painting may touch, in surface coordinates (cached until the clip changes).
  const Region& effectiveClip();
  void clipChanged() { clipValid_ = false; }
  // A colour as this DC's pixels hold it.
  uint32_t pixel(COLORREF c) const;
  COLORREF resolve(COLORREF c) const;  // palette-index and palette-relative forms to RGB

 private:
  Region clip_;
  bool clipValid_ = false;
  Surface* clipFor_ = nullptr;
  int clipW_ = -1, clipH_ = -1;
};

// The DC behind a handle, with DIB-section memory of other depths pulled into the drawing
// surface for the time of a call and pushed back after it.
class DcAccess {
 public:
  explicit DcAccess(HDC h);
  ~DcAccess();
  DcAccess(const DcAccess&) = delete;
  DcAccess& operator=(const DcAccess&) = delete;
  explicit operator bool() const { return dc_ != nullptr; }
  DCObj* operator->() const { return dc_.get(); }
  DCObj& operator*() const { return *dc_; }
  std::shared_ptr<DCObj> ref() const { return dc_; }
  void readOnly() { write_ = false; }

 private:
  std::shared_ptr<DCObj> dc_;
  bool write_ = true;
};

// ---- shared helpers between the drawing files ----
inline uint32_t ToPixel(COLORREF c) { return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff); }
inline COLORREF ToColor(uint32_t p) { return ((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16); }
inline uint32_t MonoOf(uint32_t p) {
  int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 0xFFFFFF : 0;
}

// Binary and ternary raster operations on whole pixels.
inline uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
  unsigned t = (unsigned)(rop2 - 1) & 15;
  uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & 0xFFFFFF;
}
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
// A run of pixels: d = rop(p, s, d); p may be null when the code does not use the pattern.
void Rop3Row(uint8_t code, uint32_t* d, const uint32_t* s, const uint32_t* p, int n);
// The binary operation a ternary one is when it does not use the source, or 0.
int Rop3AsRop2(uint8_t code);
bool RopUsesSource(uint8_t code);
bool RopUsesPattern(uint8_t code);

// A brush made ready for one drawing call: a solid colour or a pattern of pixels with an
// optional transparency mask, aligned to the brush origin (surface coordinates).
struct RealBrush {
  bool null = true;
  bool solid = true;
  uint32_t color = 0;
  int w = 0, h = 0;
  std::vector<uint32_t> pix;
  std::vector<uint8_t> opaque;  // empty: every pattern pixel is drawn
  int orgX = 0, orgY = 0;
  uint32_t at(int x, int y, bool* draw) const;
};
RealBrush Realize(DCObj& dc, const BrushObj* brush);

// Span painters: everything is clipped to the DC's effective clip; coordinates are surface
// coordinates; x1 is exclusive.
void SpanSolid(DCObj& dc, int y, int x0, int x1, uint32_t color, int rop2);
void SpanBrush(DCObj& dc, int y, int x0, int x1, const RealBrush& b, int rop2);
void SpanRop3(DCObj& dc, int y, int x0, int x1, const RealBrush& b, uint8_t rop);
void PixelRop2(DCObj& dc, int x, int y, uint32_t color, int rop2);
// Fills a rectangle (surface coordinates, exclusive right and bottom) with a brush.
void FillSurfaceRect(DCObj& dc, const RECT& r, const RealBrush& b, int rop2);
void FillRegion(DCObj& dc, const Region& rgnSurface, const RealBrush& b, int rop2);

// A region of device coordinates moved to surface coordinates.
Region DeviceToSurface(const DCObj& dc, Region r);
// A logical rectangle to a normalised surface rectangle.
RECT LogicalRectToSurface(const DCObj& dc, int l, int t, int r, int b);

COLORREF SysColor(int index);
std::shared_ptr<BrushObj> SysBrush(int index);
std::shared_ptr<BrushObj> BrushFromHandle(HBRUSH h);  // also (HBRUSH)(COLOR_x + 1)

// Bitmaps for blits and DIBs.
std::shared_ptr<BitmapObj> NewBitmap(int w, int h, int bitsPixel);
HBITMAP DefaultBitmapHandle();  // the 1 x 1 monochrome bitmap of a new memory DC
std::shared_ptr<PaletteObj> DefaultPalette();
HGDIOBJ StockFont(int which);

// The face a DC's font realises to now (fonts added or removed since change the answer).
std::shared_ptr<const pf::font::Face> DcFace(DCObj& dc);

}  // namespace pf::gdi
