// The build client's inside: its option text, the texts it derives from tool reports, the machines
// and their queues, the status display, the binding of the job distribution library and the run of
// one build. One client per process, on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "buildclient.h"
#include "netcommaddr.h"
#include "runhouse.h"
#include "tooliface.h"

namespace foreman {

// --- option text ---------------------------------------------------------------------------------

constexpr size_t kMakeLimit = 511;
constexpr size_t kPasswordLimit = 511;
constexpr size_t kDirectoryLimit = 259;

struct Options {
  bool haveMake = false;      // switch c with a non-empty text
  bool makeTooLong = false;   // its text held more than kMakeLimit characters (then cut)
  std::string make;
  std::string projectDir;
  std::string password;
  std::string controlDir;
  bool distribute = false;    // n
  bool releaseFromPath = false;  // i
  bool tracking = false;      // t
  bool lowLevels = false;     // s
  char yield = 'l';           // a, f or l
};

// What carries over from one request to the next.
struct StickyOptions {
  bool setStateFlag = false;  // x: set the compiler flag 2 at the start of the next build
  unsigned long window = 0;   // m
};

// Reads one option text; `out` starts from the defaults.
void ParseOptions(const char* text, Options& out, StickyOptions& sticky);

// --- texts from tool reports ---------------------------------------------------------------------

// The command line as it is shown: the program's base name, then (for the compiler driver) the
// source file, then the rest; "link @VAR" takes the text of VAR.
std::string RewriteCommandLine(const std::string& text);
// The message lines of a tool's text: tabs as blanks, cut at line breaks; a null text is one line.
std::vector<std::string> MessageLines(const char* text);
// The entry kind of a message type; 0 for types that are dropped.
uint32_t KindOfMessage(int type);
// The make tool's note that a command failed, which is not shown.
bool IsFailedCommandNote(const std::string& text);
// The name of a machine exception code.
const char* ExceptionName(uint32_t code);
std::string SystemErrorText(uint32_t code, uint16_t segment, uint64_t address);
// The summary line of a build.
std::string SummaryText(bool distributing, size_t machines, long lines, int errors, int warnings);
// The file name as an absolute one: relative names get the current directory in front.
std::string AbsoluteName(const std::string& name, const std::string& currentDirectory);

// --- machines and queue --------------------------------------------------------------------------

struct Machine;

struct Node {
  Machine* machine = nullptr;  // cleared when closed
  bool closed = false;
  std::deque<tBuildReportItem*> items;
};

struct Machine {
  std::string name;
  NetCommAddress address{};
  std::string activity, title, copyright;
  std::string currentFile, mainFile;
  int targetErrors = 0, targetWarnings = 0;
  int errorTotal = 0, warningTotal = 0;
  long fileLines = 0;
  long lineTotal = 0;
  std::mutex lock;
  Node* node = nullptr;
  std::vector<tBuildReportEntry> batch;
  // Status box (index 0 the local machine), its window and the lines it shows.
  int boxIndex = -1;
  HWND box = nullptr;
  std::string shown[4];
  // What the last status entry said (status-entry mode).
  bool statusSent = false;
  std::string sentActivity, sentFile;
  long sentTotal = 0;
};

// --- the distribution library ---------------------------------------------------------------------

enum BindingError { kBindOk = 0, kBindNotLoaded = 1, kBindMissingEntry = 2 };

struct Client;

// Loads and checks "scatter.DLL" and calls its installation; 2 = installed.
int InstallDistribution(Client& c, const char* controlDir);
void UninstallDistribution(Client& c);
bool DistributionLoaded();
BindingError LastBindingError();
bool DistributionOffersSleep();

void ScatterSetDistribute(int on, const char* controlDir);
void ScatterCancelAllJobs();
int ScatterIsDistributedMakeOK();
int ScatterCanBeDistributed(const char* tool, const char* text);
int ScatterWaitForOtherProcessToFinish();
void ScatterAddJobToDistList(const char* tool, const char* text, int flag);
void ScatterSaveEnvironment(const char* dir);
std::string ScatterServerName(const NetCommAddress* address);
void ScatterSleepAndDistribute(int delay);
void ScatterSetNetworkPassword(const char* text);
int ScatterSetReleaseDirectory(const char* text);
void ScatterSetStatusCallback(void (*proc)(const char*));
void ScatterSetMessageFilter(tDllMessageFilterProc proc);
void ScatterSetDependencyTracking(int on);
void ScatterSetDoNotStopOnErrorFlag();
void ScatterMakeInitialize();
int ScatterMakeUninitialize();
void ScatterReset();

// Runs one tool command: in process or queued as a job (2 ran and succeeded, 3 queued, 1 failed).
int RunToolCommand(const char* tool, const char* text, tToolCallbacks* callbacks, int flag);

// --- the client ------------------------------------------------------------------------------------

struct Client {
  tBuildClientInit* init = nullptr;
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HWND cancelButton = nullptr;
  HFONT buttonFont = nullptr;
  HBITMAP boxBitmap = nullptr;
  Options options;
  StickyOptions sticky;
  bool pendingYieldA = false, pendingYieldF = false;
  int cancel = 0;
  bool running = false;
  bool quiet = false;
  bool distributing = false;
  tToolCallbacks local{};
  tToolCallbacks server{};
  uint16_t messageDelay = 0;
  DWORD pumpInterval = 200;
  DWORD lastPump = 0;
  DWORD activityTick = 0;
  int lastExit = 0;
  std::vector<std::unique_ptr<Machine>> machines;  // [0] the local machine
  int serverBoxes = 0;
  bool windowMode = false;  // false: status-entry mode
  bool shownOnce = false;
  std::list<Node*> nodes;
  Machine* current = nullptr;
  bool delivering = false;
  bool preloaded = false;
  HMODULE preloadMake = nullptr, preloadShell = nullptr;
  bool installed = false;  // the distribution library answered 2 once
};

Client& TheClient();
Machine& Local(Client& c);

// Queueing and delivery.
void QueueEntry(Client& c, Machine& m, uint32_t kind, int32_t value, const char* text, const char* msg);
void CloseNode(Client& c, Machine& m);
void Deliver(Client& c);
void CloseAllAndDeliver(Client& c);

// Report handling on a machine (local or server).
void OnActivity(Client& c, Machine& m, const tToolData* data);
void OnFile(Client& c, Machine& m, const char* name, int level);
void OnMessage(Client& c, Machine& m, const tToolMsg* msg);
void OnTarget(Client& c, Machine& m, const char* name, tTargetType type);
void MachineChanged(Client& c, Machine& m);

// The pump and the progress report of the local tools.
void Pump(Client& c, int delay);
int LocalProgress(Client& c, long lines);
// Time of day in hundredths of a second.
DWORD TimeOfDay();
DWORD ElapsedHundredths(DWORD from, DWORD now);

// Status display.
void EnsureWindow(Client& c);
void ResetDisplay(Client& c);
void ShowStatusWindow(Client& c);
void HideStatusWindow(Client& c);
void ShowOnce(Client& c);
void RedrawBox(Client& c, Machine& m);
void AddServerBox(Client& c, Machine& m);
Machine* FindServer(Client& c, const NetCommAddress* address, bool create);

// One build (command 20) and the end without a build (command 21).
void RunBuild(Client& c);
void EndWithoutBuild(Client& c);
void FillCallbacks(Client& c);
void Cancel(Client& c);

constexpr int kCmdCancel = 10;
constexpr int kCmdBuild = 20;
constexpr int kCmdEndWithoutBuild = 21;

}  // namespace foreman
