// The graphics editor plug-ins of the resource editor: PIXELRY (bitmaps), EMBLEM (icons),
// ARROWSMITH (cursors) and TYPECASE (raster fonts), one module each from this source (EASEL_EDITOR
// 1, 2, 3 or 4). Each fills its descriptor with the graphics editors' common part (the split view,
// the tool bar and the tool palette) and its own class identifier, document and menu.
#include <algorithm>
#include <iterator>
#include <vector>

#include "easel/bitmapdoc.h"
#include "easel/fontedit.h"
#include "easel/fontfile.h"
#include "easel/multiimage.h"
#include "frame/geframe.h"
#include "sundries/optioncombo.h"

#ifndef EASEL_EDITOR
#error EASEL_EDITOR names the editor the module is
#endif

namespace {

// The lengths 11 and 15 are repeated as counts in GE_FillEditorInfo, so a command added here must
// be counted there too.
const UINT kToolBar[11] = {57643, 57644, 0, 57635, 57634, 57637, 0, 38027, 38026, 0, 38018};
const UINT kPalette[15] = {38003, 38010, 38001, 38002, 38015, 38009, 38005, 38004,
                           38006, 38011, 38013, 38007, 38012, 38014, 38008};

}  // namespace

// The graphics editors' descriptor: the common part (the split view, the tool bar, the tool
// palette) and the editor's class identifier, document strings, document class and menu.
static void GE_FillEditorInfo(RE_EDITORINFO* info, const CLSID& clsid, UINT documentId, CRuntimeClass* docClass,
                              UINT menuId) {
  *info = RE_EDITORINFO{};
  // The descriptor was cleared just before, so members not set here are zero for the shell.
  info->clsid = clsid;
  info->nIDResource = documentId;
  info->pDocClass = docClass;
  info->nIDOleEmbedding = info->nIDOleInPlace = menuId;
  info->pViewClass = RUNTIME_CLASS(GE_CSplitterView);
  info->nIDToolBarBitmap = 1334;
  // The descriptor keeps pointers to the module's static arrays, so they hold good as long as the
  // module is loaded.
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 11;
  info->nIDPaletteBitmap = 1333;
  info->pPaletteIDs = kPalette;
  info->nPaletteIDs = 15;
  // The 15 tools make 5 rows of 3.
  info->nPaletteColumns = 3;
}

#if EASEL_EDITOR == 1

// ---- bitmaps ----

class CBitmapEditorDocument;

// The palette window of the "Palette" page: the image's palette entries as cells, 16 to a row,
// scrolled vertically; a press chooses an entry and makes its colour the foreground (left) or the
// background (right); arrows move through the entries.
class CPaletteWnd : public CWnd {
 public:
  // Set together with the page's own pointer by CPalettePropForm::SetDocument, and null when the
  // document it showed has gone; hence the tests in Choose and Edit.
  CBitmapEditorDocument* m_pDoc = nullptr;
  void SetPalette(HPALETTE palette);
  void SelectIndex(int index);
  int GetSelected() const { return m_nSelected; }
  // An entry's colour changed: its cell repaints and the page shows it.
  void EntryChanged(int index);

 protected:
  // Borrowed from the image: this window compares, reads and edits the palette but does not delete
  // it.
  HPALETTE m_hPalette = nullptr;
  // m_nTop is the scroll position in pixels, not rows; CellRect subtracts it. m_nCell is the side
  // of a cell without the one-pixel gap.
  int m_nCount = 0, m_nSelected = 0, m_nCell = 0, m_nColumns = 0, m_nRows = 0, m_nTop = 0;

  void RecalcLayout();
  CRect CellRect(int index) const;  // in the window, scrolled
  int HitCell(CPoint point) const;
  void ShowEntry();
  void Choose(CPoint point, bool background);

  afx_msg void OnPaint();
  // OnPaint fills the whole client area itself, so erasing first would just flicker.
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT, CPoint point) { Choose(point, false); }
  afx_msg void OnRButtonDown(UINT, CPoint point) { Choose(point, true); }
  // The first press of a double click has already gone through Choose. A point between the cells
  // gives -1, which Edit ignores.
  afx_msg void OnLButtonDblClk(UINT, CPoint point) { Edit(HitCell(point), false); }
  afx_msg void OnRButtonDblClk(UINT, CPoint point) { Edit(HitCell(point), true); }
  // The entry's colour edited in "Custom color"; when accepted it is the foreground (background).
  void Edit(int index, bool background);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // Without this answer the property page would take the arrow keys to move between its controls.
  afx_msg UINT OnGetDlgCode() { return DLGC_WANTARROWS; }
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()
};

// The bitmap's "Palette" page (template 928): the palette window in frame 14019 and the chosen
// entry's index and colour; enabled for 256-colour images only.
class CPalettePropForm : public RE_CStdPropertyPage {
 public:
  CPalettePropForm() : RE_CStdPropertyPage(928, 1110) {}
  // Page and palette window must point at the same document, so both are set here and nowhere
  // else.
  void SetDocument(CBitmapEditorDocument* doc) {
    m_pDoc = doc;
    m_wnd.m_pDoc = doc;
  }
  CPaletteWnd& GetPaletteWnd() { return m_wnd; }

 protected:
  CBitmapEditorDocument* m_pDoc = nullptr;
  CPaletteWnd m_wnd;

  // The palette window is no control of the template. It is made here over the frame control,
  // whose rectangle is turned from screen into page coordinates and drawn in by 2 pixels to leave
  // the frame's edge visible.
  HWND CreatePage() override {
    HWND page = RE_CStdPropertyPage::CreatePage();
    CWnd* frame = page != nullptr ? GetDlgItem(14019) : nullptr;
    if (frame != nullptr && m_wnd.m_hWnd == nullptr) {
      CRect r;
      frame->GetWindowRect(&r);
      ScreenToClient(&r);
      r.DeflateRect(2, 2);
      // CS_DBLCLKS is needed for the double-click messages that open the colour dialog.
      m_wnd.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW)), "",
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, r, this, 14022);
    }
    return page;
  }
  // The child goes before its page and its handle becomes null, so that the next CreatePage makes
  // it again.
  void DestroyPage() override {
    if (m_wnd.m_hWnd != nullptr) m_wnd.DestroyWindow();
    RE_CStdPropertyPage::DestroyPage();
  }
  // Focus given to the page is passed on to the cells, so the arrow keys work at once.
  afx_msg void OnSetFocus(CWnd*) {
    if (m_wnd.m_hWnd != nullptr) m_wnd.SetFocus();
  }
  DECLARE_MESSAGE_MAP()
};

// The bitmap's "General" page (template 925): the ID, the external file, the colour depth, the
// size and "Save Compressed". One page for every bitmap document of the module, pointed at the
// document whose properties show.
class CBitmapHeaderForm : public RE_CStdPropertyPage {
 public:
  CBitmapHeaderForm() : RE_CStdPropertyPage(925, 1109) {}
  void SetDocument(CBitmapEditorDocument* doc) { m_pDoc = doc; }
  CBitmapEditorDocument* GetDocument() const { return m_pDoc; }
  // The colours combo and the "Save Compressed" box as the document's depth and flag say.
  void ShowDepth();

 protected:
  // Null while no document's properties belong to the page; the handlers test it before use.
  CBitmapEditorDocument* m_pDoc = nullptr;
  int m_nWidth = 16, m_nHeight = 16;
  CString m_strFile;
  RE_OptionsComboBox m_colors;

  BOOL InitialUpdate() override {
    // The test of the handle lets InitialUpdate run again on a page whose combo is already set up.
    if (m_colors.m_hWnd == nullptr) m_colors.Init(this, 14027);
    return RE_CStdPropertyPage::InitialUpdate();
  }
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnColors(UINT id);
  afx_msg void OnSaveCompressed();
  DECLARE_MESSAGE_MAP()
};

// Joins the shell's document to the library's bitmap document, m_doc, which holds the image, the
// undo list and the file formats. An edit ends the running stroke and the selection, changes
// m_doc, reports with ImageEdited and then refreshes the property pages. The two pages are static
// and shared, so UpdateProperties must point them at this document before they are shown.
class CBitmapEditorDocument : public GE_CDocument {
  DECLARE_DYNCREATE(CBitmapEditorDocument)

 public:
  CBitmapEditorDocument() : m_doc(*this) {
    // The library's steps go into the shell's undo manager, so the shell's undo command reaches
    // them.
    m_doc.GetUndoList().UseManager(&GetUndoManager());
    // The first document makes the shared pages and the last one deletes them, so the count must
    // change in the constructor and destructor alone.
    if (s_nDocuments++ == 0) {
      s_pHeader = new CBitmapHeaderForm;
      s_pPalette = new CPalettePropForm;
    }
    s_pHeader->SetDocument(this);
    s_pPalette->SetDocument(this);
  }
  // The steps refer to the library's document: they go before it.
  ~CBitmapEditorDocument() override {
    GetUndoManager().Clear();
    // The pages are hidden before they may be deleted below.
    HidePropertyPages(s_pHeader);
    // Another document may have taken the pages over since; its pointer must stay.
    if (s_pHeader->GetDocument() == this) {
      s_pHeader->SetDocument(nullptr);
      s_pPalette->SetDocument(nullptr);
    }
    if (--s_nDocuments == 0) {
      delete s_pHeader;
      delete s_pPalette;
      s_pHeader = nullptr;
      s_pPalette = nullptr;
    }
  }
  GE_CImage* GetImage() override { return m_doc.GetImage(); }
  CBitmapEditorDoc& GetBitmap() { return m_doc; }
  const char* GetPreferenceSection() const override { return "Pref: Graphics View"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 4; }
  void RecordPixelChange(UINT description) override { m_doc.RecordPixelChange(description); }
  void GetCaption(CString& caption) override { caption.LoadString(1103); }
  void GetFileFilter(UINT& pattern, UINT& description) override { pattern = 1104, description = 1105; }
  BOOL CanEdit() override { return m_doc.CanEdit(); }

  // A bitmap the shell made anew: the size and colours the new-bitmap question starts with.
  HRESULT InitNewResource() override {
    GE_CDocument::InitNewResource();
    // 80 x 50 pixels at 4 bits, which is 16 colours. The panes are told whatever the result, and
    // the result is returned.
    const HRESULT hr = m_doc.InitNewResource(80, 50, 4);
    UpdatePanes(GE_HINT_IMAGE);
    return hr;
  }
  HRESULT LoadBytes(const std::vector<uint8_t>& data) override { return m_doc.LoadResourceData(data); }
  HRESULT SaveBytes(std::vector<uint8_t>& out) override { return m_doc.SaveResourceData(out); }
  HRESULT SaveFileData(std::vector<uint8_t>& out) override { return m_doc.SaveFileData(out); }
  // A .BMP file: the DIB after its file header.
  HRESULT LoadFileBytes(const std::vector<uint8_t>& data) override { return m_doc.LoadFileData(data); }
  HRESULT WriteScript(CFile* file, IStream*) override { return WriteScriptWithFile(file, 1106, 1107); }
  // The image's top left corner stays put, so just the handles on the right and bottom edges can
  // be dragged.
  BOOL IsResizeHandle(int hit) override {
    return hit == CRectTracker::hitBottomRight || hit == CRectTracker::hitRight || hit == CRectTracker::hitBottom;
  }
  // Stroke and selection refer to the image as it was, so they end before the canvas changes. The
  // pages are refreshed even when the size was not changed, so that they show the true one again.
  void Resize(int width, int height) override {
    CancelStroke();
    DropSelection();
    if (m_doc.Resize(width, height, m_crBackground)) ImageEdited(GE_HINT_IMAGE);
    UpdateProperties();
  }
  // A new depth (1, 4 or 8 bits) as one undo step "Set color depth"; the palette bar's cells follow.
  void ChangeBitDepth(int bits) {
    GE_CImage* image = GetImage();
    // Choosing the depth the image already has must not leave an undo step.
    if (image == nullptr || image->GetBitDepth() == bits) return;
    CancelStroke();
    DropSelection();
    m_doc.ChangeBitDepth(bits);
    ImageEdited(GE_HINT_IMAGE);
    UpdateProperties();
  }
  // A palette entry edited: realized into the image, the panes repaint, the colour is the
  // foreground (or background).
  void PaletteEdited(COLORREF color, bool background) {
    // The entry has already been changed in the palette by the dialog. Selecting and realizing it
    // again makes the image's device context take up the new colour before the panes repaint.
    if (GE_CImage* image = GetImage(); image != nullptr && image->GetPalette() != nullptr && image->GetImageDC()) {
      ::SelectPalette(image->GetImageDC(), image->GetPalette(), FALSE);
      ::RealizePalette(image->GetImageDC());
    }
    if (background)
      SetBackgroundColor(color);
    else
      SetForegroundColor(color);
    ImageEdited(GE_HINT_GRIDS);
  }
  void SetSaveCompressed(bool on) {
    // Returns without marking the document edited when the choice is not offered or is already so.
    if (!m_doc.CanSaveCompressed() || m_doc.GetSaveCompressed() == on) return;
    m_doc.SetSaveCompressed(on);
    MarkEdited();
  }
  void UpdateProperties() override {
    // The pages read their document when they load, so the pointers are set before
    // ShowPropertyPages.
    s_pHeader->SetDocument(this);
    s_pPalette->SetDocument(this);
    // Just an 8-bit image has a palette to edit on the page; with 1 or 4 bits, or no image, the
    // page is disabled.
    s_pPalette->EnablePage(GetImage() != nullptr && GetImage()->GetBitDepth() == 8);
    RE_CStdPropertyPage* pages[] = {s_pHeader, s_pPalette};
    ShowPropertyPages(pages, 2, 14000);
    // The palette window takes the image's palette (a new one after a depth change or its undo).
    if (GetImage() != nullptr && GetImage()->GetPalette() != nullptr)
      s_pPalette->GetPaletteWnd().SetPalette(GetImage()->GetPalette());
    s_pHeader->ShowDepth();
    // The bar's cells depend on the depth, which may have changed through an edit, an undo or a
    // switch of document.
    if (GE_CPaletteBar* bar = GetGraphicsPalette(); bar != nullptr && GetImage() != nullptr)
      bar->SetColorMode(GetImage()->GetBitDepth());
  }
  void OnDeactivate() override {
    HidePropertyPages(s_pHeader);
    GE_CDocument::OnDeactivate();
  }

 protected:
  CBitmapEditorDoc m_doc;
  static CBitmapHeaderForm* s_pHeader;
  static CPalettePropForm* s_pPalette;
  static int s_nDocuments;
};

CBitmapHeaderForm* CBitmapEditorDocument::s_pHeader = nullptr;
CPalettePropForm* CBitmapEditorDocument::s_pPalette = nullptr;
int CBitmapEditorDocument::s_nDocuments = 0;

IMPLEMENT_DYNCREATE(CBitmapEditorDocument, GE_CDocument)

BEGIN_MESSAGE_MAP(CBitmapHeaderForm, RE_CStdPropertyPage)
  ON_COMMAND_RANGE(14005, 14007, OnColors)
  ON_COMMAND(14028, OnSaveCompressed)
END_MESSAGE_MAP()

void CBitmapHeaderForm::ShowDepth() {
  // The page's window or the image may not exist yet, and then there is nothing to show.
  GE_CImage* image = m_pDoc != nullptr ? m_pDoc->GetImage() : nullptr;
  if (m_hWnd == nullptr || image == nullptr) return;
  switch (image->GetBitDepth()) {
    case 1: m_colors.SelectValue(14005); break;
    case 4: m_colors.SelectValue(14006); break;
    case 8: m_colors.SelectValue(14007); break;
    default: break;
  }
  // Where compression is not offered the box is disabled and shown unticked, whatever the stored
  // flag says.
  const bool offered = m_pDoc->GetBitmap().CanSaveCompressed();
  if (CWnd* box = GetDlgItem(14028)) box->EnableWindow(offered);
  CheckDlgButton(14028, offered && m_pDoc->GetBitmap().GetSaveCompressed() ? BST_CHECKED : BST_UNCHECKED);
}

// Loading shows the image's size, depth and file; saving resizes the canvas to the typed size (one
// undo step) and gives a typed file name to the framework, which may refuse it.
void CBitmapHeaderForm::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  GE_CImage* image = m_pDoc != nullptr ? m_pDoc->GetImage() : nullptr;
  // The base has exchanged its own controls by now; without an image the fields below are left
  // alone.
  if (image == nullptr) return;
  if (!pDX->m_bSaveAndValidate) {
    m_nWidth = image->GetWidth();
    m_nHeight = image->GetHeight();
    m_pDoc->InitFileNameControls(this, 14004, 14014, m_strFile);
    ShowDepth();
  }
  DDX_Text(pDX, 14003, m_nHeight);
  // A value outside 8 to 4096 makes the DDV call throw, so nothing further down is applied.
  DDV_MinMaxInt(pDX, m_nHeight, 8, 4096);
  DDX_Text(pDX, 14002, m_nWidth);
  DDV_MinMaxInt(pDX, m_nWidth, 8, 4096);
  DDX_Text(pDX, 14004, m_strFile);
  DDV_MaxChars(pDX, m_strFile, 256);
  if (!pDX->m_bSaveAndValidate) return;
  // The resize shows the pages again: the typed values are taken first.
  const CString file = m_strFile;
  // An unchanged size is skipped, so applying the page for another field adds no resize step.
  if (m_nWidth != image->GetWidth() || m_nHeight != image->GetHeight()) m_pDoc->Resize(m_nWidth, m_nHeight);
  // The field is rewritten with the name the document reports after the change, which need not be
  // the text as typed.
  if (m_pDoc->UsesExternalFiles() && m_pDoc->ChangeFileName(file, 1106, pDX)) {
    CString name;
    m_pDoc->GetFileName(name);
    SetDlgItemText(14004, name);
  }
}

void CBitmapHeaderForm::OnColors(UINT id) {
  if (m_pDoc == nullptr) return;
  // 14005 stands for 1 bit, 14006 for 4 and 14007 for 8, the reverse of the mapping in ShowDepth.
  m_pDoc->ChangeBitDepth(id == 14005 ? 1 : id == 14006 ? 4 : 8);
  // Shows the depth the image really has, so the combo goes back if the change did not happen.
  ShowDepth();
}

void CBitmapHeaderForm::OnSaveCompressed() {
  if (m_pDoc != nullptr) m_pDoc->SetSaveCompressed(IsDlgButtonChecked(14028) == BST_CHECKED);
  // The box is set from the document's flag again, in case SetSaveCompressed did not take the
  // choice.
  ShowDepth();
}

BEGIN_MESSAGE_MAP(CPalettePropForm, RE_CStdPropertyPage)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPaletteWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

void CPaletteWnd::SetPalette(HPALETTE palette) {
  // UpdateProperties passes the palette at every refresh, so the same handle must do nothing;
  // otherwise the window would repaint each time.
  if (palette == m_hPalette) return;
  m_hPalette = palette;
  WORD count = 0;
  // For a palette, GetObject stores its number of entries in a WORD.
  if (palette != nullptr) ::GetObjectA(palette, sizeof count, &count);
  if (CWnd* page = GetParent()) page->SetDlgItemInt(14021, count, FALSE);
  // A palette of another size starts again at entry 0, scrolled to the top. One of the same size,
  // as after an undo, keeps the chosen entry and the scroll position.
  if (count != m_nCount) {
    m_nCount = count;
    m_nSelected = 0;
    m_nTop = 0;
    RecalcLayout();
  }
  if (m_hWnd != nullptr) Invalidate();
  ShowEntry();
}

// Cells of (width - 1) / 16 - 1 pixels with a pixel between them, 16 to a row.
void CPaletteWnd::RecalcLayout() {
  // A palette can arrive before the window exists; OnSize computes the layout once there is a
  // size.
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int width = client.Width();
  // When the bar is hidden its width is taken off all the same. The cells then keep their size
  // when the bar comes or goes, which would otherwise change the layout and with it the need for
  // the bar.
  if (!(GetStyle() & WS_VSCROLL)) width -= GetSystemMetrics(SM_CXVSCROLL) - 1;
  // A client width of 177 gives (177 - 1) / 16 - 1 = 10, and 16 cells of 10 with their gaps fill
  // 16 * 11 + 1 = 177. A very narrow window still gets cells of 1 pixel.
  m_nCell = std::max(1, (width - 1) / 16 - 1);
  m_nColumns = std::min(m_nCount, 16);
  // The rows are rounded up: 20 entries take (20 + 15) / 16 = 2 rows and 256 take 16.
  m_nRows = (m_nCount + 15) / 16;
  // A row takes its cell and one pixel of gap, and one more pixel closes the last: 16 rows of 10
  // make 177.
  const int total = (m_nCell + 1) * m_nRows + 1;
  // The range is inclusive, hence total - 1. With a page as large as the range Windows hides the
  // bar.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(total - 1, 0),
                  static_cast<UINT>(client.Height()), m_nTop, 0};
  SetScrollInfo(SB_VERT, &info, TRUE);
}

CRect CPaletteWnd::CellRect(int index) const {
  // An empty palette has no columns; the 1 avoids a division by zero.
  const int columns = std::max(m_nColumns, 1);
  const int row = index / columns, column = index % columns;
  // Entry 17 with cells of 10 is row 1, column 1, so left is 12 and top is 12 less the scroll
  // position.
  const int left = column * (m_nCell + 1) + 1, top = row * (m_nCell + 1) + 1 - m_nTop;
  return CRect(left, top, left + m_nCell, top + m_nCell);
}

int CPaletteWnd::HitCell(CPoint point) const {
  // Asks CellRect for each entry, so hits and painting cannot disagree. The gaps between the cells
  // belong to no entry and give -1.
  for (int i = 0; i < m_nCount; ++i)
    if (CellRect(i).PtInRect(point)) return i;
  return -1;
}

void CPaletteWnd::ShowEntry() {
  CWnd* page = GetParent();
  // The fields keep their contents while there is no palette to read from.
  if (page == nullptr || m_hPalette == nullptr || m_nCount == 0) return;
  PALETTEENTRY entry{};
  ::GetPaletteEntries(m_hPalette, static_cast<UINT>(m_nSelected), 1, &entry);
  page->SetDlgItemInt(14020, static_cast<UINT>(m_nSelected), FALSE);
  page->SetDlgItemInt(14017, entry.peRed, FALSE);
  page->SetDlgItemInt(14016, entry.peGreen, FALSE);
  page->SetDlgItemInt(14018, entry.peBlue, FALSE);
}

void CPaletteWnd::SelectIndex(int index) {
  // The arrow keys pass indices beyond the ends: up from entry 5 asks for -11 and gets 0, down
  // from 250 of 256 asks for 266 and gets 255. With no entries the result is 0.
  index = std::clamp(index, 0, std::max(m_nCount - 1, 0));
  if (index == m_nSelected) return;
  CRect old = CellRect(m_nSelected), now = CellRect(index);
  // The chosen cell's frame lies up to 2 pixels outside it, so both rectangles grow by that much
  // to cover the old and the new frame.
  old.InflateRect(2, 2);
  now.InflateRect(2, 2);
  m_nSelected = index;
  // The chosen cell scrolled into sight.
  CRect client;
  GetClientRect(&client);
  if (now.top < 0 || now.bottom > client.bottom) {
    // Above the window the cell's row goes to the top, below it to the bottom with room for the
    // frame. Entry 200, cells of 10 and a height of 100 give 12 * 11 - (100 - 10 - 3) = 45; the
    // cell then ends at 98 and its frame at 100.
    m_nTop = std::max(0, (index / std::max(m_nColumns, 1)) * (m_nCell + 1) - (now.top < 0 ? 0 : client.Height() - m_nCell - 3));
    SetScrollPos(SB_VERT, m_nTop, TRUE);
    // Scrolling moves the other cells as well, so the two rectangles would not be enough.
    Invalidate();
  } else {
    InvalidateRect(&old);
    InvalidateRect(&now);
  }
  ShowEntry();
}

void CPaletteWnd::Choose(CPoint point, bool background) {
  // Takes the focus even when the press misses the cells, so the arrow keys work from here on.
  SetFocus();
  const int index = HitCell(point);
  if (index < 0 || m_pDoc == nullptr) return;
  SelectIndex(index);
  // SelectIndex returns early for the entry already chosen, so the page is refreshed here for that
  // case.
  ShowEntry();
  PALETTEENTRY entry{};
  ::GetPaletteEntries(m_hPalette, static_cast<UINT>(index), 1, &entry);
  const COLORREF color = RGB(entry.peRed, entry.peGreen, entry.peBlue);
  if (background)
    m_pDoc->SetBackgroundColor(color);
  else
    m_pDoc->SetForegroundColor(color);
  // The colour goes with the pointer while the button is held: a palette bar takes it.
  auto* source = new GE_CColorDataSource(color);
  source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  source->InternalRelease();
}

void CPaletteWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // OnEraseBkgnd does nothing, so the gaps and the space past the last cell are filled here.
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  if (m_hPalette == nullptr) return;
  // PALETTEINDEX colours refer to the palette selected in the device context, so the image's
  // palette must be selected and realized before the cells are drawn. The old one goes back before
  // dc is destroyed.
  HPALETTE old = ::SelectPalette(dc.GetSafeHdc(), m_hPalette, FALSE);
  ::RealizePalette(dc.GetSafeHdc());
  for (int i = 0; i < m_nCount; ++i) {
    CRect cell = CellRect(i);
    // Cells scrolled out of sight are skipped.
    if (cell.bottom < 0 || cell.top > client.bottom) continue;
    CBrush black(RGB(0, 0, 0));
    dc.FillSolidRect(&cell, PALETTEINDEX(i));
    dc.FrameRect(&cell, &black);
    // Two nested one-pixel frames, 2 and then 1 pixel outside the cell, make the thick border of
    // the chosen entry.
    if (i == m_nSelected) {
      CRect frame = cell;
      frame.InflateRect(2, 2);
      dc.FrameRect(&frame, &black);
      frame.DeflateRect(1, 1);
      dc.FrameRect(&frame, &black);
    }
  }
  ::SelectPalette(dc.GetSafeHdc(), old, FALSE);
}

void CPaletteWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The cell size follows the width and the scroll page follows the height.
  RecalcLayout();
}

void CPaletteWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    // Left and right run on across row ends: left from entry 16 goes to 15. SelectIndex keeps the
    // steps within the palette.
    case VK_LEFT: SelectIndex(m_nSelected - 1); break;
    case VK_RIGHT: SelectIndex(m_nSelected + 1); break;
    case VK_UP: SelectIndex(m_nSelected - 16); break;
    case VK_DOWN: SelectIndex(m_nSelected + 16); break;
    case VK_SPACE: Edit(m_nSelected, false); break;
    // The page keys reuse the scroll handler, which does not look at its scroll bar argument, so
    // null will do. They scroll without changing the chosen entry.
    case VK_PRIOR: OnVScroll(SB_PAGEUP, 0, nullptr); break;
    case VK_NEXT: OnVScroll(SB_PAGEDOWN, 0, nullptr); break;
    default: CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

void CPaletteWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  CRect client;
  GetClientRect(&client);
  const int line = m_nCell + 1, total = line * m_nRows + 1;
  // The furthest position still shows the last row at the bottom: a total of 177 in a window 100
  // high gives 77, and a window that holds everything gives 0.
  const int limit = std::max(0, total - static_cast<int>(client.Height()));
  int top = m_nTop;
  switch (nSBCode) {
    case SB_LINEUP: top -= line; break;
    case SB_LINEDOWN: top += line; break;
    case SB_PAGEUP: top -= client.Height(); break;
    case SB_PAGEDOWN: top += client.Height(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = static_cast<int>(nPos); break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = limit; break;
    default: return;
  }
  // The steps above may overshoot at either end; the clamp brings them back, and a position that
  // did not change causes no repaint.
  top = std::clamp(top, 0, limit);
  if (top == m_nTop) return;
  m_nTop = top;
  SetScrollPos(SB_VERT, m_nTop, TRUE);
  Invalidate();
}

// "Custom color" (934): the palette entry's red, green and blue, each a field and a scroll bar of
// 0-255; every change goes into the palette at once, and Cancel puts the colour back.
class CCustomColorDialog : public CDialog {
 public:
  // The entry is read before a change is made, into the working values and into m_old, from which
  // OnCancel restores it.
  CCustomColorDialog(CWnd* parent, HPALETTE palette, int index, CPaletteWnd* window)
      : CDialog(934, parent), m_hPalette(palette), m_nIndex(index), m_pWindow(window) {
    PALETTEENTRY entry{};
    ::GetPaletteEntries(palette, static_cast<UINT>(index), 1, &entry);
    m_values[0] = m_old[0] = entry.peRed;
    m_values[1] = m_old[1] = entry.peGreen;
    m_values[2] = m_old[2] = entry.peBlue;
  }

 protected:
  // The two lists run in step: index 0 is red, 1 green and 2 blue, as in m_values.
  static constexpr UINT kFields[3] = {14029, 14031, 14033}, kBars[3] = {14030, 14032, 14034};
  HPALETTE m_hPalette;
  int m_nIndex;
  CPaletteWnd* m_pWindow;
  int m_values[3], m_old[3];
  bool m_bShowing = false;  // the fields being set from the values: their changes are not typing

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (int i = 0; i < 3; ++i) {
      // The range is set before Show places the thumb; otherwise the position would be cut to the
      // control's default range.
      if (CWnd* bar = GetDlgItem(static_cast<int>(kBars[i]))) bar->SetScrollRange(SB_CTL, 0, 255, FALSE);
      Show(i);
    }
    return TRUE;
  }
  // SetDlgItemInt sends EN_CHANGE before it returns, which would come back through OnField. The
  // flag is therefore raised just round that call.
  void Show(int i) {
    m_bShowing = true;
    SetDlgItemInt(static_cast<int>(kFields[i]), static_cast<UINT>(m_values[i]), TRUE);
    m_bShowing = false;
    if (CWnd* bar = GetDlgItem(static_cast<int>(kBars[i]))) bar->SetScrollPos(SB_CTL, m_values[i], TRUE);
  }
  // Writes the values straight into the image's palette, so the cell in the palette window and the
  // sample both show the colour while the dialog is open.
  void ApplyColor() {
    PALETTEENTRY entry{static_cast<BYTE>(m_values[0]), static_cast<BYTE>(m_values[1]), static_cast<BYTE>(m_values[2]), 0};
    ::SetPaletteEntries(m_hPalette, static_cast<UINT>(m_nIndex), 1, &entry);
    // Repaints the cell behind the dialog at once and refreshes the page's fields if the entry is
    // the chosen one.
    m_pWindow->EntryChanged(m_nIndex);
    if (CWnd* sample = GetDlgItem(14035)) {
      CRect r;
      sample->GetClientRect(&r);
      r.DeflateRect(1, 1);
      CClientDC dc(sample);
      // The sample is painted by palette index, so it needs the palette selected as OnPaint does;
      // the old one is put back before the device context goes.
      HPALETTE old = ::SelectPalette(dc.GetSafeHdc(), m_hPalette, FALSE);
      ::RealizePalette(dc.GetSafeHdc());
      dc.FillSolidRect(&r, PALETTEINDEX(m_nIndex));
      ::SelectPalette(dc.GetSafeHdc(), old, FALSE);
    }
  }
  afx_msg void OnField(UINT id) {
    if (m_bShowing) return;
    for (int i = 0; i < 3; ++i) {
      // The message range 14029 to 14033 also spans the ids of two scroll bars, so the id is
      // looked up among the fields.
      if (kFields[i] != id) continue;
      BOOL number = FALSE;
      const int typed = static_cast<int>(GetDlgItemInt(static_cast<int>(id), &number, TRUE));
      // An empty field or one that is no number counts as 0, and 300 counts as 255. The text is
      // left as typed, so that the typing is not disturbed; the bar shows the value used.
      m_values[i] = number ? std::clamp(typed, 0, 255) : 0;
      if (CWnd* bar = GetDlgItem(static_cast<int>(kBars[i]))) bar->SetScrollPos(SB_CTL, m_values[i], TRUE);
      ApplyColor();
    }
  }
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    for (int i = 0; i < 3; ++i) {
      // The three bars send the same message, and the control's id tells whose colour it is.
      if (pScrollBar == nullptr || static_cast<UINT>(pScrollBar->GetDlgCtrlID()) != kBars[i]) continue;
      int v = m_values[i];
      switch (nSBCode) {
        case SB_LINELEFT: v -= 1; break;
        case SB_LINERIGHT: v += 1; break;
        case SB_PAGELEFT: v -= 16; break;
        case SB_PAGERIGHT: v += 16; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: v = static_cast<int>(nPos); break;
        case SB_LEFT: v = 0; break;
        case SB_RIGHT: v = 255; break;
        // Other codes, such as the one that ends a scroll, change nothing.
        default: return;
      }
      m_values[i] = std::clamp(v, 0, 255);
      // Show updates the field and the thumb without coming back through OnField, so ApplyColor
      // runs once for each move.
      Show(i);
      ApplyColor();
    }
  }
  void OnCancel() override {
    // The palette was changed while the dialog was open, so cancelling has to write the old colour
    // back and repaint.
    std::copy(std::begin(m_old), std::end(m_old), m_values);
    ApplyColor();
    CDialog::OnCancel();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCustomColorDialog, CDialog)
  ON_CONTROL_RANGE(EN_CHANGE, 14029, 14033, OnField)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

void CPaletteWnd::EntryChanged(int index) {
  CRect cell = CellRect(index);
  cell.InflateRect(2, 2);
  InvalidateRect(&cell);
  // Paints now instead of waiting for the message queue to run empty, so the cell keeps up with a
  // dragged thumb.
  UpdateWindow();
  if (index == m_nSelected) ShowEntry();
}

// A double click between the cells arrives as -1 and is dropped here. The entry is selected first,
// so the page behind the dialog shows its values.
void CPaletteWnd::Edit(int index, bool background) {
  if (index < 0 || m_hPalette == nullptr || m_pDoc == nullptr) return;
  SelectIndex(index);
  CCustomColorDialog dialog(this, m_hPalette, index, this);
  // On Cancel the dialog has already restored the colour, so the document is not told and not
  // marked edited.
  if (dialog.DoModal() != IDOK) return;
  // The dialog leaves its result in the palette, so the accepted colour is read from there.
  PALETTEENTRY entry{};
  ::GetPaletteEntries(m_hPalette, static_cast<UINT>(index), 1, &entry);
  m_pDoc->PaletteEdited(RGB(entry.peRed, entry.peGreen, entry.peBlue), background);
}

// Each branch of EASEL_EDITOR defines this function, so a module contains just one.
void FillEditorInfo(RE_EDITORINFO* info) {
  GE_FillEditorInfo(info, {0xaaffb040, 0xf851, 0x101a, {0xaf, 0xe9, 0x56, 0xf8, 0xea, 0x49, 0x11, 0xae}}, 1102,
                    RUNTIME_CLASS(CBitmapEditorDocument), 1103);
}

#elif EASEL_EDITOR == 2 || EASEL_EDITOR == 3

// ---- icons and cursors ----

class CMultiImageEditorDocument;

// Icons and cursors share the code below. This constant picks the ids, texts and defaults, while
// both sides of each choice still compile.
constexpr bool kCursorEditor = EASEL_EDITOR == 3;

// The controls of the icon's and the cursor's "General" pages (templates 1604 and 1803).
struct MultiImagePageIds {
  // A hotspot id of 0 means that the page has no such field; ShowImages tests for it.
  UINT id, fileLabel, file, image, add, remove, hotspot;
};
constexpr MultiImagePageIds kPageIds = kCursorEditor ? MultiImagePageIds{18001, 18007, 18004, 18008, 18010, 18011, 18006}
                                                     : MultiImagePageIds{17003, 17004, 17005, 17009, 17010, 17011, 0};

// The new image's choices: a radio button each, with the size and depth it gives (a cursor's
// images are all 32 x 32).
struct NewImageChoice {
  // Zero in a size or depth means that the button does not decide it: the size table leaves the
  // depth at 0 and the depth tables leave the size at 0.
  UINT button;
  int width, height, depth;
};
// These ids belong to dialog 1615. Some of the same numbers stand for other controls in kPageIds,
// which describes page 1604.
constexpr NewImageChoice kIconSizes[] = {{17012, 16, 16, 0}, {17003, 32, 16, 0}, {17004, 32, 32, 0}, {17005, 64, 64, 0}};
// The depth is in bits per pixel, so 3 is the choice of 8 colours. The order within the table does
// not matter, as the buttons are found by id.
constexpr NewImageChoice kIconDepths[] = {{17006, 0, 0, 1}, {17009, 0, 0, 3}, {17007, 0, 0, 4}, {17008, 0, 0, 8}};
constexpr NewImageChoice kCursorDepths[] = {{18014, 0, 0, 1}, {18017, 0, 0, 3}, {18015, 0, 0, 4}, {18016, 0, 0, 8}};

// "New Icon Image" (1615: size and depth, 32 x 32 of 16 colours at first) and "New Cursor Image"
// (1805: the depth, monochrome at first).
class CNewImageDialog : public CDialog {
 public:
  CNewImageDialog(CWnd* parent) : CDialog(kCursorEditor ? 1805 : 1615, parent) {}
  // The answers, read by the caller after the dialog has closed. For a cursor the size stays 32 x
  // 32, because OnOK looks at the size buttons for icons alone.
  int m_nWidth = 32, m_nHeight = 32, m_nDepth = kCursorEditor ? 1 : 4;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The conditional needs both tables to be of one array type, so the two depth lists must keep
    // the same length, now 4.
    for (const auto& c : kCursorEditor ? kCursorDepths : kIconDepths)
      CheckDlgButton(static_cast<int>(c.button), c.depth == m_nDepth ? BST_CHECKED : BST_UNCHECKED);
    if (!kCursorEditor) {
      // Width and height are both tested, since the 32 x 16 choice also has a width of 32.
      for (const auto& c : kIconSizes)
        CheckDlgButton(static_cast<int>(c.button), c.width == 32 && c.height == 32 ? BST_CHECKED : BST_UNCHECKED);
      if (CWnd* first = GetDlgItem(17004)) first->SetFocus();
      // FALSE tells Windows that the focus was set here; with TRUE it would move to the first
      // control in the tab order.
      return FALSE;
    }
    return TRUE;
  }
  // The buttons are read before the base closes the dialog. A group with no button ticked leaves
  // the default in place.
  void OnOK() override {
    if (!kCursorEditor)
      for (const auto& c : kIconSizes)
        if (IsDlgButtonChecked(static_cast<int>(c.button)) == BST_CHECKED) m_nWidth = c.width, m_nHeight = c.height;
    for (const auto& c : kCursorEditor ? kCursorDepths : kIconDepths)
      if (IsDlgButtonChecked(static_cast<int>(c.button)) == BST_CHECKED) m_nDepth = c.depth;
    CDialog::OnOK();
  }
};

// The page: the ID, the external file, the image chooser with "New..." and "Delete", and a
// cursor's hot spot. One page for every document of the module, pointed at the document whose
// properties show.
class CMultiImagePropForm : public RE_CStdPropertyPage {
 public:
  CMultiImagePropForm() : RE_CStdPropertyPage(kCursorEditor ? 1803 : 1604, kCursorEditor ? 1915 : 1614) {}
  void SetDocument(CMultiImageEditorDocument* doc) { m_pDoc = doc; }
  CMultiImageEditorDocument* GetDocument() const { return m_pDoc; }
  // The image combo refilled (the current image selected), "Delete" only with two images or
  // more, the hot spot. A list closed without a choice (Esc, or the focus gone, as Enter applying
  // the page takes it) shows the current image again: the keys that moved through the list chose
  // images as they went.
  afx_msg void ShowImages();

 protected:
  // Null while no document's properties belong to the page.
  CMultiImageEditorDocument* m_pDoc = nullptr;
  CString m_strFile;
  CComboBox m_images;

  BOOL InitialUpdate() override {
    // The combo comes from the template and is attached once; the test allows InitialUpdate to run
    // again.
    if (m_images.m_hWnd == nullptr) m_images.SubclassDlgItem(kPageIds.image, this);
    return RE_CStdPropertyPage::InitialUpdate();
  }
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnImageChange();
  afx_msg void OnNewImage();
  afx_msg void OnDeleteImage();
  DECLARE_MESSAGE_MAP()
};

// Joins the shell's document to the library's list of images, m_doc, for icons and cursors alike.
// The tools draw on the list's current image, so choosing, adding or deleting one first ends the
// stroke and the selection, then changes m_doc, updates the panes and refills the page. The page
// is static and shared by the module's documents, as in the bitmap editor.
class CMultiImageEditorDocument : public GE_CDocument {
  DECLARE_DYNCREATE(CMultiImageEditorDocument)

 public:
  static constexpr bool kCursor = kCursorEditor;
  CMultiImageEditorDocument() : m_doc(kCursor ? GE_IconKind::kCursor : GE_IconKind::kIcon, *this) {
    m_doc.GetUndoList().UseManager(&GetUndoManager());
    // The first document makes the page; the last one deletes it.
    if (s_nDocuments++ == 0) s_pPage = new CMultiImagePropForm;
    s_pPage->SetDocument(this);
  }
  ~CMultiImageEditorDocument() override {
    // The undo steps refer to m_doc, which is destroyed after this body, so they are cleared while
    // it still exists.
    GetUndoManager().Clear();
    HidePropertyPages(s_pPage);
    // The page may by now belong to another document, whose pointer must stay.
    if (s_pPage->GetDocument() == this) s_pPage->SetDocument(nullptr);
    if (--s_nDocuments == 0) {
      delete s_pPage;
      s_pPage = nullptr;
    }
  }
  GE_CImage* GetImage() override { return m_doc.GetCurrentImage(); }
  GE_CMultiImageDoc& GetImages() { return m_doc; }
  const char* GetPreferenceSection() const override { return "Pref: MultiGraphics View"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 4; }
  void RecordPixelChange(UINT description) override { m_doc.RecordPixelChange(description); }
  BOOL UsesScreenColors() const override { return TRUE; }
  void GetCaption(CString& caption) override { caption.LoadString(kCursor ? 1907 : 1609); }
  void GetFileFilter(UINT& pattern, UINT& description) override {
    pattern = kCursor ? 1908 : 1610;
    description = kCursor ? 1909 : 1611;
  }

  // An icon or cursor the shell made anew: one 32 x 32 image, current.
  HRESULT InitNewResource() override {
    GE_CDocument::InitNewResource();
    // A result of zero or less counts as failure, and then the panes are not told of an image.
    if (m_doc.InitNewResource() <= 0) return E_OUTOFMEMORY;
    UpdatePanes(GE_HINT_IMAGE);
    return S_OK;
  }
  HRESULT LoadBytes(const std::vector<uint8_t>& data) override { return m_doc.LoadResourceData(data.data(), data.size()); }
  HRESULT SaveBytes(std::vector<uint8_t>& out) override { return m_doc.SaveResourceData(out); }
  // An icon or cursor file gets the same bytes as the resource, unlike a bitmap, which has a
  // separate form for files.
  HRESULT SaveFileData(std::vector<uint8_t>& out) override { return m_doc.SaveResourceData(out); }
  HRESULT WriteScript(CFile* file, IStream*) override {
    return kCursor ? WriteScriptWithFile(file, 1913, 1914) : WriteScriptWithFile(file, 1612, 1613);
  }

  // The press after "Set Hotspot" inside the image sets the hot spot.
  BOOL OnImagePress(POINT p) override {
    // FALSE says that the press was not used here. In hot spot mode the answer is TRUE even
    // outside the image, and the mode stays on until a press hits it.
    if (!m_bHotspotMode) return FALSE;
    GE_CImage* im = m_doc.GetCurrentImage();
    // Valid positions run from 0 to the size less one: in a 32 x 32 image, 31 is the last.
    if (im && p.x >= 0 && p.y >= 0 && p.x < im->GetWidth() && p.y < im->GetHeight()) {
      m_doc.SetHotspot(p);
      m_bHotspotMode = FALSE;
      MarkEdited();
      UpdatePanes(GE_HINT_PIXELS | GE_HINT_NOW);
      // Refreshes the page, whose hot spot field shows the new position.
      UpdateProperties();
    }
    return TRUE;
  }

  // Another image becomes the one edited (its depth decides the palette bar's cells).
  void ChooseImage(GE_CImage* image) {
    // Null comes from a search that found nothing. The current image is passed over as well, so a
    // stroke or selection on it is not lost for nothing.
    if (image == nullptr || image == m_doc.GetCurrentImage()) return;
    CancelStroke();
    DropSelection();
    // The stroke and the selection were ended above, while their own image was still the current
    // one. Choosing an image is not an edit, so the document is not marked.
    m_doc.SetCurrentImage(image);
    UpdatePanes(GE_HINT_IMAGE | GE_HINT_NOW);
    UpdateProperties();
  }
  // A new image (an undo step) or the current one deleted (another); the new current image shows.
  void AddImage(int width, int height, int depth) {
    CancelStroke();
    DropSelection();
    // Null means that no image was added, so nothing is reported as edited.
    if (m_doc.NewImage(width, height, depth) == nullptr) return;
    ImageEdited(GE_HINT_IMAGE | GE_HINT_NOW);
    UpdateProperties();
  }
  void DeleteImage() {
    CancelStroke();
    DropSelection();
    // A refused deletion leaves the document unmarked; the page also disables the button when just
    // one image is left.
    if (!m_doc.DeleteCurrentImage()) return;
    ImageEdited(GE_HINT_IMAGE | GE_HINT_NOW);
    UpdateProperties();
  }

  void UpdateProperties() override {
    // The page must point at this document before it is shown, because its data exchange reads
    // from there.
    s_pPage->SetDocument(this);
    RE_CStdPropertyPage* pages[] = {s_pPage};
    ShowPropertyPages(pages, 1, kPageIds.id);
    // Refills the list even when the page was already showing, since images may have come or gone
    // through an undo.
    s_pPage->ShowImages();
    if (GE_CPaletteBar* bar = GetGraphicsPalette(); bar != nullptr && GetImage() != nullptr)
      bar->SetColorMode(GetImage()->GetBitDepth());
  }
  void OnDeactivate() override {
    HidePropertyPages(s_pPage);
    GE_CDocument::OnDeactivate();
  }

 protected:
  GE_CMultiImageDoc m_doc;
  // Set by the "Set Hotspot" command and cleared by the next press inside the image.
  BOOL m_bHotspotMode = FALSE;
  static CMultiImagePropForm* s_pPage;
  static int s_nDocuments;

  afx_msg void OnSetHotspot() {
    // An icon has no hot spot to set, so the mode stays off in that module.
    if (kCursor) m_bHotspotMode = TRUE;
  }
  afx_msg void OnUpdateSetHotspot(CCmdUI* pCmdUI) {
    pCmdUI->Enable(kCursor);
    // The command stays ticked while the press is awaited.
    pCmdUI->SetCheck(m_bHotspotMode);
  }
  DECLARE_MESSAGE_MAP()
};

CMultiImagePropForm* CMultiImageEditorDocument::s_pPage = nullptr;
int CMultiImageEditorDocument::s_nDocuments = 0;

IMPLEMENT_DYNCREATE(CMultiImageEditorDocument, GE_CDocument)

BEGIN_MESSAGE_MAP(CMultiImageEditorDocument, GE_CDocument)
  ON_COMMAND(41032, OnSetHotspot)
  ON_UPDATE_COMMAND_UI(41032, OnUpdateSetHotspot)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMultiImagePropForm, RE_CStdPropertyPage)
  ON_CBN_SELCHANGE(kPageIds.image, OnImageChange)
  ON_CBN_SELENDCANCEL(kPageIds.image, ShowImages)
  ON_COMMAND(kPageIds.add, OnNewImage)
  ON_COMMAND(kPageIds.remove, OnDeleteImage)
END_MESSAGE_MAP()

// An image's item data in the combo box: width, height and depth.
static DWORD ImageItemData(const GE_CImage& image) {
  // Packs the image's identity into 32 bits: a 32 x 32 image of 4 bits gives 0x20200004. Width and
  // height have 8 bits each, so they must stay below 256. OnImageChange takes the value apart
  // again.
  return static_cast<DWORD>(image.GetWidth()) << 24 | static_cast<DWORD>(image.GetHeight()) << 16 |
         static_cast<DWORD>(image.GetBitDepth());
}

void CMultiImagePropForm::ShowImages() {
  CComboBox* combo = &m_images;
  // Reached also from UpdateProperties and the combo's own messages, so page, document and combo
  // are each tested.
  if (m_hWnd == nullptr || m_pDoc == nullptr || combo->m_hWnd == nullptr) return;
  GE_CMultiImageDoc& images = m_pDoc->GetImages();
  // Redrawing is off while the list is emptied and refilled; the Invalidate after it is back on
  // paints the result once.
  combo->SetRedraw(FALSE);
  combo->ResetContent();
  const GE_CImage* current = images.GetCurrentImage();
  for (size_t i = 0; i < images.GetImageCount(); ++i) {
    const GE_CImage* image = images.GetImage(i);
    const int item = combo->AddString(images.GetImageDescription(image).c_str());
    // Uses the index AddString returned, not i, because a sorted list may put the entry elsewhere.
    combo->SetItemData(item, ImageItemData(*image));
    if (image == current) combo->SetCurSel(item);
  }
  combo->SetRedraw(TRUE);
  combo->Invalidate();
  // The last image cannot be deleted, so an icon or cursor keeps at least one.
  if (CWnd* remove = GetDlgItem(static_cast<int>(kPageIds.remove))) remove->EnableWindow(images.GetImageCount() > 1);
  // Icons have no hot spot field, and their id is 0.
  if (kPageIds.hotspot != 0 && current != nullptr) {
    CString text;
    text.Format("[%d, %d]", static_cast<int>(current->GetHotSpot().x), static_cast<int>(current->GetHotSpot().y));
    SetDlgItemText(static_cast<int>(kPageIds.hotspot), text);
  }
}

void CMultiImagePropForm::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  if (m_pDoc == nullptr) return;
  if (!pDX->m_bSaveAndValidate) {
    // Fills m_strFile before DDX_Text below copies it to the control.
    m_pDoc->InitFileNameControls(this, static_cast<int>(kPageIds.file), static_cast<int>(kPageIds.fileLabel), m_strFile);
    ShowImages();
  }
  DDX_Text(pDX, static_cast<int>(kPageIds.file), m_strFile);
  DDV_MaxChars(pDX, m_strFile, 256);
  // The name goes to the document when the page is saved, and if it was changed the field then
  // shows the name the document reports.
  if (pDX->m_bSaveAndValidate && m_pDoc->UsesExternalFiles() &&
      m_pDoc->ChangeFileName(m_strFile, kCursorEditor ? 1913 : 1612, pDX)) {
    CString name;
    m_pDoc->GetFileName(name);
    SetDlgItemText(static_cast<int>(kPageIds.file), name);
  }
}

void CMultiImagePropForm::OnImageChange() {
  CComboBox* combo = &m_images;
  // A list without a selection returns -1, which must not be used as an index.
  if (m_pDoc == nullptr || combo->m_hWnd == nullptr || combo->GetCurSel() < 0) return;
  const DWORD data = static_cast<DWORD>(combo->GetItemData(combo->GetCurSel()));
  // The image is found by its size and depth, not by its place in the list: 0x20200004 asks for 32
  // x 32 at 4 bits. If there is none, ChooseImage ignores the null.
  m_pDoc->ChooseImage(m_pDoc->GetImages().FindImage(static_cast<int>(data >> 24), static_cast<int>((data >> 16) & 0xFF),
                                                    static_cast<int>(data & 0xFFFF)));
}

void CMultiImagePropForm::OnNewImage() {
  if (m_pDoc == nullptr) return;
  CNewImageDialog dialog(this);
  // The choices are members of the dialog object, so they can be read after its window has gone.
  if (dialog.DoModal() == IDOK) m_pDoc->AddImage(dialog.m_nWidth, dialog.m_nHeight, dialog.m_nDepth);
}

void CMultiImagePropForm::OnDeleteImage() {
  if (m_pDoc != nullptr) m_pDoc->DeleteImage();
}

void FillEditorInfo(RE_EDITORINFO* info) {
  // Both calls are compiled in either module and the constant picks one. The document class is the
  // same; kCursorEditor makes it an icon or a cursor document.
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
  CFontEditorDocument();
  ~CFontEditorDocument() override;
  // The image is the glyph of the current character, so it changes with SetCurrentChar and after
  // changes of range, size or pitch.
  GE_CImage* GetImage() override { return m_glyphs.GetGlyph(); }
  const char* GetPreferenceSection() const override { return "Pref: Font View"; }
  void GetDefaultZooms(int& left, int& right) const override { left = 1, right = 8; }
  void GetPaneClasses(CRuntimeClass*& left, CRuntimeClass*& right) override;
  GE_Font& GetFont() { return m_glyphs.GetFont(); }
  int GetCurrentChar() const { return m_glyphs.GetCode(); }
  // The character of `code` becomes the one edited (its glyph the panes' image).
  void SetCurrentChar(int code) {
    // Choosing the current character again must not end the stroke or drop the selection.
    if (code == m_glyphs.GetCode()) return;
    CancelStroke();
    DropSelection();
    // Stroke and selection were ended while the old glyph was still the image. If the new one
    // cannot be chosen, the panes are left alone.
    if (!m_glyphs.Choose(code)) return;
    UpdatePanes(GE_HINT_IMAGE | GE_HINT_NOW);
    // The character grid repaints, so the frame moves to the new character.
    UpdateAllSelectors();
  }
  void UpdateAllSelectors();
  void RecordPixelChange(UINT description) override { m_glyphs.RecordPixelChange(description); }
  void GetCaption(CString& caption) override { caption.LoadString(2203); }
  void GetFileFilter(UINT& pattern, UINT& description) override { pattern = 2205, description = 2206; }

  // A font the shell made anew: the range, size and weight the new-font question starts with.
  HRESULT InitNewResource() override {
    GE_CDocument::InitNewResource();
    // Codes 32 to 127 at 12 points: 96 blank glyphs of 8 x 12, weight 400, fixed pitch.
    GE_NewFont(m_glyphs.GetFont(), 32, 127, 12, 400, 0x10, 0, false, false, false, false);
    // The font has been replaced underneath m_glyphs, so its state is reset before a glyph is
    // chosen from the new one.
    m_glyphs.Reset();
    if (!m_glyphs.Choose(32)) return E_OUTOFMEMORY;
    UpdatePanes(GE_HINT_IMAGE);
    return S_OK;
  }
  HRESULT LoadBytes(const std::vector<uint8_t>& data) override {
    GE_FontRefusal why;
    // Reads straight into the font being edited. That is allowed because GE_ReadFont leaves it
    // unchanged when it refuses the data; the reason is shown and returned.
    if (!GE_ReadFont(data.data(), data.size(), m_glyphs.GetFont(), &why)) {
      ShowMessage(why.messageId, why.message);
      return why.result;
    }
    m_glyphs.Reset();
    // The editor opens on the first character of the range.
    return m_glyphs.Choose(m_glyphs.GetFont().glyphs.GetFirst()) ? S_OK : E_FAIL;
  }
  HRESULT SaveBytes(std::vector<uint8_t>& out) override { return SaveFileData(out); }
  HRESULT SaveFileData(std::vector<uint8_t>& out) override {
    // The glyph being edited lives apart from the font's store while it is drawn on. Without
    // putting it back first, the latest strokes would be missing from the written file.
    m_glyphs.Store();
    std::string error;
    if (!GE_WriteFont(m_glyphs.GetFont(), out, &error)) {
      ShowMessage(0, error);
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT WriteScript(CFile* file, IStream*) override { return WriteScriptWithFile(file, 2256, 2257); }

  // The header's setters from the pages: each change one undo step, then the pages show it.
  void SetField(size_t offset, int bytes, int value, UINT description) {
    if (m_glyphs.SetField(offset, bytes, value, description)) HeaderChanged();
  }
  void SetFamily(int family) {
    if (m_glyphs.SetFamily(family)) HeaderChanged();
  }
  void SetText(std::string GE_Font::*text, const CString& value, UINT description) {
    if (m_glyphs.SetText(text, static_cast<LPCSTR>(value), description)) HeaderChanged();
  }
  // Range, sizes and pitch replace glyph bitmaps, so they go through ChangeGlyphs instead of
  // setting a header field directly.
  void SetCharRange(int first, int last) { ChangeGlyphs([&] { return m_glyphs.SetCharRange(first, last); }); }
  void SetPixelWidth(int width) { ChangeGlyphs([&] { return m_glyphs.SetPixelWidth(width); }); }
  void SetPixelHeight(int height) { ChangeGlyphs([&] { return m_glyphs.SetPixelHeight(height); }); }
  void SetPitch(bool proportional) { ChangeGlyphs([&] { return m_glyphs.SetPitch(proportional); }); }
  bool IsProportional() const { return m_glyphs.IsProportional(); }
  // A change that makes the edited glyph anew (the range, the sizes, the pitch).
  template <typename Change>
  void ChangeGlyphs(Change change) {
    // The glyph under a stroke or selection may be replaced by the change, so both end first, even
    // if the change then turns out to do nothing.
    CancelStroke();
    DropSelection();
    if (!change()) return;
    UpdatePanes(GE_HINT_IMAGE | GE_HINT_NOW);
    HeaderChanged();
  }
  void UpdateProperties() override;
  void OnDeactivate() override;
  // The whole font in a grid, framed (right and bottom grey, left and top white).
  HRESULT DrawPreview(HDC dc, const RECT* rect) override {
    // Nothing to draw on is not an error.
    if (dc == nullptr || rect == nullptr) return S_OK;
    // Brings the strokes on the current glyph into the store, from which the preview is drawn.
    m_glyphs.Store();
    GE_Font& font = m_glyphs.GetFont();
    const GE_FontPreviewLayout l = GE_LayOutFontPreview(font, *rect);
    // No columns means that there is no layout to draw; it also keeps the divisions below away
    // from zero.
    if (l.columns <= 0) return S_OK;
    const int saved = ::SaveDC(dc);
    // The frame runs 2 pixels outside the glyphs. With x = 10 and 4 columns of 14 the right edge
    // is at 10 + 56 - 2 = 64 and the left one at 8.
    const int right = l.x + l.columns * l.cellWidth - 2, bottom = l.y + l.rows * l.cellHeight - 2;
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(GRAY_BRUSH));
    ::PatBlt(dc, right, l.y - 2, 1, bottom - l.y + 3, PATCOPY);
    ::PatBlt(dc, l.x - 2, bottom, right - l.x + 3, 1, PATCOPY);
    ::PatBlt(dc, l.x - 2, l.y - 2, 1, bottom - l.y + 2, WHITENESS);
    ::PatBlt(dc, l.x - 2, l.y - 2, right - l.x + 2, 1, WHITENESS);
    ::SelectObject(dc, oldBrush);
    // i counts cells from 0 while code starts at the first character: with 16 columns and a first
    // code of 32, code 65 is cell 33, row 2, column 1.
    for (int code = font.glyphs.GetFirst(), i = 0; code <= font.glyphs.GetLast(); ++code, ++i)
      if (HGLOBAL glyph = font.glyphs.GetGlyph(code))
        GE_DrawDib(dc, l.x + (i % l.columns) * l.cellWidth, l.y + (i / l.columns) * l.cellHeight, glyph, SRCCOPY);
    ::RestoreDC(dc, saved);
    return S_OK;
  }

 private:
  // Holds the font, the current glyph as an image and the font's undo list. The pages and the grid
  // reach the font through it.
  GE_CFontGlyphs m_glyphs;

  // Common end of a change: mark the document, repaint the grid, whose cells depend on the header,
  // and reload the pages.
  void HeaderChanged() {
    MarkEdited();
    UpdateAllSelectors();
    UpdateProperties();
  }
};

IMPLEMENT_DYNCREATE(CFontEditorDocument, GE_CDocument)

// A value list of the Header page's combo boxes: the entry's text (a string of the module) and
// the value it stands for.
struct FontChoice {
  UINT text;
  // Also stored as the entry's item data, by which the combo is read and shown.
  int value;
};
constexpr FontChoice kWeights[] = {{2210, 100}, {2211, 200}, {2212, 300}, {2213, 400}, {2214, 500},
                                   {2215, 600}, {2216, 700}, {2217, 800}, {2218, 900}};
// The values fill the upper four bits of the pitch and family byte; the lower bits belong to the
// pitch.
constexpr FontChoice kFamilies[] = {{2219, 0x10}, {2220, 0x20}, {2221, 0x30}, {2222, 0x40}, {2223, 0x50}};
constexpr FontChoice kCharSets[] = {{2224, 0}, {2225, 2}, {2226, 255}};

// The font's "General" page (2211): the ID, the external file and the three texts.
class CFontGeneralForm : public RE_CStdPropertyPage {
 public:
  CFontGeneralForm() : RE_CStdPropertyPage(2211, 2260) {}
  // Set by FontPages::SetDocument, and null when the document the pages showed has been closed.
  CFontEditorDocument* m_pDoc = nullptr;

 protected:
  CString m_strDevice, m_strFace, m_strCopyright, m_strFile;

  void DoDataExchange(CDataExchange* pDX) override {
    RE_CStdPropertyPage::DoDataExchange(pDX);
    if (m_pDoc == nullptr) return;
    GE_Font& font = m_pDoc->GetFont();
    if (!pDX->m_bSaveAndValidate) {
      // Loading copies the document's texts into the members, and the DDX calls below carry them
      // to the controls. On saving the same calls run the other way.
      m_strDevice = font.device.c_str();
      m_strFace = font.face.c_str();
      m_strCopyright = font.copyright.c_str();
      m_pDoc->InitFileNameControls(this, 20054, 20055, m_strFile);
    }
    DDX_Text(pDX, 20014, m_strDevice);
    DDV_MaxChars(pDX, m_strDevice, 60);
    DDX_Text(pDX, 20013, m_strFace);
    DDV_MaxChars(pDX, m_strFace, 60);
    DDX_Text(pDX, 20015, m_strCopyright);
    DDV_MaxChars(pDX, m_strCopyright, 60);
    DDX_Text(pDX, 20054, m_strFile);
    if (!pDX->m_bSaveAndValidate) return;
    // The pages are shown again after each change: the typed values are taken first.
    const CString device = m_strDevice, face = m_strFace, copyright = m_strCopyright, file = m_strFile;
    // SetText reports whether the text changed, so fields left as they were do not mark the
    // document edited.
    m_pDoc->SetText(&GE_Font::device, device, 2233);
    m_pDoc->SetText(&GE_Font::face, face, 2234);
    m_pDoc->SetText(&GE_Font::copyright, copyright, 2235);
    if (m_pDoc->UsesExternalFiles() && m_pDoc->ChangeFileName(file, 2256, pDX)) {
      CString name;
      m_pDoc->GetFileName(name);
      SetDlgItemText(20054, name);
    }
  }
};

// The font's "Header" page (2300): weight, family and character set (applied as they are
// chosen) and the character range with the default and break characters.
class CFontHeaderForm : public RE_CStdPropertyPage {
 public:
  CFontHeaderForm() : RE_CStdPropertyPage(2300, 2258) {}
  CFontEditorDocument* m_pDoc = nullptr;

 protected:
  CComboBox m_weight, m_family, m_charSet;
  int m_nFirst = 0, m_nLast = 0, m_nDefault = 0, m_nBreak = 0;

  static void Fill(CComboBox& combo, const FontChoice* choices, size_t count) {
    combo.ResetContent();
    for (size_t i = 0; i < count; ++i) {
      CString text;
      text.LoadString(choices[i].text);
      // The value is attached at the index AddString returned, so it stays with its text if the
      // list is sorted.
      const int item = combo.AddString(text);
      combo.SetItemData(item, static_cast<DWORD_PTR>(choices[i].value));
    }
  }
  // The entry of the value, or no selection when none has it.
  static void Show(CComboBox& combo, int value) {
    // A value the list lacks, such as a weight of 450, leaves found at -1, which clears the
    // selection. The font keeps its value until an entry is chosen.
    int found = -1;
    for (int i = 0; i < combo.GetCount(); ++i)
      if (static_cast<int>(combo.GetItemData(i)) == value) found = i;
    combo.SetCurSel(found);
  }
  // The values in the lists are 0 or more, so -1 can stand for no selection.
  static int Chosen(CComboBox& combo) {
    const int item = combo.GetCurSel();
    return item < 0 ? -1 : static_cast<int>(combo.GetItemData(item));
  }

  BOOL InitialUpdate() override {
    // The three combos are attached and filled together, so testing one is enough. ShowChoices
    // makes the same test, as it can select nothing before the lists are filled.
    if (m_weight.m_hWnd == nullptr) {
      m_weight.SubclassDlgItem(20030, this);
      m_family.SubclassDlgItem(20031, this);
      m_charSet.SubclassDlgItem(20032, this);
      Fill(m_weight, kWeights, std::size(kWeights));
      Fill(m_family, kFamilies, std::size(kFamilies));
      Fill(m_charSet, kCharSets, std::size(kCharSets));
    }
    return RE_CStdPropertyPage::InitialUpdate();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    RE_CStdPropertyPage::DoDataExchange(pDX);
    if (m_pDoc == nullptr) return;
    GE_Font& font = m_pDoc->GetFont();
    if (!pDX->m_bSaveAndValidate) {
      // The combos are set by value here, not through DDX; their own handlers apply a choice at
      // once.
      ShowChoices();
      m_nFirst = font.Field(fnt::kFirstChar, 1);
      m_nLast = font.Field(fnt::kLastChar, 1);
      m_nDefault = font.Field(fnt::kDefaultChar, 1);
      m_nBreak = font.Field(fnt::kBreakChar, 1);
    }
    DDX_Text(pDX, 20033, m_nFirst);
    // The four codes are single bytes in the header, hence 0 to 255.
    DDV_MinMaxInt(pDX, m_nFirst, 0, 255);
    DDX_Text(pDX, 20034, m_nLast);
    DDV_MinMaxInt(pDX, m_nLast, 0, 255);
    DDX_Text(pDX, 20035, m_nDefault);
    DDV_MinMaxInt(pDX, m_nDefault, 0, 255);
    DDX_Text(pDX, 20036, m_nBreak);
    DDV_MinMaxInt(pDX, m_nBreak, 0, 255);
    if (!pDX->m_bSaveAndValidate) return;
    // The number of glyphs is worked out from last - first, so a reversed range must not reach the
    // store. PrepareEditCtrl marks the field to return to, and Fail throws, so none of the values
    // is applied.
    if (m_nLast < m_nFirst) {
      AfxMessageBox(2251, MB_OK | MB_ICONEXCLAMATION);
      pDX->PrepareEditCtrl(20034);
      pDX->Fail();
    }
    // Each setter can reload the page and with it overwrite the members, so the typed values are
    // copied before the first call.
    const int first = m_nFirst, last = m_nLast, defaultChar = m_nDefault, breakChar = m_nBreak;
    m_pDoc->SetField(fnt::kDefaultChar, 1, defaultChar, 2237);
    m_pDoc->SetField(fnt::kBreakChar, 1, breakChar, 2238);
    // The range comes last because it may rebuild the glyphs; the two character fields are plain
    // header changes.
    m_pDoc->SetCharRange(first, last);
  }

 public:
  void ShowChoices() {
    if (m_pDoc == nullptr || m_weight.m_hWnd == nullptr) return;
    GE_Font& font = m_pDoc->GetFont();
    Show(m_weight, font.Field(fnt::kWeight, 2));
    // The pitch bits are masked off, or a proportional font's family would match no entry.
    Show(m_family, font.Field(fnt::kPitchAndFamily, 1) & 0xF0);
    Show(m_charSet, font.Field(fnt::kCharSet, 1));
  }

 protected:
  afx_msg void OnWeight() {
    if (m_pDoc && Chosen(m_weight) >= 0) m_pDoc->SetField(fnt::kWeight, 2, Chosen(m_weight), 2230);
  }
  afx_msg void OnFamily() {
    // The family shares its byte with the pitch, so it has a setter of its own instead of SetField
    // over the whole byte.
    if (m_pDoc && Chosen(m_family) >= 0) m_pDoc->SetFamily(Chosen(m_family));
  }
  afx_msg void OnCharSet() {
    if (m_pDoc && Chosen(m_charSet) >= 0) m_pDoc->SetField(fnt::kCharSet, 1, Chosen(m_charSet), 2231);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFontHeaderForm, RE_CStdPropertyPage)
  ON_CBN_SELCHANGE(20030, OnWeight)
  ON_CBN_SELCHANGE(20031, OnFamily)
  ON_CBN_SELCHANGE(20032, OnCharSet)
  // A list closed without a choice shows the header's values again.
  ON_CBN_SELENDCANCEL(20030, ShowChoices)
  ON_CBN_SELENDCANCEL(20031, ShowChoices)
  ON_CBN_SELENDCANCEL(20032, ShowChoices)
END_MESSAGE_MAP()

// The font's "Styles" page (2212): italic, underline and strike-out (each click one undo step),
// the two resolutions and the version.
class CFontStylesForm : public RE_CStdPropertyPage {
 public:
  CFontStylesForm() : RE_CStdPropertyPage(2212, 2261) {}
  CFontEditorDocument* m_pDoc = nullptr;

 protected:
  RE_OptionsComboBox m_version;
  int m_nHorizontal = 96, m_nVertical = 96;

  BOOL InitialUpdate() override {
    // Set up once; the test lets InitialUpdate run again.
    if (m_version.m_hWnd == nullptr) m_version.Init(this, 20012);
    return RE_CStdPropertyPage::InitialUpdate();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    RE_CStdPropertyPage::DoDataExchange(pDX);
    if (m_pDoc == nullptr) return;
    GE_Font& font = m_pDoc->GetFont();
    if (!pDX->m_bSaveAndValidate) {
      for (const auto& [control, offset] : kStyles)
        CheckDlgButton(static_cast<int>(control), font.Field(offset, 1) ? BST_CHECKED : BST_UNCHECKED);
      m_nHorizontal = font.Field(fnt::kHorizRes, 2);
      m_nVertical = font.Field(fnt::kVertRes, 2);
      // A version other than 0x300 is shown as the first choice.
      if (m_version.m_hWnd != nullptr) m_version.SelectValue(font.Version() == 0x300 ? 20046 : 20045);
    }
    DDX_Text(pDX, 20040, m_nHorizontal);
    DDV_MinMaxInt(pDX, m_nHorizontal, 16, 320);
    DDX_Text(pDX, 20039, m_nVertical);
    DDV_MinMaxInt(pDX, m_nVertical, 16, 320);
    if (!pDX->m_bSaveAndValidate) return;
    // Copied first, because setting the horizontal resolution can reload the page and restore the
    // old vertical one.
    const int horizontal = m_nHorizontal, vertical = m_nVertical;
    m_pDoc->SetField(fnt::kHorizRes, 2, horizontal, 2248);
    m_pDoc->SetField(fnt::kVertRes, 2, vertical, 2249);
  }
  static constexpr std::pair<UINT, size_t> kStyles[] = {
      {20016, fnt::kItalic}, {20017, fnt::kUnderline}, {20018, fnt::kStrikeOut}};
  // Turns over the byte in the header instead of reading the button, so any nonzero value counts
  // as on and becomes 0. The undo text follows the id: underline, 20017, gives 2227 + 1 = 2228.
  afx_msg void OnStyle(UINT id) {
    if (m_pDoc == nullptr) return;
    for (const auto& [control, offset] : kStyles)
      if (control == id)
        m_pDoc->SetField(offset, 1, m_pDoc->GetFont().Field(offset, 1) ? 0 : 1, 2227 + (id - 20016));
  }
  // Just the header's version field changes here. The extension stays in the font either way, and
  // the layout of the file is worked out from the version when GE_WriteFont runs.
  afx_msg void OnVersion(UINT id) {
    if (m_pDoc != nullptr) m_pDoc->SetField(fnt::kVersion, 2, id == 20046 ? 0x300 : 0x200, 2250);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFontStylesForm, RE_CStdPropertyPage)
  ON_COMMAND_RANGE(20016, 20018, OnStyle)
  ON_COMMAND_RANGE(20045, 20046, OnVersion)
END_MESSAGE_MAP()

// The font's "Sizes" page (2207): the pitch, the pixel width and height and the other sizes of
// the header; the width only for fixed pitch, the average and maximum widths only for proportional
// fonts.
class CFontSizesForm : public RE_CStdPropertyPage {
 public:
  CFontSizesForm() : RE_CStdPropertyPage(2207, 2259) {}
  CFontEditorDocument* m_pDoc = nullptr;

 protected:
  struct Size {
    UINT control;
    size_t offset;
    // The lowest value accepted on the page: 1 for sizes that must exist, 0 for the leadings and
    // the ascent. The upper bound is 128 for the whole list.
    int low;
    UINT description;  // 0: the document's own setter (width, height)
  };
  // In the order they are applied.
  static constexpr Size kSizes[] = {{20035, fnt::kPixWidth, 1, 0},         {20036, fnt::kPixHeight, 1, 0},
                                    {20037, fnt::kAvgWidth, 1, 2242},      {20038, fnt::kMaxWidth, 1, 2243},
                                    {20041, fnt::kPoints, 1, 2244},        {20042, fnt::kInternalLeading, 0, 2245},
                                    {20043, fnt::kExternalLeading, 0, 2246}, {20044, fnt::kAscent, 0, 2247}};
  // Runs in step with kSizes, so a value and its header field share an index.
  int m_values[std::size(kSizes)] = {};

  void DoDataExchange(CDataExchange* pDX) override {
    RE_CStdPropertyPage::DoDataExchange(pDX);
    if (m_pDoc == nullptr) return;
    GE_Font& font = m_pDoc->GetFont();
    // Taken once at the start, so the setters called below cannot change which fields are applied
    // in this pass.
    const bool proportional = m_pDoc->IsProportional();
    if (!pDX->m_bSaveAndValidate) {
      for (size_t i = 0; i < std::size(kSizes); ++i) m_values[i] = font.Field(kSizes[i].offset, 2);
      // A proportional font has a pixel width of 0. The maximum width is shown instead, since 0
      // would fail the minimum of 1 when the page is saved.
      if (m_values[0] == 0) m_values[0] = font.Field(fnt::kMaxWidth, 2);
      CheckDlgButton(20019, proportional ? BST_CHECKED : BST_UNCHECKED);
      // The widths that do not apply to the pitch are disabled, matching what the saving part
      // skips.
      if (CWnd* w = GetDlgItem(20035)) w->EnableWindow(!proportional);
      for (UINT id : {20037u, 20038u})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(proportional);
    }
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      DDX_Text(pDX, static_cast<int>(kSizes[i].control), m_values[i]);
      DDV_MinMaxInt(pDX, m_values[i], kSizes[i].low, 128);
    }
    if (!pDX->m_bSaveAndValidate) return;
    // The setters can reload the page and overwrite m_values, so the loop works on a copy.
    int values[std::size(kSizes)];
    std::copy(std::begin(m_values), std::end(m_values), values);
    // Width and height go through the document's own setters because they rebuild the glyphs; the
    // others are plain header fields. For fixed pitch the average and maximum widths are passed
    // over, as their fields are disabled.
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      if (kSizes[i].offset == fnt::kPixWidth)
        m_pDoc->SetPixelWidth(values[i]);
      else if (kSizes[i].offset == fnt::kPixHeight)
        m_pDoc->SetPixelHeight(values[i]);
      else if (proportional || (kSizes[i].offset != fnt::kAvgWidth && kSizes[i].offset != fnt::kMaxWidth))
        m_pDoc->SetField(kSizes[i].offset, 2, values[i], kSizes[i].description);
    }
  }
  afx_msg void OnProportional() {
    // Applied at the click, without waiting for the page to be saved; the refresh that follows a
    // change enables the matching width fields.
    if (m_pDoc != nullptr) m_pDoc->SetPitch(IsDlgButtonChecked(20019) == BST_CHECKED);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFontSizesForm, RE_CStdPropertyPage)
  ON_COMMAND(20019, OnProportional)
END_MESSAGE_MAP()

// The pages every font document of the module shares, made with the first and deleted with the
// last.
struct FontPages {
  CFontGeneralForm general;
  CFontHeaderForm header;
  CFontSizesForm sizes;
  CFontStylesForm styles;
  // Sets the four pointers together, so testing one page's pointer tells whose document the set
  // shows.
  void SetDocument(CFontEditorDocument* doc) { general.m_pDoc = header.m_pDoc = sizes.m_pDoc = styles.m_pDoc = doc; }
};
// Null while the module has no font document open. Made and deleted by the documents' constructor
// and destructor through the count below.
FontPages* g_pFontPages = nullptr;
int g_nFontDocuments = 0;

void CFontEditorDocument::UpdateProperties() {
  if (g_pFontPages == nullptr) return;
  // The pages read the font through this pointer while loading, so it is set before they are
  // shown.
  g_pFontPages->SetDocument(this);
  RE_CStdPropertyPage* pages[] = {&g_pFontPages->general, &g_pFontPages->header, &g_pFontPages->sizes,
                                  &g_pFontPages->styles};
  ShowPropertyPages(pages, 4, 20053, 20013);
}

void CFontEditorDocument::OnDeactivate() {
  if (g_pFontPages != nullptr) HidePropertyPages(&g_pFontPages->general);
  GE_CDocument::OnDeactivate();
}

CFontEditorDocument::CFontEditorDocument() {
  m_glyphs.GetUndoList().UseManager(&GetUndoManager());
  // The count is raised after the test, so the first document alone makes the pages.
  if (g_nFontDocuments++ == 0) g_pFontPages = new FontPages;
  g_pFontPages->SetDocument(this);
}

CFontEditorDocument::~CFontEditorDocument() {
  // The steps refer to m_glyphs, which is destroyed after this body, so they are cleared while it
  // still exists.
  GetUndoManager().Clear();
  HidePropertyPages(&g_pFontPages->general);
  // Another document may have taken the pages over; then they keep its pointer.
  if (g_pFontPages->general.m_pDoc == this) g_pFontPages->SetDocument(nullptr);
  if (--g_nFontDocuments == 0) {
    delete g_pFontPages;
    g_pFontPages = nullptr;
  }
}

// The character grid: a cell per code from the first to the last, each the glyph with 3 pixels of
// grey round it, the current one framed in navy; a press chooses the character under it.
class CFontSelectorView : public CScrollView {
  DECLARE_DYNCREATE(CFontSelectorView)

 public:
  // An unchecked cast: this view is meant for the panes of a font document alone, as
  // GetPaneClasses sets it up.
  CFontEditorDocument* Doc() const { return static_cast<CFontEditorDocument*>(m_pDocument); }
  void OnInitialUpdate() override {
    // The first layout supplies m_cell for the column's width. Setting that width changes the
    // client area, so the layout is computed again afterwards.
    RecalcLayout();
    if (auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent())) {
      // Room for 8 cells or 25 average dialog characters, whichever is more. Cells of 14 give 8 *
      // 14 + 4 = 116, and a base unit of 8 gives 200, so 200 is used.
      splitter->SetColumnInfo(0, std::max(25 * static_cast<int>(LOWORD(GetDialogBaseUnits())), 8 * m_cell.cx + 4), 10);
      splitter->RecalcLayout();
    }
    RecalcLayout();
    Invalidate();
  }
  void OnUpdate(CView*, LPARAM, CObject*) override {
    // The font's range or sizes may have changed, so the grid is measured again before it
    // repaints.
    RecalcLayout();
    Invalidate(FALSE);
  }
  // Passes over CScrollView's version, which would shift the origin by the scroll position. CellOf
  // already subtracts that position, so the shift would be applied twice.
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override { CView::OnPrepareDC(pDC, pInfo); }

  void RecalcLayout() {
    CFontEditorDocument* doc = Doc();
    CRect client;
    GetClientRect(&client);
    // With too little room or no glyphs the cell becomes 0 x 0. OnDraw and OnLButtonDown take that
    // as the sign to do nothing, which also keeps them from dividing by zero.
    if (!doc || client.Width() < 11 || client.Height() < 11 || doc->GetFont().glyphs.GetFirst() < 0) {
      m_cell = CSize(0, 0);
      SetScrollSizes(MM_TEXT, CSize(0, 0));
      return;
    }
    GE_Font& font = doc->GetFont();
    // A pixel width of 0 marks a proportional font; its cells take the maximum width, so that the
    // widest glyph fits.
    const bool proportional = font.Field(fnt::kPixWidth, 2) == 0;
    const int width = proportional ? font.Field(fnt::kMaxWidth, 2) : font.Field(fnt::kPixWidth, 2);
    // 3 pixels on each side: a glyph of 8 x 12 gets a cell of 14 x 18.
    m_cell = CSize(width + 6, font.Field(fnt::kPixHeight, 2) + 6);
    // At least one column, even when a cell is wider than the view. A width of 200 holds 14 cells
    // of 14.
    m_nColumns = std::max(1, static_cast<int>(client.Width()) / m_cell.cx);
    const int count = font.glyphs.GetLast() - font.glyphs.GetFirst() + 1;
    // Rounded up, so that a partly filled last row counts: 96 characters in 14 columns take (96 +
    // 13) / 14 = 7 rows.
    const int rows = (count + m_nColumns - 1) / m_nColumns;
    SetScrollSizes(MM_TEXT, CSize(client.Width(), rows * m_cell.cy));
  }
  CRect CellOf(int code) const {
    // In a grid of 14 columns from code 32, code 65 is index 33: row 2, column 5, at x = 70 and y
    // = 36 before scrolling. Needs a layout with columns, which m_nColumns keeps at 1 or more.
    const int index = code - Doc()->GetFont().glyphs.GetFirst();
    const CPoint scroll = GetDeviceScrollPosition();
    return CRect(CPoint((index % m_nColumns) * m_cell.cx - scroll.x, (index / m_nColumns) * m_cell.cy - scroll.y), m_cell);
  }

  void OnDraw(CDC* pDC) override {
    CRect client;
    GetClientRect(&client);
    // Covers the whole client area, because OnEraseBkgnd leaves it untouched.
    pDC->FillSolidRect(&client, RGB(192, 192, 192));
    CFontEditorDocument* doc = Doc();
    if (!doc || m_cell.cx <= 0) return;
    GE_Font& font = doc->GetFont();
    CRect clip;
    pDC->GetClipBox(&clip);
    for (int code = font.glyphs.GetFirst(); code <= font.glyphs.GetLast(); ++code) {
      const CRect cell = CellOf(code);
      CRect overlap;
      // Cells outside the area to be repainted are skipped, which matters with up to 255 glyphs.
      if (!overlap.IntersectRect(&cell, &clip)) continue;
      CRect area = cell;
      area.DeflateRect(3, 3);
      const bool current = code == doc->GetCurrentChar();
      CRect frame = area;
      // The frame is a larger rectangle painted under the white area: 2 pixels of navy for the
      // current character, 1 of black for the rest. Both fit in the 3 pixels the area was drawn in
      // by.
      frame.InflateRect(current ? 2 : 1, current ? 2 : 1);
      pDC->FillSolidRect(&frame, current ? RGB(0, 0, 128) : RGB(0, 0, 0));
      pDC->FillSolidRect(&area, RGB(255, 255, 255));
      // The glyph being edited shows as the panes show it; the others from the store.
      GE_CImage* edited = current ? doc->GetImage() : nullptr;
      // The edited glyph is copied from its device context, where strokes not yet put into the
      // store can be seen. If it is not in that form, the stored glyph is drawn.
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
    // A view shrunk to nothing keeps its last layout.
    if (cx > 0 && cy > 0) RecalcLayout();
  }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    CFontEditorDocument* doc = Doc();
    if (!doc || m_cell.cx <= 0) return;
    const CPoint scroll = GetDeviceScrollPosition();
    // The reverse of CellOf: the scroll position is added to the point before dividing by the cell
    // size.
    const int column = (point.x + scroll.x) / m_cell.cx, row = (point.y + scroll.y) / m_cell.cy;
    // The strip to the right of the last column belongs to no cell; without this test a press
    // there would choose a character of the next row.
    if (column >= m_nColumns) return;
    const int code = doc->GetFont().glyphs.GetFirst() + row * m_nColumns + column;
    // The last row may be partly empty, and a press past the last character is ignored.
    if (code <= doc->GetFont().glyphs.GetLast()) doc->SetCurrentChar(code);
  }
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CScrollView::OnVScroll(nSBCode, nPos, pScrollBar);
    // The base moves the picture; the whole view is then painted afresh, without erasing, so the
    // cells match the new position.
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
  // The grid takes the left pane in place of a second image view; the right pane is the usual one
  // to draw in.
  left = RUNTIME_CLASS(CFontSelectorView);
  right = RUNTIME_CLASS(GE_CView);
}

void CFontEditorDocument::UpdateAllSelectors() {
  // The views include the drawing pane, so each is tested for the grid's class before it is
  // invalidated.
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (CView* view = GetNextView(pos); view && view->IsKindOf(RUNTIME_CLASS(CFontSelectorView))) view->Invalidate(FALSE);
}

void FillEditorInfo(RE_EDITORINFO* info) {
  // The font document uses the common split view as well; its own panes come from GetPaneClasses.
  GE_FillEditorInfo(info, {0x7292a280, 0x22c2, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}}, 2201,
                    RUNTIME_CLASS(CFontEditorDocument), 2202);
}

#endif
