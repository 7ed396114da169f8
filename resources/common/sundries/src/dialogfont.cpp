// The dialog font model: sizes at the screen's resolution, base units measured on the screen.
#include "sundries/dialogfont.h"

#include <cstring>

namespace {

// Turns a font request (points, face, weight, italic) into a LOGFONT, a pixel height and the two
// base units that the dialog-unit conversions rest on. SetFont is the centre: the constructors and
// Read go through it, and it measures a temporary font on the screen. The display font is a
// separate GDI object built on demand from the stored LOGFONT, and a later SetFont rebuilds it if
// it exists. The free functions at the end make ordinary fonts by point size and keep two shared
// ones, which must be created before they can be fetched.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

RU_CDialogFont::RU_CDialogFont() { SetFont(0, nullptr, 700, 0); }

RU_CDialogFont::RU_CDialogFont(int points, LPCTSTR face, int weight, int italic) { SetFont(points, face, weight, italic); }

// The copy goes through SetFont and so measures for itself. The other object's display font is not
// taken over, so no GDI handle ends up with two owners.
RU_CDialogFont::RU_CDialogFont(const RU_CDialogFont& other) {
  SetFont(other.m_pointSize, other.m_faceName, other.m_weight, other.m_italic);
}

RU_CDialogFont::~RU_CDialogFont() { DeleteDisplayFont(); }

// The horizontal unit is the mean width of the 52 letters, rounded: an extent of 338 gives 338 /
// 26 = 13, then (13 + 1) / 2 = 7. The vertical unit is the full text height.
void RU_CDialogFont::MeasureBaseUnits(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE extent{};
  GetTextExtentPoint32A(screen, kLetters, 52, &extent);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(screen, &tm);
  // The old font goes back into the DC before the release, because the caller deletes the measured
  // font next and GDI must not have it selected then.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  m_baseUnitX = (extent.cx / 26 + 1) / 2;
  m_baseUnitY = tm.tmHeight;
}

// The sign of points picks the mode: positive is a point size, negative a height in pixels, and
// zero the stock system font, for which the other arguments are ignored.
void RU_CDialogFont::SetFont(int points, LPCTSTR face, int weight, int italic) {
  const int dpi = ScreenDpi();
  HFONT temporary = nullptr;
  bool stock = false;
  m_bSystem = points == 0;
  if (points != 0) {
    if (points > 0) {
      m_pointSize = points;
      // At 96 dpi, 8 points give (48 + 768) / 72 = 11 pixels and 10 points give 14.
      m_pixelHeight = (dpi / 2 + points * dpi) / 72;
    } else {
      m_pixelHeight = -points;
      // The point size is worked back from the pixels: -12 at 96 dpi gives (36 + 864) / 96 = 9.
      m_pointSize = (36 + m_pixelHeight * 72) / dpi;
    }
    m_faceName = face != nullptr ? face : "";
    m_weight = weight;
    m_italic = italic;
    std::memset(&m_logFont, 0, sizeof m_logFont);
    // A negative lfHeight asks GDI for the character height; a positive one would mean the cell
    // height, which includes internal leading.
    m_logFont.lfHeight = -m_pixelHeight;
    m_logFont.lfWeight = weight;
    m_logFont.lfItalic = static_cast<BYTE>(italic != 0);
    // At most LF_FACESIZE - 1 characters are copied, so the zero left by the memset still ends a
    // long name.
    std::strncpy(m_logFont.lfFaceName, m_faceName, LF_FACESIZE - 1);
    temporary = CreateFontIndirectA(&m_logFont);
  } else {
    temporary = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    stock = true;
    // The stock font's description is copied into the LOGFONT, so that CreateDisplayFont and
    // GetTextMetrics work the same way for the system font.
    GetObjectA(temporary, sizeof m_logFont, &m_logFont);
    m_pixelHeight = m_logFont.lfHeight < 0 ? -m_logFont.lfHeight : m_logFont.lfHeight;
    m_pointSize = m_pixelHeight * 72 / dpi;
    m_faceName = m_logFont.lfFaceName;
    m_weight = m_logFont.lfWeight;
    m_italic = m_logFont.lfItalic;
  }
  MeasureBaseUnits(temporary);
  if (!stock && temporary != nullptr) DeleteObject(temporary);
  // An existing display font is replaced to match the new LOGFONT. A handle taken from it before
  // this call is dead afterwards.
  if (m_displayFont.m_hObject != nullptr) {
    DeleteDisplayFont();
    CreateDisplayFont();
  }
}

// SetFont runs first to fill the fields, then the LOGFONT is written again with the size unscaled.
// At 96 dpi a size of 10 gives lfHeight -10 here, where SetFont gives -14.
void RU_CDialogFont::SetFontExact(int size, LPCTSTR face, int weight, int italic) {
  SetFont(size, face, weight, italic);
  std::memset(&m_logFont, 0, sizeof m_logFont);
  m_logFont.lfHeight = -size;
  m_logFont.lfWeight = weight;
  m_logFont.lfItalic = static_cast<BYTE>(italic != 0);
  std::strncpy(m_logFont.lfFaceName, face != nullptr ? face : "", LF_FACESIZE - 1);
  HFONT temporary = CreateFontIndirectA(&m_logFont);
  MeasureBaseUnits(temporary);
  if (temporary != nullptr) DeleteObject(temporary);
  if (m_displayFont.m_hObject != nullptr) {
    DeleteDisplayFont();
    CreateDisplayFont();
  }
}

// The display font is made from the LOGFONT, never the stock object itself: what tells the system
// font is how the font was set.
BOOL RU_CDialogFont::IsSystemFont() const { return m_bSystem; }

void RU_CDialogFont::GetFaceAndSize(int* points, CString& face) const {
  *points = m_pointSize;
  face = m_faceName;
}

// Works from the LOGFONT, so it needs no display font to have been created.
void RU_CDialogFont::GetTextMetrics(TEXTMETRICA* metrics) const {
  HFONT temporary = CreateFontIndirectA(&m_logFont);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, temporary);
  ::GetTextMetricsA(screen, metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  if (temporary != nullptr) DeleteObject(temporary);
}

// Does not remove an earlier font itself, which is why SetFont and SetFontExact call
// DeleteDisplayFont first.
void RU_CDialogFont::CreateDisplayFont() { m_displayFont.CreateFontIndirect(&m_logFont); }

void RU_CDialogFont::DeleteDisplayFont() {
  if (m_displayFont.m_hObject != nullptr) m_displayFont.DeleteObject();
}

// The form is two 32-bit numbers, low byte first, then the face name without a zero. Arial at 8
// points is 08 00 00 00 05 00 00 00 and five letters. Weight and italic are not stored.
void RU_CDialogFont::Write(CFile& file) const {
  BYTE header[8];
  // Zero marks the system font, and Read hands that zero to SetFont, which selects the stock font
  // again.
  const ULONG points = IsSystemFont() ? 0 : static_cast<ULONG>(m_pointSize);
  const ULONG length = static_cast<ULONG>(m_faceName.GetLength());
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<BYTE>(points >> (8 * i));
    header[4 + i] = static_cast<BYTE>(length >> (8 * i));
  }
  file.Write(header, 8);
  if (length != 0) file.Write(static_cast<LPCTSTR>(m_faceName), length);
}

// The font is changed only once the whole form has been read; each FALSE return comes before
// SetFont.
BOOL RU_CDialogFont::Read(CFile& file) {
  BYTE header[8];
  if (file.Read(header, 8) != 8) return FALSE;
  auto u32 = [&](int at) {
    return static_cast<ULONG>(header[at]) | static_cast<ULONG>(header[at + 1]) << 8 |
           static_cast<ULONG>(header[at + 2]) << 16 | static_cast<ULONG>(header[at + 3]) << 24;
  };
  const ULONG points = u32(0), length = u32(4);
  // A face name is at most a LOGFONT's; a longer length is a damaged form.
  if (length >= 256) return FALSE;
  char face[256];
  if (length != 0 && file.Read(face, length) != length) return FALSE;
  // The length is at most 255 here, so the closing zero still fits in the buffer.
  face[length] = '\0';
  SetFont(static_cast<int>(points), face, 700, 0);
  return TRUE;
}

void RU_CDialogFont::DialogToPixels(RECT* r) const {
  r->left = X(r->left), r->right = X(r->right), r->top = Y(r->top), r->bottom = Y(r->bottom);
}
void RU_CDialogFont::DialogToPixels(POINT* p) const { p->x = X(p->x), p->y = Y(p->y); }
void RU_CDialogFont::DialogToPixels(SIZE* s) const { s->cx = X(s->cx), s->cy = Y(s->cy); }
void RU_CDialogFont::DialogToPixelsTruncated(RECT* r) const {
  r->left = TX(r->left), r->right = TX(r->right), r->top = TY(r->top), r->bottom = TY(r->bottom);
}
void RU_CDialogFont::DialogToPixelsTruncated(POINT* p) const { p->x = TX(p->x), p->y = TY(p->y); }
void RU_CDialogFont::DialogToPixelsTruncated(SIZE* s) const { s->cx = TX(s->cx), s->cy = TY(s->cy); }
void RU_CDialogFont::PixelsToDialog(RECT* r) const {
  r->left = PX(r->left), r->right = PX(r->right), r->top = PY(r->top), r->bottom = PY(r->bottom);
}
void RU_CDialogFont::PixelsToDialog(POINT* p) const { p->x = PX(p->x), p->y = PY(p->y); }
void RU_CDialogFont::PixelsToDialog(SIZE* s) const { s->cx = PX(s->cx), s->cy = PY(s->cy); }

// ---- Fonts by point size and the shared fonts ----
PFAPI BOOL RU_CreatePointFont(CFont* font, int points, LPCTSTR face, int weight, BOOL italic, BOOL underline) {
  const int dpi = ScreenDpi();
  return font->CreateFont(-((dpi / 2 + points * dpi) / 72), 0, 0, 0, weight, static_cast<BYTE>(italic != 0),
                          static_cast<BYTE>(underline != 0), 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// An index outside 0 to 3 falls back to the first face.
PFAPI BOOL RU_CreateStockFaceFont(CFont* font, int points, int faceIndex, int weight, BOOL italic, BOOL underline) {
  static const char* const faces[] = {"MS Sans Serif", "MS Serif", "Arial", "Times New Roman"};
  const char* face = faceIndex >= 0 && faceIndex < 4 ? faces[faceIndex] : faces[0];
  return RU_CreatePointFont(font, points, face, weight, italic, underline);
}

namespace {
// Slot 0 holds the weight 700 font and slot 1 the weight 400 font. The objects belong to this
// array.
RU_CFont* g_shared[2] = {};
}

PFAPI void RU_CreateSharedFonts() {
  const int weights[2] = {700, 400};
  for (int i = 0; i < 2; ++i) {
    // A filled slot is kept, so a second call neither leaks a font nor invalidates pointers
    // already handed out.
    if (g_shared[i] != nullptr) continue;
    g_shared[i] = new RU_CFont;
    RU_CreatePointFont(g_shared[i], 8, "MS Sans Serif", weights[i], FALSE, FALSE);
  }
}

PFAPI void RU_DeleteSharedFonts() {
  // The loop takes each slot by reference so that it can be set to null; RU_GetSharedFont then
  // answers null, and the fonts can be created again.
  for (RU_CFont*& font : g_shared) {
    delete font;
    font = nullptr;
  }
}

// The caller borrows the font and must not delete it; the pointer dies with RU_DeleteSharedFonts.
// Both output pointers may be null.
PFAPI CFont* RU_GetSharedFont(int index, TEXTMETRICA* metrics, LOGFONTA* logFont) {
  if (index < 0 || index > 1 || g_shared[index] == nullptr) return nullptr;
  CFont* font = g_shared[index];
  if (metrics != nullptr) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font->m_hObject);
    ::GetTextMetricsA(screen, metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
  if (logFont != nullptr) GetObjectA(font->m_hObject, sizeof *logFont, logFont);
  return font;
}
