// The resource editor shell's application object and main window.
#pragma once

#include <appfw/appfw.h>

#include <string>
#include <vector>

namespace atelier {

class CShellApp : public CWinApp {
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

  BOOL m_bStartedByEnvironment = FALSE;

 private:
  void ReadPreferences();
  void WritePreferences();
  BOOL LoadEditorDlls();
  BOOL LoadEditorDll(int row);
  void UnloadEditorDlls();

  BOOL m_bPreferencesRead = FALSE;
  BOOL m_bStartupFailed = FALSE;
  BOOL m_bCtl3d = FALSE;
  std::string m_helpFile;
  std::string m_startFile;  // opened once the document templates exist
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
  CString m_strDeferredArg;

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
  DECLARE_MESSAGE_MAP()
};

}  // namespace atelier
