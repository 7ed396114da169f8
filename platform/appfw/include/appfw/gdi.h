// Wrappers of device contexts and drawing objects.
// A wrapper created by the program owns its handle (the destructor deletes it) unless it is
// detached first. FromHandle gives the program's own wrapper of a handle, or a temporary one that
// is deleted at the next idle time (see appfw/handlemap.h) and never destroys the handle.
#pragma once

#include "appfw/config.h"
#include "appfw/geometry.h"
#include "appfw/object.h"
#include "appfw/string.h"

// Only pointers and references to these three appear before their definitions, so forward
// declarations are enough. CWnd stays incomplete in this header, so an inline body here cannot use
// its members unless its header is included as well.
class CWnd;
class CDC;
class CBitmap;

class APPFW_API CGdiObject : public CObject {
  // DYNCREATE lets the runtime class make an empty CGdiObject through the default constructor. The
  // derived wrappers below declare only DYNAMIC, so they can be identified at run time but not
  // created by class.
  DECLARE_DYNCREATE(CGdiObject)
public:
  CGdiObject();
  ~CGdiObject() override;

  HGDIOBJ m_hObject;

  // The test on the wrapper pointer comes before m_hObject is read, so a null wrapper gives a null
  // handle. An argument such as "no brush" can then be passed on as NULL. The typed conversions in
  // the derived classes repeat the test because each casts to its own handle type.
  operator HGDIOBJ() const { return AfxHiddenThis(this) == nullptr ? nullptr : m_hObject; }
  HGDIOBJ GetSafeHandle() const { return AfxHiddenThis(this) == nullptr ? nullptr : m_hObject; }

  // The wrapper of a handle: the permanent one, else a temporary one of the class that fits the
  // object's kind (CPen for a pen, CBrush for a brush, ...).
  static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
  // Each pointer to a temporary wrapper dangles after this call. Keep the handle rather than the
  // pointer when an object from FromHandle is needed later.
  static void PASCAL DeleteTempMap();

  BOOL Attach(HGDIOBJ hObject);
  // Ownership of the handle passes to the caller, who must then delete it or attach it elsewhere.
  // DeleteObject is the opposite: it ends the platform object itself, so other copies of the
  // handle become useless.
  HGDIOBJ Detach();
  // Deletes the platform object and forgets the handle. FALSE when there was none.
  BOOL DeleteObject();

  // The result is the number of bytes stored, 0 on failure. GetLogPen, GetLogBrush, GetLogFont and
  // GetBitmap go through here with the size of their structure, so test their result for 0 before
  // using the structure.
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
  BOOL UnrealizeObject();
  // Compares handles, not wrappers. A permanent and a temporary wrapper of one handle are equal,
  // and so are two empty wrappers; two pens made with the same style and colour have different
  // handles and are not.
  BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
  BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }
};

class APPFW_API CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
public:
  // The cast is unchecked and relies on the base function choosing the wrapper class by the
  // object's kind. The HPEN parameter is the only guard here, so a handle cast from another kind
  // would come back as a wrongly typed pointer. The other typed FromHandle functions work the same
  // way.
  static CPen* PASCAL FromHandle(HPEN hPen) { return (CPen*)CGdiObject::FromHandle(hPen); }
  CPen();
  // These constructors throw CResourceException when the pen cannot be made.
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0, const DWORD* lpStyle = nullptr);
  // Width 0 gives a line one pixel wide whatever the mapping mode. The dashed and dotted styles
  // hold only up to a width of one device unit; a wider pen of this form draws solid.
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  // nStyleCount and lpStyle describe the dash and gap lengths of a PS_USERSTYLE pen; for other
  // styles leave them at 0 and null.
  BOOL CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0, const DWORD* lpStyle = nullptr);
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
  operator HPEN() const { return (HPEN)(AfxHiddenThis(this) == nullptr ? nullptr : m_hObject); }
  int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class APPFW_API CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
public:
  static CBrush* PASCAL FromHandle(HBRUSH hBrush) { return (CBrush*)CGdiObject::FromHandle(hBrush); }
  CBrush();
  // These constructors throw CResourceException when the brush cannot be made.
  explicit CBrush(COLORREF crColor);
  // The first argument is the hatch style and the second the colour. The one-argument constructors
  // are explicit, so neither a colour number nor a bitmap pointer turns silently into a temporary
  // brush.
  CBrush(int nIndex, COLORREF crColor);
  explicit CBrush(CBitmap* pBitmap);
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
  BOOL CreatePatternBrush(CBitmap* pBitmap);
  BOOL CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage);
  BOOL CreateSysColorBrush(int nIndex);
  operator HBRUSH() const { return (HBRUSH)(AfxHiddenThis(this) == nullptr ? nullptr : m_hObject); }
  int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class APPFW_API CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
public:
  static CFont* PASCAL FromHandle(HFONT hFont) { return (CFont*)CGdiObject::FromHandle(hFont); }
  CFont();
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic, BYTE bUnderline,
                  BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                  BYTE nPitchAndFamily, LPCTSTR lpszFacename);
  // A font of nPointSize tenths of a point, scaled for the device (the screen when pDC is NULL).
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
  // There is no separate size argument, so the size comes from the LOGFONT. As a measure of the
  // scaling, 120 tenths of a point on a device with 96 pixels to the inch is 120 * 96 / 720 = 16
  // pixels.
  BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
  operator HFONT() const { return (HFONT)(AfxHiddenThis(this) == nullptr ? nullptr : m_hObject); }
  int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class APPFW_API CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
public:
  static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) { return (CBitmap*)CGdiObject::FromHandle(hBitmap); }
  CBitmap();
  // From the resources: the module's, then the resource chain's (see AfxFindResourceModule).
  BOOL LoadBitmap(LPCTSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadOEMBitmap(UINT nIDBitmap);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
  // The bitmap takes the colour format of pDC. A new memory context holds a one-pixel monochrome
  // bitmap, so passing it here gives a monochrome result; pass the window's or screen's context
  // instead.
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight);
  operator HBITMAP() const { return (HBITMAP)(AfxHiddenThis(this) == nullptr ? nullptr : m_hObject); }
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
  CSize SetBitmapDimension(int nWidth, int nHeight);
  CSize GetBitmapDimension() const;
};

class APPFW_API CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
public:
  static CPalette* PASCAL FromHandle(HPALETTE hPalette) { return (CPalette*)CGdiObject::FromHandle(hPalette); }
  CPalette();
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
  BOOL CreateHalftonePalette(CDC* pDC);
  operator HPALETTE() const { return (HPALETTE)(AfxHiddenThis(this) == nullptr ? nullptr : m_hObject); }
  int GetEntryCount();
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
  UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
  // Changes only entries marked PC_RESERVED, and colours already on the screen change with them
  // without a repaint.
  void AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
  UINT GetNearestPaletteIndex(COLORREF crColor) const;
  BOOL ResizePalette(UINT nNumEntries);
};

class APPFW_API CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
public:
  static CRgn* PASCAL FromHandle(HRGN hRgn) { return (CRgn*)CGdiObject::FromHandle(hRgn); }
  CRgn();
  operator HRGN() const { return (HRGN)(AfxHiddenThis(this) == nullptr ? nullptr : m_hObject); }
  // The right and bottom edges are outside the region: (0, 0, 10, 10) covers 0 to 9 in both
  // directions. This makes a new region, while SetRectRgn reshapes the one the wrapper already
  // holds.
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT lpRect);
  void SetRectRgn(int x1, int y1, int x2, int y2);
  void SetRectRgn(LPCRECT lpRect);
  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY; the region kind or ERROR.
  int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode);
  // Like CombineRgn, this writes into an existing region, so create one first, for example an
  // empty rectangle. The result is a kind, not a yes or no: an empty region gives NULLREGION,
  // which is 1, and only ERROR is 0.
  int CopyRgn(CRgn* pRgnSrc);
  BOOL EqualRgn(CRgn* pRgn) const;
  int OffsetRgn(int x, int y);
  int OffsetRgn(POINT point);
  int GetRgnBox(LPRECT lpRect) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT point) const;
  BOOL RectInRegion(LPCRECT lpRect) const;
  // Call it first with a null buffer and count 0 to learn the size in bytes, then again with a
  // buffer of that size.
  int GetRegionData(LPRGNDATA lpRgnData, int nCount) const;
};

// A device context. m_hDC receives the drawing; m_hAttribDC answers the queries (text sizes,
// mapping, colours). They are the same handle except where a caller sets them apart.
class APPFW_API CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
public:
  CDC();
  ~CDC() override;

  HDC m_hDC;
  HDC m_hAttribDC;
  // IsPrinting returns this flag as it stands and does not ask the device.
  BOOL m_bPrinting;

  static CDC* PASCAL FromHandle(HDC hDC);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();
  virtual void SetAttribDC(HDC hDC);
  virtual void SetOutputDC(HDC hDC);
  virtual void ReleaseAttribDC();
  virtual void ReleaseOutputDC();

  // Both this and GetSafeHdc give the output handle, never m_hAttribDC. Where the two differ, a
  // platform query made through the conversion asks the output context, not the attribute one.
  operator HDC() const { return AfxHiddenThis(this) == nullptr ? nullptr : m_hDC; }
  HDC GetSafeHdc() const { return AfxHiddenThis(this) == nullptr ? nullptr : m_hDC; }
  // The window the context draws into (NULL for memory and printer contexts).
  CWnd* GetWindow() const;
  BOOL IsPrinting() const { return m_bPrinting; }

  BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
  BOOL CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  virtual int SaveDC();
  // Pass the number SaveDC returned, or -1 for the latest save. Restoring an older level drops the
  // newer ones too: after saves 1, 2 and 3, RestoreDC(2) leaves only save 1.
  virtual BOOL RestoreDC(int nSavedDC);
  int GetDeviceCaps(int nIndex) const;

  // Objects: each SelectObject returns the wrapper of the object it replaced.
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CPalette* GetCurrentPalette() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;
  CGdiObject* SelectStockObject(int nIndex);
  // Keep the returned wrapper and select it back before the new object is deleted, since an object
  // must not be destroyed while a context uses it. The returned wrapper may be a temporary one, so
  // do this before the next idle time.
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  // Only this overload is virtual. A derived class that overrides it hides the other SelectObject
  // overloads unless it brings them in with a using declaration.
  virtual CFont* SelectObject(CFont* pFont);
  // A bitmap can be selected only into a memory context, and into one context at a time.
  CBitmap* SelectObject(CBitmap* pBitmap);
  int SelectObject(CRgn* pRgn);  // the clipping region's kind
  CGdiObject* SelectObject(CGdiObject* pObject);
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  // Maps the palette chosen by SelectPalette to the device, so the selection must come first.
  UINT RealizePalette();

  // Colours and modes.
  COLORREF GetNearestColor(COLORREF crColor) const;
  COLORREF GetBkColor() const;
  int GetBkMode() const;
  int GetPolyFillMode() const;
  int GetROP2() const;
  int GetStretchBltMode() const;
  COLORREF GetTextColor() const;
  virtual COLORREF SetBkColor(COLORREF crColor);
  int SetBkMode(int nBkMode);
  int SetPolyFillMode(int nPolyFillMode);
  int SetROP2(int nDrawMode);
  int SetStretchBltMode(int nStretchMode);
  virtual COLORREF SetTextColor(COLORREF crColor);
  UINT GetTextAlign() const;
  UINT SetTextAlign(UINT nFlags);
  int GetTextCharacterExtra() const;
  int SetTextCharacterExtra(int nCharExtra);
  CPoint GetBrushOrg() const;
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(POINT point);

  // Mapping.
  int GetMapMode() const;
  virtual int SetMapMode(int nMapMode);
  CPoint GetViewportOrg() const;
  virtual CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point);
  virtual CPoint OffsetViewportOrg(int nWidth, int nHeight);
  CSize GetViewportExt() const;
  virtual CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size);
  virtual CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
  CPoint GetWindowOrg() const;
  // A device point is (logical - window origin) * viewport extent / window extent + viewport
  // origin. With equal extents, window origin 100 and viewport origin 0, logical x 100 lands on
  // device x 0 and 130 on 30.
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point);
  CPoint OffsetWindowOrg(int nWidth, int nHeight);
  CSize GetWindowExt() const;
  virtual CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size);
  virtual CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
  // Converts in place and overwrites the caller's points. The count defaults to one, so an array
  // needs its length passed.
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  void DPtoLP(LPRECT lpRect) const;
  void DPtoLP(LPSIZE lpSize) const;
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  void LPtoDP(LPRECT lpRect) const;
  void LPtoDP(LPSIZE lpSize) const;

  // Clipping.
  virtual int GetClipBox(LPRECT lpRect) const;
  virtual BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT point) const;
  virtual BOOL RectVisible(LPCRECT lpRect) const;
  // The region is in device units, unlike the rectangles of ExcludeClipRect and IntersectClipRect,
  // which are logical. The context keeps a copy, so the caller still owns the region and may
  // delete it.
  int SelectClipRgn(CRgn* pRgn);
  int SelectClipRgn(CRgn* pRgn, int nMode);
  int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT lpRect);
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  int OffsetClipRgn(int x, int y);
  int OffsetClipRgn(SIZE size);

  // Lines.
  CPoint GetCurrentPosition() const;
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point);
  // The end point itself is not drawn: from (0, 0) to (10, 0) the pixels 0 to 9 are set. The
  // current position still moves to the end point, so joined segments leave no gap.
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point);
  BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
  BOOL Polyline(const POINT* lpPoints, int nCount);
  BOOL PolylineTo(const POINT* lpPoints, int nCount);

  // Rectangles and shapes.
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  BOOL DrawIcon(int x, int y, HICON hIcon);
  BOOL DrawIcon(POINT point, HICON hIcon);
  // Drawn by exclusive or, so a second call with the same rectangle removes it.
  void DrawFocusRect(LPCRECT lpRect);
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  // A rectangle filled with one colour (the background colour is left as it was).
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  // Takes a corner and a size, whereas Rectangle and Ellipse take two corners. (10, 10, 20, 20)
  // fills 10 to 29 here, but Rectangle with the same numbers covers 10 to 19.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  // A one-pixel frame: top and left in the first colour, bottom and right in the second.
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect);
  BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  BOOL Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect);
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL RoundRect(LPCRECT lpRect, POINT point);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
  BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
  BOOL InvertRgn(CRgn* pRgn);
  BOOL PaintRgn(CRgn* pRgn);

  // Bitmaps and pixels.
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
                  DWORD dwRop);
  BOOL MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap, int xMask,
               int yMask, DWORD dwRop);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const;
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF SetPixel(POINT point, COLORREF crColor);
  BOOL SetPixelV(int x, int y, COLORREF crColor);
  // The colour is the border at which the fill stops. With ExtFloodFill the fill type decides
  // whether it is the border or the colour of the area to replace.
  BOOL FloodFill(int x, int y, COLORREF crColor);
  BOOL ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType);

  // Text.
  virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString& str);
  // lpDxWidths, when given, holds the advance of each character and so needs nCount entries; null
  // uses the font's own spacing.
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths);
  virtual CSize TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions,
                              int nTabOrigin);
  CSize TabbedTextOut(int x, int y, const CString& str, int nTabPositions, LPINT lpnTabStopPositions, int nTabOrigin);
  // With DT_CALCRECT nothing is drawn and lpRect is changed to the size the text needs. A count of
  // -1 means the text ends at its null character.
  virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  // Measures with the output handle, where GetTextExtent asks the attribute handle. The two can
  // differ only when m_hDC and m_hAttribDC are set apart.
  CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetOutputTextExtent(const CString& str) const;
  CSize GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const;
  CSize GetTabbedTextExtent(const CString& str, int nTabPositions, LPINT lpnTabStopPositions) const;
  virtual BOOL GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int), LPARAM lpData, int nCount,
                          int x, int y, int nWidth, int nHeight);
  int GetTextFace(int nCount, LPTSTR lpszFacename) const;
  int GetTextFace(CString& rString) const;
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const;
  // The buffer needs nLastChar - nFirstChar + 1 entries, as both ends are included: 'A' (65) to
  // 'Z' (90) takes 26.
  BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;

  // Scrolling a part of the context.
  BOOL ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* pRgnUpdate, LPRECT lpRectUpdate);

  // Printing.
  int StartDoc(LPDOCINFO lpDocInfo);
  int StartDoc(LPCTSTR lpszDocName);
  // The order is StartDoc, then StartPage and EndPage around each page, then EndDoc, or AbortDoc
  // to drop the job. Failure is a result of 0 or less, so test for > 0 rather than for nonzero.
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  // Set it before StartDoc. The callback returns FALSE to cancel the job.
  int SetAbortProc(BOOL(CALLBACK* lpfn)(HDC, int));
  int Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData);
};

// The context of a window's WM_PAINT: BeginPaint when made, EndPaint when destroyed.
class APPFW_API CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
public:
  // Make it only while handling WM_PAINT, and once per message, because BeginPaint marks the
  // window's invalid area as painted. Painting through a CClientDC instead leaves the area
  // invalid, and WM_PAINT keeps coming.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  HWND m_hWnd;
  // Filled by BeginPaint and needed again by EndPaint, so leave it unchanged. Its rcPaint bounds
  // the area to redraw.
  PAINTSTRUCT m_ps;
};

// The client area's context of a window: GetDC when made, ReleaseDC when destroyed.
class APPFW_API CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
public:
  explicit CClientDC(CWnd* pWnd);
  // A context from GetDC has to be released, not deleted, and to the window it came from, which is
  // why m_hWnd is kept. It must be back before ~CDC runs, as the base destructor deletes a handle
  // it still holds.
  ~CClientDC() override;
  HWND m_hWnd;
};

// The whole window's context (frame and caption included): GetWindowDC / ReleaseDC.
class APPFW_API CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
public:
  // The origin is the window's outer top left corner, so (0, 0) lies on the frame, not in the
  // client area as with CClientDC.
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;
  HWND m_hWnd;
};
