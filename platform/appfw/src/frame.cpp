// Frame windows: creation from one resource id, layout of bars and the client pane, the message
// line, command routing to the active view, closing with the document protocol, MDI frames and
// their children.
#include "appfw/frame.h"
#include "appfw/oledoc.h"

#include <commctrl.h>
#include <string.h>

#include "appfw/app.h"
#include "appfw/bars.h"
#include "appfw/doctemplate.h"
#include "appfw/document.h"
#include "appfw/gdi.h"
#include "appfw/menu.h"
#include "appfw/modulestate.h"
#include "frameprompt.h"
#include "appfw/view.h"

namespace {

// The window below `parent` (at any depth) with id nID, looking at the children first; a child
// with the same id as its parent (a splitter's first pane) wins over that parent.
HWND FrameDescendant(HWND parent, int nID) {
  if (HWND direct = ::GetDlgItem(parent, nID)) {
    // A match does not end the search: its own children are tried first, so a splitter sharing its
    // id with its first pane yields the pane, which is the view.
    if (HWND inner = ::GetTopWindow(direct) ? FrameDescendant(direct, nID) : nullptr) return inner;
    return direct;
  }
  // The depth-first walk follows the Z order, so among equal ids in different branches the topmost
  // branch wins.
  for (HWND child = ::GetTopWindow(parent); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (HWND found = FrameDescendant(child, nID)) return found;
  return nullptr;
}

// Sets a window's text only when it differs (no flicker, no needless WM_SETTEXT).
void FrameSetWindowText(HWND hwnd, LPCSTR text) {
  // Text of 512 characters or more never compares equal, because the old text is cut to 511, so it
  // is simply set again.
  char old[512];
  int n = ::GetWindowTextA(hwnd, old, sizeof old);
  if (n != static_cast<int>(strlen(text)) || strcmp(old, text) != 0) ::SetWindowTextA(hwnd, text);
}

// The part of a "\n"-separated string, as templates and prompts keep them.
CString FrameSubString(const CString& full, int index) {
  // For "prompt\ntip", index 0 gives "prompt" and index 1 gives "tip"; index 2 runs out of
  // separators and gives an empty string.
  int start = 0;
  for (int i = 0; i < index; ++i) {
    int nl = full.Find('\n', start);
    if (nl < 0) return CString();
    start = nl + 1;
  }
  int end = full.Find('\n', start);
  return end < 0 ? full.Mid(start) : full.Mid(start, end - start);
}

}  // namespace

// ---- Frames found from any window ----------------------------------------------------------------

CFrameWnd* CWnd::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  // The walk starts at the parent, so a frame never finds itself. For an owned pop-up GetParent
  // gives the owner, so the search continues there. Windows without a permanent object, such as
  // the MDI client, are passed over.
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h))) return frame;
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  if (!m_hWnd) return nullptr;
  // Unlike GetParentFrame, this counts the window itself when it is a frame. The result is null
  // only when no frame encloses it.
  auto* frame = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
  if (!frame) frame = GetParentFrame();
  while (frame) {
    CFrameWnd* up = frame->GetParentFrame();
    if (!up) break;
    frame = up;
  }
  return frame;
}

// ---- CFrameWnd ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// The ON_COMMAND_EX handlers receive the command id and may return FALSE to let routing go on. For
// the two bar commands the command id also serves as the bar's child window id, which is how
// GetControlBar finds the bar.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_ACTIVATE()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_WM_ENTERIDLE()
  ON_WM_QUERYENDSESSION()
  ON_WM_ENDSESSION()
  ON_WM_ENABLE()
  ON_WM_WININICHANGE()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

// Loads the menu before the window exists, so a missing menu fails early with nothing to undo.
BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName) {
    HINSTANCE inst = AfxFindResourceHandle(lpszMenuName, RT_MENU);
    menu = inst ? ::LoadMenuA(inst, lpszMenuName) : nullptr;
    if (!menu) return FALSE;  // a frame that names a menu cannot do without it
  }
  m_strTitle = lpszWindowName ? lpszWindowName : "";
  // The default rectangle holds CW_USEDEFAULT, which must not take part in the subtraction.
  int x = rect.left, y = rect.top, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
  // Only the left edge is tested: a default left makes width and height default too. A rectangle
  // of (10, 20, 310, 220) gives 300 by 200.
  if (rect.left != CW_USEDEFAULT) {
    w = rect.right - rect.left;
    h = rect.bottom - rect.top;
  }
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, w, h, parent, menu, pContext)) {
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

LPCTSTR CFrameWnd::GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource) {
  // A frame whose resource id also names an icon gets a class of its own with that icon.
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), RT_GROUP_ICON);
  // Null tells the caller there is no special class, and PreCreateWindow then supplies the plain
  // one.
  HICON icon = inst ? ::LoadIconA(inst, MAKEINTRESOURCEA(nIDResource)) : nullptr;
  if (!icon) return nullptr;
  CREATESTRUCT cs{};
  cs.style = dwDefaultStyle;
  // Asks the frame itself which class it would use, then copies that class's style, cursor and
  // background and adds the icon. An override of PreCreateWindow can therefore run more than once
  // for one window and must tolerate that.
  PreCreateWindow(cs);
  WNDCLASSA wc{};
  if (cs.lpszClass && ::GetClassInfoA(AfxGetInstanceHandle(), cs.lpszClass, &wc)) {
    return AfxRegisterWndClass(wc.style, wc.hCursor, wc.hbrBackground, icon);
  }
  return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                             icon);
}

// One id names the title string, icon, menu and accelerators. The menu is required, since Create
// fails without it; the string, icon and accelerators are optional.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  CString full;
  if (full.LoadString(nIDResource)) m_strTitle = FrameSubString(full, 0);
  LPCTSTR cls = GetIconWndClass(dwDefaultStyle, nIDResource);
  // A separate copy is passed because Create assigns its argument to m_strTitle, and that must not
  // be a pointer into the same string.
  CString title = m_strTitle;
  if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCEA(nIDResource), 0, pContext))
    return FALSE;
  // Remembered because an active MDI child may replace the menu; SetSharedMenu and OnDestroy put
  // this one back.
  m_hMenuDefault = ::GetMenu(m_hWnd);
  LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
  // With a creation context, InitialUpdateFrame is the step that sends this message later. Without
  // one, the views are initialised here.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName) {
  // The first table loaded is kept; a second call changes nothing and returns FALSE.
  if (m_hAccelTable) return FALSE;
  HINSTANCE inst = AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR);
  m_hAccelTable = inst ? ::LoadAcceleratorsA(inst, lpszResourceName) : nullptr;
  return m_hAccelTable != nullptr;
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  // The document's name comes first in the title, as the system's own programs show it.
  if ((cs.style & FWS_ADDTOTITLE) && !(cs.style & WS_CHILD)) cs.style |= FWS_PREFIXTITLE;
  return TRUE;
}

// Builds the client area before the first layout, so the pane has a place to be put. Returning -1
// makes Windows abandon the window.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  // For an MDI child the creation parameter is the MDICREATESTRUCT, and the context travels in its
  // lParam, where CMDIChildWnd::Create put it.
  if (lpcs->dwExStyle & WS_EX_MDICHILD) {
    auto* mdi = static_cast<MDICREATESTRUCTA*>(lpcs->lpCreateParams);
    context = mdi ? reinterpret_cast<CCreateContext*>(mdi->lParam) : nullptr;
  }
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  if (!OnCreateClient(lpcs, context)) return -1;
  // Posted, not sent, so it is handled after creation is over, when a status bar made later in a
  // derived OnCreate can show it.
  PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  RecalcLayout();
  return 0;
}

// No view class is not an error: the frame is then made with an empty client area.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) {
    if (!CreateView(pContext, AFX_IDW_PANE_FIRST)) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  // The class is known only at run time, so an object that is not a window is deleted here, as
  // nobody else holds it.
  auto* view = dynamic_cast<CWnd*>(object);
  if (!view) {
    delete object;
    return nullptr;
  }
  // A view that fails to be made deletes itself (PostNcDestroy).
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, nID, pContext))
    return nullptr;
  // A view that already has a sunken edge would show two borders. SWP_FRAMECHANGED makes the
  // window recompute its border area.
  if (view->GetExStyle() & WS_EX_CLIENTEDGE) view->ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
  return view;
}

void CFrameWnd::OnDestroy() {
  // The frame's own menu goes back before the window takes its current menu with it.
  if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
  CWnd::OnDestroy();
}

// The object dies with its window, so a frame must be created with new, and its pointer must not
// be used after DestroyWindow.
void CFrameWnd::PostNcDestroy() { delete this; }

// Asks before it destroys: first the close hook, then the document, then for a main window without
// an active document every modified document. A refusal returns with the window intact.
void CFrameWnd::OnClose() {
  if (m_lpfnCloseProc && !m_lpfnCloseProc(this)) return;
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // Closing the main window closes every document (after asking to save them).
    if (!doc && !app->SaveAllModified()) return;
    app->CloseAllDocuments(FALSE);
    // The frame object may be gone here, so no member may be touched before returning.
    if (!app->m_pMainWnd) return;  // the documents took the main window with them
  }
  if (doc && doc->m_bAutoDelete) {
    BOOL otherFrame = FALSE;
    POSITION pos = doc->GetFirstViewPosition();
    // Looks for a view of the document in some other frame. Splitter panes share this frame and do
    // not count, while a second window on the document does; then only this frame closes and the
    // document stays open.
    while (pos && !otherFrame) {
      CView* view = doc->GetNextView(pos);
      if (view->GetParentFrame() != this) otherFrame = TRUE;
    }
    if (!otherFrame) {
      doc->OnCloseDocument();  // destroys this frame with the document's last view
      return;
    }
    doc->PreCloseFrame(this);
  }
  DestroyWindow();
}

BOOL CFrameWnd::OnQueryEndSession() {
  CWinApp* app = AfxGetApp();
  // Only the main window asks, so several top-level frames do not repeat the question. FALSE
  // refuses the end of the session.
  if (app && app->m_pMainWnd == this) return app->SaveAllModified();
  return TRUE;
}

void CFrameWnd::OnEndSession(BOOL bEnding) {
  // The message also arrives with FALSE when the session end was called off; nothing may be closed
  // then.
  if (!bEnding) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // The process may be ended once this message returns, so the usual exit path cannot be relied
    // on and the cleanup runs here.
    app->CloseAllDocuments(TRUE);
    app->ExitInstance();
  }
}

void CFrameWnd::OnEnable(BOOL bEnable) {
  // A top-level frame disabled for a modal state takes its owned pop-ups with it, and gives
  // them back when it is enabled again.
  if (GetStyle() & WS_CHILD) return;
  if (!bEnable) {
    DWORD thread = ::GetCurrentThreadId();
    struct Walk {
      HWND self;
      std::vector<HWND>* list;
    } walk{m_hWnd, &m_modalDisabled};
    ::EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM lp) -> BOOL {
          auto* w = reinterpret_cast<Walk*>(lp);
          // Only owned windows that are visible and enabled are collected. One that was disabled
          // already is not listed, so it will not be enabled by mistake later.
          if (hwnd != w->self && ::GetWindow(hwnd, GW_OWNER) == w->self && ::IsWindowEnabled(hwnd) &&
              ::IsWindowVisible(hwnd)) {
            w->list->push_back(hwnd);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    // Modal dialogs owned by the frame stay usable: only other frames and pop-ups are disabled.
    std::vector<HWND> keep;
    // Disabling happens after the enumeration, and only windows really disabled here stay in the
    // list that the enabling branch uses.
    for (HWND h : m_modalDisabled) {
      char cls[16] = {};
      ::GetClassNameA(h, cls, sizeof cls);
      // "#32770" is the system's dialog class. A longer class name is cut to 15 characters and
      // cannot match it.
      if (strcmp(cls, "#32770") == 0) continue;
      ::EnableWindow(h, FALSE);
      keep.push_back(h);
    }
    m_modalDisabled.swap(keep);
  } else {
    // A pop-up may have been destroyed in the meantime, hence the IsWindow test.
    for (HWND h : m_modalDisabled)
      if (::IsWindow(h)) ::EnableWindow(h, TRUE);
    m_modalDisabled.clear();
  }
}

void CFrameWnd::OnWinIniChange(LPCTSTR) {
  // The system's handling comes first; then the bars are laid out again, since the metrics they
  // depend on may have changed.
  Default();
  RecalcLayout();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A minimised frame has no useful client area, and laying out against it would squash the panes.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC) {
  // TRUE tells Windows that the background is done, which avoids a flash under the view.
  if (m_pViewActive) return TRUE;  // the view covers the client area
  return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // The frame passes the keyboard on at once, so typing reaches the view whenever the frame is
  // activated.
  if (m_pViewActive && m_pViewActive->m_hWnd)
    m_pViewActive->SetFocus();
  else
    CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CWnd::OnActivate(nState, pWndOther, bMinimized);
  // For an MDI frame this is the active child, so the notice reaches the child's view and not the
  // outer frame.
  CFrameWnd* active = GetActiveFrame();
  CView* view = active ? active->GetActiveView() : nullptr;
  if (view) {
    view->OnActivateFrame(nState, active);
    // The same view is given as new and old, since only the frame's activation changed. A frame
    // activated while minimised sends no OnActivateView at all.
    if (nState != WA_INACTIVE && !bMinimized)
      view->OnActivateView(TRUE, view, view);
    else if (nState == WA_INACTIVE)
      view->OnActivateView(FALSE, view, view);
  }
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (pViewNew == old) return;
  // There is no active view while the old one is told it is losing that role, so code run from
  // that notice does not find it as still active.
  m_pViewActive = nullptr;
  if (bNotify && old) old->OnActivateView(FALSE, pViewNew, old);
  m_pViewActive = pViewNew;
  if (bNotify && pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

// -1 means "choose": a hidden frame is shown, a minimised one restored, and a visible one keeps
// its state without a ShowWindow call.
void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      nCmdShow = SW_SHOWNORMAL;
    else if (::IsIconic(m_hWnd))
      nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  // The listed states show or hide without activating, so the frame is not raised for them; -1
  // passes the test and raises it.
  if (nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_SHOWNA &&
      nCmdShow != SW_SHOWNOACTIVATE) {
    ::BringWindowToTop(m_hWnd);
    // Only top-level windows can be active; MDI children are activated through their client
    // window.
    if (!(GetStyle() & WS_CHILD)) ::SetActiveWindow(m_hWnd);
  }
}

// Completes a frame after creation. The order matters: the view is chosen silently, then
// initialised, then shown, and only then told that it is active, so it never receives activation
// before its first update.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* view = nullptr;
  if (!GetActiveView()) {
    // Finds the first pane even inside a splitter. When a view is active already, view stays null
    // and no activation notices are sent from here.
    HWND pane = FrameDescendant(m_hWnd, AFX_IDW_PANE_FIRST);
    view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(pane));
    if (view) SetActiveView(view, FALSE);
  }
  if (bMakeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (view) view->OnActivateFrame(WA_INACTIVE, this);
    int show = -1;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
      // The start-up show state applies to the main window once; -1 makes later calls choose for
      // themselves.
      show = app->m_nCmdShow;
      app->m_nCmdShow = -1;
    }
    ActivateFrame(show);
    if (view) view->OnActivateView(TRUE, view, view);
  }
  if (pDoc) pDoc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::RecalcLayout(BOOL) {
  // Moving the bars can send size messages that lead back here; the flag stops that recursion. A
  // frame without a window is skipped.
  if (m_bInRecalcLayout || !m_hWnd) return;
  m_bInRecalcLayout = TRUE;
  // This layout also settles one that was put off, so the idle handler need not repeat it.
  m_nIdleFlags &= ~(idleLayout | idleNotify);
  // When a hook has reserved a border, its rectangle is kept free as well, and the first pane gets
  // what is left.
  if (m_pNotifyHook && !m_pNotifyHook->m_rectBorder.IsRectNull())
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_pNotifyHook->m_rectBorder);
  else
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  m_bInRecalcLayout = FALSE;
}

BOOL CFrameWnd::NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) {
  if (!lpRectBorder || !m_hWnd) return FALSE;
  CRect space;
  // A query only: it computes the space left beside the bars and moves nothing.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &space, nullptr, TRUE);
  switch (nBorderCmd) {
    case borderGet:
      *lpRectBorder = space;
      return TRUE;
    case borderRequest:
    case borderSet:
      // The four values are border widths, not corners. In a space of 400 by 300, borders of 10,
      // 30, 10 and 20 need 20 across and 50 down, so they fit.
      return lpRectBorder->left + lpRectBorder->right <= space.Width() &&
             lpRectBorder->top + lpRectBorder->bottom <= space.Height();
    default:
      return FALSE;
  }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // Frames without this style keep a fixed title. CMDIChildWnd::DestroyWindow clears the style for
  // a while to hold the title still.
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && doc)
    UpdateFrameTitleForDocument(doc->GetTitle());
  else
    UpdateFrameTitleForDocument(nullptr);
}

// With title "App", document "Letter" and window 2, the result is "Letter:2 - App" with the prefix
// style and "App - Letter:2" without it. A null name leaves "App" alone, and no number is added
// while m_nWindow is 0.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName) {
  CString text;
  CString doc;
  if (lpszDocName) {
    doc = lpszDocName;
    if (m_nWindow > 0) {
      char n[16];
      wsprintfA(n, ":%d", m_nWindow);
      doc += n;
    }
  }
  if (GetStyle() & FWS_PREFIXTITLE) {
    if (lpszDocName) text = doc + " - ";
    text += m_strTitle;
  } else {
    text = m_strTitle;
    if (lpszDocName) text += CString(" - ") + doc;
  }
  FrameSetWindowText(m_hWnd, text);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // The hook sees the message before the frame's accelerators do. TRUE means it was consumed and
  // must not be dispatched.
  if (m_pNotifyHook && m_pNotifyHook->OnPreTranslateMessage(pMsg)) return TRUE;
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    HACCEL accel = GetDefaultAccelerator();
    return accel && ::TranslateAcceleratorA(m_hWnd, accel, pMsg);
  }
  return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active view first (it passes the command on to its document and template), then the
  // frame itself, then the application.
  CView* view = GetActiveView();
  // The first handler found ends the route, so a view can override a command that the frame or
  // application also handles.
  if (view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  if (app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->code == TTN_NEEDTEXTA) {
    // A tool tip shows the second field of the command's string ("prompt\ntip").
    auto* tip = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    UINT id = static_cast<UINT>(hdr->idFrom);
    // idFrom is either the command id or a window handle, depending on this flag; a handle is
    // turned into its control id.
    if (tip->uFlags & TTF_IDISHWND) id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom)));
    CString full, text;
    if (id && full.LoadString(id)) text = FrameSubString(full, 1);
    // The text is copied into the structure because the local string ends with this call. It is
    // cut to fit, and without a second field it is empty. A null hinst marks lpszText as text and
    // not a resource.
    lstrcpynA(tip->szText, text, sizeof tip->szText);
    tip->lpszText = tip->szText;
    tip->hinst = nullptr;
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
  // The system menu belongs to Windows. Other pop-ups have their items checked and enabled just
  // before they appear, using this frame's command route.
  if (bSysMenu || !pPopupMenu) return;
  AfxUpdateMenuCmdUI(pPopupMenu->m_hMenu, this, m_bAutoMenuEnable);
}

// Finds the frame that should show prompts: the nearest one outwards with a status bar somewhere
// below it. Without a bar the top-level frame is used, so a valid argument never gives null.
CFrameWnd* AfxPromptFrame(CFrameWnd* from) {
  for (CFrameWnd* frame = from; frame; frame = frame->GetParentFrame())
    if (FrameDescendant(frame->m_hWnd, AFX_IDW_STATUS_BAR)) return frame;
  CFrameWnd* top = from->GetTopLevelFrame();
  return top ? top : from;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  CFrameWnd* top = AfxPromptFrame(this);
  // These two values together are how Windows reports a closed menu.
  if (nFlags == 0xFFFF && !hSysMenu) {
    // The menu closed: back to the idle message.
    top->m_bNoPopMsg = FALSE;
    top->m_nIDTracking = AFX_IDS_IDLEMESSAGE;
  } else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
    top->m_nIDTracking = 0;  // a pop-up or separator has no prompt
  } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
    top->m_nIDTracking = 0;  // system commands have no prompts of their own here
  } else if (nItemID >= AFX_IDM_FIRST_MDICHILD) {
    top->m_nIDTracking = 0;
  } else {
    top->m_nIDTracking = nItemID;
  }
  // While a menu is open this flag makes OnPopMessageString ignore requests that would wipe out
  // the prompt.
  if (nFlags != 0xFFFF) top->m_bNoPopMsg = TRUE;
  if (top->m_nIDTracking != top->m_nIDLastMessage) top->SetMessageText(top->m_nIDTracking);
}

void CFrameWnd::OnEnterIdle(UINT nWhy, CWnd*) {
  // Catches up when the wanted prompt differs from the one last shown, but only during menu
  // tracking, not while a dialog idles.
  if (nWhy != MSGF_MENU || m_nIDTracking == m_nIDLastMessage) return;
  SetMessageText(m_nIDTracking);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  CString full;
  // Id 0 and an id without a string both give an empty message, which clears the bar.
  if (nID && full.LoadString(nID))
    rMessage = FrameSubString(full, 0);
  else
    rMessage.Empty();
}

// The bar may sit at any depth, even inside a child frame. Null means there is none, and
// OnSetMessageString then only records the id.
CWnd* CFrameWnd::GetMessageBar() {
  HWND bar = FrameDescendant(m_hWnd, AFX_IDW_STATUS_BAR);
  return bar ? CWnd::FromHandle(bar) : nullptr;
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
  // Sent synchronously, so the text need only live until this call returns. The id goes out as 0,
  // so the next prompt with an id counts as a change.
  SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID, 0); }

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  UINT last = m_nIDLastMessage;
  CWnd* bar = GetMessageBar();
  if (bar) {
    // Declared outside the branches because text may point into it until SetWindowText has run.
    // Explicit text wins over an id, and with neither the bar is cleared.
    CString message;
    LPCSTR text = "";
    if (lParam) {
      text = reinterpret_cast<LPCSTR>(lParam);
    } else if (wParam) {
      GetMessageString(static_cast<UINT>(wParam), message);
      text = message;
    }
    bar->SetWindowText(text);
    // The bar found may belong to a nested frame. Its ids are updated too, or its own menu
    // handling would compare against an outdated prompt.
    if (CFrameWnd* owner = bar->GetParentFrame(); owner && owner != this) {
      owner->m_nIDLastMessage = static_cast<UINT>(wParam);
      owner->m_nIDTracking = static_cast<UINT>(wParam);
    }
  }
  m_nIDLastMessage = static_cast<UINT>(wParam);
  m_nIDTracking = static_cast<UINT>(wParam);
  // The previous id is returned, so the sender can restore that message later.
  return last;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
  if (m_bNoPopMsg) return 0;
  return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

// Does the work put off until idle time. The flags are cleared at the end, so several requests
// lead to one title update and one layout.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (m_nIdleFlags & idleTitle) OnUpdateFrameTitle(TRUE);
  if (m_nIdleFlags & idleLayout) RecalcLayout((m_nIdleFlags & idleNotify) != 0);
  m_nIdleFlags = 0;
  return 0;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  // Looks at direct children only, so a bar inside an MDI child is not taken for the frame's own.
  HWND h = ::GetDlgItem(m_hWnd, static_cast<int>(nID));
  return h ? dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
  // Shown without activation, so the focus stays in the view. With bDelay, several bars can change
  // before one layout.
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (bDelay)
    DelayRecalcLayout();
  else
    RecalcLayout();
}

void CFrameWnd::EnableDocking(DWORD) {}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT) {
  // Bars stay along the frame's sides; docking picks the side.
  DWORD side = CBRS_ALIGN_TOP;
  if (nDockBarID == AFX_IDW_DOCKBAR_BOTTOM) side = CBRS_ALIGN_BOTTOM;
  if (nDockBarID == AFX_IDW_DOCKBAR_LEFT) side = CBRS_ALIGN_LEFT;
  if (nDockBarID == AFX_IDW_DOCKBAR_RIGHT) side = CBRS_ALIGN_RIGHT;
  // Id 0 keeps the side the bar already has. If it has none, the top is used, so exactly the
  // alignment bits are replaced and never left empty.
  if (nDockBarID == 0) side = pBar->GetBarStyle() & CBRS_ALIGN_ANY;
  pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | (side ? side : CBRS_ALIGN_TOP));
  RecalcLayout();
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  CControlBar* bar = GetControlBar(pCmdUI->m_nID);
  if (!bar) {
    // Without such a bar the update moves on, so another object on the route may handle the same
    // id.
    pCmdUI->ContinueRouting();
    return;
  }
  // Reads the bar's own style bit, which stays set even while the frame itself is hidden;
  // IsWindowVisible would then say no.
  pCmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

// Toggles the bar and lays out at once. FALSE lets the command go on to other handlers.
BOOL CFrameWnd::OnBarCheck(UINT nID) {
  CControlBar* bar = GetControlBar(nID);
  if (!bar) return FALSE;
  ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
  return TRUE;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
  int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  // The low bit of the key state is the toggle, so the indicator follows the lock and not whether
  // the key is held down.
  pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}

// ---- CMDIFrameWnd -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_COMMAND_EX_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
  ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  m_hMenuDefault = ::GetMenu(m_hWnd);
  return TRUE;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
  // The pop-up (from the right) that holds one of the Window commands.
  if (!hMenuBar) return nullptr;
  for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
    HMENU popup = ::GetSubMenu(hMenuBar, i);
    if (!popup) continue;
    for (int j = 0, n = ::GetMenuItemCount(popup); j < n; ++j) {
      // For an item that opens a submenu the id is 0xFFFFFFFF and for a separator 0, so neither
      // can fall in the range.
      UINT id = ::GetMenuItemID(popup, j);
      if (id >= ID_WINDOW_NEW && id <= 0xE13F) return popup;
    }
  }
  return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
  // The menu is already attached when WM_CREATE arrives, so its Window pop-up can be found here.
  // The context is not used: views live in the child frames.
  HMENU bar = ::GetMenu(m_hWnd);
  return CreateClient(lpcs, bar ? CMenu::FromHandle(GetWindowMenuPopup(bar)) : nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
  CLIENTCREATESTRUCT ccs{};
  // The client lists its children in this menu and numbers them from idFirstChild. OnCommand and
  // OnMenuSelect test against the same constant to recognise those items.
  ccs.hWindowMenu = pWindowMenu ? pWindowMenu->m_hMenu : nullptr;
  ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
  // Created with no size; the pane id makes RecalcLayout give it the space left by the bars.
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES,
                                      0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(AFX_IDW_PANE_FIRST),
                                      AfxGetInstanceHandle(), &ccs);
  return m_hWndMDIClient != nullptr;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // MDI frames must use this default procedure, which cooperates with the client window on its
  // size, menus and focus.
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Handlers on the normal route come first, and only unclaimed commands are considered for the
  // client.
  if (CFrameWnd::OnCommand(wParam, lParam)) return TRUE;
  // The window list's items (and the system menu commands of a maximised child) belong to the
  // MDI client.
  if (lParam == 0 && (LOWORD(wParam) >= AFX_IDM_FIRST_MDICHILD || (LOWORD(wParam) & 0xF000) == 0xF000)) {
    DefWindowProc(WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return FALSE;
}

// Keys are offered from the inside out: hook, active child, the frame's own table, then the MDI
// keys such as Ctrl+F6. A child's shortcut therefore wins over the same key in the frame.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_pNotifyHook && m_pNotifyHook->OnPreTranslateMessage(pMsg)) return TRUE;
  CMDIChildWnd* child = MDIGetActive();
  if (child && child->PreTranslateMessage(pMsg)) return TRUE;
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
        ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
      return TRUE;
  }
  return FALSE;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CMDIChildWnd* child = MDIGetActive();
  // The child's route runs through its view, the child itself and then the application, so an
  // application handler is reached before one in this frame.
  if (child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  BOOL maximized = FALSE;
  CMDIChildWnd* child = MDIGetActive(&maximized);
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  // A maximised child's name shows in the frame's title already (the MDI client adds it).
  if (bAddToTitle && child && !maximized && doc) {
    UpdateFrameTitleForDocument(doc->GetTitle());
  } else {
    UpdateFrameTitleForDocument(nullptr);
  }
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  // Without a client window the answer is null and not maximised, so callers may ask before the
  // client exists.
  BOOL maximized = FALSE;
  HWND h = m_hWndMDIClient
               ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)))
               : nullptr;
  if (pbMaximized) *pbMaximized = maximized;
  return h ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate ? pWndActivate->m_hWnd : nullptr), 0);
}
void CMDIFrameWnd::MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd ? pWnd->m_hWnd : nullptr), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd ? pWnd->m_hWnd : nullptr), 0);
}
// Returns the frame's previous menu. The menu bar is not redrawn by this message; SetSharedMenu
// does that afterwards.
HMENU CMDIFrameWnd::MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu) {
  return reinterpret_cast<HMENU>(::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hFrameMenu),
                                                reinterpret_cast<LPARAM>(hWindowMenu)));
}
void CMDIFrameWnd::MDITile(int nType) { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0); }
void CMDIFrameWnd::MDICascade(int nType) {
  ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
  switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    // An id inside the mapped range but without a case stays unhandled and routes on.
    default: return FALSE;
  }
  return TRUE;
}

// These commands need at least one child, so they are greyed when none is active.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// Opens another frame on the active child's document. Any missing link from child to document to
// template ends it quietly, while a failed creation shows a message.
void CMDIFrameWnd::OnWindowNew() {
  CMDIChildWnd* child = MDIGetActive();
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
  if (!tmpl) return;
  // The active child is passed along with its document. The new frame stays hidden until
  // InitialUpdateFrame below initialises its views.
  CFrameWnd* frame = tmpl->CreateNewFrame(doc, child);
  if (!frame) {
    AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
    return;
  }
  tmpl->InitialUpdateFrame(frame, doc);
}

// ---- CMDIChildWnd -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Set before the base call, which adds the title prefix style only to windows that are not
  // children.
  cs.style |= WS_CHILD;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  // Without a given parent the main window is used, and its client must exist because the client,
  // not the frame, becomes the real parent.
  if (!pParentWnd) pParentWnd = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  if (!pParentWnd || !pParentWnd->m_hWndMDIClient) return FALSE;
  CREATESTRUCT cs{};
  // The child starts hidden and unmaximised, so it is not drawn half built; ActivateFrame picks
  // its state later.
  cs.style = dwStyle & ~(WS_MAXIMIZE | WS_VISIBLE);
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  cs.cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  cs.hwndParent = pParentWnd->m_hWndMDIClient;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = pContext;
  if (!PreCreateWindow(cs)) {
    // With no window made, no destruction message will ever free the object, so it is freed here.
    // The caller must not use it after this FALSE.
    PostNcDestroy();
    return FALSE;
  }
  m_strTitle = lpszWindowName ? lpszWindowName : "";
  MDICREATESTRUCTA mcs{};
  // Copied after PreCreateWindow so that its changes take effect. The two style bits are removed
  // again below because an override may have set them.
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
  mcs.lParam = reinterpret_cast<LPARAM>(pContext);
  // Connects this object with the window being created inside the WM_MDICREATE call, so that
  // OnCreate already runs on it. The unhook must follow at once, before another window is made.
  AfxHookWindowCreate(this);
  HWND hwnd = reinterpret_cast<HWND>(
      ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  AfxUnhookWindowCreate();
  // The handle is tested first: if creation failed the object may have deleted itself, and m_hWnd
  // must not be read.
  return hwnd != nullptr && m_hWnd == hwnd;
}

// Loads no menu or accelerators itself; the child uses shared ones where present. A parent that is
// not an MDI frame becomes null, and Create then falls back to the main window.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  CString full, title;
  if (full.LoadString(nIDResource)) title = FrameSubString(full, 0);
  LPCTSTR cls = GetIconWndClass(dwDefaultStyle, nIDResource);
  return Create(cls, title, dwDefaultStyle, rectDefault, dynamic_cast<CMDIFrameWnd*>(pParentWnd), pContext);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // Two steps up: the child's parent is the client window, and the client's parent is the frame.
  HWND client = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  HWND frame = client ? ::GetParent(client) : nullptr;
  return frame ? dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(frame)) : nullptr;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // MDI children need this default procedure for maximising, activation and menu handling together
  // with the client.
  return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
    // The shared table takes precedence over one the child loaded itself. The command is sent to
    // the outer frame, whose OnCmdMsg brings it back to the active child.
    HACCEL accel = m_hAccelShared ? m_hAccelShared : m_hAccelTable;
    CMDIFrameWnd* frame = GetMDIFrame();
    return accel && frame && ::TranslateAcceleratorA(frame->m_hWnd, accel, pMsg);
  }
  return FALSE;
}

// Goes through the client instead of destroying the window directly, so the client can update its
// window list and activate another child.
void CMDIChildWnd::MDIDestroy() {
  if (CMDIFrameWnd* frame = GetMDIFrame())
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* frame = GetMDIFrame())
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize() {
  if (CMDIFrameWnd* frame = GetMDIFrame())
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore() {
  if (CMDIFrameWnd* frame = GetMDIFrame())
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // The frame's title is not changed while the child goes, only once it has gone.
  CMDIFrameWnd* frame = GetMDIFrame();
  // Everything needed later is kept in locals, because the child object deletes itself during
  // MDIDestroy.
  HWND frameWnd = frame ? frame->m_hWnd : nullptr;
  LONG style = frameWnd ? ::GetWindowLongA(frameWnd, GWL_STYLE) : 0;
  // Another child is activated during the destruction and asks for a title update; with this bit
  // cleared that request does nothing.
  if (frameWnd) ::SetWindowLongA(frameWnd, GWL_STYLE, style & ~FWS_ADDTOTITLE);
  MDIDestroy();
  // The frame may itself have gone meanwhile. Otherwise the style is restored before the one title
  // update that should take effect.
  if (frameWnd && ::IsWindow(frameWnd)) {
    ::SetWindowLongA(frameWnd, GWL_STYLE, style);
    frame->OnUpdateFrameTitle(TRUE);
  }
  return TRUE;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (nCmdShow == -1 && frame) {
    BOOL maximized = FALSE;
    frame->MDIGetActive(&maximized);
    DWORD style = GetStyle();
    // A new child takes over the maximised state of the active one, so opening a window does not
    // shrink the others.
    if (maximized || (style & WS_MAXIMIZE))
      nCmdShow = SW_SHOWMAXIMIZED;
    else if (style & WS_MINIMIZE)
      nCmdShow = SW_SHOWMINIMIZED;
  }
  CFrameWnd::ActivateFrame(nCmdShow);
  // Showing alone does not tell the client which child is active. The menu refresh that follows
  // keeps the window list current.
  if (nCmdShow != SW_HIDE) MDIActivate();
  if (frame) ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

void CMDIChildWnd::SetSharedMenu(BOOL bActivate) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) return;
  // A child without a shared menu uses the frame's default, the same as when the last child goes.
  HMENU menu = bActivate && m_hMenuShared ? m_hMenuShared : frame->m_hMenuDefault;
  if (!menu) return;
  // Each menu bar has its own Window pop-up, so it is looked up anew for the client to list the
  // children in.
  frame->MDISetMenu(menu, frame->GetWindowMenuPopup(menu));
  ::DrawMenuBar(frame->m_hWnd);
}

// On a switch from A to B, A is told FALSE with B as the new window and leaves the menu alone; B
// then installs its own. The bar therefore changes once, without passing through the default.
void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*) {
  CFrameWnd::OnMDIActivate(bActivate, pActivateWnd, nullptr);
  CMDIFrameWnd* frame = GetMDIFrame();
  CView* view = GetActiveView();
  if (view) view->OnActivateView(bActivate, view, view);
  // The menu bar follows the active child; the frame's own comes back with the last one.
  if (bActivate)
    SetSharedMenu(TRUE);
  else if (!pActivateWnd)
    SetSharedMenu(FALSE);
  if (frame) frame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // The outer frame is updated first, even when the child's own style keeps the child's title
  // fixed.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(bAddToTitle);
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && doc) {
    CString text = doc->GetTitle();
    // The second window on "Letter" becomes "Letter:2". The application's name is not added,
    // unlike in a top-level frame.
    if (m_nWindow > 0) {
      char n[16];
      wsprintfA(n, ":%d", m_nWindow);
      text += n;
    }
    FrameSetWindowText(m_hWnd, text);
  } else {
    FrameSetWindowText(m_hWnd, m_strTitle);
  }
}
