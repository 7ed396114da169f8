// The job distribution library, bound by name at run time only for distributed builds, the thin
// calls through which the rest of the client uses it (each with its answer for when it is absent),
// and the routine that runs one tool command in process or hands it over as a job.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <pf/cmdline.h>

#include "foreman_internal.h"

namespace foreman {

namespace {

// The entry points an installation needs, in the library's export names.
const char* const kRequiredNames[] = {
    "_InternalInstall",
    "_InternalUninstall",
    "_InternalSetDistribute",
    "_InternalCancelAllJobs",
    "_InternalIsDistributedMakeOK",
    "_InternalCanBeDistributed",
    "_InternalWaitForOtherProcessToFinish",
    "_InternalDistributeJobs",
    "_InternalMakeInitialize",
    "_InternalMakeUninitialize",
    "_InternalFileDistTranslate",
    "_InternalFileDistDispose",
    "_InternalSaveEnvironment",
    "_InternalAddJobToDistList",
    "_InternalOpenServerList",
    "_InternalGetFirstServer",
    "_InternalGetNextServer",
    "_InternalCloseServerList",
    "_InternalImprovedSleepAndDistributeJobs",
    "_InternalGetNumberOfServers",
    "_InternalSetNetworkPassword",
    "_InternalSetReleaseDirectory",
    "_InternalSetStatusCallback",
    "_InternalSetMessageFilter",
    "_InternalSetDependencyTracking",
    "_InternalSetDoNotStopOnErrorFlag",
    "_InternalVurIrizoReset",
};

// Looked up when first used; not needed for the installation.
constexpr const char* kSetControlDirectory = "_InternalSetControlDirectory";

// Null unless a library is loaded. While it is null, Entry finds nothing and each wrapper below
// gives its fallback answer.
HMODULE g_library = nullptr;
BindingError g_error = kBindOk;
struct BoundProc {
  std::string name;
  FARPROC proc;
};
// Found entry points only: a name the library lacks is looked up again on each call. The pointers
// lead into g_library, so the list is cleared whenever that module is loaded or freed.
std::vector<BoundProc> g_procs;

// The entry point of `name` in the loaded library (looked up once), or null.
FARPROC Entry(const char* name) {
  if (!g_library) return nullptr;
  for (const BoundProc& bound : g_procs)
    if (bound.name == name) return bound.proc;
  FARPROC proc = GetProcAddress(g_library, name);
  if (proc) g_procs.push_back({name, proc});
  return proc;
}

// The cast is unchecked, so Proc must match the export's real signature. A missing entry stays
// null, which callers test before calling.
template <class Proc>
Proc EntryAs(const char* name) {
  return reinterpret_cast<Proc>(Entry(name));
}

// Compares without regard to case. "qncc" starts with "QNC", but "QN" does not, since the text
// ends before the prefix does. The casts keep negative char values away from toupper.
bool BindStartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (!*text || std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

}  // namespace

// Returns 1 when binding fails, with the reason in LastBindingError, and otherwise the library's
// own answer. LastBindingError therefore stays kBindOk if the library itself refuses. After a
// missing entry the module stays loaded until UninstallDistribution, and another call reuses it.
int InstallDistribution(Client& c, const char* controlDir) {
  g_error = kBindOk;
  if (!g_library) {
    g_library = LoadLibraryA("scatter.DLL");
    g_procs.clear();
  }
  if (!g_library) {
    g_error = kBindNotLoaded;
    return 1;
  }
  // Checking the whole list first means the library's install routine is not run on an incomplete
  // library. It also fills the cache for the wrappers below.
  for (const char* name : kRequiredNames) {
    if (!Entry(name)) {
      g_error = kBindMissingEntry;
      return 1;
    }
  }
  using InstallProc = int (*)(const char*, const char*, tToolCallbacks*, tToolCallbacks*);
  char empty[] = "";
  return EntryAs<InstallProc>("_InternalInstall")(empty, controlDir ? controlDir : "", &c.server, &c.local);
}

// The library's own uninstall has to run before FreeLibrary, and the cached pointers must go with
// the module, or a later call would jump into unloaded code.
void UninstallDistribution(Client&) {
  if (!g_library) return;
  if (auto uninstall = EntryAs<void (*)()>("_InternalUninstall")) uninstall();
  FreeLibrary(g_library);
  g_library = nullptr;
  g_procs.clear();
}

bool DistributionLoaded() { return g_library != nullptr; }
BindingError LastBindingError() { return g_error; }
bool DistributionOffersSleep() { return Entry("_InternalImprovedSleepAndDistributeJobs") != nullptr; }

// The control directory is handed over only when switching on, and only if the library has that
// entry, which is not among the required names.
void ScatterSetDistribute(int on, const char* controlDir) {
  if (auto set = EntryAs<void (*)(int)>("_InternalSetDistribute")) set(on);
  if (on)
    if (auto dir = EntryAs<void (*)(const char*)>(kSetControlDirectory)) dir(controlDir ? controlDir : "");
}
void ScatterCancelAllJobs() {
  if (auto cancel = EntryAs<void (*)()>("_InternalCancelAllJobs")) cancel();
}
int ScatterIsDistributedMakeOK() {
  auto ok = EntryAs<int (*)()>("_InternalIsDistributedMakeOK");
  return ok ? ok() : 0;
}
int ScatterCanBeDistributed(const char* tool, const char* text) {
  auto can = EntryAs<int (*)(const char*, const char*)>("_InternalCanBeDistributed");
  return can ? can(tool, text) : 0;
}
// The fallback is 2 because RunToolCommand takes 2 as leave to run the command here; another value
// would make it fail.
int ScatterWaitForOtherProcessToFinish() {
  auto wait = EntryAs<int (*)()>("_InternalWaitForOtherProcessToFinish");
  return wait ? wait() : 2;
}
void ScatterAddJobToDistList(const char* tool, const char* text, int flag) {
  if (auto add = EntryAs<void (*)(const char*, const char*, int)>("_InternalAddJobToDistList")) add(tool, text, flag);
}
void ScatterSaveEnvironment(const char* dir) {
  if (auto save = EntryAs<void (*)(const char*)>("_InternalSaveEnvironment")) save(dir);
}
// Walks the library's server list until the 16 name bytes match; the adapter number plays no part.
// Gives at most 31 characters, or an empty string when nothing matches or the list cannot be
// opened.
std::string ScatterServerName(const NetCommAddress* address) {
  auto open = EntryAs<int (*)()>("_InternalOpenServerList");
  auto first = EntryAs<int (*)(char*, NetCommAddress*)>("_InternalGetFirstServer");
  auto next = EntryAs<int (*)(char*, NetCommAddress*)>("_InternalGetNextServer");
  auto close = EntryAs<void (*)()>("_InternalCloseServerList");
  std::string found;
  if (!open || !first || !next || !open()) return found;
  char name[260];
  NetCommAddress at{};
  std::memset(name, 0, sizeof name);
  for (int more = first(name, &at); more; more = next(name, &at)) {
    // Guarantees an end to the name even if the library filled the whole buffer.
    name[sizeof name - 1] = 0;
    if (NetCommSameMachine(&at, address)) {
      found.assign(name, strnlen(name, 31));
      break;
    }
    // Cleared before each step so that a shorter name cannot keep the tail of a longer one.
    std::memset(name, 0, sizeof name);
  }
  // Reached after a match as well as at the end of the list, so an opened list is closed either
  // way.
  if (close) close();
  return found;
}
void ScatterSleepAndDistribute(int delay) {
  if (auto sleep = EntryAs<void (*)(int)>("_InternalImprovedSleepAndDistributeJobs")) sleep(delay);
}
void ScatterSetNetworkPassword(const char* text) {
  if (auto set = EntryAs<void (*)(const char*)>("_InternalSetNetworkPassword")) set(text);
}
int ScatterSetReleaseDirectory(const char* text) {
  auto set = EntryAs<int (*)(const char*)>("_InternalSetReleaseDirectory");
  return set ? set(text) : 0;
}
void ScatterSetStatusCallback(void (*proc)(const char*)) {
  if (auto set = EntryAs<void (*)(void (*)(const char*))>("_InternalSetStatusCallback")) set(proc);
}
void ScatterSetMessageFilter(tDllMessageFilterProc proc) {
  if (auto set = EntryAs<void (*)(tDllMessageFilterProc)>("_InternalSetMessageFilter")) set(proc);
}
void ScatterSetDependencyTracking(int on) {
  if (auto set = EntryAs<void (*)(int)>("_InternalSetDependencyTracking")) set(on);
}
void ScatterSetDoNotStopOnErrorFlag() {
  if (auto set = EntryAs<void (*)()>("_InternalSetDoNotStopOnErrorFlag")) set();
}
void ScatterMakeInitialize() {
  if (auto init = EntryAs<int (*)()>("_InternalMakeInitialize")) init();
}
int ScatterMakeUninitialize() {
  auto uninit = EntryAs<int (*)()>("_InternalMakeUninitialize");
  return uninit ? uninit() : 2;
}
void ScatterReset() {
  if (auto reset = EntryAs<void (*)()>("_InternalVurIrizoReset")) reset();
}

// Returns 1 on failure, 2 when the command ran here successfully and 3 when it was queued as a
// job, in which case its result is not known yet.
int RunToolCommand(const char* tool, const char* text, tToolCallbacks* callbacks, int flag) {
  if (!tool || !text) return 1;
  // Tools with these prefixes run in this process without the library being asked. Plain "QN"
  // matches none of them and can still be distributed.
  bool neverDistributed = BindStartsWith(tool, "TINKER") || BindStartsWith(tool, "QNC") ||
                          BindStartsWith(tool, "QNPP") || BindStartsWith(tool, "QPP");
  // Without the library this answers 0, so the command goes straight to the in-process run.
  if (!neverDistributed && ScatterIsDistributedMakeOK()) {
    if (ScatterCanBeDistributed(tool, text)) {
      ScatterAddJobToDistList(tool, text, flag);
      return 3;
    }
    // A command that cannot be handed over still waits on the library first, and anything but 2
    // gives it up.
    if (ScatterWaitForOtherProcessToFinish() != 2) return 1;
  }
  std::vector<std::string> args;
  tToolRow* row = _FindDll(tool);
  // The shell tool (the row of every command word the table lacks) takes its command's arguments
  // one by one, as a program started with them would.
  bool shellTool = row == _FindDll(nullptr);
  // "LINK" with "/nologo a.obj" becomes three arguments: LINK, /nologo and a.obj. Other tools get
  // exactly two, the name and the whole text unsplit, so "QN" with "-c a.cpp" has an argument
  // count of 2.
  if (BindStartsWith(tool, "LINK") || shellTool) {
    args = pf::SplitCommandLine(std::string(tool) + " " + text);
    if (args.empty()) args.emplace_back(tool);
    args[0] = tool;
  } else {
    args = {tool, text};
  }
  // These pointers lead into the strings of args, which must not be changed or resized until
  // _RunDll returns. The closing null is not counted in the number passed.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int code = _RunDll(row, static_cast<int>(args.size()), argv.data(), callbacks);
  return code == RUNDLL_OK ? 2 : 1;
}

}  // namespace foreman
