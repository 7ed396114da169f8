// CDocument: the data of one open file, its views and the save protocol (modified flag, the
// "Save changes to ...?" prompt, Save and Save As with the file dialog, serialisation through an
// archive).
#pragma once

#include <vector>

#include "appfw/cmdtarget.h"
#include "appfw/string.h"

class CArchive;
class CDocTemplate;
class CException;
class CFile;
class CFileException;
class CFrameWnd;
class CView;

class APPFW_API CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  // Views.
  virtual POSITION GetFirstViewPosition() const;
  virtual CView* GetNextView(POSITION& rPosition) const;
  void AddView(CView* pView);
  void RemoveView(CView* pView);
  // Tells every view but pSender (OnUpdate with the hint).
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr);
  virtual void OnChangedViewList();
  void SendInitialUpdate();
  // Numbers the frames showing the document (":1", ":2" in their titles when there are several)
  // and updates their titles.
  virtual void UpdateFrameCounts();
  // Views are detached from the document without being told (the session ends).
  void DisconnectViews();

  // The save protocol.
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
  virtual void OnCloseDocument();
  virtual void DeleteContents();
  // Asks "Save changes to <name>?" when modified: Yes saves (FALSE when that fails), No goes on,
  // Cancel answers FALSE.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  virtual void PreCloseFrame(CFrameWnd* pFrame);
  // Saves under lpszPathName, or asks for a name (Save As) when it is null.
  virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
  virtual BOOL DoFileSave();
  virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);
  virtual CFile* GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
  virtual void ReleaseFile(CFile* pFile, BOOL bAbort);
  // Puts the file a save wrote (lpszSaved, beside the document's file) in the document's place;
  // FALSE (reported, the saved file removed, the old file as it was) when it cannot.
  BOOL PutSavedFileInPlace(LPCTSTR lpszSaved, LPCTSTR lpszPathName);
  void Serialize(CArchive& ar) override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  BOOL m_bAutoDelete = TRUE;   // deleted when its last view goes
  BOOL m_bEmbedded = FALSE;

 protected:
  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_viewList;  // POSITION n is the (n - 1)-th view
  BOOL m_bModified = FALSE;

  afx_msg void OnFileClose();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  DECLARE_MESSAGE_MAP()

  friend class CDocTemplate;
  friend class CSingleDocTemplate;
  friend class CMultiDocTemplate;
  friend class CView;
};
