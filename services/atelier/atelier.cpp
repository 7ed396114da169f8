// atelier: a stand-in for the resource editor, until the resource editor is built. It is the
// receiving side of the services' resource-editor commands: a main window titled "Formwright" that
// answers WM_COPYDATA as the command protocol says (settings kept, open and new requests taken and
// carried out from a posted message, the exit question, minimise and restore, the flush state) and
// records each command it receives, one line each, in the call record the environment's test
// hosts read (atrium/standin.h: the file ATRIUM_STANDIN_LOG names). What it would show or compile
// is left out: "carried out" is a line in the record.
//
// Started with "/KELM" it counts as started by the environment. A test chooses how many exit
// requests it refuses ("atelier.OnAppExit=N" in ATRIUM_STANDIN: the user cancelled its own save
// question N times).
#include <windows.h>

#include <cstring>
#include <string>

#include "atrium/standin.h"

namespace atelier {

constexpr UINT kPosted = WM_APP + 1;

struct State {
  bool startedByEnvironment = false;
  std::string includePath, defines, pending;
  int targetKind = 2;
  int flushState = 0;
  bool flushReported = false;
} g;

void Record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* fmt, ...) {
  char line[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("atelier", line, false);
}

std::string Argument(const COPYDATASTRUCT* data) {
  if (!data || !data->lpData || data->cbData == 0) return {};
  const char* text = static_cast<const char*>(data->lpData);
  return std::string(text, strnlen(text, data->cbData));
}

LRESULT CopyData(HWND hwnd, const COPYDATASTRUCT* data) {
  if (!data) return 0;
  const int code = static_cast<int>(data->dwData);
  const std::string arg = Argument(data);
  switch (code) {
    case 0:
      g.includePath = arg;
      Record("SetIncludePath \"%s\"", arg.c_str());
      return 0;
    case 1:
      g.defines = arg;
      Record("SetDefines \"%s\"", arg.c_str());
      return 0;
    case 2:
      g.targetKind = arg[0] == '2' ? 3 : arg[0] == '1' ? 1 : 2;
      Record("Set32Bit \"%s\": target kind %d", arg.c_str(), g.targetKind);
      return 0;
    case 3:
    case 4:
    case 6:
    case 7: {
      static const char* const names[] = {"", "", "", "OnOpenFile", "OnOpenFileDialog", "", "OnNewResource", "OnEditResource"};
      g.pending = arg;
      Record("%s \"%s\"", names[code], arg.c_str());
      PostMessageA(hwnd, kPosted, static_cast<WPARAM>(code), 0);
      return 1;
    }
    case 8:
      Record("OnSettings: settings shown");
      return 0;
    case 9: {
      if (!g.startedByEnvironment) {
        Record("OnAppExit: not started by the environment, stays");
        return 0;
      }
      SetForegroundWindow(hwnd);
      // The first N exit requests find the user keeping the documents ("atelier.OnAppExit=N").
      static long asked = 0;
      const bool stays = ++asked <= atrium::standin::Answer("atelier", "OnAppExit", 0);
      Record("OnAppExit: %s", stays ? "the user kept the documents open, stays" : "documents closed, quits");
      if (stays) return 1;
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
    case 10:
      if (g.startedByEnvironment) ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case 11:
      Record("OnQueryOpen: restored");
      if (g.startedByEnvironment) ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case 12:
    case 14:
      g.flushState = 1;
      g.flushReported = false;
      g.pending = arg;
      Record("%s with %lu byte(s)", code == 12 ? "FlushFile" : "QueryFlushFile", static_cast<unsigned long>(data->cbData));
      PostMessageA(hwnd, kPosted, static_cast<WPARAM>(code), 0);
      return 1;
    case 13:
      if (g.flushState == 2 && !g.flushReported) {
        g.flushReported = true;
        Record("StillFlushing: done");
      }
      return g.flushState;
    default:
      Record("command %d not accepted", code);
      return 0;
  }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COPYDATA:
      return CopyData(hwnd, reinterpret_cast<const COPYDATASTRUCT*>(lp));
    case kPosted:
      // The posted half: the request is carried out, the flush saves every modified document
      // (none here) and marks the flush done.
      if (wp == 12 || wp == 14) g.flushState = 2;
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE || (wp & 0xFFF0) == SC_RESTORE)
        Record("%s", (wp & 0xFFF0) == SC_MINIMIZE ? "minimised" : "restored");
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace atelier

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (lstrcmpiA(argv[i], "/KELM") == 0) atelier::g.startedByEnvironment = true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = atelier::MainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "AtelierMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "AtelierMain", "Formwright", WS_OVERLAPPEDWINDOW, 40, 40, 480, 320, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ShowWindow(main, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
