// The editor library's numbered exports: entry points 1 to 4 (the host starts and stops the
// library through them; nothing of the library runs at load), the callbacks of other modules'
// hooks and enumerations, and the constant stubs.
#include <windows.h>

#include "apphost.h"
#include "browapp.h"
#include "dbgutil.h"
#include "pf/module.h"
#include "projpv.h"
#include "searchpv.h"
#include "subdlg.h"
#include "yield.h"

// Declared by hand because QuillBrowserInit needs it; it has to run after InitDllHeap and before
// the deferred attach.
void QuillInstallPoolHeap();

namespace {

// Null until the process-attach notification stores the handle. Init and shutdown fall back to
// pf::ThisModule() while it is null, but QuillStubInstance returns it as it stands.
HINSTANCE g_quillInstance = nullptr;
// Set by the first QuillBrowserInit and never cleared, so the library starts at most once per
// load, even after a shutdown.
int g_quillStarted = 0;
// Makes the detach run a single time, however often the host asks for shutdown.
int g_quillStopped = 0;

BOOL QuillDllEntry(HINSTANCE self, DWORD reason, LPVOID) {
  // The project view's descriptor registers itself (its library sits above the core).
  LinkProjectView();
  // Both link calls stand ahead of the reason test, so they run for every notification this entry
  // receives, not just process attach.
  LinkSearchView();
  if (reason == DLL_PROCESS_ATTACH) g_quillInstance = self;
  return TRUE;
}
PF_DLL_ENTRY(QuillDllEntry)

void WINAPI QuillBrowserShutdown() {
  // A shutdown that comes before any init returns here without setting the stopped flag, so a
  // later init and shutdown pair still works.
  if (g_quillStopped || !g_quillStarted) return;
  // Marked before the detach runs, so a shutdown call made from inside the detach returns at once
  // instead of starting it again.
  g_quillStopped = 1;
  pf::RunDeferredDetach(g_quillInstance ? g_quillInstance : pf::ThisModule());
}

// The application object is looked up on each call, and without one the answer is FALSE.
BOOL WINAPI QuillBrowserOnIdle(LONG count) {
  cBrowserApp* app = TheBrowserApp();
  return app ? app->OnIdle(count) : FALSE;
}

// A missing application object or a null message gives FALSE, and the message is left untouched.
BOOL WINAPI QuillBrowserPreTranslateMessage(MSG* msg) {
  cBrowserApp* app = TheBrowserApp();
  return app && msg ? app->PreTranslateMessage(msg) : FALSE;
}

// The result of a first call is whatever the deferred attach returns.
int WINAPI QuillBrowserInit(const char* switches) {
  // A repeated call stops at the message box, so the switches, the heaps and the attach are not
  // touched a second time.
  if (g_quillStarted)
    return MessageBoxA(nullptr, "Attempt to initialize Browser/Editor after having already been initialized.",
                       "Browser/Editor Error", MB_SYSTEMMODAL | MB_ICONHAND);
  // Set before the work is done, so an attach that fails still counts as started: shutdown will
  // run the detach, and another init gets the message box.
  g_quillStarted = 1;
  // Switches and heaps come before the attach, so that code run by the attach finds both in place.
  // Null switches skip the call.
  if (switches) BrowserSetSwitchText(switches);
  InitDllHeap();
  QuillInstallPoolHeap();
  return pf::RunDeferredAttach(g_quillInstance ? g_quillInstance : pf::ThisModule());
}

// The constant stubs: nothing in the system calls them; each answers at once.
LONG WINAPI QuillStub0() { return 0; }
LONG WINAPI QuillStub1() { return 1; }
LONG WINAPI QuillStub2() { return 2; }
LONG WINAPI QuillStub256() { return 256; }
// LONG is 32 bits wide, so this is 65535 and differs from the -1 of QuillStubMinus1.
LONG WINAPI QuillStubFFFF() { return 0xFFFF; }
LONG WINAPI QuillStubMinus1() { return -1; }
LONG WINAPI QuillStub51() { return 51; }
// Being variadic, it accepts any number of further arguments and ignores them; LONG_PTR lets a
// pointer pass through whole in a 64-bit build.
LONG_PTR WINAPI QuillStubFirst(LONG_PTR first, ...) { return first; }
// Keeps the low 16 bits without sign extension: 0x12345678 gives 0x5678, and -1 gives 65535.
LONG WINAPI QuillStubFirst16(LONG first, ...) { return first & 0xFFFF; }
// Turns the buffer into an empty string by writing its first byte alone; a null buffer is returned
// as null.
char* WINAPI QuillStubZeroFirst(char* buffer, ...) {
  if (buffer) *buffer = 0;
  return buffer;
}
// The same clearing for a buffer passed as second argument, but the result is 0 whether or not
// there was a buffer.
LONG WINAPI QuillStubZeroSecond(LONG_PTR, char* buffer, ...) {
  if (buffer) *buffer = 0;
  return 0;
}
// Runs a modal dialog owned by the main window, or by no window when there is no application
// object. The caller's last argument is dropped, so the dialog procedure gets 0 as its
// WM_INITDIALOG lParam.
INT_PTR WINAPI QuillStubDialog(HINSTANCE instance, LPCSTR templ, DLGPROC proc, LPARAM) {
  cBrowserApp* app = TheBrowserApp();
  return DialogBoxParamA(instance, templ, app ? app->MainWindow() : nullptr, proc, 0);
}
HINSTANCE WINAPI QuillStubInstance() { return g_quillInstance; }
void WINAPI QuillStubNothing() {}

}  // namespace

// Each entry ties a function to a fixed number, so renumbering one would break whoever binds to it
// by ordinal. Numbers 5, 7 and 9 to 14 have no entry. Many numbers share one stub, for example 29
// and 43 both reach QuillStub51; to change a single ordinal, point its entry at another function
// instead of editing the shared stub. The Quill functions have internal linkage, so their entries
// must stay in this source file.
PF_EXPORTS_BEGIN
PF_EXPORT_ORDINAL_ONLY(1, QuillBrowserShutdown)
PF_EXPORT_ORDINAL_ONLY(2, QuillBrowserOnIdle)
PF_EXPORT_ORDINAL_ONLY(3, QuillBrowserPreTranslateMessage)
PF_EXPORT_ORDINAL_ONLY(4, QuillBrowserInit)
PF_EXPORT_ORDINAL_ONLY(6, SubDlgMnemonicProc)
PF_EXPORT_ORDINAL_ONLY(8, BrowserStackTraceHook)
PF_EXPORT_ORDINAL_ONLY(15, QuillStubNothing)
PF_EXPORT_ORDINAL_ONLY(16, YieldDisableProc)
PF_EXPORT_ORDINAL_ONLY(17, YieldActivatableProc)
PF_EXPORT_ORDINAL_ONLY(18, YieldHideProc)
PF_EXPORT_ORDINAL_ONLY(19, YieldShowProc)
PF_EXPORT_ORDINAL_ONLY(20, QuillStub0) PF_EXPORT_ORDINAL_ONLY(21, QuillStub0) PF_EXPORT_ORDINAL_ONLY(22, QuillStub1)
PF_EXPORT_ORDINAL_ONLY(23, QuillStub0) PF_EXPORT_ORDINAL_ONLY(24, QuillStub0) PF_EXPORT_ORDINAL_ONLY(25, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(26, QuillStub0) PF_EXPORT_ORDINAL_ONLY(27, QuillStub0) PF_EXPORT_ORDINAL_ONLY(28, QuillStubFirst)
PF_EXPORT_ORDINAL_ONLY(29, QuillStub51) PF_EXPORT_ORDINAL_ONLY(30, QuillStub0) PF_EXPORT_ORDINAL_ONLY(31, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(32, QuillStub0) PF_EXPORT_ORDINAL_ONLY(33, QuillStub0) PF_EXPORT_ORDINAL_ONLY(34, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(35, QuillStub0) PF_EXPORT_ORDINAL_ONLY(36, QuillStub0) PF_EXPORT_ORDINAL_ONLY(37, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(38, QuillStub0) PF_EXPORT_ORDINAL_ONLY(39, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(40, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(41, QuillStubDialog) PF_EXPORT_ORDINAL_ONLY(42, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(43, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(44, QuillStubFFFF) PF_EXPORT_ORDINAL_ONLY(45, QuillStubFirst16) PF_EXPORT_ORDINAL_ONLY(46, QuillStubZeroFirst)
PF_EXPORT_ORDINAL_ONLY(47, QuillStub0) PF_EXPORT_ORDINAL_ONLY(48, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(49, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(50, QuillStub0) PF_EXPORT_ORDINAL_ONLY(51, QuillStub0) PF_EXPORT_ORDINAL_ONLY(52, QuillStubZeroSecond)
PF_EXPORT_ORDINAL_ONLY(53, QuillStub51) PF_EXPORT_ORDINAL_ONLY(54, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(55, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(56, QuillStubInstance) PF_EXPORT_ORDINAL_ONLY(57, QuillStubZeroSecond) PF_EXPORT_ORDINAL_ONLY(58, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(59, QuillStub0) PF_EXPORT_ORDINAL_ONLY(60, QuillStub2) PF_EXPORT_ORDINAL_ONLY(61, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(62, QuillStub0) PF_EXPORT_ORDINAL_ONLY(63, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(64, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(65, QuillStub51) PF_EXPORT_ORDINAL_ONLY(66, QuillStub256) PF_EXPORT_ORDINAL_ONLY(67, QuillStubFirst)
PF_EXPORT_ORDINAL_ONLY(68, QuillStub0) PF_EXPORT_ORDINAL_ONLY(69, QuillStub0) PF_EXPORT_ORDINAL_ONLY(70, QuillStubFirst)
PF_EXPORT_ORDINAL_ONLY(71, QuillStub51) PF_EXPORT_ORDINAL_ONLY(72, QuillStub0) PF_EXPORT_ORDINAL_ONLY(73, QuillStubFirst)
PF_EXPORT_ORDINAL_ONLY(74, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(75, QuillStub0) PF_EXPORT_ORDINAL_ONLY(76, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(77, QuillStub51) PF_EXPORT_ORDINAL_ONLY(78, QuillStub51) PF_EXPORT_ORDINAL_ONLY(79, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(80, QuillStub0) PF_EXPORT_ORDINAL_ONLY(81, QuillStub1) PF_EXPORT_ORDINAL_ONLY(82, QuillStubMinus1)
PF_EXPORT_ORDINAL_ONLY(83, QuillStubMinus1) PF_EXPORT_ORDINAL_ONLY(84, QuillStubNothing) PF_EXPORT_ORDINAL_ONLY(85, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(86, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(87, QuillStubFirst16) PF_EXPORT_ORDINAL_ONLY(88, QuillStubFirst)
PF_EXPORT_ORDINAL_ONLY(89, QuillStubMinus1) PF_EXPORT_ORDINAL_ONLY(90, QuillStubMinus1) PF_EXPORT_ORDINAL_ONLY(91, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(92, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(93, QuillStub0) PF_EXPORT_ORDINAL_ONLY(94, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(95, QuillStub51) PF_EXPORT_ORDINAL_ONLY(96, QuillStub51) PF_EXPORT_ORDINAL_ONLY(97, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(98, QuillStub0) PF_EXPORT_ORDINAL_ONLY(99, QuillStub0) PF_EXPORT_ORDINAL_ONLY(100, QuillStubFirst)
PF_EXPORT_ORDINAL_ONLY(101, QuillStubFirst) PF_EXPORT_ORDINAL_ONLY(102, QuillStub51) PF_EXPORT_ORDINAL_ONLY(103, QuillStub51)
PF_EXPORT_ORDINAL_ONLY(104, QuillStub0) PF_EXPORT_ORDINAL_ONLY(105, QuillStub0) PF_EXPORT_ORDINAL_ONLY(106, QuillStub0)
PF_EXPORT_ORDINAL_ONLY(107, QuillStub0) PF_EXPORT_ORDINAL_ONLY(108, QuillStubFirst)
PF_EXPORTS_END
