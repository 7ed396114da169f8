// Processes this layer starts: CreateProcessA and WinExec over fork/exec, process and thread
// handles as waitable kernel objects, exit codes, TerminateProcess, OpenProcess; and the view of
// the process itself: GetCommandLineA, GetStartupInfoA, ExitProcess.
//
// Rules:
//  - A command line never goes through a host shell. The program is found by the platform's search
//    (see FindProgram); its arguments are the C runtime's splitting of the command line (cmdline.h)
//    converted to UTF-8, argv[0] included as written.
//  - The child learns the exact command line and the start-up data from PF_CMDLINE, PF_STARTFLAGS
//    and PF_SHOWWINDOW, together with PF_PARENT_PID; a child built on this layer takes them (and
//    removes them from its environment) only when PF_PARENT_PID is its parent, so values that leak
//    through an unrelated program in between are not believed.
//  - The layer's own PF_* settings always reach the child, also with an environment block that
//    lacks them: they are the machine's configuration, not the program's environment.
//  - Only the three standard handles cross into a child: handle values mean nothing in another
//    process here, and every other host descriptor stays close-on-exec.
//  - "cmd.exe", "cmd" and "command.com", when no such program is found, start the layer's own
//    command interpreter `pfcmd` (platform/cmd), which lies beside the layer's libraries.
//  - A batch file (".bat", ".cmd") is run by the command interpreter: the child is
//    `cmd.exe /D /S /C ""FILE" ARGS"` with each argument quoted where the interpreter would read
//    something in it; an argument that it would change even quoted (a quote, '%', a line break)
//    makes the call fail with ERROR_INVALID_PARAMETER.
//  - A 32-bit Windows console image (PE32, i386) runs under the user-mode emulator through the
//    layer's PE runner: `qemu-i386 pe-run IMAGE "COMMAND LINE"` (PF_QEMU_I386 and PF_PERUN name
//    other files). A windowed program (one without a console of its own) that starts it without
//    standard handles gives it a console window of the layer (pfi/consolehost.h) when the window
//    half is loaded; so does CREATE_NEW_CONSOLE, for any program. A console program's child shares
//    its console (its standard handles). A windowed image is refused with ERROR_NOT_SUPPORTED (the
//    window system does not run inside the emulated process); any other file that is neither a
//    host program nor such an image gets ERROR_BAD_EXE_FORMAT.
//  - Every start is written to the "process" journal (the command line as given).
//  - CREATE_SUSPENDED: the child is forked and waits on a pipe before it execs the program; the
//    thread handle's resume (ResumeChildThread) lets it go. The search and the file checks run
//    before the fork, so a missing or unrunnable program still fails the call; a later exec failure
//    shows as exit code 127.
//  - PF_CREATE_TIED_TO_PARENT: the child gets the parent-death signal (SIGKILL), delivered when the
//    thread that called CreateProcessA ends or the process does.
//  - One reaper thread per child waits for that child only (waitid on its pid), so children that
//    other code starts are never reaped here.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "childproc.h"
#include "pf/cmdline.h"
#include "pfi/consolehost.h"
#include "environment_internal.h"
#include "pfi/config.h"
#include "pfi/fdobject.h"
#include "pfi/journal.h"
#include "pfi/paths.h"
#include "pipes.h"

#include <pf/process.h>


namespace pf {

namespace {

class ProcessObject : public KObject {
 public:
  ProcessObject(pid_t pid, bool self) : KObject(KType::Process), pid(pid), self(self) {}
  ~ProcessObject() override {
    if (holdFd >= 0) close(holdFd);  // a held child that nobody resumes ends without running
  }
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return exited; }

  const pid_t pid;
  const bool self;
  // Guarded by WaitLock().
  bool exited = false;
  DWORD exitCode = STILL_ACTIVE;
  bool terminating = false;
  DWORD terminateCode = 0;
  int holdFd = -1;  // write end of the pipe a CREATE_SUSPENDED child waits on before it runs
};

// The primary thread of a child: signalled when the child ends. It carries the process tag (the
// thread kind belongs to the threads library, whose functions must not take it for one of theirs).
class ThreadObject : public KObject {
 public:
  explicit ThreadObject(std::shared_ptr<ProcessObject> p) : KObject(KType::Thread), process(std::move(p)) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD tid) const override { return process->signaled(tid); }
  // ResumeThread on the primary thread of a child started suspended lets the child go.
  DWORD resumeThread() override {
    std::lock_guard<std::mutex> g(WaitLock());
    int fd = process->holdFd;
    if (fd < 0) return 0;
    process->holdFd = -1;
    char go = 1;
    (void)!write(fd, &go, 1);
    close(fd);
    return 1;
  }
  std::shared_ptr<ProcessObject> process;
};

std::shared_ptr<ProcessObject> LookupProcess(HANDLE h) {
  KRef r = LookupHandle(h);
  auto p = std::dynamic_pointer_cast<ProcessObject>(r);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

std::shared_ptr<ProcessObject>& SelfObject() {
  static auto* self = new std::shared_ptr<ProcessObject>(std::make_shared<ProcessObject>(getpid(), true));
  return *self;
}

std::mutex g_childLock;
std::map<pid_t, std::weak_ptr<ProcessObject>>& Children() {
  static auto* m = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
  return *m;
}

// ---- what our parent told us ----

struct StartData {
  bool fromParent = false;
  std::string cmdline;  // Windows-1252
  DWORD flags = 0;
  WORD show = 0;
};

StartData& Start() {
  static StartData* s = new StartData;
  return *s;
}

std::string HostArgsCommandLine() {
  std::string raw;
  ReadHostFile("/proc/self/cmdline", raw);
  std::vector<std::string> args;
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t end = raw.find('\0', pos);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(pos, end - pos));
    pos = end + 1;
  }
  if (args.empty()) args.push_back("");
  if (args[0].find('/') != std::string::npos) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) args[0] = ToWindows(std::string(exe, n));
  }
  for (auto& a : args) a = Utf8ToAnsi(a);
  return JoinCommandLine(args);
}

__attribute__((constructor)) void TakeStartData() {
  StartData& s = Start();
  const char* cmd = getenv("PF_CMDLINE");
  const char* parent = getenv("PF_PARENT_PID");
  if (cmd && parent && strtol(parent, nullptr, 10) == static_cast<long>(getppid())) {
    s.fromParent = true;
    s.cmdline = Utf8ToAnsi(cmd);
    if (const char* f = getenv("PF_STARTFLAGS")) s.flags = static_cast<DWORD>(strtoul(f, nullptr, 10));
    if (const char* w = getenv("PF_SHOWWINDOW")) s.show = static_cast<WORD>(strtoul(w, nullptr, 10));
  }
  for (const char* n : {"PF_CMDLINE", "PF_PARENT_PID", "PF_STARTFLAGS", "PF_SHOWWINDOW"}) unsetenv(n);
  SetPseudoResolver(Pseudo::CurrentProcess, [] { return std::static_pointer_cast<KObject>(SelfObject()); });
}

// ---- finding the program ----

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Host file for the Windows file `winPath` (a name with or without folder), trying the host names
// of its base name. Answers 0, ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
DWORD HostFileFor(const std::string& winPath, std::string& host) {
  size_t slash = winPath.find_last_of("\\/:");
  std::string dir = slash == std::string::npos ? std::string() : winPath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? winPath : winPath.substr(slash + 1);
  if (base.empty()) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> names = ModuleHostNames(base, true);
  bool listed = false;
  for (auto& n : names) listed = listed || n == base;
  if (!listed) names.push_back(base);
  DWORD err = ERROR_FILE_NOT_FOUND;
  for (auto& n : names) {
    HostPath hp;
    DWORD e = ToHost(dir + n, hp);
    if (e == 0 && hp.exists && IsRegularFile(hp.host)) {
      host = hp.host;
      return 0;
    }
    if (e == ERROR_PATH_NOT_FOUND || (e == 0 && !hp.parentExists)) err = ERROR_PATH_NOT_FOUND;
  }
  return err;
}

std::string HostDirOfProgram() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return std::string();
  std::string p(exe, n);
  return p.substr(0, p.rfind('/'));
}

// Folders searched for a program named without folder, in the platform's order.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> dirs;
  std::string mod = HostDirOfProgram();
  if (!mod.empty()) dirs.push_back(ToWindows(mod));
  dirs.push_back(CurrentDir());
  dirs.push_back(ToWindows(WindowsDirHost() + "/system"));
  dirs.push_back(ToWindows(WindowsDirHost()));
  std::string path;
  if (LookupEnv("PATH", path)) {
    // A Windows list is ';'-separated. The host's own PATH ("/usr/bin:/bin") is read as host
    // folders, so that host tools named by their Windows names are found as on any machine.
    char sep = path.find(';') == std::string::npos && !path.empty() && path[0] == '/' ? ':' : ';';
    size_t pos = 0;
    while (pos <= path.size()) {
      size_t end = path.find(sep, pos);
      if (end == std::string::npos) end = path.size();
      std::string entry = path.substr(pos, end - pos);
      if (!entry.empty()) dirs.push_back(sep == ':' ? ToWindows(AnsiToUtf8(entry)) : entry);
      pos = end + 1;
    }
  }
  return dirs;
}

// The layer's own command interpreter, beside the layer's libraries (or beside the program), for
// the interpreter names that programs start when the host has no such program.
bool InterpreterFor(const std::string& name, std::string& host) {
  size_t slash = name.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (char& c : base) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (base != "cmd" && base != "cmd.exe" && base != "command.com") return false;
  std::vector<std::string> folders;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&InterpreterFor), &info) && info.dli_fname) {
    std::string library = info.dli_fname;
    if (library.find('/') != std::string::npos) folders.push_back(library.substr(0, library.rfind('/')));
  }
  folders.push_back(HostDirOfProgram());
  for (const std::string& folder : folders) {
    std::string candidate = folder + "/pfcmd";
    if (!folder.empty() && IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) {
      host = candidate;
      return true;
    }
  }
  return false;
}

DWORD FindProgramAsNamed(std::string name, bool search, std::string& host);

// The host file to run for program `name` (Windows-1252). `search` is set for a name taken from
// the command line: ".exe" is then assumed for a bare name without extension and the search
// folders are tried; an application name is taken as it is, relative to the current directory.
// "cmd.exe", "cmd" and "command.com" that exist nowhere are the layer's interpreter.
DWORD FindProgram(std::string name, bool search, std::string& host) {
  DWORD e = FindProgramAsNamed(name, search, host);
  if (e != 0 && InterpreterFor(name, host)) return 0;
  return e;
}

DWORD FindProgramAsNamed(std::string name, bool search, std::string& host) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  bool hasFolder = name.find_first_of("\\/:") != std::string::npos;
  if (search && !hasFolder) {
    if (name.find('.') == std::string::npos) name += ".exe";
    for (const std::string& dir : SearchFolders()) {
      std::string d = dir;
      if (!d.empty() && d.back() != '\\' && d.back() != '/') d += '\\';
      if (HostFileFor(d + name, host) == 0) return 0;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  std::string full;
  DWORD e = FullWindowsPath(name, full);
  if (e != 0) return e == ERROR_INVALID_DRIVE ? ERROR_PATH_NOT_FOUND : e;
  return HostFileFor(full, host);
}

enum class ImageKind { Host, WindowsConsole };

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A Windows image ("MZ"): a PE32 for i386 with the console subsystem runs under the emulator;
// one with the windows subsystem cannot run yet; anything else is no image the emulator runs.
DWORD CheckWindowsImage(int fd) {
  unsigned char dos[64];
  if (pread(fd, dos, sizeof dos, 0) != static_cast<ssize_t>(sizeof dos)) return ERROR_BAD_EXE_FORMAT;
  uint32_t at = Le32(dos + 60);
  unsigned char pe[24 + 70];
  if (at < 64 || at > (1u << 24) || pread(fd, pe, sizeof pe, at) != static_cast<ssize_t>(sizeof pe))
    return ERROR_BAD_EXE_FORMAT;
  if (memcmp(pe, "PE\0\0", 4) != 0) return ERROR_BAD_EXE_FORMAT;
  const unsigned char* file = pe + 4;
  const unsigned char* optional = pe + 24;
  if (Le16(file) != 0x14c || Le16(file + 16) < 70 || Le16(optional) != 0x10b) return ERROR_BAD_EXE_FORMAT;
  if (Le16(file + 18) & 0x2000) return ERROR_BAD_EXE_FORMAT;  // a DLL
  switch (Le16(optional + 68)) {
    case 3: return 0;                   // console
    case 2: return ERROR_NOT_SUPPORTED;  // windows: no window system inside the emulated process
    default: return ERROR_BAD_EXE_FORMAT;
  }
}

// Whether the host can start the file: an ELF image or a script with an interpreter line, or a
// Windows console image for the emulator.
DWORD CheckRunnable(const std::string& host, ImageKind& kind) {
  kind = ImageKind::Host;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  char magic[4] = {};
  ssize_t n = read(fd, magic, sizeof magic);
  if (n >= 2 && magic[0] == 'M' && magic[1] == 'Z') {
    DWORD e = CheckWindowsImage(fd);
    close(fd);
    if (e == 0) kind = ImageKind::WindowsConsole;
    return e;
  }
  close(fd);
  bool elf = n == 4 && memcmp(magic, "\x7f" "ELF", 4) == 0;
  bool script = n >= 2 && magic[0] == '#' && magic[1] == '!';
  if (!elf && !script) return ERROR_BAD_EXE_FORMAT;
  if (access(host.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
  return 0;
}

bool IsExecutableFile(const std::string& host) { return IsRegularFile(host) && access(host.c_str(), X_OK) == 0; }

// The emulator and the PE runner for Windows images: PF_QEMU_I386, else qemu-i386 on the host's
// PATH; PF_PERUN, else pe-run beside the layer's libraries or the program, else where the build
// made it. Answers ERROR_FILE_NOT_FOUND when either is missing.
DWORD FindEmulator(std::string& qemu, std::string& perun) {
  qemu.clear();
  perun.clear();
  const char* q = getenv("PF_QEMU_I386");
  if (q && *q) {
    if (IsExecutableFile(q)) qemu = q;
  } else if (const char* path = getenv("PATH")) {
    std::string all = path;
    size_t pos = 0;
    while (pos <= all.size() && qemu.empty()) {
      size_t end = all.find(':', pos);
      if (end == std::string::npos) end = all.size();
      std::string dir = all.substr(pos, end - pos);
      if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + "/qemu-i386")) qemu = dir + "/qemu-i386";
      pos = end + 1;
    }
  }
  const char* r = getenv("PF_PERUN");
  if (r && *r) {
    if (IsRegularFile(r)) perun = r;
  } else {
    std::vector<std::string> folders;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&FindEmulator), &info) && info.dli_fname) {
      std::string library = info.dli_fname;
      if (library.find('/') != std::string::npos) folders.push_back(library.substr(0, library.rfind('/')));
    }
    folders.push_back(HostDirOfProgram());
    for (const std::string& folder : folders)
      if (perun.empty() && !folder.empty() && IsRegularFile(folder + "/pe-run")) perun = folder + "/pe-run";
#ifdef PF_PERUN_BUILT
    if (perun.empty() && IsRegularFile(PF_PERUN_BUILT)) perun = PF_PERUN_BUILT;
#endif
  }
  return qemu.empty() || perun.empty() ? ERROR_FILE_NOT_FOUND : 0;
}

// The host file names a program needs (DT_NEEDED of its dynamic section), read from the ELF
// file; empty for a file that is no 64-bit little-endian ELF image or has no dynamic section.
std::vector<std::string> NeededLibraries(const std::string& host) {
  std::vector<std::string> needed;
  std::ifstream in(host, std::ios::binary);
  if (!in) return needed;
  auto readAt = [&](uint64_t at, void* out, size_t n) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
  };
  unsigned char ident[64] = {};
  if (!readAt(0, ident, sizeof ident) || memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[4] != 2 || ident[5] != 1)
    return needed;
  auto u16 = [](const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  auto u64 = [](const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
  };
  const uint64_t phoff = u64(ident + 32);
  const uint16_t phentsize = u16(ident + 54), phnum = u16(ident + 56);
  if (phentsize < 56 || phnum > 256) return needed;
  struct Load {
    uint64_t vaddr, offset, size;
  };
  std::vector<Load> loads;
  uint64_t dynOffset = 0, dynSize = 0;
  for (uint16_t i = 0; i < phnum; ++i) {
    unsigned char ph[56];
    if (!readAt(phoff + static_cast<uint64_t>(i) * phentsize, ph, sizeof ph)) return needed;
    const uint32_t type = static_cast<uint32_t>(ph[0] | ph[1] << 8 | ph[2] << 16 | static_cast<uint32_t>(ph[3]) << 24);
    if (type == 1) loads.push_back(Load{u64(ph + 16), u64(ph + 8), u64(ph + 32)});
    if (type == 2) dynOffset = u64(ph + 8), dynSize = u64(ph + 32);
  }
  if (!dynSize || dynSize > (1u << 20)) return needed;
  std::vector<unsigned char> dyn(static_cast<size_t>(dynSize));
  if (!readAt(dynOffset, dyn.data(), dyn.size())) return needed;
  uint64_t strtab = 0;
  std::vector<uint64_t> names;
  for (size_t at = 0; at + 16 <= dyn.size(); at += 16) {
    const uint64_t tag = u64(&dyn[at]), value = u64(&dyn[at + 8]);
    if (tag == 0) break;
    if (tag == 1) names.push_back(value);
    if (tag == 5) strtab = value;
  }
  uint64_t strOffset = 0;
  bool mapped = false;
  for (const Load& l : loads)
    if (strtab >= l.vaddr && strtab < l.vaddr + l.size) strOffset = l.offset + (strtab - l.vaddr), mapped = true;
  if (!mapped) return needed;
  for (uint64_t n : names) {
    char name[256] = {};
    if (!readAt(strOffset + n, name, sizeof name - 1) && in.gcount() <= 0) continue;
    needed.emplace_back(name, strnlen(name, sizeof name - 1));
  }
  return needed;
}

// The layer's core library: the file the process loaded it from (empty when the layer is part of
// the program itself).
std::string CoreLibraryPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&FullWindowsPath), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// Whether the program needs the layer's core library, directly or through the layer's other
// libraries (those beside the core library): a program linked with the linker's as-needed rule
// names only the layer libraries it calls itself.
bool NeedsCoreLibrary(const std::string& host, const std::string& corePath) {
  const size_t slash = corePath.rfind('/');
  const std::string core = corePath.substr(slash + 1), folder = corePath.substr(0, slash + 1);
  std::set<std::string> seen;
  std::vector<std::string> todo = NeededLibraries(host);
  while (!todo.empty()) {
    const std::string n = todo.back();
    todo.pop_back();
    if (n == core) return true;
    if (n.find('/') != std::string::npos || !seen.insert(n).second || seen.size() > 256) continue;
    const std::string beside = folder + n;
    if (IsRegularFile(beside))
      for (std::string& more : NeededLibraries(beside)) todo.push_back(std::move(more));
  }
  return false;
}

DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_EXE_FORMAT;
    case E2BIG: return ERROR_FILENAME_EXCED_RANGE;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

// ---- the environment of the child (UTF-8 "NAME=value" entries) ----

bool IsStartVariable(const std::string& e) {
  for (const char* n : {"PF_CMDLINE=", "PF_PARENT_PID=", "PF_STARTFLAGS=", "PF_SHOWWINDOW="}) {
    if (e.compare(0, strlen(n), n) == 0) return true;
  }
  return false;
}

std::vector<std::string> ChildEnvironment(const char* block) {
  std::vector<std::string> own;
  {
    std::lock_guard<std::mutex> g(EnvLock());
    for (char** e = environ; e && *e; ++e) own.emplace_back(*e);
  }
  if (!block) return own;
  std::vector<std::string> out;
  for (const char* p = block; *p; p += strlen(p) + 1) out.push_back(AnsiToUtf8(p));
  for (const std::string& e : own) {
    if (e.compare(0, 3, "PF_") != 0) continue;
    std::string prefix = e.substr(0, e.find('=') + 1);
    bool given = false;
    for (const std::string& o : out) given = given || o.compare(0, prefix.size(), prefix) == 0;
    if (!given) out.push_back(e);
  }
  return out;
}

// Waits for one child. It holds the object weakly: once every handle is gone nobody can ask for
// the exit code, and a held child whose last handle closes is let go (it ends without running).
void Reap(pid_t pid, std::weak_ptr<ProcessObject> weak) {
  siginfo_t si;
  for (;;) {
    memset(&si, 0, sizeof si);
    if (waitid(P_PID, pid, &si, WEXITED | WNOWAIT) == 0 || errno != EINTR) break;
  }
  {
    std::lock_guard<std::mutex> g(WaitLock());
    if (auto proc = weak.lock()) {
      bool killedByUs = proc->terminating && si.si_code == CLD_KILLED && si.si_status == SIGKILL;
      proc->exitCode = killedByUs ? proc->terminateCode : ExitCodeFromHost(si.si_code, si.si_status);
      proc->exited = true;
    }
    // Reaped only now, under the lock, so that TerminateProcess never signals a reused pid.
    siginfo_t done;
    while (waitid(P_PID, pid, &done, WEXITED) != 0 && errno == EINTR) {
    }
  }
  WaitStateChanged();
}

struct Spawn {
  std::string host;
  std::vector<std::string> args, env;
  std::string cwd;  // host folder, or empty for ours
  int std[3] = {-1, -1, -1};
  bool suspended = false;
  bool newGroup = false;
  bool tied = false;
  pid_t parent = 0;
};

// Starts the child; answers its pid, or -1 with the error code in `err`.
pid_t SpawnChild(const Spawn& sp, int& holdFd, DWORD& err) {
  std::vector<char*> argv, envp;
  for (auto& a : sp.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : sp.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int status[2], hold[2] = {-1, -1};
  if (pipe2(status, O_CLOEXEC) != 0) {
    err = ErrorFromErrno(errno);
    return -1;
  }
  if (sp.suspended && pipe2(hold, O_CLOEXEC) != 0) {
    err = ErrorFromErrno(errno);
    close(status[0]);
    close(status[1]);
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Child: async-signal-safe calls only from here on.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (sp.newGroup) setpgid(0, 0);
    // Tied: killed with the starting thread; a parent already gone means nobody will ever say so.
    if (sp.tied && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != sp.parent)) _exit(127);
    int high[3];
    for (int i = 0; i < 3; ++i) high[i] = fcntl(sp.std[i], F_DUPFD_CLOEXEC, 10);
    for (int i = 0; i < 3; ++i) {
      if (high[i] < 0 || dup2(high[i], i) < 0) {
        int e = errno;
        (void)!write(status[1], &e, sizeof e);
        _exit(127);
      }
    }
    if (!sp.cwd.empty() && chdir(sp.cwd.c_str()) != 0) {
      int e = errno;
      (void)!write(status[1], &e, sizeof e);
      _exit(127);
    }
    if (sp.suspended) {
      close(hold[1]);
      char go = 0;
      ssize_t n;
      while ((n = read(hold[0], &go, 1)) < 0 && errno == EINTR) {
      }
      if (n != 1) _exit(1);  // nobody will resume it: end without running
    }
#ifdef SYS_close_range
    syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    execve(sp.host.c_str(), argv.data(), envp.data());
    int e = errno;
    (void)!write(status[1], &e, sizeof e);
    _exit(127);
  }
  close(status[1]);
  if (hold[0] >= 0) close(hold[0]);
  if (pid < 0) {
    err = ErrorFromErrno(errno);
    close(status[0]);
    if (hold[1] >= 0) close(hold[1]);
    return -1;
  }
  if (!sp.suspended) {
    int childErr = 0;
    ssize_t n;
    while ((n = read(status[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
    }
    if (n == sizeof childErr) {
      close(status[0]);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      err = ErrorFromErrno(childErr);
      return -1;
    }
  }
  // A held child reports a failed start as exit code 127 once it is resumed.
  close(status[0]);
  holdFd = hold[1];
  return pid;
}

// ---- batch files ----

bool IsBatchFile(const std::string& host) {
  size_t dot = host.find_last_of("./");
  if (dot == std::string::npos || host[dot] != '.') return false;
  std::string ext = host.substr(dot);
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == ".bat" || ext == ".cmd";
}

// The interpreter's command line that runs batch file `host` with the arguments of `line` (whose
// first word named the file): `cmd.exe /D /S /C ""FILE" ARG..."`, each argument quoted when the
// interpreter would otherwise read something in it. An argument the interpreter would change even
// quoted (a quote, a '%' or a line break in it) is refused rather than passed on changed. On
// success `host` is the interpreter and `line` its command line.
DWORD BatchCommandLine(std::string& host, std::string& line) {
  std::vector<std::string> words = SplitCommandLine(line);
  std::string inner = "\"" + Utf8ToAnsi(ToWindows(host)) + "\"";
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.find_first_of("\"%\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
    bool plain = !w.empty() && w.find_first_of(" \t&|<>^(),;=!") == std::string::npos;
    inner += " " + (plain ? w : "\"" + w + "\"");
  }
  std::string interpreter;
  DWORD e = FindProgram("cmd.exe", true, interpreter);
  if (e != 0) return e;
  host = interpreter;
  line = "cmd.exe /D /S /C \"" + inner + "\"";
  return 0;
}

BOOL CreateProcessImpl(LPCSTR app, LPSTR cmdline, BOOL inherit, DWORD flags, LPVOID envBlock, LPCSTR dir,
                       LPSTARTUPINFOA si, LPPROCESS_INFORMATION pi) {
  if ((!app && !cmdline) || !si || !pi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & (DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS)) {
    // FIXME: debugging a child (debug events, thread contexts, memory access) is not built yet.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (flags & CREATE_UNICODE_ENVIRONMENT) {
    // FIXME: wide environment blocks are not supported; every caller of the system passes ANSI.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string line = cmdline && *cmdline ? std::string(cmdline) : std::string();
  if (line.empty()) {
    std::string a = app ? app : "";
    line = a.find_first_of(" \t") == std::string::npos ? a : "\"" + a + "\"";
  }

  Spawn sp;
  DWORD e = app ? FindProgram(app, false, sp.host) : FindProgram(ProgramName(line), true, sp.host);
  // A batch file runs in the command interpreter, which is then the program started.
  if (e == 0 && IsBatchFile(sp.host)) e = BatchCommandLine(sp.host, line);
  ImageKind kind = ImageKind::Host;
  if (e == 0) e = CheckRunnable(sp.host, kind);
  std::string qemu, perun;
  if (e == 0 && kind == ImageKind::WindowsConsole) e = FindEmulator(qemu, perun);
  if (e != 0) {
    SetLastError(e);
    return FALSE;
  }
  if (kind == ImageKind::WindowsConsole) {
    // The emulator runs the runner, which loads the image and gives it the command line whole.
    sp.args = {qemu, perun, sp.host, AnsiToUtf8(line)};
    sp.host = qemu;
  } else {
    for (auto& a : SplitCommandLine(line)) sp.args.push_back(AnsiToUtf8(a));
  }

  if (dir && *dir) {
    HostPath hp;
    struct stat st;
    if (ToHost(dir, hp) != 0 || !hp.exists || stat(hp.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    sp.cwd = hp.host;
  }

  std::vector<std::string> env = ChildEnvironment(static_cast<const char*>(envBlock));
  std::erase_if(env, IsStartVariable);
  DWORD startFlags = si->dwFlags & (STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES);
  env.push_back("PF_CMDLINE=" + AnsiToUtf8(line));
  env.push_back("PF_PARENT_PID=" + std::to_string(getpid()));
  env.push_back("PF_STARTFLAGS=" + std::to_string(startFlags));
  if (startFlags & STARTF_USESHOWWINDOW) env.push_back("PF_SHOWWINDOW=" + std::to_string(si->wShowWindow));
  sp.env = std::move(env);

  // Standard handles: those of the start-up record, this process's current ones (the console the
  // child shares), or a console window's pipes (PrepareChildConsole). The record's handles are used
  // whether or not bInheritHandles is set and whether or not they were made inheritable: the handle
  // table keeps no inheritance flag per handle, and refusing a handle whose flag was changed by
  // SetHandleInformation or DuplicateHandle would lose a child's output.
  // FIXME: honour per-handle inheritance once the handle table records it.
  (void)inherit;
  ChildConsole console;
  PrepareChildConsole(console, kind == ImageKind::WindowsConsole, flags, si);
  for (int i = 0; i < 3; ++i) sp.std[i] = console.std[i];
  sp.suspended = (flags & CREATE_SUSPENDED) != 0;
  sp.newGroup = (flags & CREATE_NEW_PROCESS_GROUP) != 0;
  sp.tied = (flags & PF_CREATE_TIED_TO_PARENT) != 0;
  sp.parent = getpid();
  // The priority classes are accepted: children run at the host's normal priority.

  pid_t pid;
  int holdFd = -1;
  pid = SpawnChild(sp, holdFd, e);
  if (pid < 0) {
    OpenChildConsole(console, false, std::string(), si, nullptr, false, false);
    SetLastError(e);
    return FALSE;
  }
  Journal("process", line);

  auto proc = std::make_shared<ProcessObject>(pid, false);
  proc->holdFd = holdFd;
  {
    std::lock_guard<std::mutex> g(g_childLock);
    auto& m = Children();
    for (auto it = m.begin(); it != m.end();) it = it->second.expired() ? m.erase(it) : std::next(it);
    m[pid] = proc;
  }
  std::thread(Reap, pid, std::weak_ptr<ProcessObject>(proc)).detach();
  pi->hProcess = AddHandle(proc);
  pi->hThread = AddHandle(std::make_shared<ThreadObject>(proc));
  pi->dwProcessId = static_cast<DWORD>(pid);
  pi->dwThreadId = static_cast<DWORD>(pid);  // the host's main thread id is the process id
  if (console.made()) {
    std::string named = app && *app ? std::string(app) : ProgramName(line);
    OpenChildConsole(console, true, named, si, AddHandle(proc), kind == ImageKind::WindowsConsole, false);
  }
  return TRUE;
}

std::atomic<ConsoleHostProc> g_consoleHost{nullptr};

}  // namespace

void SetConsoleHost(ConsoleHostProc host) { g_consoleHost = host; }
ConsoleHostProc GetConsoleHost() { return g_consoleHost; }

bool IsConsoleImageFile(const std::string& host) {
  ImageKind kind = ImageKind::Host;
  return CheckRunnable(host, kind) == 0 && kind == ImageKind::WindowsConsole;
}

namespace {
void CloseConsolePipes(ChildConsole& c) {
  for (int* p : {c.input, c.output})
    for (int i = 0; i < 2; ++i)
      if (p[i] >= 0) close(p[i]), p[i] = -1;
}
}  // namespace

ChildConsole::~ChildConsole() {
  CloseConsolePipes(*this);
  if (nullDevice >= 0) close(nullDevice);
}

void PrepareChildConsole(ChildConsole& console, bool consoleImage, DWORD flags, const STARTUPINFOA* si) {
  const DWORD siFlags = si ? si->dwFlags : 0;
  std::shared_ptr<FdObject> std[3];
  for (int i = 0; i < 3; ++i) {
    if (siFlags & STARTF_USESTDHANDLES) {
      HANDLE h = i == 0 ? si->hStdInput : i == 1 ? si->hStdOutput : si->hStdError;
      if (h && h != INVALID_HANDLE_VALUE) std[i] = LookupAs<FdObject>(h, KType::File);
    } else {
      std[i] = StdHandleObject(i);
    }
    if (std[i]) {
      console.std[i] = std[i]->fd();
      console.kept[i] = std[i];
    } else {
      if (console.nullDevice < 0) console.nullDevice = open("/dev/null", O_RDWR | O_CLOEXEC);
      console.std[i] = console.nullDevice;
    }
  }
  // A console program shares the console of a console program that starts it; one started by a
  // windowed program, or with CREATE_NEW_CONSOLE, gets a console of its own: a window.
  const bool hidden = (siFlags & STARTF_USESHOWWINDOW) && si->wShowWindow == SW_HIDE;
  const bool wanted = (flags & CREATE_NEW_CONSOLE) || (consoleImage && !HasOwnConsole());
  if (!GetConsoleHost() || !wanted || hidden || (siFlags & STARTF_USESTDHANDLES) ||
      (flags & (DETACHED_PROCESS | CREATE_NO_WINDOW)))
    return;
  if (pipe2(console.input, O_CLOEXEC) != 0 || pipe2(console.output, O_CLOEXEC) != 0) {
    CloseConsolePipes(console);
    return;
  }
  console.std[0] = console.input[0];
  console.std[1] = console.std[2] = console.output[1];
}

void OpenChildConsole(ChildConsole& console, bool started, const std::string& program, const STARTUPINFOA* si,
                      HANDLE process, bool crlfInput, bool ownThread, std::shared_ptr<ExitNote> exitNote) {
  // The program has its ends of the pipes now (or never will).
  for (int* fd : {&console.input[0], &console.output[1]})
    if (*fd >= 0) close(*fd), *fd = -1;
  if (!started || !console.made()) {
    if (started && process) CloseHandle(process);
    return;
  }
  ConsoleStart start;
  start.title = si && si->lpTitle && *si->lpTitle ? std::string(si->lpTitle)
                                                  : program.substr(program.find_last_of("\\/:") + 1);
  start.input = console.input[1];
  start.output = console.output[0];
  start.process = process;
  start.exitNote = std::move(exitNote);
  start.crlfInput = crlfInput;
  start.show = si && (si->dwFlags & STARTF_USESHOWWINDOW) ? si->wShowWindow : SW_SHOWNORMAL;
  start.ownThread = ownThread;
  ConsoleHostProc host = GetConsoleHost();
  if (host && host(start)) {
    console.input[1] = console.output[0] = -1;  // the console owns them
  } else if (process) {
    CloseHandle(process);
  }
}

DWORD ExitCodeFromHost(int siCode, int status) {
  if (siCode == CLD_EXITED) return static_cast<DWORD>(status);
  // A child ended by a signal reports the platform's status for the nearest cause.
  switch (status) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005;  // access violation
    case SIGILL: return 0xC000001D;  // illegal instruction
    case SIGFPE: return 0xC0000094;  // integer divide by zero
    case SIGINT: return 0xC000013A;  // ended by Ctrl+C
    default: return 0xC0000000u | static_cast<DWORD>(status);
  }
}

DWORD ResumeChildThread(HANDLE thread) {
  auto t = std::dynamic_pointer_cast<ThreadObject>(LookupHandle(thread));
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  return t->resumeThread();
}

}  // namespace pf

extern "C" {

int pf_is_layer_program(const char* program) {
  if (!program) return -1;
  try {
    std::string host;
    if (pf::FindProgram(program, true, host) != 0) return -1;
    const std::string core = pf::CoreLibraryPath();
    if (core.empty()) return 0;
    return pf::NeedsCoreLibrary(host, core) ? 1 : 0;
  } catch (...) {
    return -1;
  }
}

BOOL WINAPI CreateProcessA(LPCSTR app, LPSTR cmdline, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL inherit, DWORD flags, LPVOID env, LPCSTR dir, LPSTARTUPINFOA si,
                           LPPROCESS_INFORMATION pi) {
  try {
    return pf::CreateProcessImpl(app, cmdline, inherit, flags, env, dir, si, pi);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

UINT WINAPI WinExec(LPCSTR cmdline, UINT show) {
  if (!cmdline) return ERROR_FILE_NOT_FOUND;
  std::string line = cmdline;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
      case ERROR_PATH_NOT_FOUND: return ERROR_PATH_NOT_FOUND;
      case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
      default: return 0;  // "out of system resources"
    }
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 33;  // any value above 31 means success
}

BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
  auto p = pf::LookupProcess(h);
  if (!p) return FALSE;
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(pf::WaitLock());
  *code = p->exited ? p->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE h, UINT code) {
  auto p = pf::LookupProcess(h);
  if (!p) return FALSE;
  if (p->self) _exit(static_cast<int>(code));
  std::lock_guard<std::mutex> g(pf::WaitLock());
  if (p->exited) {
    SetLastError(ERROR_ACCESS_DENIED);  // as the platform answers for a process that has ended
    return FALSE;
  }
  if (!p->terminating) {
    p->terminating = true;
    p->terminateCode = code;
  }
  kill(p->pid, SIGKILL);  // not reaped before `exited` is set under this lock: the pid is still ours
  return TRUE;
}

HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD pid) {
  if (pid == GetCurrentProcessId()) return pf::AddHandle(pf::SelfObject());
  {
    std::lock_guard<std::mutex> g(pf::g_childLock);
    auto it = pf::Children().find(static_cast<pid_t>(pid));
    if (it != pf::Children().end()) {
      if (auto p = it->second.lock()) return pf::AddHandle(p);
    }
  }
  // FIXME: only this process and the children it started can be opened.
  SetLastError(pid != 0 && kill(static_cast<pid_t>(pid), 0) == 0 ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
  return nullptr;
}

DWORD WINAPI GetProcessId(HANDLE h) {
  auto p = pf::LookupProcess(h);
  return p ? static_cast<DWORD>(p->pid) : 0;
}

void WINAPI ExitProcess(UINT code) {
  // FIXME: the host keeps only the low 8 bits of an exit code; a parent sees code & 0xFF.
  exit(static_cast<int>(code));
}

LPSTR WINAPI GetCommandLineA(void) {
  static std::once_flag once;
  static std::string* line = nullptr;
  std::call_once(once, [] {
    const pf::StartData& s = pf::Start();
    line = new std::string(s.fromParent ? s.cmdline : pf::HostArgsCommandLine());
  });
  return line->data();
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA si) {
  if (!si) return;
  memset(si, 0, sizeof *si);
  si->cb = sizeof *si;
  const pf::StartData& s = pf::Start();
  si->dwFlags = s.flags;
  if (s.flags & STARTF_USESHOWWINDOW) si->wShowWindow = s.show;
  if (s.flags & STARTF_USESTDHANDLES) {
    si->hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si->hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si->hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
}

}  // extern "C"
