// The graphics editors on the resource editor framework: the document base every graphics editor
// derives from (the current image, tool, colours, grids and the graphics commands), the view of
// one pane (zoom, the 7-pixel origin, grids, strokes from the mouse), the 1 x 2 splitter that holds
// two such panes, and the palette bar with the colour areas below the tool buttons.
#pragma once

#include <appfw/appfw.h>
#include <appfw/splitter.h>

#include <memory>
#include <string>

#include "easel/image.h"
#include "easel/site.h"
#include "easel/tools.h"
#include "easel/undo.h"
#include "groundwork/groundwork.h"
#include "rewind/rewind.h"
#include "tagbook/propwnd.h"

// Update hints the document sends its views; 0x400 added asks for an immediate repaint.
constexpr LPARAM GE_HINT_PIXELS = 1, GE_HINT_LAYOUT = 2, GE_HINT_GRIDS = 3, GE_HINT_IMAGE = 4;
constexpr LPARAM GE_HINT_SELECTION = 7;
constexpr LPARAM GE_HINT_NOW = 0x400;

// The selected pixels: a copy of a rectangle of the image with its mask, at a position in the
// image; while it floats, the background keeps the whole image as it was under it.
class CImageSelection {
 public:
  BOOL CreateFromImage(GE_CImage& image, const RECT& rect);
  // The clipboard's picture (and its mask when asked) at (0, 0); the caller opened the clipboard.
  BOOL CreateFromClipboard(BOOL usesPalette, BOOL withMask);
  void SaveBackground(GE_CImage& image);
  GE_CImage* GetImage() const { return m_pImage.get(); }
  GE_CImage* GetBackground() const { return m_pBackground.get(); }
  CPoint GetPosition() const { return m_ptPosition; }
  void SetPosition(CPoint p) { m_ptPosition = p; }
  CRect GetRect() const;
  void PasteInto(GE_CImage& image) { image.Blit(m_ptPosition.x, m_ptPosition.y, *m_pImage); }

  BOOL m_bPasted = FALSE, m_bMoved = FALSE;

 private:
  std::unique_ptr<GE_CImage> m_pImage, m_pBackground;
  CPoint m_ptPosition{0, 0};
};

class GE_CPaletteBar;
class GE_CView;
class GE_CDocument;

// The text tool's modeless dialog (1335): what is typed goes to the document at once; "&Font..."
// changes the font; closing the window is ignored (another tool ends the entry).
class CTextToolDialog : public CDialog {
 public:
  explicit CTextToolDialog(GE_CDocument* doc) : m_pDoc(doc) {}
  ~CTextToolDialog() override;
  HFONT GetFont() const { return m_hFont ? m_hFont : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }
  void ShowFontName();

 protected:
  GE_CDocument* m_pDoc;
  HFONT m_hFont = nullptr;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnTextChange();
  afx_msg void OnFontButton();
  afx_msg void OnClose() {}
  DECLARE_MESSAGE_MAP()
};

// The library's undo steps on the framework's undo manager (its level limit, its Edit menu texts).
class GE_CFrameworkUndo : public GE_IUndoManager {
 public:
  explicit GE_CFrameworkUndo(BOOL* modified);
  ~GE_CFrameworkUndo() override;
  void Perform(std::unique_ptr<GE_CUndoAction> action) override;
  bool Undo() override;
  bool Redo() override;
  void Revoke() override;
  void Clear() override;
  size_t Count() const override;
  bool CanRedo() const override;
  UINT LastDescription() const override;
  UR_CActionStateHolder& Holder() { return *m_pHolder; }

 private:
  BOOL* m_pModified;
  std::unique_ptr<UR_CActionStateHolder> m_pHolder;
};

class GE_CDocument : public RE_CDocument, public GE_IEditorSite {
  DECLARE_DYNAMIC(GE_CDocument)

 public:
  GE_CDocument();
  ~GE_CDocument() override;

  // ---- what each editor supplies ----
  virtual GE_CImage* GetImage() = 0;
  // The section of the user's profile the panes keep their zoom in, and the panes' first zooms.
  virtual const char* GetPreferenceSection() const = 0;
  virtual void GetDefaultZooms(int& left, int& right) const = 0;
  // Pixel undo: a step recorded before a change (the steps go to the framework's undo manager; a
  // stroke the other button cancelled is revoked there).
  virtual void RecordPixelChange(UINT description) = 0;
  // The in-place frame's tool bar, its Undo and Redo drop-downs going through UndoSteps.
  UR_CToolBar* CreateUndoToolBar() override;
  // Before a drop-down lists the steps: a stroke under way is cancelled, a selection put down
  // (either may change the list).
  void PrepareUndoChoice();
  // n steps undone (or redone) at once, the panes and the pages refreshed after them.
  void UndoSteps(BOOL redo, int n);
  // The framework's undo manager the editor's steps go to.
  GE_CFrameworkUndo& GetUndoManager() { return m_undoManager; }
  const GE_CFrameworkUndo& GetUndoManager() const { return m_undoManager; }
  // The view classes of the splitter's two panes (both GE_CView here).
  virtual void GetPaneClasses(CRuntimeClass*& left, CRuntimeClass*& right);
  // The resource's bytes as the shell hands them over and takes them back.
  virtual HRESULT LoadBytes(const std::vector<uint8_t>& data) = 0;
  virtual HRESULT SaveBytes(std::vector<uint8_t>& out) = 0;
  HRESULT LoadResourceData(CFile* file, IStream* stream, ULONG size, const void* symbols) override;
  HRESULT SaveResourceData(CFile* file, IStream* stream) override;
  // The bytes of a whole file of the resource's own kind (.BMP with its file header, .ICO, .CUR,
  // .FNT); by default the resource's bytes are that file already.
  virtual HRESULT LoadFileBytes(const std::vector<uint8_t>& data) { return LoadBytes(data); }
  // A file of its own opened or saved as one resource: read through LoadFileBytes; written by
  // SaveFileData, answering 0 only when the whole file was written.
  HRESULT LoadFromFile(CFile* file, IStream* stream, ULONG size) override;
  HRESULT SaveToFile(CFile* file, IStream* stream) override;
  // The editor's own form (the shell's resource database): the image file's bytes, so that a
  // bitmap saved compressed stays so.
  BOOL SaveState(CFile* file, IStream* stream) override { return SaveToFile(file, stream) == S_OK; }
  BOOL LoadState(CFile* file, IStream* stream, ULONG size) override { return LoadFromFile(file, stream, size) == S_OK; }

 private:
  // `size` bytes of the file read and loaded as the resource's bytes or as a whole file.
  HRESULT ReadBytes(CFile* file, ULONG size, bool wholeFile);

 public:
  // The canvas tracker's handles the document allows (CRectTracker hit codes); a bitmap takes the
  // right, bottom and bottom-right ones, icons, cursors and glyphs none.
  virtual BOOL IsResizeHandle(int) { return FALSE; }
  void GetSizeLimits(CSize& smallest, CSize& largest) const {
    smallest = CSize(8, 8);
    largest = CSize(4096, 4096);
  }
  // The canvas made width x height, new pixels in the background colour (one undo step).
  virtual void Resize(int, int) {}
  // A press the document takes for itself (the cursor's hot spot); TRUE when taken.
  virtual BOOL OnImagePress(POINT) { return FALSE; }
  // Icons and cursors show the screen and inverse colours in the palette bar.
  virtual BOOL UsesScreenColors() const { return FALSE; }
  // The text the ID object writes for the resource's name in a script.
  BOOL GetResourceName(CString& out);

  // ---- the graphics commands' state ----
  UINT GetCurrentTool() const { return m_nTool; }
  // The current tool's cursor over the image (loaded on activation and on a change of tool; null
  // when the tool has none).
  HCURSOR GetToolCursor() const { return m_hToolCursor; }
  void LoadToolCursor();
  CDrawingTool* PrepareCurrentTool();
  COLORREF GetForegroundColor() const { return m_crForeground; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetForegroundColor(COLORREF color);
  void SetBackgroundColor(COLORREF color);
  BOOL IsPixelGridOn() const { return m_bPixelGrid; }
  BOOL IsButtonGridOn() const { return m_bButtonGrid; }
  CSize GetButtonGridSize() const { return m_sizeButtonGrid; }
  void SetGrids(BOOL pixel, BOOL button, CSize buttonSize = CSize(16, 15));

  // ---- the selection ----
  CImageSelection* GetSelection() const { return m_pSelection.get(); }
  void CreateSelection(const CRect& rect);
  void DropSelection();
  // A drag of the selection: the first move of one neither pasted nor moved makes the undo step
  // ("Copy" with Ctrl held, else "Move") and, without Ctrl, clears its place to the background.
  void BeginMoveSelection(bool copy);
  void MoveSelectionTo(CPoint position);
  // The selection stretched to `rect` (pixels; one undo step "Resize"); its old place cleared to
  // the background colour unless `keepOld`.
  void StretchSelection(const CRect& rect, bool keepOld);

  // ---- the text tool ----
  // A press of the text tool: the dialog shows, empty, and the text goes to this pixel.
  void StartText(POINT pixel);
  void SetText(const CString& text);
  // The text drawn again at its place (the pixels under the last rendering put back first).
  void RenderText();
  // The entry ends: the dialog hides, the pixels stay.
  void EndText();
  void OnDeactivate() override;
  BOOL ActivateInPlace() override;

  // ---- the property window ----
  // The editor shows its pages for the document (on activation and after every change of what
  // they show, undo and redo included) and takes them away when it leaves.
  virtual void UpdateProperties() {}
  void ShowPropertyPages(RE_CStdPropertyPage* const* pages, int count, UINT idControl, UINT focusControl = 0);
  void HidePropertyPages(RE_CStdPropertyPage* first);
  BOOL ShowsPropertyPage(RE_CStdPropertyPage* page);

  // ---- strokes, from the views ----
  void BeginStroke(POINT pixel, bool rightButton);
  void MoveStroke(POINT pixel, bool shift);
  void EndStroke();
  void CancelStroke();
  void ShiftPressed() {
    if (IsStrokeActive()) m_pStroke->ShiftPressed();
  }
  BOOL IsStrokeActive() const { return m_pStroke && m_pStroke->Active(); }

  // The image changed (pixels, size or the whole image): marked modified, views told.
  void ImageEdited(LPARAM hint = GE_HINT_PIXELS);
  void MarkEdited();
  // The hint to the panes only (the framework's views that hold them have nothing to draw).
  void UpdatePanes(LPARAM hint);

  // ---- the framework's site ----
  void ShowMessage(UINT id, const std::string& text) override;
  bool AskYesNo(UINT id, const std::string& text) override;

  // The resource's statement in a script with its image in a file of its own: the file named by
  // the document or proposed by the framework is created (never replacing one), the image written
  // into it by SaveFileData, then "NAME" and the statement (extension `extensionId`, text
  // `statementId` with %1 the memory flags and %2 the file name with doubled backslashes). A file
  // that cannot be created asks 1529: Yes skips the resource (0x00070000), No gives E_ABORT.
  HRESULT WriteScriptWithFile(CFile* script, UINT extensionId, UINT statementId);
  // The image in the form of its own file (.BMP, .ICO, .CUR, .FNT).
  virtual HRESULT SaveFileData(std::vector<uint8_t>& out) = 0;
  BOOL GetFileName(CString& name) override;
  void SetFileName(LPCTSTR name) override;
  BOOL HasExternalFile() override { return UsesExternalFiles(); }

  RE_CPaletteBar* CreatePaletteBar() override;
  // The shell's preview: the image centred in the rectangle with a frame round it.
  HRESULT DrawPreview(HDC dc, const RECT* rect) override;
  GE_CPaletteBar* GetGraphicsPalette() const;
  // The pane the zoom commands of the menus go to: the one that has (or last had) the focus.
  GE_CView* GetFocusPane() const;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  GE_CFrameworkUndo m_undoManager{&m_bModified};
  UINT m_nTool = 38010;  // the pencil
  HCURSOR m_hToolCursor = nullptr;
  BOOL m_bOwnCursor = FALSE;  // loaded from a module (destroyed with the next), not a system cursor
  void DestroyToolCursor();
  COLORREF m_crForeground = RGB(0, 0, 0), m_crBackground = RGB(255, 255, 255);
  BOOL m_bPixelGrid = FALSE, m_bButtonGrid = FALSE;
  CSize m_sizeButtonGrid{16, 15};
  CString m_strFileName;
  std::unique_ptr<GE_CStroke> m_pStroke;
  bool m_bStrokeRight = false;
  bool m_bRoutingToPane = false;
  std::unique_ptr<CImageSelection> m_pSelection;
  bool m_bMoveCopies = false;
  std::unique_ptr<CTextToolDialog> m_pTextDialog;
  CPoint m_ptText{0, 0};
  CString m_strText;
  BOOL m_bTextStepMade = FALSE;
  std::unique_ptr<GE_CImage> m_pTextBackup;

  void PickedColor(CDrawingTool& tool);

  afx_msg void OnToolCommand(UINT id);
  afx_msg void OnUpdateTool(CCmdUI* pCmdUI);
  afx_msg void OnTogglePixelGrid();
  afx_msg void OnUpdatePixelGrid(CCmdUI* pCmdUI);
  afx_msg void OnToggleButtonGrid();
  afx_msg void OnUpdateButtonGrid(CCmdUI* pCmdUI);
  afx_msg void OnGridSettings();
  afx_msg void OnInvert();
  afx_msg void OnFlipVertically();
  afx_msg void OnFlipHorizontally();
  afx_msg void OnClear();
  afx_msg void OnCopyOrCut(UINT id);
  afx_msg void OnPaste();
  afx_msg void OnUpdatePaste(CCmdUI* pCmdUI);
  afx_msg void OnUndo();
  afx_msg void OnUpdateUndo(CCmdUI* pCmdUI);
  afx_msg void OnRedo();
  afx_msg void OnUpdateRedo(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void WholeImageOperation(UINT description, void (GE_CImage::*op)(const RECT&));
  // The selection's rectangle when there is one, else the whole image.
  CRect GetWorkRect();
  void ClearWorkRect(UINT description);
};

// One pane: the document's image zoomed, 7 pixels from the top-left corner, with its frame and
// grids; the mouse runs the current tool's strokes.
class GE_CView : public CScrollView {
  DECLARE_DYNCREATE(GE_CView)

 public:
  GE_CDocument* GetGraphicsDocument() const { return static_cast<GE_CDocument*>(m_pDocument); }
  int GetZoom() const { return m_nZoom; }
  void SetZoom(int zoom);
  void RecalcLayout();
  CPoint ImageToView(CPoint pixel) const;
  // The pixel under a client point; TRUE inside the image. Outside, `clamp` puts each coordinate
  // at 0 or the last pixel, else the division is done as it is (signed).
  BOOL ViewToImage(CPoint point, CPoint& pixel, BOOL clamp) const;
  CRect GetImageRect() const { return m_rectImage; }
  // TRUE for the splitter's right pane.
  BOOL IsRightPane() const;

  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  int m_nZoom = 1;
  CSize m_sizeImage{0, 0};
  CSize m_sizeZoomed{0, 0};
  CRect m_rectImage{0, 0, 0, 0};
  // What the mouse drags: 1 a left stroke, 2 a right one, 3 the selection, 4 the canvas's size,
  // 5 the selection's size
  int m_nTracking = 0;
  bool m_bStretchKeepsOld = false;
  int m_nResizeHandle = -1;   // the canvas handle being dragged
  CRect m_rectResize{0, 0, 0, 0};  // the canvas tracker's rectangle while it is dragged

  // The canvas tracker: the image rectangle with 3 pixels round it; the handle (hit code) under a
  // point among those the document allows, or -1.
  CRect GetCanvasRect() const;
  CRect GetCanvasHandle(const CRect& canvas, int hit) const;
  int HitCanvasHandle(CPoint point) const;
  // The image size the dragged tracker stands for, within the document's limits.
  CSize CanvasSizeOf(const CRect& tracker) const;
  CPoint m_ptGrab{0, 0};  // the pixel of the selection held while it moves

  // The hatched tracker around the selection, in view coordinates.
  BOOL GetSelectionTracker(CRectTracker& tracker) const;

  void DrawImagePart(CDC* pDC, CPoint first, CPoint last);
  void DrawImageScaled(CDC* pDC, const CRect& destination, CPoint first, CSize pixels);
  void TrackPress(CPoint point, int button);
  void EndTracking(CPoint point, bool finish);

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOld);
  afx_msg void OnCancelMode();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnZoom(UINT id);
  afx_msg void OnUpdateZoom(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

// The splitter of the two panes: it gives the focus back to the pane that had it.
class GE_CSplitterWnd : public CSplitterWnd {
 public:
  HWND m_hWndFocus = nullptr;

 protected:
  afx_msg void OnSetFocus(CWnd* pOld);
  DECLARE_MESSAGE_MAP()

 public:
  // Remembers the pane that has the focus now (the panes tell it when they take it).
  void NotePaneFocus(CWnd* pane) { m_hWndFocus = pane ? pane->m_hWnd : nullptr; }
};

// The editor's view the framework creates: a static splitter of one row and two columns of
// GE_CView panes on the same document.
class GE_CSplitterView : public CView {
  DECLARE_DYNCREATE(GE_CSplitterView)

 public:
  GE_CSplitterWnd m_wndSplitter;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override;
  GE_CView* GetPane(int column) const;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOld);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};

// One colour on its way by drag and drop: a data source whose object also answers GE_IColorData.
extern "C" const IID IID_GE_IColorData;  // {2F957100-6E36-101B-AFE9-04021C007002}
struct GE_IColorData : IUnknown {
  virtual COLORREF STDMETHODCALLTYPE GetColor() = 0;
};

class GE_CColorDataSource : public COleDataSource {
 public:
  explicit GE_CColorDataSource(COLORREF color) : m_crColor(color) {}

 protected:
  COLORREF m_crColor;
  BEGIN_INTERFACE_PART(ColorData, GE_IColorData)
    COLORREF STDMETHODCALLTYPE GetColor() override;
  END_INTERFACE_PART(ColorData)
  DECLARE_INTERFACE_MAP()
};

// The palette bar's drop target: a colour dragged over the bar is offered as a copy with Ctrl
// held, else as a move, the bar framed meanwhile; a dropped colour becomes the foreground.
class GE_CColorDropTarget : public COleDropTarget {
 public:
  explicit GE_CColorDropTarget(GE_CPaletteBar* bar) : m_pBar(bar) {}
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

 private:
  GE_CPaletteBar* m_pBar;
};

// The floating palette: the framework's tool buttons, then the current foreground and background
// colours (and for icons and cursors the screen and inverse colours) and the grid of colour cells;
// a left click on a cell makes its colour the foreground, a right click the background.
class GE_CPaletteBar : public RE_CPaletteBar {
 public:
  GE_CPaletteBar(GE_CDocument* doc, BOOL screenColors, int depth);

  // Two colours for depth 1, eight for depth 3, else sixteen.
  void SetColorMode(int depth);
  int GetColorCount() const { return m_nColors; }
  COLORREF GetCellColor(int index) const;
  int HitColorCell(CPoint point) const;
  // The colours area's cells: 0 foreground, 1 background, 2 screen, 3 inverse (screen colours),
  // or -1.
  int HitColorsArea(CPoint point) const;
  CRect GetColorsRect() const;
  CRect GetGridRect() const;
  int GetGridColumns() const;
  int GetGridRows() const;
  // The pen setting (1-6 a width, 1001-1004 a dash style) and the fill pattern (-1 solid, else a
  // hatch style) as the tools take them: the pen in the foreground colour, a solid fill in the
  // background colour, a hatch in the foreground colour.
  int GetPenSetting() const { return m_nPen; }
  int GetPatternSetting() const { return m_nPattern; }
  void SetPenSetting(int pen);
  void SetPatternSetting(int pattern);
  LOGPEN GetPen(COLORREF foreground) const;
  LOGBRUSH GetBrush(COLORREF foreground, COLORREF background) const;
  CRect GetPenRect() const;
  CRect GetPatternRect() const;
  CRect GetOptionsRect() const;
  // The height the colour areas add below the buttons.
  int GetExtraHeight() const;
  void RepaintColors();
  // The drop highlight: a 2-pixel black frame just inside the client area, or its removal.
  void Highlight(BOOL on);
  BOOL IsHighlighted() const { return m_bHighlight; }
  // A colour dropped on the bar becomes the foreground.
  void ColorDropped(COLORREF color);
  COleDropTarget& GetDropTarget() { return m_dropTarget; }

 protected:
  GE_CDocument* m_pDoc;
  BOOL m_bScreenColors;
  int m_nColors = 16;
  int m_nPen = 1;
  int m_nPattern = -1;
  int m_nMenu = 0;  // the popup open: 1 patterns, 2 pens, 3 shapes
  GE_CColorDropTarget m_dropTarget{this};
  BOOL m_bHighlight = FALSE;

  // The popup of patterns, pens or the current tool's shapes at the point (client coordinates).
  void OpenMenu(int kind, CPoint point, bool rightButton);
  void DrawPen(CDC* pDC, const CRect& area, int pen);
  void DrawPattern(CDC* pDC, const CRect& area, int pattern);
  void DrawShape(CDC* pDC, const CRect& area, int shapeId);

  void DrawColorAreas(CDC* pDC);
  void ColorClick(CPoint point, bool right);
  // A double click on a colour cell (or on the screen colour) opens the colour dialog on it; the
  // colour chosen, made the nearest of the system's default palette, replaces the cell's and
  // becomes the foreground (left button) or background (right button).
  void EditColor(bool background, CPoint point);

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  DECLARE_MESSAGE_MAP()
};

// The palette's colour sets (the sixteen-colour set can be changed by the user) and the colour
// dialog's sixteen custom colours, kept in the user's profile: sections "Custom colors" and "Color
// palette", entries "Color 0" to "Color 15" as decimal colour values (a custom colour left out is
// white; a palette colour left out keeps its default).
COLORREF GE_PaletteColor(int count, int index);
void GE_LoadColorSets();
void GE_SaveColorSets();
COLORREF GE_NearestDefaultColor(COLORREF color);
