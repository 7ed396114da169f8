// The standalone application's windows: the main frame (the library's top-level window and the
// owner of its command routing; invisible when hosted, shown at zero size otherwise) and the
// launcher, the small fixed window with the big buttons the user starts the editors from.
#pragma once

#include <windows.h>

#include "appfw/frame.h"
#include "quillids.h"
#include "smartbar.h"

constexpr char kBrowserMainClass[] = "PilvoMainWindow";
constexpr UINT kLauncherId = 6005;
constexpr char kLauncherClass[] = "PilvoLauncher";
// The message that passes the activation on (the frame never keeps it).
constexpr UINT WM_MAINFRAME_PASSACTIVATION = WM_USER + 100;

class cBrowserMainFrame : public CFrameWnd {
 public:
  cBrowserMainFrame();
  ~cBrowserMainFrame() override;
  // Creates the window (1 x 1 at the centre of the screen); answers whether it exists.
  BOOL CreateMain(const char* title);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;
  void ActivateFrame(int nCmdShow = -1) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* context) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Opens the existing files of a drop in editor windows and finishes the drop.
  static void OpenDroppedFiles(HDROP drop);

 protected:
  afx_msg LRESULT OnRecordingDone(WPARAM, LPARAM);
  afx_msg LRESULT OnPassActivation(WPARAM, LPARAM);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnDropFiles(HDROP drop);
  afx_msg void OnEnable(BOOL enable);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL ending);
  afx_msg LRESULT OnDebugHelp(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool Hosted();
  void StandaloneClose();
  iHostServices* m_hostServices = nullptr;
};

class cLauncher : public CFrameWnd {
 public:
  cLauncher() = default;
  ~cLauncher() override = default;
  // LoadFrame with the launcher's resources, owned by the main window, then shown.
  BOOL CreateLauncher(CWnd* mainWindow);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* context) override;
  // The window has a fixed size and the bar stays where its creation put it.
  void RecalcLayout(BOOL) override {}
  cSmartBar& ToolBar() { return m_toolBar; }
  int Minimized() const { return m_minimized; }

 protected:
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnClose();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  afx_msg void OnDropFiles(HDROP drop);
  DECLARE_MESSAGE_MAP()

 private:
  cSmartBar m_toolBar;
  int m_minimized = 0;
};

// The about picture with its three text lines: shown at start-up and by the About command, gone
// as soon as the application disables its windows (the creator's variable then reads null).
class cSplashWindow : public CFrameWnd {
 public:
  // The variable the creator keeps the window in; the window clears it when it goes.
  explicit cSplashWindow(HWND* ownerSlot) : m_ownerSlot(ownerSlot) {}
  ~cSplashWindow() override;
  BOOL CreateSplash();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* context) override;
  void PostNcDestroy() override;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnEnable(BOOL enable);
  DECLARE_MESSAGE_MAP()

 private:
  HWND* m_ownerSlot;
  HBITMAP m_picture = nullptr;
};

constexpr char kSplashClass[] = "QuillSplash";
