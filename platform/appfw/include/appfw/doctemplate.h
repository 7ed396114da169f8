// Document templates (the classes of a document, its frame and its first view, with the menu and
// document string of one resource id), the document manager of the application and the list of
// recently used files.
#pragma once

#include <vector>

#include "appfw/cmdtarget.h"
#include "appfw/string.h"

class CDocument;
class CFrameWnd;
class CMenu;

class APPFW_API CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  // The fields of the document string ("\n"-separated, in this order).
  enum DocStringIndex {
    windowTitle,        // the title of an SDI application's frame
    docName,            // the base of new documents' names ("Text" gives "Text1")
    fileNewName,        // the name in the File New choice (empty: not offered)
    filterName,         // the file dialog's filter text ("Text Files (*.txt)")
    filterExt,          // the extension with its dot (".txt")
    regFileTypeId,      // the registry's type name
    regFileTypeName,    // the registry's readable type name
  };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

  ~CDocTemplate() override;

  // One field of the document string; FALSE (and an empty string) when it has none.
  virtual BOOL GetDocString(CString& rString, enum DocStringIndex index) const;
  // The same parsing on any string: fields of a document string taken apart.
  static BOOL ExtractDocString(const CString& strDoc, int index, CString& rString);

  virtual void LoadTemplate();
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  virtual Confidence MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch);
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* pDocument) = 0;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // OLE: a server's resources (the in-place menu and accelerators of nIDOleInPlaceServer) and
  // in-place frame class; a container's in-place menu and accelerators (appfw/oledoc.h).
  void SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer = 0, CRuntimeClass* pOleFrameClass = nullptr,
                     CRuntimeClass* pOleViewClass = nullptr);
  void SetContainerInfo(UINT nIDOleInPlaceContainer);
  UINT m_nIDServerResource = 0;
  UINT m_nIDServerResourceInPlace = 0;
  UINT m_nIDContainerResourceInPlace = 0;
  CRuntimeClass* m_pOleFrameClass = nullptr;
  CRuntimeClass* m_pOleViewClass = nullptr;
  HMENU m_hMenuInPlaceServer = nullptr;
  HACCEL m_hAccelInPlaceServer = nullptr;
  HMENU m_hMenuInPlace = nullptr;
  HACCEL m_hAccelInPlace = nullptr;

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
  BOOL m_bAutoDelete = TRUE;

 protected:
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

class APPFW_API CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                     CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;

  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  // Reuses the one document (after SaveModified) and its frame, or makes both the first time.
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

 protected:
  CDocument* m_pOnlyDoc = nullptr;
};

class APPFW_API CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)

 public:
  CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                    CRuntimeClass* pViewClass);
  ~CMultiDocTemplate() override;

  void LoadTemplate() override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

  HMENU m_hMenuShared = nullptr;   // the menu bar of the frame while one of these is active
  HACCEL m_hAccelTable = nullptr;

 protected:
  std::vector<CDocument*> m_docList;  // POSITION n is the (n - 1)-th document
  UINT m_nUntitledCount = 0;  // numbers the untitled documents: "Text1", "Text2", ...
};

// The application's templates and the File commands they serve.
class APPFW_API CDocManager : public CObject {
  DECLARE_DYNAMIC(CDocManager)

 public:
  CDocManager();
  ~CDocManager() override;

  virtual void AddDocTemplate(CDocTemplate* pTemplate);
  virtual POSITION GetFirstDocTemplatePosition() const;
  virtual CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);
  virtual int GetOpenDocumentCount();
  // The file dialog for Open (bOpenFileDialog) or Save As, with one filter per template.
  virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate);
  virtual void OnFileNew();
  virtual void OnFileOpen();

  std::vector<CDocTemplate*> m_templateList;  // POSITION n is the (n - 1)-th template
};

// The most recently used files, kept in the profile section "Recent File List" as "File1", ...
// and shown on the File menu in place of the ID_FILE_MRU_FILE1 item.
class APPFW_API CRecentFileList {
 public:
  CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                  int nMaxDispLen = 30);
  virtual ~CRecentFileList();

  int GetSize() const { return m_nSize; }
  CString& operator[](int nIndex) { return m_arrNames[nIndex]; }
  // Adds a full path at the top (moving it there when it is already in the list).
  virtual void Add(LPCTSTR lpszPathName);
  virtual void Remove(int nIndex);
  // The menu text of entry nIndex: the name shortened to the display length, relative to
  // lpszCurDir when it lies there; FALSE for an empty entry.
  virtual BOOL GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                              BOOL bAtLeastName = TRUE) const;
  // Replaces the menu items from pCmdUI's item on with the list ("&1 name", ...); an empty list
  // leaves the item greyed with its own text.
  virtual void UpdateMenu(CCmdUI* pCmdUI);
  virtual void ReadList();
  virtual void WriteList();

  int m_nSize;
  CString* m_arrNames;
  CString m_strSectionName;
  CString m_strEntryFormat;
  UINT m_nStart;
  int m_nMaxDisplayLength;
  CString m_strOriginal;  // the text of the menu item the list replaces
};

// Shortens a path for display: "C:\...\dir\name.txt" within nMaxLen characters.
APPFW_API void AfxAbbreviateName(LPTSTR lpszCanon, int cchMax, BOOL bAtLeastName);
// A path made full and canonical (drive, no "." or "..").
APPFW_API BOOL AfxFullPath(LPTSTR lpszPathOut, LPCTSTR lpszFileIn);
// Two paths naming the same file (compared without case).
APPFW_API BOOL AfxComparePath(LPCTSTR lpszPath1, LPCTSTR lpszPath2);
