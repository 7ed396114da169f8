// Popup frames: the floating window that holds one pluggable view (see viewpup.h).
#include "viewpup.h"

#include "pf/uiservices.h"

#include <cstring>
#include <map>

#include "appfw/menu.h"
#include "apphost.h"
#include "resblock.h"
#include "commtool.h"
#include "dbgutil.h"
#include "nefont.h"
#include "plugview.h"
#include "verbexec.h"
#include "pv3daccy.h"
#include "winman.h"
#include "yield.h"

namespace {

constexpr char kViewPupModule[] = "viewpup";
constexpr UINT kViewPupKeyMenu = 0xF100;
constexpr UINT kViewPupMinimize = 0xF020;
constexpr UINT kViewPupClose = 0xF060;
constexpr UINT kViewPupTaskList = 0xF130;
constexpr WPARAM kViewPupForwardedKeyMenu = 0x4321;
constexpr char kViewPupMainClass[] = "Peerline Dbgr Class";

// A subclassed window's record: its previous procedure and the frame it belongs to.
struct sViewPupSubclass {
  WNDPROC previous;
  cPopupFrame* frame;
};

// The state every popup frame shares (one user-interface thread).
struct sViewPupState {
  cPopupFrame* active = nullptr;
  UINT highlighted = 0;
  int highlightedFromMenu = 0;
  HHOOK hook = nullptr;
  iHelpServices* help = nullptr;  // not held: the services live as long as the application
  std::map<HWND, sViewPupSubclass> subclassed;
  HWND mainWindow = nullptr;
};

sViewPupState& ViewPupState() {
  static sViewPupState state;
  return state;
}

template <class T>
T* ViewPupInterface(uint16_t id, const char* what) {
  auto* p = static_cast<T*>(GetAppInterface(id));
  if (!p) AssertionFailed(what, kViewPupModule, 70);
  return p;
}

template <class T>
void ViewPupRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

HFONT ViewPupFont(const char* face, int height, int width, int weight) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return CreateFontIndirectA(&lf);
}

struct sViewPupShowOwned {
  int show;
  HWND frame;
};

}  // namespace

bool PopupFrameLooks3D(DWORD version) {
  const DWORD major = version & 0xFF;
  return major > 3 || (version & 0xFFFF) >= 0x5F03;
}

BEGIN_MESSAGE_MAP(cPopupFrame, cPaintedFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_CLOSE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_ACTIVATE()
ON_WM_NCACTIVATE()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_QUERYOPEN, OnQueryOpen)
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_WM_SYSCOMMAND()
ON_WM_GETMINMAXINFO()
ON_WM_SETCURSOR()
ON_WM_DROPFILES()
ON_WM_WINDOWPOSCHANGING()
ON_MESSAGE(WM_POPUP_ACTIVATEVIEW, OnActivateView)
ON_MESSAGE(WM_POPUP_SHOWOWNED, OnShowOwned)
ON_MESSAGE(WM_POPUP_MENUHELP, OnMenuHelp)
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

cPopupFrame::cPopupFrame(PlugView* view, CWnd* parent) : cPaintedFrameWnd(kPopupFrameFlags), m_view(view) {
  // Menu items keep the state the view's verbs give them; nothing greys them for want of a handler.
  m_bAutoMenuEnable = FALSE;
  m_executor = ViewPupInterface<iExecutor>(kIidExecutor, "Popup frame without an executor");
  m_hostServices = ViewPupInterface<iHostServices>(kIidHostServices, "Popup frame without host services");
  m_helpServices = ViewPupInterface<iHelpServices>(kIidHelpServices, "Popup frame without help services");
  m_adviseHolder = ViewPupInterface<iAppAdviseHolder>(kIidAppAdviseHolderId, "Popup frame without an advise holder");
  m_macroManager = ViewPupInterface<iMacroManager>(kIidMacroManager, "Popup frame without a macro manager");
  m_editorState = ViewPupInterface<iEditorState>(kIidEditorState, "Popup frame without the editor state");

  const bool look3d = PopupFrameLooks3D(::GetVersion());
  if (look3d) GetPainter()->AddRegisterFlags(kPopupFrameFlags3D);
  SetUpPainting(look3d);

  char className[128];
  RegisterFrameClass(className, sizeof className);
  if (!Create(className, "", 0x800C0000, rectDefault, parent, nullptr, 0, nullptr)) {
    char text[200];
    wsprintfA(text, "Failed to create popup frame of class %s", className);
    AssertionFailed(text, kViewPupModule, 160);
    return;
  }

  m_accessory = new c3DStatusAccessory(m_hWnd, m_view);
  m_accessory->SetToolBar(&m_toolBar);
  cFont font("MS Sans Serif", 8, 0);
  m_accessory->SetFont(font.Detach());
  m_view->SetStatusAccessory(m_accessory);
  m_accessory->SetCaptionMode(true);

  const uint32_t toolbarId = m_view->GetToolbarId();
  AdjustSystemMenu();
  LoadMenuBar();
  sEditorStateRecord* state = m_editorState ? m_editorState->GetStateRecord() : nullptr;
  if (state && state->menuMnemonics == 0) StripMnemonics();
  if (toolbarId) m_toolBar.Create(this, toolbarId);
  if (m_adviseHolder) m_adviseHolder->Advise(this);
}

cPopupFrame::~cPopupFrame() {
  if (m_destroying) AssertionFailed("Popup frame destroyed twice", kViewPupModule, 180);
  if (RefCount() != 0) AssertionFailed("Popup frame still referenced", kViewPupModule, 181);
  m_destroying = 1;
  if (m_menuHelpHook) RemoveMenuHelpHook();
  if (ViewPupState().active == this) ViewPupState().active = nullptr;
  if (m_adviseHolder) m_adviseHolder->Unadvise(this);
  if (m_view) {
    if (m_viewWindow && ::IsWindow(m_viewWindow)) ::DestroyWindow(m_viewWindow);
    m_viewWindow = nullptr;
    if (m_view->GetFirstWindow()) AssertionFailed("Pluggable view keeps its window", kViewPupModule, 188);
    // The frame is the view's outer window: the view must not destroy it again.
    if (m_view->GetWindow()) m_view->DetachWindow();
    m_view->SetStatusAccessory(nullptr);
    PlugView* view = m_view;
    m_view = nullptr;
    delete view;
  }
  delete m_accessory;
  m_accessory = nullptr;
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  ViewPupRelease(m_editorState);
  ViewPupRelease(m_macroManager);
  ViewPupRelease(m_adviseHolder);
  ViewPupRelease(m_helpServices);
  ViewPupRelease(m_hostServices);
  ViewPupRelease(m_executor);
}

void cPopupFrame::PostNcDestroy() {
  for (auto it = ViewPupState().subclassed.begin(); it != ViewPupState().subclassed.end();) {
    if (it->second.frame == this) it = ViewPupState().subclassed.erase(it);
    else ++it;
  }
  if (!m_destroying) delete this;
}

void cPopupFrame::SetUpPainting(bool look3d) {
  cFramePainter* p = GetPainter();
  p->SetMetric(1, 4);
  p->SetMetric(3, 12);
  p->SetMetric(4, 15);
  {
    CFont caption;
    caption.Attach(ViewPupFont("Small Fonts", 11, 7, 700));
    p->SetFont(sNcStyleKey{8, 0, 0, 0, 3}, &caption);
  }
  {
    const int weight = (::GetVersion() & 0xFF) == 4 ? 400 : 700;
    CFont menu;
    menu.Attach(ViewPupFont("MS Sans Serif", 13, 5, weight));
    p->SetFont(sNcStyleKey{0x100, 1, 0, 0, 0}, &menu);
  }
  struct Button {
    uint16_t kind;
    int up3d, down3d, up, down;
  };
  const Button buttons[] = {{0x800, 416, 417, 406, 407}, {0x20, 410, 413, 400, 403}, {0x40, 411, 414, 401, 404},
                            {0x80, 412, 415, 402, 405}};
  for (const Button& b : buttons) {
    const int up = look3d ? b.up3d : b.up;
    const int down = look3d ? b.down3d : b.down;
    p->SetBitmap(sNcStyleKey{b.kind, 0, 0, 0, 1}, LoadBitmapA(CommtoolModule(), MAKEINTRESOURCEA(up)));
    p->SetBitmap(sNcStyleKey{b.kind, 0, 0, 0, 2}, LoadBitmapA(CommtoolModule(), MAKEINTRESOURCEA(down)));
  }
}

void cPopupFrame::RegisterFrameClass(char* className, size_t size) {
  iPlugInWindows* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  const char* base = windows ? windows->GetWindowClassName() : "Pilvo Window";
  PlugViewDesc* desc = m_view->GetDescriptor();
  std::snprintf(className, size, "%s%s", base, desc ? desc->Name().GetText() : "");
  if (windows) windows->Release();
  HICON icon = desc ? LoadIconA(CommtoolModule(), MAKEINTRESOURCEA(desc->IconId() & 0xFFFF)) : nullptr;
  if (!icon) icon = LoadIconA(CommtoolModule(), MAKEINTRESOURCEA(19));
  if (!icon) AssertionFailed("No icon for the popup frame", kViewPupModule, 240);
  WNDCLASSA wc{};
  wc.style = 0x000B;
  wc.lpfnWndProc = AfxWndProc;
  wc.cbWndExtra = 10;
  wc.hInstance = CommtoolModule();
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className;
  // A second registration of the same name fails and the first class stays in use.
  RegisterClassA(&wc);
}

cAgent* cPopupFrame::CommandTarget() { return m_view; }

iWindowContext* cPopupFrame::Context() { return m_view ? m_view->WindowContext() : nullptr; }

void cPopupFrame::SetViewWindow(HWND window) {
  m_viewWindow = window;
  if (m_hWnd && ::GetActiveWindow() == m_hWnd && window) ::SetFocus(window);
}

void cPopupFrame::Layout() {
  if (!m_hWnd) return;
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  if (m_toolBar.m_hWnd && (::GetWindowLongA(m_toolBar.m_hWnd, GWL_STYLE) & WS_VISIBLE)) {
    RECT bar;
    ::GetWindowRect(m_toolBar.m_hWnd, &bar);
    POINT pt{bar.left, bar.bottom};
    ::ScreenToClient(m_hWnd, &pt);
    r.top = pt.y;
  }
  if (m_accessory) {
    m_accessory->SetFrameRect(r);
    r = m_accessory->ClientArea();
  }
  if (m_viewWindow) ::MoveWindow(m_viewWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

namespace viewpup_local {

// The class library's item being updated, as the executor's state updates see an item: its
// enabling, its check and, for a menu item, its text go to the library's own operations.
class cFrameItemUI final : public cCmdUI {
 public:
  explicit cFrameItemUI(CCmdUI* item) : m_item(item) {}
  void Enable(bool on) override { m_item->Enable(on ? TRUE : FALSE); }
  void SetCheck(int state) override { m_item->SetCheck(state); }
  bool IsMenuItem() const override { return m_item->m_pMenu && m_item->m_pMenu->GetSafeHmenu(); }
  std::string GetMenuText() const override {
    char text[256] = "";
    if (IsMenuItem()) GetMenuStringA(m_item->m_pMenu->GetSafeHmenu(), m_item->m_nIndex, text, sizeof text, MF_BYPOSITION);
    return text;
  }
  void SetMenuText(const std::string& text) override { m_item->SetText(text.c_str()); }

 private:
  CCmdUI* m_item;
};

}  // namespace viewpup_local

BOOL cPopupFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_view && nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pExtra) {
    viewpup_local::cFrameItemUI item(static_cast<CCmdUI*>(pExtra));
    if (m_view->ExecuteVerb(nID, nCode, &item, pHandlerInfo)) return TRUE;
  } else if (m_view && m_view->ExecuteVerb(nID, nCode, pExtra, pHandlerInfo)) {
    return TRUE;
  }
  if (cPaintedFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The help menu's commands no view takes: the help viewer on the editor's help file.
  if ((nID == ID_HELP_FINDER || nID == ID_HELP_USING) && m_helpServices) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    if (nCode == static_cast<int>(CN_COMMAND) && !pHandlerInfo) {
      const char* file = m_helpServices->GetHelpFile();
      ::WinHelpA(m_hWnd, file ? file : "", nID == ID_HELP_USING ? HELP_HELPONHELP : HELP_FINDER, 0);
      return TRUE;
    }
  }
  return FALSE;
}

int cPopupFrame::OnCreate(LPCREATESTRUCT lpcs) {
  m_view->CreateWindowContext(m_hWnd);
  sViewRecord record{};
  m_view->GetViewRecord(&record);
  if (m_executor) m_executor->SetFocusAgent(CommandTarget());
  ::DragAcceptFiles(m_hWnd, TRUE);
  PlugViewDesc* desc = m_view->GetDescriptor();
  const int32_t context = desc && desc->HelpContext() ? static_cast<int32_t>(desc->HelpContext()) : -1;
  if (m_helpServices) m_helpServices->RegisterWindow(m_hWnd, context, 0, nullptr);
  ViewPupState().help = m_helpServices;
  return cPaintedFrameWnd::OnCreate(lpcs);
}

void cPopupFrame::OnDestroy() {
  if (m_helpServices) m_helpServices->UnregisterWindow(m_hWnd);
  if (m_executor && m_view) m_executor->ClearFocusAgent(CommandTarget());
  cPaintedFrameWnd::OnDestroy();
}

void cPopupFrame::OnSize(UINT type, int cx, int cy) {
  cPaintedFrameWnd::OnSize(type, cx, cy);
  Layout();
  if (iWindowContext* c = Context()) c->OnMoveSize(0);
}

void cPopupFrame::OnMove(int x, int y) {
  (void)x, (void)y;
  Default();
  if (iWindowContext* c = Context()) c->OnMoveSize(0);
}

void cPopupFrame::OnClose() {
  if (m_view) {
    cQueryCloseMsg query;
    m_view->SendDown(&query);
    if (query.mayClose == 0) return;
  }
  if (iWindowContext* c = Context(); c && c->OnClosing(0)) return;
  if (m_lpfnCloseProc && !m_lpfnCloseProc(this)) return;
  ::DragAcceptFiles(m_hWnd, FALSE);
  DestroyWindow();
}

BOOL cPopupFrame::OnEraseBkgnd(CDC* dc) {
  if (!m_viewWindow) cPaintedFrameWnd::OnEraseBkgnd(dc);
  return TRUE;
}

void cPopupFrame::OnPaint() {
  if (m_accessory) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    m_accessory->Paint(dc);
    ::EndPaint(m_hWnd, &ps);
  }
  Default();
}

void cPopupFrame::OnLButtonDown(UINT flags, CPoint point) {
  (void)flags;
  if (!m_viewWindow) {
    if (IsWindowVisible()) AssertionFailed("Popup frame without a view window", kViewPupModule, 340);
    Default();
    return;
  }
  ::SetFocus(m_viewWindow);
  if (!m_accessory || !m_accessory->Click(point.x, point.y)) Default();
}

int cPopupFrame::RequestDeferredActivation(WPARAM target) {
  if (!m_view) return 0;
  m_view->BeforeActivation();
  if (m_activating || !m_view->WantsDeferredActivation()) return 0;
  PostMessage(WM_POPUP_ACTIVATEVIEW, target, 0);
  return 1;
}

void cPopupFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  (void)other, (void)minimized;
  if (state == WA_INACTIVE) {
    // The view stops being the active one: its key bindings go with it.
    if (m_view) m_view->OnActivateView(0);
    if (m_executor && m_view) m_executor->ClearFocusAgent(CommandTarget());
  } else {
    if (!m_viewWindow) {
      if (IsWindowVisible()) AssertionFailed("Popup frame activated without a view window", kViewPupModule, 360);
      return;
    }
    // The frame is active now: a deferred activation gives the view its keys and the command
    // target once the view agrees, as an activation at once does.
    if (!RequestDeferredActivation(1)) {
      // The view becomes the active one (its key bindings are the keys' local set), the command
      // target the frame's.
      m_view->OnActivateView(1);
      if (m_executor) m_executor->SetFocusAgent(CommandTarget());
      ::SetFocus(m_viewWindow);
      if (iWindowContext* c = Context()) c->OnActivation(1);
    }
  }
  Default();
}

int cPopupFrame::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message) {
  (void)desktop, (void)hitTest, (void)message;
  if (RequestDeferredActivation()) return MA_NOACTIVATEANDEAT;
  return static_cast<int>(Default());
}

LRESULT cPopupFrame::OnActivateView(WPARAM wParam, LPARAM) {
  if (!m_view || !m_viewWindow) return 0;
  m_activating = 1;
  if (m_view->QueryActivate() && m_view && m_viewWindow) {
    ::SetFocus(m_viewWindow);
    if (wParam == 1) {
      m_view->OnActivateView(1);
      if (m_executor) m_executor->SetFocusAgent(CommandTarget());
      if (iWindowContext* c = Context()) c->OnActivation(1);
    }
  }
  m_activating = 0;
  return 0;
}

LRESULT cPopupFrame::OnQueryOpen(WPARAM, LPARAM) {
  if (iWindowContext* c = Context()) return c->OnRestoring(0) == 0 ? 1 : 0;
  return Default();
}

void cPopupFrame::OnSetFocus(CWnd*) {
  if (m_viewWindow) ::SetFocus(m_viewWindow);
  else if (IsWindowVisible()) AssertionFailed("Popup frame focused without a view window", kViewPupModule, 400);
}

void cPopupFrame::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == kViewPupMinimize) {
    if (iWindowContext* c = Context(); c && c->OnMinimizing(0)) return;
  }
  cPaintedFrameWnd::OnSysCommand(id, lParam);
}

void cPopupFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  Default();
  iPlugInWindows* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  if (!windows) return;
  RECT work;
  if (windows->GetWorkArea(&work) == kQuillOk) {
    info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
    info->ptMaxPosition = POINT{work.left, work.top};
  }
  windows->Release();
}

BOOL cPopupFrame::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (IsWindowEnabled()) return cPaintedFrameWnd::OnSetCursor(window, hitTest, message);
  return static_cast<BOOL>(Default());
}

void cPopupFrame::OnDropFiles(HDROP drop) {
  iPlugInWindows* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  HWND main = windows ? windows->GetMainWindow() : nullptr;
  if (windows) windows->Release();
  if (main) ::SendMessageA(main, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

void cPopupFrame::OnWindowPosChanging(WINDOWPOS* pos) {
  Default();
  if (pos->flags & SWP_SHOWWINDOW) ShowStateChange(1);
  else if (pos->flags & SWP_HIDEWINDOW) ShowStateChange(0);
}

void cPopupFrame::ShowStateChange(int show) {
  if (!m_view) return;
  const int wasVisible = IsWindowVisible() ? 1 : 0;
  if (iWindowContext* c = Context()) c->OnVisibility(show);
  if (wasVisible != show) {
    m_view->VisibilityChanged(show);
    PostMessage(WM_POPUP_SHOWOWNED, static_cast<WPARAM>(show), 0);
  }
}

LRESULT cPopupFrame::OnShowOwned(WPARAM wParam, LPARAM) {
  const int show = wParam ? 1 : 0;
  if (show && !m_firstShowDone && m_view) {
    cYield::PumpPaintMessages();
    cConnectMsg connect;
    connect.refresh = 1;
    m_view->SendDown(&connect);
    m_firstShowDone = 1;
  }
  sViewPupShowOwned data{show, m_hWnd};
  ::EnumThreadWindows(::GetCurrentThreadId(), ShowOwnedFramesProc, reinterpret_cast<LPARAM>(&data));
  return 0;
}

BOOL CALLBACK ShowOwnedFramesProc(HWND window, LPARAM data) {
  const auto* d = reinterpret_cast<const sViewPupShowOwned*>(data);
  if (::GetParent(window) == d->frame && (::IsWindowVisible(window) ? 1 : 0) != d->show &&
      (::GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME))
    ::ShowWindow(window, d->show ? SW_SHOWNA : SW_HIDE);
  return TRUE;
}

int32_t cPopupFrame::ChangeNotification(uint32_t flags) {
  if (m_accessory && m_hWnd) {
    HDC dc = ::GetDC(m_hWnd);
    m_accessory->Paint(dc);
    ::ReleaseDC(m_hWnd, dc);
  }
  if (flags & 0x20) {
    sEditorStateRecord* state = m_editorState ? m_editorState->GetStateRecord() : nullptr;
    if (state && state->menuMnemonics) LoadMenuBar();
    else StripMnemonics();
    if (m_hWnd) ::DrawMenuBar(m_hWnd);
  }
  return 0;
}

void cPopupFrame::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
  tip->szText[0] = 0;
  const UINT id = static_cast<UINT>(header->idFrom);
  if (id && m_helpServices) {
    cStr text;
    m_helpServices->GetCommandText(id, &text);
    std::strncpy(tip->szText, text.GetText(), 79);
    tip->szText[79] = 0;
  }
  *result = 0;
}

// ---- menus and menu help ----

void cPopupFrame::LoadMenuBar() {
  if (!m_hWnd || !m_view) return;
  HMENU current = cpNCGetMenu(m_hWnd);
  const uint32_t id = m_view->GetMenuId();
  if (!id) return;
  HMENU loaded = ::LoadMenuA(CommtoolModule(), MAKEINTRESOURCEA(id & 0xFFFF));
  if (!loaded) {
    AssertionFailed("Can't load the popup frame's menu", kViewPupModule, 520);
    return;
  }
  if (current) {
    cpNCSetMenu(m_hWnd, nullptr);
    ::DestroyMenu(current);
  }
  if (!cpNCSetMenu(m_hWnd, loaded)) {
    AssertionFailed("Can't set the popup frame's menu", kViewPupModule, 528);
    ::DestroyMenu(loaded);
  }
}

void StripMenuBarMnemonics(HMENU bar) {
  if (!bar) return;
  for (int pos = 0; pos < ::GetMenuItemCount(bar); ++pos) {
    char text[256];
    if (!::GetMenuStringA(bar, static_cast<UINT>(pos), text, 255, MF_BYPOSITION)) break;
    char* amp = std::strchr(text, '&');
    if (!amp) continue;
    std::memmove(amp, amp + 1, std::strlen(amp + 1) + 1);
    const UINT id = ::GetMenuItemID(bar, pos);
    HMENU popup = ::GetSubMenu(bar, pos);
    const UINT flags = ::GetMenuState(bar, static_cast<UINT>(pos), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
    // Removing a popup item keeps its popup; it is put back with the new text.
    ::RemoveMenu(bar, static_cast<UINT>(pos), MF_BYPOSITION);
    if (popup) {
      ::InsertMenuA(bar, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING | flags, id, text);
      ::ModifyMenuA(bar, static_cast<UINT>(pos), MF_BYPOSITION | MF_POPUP | flags, reinterpret_cast<UINT_PTR>(popup),
                    text);
    } else {
      ::InsertMenuA(bar, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING | flags, id, text);
    }
  }
}

void cPopupFrame::StripMnemonics() {
  if (m_hWnd) StripMenuBarMnemonics(cpNCGetMenu(m_hWnd));
}

void cPopupFrame::AdjustSystemMenu() {
  HMENU menu = m_hWnd ? ::GetSystemMenu(m_hWnd, FALSE) : nullptr;
  if (!menu) {
    AssertionFailed("No System menu to adjust.", kViewPupModule, 580);
    return;
  }
  for (int pos = ::GetMenuItemCount(menu) - 1; pos >= 1; --pos) {
    const UINT id = ::GetMenuItemID(menu, pos);
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION);
    if (id == kViewPupClose) {
      ::DeleteMenu(menu, static_cast<UINT>(pos), MF_BYPOSITION);
      break;
    }
    if ((id == 0 && (state & MF_SEPARATOR)) || id == 0 || id == kViewPupTaskList)
      ::DeleteMenu(menu, static_cast<UINT>(pos), MF_BYPOSITION);
  }
  ::AppendMenuA(menu, MF_STRING, kViewPupClose, "&Close");
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu, MF_STRING, kPopupWindowListCommand, "&Window List...");
}

void cPopupFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  cPaintedFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
  HMENU menu = popup->m_hMenu;
  if (sysMenu) {
    iKeyStates* keys = static_cast<iKeyStates*>(GetAppInterface(kIidKeyStates));
    if (keys) {
      cStr name;
      if (keys->GetVerbKeyText(kPopupCloseVerb, &name) && name.GetText()[0]) {
        cStr text("&Close\t");
        text += name.GetText();
        ::ModifyMenuA(menu, kViewPupClose, MF_BYCOMMAND | MF_STRING, kViewPupClose, text.GetText());
      }
      keys->Release();
    }
  }
  if (!m_view || !m_view->GetDescriptor()) return;
  const UINT first = ::GetMenuItemID(menu, 0);
  UINT low = 0, high = 0;
  int which = 0;
  if (first == 6098) which = 1, low = 6198, high = 6229;
  else if (first == 4296) which = 2, low = 4354, high = 4357;
  else if (first == 4346) which = 3, low = 4358, high = 4366;
  if (!which) return;
  const int count = ::GetMenuItemCount(menu);
  int position = 1;
  for (; position < count; ++position) {
    const UINT id = ::GetMenuItemID(menu, position);
    if (id >= low && id <= high) {
      position -= 1;
      break;
    }
  }
  if (position > count) position = count;
  if (which == 1) {
    if (m_macroManager) m_macroManager->InsertMacroList(menu, position);
    return;
  }
  iBufferCommands* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  if (!buffers) return;
  if (which == 2) buffers->FillRecentFiles(menu, position);
  else buffers->FillBufferWindows(menu, position);
  buffers->Release();
}

void cPopupFrame::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
  cPaintedFrameWnd::OnMenuSelect(item, flags, menu);
  sViewPupState& st = ViewPupState();
  if (flags == 0xFFFF && menu == nullptr) {
    st.highlighted = 0;
  } else {
    st.highlighted = item;
    st.highlightedFromMenu = menu ? 1 : 0;
  }
}

BOOL cPopupFrame::OnNcActivate(BOOL active) {
  if (active) ViewPupState().active = this;
  const BOOL result = static_cast<BOOL>(Default());
  if (active) {
    if (!m_menuHelpHook) InstallMenuHelpHook();
  } else if (m_menuHelpHook) {
    RemoveMenuHelpHook();
  }
  return result;
}

void cPopupFrame::InstallMenuHelpHook() {
  sViewPupState& st = ViewPupState();
  if (st.hook) ::UnhookWindowsHookEx(st.hook);
  st.hook = ::SetWindowsHookExA(WH_KEYBOARD, PopupMenuHelpHook, nullptr, ::GetCurrentThreadId());
  m_menuHelpHook = st.hook ? 1 : 0;
}

void cPopupFrame::RemoveMenuHelpHook() {
  sViewPupState& st = ViewPupState();
  if (st.hook) ::UnhookWindowsHookEx(st.hook);
  st.hook = nullptr;
  st.highlighted = 0;
  m_menuHelpHook = 0;
}

LRESULT CALLBACK PopupMenuHelpHook(int code, WPARAM key, LPARAM keyData) {
  sViewPupState& st = ViewPupState();
  if (!st.highlighted || code < 0 || code == HC_NOREMOVE || key != VK_F1 || !st.active)
    return ::CallNextHookEx(st.hook, code, key, keyData);
  // Only the press is turned into help; the release of F1 goes nowhere either.
  if (!(keyData & 0x80000000)) ::PostMessageA(st.active->m_hWnd, WM_POPUP_MENUHELP, st.highlighted, 0);
  st.highlighted = 0;
  return 1;
}

LRESULT cPopupFrame::OnMenuHelp(WPARAM wParam, LPARAM) {
  sViewPupState& st = ViewPupState();
  iExecutor* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  const uint16_t verb = executor ? executor->VerbIdFromCommandId(static_cast<uint16_t>(wParam)) : 0;
  if (executor) executor->Release();
  iHelpServices* help = st.help ? st.help : m_helpServices;
  if (!help) return 0;
  if (verb == 0 && st.highlightedFromMenu) help->ShowHelp(kPopupMenuHelpContext);
  else help->HelpOnCommand(verb);
  return 0;
}

void cPopupFrame::SubclassChildren(HWND window) {
  if (!window) window = m_hWnd;
  if (!window) return;
  sViewPupState& st = ViewPupState();
  auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
  if (current != PopupChildWndProc && !st.subclassed.count(window)) {
    st.subclassed[window] = sViewPupSubclass{current, this};
    ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PopupChildWndProc));
  }
  if (HWND child = ::GetWindow(window, GW_CHILD)) SubclassChildren(child);
  if (window != m_hWnd) {
    for (HWND next = ::GetWindow(window, GW_HWNDNEXT); next; next = ::GetWindow(next, GW_HWNDNEXT)) {
      auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(next, GWLP_WNDPROC));
      if (proc != PopupChildWndProc && !st.subclassed.count(next)) {
        st.subclassed[next] = sViewPupSubclass{proc, this};
        ::SetWindowLongPtrA(next, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PopupChildWndProc));
      }
      if (HWND child = ::GetWindow(next, GW_CHILD)) SubclassChildren(child);
    }
  }
}

LRESULT CALLBACK PopupChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  sViewPupState& st = ViewPupState();
  if (st.help && st.help->FilterWindowMessage(window, message, wParam, lParam)) return 1;
  auto it = st.subclassed.find(window);
  const bool known = it != st.subclassed.end();
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == kViewPupKeyMenu) {
    // Found once and kept; looked for again only while there is none (or it went away).
    if (!st.mainWindow || !::IsWindow(st.mainWindow)) st.mainWindow = ::FindWindowA(kViewPupMainClass, nullptr);
    if (st.mainWindow) return ::SendMessageA(st.mainWindow, WM_SYSCOMMAND, kViewPupForwardedKeyMenu, lParam) == 0 ? 1 : 0;
    if (known) return 1;
  }
  if (!known) return 0;
  const sViewPupSubclass record = it->second;
  if (message == WM_SETCURSOR && record.frame->View()) {
    if (int cursor = record.frame->View()->CursorOperation()) {
      ::SetCursor(reinterpret_cast<HCURSOR>(static_cast<intptr_t>(cursor)));
      return 0;
    }
  }
  // The record goes with the window; the previous procedure sees the window's last message.
  if (message == WM_NCDESTROY) st.subclassed.erase(window);
  return ::CallWindowProcA(record.previous, window, message, wParam, lParam);
}

cPopupFrame* cPopupFrame::ActiveFrame() { return ViewPupState().active; }
UINT cPopupFrame::HighlightedItem() { return ViewPupState().highlighted; }

cPopupFrame* cPopupFrame::FromWindow(HWND frame) {
  return dynamic_cast<cPopupFrame*>(CWnd::FromHandlePermanent(frame));
}

HWND cPopupFrame::MakeForView(PlugView* view, HWND parent) {
  auto* frame = new cPopupFrame(view, parent ? CWnd::FromHandle(parent) : nullptr);
  if (!frame->m_hWnd) {
    // The view stays the caller's when the frame never came to be.
    frame->m_view = nullptr;
    delete frame;
    return nullptr;
  }
  return frame->m_hWnd;
}

void cPopupFrame::FinishForView(HWND frameWindow, HWND viewWindow) {
  cPopupFrame* frame = FromWindow(frameWindow);
  if (!frame) return;
  frame->SetViewWindow(viewWindow);
  frame->Layout();
  frame->SubclassChildren(nullptr);
}
