// Test module "appfw_dllapp": an application of the class library inside a DLL. Its application
// object is built only when the host starts it (AppDllInit), its start-up runs InitInstance, and
// the host's loop drives it through AppDllPreTranslate and AppDllOnIdle; AppDllShutdown ends it.
#include <windows.h>

#include <string>

#include "appfw/app.h"

namespace {

// An ordinary static, not a deferred one, so it is ready before the application object logs
// "construct" and still readable after "destroy".
std::string g_dllLog;

// The first entry gets no leading space, so the log reads as words parted by single spaces.
void DllSay(const std::string& s) { g_dllLog += (g_dllLog.empty() ? "" : " ") + s; }

class CDllMainWnd : public CWnd {
public:
  afx_msg void OnHello() { DllSay("hello"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDllMainWnd, CWnd)
  ON_COMMAND(100, OnHello)
END_MESSAGE_MAP()

class CDllTestApp : public CWinApp {
public:
  CDllTestApp() : CWinApp(nullptr) { DllSay("construct"); }
  ~CDllTestApp() override { DllSay("destroy"); }
  BOOL InitInstance() override {
    CString text;
    text.LoadString(1);
    // The name is checked because building a std::string from a null pointer is undefined.
    DllSay("init:" + std::string((LPCTSTR)text) + ":" + std::string(m_pszAppName ? m_pszAppName : ""));
    auto* w = new CDllMainWnd;
    if (!w->CreateEx(0, nullptr, "DLL main", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr)) return FALSE;
    m_pMainWnd = w;
    return TRUE;
  }
  int ExitInstance() override {
    DllSay("exit");
    if (m_pMainWnd) {
      // Copied first so that the delete does not depend on m_pMainWnd keeping its value through
      // DestroyWindow.
      CWnd* w = m_pMainWnd;
      w->DestroyWindow();
      delete w;
    }
    return CWinApp::ExitInstance();
  }
  BOOL OnIdle(LONG count) override {
    BOOL more = CWinApp::OnIdle(count);
    // A plus means more idle work is wanted: "idle0+ idle1-" ends the host's idle loop at count 1.
    DllSay("idle" + std::to_string(count) + (more ? "+" : "-"));
    return more;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // TRUE tells the host's loop to skip translating and dispatching, so F8 never reaches the
    // window procedure.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F8) {
      DllSay("f8");
      return TRUE;
    }
    return CWinApp::PreTranslateMessage(msg);
  }
};

PF_DEFERRED_STATIC(CDllTestApp, g_dllApp);

BOOL DllStartup(HINSTANCE self, DWORD reason, LPVOID) { return AfxDllStartup(self, reason); }

}  // namespace

PF_DEFERRED_ENTRY(DllStartup)

extern "C" PFAPI int AppDllInit() { return pf::RunDeferredAttach(pf::ThisModule()); }
// Needs a live application object, so call it only between AppDllInit and AppDllShutdown.
extern "C" PFAPI BOOL AppDllOnIdle(LONG count) { return AfxGetApp()->OnIdle(count); }
extern "C" PFAPI BOOL AppDllPreTranslate(MSG* msg) { return AfxGetApp()->PreTranslateMessage(msg); }
extern "C" PFAPI void AppDllShutdown() { pf::RunDeferredDetach(pf::ThisModule()); }
extern "C" PFAPI HWND AppDllMainWindow() { return AfxGetApp() && AfxGetApp()->m_pMainWnd ? AfxGetApp()->m_pMainWnd->m_hWnd : nullptr; }
// The pointer goes stale once another entry is logged; fetch it anew after each call.
extern "C" PFAPI const char* AppDllLog() { return g_dllLog.c_str(); }
