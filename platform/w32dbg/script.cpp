// The scripted back end: an in-memory 32-bit program that executes scripted instructions.
#include "backend.h"
#include "pf/w32dbg_script.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace w32dbg {

namespace {
// The page map is keyed by address divided by this size and indexed by the remainder: 0x401010 is
// byte 0x10 of page 0x401.
constexpr DWORD kScriptPage = 4096;
constexpr DWORD kScriptRf = 0x10000;  // resume flag: the next instruction skips execute slots
}  // namespace

Script::Script() {
  map(nameArea, 0x4000, SCRIPT_READ | SCRIPT_WRITE);
  nameNext = nameArea;
}

// Rights belong to whole pages, so the start is rounded down and each page the range touches is
// included: two bytes at 0x401FFF map pages 0x401 and 0x402. The 64-bit counter keeps a range that
// ends at the top of the 32-bit space from wrapping round. Mapping a page again changes its rights
// and keeps its bytes.
void Script::map(TADDR addr, DWORD size, DWORD rights) {
  for (uint64_t a = addr & ~(kScriptPage - 1); a < uint64_t(addr) + size; a += kScriptPage) {
    Page& p = pages[DWORD(a / kScriptPage)];
    p.rights = rights;
  }
}

// Rounds to pages as map() does, but skips pages that are not mapped instead of creating them.
void Script::protect(TADDR addr, DWORD size, DWORD rights) {
  for (uint64_t a = addr & ~(kScriptPage - 1); a < uint64_t(addr) + size; a += kScriptPage) {
    auto it = pages.find(DWORD(a / kScriptPage));
    if (it != pages.end()) it->second.rights = rights;
  }
}

// Ignores page rights, so a Store op must check them before it calls this. A missing page is
// created readable and writable but not executable; code poked there needs map() or protect()
// before a thread can run it.
void Script::poke(TADDR addr, const void* data, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(data);
  for (size_t i = 0; i < n; ++i) {
    DWORD a = DWORD(addr + i);
    auto it = pages.find(a / kScriptPage);
    if (it == pages.end()) it = pages.emplace(a / kScriptPage, Page{SCRIPT_READ | SCRIPT_WRITE, {}}).first;
    it->second.bytes[a % kScriptPage] = b[i];
  }
}

void Script::pokeText(TADDR addr, const std::string& text) { poke(addr, text.c_str(), text.size() + 1); }

// Reads past page rights and gives 0 for unmapped bytes, so unlike readMemory() it returns the
// full length.
std::vector<BYTE> Script::peek(TADDR addr, size_t n) const {
  std::vector<BYTE> out(n);
  for (size_t i = 0; i < n; ++i) {
    DWORD a = DWORD(addr + i);
    auto it = pages.find(a / kScriptPage);
    out[i] = it == pages.end() ? 0 : it->second.bytes[a % kScriptPage];
  }
  return out;
}

// A second op at the same address replaces the first. Ops live apart from the memory bytes, so
// writing to memory leaves them in place.
void Script::at(TADDR addr, ScriptOp op) { ops[addr] = std::move(op); }

// Queue events before the backend starts: start() is where it collects them, behind the start
// sequence if there is one.
void Script::queueEvent(const DEBUG_EVENT& ev) { queued.push_back(ev); }

// Creates the thread on first use, so a script can preset registers before the start. A tag word
// of 0xFFFF marks all eight x87 registers as empty.
CONTEXT& Script::registers(DWORD tid) {
  auto it = threads.find(tid);
  if (it == threads.end()) {
    Thread t;
    t.ctx.SegCs = 0x1B;
    t.ctx.SegDs = t.ctx.SegEs = t.ctx.SegSs = t.ctx.SegGs = 0x23;
    t.ctx.SegFs = 0x3B;
    t.ctx.EFlags = 0x202;
    t.ctx.FloatSave.ControlWord = 0x27F;
    t.ctx.FloatSave.TagWord = 0xFFFF;
    it = threads.emplace(tid, t).first;
    // Creation order is also the order in which stepAll() schedules threads.
    threadOrder.push_back(tid);
  }
  return it->second.ctx;
}

// lpImageName is the address of a pointer to the text, not of the text itself, so a 4-byte pointer
// is laid down first and its address returned. The next free spot is rounded up to 4: from an
// aligned P, "USER32.DLL" takes 4 + 11 bytes and moves nameNext to P+16, or 4 + 22 bytes and P+28
// when wide.
TADDR Script::placeName(const std::string& name, bool unicode) {
  TADDR ptr = nameNext;
  TADDR text = ptr + 4;
  if (unicode) {
    std::vector<BYTE> wide;
    for (char c : name) {
      wide.push_back(BYTE(c));
      wide.push_back(0);
    }
    wide.push_back(0);
    wide.push_back(0);
    poke(text, wide.data(), wide.size());
    nameNext = (text + DWORD(wide.size()) + 3) & ~3u;
  } else {
    pokeText(text, name);
    nameNext = (text + DWORD(name.size()) + 1 + 3) & ~3u;
  }
  // The pointer is stored low byte first, as a 32-bit x86 program would hold it.
  BYTE p[4] = {BYTE(text), BYTE(text >> 8), BYTE(text >> 16), BYTE(text >> 24)};
  poke(ptr, p, 4);
  return ptr;
}

// Statuses come in call order and include refused calls, because continueEvent() logs before it
// checks for an outstanding event.
std::vector<DWORD> Script::continues() const {
  std::vector<DWORD> out;
  for (auto& c : calls)
    if (c.what == "continue") out.push_back(c.value);
  return out;
}

// Includes writes that setContext() refused for an unknown or dead thread, since it logs first.
std::vector<CONTEXT> Script::contextsWritten(DWORD tid) const {
  std::vector<CONTEXT> out;
  for (auto& c : calls)
    if (c.what == "setContext" && c.tid == tid) out.push_back(c.context);
  return out;
}

namespace {

std::mutex g_scriptSlotMutex;
// Holds at most one script between UseScript() and TakeInstalledScript(); g_scriptSlotMutex guards
// it.
std::shared_ptr<Script> g_scriptSlot;

// There is no worker thread: the program advances only inside waitEvent(), on the caller's thread.
// Events gather in pending_; delivering one stops the program and continueEvent() lets it run
// again. The public calls that touch this state take m_, and the private helpers expect it to be
// held already.
class ScriptBackend : public Backend {
 public:
  explicit ScriptBackend(std::shared_ptr<Script> s) : s_(std::move(s)) {}
  const char* name() const override { return "script"; }

  bool start(const StartRequest&, DWORD& pid, DWORD& tid, DWORD&) override {
    std::lock_guard<std::mutex> lk(m_);
    Script& s = *s_;
    CONTEXT& c = s.registers(s.mainTid);
    // Only zero registers are filled in, so values preset through registers() survive.
    if (!c.Eip) c.Eip = s.entry;
    if (!c.Esp) c.Esp = c.Ebp = s.stackTop;
    if (s.startSequence) {
      DEBUG_EVENT ev{};
      ev.dwDebugEventCode = CREATE_PROCESS_DEBUG_EVENT;
      ev.dwThreadId = s.mainTid;
      ev.u.CreateProcessInfo.lpBaseOfImage = s.imageBase;
      ev.u.CreateProcessInfo.lpStartAddress = s.entry;
      pending_.push_back(ev);
      for (auto& [dll, base] : s.dlls) {
        DEBUG_EVENT d{};
        d.dwDebugEventCode = LOAD_DLL_DEBUG_EVENT;
        d.dwThreadId = s.mainTid;
        d.u.LoadDll.lpBaseOfDll = base;
        d.u.LoadDll.lpImageName = s.placeName(dll);
        pending_.push_back(d);
      }
      // This breakpoint is made up: no 0xCC is in memory and Eip does not move, so the instruction
      // at Eip is still to run once the event is continued.
      pending_.push_back(MakeExceptionEvent(s.mainTid, EXCEPTION_BREAKPOINT, s.entry));
    }
    // running_ stays false here, so the first instruction waits until some event has been
    // delivered and continued.
    for (auto& ev : s.queued) pending_.push_back(ev);
    s.queued.clear();
    pid = s.pid;
    tid = s.mainTid;
    return true;
  }

  bool waitEvent(RawEvent& out, DWORD millis) override {
    // The deadline is fixed once, so repeated wakeups do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      if (!pending_.empty()) {
        out.ev = pending_.front();
        pending_.pop_front();
        // Kept for continueEvent(), which needs the event's kind and thread. haveLast_ allows one
        // continue for each delivery.
        last_ = out.ev;
        haveLast_ = true;
        running_ = false;
        return true;
      }
      if (!running_) {
        // Nothing continued: nothing can happen.
        if (millis == INFINITE) {
          cv_.wait(lk);
        } else if (cv_.wait_until(lk, deadline) == std::cv_status::timeout && pending_.empty()) {
          return false;
        }
        continue;
      }
      // Run a slice of instructions, then let other callers in.
      bool any = false;
      // One round is one instruction for each runnable thread. The slice runs before the deadline
      // is looked at, so even a timeout of 0 makes progress when the program is running.
      for (int i = 0; i < 512 && pending_.empty(); ++i) {
        if (!stepAll()) break;
        any = true;
      }
      if (!pending_.empty()) continue;
      // No thread could run: they are blocked, suspended or dead. A Block op waits for a byte in
      // memory, and writing that byte notifies nobody, so the endless wait looks again every 20
      // ms.
      if (!any) {
        if (millis == INFINITE) {
          cv_.wait_for(lk, std::chrono::milliseconds(20));
        } else if (cv_.wait_until(lk, deadline) == std::cv_status::timeout) {
          return false;
        }
      } else {
        // m_ was held for the whole slice; letting go here gives suspend, terminate or memory
        // calls a chance to get in.
        lk.unlock();
        std::this_thread::yield();
        lk.lock();
        if (millis != INFINITE && std::chrono::steady_clock::now() >= deadline && pending_.empty()) return false;
      }
    }
  }

  // Only an exception continued as not handled gets special treatment. A first chance is queued
  // again with dwFirstChance 0; if that is refused too, an exit event carries the exception code.
  // Other combinations simply let the program run on.
  bool continueEvent(DWORD status) override {
    std::lock_guard<std::mutex> lk(m_);
    log("continue", last_.dwThreadId, status);
    if (!haveLast_) return false;
    haveLast_ = false;
    if (last_.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && status == DBG_EXCEPTION_NOT_HANDLED) {
      // The program has no handlers: a first chance comes back as the second, and a second
      // chance ends the process with the exception's code.
      DEBUG_EVENT ev = last_;
      if (ev.u.Exception.dwFirstChance) {
        ev.u.Exception.dwFirstChance = 0;
      } else {
        ev = exitEvent(ev.dwThreadId, ev.u.Exception.ExceptionRecord.ExceptionCode);
      }
      pending_.push_back(ev);
    }
    // After the exit event running_ stays false, so nothing steps any more.
    if (last_.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return true;
    running_ = true;
    cv_.notify_all();
    return true;
  }

  // Copies all registers whatever ContextFlags asks for; picking out groups is up to the caller.
  bool getContext(DWORD tid, CONTEXT& ctx) override {
    std::lock_guard<std::mutex> lk(m_);
    log("getContext", tid, 0);
    auto it = s_->threads.find(tid);
    if (it == s_->threads.end() || !it->second.alive) return false;
    ctx = it->second.ctx;
    return true;
  }

  // Replaces the whole register set, including groups that ContextFlags does not name, so the
  // caller must pass a context already merged with the current one. The log keeps the flags as
  // passed, while the stored copy has them cleared.
  bool setContext(DWORD tid, const CONTEXT& ctx) override {
    std::lock_guard<std::mutex> lk(m_);
    ScriptCall c;
    c.what = "setContext";
    c.tid = tid;
    c.value = ctx.ContextFlags;
    c.context = ctx;
    s_->calls.push_back(c);
    auto it = s_->threads.find(tid);
    if (it == s_->threads.end() || !it->second.alive) return false;
    it->second.ctx = ctx;
    it->second.ctx.ContextFlags = 0;
    return true;
  }

  // Stops at the first unreadable byte and returns the count so far: 8 bytes from 0x402FFC give 4
  // if page 0x403 cannot be read.
  size_t readMemory(TADDR addr, void* buf, size_t n) override {
    std::lock_guard<std::mutex> lk(m_);
    log("read", 0, addr);
    BYTE* b = static_cast<BYTE*>(buf);
    for (size_t i = 0; i < n; ++i) {
      DWORD a = DWORD(addr + i);
      auto it = s_->pages.find(a / kScriptPage);
      if (it == s_->pages.end() || !(it->second.rights & SCRIPT_READ)) return i;
      b[i] = it->second.bytes[a % kScriptPage];
    }
    return n;
  }

  size_t writeMemory(TADDR addr, const void* buf, size_t n) override {
    std::lock_guard<std::mutex> lk(m_);
    log("write", 0, addr);
    // A debugger may write into code pages: only mapped pages count.
    const BYTE* b = static_cast<const BYTE*>(buf);
    for (size_t i = 0; i < n; ++i) {
      DWORD a = DWORD(addr + i);
      auto it = s_->pages.find(a / kScriptPage);
      if (it == s_->pages.end() || !(it->second.rights & (SCRIPT_WRITE | SCRIPT_EXEC))) return i;
      // A 0xCC written here stops the next thread that reaches it, ahead of any op scripted at
      // that address. Putting the old byte back brings the op back.
      it->second.bytes[a % kScriptPage] = b[i];
    }
    return n;
  }

  // Nothing to flush, as stepThread() looks at memory afresh for each instruction; the call is
  // only logged.
  void flushCode(TADDR addr, size_t) override {
    std::lock_guard<std::mutex> lk(m_);
    log("flush", 0, addr);
  }

  // Returns the count before the increase, or -1 for an unknown or dead thread. stepAll() passes
  // over threads with a nonzero count.
  DWORD suspend(DWORD tid) override {
    std::lock_guard<std::mutex> lk(m_);
    log("suspend", tid, 0);
    auto it = s_->threads.find(tid);
    if (it == s_->threads.end() || !it->second.alive) return (DWORD)-1;
    return it->second.suspend++;
  }

  DWORD resume(DWORD tid) override {
    std::lock_guard<std::mutex> lk(m_);
    log("resume", tid, 0);
    auto it = s_->threads.find(tid);
    if (it == s_->threads.end() || !it->second.alive) return (DWORD)-1;
    DWORD prev = it->second.suspend;
    // The count never drops below zero; resuming a thread that is not suspended returns 0.
    if (prev) --it->second.suspend;
    cv_.notify_all();
    return prev;
  }

  bool terminate(UINT code) override {
    std::lock_guard<std::mutex> lk(m_);
    log("terminate", 0, code);
    if (exited_) return false;
    for (auto& [tid, t] : s_->threads) t.alive = false;
    exited_ = true;
    // Goes behind events already queued, so those are still delivered before the exit.
    pending_.push_back(exitEvent(s_->mainTid, code));
    cv_.notify_all();
    return true;
  }

 private:
  void log(const char* what, DWORD tid, DWORD value) {
    ScriptCall c;
    c.what = what;
    c.tid = tid;
    c.value = value;
    s_->calls.push_back(c);
  }

  // Also changes state: it marks the process as exited, which makes a later terminate() fail. The
  // caller still has to queue the event.
  DEBUG_EVENT exitEvent(DWORD tid, DWORD code) {
    exited_ = true;
    running_ = false;
    return MakeExitProcessEvent(tid, code);
  }

  static DEBUG_EVENT exception(DWORD tid, DWORD code, TADDR at) { return MakeExceptionEvent(tid, code, at); }

  // One matching bit of r is enough; an unmapped page has no rights.
  bool rights(TADDR a, DWORD r) const {
    auto it = s_->pages.find(a / kScriptPage);
    return it != s_->pages.end() && (it->second.rights & r);
  }

  BYTE byteAt(TADDR a) const {
    auto it = s_->pages.find(a / kScriptPage);
    return it == s_->pages.end() ? 0 : it->second.bytes[a % kScriptPage];
  }

  // Decodes the two length bits of slot k in Dr7, where 2 means 8 bytes and 3 means 4. With Dr7 =
  // 0xD0001, slot 0 has length bits 3, so it watches 4 bytes.
  static DWORD slotLength(DWORD dr7, int k) {
    switch ((dr7 >> (18 + 4 * k)) & 3) {
      case 0: return 1;
      case 1: return 2;
      case 2: return 8;
      default: return 4;
    }
  }

  // Runs one instruction of each runnable thread; false when none could run.
  bool stepAll() {
    // A copy, because a NewThread op appends to threadOrder during the round. With threads A, B, C
    // and B last to raise an event, the order is B, A, C.
    std::vector<DWORD> order;
    // The thread of the last event goes first.
    for (DWORD tid : s_->threadOrder)
      if (tid == lastRunFirst_) order.push_back(tid);
    for (DWORD tid : s_->threadOrder)
      if (tid != lastRunFirst_) order.push_back(tid);
    bool ran = false;
    for (DWORD tid : order) {
      auto it = s_->threads.find(tid);
      if (it == s_->threads.end() || !it->second.alive || it->second.suspend) continue;
      if (!stepThread(tid, it->second)) continue;
      ran = true;
      // An event stops the whole process, so the remaining threads must not run on past it.
      if (!pending_.empty()) {
        lastRunFirst_ = tid;
        return true;
      }
    }
    return ran;
  }

  // One instruction; false when the thread is blocked.
  bool stepThread(DWORD tid, Script::Thread& t) {
    CONTEXT& c = t.ctx;
    TADDR eip = c.Eip;
    // Ops that return early with an event of their own leave the trap flag set, so the step is
    // reported after a later instruction.
    bool trap = c.EFlags & W32DBG_EFLAGS_TRAP;
    // Execute slots fire before the instruction runs.
    if (!(c.EFlags & kScriptRf)) {
      for (int k = 0; k < 4; ++k) {
        // Two enable bits per slot start at bit 0, and two kind bits at bit 16; kind 0 is execute.
        // Dr7 = 0x40 therefore enables slot 3 for execution.
        if (!((c.Dr7 >> (2 * k)) & 3) || ((c.Dr7 >> (16 + 4 * k)) & 3) != 0) continue;
        DWORD addr = (&c.Dr0)[k];
        if (addr == eip) {
          c.Dr6 = (c.Dr6 & ~0xFu) | (1u << k);
          // Eip stays on the instruction, so without the resume flag continuing would hit the same
          // slot again. The flag covers one attempt and is cleared below.
          c.EFlags |= kScriptRf;
          pending_.push_back(exception(tid, EXCEPTION_SINGLE_STEP, eip));
          return true;
        }
      }
    }
    c.EFlags &= ~kScriptRf;
    // A fetch fault: 8 in the record stands for execution, followed by the address. Eip is not
    // moved, so continuing without a change faults again.
    if (!rights(eip, SCRIPT_EXEC)) {
      DEBUG_EVENT ev = exception(tid, EXCEPTION_ACCESS_VIOLATION, eip);
      ev.u.Exception.ExceptionRecord.NumberParameters = 2;
      ev.u.Exception.ExceptionRecord.ExceptionInformation[0] = 8;
      ev.u.Exception.ExceptionRecord.ExceptionInformation[1] = eip;
      pending_.push_back(ev);
      return true;
    }
    if (byteAt(eip) == 0xCC) {
      // As on x86, Eip ends up one past the breakpoint while the event names the breakpoint
      // itself. To run the original instruction, a debugger restores the byte and sets Eip back.
      c.Eip = eip + 1;
      pending_.push_back(exception(tid, EXCEPTION_BREAKPOINT, eip));
      return true;
    }
    ScriptOp nop;
    auto oi = s_->ops.find(eip);
    const ScriptOp& op = oi == s_->ops.end() ? nop : oi->second;
    // A nonzero next is a jump target; otherwise execution falls through by the op's length.
    TADDR next = op.next ? op.next : eip + op.length;
    DWORD hit = 0;
    switch (op.kind) {
      case ScriptOp::Nop:
        break;
      case ScriptOp::Store: {
        // All bytes are checked before any is written, so a faulting store changes nothing. The
        // record holds 1 for a write and the first address refused.
        for (size_t i = 0; i < op.bytes.size(); ++i) {
          if (!rights(DWORD(op.addr + i), SCRIPT_WRITE)) {
            DEBUG_EVENT ev = exception(tid, EXCEPTION_ACCESS_VIOLATION, eip);
            ev.u.Exception.ExceptionRecord.NumberParameters = 2;
            ev.u.Exception.ExceptionRecord.ExceptionInformation[0] = 1;
            ev.u.Exception.ExceptionRecord.ExceptionInformation[1] = DWORD(op.addr + i);
            pending_.push_back(ev);
            return true;
          }
        }
        s_->poke(op.addr, op.bytes.data(), op.bytes.size());
        // Data slots: a store into the watched bytes.
        for (int k = 0; k < 4; ++k) {
          if (!((c.Dr7 >> (2 * k)) & 3)) continue;
          DWORD rw = (c.Dr7 >> (16 + 4 * k)) & 3;
          if (rw != 1 && rw != 3) continue;
          uint64_t lo = (&c.Dr0)[k], hi = lo + slotLength(c.Dr7, k);
          // Overlap of two half-open ranges. A 4-byte slot at 0x402010 is hit by two bytes stored
          // at 0x40200F but not by a store at 0x402014. Several slots can be hit at once.
          if (op.addr < hi && op.addr + op.bytes.size() > lo) hit |= 1u << k;
        }
        break;
      }
      // Eip stays on the op, so it raises again after a continue unless the debugger moves Eip.
      case ScriptOp::Raise:
        pending_.push_back(exception(tid, op.code, eip));
        return true;
      case ScriptOp::DebugString: {
        DEBUG_EVENT ev{};
        ev.dwDebugEventCode = OUTPUT_DEBUG_STRING_EVENT;
        ev.dwThreadId = tid;
        ev.u.DebugString.lpDebugStringData = op.addr;
        ev.u.DebugString.nDebugStringLength = WORD(op.code);
        // Returning from here skips the common tail, so Eip has to be advanced before the event
        // goes out.
        c.Eip = next;
        pending_.push_back(ev);
        return true;
      }
      case ScriptOp::ExitProcess:
        for (auto& [id, th] : s_->threads) th.alive = false;
        pending_.push_back(exitEvent(tid, op.code));
        return true;
      case ScriptOp::ExitThread: {
        t.alive = false;
        DEBUG_EVENT ev{};
        ev.dwDebugEventCode = EXIT_THREAD_DEBUG_EVENT;
        ev.dwThreadId = tid;
        ev.u.ExitThread.dwExitCode = op.code;
        pending_.push_back(ev);
        return true;
      }
      case ScriptOp::NewThread: {
        c.Eip = next;
        // Copied after Eip moves on and before registers() adds to the thread table. The new
        // thread inherits the debug registers but not the trap flag, so stepping the creator does
        // not step it too.
        CONTEXT copy = c;
        CONTEXT& n = s_->registers(op.code);
        n = copy;
        n.EFlags &= ~W32DBG_EFLAGS_TRAP;
        n.Eip = op.addr;
        // The count already includes the new thread: the second one starts at stackTop - 0x20000.
        n.Esp = n.Ebp = s_->stackTop - 0x10000u * DWORD(s_->threads.size());
        DEBUG_EVENT ev{};
        ev.dwDebugEventCode = CREATE_THREAD_DEBUG_EVENT;
        ev.dwThreadId = op.code;
        ev.u.CreateThread.lpStartAddress = op.addr;
        pending_.push_back(ev);
        return true;
      }
      case ScriptOp::LoadDll: {
        DEBUG_EVENT ev{};
        ev.dwDebugEventCode = LOAD_DLL_DEBUG_EVENT;
        ev.dwThreadId = tid;
        ev.u.LoadDll.lpBaseOfDll = op.addr;
        ev.u.LoadDll.lpImageName = s_->placeName(op.text);
        c.Eip = next;
        pending_.push_back(ev);
        return true;
      }
      case ScriptOp::UnloadDll: {
        DEBUG_EVENT ev{};
        ev.dwDebugEventCode = UNLOAD_DLL_DEBUG_EVENT;
        ev.dwThreadId = tid;
        ev.u.UnloadDll.lpBaseOfDll = op.addr;
        c.Eip = next;
        pending_.push_back(ev);
        return true;
      }
      case ScriptOp::Rip: {
        DEBUG_EVENT ev{};
        ev.dwDebugEventCode = RIP_EVENT;
        ev.dwThreadId = tid;
        ev.u.RipInfo.dwError = op.code;
        // length doubles as the RIP type and, without next, still moves Eip: type 2 advances it by
        // 2. Type 0 needs next, or Eip stays put.
        ev.u.RipInfo.dwType = op.length;
        c.Eip = next;
        pending_.push_back(ev);
        return true;
      }
      case ScriptOp::Block:
        // Eip is left alone, so the op is tried again each round until the byte is nonzero. An
        // unmapped byte reads as 0 and keeps blocking.
        if (!byteAt(op.addr)) return false;
        break;
    }
    c.Eip = next;
    // Data slots report after the store, with Eip already on the next instruction. A hit takes the
    // place of a pending trap, so one instruction gives one event; slots 0 and 2 together put 5 in
    // the low bits of Dr6.
    if (hit) {
      c.Dr6 = (c.Dr6 & ~0xFu) | hit;
      c.EFlags &= ~W32DBG_EFLAGS_TRAP;
      pending_.push_back(exception(tid, EXCEPTION_SINGLE_STEP, next));
    } else if (trap) {
      c.EFlags &= ~W32DBG_EFLAGS_TRAP;
      // Bit 14 of Dr6 tells a single step from a slot hit.
      c.Dr6 |= 0x4000;
      pending_.push_back(exception(tid, EXCEPTION_SINGLE_STEP, next));
    }
    return true;
  }

  std::shared_ptr<Script> s_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<DEBUG_EVENT> pending_;
  DEBUG_EVENT last_{};
  bool haveLast_ = false;
  bool running_ = false;
  bool exited_ = false;
  DWORD lastRunFirst_ = 0;
};

}  // namespace

// Replaces a script that has not been taken yet; a null pointer empties the slot.
void UseScript(std::shared_ptr<Script> script) {
  std::lock_guard<std::mutex> lk(g_scriptSlotMutex);
  g_scriptSlot = std::move(script);
}

// Null when nothing is installed. Taking empties the slot, so each installation serves one
// backend; the test's own shared_ptr still reaches the script for inspection.
std::unique_ptr<Backend> TakeInstalledScript() {
  std::lock_guard<std::mutex> lk(g_scriptSlotMutex);
  if (!g_scriptSlot) return nullptr;
  auto s = std::move(g_scriptSlot);
  g_scriptSlot.reset();
  return std::make_unique<ScriptBackend>(std::move(s));
}

}  // namespace w32dbg
