// The ptrace back end: for machines whose kernel runs i386 code. pe-run runs natively as a traced
// process; the events come from the same markers as under the emulator, with real breakpoints
// (hidden from memory reads), the processor's trap flag and its debug registers. It is offered
// only where a probe shows that an i386 program really runs as 32-bit code (not through an
// emulator registered with the kernel for such programs).
#include "backend.h"
#include "markers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <thread>


namespace w32dbg {
namespace {

#if defined(__x86_64__)

constexpr uint64_t kPtUserCode32 = 0x23;  // the 32-bit user code segment of x86-64 Linux

// Takes the runner's path from PF_PERUN; an unset or empty variable falls back to the path built
// in, where there is one. The result can therefore still be null or empty, and both callers check
// for that.
const char* PtRunner() {
  const char* perun = getenv("PF_PERUN");
#ifdef PF_W32DBG_PERUN
  if (!perun || !*perun) perun = PF_W32DBG_PERUN;
#endif
  return perun;
}

// Runs pe-run without arguments under ptrace and looks at its code segment at the first stop.
bool PtProbe() {
  const char* perun = PtRunner();
  if (!perun || access(perun, X_OK) != 0) return false;
  // The child asks to be traced, so a successful execve stops it with SIGTRAP before the new image
  // runs an instruction, and the parent reads cs at that stop. If execve fails, the child exits
  // with 127, WIFSTOPPED is false and the answer stays false.
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    char* argv[] = {const_cast<char*>(perun), nullptr};
    execve(perun, argv, environ);
    // _exit, not exit: the forked copy must not run the parent's exit handlers or flush its
    // buffered output a second time.
    _exit(127);
  }
  int st = 0;
  bool native = false;
  if (waitpid(pid, &st, 0) == pid && WIFSTOPPED(st)) {
    // A 64-bit emulator started in place of the runner stops with another selector in cs, so the
    // comparison fails for it.
    user_regs_struct r{};
    if (ptrace(PTRACE_GETREGS, pid, nullptr, &r) == 0) native = r.cs == kPtUserCode32;
  }
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
  return native;
}

// What the back end keeps for one thread of the traced process, keyed by its Linux thread id in
// threads_.
struct PtThread {
  // Suspend count. While any thread's count is nonzero, serviceLoop does not call resumeAll.
  DWORD suspend = 0;
  bool stopped = false;  // in a ptrace stop
  // The trap flag as the debugger sees it. It is kept out of the real EFlags: getContext mixes it
  // in, setContext takes it out, and resumeAll turns it into PTRACE_SINGLESTEP.
  bool trap = false;
};

// One service thread launches the program and then runs serviceLoop, which alternates between two
// states: stopped, where it runs queued jobs and waits for permission to resume, and running,
// where it polls for wait statuses. The public calls wrap their work in run(), which hands it to
// that thread. onStop turns a status into events, and continueEvent sets wantRun_ once the queue
// is empty. The shared state is guarded by m_ after start has returned.
class PtraceBackend : public QueuedBackend {
 public:
  // The loop is told to quit and joined first, because it uses mem_ and the process until it
  // returns. Only then is a process that has not ended killed and reaped, and the memory file
  // closed.
  ~PtraceBackend() override {
    {
      std::lock_guard<std::mutex> lk(m_);
      quit_ = true;
      cv_.notify_all();
    }
    // No thread exists if start was never called or found no runner path, and joining then would
    // throw.
    if (service_.joinable()) service_.join();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      int st;
      while (waitpid(-1, &st, __WALL) > 0) {
      }
    }
    if (mem_ >= 0) close(mem_);
  }
  const char* name() const override { return "ptrace"; }

  // Blocks until launch has succeeded or failed on the service thread. That wait also keeps req
  // and error alive while the lambda uses them by reference. The error stays ERROR_FILE_NOT_FOUND
  // unless launch sets a more exact one.
  bool start(const StartRequest& req, DWORD& pid, DWORD& tid, DWORD& error) override {
    error = ERROR_FILE_NOT_FOUND;
    std::string perun = PtRunner() ? PtRunner() : "";
    if (perun.empty()) return false;
    // Everything that traces runs on the service thread (ptrace answers only the tracer).
    service_ = std::thread([&, perun] {
      bool good = launch(perun, req, error);
      {
        std::lock_guard<std::mutex> lk(m_);
        startDone_ = true;
        startOk_ = good;
      }
      cv_.notify_all();
      if (good) serviceLoop();
    });
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [&] { return startDone_; });
    if (!startOk_) return false;
    pid = DWORD(pid_);
    // On Linux the main thread's id equals the process id.
    tid = DWORD(pid_);
    return true;
  }

  // Answers the event last handed out. Depending on takeLast, the program gets a second-chance
  // event while still stopped, has its signal passed on, or simply goes on.
  bool continueEvent(DWORD status) override {
    bool ok = true;
    run([&] {
      DEBUG_EVENT second;
      Continued how = takeLast(status, second);
      if (how == Continued::NoEvent) {
        ok = false;
        return;
      }
      // By default the signal is swallowed: the program never sees an exception that the debugger
      // has handled.
      deliver_ = 0;
      if (how == Continued::SecondChance) {
        events_.push_back(second);
        cv_.notify_all();
        return;
      }
      // Steps and markers leave lastSignal_ at 0, so SIGTRAP stands in for them.
      if (how == Continued::Signal) deliver_ = lastSignal_ ? lastSignal_ : SIGTRAP;
      // The process runs only when nothing is left to report. After launch three events are
      // queued: the first two continues only move on to the next event, and the third one sets
      // wantRun_.
      if (!events_.empty() || exited_) return;
      wantRun_ = true;
    });
    return ok;
  }

  // Fills every register group whatever the flags ask for. Returns false for an unknown thread or
  // one that ptrace cannot read; the count check also keeps threads_[tid] below from creating an
  // entry.
  bool getContext(DWORD tid, CONTEXT& c) override {
    bool ok = false;
    run([&] {
      user_regs_struct r{};
      if (!threads_.count(tid) || ptrace(PTRACE_GETREGS, tid, nullptr, &r) != 0) return;
      c = CONTEXT{};
      c.Eax = DWORD(r.rax);
      c.Ebx = DWORD(r.rbx);
      c.Ecx = DWORD(r.rcx);
      c.Edx = DWORD(r.rdx);
      c.Esi = DWORD(r.rsi);
      c.Edi = DWORD(r.rdi);
      c.Ebp = DWORD(r.rbp);
      c.Esp = DWORD(r.rsp);
      c.Eip = DWORD(r.rip);
      c.EFlags = (DWORD(r.eflags) & ~W32DBG_EFLAGS_TRAP) | (threads_[tid].trap ? W32DBG_EFLAGS_TRAP : 0);
      c.SegCs = DWORD(r.cs);
      c.SegSs = DWORD(r.ss);
      c.SegDs = DWORD(r.ds);
      c.SegEs = DWORD(r.es);
      c.SegFs = DWORD(r.fs);
      c.SegGs = DWORD(r.gs);
      user_fpregs_struct f{};
      if (ptrace(PTRACE_GETFPREGS, tid, nullptr, &f) == 0) {
        c.FloatSave.ControlWord = f.cwd;
        c.FloatSave.StatusWord = f.swd;
        // The saved form keeps one bit per register; the full tag word has two.
        DWORD tag = 0;
        // Example: ftw 0x80 means that only register 7 is in use. Registers 0 to 6 each get the
        // pair 11 (empty) and register 7 gets 00, so the tag word is 0x3FFF.
        for (int i = 0; i < 8; ++i) tag |= ((f.ftw >> i) & 1 ? 0u : 3u) << (2 * i);
        c.FloatSave.TagWord = tag;
        c.FloatSave.ErrorOffset = DWORD(f.rip);
        c.FloatSave.DataOffset = DWORD(f.rdp);
        // Each register takes 16 bytes in st_space but only 10 in RegisterArea, the size of an
        // 80-bit value.
        for (int i = 0; i < 8; ++i) memcpy(c.FloatSave.RegisterArea + 10 * i, reinterpret_cast<BYTE*>(f.st_space) + 16 * i, 10);
      }
      DWORD* dr[6] = {&c.Dr0, &c.Dr1, &c.Dr2, &c.Dr3, &c.Dr6, &c.Dr7};
      // DR4 and DR5 are skipped: they are reserved names without state of their own.
      int idx[6] = {0, 1, 2, 3, 6, 7};
      for (int i = 0; i < 6; ++i) {
        // PTRACE_PEEKUSER returns the value itself, so -1 can be a valid register. Only errno,
        // cleared beforehand, tells a failure.
        errno = 0;
        long v = ptrace(PTRACE_PEEKUSER, tid, offsetof(struct user, u_debugreg) + idx[i] * sizeof(long), nullptr);
        if (errno == 0) *dr[i] = DWORD(v);
      }
      ok = true;
    });
    return ok;
  }

  // Writes the integer, floating-point and debug registers without looking at ContextFlags, so c
  // must be complete in all of them. The current registers are read first, which keeps the segment
  // registers as they are.
  bool setContext(DWORD tid, const CONTEXT& c) override {
    bool ok = false;
    run([&] {
      user_regs_struct r{};
      if (!threads_.count(tid) || ptrace(PTRACE_GETREGS, tid, nullptr, &r) != 0) return;
      r.rax = c.Eax;
      r.rbx = c.Ebx;
      r.rcx = c.Ecx;
      r.rdx = c.Edx;
      r.rsi = c.Esi;
      r.rdi = c.Edi;
      r.rbp = c.Ebp;
      r.rsp = c.Esp;
      r.rip = c.Eip;
      // The flag is kept in threads_ instead, and the next resumeAll makes the step.
      r.eflags = c.EFlags & ~W32DBG_EFLAGS_TRAP;
      threads_[tid].trap = (c.EFlags & W32DBG_EFLAGS_TRAP) != 0;
      if (ptrace(PTRACE_SETREGS, tid, nullptr, &r) != 0) return;
      user_fpregs_struct f{};
      if (ptrace(PTRACE_GETFPREGS, tid, nullptr, &f) == 0) {
        f.cwd = uint16_t(c.FloatSave.ControlWord);
        f.swd = uint16_t(c.FloatSave.StatusWord);
        // The reverse of the conversion in getContext: a pair other than 11 sets the register's
        // bit, so 0x3FFF gives 0x80 again.
        uint16_t ftw = 0;
        for (int i = 0; i < 8; ++i)
          if (((c.FloatSave.TagWord >> (2 * i)) & 3) != 3) ftw |= uint16_t(1u << i);
        f.ftw = ftw;
        for (int i = 0; i < 8; ++i) memcpy(reinterpret_cast<BYTE*>(f.st_space) + 16 * i, c.FloatSave.RegisterArea + 10 * i, 10);
        ptrace(PTRACE_SETFPREGS, tid, nullptr, &f);
      }
      // Debug registers: DR7 last, so that no slot is enabled with an old address.
      const DWORD vals[6] = {c.Dr0, c.Dr1, c.Dr2, c.Dr3, c.Dr6, c.Dr7};
      const int idx[6] = {0, 1, 2, 3, 6, 7};
      for (int i = 0; i < 6; ++i)
        ptrace(PTRACE_POKEUSER, tid, offsetof(struct user, u_debugreg) + idx[i] * sizeof(long), (void*)(uintptr_t)vals[i]);
      ok = true;
    });
    return ok;
  }

  // Returns how many bytes could be read, which is less than n when the range runs into unmapped
  // memory.
  size_t readMemory(TADDR addr, void* buf, size_t n) override {
    size_t got = 0;
    run([&] {
      got = rawRead(addr, buf, n);
      // The layer's own breakpoints are not the program's bytes.
      BYTE* b = static_cast<BYTE*>(buf);
      // Only bytes really read are replaced. Once launch is done the marker is the only entry
      // left, since the one at the program's entry has been removed.
      for (auto& [a, orig] : internal_)
        if (a >= addr && a < addr + got) b[a - addr] = orig;
    });
    return got;
  }

  size_t writeMemory(TADDR addr, const void* buf, size_t n) override {
    size_t put = 0;
    run([&] {
      // A copy, because buf is const and bytes under internal breakpoints are exchanged before the
      // write.
      std::vector<BYTE> data(static_cast<const BYTE*>(buf), static_cast<const BYTE*>(buf) + n);
      // A write over an internal breakpoint changes the byte kept for it; the 0xCC stays.
      for (auto& [a, orig] : internal_)
        if (a >= addr && a < addr + n) {
          orig = data[a - addr];
          data[a - addr] = 0xCC;
        }
      ssize_t w = mem_ >= 0 ? pwrite(mem_, data.data(), n, off_t(addr)) : -1;
      put = w > 0 ? size_t(w) : 0;
    });
    return put;
  }

  // Returns the count before the call, or -1 for an unknown thread. If the program is running,
  // run() has the loop break in first; the count then keeps it from being resumed.
  DWORD suspend(DWORD tid) override {
    DWORD prev = (DWORD)-1;
    run([&] {
      auto it = threads_.find(tid);
      if (it != threads_.end()) prev = it->second.suspend++;
    });
    return prev;
  }

  // Returns the count before the call; at 0 it stays 0. After two suspends the resumes return 2
  // and 1, and after the second one the loop finds no held thread and resumes the program if
  // wantRun_ is set.
  DWORD resume(DWORD tid) override {
    DWORD prev = (DWORD)-1;
    run([&] {
      auto it = threads_.find(tid);
      if (it == threads_.end()) return;
      prev = it->second.suspend;
      if (prev) --it->second.suspend;
    });
    return prev;
  }

  // Kills and reaps the process here and queues the exit event itself, because the wait status
  // would report SIGKILL instead of the code asked for. Returns false if the process has already
  // ended.
  bool terminate(UINT code) override {
    bool ok = false;
    run([&] {
      if (exited_) return;
      kill(pid_, SIGKILL);
      int st;
      // Reaps until no child is left, so the loop does not find a second end to report.
      while (waitpid(-1, &st, __WALL) > 0) {
      }
      exited_ = true;
      wantRun_ = false;
      DEBUG_EVENT ev{};
      ev.dwDebugEventCode = EXIT_PROCESS_DEBUG_EVENT;
      ev.dwThreadId = DWORD(pid_);
      ev.u.ExitProcess.dwExitCode = code;
      events_.push_back(ev);
      cv_.notify_all();
      ok = true;
    });
    return ok;
  }

 private:
  // Reads memory as it is, 0xCC bytes included. pread may return less than asked, so it goes on
  // until n bytes are there or a read gives nothing.
  size_t rawRead(TADDR addr, void* buf, size_t n) {
    if (mem_ < 0) return 0;
    size_t got = 0;
    while (got < n) {
      ssize_t r = pread(mem_, static_cast<BYTE*>(buf) + got, n - got, off_t(addr + got));
      if (r <= 0) break;
      got += size_t(r);
    }
    return got;
  }

  // Saves the original byte before writing 0xCC, so that unplant and readMemory can give it back.
  // Nothing is recorded on failure.
  bool plant(TADDR addr) {
    BYTE orig = 0, cc = 0xCC;
    if (rawRead(addr, &orig, 1) != 1 || pwrite(mem_, &cc, 1, off_t(addr)) != 1) return false;
    internal_[addr] = orig;
    return true;
  }

  void unplant(TADDR addr) {
    auto it = internal_.find(addr);
    if (it == internal_.end()) return;
    pwrite(mem_, &it->second, 1, off_t(addr));
    internal_.erase(it);
  }

  // field is a byte offset into user_regs_struct, whose members are 8 bytes wide: rip at offset
  // 128 becomes word 16. Gives 0 if the registers cannot be read.
  DWORD reg(pid_t tid, size_t field) {
    user_regs_struct r{};
    ptrace(PTRACE_GETREGS, tid, nullptr, &r);
    return DWORD(reinterpret_cast<unsigned long long*>(&r)[field / sizeof(unsigned long long)]);
  }

  void setEip(pid_t tid, DWORD eip) {
    user_regs_struct r{};
    if (ptrace(PTRACE_GETREGS, tid, nullptr, &r) == 0) {
      r.rip = eip;
      ptrace(PTRACE_SETREGS, tid, nullptr, &r);
    }
  }

  // Reads n little-endian 32-bit words; one not read in full becomes 0. This matters in launch,
  // which asks for 8 words before it knows the kind, while other records are shorter.
  void readRecord(DWORD addr, DWORD* out, int n) {
    std::vector<BYTE> raw(4 * size_t(n));
    size_t got = rawRead(addr, raw.data(), raw.size());
    for (int i = 0; i < n; ++i)
      out[i] = size_t(4 * i + 4) <= got ? raw[4 * i] | raw[4 * i + 1] << 8 | raw[4 * i + 2] << 16 | DWORD(raw[4 * i + 3]) << 24 : 0;
  }

  // On the service thread: starts pe-run traced and runs it to the program's entry.
  bool launch(const std::string& perun, const StartRequest& req, DWORD& error) {
    std::vector<std::string> args = {perun, req.hostPath, req.commandLine};
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.push_back(*e);
    for (auto& add : req.environment) envs.push_back(add);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      if (!req.currentDirectory.empty() && chdir(req.currentDirectory.c_str()) != 0) _exit(127);
      TakeStandardDescriptors(req);
      std::vector<char*> argv, envp;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      for (auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execve(perun.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    pid_ = pid;
    int st = 0;
    // This is the stop that execve causes. A child that failed in chdir or execve has exited
    // instead.
    if (waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st)) return false;
    // New threads are traced from their creation, the process dies with its tracer, and a later
    // execve is reported as an event of its own rather than as a plain SIGTRAP.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           (void*)(uintptr_t)(PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/mem", int(pid));
    // Opened only after the execve stop: the descriptor stays tied to the address space that
    // exists when it is opened.
    mem_ = open(path, O_RDWR | O_CLOEXEC);
    threads_[DWORD(pid)].stopped = true;
    BYTE head[10];
    DWORD pc = reg(pid, offsetof(user_regs_struct, rip));
    // Ten bytes at the entry of the runner: the magic number starts at offset 2 and the marker's
    // address at offset 6. A runner without the magic is refused before anything is written into
    // it.
    if (rawRead(pc, head, sizeof head) != sizeof head) return false;
    DWORD magic, marker;
    memcpy(&magic, head + 2, 4);
    memcpy(&marker, head + 6, 4);
    if (magic != PERUN_MAGIC || !plant(marker)) return false;
    marker_ = marker;
    for (;;) {
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      if (waitpid(pid, &st, __WALL) != pid || !WIFSTOPPED(st) || WSTOPSIG(st) != SIGTRAP) {
        error = ERROR_BAD_EXE_FORMAT;
        return false;
      }
      // int3 leaves eip one past the marker. The program later goes on from there without the byte
      // being restored, so the marker routine must begin with a one-byte instruction that can be
      // left out.
      if (reg(pid, offsetof(user_regs_struct, rip)) != marker_ + 1) continue;
      DWORD kind = reg(pid, offsetof(user_regs_struct, rax));
      DWORD rec[8] = {};
      readRecord(reg(pid, offsetof(user_regs_struct, rdx)), rec, 8);
      if (kind == PERUN_FAILED) {
        error = ERROR_BAD_EXE_FORMAT;
        return false;
      }
      if (kind != PERUN_START) continue;
      entry_ = rec[1];
      DEBUG_EVENT cp, k32;
      MarkerStartEvents(rec, DWORD(pid), cp, k32);
      events_.push_back(cp);
      events_.push_back(k32);
      break;
    }
    // A second internal breakpoint lets the runner finish its own work up to the program's entry.
    // It is removed and eip moved back, so the debugger finds the program at its first instruction
    // with its own byte there.
    if (!plant(entry_)) return false;
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    if (waitpid(pid, &st, __WALL) != pid || !WIFSTOPPED(st) || reg(pid, offsetof(user_regs_struct, rip)) != entry_ + 1)
      return false;
    unplant(entry_);
    setEip(pid, entry_);
    events_.push_back(MakeExceptionEvent(DWORD(pid), EXCEPTION_BREAKPOINT, entry_));
    lastTid_ = DWORD(pid);
    return true;
  }

  // Runs job on the service thread and waits for it; the wait keeps the references in the queued
  // lambda valid. Jobs run with m_ held, so a call made from the service thread runs at once
  // instead of locking again. After quit_ or dead_ the job is dropped and the caller's result
  // keeps its initial value. Needs a start that succeeded, as only serviceLoop empties the queue.
  void run(const std::function<void()>& job) {
    if (std::this_thread::get_id() == service_.get_id()) {
      job();
      return;
    }
    std::unique_lock<std::mutex> lk(m_);
    if (quit_ || dead_) return;
    bool done = false;
    jobs_.push_back([&] {
      job();
      done = true;
    });
    cv_.notify_all();
    jobCv_.wait(lk, [&] { return done || dead_; });
  }

  // Remembers the signal behind the event so that continueEvent can deliver it if the debugger
  // does not handle the exception; 0 means there is none.
  void exception(DWORD tid, DWORD code, DWORD at, int sig) {
    lastSignal_ = sig;
    push(MakeExceptionEvent(tid, code, at));
  }

  // Clearing wantRun_ holds the program until continueEvent answers. lastTid_ tells resumeAll
  // which thread a signal belongs to.
  void push(const DEBUG_EVENT& ev) {
    lastTid_ = ev.dwThreadId;
    events_.push_back(ev);
    wantRun_ = false;
    cv_.notify_all();
  }

  // Resumes every stopped thread; the thread with the trap flag steps.
  void resumeAll() {
    for (auto& [tid, t] : threads_) {
      if (!t.stopped) continue;
      // The signal goes only to the thread that raised the last event; the others resume without
      // one.
      int sig = tid == lastTid_ ? deliver_ : 0;
      ptrace(t.trap ? PTRACE_SINGLESTEP : PTRACE_CONT, pid_t(tid), nullptr, (void*)(uintptr_t)sig);
      // Lets onStop tell the SIGTRAP of this step from other traps.
      if (t.trap) stepping_ = tid;
      t.stopped = false;
    }
    deliver_ = 0;
    running_ = true;
  }

  // Turns one wait status into events, or carries on.
  void onStop(pid_t w, int st) {
    DWORD tid = DWORD(w);
    if (WIFEXITED(st) || WIFSIGNALED(st)) {
      threads_.erase(tid);
      // The end of another thread makes no event here; its exit marker is what reports it. The end
      // of the main thread is the end of the process.
      if (w != pid_) return;
      exited_ = true;
      // A wait status keeps only 8 bits of the exit code. If the marker gave 0x101 and the status
      // says 1, the low bytes agree and 0x101 is reported; if they differ, the status wins. Death
      // by a signal becomes the matching exception code.
      push(MakeExitProcessEvent(
          tid, WIFEXITED(st) ? (haveExit_ && (exitCode_ & 0xFF) == DWORD(WEXITSTATUS(st)) ? exitCode_ : DWORD(WEXITSTATUS(st)))
                             : ExceptionCodeOfSignal(WTERMSIG(st))));
      return;
    }
    if (!WIFSTOPPED(st)) return;
    PtThread& t = threads_[tid];
    t.stopped = true;
    running_ = false;
    int sig = WSTOPSIG(st);
    // A ptrace event has its number above bit 15 of the status; there an ordinary SIGTRAP has 0.
    if (sig == SIGTRAP && (st >> 16) == PTRACE_EVENT_CLONE) {
      unsigned long child = 0;
      ptrace(PTRACE_GETEVENTMSG, w, nullptr, &child);
      threads_[DWORD(child)];  // reported by pe-run's thread-start marker
      wantRun_ = true;
      return;
    }
    // The loop's own break-in is not reported. The queued jobs run in the stopped state before
    // wantRun_ takes effect. If another stop comes first, interrupted_ stays set, so the SIGSTOP
    // is still recognised when it arrives later.
    if (sig == SIGSTOP && interrupted_) {
      interrupted_ = false;
      wantRun_ = wasRunning_;
      return;
    }
    DWORD eip = reg(w, offsetof(user_regs_struct, rip));
    if (sig == SIGTRAP) {
      if (eip == marker_ + 1) {
        DWORD kind = reg(w, offsetof(user_regs_struct, rax));
        DWORD rec[2] = {};
        readRecord(reg(w, offsetof(user_regs_struct, rdx)), rec, 2);
        DEBUG_EVENT ev;
        // The exit marker makes no event: its code is kept until the process really ends, and the
        // program goes on.
        if (!MarkerEvent(kind, tid, rec, ev)) {
          if (kind == PERUN_EXIT) {
            exitCode_ = rec[0];
            haveExit_ = true;
          }
          wantRun_ = true;
          return;
        }
        lastSignal_ = 0;
        push(ev);
        return;
      }
      if (stepping_ == tid) {
        stepping_ = 0;
        // A request covers one step, so the next getContext shows the flag cleared.
        t.trap = false;
        exception(tid, EXCEPTION_SINGLE_STEP, eip, 0);
        return;
      }
      errno = 0;
      long dr6 = ptrace(PTRACE_PEEKUSER, w, offsetof(struct user, u_debugreg) + 6 * sizeof(long), nullptr);
      // The low four bits of DR6 name the debug register slots that were hit.
      if (errno == 0 && (dr6 & 0xF)) {
        exception(tid, EXCEPTION_SINGLE_STEP, eip, 0);
        return;
      }
      BYTE prev = 0;
      // Read with rawRead, because readMemory hides internal breakpoints. The exception address is
      // the 0xCC itself while eip stays one past it: a breakpoint at 0x401010 leaves eip at
      // 0x401011.
      if (rawRead(eip - 1, &prev, 1) == 1 && prev == 0xCC) {
        exception(tid, EXCEPTION_BREAKPOINT, eip - 1, SIGTRAP);
        return;
      }
    }
    exception(tid, ExceptionCodeOfSignal(sig), eip, sig);
  }

  // Holds m_ except while it polls and sleeps, so callers can queue work while the program runs.
  void serviceLoop() {
    std::unique_lock<std::mutex> lk(m_);
    while (!quit_) {
      if (!running_ || exited_) {
        // Jobs run only while the loop counts the program as stopped or ended, since ptrace
        // requests need a stopped thread.
        while (!jobs_.empty()) {
          auto job = std::move(jobs_.front());
          jobs_.pop_front();
          job();
          jobCv_.notify_all();
        }
        auto held = [&] {
          for (auto& [tid, t] : threads_)
            if (t.suspend) return true;
          return false;
        };
        if (wantRun_ && !held() && !exited_) {
          resumeAll();
          continue;
        }
        cv_.wait_for(lk, std::chrono::milliseconds(50),
                     [&] { return quit_ || !jobs_.empty() || (wantRun_ && !held() && !exited_); });
        continue;
      }
      if (!jobs_.empty() && !interrupted_) {
        // Break in: stop the process so the job can use ptrace.
        interrupted_ = true;
        wasRunning_ = true;
        kill(pid_, SIGSTOP);
      }
      lk.unlock();
      int st = 0;
      // WNOHANG, because a blocking wait would not notice new jobs or quit_. The short sleep keeps
      // the polling from using a whole processor.
      pid_t w = waitpid(-1, &st, __WALL | WNOHANG);
      if (w == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      lk.lock();
      if (w > 0) onStop(w, st);
      // With no child left no stop can come any more, so callers waiting in run() are released and
      // later ones return at once.
      if (w < 0 && errno == ECHILD) {
        exited_ = true;
        dead_ = true;
        jobCv_.notify_all();
      }
    }
    jobCv_.notify_all();
  }

  pid_t pid_ = -1;
  int mem_ = -1;
  std::thread service_;
  // Signals finished jobs to run(); cv_ announces new events, new jobs and the end of start.
  std::condition_variable jobCv_;
  std::deque<std::function<void()>> jobs_;
  // exited_ means that the process has ended, yet the loop still serves jobs; dead_ means that
  // jobs are no longer served.
  bool quit_ = false, dead_ = false, exited_ = false;
  bool startDone_ = false, startOk_ = false;
  // running_ is the state since the last resume or stop, wantRun_ the wish to resume, which a
  // suspended thread can delay.
  bool running_ = false, wantRun_ = false, interrupted_ = false, wasRunning_ = false, haveExit_ = false;
  // lastSignal_ belongs to the latest event; deliver_ is what the next resumeAll passes on.
  int lastSignal_ = 0, deliver_ = 0;
  DWORD lastTid_ = 0, stepping_ = 0, marker_ = 0, entry_ = 0, exitCode_ = 0;
  std::map<DWORD, PtThread> threads_;
  // Address of each internal breakpoint and the program's own byte under it.
  std::map<TADDR, BYTE> internal_;
};

#endif

}  // namespace

// Returns null where i386 code does not run natively. The probe starts a process, so its answer is
// kept for the life of this one.
std::unique_ptr<Backend> MakePtraceBackend() {
#if defined(__x86_64__)
  static const bool native = PtProbe();
  if (native) return std::make_unique<PtraceBackend>();
#endif
  return nullptr;
}

}  // namespace w32dbg
