// pftimer: a program whose main window is a dialog. It counts seconds on a timer (the layer's
// clock, so a script can move time on), asks before it resets the count, and can work in a loop of
// its own that looks at its messages but never waits for them. Its exit code is the count.
#include <windows.h>

#include <string>

namespace {

constexpr int kTimerDialog = 100;
constexpr int kCount = 110, kStart = 101, kStop = 102, kReset = 103, kWork = 104;

int g_seconds = 0;
bool g_working = false;
unsigned long long g_rounds = 0;

void Show(HWND dlg) { SetDlgItemTextA(dlg, kCount, (std::to_string(g_seconds) + " s").c_str()); }

// Works until Stop is pressed: each round of work is followed by a look at the messages, without
// ever waiting for one.
void Work(HWND dlg) {
  g_working = true;
  while (g_working && IsWindow(dlg)) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    for (int i = 0; i < 1000; ++i) g_rounds += static_cast<unsigned>(i) ^ g_rounds;
  }
}

INT_PTR CALLBACK TimerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Show(dlg);
      return TRUE;
    case WM_TIMER:
      ++g_seconds;
      Show(dlg);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kStart: SetTimer(dlg, 1, 1000, nullptr); return TRUE;
        case kStop:
          KillTimer(dlg, 1);
          g_working = false;
          return TRUE;
        case kReset:
          if (MessageBoxA(dlg, "Reset the count?", "Timer", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            g_seconds = 0;
            Show(dlg);
          }
          return TRUE;
        case kWork: Work(dlg); return TRUE;
        case IDCANCEL:
          KillTimer(dlg, 1);
          EndDialog(dlg, g_seconds);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int main() {
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kTimerDialog), nullptr, TimerProc, 0));
}
