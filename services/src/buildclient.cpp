// The binding to the build client "foreman.DLL" and one build through it: the request text, the
// wait loop that keeps the user interface alive while the build runs inside a dispatched message,
// the report items turned into error-view entries, and the summary line.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "concierge.h"
#include "roster.h"
#include "roster_options.h"
#include "svc.h"

namespace buildclient_impl {

// Runs one build at a time through a client library loaded at run time, and keeps the calling
// thread's messages flowing until the build ends. Start-up hands the library two callbacks; a run
// composes the request text, sends it and pumps messages while the report callback turns entries
// into error-view lines. This record is the state they share: the report and stop paths set its
// ended flag, and the message loop watches it. Start-up must come before a run, because without
// the library's entry points the loop is skipped at once.
struct Build {
  int ended = 0;
  int cancelled = 0;
  int stopRequested = 0;
  int workDone = 0;
  int errorSeen = 0;
  int viewShown = 0;
  int previousClass = 0;
  DWORD uiThread = 0;
  int dumpContextPending = 1;
  DWORD lastInputTick = 0;
  int summary = 0;
};
Build g_build;

// Messages handed back by BuildCancelled during a build; posted again once the build has wound
// down (posting them at once would bring them straight back into the build client's pumping).
struct Deferred {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Deferred> g_deferred;

// Its address is passed to InitBuildClient; as a global it stays valid after start-up returns.
tBuildClientInit g_init;
HMODULE g_foreman = nullptr;
tInitBuildClientProc g_initProc = nullptr;
tBuildRequestProc g_requestProc = nullptr;
tMiscRequestProc g_miscProc = nullptr;

// Idle preload: the time of the first idle call, whether a second came, whether it was sent.
int g_idleCalls = 0;
DWORD g_idleStart = 0;
bool g_preloaded = false;

// GetMessageA blocks until a message arrives, so setting the ended flag alone might go unnoticed.
// The empty WM_NULL makes the loop turn once more and test the flag.
void Wake() {
  if (g_build.uiThread) PostThreadMessageA(g_build.uiThread, WM_NULL, 0, 0);
}

// Sends a numbered request to the client: 2 at shutdown, 3 for the idle preload, 4 to stop, 5
// after the loop and 6 on user input. Without the entry point the answer is 0.
int Misc(int code) {
  int answer = g_miscProc ? g_miscProc(code) : 0;
  svc::Trace("MiscRequest(%d) -> %d", code, answer);
  return answer;
}

void ReportFailure(const char* text) {
  MessageBoxA(svc::S().mainWindow, text, svc::ProductCaption(), MB_ICONSTOP | MB_TASKMODAL);
}

// The password of the distributed build, from the user's own store beside the settings.
std::string StoredPassword() {
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  // A result as large as the buffer means the path did not fit. Like a file that cannot be opened
  // or read, this gives an empty password, and the request then carries no -a switch.
  if (n == 0 || n >= sizeof dir) return {};
  std::string path = std::string(dir) + "\\BUILDPW.DAT";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  char buf[32];
  DWORD got = 0;
  // At most 31 bytes are read, the same limit ComposeRequest applies. The string is built from the
  // byte count, so no terminator is needed.
  if (!ReadFile(h, buf, 31, &got, nullptr)) got = 0;
  CloseHandle(h);
  return std::string(buf, got);
}

// A normal build sets the flag when it starts, so this brings the view up for a quiet build, at
// its first error, warning or information entry.
void ShowViewOnce() {
  if (g_build.viewShown) return;
  svc::ShowErrorView(0, 0);
  g_build.viewShown = 1;
}

void AddEntry(int kind, const char* file, int line, const char* text) {
  // The error view gets a private copy of the file name for the call.
  std::string copy = file ? file : "";
  svc::AddError(kind, copy.c_str(), line, text ? text : "");
}

void ToolLine(const char* line) {
  if (svc::ConsumeOutputDirectoryLine(line)) return;
  const int kind = svc::ClassifyToolLine(line);
  const bool pass = kind == 2 || kind == 3 || kind == 4;
  // A pass line (kinds 2 to 4) directly after a QN line is not listed. After "QN a", a "QNC a" is
  // dropped, but a "QPP a" following that is shown, because the previous kind is then 2. REM lines
  // are never listed.
  if (!(pass && g_build.previousClass == 1) && kind != 7) AddEntry(0, "", -1, line);
  g_build.previousClass = kind;
  // A REM line does not count as work, so a build that reports nothing else still ends as up to
  // date.
  if (kind != 7) g_build.workDone = 1;
}

void HandleEntry(const tBuildReportEntry* e) {
  const uint32_t kind = BuildEntryKind(e);
  const int value = BuildEntryValue(e);
  const char* text = BuildEntryText(e);
  const char* msg = BuildEntryMsg(e);
  switch (kind) {
    case BUILD_ENTRY_CANCELLED:
      // Both flags are needed: ended stops the loop, while cancelled chooses the summary text.
      g_build.cancelled = 1;
      g_build.ended = 1;
      Wake();
      break;
    case BUILD_ENTRY_COMMAND:
      ToolLine(text);
      break;
    case BUILD_ENTRY_MESSAGE:
      AddEntry(0, text, value, msg);
      break;
    case BUILD_ENTRY_END:
      svc::DependencyBuildEnd();
      g_build.ended = 1;
      Wake();
      break;
    case BUILD_ENTRY_ERROR:
      ShowViewOnce();
      AddEntry(2, text, value, msg);
      // Errors and fatal entries set this flag, which decides the summary; warnings do not.
      g_build.errorSeen = 1;
      break;
    case BUILD_ENTRY_DEPENDENCY:
    case BUILD_ENTRY_PROJECT_END:
    case BUILD_ENTRY_PROJECT_BEGIN:
    case BUILD_ENTRY_PRIMARY_FILE:
    case BUILD_ENTRY_BUILD_STEP:
      svc::DependencyEntry(kind, value, text);
      break;
    case BUILD_ENTRY_WARNING:
      ShowViewOnce();
      AddEntry(1, text, value, msg);
      break;
    case BUILD_ENTRY_INFO:
      ShowViewOnce();
      AddEntry(0, text, value, msg);
      break;
    case BUILD_ENTRY_STATUS:
      // The message window's status fields belong to the editor's message window manager,
      // which the services do not reach yet.
      break;
    case BUILD_ENTRY_FATAL:
      ShowViewOnce();
      AddEntry(3, text, value, msg);
      g_build.errorSeen = 1;
      break;
    default:
      break;
  }
}

bool IsUserInput(UINT m) {
  switch (m) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

bool ModalFilterTakes(MSG* msg) {
  atrium::sIDEServices* r = svc::S().services;
  return r && r->phCurrentAccel && *r->phCurrentAccel && r->pfnModalFilter && r->pfnModalFilter(msg);
}

// Entries that arrive when no build is in progress are dropped, so a late report cannot change the
// state of a finished build.
void ReportProc(tBuildReportItem* item) {
  if (!IsBuildInProgress() || !item) return;
  const uint32_t count = BuildItemCount(item);
  for (uint32_t i = 0; i < count; ++i) HandleEntry(BuildItemEntry(item, i));
}

// Registered with the client as its message filter. It applies the same test as ModalFilterTakes
// does in our own loop, and answers 1 when the message was taken.
int FilterProc(MSG* msg) {
  atrium::sIDEServices* r = svc::S().services;
  if (r && r->phCurrentAccel && *r->phCurrentAccel && r->pfnModalFilter) return r->pfnModalFilter(msg) ? 1 : 0;
  return 0;
}

}  // namespace buildclient_impl

namespace svc {

namespace bi = buildclient_impl;

// Builds the switches in a fixed order, and beside them a copy for traces with the password
// masked. With command m, multitasking 2, report mode 3, flags 0x21 and directory C:\P the result
// is -c"m" -yf -rl -t -s -p"C:\P".
std::string ComposeRequest(const RequestInputs& in, std::string* shown) {
  std::string text = "-c\"" + in.makeCommand + "\"";
  std::string masked;
  switch (in.multitasking) {
    case 0:
    case 1:
      text += " -ya";
      break;
    case 2:
      text += " -yf";
      break;
    case 3:
      text += " -yl";
      break;
    default:
      break;
  }
  text += in.reportMode == 3 ? " -rl" : " -rf";
  if (in.dumpContext) text += " -x";
  if (in.makeFlags & 1) text += " -t";
  masked = text;
  if (in.makeFlags & 2) {
    text += " -n";
    if (in.makeFlags & 0x10) text += " -i";
    // The copy is taken before the password is added. From here on both strings must be extended
    // separately.
    masked = text;
    if (!in.password.empty()) {
      // The password is quoted so that a blank in it cannot end the switch; traces never show it.
      text += " -a\"" + in.password.substr(0, 31) + "\"";
      masked += " -a***";
    }
    text += " -w\"" + in.workingDirectory + "\"";
    masked += " -w\"" + in.workingDirectory + "\"";
  }
  std::string tail;
  if (in.makeFlags & 0x20) tail += " -s";
  tail += " -p\"" + in.projectDirectory + "\"";
  text += tail;
  masked += tail;
  if (shown) *shown = masked;
  return text;
}

// A quote inside a quoted value would end its switch early and change the rest of the request.
// Password and working directory are tested only with flag 2, since ComposeRequest leaves them out
// otherwise. An empty answer means no objection.
std::string RequestRefusal(const RequestInputs& in) {
  if ((in.makeFlags & 2) && in.password.find('"') != std::string::npos)
    return "The distributed-build password holds a quote character; the build was not started.";
  if ((in.makeFlags & 2) && in.workingDirectory.find('"') != std::string::npos)
    return "The distributed-build directory holds a quote character; the build was not started.";
  if (in.projectDirectory.find('"') != std::string::npos)
    return "The project directory holds a quote character; the build was not started.";
  return {};
}

int ClassifyToolLine(const char* line) {
  static const struct {
    const char* prefix;
    int kind;
  } kClasses[] = {{"QN ", 1}, {"QNC ", 2}, {"QNPP ", 3}, {"QPP ", 4}, {"JAVAC ", 5}, {"QJ ", 6}, {"REM ", 7}};
  if (!line) return 8;
  for (const auto& c : kClasses) {
    const std::size_t n = std::strlen(c.prefix);
    bool same = std::strlen(line) >= n;
    for (std::size_t i = 0; same && i < n; ++i)
      same = std::toupper(static_cast<unsigned char>(line[i])) == static_cast<unsigned char>(c.prefix[i]);
    if (same)
      return c.kind;
  }
  return 8;
}

// Only a blank starts a new word. Text beginning with DOS in capitals gets those three letters
// back: "DOS EXECUTABLE" becomes "DOS Executable".
std::string CapitaliseWords(const char* text) {
  std::string out = text ? text : "";
  bool start = true;
  for (char& c : out) {
    if (c == ' ') {
      start = true;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
    start = false;
  }
  if (text && std::strncmp(text, "DOS", 3) == 0) out.replace(0, 3, "DOS");
  return out;
}

tBuildRequestProc BuildRequestEntry() { return bi::g_requestProc; }
tMiscRequestProc MiscRequestEntry() { return bi::g_miscProc; }

void StartUpBuildClient() {
  bi::g_init.version = BUILD_CLIENT_INIT_VERSION;
  bi::g_init.size = BUILD_CLIENT_INIT_SIZE;
  bi::g_init.report = bi::ReportProc;
  bi::g_init.filter = bi::FilterProc;
  if (!bi::g_foreman) bi::g_foreman = LoadLibraryA("foreman");
  if (bi::g_foreman) {
    bi::g_initProc = reinterpret_cast<tInitBuildClientProc>(GetProcAddress(bi::g_foreman, "InitBuildClient"));
    bi::g_requestProc = reinterpret_cast<tBuildRequestProc>(GetProcAddress(bi::g_foreman, "BuildRequest"));
    bi::g_miscProc = reinterpret_cast<tMiscRequestProc>(GetProcAddress(bi::g_foreman, "MiscRequest"));
  }
  // A missing library or entry point counts as -1 and takes the same path as a refusal by the
  // client.
  int answer = bi::g_initProc ? bi::g_initProc(&bi::g_init) : -1;
  Trace("InitBuildClient (%u, %u) -> %d", bi::g_init.version, bi::g_init.size, answer);
  if (answer != 0) {
    // With the pointers cleared, later runs and requests find no client and do not call into a
    // library that failed to initialise.
    bi::g_requestProc = nullptr;
    bi::g_miscProc = nullptr;
    MessageBoxA(nullptr, "Cannot initialize foreman.DLL", "Error", MB_ICONSTOP);
  }
}

void ShutDownBuildClient() {
  if (bi::g_miscProc) bi::Misc(2);
}

// Makes the next build carry the -x switch. The flag starts at 1, so the first build has it too,
// and a build that gets past the refusal test clears it.
void DumpCompilerContext() { bi::g_build.dumpContextPending = 1; }
int BuildSummary() { return bi::g_build.summary; }

int RunBuildClient(const std::string& makeCommand) {
  const tagALL_OPT& o = Opt();
  RequestInputs in;
  in.makeCommand = makeCommand;
  in.multitasking = o.make.yieldMode;
  in.reportMode = o.make.reportMode;
  in.makeFlags = o.make.makeFlags;
  if (in.makeFlags & 2) {
    in.password = bi::StoredPassword();
    in.workingDirectory = VarOpt().Text(varopt::kRemoteDirectory);
  }
  const char* dir = GETPROJECTDIRECTORY();
  in.projectDirectory = dir ? dir : "";
  in.dumpContext = bi::g_build.dumpContextPending != 0;
  const bool quiet = makeCommand.find("-q1") != std::string::npos;

  // Tested before anything is changed: a refused build leaves the mode, the error view and the
  // pending context flag as they were.
  std::string refusal = RequestRefusal(in);
  if (!refusal.empty()) {
    bi::ReportFailure(refusal.c_str());
    bi::g_build.summary = 1;
    return 1;
  }
  std::string shown;
  const std::string text = ComposeRequest(in, &shown);

  CHDRIVEANDDIR(in.projectDirectory.c_str());
  char name[261] = "";
  GETPROJECTNAME(name);
  DependencyBuildStart((std::string(name) + ".PRJ").c_str(), in.projectDirectory.c_str());
  bi::g_build.stopRequested = 0;
  // Needed by Wake, so it must be set before the request, whose reports may already end the build.
  bi::g_build.uiThread = GetCurrentThreadId();
  SetKelmMode(4);
  if (!quiet) svc::ClearErrorView();
  // Cleared before the request goes out; doing it afterwards would wipe whatever was reported
  // during that call.
  bi::g_build.cancelled = bi::g_build.ended = bi::g_build.workDone = bi::g_build.viewShown = bi::g_build.errorSeen = 0;
  // The output window comes up (without taking the focus) as the build starts, so that its tool
  // lines are seen as they arrive; a quiet build leaves it alone.
  if (!quiet) {
    svc::ShowErrorView(0, 0);
    bi::g_build.viewShown = 1;
  }
  bi::g_build.previousClass = 0;

  int requestAnswer = bi::g_requestProc ? bi::g_requestProc(text.c_str()) : -1;
  Trace("BuildRequest %s -> %d", shown.c_str(), requestAnswer);
  // Nothing was started, so no end entry can be expected; without this the loop would wait for
  // one.
  if (!bi::g_requestProc || requestAnswer != 0) bi::g_build.ended = 1;
  bi::g_build.lastInputTick = GetTickCount();

  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg;
  while (!bi::g_build.ended) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is taken out of the queue here. It is remembered and posted again after the
      // clean-up, so that the caller's own loop sees it too.
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (got == -1) break;
    if ((o.make.yieldMode == 2 || o.make.yieldMode == 3) && bi::IsUserInput(msg.message)) {
      DWORD now = GetTickCount();
      // Passes on user input at most once a second: with the last tick at 5000, input at 5900 is
      // ignored and at 6000 is sent. The second test covers the tick counter starting again from
      // zero.
      if (now - bi::g_build.lastInputTick >= 1000 || now < bi::g_build.lastInputTick) {
        bi::Misc(6);
        bi::g_build.lastInputTick = now;
      }
    }
    if (bi::ModalFilterTakes(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }

  int result = bi::g_miscProc ? bi::Misc(5) : 1;
  bi::g_build.dumpContextPending = 0;
  ClearKelmMode(4);
  // The order sets the priority: an error wins over a cancel, and a cancel over work done. A build
  // cancelled after an error is therefore reported as failed. The value is also the index into the
  // texts below.
  bi::g_build.summary = bi::g_build.errorSeen ? 1 : bi::g_build.cancelled ? 3 : bi::g_build.workDone ? 2 : 0;
  if (!quiet) {
    static const char* const kSummary[] = {"Project is up to date", "Build failed", "Successful build", "Build cancelled"};
    bi::AddEntry(0, "", -1, kSummary[bi::g_build.summary]);
    if (bi::g_build.summary == 1) svc::ShowErrorView(1, 1);
  }
  std::vector<bi::Deferred> deferred;
  // The swap empties the shared list, so the next build starts without old messages. They are
  // posted only now, when the loop has ended and the mode is cleared.
  deferred.swap(bi::g_deferred);
  for (const bi::Deferred& d : deferred) PostMessageA(d.hwnd, d.msg, d.wp, d.lp);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return result;
}

}  // namespace svc

// Works in two steps. The first call asks the client to stop and lets the loop run on until the
// end is reported; a second call during the same build ends the loop at once.
void StopBuildClient(void) {
  svc::Received("StopBuildClient");
  using buildclient_impl::g_build;
  if (!IsBuildInProgress()) return;
  if (!g_build.stopRequested) {
    g_build.stopRequested = 1;
    buildclient_impl::Misc(4);
    return;
  }
  g_build.cancelled = 1;
  g_build.ended = 1;
  buildclient_impl::Wake();
}

// Answers 1 when no build is running, so the caller can go on. Otherwise it asks for a stop, keeps
// the message for later and answers 0. Each such call counts as a stop request, so a second one
// forces the end.
int BuildCancelled(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  svc::Received("BuildCancelled 0x%x %lu", msg, static_cast<unsigned long>(wp & 0xFFFF));
  long chosen;
  if (svc::Chosen("BuildCancelled", chosen)) return static_cast<int>(chosen);
  if (!IsBuildInProgress()) return 1;
  StopBuildClient();
  auto& deferred = buildclient_impl::g_deferred;
  bool known = false;
  // An identical message is kept once, so repeated attempts to close a window during a build do
  // not come back several times.
  for (const auto& d : deferred) known = known || (d.hwnd == hwnd && d.msg == msg && d.wp == wp && d.lp == lp);
  if (!known) deferred.push_back({hwnd, msg, wp, lp});
  return 0;
}

BOOL OnIdlePreloadBuildDLLs(int idleCount) {
  svc::ReceivedIdle("OnIdlePreloadBuildDLLs %d", idleCount);
  long more;
  if (svc::Chosen("OnIdlePreloadBuildDLLs.more", more)) return idleCount < more ? TRUE : FALSE;
  namespace bi = buildclient_impl;
  if (bi::g_preloaded) return FALSE;
  // The first call notes the time and the second does nothing; from the third on, the preload
  // request is sent once 20000 ms have passed since the first.
  ++bi::g_idleCalls;
  if (bi::g_idleCalls == 1) {
    bi::g_idleStart = GetTickCount();
    return FALSE;
  }
  if (bi::g_idleCalls == 2) return FALSE;
  DWORD now = GetTickCount();
  if (now - bi::g_idleStart >= 20000 || now < bi::g_idleStart) {
    // Set even when there is no client, so the attempt is made once only.
    bi::g_preloaded = true;
    if (bi::g_miscProc) bi::Misc(3);
  }
  return FALSE;
}

void DumpCompilerContext(void) { svc::DumpCompilerContext(); }

int BuildEnableWindow(HWND window, int enable) {
  // GetParent also answers the owner of a popup window, so child windows and owned popups are left
  // alone. The answer is 1 in either case.
  if (window && !GetParent(window)) EnableWindow(window, enable ? TRUE : FALSE);
  return 1;
}
