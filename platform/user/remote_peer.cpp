// pfuser_peer: the other program of the cross-process window tests.
//   pfuser_peer CLASS TITLE [/NOTIFY:<window handle in decimal>]
// Makes a top-level window of class CLASS titled TITLE, posts WM_USER+4 (its own handle, 0) to the
// window named on the command line, sets the event "pfuser.peer.ready" and runs its message loop
// until the window is closed. The window answers:
//   WM_USER+1 (w, l)      w * 2 + l
//   WM_COPYDATA           dwData + cbData; keeps the block's text as its window text (dwData
//                         0x5E4D: the process that sent it, the block untouched)
//   WM_USER+2             a new global atom named "peer says hello"
//   WM_USER+3 (hwnd)      sends WM_USER+4 (7, 8) back to hwnd during the send; its answer + 1
//   WM_USER+5             puts "text from the peer" on the clipboard; 1 when it could
//   WM_USER+6             a global atom named after the clipboard's CF_TEXT (0 when none)
//   WM_USER+7             offers CF_TEXT on the clipboard for rendering later (WM_RENDERFORMAT)
//   WM_USER+8             waits for the event "pfuser.peer.release" before answering 1
//   a WM_SETTEXT that arrives   counted; WM_USER+9 answers the count
//   WM_USER+10 (n)        sets the work area to the screen less n rows at the bottom
//   WM_USER+11            the work area's bottom
//   the registered message "pfuser.peer.atom" (atom)   the length of the atom's name
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

UINT g_atomMessage = 0;
int g_setTexts = 0;

bool PutText(HWND hwnd, const char* text, bool delayed) {
  if (!OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  HANDLE h = nullptr;
  if (!delayed) {
    size_t n = strlen(text) + 1;
    h = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
  }
  SetClipboardData(CF_TEXT, h);
  return CloseClipboard();
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_atomMessage && msg == g_atomMessage) {
    char name[261];
    return GlobalGetAtomNameA(static_cast<ATOM>(lp), name, sizeof name);
  }
  switch (msg) {
    case WM_USER + 1:
      return static_cast<LRESULT>(wp * 2 + lp);
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      if (cds->dwData == 0x5E4D) return static_cast<LRESULT>(pf_message_sender_process());
      std::string text(static_cast<const char*>(cds->lpData), cds->cbData);
      SetWindowTextA(hwnd, text.c_str());
      return static_cast<LRESULT>(cds->dwData + cds->cbData);
    }
    case WM_USER + 2:
      return GlobalAddAtomA("peer says hello");
    case WM_USER + 3:
      return SendMessageA(reinterpret_cast<HWND>(wp), WM_USER + 4, 7, 8) + 1;
    case WM_USER + 5:
      return PutText(hwnd, "text from the peer", false);
    case WM_USER + 6: {
      if (!OpenClipboard(hwnd)) return 0;
      ATOM a = 0;
      if (HANDLE h = GetClipboardData(CF_TEXT)) {
        a = GlobalAddAtomA(static_cast<const char*>(GlobalLock(h)));
        GlobalUnlock(h);
      }
      CloseClipboard();
      return a;
    }
    case WM_USER + 7:
      return PutText(hwnd, nullptr, true);
    case WM_RENDERFORMAT:
      if (wp == CF_TEXT) {
        const char text[] = "rendered by the peer";
        HANDLE h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        memcpy(GlobalLock(h), text, sizeof text);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
      }
      return 0;
    case WM_USER + 8: {
      HANDLE release = CreateEventA(nullptr, TRUE, FALSE, "pfuser.peer.release");
      WaitForSingleObject(release, 20000);
      CloseHandle(release);
      return 1;
    }
    case WM_SETTEXT:
      if (InSendMessage() && lp == 0x1234) ++g_setTexts;  // never from another program
      break;
    case WM_USER + 9:
      return g_setTexts;
    case WM_USER + 10: {
      RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - static_cast<int>(wp)};
      return SystemParametersInfoA(SPI_SETWORKAREA, 0, &r, 0);
    }
    case WM_USER + 11: {
      RECT r{};
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
      return r.bottom;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: pfuser_peer CLASS TITLE [/NOTIFY:hwnd]\n");
    return 2;
  }
  g_atomMessage = RegisterWindowMessageA("pfuser.peer.atom");
  WNDCLASSA wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = argv[1];
  wc.hInstance = GetModuleHandleA(nullptr);
  if (!RegisterClassA(&wc)) return 3;
  HWND hwnd = CreateWindowExA(0, argv[1], argv[2], WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!hwnd) return 4;
  if (argc == 4 && strncmp(argv[3], "/NOTIFY:", 8) == 0) {
    HWND notify = reinterpret_cast<HWND>(static_cast<uintptr_t>(strtoul(argv[3] + 8, nullptr, 10)));
    PostMessageA(notify, WM_USER + 4, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "pfuser.peer.ready");
  SetEvent(ready);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  CloseHandle(ready);
  return 0;
}
