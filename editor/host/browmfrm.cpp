// The standalone application's main frame and its windows (see browmfrm.h).
#include "browmfrm.h"

#include <string>
#include <vector>

#include "apphost.h"
#include "appfw/modulestate.h"
#include "bevel.h"
#include "browapp.h"
#include "dbgutil.h"
#include "ebwrec.h"
#include "macroman.h"
#include "filespec.h"
#include "nefont.h"
#include "pf/uiservices.h"
#include "resblock.h"
#include "viewpup.h"
#include "yield.h"

namespace {

constexpr char kBrowMfrmModule[] = "browmfrm";
constexpr DWORD kBrowMfrmMainStyle = 0x84090000;  // popup, clip siblings, system menu, maximize box
constexpr DWORD kBrowMfrmLauncherStyle = 0x00CA8000;
constexpr uint32_t kBrowMfrmOpenFlags = 0x767;
constexpr uint16_t kBrowMfrmExitVerb = 141;

// The cast is unchecked, so the id has to be the one that belongs to T. The result may be null;
// callers test it and release it when they are done.
template <class T>
T* BrowMfrmInterface(uint16_t id) {
  return static_cast<T*>(GetAppInterface(id));
}

}  // namespace

namespace browmfrm_local {
// The registered messages the frame answers, numbered when the first frame is made (not when the
// module loads: registering talks to the desktop, which a program sets up in its own start).
UINT g_recordingDone = 0;
UINT g_debugHelp = 0;
}  // namespace browmfrm_local

// ---- the main frame ----

BEGIN_MESSAGE_MAP(cBrowserMainFrame, CFrameWnd)
ON_MESSAGE(WM_MAINFRAME_PASSACTIVATION, OnPassActivation)
ON_WM_SETFOCUS()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_DROPFILES()
ON_WM_ENABLE()
ON_WM_QUERYENDSESSION()
ON_WM_ENDSESSION()
ON_REGISTERED_MESSAGE(browmfrm_local::g_recordingDone, OnRecordingDone)
ON_REGISTERED_MESSAGE(browmfrm_local::g_debugHelp, OnDebugHelp)
END_MESSAGE_MAP()

cBrowserMainFrame::cBrowserMainFrame() {
  // The message map refers to these variables, so they must hold their numbers before the window
  // receives messages. The zero test lets later frames reuse the numbers.
  if (!browmfrm_local::g_recordingDone) browmfrm_local::g_recordingDone = RecordingDoneMessage();
  if (!browmfrm_local::g_debugHelp) browmfrm_local::g_debugHelp = cMacroManager::GetHelpMessage();
  // This reference is held for the life of the frame and released in the destructor.
  m_hostServices = BrowMfrmInterface<iHostServices>(kIidHostServices);
}

cBrowserMainFrame::~cBrowserMainFrame() {
  if (m_hostServices) m_hostServices->Release();
}

// Without host services the frame counts as standalone, so closing and session end then take the
// standalone path.
bool cBrowserMainFrame::Hosted() { return m_hostServices && m_hostServices->IsHosted(); }

// The resource handle is set before the window is made. The default rectangle given here does not
// last: PreCreateWindow replaces position and size.
BOOL cBrowserMainFrame::CreateMain(const char* title) {
  AfxSetResourceHandle(CommtoolModule());
  return Create(kBrowserMainClass, title, kBrowMfrmMainStyle, rectDefault, nullptr, nullptr, 0, nullptr);
}

BOOL cBrowserMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASSA wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = CommtoolModule();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kBrowserMainClass;
  WNDCLASSA existing{};
  // The class is registered only if this module does not have it yet, so a second frame or a
  // repeated call does no harm. The assertion fires only when the class is missing and registering
  // it fails as well.
  if (!GetClassInfoA(CommtoolModule(), kBrowserMainClass, &existing) && !RegisterClassA(&wc))
    AssertionFailed("Can't register the main window class", kBrowMfrmModule, 208);
  // On a 1920 x 1080 screen this puts the 1 x 1 window at 960, 540.
  cs.x = GetSystemMetrics(SM_CXSCREEN) / 2;
  cs.y = GetSystemMetrics(SM_CYSCREEN) / 2;
  cs.cx = 1;
  cs.cy = 1;
  cs.style = kBrowMfrmMainStyle;
  cs.lpszClass = kBrowserMainClass;
  return CFrameWnd::PreCreateWindow(cs);
}

void cBrowserMainFrame::ActivateFrame(int) {
  ::MoveWindow(m_hWnd, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, FALSE);
  // The caller's show command is ignored: the host state alone decides between hidden and shown.
  CFrameWnd::ActivateFrame(Hosted() ? SW_HIDE : SW_SHOW);
}

// Dropped files are accepted only once the base class has succeeded; OnDestroy takes the
// acceptance back.
BOOL cBrowserMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* context) {
  if (!CFrameWnd::OnCreateClient(lpcs, context)) return FALSE;
  ::DragAcceptFiles(m_hWnd, TRUE);
  return TRUE;
}

// The end of this window ends the thread's message loop.
void cBrowserMainFrame::PostNcDestroy() {
  ::PostQuitMessage(0);
  CFrameWnd::PostNcDestroy();
}

BOOL cBrowserMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Without a browser document the application's routing (macros, then the executor) comes first.
  if (nCode == CN_COMMAND && !pHandlerInfo) {
    // A non-null pHandlerInfo only asks who would handle a command, so such queries skip the
    // application and go to the base class. A command the application takes does not reach the
    // frame's own routing.
    if (cBrowserApp* app = TheBrowserApp(); app && app->OnCmdMsg(nID, 0, nullptr, nullptr)) return TRUE;
  }
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT cBrowserMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A command the frame carried out answers zero, one nobody took answers 1.
  if (message == WM_COMMAND) return OnCommand(wParam, lParam) ? 0 : 1;
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT cBrowserMainFrame::OnPassActivation(WPARAM, LPARAM) {
  g_yield.ActivateNext(nullptr);
  return 0;
}

// The end of a keystroke recording, which the recording command posts.
LRESULT cBrowserMainFrame::OnRecordingDone(WPARAM, LPARAM) {
  cBrowserApp* app = TheBrowserApp();
  return app ? app->OnRecordingDone() : 0;
}

// A help request of the scripting kit's windows: the macro manager takes it while it exists.
LRESULT cBrowserMainFrame::OnDebugHelp(WPARAM wParam, LPARAM lParam) {
  if (cMacroManager* macros = TheMacroManager()) macros->ShowScriptHelp(m_hWnd, wParam, lParam);
  return 0;
}

// Posted rather than carried out here, so that the activation moves on after the focus change in
// progress has finished.
void cBrowserMainFrame::OnSetFocus(CWnd*) { PostMessage(WM_MAINFRAME_PASSACTIVATION, 0, 0); }

// Closes without asking for the host state; OnClose and OnEndSession make that test first.
void cBrowserMainFrame::StandaloneClose() { CFrameWnd::OnClose(); }

void cBrowserMainFrame::OnClose() {
  // While hosted a close request is dropped and the frame stays.
  if (Hosted()) return;
  StandaloneClose();
}

void cBrowserMainFrame::OnDestroy() {
  ::DragAcceptFiles(m_hWnd, FALSE);
  CFrameWnd::OnDestroy();
}

// Static, so that the launcher can use it without a main frame. The drop is finished even when
// there are no buffer commands, so the caller must not use the handle afterwards.
void cBrowserMainFrame::OpenDroppedFiles(HDROP drop) {
  iBufferCommands* buffers = BrowMfrmInterface<iBufferCommands>(kIidBufferCommands);
  if (buffers) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // The whole name, however long.
      const UINT length = ::DragQueryFileA(drop, i, nullptr, 0);
      if (!length) continue;
      // The length leaves out the terminating zero: a name of 8 characters needs a buffer of 9.
      std::vector<char> name(length + 1);
      if (!::DragQueryFileA(drop, i, name.data(), length + 1)) continue;
      cFileSpec file;
      file.SetPath(name.data());
      if (file.Exists()) buffers->OpenFile(name.data(), kBrowMfrmOpenFlags, -1, nullptr);
    }
  }
  ::DragFinish(drop);
  if (buffers) buffers->Release();
}

void cBrowserMainFrame::OnDropFiles(HDROP drop) { OpenDroppedFiles(drop); }

void cBrowserMainFrame::OnEnable(BOOL enable) {
  iModalState* modal = BrowMfrmInterface<iModalState>(kIidModalState);
  // While the modal state reports a modal window, the yield object's flag is left as it is.
  // Otherwise, also when there is no such interface, the flag follows the frame: disabling sets
  // it, enabling clears it.
  if (!modal || !modal->IsModal()) g_yield.SetModalDisabled(!enable);
  CFrameWnd::OnEnable(enable);
  if (modal) modal->Release();
}

// A standalone application refuses the end of the session while the advise holder reports a
// nonzero count. When hosted, or without a holder, the base class decides.
BOOL cBrowserMainFrame::OnQueryEndSession() {
  if (!Hosted()) {
    iAppAdviseHolder* holder = BrowMfrmInterface<iAppAdviseHolder>(kIidAppAdviseHolderId);
    if (holder) {
      const int32_t objects = holder->Query();
      holder->Release();
      if (objects) return FALSE;
    }
  }
  return CFrameWnd::OnQueryEndSession();
}

void cBrowserMainFrame::OnEndSession(BOOL ending) {
  // ending is FALSE when the session end was called off, and then nothing may be closed.
  if (Hosted() || !ending) return;
  StandaloneClose();
  CFrameWnd::OnEndSession(ending);
}

// ---- the launcher ----

BEGIN_MESSAGE_MAP(cLauncher, CFrameWnd)
ON_WM_INITMENUPOPUP()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_SETCURSOR()
ON_WM_DROPFILES()
END_MESSAGE_MAP()

BOOL cLauncher::CreateLauncher(CWnd* mainWindow) {
  AfxSetResourceHandle(CommtoolModule());
  // The style given here is replaced in PreCreateWindow, which also sets the fixed position and
  // size.
  if (!LoadFrame(kLauncherId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, mainWindow, nullptr)) return FALSE;
  ActivateFrame(-1);
  return TRUE;
}

BOOL cLauncher::PreCreateWindow(CREATESTRUCT& cs) {
  cs.x = 0;
  cs.y = 0;
  cs.cx = 350;
  cs.cy = 97;
  cs.style = kBrowMfrmLauncherStyle;
  // A class of its own, so that the launcher is found by name.
  WNDCLASSA wc{};
  // Looking the class up first allows this function to run more than once during creation.
  if (!GetClassInfoA(CommtoolModule(), kLauncherClass, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = CommtoolModule();
    wc.hIcon = LoadIconA(CommtoolModule(), MAKEINTRESOURCEA(19));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour used as a class brush has to be given as its index plus one, which keeps it
    // apart from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kLauncherClass;
    RegisterClassA(&wc);
  }
  cs.lpszClass = kLauncherClass;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL cLauncher::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* context) {
  if (!m_toolBar.Create(this, kLauncherId)) return FALSE;
  // The sizes are those of a button and of its image, in this order.
  m_toolBar.SetSizes(SIZE{54, 54}, SIZE{46, 42});
  // Sizes changed after the buttons were loaded: their images are taken again at the new size.
  m_toolBar.LoadButtons(kLauncherId);
  // The bar's window is made 400 wide, more than the launcher's 350, so it reaches past the right
  // edge. RecalcLayout does nothing, so this placement is not undone later.
  m_toolBar.SetHeight(56);
  ::MoveWindow(m_toolBar.m_hWnd, 0, 0, 400, 57, TRUE);
  ::ShowWindow(m_toolBar.m_hWnd, SW_SHOW);
  if (iEditorState* state = BrowMfrmInterface<iEditorState>(kIidEditorState)) {
    sEditorStateRecord* record = state->GetStateRecord();
    // Mnemonics are stripped only when the state record exists and its setting is 0. The menu bar
    // has to be redrawn because its texts changed.
    if (record && record->menuMnemonics == 0) {
      StripMenuBarMnemonics(::GetMenu(m_hWnd));
      ::DrawMenuBar(m_hWnd);
    }
    state->Release();
  }
  ::DragAcceptFiles(m_hWnd, TRUE);
  return CFrameWnd::OnCreateClient(lpcs, context);
}

void cLauncher::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
  // The system menu also comes with an index, so without this test it could be given the macro or
  // recent file list.
  if (sysMenu) return;
  if (index == 1) {
    if (iMacroManager* macros = BrowMfrmInterface<iMacroManager>(kIidMacroManager)) {
      macros->InsertMacroList(popup->m_hMenu, 3);
      macros->Release();
    }
  } else if (index == 0) {
    if (iBufferCommands* buffers = BrowMfrmInterface<iBufferCommands>(kIidBufferCommands)) {
      buffers->FillRecentFiles(popup->m_hMenu, 14);
      buffers->Release();
    }
  }
}

// Answering TRUE tells Windows that the background is done, so the class brush is not painted.
BOOL cLauncher::OnEraseBkgnd(CDC*) { return TRUE; }

// Closing only runs the exit verb; the base class is not called, so this handler does not destroy
// the window itself.
void cLauncher::OnClose() {
  if (iExecutor* executor = BrowMfrmInterface<iExecutor>(kIidExecutor)) {
    executor->ExecuteVerb(kBrowMfrmExitVerb, nullptr);
    executor->Release();
  }
}

// m_minimized remembers the last state, so that only the first size message after minimizing makes
// the second call: minimized, restored, restored gives true, then false, then no call.
void cLauncher::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  if (type == SIZE_MINIMIZED) {
    m_minimized = 1;
    g_yield.ShowOwnedWindows(true);
  } else if (m_minimized) {
    m_minimized = 0;
    g_yield.ShowOwnedWindows(false);
  }
}

BOOL cLauncher::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  // A disabled launcher goes straight to the default handling and skips the frame's own cursor
  // handling.
  if (!IsWindowEnabled()) return static_cast<BOOL>(Default());
  return CFrameWnd::OnSetCursor(window, hitTest, message);
}

// The drop goes to the main window if there is one, and the receiver then has to finish it. Only
// without a main window is it opened and finished here, so that the handle is not freed twice.
void cLauncher::OnDropFiles(HDROP drop) {
  cBrowserApp* app = TheBrowserApp();
  HWND main = app ? app->MainWindow() : nullptr;
  if (main) ::SendMessageA(main, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  else cBrowserMainFrame::OpenDroppedFiles(drop);
}

// ---- the splash window ----

BEGIN_MESSAGE_MAP(cSplashWindow, CFrameWnd)
ON_WM_PAINT()
ON_WM_ENABLE()
END_MESSAGE_MAP()

cSplashWindow::~cSplashWindow() {
  if (m_picture) DeleteObject(m_picture);
}

BOOL cSplashWindow::CreateSplash() {
  AfxSetResourceHandle(CommtoolModule());
  // Loaded before the window is created, because OnCreateClient runs during Create and takes the
  // window's size from the picture.
  m_picture = LoadBitmapA(CommtoolModule(), MAKEINTRESOURCEA(102));
  if (!Create(nullptr, "", WS_POPUP, rectDefault, nullptr, nullptr, 0, nullptr)) return FALSE;
  // The creator's variable is written only after the window exists; a failed creation leaves it
  // unchanged.
  if (m_ownerSlot) *m_ownerSlot = m_hWnd;
  return TRUE;
}

BOOL cSplashWindow::PreCreateWindow(CREATESTRUCT& cs) {
  // A class of its own, so that the picture is found by name.
  WNDCLASSA wc{};
  if (!GetClassInfoA(CommtoolModule(), kSplashClass, &wc)) {
    // No background brush is set, so nothing is painted under the picture before OnPaint draws it.
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = CommtoolModule();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kSplashClass;
    RegisterClassA(&wc);
  }
  cs.lpszClass = kSplashClass;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL cSplashWindow::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* context) {
  // Stays zero without a picture, which gives a window of no size. A picture of 400 x 300 on a
  // 1920 x 1080 screen is placed at 760, 390.
  BITMAP bm{};
  if (m_picture) GetObjectA(m_picture, sizeof bm, &bm);
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  ::MoveWindow(m_hWnd, (cx - bm.bmWidth) / 2, (cy - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, FALSE);
  return CFrameWnd::OnCreateClient(lpcs, context);
}

void cSplashWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (m_picture) {
    BITMAP bm{};
    GetObjectA(m_picture, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, m_picture);
    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The picture must be out of the memory context before that goes, since the destructor deletes
    // the bitmap later and a selected bitmap cannot be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  // Lets the picture show through between the letters.
  SetBkMode(dc, TRANSPARENT);
  cResBlock block(110, CommtoolModule());
  const auto* data = static_cast<const uint8_t*>(block.Lock());
  const size_t size = data ? block.GetSize() : 0;
  // Three items {x, y, text}; every read stays inside the resource.
  size_t at = 0;
  // Each item is x and y as 16-bit values, low byte first, then text up to a zero byte. The bytes
  // 10, 0, 20, 0, 'H', 'i', 0 give "Hi" at 10, 20, and the next item starts at offset 7. A
  // resource that could not be locked has size 0 and draws no text.
  for (int item = 0; item < 3 && at + 4 < size; ++item) {
    // The cast to 16 bits keeps the sign: the bytes 0xFE, 0xFF give -2.
    const int x = static_cast<int16_t>(data[at] | (data[at + 1] << 8));
    const int y = static_cast<int16_t>(data[at + 2] | (data[at + 3] << 8));
    at += 4;
    size_t end = at;
    while (end < size && data[end]) ++end;
    const std::string text(reinterpret_cast<const char*>(data) + at, end - at);
    // Steps over the zero byte. A text that runs to the end of the resource without one puts the
    // offset past the size, which ends the loop.
    at = end + 1;
    // The first two items are drawn small and white, the third at size 16 in red.
    cFont font("Helv", item < 2 ? 8 : 16, 0);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    SetTextColor(dc, item < 2 ? RGB(255, 255, 255) : RGB(255, 0, 0));
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    // The font is taken out of the context before it goes out of scope at the end of this pass.
    SelectObject(dc, old);
  }
  ::EndPaint(m_hWnd, &ps);
}

void cSplashWindow::OnEnable(BOOL enable) {
  if (enable) return;
  // The creator's variable is cleared before the window goes, and the slot is forgotten so that
  // PostNcDestroy leaves the variable alone. DestroyWindow comes last because the object may
  // delete itself in it.
  if (m_ownerSlot) *m_ownerSlot = nullptr;
  m_ownerSlot = nullptr;
  DestroyWindow();
}

void cSplashWindow::PostNcDestroy() {
  if (m_ownerSlot && *m_ownerSlot == m_hWnd) *m_ownerSlot = nullptr;
  CFrameWnd::PostNcDestroy();
}
