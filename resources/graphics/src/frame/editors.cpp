// The graphics editor plug-ins of the resource editor: PIXELRY (bitmaps), EMBLEM (icons),
// ARROWSMITH (cursors) and TYPECASE (raster fonts), one module each from this source (EASEL_EDITOR
// 1, 2, 3 or 4). Each fills its descriptor with the graphics editors' common part (the split view,
// the tool bar and the tool palette) and its own class identifier, document and menu.
#include <algorithm>
#include <vector>

#include "easel/bitmapdoc.h"
#include "easel/fontedit.h"
#include "easel/fontfile.h"
#include "easel/multiimage.h"
#include "frame/geframe.h"

#ifndef EASEL_EDITOR
#error EASEL_EDITOR names the editor the module is
#endif

namespace {

const UINT kToolBar[11] = {57643, 57644, 0, 57635, 57634, 57637, 0, 38027, 38026, 0, 38018};
const UINT kPalette[15] = {38003, 38010, 38001, 38002, 38015, 38009, 38005, 38004,
                           38006, 38011, 38013, 38007, 38012, 38014, 38008};

}  // namespace

// The graphics editors' descriptor: the common part (the split view, the tool bar, the tool
// palette) and the editor's class identifier, document strings, document class and menu.
static void GE_FillEditorInfo(RE_EDITORINFO* info, const CLSID& clsid, UINT documentId, CRuntimeClass* docClass,
                              UINT menuId) {
  *info = RE_EDITORINFO{};
  info->clsid = clsid;
  info->nIDResource = documentId;
  info->pDocClass = docClass;
  info->nIDOleEmbedding = info->nIDOleInPlace = menuId;
  info->pViewClass = RUNTIME_CLASS(GE_CSplitterView);
  info->nIDToolBarBitmap = 1334;
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 11;
  info->nIDPaletteBitmap = 1333;
  info->pPaletteIDs = kPalette;
  info->nPaletteIDs = 15;
  info->nPaletteColumns = 3;
}

#if EASEL_EDITOR == 1

// ---- bitmaps ----

class CBitmapEditorDocument : public GE_CDocument {
  DECLARE_DYNCREATE(CBitmapEditorDocument)

 public:
  CBitmapEditorDocument() : m_doc(*this) { m_doc.GetUndoList().UseManager(&GetUndoManager()); }
  // The steps refer to the library's document: they go before it.
  ~CBitmapEditorDocument() override { GetUndoManager().Clear(); }
  GE_CImage* GetImage() override { return m_doc.GetImage(); }
  const char* GetPreferenceSection() const override { return "Pref: Graphics View"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 4; }
  void RecordPixelChange(UINT description) override { m_doc.RecordPixelChange(description); }
  void GetCaption(CString& caption) override { caption.LoadString(1103); }
  void GetFileFilter(UINT& pattern, UINT& description) override { pattern = 1104, description = 1105; }
  BOOL CanEdit() override { return m_doc.CanEdit(); }

  HRESULT LoadBytes(const std::vector<uint8_t>& data) override { return m_doc.LoadResourceData(data); }
  HRESULT SaveBytes(std::vector<uint8_t>& out) override { return m_doc.SaveResourceData(out); }
  HRESULT SaveFileData(std::vector<uint8_t>& out) override { return m_doc.SaveFileData(out); }
  HRESULT WriteScript(CFile* file, IStream*) override { return WriteScriptWithFile(file, 1106, 1107); }
  BOOL IsResizeHandle(int hit) override {
    return hit == CRectTracker::hitBottomRight || hit == CRectTracker::hitRight || hit == CRectTracker::hitBottom;
  }
  void Resize(int width, int height) override {
    CancelStroke();
    DropSelection();
    if (m_doc.Resize(width, height, m_crBackground)) ImageEdited(GE_HINT_IMAGE);
  }

 protected:
  CBitmapEditorDoc m_doc;

  // "Save Compressed", the General page's check box: offered for 4 and 8 bits.
  afx_msg void OnSaveCompressed() {
    if (!m_doc.CanSaveCompressed()) return;
    m_doc.SetSaveCompressed(!m_doc.GetSaveCompressed());
    MarkEdited();
  }
  afx_msg void OnUpdateSaveCompressed(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_doc.CanSaveCompressed());
    pCmdUI->SetCheck(m_doc.CanSaveCompressed() && m_doc.GetSaveCompressed());
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CBitmapEditorDocument, GE_CDocument)

BEGIN_MESSAGE_MAP(CBitmapEditorDocument, GE_CDocument)
  ON_COMMAND(14028, OnSaveCompressed)
  ON_UPDATE_COMMAND_UI(14028, OnUpdateSaveCompressed)
END_MESSAGE_MAP()

void FillEditorInfo(RE_EDITORINFO* info) {
  GE_FillEditorInfo(info, {0xaaffb040, 0xf851, 0x101a, {0xaf, 0xe9, 0x56, 0xf8, 0xea, 0x49, 0x11, 0xae}}, 1102,
                    RUNTIME_CLASS(CBitmapEditorDocument), 1103);
}

#elif EASEL_EDITOR == 2 || EASEL_EDITOR == 3

// ---- icons and cursors ----

class CMultiImageEditorDocument : public GE_CDocument {
  DECLARE_DYNCREATE(CMultiImageEditorDocument)

 public:
  static constexpr bool kCursor = EASEL_EDITOR == 3;
  CMultiImageEditorDocument() : m_doc(kCursor ? GE_IconKind::kCursor : GE_IconKind::kIcon, *this) {
    m_doc.GetUndoList().UseManager(&GetUndoManager());
  }
  ~CMultiImageEditorDocument() override { GetUndoManager().Clear(); }
  GE_CImage* GetImage() override { return m_doc.GetCurrentImage(); }
  const char* GetPreferenceSection() const override { return "Pref: MultiGraphics View"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 4; }
  void RecordPixelChange(UINT description) override { m_doc.RecordPixelChange(description); }
  BOOL UsesScreenColors() const override { return TRUE; }
  void GetCaption(CString& caption) override { caption.LoadString(kCursor ? 1907 : 1609); }
  void GetFileFilter(UINT& pattern, UINT& description) override {
    pattern = kCursor ? 1908 : 1610;
    description = kCursor ? 1909 : 1611;
  }

  HRESULT LoadBytes(const std::vector<uint8_t>& data) override { return m_doc.LoadResourceData(data.data(), data.size()); }
  HRESULT SaveBytes(std::vector<uint8_t>& out) override { return m_doc.SaveResourceData(out); }
  HRESULT SaveFileData(std::vector<uint8_t>& out) override { return m_doc.SaveResourceData(out); }
  HRESULT WriteScript(CFile* file, IStream*) override {
    return kCursor ? WriteScriptWithFile(file, 1913, 1914) : WriteScriptWithFile(file, 1612, 1613);
  }

  // The press after "Set Hotspot" inside the image sets the hot spot.
  BOOL OnImagePress(POINT p) override {
    if (!m_bHotspotMode) return FALSE;
    GE_CImage* im = m_doc.GetCurrentImage();
    if (im && p.x >= 0 && p.y >= 0 && p.x < im->GetWidth() && p.y < im->GetHeight()) {
      m_doc.SetHotspot(p);
      m_bHotspotMode = FALSE;
      MarkEdited();
      UpdatePanes(GE_HINT_PIXELS | GE_HINT_NOW);
    }
    return TRUE;
  }

 protected:
  GE_CMultiImageDoc m_doc;
  BOOL m_bHotspotMode = FALSE;

  afx_msg void OnSetHotspot() {
    if (kCursor) m_bHotspotMode = TRUE;
  }
  afx_msg void OnUpdateSetHotspot(CCmdUI* pCmdUI) {
    pCmdUI->Enable(kCursor);
    pCmdUI->SetCheck(m_bHotspotMode);
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CMultiImageEditorDocument, GE_CDocument)

BEGIN_MESSAGE_MAP(CMultiImageEditorDocument, GE_CDocument)
  ON_COMMAND(41032, OnSetHotspot)
  ON_UPDATE_COMMAND_UI(41032, OnUpdateSetHotspot)
END_MESSAGE_MAP()

void FillEditorInfo(RE_EDITORINFO* info) {
  if (EASEL_EDITOR == 3)
    GE_FillEditorInfo(info, {0xff4e7720, 0x18b4, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}}, 1900,
                      RUNTIME_CLASS(CMultiImageEditorDocument), 1804);
  else
    GE_FillEditorInfo(info, {0x71c92480, 0x162b, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}}, 1600,
                      RUNTIME_CLASS(CMultiImageEditorDocument), 1603);
}

#else

// ---- raster fonts: the glyph of the current character is the image the tools draw on ----

class CFontEditorDocument : public GE_CDocument {
  DECLARE_DYNCREATE(CFontEditorDocument)

 public:
  CFontEditorDocument() { m_glyphs.GetUndoList().UseManager(&GetUndoManager()); }
  ~CFontEditorDocument() override { GetUndoManager().Clear(); }
  GE_CImage* GetImage() override { return m_glyphs.GetGlyph(); }
  const char* GetPreferenceSection() const override { return "Pref: Font View"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 8; }
  void GetPaneClasses(CRuntimeClass*& left, CRuntimeClass*& right) override;
  GE_Font& GetFont() { return m_glyphs.GetFont(); }
  int GetCurrentChar() const { return m_glyphs.GetCode(); }
  // The character of `code` becomes the one edited (its glyph the panes' image).
  void SetCurrentChar(int code) {
    if (code == m_glyphs.GetCode()) return;
    CancelStroke();
    DropSelection();
    if (!m_glyphs.Choose(code)) return;
    UpdatePanes(GE_HINT_IMAGE | GE_HINT_NOW);
    UpdateAllSelectors();
  }
  void UpdateAllSelectors();
  void RecordPixelChange(UINT description) override { m_glyphs.RecordPixelChange(description); }
  void GetCaption(CString& caption) override { caption.LoadString(2203); }
  void GetFileFilter(UINT& pattern, UINT& description) override { pattern = 2205, description = 2206; }

  HRESULT LoadBytes(const std::vector<uint8_t>& data) override {
    GE_FontRefusal why;
    if (!GE_ReadFont(data.data(), data.size(), m_glyphs.GetFont(), &why)) {
      ShowMessage(why.messageId, why.message);
      return why.result;
    }
    m_glyphs.Reset();
    return m_glyphs.Choose(m_glyphs.GetFont().glyphs.GetFirst()) ? S_OK : E_FAIL;
  }
  HRESULT SaveBytes(std::vector<uint8_t>& out) override { return SaveFileData(out); }
  HRESULT SaveFileData(std::vector<uint8_t>& out) override {
    m_glyphs.Store();
    std::string error;
    if (!GE_WriteFont(m_glyphs.GetFont(), out, &error)) {
      ShowMessage(0, error);
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT WriteScript(CFile* file, IStream*) override { return WriteScriptWithFile(file, 2256, 2257); }

 private:
  GE_CFontGlyphs m_glyphs;
};

IMPLEMENT_DYNCREATE(CFontEditorDocument, GE_CDocument)

// The character grid: a cell per code from the first to the last, each the glyph with 3 pixels of
// grey round it, the current one framed in navy; a press chooses the character under it.
class CFontSelectorView : public CScrollView {
  DECLARE_DYNCREATE(CFontSelectorView)

 public:
  CFontEditorDocument* Doc() const { return static_cast<CFontEditorDocument*>(m_pDocument); }
  void OnInitialUpdate() override {
    RecalcLayout();
    if (auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent())) {
      splitter->SetColumnInfo(0, std::max(25 * static_cast<int>(LOWORD(GetDialogBaseUnits())), 8 * m_cell.cx + 4), 10);
      splitter->RecalcLayout();
    }
    RecalcLayout();
    Invalidate();
  }
  void OnUpdate(CView*, LPARAM, CObject*) override { Invalidate(FALSE); }
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override { CView::OnPrepareDC(pDC, pInfo); }

  void RecalcLayout() {
    CFontEditorDocument* doc = Doc();
    CRect client;
    GetClientRect(&client);
    if (!doc || client.Width() < 11 || client.Height() < 11 || doc->GetFont().glyphs.GetFirst() < 0) {
      m_cell = CSize(0, 0);
      SetScrollSizes(MM_TEXT, CSize(0, 0));
      return;
    }
    GE_Font& font = doc->GetFont();
    const bool proportional = font.Field(fnt::kPixWidth, 2) == 0;
    const int width = proportional ? font.Field(fnt::kMaxWidth, 2) : font.Field(fnt::kPixWidth, 2);
    m_cell = CSize(width + 6, font.Field(fnt::kPixHeight, 2) + 6);
    m_nColumns = std::max(1, static_cast<int>(client.Width()) / m_cell.cx);
    const int count = font.glyphs.GetLast() - font.glyphs.GetFirst() + 1;
    const int rows = (count + m_nColumns - 1) / m_nColumns;
    SetScrollSizes(MM_TEXT, CSize(client.Width(), rows * m_cell.cy));
  }
  CRect CellOf(int code) const {
    const int index = code - Doc()->GetFont().glyphs.GetFirst();
    const CPoint scroll = GetDeviceScrollPosition();
    return CRect(CPoint((index % m_nColumns) * m_cell.cx - scroll.x, (index / m_nColumns) * m_cell.cy - scroll.y), m_cell);
  }

  void OnDraw(CDC* pDC) override {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(192, 192, 192));
    CFontEditorDocument* doc = Doc();
    if (!doc || m_cell.cx <= 0) return;
    GE_Font& font = doc->GetFont();
    CRect clip;
    pDC->GetClipBox(&clip);
    for (int code = font.glyphs.GetFirst(); code <= font.glyphs.GetLast(); ++code) {
      const CRect cell = CellOf(code);
      CRect overlap;
      if (!overlap.IntersectRect(&cell, &clip)) continue;
      CRect area = cell;
      area.DeflateRect(3, 3);
      const bool current = code == doc->GetCurrentChar();
      CRect frame = area;
      frame.InflateRect(current ? 2 : 1, current ? 2 : 1);
      pDC->FillSolidRect(&frame, current ? RGB(0, 0, 128) : RGB(0, 0, 0));
      pDC->FillSolidRect(&area, RGB(255, 255, 255));
      // The glyph being edited shows as the panes show it; the others from the store.
      GE_CImage* edited = current ? doc->GetImage() : nullptr;
      if (edited && edited->IsDeviceForm())
        pDC->BitBlt(area.left, area.top, edited->GetWidth(), edited->GetHeight(), CDC::FromHandle(edited->GetImageDC()), 0, 0,
                    SRCCOPY);
      else if (HGLOBAL glyph = font.glyphs.GetGlyph(code))
        GE_DrawDib(pDC->GetSafeHdc(), area.left, area.top, glyph, SRCCOPY);
    }
  }

 protected:
  CSize m_cell{0, 0};
  int m_nColumns = 1;

  afx_msg void OnSize(UINT nType, int cx, int cy) {
    CScrollView::OnSize(nType, cx, cy);
    if (cx > 0 && cy > 0) RecalcLayout();
  }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    CFontEditorDocument* doc = Doc();
    if (!doc || m_cell.cx <= 0) return;
    const CPoint scroll = GetDeviceScrollPosition();
    const int column = (point.x + scroll.x) / m_cell.cx, row = (point.y + scroll.y) / m_cell.cy;
    if (column >= m_nColumns) return;
    const int code = doc->GetFont().glyphs.GetFirst() + row * m_nColumns + column;
    if (code <= doc->GetFont().glyphs.GetLast()) doc->SetCurrentChar(code);
  }
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CScrollView::OnVScroll(nSBCode, nPos, pScrollBar);
    Invalidate(FALSE);
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CFontSelectorView, CScrollView)

BEGIN_MESSAGE_MAP(CFontSelectorView, CScrollView)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

void CFontEditorDocument::GetPaneClasses(CRuntimeClass*& left, CRuntimeClass*& right) {
  left = RUNTIME_CLASS(CFontSelectorView);
  right = RUNTIME_CLASS(GE_CView);
}

void CFontEditorDocument::UpdateAllSelectors() {
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (CView* view = GetNextView(pos); view && view->IsKindOf(RUNTIME_CLASS(CFontSelectorView))) view->Invalidate(FALSE);
}

void FillEditorInfo(RE_EDITORINFO* info) {
  GE_FillEditorInfo(info, {0x7292a280, 0x22c2, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}}, 2201,
                    RUNTIME_CLASS(CFontEditorDocument), 2202);
}

#endif
