// buildhost: plays the environment services' side of the build client. It loads "foreman.DLL",
// binds it with InitBuildClient, hands over build requests, waits in a message loop as the
// services do (user input there calls MiscRequest(6)), and prints every report entry it receives:
//
//   item <count>                           (only for items of more than one entry)
//   <kind> <value> "<text>" "<msg>"        (one line per entry)
//
// The folder it started in is shown as "<cwd>". Commands, one per line, from the script named by
// its first argument (or standard input); "#" starts a comment:
//   init [VERSION SIZE]      InitBuildClient with that record (default 1 11); prints the answer
//   request TEXT             BuildRequest(TEXT); prints the answer
//   posted                   what the client window has waiting ("command 20", "command 21", "none")
//   wait                     the services' wait loop, until an end entry (kind 4) has arrived
//   misc N                   MiscRequest(N); prints the answer
//   on KIND ACTION [ARG]     when the next entry of KIND arrives: cancel (MiscRequest 4), activity
//                            (MiscRequest 6), click (the status window's Cancel button, clicked),
//                            pump (the callback pumps messages), post-command N, post-quit,
//                            post-close, key (a key press through the input path), window,
//                            snapshot FILE (host path)
//   filter handle|pass       whether the message filter answers "handled" for the host's markers
//   tool ROW PATH            the runner's row ROW uses the tool DLL at PATH (test fixtures)
//   env NAME VALUE | cd DIR | write FILE TEXT (\n, \t for line breaks and tabs) | show FILE | exists FILE |
//   delete FILE
//   window                   the status window: shown or hidden, and its boxes
//   snapshot FILE            a PNG of the status window
//   modules                  whether tinkertool and conch are loaded
//   sleep MS                 advance the virtual clock (PF_CLOCK=virtual)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "buildclient.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "runhouse.h"

namespace buildhost {

std::string g_start;
bool g_ended = false;
bool g_filterHandles = false;
tMiscRequestProc g_misc = nullptr;
HWND g_host = nullptr;

struct Action {
  int kind = 0;
  std::string what;
  std::string arg;
};
std::vector<Action> g_actions;

std::string Shown(const std::string& text) {
  std::string t = text;
  if (g_start.empty()) return t;
  for (size_t at = 0; (at = t.find(g_start, at)) != std::string::npos;) {
    t.replace(at, g_start.size(), "<cwd>");
    at += 5;
  }
  return t;
}

HWND ClientWindow() { return FindWindowA("FanoutClient", nullptr); }

void PumpAll() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void ShowWindowState();

void RunAction(const Action& a) {
  if (a.what == "cancel") {
    std::printf("  (MiscRequest(4) -> %d)\n", g_misc(4));
  } else if (a.what == "activity") {
    std::printf("  (MiscRequest(6) -> %d)\n", g_misc(6));
  } else if (a.what == "click") {
    HWND button = GetDlgItem(ClientWindow(), 10);
    if (!button || !IsWindowVisible(button)) {
      std::printf("  (no Cancel button to click)\n");
      return;
    }
    RECT r;
    GetClientRect(button, &r);
    pf::uidriver::Click(pf::uidriver::ClientPoint(button, r.right / 2, r.bottom / 2));
    std::printf("  (Cancel clicked)\n");
  } else if (a.what == "pump") {
    std::printf("  (pumping inside the report)\n");
    PumpAll();
  } else if (a.what == "post-command") {
    PostMessageA(ClientWindow(), WM_COMMAND, static_cast<WPARAM>(std::atoi(a.arg.c_str())), 0);
    PostMessageA(g_host, WM_APP, 99, 0);
    std::printf("  (posted command %s and a marker)\n", a.arg.c_str());
  } else if (a.what == "post-close") {
    PostMessageA(ClientWindow(), WM_CLOSE, 0, 0);
    PostMessageA(g_host, WM_APP, 98, 0);
    std::printf("  (posted a close and a marker)\n");
  } else if (a.what == "post-quit") {
    PostQuitMessage(7);
    std::printf("  (posted quit 7)\n");
  } else if (a.what == "window") {
    ShowWindowState();
  } else if (a.what == "snapshot") {
    HWND w = ClientWindow();
    std::printf("  (snapshot %s)\n", w && pf::uidriver::SnapshotWindow(w, a.arg) ? "written" : "failed");
  } else if (a.what == "key") {
    pf::uidriver::Key('A');
    std::printf("  (key pressed)\n");
  }
}

void Report(tBuildReportItem* item) {
  uint32_t count = BuildItemCount(item);
  if (count > 1) std::printf("item %u\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    const tBuildReportEntry* e = BuildItemEntry(item, i);
    uint32_t kind = BuildEntryKind(e);
    std::printf("%u %d \"%s\" \"%s\"\n", kind, BuildEntryValue(e), Shown(BuildEntryText(e)).c_str(),
                Shown(BuildEntryMsg(e)).c_str());
    if (kind == BUILD_ENTRY_END) g_ended = true;
    // Every action waiting for this kind, in the order given, once.
    std::vector<Action> due;
    for (size_t k = 0; k < g_actions.size();) {
      if (g_actions[k].kind == static_cast<int>(kind)) {
        due.push_back(g_actions[k]);
        g_actions.erase(g_actions.begin() + static_cast<long>(k));
      } else {
        ++k;
      }
    }
    for (const Action& a : due) RunAction(a);
  }
  std::fflush(stdout);
}

int Filter(MSG* msg) {
  if (msg->hwnd == g_host && msg->message == WM_APP) {
    std::printf("  filter: marker %d%s\n", static_cast<int>(msg->wParam), g_filterHandles ? " (handled)" : "");
    return g_filterHandles ? 1 : 0;
  }
  if (msg->message == WM_KEYDOWN) std::printf("  filter: key down\n");
  return 0;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    std::printf("  dispatched: marker %d\n", static_cast<int>(wParam));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The record must outlive the client.
tBuildClientInit g_init;

// The services' wait loop: user input tells the client, at most once a second.
void Wait() {
  DWORD lastActivity = 0;
  int idle = 0;
  while (!g_ended) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (++idle > 3) {
        std::printf("wait: nothing arrived\n");
        return;
      }
      Sleep(1);
      continue;
    }
    idle = 0;
    if (msg.message == WM_QUIT) {
      std::printf("wait: quit %d\n", static_cast<int>(msg.wParam));
      return;
    }
    if ((msg.message == WM_KEYDOWN || msg.message == WM_LBUTTONDOWN) && GetTickCount() - lastActivity >= 1000) {
      lastActivity = GetTickCount();
      g_misc(6);
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
      out += '\t';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "%NAME%" stands for the environment variable NAME (test trees name their fixtures that way).
std::string Expand(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
    if (end == std::string::npos || end == i + 1) {
      out += text[i];
      continue;
    }
    std::string name = text.substr(i + 1, end - i - 1);
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    if (n == 0 || n >= sizeof value) {
      out += text[i];
      continue;
    }
    out.append(value, n);
    i = end;
  }
  return out;
}

void ShowWindowState() {
  HWND w = ClientWindow();
  if (!w) {
    std::printf("window: none\n");
    return;
  }
  char caption[128] = "";
  GetWindowTextA(w, caption, sizeof caption);
  RECT r;
  GetWindowRect(w, &r);
  std::printf("window \"%s\" %s %dx%d\n", caption, IsWindowVisible(w) ? "shown" : "hidden", static_cast<int>(r.right - r.left),
              static_cast<int>(r.bottom - r.top));
  for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    RECT cr;
    GetWindowRect(child, &cr);
    POINT at{cr.left, cr.top};
    ScreenToClient(w, &at);
    std::printf("  %s at %d,%d %dx%d%s\n", cls, static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(cr.right - cr.left), static_cast<int>(cr.bottom - cr.top),
                IsWindowVisible(child) ? "" : " (invisible)");
  }
}

int Main(std::istream& in) {
  char cwd[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  if (n > 0 && n < sizeof cwd) g_start.assign(cwd, n);
  HMODULE client = LoadLibraryA("foreman.DLL");
  if (!client) {
    std::printf("foreman.DLL not loaded (error %u)\n", static_cast<unsigned>(GetLastError()));
    return 2;
  }
  auto init = reinterpret_cast<tInitBuildClientProc>(GetProcAddress(client, "InitBuildClient"));
  auto request = reinterpret_cast<tBuildRequestProc>(GetProcAddress(client, "BuildRequest"));
  g_misc = reinterpret_cast<tMiscRequestProc>(GetProcAddress(client, "MiscRequest"));
  if (!init || !request || !g_misc) {
    std::printf("foreman.DLL lacks its entry points\n");
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = &HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BuildHost";
  RegisterClassA(&wc);
  g_host = CreateWindowExA(0, "BuildHost", "Build host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);

  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string shownLine = line;
    line = Expand(line);
    std::istringstream words(line);
    std::string cmd;
    words >> cmd;
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::printf("> %s\n", Shown(shownLine).c_str());
    if (cmd == "init") {
      int version = 1, size = 11;
      std::istringstream(rest) >> version >> size;
      g_init.version = static_cast<uint8_t>(version);
      g_init.size = static_cast<uint16_t>(size);
      g_init.report = &Report;
      g_init.filter = &Filter;
      std::printf("init -> %d\n", init(&g_init));
    } else if (cmd == "request") {
      g_ended = false;
      std::printf("request -> %d\n", request(rest.c_str()));
    } else if (cmd == "posted") {
      MSG msg;
      HWND w = ClientWindow();
      if (w && PeekMessageA(&msg, w, WM_COMMAND, WM_COMMAND, PM_NOREMOVE))
        std::printf("posted: command %d\n", static_cast<int>(LOWORD(msg.wParam)));
      else if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        std::printf("posted: quit %d\n", static_cast<int>(msg.wParam));
      else
        std::printf("posted: none\n");
    } else if (cmd == "wait") {
      Wait();
    } else if (cmd == "misc") {
      int code = std::atoi(rest.c_str());
      std::printf("misc %d -> %d\n", code, g_misc(code));
    } else if (cmd == "on") {
      Action a;
      std::istringstream(rest) >> a.kind >> a.what >> a.arg;
      g_actions.push_back(a);
    } else if (cmd == "filter") {
      g_filterHandles = rest == "handle";
    } else if (cmd == "marker") {
      PostMessageA(g_host, WM_APP, static_cast<WPARAM>(std::atoi(rest.c_str())), 0);
    } else if (cmd == "tool") {
      std::istringstream parts(rest);
      std::string row, path;
      parts >> row >> path;
      tToolRow* r = _FindDll(row.c_str());
      HMODULE m = LoadLibraryA(path.c_str());
      if (!m) {
        std::printf("tool %s: %s not loaded\n", row.c_str(), path.c_str());
        continue;
      }
      r->module = m;
      r->entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(m, r->entryName));
      r->version = reinterpret_cast<tToolVersionProc>(GetProcAddress(m, r->versionName));
    } else if (cmd == "env") {
      std::string name = rest.substr(0, rest.find(' '));
      std::string value = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
      SetEnvironmentVariableA(name.c_str(), value.c_str());
    } else if (cmd == "cd") {
      if (!SetCurrentDirectoryA(rest.c_str())) std::printf("cd failed\n");
    } else if (cmd == "write") {
      std::string name = rest.substr(0, rest.find(' '));
      std::string text = rest.find(' ') == std::string::npos ? "" : Unescape(rest.substr(rest.find(' ') + 1));
      HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD written = 0;
      if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(f);
      } else {
        std::printf("write failed\n");
      }
    } else if (cmd == "show") {
      HANDLE f = CreateFileA(rest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) {
        std::printf("show: %s missing\n", rest.c_str());
        continue;
      }
      std::string text;
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
      CloseHandle(f);
      std::istringstream lines(text);
      std::string l;
      while (std::getline(lines, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::printf("| %s\n", Shown(l).c_str());
      }
    } else if (cmd == "delete") {
      if (!DeleteFileA(rest.c_str())) std::printf("delete failed\n");
    } else if (cmd == "exists") {
      std::printf("%s %s\n", rest.c_str(),
                  GetFileAttributesA(rest.c_str()) == INVALID_FILE_ATTRIBUTES ? "missing" : "exists");
    } else if (cmd == "window") {
      ShowWindowState();
    } else if (cmd == "snapshot") {
      HWND w = ClientWindow();
      std::printf("snapshot %s\n", w && pf::uidriver::SnapshotWindow(w, rest) ? "written" : "failed");
    } else if (cmd == "modules") {
      std::printf("tinkertool %s, conch %s\n", GetModuleHandleA("tinkertool") ? "loaded" : "not loaded",
                  GetModuleHandleA("conch") ? "loaded" : "not loaded");
    } else if (cmd == "sleep") {
      pf::clock::Advance(static_cast<ULONGLONG>(std::atoll(rest.c_str())));
    } else {
      std::printf("unknown command\n");
    }
    std::fflush(stdout);
  }
  std::printf("end\n");
  return 0;
}

}  // namespace buildhost

int main(int argc, char** argv) {
  if (argc > 1) {
    std::ifstream script(argv[1]);
    if (!script) {
      std::fprintf(stderr, "buildhost: cannot read %s\n", argv[1]);
      return 2;
    }
    return buildhost::Main(script);
  }
  return buildhost::Main(std::cin);
}
