// "scatter.DLL", the job distribution library: the build client hands it the compile jobs of a
// build; it claims idle build servers through the shared control file, sends them the mapping list
// and job batches on the NetComm transport, runs what is left on this machine through the tool
// runner, and feeds the servers' reports into the client's server callbacks. Every export runs on
// the client's thread, which owns the library's invisible window; the servers' packets arrive as
// messages to it. The only other thread collects the drive-mapping list at the start of a build.
//
// What the library keeps to itself:
//  - the network password is kept but never sent: mapping items carry local and network names only;
//  - a packet counts only when the name its session was authenticated under is the server it claims
//    to come from, and a report only when it names this station as its client;
//  - a report is handed over only for a server that holds a job of the build; packets arriving
//    while a report is handed over wait for its end;
//  - the uninstallation closes the transport (its listens, wait threads, sessions and names end
//    there), frees the packets still waiting for the window, destroys the window and unloads the
//    transport.
//
// Settings: [Fanout] of "Fanout.ini" (schedule.h); [Quenlor] TimeToOpenCtlFile of "Vuririzo.ini".
#include <pf/module.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ctlfile.h"
#include "jobs.h"
#include "jobtrace.h"
#include "netcomm.h"
#include "netcommaddr.h"
#include "netlib.h"
#include "netwire.h"
#include "runhouse.h"
#include "schedule.h"
#include "scatter_rules.h"
#include "tooliface.h"

namespace scatter {
namespace {

using ServerActivityProc = void (*)(NetCommAddress*, int, const tToolData*);
using ServerFileProc = void (*)(NetCommAddress*, int, const char*, int);
using ServerMessageProc = void (*)(NetCommAddress*, int, const tToolMsg*);

// Jobs move between two queues and a log: AddJobToDistList fills the queues, DistributionPass
// sends batches and logs them, RunLocalJob runs jobs here, and reports, returned jobs or silence
// finish an entry or put its job back in a queue. WaitLoop drives this until queues and log are
// settled, dispatching messages so that WindowProc can pass packets through OnPacket and Handle to
// OnReport. Status texts and the library's own messages gather until Flush. Nearly all state sits
// in the one Library behind L(). Install comes first, a build runs from MakeInitialize to
// MakeUninitialize, and guard flags cover re-entry from client callbacks.
constexpr int kSendAttempts = 25;

// The bound transport functions plus whether open succeeded. SendPacket refuses to work while
// opened is false, and CloseTransport closes only when it is true.
struct Transport : NetCommTransport {
  bool opened = false;
};

// The silence clock of one server. NoteActivity and a ping reply restart it and clear pinged;
// SilenceCheck sets pinged at the first timeout and dead at the second, then removes the record.
struct Activity {
  NetCommAddress server{};
  DWORD last = 0;
  bool pinged = false, dead = false;
};

struct QueuedMessage {
  NetCommAddress server{};
  int index = -1;  // -1: a local message
  std::string text;
  int kind = 1;    // 1 information, 2 warning, 3 error
};

struct NamedServer {
  NetCommAddress server{};
  std::string name;
};

// The whole state of the library, used on the client's thread. Only the collector thread touches
// it from elsewhere, and it writes nothing but mapping and collecting.
struct Library {
  bool installed = false;
  FanoutSettings settings;
  BuildParameters params;
  tToolCallbacks server{}, local{};
  HWND window = nullptr;
  Transport net;
  std::unique_ptr<netlib::NetworkLibraries> libs;
  NetCommAddress self{};

  // enabled can be true only while installed. cancelled stops new passes and local jobs and makes
  // Handle drop reports; cancelSent keeps the cancel packets to one round. Reset clears both for
  // the next build.
  bool enabled = false, cancelled = false, cancelSent = false, doNotStop = false, tracking = false;
  std::string controlDir;
  std::string password;  // kept on this station only
  std::string releaseDir;
  void (*status)(const char*) = nullptr;
  tDllMessageFilterProc filter = nullptr;
  EnvironmentBlock environment;

  JobQueues queues;
  JobLog log;
  ClaimNumbers claims;
  std::vector<Activity> activity;
  std::vector<NamedServer> names;
  std::vector<NetCommAddress> lost;
  std::deque<std::string> statusTexts;
  std::deque<QueuedMessage> messages;

  // The drive-mapping list and its collector.
  std::vector<netwire::MappingItem> mapping;
  // While collecting is true the thread owns mapping. Other code may read mapping only after
  // JoinCollector, as DistributionPass does before it claims a server.
  std::thread collector;
  std::atomic<bool> collecting{false};

  // Depth of builds started inside a build: only the outermost one collects the mapping, releases
  // the servers and clears the log.
  int nesting = 0;
  DWORD startTick = 0;
  int claimedServers = 0;
  // Local time at which the last distribution pass was begun; -1 means none yet, which lets
  // WaitLoop start one at once.
  int lastPassMinute = -1, lastPassSecond = -1;
  // The first two flags keep a pass or a local job from starting inside itself when a callback
  // calls back in. forceLook makes LookDue answer yes once, even if the control file has not
  // changed.
  bool passRunning = false, localRunning = false, forceLook = true;
  // The control file's last write (minute, second) and the time of the last look at it.
  int seenMinute = -1, seenSecond = -1;
  DWORD lastLook = 0;
  bool looked = false;
  bool waitingPosted = false, distributingPosted = false;

  // The walk of InternalGetFirstServer / InternalGetNextServer.
  size_t walk = 0;

  // A process that ends without uninstalling may leave the collector running.
  ~Library() {
    // Destroying a std::thread that is still joinable would terminate the process.
    if (collector.joinable()) collector.detach();
  }
};

Library& L() {
  static Library lib;
  return lib;
}

bool Same(const NetCommAddress& a, const NetCommAddress& b) { return std::memcmp(a.name, b.name, 16) == 0; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Texts longer than 1023 characters are cut by vsnprintf, not overrun.
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Only queues the text; the callback runs later from Flush, so packet handling does not call the
// status callback itself.
void PostStatus(const std::string& text) { L().statusTexts.push_back(text); }
void AddLocalMessage(const std::string& text, int kind) { L().messages.push_back({NetCommAddress{}, -1, text, kind}); }
void AddServerMessage(const NetCommAddress& server, int index, const std::string& text, int kind) {
  L().messages.push_back({server, index, text, kind});
}

// Status texts to the status callback, then every message to the local or the server table.
void Flush() {
  Library& l = L();
  // Each text leaves the queue before its callback runs, so a callback that adds texts, or calls
  // Flush again, finds the queue consistent and no text is delivered twice.
  while (!l.statusTexts.empty()) {
    std::string text = std::move(l.statusTexts.front());
    l.statusTexts.pop_front();
    if (l.status) l.status(text.c_str());
  }
  while (!l.messages.empty()) {
    QueuedMessage m = std::move(l.messages.front());
    l.messages.pop_front();
    tToolMsg msg{};
    msg.version = 2;
    // Points into m, so the text is valid for the client only during the callback.
    msg.msgText = m.text.data();
    msg.msgType = m.kind == 2 ? eMsgWarning : m.kind == 3 ? eMsgError : static_cast<tToolMsgType>(4);
    msg.fileName = nullptr;
    msg.lineNumber = -1;
    msg.colNumber = static_cast<SHORT>(0xFFFF);
    msg.msgNumber = 0;
    if (m.index == -1) {
      if (l.local.ReportMessage) l.local.ReportMessage(&msg);
    } else if (l.server.ReportMessage) {
      // The server table holds functions with the server's address and the log index in front of
      // the message, hence the cast to the type really called.
      reinterpret_cast<ServerMessageProc>(l.server.ReportMessage)(&m.server, m.index, &msg);
    }
  }
}

// ---- message dispatching

// Handles one message: the filter first, then translate and dispatch. False when the dispatching
// must end (a quit, or while cancelled a close or one of the client's stop commands).
bool HandleOne(MSG& msg) {
  Library& l = L();
  if (msg.message == WM_QUIT) {
    // Posts the quit again, since this loop has just removed it and the client's own message loop
    // still has to see it.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  // A filter that answers nonzero has consumed the message, so it is not dispatched.
  if (!l.filter || !l.filter(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Checked after dispatching, so the client's window has already had the message when the loop
  // stops.
  if (l.cancelled) {
    WORD id = LOWORD(msg.wParam);
    if (msg.message == WM_CLOSE || (msg.message == WM_COMMAND && (id == 1650 || id == 1700 || id == 1750))) return false;
  }
  return true;
}

void DispatchWaiting() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!HandleOne(msg)) return;
}

void DispatchFor(DWORD ms) {
  // Time is checked only when the queue is empty, so a steady flow of messages can stretch the
  // wait beyond ms. The unsigned difference stays right when the tick count wraps.
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!HandleOne(msg)) return;
      continue;
    }
    if (GetTickCount() - start >= ms) return;
    Sleep(1);
  }
}

// ---- servers

std::string NameOf(const NetCommAddress& server) {
  // The name read from the control file comes first, then the one in the log; a log name of NONAME
  // counts as none and gives way to the address pairs.
  for (const auto& n : L().names)
    if (Same(n.server, server)) return DisplayName(server, n.name);
  return DisplayName(server, L().log.ServerName(server) == "NONAME" ? std::string() : L().log.ServerName(server));
}

bool IsLost(const NetCommAddress& server) {
  for (const auto& a : L().lost)
    if (Same(a, server)) return true;
  return false;
}

// Reports a server once. From then on Choose passes it over and SendWithRetries gives up on it,
// until ClearBuild empties the list.
void LostContact(const NetCommAddress& server) {
  if (IsLost(server)) return;
  L().lost.push_back(server);
  AddLocalMessage(Format("Fanout has lost contact with [%s]", NameOf(server).c_str()), 2);
}

// The pointer goes into a vector, so it must not be kept across NoteActivity or the removal in
// SilenceCheck.
Activity* FindActivity(const NetCommAddress& server) {
  for (auto& a : L().activity)
    if (Same(a.server, server)) return &a;
  return nullptr;
}

// Starts or restarts a server's silence clock. A server without a record here is skipped by
// SilenceCheck, so this has to run before jobs are sent to it.
void NoteActivity(const NetCommAddress& server) {
  Activity* a = FindActivity(server);
  if (!a) {
    L().activity.push_back(Activity{server, 0, false, false});
    a = &L().activity.back();
  }
  a->last = GetTickCount();
  a->pinged = false;
}

// The first name noted for an address stays for the build; later ones are ignored.
void AddName(const NetCommAddress& server, const std::string& name) {
  for (const auto& n : L().names)
    if (Same(n.server, server)) return;
  L().names.push_back({server, name.empty() ? std::string("NONAME") : name});
}

std::string ListedName(const NetCommAddress& server) {
  for (const auto& n : L().names)
    if (Same(n.server, server)) return n.name;
  return "NONAME";
}

// One packet on a session of its own: connect, send, hang up. A connection that cannot be made
// reports lost contact.
bool SendPacket(const NetCommAddress& to, UINT type, const netwire::Bytes& payload, bool reportLost = true) {
  Library& l = L();
  if (!l.net.opened) return false;
  // connect works on a copy and leaves the session number in it; the caller's address stays
  // without one.
  NetCommAddress remote = to;
  NetCommSetSession(remote, 0);
  if (l.net.connect(&remote) != NETCOMM_OK) {
    // Only a failed connection marks the server lost. A send that fails on an open session returns
    // false and may be tried again.
    if (reportLost) LostContact(to);
    return false;
  }
  DWORD session = NetCommSession(remote);
  DWORD rc = l.net.send(session, type, static_cast<DWORD>(payload.size()), payload.data());
  l.net.hangup(session);
  return rc == NETCOMM_OK;
}

// The attempts are really for sends that fail: a failed connection puts the server on the lost
// list, so the next round ends at once.
bool SendWithRetries(const NetCommAddress& to, UINT type, const netwire::Bytes& payload) {
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    if (IsLost(to)) return false;
    if (SendPacket(to, type, payload)) return true;
  }
  return false;
}

// ---- the drive-mapping list

void JoinCollector() {
  Library& l = L();
  if (l.collector.joinable()) {
    // The collector takes a moment at most; messages keep flowing meanwhile.
    while (l.collecting) DispatchFor(5);
    // The flag is already false, so join waits only for the thread to return. Joining first would
    // stop the message flow for as long as the collection takes.
    l.collector.join();
  }
}

void StartCollector() {
  Library& l = L();
  // The old thread must be gone first: it might still write mapping, and assigning to a joinable
  // std::thread terminates the process.
  JoinCollector();
  l.mapping.clear();
  if (!l.libs) return;
  // Set before the thread starts. Set afterwards, it could overwrite the false of a quick
  // collector, and JoinCollector would wait without end.
  l.collecting = true;
  l.collector = std::thread([&l] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    std::vector<netwire::MappingItem> items;
    for (const auto& d : l.libs->DriveList()) items.push_back({d.local, d.network});
    for (const auto& s : l.libs->ShareList()) items.push_back({s.local, s.network});
    // The list is moved in before the flag falls, so whoever sees false also sees the complete
    // list.
    l.mapping = std::move(items);
    l.collecting = false;
  });
}

bool SendMappingList(const NetCommAddress& to) {
  Library& l = L();
  netwire::MappingList m;
  m.client = l.self;
  m.dependencyTracking = l.tracking ? 1 : 0;
  m.include = l.environment.include;
  m.cflags = l.environment.cflags;
  m.releaseDir = l.releaseDir;
  m.items = l.mapping;
  // As many items as one packet carries.
  netwire::Bytes bytes;
  bool packed = netwire::PackMappingList(m, bytes);
  while (!packed && !m.items.empty()) {
    // Drops mappings from the end until the packet fits, so drives, which are collected first,
    // outlast shares. When even an empty list does not pack, nothing is sent.
    m.items.pop_back();
    packed = netwire::PackMappingList(m, bytes);
  }
  return packed && SendWithRetries(to, netwire::WMU_MAPPINGLIST, bytes);
}

// ---- the control file

bool LookDue(const std::string& path) {
  Library& l = L();
  WIN32_FIND_DATAA found{};
  HANDLE h = FindFirstFileA(path.c_str(), &found);
  // Without a control file there is no server to be had, and the look is not recorded.
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  SYSTEMTIME st{};
  FileTimeToSystemTime(&found.ftLastWriteTime, &st);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DWORD tick = GetTickCount();
  // Due when forced, on the first look, when the minute or second of the last write differs from
  // the one seen, or after 2000 ms. This keeps a waiting build from opening the shared file on
  // every round.
  bool due = l.forceLook || !l.looked || st.wMinute != l.seenMinute || st.wSecond != l.seenSecond ||
             tick - l.lastLook >= 2000;
  if (!due) return false;
  // Recorded before the file is opened, so a failed open also waits for a change, a forced look or
  // the 2000 ms.
  l.seenMinute = st.wMinute;
  l.seenSecond = st.wSecond;
  l.lastLook = tick;
  l.looked = true;
  l.forceLook = false;
  return true;
}

// Chooses a server for the next batch; false when none can be had now.
bool Choose(NetCommAddress& chosen, std::string& name) {
  Library& l = L();
  if (l.controlDir.empty()) return false;
  netwire::ControlFile file(l.controlDir);
  if (!LookDue(file.Path())) return false;
  if (!file.OpenAndRead()) return false;
  // ChooseServer works on this copy of the build's limits. Only the number of claimed servers is
  // copied back; the claim numbers are shared through the pointer.
  ChoiceState st;
  st.self = l.self;
  st.claimedServers = l.claimedServers;
  st.mostServers = std::max(1, l.params.mostServers);
  st.jobsPerServer = std::max(1, l.params.jobsPerServer);
  st.jobsPerMessage = std::max(1, l.params.jobsPerMessage);
  st.claims = &l.claims;
  st.lost = l.lost;
  // A claim stands as soon as its packet is sent. The mapping list follows on a session of its
  // own, and its result does not undo the claim.
  int index = ChooseServer(file, st, l.log, [&](const netwire::ControlRecord& r, uint32_t number) {
    if (!SendPacket(r.server, netwire::WMU_CLAIMSERVER, netwire::PackClaim(l.self, number))) return false;
    SendMappingList(r.server);
    return true;
  });
  l.claimedServers = st.claimedServers;
  if (index < 0) {
    file.WriteAndClose();  // the holders set by claims that went to later records, if any
    return false;
  }
  // Address and name are read before Sort, because index need not point to the same record
  // afterwards.
  chosen = file.Record(index)->server;
  name = file.Record(index)->name;
  AddName(chosen, name);
  file.Sort();
  file.WriteAndClose();
  return true;
}

// Counts the usable servers for ComputeParameters. No directory or an unreadable file gives 0, the
// same as a file without servers.
int ServerRecords() {
  Library& l = L();
  if (l.controlDir.empty()) return 0;
  netwire::ControlFile file(l.controlDir);
  if (!file.OpenAndRead()) return 0;
  int k = 0;
  for (int i = 0; file.Record(i); ++i)
    if (file.Valid(i) && file.Record(i)->HasServer()) ++k;
  file.Close();
  return k;
}

// Sends `type` with this station's address to every server this station holds (busy ones only
// when `busyOnly`).
void SendToHeld(UINT type, bool busyOnly) {
  Library& l = L();
  if (l.controlDir.empty()) return;
  netwire::ControlFile file(l.controlDir);
  if (!file.OpenAndRead()) return;
  // The addresses are gathered first and the file is closed before any packet goes out, so slow
  // connections do not keep the shared file open.
  std::vector<NetCommAddress> held;
  for (int i = 0; file.Record(i); ++i) {
    const netwire::ControlRecord& r = *file.Record(i);
    if (!file.Valid(i) || !r.HasHolder() || !Same(r.holder, l.self)) continue;
    if (busyOnly && !r.busy) continue;
    if (IsLost(r.server)) continue;
    held.push_back(r.server);
  }
  file.Close();
  for (const auto& s : held) SendPacket(s, type, netwire::PackAddress(l.self));
}

// ---- jobs

void TakeBackAll(const NetCommAddress& server, bool toLocal) {
  // Ends because every TakeBack clears the address of the entry it returns. The jobs join the end
  // of the queue in log order and get new entries when they are sent again.
  Library& l = L();
  Job j;
  while (l.log.TakeBack(server, j)) {
    if (toLocal) l.queues.AppendLocal(j);
    else l.queues.AppendMain(j);
  }
}

void CancelAll();

void RunLocalJob() {
  Library& l = L();
  if (l.cancelled || l.localRunning) return;
  Job job;
  // Jobs bound to this machine go first; the main queue is touched only when local runs are
  // allowed, so servers otherwise keep first call on it.
  if (!l.queues.LocalEmpty()) job = l.queues.TakeLocal();
  else if (l.params.runLocal && !l.queues.MainEmpty()) job = l.queues.TakeMain();
  if (job.empty()) return;
  l.localRunning = true;
  char previous[MAX_PATH] = {};
  DWORD pn = GetCurrentDirectoryA(sizeof previous, previous);
  if (!job.directory.empty()) SetCurrentDirectoryA(job.directory.c_str());
  // The tool runner takes writable char pointers, so it gets copies and the job that goes into the
  // log stays as it was.
  std::string tool = job.tool, text = job.commandLine;
  char* argv[] = {tool.data(), text.data(), nullptr};
  // Stands when the tool is not found or the runner ends in another way than success or tool
  // failure. Only a job with limit 255 would count it as success.
  uint16_t code = 255;
  if (tToolRow* row = _FindDll(tool.c_str())) {
    int rc = _RunDll(row, 2, argv, &l.local);
    if (rc == RUNDLL_OK) code = 0;
    else if (rc == RUNDLL_TOOL_FAILED) code = static_cast<uint16_t>(std::max(1, _GetDllReturnCode()) & 0xFF);
  }
  // A length of 0 means the directory could not be read, and one of sizeof previous or more that
  // it did not fit; in both cases there is nothing to go back to.
  if (pn > 0 && pn < sizeof previous) SetCurrentDirectoryA(previous);
  l.log.EnterLocal(job, code);
  if (!JobLog::Succeeded(job, code)) CancelAll();
  l.localRunning = false;
}

// Sends the main queue out in batches until it is empty, the build is cancelled or Choose finds no
// server. A server that stays below its job limit can be chosen again in the same pass.
void DistributionPass() {
  Library& l = L();
  if (l.cancelled || l.passRunning) return;
  // Set before JoinCollector, which dispatches messages: a call to InternalDistributeJobs made
  // from there returns at once.
  l.passRunning = true;
  JoinCollector();
  while (!l.queues.MainEmpty() && !l.cancelled) {
    NetCommAddress server{};
    std::string name;
    if (!Choose(server, name)) break;
    std::vector<Job> batch;
    for (int i = 0; i < std::max(1, l.params.jobsPerMessage) && !l.queues.MainEmpty(); ++i) {
      Job j = l.queues.TakeMain();
      if (j.directoryCut) l.queues.AppendLocal(j);  // its directory would not reach the server whole
      else batch.push_back(j);
    }
    // Every job taken was bound for this machine, so there is nothing to send; the loop goes on
    // with what the queue still holds.
    if (batch.empty()) continue;
    // The silence clock starts before the jobs are logged, so SilenceCheck can take them back even
    // if the server never answers.
    NoteActivity(server);
    PostStatus(Format("Sending jobs to build server %s", DisplayName(server, name).c_str()));
    std::vector<netwire::JobEntry> entries;
    for (const Job& j : batch) entries.push_back({j.tool, j.commandLine, j.directory});
    // Receives the indices of jobs that went into no packet; they run here and get no entry as
    // sent.
    std::vector<size_t> unplaced;
    auto packets = netwire::PackJobBatches(l.self, static_cast<uint32_t>(l.local.YieldMode),
                                           static_cast<uint32_t>(l.local.LineReportMode), entries, &unplaced);
    const uint64_t sentAt = netwire::JobTraceOn() ? netwire::TraceClock() : 0;
    // All jobs of the batch are logged before the first packet goes, so a report always finds its
    // entry, in the order in which the jobs were packed.
    for (size_t i = 0; i < batch.size(); ++i) {
      if (std::find(unplaced.begin(), unplaced.end(), i) != unplaced.end()) l.queues.AppendLocal(batch[i]);
      else l.log.EnterSent(ListedName(server), server, batch[i], sentAt);
    }
    // A packet given up after its attempts leaves its jobs in the log: the silence check takes
    // them back.
    for (const auto& p : packets) SendWithRetries(server, netwire::WMU_JOBBATCH, p);
  }
  // Runs with passRunning still set, so a callback that asks for distribution does not start a
  // second pass.
  Flush();
  l.passRunning = false;
}

// Stops the build once: later calls return at cancelSent until Reset. Only held servers marked
// busy are told, and jobs still queued are left for ClearBuild.
void CancelAll() {
  Library& l = L();
  if (!l.enabled || l.cancelSent) return;
  l.cancelSent = true;
  l.cancelled = true;
  SendToHeld(netwire::WMU_CANCELJOBS, true);
}

// ---- packets from the servers

void OnReport(const NetCommAddress& server, const uint8_t* p, size_t n) {
  Library& l = L();
  netwire::JobReport r;
  uint32_t stated = 0;
  if (netwire::ParseJobReport(p, n, r, stated) != netwire::Parse::Ok) return;
  // A report for another client leaves the log, the silence clock and the callbacks untouched.
  if (!Same(r.client, l.self)) return;
  NoteActivity(server);
  // OldestIndex gives 0 for a server without jobs too, so the entry's own address is compared
  // next.
  int index = l.log.OldestIndex(server);
  const LogEntry* entry = l.log.Entry(static_cast<size_t>(index));
  // A server that holds no job of this build has nothing to report (its jobs were taken back).
  if (!entry || !entry->onServer || !Same(entry->server, server)) return;
  // The callbacks may dispatch messages, and with them change the log: the entry is not kept.
  const uint8_t limit = entry->job.limit;
  // Copied out for the same reason as the limit: entry may dangle once a callback has added to the
  // log.
  const uint64_t sentAt = entry->sentAt;
  const std::string traced = sentAt ? entry->job.commandLine : std::string();
  entry = nullptr;
  // The callbacks take a pointer to a modifiable address, so they get a copy.
  NetCommAddress at = server;
  std::string unreachable;
  bool announced = false;
  for (auto& it : r.items) {
    if (it.type == netwire::ITEM_MESSAGE) {
      // The activity and the server's name are announced once per report, before its first
      // message. A report without messages announces nothing.
      if (!announced) {
        announced = true;
        char activity[] = "COMPILING", title[] = "Vantorix C++", copyright[] = "Copyright";
        tToolData data{activity, title, copyright, 0x700};
        if (l.server.ReportActivity) reinterpret_cast<ServerActivityProc>(l.server.ReportActivity)(&at, index, &data);
        std::string note = Format("Compile being done on build server %s", NameOf(server).c_str());
        std::string none;
        tToolMsg m{it.version, note.data(), static_cast<tToolMsgType>(4), none.data(), -1, static_cast<SHORT>(0xFFFF), 0};
        if (l.server.ReportMessage) reinterpret_cast<ServerMessageProc>(l.server.ReportMessage)(&at, index, &m);
      }
      tToolMsg m{};
      m.version = it.version;
      m.msgText = it.hasText ? it.text.data() : nullptr;
      m.msgType = static_cast<tToolMsgType>(it.msgType);
      m.fileName = it.hasFile ? it.file.data() : nullptr;
      m.lineNumber = it.line;
      m.colNumber = it.column;
      m.msgNumber = it.number;
      if (l.server.ReportMessage) reinterpret_cast<ServerMessageProc>(l.server.ReportMessage)(&at, index, &m);
    } else if (it.type == netwire::ITEM_FILE) {
      if (l.server.ReportFile)
        reinterpret_cast<ServerFileProc>(l.server.ReportFile)(&at, index, it.file.c_str(), it.value);
    } else if (it.type == netwire::ITEM_UNREACHABLE) {
      unreachable = it.file.substr(0, 259);
    }
  }
  // State 0 is a finished job. The low eight bits are its exit code: with limit 2, code 2 passes
  // and code 3 cancels the build unless doNotStop is set.
  if (r.state == 0) {
    uint16_t code = static_cast<uint16_t>(r.exitCode & 0xFF);
    l.log.RecordResult(server, code);
    if (code > limit && !l.doNotStop) CancelAll();
  } else if (r.state == 1) {
    // State 1 takes back everything this server holds, not just the reported job. The forced look
    // lets the next pass search for a server without waiting for the control file to change.
    TakeBackAll(server, false);
    l.forceLook = true;
    AddServerMessage(server, index, "Compile has been aborted rescheduling to another server", 2);
  } else {
    Job j;
    // In any other state only the oldest job moves, and it goes to the local queue because the
    // server could not reach what it needed.
    if (l.log.TakeBack(server, j)) l.queues.AppendLocal(j);
    l.forceLook = true;
    AddServerMessage(server, index,
                     Format("Unable to access %s will compile this build locally",
                            unreachable.empty() ? "Unknown" : unreachable.c_str()),
                     2);
  }
  if (sentAt && r.state == 0) netwire::JobTrace("job", sentAt, netwire::TraceClock(), NameOf(server), traced);
}

// A packet that arrives while a report is being handed to the client (whose callbacks may dispatch
// messages) waits for the end of that report, so that the results of one server keep their order.
struct HeldPacket {
  // Holds its own copy of the bytes, because OnPacket frees the transport's packet before the copy
  // is handled.
  UINT type;
  NetCommAddress from;
  std::vector<uint8_t> bytes;
};
std::deque<HeldPacket> g_held;
// True while OnReport runs. A packet dispatched by a callback in that time goes to g_held instead
// of into a second OnReport.
bool g_inReport = false;

void Handle(UINT type, const NetCommAddress& from, const uint8_t* p, size_t length);

void OnPacket(UINT type, WPARAM length, void* payload) {
  Library& l = L();
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  NetCommAddress from{};
  // The sender is asked of the transport, not read from the payload; a packet whose sender it does
  // not know is only freed.
  bool known = l.net.sender && l.net.sender(payload, &from) == NETCOMM_OK;
  if (known && g_inReport) {
    g_held.push_back({type, from, std::vector<uint8_t>(p, p + length)});
  } else if (known) {
    Handle(type, from, p, length);
    // Works off what arrived during the report, oldest first. Handling a held report may add more,
    // which this same loop then reaches.
    while (!g_inReport && !g_held.empty()) {
      HeldPacket h = std::move(g_held.front());
      g_held.pop_front();
      Handle(h.type, h.from, h.bytes.data(), h.bytes.size());
    }
  }
  // Reached on every path, so each packet is freed once here; nothing may point into payload any
  // more.
  if (l.net.freePacket) l.net.freePacket(payload);
}

void Handle(UINT type, const NetCommAddress& from, const uint8_t* p, size_t length) {
  Library& l = L();
  if (type == netwire::WMU_JOBREPORT) {
    // After a cancel the results no longer matter, so reports are dropped while the other packets
    // still count.
    if (!l.cancelled) {
      g_inReport = true;
      OnReport(from, p, length);
      g_inReport = false;
    }
  } else {
    NetCommAddress named{};
    uint32_t number = 0;
    // Only WMU_SERVERTAKEN carries a claim number beside the address; the others are parsed as an
    // address alone.
    bool fixed = type == netwire::WMU_SERVERTAKEN ? netwire::ParseClaim(p, length, named, number)
                                                   : netwire::ParseAddress(p, length, named);
    // A packet about a server counts only from that server.
    if (fixed && Same(named, from)) {
      if (type == netwire::WMU_JOBSRETURNED) {
        // The server has given its jobs back, so all of them return to the main queue to be sent
        // elsewhere.
        TakeBackAll(from, false);
        l.forceLook = true;
      } else if (type == netwire::WMU_PINGREPLY) {
        if (Activity* a = FindActivity(from)) {
          a->last = GetTickCount();
          a->pinged = false;
        }
      } else if (type == netwire::WMU_SERVERTAKEN) {
        // Another station has the server now. Lowering the count allows a claim on a different
        // one, the number becomes free again, and the jobs left there are rescheduled.
        if (l.claimedServers > 0) --l.claimedServers;
        l.claims.Returned(number);
        TakeBackAll(from, false);
        l.forceLook = true;
      }
    }
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // For these messages wParam is the payload's length and lParam the packet, which OnPacket frees.
  if (message >= netwire::WMU_JOBSRETURNED && message <= netwire::WMU_JOBREPORT && lParam) {
    OnPacket(message, wParam, reinterpret_cast<void*>(lParam));
    return 0;
  }
  // Any other packet (the transport knows its lParam) is no message of the client's: dropped.
  Library& l = L();
  NetCommAddress from{};
  // lParam is treated as a packet only once the transport recognises it. Anything else in the
  // range goes on to DefWindowProcA.
  if (message >= WM_USER && message <= 0x7FFF && lParam && l.net.sender && l.net.freePacket &&
      l.net.sender(reinterpret_cast<void*>(lParam), &from) == NETCOMM_OK) {
    char note[96];
    std::snprintf(note, sizeof note, "scatter: packet of type 0x%X dropped (not a reply of the build network)\n",
                  message);
    OutputDebugStringA(note);
    l.net.freePacket(reinterpret_cast<void*>(lParam));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND EnsureWindow() {
  Library& l = L();
  // Makes the window once; a second Install after a failed one finds the window still there.
  if (l.window) return l.window;
  HINSTANCE instance = GetModuleHandleA("scatter");
  WNDCLASSA wc{};
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = "VurIrizoInternalWnd";
  RegisterClassA(&wc);
  l.window = CreateWindowExA(0, "VurIrizoInternalWnd", "blank", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                             instance, nullptr);
  return l.window;
}

// ---- the wait loop

void ComputeBuildParameters() {
  Library& l = L();
  // Taken before any job moves to the local queue, so parameters and statistics speak of the whole
  // build.
  int n = static_cast<int>(l.queues.MainCount());
  l.params = BuildParameters{};
  l.params.mostServers = std::max(1, l.settings.maxServersLarge);
  l.params.jobsPerServer = std::max(1, l.settings.maxJobsPerServer);
  l.params.jobsPerMessage = std::max(1, l.settings.jobsPerMessage);
  l.params.runLocal = l.settings.runLocalBuilds != 0;
  l.params.runRemote = true;
  // Without automatic mode, or with nothing to distribute, the fixed settings above stand.
  if (!l.settings.automatic || n == 0) return;
  int k = ServerRecords();
  l.params = ComputeParameters(l.settings, n, k);
  // Moves this machine's share from the front of the queue: with 20 jobs and a share of 5, the
  // first 5 run here and 15 are left for servers.
  for (int i = 0; i < l.params.jobsForLocal && !l.queues.MainEmpty(); ++i) l.queues.AppendLocal(l.queues.TakeMain());
  if (l.settings.printStats)
    for (const auto& line : StatisticsLines(l.settings, l.params, n, k)) AddLocalMessage(line, 1);
}

void SilenceCheck() {
  Library& l = L();
  DWORD now = GetTickCount();
  // First pass over the log: finds servers that hold jobs and have been silent too long. With a
  // limit of 1000 ms a server is pinged after 1000 ms of silence and given up after about 1000
  // more.
  for (size_t i = 0; const LogEntry* e = l.log.Entry(i); ++i) {
    if (e->state != kOnServer || !e->onServer) continue;
    NetCommAddress server = e->server;
    Activity* a = FindActivity(server);
    if (!a || IsLost(server) || a->dead) continue;
    DWORD last = a->last;
    // A ping sent earlier in this loop sets last to a tick later than now. When the same server
    // turns up with its next job, the unsigned difference would be huge and declare it dead at
    // once.
    if (static_cast<LONG>(now - last) < 0) last = a->last = now;
    if (now - last <= static_cast<DWORD>(l.settings.timeForServersToRespond)) continue;
    if (!a->pinged) {
      PostStatus(Format("Checking server %s", NameOf(server).c_str()));
      a->pinged = true;
      a->last = GetTickCount();
      // A ping that cannot be sent needs no second wait. Contact is not reported lost here, since
      // the loop below does so after taking the jobs back.
      if (!SendPacket(server, netwire::WMU_PING, netwire::PackAddress(l.self), false)) a->dead = true;
    } else {
      a->dead = true;
    }
  }
  // Second pass: removes the dead servers. The index moves on only when nothing was erased,
  // because erasing shifts the next record into this place.
  for (size_t i = 0; i < l.activity.size();) {
    if (!l.activity[i].dead) {
      ++i;
      continue;
    }
    // Copied because the record it comes from is erased before LostContact needs it.
    NetCommAddress server = l.activity[i].server;
    TakeBackAll(server, false);
    l.activity.erase(l.activity.begin() + static_cast<long>(i));
    LostContact(server);
    l.forceLook = true;
  }
}

int WaitLoop() {
  Library& l = L();
  // The answer 2 means done, also when distribution is off and there is nothing to wait for; 1
  // means the build was cancelled.
  if (!l.enabled) return 2;
  l.forceLook = true;
  l.params.mostServers = std::max(1, l.settings.maxServersLarge);
  // Each wait counts its claims afresh. Servers already held are recognised by the holder in the
  // control file and need no new claim.
  l.claimedServers = 0;
  ComputeBuildParameters();
  l.activity.clear();
  l.waitingPosted = l.distributingPosted = false;
  for (;;) {
    Flush();
    if (l.cancelled) {
      DispatchWaiting();
      return 1;
    }
    // With both queues empty the build is over once no server holds a job. Until then the loop
    // watches for silence and dispatches reports, which may fill a queue again.
    if (l.queues.MainEmpty() && l.queues.LocalEmpty()) {
      if (l.log.Outstanding() == 0) break;
      if (!l.waitingPosted) {
        l.waitingPosted = true;
        PostStatus("Waiting for messages from build servers.");
      }
      SilenceCheck();
      Flush();
      DispatchFor(static_cast<DWORD>(l.settings.timeDelayInWaitLoop));
      continue;
    }
    if (!l.distributingPosted) {
      l.distributingPosted = true;
      PostStatus("Distributing jobs to build servers.");
    }
    if (l.params.runRemote && !l.queues.MainEmpty()) {
      SYSTEMTIME now{};
      GetLocalTime(&now);
      // The first pass runs at once; later ones wait for PassDue, which is also told of a forced
      // look.
      if (l.lastPassMinute < 0 || PassDue(l.lastPassMinute, l.lastPassSecond, now.wMinute, now.wSecond, l.forceLook)) {
        DistributionPass();
        l.lastPassMinute = now.wMinute;
        l.lastPassSecond = now.wSecond;
      }
    }
    // One local job per round, so messages are dispatched and servers get new batches between two
    // jobs.
    if (l.params.runLocal && !l.localRunning) RunLocalJob();
    else if (!l.queues.LocalEmpty() && !l.localRunning) RunLocalJob();
    DispatchWaiting();
    // Jobs were left and no server holds any, so this machine starts taking from the main queue;
    // otherwise a build that finds no server would wait for ever.
    if (!l.params.runLocal && l.log.Outstanding() == 0) l.params.runLocal = true;
    if (l.queues.MainEmpty() && l.queues.LocalEmpty()) continue;
    // Nothing could be sent yet: the throttle or a busy control file; give the servers a moment.
    if (l.log.Outstanding() > 0) DispatchFor(std::min<DWORD>(50, static_cast<DWORD>(l.settings.timeDelayInWaitLoop)));
  }
  PostStatus("");
  Flush();
  DispatchWaiting();
  return 2;
}

// Forgets one build. The claim numbers are not touched here: MakeInitialize clears them at the
// start of the next outermost build.
void ClearBuild() {
  Library& l = L();
  l.queues.Clear();
  l.log.Clear();
  l.lost.clear();
  l.messages.clear();
  l.names.clear();
  g_held.clear();
}

int MakeInitialize() {
  Library& l = L();
  if (!l.enabled) return 2;
  // The old depth decides: an inner build only raises it and shares the mapping, clock and claim
  // numbers of the outer one.
  if (l.nesting++ > 0) return 2;
  l.startTick = GetTickCount();
  l.claims.Clear();
  PostStatus("Checking network drives");
  StartCollector();
  return 2;
}

int MakeUninitialize() {
  Library& l = L();
  if (!l.enabled) return 2;
  if (l.nesting > 0) --l.nesting;
  // Every level waits for its jobs, but an inner one returns just below and leaves servers and log
  // to the outer build.
  int result = WaitLoop();
  if (l.nesting > 0) return result;
  if (l.controlDir.empty()) return 1;
  netwire::ControlFile file(l.controlDir);
  if (!file.OpenAndRead()) {
    result = 1;
  } else {
    // Releases whatever the control file says this station holds, not what this build remembers
    // claiming. The file is closed before the packets go out.
    std::vector<NetCommAddress> held;
    for (int i = 0; file.Record(i); ++i) {
      const netwire::ControlRecord& r = *file.Record(i);
      if (file.Valid(i) && r.HasHolder() && Same(r.holder, l.self)) held.push_back(r.server);
    }
    file.Close();
    for (const auto& s : held) SendPacket(s, netwire::WMU_RELEASESERVER, netwire::PackAddress(l.self));
  }
  l.claimedServers = 0;
  ClearBuild();
  // Adding 500 ms rounds to the nearest second: 2400 ms gives 2 and 2600 ms gives 3.
  if (l.settings.printBuildTime)
    AddLocalMessage(Format("Build time (in seconds) %d", static_cast<int>((GetTickCount() - l.startTick + 500) / 1000)),
                    1);
  Flush();
  return result;
}

// ---- exports

void Reset() {
  // Makes the library ready for a new build and drops jobs, log and texts of the old one.
  // Settings, control directory, callbacks and the transport stay.
  Library& l = L();
  l.cancelled = false;
  l.cancelSent = false;
  l.localRunning = false;
  l.forceLook = true;
  ClearBuild();
  l.statusTexts.clear();
}

// Closing the transport ends its threads: nothing is posted to the window afterwards.
void CloseTransport() {
  Library& l = L();
  // The functions stay bound after this, because packets still waiting must be freed through the
  // transport before it is unloaded.
  if (l.net.opened && l.net.close) l.net.close(0);
  l.net.opened = false;
}

// Unloads the closed transport (its packets must all have been freed).
void UnloadTransport() {
  Library& l = L();
  if (l.net.module) FreeLibrary(l.net.module);
  // Also clears the function pointers, which would otherwise lead into the unloaded module.
  l.net = Transport{};
}

// Frees the transport's packets still waiting for the window.
void DrainPackets(HWND window, PFN_NetFreePacketMemory freePacket) {
  // A null window would make PeekMessageA take messages of every window on this thread.
  if (!window) return;
  MSG msg;
  while (PeekMessageA(&msg, window, netwire::WMU_JOBSRETURNED, netwire::WMU_JOBREPORT, PM_REMOVE))
    if (freePacket && msg.lParam) freePacket(reinterpret_cast<void*>(msg.lParam));
}

// The order matters: close so that nothing new is posted, free what waits in the queue, and only
// then unload the code that does the freeing.
void FreeTransport() {
  CloseTransport();
  DrainPackets(L().window, L().net.freePacket);
  UnloadTransport();
}

// The window goes with the installation: packets the transport still hands over afterwards find no
// window, and none is left whose procedure lives in this module once it is unloaded. Packets
// waiting for it are freed first.
void DestroyLibraryWindow(PFN_NetFreePacketMemory freePacket) {
  Library& l = L();
  if (!l.window) return;
  DrainPackets(l.window, freePacket);
  DestroyWindow(l.window);
  // A window class can be unregistered only after its last window is destroyed.
  UnregisterClassA("VurIrizoInternalWnd", GetModuleHandleA("scatter"));
  l.window = nullptr;
}

bool LoadTransport(int kind) {
  Library& l = L();
  const char* file = (kind == 1 || kind == 2) ? "beacon.DLL" : "beaconthunk.DLL";
  HMODULE module = LoadLibraryA(file);
  if (!module) return false;
  // The transport must be able to name a packet's sender, since OnPacket ignores packets without
  // one; without that function it is refused.
  return l.net.Bind(module, false) && l.net.sender;
}

int Install(DWORD, const char* controlDir, tToolCallbacks* server, tToolCallbacks* local) {
  Library& l = L();
  // Installing twice is answered as success and keeps the first settings and callbacks.
  if (l.installed) return 2;
  l.settings = ReadFanoutSettings();
  // The tables are copied, so the client need not keep its own.
  if (server) l.server = *server;
  if (local) l.local = *local;
  if (controlDir && *controlDir) l.controlDir = controlDir;
  // The window has to exist first, because the transport is opened with it as the target for its
  // packets.
  EnsureWindow();
  int kind = netlib::PlatformKind();
  l.libs = std::make_unique<netlib::NetworkLibraries>();
  std::string reason;
  if (!l.libs->Load(kind, reason)) {
    AddLocalMessage(Format("Unable to Load network Dll because %s", reason.c_str()), 3);
    l.libs.reset();
    Flush();
    return 1;
  }
  if (!LoadTransport(kind) || l.net.open(l.window) != NETCOMM_OK) {
    // Read and put into the message before FreeTransport, which unloads the library this text
    // comes from.
    const char* why = l.net.lastError ? l.net.lastError() : nullptr;
    AddLocalMessage(Format("Network Dlls Failed to initialize Correctly, %s",
                           why && *why ? why : "No Error Information Available"),
                    3);
    FreeTransport();
    l.libs.reset();
    // No wait loop follows a failed installation, so the message is delivered here.
    Flush();
    return 1;
  }
  l.net.opened = true;
  if (l.net.address(&l.self) != NETCOMM_OK) {
    FreeTransport();
    l.libs.reset();
    return 1;
  }
  // self goes out as this station's address, so it carries no session number.
  NetCommSetSession(l.self, 0);
  l.filter = _GetDllMessageFilter();
  l.enabled = true;
  l.installed = true;
  Reset();
  return 2;
}

int Uninstall() {
  Library& l = L();
  // The collector uses libs and must end before they are reset. Then the transport is closed, the
  // window's packets are freed while its code is still loaded, and the module goes last. An
  // uninstalled library passes through without harm to its state and also answers 2.
  JoinCollector();
  CloseTransport();
  DestroyLibraryWindow(l.net.freePacket);
  UnloadTransport();
  l.libs.reset();
  ClearBuild();
  l.activity.clear();
  l.statusTexts.clear();
  l.installed = false;
  l.enabled = false;
  return 2;
}

void SetControlDirectory(const char* dir) {
  std::string d = dir ? dir : "";
  // One trailing separator is removed. An empty directory leaves the build without servers, since
  // Choose then returns false.
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  L().controlDir = d;
}

void SetDistribute(int on) {
  // Distribution cannot be switched on before a successful installation.
  L().enabled = on != 0 && L().installed;
}
int IsDistributedMakeOK() { return L().enabled ? 1 : 0; }
int CanBeDistributedExport(const char* tool, const char* text) {
  return CanBeDistributed(tool, text, L().cancelled) ? 1 : 0;
}
void SaveEnvironment(const char* dir) { L().environment = ReadEnvironmentBlock(dir); }
int MakeInitializeExport() { return MakeInitialize(); }
int MakeUninitializeExport() { return MakeUninitialize(); }

int AddJobToDistList(const char* tool, const char* text, int flag) {
  Library& l = L();
  if (!tool || !text) return 0;
  char dir[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryA(261, dir);
  // A result above 260 is the size that would have been needed, not a directory, so it gives an
  // empty one, as a failure does.
  std::string directory = n > 0 && n <= 260 ? std::string(dir, n) : std::string();
  // The low eight bits of flag become the highest exit code that counts as success. The current
  // directory is stored with the job, because the client may have moved on by the time it runs.
  Job j = MakeJob(tool, text, directory, static_cast<uint8_t>(flag & 0xFF));
  if (j.directoryCut) l.queues.AppendLocal(j);
  else l.queues.AppendMain(j);
  return 2;
}

void DistributeJobs() { DistributionPass(); }
int WaitForOtherProcessToFinish() { return WaitLoop(); }
// The duration is ignored: the call only dispatches what is waiting and returns.
void SleepAndDistribute(DWORD) { DispatchWaiting(); }
void CancelAllJobs() { CancelAll(); }
void SetStatusCallback(void (*proc)(const char*)) { L().status = proc; }
void SetMessageFilter(tDllMessageFilterProc proc) { L().filter = proc; }
void SetNetworkPassword(const char* text) { L().password = text ? std::string(text).substr(0, 99) : std::string(); }
int SetReleaseDirectory(const char* text) {
  L().releaseDir = text ? std::string(text).substr(0, 259) : std::string();
  return 0;
}
void SetDependencyTracking(int on) { L().tracking = on != 0; }
void SetDoNotStopOnErrorFlag() { L().doNotStop = true; }

int OpenServerList() { return 1; }
// Continues the walk from where it stopped. It lists entries, not servers: a server holding two
// jobs appears twice. name needs room for 13 bytes, 12 characters and the NUL; either pointer may
// be null.
int NextServer(char* name, NetCommAddress* address) {
  Library& l = L();
  for (; const LogEntry* e = l.log.Entry(l.walk); ++l.walk) {
    if (e->state != kOnServer || !e->onServer) continue;
    if (name) {
      std::string shown = e->name.substr(0, 12);
      std::memcpy(name, shown.c_str(), shown.size() + 1);
    }
    if (address) *address = e->server;
    // The return skips the loop's own step, so without this the next call would give the same
    // entry again.
    ++l.walk;
    return 1;
  }
  return 0;
}
int GetFirstServer(char* name, NetCommAddress* address) {
  L().walk = 0;
  return NextServer(name, address);
}
int GetNextServer(char* name, NetCommAddress* address) { return NextServer(name, address); }
void CloseServerList() {}
int GetNumberOfServers() { return 0; }
// Only the low 16 bits reach the client: 65537 entries would read as 1.
int GetNumJobsStatus() { return static_cast<int>(static_cast<uint16_t>(L().log.Size())); }

// The job record of InternalGetJobByIndex: three pointers into its own text area.
struct JobRecord {
  // The three pointers lead into text of the same record, so a byte copy of a filled record would
  // still point into the original.
  char* tool;
  char* commandLine;
  uint8_t limit;
  char* directory;
  char text[1024];
};

int GetJobByIndex(int index, char* serverName, JobRecord* record, uint16_t* exitCode, DWORD* finished) {
  const LogEntry* e = index >= 0 ? L().log.Entry(static_cast<size_t>(index)) : nullptr;
  // Answers 0 for a negative index or one at or past the end; each output pointer that is null is
  // skipped.
  if (!e || e->state == kEmpty) return 0;
  if (serverName) {
    std::string shown = e->name.substr(0, 12);
    std::memcpy(serverName, shown.c_str(), shown.size() + 1);
  }
  if (record) {
    std::memset(record->text, 0, sizeof record->text);
    size_t at = 0;
    // Lays the texts one after another: "qn" starts at 0, a command line of 6 characters at 3, the
    // directory at 10. The last byte is never written after the clearing above, so the area always
    // ends in NUL.
    auto put = [&](const std::string& s) {
      char* p = record->text + at;
      size_t n = std::min(s.size(), sizeof record->text - 1 - std::min(at, sizeof record->text - 1));
      std::memcpy(p, s.data(), n);
      at = std::min(at + n + 1, sizeof record->text - 1);
      return p;
    };
    record->tool = put(e->job.tool);
    record->commandLine = put(e->job.commandLine);
    record->directory = put(e->job.directory);
    record->limit = e->job.limit;
  }
  if (exitCode) *exitCode = e->exitCode;
  // A job taken back is not finished: it reads 0 here with exit code 1024.
  if (finished) *finished = e->state == kFinished ? 1 : 0;
  return 1;
}

char* FileDistTranslate(const char* source, char* destination, DWORD) {
  if (source && destination) std::strcpy(destination, source);
  return destination;
}
void FileDistDispose(void*) {}

void MoveBufferToStruct(void* destination, short destinationSize, void* payload, short payloadSize) {
  if (payloadSize <= 0) return;
  // Copies only when both sizes agree exactly. The packet is freed below even when nothing was
  // copied, so the caller must not use payload again.
  if (destination && payload && destinationSize == payloadSize)
    std::memcpy(destination, payload, static_cast<size_t>(payloadSize));
  if (payload && L().net.freePacket) L().net.freePacket(payload);
}

}  // namespace
}  // namespace scatter

// Exports one function under two names, plain and with a leading underscore, so a client can bind
// either.
#define SCATTER_EXPORT(name, fn) PF_EXPORT_NAME_ONLY(name, fn) PF_EXPORT_NAME_ONLY("_" name, fn)

PF_EXPORTS_BEGIN
SCATTER_EXPORT("InternalInstall", scatter::Install)
SCATTER_EXPORT("InternalUninstall", scatter::Uninstall)
SCATTER_EXPORT("InternalSetControlDirectory", scatter::SetControlDirectory)
SCATTER_EXPORT("InternalSetDistribute", scatter::SetDistribute)
SCATTER_EXPORT("InternalIsDistributedMakeOK", scatter::IsDistributedMakeOK)
SCATTER_EXPORT("InternalCanBeDistributed", scatter::CanBeDistributedExport)
SCATTER_EXPORT("InternalSaveEnvironment", scatter::SaveEnvironment)
SCATTER_EXPORT("InternalMakeInitialize", scatter::MakeInitializeExport)
SCATTER_EXPORT("InternalMakeUninitialize", scatter::MakeUninitializeExport)
SCATTER_EXPORT("InternalAddJobToDistList", scatter::AddJobToDistList)
SCATTER_EXPORT("InternalDistributeJobs", scatter::DistributeJobs)
SCATTER_EXPORT("InternalWaitForOtherProcessToFinish", scatter::WaitForOtherProcessToFinish)
SCATTER_EXPORT("InternalImprovedSleepAndDistributeJobs", scatter::SleepAndDistribute)
SCATTER_EXPORT("InternalCancelAllJobs", scatter::CancelAllJobs)
SCATTER_EXPORT("InternalVurIrizoReset", scatter::Reset)
SCATTER_EXPORT("InternalSetStatusCallback", scatter::SetStatusCallback)
SCATTER_EXPORT("InternalSetMessageFilter", scatter::SetMessageFilter)
SCATTER_EXPORT("InternalSetNetworkPassword", scatter::SetNetworkPassword)
SCATTER_EXPORT("InternalSetReleaseDirectory", scatter::SetReleaseDirectory)
SCATTER_EXPORT("InternalSetDependencyTracking", scatter::SetDependencyTracking)
SCATTER_EXPORT("InternalSetDoNotStopOnErrorFlag", scatter::SetDoNotStopOnErrorFlag)
SCATTER_EXPORT("InternalOpenServerList", scatter::OpenServerList)
SCATTER_EXPORT("InternalGetFirstServer", scatter::GetFirstServer)
SCATTER_EXPORT("InternalGetNextServer", scatter::GetNextServer)
SCATTER_EXPORT("InternalCloseServerList", scatter::CloseServerList)
SCATTER_EXPORT("InternalGetJobByIndex", scatter::GetJobByIndex)
SCATTER_EXPORT("InternalGetNumJobsStatus", scatter::GetNumJobsStatus)
SCATTER_EXPORT("InternalGetNumberOfServers", scatter::GetNumberOfServers)
SCATTER_EXPORT("InternalFileDistTranslate", scatter::FileDistTranslate)
SCATTER_EXPORT("InternalFileDistDispose", scatter::FileDistDispose)
PF_EXPORT_NAME_ONLY("MoveBufferToStruct", scatter::MoveBufferToStruct)
PF_EXPORT_NAME_ONLY("_MoveBufferToStruct", scatter::MoveBufferToStruct)
PF_EXPORTS_END
