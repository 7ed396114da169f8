// Device context and drawing object wrappers over the platform's drawing functions.
#include "appfw/gdi.h"

#include <stdlib.h>

#include "appfw/exception.h"
#include "appfw/handlemap.h"

namespace {
// Temporary wrappers of drawing objects are made of the class that fits the object's kind.
struct GdiObjectTraits {
  // Builds the wrapper for a handle that has no wrapper yet. The class has to match the object's
  // kind, because callers such as CDC::GetCurrentPen cast the result of FromHandle without
  // checking it.
  static CGdiObject* NewTemporary(HGDIOBJ h) {
    CGdiObject* p;
    switch (::GetObjectType(h)) {
      case OBJ_PEN:
      case OBJ_EXTPEN:
        p = new CPen;
        break;
      case OBJ_BRUSH:
        p = new CBrush;
        break;
      case OBJ_FONT:
        p = new CFont;
        break;
      case OBJ_BITMAP:
        p = new CBitmap;
        break;
      case OBJ_PAL:
        p = new CPalette;
        break;
      case OBJ_REGION:
        p = new CRgn;
        break;
      // GetObjectType answers 0 for a handle it doesn't know, so a bad handle also lands here and
      // gets the plain base class.
      default:
        p = new CGdiObject;
        break;
    }
    // The handle is stored directly and not through Attach, which would register the wrapper as a
    // permanent one.
    p->m_hObject = h;
    return p;
  }
  // With the handle cleared, the destructor's DeleteObject finds nothing to delete, so throwing
  // away a temporary wrapper leaves the drawing object itself alive for its real owner.
  static void ClearTemporary(CGdiObject* p) { p->m_hObject = nullptr; }
};

struct GdiDCTraits {
  // Sets both handles to the same context, the state that CDC::Attach also leaves, but without
  // entering the wrapper as permanent.
  static CDC* NewTemporary(HDC h) {
    CDC* p = new CDC;
    p->m_hDC = h;
    p->m_hAttribDC = h;
    return p;
  }
  // The CDC destructor deletes the context when m_hDC is set, so clearing it keeps a borrowed
  // context alive when its temporary wrapper goes.
  static void ClearTemporary(CDC* p) {
    p->m_hDC = nullptr;
    p->m_hAttribDC = nullptr;
  }
};

using GdiObjectMap = CHandleMap<CGdiObject, HGDIOBJ, GdiObjectTraits>;
using GdiDCMap = CHandleMap<CDC, HDC, GdiDCTraits>;

// Each thread has its own map, created on first use. A wrapper attached on one thread is unknown
// to FromHandle on another, so attach, look up and detach it on the same thread.
GdiObjectMap& GdiObjects() {
  thread_local GdiObjectMap map;
  return map;
}

// Per thread as well, with the same rule: Attach and Detach of one wrapper belong on one thread.
GdiDCMap& GdiDCs() {
  thread_local GdiDCMap map;
  return map;
}

// Selects into the output context and the attribute context; the old object is the attribute
// context's (or the output context's when there is no attribute context).
HGDIOBJ GdiSelect(HDC hDC, HDC hAttribDC, HGDIOBJ h) {
  // Stays NULL when there is neither context, so the caller can't take it for a replaced object.
  HGDIOBJ old = nullptr;
  // When both handles are the same context, this branch is skipped and the object is selected
  // once, below. Selecting it twice would make the second call report h itself as the old object,
  // and the caller could no longer restore the real one.
  if (hDC != nullptr && hDC != hAttribDC) {
    old = ::SelectObject(hDC, h);
  }
  // Runs second so that its result overwrites the first. With output A and attribute context B, h
  // goes into A, then into B, and B's former object is returned.
  if (hAttribDC != nullptr) {
    old = ::SelectObject(hAttribDC, h);
  }
  return old;
}

// Used by the constructors that create an object at once: they have no return value to report
// failure with, so they throw a resource exception. The Create methods return FALSE instead.
[[noreturn]] void GdiCreateFailed() { AfxThrowResourceException(); }

// The handle of a wrapper that may be NULL (a NULL wrapper stands for no object).
HGDIOBJ GdiHandleOf(const CGdiObject* p) { return p == nullptr ? nullptr : p->m_hObject; }
// Gives the output handle, not the attribute one, so a wrapper passed as a source or as a model
// for a compatible object stands for the context it draws on.
HDC GdiHdcOf(const CDC* p) { return p == nullptr ? nullptr : p->m_hDC; }
}  // namespace

// ---- CGdiObject ----

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::CGdiObject() : m_hObject(nullptr) {}

// A wrapper owns what it holds: the object is deleted with it unless Detach was called first.
// Select the object out of any device context before this point, since the platform doesn't delete
// a pen or brush that is still selected.
CGdiObject::~CGdiObject() { DeleteObject(); }

// May hand back a temporary wrapper, which doesn't own its object. Don't keep the pointer beyond
// the next DeleteTempMap; keep the handle if it is needed longer.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) { return GdiObjects().FromHandle(hObject); }

// Drops the temporary wrappers of the calling thread only, because GdiObjects is per thread.
void PASCAL CGdiObject::DeleteTempMap() { GdiObjects().DeleteTemp(); }

// The Create methods pass their new handle straight here, so a failed creation arrives as NULL,
// gives FALSE and leaves the object held before in place. A successful one replaces the old handle
// without deleting it, so call DeleteObject before creating again if nobody else owns the old
// object.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr) {
    return FALSE;
  }
  // A wrapper that still holds an object lets it go first (the object is not deleted).
  if (m_hObject != nullptr) {
    // Has to come before m_hObject is overwritten, because Detach reads the old handle from it to
    // remove the map entry.
    Detach();
  }
  m_hObject = hObject;
  GdiObjects().SetPermanent(hObject, this);
  return TRUE;
}

// Hands the object over to the caller, who must now delete it. An empty wrapper returns NULL and
// the map isn't touched.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h != nullptr) {
    // The platform can reuse a handle value for a new object later. A leftover entry would make
    // FromHandle answer with this wrapper for that unrelated object.
    GdiObjects().RemoveHandle(h, this);
  }
  m_hObject = nullptr;
  return h;
}

// Returns FALSE when there is nothing to delete, so a second call does no harm.
BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) {
    return FALSE;
  }
  // Detach runs first, so the map no longer knows the handle by the time it dies. The wrapper ends
  // up empty even when the platform refuses the deletion.
  return ::DeleteObject(Detach());
}

// Uses the narrow-character call, so a font is described by the ANSI form of LOGFONT.
int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }

UINT CGdiObject::GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }

// A stock object belongs to the system. The wrapper still passes it to ::DeleteObject at the end,
// which the platform allows and ignores for stock objects.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

// ---- CPen, CBrush, CFont ----

CPen::CPen() = default;

// Throws if the pen can't be made, so a constructed pen holds a handle. To handle failure by
// return value, use the default constructor and then CreatePen.
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
  if (!CreatePen(nPenStyle, nWidth, crColor)) GdiCreateFailed();
}

CPen::CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle) {
  if (!CreatePen(nPenStyle, nWidth, pLogBrush, nStyleCount, lpStyle)) GdiCreateFailed();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }

// This overload goes to ExtCreatePen, so nPenStyle also carries the pen type and the end and join
// flags, and lpStyle holds nStyleCount dash and gap lengths for a user-defined style.
BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle) {
  return Attach(::ExtCreatePen((DWORD)nPenStyle, (DWORD)nWidth, pLogBrush, (DWORD)nStyleCount, lpStyle));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }

CBrush::CBrush() = default;

CBrush::CBrush(COLORREF crColor) {
  if (!CreateSolidBrush(crColor)) GdiCreateFailed();
}

CBrush::CBrush(int nIndex, COLORREF crColor) {
  if (!CreateHatchBrush(nIndex, crColor)) GdiCreateFailed();
}

CBrush::CBrush(CBitmap* pBitmap) {
  if (!CreatePatternBrush(pBitmap)) GdiCreateFailed();
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }

// Only the handle is taken from pBitmap; the brush wrapper keeps no pointer to the bitmap's
// wrapper.
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)GdiHandleOf(pBitmap))); }

// The packed form is one block of memory, the bitmap header followed directly by its colour table
// and pixels. nUsage says whether that table holds colours or palette indices.
BOOL CBrush::CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage) {
  return Attach(::CreateDIBPatternBrushPt(lpPackedDIB, nUsage));
}

// The system owns this brush and hands out a cached handle; nothing new is created here.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }

CFont::CFont() = default;

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic, BYTE bUnderline,
                       BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut, nCharSet,
                              nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

// nPointSize is in tenths of a point, so 12 points is 120. It travels in lfHeight to
// CreatePointFontIndirect, which does the conversion.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf = {};
  // The zeroed structure would otherwise ask for the ANSI character set, whose value is 0.
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  // Copies at most LF_FACESIZE - 1 characters plus the terminator, so a longer face name is cut. A
  // NULL name is replaced before the copy, which needs a string to read.
  lstrcpynA(lf.lfFaceName, lpszFaceName == nullptr ? "" : lpszFaceName, LF_FACESIZE);
  return CreatePointFontIndirect(&lf, pDC);
}

// Measures with the attribute context of pDC, so the font fits its resolution and its mapping
// mode. The height is valid only for that mapping: create the font after SetMapMode and the
// extents are set.
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  // Without a context the screen's is borrowed, and only that one is released below.
  HDC hDC = pDC != nullptr ? pDC->m_hAttribDC : ::GetDC(nullptr);
  // lfHeight is in tenths of a point: pixels = tenths * dpi / 720, then into logical units.
  LOGFONT lf = *lpLogFont;
  // At 96 dpi a height of 120 gives 96 * 120 / 720 = 16 pixels. MulDiv rounds, and keeps the
  // product in 64 bits.
  POINT pt = {0, MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720)};
  // The origin is converted too, because DPtoLP also applies the window and viewport origins. If
  // the origin shifts y by 100, the points become 116 and 100, and their difference is still 16.
  POINT ptOrg = {0, 0};
  ::DPtoLP(hDC, &pt, 1);
  ::DPtoLP(hDC, &ptOrg, 1);
  // abs is needed because the y axis points up in some mapping modes, which makes the difference
  // negative. The final minus sign asks the platform to match the character height and not the
  // cell height, so 16 becomes -16.
  lf.lfHeight = -abs(pt.y - ptOrg.y);
  if (pDC == nullptr) {
    ::ReleaseDC(nullptr, hDC);
  }
  return CreateFontIndirect(&lf);
}

// ---- CBitmap ----

CBitmap::CBitmap() = default;

// lpszResourceName may be a real name or a number packed by MAKEINTRESOURCE, as the next overload
// passes it, so don't read it as a string here.
BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
  HINSTANCE h = AfxFindResourceModule(lpszResourceName, RT_BITMAP);
  // No module of the chain has it: ask the program's module (never the system's own images).
  if (h == nullptr) h = ::GetModuleHandleA(nullptr);
  return Attach(::LoadBitmapA(h, lpszResourceName));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }

// The NULL module is what selects the system's own predefined bitmaps, the very case that
// LoadBitmap avoids with its fallback.
BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDBitmap))); }

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }

// The bitmap takes its colour format from what is selected in pDC. A fresh memory context holds a
// monochrome bitmap, so pass the window's or screen's context to get a colour one.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(GdiHdcOf(pDC), nWidth, nHeight));
}

BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateDiscardableBitmap(GdiHdcOf(pDC), nWidth, nHeight));
}

DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) { return (DWORD)::SetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }

DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  return (DWORD)::GetBitmapBits((HBITMAP)m_hObject, (LONG)dwCount, lpBits);
}

// These dimensions are a note kept with the bitmap for the program's own use; they neither resize
// it nor tell its size in pixels. The former values are returned.
CSize CBitmap::SetBitmapDimension(int nWidth, int nHeight) {
  // Preset to zero so that a failed call returns an empty size and not stray values.
  SIZE size = {0, 0};
  ::SetBitmapDimensionEx((HBITMAP)m_hObject, nWidth, nHeight, &size);
  return CSize(size);
}

CSize CBitmap::GetBitmapDimension() const {
  SIZE size = {0, 0};
  ::GetBitmapDimensionEx((HBITMAP)m_hObject, &size);
  return CSize(size);
}

// ---- CPalette ----

CPalette::CPalette() = default;

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }

BOOL CPalette::CreateHalftonePalette(CDC* pDC) { return Attach(::CreateHalftonePalette(GdiHdcOf(pDC))); }

// For a palette the platform's GetObject writes just a 16-bit entry count, which is why a WORD is
// passed. n stays 0 if the call fails, for instance with no palette attached.
int CPalette::GetEntryCount() {
  WORD n = 0;
  GetObject(sizeof n, &n);
  return n;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
  return ::GetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

// Changes the logical palette only. Colours on the screen follow when the palette is realized
// again with CDC::RealizePalette.
UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
  return ::SetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

// Replaces entries that were created with the PC_RESERVED flag; others are left as they are.
void CPalette::AnimatePalette(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
  ::AnimatePalette((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const { return ::GetNearestPaletteIndex((HPALETTE)m_hObject, crColor); }

BOOL CPalette::ResizePalette(UINT nNumEntries) { return ::ResizePalette((HPALETTE)m_hObject, nNumEntries); }

// ---- CRgn ----

CRgn::CRgn() = default;

// The right and bottom edges lie outside the region: (0, 0, 10, 10) covers pixels 0 to 9 each way,
// and an equal pair of edges makes an empty region.
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }

// Reshapes the region already held and keeps its handle, so one of the Create methods must have
// succeeded before.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }

void CRgn::SetRectRgn(LPCRECT lpRect) { SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }

// The result goes into this wrapper's region, which must already exist; no new handle is made. An
// empty starting region such as CreateRectRgn(0, 0, 0, 0) will do. The return value tells the kind
// of result, or ERROR.
int CRgn::CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
  return ::CombineRgn((HRGN)m_hObject, (HRGN)GdiHandleOf(pRgn1), (HRGN)GdiHandleOf(pRgn2), nCombineMode);
}

// Copies the shape, not the handle, so both wrappers still own separate regions. As with
// CombineRgn, this one must hold a region first.
int CRgn::CopyRgn(CRgn* pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)GdiHandleOf(pRgnSrc), nullptr, RGN_COPY); }

BOOL CRgn::EqualRgn(CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)GdiHandleOf(pRgn)); }

int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }

int CRgn::OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }

int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }

BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }

BOOL CRgn::PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }

BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion((HRGN)m_hObject, lpRect); }

// The arguments are in a different order from the platform's, which takes the count before the
// buffer. Call it with a NULL buffer to learn the size, then again with a buffer that large.
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
  return (int)::GetRegionData((HRGN)m_hObject, (DWORD)nCount, lpRgnData);
}

// ---- CDC ----

IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bPrinting(FALSE) {}

// Deletes the output context only; an attribute context set through SetAttribDC remains its
// giver's to free. A context obtained from a window must be detached before this runs, because it
// has to be released and not deleted.
CDC::~CDC() {
  if (m_hDC != nullptr) {
    ::DeleteDC(Detach());
  }
}

// Contexts are looked up by the handle given to Attach. A temporary wrapper may come back, which
// lives no longer than the next DeleteTempMap.
CDC* PASCAL CDC::FromHandle(HDC hDC) { return GdiDCs().FromHandle(hDC); }

void PASCAL CDC::DeleteTempMap() { GdiDCs().DeleteTemp(); }

// Makes one context serve as both output and attribute context. NULL changes nothing and gives
// FALSE, which is how the Create methods report failure.
BOOL CDC::Attach(HDC hDC) {
  if (hDC == nullptr) {
    return FALSE;
  }
  // The old context is let go but not deleted, so delete it first if this wrapper was its only
  // holder.
  if (m_hDC != nullptr) {
    Detach();
  }
  m_hDC = hDC;
  m_hAttribDC = hDC;
  GdiDCs().SetPermanent(hDC, this);
  return TRUE;
}

// Returns the output handle and leaves both handles NULL. A separate attribute handle is merely
// forgotten, so its owner must have kept it elsewhere.
HDC CDC::Detach() {
  // Saved first, since ReleaseOutputDC clears the member before the return.
  HDC h = m_hDC;
  if (h != nullptr) {
    GdiDCs().RemoveHandle(h, this);
  }
  ReleaseAttribDC();
  ReleaseOutputDC();
  return h;
}

// From here on queries go to hDC while drawing still goes to m_hDC. The wrapper doesn't take
// ownership, so the context must outlive its use here.
void CDC::SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }

// Doesn't touch the handle map, unlike Attach, so FromHandle isn't taught to find this wrapper by
// hDC.
void CDC::SetOutputDC(HDC hDC) { m_hDC = hDC; }

// Only forgets the handle; nothing is released or deleted on the platform's side. ReleaseOutputDC
// works the same way.
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }

void CDC::ReleaseOutputDC() { m_hDC = nullptr; }

BOOL CDC::CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData) {
  return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
}

// An information context answers queries about the device but can't be drawn on, and is cheaper to
// make than a full one.
BOOL CDC::CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData) {
  return Attach(::CreateICA(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
}

// A NULL pDC gives a memory context that fits the screen. It starts with a bitmap of one pixel, so
// select a bitmap of the needed size before drawing.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(GdiHdcOf(pDC))); }

// For contexts made by the Create methods. Both handles are cleared before the platform call, so
// the destructor won't delete the context again.
BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) {
    return FALSE;
  }
  return ::DeleteDC(Detach());
}

// Saves both contexts so that their stacks grow together, and returns the attribute context's
// level. The result is 0 when there is no context or the save failed.
int CDC::SaveDC() {
  int n = 0;
  if (m_hAttribDC != nullptr) n = ::SaveDC(m_hAttribDC);
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) {
    int m = ::SaveDC(m_hDC);
    // The output context's level counts only when it is the only one there is.
    if (m_hAttribDC == nullptr) n = m;
  }
  return n;
}

// The same level is applied to both contexts, so they must have been saved in step, as SaveDC
// does. A negative value counts back from the top: -1 is the latest save.
BOOL CDC::RestoreDC(int nSavedDC) {
  BOOL ok = TRUE;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) ok = ::RestoreDC(m_hDC, nSavedDC);
  // The call stands before && ok so that the attribute context is restored even if the output
  // context failed. Written the other way round, a failure would skip it and leave the two out of
  // step.
  if (m_hAttribDC != nullptr) ok = ::RestoreDC(m_hAttribDC, nSavedDC) && ok;
  return ok;
}

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

// The cast relies on the wrapper's class matching the object's kind, which GdiObjectTraits sees to
// for temporary ones. The wrapper may be temporary, so don't store the pointer.
CPen* CDC::GetCurrentPen() const { return (CPen*)CGdiObject::FromHandle(::GetCurrentObject(m_hAttribDC, OBJ_PEN)); }

CBrush* CDC::GetCurrentBrush() const { return (CBrush*)CGdiObject::FromHandle(::GetCurrentObject(m_hAttribDC, OBJ_BRUSH)); }

CPalette* CDC::GetCurrentPalette() const { return (CPalette*)CGdiObject::FromHandle(::GetCurrentObject(m_hAttribDC, OBJ_PAL)); }

CFont* CDC::GetCurrentFont() const { return (CFont*)CGdiObject::FromHandle(::GetCurrentObject(m_hAttribDC, OBJ_FONT)); }

CBitmap* CDC::GetCurrentBitmap() const { return (CBitmap*)CGdiObject::FromHandle(::GetCurrentObject(m_hAttribDC, OBJ_BITMAP)); }

CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ h = ::GetStockObject(nIndex);
  // The stock handle is checked first, so an unknown index returns NULL without disturbing what is
  // selected.
  return h == nullptr ? nullptr : CGdiObject::FromHandle(GdiSelect(m_hDC, m_hAttribDC, h));
}

// Returns the pen that was selected before. Select it back before pPen is destroyed, otherwise the
// context still holds pPen's handle when it is to be deleted.
CPen* CDC::SelectObject(CPen* pPen) { return (CPen*)CGdiObject::FromHandle(GdiSelect(m_hDC, m_hAttribDC, GdiHandleOf(pPen))); }

CBrush* CDC::SelectObject(CBrush* pBrush) {
  return (CBrush*)CGdiObject::FromHandle(GdiSelect(m_hDC, m_hAttribDC, GdiHandleOf(pBrush)));
}

CFont* CDC::SelectObject(CFont* pFont) { return (CFont*)CGdiObject::FromHandle(GdiSelect(m_hDC, m_hAttribDC, GdiHandleOf(pFont))); }

// The platform accepts a bitmap in memory contexts only, and in one at a time, so put the old
// bitmap back before using this one elsewhere.
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return (CBitmap*)CGdiObject::FromHandle(GdiSelect(m_hDC, m_hAttribDC, GdiHandleOf(pBitmap)));
}

// A region becomes the clip region, so the result is a region kind or ERROR and not the former
// object.
int CDC::SelectObject(CRgn* pRgn) { return SelectClipRgn(pRgn); }

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  // For a region the platform's SelectObject returns a region kind where other objects give the
  // old handle. Passing that number to FromHandle would wrap a handle that doesn't exist, so
  // regions branch off here.
  if (pObject != nullptr && pObject->GetObjectType() == OBJ_REGION) {
    SelectClipRgn(static_cast<CRgn*>(pObject));
    // NULL here means that there is no old object to restore; it doesn't signal failure.
    return nullptr;
  }
  return CGdiObject::FromHandle(GdiSelect(m_hDC, m_hAttribDC, GdiHandleOf(pObject)));
}

// Palettes need their own platform call, as SelectObject doesn't take them. Only the output
// context gets the palette, and its colours take effect after RealizePalette.
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  return (CPalette*)CGdiObject::FromHandle(::SelectPalette(m_hDC, (HPALETTE)GdiHandleOf(pPalette), bForceBackground));
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

// This getter and those after it read the attribute context, the one whose old values the setters
// below return, so a get followed by a set and a restore works on the same values.
COLORREF CDC::GetNearestColor(COLORREF crColor) const { return ::GetNearestColor(m_hAttribDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
int CDC::GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hAttribDC); }

// Setters change both contexts and answer with the attribute context's old value.
#define GDI_SET_BOTH(call, ...)                                        \
  auto old = decltype(call(m_hDC, __VA_ARGS__))();                     \
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) old = call(m_hDC, __VA_ARGS__); \
  if (m_hAttribDC != nullptr) old = call(m_hAttribDC, __VA_ARGS__);    \
  return old

// With one shared context the first call in the macro is skipped; otherwise the second would
// return the colour just set. With two, both change and the attribute context's old colour wins.
// With none, the value-initialized 0 is returned.
COLORREF CDC::SetBkColor(COLORREF crColor) { GDI_SET_BOTH(::SetBkColor, crColor); }
int CDC::SetBkMode(int nBkMode) { GDI_SET_BOTH(::SetBkMode, nBkMode); }
int CDC::SetPolyFillMode(int nPolyFillMode) { GDI_SET_BOTH(::SetPolyFillMode, nPolyFillMode); }
int CDC::SetROP2(int nDrawMode) { GDI_SET_BOTH(::SetROP2, nDrawMode); }
int CDC::SetStretchBltMode(int nStretchMode) { GDI_SET_BOTH(::SetStretchBltMode, nStretchMode); }
COLORREF CDC::SetTextColor(COLORREF crColor) { GDI_SET_BOTH(::SetTextColor, crColor); }
UINT CDC::SetTextAlign(UINT nFlags) { GDI_SET_BOTH(::SetTextAlign, nFlags); }
int CDC::SetTextCharacterExtra(int nCharExtra) { GDI_SET_BOTH(::SetTextCharacterExtra, nCharExtra); }
int CDC::SetMapMode(int nMapMode) { GDI_SET_BOTH(::SetMapMode, nMapMode); }
#undef GDI_SET_BOTH

// Setters of points and sizes: both contexts, the attribute context's old value.
#define GDI_SET_PAIR(Type, call, a, b)                                     \
  Type old;                                                                \
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) call(m_hDC, a, b, &old);   \
  if (m_hAttribDC != nullptr) call(m_hAttribDC, a, b, &old);               \
  return old

// Brush origins are read and set on the output context alone, since they matter only where brush
// patterns are painted.
CPoint CDC::GetBrushOrg() const {
  POINT pt = {0, 0};
  ::GetBrushOrgEx(m_hDC, &pt);
  return CPoint(pt);
}
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT pt = {0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &pt);
  return CPoint(pt);
}
CPoint CDC::SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }

int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
CPoint CDC::GetViewportOrg() const {
  POINT pt = {0, 0};
  ::GetViewportOrgEx(m_hAttribDC, &pt);
  return CPoint(pt);
}
CPoint CDC::SetViewportOrg(int x, int y) { GDI_SET_PAIR(CPoint, ::SetViewportOrgEx, x, y); }
CPoint CDC::SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
// Returns the origin from before the move, not the new one, so it can be given to SetViewportOrg
// to undo the offset.
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) { GDI_SET_PAIR(CPoint, ::OffsetViewportOrgEx, nWidth, nHeight); }
CSize CDC::GetViewportExt() const {
  SIZE size = {0, 0};
  ::GetViewportExtEx(m_hAttribDC, &size);
  return CSize(size);
}
// Extents have an effect only in the isotropic and anisotropic mapping modes. In the isotropic
// mode set the window extent first, because the platform adjusts the viewport extent to keep both
// axes at one scale.
CSize CDC::SetViewportExt(int cx, int cy) { GDI_SET_PAIR(CSize, ::SetViewportExtEx, cx, cy); }
CSize CDC::SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
// Each extent is multiplied by its numerator and then divided by its denominator: 200 with 3 and 2
// becomes 300. It is written out because the macro above passes just two arguments. Denominators
// must not be 0.
CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
  CSize old;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) ::ScaleViewportExtEx(m_hDC, xNum, xDenom, yNum, yDenom, &old);
  if (m_hAttribDC != nullptr) ::ScaleViewportExtEx(m_hAttribDC, xNum, xDenom, yNum, yDenom, &old);
  return old;
}
CPoint CDC::GetWindowOrg() const {
  POINT pt = {0, 0};
  ::GetWindowOrgEx(m_hAttribDC, &pt);
  return CPoint(pt);
}
CPoint CDC::SetWindowOrg(int x, int y) { GDI_SET_PAIR(CPoint, ::SetWindowOrgEx, x, y); }
CPoint CDC::SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight) { GDI_SET_PAIR(CPoint, ::OffsetWindowOrgEx, nWidth, nHeight); }
CSize CDC::GetWindowExt() const {
  SIZE size = {0, 0};
  ::GetWindowExtEx(m_hAttribDC, &size);
  return CSize(size);
}
CSize CDC::SetWindowExt(int cx, int cy) { GDI_SET_PAIR(CSize, ::SetWindowExtEx, cx, cy); }
CSize CDC::SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
CSize CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
  CSize old;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) ::ScaleWindowExtEx(m_hDC, xNum, xDenom, yNum, yDenom, &old);
  if (m_hAttribDC != nullptr) ::ScaleWindowExtEx(m_hAttribDC, xNum, xDenom, yNum, yDenom, &old);
  return old;
}
#undef GDI_SET_PAIR

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
// A RECT has the layout of two POINTs, (left, top) and (right, bottom), so both corners convert in
// one call. The result isn't normalized: where the y axis points up, top comes out greater than
// bottom.
void CDC::DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CDC::DPtoLP(LPSIZE lpSize) const {
  // A size is the difference of two points.
  POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
  ::DPtoLP(m_hAttribDC, pts, 2);
  // Subtracting cancels the origins. With a window origin of 50 in MM_TEXT, 0 and 100 become 50
  // and 150, and the width is still 100. The sign is kept, so cy turns negative where the y axis
  // points up.
  lpSize->cx = pts[1].x - pts[0].x;
  lpSize->cy = pts[1].y - pts[0].y;
}
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
void CDC::LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CDC::LPtoDP(LPSIZE lpSize) const {
  // The same two-point method as in DPtoLP: converting the size as a single point would add the
  // origins to it.
  POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
  ::LPtoDP(m_hAttribDC, pts, 2);
  lpSize->cx = pts[1].x - pts[0].x;
  lpSize->cy = pts[1].y - pts[0].y;
}

// Clip and visibility queries ask the output context, because its clipping decides what is really
// drawn.
int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
BOOL CDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }
// A NULL pRgn removes the clip region. The platform works on a copy, so pRgn may be changed or
// deleted afterwards. The region is taken in device units, unlike the rectangles below, which are
// in logical units.
int CDC::SelectClipRgn(CRgn* pRgn) {
  // ERROR is what the caller gets when there is no context at all; otherwise the attribute
  // context's answer is returned.
  int r = ERROR;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) r = ::SelectClipRgn(m_hDC, (HRGN)GdiHandleOf(pRgn));
  if (m_hAttribDC != nullptr) r = ::SelectClipRgn(m_hAttribDC, (HRGN)GdiHandleOf(pRgn));
  return r;
}
// nMode says how pRgn joins the present clip region. A NULL region is accepted only with RGN_COPY,
// where it resets the clipping.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
  int r = ERROR;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) r = ::ExtSelectClipRgn(m_hDC, (HRGN)GdiHandleOf(pRgn), nMode);
  if (m_hAttribDC != nullptr) r = ::ExtSelectClipRgn(m_hAttribDC, (HRGN)GdiHandleOf(pRgn), nMode);
  return r;
}
// Both contexts are clipped alike. Each converts the rectangle by its own mapping, so the two
// agree only if their mappings do.
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
  int r = ERROR;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) r = ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
  if (m_hAttribDC != nullptr) r = ::ExcludeClipRect(m_hAttribDC, x1, y1, x2, y2);
  return r;
}
int CDC::ExcludeClipRect(LPCRECT lpRect) { return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
  int r = ERROR;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) r = ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
  if (m_hAttribDC != nullptr) r = ::IntersectClipRect(m_hAttribDC, x1, y1, x2, y2);
  return r;
}
int CDC::IntersectClipRect(LPCRECT lpRect) { return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
int CDC::OffsetClipRgn(int x, int y) {
  int r = ERROR;
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) r = ::OffsetClipRgn(m_hDC, x, y);
  if (m_hAttribDC != nullptr) r = ::OffsetClipRgn(m_hAttribDC, x, y);
  return r;
}
int CDC::OffsetClipRgn(SIZE size) { return OffsetClipRgn(size.cx, size.cy); }

// Reads the attribute context, which is right after MoveTo and LineTo because both also move the
// position there.
CPoint CDC::GetCurrentPosition() const {
  POINT pt = {0, 0};
  ::GetCurrentPositionEx(m_hAttribDC, &pt);
  return CPoint(pt);
}
// Moves both contexts and returns the attribute context's former position, or the output context's
// if that is the only one.
CPoint CDC::MoveTo(int x, int y) {
  POINT pt = {0, 0};
  if (m_hDC != m_hAttribDC && m_hDC != nullptr) ::MoveToEx(m_hDC, x, y, &pt);
  if (m_hAttribDC != nullptr) ::MoveToEx(m_hAttribDC, x, y, &pt);
  return CPoint(pt);
}
CPoint CDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }
BOOL CDC::LineTo(int x, int y) {
  // Only the output context draws, so a separate attribute context is moved to the end point by
  // hand. After MoveTo(0, 0) and LineTo(10, 5), GetCurrentPosition then gives (10, 5).
  if (m_hAttribDC != nullptr && m_hAttribDC != m_hDC) ::MoveToEx(m_hAttribDC, x, y, nullptr);
  return ::LineTo(m_hDC, x, y);
}
BOOL CDC::LineTo(POINT point) { return LineTo(point.x, point.y); }
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) { return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4); }
BOOL CDC::Arc(LPCRECT r, POINT s, POINT e) { return Arc(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
BOOL CDC::PolylineTo(const POINT* lpPoints, int nCount) { return ::PolylineTo(m_hDC, lpPoints, (DWORD)nCount); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)GdiHandleOf(pBrush)); }
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)GdiHandleOf(pBrush)); }
// Inverting the same rectangle twice brings the former pixels back.
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
BOOL CDC::DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
// Drawn by exclusive or, so a second call with the same rectangle erases it. Keep the calls
// paired.
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
// The rectangle isn't const because the BF_ADJUST flag makes the platform shrink it to the area
// inside the edge.
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }

// No brush has to be created or selected: the opaque option fills lpRect with the background
// colour while no characters are drawn. Callers that need the former background colour must save
// it themselves.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // Drawn as opaque empty text, as the class library does: the background colour stays clr.
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  RECT r = {x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}
void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft, clrBottomRight);
}
// Draws four strips one unit thick. For (0, 0, 10, 10) the top covers x 0 to 8 and the left side y
// 0 to 8, each one short, so the top-right and bottom-left corners take the second colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  // The negative width makes the strip reach back from x + cx, so for x = 0 and cx = 10 it spans
  // 10 to 9, the last column inside the box. The bottom strip uses a negative height in the same
  // way.
  FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
  FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}
BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) { return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4); }
BOOL CDC::Chord(LPCRECT r, POINT s, POINT e) { return Chord(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) { return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4); }
BOOL CDC::Pie(LPCRECT r, POINT s, POINT e) { return Pie(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
// lpPolyCounts has nCount entries, one per polygon, and lpPoints holds their points one after
// another, so its length must be the sum of those entries.
BOOL CDC::PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount) {
  return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
// x3 and y3 are the full width and height of the ellipse that rounds the corners, not radii.
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
BOOL CDC::RoundRect(LPCRECT r, POINT point) { return RoundRect(r->left, r->top, r->right, r->bottom, point.x, point.y); }
BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, (HRGN)GdiHandleOf(pRgn), (HBRUSH)GdiHandleOf(pBrush)); }
BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
  return ::FrameRgn(m_hDC, (HRGN)GdiHandleOf(pRgn), (HBRUSH)GdiHandleOf(pBrush), nWidth, nHeight);
}
BOOL CDC::InvertRgn(CRgn* pRgn) { return ::InvertRgn(m_hDC, (HRGN)GdiHandleOf(pRgn)); }
BOOL CDC::PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, (HRGN)GdiHandleOf(pRgn)); }

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
// Copies from the output context of pSrcDC. It may be NULL when dwRop doesn't use a source.
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, GdiHdcOf(pSrcDC), xSrc, ySrc, dwRop);
}
BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
                     DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, GdiHdcOf(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
}
// The mask must be a monochrome bitmap; its bits choose, pixel by pixel, between the two raster
// operations packed in dwRop.
BOOL CDC::MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap, int xMask,
                  int yMask, DWORD dwRop) {
  return ::MaskBlt(m_hDC, x, y, nWidth, nHeight, GdiHdcOf(pSrcDC), xSrc, ySrc, (HBITMAP)maskBitmap.m_hObject, xMask, yMask,
                   dwRop);
}
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
COLORREF CDC::SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
// Unlike SetPixel, it doesn't report the colour actually drawn, which spares the platform reading
// it back.
BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }
// crColor is the border at which the fill stops. ExtFloodFill can instead treat it as the colour
// of the area to be filled, depending on nFillType.
BOOL CDC::FloodFill(int x, int y, COLORREF crColor) { return ::FloodFill(m_hDC, x, y, crColor); }
BOOL CDC::ExtFloodFill(int x, int y, COLORREF crColor, UINT nFillType) { return ::ExtFloodFill(m_hDC, x, y, crColor, nFillType); }

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
// Passes the stored length, so text after an embedded zero character is drawn as well.
BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, (LPCTSTR)str, str.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths) {
  return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
  return ExtTextOut(x, y, nOptions, lpRect, (LPCTSTR)str, (UINT)str.GetLength(), lpDxWidths);
}
CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions,
                         int nTabOrigin) {
  LONG r = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions, nTabOrigin);
  // The platform packs the size into one number, width in the low word and height in the high
  // word: 0x00100040 means 64 wide and 16 high. Extents beyond 16 bits can't be told this way.
  return CSize((DWORD)r);
}
CSize CDC::TabbedTextOut(int x, int y, const CString& str, int nTabPositions, LPINT lpnTabStopPositions, int nTabOrigin) {
  return TabbedTextOut(x, y, (LPCTSTR)str, str.GetLength(), nTabPositions, lpnTabStopPositions, nTabOrigin);
}
// With DT_CALCRECT nothing is drawn and lpRect is changed to the size the text needs, which is why
// it isn't const.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return DrawText((LPCTSTR)str, str.GetLength(), lpRect, nFormat); }
// Measures with the attribute context's font and mapping. GetOutputTextExtent asks the output
// context, and the two can differ once the contexts do. A failed call gives a zero size.
CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  SIZE size = {0, 0};
  ::GetTextExtentPoint32A(m_hAttribDC, lpszString, nCount, &size);
  return CSize(size);
}
CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent((LPCTSTR)str, str.GetLength()); }
CSize CDC::GetOutputTextExtent(LPCTSTR lpszString, int nCount) const {
  SIZE size = {0, 0};
  ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
  return CSize(size);
}
CSize CDC::GetOutputTextExtent(const CString& str) const { return GetOutputTextExtent((LPCTSTR)str, str.GetLength()); }
CSize CDC::GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const {
  return CSize(::GetTabbedTextExtentA(m_hAttribDC, lpszString, nCount, nTabPositions, lpnTabStopPositions));
}
CSize CDC::GetTabbedTextExtent(const CString& str, int nTabPositions, LPINT lpnTabStopPositions) const {
  return GetTabbedTextExtent((LPCTSTR)str, str.GetLength(), nTabPositions, lpnTabStopPositions);
}
BOOL CDC::GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int), LPARAM lpData, int nCount, int x, int y,
                     int nWidth, int nHeight) {
  return ::GrayStringA(m_hDC, (HBRUSH)GdiHandleOf(pBrush), lpfnOutput, lpData, nCount, x, y, nWidth, nHeight);
}
int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const { return ::GetTextFaceA(m_hAttribDC, nCount, lpszFacename); }
int CDC::GetTextFace(CString& rString) const {
  // The buffer has room for LF_FACESIZE characters, terminator included, and the count passed
  // keeps the platform within it.
  int n = ::GetTextFaceA(m_hAttribDC, LF_FACESIZE, rString.GetBuffer(LF_FACESIZE));
  // Sets the string's length from the terminator just written; until then rString must not be used
  // in any other way.
  rString.ReleaseBuffer();
  return n;
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC, lpMetrics); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }
// lpBuffer needs one int for each character, both ends included: 'A' to 'Z' takes 26.
BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const {
  return ::GetCharWidthA(m_hAttribDC, nFirstChar, nLastChar, lpBuffer);
}

// pRgnUpdate, if given, must already hold a region, which the platform reshapes to the uncovered
// area. Nothing is repainted here; that is left to the caller.
BOOL CDC::ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* pRgnUpdate, LPRECT lpRectUpdate) {
  return ::ScrollDC(m_hDC, dx, dy, lpRectScroll, lpRectClip, (HRGN)GdiHandleOf(pRgnUpdate), lpRectUpdate);
}

// Opens a print job. Each page then goes between StartPage and EndPage, and EndDoc finishes the
// job. The result is positive on success.
int CDC::StartDoc(LPDOCINFO lpDocInfo) { return ::StartDocA(m_hDC, lpDocInfo); }
int CDC::StartDoc(LPCTSTR lpszDocName) {
  // Zeroed so that the output file and data type fields remain unset; cbSize must tell the
  // structure's size to the platform.
  DOCINFO di = {};
  di.cbSize = sizeof(DOCINFO);
  di.lpszDocName = lpszDocName;
  return StartDoc(&di);
}
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
// Ends the job and drops it, where EndDoc completes it.
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
// Set the procedure before StartDoc. The platform calls it during printing, and it cancels the job
// by returning FALSE.
int CDC::SetAbortProc(BOOL(CALLBACK* lpfn)(HDC, int)) { return ::SetAbortProc(m_hDC, lpfn); }
int CDC::Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData) {
  return ::Escape(m_hDC, nEscape, nCount, lpszInData, lpOutData);
}
