// The second program of the display's tests: shows a window with an edit at (500, 300) (or at the
// point of its second and third arguments) on the shared screen, writes its own picture of the window to the file named by its argument, says
// "ready"; says "clicked" when a button press reaches the edit; once the edit says "peer" (else 1
// after two minutes) it says "typed" and ends with 0 when the session ends (WM_ENDSESSION(TRUE),
// then WM_QUIT).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "pfi/display.h"
#include "pfi/paint.h"
#include "pfi/window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  volatile auto keepControls = &DefDlgProcA;  // the control classes come with the dialog library
  (void)keepControls;
  int x = argc > 3 ? std::atoi(argv[2]) : 500, y = argc > 3 ? std::atoi(argv[3]) : 300;
  HWND top = CreateWindowExA(0, "#32770", "Peer", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, 240, 140, nullptr,
                             nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 200, 24, top,
                              nullptr, nullptr, nullptr);
  SetFocus(edit);
  UpdateWindow(top);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  pf::user::DisplayBackend* d = pf::user::CurrentDisplay();
  if (!d || !d->Flush(5000)) {
    std::printf("no display\n");
    return 3;
  }
  pf::user::SnapshotWindow(top, argv[1]);
  if (FILE* f = std::fopen((std::string(argv[1]) + ".pid").c_str(), "w")) {  // for the test that ends it
    std::fprintf(f, "%d\n", static_cast<int>(getpid()));
    std::fclose(f);
  }
  // A click on the edit is told, so that the test types only once the click was taken.
  static HWND clickTarget = edit;
  pf::user::AddMessageObserver([](HWND h, UINT m, WPARAM, LPARAM) {
    if (m == WM_LBUTTONDOWN && h == clickTarget) {
      std::printf("clicked\n");
      std::fflush(stdout);
    }
  });
  std::printf("ready\n");
  std::fflush(stdout);
  // The bound only keeps a broken display from hanging the test: a loaded machine may be slow.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char text[64] = "";
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    GetWindowTextA(edit, text, sizeof text);
    if (std::strcmp(text, "peer") == 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (std::strcmp(text, "peer") != 0) {
    std::printf("the edit says \"%s\"\n", text);
    return 1;
  }
  // Then the session's end: the loop ends with WM_QUIT after WM_ENDSESSION(TRUE).
  std::printf("typed\n");
  std::fflush(stdout);
  static bool ended = false;
  pf::user::AddMessageObserver([](HWND, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_ENDSESSION && wp) ended = true;
  });
  while (std::chrono::steady_clock::now() < end + std::chrono::seconds(10)) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return ended ? 0 : 4;
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  std::printf("no WM_QUIT\n");
  return 5;
}
