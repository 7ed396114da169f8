// The class library across modules: an application inside a DLL whose start-up waits for its
// host and whose loop the host drives, and an extension DLL's resources in the resource chain.
#include <gtest/gtest.h>

#include <string>

// The umbrella header: the whole library in one include.
#include "appfw/appfw.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"

namespace {

template <class F>
F ModProc(HMODULE h, const char* name) {
  return reinterpret_cast<F>(::GetProcAddress(h, name));
}

TEST(AppfwModules, ApplicationInADllStartsWhenItsHostSaysAndIsDrivenByTheHostsLoop) {
  HMODULE dll = ::LoadLibraryA("appfw_dllapp.DLL");
  ASSERT_NE(dll, nullptr);
  auto init = ModProc<int (*)()>(dll, "AppDllInit");
  auto onIdle = ModProc<BOOL (*)(LONG)>(dll, "AppDllOnIdle");
  auto preTranslate = ModProc<BOOL (*)(MSG*)>(dll, "AppDllPreTranslate");
  auto shutdown = ModProc<void (*)()>(dll, "AppDllShutdown");
  auto mainWindow = ModProc<HWND (*)()>(dll, "AppDllMainWindow");
  auto log = ModProc<const char* (*)()>(dll, "AppDllLog");
  ASSERT_TRUE(init && onIdle && preTranslate && shutdown && mainWindow && log);

  // Loading built nothing: the application waits for its host.
  EXPECT_STREQ(log(), "");
  // The program's own application state is not the DLL's.
  CWinApp* own = AfxGetApp();

  EXPECT_TRUE(init());
  EXPECT_STREQ(log(), "construct init:from the DLL:Hosted Test");
  EXPECT_EQ(AfxGetApp(), own);
  HWND main = mainWindow();
  ASSERT_TRUE(::IsWindow(main));

  // The host's loop: each message is offered to the application first.
  ::PostMessageA(main, WM_KEYDOWN, VK_F8, 0);
  ::PostMessageA(main, WM_COMMAND, 100, 0);
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!preTranslate(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  // Idle: the host asks as long as the application wants more.
  LONG count = 0;
  while (onIdle(count)) count++;
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(log(), "construct init:from the DLL:Hosted Test f8 hello idle0+ idle1-");

  shutdown();
  EXPECT_STREQ(log(), "construct init:from the DLL:Hosted Test f8 hello idle0+ idle1- exit destroy");
  EXPECT_FALSE(::IsWindow(main));
  // The DLL's main window going does not end the host's loop.
  EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  ::FreeLibrary(dll);
}

TEST(AppfwModules, ExtensionDllResourcesAreFoundThroughTheChainAfterTheProgramsOwn) {
  HMODULE ext = ::LoadLibraryA("appfw_extres.DLL");
  ASSERT_NE(ext, nullptr);
  CString s;
  EXPECT_FALSE(s.LoadString(3500));

  AFX_EXTENSION_MODULE state{};
  ASSERT_TRUE(AfxInitExtensionModule(state, ext));
  auto* link = new CDynLinkLibrary(state);
  ASSERT_TRUE(s.LoadString(3500));
  EXPECT_STREQ((LPCTSTR)s, "From the extension");
  // The program's own string wins over the extension's, the extension's over the library's.
  ASSERT_TRUE(s.LoadString(3101));
  EXPECT_STREQ((LPCTSTR)s, "The program's own text");
  ASSERT_TRUE(s.LoadString(AFX_IDS_IDLEMESSAGE));
  EXPECT_STREQ((LPCTSTR)s, "Ready here");
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(3501), RT_DIALOG), (HINSTANCE)ext);

  // A dialog of the extension, found by its id alone.
  {
    pf::uidriver::DialogSession session;
    pf::uidriver::AnswerDialog("Extension dialog", [](HWND dlg) { pf::uidriver::ClickItem(dlg, IDOK); });
    CDialog dlg(3501);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }

  // The link gone, the chain ends at the library again.
  delete link;
  AfxTermExtensionModule(state);
  EXPECT_FALSE(s.LoadString(3500));
  ASSERT_TRUE(s.LoadString(AFX_IDS_IDLEMESSAGE));
  EXPECT_STREQ((LPCTSTR)s, "Ready");
  ::FreeLibrary(ext);
}

}  // namespace
