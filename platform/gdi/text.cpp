// Text: logical fonts realised on the layer's bitmap fonts, text output with alignment, opaque
// and clipping rectangles, measuring, tabbed text, DrawText's layout and GrayString.
#include <algorithm>
#include <cstring>
#include <string>

#include "objects.h"
#include "pfi/paths.h"

namespace pf::gdi {

// Turns the DC's logical font into a device-size request. The sign of lfHeight tells character
// height from cell height, so only the magnitude is scaled and the sign is put back; 0 is passed
// on as 0. Without a selected font a zeroed LOGFONTA is used.
std::shared_ptr<const pf::font::Face> DcFace(DCObj& dc) {
  const LOGFONTA& lf = dc.s.font ? dc.s.font->lf : LOGFONTA{};
  pf::font::Request rq;
  int h = lf.lfHeight;
  rq.height = h == 0 ? 0 : (h < 0 ? -dc.scaleY(-h) : dc.scaleY(h));
  rq.width = lf.lfWidth ? dc.scaleX(lf.lfWidth) : 0;
  rq.weight = lf.lfWeight;
  rq.italic = lf.lfItalic != 0;
  rq.underline = lf.lfUnderline != 0;
  rq.strikeOut = lf.lfStrikeOut != 0;
  rq.charSet = lf.lfCharSet;
  rq.pitchAndFamily = lf.lfPitchAndFamily;
  // The length is capped at LF_FACESIZE, so a name filling the whole array needs no terminator.
  rq.faceName.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  return pf::font::Realize(rq);
}

namespace {

// Device lengths back to logical ones (MM_TEXT: the same).
int LogicalX(const DCObj& dc, int v) {
  if (dc.s.mapMode == MM_TEXT) return v;
  // The sign is dropped because callers want lengths, also where an axis is flipped. With a window
  // extent of 1000 and a viewport extent of 500, 20 pixels give 40 units.
  return std::abs(MulDiv(v, dc.s.winExt.cx, dc.s.vpExt.cx));
}
int LogicalY(const DCObj& dc, int v) {
  if (dc.s.mapMode == MM_TEXT) return v;
  return std::abs(MulDiv(v, dc.s.winExt.cy, dc.s.vpExt.cy));
}

// A face together with the extra spacing per character, in device units. It holds references only,
// so the shared pointer from DcFace must stay alive as long as the Run does.
struct Run {
  const pf::font::Face& face;
  const pf::font::Metrics& m;
  int extra;
  explicit Run(const pf::font::Face& f, int charExtra) : face(f), m(f.metrics()), extra(charExtra) {}
  int advance(uint8_t c) const { return face.advance(c) + extra; }
  int width(const char* s, int n) const {
    int w = 0;
    // The cast to an unsigned byte keeps characters above 127 from becoming negative.
    for (int i = 0; i < n; ++i) w += advance((uint8_t)s[i]);
    return w;
  }
};

// Draws one glyph with its top-left at (x, y) in surface coordinates, in colour c, inside
// the DC's clip and, when given, inside `limit` (surface coordinates).
void DrawGlyph(DCObj& dc, const pf::font::Glyph& g, int x, int y, uint32_t c, const RECT* limit) {
  Surface* t = dc.target();
  if (!t || !g.bits) return;
  const Region& clip = dc.effectiveClip();
  for (int row = 0; row < g.height; ++row) {
    int yy = y + row;
    if (limit && (yy < limit->top || yy >= limit->bottom)) continue;
    // The clip is walked band by band, so one lookup per glyph row gives all visible x intervals.
    // The clip is also what keeps yy and xx on the surface, so it must not reach beyond it.
    const Band* band = clip.bandAt(yy);
    if (!band) continue;
    const uint8_t* bits = g.bits + (size_t)row * g.stride;
    uint32_t* out = t->row(yy);
    for (size_t i = 0; i + 1 < band->xs.size(); i += 2) {
      // The span to paint is the overlap of the clip interval with the glyph cell; if they do not
      // meet, e is not above a and the loop below does nothing.
      int a = std::max(band->xs[i], x), e = std::min(band->xs[i + 1], x + g.width);
      if (limit) {
        a = std::max<int>(a, limit->left);
        e = std::min<int>(e, limit->right);
      }
      for (int xx = a; xx < e; ++xx) {
        int col = xx - x;
        // Bits run from the most significant down: column 10 is in byte 1 under mask 0x80 >> 2,
        // that is 0x20.
        if (bits[col >> 3] & (0x80 >> (col & 7))) out[xx] = c;
      }
    }
  }
}

// Text at a surface position (top-left of the cell), with per-character advances given or from
// the font; draws background, glyphs, underline and strike-out. Answers the width drawn.
int DrawRun(DCObj& dc, const Run& run, int x, int y, const char* s, int n, const INT* dx, bool opaqueCells,
            const RECT* limit, int underlineFrom = -1) {
  const auto& m = run.m;
  int total = 0;
  // The total must be known before any glyph is drawn, since the background is painted first.
  // Given dx values are logical and get scaled; the font's advances are already in device units.
  for (int i = 0; i < n; ++i) total += dx ? dc.scaleX(dx[i]) : run.advance((uint8_t)s[i]);
  // The background is filled once for the whole run, not cell by cell, so that a glyph reaching
  // into its neighbour's cell is not erased by it. The overhang widens it for the last glyph.
  if (opaqueCells) {
    RECT cell{x, y, x + total + m.overhang, y + m.height};
    if (limit) IntersectRect(&cell, &cell, limit);
    RealBrush b;
    b.null = false;
    b.color = dc.pixel(dc.s.bk);
    FillSurfaceRect(dc, cell, b, R2_COPYPEN);
  }
  uint32_t c = dc.pixel(dc.s.text);
  int pen = x;
  for (int i = 0; i < n; ++i) {
    uint8_t ch = (uint8_t)s[i];
    DrawGlyph(dc, run.face.glyph(ch), pen, y, c, limit);
    int adv = dx ? dc.scaleX(dx[i]) : run.advance(ch);
    // The single-character underline takes the glyph's own advance, without the extra spacing. The
    // default of -1 matches no index.
    if (i == underlineFrom) {
      RECT u{pen, y + m.ascent + m.underlinePosition, pen + run.face.advance(ch),
             y + m.ascent + m.underlinePosition + std::max(1, m.underlineThickness)};
      if (limit) IntersectRect(&u, &u, limit);
      RealBrush b;
      b.null = false;
      b.color = c;
      FillSurfaceRect(dc, u, b, R2_COPYPEN);
    }
    pen += adv;
  }
  auto bar = [&](int top) {
    RECT u{x, top, x + total, top + std::max(1, m.underlineThickness)};
    if (limit) IntersectRect(&u, &u, limit);
    RealBrush b;
    b.null = false;
    b.color = c;
    FillSurfaceRect(dc, u, b, R2_COPYPEN);
  };
  if (m.underline) bar(y + m.ascent + m.underlinePosition);
  // The strike-out offset is measured upwards from the baseline, the underline offset downwards.
  if (m.strikeOut) bar(y + m.ascent - m.strikeOutPosition);
  return total;
}

// The tab stop after `pos` (relative to the origin): a list of stops, one repeated interval,
// or every eight average character widths.
int NextTab(int pos, int nTabs, const INT* tabs, int origin, int ave, const DCObj& dc) {
  int rel = pos - origin;
  if (nTabs <= 0 || !tabs) {
    // A position exactly on a stop moves on to the next: with a step of 40, rel 39 gives 40 and
    // rel 40 gives 80. The minimum of 1 prevents a division by zero.
    int step = std::max(1, ave * 8);
    return origin + (rel / step + 1) * step;
  }
  if (nTabs == 1) {
    int step = std::max(1, dc.scaleX(tabs[0]));
    return origin + (rel / step + 1) * step;
  }
  // The first stop strictly beyond rel is taken, so the list has to ascend. Stops 50 and 100 with
  // rel 50 give 100.
  for (int i = 0; i < nTabs; ++i) {
    int t = dc.scaleX(std::abs(tabs[i]));
    if (t > rel) return origin + t;
  }
  // Past the last stop a tab is as wide as a space.
  return -1;
}

// Tabbed text in surface coordinates; draws when `draw`; answers the width.
int Tabbed(DCObj& dc, const Run& run, int x, int y, const char* s, int n, int nTabs, const INT* tabs, int origin,
           bool draw, bool opaque, const RECT* limit) {
  // Alternates between a stretch without tabs and a jump to the next stop. Measuring and drawing
  // move the pen by the same arithmetic, so a measured width matches what is later drawn with the
  // same stops and origin.
  int pen = x;
  int i = 0;
  while (i < n) {
    int j = i;
    while (j < n && s[j] != '\t') ++j;
    if (j > i) {
      if (draw) DrawRun(dc, run, pen, y, s + i, j - i, nullptr, opaque, limit);
      pen += run.width(s + i, j - i);
    }
    if (j < n) {
      int next = NextTab(pen, nTabs, tabs, origin, run.m.aveCharWidth, dc);
      if (next < 0) next = pen + run.advance(' ');
      // DrawRun paints the background behind characters only, so the space that a tab jumps over
      // is filled here.
      if (draw && opaque) {
        RECT gap{pen, y, next, y + run.m.height};
        if (limit) IntersectRect(&gap, &gap, limit);
        RealBrush b;
        b.null = false;
        b.color = dc.pixel(dc.s.bk);
        FillSurfaceRect(dc, gap, b, R2_COPYPEN);
      }
      pen = next;
      ++j;
    }
    i = j;
  }
  return pen - x;
}

// Removes '&' markers and turns "&&" into a single '&'. The index set is a position in the
// returned string, not in s: "a&&b&c" gives "a&bc" with underline 3. With several markers the last
// one wins, and without one it stays -1.
std::string StripPrefix(const char* s, int n, int* underline) {
  std::string out;
  *underline = -1;
  for (int i = 0; i < n; ++i) {
    if (s[i] == '&') {
      if (i + 1 < n && s[i + 1] == '&') {
        out += '&';
        ++i;
        continue;
      }
      // A '&' at the very end has no character to mark, so it is dropped and the index is left as
      // it was.
      if (i + 1 < n) *underline = (int)out.size();
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObj>();
  f->lf = *lplf;
  // The caller's name may fill the array without a terminator, so the last byte is forced to zero
  // in the object's own copy.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)AddObject(f);
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = (BYTE)bItalic;
  lf.lfUnderline = (BYTE)bUnderline;
  lf.lfStrikeOut = (BYTE)bStrikeOut;
  lf.lfCharSet = (BYTE)iCharSet;
  lf.lfOutPrecision = (BYTE)iOutPrecision;
  lf.lfClipPrecision = (BYTE)iClipPrecision;
  lf.lfQuality = (BYTE)iQuality;
  lf.lfPitchAndFamily = (BYTE)iPitchAndFamily;
  // The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so a longer name is
  // cut and still terminated.
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

int WINAPI AddFontResourceA(LPCSTR lpFileName) {
  if (!lpFileName) return 0;
  pf::HostPath hp;
  if (pf::ToHost(lpFileName, hp) != 0 || !hp.exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return pf::font::AddFontFile(hp.host);
}

BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName) {
  if (!lpFileName) return FALSE;
  pf::HostPath hp;
  // Unlike AddFontResourceA this does not ask whether the file exists, so a font whose file has
  // since gone can still be handed to RemoveFontFile.
  if (pf::ToHost(lpFileName, hp) != 0) return FALSE;
  return pf::font::RemoveFontFile(hp.host) ? TRUE : FALSE;
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                        const INT* lpDx) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  if (!lpString && c > 0) return FALSE;
  auto face = DcFace(*dc);
  Run run(*face, dc->scaleX(dc->s.charExtra));
  const auto& m = run.m;
  int n = (int)c;
  int width = 0;
  // The width is summed in device units by the same rule as in DrawRun, because right and centre
  // alignment must know it before drawing starts.
  for (int i = 0; i < n; ++i) width += lpDx ? dc->scaleX(lpDx[i]) : run.advance((uint8_t)lpString[i]);
  UINT align = dc->s.textAlign;
  // With TA_UPDATECP the text starts at the DC's current position and the x and y arguments are
  // ignored.
  POINT at = (align & TA_UPDATECP) ? dc->s.cur : POINT{x, y};
  POINT p = dc->toDevice(at.x, at.y);
  // toDevice gives a point relative to the DC; adding the origin makes it a surface position,
  // which the drawing helpers expect.
  p.x += dc->origin.x;
  p.y += dc->origin.y;
  int left = p.x;
  // TA_CENTER contains the bits of TA_RIGHT, so it serves as the mask for the horizontal choice.
  // With p.x = 100 and a width of 30, text starts at 70 for right and 85 for centre.
  switch (align & TA_CENTER) {
    case TA_RIGHT: left = p.x - width; break;
    case TA_CENTER: left = p.x - width / 2; break;
    default: break;
  }
  int top = p.y;
  // TA_BASELINE likewise covers the bit of TA_BOTTOM. The default treats p.y as the top of the
  // cell.
  switch (align & TA_BASELINE) {
    case TA_BOTTOM: top = p.y - m.height; break;
    case TA_BASELINE: top = p.y - m.ascent; break;
    default: break;
  }
  RECT limit{};
  // A rectangle without either option has no effect.
  bool haveRect = lprect && (options & (ETO_OPAQUE | ETO_CLIPPED));
  if (haveRect) limit = LogicalRectToSurface(*dc, lprect->left, lprect->top, lprect->right, lprect->bottom);
  // The rectangle is filled before the text is drawn and regardless of the background mode, which
  // governs only the fill behind the characters.
  if (haveRect && (options & ETO_OPAQUE)) {
    RealBrush b;
    b.null = false;
    b.color = dc->pixel(dc->s.bk);
    FillSurfaceRect(*dc, limit, b, R2_COPYPEN);
  }
  bool clipped = haveRect && (options & ETO_CLIPPED);
  DrawRun(*dc, run, left, top, lpString, n, lpDx, dc->s.bkMode == OPAQUE, clipped ? &limit : nullptr);
  // The current position is logical, so the device width is converted back. Left-aligned text
  // moves it right, right-aligned text moves it left, and centred text leaves it alone.
  if (align & TA_UPDATECP) {
    int lw = LogicalX(*dc, width);
    if ((align & TA_CENTER) == TA_LEFT) dc->s.cur.x += lw;
    else if ((align & TA_CENTER) == TA_RIGHT) dc->s.cur.x -= lw;
  }
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  // A negative count has to be refused here, since the cast below would turn it into a huge
  // unsigned one.
  if (c < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, (UINT)c, nullptr);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  DcAccess dc(hdc);
  if (!dc || !psizl || c < 0 || (c > 0 && !lpString)) return FALSE;
  dc.readOnly();
  auto face = DcFace(*dc);
  Run run(*face, dc->scaleX(dc->s.charExtra));
  // The run is summed in device units and converted once, so rounding does not build up from
  // character to character.
  psizl->cx = LogicalX(*dc, run.width(lpString, c));
  psizl->cy = LogicalY(*dc, run.m.height);
  return TRUE;
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentPoint32A(hdc, lpString, c, lpsz);
}

BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR s, int n, int nMaxExtent, LPINT lpnFit, LPINT lpnDx, LPSIZE size) {
  DcAccess dc(hdc);
  if (!dc || !size || n < 0 || (n > 0 && !s)) return FALSE;
  dc.readOnly();
  auto face = DcFace(*dc);
  Run run(*face, dc->scaleX(dc->s.charExtra));
  int w = 0, fit = 0;
  for (int i = 0; i < n; ++i) {
    w += run.advance((uint8_t)s[i]);
    int lw = LogicalX(*dc, w);
    // Without lpnFit the limit does not apply and every entry of lpnDx is filled. The entries are
    // running totals: in MM_TEXT, four characters of 8 with a limit of 20 give a fit of 2, entries
    // 8 and 16, and a size of 32, as the size covers the whole string.
    if (lw <= nMaxExtent || !lpnFit) ++fit;
    if (lpnDx && (lw <= nMaxExtent || !lpnFit)) lpnDx[i] = lw;
  }
  if (lpnFit) *lpnFit = fit;
  size->cx = LogicalX(*dc, w);
  size->cy = LogicalY(*dc, run.m.height);
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  DcAccess dc(hdc);
  if (!dc || !tm) return FALSE;
  dc.readOnly();
  auto face = DcFace(*dc);
  const auto& m = face->metrics();
  // Lengths are converted to logical units; weight, aspect, character codes and flags are not
  // lengths and are copied as they are.
  tm->tmHeight = LogicalY(*dc, m.height);
  tm->tmAscent = LogicalY(*dc, m.ascent);
  tm->tmDescent = LogicalY(*dc, m.descent);
  tm->tmInternalLeading = LogicalY(*dc, m.internalLeading);
  tm->tmExternalLeading = LogicalY(*dc, m.externalLeading);
  tm->tmAveCharWidth = LogicalX(*dc, m.aveCharWidth);
  tm->tmMaxCharWidth = LogicalX(*dc, m.maxCharWidth);
  tm->tmWeight = m.weight;
  tm->tmOverhang = LogicalX(*dc, m.overhang);
  tm->tmDigitizedAspectX = m.digitizedAspectX;
  tm->tmDigitizedAspectY = m.digitizedAspectY;
  tm->tmFirstChar = m.firstChar;
  tm->tmLastChar = m.lastChar;
  tm->tmDefaultChar = m.defaultChar;
  tm->tmBreakChar = m.breakChar;
  tm->tmItalic = m.italic;
  tm->tmUnderlined = m.underline;
  tm->tmStruckOut = m.strikeOut;
  tm->tmPitchAndFamily = m.pitchAndFamily;
  tm->tmCharSet = m.charSet;
  return TRUE;
}

BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  DcAccess dc(hdc);
  // Characters are single bytes, so codes above 255 are refused before the cast in the loop could
  // wrap them.
  if (!dc || !lpBuffer || iFirst > iLast || iLast > 255) return FALSE;
  dc.readOnly();
  auto face = DcFace(*dc);
  // These widths come straight from the face, without the DC's extra spacing that Run::advance
  // adds.
  for (UINT c = iFirst; c <= iLast; ++c) lpBuffer[c - iFirst] = LogicalX(*dc, face->advance((uint8_t)c));
  return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidthA(hdc, iFirst, iLast, lpBuffer);
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  DcAccess dc(hdc);
  if (!dc) return 0;
  dc.readOnly();
  std::string name = DcFace(*dc)->faceName();
  // A null buffer asks for the size needed, terminator included.
  if (!lpName) return (int)name.size() + 1;
  if (c <= 0) return 0;
  // One byte is kept for the terminator, which the result also counts: a six-letter name with c =
  // 4 copies three letters and returns 4.
  int n = std::min<int>(c - 1, (int)name.size());
  std::memcpy(lpName, name.data(), (size_t)n);
  lpName[n] = 0;
  return n + 1;
}

LONG WINAPI TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                           const INT* lpnTabStopPositions, int nTabOrigin) {
  DcAccess dc(hdc);
  if (!dc || chCount < 0 || (chCount > 0 && !lpString)) return 0;
  auto face = DcFace(*dc);
  Run run(*face, dc->scaleX(dc->s.charExtra));
  POINT at = (dc->s.textAlign & TA_UPDATECP) ? dc->s.cur : POINT{x, y};
  POINT p = dc->toDevice(at.x, at.y);
  // The tab origin is a logical x like the text position, so it takes the same path to the
  // surface; only its x is used.
  POINT o = dc->toDevice(nTabOrigin, 0);
  int w = Tabbed(*dc, run, p.x + dc->origin.x, p.y + dc->origin.y, lpString, chCount, nTabPositions,
                 lpnTabStopPositions, o.x + dc->origin.x, true, dc->s.bkMode == OPAQUE, nullptr);
  if (dc->s.textAlign & TA_UPDATECP) dc->s.cur.x += LogicalX(*dc, w);
  // The width goes into the low word and the height into the high word, both in logical units.
  return MAKELONG(LogicalX(*dc, w), LogicalY(*dc, run.m.height));
}

DWORD WINAPI GetTabbedTextExtentA(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                                  const INT* lpnTabStopPositions) {
  DcAccess dc(hdc);
  if (!dc || chCount < 0 || (chCount > 0 && !lpString)) return 0;
  dc.readOnly();
  auto face = DcFace(*dc);
  Run run(*face, dc->scaleX(dc->s.charExtra));
  // Nothing is drawn, so the position is arbitrary; starting at 0 with origin 0 puts the stops
  // relative to the start of the string.
  int w = Tabbed(*dc, run, 0, 0, lpString, chCount, nTabPositions, lpnTabStopPositions, 0, false, false, nullptr);
  return (DWORD)MAKELONG(LogicalX(*dc, w), LogicalY(*dc, run.m.height));
}

// Works in passes: split the text into lines, shorten those that need ellipses, measure, then
// either report the rectangle or draw. Layout is done in surface units, and results are converted
// to logical ones at the end.
int WINAPI DrawTextExA(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp) {
  DcAccess dc(hdc);
  if (!dc || !lprc || (!lpchText && cchText != 0)) return 0;
  if (cchText < 0) cchText = lpchText ? (int)std::strlen(lpchText) : 0;
  auto face = DcFace(*dc);
  Run run(*face, dc->scaleX(dc->s.charExtra));
  const auto& m = run.m;
  int tabChars = 8;
  // With DT_TABSTOP, bits 8 to 15 hold the tab width instead of flags. They must be cleared before
  // the tests below, or a width would be read as DT_NOCLIP, DT_CALCRECT or DT_NOPREFIX.
  if (format & DT_TABSTOP) {
    tabChars = (int)((format >> 8) & 0xff);
    format &= ~0xff00u;
    if (tabChars == 0) tabChars = 8;
  }
  if (lpdtp && lpdtp->iTabLength > 0) tabChars = lpdtp->iTabLength;
  // DT_SINGLELINE overrides word breaking.
  bool single = format & DT_SINGLELINE, wordBreak = (format & DT_WORDBREAK) && !single;
  bool prefix = !(format & DT_NOPREFIX), expandTabs = format & DT_EXPANDTABS;
  bool calc = format & DT_CALCRECT;
  int lineH = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);

  RECT box = LogicalRectToSurface(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
  int marginL = lpdtp ? dc->scaleX(lpdtp->iLeftMargin) : 0, marginR = lpdtp ? dc->scaleX(lpdtp->iRightMargin) : 0;
  // The margins narrow the area in which text is laid out; the clip rectangle further down adds
  // them back.
  box.left += marginL;
  box.right -= marginR;
  int maxW = box.right - box.left;
  int tabStep = std::max(1, m.aveCharWidth * tabChars);

  // Width of a piece of a line as drawn (prefix characters removed, tabs expanded).
  auto pieceWidth = [&](const std::string& s) {
    if (!expandTabs) return run.width(s.data(), (int)s.size());
    INT step = tabStep;
    return Tabbed(*dc, run, 0, 0, s.data(), (int)s.size(), 1, &step, 0, false, false, nullptr);
  };
  struct Line {
    std::string text;  // prefix characters still in
  };
  std::vector<Line> lines;
  const char* s = lpchText ? lpchText : "";
  int n = cchText;
  auto shown = [&](const std::string& t) {
    // Measuring needs the visible text only, so the underline index is thrown away here and found
    // again when drawing.
    int u;
    return prefix ? StripPrefix(t.data(), (int)t.size(), &u) : t;
  };
  int i = 0;
  // The test includes n so that empty text still gives one line, and "a" followed by a newline
  // gives two, the second empty.
  while (i <= n) {
    int j = i;
    if (!single)
      while (j < n && s[j] != '\r' && s[j] != '\n') ++j;
    else
      j = n;
    std::string para(s + i, (size_t)(j - i));
    if (wordBreak) {
      // Breaks between words so that each line fits; a word wider than the rectangle stands alone.
      size_t k = 0;
      bool first = true;
      // The first flag lets an empty paragraph through once, so that a blank line keeps its
      // height.
      while (k < para.size() || first) {
        first = false;
        size_t end = k, lastFit = std::string::npos;
        while (end <= para.size()) {
          size_t wend = end;
          while (wend < para.size() && para[wend] != ' ' && para[wend] != '\t') ++wend;
          // Words are added while the piece fits. With room for seven equal characters, "one two
          // three" is tried as "one", "one two" and then whole; the last is too wide, so the line
          // ends at "one two". The first word is taken even if it is too wide.
          if (pieceWidth(shown(para.substr(k, wend - k))) > maxW && lastFit != std::string::npos) break;
          lastFit = wend;
          if (wend >= para.size()) break;
          end = wend + 1;
        }
        if (lastFit == std::string::npos) lastFit = para.size();
        lines.push_back({para.substr(k, lastFit - k)});
        k = lastFit;
        while (k < para.size() && para[k] == ' ') ++k;
        if (k >= para.size()) break;
      }
    } else {
      lines.push_back({para});
    }
    if (single || j >= n) break;
    // A carriage return followed by a line feed is one break; either of them alone is a break too.
    if (s[j] == '\r' && j + 1 < n && s[j + 1] == '\n') ++j;
    i = j + 1;
  }

  // Ellipses: the line shortened until it fits with "..." in its place.
  bool endEll = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS), pathEll = format & DT_PATH_ELLIPSIS;
  bool modified = false;
  // When only measuring, the text keeps its full length, so the reported rectangle fits it without
  // ellipses.
  if ((endEll || pathEll) && !calc) {
    for (Line& ln : lines) {
      if (pieceWidth(shown(ln.text)) <= maxW) continue;
      std::string t = ln.text;
      if (pathEll) {
        size_t slash = t.find_last_of('\\');
        // The part from the last backslash on is kept and the part before it shrinks from its end,
        // as in "C:\di...\file.txt". Without a backslash the whole text is the tail.
        std::string tail = slash == std::string::npos ? t : t.substr(slash);
        std::string head = slash == std::string::npos ? std::string() : t.substr(0, slash);
        while (!head.empty() && pieceWidth(shown(head + "..." + tail)) > maxW) head.pop_back();
        // If the head ran out and the text is still too wide, the loop below removes the
        // characters right after the dots, so the end of the name survives longest.
        t = head + "..." + tail;
        while (pieceWidth(shown(t)) > maxW && t.size() > 3) t.erase(3, 1);
      } else {
        while (!t.empty() && pieceWidth(shown(t + "...")) > maxW) t.pop_back();
        t += "...";
      }
      ln.text = t;
      modified = true;
    }
  }
  // Only a one-line result is written back. It still contains its '&' markers, and the caller's
  // buffer must have room for cchText + 4 bytes.
  if (modified && (format & DT_MODIFYSTRING) && lines.size() == 1 && lpchText) {
    // The string grows by at most four characters, as the platform allows for.
    std::string t = lines[0].text;
    std::memcpy(lpchText, t.c_str(), std::min<size_t>(t.size() + 1, (size_t)cchText + 4));
  }

  int totalH = lineH * (int)lines.size();
  int widest = 0;
  for (Line& ln : lines) widest = std::max(widest, pieceWidth(shown(ln.text)));
  int top = box.top;
  // Vertical placement applies to single-line text only. In a box 40 high, a line of 16 starts 12
  // below the top when centred.
  if (single && (format & DT_VCENTER)) top = box.top + (box.bottom - box.top - totalH) / 2;
  else if (single && (format & DT_BOTTOM)) top = box.bottom - totalH;

  // Only the caller's rectangle is changed and nothing is drawn. Its top stays, and so does the
  // middle, right or left edge, depending on the alignment; the left-aligned case also adds both
  // margins to the width.
  if (calc) {
    RECT r = *lprc;
    int lw = LogicalX(*dc, widest), lh = LogicalY(*dc, totalH);
    if (format & DT_CENTER) {
      int mid = (r.left + r.right) / 2;
      r.left = mid - lw / 2;
      r.right = r.left + lw;
    } else if (format & DT_RIGHT) {
      r.left = r.right - lw;
    } else {
      r.right = r.left + lw + LogicalX(*dc, marginL + marginR);
    }
    r.bottom = r.top + lh;
    *lprc = r;
    if (lpdtp) lpdtp->uiLengthDrawn = (UINT)cchText;
    return lh;
  }

  RECT limit = box;
  limit.left -= marginL;
  limit.right += marginR;
  // A null limit makes the helpers clip to the DC's own region only.
  const RECT* lim = (format & DT_NOCLIP) ? nullptr : &limit;
  int y = top;
  bool opaque = dc->s.bkMode == OPAQUE;
  for (Line& ln : lines) {
    int u = -1;
    // The markers are stripped only now, because the index of the underlined character refers to
    // the stripped text that is drawn.
    std::string t = prefix ? StripPrefix(ln.text.data(), (int)ln.text.size(), &u) : ln.text;
    int w = pieceWidth(t);
    int x = box.left;
    if (format & DT_CENTER) x = box.left + (maxW - w) / 2;
    else if (format & DT_RIGHT) x = box.right - w;
    if (expandTabs && t.find('\t') != std::string::npos) {
      INT step = tabStep;
      // The line's own x is the tab origin, so stops count from the start of each line and match
      // the widths measured from 0.
      Tabbed(*dc, run, x, y, t.data(), (int)t.size(), 1, &step, x, true, opaque, lim);
      // Tabbed cannot underline a single character, so the bar is drawn separately here.
      if (u >= 0) {
        // Underline position after tab expansion: measure the text before the character.
        int before = Tabbed(*dc, run, x, y, t.data(), u, 1, &step, x, false, false, nullptr);
        int cw = run.face.advance((uint8_t)t[(size_t)u]);
        RECT ur{x + before, y + m.ascent + m.underlinePosition, x + before + cw,
                y + m.ascent + m.underlinePosition + std::max(1, m.underlineThickness)};
        if (lim) IntersectRect(&ur, &ur, lim);
        RealBrush b;
        b.null = false;
        b.color = dc->pixel(dc->s.text);
        FillSurfaceRect(*dc, ur, b, R2_COPYPEN);
      }
    } else {
      DrawRun(*dc, run, x, y, t.data(), (int)t.size(), nullptr, opaque, lim, u);
    }
    y += lineH;
  }
  if (lpdtp) lpdtp->uiLengthDrawn = (UINT)cchText;
  int ret = LogicalY(*dc, totalH);
  // For centred or bottom-aligned text the result runs from the top of the box to the bottom of
  // the text: a box of 40 and a line of 16 give 12 + 16 = 28 when centred.
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) ret = LogicalY(*dc, top + totalH - box.top);
  return ret;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  // DT_MODIFYSTRING writes into the caller's text, as the platform does.
  return DrawTextExA(hdc, const_cast<LPSTR>(lpchText), cchText, lprc, format, nullptr);
}

BOOL WINAPI GrayStringA(HDC hDC, HBRUSH hBrush, GRAYSTRINGPROC lpOutputFunc, LPARAM lpData, int nCount, int X,
                        int Y, int nWidth, int nHeight) {
  auto target = Lookup<DCObj>(hDC, GType::DC);
  if (!target) return FALSE;
  const char* text = (const char*)lpData;
  // lpData is a string only when there is no output function; with one it belongs to the callback,
  // so it is neither measured nor read here.
  if (!lpOutputFunc && nCount == 0 && text) nCount = (int)std::strlen(text);
  if (nWidth == 0 || nHeight == 0) {
    SIZE sz{0, 0};
    if (text && !lpOutputFunc) GetTextExtentPoint32A(hDC, text, nCount, &sz);
    if (nWidth == 0) nWidth = sz.cx;
    if (nHeight == 0) nHeight = sz.cy;
  }
  if (nWidth <= 0 || nHeight <= 0) return lpOutputFunc ? lpOutputFunc(hDC, lpData, nCount) : TRUE;
  // Draw black on white into a monochrome bitmap, then paint every other pixel of the ink.
  HDC mem = CreateCompatibleDC(hDC);
  HBITMAP bm = CreateBitmap(nWidth, nHeight, 1, 1, nullptr);
  HGDIOBJ oldBm = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, nWidth, nHeight, WHITENESS);
  // The memory DC needs the target's font, or the text would not match the size measured on hDC.
  SelectObject(mem, target->s.hFont);
  SetTextColor(mem, 0);
  SetBkColor(mem, RGB(255, 255, 255));
  BOOL ok = lpOutputFunc ? lpOutputFunc(mem, lpData, nCount) : TextOutA(mem, 0, 0, text, nCount);
  if (ok) {
    // Pixels with an odd x + y turn white, which leaves a checkerboard of the ink: (0, 0) keeps
    // its colour and (1, 0) is cleared.
    for (int y = 0; y < nHeight; ++y)
      for (int x = 0; x < nWidth; ++x)
        if ((x + y) % 2 == 1) SetPixelV(mem, x, y, RGB(255, 255, 255));
    auto brush = hBrush ? BrushFromHandle(hBrush) : SysBrush(COLOR_WINDOWTEXT);
    HBRUSH hb = hBrush ? hBrush : GetSysColorBrush(COLOR_WINDOWTEXT);
    HGDIOBJ oldBrush = SelectObject(hDC, hb);
    // A monochrome source takes the destination's text colour for 0 bits and its background colour
    // for 1 bits, so black and white are set to pass the mask through unchanged. Both are restored
    // after the copy.
    COLORREF oldText = SetTextColor(hDC, 0), oldBk = SetBkColor(hDC, RGB(255, 255, 255));
    // Brush where the picture is black, destination elsewhere.
    BitBlt(hDC, X, Y, nWidth, nHeight, mem, 0, 0, 0x00B8074A);
    SetTextColor(hDC, oldText);
    SetBkColor(hDC, oldBk);
    SelectObject(hDC, oldBrush);
    (void)brush;
  }
  // The bitmap has to be selected out of the memory DC before it can be deleted.
  SelectObject(mem, oldBm);
  DeleteObject(bm);
  DeleteDC(mem);
  // If the output function or TextOutA failed, nothing was copied to hDC and that failure is the
  // result.
  return ok;
}

PF_END_C
