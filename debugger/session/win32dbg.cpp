// The debug-API layer (see dbg/win32dbg.h). Only the debug-API thread calls CreateProcessA,
// WaitForDebugEvent and ContinueDebugEvent; every other call runs on its caller's thread. The
// process, thread and patch lists are guarded by one lock, because a break-in from the
// user-interface thread walks them while the run-step thread handles events.
#include "dbg/win32dbg.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "crest.h"
#include "dbg/stores.h"
#include "dbglink.h"

namespace Win32Dbg {

namespace {

// Request block shared between one requester and the debug-API thread.
struct RequestBlock {
  // Request codes understood by DebugThread: 1 creates the process, 2 continues the last event, 0
  // waits for the next event, and -1 means nothing is being asked.
  int request = -1;
  DWORD continueStatus = DBG_CONTINUE;
  BOOL result = FALSE;
  // requestSem wakes the debug thread, and one of the three semaphores below wakes the requester
  // again. There is a single block, so a second request must not begin before the first has been
  // answered.
  HANDLE requestSem = nullptr;
  HANDLE createDone = nullptr, continueDone = nullptr, waitDone = nullptr;
  bool started = false;
  const char* appPath = nullptr;
  char* commandLine = nullptr;
  STARTUPINFOA* startup = nullptr;
  PROCESS_INFORMATION* procInfo = nullptr;
  // WaitForDebugEvent fills event. RequestWaitEvent copies it to lastEvent, whose process and
  // thread ids name the event that the next continue answers.
  w32dbg::DEBUG_EVENT event{};
  w32dbg::DEBUG_EVENT lastEvent{};
};
RequestBlock wd_req;
std::once_flag wd_start_once;

// New records go in at the head, so the list runs from newest to oldest. FillStopRec and
// SnapshotDlls depend on that order.
struct DbgDllRec {
  std::string name;
  uint32_t image;
  int32_t serial;
  DbgDllRec* next;
};
// One byte of program code that a break-in has replaced with int 3 (0xCC); saved is the original
// byte that UndoBreakIn puts back.
struct BreakInPatch {
  uint32_t address;
  uint8_t saved;
  BreakInPatch* next;
};

// Recursive because holders call functions that lock it again: BreakIn calls UndoBreakIn, and Init
// calls FreeProcesses and FreeDlls.
std::recursive_mutex wd_lists;
DbgProcessRec* wd_processes = nullptr;
// SelectThread sets the ids and handles together. The handles can become null while the ids stay
// set, once the thread or process has gone, so code that needs a live target tests the handle and
// not the id.
uint32_t wd_cur_pid = 0, wd_cur_tid = 0;
HANDLE wd_cur_process = nullptr, wd_cur_thread = nullptr;
DbgDllRec* wd_dlls = nullptr;
// Source of the serial numbers. FreeDlls does not reset it, so numbers are not reused from one
// start to the next.
int32_t wd_dll_counter = 0;
BreakInPatch* wd_patches = nullptr;

// True from the creation of the program until its first breakpoint is reached or the start fails.
// OnException and AddDll behave differently meanwhile.
std::atomic<bool> wd_starting{false};
// Set by Go around its run, which lets OnException tell a trap that happened while running freely
// from the end of a single step.
std::atomic<bool> wd_running{false};
// True once at least one break-in byte has been written into the program; UndoBreakIn clears it.
std::atomic<bool> wd_breakin{false};
uint32_t wd_last_exception = 0;
uint32_t wd_exit_code = 0;
// Image base from the last successful start that reported one. FinishStart falls back on it when a
// start has no create event to take the base from.
uint32_t wd_remembered_image = 0;
char wd_debug_text[513] = {};
DebugRegBlock wd_debug_regs{};
uint32_t wd_dr6 = 0;
StopRec wd_start_record{};
uint8_t wd_target_caps[7] = {};
HWND wd_main_window = nullptr;
std::string wd_path, wd_command_line;
FatalHandler wd_fatal_handler;

// Register records carry thread handles as 32-bit words. Windows handles have 32 significant bits
// even in a 64-bit process, so dropping the upper half here and widening again in WdHandleOf gives
// the same handle back.
uint32_t WdHandleWord(HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HANDLE WdHandleOf(uint32_t w) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(w)); }

// Windows ties a debuggee to the thread that created it, and that same thread must wait for and
// continue its events. This loop therefore serves all three calls, one request per release of
// requestSem.
DWORD WINAPI DebugThread(LPVOID) {
  for (;;) {
    WaitForSingleObject(wd_req.requestSem, INFINITE);
    switch (wd_req.request) {
      case 1:
        // Cleared before the requester is woken. Once createDone is released the requester may
        // store its next code at once, and a later reset could wipe it out.
        wd_req.request = -1;
        wd_req.result = w32dbg::CreateProcessA(wd_req.appPath, wd_req.commandLine, nullptr, nullptr, FALSE,
                                               DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, wd_req.startup,
                                               wd_req.procInfo);
        ReleaseSemaphore(wd_req.createDone, 1, nullptr);
        break;
      case 2:
        wd_req.request = -1;
        wd_req.result = w32dbg::ContinueDebugEvent(wd_req.lastEvent.dwProcessId, wd_req.lastEvent.dwThreadId,
                                                   wd_req.continueStatus);
        ReleaseSemaphore(wd_req.continueDone, 1, nullptr);
        break;
      case 0:
        w32dbg::WaitForDebugEvent(&wd_req.event, INFINITE);
        ReleaseSemaphore(wd_req.waitDone, 1, nullptr);
        break;
      default:
        break;
    }
  }
  return 0;
}

// The caller must have filled in the request code and its arguments first, since the debug thread
// may read them as soon as the semaphore is released. The wait has no timeout: a wait request
// blocks its caller until the program produces an event.
void PostRequest(HANDLE done) {
  ReleaseSemaphore(wd_req.requestSem, 1, nullptr);
  WaitForSingleObject(done, INFINITE);
}

// FindProcess and FindThread take no lock themselves. Callers hold wd_lists, or a record could be
// deleted during the walk.
DbgProcessRec* FindProcess(uint32_t pid) {
  for (DbgProcessRec* p = wd_processes; p; p = p->next)
    if (p->id == pid) return p;
  return nullptr;
}
DbgThreadRec* FindThread(uint32_t pid, uint32_t tid) {
  DbgProcessRec* p = FindProcess(pid);
  if (!p) return nullptr;
  for (DbgThreadRec* t = p->threads; t; t = t->next)
    if (t->id == tid) return t;
  return nullptr;
}
void AddProcess(uint32_t pid, HANDLE h) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  wd_processes = new DbgProcessRec{pid, h, nullptr, wd_processes};
}
void AddThread(uint32_t pid, uint32_t tid, HANDLE h) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  DbgProcessRec* p = FindProcess(pid);
  // A thread of an unknown process is not recorded, so the process must be added before its first
  // thread.
  if (p) p->threads = new DbgThreadRec{tid, h, p->threads};
}
void RemoveThread(uint32_t pid, uint32_t tid) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  DbgProcessRec* p = FindProcess(pid);
  if (!p) return;
  // t points at the link that leads to the record, so the first record is unlinked in the same way
  // as a later one.
  for (DbgThreadRec** t = &p->threads; *t; t = &(*t)->next) {
    if ((*t)->id == tid) {
      DbgThreadRec* dead = *t;
      *t = dead->next;
      delete dead;
      break;
    }
  }
  // The handle of an ended thread must not be used again. With null here, StepOnce returns kFailed
  // and SetTrap does nothing.
  if (wd_cur_pid == pid && wd_cur_tid == tid) wd_cur_thread = nullptr;
}
// Deletes the records but does not close the handles in them. Clearing the two current handles
// marks that there is no program, which is what BreakIn and TerminateDebuggee test.
void FreeProcesses() {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  while (wd_processes) {
    DbgProcessRec* p = wd_processes;
    wd_processes = p->next;
    while (p->threads) {
      DbgThreadRec* t = p->threads;
      p->threads = t->next;
      delete t;
    }
    delete p;
  }
  wd_cur_process = nullptr;
  wd_cur_thread = nullptr;
}
void FreeDlls() {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  while (wd_dlls) {
    DbgDllRec* d = wd_dlls;
    wd_dlls = d->next;
    delete d;
  }
}

// Reads from the current process, so SelectThread must have run before. A short read counts as a
// failure.
bool ReadMem(uint32_t addr, void* out, size_t n) {
  SIZE_T done = 0;
  return w32dbg::ReadProcessMemory(wd_cur_process, addr, out, n, &done) && done == n;
}

// Reads the name of a DLL from the program: as much of it as is readable, found by halving steps.
bool ReadDllName(uint32_t nameAddr, bool unicode, std::string& name) {
  std::vector<uint8_t> buf(520, 0), best;
  // A read that touches an unreadable page fails as a whole, so the size is searched for. With 100
  // readable bytes, 260 and 130 fail, 65 and 97 succeed, 113, 105 and 101 fail, 99 and 100
  // succeed. The steps add up to 258, which keeps the size between 2 and 518.
  int size = 260, step = 130;
  for (;;) {
    std::vector<uint8_t> tmp(size_t(size), 0);
    bool ok = ReadMem(nameAddr, tmp.data(), size_t(size));
    if (ok && tmp.size() > best.size()) best = tmp;
    if (step == 0) break;
    size += ok ? step : -step;
    step /= 2;
  }
  if (best.empty()) return false;
  if (unicode) {
    std::vector<WCHAR> wide;
    // Bytes are joined low byte first into UTF-16 units. An odd last byte is half a character and
    // is left out.
    for (size_t i = 0; i + 1 < best.size(); i += 2) {
      WCHAR c = static_cast<WCHAR>(best[i] | (best[i + 1] << 8));
      if (c == 0) break;
      wide.push_back(c);
    }
    // WideCharToMultiByte treats a length of zero as an error, so an empty name is answered here
    // and still counts as read.
    if (wide.empty()) {
      name.clear();
      return true;
    }
    std::vector<char> mb(wide.size() * 2 + 2, 0);
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), mb.data(),
                                static_cast<int>(mb.size()), nullptr, nullptr);
    name.assign(mb.data(), n > 0 ? size_t(n) : 0);
  } else {
    // A name without a terminator in the readable bytes is taken as far as it could be read.
    size_t len = strnlen(reinterpret_cast<const char*>(best.data()), best.size());
    name.assign(reinterpret_cast<const char*>(best.data()), len);
  }
  return true;
}

bool AddDll(w32dbg::DEBUG_EVENT* ev) {
  auto& info = ev->u.LoadDll;
  // The file handle that comes with a load event belongs to the debugger and would leak if not
  // closed, even when the name turns out to be unreadable.
  if (info.hFile) CloseHandle(info.hFile);
  uint32_t ptr = 0;
  // lpImageName is not the address of the name but of a pointer to it inside the program, so two
  // reads are needed. Either may be null, and then the DLL is not listed.
  if (!info.lpImageName || !ReadMem(info.lpImageName, &ptr, 4) || ptr == 0) return false;
  std::string name;
  if (!ReadDllName(ptr, info.fUnicode != 0, name)) return false;
  {
    std::lock_guard<std::recursive_mutex> g(wd_lists);
    wd_dlls = new DbgDllRec{name, info.lpBaseOfDll, ++wd_dll_counter, wd_dlls};
  }
  // Library names are shown in the status line during the start only; later loads are recorded
  // silently.
  if (wd_starting) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    char text[600];
    snprintf(text, sizeof text, "Loading library %s...", upper.c_str());
    TitleBar::PaintStatus(static_cast<int>(strlen(text)), text, 1);
  }
  return true;
}

// The base address identifies the DLL, because an unload event carries no name. An address that
// was never listed changes nothing.
void RemoveDll(uint32_t image) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  for (DbgDllRec** d = &wd_dlls; *d; d = &(*d)->next) {
    if ((*d)->image == image) {
      DbgDllRec* dead = *d;
      *d = dead->next;
      delete dead;
      return;
    }
  }
}

bool HwActive() { return (HwWatch::ActiveFlag() & 0xFF) != 0; }

// Turns an exception into one of the debugger's result codes. wd_last_exception stays 0 unless the
// result is kException. kPassException tells Go and StepOnce to continue with
// DBG_EXCEPTION_NOT_HANDLED, which hands the exception to the program's own handlers.
int OnException(w32dbg::DEBUG_EVENT* ev) {
  wd_last_exception = 0;
  const auto& rec = ev->u.Exception.ExceptionRecord;
  DWORD code = rec.ExceptionCode;
  if (code == EXCEPTION_BREAKPOINT) {
    // The breakpoint awaited during a start comes from the system's loader and replaced no
    // instruction, so Eip is left where it is.
    if (wd_starting) return kBreakpoint;
    // The first thread to reach a patched byte ends the break-in, and the original code is
    // restored before anything looks at the program.
    if (wd_breakin) UndoBreakIn();
    SelectThread(ev->dwProcessId, ev->dwThreadId);
    w32dbg::CONTEXT ctx{};
    ctx.ContextFlags = CONTEXT_CONTROL;
    if (!wd_cur_thread || !w32dbg::GetThreadContext(wd_cur_thread, &ctx)) return kFailed;
    // After an int 3 Eip stands one byte past it: a breakpoint at 0x401000 reports 0x401001.
    // Stepping back lets the original instruction run once its byte has been restored.
    ctx.Eip -= 1;
    if (!w32dbg::SetThreadContext(wd_cur_thread, &ctx)) return kFailed;
    return kBreakpoint;
  }
  if (code == EXCEPTION_SINGLE_STEP) {
    // Outside Go, a trap is the end of the step that StepOnce asked for. Inside Go it is a
    // watchpoint hit if hardware watches are active, and otherwise a trap the debugger did not
    // set.
    if (!wd_running) return kStep;
    if (!HwActive()) return kTrapFree;
    // Keep the debug status of the stopped thread so that the watchpoints can tell which slot hit.
    wd_dr6 = 0;
    DbgThreadRec* t;
    {
      std::lock_guard<std::recursive_mutex> g(wd_lists);
      t = FindThread(ev->dwProcessId, ev->dwThreadId);
    }
    // If the thread is unknown or its context cannot be read, the status stays 0 and names no
    // slot.
    if (t) {
      w32dbg::CONTEXT ctx{};
      ctx.ContextFlags = CONTEXT_DEBUG_REGISTERS;
      if (w32dbg::GetThreadContext(t->handle, &ctx)) wd_dr6 = ctx.Dr6;
    }
    return kTrapWatch;
  }
  if (code == EXCEPTION_ENTRY_POINT_NOT_FOUND) return kPassException;
  // The user's table is consulted on the first chance only. On the second chance the program has
  // already declined the exception, so it is reported whatever the table says.
  if (ev->u.Exception.dwFirstChance) {
    const DbgOptions::ExceptionEntry* table = nullptr;
    int n = DbgOptions::GetExceptionTable(&table);
    for (int i = 0; i < n; ++i)
      if (table[i].code == code && table[i].action == 1) return kPassException;
  }
  wd_last_exception = code;
  return kException;
}

int OnDebugString(w32dbg::DEBUG_EVENT* ev) {
  const auto& info = ev->u.DebugString;
  // Longer text is cut to 512 bytes, which leaves room for the terminator in the 513-byte buffers.
  size_t n = std::min<size_t>(info.nDebugStringLength, 512);
  char buf[513] = {};
  // On a failed read wd_debug_text keeps its earlier content, because the text is built in a local
  // buffer and copied at the end.
  if (n && !ReadMem(info.lpDebugStringData, buf, n)) return kFailed;
  buf[n] = 0;
  for (size_t i = 0; i < n; ++i)
    if (buf[i] == '\r' || buf[i] == '\n') buf[i] = ' ';
  memcpy(wd_debug_text, buf, sizeof wd_debug_text);
  return kDebugText;
}

int OnRipEvent(w32dbg::DEBUG_EVENT* ev) {
  static const char* const kRipTypes[] = {"Invalid parameter - application failure",
                                          "Invalid parameter - application failure possible",
                                          "Invalid parameter - application recovered"};
  char text[300];
  int n = snprintf(text, sizeof text, "RIP event: error code 0x%0lX", static_cast<unsigned long>(ev->u.RipInfo.dwError));
  DWORD type = ev->u.RipInfo.dwType;
  // Types 1 to 3 select texts 0 to 2; for another type the message ends after the error code.
  if (type >= 1 && type <= 3) snprintf(text + n, sizeof text - size_t(n), "; %s", kRipTypes[type - 1]);
  snprintf(wd_debug_text, sizeof wd_debug_text, "%s", text);
  return kDebugText;
}

// Runs a newly created program up to its first breakpoint and leaves the result in
// wd_start_record, which StartProgram copies. The creating event, or the first load event, must
// still be unanswered, because the loop begins with a continue. Returns 0 on success.
int FinishStart(uint32_t pid, uint32_t tid, HANDLE process, HANDLE thread, uint32_t image) {
  (void)pid, (void)tid, (void)process, (void)thread;
  int result;
  do {
    if (!RequestContinue(DBG_CONTINUE)) {
      result = kFailed;
      break;
    }
    w32dbg::DEBUG_EVENT ev{};
    RequestWaitEvent(&ev);
    result = ProcessDebugEvent(&ev);
  } while (result == kLoadDll || result == kDebugText);
  wd_starting = false;
  StopRec rec{};
  // The program is still halted at the breakpoint here, since the loop leaves that event
  // unanswered, and so its registers can be read.
  if (result == kBreakpoint && GetRegisters(wd_cur_pid, wd_cur_tid, &rec.regs, &rec.fpu)) {
    rec.stopCode = 0;
    // An image base of 0 means the start saw no create event. The base remembered from an earlier
    // start is used then, and without one the start fails.
    if (image) {
      rec.imageAddress = image;
      wd_remembered_image = image;
    } else if (wd_remembered_image) {
      rec.imageAddress = wd_remembered_image;
    } else {
      rec.stopCode = kFailed;
    }
  } else {
    rec.stopCode = kFailed;
  }
  rec.regs.stopCode = rec.stopCode;
  wd_start_record = rec;
  return rec.stopCode;
}

// Handles the whole start, not just one event: FinishStart calls ProcessDebugEvent again for the
// events that follow, and returns at the first breakpoint or on failure.
int OnCreateProcess(w32dbg::DEBUG_EVENT* ev) {
  auto& info = ev->u.CreateProcessInfo;
  FreeDlls();
  wd_starting = true;
  AddProcess(ev->dwProcessId, info.hProcess);
  AddThread(ev->dwProcessId, ev->dwThreadId, info.hThread);
  if (info.hFile) CloseHandle(info.hFile);
  // SelectThread looks the handles up in the lists, so both records must exist by now. AddDll then
  // reads names through the process handle it sets.
  SelectThread(ev->dwProcessId, ev->dwThreadId);
  return FinishStart(ev->dwProcessId, ev->dwThreadId, info.hProcess, info.hThread, info.lpBaseOfImage);
}

// Covers a start whose first event is not the creation of the process. Ids and handles come from
// PROCESS_INFORMATION instead, and the first event has to be a DLL load.
int StartWithoutCreateEvent(PROCESS_INFORMATION* pi, w32dbg::DEBUG_EVENT* ev) {
  FreeDlls();
  wd_starting = true;
  AddProcess(pi->dwProcessId, pi->hProcess);
  AddThread(pi->dwProcessId, pi->dwThreadId, pi->hThread);
  SelectThread(pi->dwProcessId, pi->dwThreadId);
  if (ProcessDebugEvent(ev) != kLoadDll) {
    wd_starting = false;
    return kFailed;
  }
  return FinishStart(pi->dwProcessId, pi->dwThreadId, pi->hProcess, pi->hThread, 0);
}

void SetTrap(bool on) {
  w32dbg::CONTEXT ctx{};
  ctx.ContextFlags = CONTEXT_CONTROL;
  if (!wd_cur_thread || !w32dbg::GetThreadContext(wd_cur_thread, &ctx)) return;
  if (on)
    ctx.EFlags |= W32DBG_EFLAGS_TRAP;
  else
    ctx.EFlags &= ~W32DBG_EFLAGS_TRAP;
  w32dbg::SetThreadContext(wd_cur_thread, &ctx);
}

// Debug registers belong to a thread, so a watch on the whole program must be written to the
// threads one by one. ContextFlags limits the write to these registers, and with zero set the
// blank context clears Dr7, which disables all four slots.
void WriteDebugRegsAll(bool zero) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  DbgProcessRec* p = FindProcess(wd_cur_pid);
  if (!p) return;
  for (DbgThreadRec* t = p->threads; t; t = t->next) {
    w32dbg::CONTEXT ctx{};
    ctx.ContextFlags = CONTEXT_DEBUG_REGISTERS;
    if (!zero) {
      ctx.Dr0 = wd_debug_regs.dr[0];
      ctx.Dr1 = wd_debug_regs.dr[1];
      ctx.Dr2 = wd_debug_regs.dr[2];
      ctx.Dr3 = wd_debug_regs.dr[3];
      ctx.Dr6 = 0;
      ctx.Dr7 = wd_debug_regs.dr7;
    }
    w32dbg::SetThreadContext(t->handle, &ctx);
  }
}
// With no active watch this writes zeros, so a run does not start with slots left over from an
// earlier one.
void ArmDebugRegs() { WriteDebugRegsAll(!HwActive()); }
void DisarmDebugRegs() {
  if (HwActive()) WriteDebugRegsAll(true);
}

// Runs one event round: continue, wait, dispatch; the event's thread becomes current unless the
// process ended.
int EventRound(DWORD status, bool* refused) {
  if (!RequestContinue(status)) {
    *refused = true;
    return kFailed;
  }
  w32dbg::DEBUG_EVENT ev{};
  RequestWaitEvent(&ev);
  int r = ProcessDebugEvent(&ev);
  if (r != kExitProcess) SelectThread(ev.dwProcessId, ev.dwThreadId);
  return r;
}

}  // namespace

// Results that end a run and are shown to the user. Thread creation and exit, passed exceptions
// and kFailed are not among them, so Go continues after those.
bool IsStopCode(int code) {
  switch (code) {
    case kStep: case kBreakpoint: case kExitProcess: case kException: case kLoadDll: case kTrapFree:
    case kTrapWatch: case kDebugText: case kStopOther: case kUnloadDll:
      return true;
    default:
      return false;
  }
}

void StartDebugThread() {
  std::call_once(wd_start_once, [] {
    // The semaphores must exist before the thread starts, because it waits on requestSem straight
    // away. They start at 0, so both sides block until the other releases.
    wd_req.requestSem = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    wd_req.createDone = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    wd_req.continueDone = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    wd_req.waitDone = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, DebugThread, nullptr, 0, &id);
    // Closing the handle does not end the thread; it runs on without one.
    if (t) CloseHandle(t);
    wd_req.started = true;
  });
}

// The pointers are stored as they are. What they point to must stay valid until the call returns,
// which is after the process has been created or refused.
BOOL RequestCreateProcess(const char* path, char* commandLine, STARTUPINFOA* si, PROCESS_INFORMATION* pi) {
  StartDebugThread();
  wd_req.appPath = path;
  wd_req.commandLine = commandLine;
  wd_req.startup = si;
  wd_req.procInfo = pi;
  wd_req.request = 1;
  PostRequest(wd_req.createDone);
  return wd_req.result;
}

DWORD RequestWaitEvent(w32dbg::DEBUG_EVENT* out) {
  StartDebugThread();
  wd_req.request = 0;
  PostRequest(wd_req.waitDone);
  // Kept apart from the receive buffer so that RequestContinue answers the event last handed out,
  // even if the caller changes its own copy.
  wd_req.lastEvent = wd_req.event;
  *out = wd_req.lastEvent;
  return out->dwDebugEventCode;
}

BOOL RequestContinue(DWORD status) {
  StartDebugThread();
  wd_req.continueStatus = status;
  wd_req.request = 2;
  PostRequest(wd_req.continueDone);
  return wd_req.result;
}

int ProcessDebugEvent(w32dbg::DEBUG_EVENT* ev) {
  switch (ev->dwDebugEventCode) {
    case EXCEPTION_DEBUG_EVENT:
      return OnException(ev);
    case CREATE_THREAD_DEBUG_EVENT:
      AddThread(ev->dwProcessId, ev->dwThreadId, ev->u.CreateThread.hThread);
      return kCreateThread;
    case CREATE_PROCESS_DEBUG_EVENT:
      return OnCreateProcess(ev);
    case EXIT_THREAD_DEBUG_EVENT:
      RemoveThread(ev->dwProcessId, ev->dwThreadId);
      return kExitThread;
    case EXIT_PROCESS_DEBUG_EVENT:
      wd_exit_code = ev->u.ExitProcess.dwExitCode;
      // The records go before the continue, because Windows closes the process and thread handles
      // of its create events once the exit event is continued.
      FreeProcesses();
      // The exit event is answered here, so a caller that gets kExitProcess must not continue
      // again. TerminateDebuggee and Go both stop at this result.
      RequestContinue(DBG_CONTINUE);
      return kExitProcess;
    case LOAD_DLL_DEBUG_EVENT:
      // The result is ignored on purpose of the flow: a DLL whose name cannot be read is still
      // reported as kLoadDll.
      AddDll(ev);
      return kLoadDll;
    case UNLOAD_DLL_DEBUG_EVENT:
      RemoveDll(ev->u.UnloadDll.lpBaseOfDll);
      return kUnloadDll;
    case OUTPUT_DEBUG_STRING_EVENT:
      return OnDebugString(ev);
    case RIP_EVENT:
      return OnRipEvent(ev);
    default:
      ShowMessage("ProcessDebugEvent: unhandled event (0x%0lX)", static_cast<unsigned long>(ev->dwDebugEventCode));
      return kFailed;
  }
}

void StartProgram(const char* commandText, StopRec* out) {
  // The program word: leading switches ("/x") are skipped; a quoted word may hold blanks.
  const char* p = commandText ? commandText : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '/') break;
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  // Example: /s "C:\My Dir\app" a b gives the word C:\My Dir\app and the rest a b. The program
  // path becomes C:\My Dir\app.EXE, and the command line quotes it again because it holds a blank.
  std::string word;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') word += *p++;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') word += *p++;
  }
  while (*p == ' ' || *p == '\t') ++p;
  std::string rest = p;
  size_t slash = word.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? word : word.substr(slash + 1);
  // The dot is looked for in the last path part only, so C:\v1.2\app still gets its extension.
  if (base.find('.') == std::string::npos) word += ".EXE";
  wd_path = word;
  bool quote = word.find_first_of(" \t") != std::string::npos;
  wd_command_line = (quote ? "\"" + word + "\"" : word) + " " + rest;
  // The program is created by its resolved path, passed apart from the command line, so that the
  // arguments can never decide which file runs.
  char full[MAX_PATH + 1] = {};
  DWORD got = GetFullPathNameA(word.c_str(), sizeof full, full, nullptr);
  // When the buffer is too small GetFullPathNameA returns the size it needs, which fails the
  // second test. In that case, or if no such file exists, the word is used as typed.
  std::string app = (got > 0 && got < sizeof full && GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES) ? full : word;

  STARTUPINFOA si{};
  si.cb = 68;
  HANDLE self = GetCurrentThread();
  int oldPriority = GetThreadPriority(self);
  SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL);
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable command line, so it gets a terminated copy and wd_command_line
  // stays as built.
  std::vector<char> cmd(wd_command_line.begin(), wd_command_line.end());
  cmd.push_back(0);
  int code = kFailed;
  if (RequestCreateProcess(app.c_str(), cmd.data(), &si, &pi)) {
    w32dbg::DEBUG_EVENT ev{};
    RequestWaitEvent(&ev);
    if (ev.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT)
      code = ProcessDebugEvent(&ev);
    else
      code = StartWithoutCreateEvent(&pi, &ev);
  }
  SetThreadPriority(self, oldPriority);
  if (code == 0) {
    *out = wd_start_record;
    out->regs.name = wd_path.c_str();
    return;
  }
  // A program that was created but could not be brought to its first breakpoint does not stay
  // behind: it is ended and its events drained before the handles of the creation are closed.
  if (pi.hProcess && wd_cur_process) TerminateDebuggee();
  // Covers the cases in which TerminateDebuggee was skipped or gave up early. The records may hold
  // the very handles closed next, so they have to go first.
  FreeProcesses();
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  out->stopCode = kFailed;
  out->regs.stopCode = kFailed;
}

const std::string& LastCommandLine() { return wd_command_line; }
const std::string& ProgramPath() { return wd_path; }

void FillStopRec(int code, StopRec* out) {
  // Once the program has ended there is no thread to read, and the register fields keep what the
  // caller had in them. The stop codes are set either way.
  GetRegisters(wd_cur_pid, wd_cur_tid, &out->regs, &out->fpu);
  out->stopCode = static_cast<int16_t>(code);
  out->regs.stopCode = code;
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  // The head of the list is the most recently loaded DLL.
  if (code == kLoadDll && wd_dlls) {
    out->regs.name = wd_dlls->name.c_str();
    out->regs.imageAddress = wd_dlls->image;
  }
}

void GoAndReport(StopRec* out) { FillStopRec(Go(), out); }
void StepAndReport(StopRec* out) { FillStopRec(StepToStop(), out); }

// Runs the program until a result that IsStopCode accepts or until a continue is refused. The
// program must be halted at an unanswered event. This thread drops to normal priority for the run
// and is time critical again afterwards.
int Go() {
  ArmDebugRegs();
  wd_running = true;
  HANDLE self = GetCurrentThread();
  SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
  int result = 0;
  bool refused = false;
  do {
    // The previous result decides how its event is answered, so a passed exception goes back
    // unhandled on the next round. The first round starts with 0 and continues normally.
    result = EventRound(result == kPassException ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE, &refused);
  } while (!refused && !IsStopCode(result));
  SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL);
  wd_running = false;
  // After a watch hit the registers stay loaded; after other results they are cleared in the
  // program's threads.
  if (result != kTrapWatch) DisarmDebugRegs();
  return result;
}

// Sets the trap flag so that the processor raises a single-step exception after one instruction,
// then runs one event round. The event that arrives may be a different one, such as a DLL load,
// and its result is returned instead.
int StepOnce() {
  w32dbg::CONTEXT ctx{};
  ctx.ContextFlags = CONTEXT_CONTROL;
  if (!wd_cur_thread || !w32dbg::GetThreadContext(wd_cur_thread, &ctx)) return kFailed;
  ctx.EFlags |= W32DBG_EFLAGS_TRAP;
  if (!w32dbg::SetThreadContext(wd_cur_thread, &ctx)) return kFailed;
  bool refused = false;
  int r = EventRound(DBG_CONTINUE, &refused);
  // An exception meant for the program is handed back at once, and the event after it becomes the
  // result of the step.
  if (!refused && r == kPassException) r = EventRound(DBG_EXCEPTION_NOT_HANDLED, &refused);
  if (r != kExitProcess) SetTrap(false);
  return r;
}

// Repeats the step while events arrive that are no stop. kFailed ends the loop too, since without
// a usable thread it would never finish.
int StepToStop() {
  int r;
  do {
    r = StepOnce();
  } while (r != kFailed && !IsStopCode(r));
  return r;
}

void KillDebuggee() { TerminateDebuggee(); }

void TerminateDebuggee() {
  FreeDlls();
  if (!wd_cur_process) return;
  if (!w32dbg::TerminateProcess(wd_cur_process, 1)) return;
  // TerminateProcess does not make the exit event appear while the program is halted at an earlier
  // one. That event is answered first, then the remaining ones are drained until the exit.
  if (!RequestContinue(DBG_CONTINUE)) return;
  for (;;) {
    w32dbg::DEBUG_EVENT ev{};
    RequestWaitEvent(&ev);
    if (ProcessDebugEvent(&ev) == kExitProcess) break;
    if (!RequestContinue(DBG_CONTINUE)) break;
  }
}

// Halts a running program by putting int 3 where its threads will execute next, which OnException
// then reports as a breakpoint. The lock is held throughout, including the sleep, so no thread
// record can disappear during the walks.
void BreakIn() {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  DbgProcessRec* p = FindProcess(wd_cur_pid);
  if (!p || !wd_cur_process) return;
  // A stop is already on its way while the patches of an earlier break-in are still in the code.
  if (wd_breakin && wd_patches) return;
  std::vector<HANDLE> held;
  for (DbgThreadRec* t = p->threads; t; t = t->next) {
    // SuspendThread returns the earlier suspend count. Above 0 the thread was already suspended,
    // so the extra count is taken back at once; at 0 it is held until the patches are in.
    DWORD before = w32dbg::SuspendThread(t->handle);
    if (before == DWORD(-1)) continue;
    if (before > 0)
      w32dbg::ResumeThread(t->handle);
    else
      held.push_back(t->handle);
  }
  // Reached with records only if an earlier break-in noted addresses but wrote none of them.
  if (wd_patches) UndoBreakIn();
  Sleep(50);
  for (DbgThreadRec* t = p->threads; t; t = t->next) {
    w32dbg::CONTEXT ctx{};
    ctx.ContextFlags = CONTEXT_CONTROL;
    if (!w32dbg::GetThreadContext(t->handle, &ctx)) continue;
    uint8_t byte = 0;
    SIZE_T done = 0;
    if (!w32dbg::ReadProcessMemory(wd_cur_process, ctx.Eip, &byte, 1, &done) || done != 1) continue;
    // Two threads can stand at the same address. The second one finds the 0xCC just written, and
    // saving that as the original byte would make the restore put a breakpoint back.
    if (byte == 0xCC) continue;
    wd_patches = new BreakInPatch{ctx.Eip, byte, wd_patches};
    uint8_t cc = 0xCC;
    if (w32dbg::WriteProcessMemory(wd_cur_process, ctx.Eip, &cc, 1, &done) && done == 1) {
      // Without the flush the processor could go on executing the old byte from its instruction
      // cache.
      w32dbg::FlushInstructionCache(wd_cur_process, ctx.Eip, 1);
      wd_breakin = true;
    }
  }
  // Only the threads held here are let go again: a thread someone else suspended stays suspended.
  for (HANDLE h : held) w32dbg::ResumeThread(h);
  // A thread waiting for a message executes nothing and would not reach its patch. The empty
  // message wakes it up.
  for (DbgThreadRec* t = p->threads; t; t = t->next) w32dbg::PostThreadMessageA(t->id, WM_NULL, 0, 0);
}

void UndoBreakIn() {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  while (wd_patches) {
    BreakInPatch* patch = wd_patches;
    wd_patches = patch->next;
    uint8_t byte = 0;
    SIZE_T done = 0;
    // The saved byte is written back only where 0xCC still stands, so code that has changed or
    // been unloaded since is not overwritten.
    if (patch->address && wd_cur_process &&
        w32dbg::ReadProcessMemory(wd_cur_process, patch->address, &byte, 1, &done) && byte == 0xCC) {
      w32dbg::WriteProcessMemory(wd_cur_process, patch->address, &patch->saved, 1, &done);
      w32dbg::FlushInstructionCache(wd_cur_process, patch->address, 1);
    }
    delete patch;
  }
  wd_breakin = false;
}

// Returns null and leaves regs untouched if the thread is unknown or its context cannot be read.
// fpu may be null; regs may not.
DbgThreadRec* GetRegisters(uint32_t processId, uint32_t threadId, RegSetRec* regs, FpuBlockRec* fpu) {
  DbgThreadRec* t;
  {
    std::lock_guard<std::recursive_mutex> g(wd_lists);
    t = FindThread(processId, threadId);
  }
  if (!t) return nullptr;
  w32dbg::CONTEXT ctx{};
  ctx.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
  if (!w32dbg::GetThreadContext(t->handle, &ctx)) return nullptr;
  // The handle travels in the record, and SetRegisters and the suspend and resume calls use it
  // without looking the thread up again.
  regs->handle = WdHandleWord(t->handle);
  regs->threadKey = threadId;
  regs->processId = processId;
  regs->eax = ctx.Eax, regs->ebx = ctx.Ebx, regs->ecx = ctx.Ecx, regs->edx = ctx.Edx;
  regs->esi = ctx.Esi, regs->edi = ctx.Edi, regs->ebp = ctx.Ebp, regs->esp = ctx.Esp;
  regs->eip = ctx.Eip, regs->eflags = ctx.EFlags;
  regs->cs.selector = static_cast<uint16_t>(ctx.SegCs);
  regs->ds.selector = static_cast<uint16_t>(ctx.SegDs);
  regs->es.selector = static_cast<uint16_t>(ctx.SegEs);
  regs->fs.selector = static_cast<uint16_t>(ctx.SegFs);
  regs->gs.selector = static_cast<uint16_t>(ctx.SegGs);
  regs->ss.selector = static_cast<uint16_t>(ctx.SegSs);
  if (fpu) {
    fpu->control = static_cast<uint16_t>(ctx.FloatSave.ControlWord);
    fpu->status = static_cast<uint16_t>(ctx.FloatSave.StatusWord);
    fpu->tag = static_cast<uint16_t>(ctx.FloatSave.TagWord);
    // Eight x87 registers of 10 bytes each.
    memcpy(fpu->regs, ctx.FloatSave.RegisterArea, 80);
  }
  return t;
}

// Needs a record whose handle came from GetRegisters. Floating-point and debug registers are not
// named in ContextFlags and keep their values.
bool SetRegisters(const RegSetRec* regs) {
  w32dbg::CONTEXT ctx{};
  ctx.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
  ctx.Eax = regs->eax, ctx.Ebx = regs->ebx, ctx.Ecx = regs->ecx, ctx.Edx = regs->edx;
  ctx.Esi = regs->esi, ctx.Edi = regs->edi, ctx.Ebp = regs->ebp, ctx.Esp = regs->esp;
  ctx.Eip = regs->eip, ctx.EFlags = regs->eflags;
  ctx.SegCs = regs->cs.selector, ctx.SegDs = regs->ds.selector, ctx.SegEs = regs->es.selector;
  ctx.SegFs = regs->fs.selector, ctx.SegGs = regs->gs.selector, ctx.SegSs = regs->ss.selector;
  return w32dbg::SetThreadContext(WdHandleOf(regs->handle), &ctx) != FALSE;
}

bool SetFpuRegisters(uint32_t threadHandle, const FpuBlockRec* fpu) {
  w32dbg::CONTEXT ctx{};
  ctx.ContextFlags = CONTEXT_FLOATING_POINT;
  ctx.FloatSave.ControlWord = fpu->control;
  ctx.FloatSave.StatusWord = fpu->status;
  ctx.FloatSave.TagWord = fpu->tag;
  memcpy(ctx.FloatSave.RegisterArea, fpu->regs, 80);
  return w32dbg::SetThreadContext(WdHandleOf(threadHandle), &ctx) != FALSE;
}

// A threadKey of 0 means the current thread. info[0] becomes 1 for a suspended thread and info[1]
// receives its priority.
bool GetThreadInfo(uint32_t threadKey, RegSetRec* regs, FpuBlockRec* fpu, int32_t info[2]) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  uint32_t key = threadKey ? threadKey : wd_cur_tid;
  DbgProcessRec* p = FindProcess(wd_cur_pid);
  DbgThreadRec* t = FindThread(wd_cur_pid, key);
  if (!p || !t) return false;
  if (!GetRegisters(wd_cur_pid, key, regs, fpu)) return false;
  // The suspend count can be learned only by suspending, so the thread is suspended and resumed at
  // once. A thread that cannot be suspended is reported as suspended.
  DWORD before = w32dbg::SuspendThread(t->handle);
  if (before != DWORD(-1)) w32dbg::ResumeThread(t->handle);
  info[0] = (before == DWORD(-1) || before > 0) ? 1 : 0;
  int prio = GetThreadPriority(t->handle);
  info[1] = prio == THREAD_PRIORITY_ERROR_RETURN ? THREAD_PRIORITY_NORMAL : prio;
  // The keys form a ring: the last thread leads back to the first, and a lone thread names itself.
  // A caller walking them must stop when it meets its starting key.
  regs->nextThreadKey = t->next ? t->next->id : p->threads->id;
  return true;
}

void StoreDebugRegs(const DebugRegBlock* block) { wd_debug_regs = *block; }
uint32_t DebugStatus() { return wd_dr6; }
const DebugRegBlock& KeptDebugRegs() { return wd_debug_regs; }
DWORD SuspendThreadRec(const RegSetRec* rec) { return w32dbg::SuspendThread(WdHandleOf(rec->handle)); }
DWORD ResumeThreadRec(const RegSetRec* rec) { return w32dbg::ResumeThread(WdHandleOf(rec->handle)); }

uint32_t CurrentThreadId() { return wd_cur_tid; }
uint32_t CurrentProcessId() { return wd_cur_pid; }
HANDLE CurrentProcessHandle() { return wd_cur_process; }

// Ids that are not in the lists are still stored, but their handles become null.
void SelectThread(uint32_t processId, uint32_t threadId) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  wd_cur_pid = processId;
  wd_cur_tid = threadId;
  DbgProcessRec* p = FindProcess(processId);
  DbgThreadRec* t = FindThread(processId, threadId);
  wd_cur_process = p ? p->handle : nullptr;
  wd_cur_thread = t ? t->handle : nullptr;
}

DbgProcessRec* Processes() { return wd_processes; }

DllSnapshot* SnapshotDlls() {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  auto* s = new DllSnapshot;
  s->count = 0;
  // More DLLs than the block holds: the newest 2049 are listed.
  for (DbgDllRec* d = wd_dlls; d && s->count < 2049; d = d->next)
    s->entries[s->count++] = {d->name.c_str(), d->image};
  return s;
}
void FreeSnapshot(DllSnapshot* snapshot) { delete snapshot; }

// Compares the whole recorded name without regard to case, newest DLL first. A null or unknown
// name gives 0, and out may be null.
uint32_t FindDllBase(const char* name, uint32_t* out) {
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  uint32_t found = 0;
  for (DbgDllRec* d = wd_dlls; d && name; d = d->next) {
    if (lstrcmpiA(d->name.c_str(), name) == 0) {
      found = d->image;
      break;
    }
  }
  if (out) *out = found;
  return found;
}

uint32_t LastExceptionCode() { return wd_last_exception; }
uint32_t LastExitCode() { return wd_exit_code; }

// Leaves out unchanged if the code is not in the table; a name longer than the buffer is cut.
bool ExceptionName(uint32_t code, char* out, size_t size) {
  const DbgOptions::ExceptionEntry* table = nullptr;
  int n = DbgOptions::GetExceptionTable(&table);
  for (int i = 0; i < n; ++i) {
    if (table[i].code == code) {
      if (out && size) snprintf(out, size, "%s", table[i].name ? table[i].name : "");
      return true;
    }
  }
  return false;
}

const char* DebugText() { return wd_debug_text; }
uint32_t RememberedImage() { return wd_remembered_image; }

void ShowMessage(const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  MessageBoxA(nullptr, text, "Vantorixland Win32 DBGR", MB_ICONINFORMATION);
}

void WarningBox(const char* message) {
  LogoWin::Close();
  const char* caption = "";
  HMODULE crest = GetModuleHandleA("crest");
  // A copy that is already loaded is used first. If the library or its export is missing, the
  // message is shown all the same.
  if (!crest) crest = LoadLibraryA("crest.DLL");
  if (crest) {
    auto fn = reinterpret_cast<CrestCaptionProc>(GetProcAddress(crest, MAKEINTRESOURCEA(kCrestGetProductCaption)));
    if (fn && fn()) caption = fn();
  }
  MessageBoxA(nullptr, message, caption, MB_TASKMODAL | MB_ICONWARNING);
}

// Returns the previous handler so that a caller can put it back later.
FatalHandler SetFatalHandler(FatalHandler handler) {
  FatalHandler old = std::move(wd_fatal_handler);
  wd_fatal_handler = std::move(handler);
  return old;
}

// Does not return: if the handler comes back, FatalFailure is thrown, so code after a failed
// Require never runs.
void FatalError(int code, const char* message) {
  LogoWin::Close();
  WnClass::AssertDialog(code, message);
  if (wd_main_window) {
    HWND w = wd_main_window;
    // Cleared before the window is destroyed, because DestroyWindow sends messages at once and a
    // failure inside them would otherwise destroy it a second time.
    wd_main_window = nullptr;
    DestroyWindow(w);
  }
  if (wd_fatal_handler) wd_fatal_handler(code, message);
  // The program's handler ends it; the kernel never ends the process itself.
  throw FatalFailure{code};
}

void Require(bool condition, int code, const char* message) {
  if (!condition) FatalError(code, message);
}


void SetMainWindow(HWND wnd) { wd_main_window = wnd; }

// Right-aligns the number in width + 1 characters. For -5 with minus set and width 3 the digits
// give 5, the sign makes -5, and two blanks fill it up to four. The sign appears only if minus is
// set, whatever isSigned says.
void FormatNumber(bool isSigned, uint32_t value, int base, bool minus, int width, char* buffer, int length) {
  if (!buffer || length <= 0) return;
  if (base < 2 || base > 36) base = 10;
  uint32_t mag = value;
  if (isSigned && static_cast<int32_t>(value) < 0) mag = 0u - value;  // 0x80000000 stays 2^31
  // The longest case is base 2 with 32 digits, which fits.
  char digits[40];
  int n = 0;
  do {
    uint32_t d = mag % uint32_t(base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    mag /= uint32_t(base);
  } while (mag);
  std::string text;
  if (minus) text += '-';
  while (n) text += digits[--n];
  int field = width + 1;
  if (static_cast<int>(text.size()) < field) text.insert(0, size_t(field) - text.size(), ' ');
  // Text that is too long loses its right end. The terminator is written only if a byte is left
  // for it, so a completely filled buffer has none.
  int out = std::min<int>(static_cast<int>(text.size()), length);
  memcpy(buffer, text.data(), size_t(out));
  if (out < length) buffer[out] = 0;
}

void IntToText(int16_t value, int width, char* buffer, int length) {
  FormatNumber(true, static_cast<uint32_t>(int32_t(value)), 10, value < 0, width, buffer, length);
}
void UIntToText(uint16_t value, int width, char* buffer, int length) {
  FormatNumber(false, value, 10, false, width, buffer, length);
}
void UIntToTextBase(uint16_t value, int base, int width, char* buffer, int length) {
  FormatNumber(false, value, base, false, width, buffer, length);
}

// Blanks may stand before and after the sign, so "- 12" gives -12, but not after the digits.
// Letters count from 10, so 1f in base 16 gives 31. out is untouched on failure.
bool ParseNumber(int length, const char* text, int base, int32_t* out) {
  int i = 0;
  auto more = [&] { return i < length && text[i]; };
  while (more() && text[i] == ' ') ++i;
  bool neg = false;
  if (more() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  while (more() && text[i] == ' ') ++i;
  if (!more()) return false;
  int64_t v = 0;
  bool any = false;
  while (more()) {
    char c = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'Z')
      d = c - 'A' + 10;
    else
      return false;
    if (d >= base) return false;
    v = v * base + d;
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is. The
    // limit applies before the sign, which makes -2147483647 the lowest result.
    if (v > 0x7FFFFFFF) return false;
    any = true;
    ++i;
  }
  if (!any) return false;
  *out = static_cast<int32_t>(neg ? -v : v);
  return true;
}

// A null text or a value outside -32768 to 32767 sets ok to false and leaves out as it was.
void ParseInt16(int length, const char* text, int16_t* out, bool* ok) {
  std::string copy(text ? text : "", text ? strnlen(text, size_t(std::max(length, 0))) : 0);
  int32_t v = 0;
  *ok = ParseNumber(static_cast<int>(copy.size()), copy.c_str(), 10, &v) && v >= -32768 && v <= 32767;
  if (*ok) *out = static_cast<int16_t>(v);
}

void InitTargetCaps() {
  static const uint8_t kCaps[7] = {1, 0, 0, 0, 0, 2, 2};
  memcpy(wd_target_caps, kCaps, 7);
}
const uint8_t* TargetCaps() { return wd_target_caps; }

void Init() {
  wd_main_window = nullptr;
  std::lock_guard<std::recursive_mutex> g(wd_lists);
  FreeProcesses();
  FreeDlls();
  // The records are dropped without restoring any code, because FreeProcesses has already cleared
  // the process handle needed for writing.
  while (wd_patches) {
    BreakInPatch* p = wd_patches;
    wd_patches = p->next;
    delete p;
  }
  wd_cur_pid = wd_cur_tid = 0;
  wd_starting = false;
  wd_running = false;
  wd_breakin = false;
  wd_last_exception = 0;
  wd_remembered_image = 0;  // a fresh debugger has no image to give a start that reports none
  wd_debug_text[0] = 0;
  wd_debug_regs = DebugRegBlock{};
  wd_dr6 = 0;
}

}  // namespace Win32Dbg
