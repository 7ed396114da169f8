// A second program of the user that talks to the running environment the way outside tools do,
// through the desktop: it finds the main window by its class and
//   open PATH   sends 0x802 with a global atom holding the project path (deleting the atom after
//               the send); then it posts one of the environment's pointer messages with a made-up
//               value, which the environment must not take from another program; exit code 0
//               when the open was answered with 1;
//   query-end   sends WM_QUERYENDSESSION and prints the answer; exit code 0 when the end of the
//               session was refused.
// Both then ask for the About box (command 108), by which a script sees that the peer is done.
//   wait        only waits for the environment's main window (exit code 0 once it is there);
//   about       asks for the About box, by which a script sees that a program run beside it ended.
//   wizard-window  waits for the application generator's window ("Seedwright", started from the
//               Tools menu), asks for the About box, and closes the generator once the
//               environment has ended.
//   close-generator  waits for the application generator's window ("Seedwright", started by the
//               New Project wizard), closes it and, once the wizard has ended, asks for the About
//               box.
//   spied       once the environment's main window is there, makes the window "Spied Program"
//               (class "SpiedFrame") with the button "Press" (id 101) and asks for the About box;
//               a WM_COMMAND 102 that reaches the window presses the button twice (each press sends
//               the window WM_COMMAND 101), then closes the window and ends; it also ends when the
//               environment's main window has gone.
//   args FILE ...  writes each further argument on a line of its own into FILE (a Windows path),
//               as a tool started from the Tools menu received them.
#include <string>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Waits for the environment's main window; the bound (two minutes) only keeps a broken start from
// hanging the test, as a loaded machine may start it slowly.
HWND FindEnvironment() {
  // Real time (the program may run on the test clock).
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < end) {
    // Shown only once its creation (and the editor's start inside it) is over.
    if (HWND w = FindWindowA("Peerline Dbgr Class", nullptr); w && IsWindowVisible(w)) return w;
    Sleep(20);
  }
  return nullptr;
}

// Waits until the application generator's window ("Seedwright") is shown; null at `end`.
HWND GeneratorWindow(std::chrono::steady_clock::time_point end) {
  while (std::chrono::steady_clock::now() < end) {
    if (HWND w = FindWindowA(nullptr, "Seedwright"); w && IsWindowVisible(w)) return w;
    Sleep(20);
  }
  return nullptr;
}

LRESULT CALLBACK SpiedProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == 102) {
        HWND button = GetDlgItem(hwnd, 101);
        SendMessageA(button, BM_CLICK, 0, 0);
        SendMessageA(button, BM_CLICK, 0, 0);
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The program the message spy watches: its window, then its message loop until the window is
// closed or the environment has gone (checked twice a second).
int RunSpied(HWND main) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = SpiedProc;
  wc.lpszClassName = "SpiedFrame";
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!RegisterClassA(&wc)) return 4;
  HWND frame = CreateWindowExA(0, "SpiedFrame", "Spied Program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 420, 200, 120,
                               nullptr, nullptr, wc.hInstance, nullptr);
  if (!frame) return 4;
  CreateWindowExA(0, "BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 20, 80, 28, frame,
                  reinterpret_cast<HMENU>(101), wc.hInstance, nullptr);
  PostMessageA(main, WM_COMMAND, 108, 0);
  SetTimer(frame, 1, 500, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == frame && !IsWindow(main)) DestroyWindow(frame);
    DispatchMessageA(&m);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "args") == 0 && argc >= 3) {
    std::string lines;
    for (int i = 3; i < argc; ++i) lines += std::string(argv[i]) + "\n";
    // Written aside and renamed, so that a reader never sees half of it.
    const std::string temp = std::string(argv[2]) + ".part";
    HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    WriteFile(f, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(f);
    return MoveFileExA(temp.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
  }
  HWND main = FindEnvironment();
  if (!main) return 3;
  if (std::strcmp(argv[1], "open") == 0 && argc >= 3) {
    ATOM atom = GlobalAddAtomA(argv[2]);
    if (!atom) return 4;
    LRESULT answer = SendMessageA(main, 0x802, 0, atom);
    GlobalDeleteAtom(atom);
    PostMessageA(main, 0x846, 0, 0x7000);
    std::printf("0x802 answered %ld\n", static_cast<long>(answer));
    // Done: the About box tells the script so.
    PostMessageA(main, WM_COMMAND, 108, 0);
    return answer == 1 ? 0 : 1;
  }
  if (std::strcmp(argv[1], "wait") == 0) return 0;
  if (std::strcmp(argv[1], "spied") == 0) return RunSpied(main);
  if (std::strcmp(argv[1], "wizard-window") == 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    HWND wizard = GeneratorWindow(end);
    if (!wizard) return 3;
    PostMessageA(main, WM_COMMAND, 108, 0);
    while (IsWindow(main) && std::chrono::steady_clock::now() < end) Sleep(20);
    PostMessageA(wizard, WM_CLOSE, 0, 0);
    while (IsWindow(wizard) && std::chrono::steady_clock::now() < end) Sleep(20);
    return IsWindow(wizard) ? 1 : 0;
  }
  if (std::strcmp(argv[1], "close-generator") == 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    HWND generator = GeneratorWindow(end);
    if (!generator) return 3;
    PostMessageA(generator, WM_CLOSE, 0, 0);
    while (IsWindow(generator) && std::chrono::steady_clock::now() < end) Sleep(20);
    // The New Project wizard ends once it has seen the generator's window gone.
    while (FindWindowA(nullptr, "Planwright") && std::chrono::steady_clock::now() < end) Sleep(20);
    PostMessageA(main, WM_COMMAND, 108, 0);
    return IsWindow(generator) ? 1 : 0;
  }
  if (std::strcmp(argv[1], "about") == 0) {
    PostMessageA(main, WM_COMMAND, 108, 0);
    return 0;
  }
  if (std::strcmp(argv[1], "query-end") == 0) {
    LRESULT answer = SendMessageA(main, WM_QUERYENDSESSION, 0, 0);
    std::printf("WM_QUERYENDSESSION answered %ld\n", static_cast<long>(answer));
    PostMessageA(main, WM_COMMAND, 108, 0);
    return answer == 0 ? 0 : 1;
  }
  return 2;
}
