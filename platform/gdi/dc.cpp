// Device contexts: creation over the screen, a window's part of a surface or a bitmap; their
// attributes, saved states, coordinate mapping and clipping.
#include <mutex>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects.h"

namespace pf::gdi {

namespace {

// Device contexts are built here over the shared screen surface, a given surface or a bitmap, and
// their drawing state is kept in DcState. Coordinates pass from logical to device through the
// mapping mode, then to the surface by adding the DC's origin. The selected clip is stored in
// device coordinates, and effectiveClip joins it with the visible region and the surface bounds in
// a cached region, so code that alters any of those inputs must call clipChanged. The exported
// functions look up the DC and report failure by their return value. One mutex guards the screen
// and its size, another the installed driver.
std::mutex g_screenMu;
SurfaceRef g_screen;
// Zero means the size hasn't been settled yet.
int g_screenW = 0, g_screenH = 0;

// Callers hold g_screenMu. The environment is read on first use unless SetScreenSize came earlier:
// "1280x800" is taken, while text that doesn't parse or a side above 8192 leaves 1024 by 768.
void ScreenSize(int& w, int& h) {
  if (g_screenW == 0) {
    g_screenW = 1024;
    g_screenH = 768;
    if (const char* e = std::getenv("PF_SCREEN")) {
      int a = 0, b = 0;
      if (std::sscanf(e, "%dx%d", &a, &b) == 2 && a > 0 && b > 0 && a <= 8192 && b <= 8192) {
        g_screenW = a;
        g_screenH = b;
      }
    }
  }
  w = g_screenW;
  h = g_screenH;
}

// Rounds to nearest with halves going away from zero, so mirrored axes round alike: 5 / 2 gives 3
// and -5 / 2 gives -3. A zero divisor yields 0, which keeps a zero extent from crashing the
// mapping.
int RoundDiv(long long num, long long den) {
  if (den == 0) return 0;
  if (den < 0) { num = -num; den = -den; }
  return (int)(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

// Handle and object are stored side by side and have to change together: one is what callers are
// told, the other what drawing uses. No bitmap is set, as this serves DCs over a surface.
void InitState(DcState& s) {
  s.hPen = GetStockObject(BLACK_PEN);
  s.pen = Lookup<PenObj>(s.hPen, GType::Pen);
  s.hBrush = GetStockObject(WHITE_BRUSH);
  s.brush = Lookup<BrushObj>(s.hBrush, GType::Brush);
  s.hFont = GetStockObject(SYSTEM_FONT);
  s.font = Lookup<FontObj>(s.hFont, GType::Font);
  s.hPalette = GetStockObject(DEFAULT_PALETTE);
  s.palette = Lookup<PaletteObj>(s.hPalette, GType::Palette);
}

}  // namespace

// The surface is made on first demand and replaced on the next call after the size changes. Old
// pixels aren't carried over, and a DC created earlier keeps the surface it was given.
SurfaceRef ScreenSurface() {
  std::lock_guard<std::mutex> lock(g_screenMu);
  int w, h;
  ScreenSize(w, h);
  if (!g_screen || g_screen->width != w || g_screen->height != h) g_screen = NewSurface(w, h, 0);
  return g_screen;
}

// Answers from the settings alone, without creating the surface.
SIZE ScreenExtent() {
  std::lock_guard<std::mutex> lock(g_screenMu);
  int w, h;
  ScreenSize(w, h);
  return SIZE{w, h};
}

// Sizes that aren't positive are ignored. Only the numbers change here; ScreenSurface does the
// replacement later.
void SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> lock(g_screenMu);
  if (width > 0 && height > 0) {
    g_screenW = width;
    g_screenH = height;
  }
}

// The bitmap can outlive the DC, so its back pointer must be cleared or it would dangle. The test
// leaves alone a bitmap that is selected elsewhere.
DCObj::~DCObj() {
  if (s.bitmap && s.bitmap->selectedIn == this) s.bitmap->selectedIn = nullptr;
}

// Can be null for a memory DC without a bitmap, so callers have to check.
Surface* DCObj::target() const {
  if (memory) return s.bitmap ? s.bitmap->surf.get() : nullptr;
  return surface.get();
}

bool DCObj::mono() const {
  Surface* t = target();
  return t && t->mono;
}

// The result doesn't include the DC's origin; surface code adds that itself. In MM_LOENGLISH with
// zero origins, y = 100 gives 100 * -96 / 100 = -96. The product is formed in 64 bits so that
// large extents don't overflow it.
POINT DCObj::toDevice(int x, int y) const {
  POINT p;
  if (s.mapMode == MM_TEXT) {
    p.x = x - s.winOrg.x + s.vpOrg.x;
    p.y = y - s.winOrg.y + s.vpOrg.y;
  } else {
    p.x = RoundDiv((long long)(x - s.winOrg.x) * s.vpExt.cx, s.winExt.cx) + s.vpOrg.x;
    p.y = RoundDiv((long long)(y - s.winOrg.y) * s.vpExt.cy, s.winExt.cy) + s.vpOrg.y;
  }
  return p;
}

// The inverse mapping, with the extents swapped. Rounding makes the round trip inexact: in
// MM_LOMETRIC x = 1 maps to device 0, which comes back as 0.
POINT DCObj::toLogical(int x, int y) const {
  POINT p;
  if (s.mapMode == MM_TEXT) {
    p.x = x - s.vpOrg.x + s.winOrg.x;
    p.y = y - s.vpOrg.y + s.winOrg.y;
  } else {
    p.x = RoundDiv((long long)(x - s.vpOrg.x) * s.winExt.cx, s.vpExt.cx) + s.winOrg.x;
    p.y = RoundDiv((long long)(y - s.vpOrg.y) * s.winExt.cy, s.vpExt.cy) + s.winOrg.y;
  }
  return p;
}

// Converts a length, so origins play no part and the sign is dropped: 2540 in MM_HIMETRIC becomes
// 96 pixels.
int DCObj::scaleX(int v) const {
  if (s.mapMode == MM_TEXT) return std::abs(v);
  return std::abs(RoundDiv((long long)v * s.vpExt.cx, s.winExt.cx));
}

int DCObj::scaleY(int v) const {
  if (s.mapMode == MM_TEXT) return std::abs(v);
  return std::abs(RoundDiv((long long)v * s.vpExt.cy, s.winExt.cy));
}

// The reference points at the DC's own cached region, and its contents change on the next rebuild.
const Region& DCObj::effectiveClip() {
  Surface* t = target();
  // The cache notices another target or size by itself, for example after a bitmap is selected. It
  // can't notice a changed clip, visible region or origin, which is why clipChanged exists.
  if (clipValid_ && clipFor_ == t && t && clipW_ == t->width && clipH_ == t->height) return clip_;
  clipFor_ = t;
  clipValid_ = true;
  if (!t) {
    clip_ = Region();
    clipW_ = clipH_ = -1;
    return clip_;
  }
  clipW_ = t->width;
  clipH_ = t->height;
  clip_ = Region::FromRect(0, 0, t->width, t->height);
  if (visible) clip_ = Region::Combine(clip_, *visible, RGN_AND);
  // The visible region is already in surface coordinates, but the selected clip is relative to the
  // DC's origin. A copy is shifted, so the stored clip stays as it was selected.
  if (s.clip) {
    Region c = *s.clip;
    c.offset(origin.x, origin.y);
    clip_ = Region::Combine(clip_, c, RGN_AND);
  }
  return clip_;
}

// A high byte of 0x01 marks a palette index: 0x01000003 gives entry 3. An index past the end falls
// back to entry 0, and an empty palette gives black. For other values the high byte is dropped and
// the RGB part used.
COLORREF DCObj::resolve(COLORREF c) const {
  if ((c >> 24) == 0x01) {
    UINT i = c & 0xffff;
    auto& pal = s.palette ? s.palette->entries : DefaultPalette()->entries;
    if (i >= pal.size()) i = 0;
    if (pal.empty()) return 0;
    return RGB(pal[i].peRed, pal[i].peGreen, pal[i].peBlue);
  }
  return c & 0x00FFFFFF;
}

// On a monochrome target the resolved colour is further reduced by MonoOf.
uint32_t DCObj::pixel(COLORREF c) const {
  uint32_t p = ToPixel(resolve(c));
  return mono() ? MonoOf(p) : p;
}

Region DeviceToSurface(const DCObj& dc, Region r) {
  r.offset(dc.origin.x, dc.origin.y);
  return r;
}

// The corners are sorted because a mapping with y growing upwards swaps top and bottom.
RECT LogicalRectToSurface(const DCObj& dc, int l, int t, int r, int b) {
  POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
  RECT q{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  OffsetRect(&q, dc.origin.x, dc.origin.y);
  return q;
}

// Drawing on a memory DC is bracketed by this object: a bitmap with a shadow is pulled on entry
// and pushed in the destructor when writing. After a failed lookup the object holds no DC, so
// callers test it before use.
DcAccess::DcAccess(HDC h) : dc_(Lookup<DCObj>(h, GType::DC)) {
  if (!dc_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  if (dc_->memory && dc_->s.bitmap && dc_->s.bitmap->shadow) dc_->s.bitmap->pullFromDib();
}

DcAccess::~DcAccess() {
  if (dc_ && write_ && dc_->memory && dc_->s.bitmap && dc_->s.bitmap->shadow) dc_->s.bitmap->pushToDib();
}

namespace {
std::mutex g_driverLock;
// The object is allocated once and not freed, so a call during program exit still finds it.
// g_driverLock must be held while the reference is used.
DeviceDriver& Driver() {
  static auto* d = new DeviceDriver;
  return *d;
}
// Returns a copy so that callbacks run with the lock released; a callback may then call
// SetDeviceDriver without deadlocking.
DeviceDriver CurrentDriver() {
  std::lock_guard<std::mutex> g(g_driverLock);
  return Driver();
}
}  // namespace

void SetDeviceDriver(DeviceDriver driver) {
  std::lock_guard<std::mutex> g(g_driverLock);
  Driver() = std::move(driver);
}

// The region is copied into the DC, so the caller keeps ownership of the HRGN. Without one, or
// with an unknown handle, the whole surface is visible.
HDC CreateSurfaceDC(SurfaceRef surface, POINT origin, HRGN visible) {
  if (!surface) return nullptr;
  auto dc = std::make_shared<DCObj>();
  InitState(dc->s);
  dc->surface = std::move(surface);
  dc->origin = origin;
  if (visible) {
    auto r = Lookup<RegionObj>(visible, GType::Region);
    if (r) dc->visible = r->rgn;
  }
  return (HDC)AddObject(dc);
}

// Moves an existing DC to another part of its surface. Selected objects and the selected clip are
// kept, and since that clip is relative to the origin it moves along.
BOOL SetSurfaceDCArea(HDC hdc, POINT origin, HRGN visible) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc || dc->memory) return FALSE;
  dc->origin = origin;
  dc->visible.reset();
  if (visible) {
    auto r = Lookup<RegionObj>(visible, GType::Region);
    if (r) dc->visible = r->rgn;
  }
  // Surface and size are unchanged here, so without this call the old cached clip would stay in
  // use.
  dc->clipChanged();
  return TRUE;
}

SurfaceRef SurfaceOf(HDC hdc) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc) return nullptr;
  if (dc->memory) return dc->s.bitmap ? dc->s.bitmap->surf : nullptr;
  return dc->surface;
}

// srcRect may stick out of the source. With left = -2 and x = 10, the copied area starts at 12, so
// the remaining pixels land where they would have anyway.
void Composite(Surface& dst, int x, int y, const Surface& src, const RECT& srcRect, HRGN clip) {
  RECT sr = srcRect;
  RECT whole{0, 0, src.width, src.height};
  IntersectRect(&sr, &sr, &whole);
  Region area = Region::FromRect(x + (sr.left - srcRect.left), y + (sr.top - srcRect.top),
                                 x + (sr.right - srcRect.left), y + (sr.bottom - srcRect.top));
  area = Region::Combine(area, Region::FromRect(0, 0, dst.width, dst.height), RGN_AND);
  if (clip) {
    auto r = Lookup<RegionObj>(clip, GType::Region);
    if (r) area = Region::Combine(area, r->rgn, RGN_AND);
  }
  // These offsets lead from a destination position back to the source: in the same case dx = -12,
  // so column 12 reads source column 0.
  int dx = srcRect.left - x, dy = srcRect.top - y;
  for (auto& b : area.bands)
    for (int yy = b.top; yy < b.bottom; ++yy)
      for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
        std::memmove(dst.row(yy) + b.xs[i], src.row(yy + dy) + b.xs[i] + dx,
                    sizeof(uint32_t) * (size_t)(b.xs[i + 1] - b.xs[i]));
}

}  // namespace pf::gdi

using namespace pf::gdi;

namespace {

// Sets the last error as well as returning null, so most exported functions need no error code of
// their own.
std::shared_ptr<DCObj> Dc(HDC h) {
  auto dc = Lookup<DCObj>(h, GType::DC);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// A default bitmap is selected from the start, along with its handle, together with the stock pen,
// brush, font and palette.
HDC NewMemoryDC() {
  auto dc = std::make_shared<DCObj>();
  dc->memory = true;
  dc->s.hBitmap = DefaultBitmapHandle();
  dc->s.bitmap = Lookup<BitmapObj>(dc->s.hBitmap, GType::Bitmap);
  dc->s.hPen = GetStockObject(BLACK_PEN);
  dc->s.pen = Lookup<PenObj>(dc->s.hPen, GType::Pen);
  dc->s.hBrush = GetStockObject(WHITE_BRUSH);
  dc->s.brush = Lookup<BrushObj>(dc->s.hBrush, GType::Brush);
  dc->s.hFont = GetStockObject(SYSTEM_FONT);
  dc->s.font = Lookup<FontObj>(dc->s.hFont, GType::Font);
  dc->s.hPalette = GetStockObject(DEFAULT_PALETTE);
  dc->s.palette = Lookup<PaletteObj>(dc->s.hPalette, GType::Palette);
  return (HDC)AddObject(dc);
}

// Window and viewport extents each mapping mode fixes (96 dots per inch; y grows upwards).
bool FixedExtents(int mode, SIZE& win, SIZE& vp) {
  int units;
  switch (mode) {
    case MM_LOMETRIC: units = 254; break;
    case MM_HIMETRIC: units = 2540; break;
    case MM_LOENGLISH: units = 100; break;
    case MM_HIENGLISH: units = 1000; break;
    case MM_TWIPS: units = 1440; break;
    default: return false;
  }
  win = {units, units};
  vp = {96, -96};
  return true;
}

void FixIsotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC || s.winExt.cx == 0 || s.winExt.cy == 0) return;
  // Same scale on both axes: shrink the viewport extent of the axis with the larger scale.
  double sx = std::fabs((double)s.vpExt.cx / s.winExt.cx);
  double sy = std::fabs((double)s.vpExt.cy / s.winExt.cy);
  // A window of 100 by 100 with a viewport of 200 by 50 has scales 2 and 0.5, so the viewport
  // width becomes 50. The sign is put back afterwards, which preserves the axis direction.
  if (sx > sy) {
    long long v = (long long)std::llround(sy * std::abs(s.winExt.cx));
    s.vpExt.cx = (LONG)(s.vpExt.cx < 0 ? -v : v);
  } else if (sy > sx) {
    long long v = (long long)std::llround(sx * std::abs(s.winExt.cy));
    s.vpExt.cy = (LONG)(s.vpExt.cy < 0 ? -v : v);
  }
}

}  // namespace

PF_BEGIN_C

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // The given DC is checked for validity but has no influence on the new one.
  if (hdc && !Dc(hdc)) return nullptr;
  return NewMemoryDC();
}

namespace {
// The driver name decides, or the device name when there is no driver name. "DISPLAY" in any
// letter case means the screen; other names go to the installed driver, and fail with an invalid
// parameter error if it can't create DCs.
HDC CreateDevice(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode, bool infoOnly) {
  const char* name = driver ? driver : device;
  if (!name || lstrcmpiA(name, "DISPLAY") != 0) {
    DeviceDriver d = CurrentDriver();
    if (d.create) return d.create(driver, device, port, devmode, infoOnly);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateSurfaceDC(ScreenSurface(), POINT{0, 0}, nullptr);
}
}  // namespace

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR port, const void* pdm) {
  return CreateDevice(pwszDriver, pwszDevice, port, pdm, false);
}

// The flag goes to the driver, and the resulting DC is marked here too when it is one of ours.
HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm) {
  HDC h = CreateDevice(pszDriver, pszDevice, pszPort, pdm, true);
  if (auto dc = Lookup<DCObj>(h, GType::DC)) dc->infoOnly = true;
  return h;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto dc = Dc(hdc);
  if (!dc) return FALSE;
  DeviceDriver d = CurrentDriver();
  // The driver is told before the handle is removed, so it can still use the DC in its callback.
  if (d.deleting) d.deleting(hdc);
  return RemoveObject(hdc);
}

// The returned level is the new stack depth and counts from 1, which leaves 0 free to mean
// failure.
int WINAPI SaveDC(HDC hdc) {
  auto dc = Dc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return (int)dc->saved.size();
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  auto dc = Dc(hdc);
  if (!dc) return FALSE;
  int n = (int)dc->saved.size();
  // Negative values count back from the latest save: with three saved states, -1 means level 3 and
  // -2 level 2. Restoring level 2 also discards level 3.
  int level = nSavedDC < 0 ? n + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > n) return FALSE;
  auto oldBitmap = dc->s.bitmap;
  dc->s = dc->saved[(size_t)level - 1];
  dc->saved.resize((size_t)level - 1);
  // The restored state may name another bitmap, so the back pointers have to follow: the old
  // bitmap is released and the new one claimed. Stock bitmaps aren't claimed by a DC.
  if (oldBitmap != dc->s.bitmap) {
    if (oldBitmap && oldBitmap->selectedIn == dc.get()) oldBitmap->selectedIn = nullptr;
    if (dc->s.bitmap && !dc->s.bitmap->stock) dc->s.bitmap->selectedIn = dc.get();
  }
  // The selected clip is part of the saved state, so the cached region is out of date.
  dc->clipChanged();
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  auto dc = Dc(hdc);
  if (!dc) return 0;
  int driverValue = 0;
  DeviceDriver d = CurrentDriver();
  // An installed driver answers first and may decline by returning false. The values below then
  // describe the screen, whatever surface the DC draws on.
  if (d.caps && d.caps(hdc, index, driverValue)) return driverValue;
  SurfaceRef scr = ScreenSurface();
  int w = scr->width, h = scr->height;
  switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch, with 25.4 / 96 written as 254 / 960: 1024 pixels give 271.
    case HORZSIZE: return MulDiv(w, 254, 960);
    case VERTSIZE: return MulDiv(h, 254, 960);
    case HORZRES: case DESKTOPHORZRES: return w;
    case VERTRES: case DESKTOPVERTRES: return h;
    case BITSPIXEL: return 32;  // memory DCs answer for the display they belong to
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return 0;
    case NUMCOLORS: return -1;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0xff;
    case LINECAPS: return 0xfe;
    case POLYGONALCAPS: return 0xff;
    case TEXTCAPS: return 0;
    case CLIPCAPS: return 1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return 96;
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

// MM_TEXT resets the extents to 1:1, and MM_ISOTROPIC starts from those of MM_LOMETRIC until the
// caller sets others. MM_ANISOTROPIC keeps the current extents. The origins survive a change of
// mode.
int WINAPI SetMapMode(HDC hdc, int iMode) {
  auto dc = Dc(hdc);
  if (!dc || iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return 0;
  int prev = dc->s.mapMode;
  dc->s.mapMode = iMode;
  if (iMode == MM_TEXT) {
    dc->s.winExt = {1, 1};
    dc->s.vpExt = {1, 1};
  } else if (iMode == MM_ISOTROPIC) {
    FixedExtents(MM_LOMETRIC, dc->s.winExt, dc->s.vpExt);
  } else if (iMode != MM_ANISOTROPIC) {
    FixedExtents(iMode, dc->s.winExt, dc->s.vpExt);
  }
  return prev;
}

int WINAPI GetMapMode(HDC hdc) {
  auto dc = Dc(hdc);
  return dc ? dc->s.mapMode : 0;
}

// Generates the origin functions. The old value is stored through lppt before the change, and
// offset selects adding over replacing.
#define PF_ORG_FN(Name, field, offset)                                  \
  BOOL WINAPI Name(HDC hdc, int x, int y, LPPOINT lppt) {               \
    auto dc = Dc(hdc);                                                  \
    if (!dc) return FALSE;                                              \
    if (lppt) *lppt = dc->s.field;                                      \
    if (offset) {                                                       \
      dc->s.field.x += x;                                               \
      dc->s.field.y += y;                                               \
    } else {                                                            \
      dc->s.field.x = x;                                                \
      dc->s.field.y = y;                                                \
    }                                                                   \
    return TRUE;                                                        \
  }
// No clipChanged is needed here: the selected clip is held in device coordinates, which these
// origins don't affect.
PF_ORG_FN(SetViewportOrgEx, vpOrg, false)
PF_ORG_FN(OffsetViewportOrgEx, vpOrg, true)
PF_ORG_FN(SetWindowOrgEx, winOrg, false)
PF_ORG_FN(OffsetWindowOrgEx, winOrg, true)
#undef PF_ORG_FN

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  auto dc = Dc(hdc);
  if (!dc || !lppoint) return FALSE;
  *lppoint = dc->s.vpOrg;
  return TRUE;
}

BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  auto dc = Dc(hdc);
  if (!dc || !lppoint) return FALSE;
  *lppoint = dc->s.winOrg;
  return TRUE;
}

// Modes with fixed extents ignore the new value yet report success. The old extent is written out
// in that case too, and also when a zero extent is refused.
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  auto dc = Dc(hdc);
  if (!dc) return FALSE;
  if (lpsz) *lpsz = dc->s.vpExt;
  if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;  // ignored
  if (x == 0 || y == 0) return FALSE;
  dc->s.vpExt = {x, y};
  FixIsotropic(dc->s);
  return TRUE;
}

// In MM_ISOTROPIC the window extent is kept as given and the viewport extent is cut to match.
// Starting from a viewport of 96 by -96, a window of 200 by 100 leaves 96 by -48. Setting the
// window first and the viewport second therefore avoids cutting from an already reduced viewport.
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  auto dc = Dc(hdc);
  if (!dc) return FALSE;
  if (lpsz) *lpsz = dc->s.winExt;
  if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->s.winExt = {x, y};
  FixIsotropic(dc->s);
  return TRUE;
}

BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  auto dc = Dc(hdc);
  if (!dc || !lpsize) return FALSE;
  *lpsize = dc->s.vpExt;
  return TRUE;
}

BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
  auto dc = Dc(hdc);
  if (!dc || !lpsize) return FALSE;
  *lpsize = dc->s.winExt;
  return TRUE;
}

// Going through the setter keeps its rules on modes, zero results and equal scales: 96 scaled by 3
// / 2 asks for 144.
BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  auto dc = Dc(hdc);
  if (!dc || xd == 0 || yd == 0) return FALSE;
  SIZE e = dc->s.vpExt;
  return SetViewportExtEx(hdc, MulDiv(e.cx, xn, xd), MulDiv(e.cy, yn, yd), lpsz);
}

BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  auto dc = Dc(hdc);
  if (!dc || xd == 0 || yd == 0) return FALSE;
  SIZE e = dc->s.winExt;
  return SetWindowExtEx(hdc, MulDiv(e.cx, xn, xd), MulDiv(e.cy, yn, yd), lpsz);
}

// Points are converted in place. A count of zero or less succeeds without touching the array.
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  auto dc = Dc(hdc);
  if (!dc || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->toLogical(lppt[i].x, lppt[i].y);
  return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  auto dc = Dc(hdc);
  if (!dc || (c > 0 && !lppt)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->toDevice(lppt[i].x, lppt[i].y);
  return TRUE;
}

// Generates a setter and getter pair. A value outside lo to hi leaves the state unchanged and
// returns 0, the same answer as for a bad DC.
#define PF_ATTR_FN(SetName, GetName, Type, field, lo, hi)  \
  Type WINAPI SetName(HDC hdc, Type v) {                   \
    auto dc = Dc(hdc);                                     \
    if (!dc || (Type)v < (Type)(lo) || (Type)v > (Type)(hi)) return 0; \
    Type prev = (Type)dc->s.field;                         \
    dc->s.field = v;                                       \
    return prev;                                           \
  }                                                        \
  Type WINAPI GetName(HDC hdc) {                           \
    auto dc = Dc(hdc);                                     \
    return dc ? (Type)dc->s.field : 0;                     \
  }
PF_ATTR_FN(SetROP2, GetROP2, int, rop2, R2_BLACK, R2_WHITE)
PF_ATTR_FN(SetBkMode, GetBkMode, int, bkMode, TRANSPARENT, OPAQUE)
PF_ATTR_FN(SetPolyFillMode, GetPolyFillMode, int, polyFill, ALTERNATE, WINDING)
PF_ATTR_FN(SetStretchBltMode, GetStretchBltMode, int, stretchMode, BLACKONWHITE, HALFTONE)
PF_ATTR_FN(SetTextCharacterExtra, GetTextCharacterExtra, int, charExtra, -0x7fffffff, 0x7fffffff)
#undef PF_ATTR_FN

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  auto dc = Dc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF prev = dc->s.bk;
  // The colour is stored as given, so a palette index is resolved at drawing time against the
  // palette then selected.
  dc->s.bk = color;
  return prev;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  auto dc = Dc(hdc);
  return dc ? dc->s.bk : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  auto dc = Dc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF prev = dc->s.text;
  dc->s.text = color;
  return prev;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  auto dc = Dc(hdc);
  return dc ? dc->s.text : CLR_INVALID;
}

// The flags are stored unchecked. Failure is GDI_ERROR because 0 is a valid alignment, left and
// top.
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  auto dc = Dc(hdc);
  if (!dc) return GDI_ERROR;
  UINT prev = dc->s.textAlign;
  dc->s.textAlign = align;
  return prev;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  auto dc = Dc(hdc);
  return dc ? dc->s.textAlign : GDI_ERROR;
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = Dc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->s.brushOrg;
  dc->s.brushOrg = {x, y};
  return TRUE;
}

BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  auto dc = Dc(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->s.brushOrg;
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  auto dc = Dc(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->s.cur;
  return TRUE;
}

BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT lppt) {
  auto dc = Dc(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->origin;
  return TRUE;
}

// ---- clipping ----

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  auto dc = Dc(hdc);
  if (!dc) return ERROR;
  if (!hrgn) {
    if (mode != RGN_COPY) return ERROR;
    dc->s.clip.reset();
  } else {
    auto r = Lookup<RegionObj>(hrgn, GType::Region);
    if (!r) return ERROR;
    if (mode == RGN_COPY || !dc->s.clip) {
      if (mode == RGN_COPY || mode == RGN_AND || mode == RGN_OR) dc->s.clip = r->rgn;
      else {
        Surface* t = dc->target();
        // Having no clip stands for the whole surface, expressed relative to the DC: a 100 by 80
        // surface with origin (10, 5) gives (-10, -5) to (90, 75). effectiveClip adds the origin
        // back later.
        Region all = Region::FromRect(-dc->origin.x, -dc->origin.y, t ? t->width - dc->origin.x : 0,
                                      t ? t->height - dc->origin.y : 0);
        dc->s.clip = Region::Combine(all, r->rgn, mode);
      }
    } else {
      dc->s.clip = Region::Combine(*dc->s.clip, r->rgn, mode);
    }
  }
  dc->clipChanged();
  // The result describes the effective clip, so the visible region and surface bounds can make it
  // empty even when the selected region isn't.
  return dc->effectiveClip().kind();
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

namespace {
// The rectangle is logical and is converted once, so later changes to the mapping don't move the
// clip.
int ClipWithRect(HDC hdc, int l, int t, int r, int b, int mode) {
  auto dc = Dc(hdc);
  if (!dc) return ERROR;
  POINT a = dc->toDevice(l, t), c = dc->toDevice(r, b);
  Region rr = Region::FromRect(a.x, a.y, c.x, c.y);
  // Without a clip the rectangle is combined with the whole surface; otherwise excluding it would
  // have nothing to cut from.
  if (!dc->s.clip) {
    Surface* tg = dc->target();
    Region all = Region::FromRect(-dc->origin.x, -dc->origin.y, tg ? tg->width - dc->origin.x : 0,
                                  tg ? tg->height - dc->origin.y : 0);
    dc->s.clip = Region::Combine(all, rr, mode);
  } else {
    dc->s.clip = Region::Combine(*dc->s.clip, rr, mode);
  }
  dc->clipChanged();
  return dc->effectiveClip().kind();
}
}  // namespace

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipWithRect(hdc, left, top, right, bottom, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipWithRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  auto dc = Dc(hdc);
  if (!dc) return ERROR;
  if (dc->s.clip) {
    // The logical offset in device pixels with its sign: in modes where y grows upwards a
    // positive y moves the clip up the surface.
    POINT from = dc->toDevice(0, 0), to = dc->toDevice(x, y);
    // Subtracting the mapped zero point removes the origins: in MM_TEXT with a viewport origin of
    // 20, x = 5 maps to 25 and 20, a move of 5.
    dc->s.clip->offset(to.x - from.x, to.y - from.y);
    dc->clipChanged();
  }
  return dc->effectiveClip().kind();
}

// The box comes from the effective clip and travels back from surface to device to logical. The
// corners are sorted at the end because the mapping may flip an axis.
int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  auto dc = Dc(hdc);
  if (!dc || !lprect) return ERROR;
  const Region& c = dc->effectiveClip();
  RECT b = c.box();
  OffsetRect(&b, -dc->origin.x, -dc->origin.y);
  POINT p1 = dc->toLogical(b.left, b.top), p2 = dc->toLogical(b.right, b.bottom);
  *lprect = {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
  return c.kind();
}

// Reports the clip selected by the program, in device coordinates and without the visible region.
// The result is 1 when it was copied, 0 when none is set with hrgn left alone, and -1 for a bad
// handle.
int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = Dc(hdc);
  auto r = Lookup<RegionObj>(hrgn, GType::Region);
  if (!dc || !r) return -1;
  if (!dc->s.clip) return 0;
  r->rgn = *dc->s.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  auto dc = Dc(hdc);
  // An unknown DC gives -1, which is distinct from 0 for a hidden point but also counts as true in
  // a plain test.
  if (!dc) return -1;
  POINT p = dc->toDevice(x, y);
  return dc->effectiveClip().contains(p.x + dc->origin.x, p.y + dc->origin.y);
}

// One visible part of the rectangle is enough; it needn't lie wholly inside the clip.
BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
  auto dc = Dc(hdc);
  if (!dc || !lprect) return FALSE;
  RECT r = LogicalRectToSurface(*dc, lprect->left, lprect->top, lprect->right, lprect->bottom);
  return dc->effectiveClip().intersects(r);
}

PF_END_C
