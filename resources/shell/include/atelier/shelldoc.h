// The shell's document base, its resource types and items, and its view base. A shell document is
// an OLE container: every resource it holds is a CResourceItem whose object is the editor plug-in's
// document, created by the editor's class identifier and reached only through the editor
// interfaces (groundwork/interfaces.h). The file forms themselves are the containers'
// (atelier/container.h).
#pragma once

#include <appfw/appfw.h>
#include <appfw/oledoc.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atelier/container.h"
#include "groundwork/interfaces.h"
#include "rewind/rewind.h"
#include "rewind/undobar.h"
#include "sundries/nameord.h"
#include "tagbook/propwnd.h"
#include "tagbook/tagbook.h"

namespace atelier {

class CResourceItem;
class CResourceShellDoc;

// The progress of a pass over a document's resources, shown in the main window's status bar with
// the string table's message `messageId`.
CResourceProgress StatusProgress(UINT messageId);

class CResourceTypeList;

// Update hints the document sends its views.
constexpr LPARAM HINT_ITEM_DEACTIVATED = 101;  // the item left in-place activation
constexpr LPARAM HINT_ITEM_CHANGED = 102;      // the editor reported a change

// File kinds and platforms.
enum FileKind { kKindScript = 200, kKindRes = 201, kKindExe = 202, kKindIcon = 203, kKindCursor = 204,
                kKindBitmap = 205, kKindFont = 206 };

// One resource type of a document: its value, its editor's class identifier and its items.
class CResourceType {
 public:
  CResourceType(CResourceTypeList* list, const RU_CNameOrOrdinal& type, const CLSID& clsid, UINT nameId, UINT idNameId);
  virtual ~CResourceType();
  CResourceType(const CResourceType&) = delete;
  CResourceType& operator=(const CResourceType&) = delete;

  // The name the browser shows: the standard type's string, or the type's text.
  virtual CString GetDisplayName() const;
  // The one item of a type that allows only one, or none.
  virtual CResourceItem* GetSingleItem() const { return nullptr; }
  // Whether a new item may be made now (may tell the user why not).
  virtual BOOL CanCreateItem() { return TRUE; }
  // TRUE and the name when the type's items carry no symbol of their own.
  virtual BOOL GetFixedItemName(CString&) const { return FALSE; }
  virtual CString GetDefaultIDName() const;
  // A new symbol for a new resource of this type: the base name, resource range, no group.
  virtual RE_IResourceID* CreateNewID(RE_IResourceIDDictionary* dictionary) const;
  const CLSID& GetCLSID() const { return m_clsid; }
  const RU_CNameOrOrdinal& GetType() const { return m_type; }
  // A type of the hex editor made for a value that is none of the standard types.
  bool IsCustom() const { return m_nNameID == 0; }
  const std::vector<CResourceItem*>& Items() const { return m_items; }
  // Moves one of the type's items to an index (the end when past it): a resource made again
  // returns to its place.
  void PlaceItemAt(CResourceItem* item, size_t index);
  // Appended, or with a position file at the index it holds (u32; the count appends).
  virtual void AddItem(CResourceItem* item, CFile* positionFile = nullptr);
  virtual void RemoveItem(CResourceItem* item);
  // The item's place as u32 (nothing when it is not in the list), and the item at a place read.
  void WriteItemIndex(CFile* file, CResourceItem* item) const;
  CResourceItem* ReadItemAt(CFile* file) const;
  // A new item of this type in `doc` with its editor object; the item is answered even when the
  // object could not be made (HasEditor tells).
  CResourceItem* CreateItem(CResourceShellDoc* doc, CFile* positionFile = nullptr);

 protected:
  CLSID m_clsid;
  RU_CNameOrOrdinal m_type;
  CResourceTypeList* m_pList;
  UINT m_nNameID;
  UINT m_nIDNameID;
  std::vector<CResourceItem*> m_items;  // not owned
};

// The file's one string table ("STRTABLE"): at most one item (549 for a second).
class CStringResType : public CResourceType {
 public:
  CStringResType(CResourceTypeList* list, const CLSID& clsid);
  CString GetDisplayName() const override;
  CResourceItem* GetSingleItem() const override { return m_pItem; }
  BOOL CanCreateItem() override;
  BOOL GetFixedItemName(CString& name) const override;
  void AddItem(CResourceItem* item, CFile* positionFile = nullptr) override;
  void RemoveItem(CResourceItem* item) override;

 private:
  CResourceItem* m_pItem = nullptr;
};

class CResourceTypeList {
 public:
  CResourceTypeList() = default;
  ~CResourceTypeList();
  CResourceTypeList(const CResourceTypeList&) = delete;
  CResourceTypeList& operator=(const CResourceTypeList&) = delete;
  void Register(CResourceType* type) { m_types.push_back(type); }
  void Unregister(CResourceType* type);
  const std::vector<CResourceType*>& Types() const { return m_types; }
  CResourceType* FindByType(const RU_CNameOrOrdinal& type) const;
  CResourceType* FindByCLSID(REFCLSID clsid) const;
  // The document's standard types (dialog, bitmap, icon, cursor, menu, font, accelerator, version)
  // and the string table.
  void CreateStandardTypes();
  // The type of a value, a custom type (the hex editor's) made when there is none.
  CResourceType* TypeFor(const RU_CNameOrOrdinal& type);

 private:
  std::vector<CResourceType*> m_types;  // owned
};

// The shell's container item for one resource.
class CResourceItem : public COleClientItem {
  DECLARE_DYNAMIC(CResourceItem)

 public:
  CResourceItem(CResourceShellDoc* doc, CResourceType* type);
  ~CResourceItem() override;

  // OleCreate by class identifier, then the three editor interfaces; 504 when one is missing.
  BOOL CreateEditorObject(REFCLSID clsid, OLERENDER render = OLERENDER_DRAW, CLIPFORMAT format = 0,
                          LPFORMATETC formatEtc = nullptr);
  BOOL HasEditor() const { return m_pEditorDoc != nullptr; }

  CResourceShellDoc* GetShellDoc() const;
  CResourceType* GetResourceType() const { return m_pType; }
  RE_IResourceEditorDoc* GetEditorDoc() const { return m_pEditorDoc; }
  RE_IPropertyObject* GetPropertyObject() const { return m_pPropertyObject; }
  RE_IResourceID* GetResourceID() const;
  // The resource's name as the file gave it (used for names while the editor has no ID object).
  const RU_CNameOrOrdinal& GetName() const { return m_name; }
  void SetName(const RU_CNameOrOrdinal& name) { m_name = name; }
  HWND GetItemWindow() const;

  // Forwarding to the editor; answers as the editor gives them.
  HRESULT LoadResData(IStream* stream, DWORD size, const void* symbols);
  HRESULT SaveResData(IStream* stream);
  // The resource in the form of a file of its own (an icon, cursor, bitmap or font file): read
  // whole, and written by the editor (0 only when it wrote the file).
  HRESULT LoadFromFile(IStream* stream, DWORD size);
  HRESULT ExportToFile(IStream* stream);
  WORD GetMemoryFlags() const;
  HRESULT SetMemoryFlags(WORD flags);
  BOOL IsModified() const;
  HRESULT SetModified(BOOL modified);
  BOOL CanEdit() const;
  BOOL GetFileName(CString& name) const;

  // The browser's look at the resource without its editor: begun on a window and rectangle,
  // drawn, moved and ended (ended by the item's deletion at the latest).
  void BeginPreview(HWND window, const RECT* rect);
  void DrawPreview(HDC dc, const RECT* rect);
  void MovePreview(const RECT* rect);
  void EndPreview();
  BOOL IsPreviewActive() const { return m_bPreviewActive; }

  // The shell's answers to the editor (also used by the document).
  CString DefaultFileName(const char* extension) const;

  // The shared property window with the shared Resource page: the item shown (SetObject and the
  // page, or UpdateObject for another editor document), shown again after a change, cleared.
  void ShowProperties();
  void RefreshProperties();
  void ClearProperties();
  // Where the resource's text lies in a script: its source file, its span (kUnknownPosition for
  // none) and its further spans (records of 0, the file's place in the document's source-file
  // list, start, end). Resources of binary files have none.
  RE_ISourceFile* GetSourceFile() const { return m_pSourceFile; }
  void SetSourceFile(RE_ISourceFile* file);
  void GetSourcePosition(int32_t* start, int32_t* end) const {
    *start = m_nSourceStart;
    *end = m_nSourceEnd;
  }
  void SetSourcePosition(int32_t start, int32_t end) {
    m_nSourceStart = start;
    m_nSourceEnd = end;
  }
  RE_IRecordList* GetSourceRecords() const { return m_pSourceRecords; }
  void SetSourceRecords(RE_IRecordList* records);
  // The editor's statements into the stream; 0x00070000 when it wrote nothing.
  HRESULT WriteScript(IStream* stream);
  // Gives the editor the document's dictionary and the resource's symbol.
  void SetIDDictionary(RE_IResourceIDDictionary* dictionary);
  void SetResourceID(RE_IResourceID* id);

 protected:
  void OnGetItemPosition(CRect& rPosition) override;
  BOOL OnGetWindowContext(CFrameWnd** ppMainFrame, CFrameWnd** ppDocFrame, LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
  void OnDeactivate() override;
  void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) override;

  CResourceType* m_pType;
  RU_CNameOrOrdinal m_name;
  RE_IResourceEditorDoc* m_pEditorDoc = nullptr;
  RE_IPropertyObject* m_pPropertyObject = nullptr;
  RE_IResourcePreview* m_pPreview = nullptr;
  RE_ISourceFile* m_pSourceFile = nullptr;
  RE_IRecordList* m_pSourceRecords = nullptr;
  int32_t m_nSourceStart = kUnknownPosition;
  int32_t m_nSourceEnd = kUnknownPosition;
  BOOL m_bPreviewActive = FALSE;

  BEGIN_INTERFACE_PART(ItemSite, RE_IResourceItemSite)
    HRESULT STDMETHODCALLTYPE NotifyChanged() override;
    HRESULT STDMETHODCALLTYPE FillResourceCombo(HWND combo, const CLSID* editor, RE_IResourceID* current) override;
    HRESULT STDMETHODCALLTYPE GetComboResource(HWND combo, RE_IResourceID** selected) override;
    HRESULT STDMETHODCALLTYPE GetDefaultFileName(const char* extension, char** name) override;
    BOOL STDMETHODCALLTYPE IsFileNameUsed(const char* name) override;
    HRESULT STDMETHODCALLTYPE UsesExternalFiles() override;
    HRESULT STDMETHODCALLTYPE MakeExportFileName(const char* extension, char** name) override;
    HRESULT STDMETHODCALLTYPE GetResourceFilePath(char** path) override;
    HRESULT STDMETHODCALLTYPE FindEditorDocument(RE_IResourceID* id, const CLSID* editor, RE_IResourceEditorDoc** doc) override;
    HRESULT STDMETHODCALLTYPE GetMemoryFlagsText(WORD flags, char** text) override;
    HRESULT STDMETHODCALLTYPE ReturnFocus() override;
    HRESULT STDMETHODCALLTYPE GetResourceTypeText(char** text) override;
    HRESULT STDMETHODCALLTYPE ActivateItem() override;
    HRESULT STDMETHODCALLTYPE Is32Bit() override;
    HRESULT STDMETHODCALLTYPE IsExtendedFormat() override;
    HRESULT STDMETHODCALLTYPE RequireExtendedFormat() override;
    HRESULT STDMETHODCALLTYPE GetResourceDirectory(char** directory) override;
    HWND STDMETHODCALLTYPE GetViewWindow() override;
  END_INTERFACE_PART(ItemSite)

  // The property window as the editor reaches it (every call forwards to the process's window).
  BEGIN_INTERFACE_PART(PropertyWindow, RE_IPropertyWindow)
    HRESULT STDMETHODCALLTYPE ShowAndActivate() override;
    HRESULT STDMETHODCALLTYPE TypeChar(UINT ch) override;
    BOOL STDMETHODCALLTYPE IsVisible() override;
    HRESULT STDMETHODCALLTYPE Show(BOOL show) override;
    HRESULT STDMETHODCALLTYPE SetRedraw(BOOL redraw) override;
    DWORD STDMETHODCALLTYPE SetIDFieldFlags(DWORD flags) override;
    RE_IResourceEditorDoc* STDMETHODCALLTYPE GetDocument() override;
    RE_IPropertyObject* STDMETHODCALLTYPE GetPropertyObject() override;
    HRESULT STDMETHODCALLTYPE SetNoSelection() override;
    HRESULT STDMETHODCALLTYPE SetMultipleSelection() override;
    HRESULT STDMETHODCALLTYPE SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID, UINT idControlID,
                                        DWORD objectFlags) override;
    HRESULT STDMETHODCALLTYPE UpdateObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID,
                                           UINT idControlID, DWORD objectFlags) override;
    HRESULT STDMETHODCALLTYPE HasPage(RE_IPropertyPage* page) override;
    HRESULT STDMETHODCALLTYPE AddPage(RE_IPropertyPage* page) override;
    HRESULT STDMETHODCALLTYPE Lock() override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    RE_IPropertyPage* STDMETHODCALLTYPE GetCurrentPage() override;
    HRESULT STDMETHODCALLTYPE SelectPageByCaption(const char* caption) override;
  END_INTERFACE_PART(PropertyWindow)

  DECLARE_INTERFACE_MAP()

 private:
  DWORD PropertyFlags() const;
};

// The type a New Resource Type text names: a leading decimal number is an ordinal (the rest is
// ignored, as a "%d" scan reads it), any other text the type's name.
RU_CNameOrOrdinal ResourceTypeFromText(const char* text);

// The resource a selection block names: its type (the 32-bit name-or-ordinal form) and its symbol
// (the ID manager's 72-byte record). FALSE when the bytes end first; `info`'s name is task memory
// the caller frees.
BOOL ReadResourceSelection(const std::vector<uint8_t>& block, RU_CNameOrOrdinal& type, RE_IDINFO& info);

// The words of a resource's memory flags ("MOVEABLE PURE LOADONCALL DISCARDABLE").
CString GetMemoryFlagsText(WORD flags);

// File > Save As: the old-form save dialog; choosing another file type changes the extension of
// the name in the file-name box to the type's own.
class CShellSaveDialog : public CFileDialog {
 public:
  CShellSaveDialog(CWnd* parent, LPCTSTR fileName);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void TypeChanged();
  CString m_strDefExt;  // the current default extension, without its dot
};

// The base of the shell's documents: file kind, platform, resource types and items, the counter of
// export file names, the title with the kind, and the .RES file loading and saving the browser's
// document builds on.
class CResourceShellDoc : public COleDocument {
  DECLARE_DYNAMIC(CResourceShellDoc)

 public:
  CResourceShellDoc();
  ~CResourceShellDoc() override;

  int GetFileKind() const { return m_nFileKind; }
  void SetFileKind(int kind) { m_nFileKind = kind; }
  int GetPlatform() const { return m_nPlatform; }
  void SetPlatform(int platform) { m_nPlatform = platform; }
  void SetMfcSupport(BOOL mfc) { m_bMfcSupport = mfc; }
  BOOL IsWin32() const { return m_nPlatform == 211 || m_nPlatform == 212; }
  BOOL IsWin95() const { return m_nPlatform == 212; }
  void ForceWin95();
  CResourceTypeList& Types() { return m_types; }
  std::vector<CResourceItem*> ResourceItems() const;
  // A fresh external file name: "FILE%04d" from the running counter, then the extension.
  CString NextExportFileName(const char* extension);
  BOOL MakeItemExportFileName(CResourceItem* item, const char* extension, CString& out);
  // The directory external files are taken from ("RES\" when it has such a folder).
  CString GetResourceDirectory() const;
  CString ExternalPrefix() const;
  BOOL IsFileNameUsed(const CResourceItem* except, const char* name) const;

  // Reads a .RES file: one item per resource of its editing form, loaded by its editor. FALSE with
  // the message shown when the file or a resource could not be read.
  BOOL LoadResFile(LPCTSTR path);
  // The same for the resources of an executable (32-bit, or 16-bit when its new header says so);
  // saving writes them back into the program.
  BOOL LoadExecutable(LPCTSTR path);
  // Writes every item's bytes into a fresh container of the document's form and saves it (the
  // original stays whole on failure); each resource is stored under its ID object's name.
  BOOL SaveResFile(LPCTSTR path);
  // Every item, in type-list order, as an edit entry of `out` under the name its ID gives, with its
  // memory flags and its editor's bytes; FALSE with the message shown (unless quiet) when that fails.
  BOOL GiveResources(CResourceFile& out, bool quiet = false);
  // The bytes a save of the .RES file or executable would write now; none after a failure (its
  // message shown unless quiet).
  std::optional<std::vector<uint8_t>> PackResources(bool quiet);
  // A file opened: its bytes and what a save would write then. A save that would still write the
  // same writes the file as it was read, byte for byte.
  void RememberFileAsRead(std::vector<uint8_t> bytes);
  // The name a binary file stores for the item: its ID object's number or text, else the name
  // it was loaded with.
  static RU_CNameOrOrdinal StoredNameOf(const CResourceItem* item);
  BOOL LoadResourceFile(std::unique_ptr<CResourceFile> file, LPCTSTR path);
  // A loaded item is given its ID object (the documents with a dictionary).
  virtual void AttachResourceID(CResourceItem*, const RU_CNameOrOrdinal&) {}

  void SetTitle(LPCTSTR lpszTitle) override;
  BOOL SaveModified() override;
  // Saving under a name: the path given, or the one chosen in the save dialog, which offers the
  // document's kind (a script or binary file the other one as well); a new file that could not be
  // written is deleted.
  BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
  BOOL OnSaveDocument(LPCTSTR lpszPathName) override { return SaveFile(lpszPathName, m_nFileKind); }
  // Writes the document as a file of that kind (the subclasses' forms).
  virtual BOOL SaveFile(LPCTSTR path, int kind) = 0;
  // The proposed name of a document without a path: its title cut to 8 characters and at the
  // first of " #%;/", with the kind's extension.
  CString ProposedFileName() const;
  // Every item's modified state into the document's.
  virtual void CollectModified();
  // The Resource page's tick: the item gets the flags (the browser's document records it as an
  // undoable step first).
  virtual void ChangeMemoryFlags(CResourceItem* item, WORD flags) { item->SetMemoryFlags(flags); }

  // The undo manager of the shell's own actions on the document's resources (made, deleted,
  // pasted, dropped, their memory flags), bound to the document's modified flag.
  UR_CActionStateHolder m_undoManager{&m_bModified};
  // The document window's tool bar: its Undo and Redo buttons drop down this document's actions.
  virtual UR_CToolBar* CreateUndoToolBar() { return new UR_CToolBar(&m_undoManager); }

 protected:
  int m_nFileKind = kKindRes;
  int m_nPlatform = 210;
  BOOL m_bMfcSupport = FALSE;
  UINT m_nFileCounter = 1;
  CResourceTypeList m_types;
  std::vector<uint8_t> m_programBytes;  // an executable's file as it was opened
  std::optional<std::vector<uint8_t>> m_fileAsRead, m_writtenAsRead;
};

// The view base: the item's editor in place at m_rectItem with a sunken frame around it.
class CResourceShellView : public CView {
  DECLARE_DYNAMIC(CResourceShellView)

 public:
  CRect m_rectItem{10, 10, 10, 10};

  void GetItemRect(RECT* rect) const { *rect = m_rectItem; }
  virtual CResourceItem* GetSelectedItem() = 0;
  // Opens the item for editing in place in this view.
  virtual HRESULT EditItem(CResourceItem* item);
  virtual void SetFocusToContent(CWnd*) {}
  virtual void Layout(int width, int height) = 0;

  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnDraw(CDC* pDC) override;
  // The editor's in-place window is a child of the view: the view's background and frame are
  // painted around it, never over it and its own children.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnCloseEditing();
  DECLARE_MESSAGE_MAP()
};

constexpr UINT ID_CLOSE_EDITING = 34770;

}  // namespace atelier
