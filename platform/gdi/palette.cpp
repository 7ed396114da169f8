// Logical palettes. The display is a true-colour device, so realising a palette maps nothing;
// palettes still give colours to palette-index colour values and to DIB_PAL_COLORS tables.
#include <algorithm>

#include "objects.h"

namespace pf::gdi {

// Keeps logical palettes as lists of entries and answers colour queries against them. Palette
// handles are turned into objects by Pal, which sets the error for a bad one, so its callers only
// test for null. Selecting a palette records both the object and its handle in the DC state, while
// the system palette calls just check the DC and give fixed answers. The nearest entry is the one
// with the smallest squared RGB distance, and on a tie the lowest index wins.
UINT PaletteObj::nearest(COLORREF c) const {
  if (entries.empty()) return CLR_INVALID;
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < entries.size(); ++i) {
    const PALETTEENTRY& e = entries[i];
    long d = (long)(r - e.peRed) * (r - e.peRed) + (long)(g - e.peGreen) * (g - e.peGreen) +
             (long)(b - e.peBlue) * (b - e.peBlue);
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

}  // namespace pf::gdi

using namespace pf::gdi;

namespace {
std::shared_ptr<PaletteObj> Pal(HPALETTE h) {
  auto p = Lookup<PaletteObj>(h, GType::Palette);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}
}  // namespace

PF_BEGIN_C

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PaletteObj>();
  // The caller's memory must really hold palNumEntries entries after the header. They are copied,
  // so the LOGPALETTE may be freed afterwards.
  p->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return (HPALETTE)AddObject(p);
}

HPALETTE WINAPI CreateHalftonePalette(HDC) {
  auto p = std::make_shared<PaletteObj>();
  // A 6 x 6 x 6 colour cube of 216 entries, with index r * 36 + g * 6 + b. Steps of 51 reach
  // exactly 255: r = 5, g = 0, b = 2 is entry 182, colour (255, 0, 102).
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p->entries.push_back({(BYTE)(r * 51), (BYTE)(g * 51), (BYTE)(b * 51), 0});
  return (HPALETTE)AddObject(p);
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  auto p = Pal(hPal);
  // Both handles are checked before the DC changes, so a failed call leaves the old palette
  // selected.
  if (!dc || !p) return nullptr;
  HPALETTE prev = (HPALETTE)dc->s.hPalette;
  dc->s.palette = p;
  dc->s.hPalette = hPal;
  return prev;
}

UINT WINAPI RealizePalette(HDC hdc) {
  // Nothing changes in the system palette of a true-colour display.
  return Lookup<DCObj>(hdc, GType::DC) ? 0 : GDI_ERROR;
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto p = Pal(hpal);
  if (!p) return 0;
  // A null buffer asks for the size of the palette; start and count are ignored then.
  if (!pPalEntries) return (UINT)p->entries.size();
  UINT n = 0;
  // Stops at the end of the palette: start 250 and count 10 on 256 entries copies 6.
  for (UINT i = iStart; i < p->entries.size() && n < cEntries; ++i) pPalEntries[n++] = p->entries[i];
  return n;
}

UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
  auto p = Pal(hpal);
  if (!p || !pPalEntries || p->stock) return 0;
  UINT n = 0;
  for (UINT i = iStart; i < p->entries.size() && n < cEntries; ++i) p->entries[i] = pPalEntries[n++];
  return n;
}

BOOL WINAPI AnimatePalette(HPALETTE hPal, UINT iStartIndex, UINT cEntries, const PALETTEENTRY* ppe) {
  auto p = Pal(hPal);
  if (!p || !ppe) return FALSE;
  // Only entries made with PC_RESERVED change.
  for (UINT k = 0; k < cEntries && iStartIndex + k < p->entries.size(); ++k) {
    PALETTEENTRY& e = p->entries[iStartIndex + k];
    // The flag is tested on the old entry, and the new one replaces it flags and all. An entry
    // replaced by one without PC_RESERVED no longer animates.
    if (e.peFlags & PC_RESERVED) e = ppe[k];
  }
  return TRUE;
}

BOOL WINAPI ResizePalette(HPALETTE hpal, UINT n) {
  auto p = Pal(hpal);
  if (!p || n == 0 || n > 1024 || p->stock) return FALSE;
  // Growing adds black entries without flags; shrinking drops the tail.
  p->entries.resize(n, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  auto p = Pal(h);
  if (!p) return CLR_INVALID;
  return p->nearest(color & 0xFFFFFF);
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc) return CLR_INVALID;
  COLORREF c = dc->resolve(color);
  if (dc->mono()) return ToColor(MonoOf(ToPixel(c)));
  return c;
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  if (!Lookup<DCObj>(hdc, GType::DC)) return 0;
  // A true-colour display has no system palette.
  (void)iStart;
  (void)cEntries;
  (void)pPalEntries;
  return 0;
}

UINT WINAPI GetSystemPaletteUse(HDC hdc) { return Lookup<DCObj>(hdc, GType::DC) ? SYSPAL_STATIC : SYSPAL_ERROR; }

UINT WINAPI SetSystemPaletteUse(HDC hdc, UINT) { return Lookup<DCObj>(hdc, GType::DC) ? SYSPAL_STATIC : SYSPAL_ERROR; }

PF_END_C
