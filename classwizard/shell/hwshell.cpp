// The class wizard's window set inside the editor library (see hwshell.h).
#include "hwshell.h"

#include <cstring>

#include "appobj.h"
#include "apphost.h"
#include "apprequests.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "optset.h"
#include "quillids.h"
#include "resblock.h"
#include "str.h"
#include "subdlg.h"
#include "winman.h"
#include "winutil.h"
#include "yield.h"

namespace {

constexpr char kShellSource[] = "hwshell";
constexpr char kDynFuncSource[] = "dynfunc";
const char* const kPageTitles[kHwPageCount] = {"Message Maps",      "Data Transfer",     "Class Information",
                                               "Automation Server", "Automation Client", "Gadgetwright"};
// The pages' help contexts, by index.
const int32_t kPageHelpContexts[kHwPageCount] = {9907, 9908, 9909, 9911, 9910, 9912};
constexpr UINT kCloseVerb = 147;
constexpr char kFrameClass[] = "Hookwright Frame";
// Posted to the frame: the window set goes once the message that hid it is done.
constexpr UINT kDestroySetMessage = WM_APP + 0x182;
// Posted to the frame when it was activated: the editor's buffers are saved and the model follows.
constexpr UINT kRefreshMessage = WM_APP + 0x183;
// While the environment is busy, the deferred requests are tried again at this pace.
constexpr UINT_PTR kDeferTimer = 0x4857;
constexpr UINT kDeferMs = 250;

// An interface of the application object, released when it goes.
template <class I>
class cAppUse {
 public:
  explicit cAppUse(uint16_t id) : m_p(static_cast<I*>(GetAppInterface(id))) {}
  ~cAppUse() {
    if (m_p) m_p->Release();
  }
  cAppUse(const cAppUse&) = delete;
  cAppUse& operator=(const cAppUse&) = delete;
  I* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  I* m_p;
};

// A function of an OLE library looked up by name the first time it is called; when the library
// or the function is missing, the fallback answers (each reports once).
template <class Fn>
class cDynFunc {
 public:
  cDynFunc(const char* library, const char* name, Fn fallback) : m_library(library), m_name(name), m_fallback(fallback) {}
  // The library stays loaded until the process ends: its objects (the OLE class table among
  // them) live as long as the process.
  Fn Get() {
    if (m_func) return m_func;
    if (!Bind()) {
      char text[256];
      std::snprintf(text, sizeof text, "Dynamic function %s not found in %s", m_name, m_library);
      AssertionFailed(text, kDynFuncSource, 50);
    }
    return m_func;
  }

 private:
  bool Bind() {
    if (m_tried) return m_func != nullptr && m_func != m_fallback;
    m_tried = true;
    // The layer maps the name to its own library, taken from its own folder only.
    m_module = LoadLibraryA(m_library);
    if (m_module) m_func = reinterpret_cast<Fn>(GetProcAddress(m_module, m_name));
    if (m_func) return true;
    m_func = m_fallback;
    return false;
  }
  const char* m_library;
  const char* m_name;
  Fn m_fallback;
  Fn m_func = nullptr;
  HMODULE m_module = nullptr;
  bool m_tried = false;
};

using OleInitializeFn = HRESULT (*)(void*);
using OleUninitializeFn = void (*)();

HRESULT OleInitializeFallback(void*) {
  static bool reported = false;
  if (!reported) {
    reported = true;
    AssertionFailed("Failed to locate \"OleInitialize()\" entry point", "hwdynole", 57);
  }
  return static_cast<HRESULT>(0x80004005);
}

void OleUninitializeFallback() {
  static bool reported = false;
  if (!reported) {
    reported = true;
    AssertionFailed("Failed to locate \"OleUninitialize()\" entry point", "hwdynole", 70);
  }
}

cDynFunc<OleInitializeFn>& OleInitializeFunc() {
  static cDynFunc<OleInitializeFn> f("ole32.dll", "OleInitialize", OleInitializeFallback);
  return f;
}
cDynFunc<OleUninitializeFn>& OleUninitializeFunc() {
  static cDynFunc<OleUninitializeFn> f("ole32.dll", "OleUninitialize", OleUninitializeFallback);
  return f;
}

// The main program's project when the editor runs inside it: its project manager's entries,
// found by name in the loaded library. False when there is no such library (the editor runs on its
// own); `path` empty when the main program has no project open.
bool HostProjectPath(std::string& path) {
  path.clear();
  HMODULE roster = GetModuleHandleA("roster");
  if (!roster) return false;
  using NameFn = void (*)(char*);
  using DirFn = const char* (*)();
  auto name = reinterpret_cast<NameFn>(GetProcAddress(roster, "GETPROJECTNAME"));
  auto dir = reinterpret_cast<DirFn>(GetProcAddress(roster, "GETPROJECTDIRECTORY"));
  if (!name || !dir) return false;
  char project[MAX_PATH + 1] = {};
  name(project);
  const char* folder = dir();
  if (*project && folder && *folder) path = std::string(folder) + project + ".prj";
  return true;
}

}  // namespace

HRESULT HwOleInitialize() { return OleInitializeFunc().Get()(nullptr); }
void HwOleUninitialize() { OleUninitializeFunc().Get()(); }

const sHookwrightMessages& HookwrightMessages() {
  static const sHookwrightMessages m = {
      RegisterWindowMessageA("HookwrightLockApp"),           RegisterWindowMessageA("HookwrightIsAppBusy"),
      RegisterWindowMessageA("HookwrightSwitchToCallwright"), RegisterWindowMessageA("HookwrightShowDialog"),
      RegisterWindowMessageA("HookwrightShowCtrlId"),        RegisterWindowMessageA("HookwrightShowMenuOrAccelId"),
      RegisterWindowMessageA("HookwrightGetClassInfo"),      RegisterWindowMessageA("HookwrightCancelParse")};
  return m;
}

// ---- the frame ----

class cClassWizardFrame final : public CFrameWnd {
 public:
  explicit cClassWizardFrame(cClassWizard& wizard) : m_wizard(wizard) {}

 protected:
  // A window class of its own, found by name.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    WNDCLASSA wc{};
    if (!GetClassInfoA(CommtoolModule(), kFrameClass, &wc)) {
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = AfxWndProc;
      wc.hInstance = CommtoolModule();
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = kFrameClass;
      RegisterClassA(&wc);
    }
    cs.lpszClass = kFrameClass;
    return CFrameWnd::PreCreateWindow(cs);
  }

  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    const sHookwrightMessages& m = HookwrightMessages();
    if (message == m.lockApp || message == m.isAppBusy || message == m.switchPage || message == m.showDialog ||
        message == m.showCtrlId || message == m.showMenuOrAccelId || message == m.getClassInfo ||
        message == m.cancelParse)
      return m_wizard.OnRegisteredMessage(message, wp, lp);
    switch (message) {
      case WM_TIMER:
        if (wp == kDeferTimer) {
          m_wizard.RetryDeferred();
          return 0;
        }
        break;
      case kDestroySetMessage:
        if (!::IsWindowVisible(m_hWnd)) m_wizard.DestroyHiddenWindowSet();
        return 0;
      case kRefreshMessage:
        m_wizard.RefreshAfterActivation();
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) m_wizard.FrameActivated(reinterpret_cast<HWND>(lp));
        break;
      case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_CLOSE) {
          m_wizard.SaveAndHide();
          return 0;
        }
        break;
      case WM_CLOSE:
        // Closing the frame hides the window set; the model stays.
        m_wizard.SaveAndHide();
        return 0;
      case WM_INITMENUPOPUP:
        if (HIWORD(lp)) {
          const LRESULT r = CFrameWnd::WindowProc(message, wp, lp);
          UpdateCloseText(reinterpret_cast<HMENU>(wp));
          return r;
        }
        break;
      default:
        break;
    }
    return CFrameWnd::WindowProc(message, wp, lp);
  }
  void PostNcDestroy() override {
    m_wizard.FrameDestroyed();
    delete this;
  }

 private:
  // "&Close" with the key of the editor's Close Window verb, when one is bound.
  void UpdateCloseText(HMENU menu) {
    std::string text = "&Close";
    if (cAppUse<iKeyStates> keys(kIidKeyStates); keys) {
      cStr key;
      if (keys->GetVerbKeyText(kCloseVerb, &key) && key.GetText() && *key.GetText())
        text += std::string("\t") + key.GetText();
    }
    ModifyMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, text.c_str());
  }
  cClassWizard& m_wizard;
};

// ---- the splash pane ----

class cClassWizard::cSplash {
 public:
  cSplash() : m_pane(nullptr) {
    if (m_pane.Create()) m_pane.ShowWindow(SW_SHOWNORMAL);
  }
  ~cSplash() {
    if (m_pane.GetSafeHwnd()) m_pane.DestroyWindow();
  }

 private:
  cClassWizardInitDialog m_pane;
};

// ---- pages ----

cClassWizardPage::cClassWizardPage(cClassWizard& wizard, UINT templateId, int index)
    : CFormView(templateId), m_wizard(wizard), m_index(index) {}

BOOL cClassWizardPage::Create(const char* name, CWnd* frame, UINT id) {
  return CFormView::Create(nullptr, name, WS_CHILD, CRect(0, 0, 0, 0), frame, id, nullptr);
}

void cClassWizardPage::Setup() {
  HWND list = Item(10151);
  for (const char* title : kPageTitles) ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
  ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(m_index), 0);
  // F1 on the page shows its help: the page registered with the help services until it goes.
  if (cAppUse<iHelpServices> help(kIidHelpServices); help && m_index >= 0 && m_index < kHwPageCount)
    help->RegisterWindow(m_hWnd, kPageHelpContexts[m_index], 2, nullptr);
  ProjectStateUpdate();
}

void cClassWizardPage::ProjectStateUpdate() {
  Enable(10131, !m_wizard.ProjectPath().empty());  // "Add &Class..."
  OnProjectChanged(m_wizard.ProjectPath().empty());
}

LRESULT cClassWizardPage::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_DESTROY)
    if (cAppUse<iHelpServices> help(kIidHelpServices); help) help->UnregisterWindow(m_hWnd);
  if (message == WM_COMMAND && lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (id == 10151 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
      const int row = static_cast<int>(::SendMessageA(Item(10151), LB_GETCURSEL, 0, 0));
      if (row >= 0) m_wizard.SelectPage(row);
      ::SendMessageA(Item(10151), LB_SETCURSEL, static_cast<WPARAM>(m_index), 0);
      return 0;
    }
    if (id == 10325 && code == BN_CLICKED) {
      m_wizard.SaveAndHide();
      return 0;
    }
    if (id == 10131 && code == BN_CLICKED) {
      if (RunAddClassDialog(m_wizard) == IDOK) {
        m_wizard.RefreshOtherPages(nullptr);
        OnActivated();
      }
      return 0;
    }
    if (OnControl(id, code)) return 0;
  }
  return CFormView::WindowProc(message, wp, lp);
}


// ---- the launcher ----

cClassWizard::cClassWizard() : tQuillComponent("class-wizard launcher", kIidClassWizard) { SetProject(""); }

cClassWizard::~cClassWizard() {
  CloseWindowSet();
  m_splash.reset();
}

void cClassWizard::SetProject(const std::string& path) {
  if (!path.empty() && path == m_projectPath && m_model) return;
  m_model = std::make_unique<cProjectParser>(*this);
  m_projectPath = path;
  m_loaded = false;
}

int32_t cClassWizard::OpenProject(const char* path) {
  ForgetProject();
  if (!path) {
    AssertionFailed("OpenProject without a path", kShellSource, 120);
    return kQuillOutOfRange;
  }
  std::string prj = path;
  const size_t slash = prj.find_last_of("\\/");
  const size_t dot = prj.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) prj.erase(dot);
  prj += ".prj";
  QuillTrace("class wizard: project \"%s\"", path);
  SetProject(prj);
  if (m_frame) {
    EnsureProjectLoaded();
    for (cClassWizardPage* p : m_pages)
      if (p) p->OnProjectChanged(false);
  }
  return kQuillOk;
}

int32_t cClassWizard::CloseProject() {
  QuillTrace("class wizard: project closed");
  ForgetProject();
  return kQuillOk;
}

void cClassWizard::ForgetProject() {
  const bool wasLoaded = m_loaded;
  SetProject("");
  if (wasLoaded && m_frame)
    for (cClassWizardPage* p : m_pages)
      if (p) p->OnProjectChanged(true);
}

iMessageMapsRequests* cClassWizard::Requests() const { return dynamic_cast<iMessageMapsRequests*>(m_pages[0]); }

int32_t cClassWizard::TakeEditorRequest1(const char* dialogId, const char* controlId) {
  QuillTrace("class wizard: request 1 \"%s\" \"%s\"", dialogId ? dialogId : "", controlId ? controlId : "");
  if (!m_frame) return static_cast<int32_t>(0x80000008);
  EnsureProjectLoaded();
  iMessageMapsRequests* page = Requests();
  if (page && dialogId && page->ShowDialogClass(dialogId) && controlId && *controlId) page->ShowObjectId(controlId);
  return kQuillOk;
}

int32_t cClassWizard::TakeEditorRequest2(const char* menuId, const char* commandId) {
  QuillTrace("class wizard: request 2 \"%s\" \"%s\"", menuId ? menuId : "", commandId ? commandId : "");
  if (!m_frame) return static_cast<int32_t>(0x80000008);
  EnsureProjectLoaded();
  if (iMessageMapsRequests* page = Requests()) page->ShowCommandId(commandId ? commandId : "");
  return kQuillOk;
}

void cClassWizard::ShowSplash() {
  if (m_splash) AssertionFailed("A splash pane is shown already", kShellSource, 150);
  m_splash = std::make_unique<cSplash>();
}

void cClassWizard::HideSplash() { m_splash.reset(); }

void cClassWizard::EnsureProjectLoaded() {
  if (m_projectPath.empty()) return;
  if (m_loaded) {
    m_model->CheckForChangedFiles();
    return;
  }
  m_loaded = true;
  ShowSplash();
  g_yield.Pump();
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const bool ok = m_model->LoadProject(m_projectPath);
  SetCursor(before);
  QuillTrace("class wizard: loaded \"%s\"%s, %zu classes", m_projectPath.c_str(), ok ? "" : " (failed)",
             m_model->classes.size());
  g_yield.Pump();
  HideSplash();
}

bool cClassWizard::Show(bool show) {
  if (!show) {
    if (!m_frame) return true;
    // Hidden now; the windows go once the message that asked for it is done (a page's own
    // button may be what asked).
    ::ShowWindow(m_frame->GetSafeHwnd(), SW_HIDE);
    if (m_oleStarted) HwOleUninitialize();
    m_oleStarted = false;
    m_shown = false;
    ::PostMessageA(m_frame->GetSafeHwnd(), kDestroySetMessage, 0, 0);
    return true;
  }
  SaveEditorBuffers(true);
  // Inside the main program the class wizard follows the project it has open.
  if (std::string host; HostProjectPath(host) && !HwEqualNoCase(host, m_projectPath)) {
    if (host.empty()) CloseProject();
    else OpenProject(host.c_str());
  }
  if (!m_frame) {
    EnsureProjectLoaded();
    if (!CreateWindowSet()) {
      AssertionFailed("Unable to load Hookwright UI", kShellSource, 200);
      return false;
    }
  } else {
    EnsureProjectLoaded();
  }
  const HRESULT ole = HwOleInitialize();
  if (FAILED(ole)) AssertionFailed("OleInitialize failed", kShellSource, 210);
  m_oleStarted = SUCCEEDED(ole);
  HWND frame = m_frame->GetSafeHwnd();
  ::ShowWindow(frame, SW_SHOWNORMAL);
  ::SetForegroundWindow(frame);
  ::SetFocus(frame);
  m_shown = true;
  return true;
}

void cClassWizard::SaveEditorBuffers(bool untitledToo) {
  if (cAppUse<iAppRequests> requests(kIidAppRequests); requests) requests->SaveFiles(untitledToo ? TRUE : FALSE);
}

void cClassWizard::FrameActivated(HWND other) {
  HWND frame = FrameWindow();
  if (!frame || !m_shown || m_refreshing) return;
  // Coming back from the wizard's own boxes and dialogs is no return from the editor.
  for (HWND w = other; w; w = ::GetWindow(w, GW_OWNER))
    if (w == frame) return;
  m_refreshing = true;
  ::PostMessageA(frame, kRefreshMessage, 0, 0);
}

void cClassWizard::RefreshAfterActivation() {
  if (!m_shown) {
    m_refreshing = false;
    return;
  }
  // Only the named files: an untitled text is no source of the project, and asking for its
  // name each time the window comes back would be in the way.
  SaveEditorBuffers(false);
  if (m_loaded && m_model->CheckForChangedFiles() > 0) RefreshOtherPages(nullptr);
  m_refreshing = false;
}

bool cClassWizard::CreateWindowSet() {
  auto* frame = new cClassWizardFrame(*this);
  CWnd* owner = nullptr;
  if (cAppUse<iPlugInWindows> windows(kIidPlugInWindowsId); windows) owner = CWnd::FromHandle(windows->GetMainWindow());
  const DWORD style = (WS_OVERLAPPEDWINDOW | WS_POPUP) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  if (!frame->LoadFrame(6020, style | WS_MINIMIZEBOX, owner, nullptr)) {
    delete frame;
    MessageBoxA(nullptr, "Failed to create empty document.", kHwCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  m_frame = frame;
  HWND fw = frame->GetSafeHwnd();
  // The frame has no menu bar and no dialog edge inside.
  ::SetMenu(fw, nullptr);
  ::SetWindowLongA(fw, GWL_EXSTYLE, (::GetWindowLongA(fw, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE) | WS_EX_DLGMODALFRAME);
  ::SetWindowPos(fw, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ::SetWindowTextA(fw, kHwCaption);
  AdjustSystemMenu();
  m_current = 0;
  for (int i = 0; i < kHwPageCount; ++i) {
    cClassWizardPage* page = i == 0   ? CreateMessageMapsPage(*this)
                             : i == 1 ? CreateDataTransferPage(*this)
                             : i == 2 ? CreateClassInfoPage(*this)
                             : i == 3 ? CreateAutomationServerPage(*this)
                             : i == 4 ? CreateAutomationClientPage(*this)
                                      : CreateVbxPage(*this);
    const std::string name = "HW Form" + std::to_string(i + 1);
    if (!page->Create(name.c_str(), frame, kHwFirstPageId + static_cast<UINT>(i))) {
      AssertionFailed(("Failed to create Hookwright Form " + std::to_string(i + 1)).c_str(), kShellSource, 230);
      delete page;
      continue;
    }
    m_pages[i] = page;
    ::SetWindowTextA(page->GetSafeHwnd(), name.c_str());
    ::SetWindowLongA(page->GetSafeHwnd(), GWL_EXSTYLE,
                     ::GetWindowLongA(page->GetSafeHwnd(), GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
    ::SetWindowPos(page->GetSafeHwnd(), nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    page->OnInitialUpdate();
    page->Setup();
  }
  if (!m_pages[0]) return false;
  // The frame fits the page: the client area as large as the form.
  SIZE form{};
  {
    CSize total = m_pages[0]->GetTotalSize();
    form = {total.cx, total.cy};
  }
  // The frame's edges measured at the form's size, then added to it.
  ::SetWindowPos(fw, nullptr, 0, 0, form.cx, form.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  RECT outer{}, inner{};
  ::GetWindowRect(fw, &outer);
  ::GetClientRect(fw, &inner);
  RECT want = {0, 0, form.cx + (outer.right - outer.left) - inner.right, form.cy + (outer.bottom - outer.top) - inner.bottom};
  const int w = want.right - want.left, h = want.bottom - want.top;
  const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  ::SetWindowPos(fw, nullptr, (sx - w) / 2, (sy - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(m_pages[0]->GetSafeHwnd(), SW_SHOW);
  frame->SetActiveView(m_pages[0], FALSE);
  frame->RecalcLayout();
  return true;
}

void cClassWizard::CloseWindowSet() {
  if (!m_frame) return;
  m_frame->SetActiveView(nullptr, FALSE);
  m_frame->DestroyWindow();  // FrameDestroyed deletes the pages
}

void cClassWizard::FrameDestroyed() {
  // The pages' windows went with the frame's.
  for (cClassWizardPage*& p : m_pages) {
    delete p;
    p = nullptr;
  }
  m_frame = nullptr;
  m_shown = false;
  m_deferred.clear();  // their messages went with the frame
}

void cClassWizard::AdjustSystemMenu() {
  HMENU menu = ::GetSystemMenu(m_frame->GetSafeHwnd(), FALSE);
  if (!menu) {
    AssertionFailed("No System menu to adjust.", kShellSource, 260);
    return;
  }
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 1; --i) {
    const UINT id = ::GetMenuItemID(menu, i);
    if (id == SC_TASKLIST || id == 0) {
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    } else if (id == SC_CLOSE) {
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      break;
    }
  }
  ::AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close");
}

HWND cClassWizard::FrameWindow() const { return m_frame ? m_frame->GetSafeHwnd() : nullptr; }

cClassWizardPage* cClassWizard::SelectPage(int index) {
  if (!m_frame) return nullptr;
  cClassWizardPage* current = m_pages[m_current];
  if (!current || index < 0 || index >= kHwPageCount || !m_pages[index]) return current;
  if (index == m_current) return current;
  if (!current->CanLeave()) return current;
  cClassWizardPage* next = m_pages[index];
  // The visible page holds the id the frame lays out.
  const int a = ::GetDlgCtrlID(current->GetSafeHwnd()), b = ::GetDlgCtrlID(next->GetSafeHwnd());
  ::SetWindowLongA(current->GetSafeHwnd(), GWL_ID, b);
  ::SetWindowLongA(next->GetSafeHwnd(), GWL_ID, a);
  m_current = index;
  ::ShowWindow(next->GetSafeHwnd(), SW_SHOW);
  ::ShowWindow(current->GetSafeHwnd(), SW_HIDE);
  m_frame->SetActiveView(next, TRUE);
  m_frame->RecalcLayout();
  ::InvalidateRect(next->GetSafeHwnd(), nullptr, TRUE);
  next->OnActivated();
  return current;
}

bool cClassWizard::BroadcastToPages(const std::string& className, int skipIndex) {
  if (m_broadcastGuard) return false;
  ++m_broadcastGuard;
  for (cClassWizardPage* p : m_pages)
    if (p && p->Index() != skipIndex) p->OnModelChanged(className);
  --m_broadcastGuard;
  return true;
}

void cClassWizard::RefreshOtherPages(const cClassWizardPage* skip) {
  if (m_broadcastGuard || !m_frame) return;
  ++m_broadcastGuard;
  for (cClassWizardPage* p : m_pages)
    if (p && p != skip) p->Refresh();
  --m_broadcastGuard;
}

void cClassWizard::SaveAndHide() {
  // The shown page's pending changes are written first (the Automation Server's deletions).
  if (cClassWizardPage* page = m_frame ? m_pages[m_current] : nullptr) page->CanLeave();
  m_model->SaveAll();
  Show(false);
}

void cClassWizard::DestroyHiddenWindowSet() {
  if (!m_shown) CloseWindowSet();
}

LRESULT cClassWizard::OnRegisteredMessage(UINT message, WPARAM wp, LPARAM lp) {
  const sHookwrightMessages& m = HookwrightMessages();
  // The messages carrying addresses come from inside this process only (senders are our own
  // modules); an address of nothing is refused.
  if (message == m.lockApp || message == m.isAppBusy) {
    auto* out = reinterpret_cast<int*>(lp);
    if (!out) {
      MessageBoxA(FrameWindow(), "Bad Address evaluated in message", kHwCaption, MB_OK | MB_ICONSTOP);
      return 0;
    }
    if (message == m.isAppBusy) {
      *out = m_lock;
    } else if (m_lock == 0) {
      m_lock = 1;
      *out = 1;
    } else {
      *out = 0;
    }
    return 0;
  }
  if (message == m.cancelParse) {
    // Only tokens this window handed out: the message carries no address.
    OnDeferredOpen(static_cast<uint32_t>(lp));
    return 0;
  }
  if (message == m.switchPage) {
    int page = static_cast<int>(static_cast<intptr_t>(wp));
    page = page < 0 ? 0 : page > kHwPageCount - 1 ? kHwPageCount - 1 : page;
    SelectPage(page);
    m_lock = 0;
    if (HWND fw = FrameWindow()) ::BringWindowToTop(fw);
    return 0;
  }
  if (!m_lock) AssertionFailed("Hookwright request without the lock", kShellSource, 300);
  if (!lp) {
    MessageBoxA(FrameWindow(), "Bad Address evaluated in message", kHwCaption, MB_OK | MB_ICONSTOP);
    return 0;
  }
  m_model->newDialogQuestionOff = 0;
  m_model->CheckForChangedFiles();
  iMessageMapsRequests* page = Requests();
  const char* text = reinterpret_cast<const char*>(lp);
  if (message == m.getClassInfo) FillClassInfoRequest(*this, *reinterpret_cast<sClassInfoRequest*>(lp));
  else if (message == m.showDialog && page) page->ShowDialogClass(text);
  else if (message == m.showCtrlId && page) page->ShowObjectId(text);
  else if (message == m.showMenuOrAccelId && page) page->ShowCommandId(text);
  m_lock = 0;
  return 0;
}

int cClassWizard::ShowMessage(const char* caption, const char* text, unsigned buttons) {
  const bool splash = m_splash != nullptr;
  if (splash) HideSplash();
  const int answer = MessageBoxA(FrameWindow(), text, caption ? caption : kHwCaption, buttons);
  if (splash) {
    g_yield.Pump();
    ShowSplash();
    g_yield.Pump();
  }
  return answer;
}

bool cClassWizard::EnvironmentBusy() const {
  uint32_t mode = 0;
  if (m_modeWord) {
    mode = m_modeWord();
  } else if (cAppUse<iHostServices> host(kIidHostServices); host) {
    mode = host->GetMode();
  }
  return (mode & 3) != 0;
}

void cClassWizard::OpenSourceFile(const std::string& path) {
  HWND frame = FrameWindow();
  if (frame && EnvironmentBusy()) {
    // Told once the environment is idle: the request comes back until then.
    const uint32_t token = m_nextToken++;
    m_deferred[token] = path;
    QuillTrace("class wizard: changed \"%s\" (deferred)", path.c_str());
    ::SetTimer(frame, kDeferTimer, kDeferMs, nullptr);
    return;
  }
  QuillTrace("class wizard: changed \"%s\"", path.c_str());
  if (cAppUse<iAppAdviseHolder> advise(kIidAppAdviseHolderId); advise)
    advise->BroadcastEvent(1, reinterpret_cast<intptr_t>(path.c_str()), 0);
}

void cClassWizard::RetryDeferred() {
  HWND frame = FrameWindow();
  if (!frame || EnvironmentBusy()) return;
  ::KillTimer(frame, kDeferTimer);
  // Each waiting request goes through the queue by its token, in order.
  for (const auto& [token, path] : m_deferred)
    ::PostMessageA(frame, HookwrightMessages().cancelParse, 0, static_cast<LPARAM>(token));
}

void cClassWizard::OnDeferredOpen(uint32_t token) {
  auto it = m_deferred.find(token);
  if (it == m_deferred.end()) return;
  const std::string path = it->second;
  m_deferred.erase(it);
  OpenSourceFile(path);
}

void cClassWizard::OpenFileAtSelection(const std::string& path, const std::string& search) {
  // The line of the member's definition (the first line naming "Class::Member" followed by its
  // parameter list), counted from 1; the file's start when the member is not found.
  int line = -1;
  std::string text;
  if (HwReadFile(path, text)) {
    const std::vector<std::string> lines = HwTextLines(text);
    for (size_t i = 0; i < lines.size() && line < 0; ++i) {
      const size_t at = lines[i].find(search);
      if (at == std::string::npos) continue;
      size_t after = at + search.size();
      while (after < lines[i].size() && (lines[i][after] == ' ' || lines[i][after] == '\t')) ++after;
      if (after < lines[i].size() && lines[i][after] == '(') line = static_cast<int>(i) + 1;
    }
  }
  QuillTrace("class wizard: edit \"%s\" at %s, line %d", path.c_str(), search.c_str(), line);
  cAppUse<iBufferCommands> buffers(kIidBufferCommands);
  if (!buffers) return;
  buffers->OpenFile(path.c_str(), 0x767, line, nullptr);
}

int cClassWizard::ProjectPlatformWord() const {
  // The application commands (interface 28) give the project's navigation object; its parser
  // options (interface 35) hold the target record, whose second word is the platform.
  int word = 5;
  cAppUse<iAppCommands> commands(kIidAppCommands);
  iUnknown* project = nullptr;
  if (!commands || commands->GetProjectCommands(&project) != kQuillOk || !project) return word;
  void* found = nullptr;
  if (project->QueryInterface(kIidParserOptions, &found) == kQuillOk && found) {
    auto* options = static_cast<iParserOptions*>(found);
    sParserOptions record;
    options->GetAll(&record);
    word = record.flags.platform;
    options->Release();
  }
  project->Release();
  return word;
}

iClassWizard* CreateClassWizardLauncher() { return new cClassWizard; }
