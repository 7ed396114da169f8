// Frame windows: CFrameWnd (a top-level window with its menu, accelerators, icon and title from
// one resource id, control bars laid out around a client pane, the message line and command
// routing to the active view), CMDIFrameWnd and CMDIChildWnd; and the creation context that
// carries the document and view class from a document template to the frame's OnCreateClient.
#pragma once

#include <vector>

#include "appfw/cmdtarget.h"
#include "appfw/stdids.h"
#include "appfw/string.h"
#include "appfw/window.h"

// The framework's private messages of frames, bars and views (guarded: the window part may
// define them first with the same numbers).
#ifndef WM_SIZEPARENT
#define WM_SIZEPARENT 0x0361        // lParam AFX_SIZEPARENTPARAMS*: a bar takes its side
#endif
#ifndef WM_SETMESSAGESTRING
#define WM_SETMESSAGESTRING 0x0362  // wParam string id or lParam text: the message line
#endif
#ifndef WM_INITIALUPDATE
#define WM_INITIALUPDATE 0x0363     // a view's first update, once its frame and document exist
#endif
#ifndef WM_IDLEUPDATECMDUI
#define WM_IDLEUPDATECMDUI 0x0364   // wParam: disable items without handlers; sent at idle
#endif
#ifndef WM_POPMESSAGESTRING
#define WM_POPMESSAGESTRING 0x0375  // back to the idle message unless a menu is tracking
#endif
// The first command id of the MDI client's window list.
#ifndef AFX_IDM_FIRST_MDICHILD
#define AFX_IDM_FIRST_MDICHILD 0xFF00
#endif

class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;
class CControlBar;
class CMDIFrameWnd;
class CMDIChildWnd;
class CMenu;
class COleFrameHook;

// What a template hands to the frame it makes: the document, the class of the view to make in
// the frame, the template itself and, for a frame made on a frame, the old view and frame.
struct APPFW_API CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// Frame styles (kept in the window style's low word, which frames do not use otherwise).
#define FWS_ADDTOTITLE 0x00008000L   // the active document's name goes into the title
#define FWS_PREFIXTITLE 0x00004000L  // "document - application" instead of "application - document"
#define FWS_SNAPTOBARS 0x00002000L

class APPFW_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  static const CRect rectDefault;  // the system's default position and size

  CFrameWnd();
  ~CFrameWnd() override;

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  // Menu, accelerators, icon and title (the first field of the string resource) from one id.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadAccelTable(LPCTSTR lpszResourceName);

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame();
  virtual void ActivateFrame(int nCmdShow = -1);
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // The border an OLE object active in place in this frame may take for its tools: borderGet gives
  // the space there is (the client area less the frame's own bars), borderRequest whether the
  // widths fit, borderSet whether the frame takes them (its pane then shrinks by them). FALSE
  // refuses; the object then keeps its tools in its own in-place window.
  enum BorderCmd { borderGet = 1, borderRequest = 2, borderSet = 3 };
  virtual BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder);
  virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
  void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }
  void DelayRecalcLayout(BOOL bNotify = TRUE) { m_nIdleFlags |= (idleLayout | (bNotify ? idleNotify : 0)); }
  CString GetTitle() const { return m_strTitle; }
  void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
  virtual BOOL IsFrameWnd() const { return TRUE; }

  // The message line: the prompt of a command (text before "\n" of its string) or "Ready".
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  void SetMessageText(LPCTSTR lpszText);
  void SetMessageText(UINT nID);
  virtual CWnd* GetMessageBar();

  // Control bars among the frame's children.
  CControlBar* GetControlBar(UINT nID);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  void EnableDocking(DWORD dwDockStyle);
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);

  // Makes the view of pContext->m_pNewViewClass as child nID.
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  // Called before the frame's window is destroyed by closing its document.
  virtual void OnSetPreviewMode(BOOL, void*) {}

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void PostNcDestroy() override;

  BOOL m_bAutoMenuEnable = TRUE;  // menu items without a handler are greyed
  CString m_strTitle;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  UINT m_nIDHelp = 0;
  UINT m_nIDTracking = 0;     // the command whose prompt the message line should show
  UINT m_nIDLastMessage = 0;  // the command whose prompt it shows
  CView* m_pViewActive = nullptr;
  int m_nWindow = -1;  // the frame's number among its document's frames (0 or more when several)
  enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
  int m_nIdleFlags = 0;
  BOOL m_bInRecalcLayout = FALSE;
  // The close hook: asked first when the frame is closed; FALSE keeps it open.
  BOOL (*m_lpfnCloseProc)(CFrameWnd* pFrameWnd) = nullptr;
  // While an OLE object is active in place in this frame: its turn at key messages, and the
  // border its tools take from the pane (appfw/oledoc.h).
  COleFrameHook* m_pNotifyHook = nullptr;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnWinIniChange(LPCTSTR lpszSection);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  afx_msg BOOL OnBarCheck(UINT nID);
  afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

  // The resource id the frame was loaded from (for its menu, title and the template's menu).
  LPCTSTR GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource);
  virtual HACCEL GetDefaultAccelerator();
  // Windows this frame disabled while it was disabled itself (a modal state).
  std::vector<HWND> m_modalDisabled;
  BOOL m_bNoPopMsg = FALSE;  // a menu is tracking: the idle message waits
  friend class CView;
  friend class CDocTemplate;
};

class APPFW_API CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIFrameWnd)

 public:
  CMDIFrameWnd();

  HWND m_hWndMDIClient = nullptr;

  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
  // The popup of the menu bar that lists the children (the one holding "Window" commands).
  virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);

  void MDIActivate(CWnd* pWndActivate);
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIIconArrange();
  void MDIMaximize(CWnd* pWnd);
  void MDINext();
  void MDIRestore(CWnd* pWnd);
  HMENU MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu);
  void MDITile(int nType = MDITILE_VERTICAL);
  void MDICascade(int nType = 0);

  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  CFrameWnd* GetActiveFrame() override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg BOOL OnMDIWindowCmd(UINT nID);
  afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
  afx_msg void OnWindowNew();
  DECLARE_MESSAGE_MAP()
};

class APPFW_API CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)

 public:
  CMDIChildWnd();

  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

  CMDIFrameWnd* GetMDIFrame() const;
  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();

  HMENU m_hMenuShared = nullptr;  // the frame's menu bar while this child is active
  HACCEL m_hAccelShared = nullptr;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ActivateFrame(int nCmdShow = -1) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  BOOL DestroyWindow() override;

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
  DECLARE_MESSAGE_MAP()
  void SetSharedMenu(BOOL bActivate);
};
