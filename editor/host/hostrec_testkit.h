// Tests' host of the hosted mode: a main window of the main program's class with a procedure of
// its own that records what reaches it, and a host record the bridge hands to the editor, whose
// callbacks record their calls. Its debugger-view creation asks the editor for the window during
// the call (as the bridge does, through the application requests), with a placement record of its
// own, as the main program does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "apphost.h"
#include "apprequests.h"
#include "atrium/hostrec.h"
#include "hostview.h"

namespace hostkit {

struct sHost {
  HWND main = nullptr;
  atrium::sHostRecord record{};
  BYTE debugging = 0;
  std::vector<std::string> calls;     // callbacks, in order
  std::vector<UINT> mainMessages;     // what reached the main window's own procedure
  sHostViewInfo info{};               // the placement record of the view being made
  sHostViewRecord viewRecord{};
  uint8_t viewKind = 0;
  sHostRecordHandle handle{&viewRecord, &viewKind};
  HWND madeWindow = nullptr;          // what the editor answered for the last view
  int inHelpMode = 0;
  int mode = 0;                       // the main program's mode word
};
inline sHost g_host;

inline void Call(std::string text) { g_host.calls.push_back(std::move(text)); }

inline LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_host.mainMessages.push_back(m);
  if (m == WM_DRAWITEM || m == WM_MEASUREITEM) return 77;
  return DefWindowProcA(w, m, wp, lp);
}

// What the bridge does when the host asks it for the window of a view (CreateErrorView,
// CreateSrcView, CreatePlugInView): the editor's application requests, slot 3.
inline HWND AskEditor(uint8_t) {
  auto* requests = static_cast<iAppRequests*>(GetAppInterface(kIidAppRequests));
  HWND window = nullptr;
  if (requests) {
    requests->CreateView(&g_host.info, &window);
    requests->Release();
  }
  return window;
}

inline intptr_t CreateDebugView(intptr_t kind, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("create debug view " + std::to_string(kind));
  g_host.info = sHostViewInfo{};
  g_host.info.x = 10;
  g_host.info.y = 20;
  g_host.info.width = 300;
  g_host.info.height = 200;
  g_host.info.hostKind = static_cast<uint8_t>(kind);
  g_host.madeWindow = AskEditor(static_cast<uint8_t>(kind));
  return reinterpret_cast<intptr_t>(g_host.madeWindow);
}
inline intptr_t OpenSourceView(intptr_t path, intptr_t place, intptr_t, intptr_t, intptr_t) {
  Call(std::string("open source view \"") + reinterpret_cast<const char*>(path) + "\"" + (place ? " placed" : ""));
  g_host.info = sHostViewInfo{};
  g_host.info.hostKind = kHostKindSource;
  lstrcpynA(g_host.info.name, reinterpret_cast<const char*>(path), sizeof g_host.info.name);
  if (place) {
    const auto* p = reinterpret_cast<const int16_t*>(place);
    g_host.info.x = p[0], g_host.info.y = p[1], g_host.info.width = p[2], g_host.info.height = p[3];
  }
  g_host.madeWindow = AskEditor(kHostKindSource);
  return reinterpret_cast<intptr_t>(g_host.madeWindow);
}
inline intptr_t Attach(intptr_t kind, intptr_t window, intptr_t, intptr_t, intptr_t) {
  Call("attach " + std::to_string(kind));
  g_host.viewKind = static_cast<uint8_t>(kind);
  g_host.viewRecord.attachLink = &g_host;  // the editor clears it
  return reinterpret_cast<intptr_t>(&g_host.handle);
}
inline intptr_t GetWindowRecord(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  return reinterpret_cast<intptr_t>(&g_host.handle);
}
inline intptr_t Activate(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("activate");
  return 0;
}
inline intptr_t Remove(intptr_t kind, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("remove " + std::to_string(kind));
  return 0;
}
inline intptr_t Enable(intptr_t on, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("enable " + std::to_string(on));
  return 0;
}
inline intptr_t WorkArea(intptr_t rect, intptr_t, intptr_t, intptr_t, intptr_t) {
  *reinterpret_cast<RECT*>(rect) = RECT{0, 40, 1024, 700};
  return 0;
}
inline intptr_t DefaultRect(intptr_t x, intptr_t y, intptr_t w, intptr_t h, intptr_t) {
  *reinterpret_cast<int*>(x) = 5, *reinterpret_cast<int*>(y) = 6, *reinterpret_cast<int*>(w) = 70, *reinterpret_cast<int*>(h) = 80;
  return 0;
}
inline intptr_t PaintStatus(intptr_t text, intptr_t colour, intptr_t, intptr_t, intptr_t) {
  Call(std::string("status \"") + reinterpret_cast<const char*>(text) + "\" " + std::to_string(colour));
  return 0;
}
inline intptr_t Caption(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("caption");
  return 0;
}
inline intptr_t Toolbox(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("toolbox");
  return 0;
}
inline intptr_t InHelp(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return g_host.inHelpMode ? 0x101 : 0x100; }
inline intptr_t EnterHelp(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call("enter help mode");
  g_host.inHelpMode = 1;
  return 0;
}
inline intptr_t LeaveHelp(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  Call(std::string("leave help mode") + (window == reinterpret_cast<intptr_t>(g_host.main) ? " main" : ""));
  g_host.inHelpMode = 0;
  return 0;
}
inline int GetMode() { return g_host.mode; }
inline void SetMode(int bits) { g_host.mode |= bits; }
inline void ClearMode(int bits) { g_host.mode &= ~bits; }
inline void StopBuild() { Call("stop build"); }
inline BOOL PreTranslate(MSG* msg) { return msg && msg->message == WM_USER + 7; }

// Makes the main window and hands the record to the bridge (before an application object of the
// hosted mode is made); the main window goes with the scope.
class cScope {
 public:
  cScope() {
    g_host = sHost{};
    g_host.handle = sHostRecordHandle{&g_host.viewRecord, &g_host.viewKind};
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "Peerline Dbgr Class";
    // A class another test registered goes first (its procedure is not this host's).
    UnregisterClassA(wc.lpszClassName, nullptr);
    RegisterClassA(&wc);
    g_host.main = CreateWindowExA(0, wc.lpszClassName, "Host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    atrium::sHostRecord& r = g_host.record;
    r.bSignature = atrium::kHostRecordSignature;
    r.cbSize = atrium::kHostRecordSize;
    r.phwndMain = &g_host.main;
    r.pbDebugActive = &g_host.debugging;
    r.pfnAttachWindowRecord = Attach;
    r.pfnGetWindowRecord = GetWindowRecord;
    r.pfnActivateWindowView = Activate;
    r.pfnCreateDebugView = CreateDebugView;
    r.pfnRemoveDebugView = Remove;
    r.pfnOpenSourceView = OpenSourceView;
    r.pfnEnableHostWindows = Enable;
    r.pfnGetWorkArea = WorkArea;
    r.pfnGetDefaultWindowRect = DefaultRect;
    r.pfnPaintStatus = PaintStatus;
    r.pfnRebuildCaptionForced = Caption;
    r.pfnRepaintToolbox = Toolbox;
    r.pfnGetMode = reinterpret_cast<FARPROC>(&GetMode);
    r.pfnSetMode = reinterpret_cast<FARPROC>(&SetMode);
    r.pfnClearMode = reinterpret_cast<FARPROC>(&ClearMode);
    r.pfnStopBuildClient = reinterpret_cast<FARPROC>(&StopBuild);
    r.pfnHostPreTranslate = PreTranslate;
    r.pfnInHelpMode = InHelp;
    r.pfnEnterHelpMode = EnterHelp;
    r.pfnLeaveHelpMode = LeaveHelp;
    HMODULE bridge = LoadLibraryA("liaison.dll");
    auto init = bridge ? reinterpret_cast<int (*)(atrium::sHostRecord*)>(GetProcAddress(bridge, "InitLiaison")) : nullptr;
    if (init) init(&r);
  }
  ~cScope() {
    if (g_host.main) DestroyWindow(g_host.main);
    g_host.main = nullptr;
    // Other tests make main windows of the class with procedures of their own.
    UnregisterClassA("Peerline Dbgr Class", nullptr);
  }
};

}  // namespace hostkit
