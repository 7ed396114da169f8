// The build client's state, its entry points, the callbacks tools report through, the message pump
// and the run of one build.
#include <pf/module.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foreman_internal.h"
#include <pf/machguard.h>

namespace foreman {

namespace {

// Milliseconds of GetTickCount time. After MiscRequest code 6, LocalProgress pumps on each
// progress report until this much time has passed.
constexpr DWORD kActivityWindow = 1500;

bool ContainsAny(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

// The filter is fetched from the caller's record for each message, so a filter the caller puts
// there later takes effect at once. An answer of 0 means "not handled", and Pump then dispatches
// the message itself.
int ClientFilter(MSG* msg) {
  Client& c = TheClient();
  if (!c.init) return 0;
  tBuildClientFilterProc filter;
  // Copied bytewise because the record gives no promise that the field is aligned for a direct
  // read.
  std::memcpy(&filter, reinterpret_cast<const char*>(c.init) + offsetof(tBuildClientInit, filter), sizeof filter);
  return filter ? filter(msg) : 0;
}

// A status text comes without a machine, so it is booked on the current one if there is one and on
// the local machine otherwise.
void StatusCallback(const char* text) {
  Client& c = TheClient();
  Machine* m = c.current ? c.current : &Local(c);
  QueueEntry(c, *m, BUILD_ENTRY_STATUS, -1, text, nullptr);
}

// The program path of the environment, upper-cased, up to "\BIN\".
std::string ReleaseDirectory() {
  char path[513];
  DWORD n = GetModuleFileNameA(nullptr, path, 512);
  std::string text = n > 0 && n <= 512 ? std::string(path, n) : std::string();
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // "C:\TOOLS\BIN\X.EXE" gives "C:\TOOLS". Without a "\BIN\" part the result is empty, which
  // RunBuild takes as "nothing to set".
  size_t bin = text.find("\\BIN\\");
  return bin == std::string::npos ? std::string() : text.substr(0, bin);
}

}  // namespace

// Allocated once and not deleted, so no destructor runs at exit and a late callback still finds
// the state.
Client& TheClient() {
  static Client* client = new Client;
  return *client;
}

// Makes the local machine on first use and keeps it in slot 0. FindServer starts its search at
// slot 1 for that reason, and MachineChanged recognises the local machine by this address.
Machine& Local(Client& c) {
  if (c.machines.empty()) {
    auto local = std::make_unique<Machine>();
    local->name = "Client";
    local->boxIndex = 0;
    c.machines.push_back(std::move(local));
  }
  return *c.machines[0];
}


// Keeps the user interface alive while tools run. If the distribution library offers its own
// sleep, that does the waiting. Otherwise messages are handled until `delay` hundredths of a
// second have passed.
void Pump(Client& c, int delay) {
  if (DistributionOffersSleep()) {
    ScatterSleepAndDistribute(delay);
    return;
  }
  tDllMessageFilterProc filter = c.init ? &ClientFilter : _GetDllMessageFilter();
  DWORD start = TimeOfDay();
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // PM_REMOVE has taken the quit message off the queue. It is posted again so that the outer
      // message loop sees it too and can end.
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (!filter || !filter(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      // While the cancel flag is set, a close or one of these three commands ends the pump at
      // once, without waiting for the queue to empty or the delay to run out.
      if (_GetCancelFlagFromDLL()) {
        WORD id = LOWORD(msg.wParam);
        if (msg.message == WM_CLOSE || (msg.message == WM_COMMAND && (id == 1650 || id == 1700 || id == 1750))) return;
      }
      continue;
    }
    // Reached only when the queue is empty, so a delay of 0 still handles all waiting messages and
    // then returns without sleeping.
    if (ElapsedHundredths(start, TimeOfDay()) >= static_cast<DWORD>(delay)) return;
    Sleep(1);
  }
}

// Books the line count, pumps if it is time to, and hands the cancel state back to the tool. A
// count of -1 carries no lines and only gives the pump its turn.
int LocalProgress(Client& c, long lines) {
  Machine& m = Local(c);
  if (lines != -1 && lines != m.fileLines) {
    // `lines` is the running count within the file, so only the growth is added: 100 and then 120
    // adds 20, and the total rises by 120, not 220.
    m.lineTotal += lines - m.fileLines;
    m.fileLines = lines;
    RedrawBox(c, m);
    MachineChanged(c, m);
  }
  DWORD now = GetTickCount();
  if (c.activityTick) {
    Pump(c, c.messageDelay);
    DWORD after = GetTickCount();
    // A tick below the stored one means that GetTickCount has wrapped around. The window is closed
    // then as well, since the difference no longer tells its age.
    if (after < c.activityTick || after - c.activityTick > kActivityWindow) c.activityTick = 0;
    c.lastPump = after;
  } else if (c.options.yield != 'a') {
    // The first test covers a wrapped tick count, which could otherwise hold back the pump for a
    // long time.
    if (now < c.lastPump || now - c.lastPump > c.pumpInterval) {
      Pump(c, c.messageDelay);
      c.lastPump = GetTickCount();
    }
  }
  if (c.cancel) QueueEntry(c, m, BUILD_ENTRY_CANCELLED, 0, nullptr, nullptr);
  return c.cancel;
}

void MachineChanged(Client& c, Machine& m) {
  if (c.windowMode || !c.running || &m != &Local(c)) return;
  // Drops an entry that would repeat the last one. `statusSent` is needed because a first status
  // with empty texts and total 0 would equal the initial values and be lost.
  if (m.statusSent && m.sentActivity == m.activity && m.sentFile == m.currentFile && m.sentTotal == m.lineTotal) return;
  m.statusSent = true;
  m.sentActivity = m.activity;
  m.sentFile = m.currentFile;
  m.sentTotal = m.lineTotal;
  QueueEntry(c, m, BUILD_ENTRY_STATUS, static_cast<int32_t>(m.lineTotal), m.currentFile.c_str(), m.activity.c_str());
}

// Finds the machine by address and returns null for a null address. With `create`, an unknown
// server is added and gets its status box, so a server appears with its first report.
Machine* FindServer(Client& c, const NetCommAddress* address, bool create) {
  if (!address) return nullptr;
  for (size_t i = 1; i < c.machines.size(); ++i)
    if (NetCommSameMachine(&c.machines[i]->address, address)) return c.machines[i].get();
  if (!create) return nullptr;
  auto server = std::make_unique<Machine>();
  server->name = ScatterServerName(address);
  // Kept also when the server walk does not know the name: later reports find the machine by it.
  server->address = *address;
  // The pointer is taken before the move and stays valid as the vector grows, because the vector
  // holds owning pointers and not the machines themselves.
  Machine* m = server.get();
  c.machines.push_back(std::move(server));
  AddServerBox(c, *m);
  return m;
}

// Only marks the build as cancelled and does not wait. Tools learn of it through the answer of
// their progress reports, and RunBuild still runs to its end and delivers the closing entries.
void Cancel(Client& c) {
  c.cancel = 1;
  _SetCancelFlagTrueForDLL();
  if (DistributionLoaded()) ScatterCancelAllJobs();
}

void EndWithoutBuild(Client& c) {
  c.lastExit = 1;
  QueueEntry(c, Local(c), BUILD_ENTRY_END, 0, nullptr, nullptr);
  CloseAllAndDeliver(c);
}

namespace {

// Carries the client in and the answer out, since the guarded routine takes a single untyped
// pointer and returns nothing.
struct MakeRun {
  Client* client;
  int answer;
};

void RunMakeTool(void* arg) {
  auto* run = static_cast<MakeRun*>(arg);
  Client& c = *run->client;
  // A copy, because messages are pumped during the build and a BuildRequest made meanwhile
  // rewrites c.options while the make tool still uses this text.
  std::string text = c.options.make;
  run->answer = RunToolCommand("TINKER.EXE", text.c_str(), &c.local, 0);
}

}  // namespace

// Runs one build from the directory change to the summary. Both the refusal of a cut command line
// and the full run finish with an END entry and CloseAllAndDeliver, which the caller waits for.
void RunBuild(Client& c) {
  // 1.
  c.cancel = 0;
  Machine& local = Local(c);
  Options& o = c.options;
  if (o.makeTooLong) {
    // A cut make command line would run something the caller did not ask for.
    QueueEntry(c, local, BUILD_ENTRY_ERROR, -1, "",
               "Make command line longer than 511 characters: the build was not started");
    c.lastExit = 1;
    QueueEntry(c, local, BUILD_ENTRY_END, 0, nullptr, nullptr);
    CloseAllAndDeliver(c);
    return;
  }
  // 2.
  if (!o.projectDir.empty()) {
    if (o.projectDir.size() >= 2 && std::isalpha(static_cast<unsigned char>(o.projectDir[0])) && o.projectDir[1] == ':') {
      char drive[3] = {o.projectDir[0], ':', 0};
      SetCurrentDirectoryA(drive);
    }
    SetCurrentDirectoryA(o.projectDir.c_str());
  }
  // 3.
  FillCallbacks(c);
  // 4.
  bool distribute = o.distribute;
  if (distribute && o.controlDir.empty()) {
    QueueEntry(c, local, BUILD_ENTRY_WARNING, -1, "",
               "Distributed build control directory was not specified.  Performing build locally.");
    distribute = false;
  }
  // 5.
  if (distribute) {
    // 2 is the library's answer for "installed". Starting from it lets a library installed by an
    // earlier build pass the check below after a mere reset.
    int answer = 2;
    if (c.installed) {
      ScatterReset();
    } else {
      answer = InstallDistribution(c, o.controlDir.c_str());
      if (answer == 2) c.installed = true;
    }
    if (answer != 2) {
      // The binding errors add the precise cause. The general warning follows for every failed
      // installation, and the build then goes on locally.
      if (LastBindingError() == kBindNotLoaded)
        QueueEntry(c, local, BUILD_ENTRY_WARNING, -1, "", "Unable To Find scatter.DLL");
      else if (LastBindingError() == kBindMissingEntry)
        QueueEntry(c, local, BUILD_ENTRY_WARNING, -1, "", "Incompatible version of scatter.DLL");
      QueueEntry(c, local, BUILD_ENTRY_WARNING, -1, "",
                 "System configuration error prevents remote build.  Performing build locally.");
      distribute = false;
    }
  }
  // Set after both fallbacks, so it tells how the build really runs and not what the options asked
  // for.
  c.distributing = distribute;
  // 6. / 7.
  if (distribute) {
    ScatterSetDistribute(1, o.controlDir.c_str());
    char windir[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windir, sizeof windir);
    // For a buffer that is too small the call returns the size needed, so only a length below the
    // buffer size means a usable path. The current directory below is checked the same way.
    std::string ini = n > 0 && n < sizeof windir ? std::string(windir, n) : std::string();
    // A root such as "C:\" already ends in a backslash.
    if (!ini.empty() && ini.back() != '\\') ini += '\\';
    ini += "VURIRIZO.INI";
    c.messageDelay = static_cast<uint16_t>(GetPrivateProfileIntA("Timing", "MessageDelay", 1, ini.c_str()));
    char dir[MAX_PATH];
    DWORD dn = GetCurrentDirectoryA(sizeof dir, dir);
    ScatterSaveEnvironment(dn > 0 && dn < sizeof dir ? dir : "");
    ScatterSetNetworkPassword(o.password.c_str());
    ScatterSetReleaseDirectory(nullptr);
    ScatterSetStatusCallback(&StatusCallback);
    ScatterSetDependencyTracking(o.tracking ? 1 : 0);
    if (ContainsAny(o.make, {"/i", "-i", "/I", "-I", "/k", "-k", "/K", "-K"})) ScatterSetDoNotStopOnErrorFlag();
    if (o.releaseFromPath) {
      std::string release = ReleaseDirectory();
      if (!release.empty()) ScatterSetReleaseDirectory(release.c_str());
    } else {
      ScatterSetReleaseDirectory("");
    }
    // The build opens here: the library collects the drive mappings and starts the build's clock.
    ScatterMakeInitialize();
  } else {
    // The library may still be loaded from an earlier distributed build, so it is told that this
    // one is local.
    if (DistributionLoaded()) ScatterSetDistribute(0, nullptr);
    c.messageDelay = 0;
  }
  // 8.
  c.lastPump = 0;
  // Milliseconds between pumps in LocalProgress: 1000 for 'f', 200 for the default. For 'a' that
  // method skips the timed pump altogether.
  c.pumpInterval = o.yield == 'a' ? 9999 : o.yield == 'f' ? 1000 : 200;
  c.activityTick = 0;
  // 9.
  ResetDisplay(c);
  // 10.
  _SetCancelFlagFalseForDLL();
  _SetCompilerFlags(_GetCompilerFlags() | COMPILER_FLAG_NEW_BUILD);
  _SetShellFlags(_GetShellFlags() | SHELL_FLAG_NEW_BUILD);
  // Applies to one build only: the request is used up here.
  if (c.sticky.setStateFlag) {
    _SetCompilerFlags(_GetCompilerFlags() | COMPILER_FLAG_STATE_CHANGED);
    c.sticky.setStateFlag = false;
  }
  // 11.
  c.quiet = o.make.find("-q1") != std::string::npos;
  // From here until it is cleared, server reports are accepted and MachineChanged may send status
  // entries.
  c.running = true;
  if (distribute && !c.quiet) ShowStatusWindow(c);  // a quiet build shows no window
  // 12.
  MakeRun run{&c, 1};
  pf::machguard::Fault fault;
  // Leads the commands the runner starts to this client's routine, which runs or queues them.
  // ForemanEntry takes the hook out again on unload.
  _SetToolCommandHook(&RunToolCommand);
  bool finished = pf::machguard::Run(&RunMakeTool, &run, &fault);
  if (finished) {
    int code = _GetDllReturnCode();
    // After a success (2) the tool's own code stands. After a failure the result must not be 0:
    // code 3 stays 3, code 0 becomes 1.
    c.lastExit = run.answer == 2 ? code : (code != 0 ? code : 1);
  } else {
    c.lastExit = 1;
    // A machine exception is booked on the machine being worked for, if one is set.
    QueueEntry(c, c.current ? *c.current : local, BUILD_ENTRY_ERROR, -1, "",
               SystemErrorText(fault.code, fault.segment, fault.address).c_str());
  }
  // The build ends with the library: the jobs still out are waited for, then every server this
  // station claimed is released (also after a cancel or a machine exception), so that other
  // stations can have them as soon as this build is over. A job that failed after the make tool's
  // last command still fails the build.
  if (distribute) {
    int waited = ScatterWaitForOtherProcessToFinish();
    ScatterMakeUninitialize();
    // Only a result of 0 is replaced, so a code from the make tool is kept, and a cancelled build
    // is not turned into a failed one here.
    if (waited != 2 && c.lastExit == 0 && !c.cancel) c.lastExit = 1;
  }
  // 13.
  c.running = false;
  CloseNode(c, local);
  if (!c.quiet) {
    long lines = 0;
    int errors = 0, warnings = 0;
    for (auto& m : c.machines) {
      lines += m->lineTotal;
      errors += m->errorTotal;
      warnings += m->warningTotal;
    }
    // A build that failed while no tool reported an error (a tool that failed without a word, a
    // job that failed elsewhere) still ends as failed, with the error counted; a machine
    // exception has been reported already.
    if (finished && c.lastExit != 0 && errors == 0 && !c.cancel) {
      char text[96];
      std::snprintf(text, sizeof text, "The build ended with exit code %d and no tool reported an error", c.lastExit);
      QueueEntry(c, local, BUILD_ENTRY_ERROR, -1, "", text);
      ++local.errorTotal;
      errors = 1;
    }
    QueueEntry(c, local, BUILD_ENTRY_INFO, -1, "",
               SummaryText(c.distributing, c.machines.size(), lines, errors, warnings).c_str());
  }
  // END comes after everything else in the queue, and the window is hidden only once the entries
  // have been delivered.
  if (c.cancel) QueueEntry(c, local, BUILD_ENTRY_CANCELLED, 0, nullptr, nullptr);
  QueueEntry(c, local, BUILD_ENTRY_END, 0, nullptr, nullptr);
  CloseAllAndDeliver(c);
  HideStatusWindow(c);
}

}  // namespace foreman

using foreman::Client;
using foreman::TheClient;

PF_BEGIN_C

// --- local callbacks ---------------------------------------------------------------------------

PFAPI void ClientCallbackReportActivity(const tToolData* data) {
  Client& c = TheClient();
  foreman::OnActivity(c, foreman::Local(c), data);
  // Pumps on every activity report, without the interval test that LocalProgress applies.
  foreman::Pump(c, c.messageDelay);
}
PFAPI void ClientCallbackReportFile(const char* name, int level) {
  Client& c = TheClient();
  foreman::OnFile(c, foreman::Local(c), name, level);
}
PFAPI void ClientCallbackReportMessage(const tToolMsg* msg) {
  Client& c = TheClient();
  foreman::OnMessage(c, foreman::Local(c), msg);
}
PFAPI void ClientCallbackReportOutput(const char*) {}
PFAPI int ClientCallbackReportProgress(LONG lines) { return foreman::LocalProgress(TheClient(), lines); }
PFAPI void ClientCallbackReportTarget(const char* name, tTargetType type) {
  Client& c = TheClient();
  foreman::OnTarget(c, foreman::Local(c), name, type);
}

// --- server callbacks --------------------------------------------------------------------------

PFAPI void ServerCallbackReportActivity(NetCommAddress* address, int, const tToolData* data) {
  Client& c = TheClient();
  // Tested before the lookup, so a report that arrives outside a build creates neither a machine
  // nor a status box.
  if (!c.running) return;
  if (foreman::Machine* m = foreman::FindServer(c, address, true)) foreman::OnActivity(c, *m, data);
}
PFAPI void ServerCallbackReportFile(NetCommAddress* address, int, const char* name, int level) {
  Client& c = TheClient();
  if (!c.running) return;
  if (foreman::Machine* m = foreman::FindServer(c, address, true)) foreman::OnFile(c, *m, name, level);
}
PFAPI void ServerCallbackReportMessage(NetCommAddress* address, int, const tToolMsg* msg) {
  Client& c = TheClient();
  foreman::Machine* m = foreman::FindServer(c, address, true);
  if (!c.running || !m) return;
  foreman::OnMessage(c, *m, msg);
}
PFAPI void ServerCallbackReportOutput(NetCommAddress*, int, const char*) {}
PFAPI int ServerCallbackReportProgress(NetCommAddress* address, int, LONG lines) {
  Client& c = TheClient();
  if (!c.running) return c.cancel;
  if (foreman::Machine* m = foreman::FindServer(c, address, true)) {
    // Same growth rule as in LocalProgress. There is no pump here and no MachineChanged, which
    // ignores servers anyway.
    if (lines != -1 && lines != m->fileLines) {
      m->lineTotal += lines - m->fileLines;
      m->fileLines = lines;
      foreman::RedrawBox(c, *m);
    }
    if (c.cancel) foreman::QueueEntry(c, *m, BUILD_ENTRY_CANCELLED, 0, nullptr, nullptr);
  }
  return c.cancel;
}
PFAPI void ServerCallbackReportTarget(NetCommAddress* address, int, const char* name, tTargetType type) {
  Client& c = TheClient();
  if (!c.running) return;
  if (foreman::Machine* m = foreman::FindServer(c, address, true)) foreman::OnTarget(c, *m, name, type);
}

PFAPI void ClientStatusCallback(const char* text) { foreman::StatusCallback(text); }

// --- entry points --------------------------------------------------------------------------------

PFAPI int InitBuildClient(tBuildClientInit* init) {
  if (!init) return 1;
  uint8_t version;
  uint16_t size;
  std::memcpy(&version, reinterpret_cast<const char*>(init) + offsetof(tBuildClientInit, version), 1);
  std::memcpy(&size, reinterpret_cast<const char*>(init) + offsetof(tBuildClientInit, size), 2);
  // A record of another version or size is refused with 1 before anything is stored, since its
  // fields could lie elsewhere.
  if (version != BUILD_CLIENT_INIT_VERSION || size != BUILD_CLIENT_INIT_SIZE) return 1;
  Client& c = TheClient();
  // The pointer is kept and read again later, so the caller's record must live as long as the
  // client is used.
  c.init = init;
  _SetDllMessageFilter(&foreman::ClientFilter);
  if (foreman::DistributionLoaded()) foreman::ScatterSetMessageFilter(&foreman::ClientFilter);
  foreman::EnsureWindow(c);
  return 0;
}

PFAPI int BuildRequest(const char* options) {
  Client& c = TheClient();
  foreman::ParseOptions(options, c.options, c.sticky);
  foreman::EnsureWindow(c);
  if (c.options.haveMake) {
    c.pendingYieldA = c.options.yield == 'a';
    c.pendingYieldF = c.options.yield == 'f';
    // Posted, not run here: the request returns before the build starts. The outcome comes through
    // the queued entries and MiscRequest code 5.
    PostMessageA(c.window, WM_COMMAND, foreman::kCmdBuild, 0);
  } else {
    // Nothing to build: the end still comes, so that the caller's wait ends.
    PostMessageA(c.window, WM_COMMAND, foreman::kCmdEndWithoutBuild, 0);
  }
  return 0;
}

PFAPI int MiscRequest(int code) {
  Client& c = TheClient();
  switch (code) {
    case 2:
      // Shutdown order matters: the jobs are cancelled while the library is still loaded, then it
      // is uninstalled, and the window goes last.
      foreman::Cancel(c);
      if (c.installed) {
        foreman::UninstallDistribution(c);
        c.installed = false;
      }
      if (c.window) DestroyWindow(c.window);
      return 0;
    case 3:
      if (!c.preloaded) {
        c.preloaded = true;
        // Loaded only if the process does not have it yet, so a non-null preload handle stands for
        // a reference the client took itself.
        if (!GetModuleHandleA("tinkertool.DLL")) c.preloadMake = LoadLibraryA("tinkertool.DLL");
        if (!GetModuleHandleA("conch.DLL")) c.preloadShell = LoadLibraryA("conch.DLL");
      }
      return 0;
    case 4: foreman::Cancel(c); return 0;
    case 5: return c.lastExit;
    // Opens the activity window of LocalProgress. 0 there means "closed", so a tick count that
    // happens to be 0 is stored as 1.
    case 6: c.activityTick = GetTickCount(); if (!c.activityTick) c.activityTick = 1; return 0;
    default: return 0;
  }
}

PF_END_C

namespace foreman {

// Filled anew for each build, because the local yield mode depends on that build's options. The
// assignment of an empty record clears the fields not set below.
void FillCallbacks(Client& c) {
  c.local = tToolCallbacks{};
  c.local.version = TOOL_CALLBACKS_VERSION;
  c.local.ReportProgress = &ClientCallbackReportProgress;
  c.local.ReportOutput = &ClientCallbackReportOutput;
  c.local.ReportMessage = &ClientCallbackReportMessage;
  c.local.ReportTarget = &ClientCallbackReportTarget;
  c.local.ReportFile = &ClientCallbackReportFile;
  c.local.ReportActivity = &ClientCallbackReportActivity;
  c.local.StackMode = stkNormal;
  c.local.YieldMode = c.options.yield == 'a' ? yieldNever : yieldOften;
  c.local.LineReportMode = reportByFile;
  // The server record carries the server forms, whose leading parameters (the server's address
  // and a word) the distribution library passes ahead of the tool's own.
  c.server = tToolCallbacks{};
  c.server.version = TOOL_CALLBACKS_VERSION;
  // The casts hide a different parameter list, so this record is only for calls that pass the
  // leading address and word. A tool run in process must get c.local.
  c.server.ReportProgress = reinterpret_cast<tReportProgressProc>(&ServerCallbackReportProgress);
  c.server.ReportOutput = reinterpret_cast<tReportOutputProc>(&ServerCallbackReportOutput);
  c.server.ReportMessage = reinterpret_cast<tReportMessageProc>(&ServerCallbackReportMessage);
  c.server.ReportTarget = reinterpret_cast<tReportTargetProc>(&ServerCallbackReportTarget);
  c.server.ReportFile = reinterpret_cast<tReportFileProc>(&ServerCallbackReportFile);
  c.server.ReportActivity = reinterpret_cast<tReportActivityProc>(&ServerCallbackReportActivity);
  c.server.StackMode = stkNormal;
  c.server.YieldMode = yieldModerate;
  c.server.LineReportMode = reportByFile;
}

}  // namespace foreman

namespace {

// The runner must not keep the client's routine once the client is gone.
BOOL ForemanEntry(HINSTANCE, DWORD reason, LPVOID) {
  // The comparison leaves a hook alone that someone else has set in the meantime.
  if (reason == DLL_PROCESS_DETACH && _GetToolCommandHook() == &foreman::RunToolCommand) _SetToolCommandHook(nullptr);
  return TRUE;
}

}  // namespace

PF_DLL_ENTRY(ForemanEntry)
