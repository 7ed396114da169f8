// buildhost: plays the environment services' side of the build client. It loads "foreman.DLL",
// binds it with InitBuildClient, hands over build requests, waits in a message loop as the
// services do (user input there calls MiscRequest(6)), and prints every report entry it receives:
//
//   item <count>                           (only for items of more than one entry)
//   <kind> <value> "<text>" "<msg>"        (one line per entry)
//
// The folder it started in is shown as "<cwd>". Commands, one per line, from the script named by
// its first argument (or standard input), read by the host kit ("#" starts a comment, a bad command
// ends the run naming its line, texts take the kit's escapes):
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
//   env NAME VALUE | cd DIR | write FILE TEXT (\r\n, \t for line breaks and tabs) | show FILE | exists FILE |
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
#include "pfi/hostkit.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "runhouse.h"

namespace buildhost {

using pf::hostkit::Call;

// The transcript on standard output; the folder the host started in reads "<cwd>".
pf::hostkit::Transcript g_out(std::cout);
tInitBuildClientProc g_initProc = nullptr;
tBuildRequestProc g_request = nullptr;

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
    g_out.Printf("  (MiscRequest(4) -> %d)", g_misc(4));
  } else if (a.what == "activity") {
    g_out.Printf("  (MiscRequest(6) -> %d)", g_misc(6));
  } else if (a.what == "click") {
    HWND button = GetDlgItem(ClientWindow(), 10);
    if (!button || !IsWindowVisible(button)) {
      g_out.Printf("  (no Cancel button to click)");
      return;
    }
    RECT r;
    GetClientRect(button, &r);
    pf::uidriver::Click(pf::uidriver::ClientPoint(button, r.right / 2, r.bottom / 2));
    g_out.Printf("  (Cancel clicked)");
  } else if (a.what == "pump") {
    g_out.Printf("  (pumping inside the report)");
    PumpAll();
  } else if (a.what == "post-command") {
    PostMessageA(ClientWindow(), WM_COMMAND, static_cast<WPARAM>(std::atoi(a.arg.c_str())), 0);
    PostMessageA(g_host, WM_APP, 99, 0);
    g_out.Printf("  (posted command %s and a marker)", a.arg.c_str());
  } else if (a.what == "post-close") {
    PostMessageA(ClientWindow(), WM_CLOSE, 0, 0);
    PostMessageA(g_host, WM_APP, 98, 0);
    g_out.Printf("  (posted a close and a marker)");
  } else if (a.what == "post-quit") {
    PostQuitMessage(7);
    g_out.Printf("  (posted quit 7)");
  } else if (a.what == "window") {
    ShowWindowState();
  } else if (a.what == "snapshot") {
    HWND w = ClientWindow();
    g_out.Printf("  (snapshot %s)", w && pf::uidriver::SnapshotWindow(w, a.arg) ? "written" : "failed");
  } else if (a.what == "key") {
    pf::uidriver::Key('A');
    g_out.Printf("  (key pressed)");
  }
}

void Report(tBuildReportItem* item) {
  uint32_t count = BuildItemCount(item);
  if (count > 1) g_out.Printf("item %u", count);
  for (uint32_t i = 0; i < count; ++i) {
    const tBuildReportEntry* e = BuildItemEntry(item, i);
    uint32_t kind = BuildEntryKind(e);
    g_out.Printf("%u %d \"%s\" \"%s\"", kind, BuildEntryValue(e), BuildEntryText(e), BuildEntryMsg(e));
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
  g_out.Flush();
}

int Filter(MSG* msg) {
  if (msg->hwnd == g_host && msg->message == WM_APP) {
    g_out.Printf("  filter: marker %d%s", static_cast<int>(msg->wParam), g_filterHandles ? " (handled)" : "");
    return g_filterHandles ? 1 : 0;
  }
  if (msg->message == WM_KEYDOWN) g_out.Printf("  filter: key down");
  return 0;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    g_out.Printf("  dispatched: marker %d", static_cast<int>(wParam));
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
        g_out.Printf("wait: nothing arrived");
        return;
      }
      Sleep(1);
      continue;
    }
    idle = 0;
    if (msg.message == WM_QUIT) {
      g_out.Printf("wait: quit %d", static_cast<int>(msg.wParam));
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

// "%NAME%" stands for the environment variable NAME (test trees name their fixtures that way).
std::string Expand(const std::string& text) {
  return pf::hostkit::Expand(text, [](std::string_view name) -> std::optional<std::string> {
    char value[1024];
    const DWORD n = GetEnvironmentVariableA(std::string(name).c_str(), value, sizeof value);
    if (n == 0 || n >= sizeof value) return std::nullopt;
    return std::string(value, n);
  });
}

void ShowWindowState() {
  HWND w = ClientWindow();
  if (!w) {
    g_out.Printf("window: none");
    return;
  }
  char caption[128] = "";
  GetWindowTextA(w, caption, sizeof caption);
  RECT r;
  GetWindowRect(w, &r);
  g_out.Printf("window \"%s\" %s %dx%d", caption, IsWindowVisible(w) ? "shown" : "hidden", static_cast<int>(r.right - r.left),
              static_cast<int>(r.bottom - r.top));
  for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof cls);
    RECT cr;
    GetWindowRect(child, &cr);
    POINT at{cr.left, cr.top};
    ScreenToClient(w, &at);
    g_out.Printf("  %s at %d,%d %dx%d%s", cls, static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(cr.right - cr.left), static_cast<int>(cr.bottom - cr.top),
                IsWindowVisible(child) ? "" : " (invisible)");
  }
}

void VerbInit(Call& c) {
  const std::string rest = c.Rest();
  int version = 1, size = 11;
  std::istringstream(rest) >> version >> size;
  g_init.version = static_cast<uint8_t>(version);
  g_init.size = static_cast<uint16_t>(size);
  g_init.report = &Report;
  g_init.filter = &Filter;
  g_out.Printf("init -> %d", g_initProc(&g_init));
}

void VerbRequest(Call& c) {
  const std::string rest = c.Rest();
  g_ended = false;
  g_out.Printf("request -> %d", g_request(rest.c_str()));
}

void VerbPosted(Call& c) {
  MSG msg;
  HWND w = ClientWindow();
  if (w && PeekMessageA(&msg, w, WM_COMMAND, WM_COMMAND, PM_NOREMOVE))
    g_out.Printf("posted: command %d", static_cast<int>(LOWORD(msg.wParam)));
  else if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
    g_out.Printf("posted: quit %d", static_cast<int>(msg.wParam));
  else
    g_out.Printf("posted: none");
}

void VerbWait(Call& c) {
  Wait();
}

void VerbMisc(Call& c) {
  const std::string rest = c.Rest();
  int code = std::atoi(rest.c_str());
  g_out.Printf("misc %d -> %d", code, g_misc(code));
}

void VerbOn(Call& c) {
  const std::string rest = c.Rest();
  Action a;
  std::istringstream(rest) >> a.kind >> a.what >> a.arg;
  g_actions.push_back(a);
}

void VerbFilter(Call& c) {
  const std::string rest = c.Rest();
  g_filterHandles = rest == "handle";
}

void VerbMarker(Call& c) {
  const std::string rest = c.Rest();
  PostMessageA(g_host, WM_APP, static_cast<WPARAM>(std::atoi(rest.c_str())), 0);
}

void VerbTool(Call& c) {
  const std::string rest = c.Rest();
  std::istringstream parts(rest);
  std::string row, path;
  parts >> row >> path;
  tToolRow* r = _FindDll(row.c_str());
  HMODULE m = LoadLibraryA(path.c_str());
  if (!m) {
    g_out.Printf("tool %s: %s not loaded", row.c_str(), path.c_str());
    return;
  }
  r->module = m;
  r->entry = reinterpret_cast<tToolEntryProc>(GetProcAddress(m, r->entryName));
  r->version = reinterpret_cast<tToolVersionProc>(GetProcAddress(m, r->versionName));
}

void VerbEnv(Call& c) {
  const std::string rest = c.Rest();
  std::string name = rest.substr(0, rest.find(' '));
  std::string value = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void VerbCd(Call& c) {
  const std::string rest = c.Rest();
  if (!SetCurrentDirectoryA(rest.c_str())) g_out.Printf("cd failed");
}

void VerbWrite(Call& c) {
  const std::string rest = c.Rest();
  std::string name = rest.substr(0, rest.find(' '));
  std::string text = rest.find(' ') == std::string::npos ? "" : pf::hostkit::Unescape(rest.substr(rest.find(' ') + 1));
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (f != INVALID_HANDLE_VALUE) {
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
  } else {
    g_out.Printf("write failed");
  }
}

void VerbShow(Call& c) {
  const std::string rest = c.Rest();
  HANDLE f = CreateFileA(rest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    g_out.Printf("show: %s missing", rest.c_str());
    return;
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
    g_out.Printf("| %s", l.c_str());
  }
}

void VerbDelete(Call& c) {
  const std::string rest = c.Rest();
  if (!DeleteFileA(rest.c_str())) g_out.Printf("delete failed");
}

void VerbExists(Call& c) {
  const std::string rest = c.Rest();
  g_out.Printf("%s %s", rest.c_str(),
              GetFileAttributesA(rest.c_str()) == INVALID_FILE_ATTRIBUTES ? "missing" : "exists");
}

void VerbWindow(Call& c) {
  ShowWindowState();
}

void VerbSnapshot(Call& c) {
  const std::string rest = c.Rest();
  HWND w = ClientWindow();
  g_out.Printf("snapshot %s", w && pf::uidriver::SnapshotWindow(w, rest) ? "written" : "failed");
}

void VerbModules(Call& c) {
  g_out.Printf("tinkertool %s, conch %s", GetModuleHandleA("tinkertool") ? "loaded" : "not loaded",
              GetModuleHandleA("conch") ? "loaded" : "not loaded");
}

void VerbSleep(Call& c) {
  const std::string rest = c.Rest();
  pf::clock::Advance(static_cast<ULONGLONG>(std::atoll(rest.c_str())));
}
// The verbs of a script (the list at the top of this file says what each does).
const pf::hostkit::VerbTable& Verbs() {
  using pf::hostkit::kAnyWords;
  static const pf::hostkit::VerbTable verbs({
      {"init", "init [VERSION SIZE]", 0, 2, VerbInit},
      {"request", "request TEXT", 0, kAnyWords, VerbRequest},
      {"posted", "posted", 0, 0, VerbPosted},
      {"wait", "wait", 0, 0, VerbWait},
      {"misc", "misc N", 1, 1, VerbMisc},
      {"on", "on KIND ACTION [ARG]", 2, 3, VerbOn},
      {"filter", "filter handle|pass", 1, 1, VerbFilter},
      {"marker", "marker N", 1, 1, VerbMarker},
      {"tool", "tool ROW PATH", 2, 2, VerbTool},
      {"env", "env NAME VALUE", 1, kAnyWords, VerbEnv},
      {"cd", "cd DIR", 1, kAnyWords, VerbCd},
      {"write", "write FILE TEXT", 1, kAnyWords, VerbWrite},
      {"show", "show FILE", 1, kAnyWords, VerbShow},
      {"delete", "delete FILE", 1, kAnyWords, VerbDelete},
      {"exists", "exists FILE", 1, kAnyWords, VerbExists},
      {"window", "window", 0, 0, VerbWindow},
      {"snapshot", "snapshot FILE", 1, kAnyWords, VerbSnapshot},
      {"modules", "modules", 0, 0, VerbModules},
      {"sleep", "sleep MS", 1, 1, VerbSleep},
  });
  return verbs;
}

std::string WithoutEndBlanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

int Main(std::istream& in, std::string_view script) {
  char cwd[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  if (n > 0 && n < sizeof cwd) g_start.assign(cwd, n);
  g_out.Name(g_start, "<cwd>");
  HMODULE client = LoadLibraryA("foreman.DLL");
  if (!client) {
    g_out.Printf("foreman.DLL not loaded (error %u)", static_cast<unsigned>(GetLastError()));
    return 2;
  }
  g_initProc = reinterpret_cast<tInitBuildClientProc>(GetProcAddress(client, "InitBuildClient"));
  g_request = reinterpret_cast<tBuildRequestProc>(GetProcAddress(client, "BuildRequest"));
  g_misc = reinterpret_cast<tMiscRequestProc>(GetProcAddress(client, "MiscRequest"));
  if (!g_initProc || !g_request || !g_misc) {
    g_out.Printf("foreman.DLL lacks its entry points");
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = &HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BuildHost";
  RegisterClassA(&wc);
  g_host = CreateWindowExA(0, "BuildHost", "Build host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);

  pf::hostkit::ScriptSteps steps;
  steps.before = [](const pf::hostkit::ScriptLine& line) { g_out.Line("> " + WithoutEndBlanks(line.text)); };
  steps.expand = [](const std::string& text) { return Expand(WithoutEndBlanks(text)); };
  steps.after = [] { g_out.Flush(); };
  const pf::Status ran = pf::hostkit::RunScript(in, script, Verbs(), steps);
  if (!ran) {
    g_out.Line("error: " + ran.error().message);
    g_out.Flush();
    std::fprintf(stderr, "buildhost: %s\n", ran.error().message.c_str());
    return 2;
  }
  g_out.Printf("end");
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
    return buildhost::Main(script, argv[1]);
  }
  return buildhost::Main(std::cin, "(input)");
}
