// The front of the debugging interface: handles, the one-outstanding-event rule, the debug-thread
// check and the merging of context groups; the back end behind each process does the rest.
#include "backend.h"

#include "pfi/consolehost.h"
#include "pfi/kobject.h"
#include "pfi/paths.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace w32dbg {
namespace {

DWORD ApiCallerTid() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

struct ApiSession {
  // The debug thread ends the back end at the program's exit while another thread (a view reading
  // memory) may be in a call: each call from the front holds it (Front) until the call is over.
  std::shared_ptr<Backend> backend;
  DWORD pid = 0;
  DWORD debugThread = 0;  // the thread that created the process
  bool outstanding = false;
  DWORD evPid = 0, evTid = 0, evCode = 0;
  bool exited = false;    // the exit-process event was handed out
  std::mutex callMutex;   // guards `backend` itself (taking it, ending it)
  std::shared_ptr<Backend> Front() {
    std::lock_guard<std::mutex> lk(callMutex);
    return backend;
  }
  // Its console window's end: the exit code of the exit event, none when the session goes without one.
  std::shared_ptr<pf::ExitNote> exitNote = std::make_shared<pf::ExitNote>();
  ~ApiSession() { exitNote->Tell(false, 0); }
};

std::mutex g_apiMutex;
std::map<DWORD, std::shared_ptr<ApiSession>> g_apiSessions;

enum class ApiKind { Process, Thread, File };

std::shared_ptr<ApiSession> ApiFindSession(DWORD pid) {
  std::lock_guard<std::mutex> lk(g_apiMutex);
  auto it = g_apiSessions.find(pid);
  return it == g_apiSessions.end() ? nullptr : it->second;
}

// The object behind a process, thread or file handle of a debugged program.
class ApiHandle : public pf::KObject {
 public:
  ApiHandle(ApiKind kind, DWORD pid, DWORD tid) : pf::KObject(pf::KType::Other), kind(kind), pid(pid), tid(tid) {}
  DWORD suspendThread() override;
  DWORD resumeThread() override;
  ApiKind kind;
  DWORD pid, tid;
};

HANDLE ApiMakeHandle(ApiKind kind, DWORD pid, DWORD tid) {
  return pf::AddHandle(std::make_shared<ApiHandle>(kind, pid, tid));
}

std::shared_ptr<ApiHandle> ApiLookup(HANDLE h, ApiKind kind) {
  auto obj = pf::LookupHandle(h);
  auto dh = std::dynamic_pointer_cast<ApiHandle>(obj);
  if (!dh || dh->kind != kind) return nullptr;
  return dh;
}

// Session of a handle, with the thread id for thread handles; sets the last error on failure.
std::shared_ptr<ApiSession> ApiSessionOf(HANDLE h, ApiKind kind, DWORD* tid = nullptr) {
  auto dh = ApiLookup(h, kind);
  if (!dh) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto s = ApiFindSession(dh->pid);
  if (!s || !s->Front()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (tid) *tid = dh->tid;
  return s;
}

DWORD ApiHandle::suspendThread() {
  auto s = ApiFindSession(pid);
  auto be = s ? s->Front() : nullptr;
  if (kind != ApiKind::Thread || !be) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  DWORD r = be->suspend(tid);
  if (r == (DWORD)-1) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

DWORD ApiHandle::resumeThread() {
  auto s = ApiFindSession(pid);
  auto be = s ? s->Front() : nullptr;
  if (kind != ApiKind::Thread || !be) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  DWORD r = be->resume(tid);
  if (r == (DWORD)-1) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

// Splits the first word of a command line, honouring double quotes.
std::string ApiFirstWord(const char* cmd) {
  std::string out;
  const char* p = cmd;
  while (*p == ' ' || *p == '\t') ++p;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (*p == ' ' || *p == '\t')) break;
    out += *p;
  }
  return out;
}

void ApiCopyGroups(DWORD flags, const CONTEXT& from, CONTEXT& to) {
  if ((flags & CONTEXT_CONTROL) == CONTEXT_CONTROL) {
    to.Ebp = from.Ebp;
    to.Eip = from.Eip;
    to.SegCs = from.SegCs;
    to.EFlags = from.EFlags;
    to.Esp = from.Esp;
    to.SegSs = from.SegSs;
  }
  if ((flags & CONTEXT_INTEGER) == CONTEXT_INTEGER) {
    to.Edi = from.Edi;
    to.Esi = from.Esi;
    to.Ebx = from.Ebx;
    to.Edx = from.Edx;
    to.Ecx = from.Ecx;
    to.Eax = from.Eax;
  }
  if ((flags & CONTEXT_SEGMENTS) == CONTEXT_SEGMENTS) {
    to.SegGs = from.SegGs;
    to.SegFs = from.SegFs;
    to.SegEs = from.SegEs;
    to.SegDs = from.SegDs;
  }
  if ((flags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) to.FloatSave = from.FloatSave;
  if ((flags & CONTEXT_DEBUG_REGISTERS) == CONTEXT_DEBUG_REGISTERS) {
    to.Dr0 = from.Dr0;
    to.Dr1 = from.Dr1;
    to.Dr2 = from.Dr2;
    to.Dr3 = from.Dr3;
    to.Dr6 = from.Dr6;
    to.Dr7 = from.Dr7;
  }
}

}  // namespace

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                    LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION pi) {
  if (!(dwCreationFlags & (DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS)) || !pi ||
      (!lpApplicationName && !lpCommandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  StartRequest req;
  req.application = lpApplicationName && *lpApplicationName ? lpApplicationName : ApiFirstWord(lpCommandLine);
  req.commandLine = lpCommandLine && *lpCommandLine ? lpCommandLine : req.application;
  if (lpEnvironment) {
    for (const char* p = static_cast<const char*>(lpEnvironment); *p; p += strlen(p) + 1) req.environment.push_back(p);
  }
  std::unique_ptr<Backend> be = TakeInstalledScript();
  if (!be) {
    pf::HostPath hp;
    DWORD err = pf::ToHost(req.application, hp);
    if (err || !hp.exists) {
      SetLastError(err ? err : ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    req.hostPath = hp.host;
    const char* choice = getenv("PF_W32DBG_BACKEND");
    if (choice && strcmp(choice, "ptrace") == 0) be = MakePtraceBackend();
    if (!be) be = MakeEmulatorBackend();
  }
  if (lpCurrentDirectory && *lpCurrentDirectory) {
    pf::HostPath cd;
    DWORD err = pf::ToHost(lpCurrentDirectory, cd);
    if (err || !cd.exists) {
      SetLastError(err ? err : ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    req.currentDirectory = cd.host;
  }
  // The standard handles and the console the program gets as without debugging (the start-up
  // data's handles, this program's console shared, or a console window). A window has a thread of
  // its own, as this thread waits for debug events and handles no messages; unless the start-up
  // data says how to show it, it comes up without taking the keyboard from the debugger, which
  // drives the program.
  STARTUPINFOA si{};
  if (lpStartupInfo) si = *lpStartupInfo;
  si.cb = sizeof si;
  if (!(si.dwFlags & STARTF_USESHOWWINDOW)) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNOACTIVATE;
  }
  pf::ChildConsole console;
  const bool consoleImage = !req.hostPath.empty() && pf::IsConsoleImageFile(req.hostPath);
  if (!req.hostPath.empty()) {
    pf::PrepareChildConsole(console, consoleImage, dwCreationFlags, &si);
    for (int i = 0; i < 3; ++i) req.std[i] = console.std[i];
  }
  DWORD pid = 0, tid = 0, error = 0;
  const bool started = be->start(req, pid, tid, error);
  auto s = std::make_shared<ApiSession>();
  pf::OpenChildConsole(console, started, req.application, &si, nullptr, consoleImage, true, s->exitNote);
  if (!started) {
    SetLastError(error ? error : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  s->backend = std::move(be);
  s->pid = pid;
  s->debugThread = ApiCallerTid();
  {
    std::lock_guard<std::mutex> lk(g_apiMutex);
    g_apiSessions[pid] = s;
  }
  pi->dwProcessId = pid;
  pi->dwThreadId = tid;
  pi->hProcess = ApiMakeHandle(ApiKind::Process, pid, 0);
  pi->hThread = ApiMakeHandle(ApiKind::Thread, pid, tid);
  return TRUE;
}

BOOL WaitForDebugEvent(LPDEBUG_EVENT ev, DWORD millis) {
  if (!ev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD me = ApiCallerTid();
  std::vector<std::shared_ptr<ApiSession>> mine;
  bool foreign = false;
  {
    std::lock_guard<std::mutex> lk(g_apiMutex);
    for (auto& [pid, s] : g_apiSessions) {
      if (s->exited) continue;
      if (s->debugThread == me)
        mine.push_back(s);
      else
        foreign = true;
    }
  }
  if (mine.empty()) {
    SetLastError(foreign ? ERROR_INVALID_THREAD_ID : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (auto& s : mine) {
    if (s->outstanding) {
      SetLastError(ERROR_INVALID_OPERATION);
      return FALSE;
    }
  }
  // With several programs the waits take turns in short slices.
  DWORD slice = mine.size() == 1 ? millis : (millis < 10 ? millis : 10);
  DWORD waited = 0;
  for (;;) {
    for (auto& s : mine) {
      RawEvent raw;
      if (!s->backend->waitEvent(raw, slice)) continue;
      *ev = raw.ev;
      ev->dwProcessId = s->pid;
      DWORD tid = ev->dwThreadId;
      switch (ev->dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
          ev->u.CreateProcessInfo.hFile = ApiMakeHandle(ApiKind::File, s->pid, 0);
          ev->u.CreateProcessInfo.hProcess = ApiMakeHandle(ApiKind::Process, s->pid, 0);
          ev->u.CreateProcessInfo.hThread = ApiMakeHandle(ApiKind::Thread, s->pid, tid);
          break;
        case CREATE_THREAD_DEBUG_EVENT:
          ev->u.CreateThread.hThread = ApiMakeHandle(ApiKind::Thread, s->pid, tid);
          break;
        case LOAD_DLL_DEBUG_EVENT:
          ev->u.LoadDll.hFile = ApiMakeHandle(ApiKind::File, s->pid, 0);
          break;
        case EXIT_PROCESS_DEBUG_EVENT:
          s->exitNote->Tell(true, ev->u.ExitProcess.dwExitCode);
          break;
        default:
          break;
      }
      s->outstanding = true;
      s->evPid = s->pid;
      s->evTid = tid;
      s->evCode = ev->dwDebugEventCode;
      return TRUE;
    }
    if (millis != INFINITE) {
      waited += slice;
      if (waited >= millis) break;
    }
  }
  SetLastError(ERROR_SEM_TIMEOUT);
  return FALSE;
}

BOOL ContinueDebugEvent(DWORD pid, DWORD tid, DWORD status) {
  auto s = ApiFindSession(pid);
  if (!s || !s->backend) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (s->debugThread != ApiCallerTid()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  if (!s->outstanding || s->evTid != tid || (status != DBG_CONTINUE && status != DBG_EXCEPTION_NOT_HANDLED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->outstanding = false;
  if (s->evCode == EXIT_PROCESS_DEBUG_EVENT) {
    // The process is gone: end the back end (this closes the emulator and its port).
    std::shared_ptr<Backend> be;
    {
      std::lock_guard<std::mutex> lk(s->callMutex);
      be = std::move(s->backend);
    }
    s->exited = true;
    std::lock_guard<std::mutex> lk(g_apiMutex);
    g_apiSessions.erase(pid);
    return TRUE;
  }
  if (!s->backend->continueEvent(status)) {
    SetLastError(ERROR_INVALID_OPERATION);
    return FALSE;
  }
  return TRUE;
}

BOOL GetThreadContext(HANDLE h, LPCONTEXT ctx) {
  DWORD tid = 0;
  auto s = ApiSessionOf(h, ApiKind::Thread, &tid);
  if (!s) return FALSE;
  if (!ctx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CONTEXT full{};
  auto be = s->Front();
  if (!be || !be->getContext(tid, full)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ApiCopyGroups(ctx->ContextFlags, full, *ctx);
  return TRUE;
}

BOOL SetThreadContext(HANDLE h, const CONTEXT* ctx) {
  DWORD tid = 0;
  auto s = ApiSessionOf(h, ApiKind::Thread, &tid);
  if (!s) return FALSE;
  if (!ctx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CONTEXT full{};
  auto be = s->Front();
  if (!be || !be->getContext(tid, full)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ApiCopyGroups(ctx->ContextFlags, *ctx, full);
  full.ContextFlags = ctx->ContextFlags;
  if (!be->setContext(tid, full)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Both directions of a memory copy: the handle and buffer checks, the count copied and the partial
// copy error; `copy` moves the bytes through the back end and answers how many it moved.
template <class Copy>
BOOL ApiCopyMemory(HANDLE h, const void* buf, SIZE_T n, SIZE_T* done, Copy copy) {
  if (done) *done = 0;
  auto s = ApiSessionOf(h, ApiKind::Process);
  if (!s) return FALSE;
  if (n && !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto be = s->Front();
  size_t moved = n && be ? copy(*be) : 0;
  if (done) *done = moved;
  if (moved != n) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  return TRUE;
}

BOOL ReadProcessMemory(HANDLE h, TADDR addr, LPVOID buf, SIZE_T n, SIZE_T* done) {
  return ApiCopyMemory(h, buf, n, done, [&](auto& backend) { return backend.readMemory(addr, buf, n); });
}

BOOL WriteProcessMemory(HANDLE h, TADDR addr, LPCVOID buf, SIZE_T n, SIZE_T* done) {
  return ApiCopyMemory(h, buf, n, done, [&](auto& backend) { return backend.writeMemory(addr, buf, n); });
}

BOOL FlushInstructionCache(HANDLE h, TADDR addr, SIZE_T n) {
  auto s = ApiSessionOf(h, ApiKind::Process);
  if (!s) return FALSE;
  if (auto be = s->Front()) be->flushCode(addr, n);
  return TRUE;
}

DWORD SuspendThread(HANDLE h) {
  auto dh = ApiLookup(h, ApiKind::Thread);
  if (!dh) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  return dh->suspendThread();
}

DWORD ResumeThread(HANDLE h) {
  auto dh = ApiLookup(h, ApiKind::Thread);
  if (!dh) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  return dh->resumeThread();
}

BOOL TerminateProcess(HANDLE h, UINT code) {
  auto s = ApiSessionOf(h, ApiKind::Process);
  if (!s) return FALSE;
  auto be = s->Front();
  if (!be || !be->terminate(code)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageA(DWORD, UINT, WPARAM, LPARAM) { return TRUE; }

const char* BackendName(DWORD pid) {
  auto s = ApiFindSession(pid);
  auto be = s ? s->Front() : nullptr;
  return be ? be->name() : "";
}

}  // namespace w32dbg
