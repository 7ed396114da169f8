// The resource editor shell's application object and main window.
#pragma once

#include <appfw/appfw.h>

#include <memory>
#include <string>
#include <vector>

#include "atelier/docwindows.h"
#include "atelier/receiver.h"
#include "tagbook/propwnd.h"
#include "atelier/scriptfile.h"

namespace atelier {

class CShellTemplate;
class CItemFrameTemplate;

class CShellApp : public CWinApp, public ShellCommandHost {
 public:
  CShellApp();

  BOOL InitInstance() override;
  BOOL OnIdle(LONG lCount) override;
  int ExitInstance() override;
  BOOL ProcessMessageFilter(int code, LPMSG lpMsg) override;
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

  // The status-bar text service: shown at once, without a message loop.
  void ShowStatusMessage(UINT stringId);
  void ShowStatusText(LPCTSTR text);
  // The first error of a script that did not compile, shown when the application is next idle.
  void SetPendingCompileError(const CompileError& error) {
    m_compileError = error;
    m_bCompileErrorPending = TRUE;
  }

  BOOL m_bStartedByEnvironment = FALSE;
  // The document windows in the order they were made (the Window menu lists and arranges them).
  void AddDocWindow(CFrameWnd* window);
  // When the last one goes, the property window is hidden.
  void RemoveDocWindow(CFrameWnd* window);
  const std::vector<CFrameWnd*>& DocWindows() const { return m_docWindows; }
  // The rectangle a new document window is made with: the next cascade place in the free area.
  RECT GetNextWindowRect(const CWnd* window);
  // The environment's main window: the first top-level window from the top whose class is
  // "Peerline Dbgr Class" and whose title begins "Vantorix "; null when none.
  HWND FindEnvironmentWindow() const;
  // Started by the environment and its main window found: the part of `start` below that window
  // and clear of its tool bars; false otherwise.
  bool EnvironmentFreeAreaOf(const RECT& start, RECT& area) const;
  std::unique_ptr<CShellReceiver> m_pReceiver;
  CShellTemplate* m_pMultiTemplate = nullptr;
  CShellTemplate* m_pOneTemplate = nullptr;  // icon, cursor, bitmap and font files
  CItemFrameTemplate* m_pItemTemplate = nullptr;  // item windows on multi-resource documents
  // Raised while a modal dialog or message box of the shell shows.
  int m_modalCounter = 0;

  // Opening files: by kind from the extension (537 when it names none), an open document of the
  // path activated instead; `platformCode` 0 is the open-platform preference, 1 Windows NT,
  // 2 Windows 3.1, 3 Windows 95.
  CDocument* OpenDocumentFileEx(LPCTSTR path, int platformCode, const std::string& includePath, const std::string& defines);
  CDocument* OpenDocumentOfKind(LPCTSTR path, int fileKind, int platform, BOOL mfc, const std::string& includePath,
                                const std::string& defines);
  CDocument* OpenDocumentWithDialog(int platformCode, const std::string& includePath, const std::string& defines);
  void SaveAllDocuments(BOOL ask);

  // The environment's commands reach the application through these.
  int ModalCounter() const override { return m_modalCounter; }
  void Beep() override { MessageBeep(1); }
  bool StartedByEnvironment() const override { return m_bStartedByEnvironment; }
  bool OpenDocumentForCommand(const std::string& path, int platform, const std::string& includePath,
                              const std::string& defines) override {
    m_pCommandDoc = OpenDocumentFileEx(path.c_str(), platform, includePath, defines);
    return m_pCommandDoc != nullptr;
  }
  void OpenDialogForCommand(int platform, const std::string& includePath, const std::string& defines) override {
    OpenDocumentWithDialog(platform, includePath, defines);
  }
  bool FindProjectScript(const std::string& projectPath, std::string& scriptPath) override;
  bool FileExists(const std::string& path) override;
  void CreateResourceInActiveDocument() override;
  long OpenForEnvironment(const std::string& path, long id) override;
  void PostPreferencesCommand() override;
  void ForegroundMainWindow() override;
  void RunExitCommand() override;
  bool HasOpenDocuments() override;
  void PostQuit() override { PostQuitMessage(0); }
  void SendMinimize() override;
  void SendQueryOpenAndRestore() override;
  void SaveAllForCommand(bool ask) override { SaveAllDocuments(static_cast<BOOL>(ask)); }
  void PostDeferred(int code) override;

 protected:
  // File > New, New resource script and File > Open, from the main window or a document window.
  afx_msg void OnWindowCascade();
  afx_msg void OnWindowTileHorz();
  afx_msg void OnWindowTileVert();
  afx_msg void OnWindowCloseAll();
  afx_msg void OnUpdateWindowList(CCmdUI* pCmdUI);
  afx_msg void OnWindowList(UINT id);
  afx_msg void OnFileNew();
  afx_msg void OnFileNewScript();
  afx_msg void OnFileOpen();
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()

 private:
  void ReadPreferences();
  void WritePreferences();
  BOOL LoadEditorDlls();
  BOOL LoadEditorDll(int row);
  void UnloadEditorDlls();

  CompileError m_compileError;
  BOOL m_bCompileErrorPending = FALSE;
  BOOL m_bPreferencesRead = FALSE;
  BOOL m_bStartupFailed = FALSE;
  BOOL m_bCtl3d = FALSE;
  std::string m_helpFile;
  std::string m_startFile;  // opened once the document templates exist
  std::vector<CFrameWnd*> m_docWindows;
  atelier::CascadePlacement m_placement;
  RECT FreeAreaRect() const;
  void ArrangeDocWindows(const std::vector<RECT>& rects, BOOL raiseProperties);
  CDocument* m_pCommandDoc = nullptr;  // the document the environment's last opening gave
};

extern int g_nNewPlatform;
extern int g_nOpenPlatform;
extern std::vector<CString> g_defineList;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  std::string m_strDeferredArg;  // the argument of the last deferred command
  CPropertyWindow* m_pPropertyWindow = nullptr;  // the shell's one property window

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnPaint();
  afx_msg void OnSysColorChange();
  afx_msg void OnDestroy();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnHelpIndex();
  afx_msg void OnHelpUsing();
  afx_msg void OnHelp();
  afx_msg void OnContextHelp();
  afx_msg void OnUpdateContextHelp(CCmdUI* pCmdUI);
  afx_msg LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDeferredCommand(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPreferences();
  DECLARE_MESSAGE_MAP()
};

}  // namespace atelier
