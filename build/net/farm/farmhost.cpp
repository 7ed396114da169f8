// farmhost: the build server. One dialog window shows the settings and what the server does; the
// window's thread handles every packet of the build network, runs every job in process through the
// tool runner with the server's callbacks, and writes the control file. A sender thread delivers the
// packets the server queues.
//
// What the server accepts:
//  - every packet comes with the name its session was authenticated under; a payload that names
//    another station is dropped;
//  - job batches, mapping lists, cancels and releases act only when they come from the current
//    holder; claims come from any authenticated station;
//  - only the compiler rows "qn", "qnc" and "qnpp" run; a job for another tool is answered with
//    state 1 and a message;
//  - malformed packets and packets of clients before 7.2 are logged (farmhost.log in the Windows
//    directory, LogFile in [BuildServer]), never shown.
//
// Settings: [BuildServer] of "farmhost.ini": ControlDirectory, BuildServerName, InstallPath,
// UseLocalHeaderFiles, ReportStatus, and SendRetryPause (milliseconds between two attempts to
// deliver a packet, default 500).
#include <windows.h>

#include <appfw/appfw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ctlfile.h"
#include "farmhost_res.h"
#include "jobtrace.h"
#include "netcomm.h"
#include "netlib.h"
#include "netwire.h"
#include "pf/cmdline.h"
#include "runhouse.h"
#include "translate.h"

namespace farmhost {
namespace {

// The window posts this to itself with an lParam of 0, which is how WindowProc tells it from a
// packet.
constexpr UINT kRunNextJob = netwire::WMU_RUNNEXTJOB;
const char* const kTitle = "Vantorix C++ Build Server";
const char* const kIni = "farmhost.ini";
const char* const kSection = "BuildServer";

struct Settings {
  std::string controlDir, serverName, installPath;
  bool useLocalHeaders = true, reportStatus = false;
};

// Cuts the program's path at its last separator: c:\farm\farmhost.exe gives c:\farm. ReadSettings
// takes the result as the default control directory.
std::string ProgramDir() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

// A key that is present but blank gives an empty string, not def; InitInstance checks for that.
// Values are cut at 511 characters, and kIni without a path means the Windows directory.
std::string Profile(const char* key, const std::string& def) {
  char buf[512] = {};
  GetPrivateProfileStringA(kSection, key, def.c_str(), buf, sizeof buf, kIni);
  return buf;
}

Settings ReadSettings() {
  Settings s;
  s.controlDir = Profile("ControlDirectory", ProgramDir());
  s.serverName = Profile("BuildServerName", "BuildServer");
  s.installPath = Profile("InstallPath", "c:\\qn");
  s.useLocalHeaders = GetPrivateProfileIntA(kSection, "UseLocalHeaderFiles", 1, kIni) != 0;
  s.reportStatus = GetPrivateProfileIntA(kSection, "ReportStatus", 0, kIni) != 0;
  return s;
}

void WriteSettings(const Settings& s) {
  WritePrivateProfileStringA(kSection, "ControlDirectory", s.controlDir.c_str(), kIni);
  WritePrivateProfileStringA(kSection, "BuildServerName", s.serverName.c_str(), kIni);
  WritePrivateProfileStringA(kSection, "InstallPath", s.installPath.c_str(), kIni);
  WritePrivateProfileStringA(kSection, "UseLocalHeaderFiles", s.useLocalHeaders ? "1" : "0", kIni);
  WritePrivateProfileStringA(kSection, "ReportStatus", s.reportStatus ? "1" : "0", kIni);
}

void Log(const std::string& line) {
  std::string name = Profile("LogFile", "farmhost.log");
  char dir[MAX_PATH] = {};
  GetWindowsDirectoryA(dir, sizeof dir);
  // A bare name such as build.log goes to the Windows directory; a name with a slash or colon,
  // such as d:\logs\build.log, is used as it stands.
  std::string path = name.find_first_of("\\/:") == std::string::npos ? std::string(dir) + "\\" + name : name;
  HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  // A line that cannot be written is dropped without a message, so logging never stops the server.
  if (f == INVALID_HANDLE_VALUE) return;
  SetFilePointer(f, 0, nullptr, FILE_END);
  std::string text = line + "\r\n";
  DWORD put = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(f);
  OutputDebugStringA(text.c_str());
}

// Trims spaces and zero bytes from the end only: HOST1 followed by eleven spaces gives HOST1.
std::string Name16(const uint8_t* n) {
  std::string s(reinterpret_cast<const char*>(n), 16);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// All 16 bytes count, padding and letter case included; the rest of the address, such as the
// session, is ignored.
bool SameStation(const NetCommAddress& a, const NetCommAddress& b) { return std::memcmp(a.name, b.name, 16) == 0; }

// The header-path check of the start and of the settings dialog; empty when the path is fine.
std::string HeaderPathError(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(path.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    return std::string();
  }
  DWORD e = GetLastError();
  switch (e) {
    // Windows codes that mean the place cannot be reached, such as 2 (file not found), 3 (path not
    // found) and 53 (network path not found). Other codes are shown with their number.
    case 2: case 3: case 5: case 6: case 15: case 16: case 19: case 20: case 26: case 27: case 53: case 65:
      return "The Header path is invalid.";
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Error checking for Header path Error #=%lu", static_cast<unsigned long>(e));
      return text;
    }
  }
}

// Each job carries its own client, because the report goes there even if the server has another
// holder by the time the job ends.
struct Job {
  NetCommAddress client{};
  std::string tool, commandLine, directory;
  uint32_t yieldMode = 2, lineReportMode = 1;
};

// Holds copies of the address and the bytes, so the sender thread never reads the dialog's own
// data for a packet.
struct Outgoing {
  NetCommAddress to{};
  uint32_t type = 0;
  netwire::Bytes payload;
};

class CFarmDialog;
// The runner's hooks and the tool callbacks are static and get no context argument, so they find
// the dialog here. Set in OnInitDialog and null again after OnDestroy.
CFarmDialog* g_server = nullptr;

class CShutdownDialog : public CDialog {
 public:
  CShutdownDialog(CWnd* parent) : CDialog(IDD_SHUTDOWN, parent) {}
  // Cancel, the answer that changes nothing, has the focus: Return must not stop a compile.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ::SetFocus(::GetDlgItem(m_hWnd, IDCANCEL));
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to its own choice.
    return FALSE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    UINT id = LOWORD(wParam);
    // Both buttons end the box with their own id, which OnClose compares; any other answer leaves
    // the job running.
    if (id == IDABORT || id == IDC_CLOSE_AFTER) {
      EndDialog(static_cast<int>(id));
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
};

// Jobs run on the window's thread, and the tool callbacks pump messages, so packets, OK and Close
// can all arrive in the middle of RunNextJob. running_ marks that time, and the pending members
// hold back whatever would disturb the job until RunNextJob reaches its end. The sender thread
// shares the outgoing queue and the stop flag under sendLock_, and uses the bound transport beside
// the window's thread.
class CFarmDialog : public CDialog {
 public:
  CFarmDialog() : CDialog(IDD_FARMHOST) {}

  // Set when OnInitDialog gives up. InitInstance then ends the program, OnDestroy leaves the
  // control file alone and the exit code is 1.
  bool failedStart = false;
  bool showAtStart = false;

  // The translation of the running job's file names (the runner's hooks).
  static char* TranslateCallBack(const char* name, int mode);
  static void DisposeCallBack(char* name);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg BOOL OnQueryEndSession();
  DECLARE_MESSAGE_MAP()

 private:
  // Start-up.
  bool LoadTransport(std::string& reason);
  void ShowSettings();
  void ShowStatusArea();
  void SetStatus(UINT id);
  void RefreshFiles();
  void RefreshTitle();

  // Control file.
  bool Register(netwire::ControlFile& f);
  bool CheckIn();
  void CheckOut();
  void RecordIdle();
  void RecordHolder();

  // Packets.
  void OnPacket(UINT type, WPARAM length, void* payload);
  void Queue(const NetCommAddress& to, uint32_t type, netwire::Bytes payload);
  void LetGoOfHolder(bool returnJobs);
  void ApplyMapping(const netwire::MappingList& m);
  void Release();
  void RunNextJob();
  void ApplySettings(const Settings& s);

  // The sender thread.
  static DWORD WINAPI SenderThread(LPVOID self);
  void StopSender();

  // Tool callbacks.
  static int CbProgress(LONG lines);
  static void CbMessage(const tToolMsg* msg);
  static void CbTarget(const char* name, tTargetType type);
  static void CbFile(const char* name, int level);
  static void CbActivity(const tToolData* data);
  static void Pump();

  Settings settings_;
  Settings pendingSettings_;
  bool settingsPending_ = false;
  int kind_ = 1;
  NetCommTransport net_;
  NetCommAddress self_{};
  netlib::NetworkLibraries libs_;
  std::unique_ptr<farm::DriveConnections> connections_;
  // received_ is the table of the latest mapping list; RunNextJob moves it to current_ between
  // jobs, so a running job keeps the table it started with.
  std::unique_ptr<farm::TranslationTable> current_, received_;
  bool dependencyTracking_ = false;

  // holder_ and claim_ mean something only while this is true.
  bool held_ = false;
  NetCommAddress holder_{};
  uint32_t claim_ = 0;
  std::deque<Job> queue_;
  bool running_ = false;
  // Set by a cancel, by a claim during a job and by Abort; only a claim that takes effect clears
  // it. Until then no further job is posted and no job report is queued.
  bool cancelled_ = false;
  // False from the moment a claim takes effect until that holder's mapping list has been applied;
  // RunNextJob waits for it.
  bool mappingArrived_ = false;
  // A claim that came while a job was running. claimer_ and claimerNumber_ belong to it, and
  // RunNextJob carries it out after the job.
  bool claimPending_ = false;
  NetCommAddress claimer_{};
  uint32_t claimerNumber_ = 0;
  // What the pending claimer sent before its claim took effect: kept for then.
  std::unique_ptr<netwire::MappingList> claimerMapping_;
  std::vector<Job> claimerQueue_;
  // The holder gave the server back while a job was running; Release has to wait because it
  // destroys the table that job translates with.
  bool releasePending_ = false;
  bool closing_ = false;      // Abort: close when the stopped job returns, without its report
  bool closeAfter_ = false;   // Close: close once the job's report went out
  bool untranslatable_ = false;
  std::string untranslatableName_;
  // Counts how often RunNextJob has put itself off while waiting for the mapping list.
  int reposts_ = 0;
  NetCommAddress lastClient_{};
  bool haveLastClient_ = false;
  std::string lastDirectory_;
  Job currentJob_;
  netwire::JobReport report_;
  tToolCallbacks callbacks_{};
  std::string compileFile_, lastFile_;
  UINT status_ = IDS_IDLE;

  // Guards outgoing_ and stopSender_, which both threads use. It is not held during a delivery.
  std::mutex sendLock_;
  std::deque<Outgoing> outgoing_;
  HANDLE sendEvent_ = nullptr;
  HANDLE sender_ = nullptr;
  bool stopSender_ = false;
  DWORD retryPause_ = 500;
};

BEGIN_MESSAGE_MAP(CFarmDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_QUERYENDSESSION()
END_MESSAGE_MAP()

bool CFarmDialog::LoadTransport(std::string& reason) {
  // Platform kinds 1 and 2 use the 32-bit transport directly; the others go through the thunk
  // library.
  const char* file = (kind_ == 1 || kind_ == 2) ? "beacon.DLL" : "beaconthunk.DLL";
  HMODULE module = LoadLibraryA(file);
  if (!module) {
    reason = std::string("could not load ") + file;
    return false;
  }
  if (!net_.Bind(module, true)) {
    reason = "could not find entrypoint in network DLL.";
    return false;
  }
  return true;
}

// Each step of the start needs the ones before it: transport, own address, network libraries,
// drive connections, hooks, sender thread, control file. A failure up to the network libraries
// sets failedStart and returns; InitInstance sees the flag and destroys the window.
BOOL CFarmDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  g_server = this;
  SetWindowText(kTitle);
  settings_ = ReadSettings();
  // At least one millisecond, since a pause of 0 would make the sender spin on a client it cannot
  // reach.
  retryPause_ = std::max(1u, GetPrivateProfileIntA(kSection, "SendRetryPause", 500, kIni));
  kind_ = netlib::PlatformKind();
  ShowSettings();
  ShowStatusArea();
  SetStatus(IDS_IDLE);
  callbacks_.version = TOOL_CALLBACKS_VERSION;
  callbacks_.ReportProgress = CbProgress;
  callbacks_.ReportOutput = nullptr;
  callbacks_.ReportMessage = CbMessage;
  callbacks_.ReportTarget = CbTarget;
  callbacks_.ReportFile = CbFile;
  callbacks_.ReportActivity = CbActivity;
  callbacks_.StackMode = stkNormal;
  // Starting values only; RunNextJob puts in the yield and line report modes that came with each
  // job.
  callbacks_.YieldMode = yieldNever;
  callbacks_.LineReportMode = reportByFile;

  std::string reason;
  if (!LoadTransport(reason)) {
    MessageBoxA(m_hWnd, ("Unable to load network Dll because " + reason).c_str(), "farmhost Error", MB_OK);
    failedStart = true;
    return TRUE;
  }
  // From here on packets can arrive as messages of this window.
  if (net_.open(m_hWnd) != 0) {
    std::string text = std::string("Network Dlls Failed to initialize Correctly, ") +
                       (net_.lastError ? net_.lastError() : "No Error Information Available");
    MessageBoxA(m_hWnd, text.c_str(), "farmhost Error", MB_OK);
    failedStart = true;
    return TRUE;
  }
  if (net_.address(&self_) != 0) {
    MessageBoxA(m_hWnd, "Cannot get network address", "farmhost Error", MB_OK);
    failedStart = true;
    return TRUE;
  }
  if (!libs_.Load(kind_, reason)) {
    failedStart = true;
    return TRUE;
  }
  connections_ = std::make_unique<farm::DriveConnections>(libs_);
  connections_->ScanExisting();
  _RegisterTranslateCallback(&CFarmDialog::TranslateCallBack);
  _RegisterDisposeCallback(&CFarmDialog::DisposeCallBack);
  // An automatic reset event that starts unset. A signal given while the sender is not waiting is
  // kept for its next wait, so a packet queued just before the wait is not missed.
  sendEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  sender_ = CreateThread(nullptr, 0, SenderThread, this, 0, nullptr);
  if (sender_) SetThreadPriority(sender_, THREAD_PRIORITY_BELOW_NORMAL);
  // A failed check-in does not end the start. The window is shown instead of minimized, so that
  // the settings can be corrected.
  if (!CheckIn()) showAtStart = true;
  std::string header = HeaderPathError(settings_.installPath);
  if (!header.empty()) {
    MessageBoxA(m_hWnd, header.c_str(), "farmhost Error", MB_OK);
    showAtStart = true;
  }
  return TRUE;
}

// Also the undo for OnCancel, since it overwrites the edits with settings_. The limit of 12
// matches the check in OnOK, and 259 is MAX_PATH without the terminator.
void CFarmDialog::ShowSettings() {
  ::SetDlgItemTextA(m_hWnd, IDC_SERVERNAME, settings_.serverName.c_str());
  ::SetDlgItemTextA(m_hWnd, IDC_CONTROLDIR, settings_.controlDir.c_str());
  ::SetDlgItemTextA(m_hWnd, IDC_HEADERDIR, settings_.installPath.c_str());
  ::SendDlgItemMessageA(m_hWnd, IDC_SERVERNAME, EM_LIMITTEXT, 12, 0);
  ::SendDlgItemMessageA(m_hWnd, IDC_CONTROLDIR, EM_LIMITTEXT, 259, 0);
  ::SendDlgItemMessageA(m_hWnd, IDC_HEADERDIR, EM_LIMITTEXT, 259, 0);
  ::CheckDlgButton(m_hWnd, IDC_USELOCAL, settings_.useLocalHeaders ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_STATUSBAR, settings_.reportStatus ? BST_CHECKED : BST_UNCHECKED);
}

// With the status area off the window ends at control 112.
void CFarmDialog::ShowStatusArea() {
  RECT win, marker, frame;
  ::GetWindowRect(m_hWnd, &win);
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_STATUS_TOP), &marker);
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_STATUS_FRAME), &frame);
  for (int id : {IDC_STATUS_FRAME, IDC_STATUS, IDC_COMPILEFILE, IDC_LASTFILE})
    ::ShowWindow(::GetDlgItem(m_hWnd, id), settings_.reportStatus ? SW_SHOW : SW_HIDE);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  POINT origin{0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  // All rectangles are in screen coordinates. With the window at 100 to 500 and the client area
  // from 130 with a height of 365, the top part is 30 and the bottom border 400 - 30 - 365 = 5.
  int topPart = origin.y - win.top;
  int bottomBorder = (win.bottom - win.top) - topPart - client.bottom;
  // Continuing that example, a marker at 300 gives a height of 300 - 100 + 5 = 205; with the
  // status area on, a frame ending at 420 gives 424 - 100 + 5 = 329.
  int contentBottom = settings_.reportStatus ? frame.bottom + 4 : marker.top;
  int height = contentBottom - win.top + bottomBorder;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, win.right - win.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFarmDialog::SetStatus(UINT id) {
  status_ = id;
  if (!settings_.reportStatus || IsIconic()) return;
  char text[128] = {};
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  ::SetDlgItemTextA(m_hWnd, IDC_STATUS, text);
}

void CFarmDialog::RefreshFiles() {
  ::SetDlgItemTextA(m_hWnd, IDC_COMPILEFILE, compileFile_.c_str());
  ::SetDlgItemTextA(m_hWnd, IDC_LASTFILE, lastFile_.c_str());
  RefreshTitle();
}

// The file name is shown only while minimized, where the dialog's own fields cannot be seen. It
// reads running_, so it has to be called again after that changes.
void CFarmDialog::RefreshTitle() {
  std::string title = running_ && IsIconic() ? "Compiling " + compileFile_ : kTitle;
  SetWindowText(title.c_str());
  SetIcon(LoadIconA(nullptr, running_ ? IDI_HAND : IDI_APPLICATION), TRUE);
}

// ---- control file

bool CFarmDialog::Register(netwire::ControlFile& f) {
  std::string error;
  if (f.Register(self_, settings_.serverName, static_cast<uint32_t>(kind_),
                 static_cast<uint32_t>(netlib::NetworkLevel(kind_)), error))
    return true;
  MessageBoxA(m_hWnd, error.c_str(), "ControlFileError", MB_OK);
  return false;
}

bool CFarmDialog::CheckIn() {
  netwire::ControlFile f(settings_.controlDir);
  if (!Register(f)) return false;
  f.Touch(self_.name);
  f.Sort();
  return f.WriteAndClose();
}

// Has to run while settings_ still names the directory that holds the record, because the file is
// opened from there.
void CFarmDialog::CheckOut() {
  netwire::ControlFile f(settings_.controlDir);
  if (!Register(f)) return;
  f.ClearRecord(self_.name);
  f.Sort();
  f.WriteAndClose();
}

// Touches neither the holder nor the claim in the record, so a holder keeps the server between its
// jobs.
void CFarmDialog::RecordIdle() {
  netwire::ControlFile f(settings_.controlDir);
  if (!Register(f)) return;
  f.MakeIdle(self_.name);
  f.Sort();
  f.WriteAndClose();
}

// Brings the record in line with held_, holder_ and claim_. Taking a claim changes only the
// members; the file names the new holder once a check-in packet leads here.
void CFarmDialog::RecordHolder() {
  netwire::ControlFile f(settings_.controlDir);
  if (!Register(f)) return;
  f.Touch(self_.name);
  if (held_) f.SetHolder(self_.name, holder_, claim_);
  else f.ClearHolder(self_.name);
  if (running_ && queue_.empty()) f.MarkBusy(self_.name);
  else f.MakeIdle(self_.name);
  f.Sort();
  f.WriteAndClose();
}

// ---- sending

void CFarmDialog::Queue(const NetCommAddress& to, uint32_t type, netwire::Bytes payload) {
  {
    // The lock ends before the event is set, so the woken sender does not run straight into it.
    std::lock_guard<std::mutex> g(sendLock_);
    outgoing_.push_back(Outgoing{to, type, std::move(payload)});
  }
  // The event does not exist before the start is complete or after StopSender; a packet queued
  // then just stays in the list.
  if (sendEvent_) SetEvent(sendEvent_);
}

// Takes one packet at a time from the front and delivers it without the lock, so a slow connection
// does not stop the window's thread from queueing more.
DWORD WINAPI CFarmDialog::SenderThread(LPVOID param) {
  auto* self = static_cast<CFarmDialog*>(param);
  for (;;) {
    Outgoing p;
    {
      std::unique_lock<std::mutex> g(self->sendLock_);
      if (self->outgoing_.empty()) {
        // The stop flag counts only once the queue is empty, which gives the remaining packets
        // their turn.
        if (self->stopSender_) return 0;
        // Unlocked before the wait; otherwise Queue would block on the lock and could never set
        // the event.
        g.unlock();
        WaitForSingleObject(self->sendEvent_, INFINITE);
        continue;
      }
      p = std::move(self->outgoing_.front());
      self->outgoing_.pop_front();
    }
    // A copy, because connecting writes the session into the address; p.to stays as it was for
    // another attempt.
    NetCommAddress to = p.to;
    NetCommSetSession(to, 0);
    bool sent = false;
    if (self->net_.connect(&to) == 0) {
      // An opened session is hung up whether or not the send worked.
      sent = self->net_.send(NetCommSession(to), p.type, static_cast<DWORD>(p.payload.size()), p.payload.data()) == 0;
      self->net_.hangup(NetCommSession(to));
    }
    if (!sent) {
      // Put back at the end: the client may be reachable again later. When the server is ending,
      // each packet still queued gets this one try and no more.
      {
        std::lock_guard<std::mutex> g(self->sendLock_);
        if (self->stopSender_) continue;
        self->outgoing_.push_back(std::move(p));
      }
      // Keeps an unreachable client from being tried without a break. A newly queued packet sets
      // the event and ends the pause early.
      WaitForSingleObject(self->sendEvent_, self->retryPause_);
    }
  }
}

// The packets still queued (the last job's report among them) go out before the thread ends.
void CFarmDialog::StopSender() {
  // Nothing to stop when the start failed before the thread was made, or when it has already been
  // stopped.
  if (!sender_) return;
  {
    std::lock_guard<std::mutex> g(sendLock_);
    stopSender_ = true;
  }
  SetEvent(sendEvent_);
  // Blocks the window's thread until each packet left has been tried. The transport may be
  // unloaded only after this, because the thread calls into it.
  WaitForSingleObject(sender_, INFINITE);
  CloseHandle(sender_);
  CloseHandle(sendEvent_);
  sender_ = sendEvent_ = nullptr;
}

// ---- packets

LRESULT CFarmDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A packet is told from the window's own messages by its lParam, which the transport alone
  // knows; only the protocol's numbers are handled, and any other packet is dropped (a peer could
  // otherwise send the server's own messages, or the dialog's, with bytes of its choosing).
  NetCommAddress from{};
  void* payload = reinterpret_cast<void*>(lParam);
  if (message >= WM_USER && message <= 0x7FFF && payload && net_.sender && net_.freePacket &&
      net_.sender(payload, &from) == 0) {
    // The 0x500 and 0x600 ranges come from old clients; they are let through only so that OnPacket
    // can log them.
    bool protocol = (message >= 0x650 && message <= 0x657 && message != 0x652) ||
                    (message >= 0x500 && message <= 0x510) || (message >= 0x600 && message <= 0x610);
    if (protocol) {
      OnPacket(message, wParam, payload);
    } else {
      Log("Dropped a packet of type " + std::to_string(message) + " from " + Name16(from.name));
      // A dropped packet still has to be freed, as its memory was handed to this window.
      net_.freePacket(payload);
    }
    return 0;
  }
  if (message == kRunNextJob) {
    RunNextJob();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Checks the sender first, then acts by type. Each way out calls done() exactly once, so a new
// early return has to do the same, and nothing may read p after it.
void CFarmDialog::OnPacket(UINT type, WPARAM length, void* payload) {
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  NetCommAddress from{};
  bool knownSender = net_.sender && net_.sender(payload, &from) == 0;
  auto done = [&] { net_.freePacket(payload); };
  if ((type >= 0x500 && type <= 0x510) || (type >= 0x600 && type <= 0x610)) {
    Log("The build server has received a message from a client version before 7.2");
    return done();
  }
  // Every packet of a client names it first (the batch, mapping list after the total length).
  NetCommAddress named{};
  // Batches and mapping lists begin with a four-byte total length, so their address starts at 4
  // and they need at least 22 bytes; the other types need 18.
  size_t at = (type == netwire::WMU_JOBBATCH || type == netwire::WMU_MAPPINGLIST) ? 4 : 0;
  // A check-in is exempt because it is not matched against a sender; all it does is bring the
  // control file up to date.
  if (type != netwire::WMU_CHECKIN) {
    if (length < at + 18 || !knownSender) {
      Log("Dropped a packet of type " + std::to_string(type) + " without its sender");
      return done();
    }
    std::memcpy(named.name, p + at, 16);
    if (!SameStation(named, from)) {
      Log("Dropped a packet of type " + std::to_string(type) + " from " + Name16(from.name) + " naming " +
          Name16(named.name));
      return done();
    }
  }
  // Rests on the name that was just matched with the session, so the cases below need no check of
  // their own.
  bool fromHolder = held_ && SameStation(named, holder_);
  // A station whose claim waits for the running job to stop.
  bool fromClaimer = claimPending_ && SameStation(named, claimer_);
  char text[128];
  switch (type) {
    case netwire::WMU_JOBBATCH: {
      netwire::JobBatch b;
      uint32_t stated = 0;
      netwire::Parse r = netwire::ParseJobBatch(p, length, b, stated);
      if (r == netwire::Parse::LengthMismatch) {
        std::snprintf(text, sizeof text, "Packet error, was supposed to be %x but was %x", stated,
                      static_cast<unsigned>(length));
        Log(text);
      } else if (r != netwire::Parse::Ok) {
        Log("Dropped a malformed job batch from " + Name16(from.name));
      } else if (fromClaimer) {
        // Kept apart from queue_, whose jobs belong to the old holder and are dropped at the
        // handover. A holder that claims again during its own job counts as claimer, as this test
        // comes first, so its new jobs wait here too.
        for (const auto& e : b.jobs)
          claimerQueue_.push_back(Job{b.client, e.tool, e.commandLine, e.directory, b.yieldMode, b.lineReportMode});
      } else if (!fromHolder) {
        Log("Dropped a job batch from " + Name16(from.name) + ", which does not hold this server");
      } else {
        for (const auto& e : b.jobs)
          queue_.push_back(Job{b.client, e.tool, e.commandLine, e.directory, b.yieldMode, b.lineReportMode});
        // While a job runs no message is needed, because RunNextJob posts the next one when it
        // ends.
        if (!running_ && !cancelled_) PostMessageA(m_hWnd, kRunNextJob, 0, 0);
      }
      break;
    }
    case netwire::WMU_CANCELJOBS:
      // Exactly 18 bytes: the packet is the address and nothing more.
      if (length != 18 || !fromHolder) break;
      SetStatus(IDS_CANCELLING);
      queue_.clear();
      cancelled_ = true;
      // Tells the tool through the runner's flag; CbProgress also answers 1 from now on, because
      // cancelled_ is set.
      if (running_) _SetCancelFlagTrueForDLL();
      break;
    case netwire::WMU_PING:
      if (length != 18) break;
      SetStatus(IDS_PINGING);
      if (haveLastClient_) Queue(lastClient_, netwire::WMU_PINGREPLY, netwire::PackAddress(self_));
      break;
    case netwire::WMU_CHECKIN:
      RecordHolder();
      break;
    case netwire::WMU_MAPPINGLIST: {
      netwire::MappingList m;
      uint32_t stated = 0;
      netwire::Parse r = netwire::ParseMappingList(p, length, m, stated);
      if (r == netwire::Parse::LengthMismatch) {
        std::snprintf(text, sizeof text, "Packet error in MappingList, was supposed to be %x but was %x", stated,
                      static_cast<unsigned>(length));
        Log(text);
        break;
      }
      if (r != netwire::Parse::Ok) {
        Log("Dropped a malformed mapping list from " + Name16(from.name));
        break;
      }
      if (fromClaimer) {
        // Replaces an earlier list from the same claimer; RunNextJob applies it when the claim
        // takes effect.
        claimerMapping_ = std::make_unique<netwire::MappingList>(std::move(m));
        break;
      }
      if (!fromHolder) {
        Log("Dropped a mapping list from " + Name16(from.name) + ", which does not hold this server");
        break;
      }
      ApplyMapping(m);
      break;
    }
    case netwire::WMU_CLAIMSERVER: {
      uint32_t number = 0;
      if (!netwire::ParseClaim(p, length, named, number)) break;
      // The server cannot change hands under a running job. The claim is noted and the job told to
      // stop, and the end of RunNextJob does the rest.
      if (held_ && running_) {
        // Another station's claim throws away what the earlier claimer had sent. The same station
        // claiming again keeps its jobs and list and only renews its number.
        if (!claimPending_ || !SameStation(claimer_, named)) {
          claimerMapping_.reset();
          claimerQueue_.clear();
        }
        claimPending_ = true;
        claimer_ = named;
        claimerNumber_ = number;
        cancelled_ = true;
        _SetCancelFlagTrueForDLL();
        break;
      }
      // Has to come before holder_ and claim_ are overwritten, since the notice goes to the old
      // holder with the old number. Its queued jobs are dropped without a packet for each.
      if (held_) LetGoOfHolder(false);
      held_ = true;
      holder_ = named;
      claim_ = number;
      cancelled_ = false;
      mappingArrived_ = false;
      reposts_ = 0;
      break;
    }
    case netwire::WMU_RELEASESERVER:
      if (length != 18 || !fromHolder) break;
      // Release at once would destroy the table that the running job still translates names with.
      if (running_) releasePending_ = true;
      else Release();
      break;
    default:
      break;
  }
  done();
}

// The old holder is let go: its queued jobs are dropped (one WMU_JOBSRETURNED each when asked),
// it is told the server was taken, and its translation table goes.
// The holder's mapping list: its environment, its drive mappings and the release folder.
void CFarmDialog::ApplyMapping(const netwire::MappingList& m) {
  mappingArrived_ = false;
  SetStatus(IDS_STRATEGY);
  SetEnvironmentVariableA("INCLUDE", m.include.c_str());
  SetEnvironmentVariableA("CFLAGS", m.cflags.c_str());
  dependencyTracking_ = m.dependencyTracking != 0;
  // Built beside current_, which a running job may be using; RunNextJob swaps it in before the
  // next job.
  received_ = std::make_unique<farm::TranslationTable>(*connections_);
  for (const auto& it : m.items) received_->AddMapping(it.local, it.network);
  // The client's release folder is matched with this server's install path, so its headers are
  // read from the local copy. Without the option or a folder name the mapping is left out.
  if (settings_.useLocalHeaders && !m.releaseDir.empty()) received_->SetReleaseMapping(m.releaseDir, settings_.installPath);
  mappingArrived_ = true;
}

// Leaves held_, holder_ and claim_ as they are; the caller sets them for the new holder right
// afterwards.
void CFarmDialog::LetGoOfHolder(bool returnJobs) {
  if (returnJobs)
    for (const auto& j : queue_) Queue(j.client, netwire::WMU_JOBSRETURNED, netwire::PackAddress(self_));
  queue_.clear();
  Queue(holder_, netwire::WMU_SERVERTAKEN, netwire::PackClaim(self_, claim_));
  current_.reset();
  received_.reset();
  if (connections_) connections_->DropOwn();
}

void CFarmDialog::Release() {
  // Cleared before RecordHolder, which writes what these members say and so takes the holder out
  // of the file.
  held_ = false;
  claim_ = 0;
  holder_ = NetCommAddress{};
  RecordHolder();
  current_.reset();
  received_.reset();
  if (connections_) connections_->DropOwn();
  // Makes the next job that names a folder count as a change in RunNextJob.
  lastDirectory_.clear();
}

// Runs one job from start to report. The tool works inside this call and its callbacks pump
// messages, so OnPacket, OnOK and OnClose may change the queue and the flags before _RunDll
// returns. That is why everything put off is carried out after it, in a fixed order: report,
// settings, closing, release, claim, next job.
void CFarmDialog::RunNextJob() {
  // Guards against a second start from within a callback, and against a message whose jobs were
  // cancelled in the meantime.
  if (running_ || queue_.empty()) return;
  // The jobs can arrive before the mapping list. The call posts itself again 100 times, which lets
  // other messages in between, and the 101st call runs the job without the list.
  if (held_ && !mappingArrived_ && reposts_ < 100) {
    ++reposts_;
    PostMessageA(m_hWnd, kRunNextJob, 0, 0);
    return;
  }
  reposts_ = 0;
  bool changed = false;
  if (received_) {
    // The only place where a new table replaces the one in use, so no job sees two tables.
    current_ = std::move(received_);
    changed = true;
  }
  running_ = true;
  RefreshTitle();
  currentJob_ = queue_.front();
  queue_.pop_front();
  callbacks_.YieldMode = static_cast<tYieldMode>(currentJob_.yieldMode);
  callbacks_.LineReportMode = static_cast<tReportMode>(currentJob_.lineReportMode);
  if (current_) current_->SetJobDirectory(currentJob_.directory);
  // A new table, folder or client, or the very first job, marks a change, which sets two more
  // compiler flags before the tool runs.
  if (currentJob_.directory != lastDirectory_ || !haveLastClient_ || !SameStation(currentJob_.client, lastClient_))
    changed = true;
  lastDirectory_ = currentJob_.directory;
  lastClient_ = currentJob_.client;
  haveLastClient_ = true;
  // Emptied before the run, because CbMessage and CbFile append to it while the tool works.
  report_ = netwire::JobReport{};
  report_.client = currentJob_.client;
  untranslatable_ = false;
  untranslatableName_.clear();

  std::string tool = currentJob_.tool;
  // Lower case, so QN and qn name the same compiler. The cast matters because tolower must not get
  // a negative value.
  for (char& c : tool) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  bool allowed = tool == "qn" || tool == "qnc" || tool == "qnpp";
  tToolRow* row = allowed ? _FindDll(tool.c_str()) : nullptr;
  int rc = 0;
  uint64_t toolStart = 0, toolEnd = 0;
  // The tests run in this order so that _LoadDll never gets a null row.
  if (!allowed || !row || _LoadDll(row) != RUNDLL_OK) {
    // A job that cannot run still yields a report, with an error message in place of the tool's
    // output.
    netwire::ReportItem it;
    it.version = TOOL_MSG_VERSION;
    it.msgType = eMsgError;
    it.hasText = true;
    it.text = allowed ? "The build server cannot load the tool " + currentJob_.tool
                      : "The build server runs only the compilers qn, qnc and qnpp, not " + currentJob_.tool;
    report_.items.push_back(it);
    report_.state = 1;
    Log(it.text);
  } else {
    if (changed) _SetCompilerFlags(_GetCompilerFlags() | 0x02 | 0x08);
    SetStatus(IDS_COMPILING);
    std::vector<std::string> args = pf::SplitCommandLine(currentJob_.commandLine);
    // The tool name takes the place of argv[0]: qn with "-c a.c" gives qn, -c, a.c and a closing
    // null, with a count of 3.
    args.insert(args.begin(), currentJob_.tool);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the tool
    // returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Clears what an earlier job left, then sets it again for a cancel still in force. That
    // happens when a run message posted before the cancel arrives after it and finds newly queued
    // jobs.
    _SetCancelFlagFalseForDLL();
    if (cancelled_) _SetCancelFlagTrueForDLL();
    // The job's folder as its client names it: the compiler tools write it into the debug
    // information, so that a job compiled here gives the object the client would have made.
    SetEnvironmentVariableA("FARMHOST_JOB_DIRECTORY", currentJob_.directory.c_str());
    // Zero when tracing is off, and tested as such below.
    toolStart = netwire::JobTraceOn() ? netwire::TraceClock() : 0;
    // Returns only when the tool has finished; until then packets are handled through the
    // callbacks.
    _RunDll(row, static_cast<int>(args.size()), argv.data(), &callbacks_);
    toolEnd = toolStart ? netwire::TraceClock() : 0;
    rc = _GetDllReturnCode();
    // A null value deletes the variable, so the folder does not outlive its job.
    SetEnvironmentVariableA("FARMHOST_JOB_DIRECTORY", nullptr);
    report_.exitCode = static_cast<uint32_t>(rc);
  }
  compileFile_.clear();
  lastFile_.clear();
  RefreshFiles();
  // After Abort neither a report nor a control file update is made here; OnDestroy checks the
  // server out.
  if (!closing_) {
    // A name that could not be translated matters only if the tool also failed. With an exit code
    // of 0 the report goes out as usual.
    if (untranslatable_ && rc > 0) {
      netwire::ReportItem it;
      it.type = netwire::ITEM_UNREACHABLE;
      it.file = untranslatableName_.empty() ? "Unknown" : untranslatableName_;
      report_.items.push_back(it);
      report_.state = 2;
    }
    // Drops the waiting jobs when the finished job's client is not the holder, for example after
    // ApplySettings cleared the holder with jobs still queued.
    if (!(held_ && SameStation(currentJob_.client, holder_)) && !queue_.empty()) {
      report_.state = 1;
      queue_.clear();
    }
    // A cancelled job ends without a report.
    if (!cancelled_) {
      netwire::Bytes bytes;
      netwire::PackJobReport(report_, bytes);
      Queue(currentJob_.client, netwire::WMU_JOBREPORT, std::move(bytes));
      if (toolStart) netwire::JobTrace("tool", toolStart, toolEnd, settings_.serverName, currentJob_.commandLine);
    }
    // New settings wait for this point so that the job ran under one set. ApplySettings checks in
    // again by itself, so RecordIdle is needed only in the other case.
    if (settingsPending_) {
      settingsPending_ = false;
      ApplySettings(pendingSettings_);
    } else if (queue_.empty()) {
      RecordIdle();
    }
  }
  running_ = false;
  if (queue_.empty()) SetStatus(IDS_IDLE);
  if (closing_ || closeAfter_) {
    // Runs OnDestroy, which still sends the queued report and then takes down hooks and transport.
    // Nothing below may run after it.
    DestroyWindow();
    return;
  }
  // Before the claim: a holder that has given the server back is no longer held and gets no notice
  // that it was taken.
  if (releasePending_) {
    releasePending_ = false;
    Release();
  }
  if (claimPending_) {
    claimPending_ = false;
    // Here the old holder had jobs waiting when it lost the server, so each one is answered as
    // returned.
    if (held_) LetGoOfHolder(true);
    held_ = true;
    holder_ = claimer_;
    claim_ = claimerNumber_;
    // The flag was set to stop the old job; left on, it would keep the claimer's jobs from
    // starting.
    cancelled_ = false;
    mappingArrived_ = false;
    // After mappingArrived_ was cleared, because ApplyMapping sets it. Without a kept list the
    // claimer's first job waits for one.
    if (claimerMapping_) ApplyMapping(*claimerMapping_);
    claimerMapping_.reset();
    for (Job& j : claimerQueue_) queue_.push_back(std::move(j));
    claimerQueue_.clear();
  }
  // One message for each job, so the window gets to its other messages in between.
  if (!queue_.empty() && !cancelled_) PostMessageA(m_hWnd, kRunNextJob, 0, 0);
  RefreshTitle();
}

// ---- the runner's hooks and the tool callbacks

char* CFarmDialog::TranslateCallBack(const char* name, int mode) {
  CFarmDialog* s = g_server;
  // Without a table the name is not marked as untranslatable.
  if (!s || !name || !s->current_) return nullptr;
  // Modes are the C runtime's open flags: 0 reads only.
  auto r = s->current_->Translate(name, (mode & 3) == 0 ? "r" : "r+");
  if (!r) {
    // Only the first name that failed goes into the report.
    if (!s->untranslatable_) s->untranslatableName_ = name;
    s->untranslatable_ = true;
    return nullptr;
  }
  // Allocated with malloc to match the free in DisposeCallBack, which gets it back; the extra byte
  // is for the terminator.
  char* out = static_cast<char*>(std::malloc(r->size() + 1));
  if (out) std::memcpy(out, r->c_str(), r->size() + 1);
  return out;
}

void CFarmDialog::DisposeCallBack(char* name) { std::free(name); }

// The tool occupies the window's thread, so without this no cancel, claim or repaint would get
// through during a job.
void CFarmDialog::Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage has removed the quit from the queue. It is posted again, and the loop has to end
    // here or it would fetch the same message forever.
    if (m.message == WM_QUIT) {
      // The job goes on; the quit waits for the program's own loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == kRunNextJob) continue;  // a job is running: the next one starts after it
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// An answer of 1 asks the tool to stop. Messages are pumped first, so a cancel that has just
// arrived already counts.
int CFarmDialog::CbProgress(LONG) {
  Pump();
  return g_server && g_server->cancelled_ ? 1 : 0;
}

void CFarmDialog::CbMessage(const tToolMsg* msg) {
  if (!g_server || !msg) return;
  netwire::ReportItem it;
  it.version = msg->version;
  it.msgType = static_cast<uint32_t>(msg->msgType);
  it.line = msg->lineNumber;
  it.column = msg->colNumber;
  it.number = msg->msgNumber;
  // These flags keep a missing name or text apart from an empty one.
  it.hasFile = msg->fileName != nullptr;
  if (msg->fileName) it.file = msg->fileName;
  it.hasText = msg->msgText != nullptr;
  if (msg->msgText) it.text = msg->msgText;
  g_server->report_.items.push_back(it);
}

void CFarmDialog::CbTarget(const char*, tTargetType) { Pump(); }
void CFarmDialog::CbActivity(const tToolData*) { Pump(); }

void CFarmDialog::CbFile(const char* name, int level) {
  CFarmDialog* s = g_server;
  if (!s) return;
  // No name means that no file is being worked on, so both fields are emptied.
  if (!name || !*name) {
    s->compileFile_.clear();
    s->lastFile_.clear();
  } else {
    std::string full = name;
    // Keeps what follows the last slash or colon: d:\src\a.c gives a.c, c:b.h gives b.h, and a
    // plain name stays whole.
    std::string base = full.substr(full.find_last_of("\\/:") == std::string::npos ? 0 : full.find_last_of("\\/:") + 1);
    s->lastFile_ = base;
    std::string lower = base;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool precompiled = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".pch") == 0;
    // Level 0 is the file being compiled, unless it is a precompiled header; an included file
    // changes only lastFile_.
    if (level == 0 && !precompiled) s->compileFile_ = base;
    // Dependency tracking needs the full name and the level, not the short name on display.
    if (s->dependencyTracking_) {
      netwire::ReportItem it;
      it.type = netwire::ITEM_FILE;
      it.file = full;
      it.value = static_cast<int16_t>(level);
      s->report_.items.push_back(it);
    }
  }
  s->RefreshFiles();
  Pump();
}

// ---- settings, closing

void CFarmDialog::OnOK() {
  char buf[300];
  // Works on a copy, so a refused entry leaves settings_ as it was and the dialog open.
  Settings s = settings_;
  ::GetDlgItemTextA(m_hWnd, IDC_SERVERNAME, buf, sizeof buf);
  s.serverName = buf;
  ::GetDlgItemTextA(m_hWnd, IDC_CONTROLDIR, buf, sizeof buf);
  s.controlDir = buf;
  ::GetDlgItemTextA(m_hWnd, IDC_HEADERDIR, buf, sizeof buf);
  s.installPath = buf;
  s.useLocalHeaders = ::IsDlgButtonChecked(m_hWnd, IDC_USELOCAL) == BST_CHECKED;
  s.reportStatus = ::IsDlgButtonChecked(m_hWnd, IDC_STATUSBAR) == BST_CHECKED;
  auto refuse = [&](const std::string& text) { MessageBoxA(m_hWnd, text.c_str(), "farmhost Error", MB_OK); };
  auto blank = [](const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; };
  if (blank(s.serverName)) return refuse("The Build Server name cannot be blank.");
  if (blank(s.controlDir)) return refuse("The Control file Path cannot be blank.");
  if (blank(s.installPath)) return refuse("The Header Path cannot be blank.");
  if (s.serverName.size() > 12) return;
  // For n:\build the drive asked about is n:\. A path such as \\host\share has no colon in second
  // place and skips this test.
  if (s.controlDir.size() >= 2 && s.controlDir[1] == ':') {
    std::string root = s.controlDir.substr(0, 2) + "\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_REMOTE) return refuse("The Control file has to reside on a network drive.");
  }
  std::string dir = s.controlDir;
  // Takes off one trailing backslash so that the file name can be joined with exactly one.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  // Tries the directory by opening the control file for this process alone, and creates the file
  // if there is none.
  HANDLE f = CreateFileA((dir + "\\fanout.ctl").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    CloseHandle(f);
  } else {
    DWORD e = GetLastError();
    switch (e) {
      // Sharing violation, lock violation and file exists: the file is there but in use, so the
      // path is good.
      case 32: case 33: case 80: break;
      case 3: case 5: case 6: case 15: case 16: case 19: case 20: case 26: case 27: case 53: case 65:
        return refuse("The Control file path is invalid.");
      default: {
        char text[64];
        std::snprintf(text, sizeof text, "Error checking for Control Path Error #=%lu", static_cast<unsigned long>(e));
        return refuse(text);
      }
    }
  }
  std::string header = HeaderPathError(s.installPath);
  if (!header.empty()) return refuse(header);
  WriteSettings(s);
  // A running job keeps the settings it began with. A second OK before its end replaces the first
  // pending set.
  if (running_) {
    pendingSettings_ = s;
    settingsPending_ = true;
  } else {
    ApplySettings(s);
  }
  ShowWindow(SW_MINIMIZE);
}

void CFarmDialog::ApplySettings(const Settings& s) {
  if (!held_) CheckOut();
  settings_ = s;
  // The server forgets its holder, so that station's later batches are logged and dropped until it
  // claims again.
  held_ = false;
  holder_ = NetCommAddress{};
  claim_ = 0;
  ShowStatusArea();
  // Comes after settings_ was replaced, so the record goes into the control file of the new
  // directory.
  CheckIn();
}

void CFarmDialog::OnCancel() {
  ShowSettings();
  ShowWindow(SW_MINIMIZE);
}

// During a job this is reached through Pump, with RunNextJob still on the stack. The window
// therefore must not be destroyed here; the flags leave that to the end of RunNextJob.
void CFarmDialog::OnClose() {
  if (!running_) {
    DestroyWindow();
    return;
  }
  CShutdownDialog ask(this);
  // The box runs on the thread that also runs the tool, so the job stands still until it is
  // answered.
  INT_PTR answer = ask.DoModal();
  if (answer == IDABORT) {
    closing_ = true;
    cancelled_ = true;
    _SetCancelFlagTrueForDLL();
  } else if (answer == IDC_CLOSE_AFTER) {
    closeAfter_ = true;
  }
}

BOOL CFarmDialog::OnQueryEndSession() {
  MessageBoxA(m_hWnd, "You must shut down the Vantorix C++ Build Server before shutting down windows", kTitle, MB_OK);
  // FALSE refuses the end of the Windows session.
  return FALSE;
}

void CFarmDialog::OnDestroy() {
  // A start that failed never checked in, so there is no record to clear.
  if (!failedStart) CheckOut();
  if (connections_) connections_->DropOwn();
  // The tables were built on *connections_, so they have to go before it does.
  current_.reset();
  received_.reset();
  connections_.reset();
  // Sends what is still queued, and so has to come before the transport is closed and unloaded
  // below.
  StopSender();
  _RegisterTranslateCallback(nullptr);
  _RegisterDisposeCallback(nullptr);
  if (net_.module) {
    if (net_.close) net_.close(0);
    FreeLibrary(net_.module);
    net_.module = nullptr;
  }
  net_.freePacket = nullptr;
  g_server = nullptr;
  CDialog::OnDestroy();
  PostQuitMessage(failedStart ? 1 : 0);
}

// Owns the dialog and the semaphore for the life of the program: InitInstance makes both, and
// ExitInstance gives them up after the message loop has ended.
class CFarmApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  HANDLE semaphore_ = nullptr;
  CFarmDialog* dialog_ = nullptr;
};

BOOL CFarmApp::InitInstance() {
  int kind = netlib::PlatformKind();
  if (kind == 1 || kind == 2) {
    HANDLE other = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "BUILDSERVER_EXISTANCE_SEMAPHORE");
    if (other) {
      CloseHandle(other);
      return FALSE;  // one server per machine
    }
    // Its count is never used; the name existing is the sign that a server runs, so the handle
    // stays open until ExitInstance.
    semaphore_ = CreateSemaphoreA(nullptr, 0, 1, "BUILDSERVER_EXISTANCE_SEMAPHORE");
    if (!semaphore_) return FALSE;
  }
  // Loads the compilers ahead of the first job. A failure is not reported here, because RunNextJob
  // tries again and tells the client.
  for (const char* t : {"qn", "qnpp", "qnc"})
    if (tToolRow* row = _FindDll(t)) _LoadDll(row);
  Settings s = ReadSettings();
  const char* problem = s.controlDir.empty()    ? "Problem with initializating control file"
                        : s.serverName.empty()  ? "Problem with initializating build server name"
                        : s.installPath.empty() ? "Problem with initializating header path"
                                                : nullptr;
  if (problem) {
    MessageBoxA(nullptr, problem, "farmhost Error", MB_OK);
    return FALSE;
  }
  dialog_ = new CFarmDialog;
  // A failed start still has a window; destroying it lets OnDestroy release whatever had been set
  // up.
  if (!dialog_->Create(IDD_FARMHOST) || dialog_->failedStart) {
    if (dialog_->GetSafeHwnd()) dialog_->DestroyWindow();
    return FALSE;
  }
  m_pMainWnd = dialog_;
  dialog_->ShowWindow(dialog_->showAtStart ? SW_SHOW : SW_SHOWMINIMIZED);
  return TRUE;
}

int CFarmApp::ExitInstance() {
  delete dialog_;
  dialog_ = nullptr;
  // The tools are unloaded after the dialog, whose callbacks they were given, is gone.
  _FreeAllDlls();
  if (semaphore_) CloseHandle(semaphore_);
  return CWinApp::ExitInstance();
}

// Constructed before main runs, so that AfxWinMain finds the application object and calls its
// InitInstance.
CFarmApp g_app;

}  // namespace
}  // namespace farmhost

int main() { return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL); }
