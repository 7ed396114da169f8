// A dialog's font and the conversion between dialog units and pixels that the dialog editor and
// the property pages use.
#pragma once

#include <appfw/file.h>
#include <appfw/gdi.h>
#include <appfw/string.h>

class PFAPI RU_CDialogFont {
 public:
  RU_CDialogFont();  // the system font, bold
  RU_CDialogFont(int points, LPCTSTR face, int weight, int italic);
  RU_CDialogFont(const RU_CDialogFont& other);
  RU_CDialogFont& operator=(const RU_CDialogFont&) = delete;
  ~RU_CDialogFont();

  // points > 0 a size in points, < 0 a height in pixels, 0 the system font.
  void SetFont(int points, LPCTSTR face, int weight, int italic);
  // SetFont, then the font's height taken as `size` pixels exactly.
  void SetFontExact(int size, LPCTSTR face, int weight, int italic);
  BOOL IsSystemFont() const;
  void GetFaceAndSize(int* points, CString& face) const;
  HFONT GetFontHandle() const { return m_displayFont.m_hObject != nullptr ? static_cast<HFONT>(m_displayFont.m_hObject) : nullptr; }
  int GetWeight() const { return m_weight; }
  int GetItalic() const { return m_italic; }
  int GetPixelHeight() const { return m_pixelHeight; }
  int GetPointSize() const { return m_pointSize; }
  int GetBaseUnitX() const { return m_baseUnitX; }
  int GetBaseUnitY() const { return m_baseUnitY; }
  const LOGFONTA& GetLogFont() const { return m_logFont; }
  void GetTextMetrics(TEXTMETRICA* metrics) const;
  void CreateDisplayFont();
  void DeleteDisplayFont();
  // u32 point size (0 for the system font), u32 face length, the face's characters.
  void Write(CFile& file) const;
  // Reads that form; the font is then bold and upright whatever was written.
  BOOL Read(CFile& file);

  // Dialog units to pixels, rounded: x (x * ux + 2) / 4, y (y * uy + 4) / 8.
  void DialogToPixels(RECT* r) const;
  void DialogToPixels(POINT* p) const;
  void DialogToPixels(SIZE* s) const;
  // Dialog units to pixels, truncated: x * ux / 4, y * uy / 8.
  void DialogToPixelsTruncated(RECT* r) const;
  void DialogToPixelsTruncated(POINT* p) const;
  void DialogToPixelsTruncated(SIZE* s) const;
  // Pixels to dialog units, rounded: (ux / 2 + x * 4) / ux, (uy / 2 + y * 8) / uy.
  void PixelsToDialog(RECT* r) const;
  void PixelsToDialog(POINT* p) const;
  void PixelsToDialog(SIZE* s) const;

 private:
  void MeasureBaseUnits(HFONT font);
  int X(int x) const { return (x * m_baseUnitX + 2) / 4; }
  int Y(int y) const { return (y * m_baseUnitY + 4) / 8; }
  int TX(int x) const { return x * m_baseUnitX / 4; }
  int TY(int y) const { return y * m_baseUnitY / 8; }
  int PX(int x) const { return m_baseUnitX != 0 ? (m_baseUnitX / 2 + x * 4) / m_baseUnitX : 0; }
  int PY(int y) const { return m_baseUnitY != 0 ? (m_baseUnitY / 2 + y * 8) / m_baseUnitY : 0; }

  int m_pixelHeight = 0;
  int m_pointSize = 0;
  int m_baseUnitX = 0;
  int m_baseUnitY = 0;
  CString m_faceName;
  CFont m_displayFont;
  int m_weight = 700;
  int m_italic = 0;
  LOGFONTA m_logFont{};
  BOOL m_bSystem = FALSE;  // set as the system font (size 0)
};

// ---- Fonts by point size, and the two fonts the editors' own controls share ----
class PFAPI RU_CFont : public CFont {};

// Height -((dpi / 2 + points * dpi) / 72) at the screen's vertical resolution, width 0.
PFAPI BOOL RU_CreatePointFont(CFont* font, int points, LPCTSTR face, int weight, BOOL italic, BOOL underline);
// The face by index: 0 "MS Sans Serif", 1 "MS Serif", 2 "Arial", 3 "Times New Roman", else the first.
PFAPI BOOL RU_CreateStockFaceFont(CFont* font, int points, int faceIndex, int weight, BOOL italic, BOOL underline);
// Index 0 "MS Sans Serif" 8 points bold, 1 the same at weight 400.
PFAPI void RU_CreateSharedFonts();
PFAPI void RU_DeleteSharedFonts();
// Shared font `index` (NULL before RU_CreateSharedFonts or for another index), with its metrics on
// the screen and its LOGFONT when asked.
PFAPI CFont* RU_GetSharedFont(int index, TEXTMETRICA* metrics, LOGFONTA* logFont);
