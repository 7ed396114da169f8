// The graphics document base: tools, colours, grids, strokes, the commands on the whole image,
// undo and redo, the external image file of the resource script, and the framework's message
// boxes for the library's documents.
#include <algorithm>

#include <oleglue/oleglue.h>
#include <sundries/util.h>

#include "easel/dib.h"
#include "frame/geframe.h"

// Turns menu commands, mouse strokes and typed text into changes of the image that GetImage
// returns, and carries that image between files and the editor. An edit takes its undo step with
// RecordPixelChange before the first pixel changes. A selection holds its own copy of the pixels
// it shows and, once it floats, a picture of the image without it, so moving it can restore what
// it covered. The text tool works the same way with a backup of the pixels under the text.
// Repaints go to the panes through UpdatePanes, and ImageEdited also marks the resource as
// modified.
IMPLEMENT_DYNAMIC(GE_CDocument, RE_CDocument)

BEGIN_MESSAGE_MAP(GE_CDocument, RE_CDocument)
  ON_COMMAND_RANGE(38001, 38015, OnToolCommand)
  ON_UPDATE_COMMAND_UI_RANGE(38001, 38015, OnUpdateTool)
  ON_COMMAND(38017, OnTogglePixelGrid)
  ON_UPDATE_COMMAND_UI(38017, OnUpdatePixelGrid)
  ON_COMMAND(38016, OnToggleButtonGrid)
  ON_UPDATE_COMMAND_UI(38016, OnUpdateButtonGrid)
  ON_COMMAND(38028, OnGridSettings)
  ON_COMMAND(38018, OnInvert)
  ON_COMMAND(38026, OnFlipVertically)
  ON_COMMAND(38027, OnFlipHorizontally)
  ON_COMMAND(57632, OnClear)
  ON_COMMAND_RANGE(57634, 57635, OnCopyOrCut)
  ON_COMMAND(57637, OnPaste)
  ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
  ON_COMMAND(57643, OnUndo)
  ON_UPDATE_COMMAND_UI(57643, OnUpdateUndo)
  ON_COMMAND(57644, OnRedo)
  ON_UPDATE_COMMAND_UI(57644, OnUpdateRedo)
END_MESSAGE_MAP()

GE_CDocument::GE_CDocument() { m_wMemoryFlags = 0x1030; }

GE_CDocument::~GE_CDocument() { DestroyToolCursor(); }

// ---- the tool's cursor ----

// A cursor number below 32001 is one of the module's cursors, a larger one a system cursor.
void GE_CDocument::LoadToolCursor() {
  CDrawingTool* tool = GE_GetTool(m_nTool);
  // When GE_GetTool has no object for 38006, the text tool, its cursor number still comes from
  // here. Any other number without an object gives 0 and therefore no cursor.
  const UINT id = tool != nullptr ? tool->GetCursorID() : m_nTool == 38006 ? 1333 : 0;
  HCURSOR cursor = nullptr;
  // Cursors from the module are loaded without LR_SHARED and belong to the document. A system
  // cursor such as 32512, the arrow, is shared and must not be destroyed, so ownership is
  // remembered along with the handle.
  const BOOL own = id != 0 && id < 32001;
  if (own) {
    if (HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_GROUP_CURSOR))
      cursor = static_cast<HCURSOR>(LoadImageA(module, MAKEINTRESOURCE(id), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
  } else if (id != 0) {
    cursor = LoadCursorA(nullptr, MAKEINTRESOURCE(id));
  }
  // This clears both fields, so it has to come before the new handle and its ownership are stored.
  DestroyToolCursor();
  m_hToolCursor = cursor;
  m_bOwnCursor = own && cursor != nullptr;
}

// Both fields are reset, so a second call does nothing. That matters because deactivation and the
// destructor each call it.
void GE_CDocument::DestroyToolCursor() {
  if (m_hToolCursor != nullptr && m_bOwnCursor) DestroyCursor(m_hToolCursor);
  m_hToolCursor = nullptr;
  m_bOwnCursor = FALSE;
}

void GE_CDocument::GetPaneClasses(CRuntimeClass*& left, CRuntimeClass*& right) {
  left = right = RUNTIME_CLASS(GE_CView);
}

// ---- the resource's bytes ----

HRESULT GE_CDocument::LoadResourceData(CFile* file, IStream*, ULONG size, const void*) { return ReadBytes(file, size, false); }

// Shared by the resource and the external file, which differ only in the loader called. A short
// read fails before any loader runs, while a size of 0 skips the read and hands the loader an
// empty vector. Only S_OK clears the modified flag; another success code leaves it as it was.
HRESULT GE_CDocument::ReadBytes(CFile* file, ULONG size, bool wholeFile) {
  std::vector<uint8_t> data(size, 0);
  if (size && file->Read(data.data(), size) != size) return E_FAIL;
  const HRESULT hr = wholeFile ? LoadFileBytes(data) : LoadBytes(data);
  if (hr == S_OK) SetResourceModified(FALSE);
  return hr;
}

HRESULT GE_CDocument::SaveResourceData(CFile* file, IStream*) {
  std::vector<uint8_t> data;
  const HRESULT hr = SaveBytes(data);
  // Empty data with S_OK writes nothing and still counts as success, unlike in SaveToFile.
  if (hr == S_OK && !data.empty()) file->Write(data.data(), static_cast<UINT>(data.size()));
  return hr;
}

HRESULT GE_CDocument::LoadFromFile(CFile* file, IStream*, ULONG size) { return ReadBytes(file, size, true); }

HRESULT GE_CDocument::SaveToFile(CFile* file, IStream*) {
  std::vector<uint8_t> data;
  const HRESULT hr = SaveFileData(data);
  // S_FALSE and other success codes are not failures to FAILED, but here they mean there is no
  // complete file, so the caller gets E_FAIL for them.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  if (data.empty()) return E_FAIL;
  file->Write(data.data(), static_cast<UINT>(data.size()));
  return S_OK;
}

// ---- message boxes through the framework ----

void GE_CDocument::ShowMessage(UINT id, const std::string& text) {
  if (!text.empty())
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  else
    AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
}

// Only a Yes gives true. A box that could not be shown returns 0 and so counts as No.
bool GE_CDocument::AskYesNo(UINT id, const std::string& text) {
  const int answer = text.empty() ? AfxMessageBox(id, MB_YESNO | MB_ICONQUESTION)
                                  : AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION);
  return answer == IDYES;
}

// ---- tools and colours ----

CDrawingTool* GE_CDocument::PrepareCurrentTool() {
  CDrawingTool* tool = GE_GetTool(m_nTool);
  if (!tool) return nullptr;
  // The palette bar's pen and pattern (a one-pixel pen and a solid fill without it).
  GE_CPaletteBar* bar = GetGraphicsPalette();
  const LOGPEN pen = bar ? bar->GetPen(m_crForeground) : LOGPEN{PS_SOLID, {1, 1}, m_crForeground};
  const LOGBRUSH brush = bar ? bar->GetBrush(m_crForeground, m_crBackground) : LOGBRUSH{BS_SOLID, m_crBackground, 0};
  // The colours can change between strokes without the tool being told, so BeginStroke comes
  // through here each time instead of relying on the options set when the tool was chosen.
  tool->SetDrawingOptions(pen, brush, m_crForeground, m_crBackground);
  return tool;
}

void GE_CDocument::SetForegroundColor(COLORREF color) {
  m_crForeground = color;
  if (GE_CPaletteBar* bar = GetGraphicsPalette()) bar->RepaintColors();
  // A text being typed takes the new colour.
  if (!m_strText.IsEmpty()) RenderText();
}

void GE_CDocument::SetBackgroundColor(COLORREF color) {
  m_crBackground = color;
  if (GE_CPaletteBar* bar = GetGraphicsPalette()) bar->RepaintColors();
}

void GE_CDocument::SetGrids(BOOL pixel, BOOL button, CSize buttonSize) {
  m_bPixelGrid = pixel;
  // The button grid cannot be on without the pixel grid. With both on, switching the pixel grid
  // off clears both flags, and switching it on again brings back the pixel grid alone.
  m_bButtonGrid = pixel && button;
  m_sizeButtonGrid = buttonSize;
  UpdatePanes(GE_HINT_GRIDS);
}

RE_CPaletteBar* GE_CDocument::CreatePaletteBar() {
  GE_CImage* image = GetImage();
  // Without an image the bar is made for a depth of 4 bits.
  return new GE_CPaletteBar(this, UsesScreenColors(), image ? image->GetBitDepth() : 4);
}

// The cast holds only while m_pPalette is null or a bar of the kind CreatePaletteBar makes.
// Callers test for null, since the document also works without a bar.
GE_CPaletteBar* GE_CDocument::GetGraphicsPalette() const { return static_cast<GE_CPaletteBar*>(m_pPalette); }

void GE_CDocument::OnToolCommand(UINT id) {
  if (id == m_nTool) return;
  if (!GE_GetTool(id) && id != 38006) return;
  // This must run while m_nTool still names the old tool: CancelStroke looks that tool up to
  // decide whether an undo step has to be revoked. The text check below needs the old number too.
  CancelStroke();
  DropSelection();
  if (m_nTool == 38006) EndText();
  m_nTool = id;
  PrepareCurrentTool();
  // Before there is a view no cursor is needed; ActivateInPlace loads it for the tool chosen by
  // then.
  if (GetFirstViewPosition() != nullptr) LoadToolCursor();
  if (GE_CPaletteBar* bar = GetGraphicsPalette()) bar->RepaintColors();
}

void GE_CDocument::OnUpdateTool(CCmdUI* pCmdUI) {
  pCmdUI->Enable(pCmdUI->m_nID == 38006 || GE_GetTool(pCmdUI->m_nID) != nullptr);
  pCmdUI->SetCheck(pCmdUI->m_nID == m_nTool);
}

void GE_CDocument::OnTogglePixelGrid() { SetGrids(!m_bPixelGrid, m_bButtonGrid, m_sizeButtonGrid); }

void GE_CDocument::OnUpdatePixelGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bPixelGrid); }

void GE_CDocument::OnToggleButtonGrid() { SetGrids(m_bPixelGrid, !m_bButtonGrid, m_sizeButtonGrid); }

void GE_CDocument::OnUpdateButtonGrid(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_bPixelGrid);
  pCmdUI->SetCheck(m_bPixelGrid && m_bButtonGrid);
}

// The area that invert, the flips and clear work on: the selection if there is one, otherwise the
// whole image, and an empty rectangle without an image.
CRect GE_CDocument::GetWorkRect() {
  if (m_pSelection) return m_pSelection->GetRect();
  GE_CImage* im = GetImage();
  return im ? CRect(0, 0, im->GetWidth(), im->GetHeight()) : CRect(0, 0, 0, 0);
}

// Invert and the flips: on the work rectangle and, with a selection, on the selection's own image.
namespace {

// "Grid Settings" (1327): the pixel grid, the button grid (only with the pixel grid) and its
// width and height (8-64 pixels, only with the button grid).
class CGridSettingsDialog : public CDialog {
 public:
  CGridSettingsDialog(CWnd* parent, BOOL pixel, BOOL button, CSize size)
      : CDialog(1327, parent), m_bPixel(pixel), m_bButton(button), m_nWidth(size.cx), m_nHeight(size.cy) {}
  // These outlive the dialog's window, so OnGridSettings can read them after DoModal has returned.
  BOOL m_bPixel, m_bButton;
  int m_nWidth, m_nHeight;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The base class has already run DoDataExchange, so the boxes hold their starting state when
    // Enable reads them.
    Enable();
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Check(pDX, 16001, m_bPixel);
    DDX_Check(pDX, 16002, m_bButton);
    // When the dialog opens, the sizes are filled in whatever the boxes say. On OK with a box
    // clear they are neither read nor checked, so a number out of range in a disabled field cannot
    // keep the dialog open.
    if (pDX->m_bSaveAndValidate && !(m_bPixel && m_bButton)) return;  // the sizes are not in use
    DDX_Text(pDX, 16003, m_nWidth);
    DDV_MinMaxInt(pDX, m_nWidth, 8, 64);
    DDX_Text(pDX, 16004, m_nHeight);
    DDV_MinMaxInt(pDX, m_nHeight, 8, 64);
  }
  // The button-grid box only while the pixel grid is checked (clearing it clears the box), the
  // sizes only while the button grid is checked.
  void Enable() {
    const BOOL pixel = IsDlgButtonChecked(16001);
    if (!pixel) CheckDlgButton(16002, 0);
    GetDlgItem(16002)->EnableWindow(pixel);
    const BOOL button = pixel && IsDlgButtonChecked(16002);
    GetDlgItem(16003)->EnableWindow(button);
    GetDlgItem(16004)->EnableWindow(button);
  }
  afx_msg void OnBox() { Enable(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGridSettingsDialog, CDialog)
  ON_BN_CLICKED(16001, OnBox)
  ON_BN_CLICKED(16002, OnBox)
END_MESSAGE_MAP()

}  // namespace

void GE_CDocument::OnGridSettings() {
  CGridSettingsDialog dialog(AfxGetMainWnd(), m_bPixelGrid, m_bButtonGrid, m_sizeButtonGrid);
  if (dialog.DoModal() != IDOK) return;
  // The dialog's numbers count only if they were checked. If 100 is typed, OK refuses it, but
  // m_nWidth already holds 100; if the button grid is then cleared and OK pressed again, the
  // document's old size is kept.
  const CSize size = dialog.m_bPixel && dialog.m_bButton ? CSize(dialog.m_nWidth, dialog.m_nHeight) : m_sizeButtonGrid;
  SetGrids(dialog.m_bPixel, dialog.m_bButton, size);
}

void GE_CDocument::WholeImageOperation(UINT description, void (GE_CImage::*op)(const RECT&)) {
  GE_CImage* im = GetImage();
  if (!im || !im->IsDeviceForm()) return;
  // The stroke goes first because cancelling it can revoke an undo step. If the new step were
  // recorded before that, the revoke could hit the new step instead of the stroke's.
  CancelStroke();
  RecordPixelChange(description);
  (im->*op)(GetWorkRect());
  // The selection's own copy gets the same operation over its full size. Otherwise the next move
  // would paste the old pixels back into the image.
  if (m_pSelection)
    if (GE_CImage* own = m_pSelection->GetImage()) (own->*op)(CRect(0, 0, own->GetWidth(), own->GetHeight()));
  ImageEdited();
}

void GE_CDocument::OnInvert() { WholeImageOperation(1519, &GE_CImage::InvertRect); }
void GE_CDocument::OnFlipVertically() { WholeImageOperation(1521, &GE_CImage::FlipRectVertically); }
void GE_CDocument::OnFlipHorizontally() { WholeImageOperation(1520, &GE_CImage::FlipRectHorizontally); }

void GE_CDocument::ClearWorkRect(UINT description) {
  // Ending the text drops its backup. If the text stayed open, the next character typed would put
  // the old pixels back over the cleared area.
  EndText();
  GE_CImage* im = GetImage();
  if (!im || !im->IsDeviceForm()) return;
  CancelStroke();
  RecordPixelChange(description);
  im->ClearRect(GetWorkRect(), m_crBackground);
  if (m_pSelection)
    if (GE_CImage* own = m_pSelection->GetImage()) own->ClearRect(CRect(0, 0, own->GetWidth(), own->GetHeight()), m_crBackground);
  ImageEdited();
}

void GE_CDocument::OnClear() { ClearWorkRect(1527); }

void GE_CDocument::OnCopyOrCut(UINT id) {
  EndText();
  // With a selection its own copy goes to the clipboard, otherwise the whole image.
  GE_CImage* im = m_pSelection && m_pSelection->GetImage() ? m_pSelection->GetImage() : GetImage();
  if (!im) return;
  CWnd* main = AfxGetMainWnd();
  // While another program holds the clipboard open this fails, and a cut then removes nothing.
  if (!::OpenClipboard(main ? main->m_hWnd : nullptr)) return;
  ::EmptyClipboard();
  const BOOL copied = im->CopyToClipboard();
  ::CloseClipboard();
  // A cut is a copy followed by a clear, and the clear runs only if the copy succeeded, so the
  // pixels are not lost. It passes 1525 so that the undo step is named differently from a plain
  // clear.
  if (copied && id == 57635) ClearWorkRect(1525);
}

void GE_CDocument::OnUpdatePaste(CCmdUI* pCmdUI) { pCmdUI->Enable(GE_CImage::IsClipboardAvailable()); }

void GE_CDocument::OnPaste() {
  EndText();
  GE_CImage* im = GetImage();
  if (!im || !im->IsDeviceForm()) return;
  CancelStroke();
  CWnd* main = AfxGetMainWnd();
  if (!::OpenClipboard(main ? main->m_hWnd : nullptr)) return;
  // The clipboard is read into a separate object first. If that fails, the old selection, the
  // image and the undo list stay as they are.
  auto pasted = std::make_unique<CImageSelection>();
  const BOOL taken = pasted->CreateFromClipboard(im->UsesPalette(), im->HasMask());
  ::CloseClipboard();
  if (!taken) return;
  // The background has to be taken before PasteInto, or it would contain the pasted pixels and
  // moving the selection could not uncover what lies beneath.
  pasted->SaveBackground(*im);
  RecordPixelChange(1524);
  DropSelection();
  m_nTool = 38001;
  // The paste has its own undo step, and this flag keeps MoveSelectionTo from recording another
  // for the first move.
  pasted->m_bPasted = TRUE;
  pasted->PasteInto(*im);
  m_pSelection = std::move(pasted);
  ImageEdited(GE_HINT_SELECTION);
}

// A selection's copy and background show the image as it is before the undo or redo. Kept past it,
// they would bring outdated pixels back at the next move.
void GE_CDocument::PrepareUndoChoice() {
  CancelStroke();
  DropSelection();
}

void GE_CDocument::UndoSteps(BOOL redo, int n) {
  // This comes before CanUndo and CanRedo are asked, because cancelling a stroke can itself remove
  // a step.
  PrepareUndoChoice();
  UR_CActionStateHolder& holder = m_undoManager.Holder();
  if (n > 0 && (redo ? holder.CanRedo() : holder.CanUndo())) {
    if (redo)
      holder.RedoActions(n);
    else
      holder.UndoActions(n);
    // An undo counts as an edit as well: the resource is marked modified even if the image is back
    // to what was saved.
    ImageEdited(GE_HINT_IMAGE);
  }
  UpdateProperties();
}

void GE_CDocument::OnUndo() { UndoSteps(FALSE, 1); }

void GE_CDocument::OnUpdateUndo(CCmdUI* pCmdUI) { m_undoManager.Holder().OnUpdateUndo(pCmdUI, IDS_UR_UNDOFORMAT); }

void GE_CDocument::OnRedo() { UndoSteps(TRUE, 1); }

void GE_CDocument::OnUpdateRedo(CCmdUI* pCmdUI) { m_undoManager.Holder().OnUpdateRedo(pCmdUI, IDS_UR_REDOFORMAT); }

void GE_CDocument::ImageEdited(LPARAM hint) {
  UpdatePanes(hint);
  MarkEdited();
}

// What the framework's ResourceEdited does, but the hint goes to the panes only: the container
// repaints its view for the change, and its view holds the editor's windows without clipping
// them, so that paint comes first and the editor's windows are drawn again over it.
void GE_CDocument::MarkEdited() {
  SetResourceModified(TRUE);
  NotifyChanged();
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (!view || !view->m_hWnd || !view->IsKindOf(RUNTIME_CLASS(GE_CSplitterView))) continue;
    // Without RDW_INVALIDATE this paints only what is already waiting, which is the container's
    // repaint. The next call then invalidates the editor's view and draws it on top, so the order
    // of the two matters.
    if (CWnd* top = view->GetTopLevelParent()) top->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

// Calls OnUpdate directly, and only on views that are GE_CView. UpdateAllViews would reach the
// container's and splitter's views as well.
void GE_CDocument::UpdatePanes(LPARAM hint) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (view && view->IsKindOf(RUNTIME_CLASS(GE_CView))) static_cast<GE_CView*>(view)->OnUpdate(nullptr, hint, nullptr);
  }
}

GE_CView* GE_CDocument::GetFocusPane() const {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    auto* split = DYNAMIC_DOWNCAST(GE_CSplitterView, view);
    if (!split || !split->m_wndSplitter.m_hWnd) continue;
    // The splitter's remembered focus window is used, not the system's current focus. If neither
    // pane matches it, the left pane is taken, or the right one if there is no left.
    HWND focus = split->m_wndSplitter.m_hWndFocus;
    for (int column = 0; column < 2; ++column) {
      GE_CView* pane = split->GetPane(column);
      if (pane && pane->m_hWnd == focus) return pane;
    }
    return split->GetPane(0) ? split->GetPane(0) : split->GetPane(1);
  }
  return nullptr;
}

BOOL GE_CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The menus' zoom commands reach the document through the frame; the pane with the focus
  // takes them.
  if (nID >= 38021 && nID <= 38025 && !m_bRoutingToPane) {
    if (GE_CView* pane = GetFocusPane()) {
      // A view passes commands it does not handle on to its document, which would bring this one
      // straight back here. The flag breaks that circle and must be cleared after the call, or
      // later zoom commands would skip the panes.
      m_bRoutingToPane = true;
      const BOOL done = pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
      m_bRoutingToPane = false;
      if (done) return TRUE;
    }
  }
  return RE_CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the selection ----

BOOL CImageSelection::CreateFromImage(GE_CImage& image, const RECT& rect) {
  m_pImage = std::make_unique<GE_CImage>(image.UsesPalette());
  // Only the top-left corner is kept. GetRect takes the size from the selection's image, so a
  // stretch changes the rectangle without further bookkeeping.
  m_ptPosition = CPoint(rect.left, rect.top);
  return m_pImage->CopyRect(image, rect) && m_pImage->ToDevice();
}

// Takes the whole image, not just the covered part, so that any later position can be restored
// using the same coordinates in both images. If the copy fails the pointer stays null, and
// MoveSelectionTo tests for that.
void CImageSelection::SaveBackground(GE_CImage& image) {
  m_pBackground = std::make_unique<GE_CImage>(image.UsesPalette());
  if (!m_pBackground->CopyRect(image, RECT{0, 0, image.GetWidth(), image.GetHeight()}) || !m_pBackground->ToDevice())
    m_pBackground.reset();
}

BOOL CImageSelection::CreateFromClipboard(BOOL usesPalette, BOOL withMask) {
  m_pImage = std::make_unique<GE_CImage>(usesPalette);
  m_ptPosition = CPoint(0, 0);
  return m_pImage->PasteFromClipboard(withMask) && m_pImage->ToDevice();
}

CRect CImageSelection::GetRect() const {
  return m_pImage ? CRect(m_ptPosition, CSize(m_pImage->GetWidth(), m_pImage->GetHeight())) : CRect(0, 0, 0, 0);
}

void GE_CDocument::CreateSelection(const CRect& rect) {
  // The old selection goes even if no new one comes of it, so an empty rectangle simply deselects.
  DropSelection();
  GE_CImage* im = GetImage();
  CRect r = rect;
  r.NormalizeRect();
  // A drag may run backwards or leave the image. On a 32 by 32 image, the corners (10,10) and
  // (-5,4) become (-5,4)-(10,10) by normalizing and (0,4)-(10,10) by clipping, a selection of 10
  // by 6 pixels.
  r.IntersectRect(&r, CRect(0, 0, im ? im->GetWidth() : 0, im ? im->GetHeight() : 0));
  if (!im || r.IsRectEmpty()) return;
  auto selection = std::make_unique<CImageSelection>();
  if (!selection->CreateFromImage(*im, r)) return;
  m_pSelection = std::move(selection);
  UpdatePanes(GE_HINT_SELECTION | GE_HINT_NOW);
}

// The image needs no change here: the selection's pixels are already in it at their present place,
// so dropping the selection just leaves them there.
void GE_CDocument::DropSelection() {
  if (!m_pSelection) return;
  m_pSelection.reset();
  UpdatePanes(GE_HINT_SELECTION | GE_HINT_NOW);
}

void GE_CDocument::BeginMoveSelection(bool copy) {
  // Copy or move is decided before the first move only. Later moves restore the place left behind
  // from the background, so the choice no longer has a meaning for them.
  if (m_pSelection && !m_pSelection->m_bPasted && !m_pSelection->m_bMoved) m_bMoveCopies = copy;
}

void GE_CDocument::MoveSelectionTo(CPoint position) {
  GE_CImage* im = GetImage();
  CImageSelection* sel = m_pSelection.get();
  if (!im || !sel || !sel->GetImage()) return;
  // A press on the selection without a real move must not make an undo step.
  if (position == sel->GetPosition()) return;
  const CRect old = sel->GetRect();
  // The first move of a selection made by the selection tool is the undo step; later moves of
  // the same selection belong to it.
  if (!sel->m_bPasted && !sel->m_bMoved) RecordPixelChange(m_bMoveCopies ? 1523 : 1522);
  if ((sel->m_bMoved || sel->m_bPasted) && sel->GetBackground()) {
    // The place it covered comes back from the background (a pasted selection floats from its
    // first move on: it leaves no copy where it was pasted).
    im->Blit(old.left, old.top, old.Width(), old.Height(), *sel->GetBackground(), old.left, old.top);
  } else if (!sel->m_bPasted && !sel->m_bMoved) {
    // Take an 8 by 8 selection at (0,0) moved to (4,0): the old square is filled with the
    // background colour, or left alone for a copy. On a second move to (6,0), the branch above
    // restores the square at (4,0) from the background instead.
    if (!m_bMoveCopies) im->ClearRect(old, m_crBackground);
  }
  // The order is what makes the background right: after the old place was cleared, so the hole is
  // in it, and before the paste below, so the selection is not.
  if (!sel->GetBackground()) sel->SaveBackground(*im);
  sel->SetPosition(position);
  sel->PasteInto(*im);
  // Set last, because the tests above must still see whether this is the first move.
  sel->m_bMoved = TRUE;
  UpdatePanes(GE_HINT_SELECTION | GE_HINT_NOW);
}

void GE_CDocument::StretchSelection(const CRect& rect, bool keepOld) {
  GE_CImage* im = GetImage();
  CImageSelection* sel = m_pSelection.get();
  if (!im || !sel || !sel->GetImage() || rect.IsRectEmpty()) return;
  const CRect old = sel->GetRect();
  // Position and size both have to match: pulling the left edge changes both, and a pure shift
  // changes only the position. An unchanged rectangle makes no undo step.
  if (rect.Size() == old.Size() && rect.TopLeft() == old.TopLeft()) return;
  RecordPixelChange(1526);
  if (!keepOld) im->ClearRect(old, m_crBackground);
  if (!sel->GetImage()->StretchTo(rect.Width(), rect.Height())) return;
  sel->SetPosition(rect.TopLeft());
  sel->PasteInto(*im);
  ImageEdited(GE_HINT_SELECTION);
}

// ---- strokes ----

void GE_CDocument::BeginStroke(POINT pixel, bool rightButton) {
  GE_CImage* im = GetImage();
  if (!im || !im->IsDeviceForm() || IsStrokeActive()) return;
  // When OnImagePress takes the press, the selection stays and neither an undo step nor a stroke
  // begins.
  if (OnImagePress(pixel)) return;
  DropSelection();
  if (m_nTool == 38006) return StartText(pixel);
  CDrawingTool* tool = PrepareCurrentTool();
  if (!tool) return;
  // Recorded before Press, since a one-press tool does all its drawing there. Tools that leave the
  // image alone make no step, and CancelStroke relies on the same test.
  if (tool->ChangesImage()) RecordPixelChange(tool->GetName());
  // Kept past the stroke's life: PickedColor reads it to choose between foreground and background.
  m_bStrokeRight = rightButton;
  m_pStroke = std::make_unique<GE_CStroke>(*tool, *im);
  m_pStroke->Press(pixel, rightButton);
  if (!m_pStroke->Active()) {
    // A one-press tool (the fill, the eye dropper) has done its work.
    PickedColor(*tool);
    if (tool->ChangesImage()) ImageEdited();
    m_pStroke.reset();
    return;
  }
  UpdatePanes(GE_HINT_PIXELS | GE_HINT_NOW);
}

void GE_CDocument::MoveStroke(POINT pixel, bool shift) {
  if (!IsStrokeActive()) return;
  m_pStroke->Move(pixel, shift);
  UpdatePanes(GE_HINT_PIXELS | GE_HINT_NOW);
}

void GE_CDocument::EndStroke() {
  if (!IsStrokeActive()) return;
  CDrawingTool* tool = GE_GetTool(m_nTool);
  m_pStroke->Release();
  // Read after Release, so that it covers the finished stroke, and before the reset below destroys
  // the stroke.
  const CRect changed = m_pStroke->Changed();
  m_pStroke.reset();
  if (!tool) return;
  if (m_nTool == 38001) {
    // The selection tool's rectangle becomes the selection.
    CreateSelection(changed);
    return;
  }
  PickedColor(*tool);
  if (tool->ChangesImage()) ImageEdited();
}

void GE_CDocument::CancelStroke() {
  if (!IsStrokeActive()) return;
  CDrawingTool* tool = GE_GetTool(m_nTool);
  m_pStroke->Cancel();
  m_pStroke.reset();
  // Takes back the step BeginStroke recorded. Both test ChangesImage on the current tool, so the
  // tool must not change while a stroke is active.
  if (tool && tool->ChangesImage()) m_undoManager.Revoke();
  UpdatePanes(GE_HINT_PIXELS | GE_HINT_NOW);
}

// The eye dropper's colour becomes the foreground after a left stroke, else the background.
void GE_CDocument::PickedColor(CDrawingTool& tool) {
  // The number test also protects the cast below, which is valid only for the eye dropper's
  // object.
  if (m_nTool != 38004) return;
  COLORREF c = static_cast<CEyeDropTool&>(tool).GetPickedColor();
  if (m_bStrokeRight)
    SetBackgroundColor(c);
  else
    SetForegroundColor(c);
}

// ---- the text tool ----

BEGIN_MESSAGE_MAP(CTextToolDialog, CDialog)
  ON_EN_CHANGE(16004, OnTextChange)
  ON_BN_CLICKED(16006, OnFontButton)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CTextToolDialog::~CTextToolDialog() {
  // The window goes before the font, because its controls may still be using it.
  if (m_hWnd) DestroyWindow();
  if (m_hFont) DeleteObject(m_hFont);
}

void CTextToolDialog::OnTextChange() {
  CString text;
  GetDlgItemText(16004, text);
  if (m_pDoc) m_pDoc->SetText(text);
}

void CTextToolDialog::OnFontButton() {
  LOGFONT lf{};
  // Starts the font dialog on the font now in use.
  GetObject(GetFont(), sizeof lf, &lf);
  CFontDialog dialog(&lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, nullptr, this);
  if (dialog.DoModal() != IDOK) return;
  LOGFONT chosen{};
  dialog.GetCurrentFont(&chosen);
  HFONT font = CreateFontIndirect(&chosen);
  // The old font is deleted only once the new one exists, so a failure leaves the dialog with a
  // usable font.
  if (!font) return;
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = font;
  ShowFontName();
  if (m_pDoc) m_pDoc->RenderText();
}

// "%1, %2pt": the face and the point size of the font's metrics.
void CTextToolDialog::ShowFontName() {
  CClientDC dc(this);
  HGDIOBJ old = SelectObject(dc.GetSafeHdc(), GetFont());
  TEXTMETRIC tm{};
  GetTextMetrics(dc.GetSafeHdc(), &tm);
  char face[LF_FACESIZE] = {};
  GetTextFace(dc.GetSafeHdc(), sizeof face, face);
  SelectObject(dc.GetSafeHdc(), old);
  // Height without internal leading is the character height in pixels, and 72 points make an inch.
  // At 96 pixels per inch, a height of 16 with a leading of 3 gives 13 * 72 / 96 = 9.75, which
  // MulDiv rounds to 10.
  const int points = MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSY));
  CString label, size;
  label.LoadString(1528);
  size.Format("%d", points);
  label.Replace("%1", face);
  label.Replace("%2", size);
  SetDlgItemText(16005, label);
}

void GE_CDocument::StartText(POINT pixel) {
  // The dialog is made once and only hidden between texts, so a chosen font stays for the next
  // text.
  if (!m_pTextDialog) {
    auto dialog = std::make_unique<CTextToolDialog>(this);
    if (!dialog->Create(1335, GetGraphicsPalette())) return;  // without its dialog the tool does nothing
    dialog->ShowFontName();
    m_pTextDialog = std::move(dialog);
  }
  // Cleared before the edit field is, because emptying the field sends EN_CHANGE at once and that
  // ends in SetText. There the empty text equals m_strText, so nothing is drawn and no undo step
  // is made.
  m_strText.Empty();
  m_bTextStepMade = FALSE;
  // Discarding the backup without drawing it leaves an earlier text in the image for good.
  m_pTextBackup.reset();
  m_ptText = pixel;
  m_pTextDialog->SetDlgItemText(16004, "");
  m_strText.Empty();  // the empty text set above is no entry
  m_pTextDialog->ShowWindow(SW_SHOW);
  if (CWnd* edit = m_pTextDialog->GetDlgItem(16004)) edit->SetFocus();
}

void GE_CDocument::SetText(const CString& text) {
  if (text == m_strText || !m_pTextDialog || !m_pTextDialog->IsWindowVisible()) return;
  m_strText = text;
  RenderText();
}

void GE_CDocument::RenderText() {
  GE_CImage* im = GetImage();
  if (!im || !im->IsDeviceForm() || !m_pTextDialog) return;
  // One undo step covers the whole text: typing "abc" draws three times but records only before
  // the first.
  if (!m_bTextStepMade) {
    RecordPixelChange(1517);
    m_bTextStepMade = TRUE;
  }
  CSize old(0, 0);
  if (m_pTextBackup) {
    old = CSize(m_pTextBackup->GetWidth(), m_pTextBackup->GetHeight());
    // Each change redraws the full string, so the previous drawing is removed first. Going from
    // "a" to "ab", the pixels under "a" return before "ab" is measured and drawn.
    im->Blit(m_ptText.x, m_ptText.y, *m_pTextBackup);
    m_pTextBackup.reset();
  }
  HDC picture = im->GetImageDC(), mask = im->GetMaskDC();
  HFONT font = m_pTextDialog->GetFont();
  HGDIOBJ oldPicture = SelectObject(picture, font);
  HGDIOBJ oldMask = mask ? SelectObject(mask, font) : nullptr;
  SIZE extent{0, 0};
  GetTextExtentPoint32(picture, m_strText, m_strText.GetLength(), &extent);
  // An empty string has no width, so deleting the last character only removes the old drawing.
  if (extent.cx > 0 && extent.cy > 0) {
    CRect under(m_ptText, CSize(extent.cx, extent.cy));
    // With m_ptText inside the image, clipping trims only the right and bottom, so the backup
    // still begins at m_ptText. The restoring Blit above depends on that.
    under.IntersectRect(&under, CRect(0, 0, im->GetWidth(), im->GetHeight()));
    auto backup = std::make_unique<GE_CImage>(im->UsesPalette());
    // Has to happen before TextOut, while the pixels are still free of the new text.
    if (!under.IsRectEmpty() && backup->CopyRect(*im, under) && backup->ToDevice()) m_pTextBackup = std::move(backup);
    COLORREF ink = 0, maskInk = 0;
    // The picture and the mask each get their own part of the colour, so the text is drawn twice,
    // at the same place and in the same font.
    GE_SplitColor(m_crForeground, &ink, &maskInk);
    SetBkMode(picture, TRANSPARENT);
    SetTextColor(picture, ink);
    TextOut(picture, m_ptText.x, m_ptText.y, m_strText, m_strText.GetLength());
    if (mask) {
      SetBkMode(mask, TRANSPARENT);
      SetTextColor(mask, maskInk);
      TextOut(mask, m_ptText.x, m_ptText.y, m_strText, m_strText.GetLength());
    }
  }
  // The font belongs to the dialog, which deletes it when another is chosen. A font still selected
  // into a DC could not be deleted.
  SelectObject(picture, oldPicture);
  if (mask) SelectObject(mask, oldMask);
  (void)old;
  ImageEdited();
}

// Makes the text permanent: the backup is thrown away, not drawn back. It also runs when no text
// is open, and then changes nothing in the image.
void GE_CDocument::EndText() {
  if (m_pTextDialog && m_pTextDialog->m_hWnd) m_pTextDialog->ShowWindow(SW_HIDE);
  m_pTextBackup.reset();
  m_strText.Empty();
  m_bTextStepMade = FALSE;
}

void GE_CDocument::OnDeactivate() {
  DestroyToolCursor();
  EndText();
  // Destroying the dialog also deletes its font, so a font chosen in it lasts only until the
  // editor is deactivated.
  m_pTextDialog.reset();
  RE_CDocument::OnDeactivate();
}

BOOL GE_CDocument::ActivateInPlace() {
  LoadToolCursor();
  if (!RE_CDocument::ActivateInPlace()) {
    // The cursor was loaded ahead of the activation, so a failed one has to release it again.
    DestroyToolCursor();
    return FALSE;
  }
  UpdateProperties();
  return TRUE;
}

// ---- the property window ----

// The window gets this document's object and the pages the first time (the ID field on control
// `idControl` of the first page, what is typed in the editor going to `focusControl`); while it
// shows them already, the object is updated.
void GE_CDocument::ShowPropertyPages(RE_CStdPropertyPage* const* pages, int count, UINT idControl, UINT focusControl) {
  RE_IPropertyWindow* window = GetPropertyWindow();
  if (window == nullptr || count <= 0 || pages[0] == nullptr) return;
  // Compared with S_OK, as S_FALSE would pass a SUCCEEDED test. The first page stands for the
  // whole set, which is why it may not be null while later entries may.
  if (window->HasPage(pages[0]->GetPageInterface()) != S_OK) {
    window->SetObject(&m_xEditorDoc, &m_xPropertyObject, focusControl, idControl, 0);
    for (int i = 0; i < count; ++i)
      if (pages[i] != nullptr) window->AddPage(pages[i]->GetPageInterface());
  } else {
    window->UpdateObject(&m_xEditorDoc, &m_xPropertyObject, focusControl, idControl, 0);
  }
}

// The page alone is not enough, since the window may be showing it for another document. Checking
// the document too keeps HidePropertyPages from emptying that document's display.
BOOL GE_CDocument::ShowsPropertyPage(RE_CStdPropertyPage* page) {
  RE_IPropertyWindow* window = GetPropertyWindow();
  return window != nullptr && page != nullptr && window->HasPage(page->GetPageInterface()) == S_OK &&
         window->GetDocument() == &m_xEditorDoc;
}

// The window keeps no reference to a page: it lets go of them before the editor does.
void GE_CDocument::HidePropertyPages(RE_CStdPropertyPage* first) {
  if (ShowsPropertyPage(first)) GetPropertyWindow()->SetNoSelection();
}

// ---- the external image file ----

BOOL GE_CDocument::GetFileName(CString& name) {
  name = m_strFileName;
  return !m_strFileName.IsEmpty();
}

void GE_CDocument::SetFileName(LPCTSTR name) {
  m_strFileName = name ? name : "";
  m_bFileNameSet = !m_strFileName.IsEmpty();
}

BOOL GE_CDocument::GetResourceName(CString& out) {
  out.Empty();
  RE_IResourceID* id = GetResourceIDObject();
  if (!id) return FALSE;
  char* name = nullptr;
  // A numeric resource has no name, so its number is used as text: 101 becomes "101". The name
  // string is freed on both paths.
  if (id->GetName(&name) == S_OK && name && *name) {
    out = name;
  } else {
    out.Format("%ld", static_cast<long>(id->GetValue()));
  }
  RE_TaskFree(name);
  return TRUE;
}

// Writes the image file first and the script statement last, so the statement appears only once
// its file is complete. The name is the one set for the document, then the default name, then a
// newly made one.
HRESULT GE_CDocument::WriteScriptWithFile(CFile* script, UINT extensionId, UINT statementId) {
  CString name;
  if (UsesExternalFiles() && !m_strFileName.IsEmpty())
    name = m_strFileName;
  else if (!GetDefaultFileName(extensionId, name) || name.IsEmpty())
    MakeExportFileName(extensionId, name);
  if (name.IsEmpty()) return E_FAIL;
  CString full;
  GetFullPath(name, full);

  // The image file goes into the resource file's folder; one elsewhere is written only when the
  // user agrees.
  char* dir = nullptr;
  if (GetSite()) GetSite()->GetResourceDirectory(&dir);
  std::string folder = dir ? dir : "";
  RE_TaskFree(dir);
  std::string fullText = static_cast<LPCTSTR>(full);
  auto lower = [](std::string s) {
    // The cast matters because tolower is undefined for negative char values, which accented
    // letters can have.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
  };
  if (!folder.empty()) {
    std::string base = lower(folder);
    // The closing backslash makes the comparison stop at a folder boundary: with "c:\res\" as the
    // base, "c:\res\a.bmp" is inside and "c:\resold\a.bmp" is not. A path like "c:\res\..\a.bmp"
    // passes the prefix test, so ".." is looked for separately.
    if (base.back() != '\\') base += '\\';
    if (lower(fullText).compare(0, base.size(), base) != 0 || fullText.find("..") != std::string::npos) {
      CString question;
      question.Format("The image file %s is outside the folder of the resource file.\nWrite it there?",
                      static_cast<LPCTSTR>(full));
      if (!AskYesNo(0, static_cast<LPCTSTR>(question))) return E_ABORT;
    }
  }

  std::vector<uint8_t> data;
  // The bytes are produced before the file is opened, because CREATE_ALWAYS empties an existing
  // file. If this fails, the old image file is still whole.
  HRESULT hr = SaveFileData(data);
  if (FAILED(hr)) return hr;
  // Written anew on every save of the script, opened for this writer alone.
  HANDLE file = CreateFileA(full, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok = file != INVALID_HANDLE_VALUE &&
                  (data.empty() || WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) &&
                  written == data.size();
  // The file was opened without sharing, so the handle must be closed before DeleteFileA can
  // succeed.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) {
    // Removes a half-written file. If the file could not even be opened, whatever is on the disk
    // was not written here and stays.
    if (file != INVALID_HANDLE_VALUE) DeleteFileA(full);
    CString message;
    message.LoadString(1529);
    message.Replace("%1", full);
    // After a Yes the result is neither S_OK nor a failure to FAILED, and no statement has been
    // written to the script.
    return AskYesNo(1529, static_cast<LPCTSTR>(message)) ? 0x00070000 : E_ABORT;
  }

  CString resourceName;
  GetResourceName(resourceName);
  CString flags, statement;
  GetMemoryFlagsText(flags);
  statement.LoadString(statementId);
  CString escaped = name;
  // The script holds the name as a quoted string in which a backslash is an escape, so res\a.bmp
  // is written as res\\a.bmp. The file itself was created under the unescaped path.
  escaped.Replace("\\", "\\\\");
  statement.Replace("%1", flags);
  statement.Replace("%2", escaped);
  CString line = resourceName + statement + "\r\n";
  script->Write(static_cast<LPCTSTR>(line), line.GetLength());
  return S_OK;
}

// ---- the preview ----

// The image centred (its top-left not before the rectangle's, clipped when it does not fit), a
// frame one pixel outside it: right and bottom grey, left and top white.
HRESULT GE_CDocument::DrawPreview(HDC dc, const RECT* rect) {
  GE_CImage* image = GetImage();
  if (image == nullptr || rect == nullptr || dc == nullptr) return S_OK;
  const int w = image->GetWidth(), h = image->GetHeight();
  // In a rectangle from 0 to 100, an image 32 wide starts at 34. One 140 wide would start at -20,
  // so it is held at 0 and loses its right side to the clipping below.
  const int x = std::max<int>(rect->left, (rect->left + rect->right - w) / 2);
  const int y = std::max<int>(rect->top, (rect->top + rect->bottom - h) / 2);
  const int saved = ::SaveDC(dc);
  // Clipping is set only when needed, since the frame lies one pixel outside the image and would
  // be cut off around one that fills the rectangle exactly.
  if (w > rect->right - rect->left || h > rect->bottom - rect->top)
    ::IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(GRAY_BRUSH));
  ::PatBlt(dc, x + w, y - 1, 1, h + 2, PATCOPY);
  ::PatBlt(dc, x - 1, y + h, w + 2, 1, PATCOPY);
  ::PatBlt(dc, x - 1, y - 1, 1, h + 1, WHITENESS);
  ::PatBlt(dc, x - 1, y - 1, w + 1, 1, WHITENESS);
  ::SelectObject(dc, oldBrush);
  // A monochrome mask or picture takes the DC's colours: black on white, whatever the caller's
  // DC last drew (the browser's highlighted row left white on dark blue).
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkColor(dc, RGB(255, 255, 255));
  HPALETTE palette = image->GetLogPalette() != nullptr ? ::CreatePalette(image->GetLogPalette()) : nullptr;
  if (palette != nullptr) {
    ::SelectPalette(dc, palette, FALSE);
    ::RealizePalette(dc);
  }
  // With a mask, SRCAND keeps the background where the mask is white and blackens it where the
  // mask is black. SRCINVERT then puts the picture into the black places, and leaves the
  // background alone wherever the picture is black.
  if (image->IsDeviceForm()) {
    if (image->HasMask() && image->GetMaskDC() != nullptr) {
      ::BitBlt(dc, x, y, w, h, image->GetMaskDC(), 0, 0, SRCAND);
      ::BitBlt(dc, x, y, w, h, image->GetImageDC(), 0, 0, SRCINVERT);
    } else {
      ::BitBlt(dc, x, y, w, h, image->GetImageDC(), 0, 0, SRCCOPY);
    }
  } else {
    // The storage form as the edit form: a mask first, so transparent pixels show what is behind.
    BOOL maskOwned = FALSE, owned = FALSE;
    // The flag tells whether the handle was made for this call and has to be freed here, or still
    // belongs to the image.
    HGLOBAL mask = image->HasMask() ? image->GetMaskDib(&maskOwned) : nullptr;
    if (mask) GE_DrawDib(dc, x, y, mask, SRCAND);
    if (HGLOBAL dib = image->GetDib(&owned, FALSE)) {
      GE_DrawDib(dc, x, y, dib, mask ? SRCINVERT : SRCCOPY);
      if (owned) GE_FreeDib(dib);
    }
    if (mask && maskOwned) GE_FreeDib(mask);
  }
  ::RestoreDC(dc, saved);
  // RestoreDC has to come first, because it takes the palette out of the DC and a palette still
  // selected must not be deleted.
  if (palette != nullptr) ::DeleteObject(palette);
  return S_OK;
}
