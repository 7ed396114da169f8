// The shell's multi-resource document (.RES files), its template, its frame beside the
// environment and its browser view (the resources listed by type).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "atelier/scriptedit.h"
#include "atelier/scriptfile.h"
#include "atelier/shelldoc.h"
#include "rewind/rewind.h"
#include "shell_res.h"

namespace atelier {

// A template that hands the file kind, platform and compiler settings to the document it makes.
class CShellTemplate : public CMultiDocTemplate {
  DECLARE_DYNAMIC(CShellTemplate)

 public:
  CShellTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass,
                 BOOL standardUpdate = TRUE)
      : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_bStandardUpdate(standardUpdate) {}
  CDocument* OpenWithSettings(LPCTSTR path, int kind, int platform, BOOL mfc, const std::string& includePath,
                              const std::string& defines);
  // The new document gets the settings before anything reads them (its default title does).
  CDocument* CreateNewDocument() override;
  // Without the standard update (the one-resource template) the frame gets its view and title
  // only: it is shown when its view shows the item.
  void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE) override;
  BOOL m_bStandardUpdate;

  // The settings of the document being made (read by its OnOpenDocument).
  int m_nKind = kKindRes;
  int m_nPlatform = 212;
  BOOL m_bMfc = TRUE;
  std::string m_includePath, m_defines;
};

// What an unassigned object goes to when a file is written.
enum ScriptFileKind { FILE_ANY = 0, FILE_HEADER = 1, FILE_SCRIPT = 2 };

class CBrowserView;

class CMultiDocument : public CResourceShellDoc {
  DECLARE_DYNCREATE(CMultiDocument)
  friend class CResourceDatabase;

 public:
  ~CMultiDocument() override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCTSTR path) override;
  BOOL SaveFile(LPCTSTR path, int kind) override;
  BOOL SaveFileOfKind(LPCTSTR path, int kind);
  void DeleteContents() override;
  // The items' modified state, and for a script the dictionary's.
  void CollectModified() override;
  // A symbol the dictionary lets go: its span in a script goes at the next in-place save.
  void OnSymbolRemoved(RE_IResourceID* id);

  // The resource database beside the file (".RDB"): read instead of the file while it is the
  // file's and nothing it depends on changed (TRUE: the document was filled from it; a database
  // that passed the checks and cannot be read says 61697 and leaves the document empty; the
  // platform asked for holds as when the file is read); written
  // after each save in the document's own kind. The current folder is the file's meanwhile.
  BOOL LoadDatabase(LPCTSTR path, int requested);
  void SaveDatabase(LPCTSTR path);
  // Scripts: read by the resource compiler, written anew or patched in place.
  BOOL LoadScript(LPCTSTR path);
  BOOL SaveScript(LPCTSTR path);
  BOOL WriteScriptFiles(LPCTSTR path);
  BOOL UpdateScriptFiles();
  BOOL RewriteSourceFile(RE_ISourceFile* file);
  // The resources of a script as a binary resource file.
  BOOL SaveScriptAsRes(LPCTSTR path);
  // Removes a resource as an undoable action ("Delete item", or the name given); a script's span
  // of it (and its further spans) is removed at the next save.
  void DeleteResource(CResourceItem* item, UINT nameId = IDS_ACTION_DELETE_ITEM);
  // Takes a resource out of the document without recording an action.
  void RemoveResource(CResourceItem* item);
  void UndoCreate(CResourceItem* item);

  // What the shell's undo actions keep of a resource: its key (the type as a 32-bit
  // name-or-ordinal and its index within the type) and its transfer data (memory flags u16, then
  // the resource's bytes).
  BOOL SaveItem(CResourceItem* item, std::vector<uint8_t>& key) const;
  CResourceItem* LoadItem(const std::vector<uint8_t>& key);
  BOOL SaveTransferData(CResourceItem* item, std::vector<uint8_t>& out) const;
  // The resource made again at its key's place, with the symbol and the transfer data.
  CResourceItem* ImportResource(const std::vector<uint8_t>& key, RE_IResourceID* id, const std::vector<uint8_t>& data);
  void RecordCreate(CResourceItem* item, UINT nameId);
  void ChangeMemoryFlags(CResourceItem* item, WORD flags) override;
  // Whole resources through the private clipboard: copied with their symbol, pasted with a new
  // symbol when this document has that one already (an undoable "Paste").
  BOOL CopyResource(CResourceItem* item);
  // The transfer stream of a whole resource (its symbol record, its type as a 32-bit
  // name-or-ordinal, its transfer data), written from the stream's position; and a new resource
  // made from one (a symbol of its own when this document has that one already), recorded as an
  // undoable action of that name. Paste and drops share them.
  BOOL WriteTransferStream(CResourceItem* item, IStream* stream);
  CResourceItem* CreateFromTransferStream(IStream* stream, UINT nameId);
  BOOL ClipboardHasResource() const;
  CResourceItem* PasteResource();
  BOOL RecordDelete(CResourceItem* item, UINT nameId);
  void LoadLibrarySymbols();
  // The dictionary (with the source-file list, the main header and the symbol callback for a
  // script); FALSE when it cannot be made.
  BOOL CreateDictionary(BOOL scriptSupport);
  // What a new document holds before its first resource.
  BOOL MakeNewContents();
  void AttachResourceID(CResourceItem* item, const RU_CNameOrOrdinal& name) override;

  // The New commands: a new resource of the type with a symbol of its own, opened in place (a
  // type that holds one resource opens the one it has); NULL when none was made.
  CResourceItem* CreateResource(CResourceType* type);
  // The environment's choice of a resource (a global memory block: type and symbol record): each
  // resource of that type with that symbol opened in place in the browser. 1 when none was
  // opened, else the browser's answer for the last; E_FAIL for a block that cannot be read.
  HRESULT SelectResourceFromBlock(HGLOBAL block);
  // A window of its own on the document, whose view shows the item in place.
  void OpenResourceWindow(CResourceItem* item);
  // The Create Resource dialog (only the custom types for the custom form), then CreateResource.
  void OnNewResource();
  void OnNewCustomResource();
  CBrowserView* GetBrowserView() const;
  // A file opened read-only takes no new resources (681) and cuts none.
  BOOL CanModify() const { return !m_bReadOnly; }
  BOOL m_bReadOnly = FALSE;
  // Gives the keyboard focus to the browser view.
  void ReturnFocus();

  RE_IResourceIDDictionary* GetIDDictionary() const { return m_pIDDictionary; }
  RE_ISourceFile* GetMainScript() const { return m_pMainScript; }
  RE_ISourceFile* GetMainHeader() const { return m_pMainHeader; }

  std::string m_includePath, m_defines;

 protected:
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  afx_msg void OnFileClose();
  afx_msg void OnDeleteResource();
  void NewOfType(int ordinal);
  afx_msg void OnNewDialog() { NewOfType(5); }
  afx_msg void OnNewBitmap() { NewOfType(2); }
  afx_msg void OnNewIcon() { NewOfType(14); }
  afx_msg void OnNewCursor() { NewOfType(12); }
  afx_msg void OnNewMenu() { NewOfType(4); }
  afx_msg void OnNewFont() { NewOfType(8); }
  afx_msg void OnNewAccelerator() { NewOfType(9); }
  afx_msg void OnNewVersion() { NewOfType(16); }
  afx_msg void OnNewStringTable();
  afx_msg void OnUpdateNewCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  afx_msg void OnEditCut();
  afx_msg void OnEditCopy();
  afx_msg void OnEditPaste();
  afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditCut(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
  afx_msg void OnEditUndo();
  afx_msg void OnEditRedo();
  afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);
  // The dictionary's symbol browser on the symbol the property window shows (scripts only).
  afx_msg void OnEditResourceIDs();
  afx_msg void OnUpdateEditResourceIDs(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

  // One file's text made in memory, with what its objects learn once it is on disk.
  struct FileText {
    std::string path;
    std::string text;
    CScriptEditList::Commits commits;
  };
  // Writes one file's text from scratch; FALSE (the message shown, or none for E_ABORT) on failure.
  BOOL MakeSourceFileText(RE_ISourceFile* file, RE_ISourceFile* header, BOOL updatePositions, int kind, FileText& out);
  BOOL WriteFilesTogether(std::vector<FileText>& files);
  CScriptEditList& EditListOf(RE_ISourceFile* file);
  void ReleaseScriptState();
  ScriptSettings MakeScriptSettings() const;

  RE_IResourceIDDictionary* m_pIDDictionary = nullptr;
  RE_IResourceIDNotify* m_pIDCallback = nullptr;
  RE_ISourceFileList* m_pSourceFiles = nullptr;
  RE_ISourceFile* m_pMainScript = nullptr;
  RE_ISourceFile* m_pMainHeader = nullptr;
  // The edits of one in-place save by source file, in the order the files were first edited.
  std::vector<std::pair<RE_ISourceFile*, std::unique_ptr<CScriptEditList>>> m_mapEdits;
  // Spans of removed resources, removed from their files by the next in-place save that succeeds
  // (a failed save keeps them, or the next one would leave the removed text in place).
  struct PendingRemoval {
    RE_ISourceFile* file;  // kept alive by the source-file list
    uint32_t start, end;
  };
  std::vector<PendingRemoval> m_pendingRemovals;
  // FALSE while the script read does not define the style names before its statements: the next
  // in-place save that writes statements includes the system header at the top of the script.
  BOOL m_bStyleNamesDefined = TRUE;
  // Where a new symbol's definition goes in a script (not a header) that takes new symbols: after
  // the file's last definition before its first statement, else at the start of the line of that
  // statement; kNoText (the end of the file) when the file has no statement.
  uint32_t NewDefinePosition(RE_ISourceFile* file, const std::string& text) const;
};

class CMultiFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMultiFrame)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The document's title alone ("APP.RES [ Binary resource for Windows 95 ]").
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // An editor in place never takes border space here: its tool bar stays in its own window.
  BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) override;

 protected:
  // The window joins the application's list of document windows (the Window menu) and leaves it.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  // A property page holding input that does not apply keeps the click (and the user) there.
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  // The shown property window stays above the document window that becomes active.
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  // Maximised under the environment, the window fills what the environment leaves free.
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  DECLARE_MESSAGE_MAP()

  // The window's tool bar: the document's undo tool bar (made by the document) with the buttons
  // of `ToolBarButtons` on the bitmap `ToolBarBitmap`.
  virtual UINT ToolBarBitmap() const;
  virtual const UINT* ToolBarButtons(int& count) const;

  // One message pane along the bottom: the prompts of the window's menus, its editors' and its
  // tool bar's, and "Ready".
  CStatusBar m_wndStatusBar;
  std::unique_ptr<UR_CToolBar> m_pToolBar;
};

// The resources by type in the document's order, each type's resources below it; the arrow keys
// choose one, Enter or a double click opens its editor in place.
class CBrowserView : public CResourceShellView {
  DECLARE_DYNCREATE(CBrowserView)

 public:
  CResourceItem* GetSelectedItem() override;
  void SelectItem(CResourceItem* item);
  void Layout(int width, int height) override;
  // The preview stops while the item is in place.
  HRESULT EditItem(CResourceItem* item) override;
  // The item whose look the preview rectangle shows (null: none); `force` begins it again.
  void SelectForPreview(CResourceItem* item, BOOL force);
  // Before the document deletes an item.
  void OnItemRemoved(CResourceItem* item);
  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

 protected:
  struct Row {
    CResourceType* type;
    CResourceItem* item;  // null for a type's heading
  };
  std::vector<Row> Rows() const;
  int LineHeight() const;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  // A choice of the list: selected, shown in the property window and previewed.
  void Choose(CResourceItem* item);
  BOOL HasInPlaceItem();
  afx_msg void OnDestroy();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnEditResource();
  afx_msg void OnEditInSeparateWindow();
  afx_msg void OnDeleteSelected();
  afx_msg void OnUpdateEditResource(CCmdUI* pCmdUI);
  afx_msg void OnUpdateDeleteSelected(CCmdUI* pCmdUI);
  // The row under a point of the list (null: none).
  CResourceItem* ItemAt(CPoint point) const;
  // Whether the item is neither open nor active anywhere.
  static BOOL IsLoaded(CResourceItem* item);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnClassWizard();
  DECLARE_MESSAGE_MAP()

 public:
  CResourceItem* m_pSelected = nullptr;

  // Drag and drop of whole resources (resdrag.cpp). After a press on a row the mouse is watched:
  // a move farther than 3 pixels from the press both across and down starts a drag of the
  // selected resource; the button let go (or the capture lost) ends the watch without one.
  static BOOL DragStarts(CPoint press, CPoint at);
  BOOL WatchForDrag(CPoint press);
  // The drag of the selected resource: another document takes a copy (Ctrl) or the resource
  // itself, which a move then deletes here ("Drag-drop delete"); a move onto this same view
  // changes nothing.
  void BeginDrag();
  // The drop side: the data of a resource drag, into a document that may be changed.
  DROPEFFECT DragOverEffect(COleDataObject* data, DWORD keys);
  void ShowDropFrame(BOOL show);
  BOOL DropResource(COleDataObject* data, DROPEFFECT effect);

  class CDropTarget : public COleDropTarget {
   public:
    CBrowserView* view = nullptr;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint) override;
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint) override;
    void OnDragLeave(CWnd*) override;
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override;
  };
  CDropTarget m_dropTarget;
  BOOL m_bDragStarted = FALSE;  // a drag from this view is on and no drop here took it
  CResourceItem* m_pPreviewItem = nullptr;  // not owned
};

// The view of an item window: one resource of a multi-resource document edited in place in a
// window of its own, 5 pixels in from every side; the window closes when the editor leaves.
class CResourceItemView : public CResourceShellView {
  DECLARE_DYNCREATE(CResourceItemView)

 public:
  CResourceItem* GetSelectedItem() override { return m_pItem; }
  HRESULT EditItem(CResourceItem* item) override;
  void Layout(int width, int height) override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

 protected:
  CResourceItem* m_pItem = nullptr;  // not owned
};

// The item windows' template: frames on an open multi-resource document, no document of its own.
class CItemFrameTemplate : public CMultiDocTemplate {
 public:
  CItemFrameTemplate(UINT nIDResource, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
      : CMultiDocTemplate(nIDResource, nullptr, pFrameClass, pViewClass) {}
  // A new frame on the document (which a failure cannot delete); NULL with message 61700.
  CFrameWnd* CreateItemFrame(CDocument* doc, BOOL makeVisible);
};

}  // namespace atelier
