// The dialog editor's document and view on the resource editor framework (the plug-in's own
// classes; the model is the library panelermodel).
#pragma once

#include "groundwork/groundwork.h"
#include "rewind/rewind.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "paneler/document.h"

class CDialogEditorDoc;
class CDialogEditView;
class CItemFormView;
class CItemProperties;
class RU_CDialogFont;

// The model's host interface answered through the framework's document and item site.
class CModelSite : public reedit::RE_IResourceItemSite {
 public:
  explicit CModelSite(CDialogEditorDoc* doc) : doc_(doc) {}
  bool Is32Bit() override;
  bool IsExtendedFormat() override;
  void RequireExtendedFormat() override;
  std::string GetMemoryFlagsText() override;
  std::string GetResourceName() override;
  std::string GetResourceTypeText() override;
  void ShowMessage(unsigned id, const std::string& text) override;
  int GetProfileValue(const char* section, const char* key, int defaultValue) override;
  void WriteProfileValue(const char* section, const char* key, int value) override;

 private:
  CDialogEditorDoc* doc_;
};

// One dialog resource open in the editor.
class CDialogEditorDoc : public RE_CDocument {
  DECLARE_DYNCREATE(CDialogEditorDoc)

 public:
  CDialogEditorDoc();
  ~CDialogEditorDoc() override;

  paneler::CDialogDoc& Model() { return *m_model; }
  // The model changed: the shell told, the views rebuilt.
  void Changed();
  // A control of the current palette tool placed at (x, y) dialog units; the tool returns to
  // the selection tool. Undoable.
  BOOL PlaceControl(int x, int y);
  // A control of palette tool `tool` dropped at (x, y) dialog units: the only selection, one
  // undoable "Drop create"; the tool returns to the selection tool.
  BOOL DropNewControl(UINT tool, int x, int y);
  // A tool of the palette dragged from where its button was pressed: an OLE drag of a request for
  // a new control of the current tool. Answers the drop's effect (none when nothing was dropped).
  DROPEFFECT StartPaletteDrag();
  RE_CPaletteBar* CreatePaletteBar() override;
  // The palette's tools for the target: a 16-bit target's twelve and the installed custom
  // controls (loaded first), a 32-bit target's 21 as made. Not while a palette handler runs.
  void OfferTools();
  // A new resource that the shell made (no bytes were ever loaded into the document) asks the
  // wizard's question when its first editing window opens and takes the layout chosen; answers
  // whether it did.
  BOOL AskWizardOnce();
  // A tool made current without choosing a custom control's type (the palette's type menu
  // chooses it).
  void UseTool(UINT id) {
    if (ToolOffered(id)) m_nTool = id;
  }
  // Connection mode (the Connect command, 32790): the next left click on an element (`clicked`,
  // null for the dialog) ends it; a click on the dialog or on the current control says that it
  // was cancelled, one on another control does nothing more. A click on no element leaves it on.
  BOOL InConnectionMode() const { return m_bConnectionMode; }
  void EndConnectionMode(paneler::CDialogItem* clicked);
  // Controls moved or sized to new rectangles, one undoable action with the caption given;
  // FALSE when nothing changed.
  BOOL MoveControls(const std::vector<std::pair<paneler::CDialogItem*, paneler::DlgRect>>& moves,
                    const char* caption = "Move");
  // The current element: the one whose handles are drawn filled and which the layout commands
  // take as their reference (the last control pressed, else the last selected in list order).
  paneler::CDialogItem* CurrentControl() const;
  void SetCurrentControl(paneler::CDialogItem* item) { m_pCurrent = item; }
  // Tab, Shift+Tab and the arrow keys of the editing window.
  BOOL SelectNextInTabOrder(bool forward);
  BOOL NudgeSelection(bool resize, int dx, int dy);

  // The property window: the selection shown (the element's pages, or no or multiple
  // selection), and shown and activated.
  void UpdateProperties();
  void ShowProperties();
  void FocusEditor();
  // The element at a 1-based position of the list, 0 the dialog itself; its position.
  paneler::CDialogItem* ElementAt(int position) const;
  int ElementPosition(const paneler::CDialogItem* item) const;
  // Edits of the pages. A click on a page control: one undoable style change when it changes
  // the styles (FALSE when no style rule takes the control). The caption follows every keystroke
  // and the help ID every applied page; neither is recorded. A new ID: one undoable action.
  BOOL ApplyPageCommand(paneler::CDialogItem* item, int id, bool checked);
  void SetItemText(paneler::CDialogItem* item, const std::string& text);
  void SetItemHelpID(paneler::CDialogItem* item, uint32_t helpId);
  void SetItemID(paneler::CDialogItem* item, const paneler::ResourceId& id);
  // The dialog's window class and position from its General page: each one undoable action when
  // it changes ("Class name", "Dlg position"); `record` FALSE for the actions' own undo and redo.
  void SetDialogClassName(const std::string& name, BOOL record = TRUE);
  void SetDialogPos(int x, int y, BOOL record = TRUE);
  // The dialog's font from its Look page, point size 0 the system font: each change one undoable
  // "Set font" action (`record` FALSE for the action's own undo and redo), the controls laid out
  // again in the new font. The font dialog answers FALSE when cancelled.
  void SetDialogFont(int points, const std::string& face, int weight, bool italic, BOOL record = TRUE);
  BOOL ChooseDialogFont();
  void ResetDialogFont() { SetDialogFont(0, "", 0, false); }
  // The 3-D look of the dialog (DS_3DLOOK of the extended format); not an undo step.
  void Set3DLook(bool on);
  // A user control's window class, one undoable "Class name" action (`record` FALSE for the
  // action's own undo and redo); its style typed as bits, one undoable "Style bits" action
  // (FALSE when unchanged).
  void SetItemClassName(paneler::CDialogItem* item, const std::string& name, BOOL record = TRUE);
  BOOL SetItemStyleBits(paneler::CDialogItem* item, uint32_t style);
  // A control's creation data from its Extra page; not an undo step.
  void SetItemCreationData(paneler::CDialogItem* item, const std::vector<uint8_t>& bytes);
  // A list or combo box's choices from its page, one undoable "Choices" action when they change.
  void SetItemChoices(paneler::CDialogItem* item, uint32_t message, const std::string& text);
  // An element's initialisation records as they were (the choices action's undo and redo).
  void SetItemInitData(paneler::CDialogItem* item, const std::vector<uint8_t>& bytes);
  // An icon picture's image from its page (none: no image); not an undo step.
  void SetItemImage(paneler::CDialogItem* item, const std::optional<paneler::ResourceId>& image);
  // The dialog's menu from its General page (none: no menu); not an undo step.
  void SetDialogMenu(const std::optional<paneler::ResourceId>& menu);
  // The element's styles, its live window following them (the undo actions' way in too).
  void SetItemStyles(paneler::CDialogItem* item, uint32_t style, uint32_t exStyle);

  HRESULT LoadResourceData(CFile* file, IStream* stream, ULONG size, const void* symbols) override;
  // A dialog the shell made anew: the wizard's question and the layout chosen.
  HRESULT InitNewResource() override;
  HRESULT SaveResourceData(CFile* file, IStream* stream) override;
  HRESULT WriteScript(CFile* file, IStream* stream) override;
  BOOL SaveState(CFile* file, IStream* stream) override;
  BOOL LoadState(CFile* file, IStream* stream, ULONG size) override;
  void GetCaption(CString& caption) override;
  // The shell's preview of the dialog: a window of its own beside the browser's list.
  HRESULT CreatePreview(HWND parent, const RECT* rect) override;
  HRESULT MovePreview(const RECT* rect) override;
  HRESULT DrawPreview(HDC dc, const RECT* rect) override;
  HRESULT DestroyPreview() override;

  UINT m_nTool = 13001;
  BOOL m_bShowTabs = FALSE;
  UR_CActionStateHolder m_undo;

 protected:
  afx_msg void OnTool(UINT id);
  bool ToolOffered(UINT id);
  afx_msg void OnUpdateTool(CCmdUI* pCmdUI);
  afx_msg void OnUndo();
  afx_msg void OnRedo();
  afx_msg void OnUpdateUndo(CCmdUI* pCmdUI);
  afx_msg void OnUpdateRedo(CCmdUI* pCmdUI);
  afx_msg void OnGrid();
  afx_msg void OnUpdateGrid(CCmdUI* pCmdUI);
  afx_msg void OnTabStops();
  afx_msg void OnUpdateTabStops(CCmdUI* pCmdUI);
  afx_msg void OnTestDialog();
  afx_msg void OnGridOptions();
  afx_msg void OnCheckDuplicates();
  afx_msg void OnDelete();
  afx_msg void OnCopy();
  afx_msg void OnCut();
  afx_msg void OnPaste();
  afx_msg void OnSelectAll();
  afx_msg void OnLayout(UINT id);
  afx_msg void OnUpdateNeedsControls(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePaste(CCmdUI* pCmdUI);
  afx_msg void OnTabOrder(UINT id);
  afx_msg void OnConnect();
  afx_msg void OnUpdateConnect(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // Places a control of `tool` at (x, y) dialog units, recorded with `caption`.
  BOOL AddControlOfTool(UINT tool, int x, int y, const char* caption);
  BOOL m_bConnectionMode = FALSE;
  // Neither loaded nor asked yet: the document of a new resource the shell made.
  BOOL m_bWizardPending = TRUE;
  // The wizard's question and the chosen layout given to `model`.
  void RunWizard(paneler::CDialogDoc& model);
  void RunCommand(unsigned id);
  CDialogEditView* EditView() const;
  CItemFormView* Page(int templateId, int captionId);
  CItemProperties* PropertiesOf(paneler::CDialogItem* item);
  void EnsureDictionary();
  CModelSite m_site;
  std::map<int, std::unique_ptr<CItemFormView>> m_pages;
  BOOL m_bOwnDictionary = FALSE;
  // Each holds one reference; the property window may hold more.
  std::map<const paneler::CDialogItem*, CItemProperties*> m_objects;
  std::unique_ptr<paneler::CDialogDoc> m_model;
  paneler::CDialogItem* m_pCurrent = nullptr;
  HWND m_hPreview = nullptr;
};

// The editing window's drop target: drags of controls from any dialog-editing window.
class CDialogDropTarget : public COleDropTarget {
 public:
  CDialogEditView* view = nullptr;
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
};

// The control palette: a press on a tool other than the selection tool makes it the current tool
// and starts a drag of a new control of that kind; a drop that made one brings back the
// selection tool. Installed custom controls have buttons of their own on 16-bit targets: a press
// chooses the control's type first, a right-button press offers the types as a menu.
class CDialogPalette : public RE_CPaletteBar {
 public:
  CDialogPalette(CDialogEditorDoc* doc, int standardToolCount) : m_pDoc(doc), m_nStandardTools(standardToolCount) {}
  // A 16-bit target's tools: the selection tool and the eleven kinds it has (13001-13012), in two
  // columns.
  void SetStandardButtons();
  // One button per template behind the buttons the palette holds, with commands from
  // `firstCommandId` up; each shows the custom-control image.
  void AddTemplateButtons(paneler::CControlTemplate* const* templates, int count, UINT firstCommandId);
  UINT GetButtonID(int index) const;
  // A mouse handler of the palette runs (it may be inside a drag or a menu): the tools must not
  // be rebuilt meanwhile.
  BOOL IsBusy() const { return m_nBusy > 0; }
  // Commands of the type menu: 40000 + the type's number.
  static constexpr UINT kFirstTypeCommand = 40000, kLastTypeCommand = 40019;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  CDialogEditorDoc* m_pDoc;
  // The template whose type menu is open (and whose chosen command is being dispatched).
  paneler::CControlTemplate* m_pTracked = nullptr;
  int m_nStandardTools;
  int m_nBusy = 0;
};

// The editing surface: the dialog as a child window with its controls as real windows of their
// classes, transparent to the mouse, under the editor's drawing of the grid, the handles and the
// tab order.
class CDialogEditView : public CView {
  DECLARE_DYNCREATE(CDialogEditView)

 public:
  CDialogEditView();
  ~CDialogEditView() override;
  CDialogEditorDoc* Doc() const;
  // The dialog's handles when the dialog itself is the selection.
  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The view's background stays out of the dialog: an erase of the view (every change of the
  // selection rebuilds the dialog and redraws the view) would otherwise paint over the dialog's
  // caption and frame, which nothing draws again.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // A distance in pixels as dialog units of the dialog's font (unchanged without one).
  void PixelsToDialogUnits(int& dx, int& dy) const;
  // The eight sizing handles around a control's rectangle (pixels of the dialog's client area).
  static std::vector<CRect> Handles(const CRect& r);
  // An element's live window after its style changed from `oldStyle`: a control whose change is
  // (with the same extended style) only WS_VISIBLE, WS_GROUP or WS_TABSTOP keeps its window, any other change makes it anew in
  // its place; the dialog is built again with its controls.
  void RefreshStyle(paneler::CDialogItem* item, uint32_t oldStyle, bool exStyleChanged);
  // An element's live window shows its caption.
  void RefreshText(paneler::CDialogItem* item);
  // A control's rectangle made the system icon's size in pixels from its top-left corner, in
  // dialog units (the smallest that holds it).
  paneler::DlgRect IconRect(const paneler::CDialogItem* c) const;
  // The image an icon picture shows until it is built with its own (icon 309), loaded with the
  // first one.
  HICON Placeholder();
  // Controls dragged over the window (the drop target's calls; the point in the view's client
  // coordinates): the effect, the feedback drawn; the feedback erased; the drop.
  DROPEFFECT DragControlsOver(COleDataObject* data, DWORD keys, CPoint point);
  void DragControlsLeave();
  BOOL DropControls(COleDataObject* data, DROPEFFECT effect, CPoint point);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  static LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  // The cursor over a point of the view (the arrow over the dialog, the cross over a control not
  // selected, the four-way move over a selected one, the sizing arrows over the only selection's
  // handles and the dialog's); false where the view's own cursor stays.
  bool SetCursorAt(CPoint point);
  void BuildLive();
  void DestroyLive();
  HWND CreateLive(paneler::CDialogItem* c);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void PaintFrame(HDC dc);
  void Redraw();
  CRect ToPixels(const paneler::DlgRect& r) const;
  // The dialog's right, bottom-right and bottom handles, in the view's coordinates.
  std::vector<CRect> DialogHandles() const;
  CPoint ToFrame(CPoint viewPoint) const;
  CPoint ToDialogUnits(CPoint framePoint) const;
  paneler::CDialogItem* ControlAt(CPoint framePoint) const;

  // The selection dragged out of this window by OLE, from the press point.
  void StartDrag();
  // The dragged stream's offset in dialog units for a pointer at `point` (view coordinates):
  // the controls' top-left corner follows the pointer, snapped when snapping is on.
  bool DragOffset(const std::vector<uint8_t>& stream, CPoint point, CPoint& offset, std::vector<paneler::DlgRect>* rects);
  void DrawDragFeedback();
  // A drag of a new control from the palette: its tool and the rectangle it would take in dialog
  // units with its corner at `point` (view coordinates); false for any other drag.
  bool NewControlAt(COleDataObject* data, CPoint point, UINT& tool, paneler::DlgRect& rect) const;

  CDialogDropTarget m_dropTarget;
  bool m_dragHere = false;           // a drag that started here runs (cleared by a drop here)
  std::vector<CRect> m_feedback;     // the focus rectangles drawn, in the dialog window's pixels
  CPoint m_feedbackOffset{0, 0};
  DROPEFFECT m_feedbackEffect = DROPEFFECT_NONE;
  HWND m_hFrame = nullptr;
  HACCEL m_hAccel = nullptr;
  HICON m_hPlaceholder = nullptr;
  std::map<HWND, paneler::CDialogItem*> m_live;
  std::unique_ptr<RU_CDialogFont> m_font;
  paneler::CDialogItem* m_pressed = nullptr;
  CPoint m_pressPoint;
  CPoint m_offset;
  bool m_dragging = false;
  int m_sizing = -1;  // the handle pressed, -1 none
  paneler::DlgRect m_sized;
  bool m_band = false;
  CPoint m_bandStart;
  CRect m_bandRect{0, 0, 0, 0};
};
