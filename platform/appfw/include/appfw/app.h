// CWinApp: the application object. One object per module; its constructor makes it the module's
// current application (AfxGetApp). InitInstance starts it, Run is the message loop (messages go
// through PreTranslateMessage, idle time through OnIdle), ExitInstance ends it.
#pragma once

#include "appfw/cmdtarget.h"
#include "appfw/modulestate.h"
#include "appfw/string.h"
#include "appfw/window.h"

class CDocManager;
class CRecentFileList;
class CDocTemplate;
class CDocument;
class CException;

// The default reaction of the library to an exception that no handler caught inside a message:
// silent for a user exception, else a message box with the exception's text.
APPFW_API LRESULT AFXAPI AfxProcessWndProcException(CException* e, const MSG* pMsg);

// The application's message box (DoMessageBox of the current application, or the platform's).
APPFW_API int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
APPFW_API int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

class APPFW_API CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  // Start-up facts.
  LPCTSTR m_pszAppName;     // from the constructor, or the string AFX_IDS_APP_TITLE, or the module name
  HINSTANCE m_hInstance;
  HINSTANCE m_hPrevInstance;
  LPTSTR m_lpCmdLine;
  int m_nCmdShow;
  LPCTSTR m_pszExeName;     // the module's name without its extension
  LPCTSTR m_pszHelpFilePath;
  LPCTSTR m_pszProfileName; // the INI file, or the application's key under the registry key
  LPCTSTR m_pszRegistryKey; // SetRegistryKey: settings under HKEY_CURRENT_USER\Software\<key>\<app>
  CWnd* m_pMainWnd;
  MSG m_msgCur;             // the message Run or PumpMessage took last
  CDocManager* m_pDocManager = nullptr;
  CRecentFileList* m_pRecentFileList = nullptr;
  UINT m_nMaxMRU = 0;

  // Overridables.
  virtual BOOL InitApplication();
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  virtual void DoWaitCursor(int nCode);
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  virtual CWnd* GetMainWnd();

  // Documents (defined with the document classes).
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
  virtual void AddToRecentFileList(LPCTSTR lpszPathName);
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);
  BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
  int GetOpenDocumentCount();
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void SaveStdProfileSettings();

  // Per-user settings: the INI file named by m_pszProfileName (in the Windows directory unless
  // it has a path), or after SetRegistryKey the registry.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCTSTR lpszSection);
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

  // Resources and looks.
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }
  // Dialogs and message boxes of the application get this background and text colour.
  void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));
  HBRUSH m_hbrDialogBk = nullptr;
  COLORREF m_clrDialogText = RGB(0, 0, 0);
  BOOL m_bDialogColors = FALSE;
  void EnableShellOpen() {}

  // Commands.
  afx_msg void OnAppExit();
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg void OnFilePrintSetup();
  afx_msg BOOL OnOpenRecentFile(UINT nID);
  afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
  afx_msg void OnHelp();
  afx_msg void OnHelpIndex();
  afx_msg void OnHelpUsing();
  afx_msg void OnContextHelp();

  // The printer chosen through Print Setup (global memory of the platform's print dialog).
  HGLOBAL m_hDevMode = nullptr;
  HGLOBAL m_hDevNames = nullptr;
  BOOL GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg);
  void UpdatePrinterSelection(BOOL bForceDefaults);

  // Idle bookkeeping of Run (and of a host that drives the application).
  LONG m_nIdleCount = 0;
  BOOL m_bIdle = TRUE;
  int m_nWaitCursorCount = 0;
  HCURSOR m_hcurWaitCursorRestore = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The message filter the application installs (WH_MSGFILTER): modal loops of dialogs, menus and
// message boxes run the application's ProcessMessageFilter.
APPFW_API LRESULT CALLBACK AfxMsgFilterHook(int code, WPARAM wParam, LPARAM lParam);
