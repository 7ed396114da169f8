// The console window of a console program that a program of the layer starts without standard
// handles of its own (the process library makes the pipes, pfi/consolehost.h). The window shows
// what the program writes to its standard output and error as it comes, in the console's colours
// and fixed font, and passes what the user types to its standard input a line at a time (typed
// characters are echoed, Backspace edits the line, Return sends it, Ctrl+Z ends the input, Ctrl+C
// ends the program). When the program has ended the window says so with the exit code and stays
// until the user closes it or presses a key.
//
// A reader thread per window reads the program's output and posts it to the window; after the end
// of the output it waits for the program and posts its exit code. The window and the thread share
// one record, which the last of them frees.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "pfi/consolehost.h"

namespace pf_console {
namespace {

constexpr char kClass[] = "ConsoleWindowClass";
constexpr UINT kOutputMessage = WM_APP + 0x3C1;  // lParam: std::string* of output (the window frees it)
constexpr UINT kEndedMessage = WM_APP + 0x3C2;   // wParam: the program's exit code; lParam: 1 when it is known
constexpr size_t kMaxLines = 3000;               // lines kept; older ones scroll away
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr COLORREF kText = RGB(192, 192, 192);
constexpr COLORREF kBackground = RGB(0, 0, 0);

struct Console {
  ~Console() {
    if (input >= 0) close(input);
    if (process) CloseHandle(process);
  }
  HWND window = nullptr;
  int input = -1;
  HANDLE process = nullptr;
  bool crlf = false;
  std::shared_ptr<pf::ExitNote> exitNote;  // without a process: where its end is told
  std::string title;
  // Used on the window's thread only.
  std::vector<std::string> lines{std::string()};  // the last line is the one being written
  bool pendingReturn = false;                      // a CR waits: the next text starts the line anew
  std::string typed;                               // the input line being typed
  bool ended = false;
  DWORD exitCode = 0;
  int cellWidth = 8;
  int cellHeight = 16;
};

// The records of the open windows (the window's part of the shared ownership).
std::mutex g_lock;
std::vector<std::shared_ptr<Console>> g_open;

std::shared_ptr<Console> Find(HWND window) {
  std::lock_guard<std::mutex> g(g_lock);
  for (auto& c : g_open)
    if (c->window == window) return c;
  return nullptr;
}

void AddText(Console& c, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char ch = text[i];
    std::string& line = c.lines.back();
    if (ch == '\n') {
      c.pendingReturn = false;
      c.lines.emplace_back();
      continue;
    }
    if (ch == '\r') {
      c.pendingReturn = true;
      continue;
    }
    if (c.pendingReturn) {
      line.clear();
      c.pendingReturn = false;
    }
    if (ch == '\b') {
      if (!line.empty()) line.pop_back();
    } else if (ch == '\t') {
      line.append(8 - line.size() % 8, ' ');
    } else if (static_cast<unsigned char>(ch) >= 0x20 || ch == 0) {
      line += ch ? ch : ' ';
    }
    // A line as wide as the window goes on on the next one, as on a console.
    if (c.lines.back().size() >= static_cast<size_t>(kColumns)) c.lines.emplace_back();
  }
  if (c.lines.size() > kMaxLines) c.lines.erase(c.lines.begin(), c.lines.begin() + (c.lines.size() - kMaxLines));
}

void Paint(HWND window, Console& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
  SetTextColor(dc, kText);
  SetBkColor(dc, kBackground);
  SetBkMode(dc, OPAQUE);
  // The last lines that fit, the typed input (and the cursor) on the line being written.
  std::vector<std::string> shown(c.lines);
  if (!c.ended) shown.back() += c.typed + "_";
  int rows = std::max(1, static_cast<int>((client.bottom - client.top) / c.cellHeight));
  size_t first = shown.size() > static_cast<size_t>(rows) ? shown.size() - rows : 0;
  int y = 0;
  for (size_t i = first; i < shown.size(); ++i, y += c.cellHeight)
    if (!shown[i].empty()) TextOutA(dc, 0, y, shown[i].c_str(), static_cast<int>(shown[i].size()));
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

void SendTyped(Console& c, const std::string& text) {
  if (c.input < 0) return;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(c.input, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program reads no more (or its pipe is full): the rest is lost
    done += static_cast<size_t>(n);
  }
}

void EndInput(Console& c) {
  if (c.input >= 0) close(c.input);
  c.input = -1;
}

void OnChar(HWND window, Console& c, char ch) {
  if (c.ended) {
    DestroyWindow(window);
    return;
  }
  switch (ch) {
    case '\r': {
      std::string line = c.typed;
      c.typed.clear();
      AddText(c, (line + "\n").c_str(), line.size() + 1);
      SendTyped(c, line + (c.crlf ? "\r\n" : "\n"));
      break;
    }
    case '\b':
      if (!c.typed.empty()) c.typed.pop_back();
      break;
    case 0x1A:  // Ctrl+Z
    case 0x04:  // Ctrl+D
      EndInput(c);
      break;
    case 0x03:  // Ctrl+C
      if (c.process) TerminateProcess(c.process, 0xC000013A);
      break;
    default:
      if (static_cast<unsigned char>(ch) >= 0x20) c.typed += ch;
      break;
  }
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK ConsoleProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  std::shared_ptr<Console> c = message == WM_NCCREATE ? nullptr : Find(window);
  switch (message) {
    case kOutputMessage: {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lp));
      if (c && text) {
        AddText(*c, text->data(), text->size());
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case kEndedMessage:
      if (c) {
        c->ended = true;
        c->exitCode = static_cast<DWORD>(wp);
        const bool knownExit = lp != 0;
        EndInput(*c);
        char text[120];
        if (knownExit)
          std::snprintf(text, sizeof text, "%s[The program ended with exit code %lu. Press a key to close this window.]\n",
                        c->lines.back().empty() ? "" : "\n", static_cast<unsigned long>(c->exitCode));
        else
          std::snprintf(text, sizeof text, "%s[The program ended. Press a key to close this window.]\n",
                        c->lines.back().empty() ? "" : "\n");
        AddText(*c, text, std::strlen(text));
        std::string caption = "Finished - " + c->title;
        SetWindowTextA(window, caption.c_str());
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_CHAR:
      if (c) OnChar(window, *c, static_cast<char>(wp));
      return 0;
    case WM_PAINT:
      if (c) {
        Paint(window, *c);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      if (c) {
        EndInput(*c);
        std::lock_guard<std::mutex> g(g_lock);
        c->window = nullptr;
        g_open.erase(std::remove(g_open.begin(), g_open.end(), c), g_open.end());
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wp, lp);
}

// Reads the program's output and posts it to the window; then waits for the program's end.
void Reader(std::shared_ptr<Console> c, HWND window, int output) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    auto* text = new std::string(buffer, static_cast<size_t>(n));
    if (!PostMessageA(window, kOutputMessage, 0, reinterpret_cast<LPARAM>(text))) delete text;
  }
  close(output);
  DWORD code = 0;
  bool known = false;
  if (c->process) {
    WaitForSingleObject(c->process, INFINITE);
    known = GetExitCodeProcess(c->process, &code) != 0;
  } else if (c->exitNote) {
    known = c->exitNote->Wait(&code);
  }
  PostMessageA(window, kEndedMessage, static_cast<WPARAM>(code), known ? 1 : 0);
}

bool OpenConsoleHere(const pf::ConsoleStart& start) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ConsoleProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return false;
  auto c = std::make_shared<Console>();
  c->crlf = start.crlfInput;
  c->exitNote = start.exitNote;
  c->title = start.title;
  // The cell of the console's font gives the window its 80 by 25 characters.
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 && tm.tmAveCharWidth > 0) {
      c->cellWidth = tm.tmAveCharWidth;
      c->cellHeight = tm.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  const DWORD style = WS_OVERLAPPEDWINDOW;
  HWND window = CreateWindowExA(0, kClass, start.title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                kColumns * c->cellWidth, kRows * c->cellHeight, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
  if (!window) return false;
  // Grown by its frame and caption, so that the client area holds the 80 by 25 characters.
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  SetWindowPos(window, nullptr, 0, 0, 2 * (outer.right - outer.left) - (client.right - client.left),
               2 * (outer.bottom - outer.top) - (client.bottom - client.top), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A program that reads no input must never hold the window: typed lines that do not fit are lost.
  fcntl(start.input, F_SETFL, fcntl(start.input, F_GETFL) | O_NONBLOCK);
  c->window = window;
  c->input = start.input;
  c->process = start.process;
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_open.push_back(c);
  }
  std::thread(Reader, c, window, start.output).detach();
  ShowWindow(window, start.show == SW_HIDE ? SW_SHOWNORMAL : start.show);
  UpdateWindow(window);
  if (start.show != SW_SHOWNOACTIVATE && start.show != SW_SHOWNA && start.show != SW_SHOWMINNOACTIVE)
    SetForegroundWindow(window);
  return true;
}

// A caller that pumps no messages (a debugger's thread waits for debug events) has the window made
// on the consoles' own thread, one for all such windows, which runs their messages in turn (so that
// they go in the order they come, as on one caller's thread). The call answers once the window is
// there, as it does on the caller's thread.
constexpr UINT kOpenMessage = WM_APP + 0x3C3;  // lParam: OpenRequest* (the caller waits on it)

struct OpenRequest {
  const pf::ConsoleStart* start;
  std::promise<bool> made;
};

DWORD ConsoleThread() {
  static DWORD id = [] {
    std::promise<DWORD> ready;
    std::future<DWORD> answer = ready.get_future();
    std::thread([&ready] {
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before it is named
      ready.set_value(GetCurrentThreadId());
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kOpenMessage) {
          auto* request = reinterpret_cast<OpenRequest*>(msg.lParam);
          request->made.set_value(OpenConsoleHere(*request->start));
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }).detach();
    return answer.get();
  }();
  return id;
}

bool OpenConsole(const pf::ConsoleStart& start) {
  if (!start.ownThread) return OpenConsoleHere(start);
  OpenRequest request{&start, {}};
  std::future<bool> answer = request.made.get_future();
  if (!PostThreadMessageA(ConsoleThread(), kOpenMessage, 0, reinterpret_cast<LPARAM>(&request))) return false;
  return answer.get();
}

__attribute__((constructor)) void RegisterConsoleHost() { pf::SetConsoleHost(&OpenConsole); }

}  // namespace
}  // namespace pf_console
