// intercom-receiver: a stand-in for the environment's main window in intercom's tests. It owns a
// top-level window of class "Peerline Dbgr Class" and records each of the environment's private
// messages (0x802 to 0x825) it receives, with its wParam, its atom and the atom's text, one line a
// message, in the record file; it answers 1 unless told otherwise.
//   intercom-receiver RECORD TITLE [--decoys] [--minimised] [--answer MSG=VALUE]...
// --decoys makes, after the environment window, three windows that must not be taken for it
// (a title without the blank, another class, a lower-case title); they then lie above it.
// --minimised shows the environment window minimised and records when it is minimised, restored
// or activated. The program ends when its window is closed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

std::string g_record;
std::map<UINT, LRESULT> g_answers;
bool g_watchState = false;  // --minimised: size and activation changes are recorded too

void Record(const std::string& line) {
  HANDLE h = CreateFileA(g_record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD n = 0;
  SetFilePointer(h, 0, nullptr, FILE_END);
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(h);
}

LRESULT CALLBACK EnvironmentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0x802 && msg <= 0x825) {
    char text[300] = {};
    ATOM atom = static_cast<ATOM>(lp);
    std::string shown = "none";
    if (atom) {
      UINT n = GlobalGetAtomNameA(atom, text, sizeof text);
      shown = n ? "\"" + std::string(text, n) + "\"" : "(unknown atom)";
    }
    auto it = g_answers.find(msg);
    LRESULT answer = it == g_answers.end() ? 1 : it->second;
    char line[400];
    std::snprintf(line, sizeof line, "0x%03x wParam=0x%lx atom=%u text=%s -> %ld", msg, static_cast<unsigned long>(wp),
                  static_cast<unsigned>(atom), shown.c_str(), static_cast<long>(answer));
    Record(line);
    return answer;
  }
  if (msg == WM_SIZE && g_watchState) {
    if (wp == SIZE_MINIMIZED) Record("minimised");
    if (wp == SIZE_RESTORED) Record("restored");
  }
  if (msg == WM_ACTIVATE && g_watchState && LOWORD(wp) != WA_INACTIVE) Record("activated");
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK DecoyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= 0x802 && msg <= 0x825) Record("decoy received a message");
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_record = argv[1];
  bool decoys = false, minimised = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--decoys") == 0) decoys = true;
    if (std::strcmp(argv[i], "--minimised") == 0) minimised = true;
    if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc) {
      const char* item = argv[++i];
      const char* eq = std::strchr(item, '=');
      if (eq) g_answers[static_cast<UINT>(std::strtoul(item, nullptr, 0))] = std::strtol(eq + 1, nullptr, 0);
    }
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = EnvironmentProc;
  wc.lpszClassName = "Peerline Dbgr Class";
  RegisterClassA(&wc);
  WNDCLASSA other = {};
  other.lpfnWndProc = DecoyProc;
  other.lpszClassName = "Peerline Other Class";
  RegisterClassA(&other);
  HWND main = CreateWindowExA(0, "Peerline Dbgr Class", argv[2], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 40,
                              nullptr, nullptr, nullptr, nullptr);
  if (minimised) {
    g_watchState = true;
    ShowWindow(main, SW_MINIMIZE);
  }
  if (decoys) {
    CreateWindowExA(0, "Peerline Other Class", "Vantorix C++ - other class", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 300, 40,
                    nullptr, nullptr, nullptr, nullptr);
    HWND noBlank = CreateWindowExA(0, "Peerline Dbgr Class", "Vantorix", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 300,
                                   40, nullptr, nullptr, nullptr, nullptr);
    HWND lower = CreateWindowExA(0, "Peerline Dbgr Class", "vantorix C++", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 150, 300,
                                 40, nullptr, nullptr, nullptr, nullptr);
    // The two decoys of the environment's own class answer through the decoy procedure.
    SetWindowLongPtrA(noBlank, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DecoyProc));
    SetWindowLongPtrA(lower, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DecoyProc));
  }
  char line[64];
  std::snprintf(line, sizeof line, "window %u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(main)));
  Record(line);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
