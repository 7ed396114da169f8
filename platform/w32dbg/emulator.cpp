// The emulator back end: the program is a PE image run by pe-run inside the user-mode emulator
// (qemu-i386), whose debugging stub listens on a Unix socket in a private folder. One service
// thread owns the link; the other threads hand it jobs. Debug events are made from what the stub
// reports: pe-run's marker routine (an internal breakpoint of the stub, never a byte in memory)
// gives the start, debug strings, DLLs and threads; signals give exceptions; exit replies give
// the exit-process event.
#include "backend.h"
#include "gdbremote.h"
#include "markers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>


namespace w32dbg {
namespace {

// Registers in the stub's i386 layout: eax ecx edx ebx esp ebp esi edi eip eflags cs ss ds es fs
// gs (4 bytes each), st0-st7 (10 bytes each), fctrl fstat ftag fiseg fioff foseg fooff fop.
enum { EmR_EAX, EmR_ECX, EmR_EDX, EmR_EBX, EmR_ESP, EmR_EBP, EmR_ESI, EmR_EDI, EmR_EIP, EmR_EFLAGS,
       EmR_CS, EmR_SS, EmR_DS, EmR_ES, EmR_FS, EmR_GS };
// After gs the stub may send further system registers; the x87 block is found from the end
// (st0-st7, eight control words, xmm0-xmm7, mxcsr).
constexpr size_t kEmFromFpToEnd = 80 + 32 + 128 + 4;
constexpr size_t kEmMinRegs = 16 * 4 + kEmFromFpToEnd;

DWORD EmLe32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24; }
void EmPut32(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

struct EmRegs {
  std::vector<BYTE> bytes;  // as the stub sends them, cached while stopped
  std::vector<BYTE> stub;   // what the stub holds (as read or last written)
  bool dirty = false;
};

struct EmThread {
  bool trap = false;       // the trap flag as the debugger set it (kept by the layer)
  DWORD dr[8] = {};        // debug registers (emulated)
  DWORD suspend = 0;
};

class EmulatorBackend : public QueuedBackend {
 public:
  ~EmulatorBackend() override { shutdown(); }
  const char* name() const override { return "emulator"; }

  bool start(const StartRequest& req, DWORD& pid, DWORD& tid, DWORD& error) override {
    error = ERROR_FILE_NOT_FOUND;
    const char* perun = getenv("PF_PERUN");
#ifdef PF_W32DBG_PERUN
    if (!perun || !*perun) perun = PF_W32DBG_PERUN;
#endif
    if (!perun || access(perun, R_OK) != 0) return false;
    if (char* real = realpath(perun, nullptr)) {
      perunReal_ = real;
      free(real);
    }
    char tmpl[] = "/tmp/w32dbg-XXXXXX";
    const char* tmpdir = getenv("TMPDIR");
    std::string base = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/w32dbg-XXXXXX";
    std::vector<char> dirBuf(base.begin(), base.end());
    dirBuf.push_back(0);
    if (!mkdtemp(dirBuf.data())) {
      if (!mkdtemp(tmpl)) return false;
      dir_ = tmpl;
    } else {
      dir_ = dirBuf.data();
    }
    sock_ = dir_ + "/stub";
    const char* qemu = getenv("PF_QEMU_I386");
    std::string qemuPath = qemu && *qemu ? qemu : "qemu-i386";
    std::vector<std::string> args = {qemuPath, "-g", sock_, perun, req.hostPath, req.commandLine};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.push_back(*e);
    for (auto& add : req.environment) {
      std::string key = add.substr(0, add.find('=') + 1);
      for (auto it = envStore.begin(); it != envStore.end();)
        it = it->compare(0, key.size(), key) == 0 ? envStore.erase(it) : it + 1;
      envStore.push_back(add);
    }
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The emulator dies with the debugger: a debugger that ends without ending its program (a crash,
    // a kill) leaves no program running on its own. The child reports a failed start through a pipe
    // that closes by itself when the start succeeds.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
      cleanupDir();
      return false;
    }
    const pid_t parent = getpid();
    const char* cwd = req.currentDirectory.empty() ? nullptr : req.currentDirectory.c_str();
    pid_t child = fork();
    if (child == 0) {
      int err = 0;
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) err = ESRCH;
      if (!err && cwd && chdir(cwd) != 0) err = errno;
      if (!err) {
        TakeStandardDescriptors(req);
        execvpe(qemuPath.c_str(), argv.data(), envp.data());
        err = errno;
      }
      ssize_t w = write(report[1], &err, sizeof err);
      (void)w;
      _exit(127);
    }
    close(report[1]);
    int childErr = 0;
    ssize_t got = -1;
    if (child > 0) do {
        got = read(report[0], &childErr, sizeof childErr);
      } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (child <= 0 || got != 0) {
      if (child > 0) waitpid(child, nullptr, 0);
      cleanupDir();
      return false;
    }
    qemuPid_ = child;
    // A program that dies of a signal must not leave core files behind.
    rlimit noCore{0, 0};
    prlimit(child, RLIMIT_CORE, &noCore, nullptr);
    if (!link_.connect(sock_, 10000)) {
      shutdown();
      return false;
    }
    // The folder and its socket are not needed once connected.
    unlink(sock_.c_str());
    rmdir(dir_.c_str());
    dir_.clear();
    std::string r;
    if (link_.request("QStartNoAckMode", r) && r == "OK") link_.noAck = true;
    link_.request("qSupported:swbreak+;hwbreak+", r);
    // The first stop is at pe-run's entry: the marker's address follows the magic word.
    if (!link_.request("?", r) || !parseStop(r)) return fail();
    BYTE head[12];
    DWORD pc = threadReg(stopTid_, EmR_EIP);
    if (readRaw(pc, head, sizeof head) != sizeof head || EmLe32(head + 2) != PERUN_MAGIC) return fail();
    marker_ = EmLe32(head + 6);
    if (!link_.request("Z0," + hex(marker_) + ",1", r) || r != "OK") return fail();
    // Run to the start marker, then to the program's entry.
    for (;;) {
      if (!flushRegs()) return fail();
      invalidate();
      if (!link_.send("c") || !link_.receive(r, 30000) || !parseStop(r)) return fail();
      if (exited_) {
        error = ERROR_BAD_EXE_FORMAT;
        return fail();
      }
      if (stopSig_ != SIGTRAP || threadReg(stopTid_, EmR_EIP) != marker_) return fail();
      DWORD kind = threadReg(stopTid_, EmR_EAX);
      DWORD rec[8] = {};
      readRecord(threadReg(stopTid_, EmR_EDX), rec, 8);
      skipMarker();
      if (kind == PERUN_FAILED) {
        error = ERROR_BAD_EXE_FORMAT;
        return fail();
      }
      if (kind != PERUN_START) continue;
      imageBase_ = rec[0];
      perunLow_ = rec[4];
      entry_ = rec[1];
      mainTid_ = rec[7];
      DEBUG_EVENT cp, k32;
      MarkerStartEvents(rec, mainTid_, cp, k32);
      events_.push_back(cp);
      events_.push_back(k32);
      startBreak_ = MakeExceptionEvent(mainTid_, EXCEPTION_BREAKPOINT, entry_);
      break;
    }
    if (!link_.request("Z0," + hex(entry_) + ",1", r) || r != "OK" || !flushRegs()) return fail();
    invalidate();
    if (!link_.send("c") || !link_.receive(r, 30000) || !parseStop(r) || exited_ ||
        threadReg(stopTid_, EmR_EIP) != entry_) {
      return fail();
    }
    link_.request("z0," + hex(entry_) + ",1", r);
    threads_[mainTid_];
    events_.push_back(startBreak_);
    stopped_ = true;
    pid = DWORD(qemuPid_);
    tid = mainTid_;
    service_ = std::thread([this] { serviceLoop(); });
    return true;
  }

  bool continueEvent(DWORD status) override {
    bool ok = true;
    run([&] {
      DEBUG_EVENT second;
      Continued how = takeLast(status, second);
      if (how == Continued::NoEvent) {
        ok = false;
        return;
      }
      pendingSignal_ = 0;
      if (how == Continued::SecondChance) {
        // No handler in the program: the second chance follows at once.
        pushEvent(second);
        return;
      }
      if (how == Continued::Signal) {
        pendingSignal_ = lastSignal_ ? lastSignal_ : SIGTRAP;
        exitCodeOnSignal_ = last_.u.Exception.ExceptionRecord.ExceptionCode;
      }
      // Events already made (the start sequence) are handed out before the program runs on.
      if (exited_ || !events_.empty()) return;
      wantRun_ = true;
    });
    return ok;
  }

  bool getContext(DWORD tid, CONTEXT& c) override {
    bool ok = false;
    run([&] {
      EmThread* t = thread(tid);
      EmRegs* rs = t ? loadRegs(tid) : nullptr;
      if (!rs) return;
      const BYTE* r = rs->bytes.data();
      c = CONTEXT{};
      c.Eax = EmLe32(r + 4 * EmR_EAX);
      c.Ecx = EmLe32(r + 4 * EmR_ECX);
      c.Edx = EmLe32(r + 4 * EmR_EDX);
      c.Ebx = EmLe32(r + 4 * EmR_EBX);
      c.Esp = EmLe32(r + 4 * EmR_ESP);
      c.Ebp = EmLe32(r + 4 * EmR_EBP);
      c.Esi = EmLe32(r + 4 * EmR_ESI);
      c.Edi = EmLe32(r + 4 * EmR_EDI);
      c.Eip = EmLe32(r + 4 * EmR_EIP);
      c.EFlags = (EmLe32(r + 4 * EmR_EFLAGS) & ~W32DBG_EFLAGS_TRAP) | (t->trap ? W32DBG_EFLAGS_TRAP : 0);
      c.SegCs = EmLe32(r + 4 * EmR_CS) & 0xFFFF;
      c.SegSs = EmLe32(r + 4 * EmR_SS) & 0xFFFF;
      c.SegDs = EmLe32(r + 4 * EmR_DS) & 0xFFFF;
      c.SegEs = EmLe32(r + 4 * EmR_ES) & 0xFFFF;
      c.SegFs = EmLe32(r + 4 * EmR_FS) & 0xFFFF;
      c.SegGs = EmLe32(r + 4 * EmR_GS) & 0xFFFF;
      size_t fp = rs->bytes.size() - kEmFromFpToEnd;
      memcpy(c.FloatSave.RegisterArea, r + fp, 80);
      const BYTE* fc = r + fp + 80;
      c.FloatSave.ControlWord = EmLe32(fc) & 0xFFFF;
      c.FloatSave.StatusWord = EmLe32(fc + 4) & 0xFFFF;
      c.FloatSave.TagWord = EmLe32(fc + 8) & 0xFFFF;
      c.FloatSave.ErrorSelector = EmLe32(fc + 12);
      c.FloatSave.ErrorOffset = EmLe32(fc + 16);
      c.FloatSave.DataSelector = EmLe32(fc + 20);
      c.FloatSave.DataOffset = EmLe32(fc + 24);
      c.Dr0 = t->dr[0];
      c.Dr1 = t->dr[1];
      c.Dr2 = t->dr[2];
      c.Dr3 = t->dr[3];
      c.Dr6 = t->dr[6];
      c.Dr7 = t->dr[7];
      ok = true;
    });
    return ok;
  }

  bool setContext(DWORD tid, const CONTEXT& c) override {
    bool ok = false;
    run([&] {
      EmThread* t = thread(tid);
      EmRegs* rs = t ? loadRegs(tid) : nullptr;
      if (!rs) return;
      BYTE* r = rs->bytes.data();
      EmPut32(r + 4 * EmR_EAX, c.Eax);
      EmPut32(r + 4 * EmR_ECX, c.Ecx);
      EmPut32(r + 4 * EmR_EDX, c.Edx);
      EmPut32(r + 4 * EmR_EBX, c.Ebx);
      EmPut32(r + 4 * EmR_ESP, c.Esp);
      EmPut32(r + 4 * EmR_EBP, c.Ebp);
      EmPut32(r + 4 * EmR_ESI, c.Esi);
      EmPut32(r + 4 * EmR_EDI, c.Edi);
      EmPut32(r + 4 * EmR_EIP, c.Eip);
      EmPut32(r + 4 * EmR_EFLAGS, c.EFlags & ~W32DBG_EFLAGS_TRAP);
      t->trap = (c.EFlags & W32DBG_EFLAGS_TRAP) != 0;
      // Segment selectors are the emulator's own; the flat program cannot change them.
      size_t fp = rs->bytes.size() - kEmFromFpToEnd;
      memcpy(r + fp, c.FloatSave.RegisterArea, 80);
      BYTE* fc = r + fp + 80;
      EmPut32(fc, c.FloatSave.ControlWord & 0xFFFF);
      EmPut32(fc + 4, c.FloatSave.StatusWord & 0xFFFF);
      EmPut32(fc + 8, c.FloatSave.TagWord & 0xFFFF);
      t->dr[0] = c.Dr0;
      t->dr[1] = c.Dr1;
      t->dr[2] = c.Dr2;
      t->dr[3] = c.Dr3;
      t->dr[6] = c.Dr6;
      t->dr[7] = c.Dr7;
      rs->dirty = true;
      ok = true;
    });
    return ok;
  }

  size_t readMemory(TADDR addr, void* buf, size_t n) override {
    size_t got = 0;
    run([&] { got = readRaw(addr, buf, n); });
    return got;
  }

  size_t writeMemory(TADDR addr, const void* buf, size_t n) override {
    size_t put = 0;
    run([&] {
      memBlocks_.clear();
      const BYTE* b = static_cast<const BYTE*>(buf);
      while (put < n) {
        DWORD a = DWORD(addr + put);
        size_t chunk = std::min<size_t>(n - put, 0x1000 - (a & 0xFFF));
        chunk = std::min<size_t>(chunk, 1024);
        std::string r;
        // Pages that refused the stub once go straight to the slower road.
        bool refused = codePages_.count(a >> 12) != 0;
        if (!refused) {
          if (!link_.request("M" + hex(a) + "," + hex(DWORD(chunk)) + ":" + HexBytes(b + put, chunk), r)) break;
          if (r != "OK") codePages_.insert(a >> 12);
        }
        if ((refused || r != "OK") && !writeCodeChunk(a, b + put, chunk)) break;
        put += chunk;
      }
      memBlocks_.clear();
      invalidateWatchSnapshot();
    });
    return put;
  }

  DWORD suspend(DWORD tid) override {
    DWORD prev = (DWORD)-1;
    run([&] {
      EmThread* t = thread(tid);
      if (t) prev = t->suspend++;
    });
    return prev;
  }

  DWORD resume(DWORD tid) override {
    DWORD prev = (DWORD)-1;
    run([&] {
      EmThread* t = thread(tid);
      if (!t) return;
      prev = t->suspend;
      if (prev) --t->suspend;
    });
    return prev;
  }

  bool terminate(UINT code) override {
    bool ok = false;
    run([&] {
      if (exited_) return;
      if (qemuPid_ > 0) {
        kill(qemuPid_, SIGKILL);
        waitpid(qemuPid_, nullptr, 0);
        qemuPid_ = -1;
      }
      link_.close();
      exited_ = true;
      wantRun_ = false;
      pushEvent(MakeExitProcessEvent(mainTid_, code));
      ok = true;
    });
    return ok;
  }

 private:
  static std::string hex(DWORD v) {
    char b[12];
    snprintf(b, sizeof b, "%x", v);
    return b;
  }

  bool fail() {
    shutdown();
    return false;
  }

  void cleanupDir() {
    if (!sock_.empty()) unlink(sock_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
    dir_.clear();
  }

  void shutdown() {
    {
      std::lock_guard<std::mutex> lk(m_);
      quit_ = true;
      cv_.notify_all();
    }
    if (service_.joinable()) service_.join();
    link_.close();
    if (qemuPid_ > 0) {
      kill(qemuPid_, SIGKILL);
      waitpid(qemuPid_, nullptr, 0);
      qemuPid_ = -1;
    }
    cleanupDir();
  }

  // Runs a job on the service thread (or directly, see below) and waits for it.
  void run(const std::function<void()>& job) {
    if (!service_.joinable() || std::this_thread::get_id() == service_.get_id()) {
      job();
      return;
    }
    std::unique_lock<std::mutex> lk(m_);
    if (quit_ || serviceDead_) {
      lk.unlock();
      return;
    }
    // While the program is stopped the link is idle: the caller uses it itself, under the lock
    // that the service thread also holds whenever it touches the link.
    if ((stopped_ || exited_) && jobs_.empty()) {
      job();
      cv_.notify_all();
      return;
    }
    bool done = false;
    jobs_.push_back([&] {
      job();
      done = true;
    });
    cv_.notify_all();
    jobCv_.wait(lk, [&] { return done || serviceDead_; });
  }

  void pushEvent(const DEBUG_EVENT& ev) {
    // Called on the service thread; m_ may or may not be held by it.
    events_.push_back(ev);
    wantRun_ = false;
    cv_.notify_all();
  }

  EmThread* thread(DWORD tid) {
    auto it = threads_.find(tid);
    return it == threads_.end() ? nullptr : &it->second;
  }

  void invalidate() {
    regs_.clear();
    memBlocks_.clear();
  }

  EmRegs* loadRegs(DWORD tid) {
    auto it = regs_.find(tid);
    if (it != regs_.end()) return &it->second;
    std::string r;
    if (!selectThread('g', tid) || !link_.request("g", r) || r.size() < kEmMinRegs * 2 || r[0] == 'E') return nullptr;
    EmRegs& rs = regs_[tid];
    rs.bytes.assign(r.size() / 2, 0);
    UnhexBytes(r, 0, rs.bytes.data(), rs.bytes.size());
    rs.stub = rs.bytes;
    return &rs;
  }

  // A register of a thread at the latest stop (also for threads the layer does not list yet).
  DWORD threadReg(DWORD tid, int reg) {
    EmRegs* rs = loadRegs(tid);
    return rs ? EmLe32(rs->bytes.data() + 4 * reg) : 0;
  }

  // Changes a register; written back when the program resumes.
  bool setReg(DWORD tid, int reg, DWORD v) {
    EmRegs* rs = loadRegs(tid);
    if (!rs) return false;
    EmPut32(rs->bytes.data() + 4 * reg, v);
    rs->dirty = true;
    return true;
  }

  bool flushRegs() {
    for (auto& [tid, rs] : regs_) {
      if (!rs.dirty) continue;
      // A context set back to what the stub holds (a breakpoint's address put back into EIP, the
      // trap flag, which the layer keeps itself, cleared) costs no round trip.
      if (rs.bytes != rs.stub) {
        std::string r;
        if (!selectThread('g', tid) || !link_.request("G" + HexBytes(rs.bytes.data(), rs.bytes.size()), r) || r != "OK")
          return false;
        rs.stub = rs.bytes;
      }
      rs.dirty = false;
    }
    return true;
  }

  bool selectThread(char kind, DWORD tid) {
    DWORD& cur = kind == 'g' ? selG_ : selC_;
    if (cur == tid) return true;
    std::string r;
    if (!link_.request(std::string("H") + kind + hex(tid), r) || r != "OK") return false;
    cur = tid;
    return true;
  }

  // Memory as the debugger sees it: its own breakpoints (kept as stub breakpoints, see
  // writeCodeChunk) show as 0xCC. A byte at a breakpoint address is answered without the stub.
  size_t readRaw(TADDR addr, void* buf, size_t n) {
    BYTE* b = static_cast<BYTE*>(buf);
    if (n == 1 && addr <= 0xFFFFFFFFu) {
      auto one = softBreaks_.find(DWORD(addr));
      if (one != softBreaks_.end()) {
        b[0] = one->second.armed ? 0xCC : one->second.real;
        return 1;
      }
    }
    size_t got = readPlain(addr, buf, n);
    if (got && addr <= 0xFFFFFFFFu) {
      for (auto it = softBreaks_.lower_bound(DWORD(addr)); it != softBreaks_.end() && it->first - addr < got; ++it)
        if (it->second.armed) b[it->first - addr] = 0xCC;
    }
    return got;
  }

  // Guest memory as it is, through the stub. While a program of one thread is stopped, memory is
  // read in aligned blocks of 1 KB kept until it runs again or the debugger writes: the checks,
  // views and breakpoints that read a few bytes each ask the stub once for their block. (The stub
  // stops only the thread that reported, so the memory of a program with more threads can change
  // at any time: it is always read afresh.)
  size_t readPlain(TADDR addr, void* buf, size_t n) {
    if (threads_.size() > 1) {
      memBlocks_.clear();
      return readDirect(addr, buf, n);
    }
    BYTE* b = static_cast<BYTE*>(buf);
    size_t got = 0;
    while (got < n && addr + got <= 0xFFFFFFFFu) {
      const DWORD a = DWORD(addr + got);
      const DWORD base = a & ~DWORD(kEmBlock - 1);
      const std::vector<BYTE>* block = memBlock(base);
      if (!block) break;
      const size_t chunk = std::min<size_t>(n - got, kEmBlock - (a - base));
      memcpy(b + got, block->data() + (a - base), chunk);
      got += chunk;
    }
    // A block the stub would not give whole (memory that ends inside it) is read as asked.
    return got < n ? got + readDirect(addr + got, b + got, n - got) : got;
  }

  static constexpr DWORD kEmBlock = 1024;

  const std::vector<BYTE>* memBlock(DWORD base) {
    auto it = memBlocks_.find(base);
    if (it != memBlocks_.end()) return it->second.empty() ? nullptr : &it->second;
    std::vector<BYTE>& block = memBlocks_[base];
    std::string r;
    if (link_.request("m" + hex(base) + "," + hex(kEmBlock), r) && !r.empty() && r[0] != 'E' && r.size() >= kEmBlock * 2) {
      block.resize(kEmBlock);
      UnhexBytes(r, 0, block.data(), kEmBlock);
      return &block;
    }
    return nullptr;  // remembered as unreadable whole until the program runs
  }

  size_t readDirect(TADDR addr, void* buf, size_t n) {
    BYTE* b = static_cast<BYTE*>(buf);
    size_t got = 0;
    while (got < n) {
      DWORD a = DWORD(addr + got);
      size_t chunk = std::min<size_t>(n - got, 0x1000 - (a & 0xFFF));
      chunk = std::min<size_t>(chunk, 1024);
      std::string r;
      if (!link_.request("m" + hex(a) + "," + hex(DWORD(chunk)), r) || r.empty() || r[0] == 'E' ||
          r.size() < chunk * 2)
        break;
      UnhexBytes(r, 0, b + got, chunk);
      got += chunk;
    }
    return got;
  }

  // A write into a page of translated code (the stub refused it). The debugger's breakpoints
  // are 0xCC bytes written over code and the original bytes written back: those become stub
  // breakpoints inserted and removed, so the code itself is never changed for them (a change
  // would make the emulator drop and translate its code again, twice per breakpoint hit). The
  // original byte under each one is remembered, so reads show 0xCC or that byte without asking
  // the stub. Any other byte is a real write.
  bool writeCodeChunk(DWORD a, const BYTE* b, size_t n) {
    std::string r;
    size_t i = 0;
    while (i < n) {
      DWORD at = a + DWORD(i);
      auto sb = softBreaks_.find(at);
      if (b[i] == 0xCC) {
        if (sb == softBreaks_.end()) {
          BYTE real = 0;
          if (readPlain(at, &real, 1) != 1) return false;
          if (real != 0xCC) {
            if (!link_.request("Z0," + hex(at) + ",1", r) || r != "OK") return false;
            softBreaks_[at] = {real, true};
          }
        } else if (!sb->second.armed) {
          if (!link_.request("Z0," + hex(at) + ",1", r) || r != "OK") return false;
          sb->second.armed = true;
        }
        ++i;
        continue;
      }
      if (sb != softBreaks_.end() && b[i] == sb->second.real) {
        if (sb->second.armed) {
          if (!link_.request("z0," + hex(at) + ",1", r) || r != "OK") return false;
          sb->second.armed = false;
        }
        ++i;
        continue;
      }
      // A run of real changes, up to the next byte that only arms or disarms a breakpoint.
      size_t j = i;
      while (j < n && b[j] != 0xCC) {
        auto k = softBreaks_.find(a + DWORD(j));
        if (j > i && k != softBreaks_.end() && b[j] == k->second.real) break;
        ++j;
      }
      for (auto it = softBreaks_.lower_bound(at); it != softBreaks_.end() && it->first < a + DWORD(j);) {
        if (it->second.armed && (!link_.request("z0," + hex(it->first) + ",1", r) || r != "OK")) return false;
        it = softBreaks_.erase(it);
      }
      if (!writeCode(at, b + i, j - i)) return false;
      i = j;
    }
    return true;
  }

  bool softBreakArmed(DWORD addr) const {
    auto it = softBreaks_.find(addr);
    return it != softBreaks_.end() && it->second.armed;
  }

  // The emulator refuses the stub's writes into pages whose code it has translated (it keeps
  // them write-protected to notice changes). Such writes go through the emulator process's
  // memory file instead, followed by a breakpoint set and removed at the address, which makes
  // the emulator drop its translations.
  bool writeCode(DWORD addr, const BYTE* data, size_t n) {
    // Only mapped guest memory may be written (the chunk lies within one page).
    BYTE probe;
    if (readPlain(addr, &probe, 1) != 1) return false;
    if (!guestBaseKnown_ && !findGuestBase()) return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/mem", int(qemuPid_));
    int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t w = pwrite(fd, data, n, off_t(guestBase_ + addr));
    ::close(fd);
    memBlocks_.clear();
    if (w != ssize_t(n)) return false;
    std::string r;
    link_.request("Z0," + hex(addr) + ",1", r);
    link_.request("z0," + hex(addr) + ",1", r);
    return true;
  }

  // Where guest address 0 lies in the emulator process: pe-run's first mapping of its own file
  // holds its lowest guest address.
  bool findGuestBase() {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/maps", int(qemuPid_));
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[1024];
    bool found = false;
    while (fgets(line, sizeof line, f)) {
      unsigned long lo = 0, hi = 0, off = 0;
      char perms[8], dev[16], file[900] = "";
      unsigned long inode = 0;
      if (sscanf(line, "%lx-%lx %7s %lx %15s %lu %899s", &lo, &hi, perms, &off, dev, &inode, file) < 7) continue;
      if (off != 0 || perunReal_ != file) continue;
      guestBase_ = uint64_t(lo) - perunLow_;
      found = true;
      break;
    }
    fclose(f);
    guestBaseKnown_ = found;
    return found;
  }

  void readRecord(DWORD addr, DWORD* out, int n) {
    std::vector<BYTE> raw(4 * n);
    size_t got = readRaw(addr, raw.data(), raw.size());
    for (int i = 0; i < n; ++i) out[i] = size_t(4 * i + 4) <= got ? EmLe32(raw.data() + 4 * i) : 0;
  }

  // Resumes past the marker's breakpoint (its nop) of the stopped thread.
  void skipMarker() { setReg(stopTid_, EmR_EIP, marker_ + 1); }

  // Parses a stop reply into stopSig_, stopTid_ (or exited_).
  bool parseStop(const std::string& r) {
    invalidate();
    if (r.empty()) return false;
    if (r[0] == 'W' || r[0] == 'X') {
      exited_ = true;
      exitStatus_ = HexNumber(r, 1);
      exitBySignal_ = r[0] == 'X';
      return true;
    }
    if (r[0] != 'T' && r[0] != 'S') return false;
    stopSig_ = int(HexNumber(r.substr(1, 2)));
    size_t p = r.find("thread:");
    if (p != std::string::npos) {
      size_t q = p + 7;
      if (r.compare(q, 1, "p") == 0) q = r.find('.', q) + 1;
      stopTid_ = HexNumber(r, q);
    } else if (!stopTid_) {
      stopTid_ = DWORD(qemuPid_);
    }
    return true;
  }

  // ---- the running program ----

  bool watchActive() const {
    for (auto& [tid, t] : threads_)
      if (t.dr[7] & 0xFF) return true;
    return false;
  }

  void invalidateWatchSnapshot() { watchSnap_.clear(); }

  void takeWatchSnapshot() {
    watchSnap_.clear();
    for (auto& [tid, t] : threads_) {
      for (int k = 0; k < 4; ++k) {
        if (!((t.dr[7] >> (2 * k)) & 3)) continue;
        DWORD rw = (t.dr[7] >> (16 + 4 * k)) & 3;
        if (rw == 0) continue;
        static const DWORD lens[4] = {1, 2, 8, 4};
        DWORD len = lens[(t.dr[7] >> (18 + 4 * k)) & 3];
        std::vector<BYTE> bytes(len);
        bytes.resize(readRaw(t.dr[k], bytes.data(), len));
        watchSnap_.push_back({tid, k, t.dr[k], std::move(bytes)});
      }
    }
  }

  // Slots whose bytes changed, per thread (bit k); 0 when none.
  std::map<DWORD, DWORD> watchHits() {
    std::map<DWORD, DWORD> hits;
    for (auto& w : watchSnap_) {
      std::vector<BYTE> now(w.bytes.size());
      now.resize(readRaw(w.addr, now.data(), now.size()));
      if (now != w.bytes) hits[w.tid] |= 1u << w.slot;
    }
    return hits;
  }

  bool execSlotHit(DWORD tid, DWORD eip, DWORD& slotBits) {
    EmThread* t = thread(tid);
    if (!t) return false;
    slotBits = 0;
    for (int k = 0; k < 4; ++k)
      if (((t->dr[7] >> (2 * k)) & 3) && ((t->dr[7] >> (16 + 4 * k)) & 3) == 0 && t->dr[k] == eip)
        slotBits |= 1u << k;
    return slotBits != 0;
  }

  // Starts the program running (or stepping). Called on the service thread while stopped.
  bool resumeTarget() {
    if (!flushRegs()) return false;
    stepTid_ = 0;
    DWORD stepper = 0;
    for (auto& [tid, t] : threads_)
      if (t.trap) stepper = tid;
    watchStepping_ = false;
    if (!stepper && watchActive() && !pendingSignal_) {
      stepper = lastEventTid_ && thread(lastEventTid_) ? lastEventTid_ : mainTid_;
      watchStepping_ = true;
      if (watchSnap_.empty()) takeWatchSnapshot();
    }
    std::string cmd;
    if (pendingSignal_) {
      char b[8];
      snprintf(b, sizeof b, "C%02x", pendingSignal_);
      selectThread('c', lastEventTid_ ? lastEventTid_ : mainTid_);
      cmd = b;
      pendingSignal_ = 0;
    } else if (stepper) {
      DWORD from = threadReg(stepper, EmR_EIP);
      if (softBreakArmed(from)) {
        // The stub steps over its own breakpoints; the 0xCC there would have run first.
        stopped_ = true;
        if (EmThread* t = thread(stepper)) t->trap = false;
        setReg(stepper, EmR_EIP, from + 1);
        exceptionEvent(stepper, EXCEPTION_BREAKPOINT, from, SIGTRAP);
        return true;
      }
      selectThread('c', stepper);
      stepTid_ = stepper;
      stepFrom_ = from;
      cmd = "s";
    } else {
      cmd = "c";
    }
    invalidate();
    if (!link_.send(cmd)) return false;
    stopped_ = false;
    return true;
  }

  void exceptionEvent(DWORD tid, DWORD code, DWORD at, int sig) {
    lastSignal_ = sig;
    lastEventTid_ = tid;
    pushEvent(MakeExceptionEvent(tid, code, at));
  }

  void plainEvent(DEBUG_EVENT ev) {
    lastSignal_ = 0;
    lastEventTid_ = ev.dwThreadId;
    pushEvent(ev);
  }

  // Turns a stop into events or carries on. Called on the service thread.
  void handleStop(const std::string& reply) {
    stopped_ = true;
    if (!parseStop(reply)) {
      serviceDead_ = true;
      return;
    }
    if (exited_) {
      DEBUG_EVENT ev{};
      ev.dwDebugEventCode = EXIT_PROCESS_DEBUG_EVENT;
      ev.dwThreadId = mainTid_;
      if (exitBySignal_)
        ev.u.ExitProcess.dwExitCode = exitCodeOnSignal_ ? exitCodeOnSignal_ : ExceptionCodeOfSignal(int(exitStatus_));
      else
        ev.u.ExitProcess.dwExitCode = haveExitCode_ && (exitCode_ & 0xFF) == exitStatus_ ? exitCode_ : exitStatus_;
      if (qemuPid_ > 0) {
        waitpid(qemuPid_, nullptr, 0);
        qemuPid_ = -1;
      }
      link_.close();
      plainEvent(ev);
      return;
    }
    DWORD tid = stopTid_;
    if (stopSig_ == SIGINT && interruptSent_) {
      interruptSent_ = false;  // our own break for a job: nothing to report
      return;
    }
    DWORD eip = threadReg(tid, EmR_EIP);
    if (stopSig_ == SIGTRAP) {
      if (eip == marker_) {
        markerStop(tid);
        return;
      }
      // At one of the debugger's breakpoints the stub stops before the instruction; the program
      // is shown as having run the 0xCC. A step that ended there stopped before it as a real
      // step would.
      if (softBreakArmed(eip) && !(stepTid_ == tid && eip != stepFrom_)) {
        stepTid_ = 0;
        if (EmThread* t = thread(tid)) t->trap = false;
        setReg(tid, EmR_EIP, eip + 1);
        exceptionEvent(tid, EXCEPTION_BREAKPOINT, eip, SIGTRAP);
        return;
      }
      BYTE prev = 0;
      BYTE from = 0;
      bool steppedOntoInt3 = stepTid_ == tid && eip == stepFrom_ + 1 && readRaw(stepFrom_, &from, 1) == 1 && from == 0xCC;
      if (stepTid_ == tid && !steppedOntoInt3) {
        // A step ended normally.
        stepTid_ = 0;
        EmThread* t = thread(tid);
        if (watchStepping_) {
          auto hits = watchHits();
          DWORD bits = 0;
          if (!hits.empty() || execSlotHit(tid, eip, bits)) {
            DWORD hitTid = hits.empty() ? tid : hits.begin()->first;
            if (hits.count(tid)) hitTid = tid;
            EmThread* ht = thread(hitTid);
            DWORD slot = hits.empty() ? bits : hits[hitTid];
            if (ht) ht->dr[6] = (ht->dr[6] & ~0xFu) | slot;
            invalidateWatchSnapshot();
            exceptionEvent(hitTid, EXCEPTION_SINGLE_STEP, eip, 0);
            return;
          }
          wantRun_ = true;  // go on stepping
          return;
        }
        if (t) {
          t->trap = false;
          t->dr[6] |= 0x4000;
        }
        exceptionEvent(tid, EXCEPTION_SINGLE_STEP, eip, 0);
        return;
      }
      stepTid_ = 0;
      if (readRaw(eip - 1, &prev, 1) == 1 && prev == 0xCC) {
        if (EmThread* t = thread(tid)) t->trap = false;
        exceptionEvent(tid, EXCEPTION_BREAKPOINT, eip - 1, SIGTRAP);
        return;
      }
      exceptionEvent(tid, EXCEPTION_SINGLE_STEP, eip, SIGTRAP);
      return;
    }
    stepTid_ = 0;
    exceptionEvent(tid, ExceptionCodeOfSignal(stopSig_), eip, stopSig_);
  }

  void markerStop(DWORD tid) {
    DWORD kind = threadReg(tid, EmR_EAX);
    DWORD rec[8] = {};
    readRecord(threadReg(tid, EmR_EDX), rec, 8);
    skipMarker();
    stepTid_ = 0;
    DEBUG_EVENT ev;
    if (!MarkerEvent(kind, tid, rec, ev)) {
      if (kind == PERUN_EXIT) {
        exitCode_ = rec[0];
        haveExitCode_ = true;
      }
      wantRun_ = true;
      return;
    }
    if (kind == PERUN_THREAD_START) {
      EmThread& nt = threads_[rec[0]];
      // A new thread inherits the debug registers of the process's threads.
      if (EmThread* mt = thread(mainTid_)) memcpy(nt.dr, mt->dr, sizeof nt.dr);
    } else if (kind == PERUN_THREAD_EXIT) {
      threads_.erase(rec[0]);
      if (selG_ == rec[0]) selG_ = 0;
      if (selC_ == rec[0]) selC_ = 0;
    }
    plainEvent(ev);
  }

  // Breaks in for a job. The signal goes to the thread whose stop the last resume ended (the one
  // that left the stub's packet loop), not to the process: a signal to the process may go to any
  // thread that does not block it, and that thread blocks signals while it sits in the stub after
  // stopping by itself (a step done, a breakpoint) before its stop reply is read. A parked thread
  // would take the signal and stop as well, leaving two threads reading the link, and the next
  // resume could wake the wrong one (a step that never ends). Sent to the thread, the signal waits
  // until that thread runs again and then stops it; only when that thread is gone does the
  // process get it.
  void interrupt() {
    const DWORD tid = stopTid_ ? stopTid_ : DWORD(qemuPid_);
    if (syscall(SYS_tgkill, int(qemuPid_), int(tid), SIGINT) != 0) kill(qemuPid_, SIGINT);
    interruptSent_ = true;
  }

  void serviceLoop() {
    std::unique_lock<std::mutex> lk(m_);
    while (!quit_) {
      if (stopped_ || exited_ || serviceDead_) {
        while (!jobs_.empty()) {
          auto job = std::move(jobs_.front());
          jobs_.pop_front();
          job();
          jobCv_.notify_all();
        }
        auto suspended = [&] {
          for (auto& [tid, t] : threads_)
            if (t.suspend) return true;
          return false;
        };
        if (wantRun_ && !suspended() && !exited_ && !serviceDead_) {
          if (!resumeTarget()) {
            serviceDead_ = true;
            jobCv_.notify_all();
          }
          continue;
        }
        cv_.wait(lk, [&] { return quit_ || !jobs_.empty() || (wantRun_ && !suspended() && !exited_ && !serviceDead_); });
        continue;
      }
      // Running: break in for jobs, otherwise wait for the next stop.
      if (!jobs_.empty() && !interruptSent_ && qemuPid_ > 0) interrupt();
      // A stop reply that came while a job waited for its answer is the next stop.
      int r = 1;
      if (!link_.stopQueued()) {
        lk.unlock();
        pollfd p{link_.fd(), POLLIN, 0};
        r = ::poll(&p, 1, 20);
        lk.lock();
      }
      if (r > 0) {
        std::string reply;
        if (!link_.receive(reply, 0)) {
          if (!link_.broken()) continue;  // only acknowledgements so far
          serviceDead_ = true;
          stopped_ = true;
          jobCv_.notify_all();
          continue;
        }
        bool was = wantRun_;
        wantRun_ = false;
        handleStop(reply);
        if (!events_.empty() || exited_) cv_.notify_all();
        // A swallowed break or an internal stop keeps the run going.
        if (events_.empty() && !exited_ && !serviceDead_ && !wantRun_) wantRun_ = was;
      }
    }
    jobCv_.notify_all();
  }

  GdbLink link_;
  pid_t qemuPid_ = -1;
  std::string dir_, sock_;
  std::thread service_;
  std::condition_variable jobCv_;
  std::deque<std::function<void()>> jobs_;
  DEBUG_EVENT startBreak_{};
  bool quit_ = false, serviceDead_ = false;
  bool stopped_ = false, wantRun_ = false, exited_ = false, interruptSent_ = false;
  bool exitBySignal_ = false, haveExitCode_ = false;
  DWORD exitStatus_ = 0, exitCode_ = 0, exitCodeOnSignal_ = 0;
  int stopSig_ = 0, lastSignal_ = 0, pendingSignal_ = 0;
  DWORD stopTid_ = 0, mainTid_ = 0, lastEventTid_ = 0;
  DWORD stepTid_ = 0, stepFrom_ = 0;
  bool watchStepping_ = false;
  DWORD marker_ = 0, imageBase_ = 0, entry_ = 0;
  DWORD selG_ = 0, selC_ = 0;
  std::map<DWORD, EmThread> threads_;
  std::map<DWORD, EmRegs> regs_;
  std::map<DWORD, std::vector<BYTE>> memBlocks_;  // stopped memory by 1 KB block (empty: unreadable)
  std::string perunReal_;
  DWORD perunLow_ = 0;
  uint64_t guestBase_ = 0;
  std::set<DWORD> codePages_;
  struct SoftBreak {
    BYTE real;   // the program's byte under it
    bool armed;  // inserted in the stub (reads show 0xCC)
  };
  std::map<DWORD, SoftBreak> softBreaks_;
  bool guestBaseKnown_ = false;
  struct WatchSnap {
    DWORD tid;
    int slot;
    DWORD addr;
    std::vector<BYTE> bytes;
  };
  std::vector<WatchSnap> watchSnap_;
};

}  // namespace

std::unique_ptr<Backend> MakeEmulatorBackend() { return std::make_unique<EmulatorBackend>(); }

}  // namespace w32dbg
