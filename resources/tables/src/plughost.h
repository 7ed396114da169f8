// What the five table plug-ins share on the editor framework: the document base that holds the
// editor's model and is its host (the model's site and property window answered from the shell's
// item site), the command routing into the model, and the drawing helpers of their views.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "groundwork/groundwork.h"
#include "tables/common.h"
#include "tagbook/propwnd.h"

// The model of a table document, for the other table editors of the same file (the menu editor
// reaches the string and accelerator tables through it). {3F6C2A41-8E0B-4D57-A1C9-5B2E7D40C913}
extern const IID IID_ITableModelSource;
struct ITableModelSource : IUnknown {
  virtual reedit::RE_IEditorDocument* STDMETHODCALLTYPE GetModel() = 0;
  virtual reedit::RE_IResourceItemSite* STDMETHODCALLTYPE GetModelSite() = 0;
  // Another editor changed the model (the menu editor's prompts and keys): shown and reported.
  virtual void STDMETHODCALLTYPE ModelChanged() = 0;
};

class CTableDoc;

// The steps of a table document's model on the framework's undo manager: each step an action of
// the manager, described by the step's text, undone and redone by the manager in strict order
// (so the Undo and Redo buttons' drop-downs list them and the undo levels of Preferences hold).
class CTableUndo : public tables::UndoSink {
 public:
  CTableUndo();
  ~CTableUndo() override;
  void Record(tables::UndoAction action) override;
  bool CanUndo() const override;
  bool CanRedo() const override;
  bool Undo() override;
  bool Redo() override;
  std::vector<std::string> UndoDescriptions() const override;
  void Clear() override;
  UR_CActionStateHolder& Holder() { return *holder_; }

 private:
  std::unique_ptr<UR_CActionStateHolder> holder_;
};

// A property page of a table editor in the shell's property window: its controls are exchanged
// and its buttons handled by the document that owns it.
class CTablePage : public RE_CStdPropertyPage {
 public:
  CTablePage(CTableDoc* doc, UINT templateId, UINT captionId, int pageId);
  int PageId() const { return pageId_; }
  // Controls of the page by ID.
  CWnd* Control(UINT id) { return GetDlgItem(static_cast<int>(id)); }
  void SetControlText(UINT id, const std::string& text);
  std::string ControlText(UINT id);
  void ShowControl(UINT id, bool show);
  void EnableControl(UINT id, bool enable);
  void SetCheck(UINT id, bool on);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CTableDoc* doc_;
  int pageId_;
};

// The selected element of a table document as the property window sees it: its ID through the
// document's ID dictionary, the document's caption, an ID typed into the ID field applied as one
// of the editor's own undoable edits.
class CTableItemObject : public RE_IPropertyObject {
 public:
  explicit CTableItemObject(CTableDoc* doc) : doc_(doc) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  // A reference to the object holds its document.
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  RE_IResourceID* STDMETHODCALLTYPE GetResourceID() override;
  RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() override { return nullptr; }
  HRESULT STDMETHODCALLTYPE GetCaption(char** caption) override;
  int STDMETHODCALLTYPE GetRange() override;
  HRESULT STDMETHODCALLTYPE AllowsStringID() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* id) override;
  HRESULT STDMETHODCALLTYPE ReturnFocus() override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }

 private:
  CTableDoc* doc_;
};

// The document base of the table editors. A derived document creates its model in its
// constructor (SetModel) with this document as the model's site and property window.
class CTableDoc : public RE_CDocument, public reedit::RE_IResourceItemSite, public reedit::RE_IPropertyWindow {
  DECLARE_DYNAMIC(CTableDoc)

 public:
  CTableDoc();
  ~CTableDoc() override;

  reedit::RE_IEditorDocument* Model() const { return model_.get(); }
  // A command of the editor (0 done, 1 not available, 2 not the editor's) and an edit in the
  // editor's own words (0 done, 1 refused, 2 not a request of the editor); a change is shown in
  // the views and reported to the shell.
  int RunCommand(unsigned id);
  int RunEdit(const std::string& request);
  int RunSelect(int index);
  // n steps undone (or redone) at once, as the tool bar's drop-downs choose them: shown and
  // reported once after them.
  void UndoSteps(bool redo, int n);
  CTableUndo& UndoManager() { return undoManager_; }
  // The in-place frame's tool bar, its Undo and Redo drop-downs listing the model's steps.
  UR_CToolBar* CreateUndoToolBar() override;
  // After the model changed outside RunCommand and RunEdit.
  void ModelTouched();

  // RE_CDocument
  HRESULT LoadResourceData(CFile* file, IStream* stream, ULONG size, const void* symbols) override;
  // A resource the shell made anew: the model's default content (a menu's first popup and item,
  // a version resource's fixed information and block, ...).
  HRESULT InitNewResource() override;
  HRESULT SaveResourceData(CFile* file, IStream* stream) override;
  HRESULT WriteScript(CFile* file, IStream* stream) override;
  BOOL SaveState(CFile* file, IStream* stream) override;
  BOOL LoadState(CFile* file, IStream* stream, ULONG size) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // reedit::RE_IResourceItemSite
  bool Is32Bit() override;
  bool IsExtendedFormat() override;
  void RequireExtendedFormat() override;
  std::string GetMemoryFlagsText() override;
  std::string GetResourceName() override;
  std::string GetResourceTypeText() override;
  void ShowMessage(unsigned id, const std::string& text) override;
  int GetProfileValue(const char* section, const char* key, int defaultValue) override;
  void WriteProfileValue(const char* section, const char* key, int value) override;
  reedit::RE_IEditorDocument* FindResourceDocument(const char* clsid, const std::string* name) override;

  // reedit::RE_IPropertyWindow: the model's calls go to the shell's property window with the
  // editor's pages (PageFor); an editor without pages keeps only the caption.
  void SetNoSelection() override;
  void SetMultipleSelection() override;
  void SetObject(const std::string& caption, unsigned focus, unsigned field) override;
  void UpdateObject(const std::string& caption) override;
  bool HasPage(int page) override;
  void AddPage(const std::string& title, int page, bool) override;
  std::string GetCurrentPageCaption() override;
  void SelectPageByCaption(const std::string& caption) override;

  // The pages: the page object for a page of the model (nullptr: none), its controls loaded or
  // saved (a refused value fails the exchange), a button or list choice of the page (true when
  // handled).
  virtual CTablePage* PageFor(int) { return nullptr; }
  // The model's current element into the window (when the editor's view takes the focus).
  virtual void ShowProperties() {}
  virtual void ExchangePage(CTablePage*, CDataExchange*) {}
  virtual bool PageCommand(CTablePage*, UINT, UINT) { return false; }
  // The selected element's ID and its range of the ID dictionary.
  virtual std::optional<reedit::ResourceId> ItemID() { return std::nullopt; }
  virtual int ItemRange() { return RE_RANGE_COMMAND; }
  // How the ID field reads a typed name (1: a new name keeps the element's value).
  virtual DWORD IDFieldFlags() { return 0; }
  // The selected element's flags for the property window (0x100: "[None]" may be typed).
  virtual DWORD ObjectFlags() { return 0; }
  const std::string& PropertyCaption() const { return caption_; }
  RE_IPropertyObject* ItemObject() { return &itemObject_; }
  ::RE_IPropertyWindow* ShellPropertyWindow() const { return GetPropertyWindow(); }
  // The document's ID dictionary: the shell's, or one of the document's own while the shell's
  // file has none.
  RE_IResourceIDDictionary* Dictionary();
  // Runs an edit of a page; the page's controls are reloaded from the model afterwards.
  int PageEdit(const std::string& request);
  // Runs a change of the model made by a page directly (one undo step of the model): shown and
  // reported when the model changed.
  template <typename F>
  void PageChange(F change) {
    const std::vector<uint8_t> before = ModelState();
    ++pageSaving_;
    change();
    --pageSaving_;
    Changed(0, before);
  }
  // Another table editor's document of the file, by class identifier text, told that its model
  // changed.
  void TouchOtherDocument(const char* clsidText);
  // Keys of the editor's view that belong to the property window: Enter shows it with the focus
  // in it, a typed character goes to its field that takes typing. True when taken.
  bool KeyToProperties(const MSG* msg);
  // A page of the document's own (kept as long as the document).
  CTablePage* AddOwnPage(UINT templateId, UINT captionId, int pageId);

 protected:
  // The model, whose steps go to the framework's undo manager from now on (called in the derived
  // document's constructor, so GetUndo is the derived document's).
  void SetModel(std::unique_ptr<reedit::RE_IEditorDocument> model) {
    model_ = std::move(model);
    if (tables::UndoStack* undo = GetUndo()) undo->SetSink(&undoManager_);
  }
  std::vector<uint8_t> ModelState();
  // The model's undo steps.
  virtual tables::UndoStack* GetUndo() = 0;
  // Whether a command of the editor's menu can run: false (greyed) for those whose window or
  // operation is not there yet.
  virtual bool CommandAvailable(UINT) { return true; }
  // The model's update hints once the views had them (the views redraw from the model).
  virtual void DiscardHints() = 0;
  void UpdateViews();
  bool IsEditorCommand(UINT id);
  int Changed(int result, const std::vector<uint8_t>& before);

  // Declared before the model: its actions hold the model's steps, which refer to the model.
  CTableUndo undoManager_;
  std::unique_ptr<reedit::RE_IEditorDocument> model_;
  std::string caption_;
  unsigned focus_ = 0, field_ = 0;
  bool pageShown_ = false;  // an object of this document was given to the window
  int pageSaving_ = 0;
  CTableItemObject itemObject_{this};
  std::vector<std::unique_ptr<CTablePage>> pages_;
  bool extended_ = false;
  bool commandsRead_ = false;
  std::vector<UINT> commands_;

  BEGIN_INTERFACE_PART(ModelSource, ITableModelSource)
    reedit::RE_IEditorDocument* STDMETHODCALLTYPE GetModel() override;
    reedit::RE_IResourceItemSite* STDMETHODCALLTYPE GetModelSite() override;
    void STDMETHODCALLTYPE ModelChanged() override;
  END_INTERFACE_PART(ModelSource)

  DECLARE_INTERFACE_MAP()
};

// The shared fonts of the editors' views: 0 bold, 1 normal (8 points).
CFont* TableFont(int index, TEXTMETRICA* metrics = nullptr);

// The framework's entry code (resources/common/editorentry, compiled into each table plug-in
// with RE_EDITOR_OWN_EXPORTS): the plug-ins list these under the decorated entry names.
int RE_EditorDllInitialize();
int RE_EditorDllTerminate();

// The rows of a list box view drawn in the editors' way: the background and text in the
// highlight colours when selected, else in the window colours, then the focus rectangle.
void TableFillRow(CDC* dc, const DRAWITEMSTRUCT* item, COLORREF& text);

// ---- Drag and drop between the editors' views (inside one process) ----

// An element in the editor's own block form behind the editor's transfer interface.
struct ITableTransfer : IUnknown {
  // The block's stream (no added reference).
  virtual IStream* STDMETHODCALLTYPE GetStream() = 0;
};

// The data source of a drag: the block, answered under the editor's transfer interface ID.
class CTableDataSource : public COleDataSource {
 public:
  CTableDataSource(const IID& iid, const std::vector<uint8_t>& block);
  ~CTableDataSource() override;

 protected:
  IID m_iid;
  IStream* m_stream = nullptr;
  LPUNKNOWN GetInterfaceHook(const void* iid) override;

  BEGIN_INTERFACE_PART(Transfer, ITableTransfer)
    IStream* STDMETHODCALLTYPE GetStream() override;
  END_INTERFACE_PART(Transfer)
};

// The block a dragged data object carries under `iid`; false when it answers no such interface.
bool TableTransferred(COleDataObject* data, const IID& iid, std::vector<uint8_t>& block);
// Runs a drag of `block` with copy and move allowed: the effect the target chose.
DROPEFFECT TableDoDragDrop(const IID& iid, const std::vector<uint8_t>& block);
// After a press at `press` (client coordinates of `wnd`): the mouse is captured and messages are
// watched until Esc, the button let go or the other button pressed (false), or a move that
// `starts` accepts (dx, dy; true).
bool TableWatchForDrag(CWnd* wnd, CPoint press, bool (*starts)(int dx, int dy));
// The drop feedback round a list: 2-pixel bars 3 pixels outside it, black to show, light grey to
// take away.
void TableDropFrame(CWnd* view, CWnd* list, bool show);

// What a view does with the drags over it.
class ITableDropHost {
 public:
  virtual ~ITableDropHost() = default;
  virtual DROPEFFECT OnTableDragOver(COleDataObject* data, DWORD keys, CPoint point) = 0;
  virtual void OnTableDragLeave() = 0;
  virtual BOOL OnTableDrop(COleDataObject* data, DROPEFFECT effect, CPoint point) = 0;
};

class CTableDropTarget : public COleDropTarget {
 public:
  ITableDropHost* host = nullptr;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
    return host->OnTableDragOver(data, keys, point);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
    return host->OnTableDragOver(data, keys, point);
  }
  void OnDragLeave(CWnd*) override { host->OnTableDragLeave(); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    return host->OnTableDrop(data, effect, point);
  }
};

// The owner-drawn list of the string and accelerator tables: a row per element, the columns at 0
// and at two multiples of the bold font's average width.
class CTableListView;
class CTableListBox : public CListBox {
 public:
  int second = 0, third = 0;  // the columns, in pixels
  CTableListView* view = nullptr;

 protected:
  // The list's own handling selects the row (given the press and a release at once); then the
  // view watches for a drag.
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// The view of such a list: three headings in the normal font 5 pixels from the top on grey, the
// list from (5, heading height + 10) to 5 pixels from the right and 10 from the bottom, the
// focus passed to it, its rows made again at every update, a selection making its element the
// model's current one.
class CTableListView : public CView, public ITableDropHost {
  DECLARE_DYNAMIC(CTableListView)

 public:
  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override { Refill(); }
  void OnUpdate(CView*, LPARAM, CObject*) override { Refill(); }
  BOOL PreTranslateMessage(MSG* msg) override;
  // The view's grey stays out of the list: a redraw of the view (every change of the table
  // reaches it) would otherwise paint over the list's border and scroll bar, which nothing
  // draws again.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style |= WS_CLIPCHILDREN;
    return CView::PreCreateWindow(cs);
  }
  // A press selected a row of the list at `press` (the list's coordinates): a move of 2 pixels
  // or more drags the current element, copied or moved; moved to another view it leaves here.
  void WatchForDrag(CPoint press);

  // ITableDropHost: elements of the editor's kind; a copy, or a move from another view, is added.
  DROPEFFECT OnTableDragOver(COleDataObject* data, DWORD keys, CPoint point) override;
  void OnTableDragLeave() override;
  BOOL OnTableDrop(COleDataObject* data, DROPEFFECT effect, CPoint point) override;

 protected:
  // `headings` the three texts, `second`/`third` the columns in average widths, the list's
  // control ID and its row height from the bold font's height (plus its leading when asked).
  CTableListView(CTableListBox& list, const char* const* headings, int second, int third, UINT listId, bool leading);
  CTableDoc* TableDoc() const { return static_cast<CTableDoc*>(m_pDocument); }
  virtual int RowCount() = 0;
  virtual int CurrentRow() = 0;
  // The editor's transfer interface, the current element's block, a dropped block added (false
  // when it does not read), the current element gone to another view.
  virtual const IID& TransferIID() = 0;
  virtual std::vector<uint8_t> CurrentBlock() = 0;
  virtual bool DropBlock(const std::vector<uint8_t>& block) = 0;
  virtual void RemoveDragged() = 0;
  void Refill();

  CTableDropTarget m_dropTarget;
  bool m_bDragHere = false;  // a drag that started in this view runs

  CTableListBox& m_list;
  const char* const* m_headings;
  int m_secondWidths, m_thirdWidths;
  UINT m_listId;
  bool m_leading;
  int m_headerHeight = 13;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSetFocus(CWnd*);
  DECLARE_MESSAGE_MAP()
};

