// The Java virtual machine kernel: the engine's requests carried out over the debug agent of the
// installed Java virtual machine.
//
// One kernel thread (the caller of InitSleuthJavaKernel) does all the work: it waits at once on
// the end event, the two channels' posted semaphores and, while a VM is connected, the connection's
// event signal. A run request (go, steps) resumes the VM and stays outstanding; the channel's
// reply is written when an event stops the program or the VM ends, while the runtime channel is
// served in between. The agent's 64-bit ids never reach the engine: classes and values go out as
// the kernel's own 32-bit numbers (class ids, handles) kept in its tables.
#include "pf/javakernel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "jdwp.h"
#include "pf/bytes.h"
#include "pf/classfile.h"
#include "pf/cmdline.h"
#include "pf/hostpath.h"
#include "pfi/paths.h"

namespace {

using jdwp::In;
using jdwp::Out;

// The in-process semaphore table.
const char* const kSemNames[7] = {SLEUTH_SEM_ORDINARY_POSTED, SLEUTH_SEM_ORDINARY_READY, SLEUTH_SEM_KERNEL_INITIALISED,
                                  SLEUTH_SEM_MESSAGE_POSTED,  SLEUTH_SEM_MESSAGE_CONSUMED, SLEUTH_SEM_RUNTIME_POSTED,
                                  SLEUTH_SEM_RUNTIME_READY};
// Guards the semaphore table, and also the making, signalling and closing of the end event,
// because the exported functions may be called from other threads than the kernel's.
std::mutex g_tableLock;
// Filled by SleuthJavaShareSemaphore in the order of kSemNames. A null entry means that the
// semaphore has not been shared yet, and InitSleuthJavaKernel then refuses to start.
HANDLE g_table[7] = {};
HANDLE g_endEvent = nullptr;
// Claimed by compare-and-exchange in InitSleuthJavaKernel and given back as its last step, so a
// second call made while a kernel runs returns 0 at once.
std::atomic<bool> g_running{false};

HANDLE Shared(int i) {
  std::lock_guard<std::mutex> g(g_tableLock);
  return g_table[i];
}

// Stop codes of run replies.
enum : uint8_t { kStepDone = 2, kAtBreakpoint = 3, kAtException = 5, kAtBreak = 6, kEnded = 7 };

// Reply codes the kernel gives besides 0.
enum : uint8_t { kFailed = 1, kNoVm = 15, kBusy = 16, kException = 19 };

// A path that cannot be converted and has no host form at all comes back unchanged, so the
// caller's own open or start reports the failure under the name that was given.
std::string Host(const std::string& windowsPath) {
  pf::HostPath hp;
  if (pf::ToHost(windowsPath, hp) != 0 && hp.host.empty()) return windowsPath;
  return hp.host;
}

std::string Dotted(std::string s) {
  for (char& c : s)
    if (c == '/') c = '.';
  return s;
}

// "Lpkg/Name;" as "pkg.Name", "[I" as "int[]".
std::string SignatureName(const std::string& sig) {
  std::string t = pf::classfile::SourceType(sig);
  if (t.empty()) return sig;
  // SourceType writes nested classes with '.', the VM's names keep '$'.
  if (sig.find('$') != std::string::npos) {
    // Rebuilds the name from the signature itself. For "[Lpkg/Outer$Inner;" dims is 1, the
    // substring drops the leading "[L" and the closing ";", the slashes become dots, and one "[]"
    // is added: "pkg.Outer$Inner[]".
    size_t dims = 0;
    while (dims < sig.size() && sig[dims] == '[') ++dims;
    if (sig.size() > dims + 2 && sig[dims] == 'L') {
      t = Dotted(sig.substr(dims + 1, sig.size() - dims - 2));
      for (size_t i = 0; i < dims; ++i) t += "[]";
    }
  }
  return t;
}

// Gives the shortest decimal text that reads back as the same value, trying 1 to 17 significant
// digits. For 2.25 the tries are "2", "2.2" and "2.25", and the third one matches.
std::string JavaFloat(double v, bool single) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char text[64];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(text, sizeof text, "%.*g", p, v);
    double back = std::strtod(text, nullptr);
    // A float is compared after narrowing. Compared as a double, 0.1f would need many more digits
    // before it matched, where "0.1" already names the same float.
    if (single ? float(back) == float(v) : back == v) break;
  }
  std::string s = text;
  // A whole number printed without point or exponent gets ".0", so 2 shows as "2.0" and can be
  // told from an integer.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Holds one debugging session at a time and the tables that outlive it. Run and everything it
// calls belong to the kernel thread; the one other thread is output_, which touches the object
// through Message. Class ids, breakpoints and exception names survive the end of a VM, while the
// VM's own ids and request numbers are wiped by EndVm.
class Kernel {
 public:
  Kernel(uint8_t* ordinary, uint8_t* runtime, uint8_t* message, HANDLE* sems)
      : ord_(ordinary), rt_(runtime), msg_(message) {
    for (int i = 0; i < 7; ++i) sem_[i] = sems[i];
  }
  void Run();

 private:
  // Indexes into sem_. The order has to match kSemNames, since the constructor copies the shared
  // table position by position.
  enum { kOrdPosted, kOrdReady, kInit, kMsgPosted, kMsgConsumed, kRtPosted, kRtReady };

  // One class the engine or the kernel has named. Its position in classes_ is its public id, so
  // entries are appended and never removed; a class that is not loaded yet has an entry too, which
  // lets a breakpoint be set before the class exists in the VM.
  struct ClassEntry {
    std::string name;  // "pkg.Name"
    uint64_t type = 0;  // the VM's reference type, 0 while not loaded
    // The VM's kind of reference type, 1 for a class. It has to accompany the type id in each
    // location sent to the agent.
    uint8_t tag = 1;
    // The number of the outstanding class-prepare request, 0 when there is none. ClassLoaded
    // clears the request at the agent and then here.
    uint32_t prepareRequest = 0;
  };
  struct MethodInfo {
    uint64_t id = 0;
    std::string name, signature;
    uint32_t modifiers = 0;
    bool linesRead = false;
    std::vector<std::pair<uint64_t, int>> lines;  // code index, line
  };
  // What has been fetched about one reference type, kept so that a call list does not ask the
  // agent for the same names and line tables again. The read flags are set before the command is
  // sent, so a failed fetch leaves empty data and is not repeated.
  struct TypeInfo {
    bool methodsRead = false;
    std::vector<MethodInfo> methods;
    std::string signature, sourceFile;
    bool sourceRead = false;
  };
  enum class HKind { kFree, kFrame, kObject };
  // A frame entry uses thread, frame, stop and location; an object entry uses object alone.
  struct HandleEntry {
    HKind kind = HKind::kFree;
    uint64_t thread = 0, frame = 0, object = 0;
    uint32_t stop = 0;  // the stop a frame belongs to
    jdwp::Location location;
  };
  // A breakpoint as the engine sees it: one class and one line, whatever number of places in the
  // bytecode that takes.
  struct Bpt {
    uint32_t classId = 0, line = 0;
    // The agent's request numbers, one for each method that has code at the line. An empty list
    // marks a breakpoint still to be installed, which is how InstallPending picks it.
    std::vector<uint32_t> requests;
    // The program stops once hits reaches limit. With a limit of 3 the first two hits run on and
    // the third and later ones stop; with 0 every hit stops. A condition is an expression id, and
    // 0 means none.
    uint32_t hits = 0, limit = 0, condition = 0;
  };
  // A loaded expression: the class defined in the VM, its $eval method, and the parameter names
  // that Evaluate matches against the locals of the current frame.
  struct ExprClass {
    uint64_t type = 0;
    uint64_t method = 0;
    std::vector<std::string> params;
    std::vector<char> paramTags;
    bool isVoid = false;
    std::string text;
    int first = 0, last = 0;
  };

  // Messages.
  void Message(int level, const std::string& text);

  // Channels.
  void Ordinary();
  void Runtime();
  // Copies a finished reply into a channel's buffer, cut to the buffer's size. An empty reply
  // becomes the single byte kFailed, so the engine never reads its own request back as an answer.
  void Reply(uint8_t* buffer, size_t size, const std::vector<uint8_t>& reply);
  std::vector<uint8_t> Dispatch(uint8_t* buffer, size_t size, bool runtime);

  // VM session.
  std::vector<uint8_t> Start(const std::string& text);
  std::vector<uint8_t> Stop();
  // Ends the VM session; `ending`: the VM was told to exit or said it dies, and is given a moment.
  void EndVm(bool ending = false);
  bool Connected() const { return connected_; }
  int Cmd(uint8_t set, uint8_t cmd, const Out& out, std::vector<uint8_t>* reply = nullptr) {
    return vm_.Command(set, cmd, out.bytes(), reply);
  }
  Out O() const { return Out(vm_.sizes); }
  bool Resume();
  void BeginRun(uint8_t kind);
  void Events();
  bool HandleSet(const jdwp::EventSet& set, uint8_t* stopCode);
  void FinishRun(uint8_t code);

  // Classes, methods, lines.
  uint32_t ClassId(const std::string& name);
  // The reverse lookup of ClassId: finds or makes the public id for a type the VM has named, for
  // example the class of a frame.
  uint32_t ClassIdOfType(uint64_t type, uint8_t tag);
  void ClassLoaded(uint32_t id, uint64_t type, uint8_t tag);
  void WatchPrepare(uint32_t id);
  // The returned reference stays good while other types are added, because a std::map does not
  // move its entries. It ends when the entry is erased, as a class redefinition and the end of the
  // session do.
  TypeInfo& Type(uint64_t type);
  MethodInfo* Method(uint64_t type, uint64_t method);
  void ReadLines(uint64_t type, MethodInfo& m);
  int LineOf(uint64_t type, uint64_t method, uint64_t index);
  std::string SourceFileOf(uint64_t type);
  std::string TypeName(uint64_t type);

  // Breakpoints and exceptions.
  uint8_t Install(Bpt& b);
  void InstallPending(uint32_t classId);
  uint8_t SetBreakpoint(uint32_t classId, uint32_t line, uint32_t limit, uint32_t condition);
  uint8_t ClearBreakpoint(uint32_t classId, uint32_t line);
  void InstallException(const std::string& name);

  // Values.
  uint32_t NewHandle(const HandleEntry& e);
  // Gives null for 0, for a number out of range and for a freed entry. The pointer leads into
  // handles_, so it must not be used after NewHandle, which may grow that vector.
  HandleEntry* Handle(uint32_t h);
  void ReleaseHandle(uint32_t h);
  void ValueBlock(pf::ByteWriter& w, const std::string& name, const std::string& typeText, const jdwp::Value& v);
  std::string ValueText(const jdwp::Value& v, uint32_t* elements);
  std::string StringValue(uint64_t object);
  uint64_t ObjectType(uint64_t object, uint8_t* tag = nullptr);
  struct Local {
    std::string name, signature;
    uint32_t slot = 0;
  };
  std::vector<Local> VisibleLocals(const HandleEntry& frame);
  bool FrameValues(const HandleEntry& frame, const std::vector<Local>& locals, std::vector<jdwp::Value>& out);
  std::vector<uint8_t> DataList(uint32_t handle, uint32_t mode, uint32_t first, uint32_t last);
  bool Unbox(jdwp::Value& v, std::string& typeText);

  // Requests.
  std::vector<uint8_t> CallList();
  std::vector<uint8_t> ThreadList();
  std::vector<uint8_t> SourceIndex(pf::ByteReader& in);
  std::vector<uint8_t> LoadExpression(pf::ByteReader& in);
  std::vector<uint8_t> Evaluate(uint32_t id);
  std::vector<uint8_t> RunTool(const char* tool, pf::ByteReader& in);
  uint64_t FrameZeroLoader(uint64_t* thread, uint64_t* frame);
  uint64_t NewString(const std::string& s);

  uint8_t* ord_;
  uint8_t* rt_;
  uint8_t* msg_;
  HANDLE sem_[7];
  // Message is called both by the kernel thread and by the output thread, and both write the same
  // buffer. The lock is held until the engine has consumed the text.
  std::mutex msgLock_;

  jdwp::Connection vm_;
  bool connected_ = false;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  std::thread output_;
  // The read end of the pipe that the VM's output goes to. The output thread reads from it, so
  // EndVm closes it after joining that thread.
  HANDLE outputRead_ = nullptr;

  // True from BeginRun until FinishRun. While it is set the engine's ordinary request is
  // unanswered, and requests that need a stopped program are refused.
  bool runOutstanding_ = false;
  uint8_t runKind_ = 0;
  uint32_t stepRequest_ = 0;
  uint64_t thread_ = 0;  // the current thread
  // Also raised by each resume and by each method invoked in the program, since either one makes
  // frame ids stale. A frame handle is good while its own stop number equals this one.
  uint32_t stops_ = 0;   // counts the program's stops
  // The stop and the thread for which the last call list was sent. The initial value differs from
  // the starting value of stops_, so the first request gets a full list.
  uint32_t callListStop_ = ~0u;
  uint64_t callListThread_ = 0;
  // The threads as last listed by ThreadList. Requests 12 and 13 name a thread by its index here,
  // so they refer to that list and not to the VM's present one.
  std::vector<uint64_t> threads_;

  std::vector<ClassEntry> classes_;  // class id = index + 1
  std::map<uint64_t, TypeInfo> types_;
  std::vector<HandleEntry> handles_;  // handle = index + 1
  // Used from the back. EndVm fills it in falling order, so after a session with three handles it
  // holds 3, 2, 1 and the next handle given is 1.
  std::vector<uint32_t> freeHandles_;
  std::vector<Bpt> bpts_;
  std::vector<std::pair<std::string, uint32_t>> exceptions_;  // name, request (0 pending)
  std::map<uint32_t, ExprClass> exprs_;
  // Starts at 1 because a breakpoint's condition of 0 means that it has none. It is not reset with
  // the session, so the id of an expression from an ended VM is not found again.
  uint32_t nextExpr_ = 1;
  uint32_t exprSerial_ = 0;
};

// Hands one text to the engine and waits until it has been consumed, because the buffer holds a
// single message. The layout is the level byte, then the text, then a NUL; longer text is cut to
// leave room for those two bytes.
void Kernel::Message(int level, const std::string& text) {
  std::lock_guard<std::mutex> g(msgLock_);
  // Once the kernel is asked to end, the engine may stop reading: nothing more is written.
  if (WaitForSingleObject(g_endEvent, 0) == WAIT_OBJECT_0) return;
  msg_[0] = uint8_t(level);
  size_t n = std::min(text.size(), size_t(SLEUTH_MESSAGE_BUFFER_SIZE - 2));
  std::memcpy(msg_ + 1, text.data(), n);
  msg_[1 + n] = 0;
  ReleaseSemaphore(sem_[kMsgPosted], 1, nullptr);
  // The end event is waited for as well: an engine that has asked the kernel to end need not
  // consume the message, and the thread would otherwise hang here with msgLock_ held.
  HANDLE w[2] = {sem_[kMsgConsumed], g_endEvent};
  WaitForMultipleObjects(2, w, FALSE, INFINITE);
}

void Kernel::Run() {
  // Tells the engine that the kernel now listens. Requests posted afterwards are picked up by the
  // loop below.
  ReleaseSemaphore(sem_[kInit], 1, nullptr);
  for (;;) {
    // When several objects are signalled the lowest index is reported, so the end event comes
    // first and VM events come last. The connection's signal stands at the end so that it can be
    // left out of the count while no VM is connected.
    HANDLE w[4] = {g_endEvent, sem_[kOrdPosted], sem_[kRtPosted], vm_.signal()};
    DWORD n = connected_ ? 4 : 3;
    DWORD r = WaitForMultipleObjects(n, w, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_OBJECT_0 + 1) Ordinary();
    else if (r == WAIT_OBJECT_0 + 2) Runtime();
    else if (r == WAIT_OBJECT_0 + 3) Events();
    else break;
  }
  // An engine still waiting for a run gets its answer before the kernel leaves. FinishRun with
  // kEnded has then already ended the session, and the EndVm that follows finds nothing left to
  // close.
  if (runOutstanding_) FinishRun(kEnded);
  EndVm();
}

void Kernel::Reply(uint8_t* buffer, size_t size, const std::vector<uint8_t>& reply) {
  size_t n = std::min(reply.size(), size);
  if (n) std::memcpy(buffer, reply.data(), n);
  else buffer[0] = kFailed;
}

void Kernel::Ordinary() {
  uint8_t cmd = ord_[0];
  // The four run requests. They do not release the ready semaphore here, because FinishRun does
  // that when the program stops. Without a VM there would be no such stop, so the answer is given
  // at once.
  if (cmd == 3 || cmd == 4 || cmd == 5 || cmd == 18) {
    if (!connected_) {
      ord_[0] = kEnded;
      ReleaseSemaphore(sem_[kOrdReady], 1, nullptr);
      return;
    }
    BeginRun(cmd);  // answered when the program stops
    return;
  }
  Reply(ord_, SLEUTH_ORDINARY_BUFFER_SIZE, Dispatch(ord_, SLEUTH_ORDINARY_BUFFER_SIZE, false));
  ReleaseSemaphore(sem_[kOrdReady], 1, nullptr);
}

void Kernel::Runtime() {
  uint8_t cmd = rt_[0];
  std::vector<uint8_t> reply;
  if (cmd == 15) {
    // Break: suspend the running program; the outstanding run request answers "stopped by break".
    if (runOutstanding_ && connected_ && Cmd(jdwp::kVirtualMachine, 8, O()) == 0) {
      // The ordinary channel's pending run is answered inside FinishRun, through its own buffer
      // and semaphore. This reply goes to the runtime channel and says that the break itself was
      // carried out.
      reply = {0};
      FinishRun(kAtBreak);
    } else {
      reply = {kFailed};
    }
  } else if (cmd == 3 || cmd == 4 || cmd == 5 || cmd == 18 || cmd == 1) {
    // These requests start a VM or a run, and their answers belong to the ordinary channel.
    reply = {kBusy};
  } else {
    reply = Dispatch(rt_, SLEUTH_RUNTIME_BUFFER_SIZE, true);
  }
  Reply(rt_, SLEUTH_RUNTIME_BUFFER_SIZE, reply);
  ReleaseSemaphore(sem_[kRtReady], 1, nullptr);
}

// Decodes one request and carries it out, giving the reply as bytes with the result code first.
// Integers are read through the bounds-checked reader, and in.ok() tells afterwards whether the
// request was long enough for what was read.
std::vector<uint8_t> Kernel::Dispatch(uint8_t* buffer, size_t size, bool runtime) {
  pf::ByteReader in(buffer, size);
  uint8_t cmd = in.U8();
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  auto code = [&](uint8_t c) { return std::vector<uint8_t>{c}; };
  // Requests that read frames or values need a stopped program.
  bool stopped = connected_ && !runOutstanding_;
  switch (cmd) {
    case 0: {
      uint32_t n = in.U32();
      if (!in.Has(n) || n > size - 6) return code(0);
      // Copied out before the buffer is cleared. The text begins at offset 5, after the command
      // byte and the four length bytes.
      std::string text(reinterpret_cast<const char*>(in.current()), n);
      // The text is a directory, or for Java the remote target "host/password": never kept.
      std::memset(buffer + 5, 0, n);
      if (text.find('/') != std::string::npos && text.find('\\') == std::string::npos) {
        Message(0, "Remote Java targets are not supported: the virtual machine's debug agent has no authentication");
        return code(0);
      }
      return code(1);
    }
    case 1: {
      // The length byte holds only the low 8 bits: the text runs to its NUL.
      in.Skip(2);
      size_t limit = size - 3;
      const char* p = reinterpret_cast<const char*>(buffer + 3);
      size_t n = strnlen(p, limit);
      // strnlen gives the limit itself when no NUL was found, so a text that is not terminated
      // within the buffer is refused.
      if (n == limit) return code(kFailed);
      return Start(std::string(p, n));
    }
    case 2:
      if (!stopped) return code(kBusy);
      return CallList();
    case 6: {
      uint32_t h = in.U32(), mode = in.U32(), first = in.U32(), last = in.U32();
      if (!in.ok()) return code(kFailed);
      if (!stopped) return code(kBusy);
      return DataList(h, mode, first, last);
    }
    case 7:
      return SourceIndex(in);
    case 8: case 10: case 22: case 23: {
      // All four requests begin with a class id and a line. Only 22 carries a limit and a
      // condition; 8 sets a breakpoint with both at 0, which stops at every hit, 10 clears one and
      // 23 reads its hit count.
      uint32_t classId = in.U32(), line = in.U32();
      uint32_t limit = cmd == 22 ? in.U32() : 0, cond = cmd == 22 ? in.U32() : 0;
      if (!in.ok() || classId == 0 || classId > classes_.size()) return code(kFailed);
      if (cmd == 8 || cmd == 22) return code(SetBreakpoint(classId, line, limit, cond));
      if (cmd == 10) return code(ClearBreakpoint(classId, line));
      for (const Bpt& b : bpts_)
        if (b.classId == classId && b.line == line) {
          w.U8(0);
          w.U32(b.hits);
          return out;
        }
      return code(kFailed);
    }
    case 9:
      if (runtime) return code(kBusy);
      return Stop();
    case 11:
      if (!connected_) return code(kNoVm);
      return ThreadList();
    case 12: {
      uint32_t i = in.U32();
      if (!in.ok() || i >= threads_.size()) return code(kFailed);
      // Nothing is sent to the VM. CallList compares the thread as well as the stop, so the next
      // request for it builds a new list.
      thread_ = threads_[i];
      return code(0);
    }
    case 13: {
      uint32_t i = in.U32(), resume = in.U32();
      if (!in.ok() || i >= threads_.size() || !connected_) return code(kFailed);
      // Command 3 resumes and command 2 suspends the one thread. The program's other threads are
      // left as they are.
      return code(Cmd(jdwp::kThreadReference, resume ? 3 : 2, O().Object(threads_[i])) == 0 ? 0 : kFailed);
    }
    case 14:
      return RunTool("javac", in);
    case 19:
      return RunTool("java", in);
    case 16:
      // A pending name has request number 0 and nothing to clear at the agent. Dropping the list
      // is enough for it, because ClassLoaded looks the name up there.
      for (auto& e : exceptions_)
        if (e.second && connected_) Cmd(jdwp::kEventRequest, 2, O().U8(jdwp::kEventException).U32(e.second));
      exceptions_.clear();
      return code(0);
    case 17: {
      uint32_t n = in.U32();
      std::string_view name = in.View(n);
      if (!in.ok() || name.empty()) return code(kFailed);
      InstallException(std::string(name));
      return code(0);
    }
    case 20:
      if (!stopped) return code(connected_ ? kBusy : kNoVm);
      return LoadExpression(in);
    case 21: {
      uint32_t id = in.U32();
      if (!stopped) return code(connected_ ? kBusy : kNoVm);
      return Evaluate(id);
    }
    case 24: {
      auto it = exprs_.find(in.U32());
      if (it == exprs_.end()) return code(kFailed);
      w.U8(0);
      // The line range that the expression class carried in its $first and $last constants.
      w.U32(uint32_t(it->second.first));
      w.U32(uint32_t(it->second.last));
      return out;
    }
    case 25: {
      uint32_t cn = in.U32(), mn = in.U32(), bn = in.U32();
      std::string_view cls = in.View(cn);
      // The middle text is stepped over, as the whole class is replaced.
      in.View(mn);
      const uint8_t* bytes = in.Bytes(bn);
      if (!in.ok() || !stopped) return code(kFailed);
      // The class's bytes replace its definition (the agent redefines whole classes).
      std::string name = Dotted(std::string(cls));
      uint32_t id = ClassId(name);
      if (!classes_[id - 1].type) return code(kFailed);
      Out o = O();
      // One class: its type id, the byte count, then the raw bytes, which are appended after the
      // encoded head.
      o.U32(1).Type(classes_[id - 1].type).U32(bn);
      std::vector<uint8_t> body = o.bytes();
      body.insert(body.end(), bytes, bytes + bn);
      // The cached methods and line tables describe the old definition. Erasing them makes the
      // next use fetch them again from the agent.
      types_.erase(classes_[id - 1].type);
      return code(vm_.Command(jdwp::kVirtualMachine, 18, body) == 0 ? 0 : kFailed);
    }
    case 26: {
      uint32_t n = in.U32();
      // Bounds the loop for a damaged count. Handles already freed before a short read stay freed.
      if (!in.ok() || n > 8192) return code(kFailed);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t h = in.U32();
        if (!in.ok()) return code(kFailed);
        ReleaseHandle(h);
      }
      return code(0);
    }
    default:
      return code(kFailed);
  }
}

// --- The VM session ---------------------------------------------------------------------------

std::vector<uint8_t> Kernel::Start(const std::string& text) {
  // Each failure from here on goes through this: the engine gets the reason as a message, and
  // EndVm undoes whatever had been set up, be it process, pipe, thread or connection.
  auto fail = [&](const std::string& why) {
    if (!why.empty()) Message(0, why);
    EndVm();
    return std::vector<uint8_t>{kFailed};
  };
  // A VM left over from an earlier start is ended first, so one session's ids never meet
  // another's.
  if (connected_ || process_) EndVm();
  // The application's path runs to its ".class"; the words after it are the arguments.
  std::string lower = text;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("sun.applet.appletviewer", 0) == 0) return fail("Applets cannot be run by this virtual machine");
  size_t end = 0;
  // The path may contain blanks, so the first ".class" followed by a blank or the end of the text
  // ends it. "C:\my dir\Main.class one two" gives the path up to "Main.class" and the arguments
  // "one" and "two". A folder called "x.classes" does not match. Without such a place the first
  // word is the application.
  for (size_t at = lower.find(".class"); at != std::string::npos; at = lower.find(".class", at + 1)) {
    size_t after = at + 6;
    if (after == lower.size() || lower[after] == ' ' || lower[after] == '\t') {
      end = after;
      break;
    }
  }
  std::string app = end ? text.substr(0, end) : text.substr(0, text.find_first_of(" \t"));
  std::vector<std::string> args;
  {
    // The arguments are split at blanks and tabs; runs of them count as one separator, and quotes
    // have no meaning here.
    std::string rest = text.substr(std::min(text.size(), app.size()));
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
      size_t j = i;
      while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
      if (j > i) args.push_back(rest.substr(i, j - i));
      i = j;
    }
  }
  std::string hostApp = Host(app);
  std::vector<uint8_t> bytes;
  {
    FILE* f = std::fopen(hostApp.c_str(), "rb");
    if (!f) return fail("Cannot open the class file " + app);
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
  }
  // The class file itself says which class and package it holds. The main class's name and the
  // class path root are taken from that, not from the spelling of the path.
  pf::Result<pf::classfile::ClassFile> cf = pf::classfile::Parse(bytes);
  if (!cf) return fail(app + ": " + cf.error().message);
  // The class path root: the class file's folder less the package's folders.
  std::string root = hostApp.substr(0, hostApp.rfind('/') + 1);
  std::string pkg = cf->name.substr(0, cf->name.rfind('/') + 1);
  if (!pkg.empty()) {
    if (root.size() < pkg.size() + 1 || root.compare(root.size() - pkg.size(), pkg.size(), pkg) != 0)
      return fail("The class " + Dotted(cf->name) + " is not in its package's folder");
    root.resize(root.size() - pkg.size());
  }
  if (root.size() > 1) root.pop_back();
  std::string mainClass = Dotted(cf->name);

  std::string java = pf::FindJdkTool("java");
  if (java.empty()) return fail("The Java virtual machine is not installed (no JAVA_HOME, no java on the PATH)");
  const char* cpEnv = std::getenv("CLASSPATH");
  // The environment's class path comes first and the program's own root last.
  std::string classPath = cpEnv ? pf::HostPathList(cpEnv) : "";
  classPath += (classPath.empty() ? "" : ":") + root;
  // suspend=y holds the VM before any class of the program is loaded, so breakpoints and exception
  // requests are in place in time. Port 0 lets the system choose a free port, which the agent then
  // prints; the address is the local one.
  std::vector<std::string> argv = {java, "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:0",
                                   "-classpath", classPath, mainClass};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string line = pf::JoinCommandLine(argv);

  // The pipe's ends are inheritable, so that the VM can write to it as its standard output and
  // error.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return fail("No pipe for the virtual machine's output");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  std::string application = pf::ToWindows(java);
  BOOL started = CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                PF_CREATE_TIED_TO_PARENT | CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  // The parent's copy of the write end has to go. While it stays open, reading never reports the
  // end of the output after the VM has exited, and the output thread could not be joined.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return fail("The Java virtual machine could not be started");
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  outputRead_ = readEnd;

  // The agent names its port on the first line; the program's own output follows as messages.
  std::string first;
  bool gotPort = false;
  for (;;) {
    // Read one byte at a time, so nothing after the agent's line is taken from the pipe here; the
    // output thread then begins exactly where this loop left off.
    char c;
    DWORD got = 0;
    if (!ReadFile(readEnd, &c, 1, &got, nullptr) || got == 0) break;
    if (c == '\n') {
      if (first.rfind("Listening for transport dt_socket at address: ", 0) == 0) {
        gotPort = true;
        break;
      }
      // Lines printed before the agent's own are passed to the engine as ordinary messages.
      Message(0, first);
      first.clear();
    } else if (c != '\r' && first.size() < 4096) {
      first += c;
    }
  }
  // The output ended without the agent's line, which means that the VM gave up. What it printed
  // last, if it had no line end, is added to the message.
  if (!gotPort) return fail("The Java virtual machine did not start its debug agent" + (first.empty() ? "" : ": " + first));
  // The port is the number after the last blank of the line, so this also reads a form that puts a
  // host name in front only when a blank separates the two.
  long port = std::strtol(first.c_str() + first.rfind(' ') + 1, nullptr, 10);
  if (port <= 0 || port > 65535) return fail("The debug agent named no port");
  // Reads the program's output until the pipe ends and sends it line by line, without carriage
  // returns. It runs beside the kernel thread because a full pipe would block the program.
  output_ = std::thread([this, readEnd] {
    std::string pending;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got) {
      for (DWORD i = 0; i < got; ++i) {
        if (buf[i] == '\n') {
          Message(0, pending);
          pending.clear();
        } else if (buf[i] != '\r') {
          pending += buf[i];
        }
      }
    }
    if (!pending.empty()) Message(0, pending);
  });

  pf::Result<bool> open = vm_.Open(uint16_t(port), 30000);
  if (!open) return fail(open.error().message);
  connected_ = true;
  std::vector<uint8_t> r;
  // This has to be the first command that depends on ids: every later one encodes them in the
  // widths given here. The answer consists of plain 32-bit numbers, so it can be read before the
  // widths are known.
  if (Cmd(jdwp::kVirtualMachine, 7, O(), &r) != 0) return fail("The debug agent gave no id sizes");
  {
    In in(r, vm_.sizes);
    jdwp::IdSizes s;
    s.field = int(in.U32());
    s.method = int(in.U32());
    s.object = int(in.U32());
    s.type = int(in.U32());
    s.frame = int(in.U32());
    // Ids are held in 64-bit variables, so a width from 1 to 8 bytes is accepted and anything else
    // ends the start.
    auto good = [](int n) { return n >= 1 && n <= 8; };
    if (!in.ok() || !good(s.field) || !good(s.method) || !good(s.object) || !good(s.type) || !good(s.frame))
      return fail("The debug agent's id sizes are damaged");
    vm_.sizes = s;
  }
  ++stops_;
  types_.clear();
  // Type ids and request numbers of an earlier VM mean nothing to this one. The class ids stay, so
  // breakpoints set before the start still name their classes.
  for (ClassEntry& c : classes_) c.type = 0, c.prepareRequest = 0;
  uint32_t mainId = ClassId(mainClass);
  WatchPrepare(mainId);
  for (const Bpt& b : bpts_) WatchPrepare(b.classId);
  for (auto& e : exceptions_) e.second = 0;
  // The names are copied and the list emptied first, since InstallException itself changes
  // exceptions_. Names whose class is not loaded yet go back in as pending.
  std::vector<std::string> names;
  for (auto& e : exceptions_) names.push_back(e.first);
  exceptions_.clear();
  for (auto& n : names) InstallException(n);

  // Run to the main class's preparation, then to the first line of its main method.
  auto waitFor = [&](auto done) {
    for (;;) {
      jdwp::EventSet set;
      while (vm_.PopEvents(set)) {
        uint8_t code = 0;
        // Needed for its effects: a class-prepare event records the class's type and installs the
        // breakpoints waiting for it. The stop code is not used here, as the start ends at what
        // done accepts.
        HandleSet(set, &code);
        bool stop = false;
        for (const jdwp::Event& e : set.events) {
          if (e.kind == jdwp::kEventVmDeath) return false;
          if (done(e)) stop = true;
        }
        if (stop) return true;
        // Policy 0 means that the event suspended nothing, so there is nothing to resume.
        if (set.policy != 0) Resume();
      }
      if (vm_.broken()) return false;
      HANDLE w[2] = {vm_.signal(), g_endEvent};
      if (WaitForMultipleObjects(2, w, FALSE, 60000) != WAIT_OBJECT_0) return false;
    }
  };
  if (!waitFor([](const jdwp::Event& e) { return e.kind == jdwp::kEventVmStart; }))
    return fail("The virtual machine did not start");
  if (!classes_[mainId - 1].type) {
    if (!Resume()) return fail("The virtual machine cannot be resumed");
    // The event itself is not looked at: HandleSet has run before the test and has filled in the
    // type if this event prepared the main class.
    if (!waitFor([&](const jdwp::Event&) { return classes_[mainId - 1].type != 0; })) {
      // The VM ended, or was given up, before the main class was there. The engine is told that
      // the program ended, not that the request failed.
      EndVm(true);
      return {kEnded};
    }
  }
  uint64_t mainType = classes_[mainId - 1].type;
  MethodInfo* main = nullptr;
  for (MethodInfo& m : Type(mainType).methods)
    if (m.name == "main" && m.signature == "([Ljava/lang/String;)V") main = &m;
  if (!main) return fail("The class " + mainClass + " has no method main(String[])");
  ReadLines(mainType, *main);
  // The lowest code index that has a line, since the table need not be in order. Without a line
  // table, index 0, the start of the method, is used.
  uint64_t firstIndex = 0;
  if (!main->lines.empty()) {
    firstIndex = main->lines.front().first;
    for (auto& l : main->lines) firstIndex = std::min(firstIndex, l.first);
  }
  jdwp::Location at{1, mainType, main->id, firstIndex};
  Out o = O();
  // A breakpoint that suspends all threads (policy 2) with one modifier, kind 7, which binds it to
  // the location that follows.
  o.U8(jdwp::kEventBreakpoint).U8(2).U32(1).U8(7);
  jdwp::WriteLocation(o, at);
  std::vector<uint8_t> rr;
  if (Cmd(jdwp::kEventRequest, 1, o, &rr) != 0) return fail("The start of main cannot be reached");
  // Kept to tell this breakpoint from the engine's own, which may lie on the same line.
  uint32_t request = In(rr, vm_.sizes).U32();
  if (!Resume()) return fail("The virtual machine cannot be resumed");
  uint64_t thread = 0;
  bool reached = waitFor([&](const jdwp::Event& e) {
    if (e.kind == jdwp::kEventBreakpoint && e.request == request) {
      thread = e.thread;
      return true;
    }
    return false;
  });
  if (!reached) {
    EndVm(true);
    return {kEnded};
  }
  // The starting breakpoint has done its work. Left in place it would fire again if the program
  // called main itself.
  Cmd(jdwp::kEventRequest, 2, O().U8(jdwp::kEventBreakpoint).U32(request));
  thread_ = thread;
  ++stops_;
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  // The reply to a start is a stop at a breakpoint, a zero byte, then the process id and the
  // engine's process handle as 32-bit numbers.
  w.U8(kAtBreakpoint);
  w.U8(0);
  w.U32(pid_);
  // The engine gets a handle of its own (it closes it); the kernel's goes when the VM ends.
  HANDLE engines = nullptr;
  DuplicateHandle(GetCurrentProcess(), process_, GetCurrentProcess(), &engines, 0, FALSE, DUPLICATE_SAME_ACCESS);
  w.U32(uint32_t(reinterpret_cast<uintptr_t>(engines)));
  return out;
}

// Resumes the whole VM. The stop count is raised first, so frame handles given out before are
// refused from here on even if the command fails.
bool Kernel::Resume() {
  ++stops_;
  return Cmd(jdwp::kVirtualMachine, 9, O()) == 0;
}

std::vector<uint8_t> Kernel::Stop() {
  if (connected_) {
    // Asks the VM to exit with status 0. EndVm then allows it five seconds before the process is
    // terminated.
    Cmd(jdwp::kVirtualMachine, 10, O().U32(0));
  }
  EndVm(true);
  return {0};
}

// Brings the kernel back to the state without a VM, and may be called when some or none of it was
// set up. The order matters: the process ends first, which ends its output, which lets the output
// thread finish, and then the pipe is closed.
void Kernel::EndVm(bool ending) {
  // The process goes first: an agent whose debugger leaves waits for the next one.
  if (process_) {
    if (WaitForSingleObject(process_, ending ? 5000 : 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
  }
  if (connected_ || !vm_.broken()) vm_.Close();
  connected_ = false;
  pid_ = 0;
  // The thread leaves its loop when the dead process's pipe runs dry. Until then it may still be
  // delivering the program's last lines.
  if (output_.joinable()) output_.join();
  if (outputRead_) CloseHandle(outputRead_);
  outputRead_ = nullptr;
  for (HandleEntry& h : handles_) h = HandleEntry{};
  freeHandles_.clear();
  // Each entry becomes free again. Their numbers are pushed in falling order, so the lowest is
  // given out next.
  for (uint32_t i = uint32_t(handles_.size()); i > 0; --i) freeHandles_.push_back(i);
  for (ClassEntry& c : classes_) c.type = 0, c.prepareRequest = 0;
  // The breakpoints themselves stay for the next start. An empty request list marks them for
  // InstallPending, and their hit counts begin again at 0.
  for (Bpt& b : bpts_) b.requests.clear(), b.hits = 0;
  for (auto& e : exceptions_) e.second = 0;
  types_.clear();
  threads_.clear();
  exprs_.clear();
  thread_ = 0;
}

// Starts a go (5) or a step of one line and returns with the request unanswered. If the step
// request or the resume fails, FinishRun answers at once, so the engine is never left waiting.
void Kernel::BeginRun(uint8_t kind) {
  runKind_ = kind;
  runOutstanding_ = true;
  if (kind != 5) {
    // A line step of the current thread; the library's own classes are stepped over.
    uint8_t depth = kind == 3 ? 0 : kind == 4 ? 1 : 2;
    Out o = O();
    // Five modifiers follow: the step itself (kind 10, with the thread, size 1 for a line, and the
    // depth) and four class exclusions (kind 6). Changing the list of patterns means changing this
    // count.
    o.U8(jdwp::kEventSingleStep).U8(2).U32(5);
    o.U8(10).Object(thread_).U32(1).U32(depth);
    for (const char* p : {"java.*", "javax.*", "sun.*", "jdk.*"}) o.U8(6).String(p);
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kEventRequest, 1, o, &r) != 0) {
      // A refused step in a living VM is a failure, and the session goes on. With a broken
      // connection the program counts as ended, and FinishRun then closes the session.
      FinishRun(connected_ && !vm_.broken() ? uint8_t(kFailed) : uint8_t(kEnded));
      return;
    }
    stepRequest_ = In(r, vm_.sizes).U32();
  }
  if (!Resume()) FinishRun(kEnded);
}

// The one place where a run is answered. The first caller wins: later ones find runOutstanding_
// false and return, so the ready semaphore is released once for each run.
void Kernel::FinishRun(uint8_t code) {
  if (!runOutstanding_) return;
  // A step request stays active at the agent until it is cleared. If a breakpoint stopped the
  // program first, the unfinished step would otherwise fire in the next run.
  if (stepRequest_ && connected_) Cmd(jdwp::kEventRequest, 2, O().U8(jdwp::kEventSingleStep).U32(stepRequest_));
  stepRequest_ = 0;
  runOutstanding_ = false;
  ++stops_;
  if (code == kAtBreak) {
    // The current thread after a break: "main" when it is there, else the first one.
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kVirtualMachine, 4, O(), &r) == 0) {
      In in(r, vm_.sizes);
      uint32_t n = in.U32();
      for (uint32_t i = 0; i < n && in.ok(); ++i) {
        uint64_t t = in.Object();
        std::vector<uint8_t> nr;
        // The first thread is the fallback and is replaced when a later one turns out to be named
        // "main".
        if (i == 0) thread_ = t;
        if (Cmd(jdwp::kThreadReference, 1, O().Object(t), &nr) == 0 && In(nr, vm_.sizes).String() == "main") thread_ = t;
      }
    }
  }
  // The session is closed before the code is written, so the engine sees the end of the program
  // after its last output has been delivered.
  if (code == kEnded) EndVm(true);
  ord_[0] = code;
  ReleaseSemaphore(sem_[kOrdReady], 1, nullptr);
}

void Kernel::Events() {
  jdwp::EventSet set;
  // Takes all the queued sets, not just one. Each set ends in one of three ways: it answers the
  // run, it ends the session, or its suspension is lifted so that the program goes on.
  while (vm_.PopEvents(set)) {
    uint8_t stop = 0;
    bool handled = HandleSet(set, &stop);
    (void)handled;
    // The VM stays suspended as the event left it, and that is the stopped state in which the
    // engine reads frames and values.
    if (stop && runOutstanding_) {
      FinishRun(stop);
    } else if (stop == kEnded) {
      EndVm(true);
      return;
    } else if (set.policy != 0 && runOutstanding_) {
      Resume();
    } else if (set.policy != 0) {
      // An event that came after the program stopped (a breakpoint hit just before a break):
      // its own suspension is taken back, the stop stays.
      Cmd(jdwp::kVirtualMachine, 9, O());
    }
  }
  // A lost connection may bring no death event. It is treated as the end of the program, so an
  // outstanding run still gets its answer.
  if (vm_.broken()) {
    if (runOutstanding_) FinishRun(kEnded);
    else EndVm(true);
  }
}

// Takes what an event set says; *stopCode is the stop it makes (0 none).
bool Kernel::HandleSet(const jdwp::EventSet& set, uint8_t* stopCode) {
  *stopCode = 0;
  for (const jdwp::Event& e : set.events) {
    switch (e.kind) {
      case jdwp::kEventVmDeath:
        *stopCode = kEnded;
        return true;
      case jdwp::kEventClassPrepare: {
        std::string name = SignatureName(e.signature);
        // Matched by name, because an entry made before the class was loaded has no type id.
        // Entries that already have a type are left alone.
        for (uint32_t i = 0; i < classes_.size(); ++i)
          if (classes_[i].name == name && !classes_[i].type) ClassLoaded(i + 1, e.type, e.refTag);
        break;
      }
      case jdwp::kEventBreakpoint:
        // The event carries a request number, not a line. One breakpoint can own several numbers,
        // so each breakpoint's list is searched.
        for (Bpt& b : bpts_) {
          if (std::find(b.requests.begin(), b.requests.end(), e.request) == b.requests.end()) continue;
          // Counted even when the hit does not stop the program, or when the same set also
          // completes a step; request 23 reports this count.
          ++b.hits;
          bool stop = b.hits >= b.limit;
          if (stop && b.condition) {
            uint64_t keep = thread_;
            // The condition's names belong to the frame of the thread that hit the breakpoint, and
            // Evaluate works on thread_. The former thread is put back afterwards, as the hit may
            // not stop the program.
            thread_ = e.thread;
            std::vector<uint8_t> r = Evaluate(b.condition);
            thread_ = keep;
            // The condition holds when it gives true or a non-zero number.
            pf::ByteReader rr(r);
            // A condition that fails or throws has a non-zero code, and one without a value has a
            // count of 0. Neither stops the program.
            stop = rr.U8() == 0 && rr.U32() != 0;
            if (stop) {
              // Walks through the block that ValueBlock wrote: the name, a flag and the type text,
              // a flag and the kind number, then the value's text, which is what gets compared.
              rr.CountedString16();
              if (rr.U32()) rr.CountedString16();
              if (rr.U32()) {
                rr.U32();
                std::string_view v = rr.CountedString16();
                stop = v != "false" && v != "0";
              }
            }
          }
          // When a step ends on a line with a breakpoint, both events come in one set, and the
          // finished step is what gets reported.
          if (stop && *stopCode != kStepDone) {
            *stopCode = kAtBreakpoint;
            thread_ = e.thread;
          }
        }
        break;
      case jdwp::kEventSingleStep:
        // A step event of any other request is ignored, so a late one cannot end a different run.
        if (e.request == stepRequest_) {
          *stopCode = kStepDone;
          thread_ = e.thread;
        }
        break;
      case jdwp::kEventException:
        // An exception is reported only if nothing earlier in the set has made a stop.
        if (!*stopCode) {
          *stopCode = kAtException;
          thread_ = e.thread;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

// --- Classes ----------------------------------------------------------------------------------

uint32_t Kernel::ClassId(const std::string& given) {
  std::string name = Dotted(given);
  for (uint32_t i = 0; i < classes_.size(); ++i)
    if (classes_[i].name == name) return i + 1;
  ClassEntry c;
  c.name = name;
  classes_.push_back(c);
  uint32_t id = uint32_t(classes_.size());
  if (connected_) {
    // Loaded already?
    std::string sig = "L" + name + ";";
    for (char& ch : sig)
      if (ch == '.') ch = '/';
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kVirtualMachine, 2, O().String(sig), &r) == 0) {
      In in(r, vm_.sizes);
      // The same name may be loaded by several class loaders; the first one the agent lists is
      // taken.
      if (in.U32() > 0) {
        uint8_t tag = in.U8();
        uint64_t type = in.Type();
        in.U32();
        if (in.ok()) classes_[id - 1].type = type, classes_[id - 1].tag = tag;
      }
    }
  }
  return id;
}

uint32_t Kernel::ClassIdOfType(uint64_t type, uint8_t tag) {
  if (!type) return 0;
  for (uint32_t i = 0; i < classes_.size(); ++i)
    if (classes_[i].type == type) return i + 1;
  ClassEntry c;
  c.name = TypeName(type);
  c.type = type;
  c.tag = tag;
  // A class may already have an entry by name from before it was loaded. That entry takes the
  // type, so the id the engine already knows stays the right one.
  for (uint32_t i = 0; i < classes_.size(); ++i)
    if (classes_[i].name == c.name) {
      classes_[i].type = type;
      return i + 1;
    }
  classes_.push_back(c);
  return uint32_t(classes_.size());
}

// Called when a watched class is prepared and not yet running its code. The type has to be
// recorded first, since Install and InstallException both read it from the entry.
void Kernel::ClassLoaded(uint32_t id, uint64_t type, uint8_t tag) {
  if (!id || id > classes_.size() || !type) return;
  ClassEntry& c = classes_[id - 1];
  c.type = type;
  c.tag = tag ? tag : 1;
  // The prepare request is no longer needed, and would otherwise report again if another loader
  // loaded a class of the same name.
  if (c.prepareRequest) Cmd(jdwp::kEventRequest, 2, O().U8(jdwp::kEventClassPrepare).U32(c.prepareRequest));
  c.prepareRequest = 0;
  InstallPending(id);
  for (auto& e : exceptions_)
    if (!e.second && Dotted(e.first) == c.name) InstallException(e.first);
}

// Asks to be told when the class is prepared. Does nothing for a class that is loaded or already
// watched, so callers need not check.
void Kernel::WatchPrepare(uint32_t id) {
  if (!connected_ || !id || id > classes_.size()) return;
  ClassEntry& c = classes_[id - 1];
  if (c.type || c.prepareRequest) return;
  std::vector<uint8_t> r;
  Out o = O();
  // A prepare event that suspends all threads, limited by modifier kind 5 to this class name. The
  // suspension gives ClassLoaded time to set breakpoints before the class runs.
  o.U8(jdwp::kEventClassPrepare).U8(2).U32(1).U8(5).String(c.name);
  if (Cmd(jdwp::kEventRequest, 1, o, &r) == 0) c.prepareRequest = In(r, vm_.sizes).U32();
}

Kernel::TypeInfo& Kernel::Type(uint64_t type) {
  TypeInfo& t = types_[type];
  if (!t.methodsRead) {
    t.methodsRead = true;
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kReferenceType, 5, O().Type(type), &r) == 0) {
      In in(r, vm_.sizes);
      uint32_t n = in.U32();
      for (uint32_t i = 0; i < n && in.ok(); ++i) {
        MethodInfo m;
        m.id = in.Method();
        m.name = in.String();
        m.signature = in.String();
        m.modifiers = in.U32();
        if (in.ok()) t.methods.push_back(std::move(m));
      }
    }
  }
  return t;
}

Kernel::MethodInfo* Kernel::Method(uint64_t type, uint64_t method) {
  for (MethodInfo& m : Type(type).methods)
    if (m.id == method) return &m;
  return nullptr;
}

void Kernel::ReadLines(uint64_t type, MethodInfo& m) {
  if (m.linesRead) return;
  m.linesRead = true;
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kMethod, 1, O().Type(type).Method(m.id), &r) != 0) return;
  In in(r, vm_.sizes);
  // The method's first and last code index come before the line table and are not used.
  in.U64();
  in.U64();
  uint32_t n = in.U32();
  for (uint32_t i = 0; i < n && in.ok(); ++i) {
    uint64_t index = in.U64();
    int line = in.I32();
    if (in.ok()) m.lines.emplace_back(index, line);
  }
}

int Kernel::LineOf(uint64_t type, uint64_t method, uint64_t index) {
  MethodInfo* m = Method(type, method);
  if (!m) return 0;
  ReadLines(type, *m);
  int line = 0;
  uint64_t best = 0;
  bool found = false;
  for (auto& l : m->lines)
    if (l.first <= index && (!found || l.first >= best)) best = l.first, line = l.second, found = true;
  return line;
}

std::string Kernel::SourceFileOf(uint64_t type) {
  TypeInfo& t = types_[type];
  if (!t.sourceRead) {
    t.sourceRead = true;
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kReferenceType, 7, O().Type(type), &r) == 0) t.sourceFile = In(r, vm_.sizes).String();
  }
  return t.sourceFile;
}

std::string Kernel::TypeName(uint64_t type) {
  TypeInfo& t = types_[type];
  if (t.signature.empty()) {
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kReferenceType, 1, O().Type(type), &r) == 0) t.signature = In(r, vm_.sizes).String();
  }
  return SignatureName(t.signature);
}

// --- Breakpoints ------------------------------------------------------------------------------

uint8_t Kernel::Install(Bpt& b) {
  ClassEntry& c = classes_[b.classId - 1];
  if (!connected_ || !c.type) return 0;
  uint8_t result = kFailed;
  for (MethodInfo& m : Type(c.type).methods) {
    ReadLines(c.type, m);
    bool have = false;
    uint64_t index = 0;
    // A line may own several stretches of a method's code. The lowest index is chosen, so the stop
    // comes before any of the line's work.
    for (auto& l : m.lines)
      if (l.second == int(b.line) && (!have || l.first < index)) index = l.first, have = true;
    if (!have) continue;
    Out o = O();
    o.U8(jdwp::kEventBreakpoint).U8(2).U32(1).U8(7);
    jdwp::WriteLocation(o, jdwp::Location{c.tag, c.type, m.id, index});
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kEventRequest, 1, o, &r) == 0) {
      b.requests.push_back(In(r, vm_.sizes).U32());
      result = 0;
    }
  }
  if (result) Message(0, "No code at line " + std::to_string(b.line) + " of class " + c.name);
  return result;
}

void Kernel::InstallPending(uint32_t classId) {
  for (Bpt& b : bpts_)
    if (b.classId == classId && b.requests.empty()) Install(b);
}

uint8_t Kernel::SetBreakpoint(uint32_t classId, uint32_t line, uint32_t limit, uint32_t condition) {
  // Setting a breakpoint that exists changes its limit and condition only. Its requests and its
  // hit count stay.
  for (Bpt& b : bpts_)
    if (b.classId == classId && b.line == line) {
      b.limit = limit;
      b.condition = condition;
      return 0;
    }
  Bpt b;
  b.classId = classId;
  b.line = line;
  b.limit = limit;
  b.condition = condition;
  // Not loaded yet: set when the class is prepared.
  if (connected_ && classes_[classId - 1].type) {
    // A line without code in a loaded class is refused, and the breakpoint is not recorded. For a
    // class that is not loaded this cannot be known yet, so the breakpoint is kept.
    if (uint8_t r = Install(b)) return r;
  } else {
    WatchPrepare(classId);
  }
  bpts_.push_back(b);
  return 0;
}

uint8_t Kernel::ClearBreakpoint(uint32_t classId, uint32_t line) {
  for (size_t i = 0; i < bpts_.size(); ++i) {
    if (bpts_[i].classId != classId || bpts_[i].line != line) continue;
    if (connected_)
      for (uint32_t r : bpts_[i].requests) Cmd(jdwp::kEventRequest, 2, O().U8(jdwp::kEventBreakpoint).U32(r));
    // Erased after its requests have been cleared, because the request numbers exist nowhere else.
    bpts_.erase(bpts_.begin() + long(i));
    return 0;
  }
  return kFailed;
}

// Records a name, and sets the request if that is possible now. Request 0 marks a pending one,
// which is tried again when its class is prepared and at the next start.
void Kernel::InstallException(const std::string& name) {
  for (auto& e : exceptions_)
    if (e.first == name && e.second) return;
  uint32_t request = 0;
  if (connected_) {
    uint64_t type = 0;
    // "*" stands for every exception; the type stays 0, which the agent takes as no restriction to
    // one class.
    bool all = name == "*";
    uint32_t id = 0;
    if (!all) {
      id = ClassId(name);
      type = classes_[id - 1].type;
    }
    if (all || type) {
      Out o = O();
      // Modifier kind 8 takes the exception's type and two flags: caught and uncaught exceptions
      // are both reported.
      o.U8(jdwp::kEventException).U8(2).U32(1).U8(8).Type(type).U8(1).U8(1);
      std::vector<uint8_t> r;
      if (Cmd(jdwp::kEventRequest, 1, o, &r) == 0) request = In(r, vm_.sizes).U32();
    } else {
      WatchPrepare(id);
    }
  }
  for (auto& e : exceptions_)
    if (e.first == name) {
      e.second = request;
      return;
    }
  exceptions_.emplace_back(name, request);
}

// --- Handles and values -----------------------------------------------------------------------

uint32_t Kernel::NewHandle(const HandleEntry& e) {
  // Asks the VM not to collect the object, whose id alone would not keep it alive while the
  // program runs on.
  if (e.kind == HKind::kObject && e.object) Cmd(jdwp::kObjectReference, 7, O().Object(e.object));
  if (!freeHandles_.empty()) {
    uint32_t h = freeHandles_.back();
    freeHandles_.pop_back();
    handles_[h - 1] = e;
    return h;
  }
  handles_.push_back(e);
  return uint32_t(handles_.size());
}

Kernel::HandleEntry* Kernel::Handle(uint32_t h) {
  if (!h || h > handles_.size() || handles_[h - 1].kind == HKind::kFree) return nullptr;
  return &handles_[h - 1];
}

// Takes a number from the engine, so 0, an unknown one and one already released are passed over
// without effect.
void Kernel::ReleaseHandle(uint32_t h) {
  HandleEntry* e = Handle(h);
  if (!e) return;
  if (e->kind == HKind::kObject && connected_) {
    // Collection is allowed again, and then one reference to the id is given back to the agent.
    Cmd(jdwp::kObjectReference, 8, O().Object(e->object));
    Cmd(jdwp::kVirtualMachine, 14, O().U32(1).Object(e->object).U32(1));
  }
  *e = HandleEntry{};
  freeHandles_.push_back(h);
}

std::string Kernel::StringValue(uint64_t object) {
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kStringReference, 1, O().Object(object), &r) != 0) return "";
  return In(r, vm_.sizes).String();
}

uint64_t Kernel::ObjectType(uint64_t object, uint8_t* tag) {
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kObjectReference, 1, O().Object(object), &r) != 0) return 0;
  In in(r, vm_.sizes);
  uint8_t t = in.U8();
  uint64_t type = in.Type();
  if (tag) *tag = t;
  return in.ok() ? type : 0;
}

// The text the engine shows for a value. For an array, the element count is also stored in
// *elements; in all other cases that is 0.
std::string Kernel::ValueText(const jdwp::Value& v, uint32_t* elements) {
  *elements = 0;
  switch (v.tag) {
    case 'Z': return v.bits ? "true" : "false";
    // The raw bits are unsigned and are narrowed to the type's own signed width, so an int with
    // the bits 0xFFFFFFFF shows as -1.
    case 'B': return std::to_string(int8_t(v.bits));
    case 'S': return std::to_string(int16_t(v.bits));
    case 'I': return std::to_string(int32_t(v.bits));
    case 'J': return std::to_string(int64_t(v.bits));
    case 'C': {
      // A char is one UTF-16 unit and is written as one to three UTF-8 bytes: 0xE9 becomes C3 A9,
      // and 0x20AC becomes E2 82 AC.
      uint32_t c = uint32_t(v.bits);
      std::string s = "'";
      if (c < 0x80) s += char(c);
      else if (c < 0x800) s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
      else s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
      return s + "'";
    }
    case 'F': {
      float f;
      uint32_t b = uint32_t(v.bits);
      std::memcpy(&f, &b, 4);
      return JavaFloat(f, true);
    }
    case 'D': {
      double d;
      std::memcpy(&d, &v.bits, 8);
      return JavaFloat(d, false);
    }
    case 'V': return "<void>";
    default: break;
  }
  if (!v.bits) return "null";
  if (v.tag == 's') return "\"" + StringValue(v.bits) + "\"";
  std::string type = TypeName(ObjectType(v.bits));
  std::string id = "(id=" + std::to_string(v.bits) + ")";
  if (v.tag == '[') {
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kArrayReference, 1, O().Object(v.bits), &r) == 0) *elements = In(r, vm_.sizes).U32();
    size_t open = type.find('[');
    std::string shown = open == std::string::npos ? type
                                                   : type.substr(0, open) + "[" + std::to_string(*elements) + "]" + type.substr(open + 2);
    return "instance of " + shown + " " + id;
  }
  return "instance of " + type + id;
}

// Boxed primitives (what an expression's value comes back as) show as the primitive.
bool Kernel::Unbox(jdwp::Value& v, std::string& typeText) {
  if (v.tag != 'L' || !v.bits) return false;
  uint64_t type = ObjectType(v.bits);
  static const std::pair<const char*, const char*> kBoxes[] = {
      {"java.lang.Integer", "int"},   {"java.lang.Long", "long"},     {"java.lang.Short", "short"},
      {"java.lang.Byte", "byte"},     {"java.lang.Character", "char"}, {"java.lang.Boolean", "boolean"},
      {"java.lang.Float", "float"},   {"java.lang.Double", "double"}};
  std::string name = TypeName(type);
  for (auto& b : kBoxes) {
    if (name != b.first) continue;
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kReferenceType, 4, O().Type(type), &r) != 0) return false;
    In in(r, vm_.sizes);
    uint32_t n = in.U32();
    for (uint32_t i = 0; i < n && in.ok(); ++i) {
      uint64_t field = in.Field();
      std::string fname = in.String();
      in.String();
      in.U32();
      if (fname != "value") continue;
      std::vector<uint8_t> vr;
      // Reads a single field of the object. The answer is a count followed by a tagged value, so v
      // receives the primitive's own tag, such as 'I'.
      if (Cmd(jdwp::kObjectReference, 2, O().Object(v.bits).U32(1).Field(field), &vr) != 0) return false;
      In vin(vr, vm_.sizes);
      vin.U32();
      jdwp::Value p = jdwp::ReadValue(vin);
      if (!vin.ok()) return false;
      v = p;
      typeText = b.second;
      return true;
    }
  }
  return false;
}

// Writes one value in the form shared by DataList and Evaluate. HandleSet takes a breakpoint
// condition's result apart again, so a change of the order here has to be made there too.
void Kernel::ValueBlock(pf::ByteWriter& w, const std::string& name, const std::string& typeText, const jdwp::Value& v) {
  w.CountedString16(name.substr(0, 16383));
  // HandleSet reads this as a flag that the type text follows.
  w.U32(1);
  // The reader keeps the text before its last blank: the type, then a word.
  w.CountedString16((typeText + (name.find(' ') == std::string::npos ? " " + name : std::string(" value"))).substr(0, 16383));
  w.U32(1);  // in scope
  uint32_t n;
  switch (v.tag) {
    case 'Z': n = 0; break;
    case 'B': n = 1; break;
    case 'C': n = 2; break;
    case 'S': n = 3; break;
    case 'I': n = 4; break;
    case 'J': n = 5; break;
    case 'F': n = 6; break;
    case 'D': n = 7; break;
    case 'V': n = 11; break;
    case '[': n = 9; break;
    case 'c': n = 16; break;
    case 's': n = 13; break;
    case 't': n = 15; break;
    case 'g': n = 17; break;
    case 'l': n = 18; break;
    default: n = 12; break;
  }
  // A null reference has a kind number of its own, whatever type it was declared with.
  if (v.reference() && !v.bits) n = 8;
  w.U32(n);
  uint32_t elements = 0;
  w.CountedString16(ValueText(v, &elements).substr(0, 16383));
  // Objects and arrays can be opened further and get a handle for it. Strings are shown in full by
  // their text, and null has nothing inside.
  bool expandable = v.reference() && v.bits && v.tag != 's';
  w.U32(expandable ? 1 : 0);
  if (expandable) {
    HandleEntry e;
    e.kind = HKind::kObject;
    e.object = v.bits;
    w.U32(1);
    w.U32(elements);
    // Each block written makes a new handle, even for an object shown before. The engine gives
    // them back with request 26.
    w.U32(NewHandle(e));
  } else {
    w.U32(0);
  }
}

// The locals whose scope contains the frame's code index, in slot order. A class compiled without
// variable tables gives an empty list.
std::vector<Kernel::Local> Kernel::VisibleLocals(const HandleEntry& f) {
  std::vector<Local> out;
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kMethod, 2, O().Type(f.location.type).Method(f.location.method), &r) != 0) return out;
  In in(r, vm_.sizes);
  in.U32();
  uint32_t n = in.U32();
  for (uint32_t i = 0; i < n && in.ok(); ++i) {
    uint64_t start = in.U64();
    Local l;
    l.name = in.String();
    l.signature = in.String();
    uint32_t length = in.U32();
    l.slot = in.U32();
    // A scope starting at 4 with length 10 covers the indexes 4 to 13. Slots are reused between
    // scopes, so reading a variable outside its own could give another one's value.
    if (in.ok() && f.location.index >= start && f.location.index < start + length) out.push_back(l);
  }
  std::sort(out.begin(), out.end(), [](const Local& a, const Local& b) { return a.slot < b.slot; });
  return out;
}

// Reads the locals in one command, so values[i] belongs to locals[i]. Any mismatch in the count
// makes the whole read fail.
bool Kernel::FrameValues(const HandleEntry& f, const std::vector<Local>& locals, std::vector<jdwp::Value>& values) {
  Out o = O();
  o.Object(f.thread).Frame(f.frame).U32(uint32_t(locals.size()));
  // The agent wants the expected kind of each slot: the first letter of the signature, 'I' for an
  // int or 'L' for an object.
  for (const Local& l : locals) o.U32(l.slot).U8(uint8_t(l.signature.empty() ? 'L' : l.signature[0]));
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kStackFrame, 1, o, &r) != 0) return false;
  In in(r, vm_.sizes);
  uint32_t n = in.U32();
  for (uint32_t i = 0; i < n && in.ok(); ++i) values.push_back(jdwp::ReadValue(in));
  return in.ok() && values.size() == locals.size();
}

// Lists what is inside a handle: a frame's "this" and locals, an array's elements, or an object's
// instance fields. The mode, first and last apply to arrays only.
std::vector<uint8_t> Kernel::DataList(uint32_t h, uint32_t mode, uint32_t first, uint32_t last) {
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  HandleEntry* e = Handle(h);
  if (!e) return {kFailed};
  HandleEntry entry = *e;  // the table may grow while the list is made
  w.U8(0);
  // A place for the count, at offset 1 behind the result code. It is patched at the end, when the
  // number of blocks is known.
  w.U32(0);
  uint32_t count = 0;
  if (entry.kind == HKind::kFrame) {
    if (entry.stop != stops_) return {kFailed};  // the frame went with the run that followed it
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kStackFrame, 3, O().Object(entry.thread).Frame(entry.frame), &r) == 0) {
      In in(r, vm_.sizes);
      jdwp::Value self = jdwp::ReadValue(in);
      // A static method's frame has a null "this", which is left out.
      if (in.ok() && self.bits) {
        ValueBlock(w, "this", TypeName(ObjectType(self.bits)), self);
        ++count;
      }
    }
    std::vector<Local> locals = VisibleLocals(entry);
    // "this" came first, from the frame itself.
    std::erase_if(locals, [](const Local& l) { return l.name == "this"; });
    std::vector<jdwp::Value> values;
    if (!locals.empty() && !FrameValues(entry, locals, values)) return {kFailed};
    for (size_t i = 0; i < locals.size(); ++i) {
      ValueBlock(w, locals[i].name, SignatureName(locals[i].signature), values[i]);
      ++count;
    }
  } else {
    uint8_t tag = 0;
    uint64_t type = ObjectType(entry.object, &tag);
    if (!type) return {kFailed};
    if (tag == 3) {  // an array
      std::vector<uint8_t> r;
      if (Cmd(jdwp::kArrayReference, 1, O().Object(entry.object), &r) != 0) return {kFailed};
      uint32_t length = In(r, vm_.sizes).U32();
      // Mode 1 asks for a range, any other mode for the whole array. For length 10, first 2 and
      // last 100, the end is cut to 9 and eight elements are sent. A range outside the array gives
      // a good reply with a count of 0.
      uint32_t from = mode == 1 ? first : 0, to = mode == 1 ? last : (length ? length - 1 : 0);
      if (length == 0 || from >= length) return out;
      to = std::min(to, length - 1);
      if (to < from) return out;
      std::string elem = TypeName(type);
      // The element type is the array's name less its last "[]": "int[]" gives "int".
      if (elem.size() > 2) elem.resize(elem.size() - 2);
      std::vector<uint8_t> vr;
      if (Cmd(jdwp::kArrayReference, 2, O().Object(entry.object).U32(from).U32(to - from + 1), &vr) != 0) return {kFailed};
      In in(vr, vm_.sizes);
      uint8_t etag = in.U8();
      uint32_t n = in.U32();
      // Primitive elements come without tags, as the array's tag covers them all. References carry
      // one each, since an Object[] can hold strings and arrays side by side.
      bool primitive = etag != 'L' && etag != '[' && etag != 's' && etag != 't' && etag != 'g' && etag != 'l' && etag != 'c';
      for (uint32_t i = 0; i < n && in.ok(); ++i) {
        jdwp::Value v = primitive ? jdwp::ReadUntagged(in, etag) : jdwp::ReadValue(in);
        if (!in.ok()) return {kFailed};
        ValueBlock(w, "[" + std::to_string(from + i) + "]", elem, v);
        ++count;
      }
    } else {
      // The instance fields, the class's own first, then each superclass's.
      for (uint64_t t = type; t;) {
        std::vector<uint8_t> r;
        if (Cmd(jdwp::kReferenceType, 4, O().Type(t), &r) != 0) break;
        In in(r, vm_.sizes);
        uint32_t n = in.U32();
        std::vector<std::pair<uint64_t, std::pair<std::string, std::string>>> fields;
        for (uint32_t i = 0; i < n && in.ok(); ++i) {
          uint64_t id = in.Field();
          std::string name = in.String(), sig = in.String();
          uint32_t mods = in.U32();
          // Leaves out static fields (0x0008) and those with any of the top four bits set, where
          // the agent marks synthetic members.
          if (in.ok() && !(mods & 0x0008) && !(mods & 0xF0000000)) fields.push_back({id, {name, sig}});
        }
        if (!fields.empty()) {
          Out o = O();
          o.Object(entry.object).U32(uint32_t(fields.size()));
          for (auto& f : fields) o.Field(f.first);
          std::vector<uint8_t> vr;
          if (Cmd(jdwp::kObjectReference, 2, o, &vr) != 0) return {kFailed};
          In vin(vr, vm_.sizes);
          vin.U32();
          // The agent answers in the order of the request, so the values are matched to the fields
          // by position.
          for (auto& f : fields) {
            jdwp::Value v = jdwp::ReadValue(vin);
            if (!vin.ok()) return {kFailed};
            ValueBlock(w, f.second.first, SignatureName(f.second.second), v);
            ++count;
          }
        }
        std::vector<uint8_t> sr;
        if (Cmd(jdwp::kClassType, 1, O().Type(t), &sr) != 0) break;
        // java.lang.Object has no superclass: the agent answers 0, and the loop ends.
        t = In(sr, vm_.sizes).Type();
      }
    }
  }
  w.PatchU32(1, count);
  return out;
}

// --- Call list, threads, source index ---------------------------------------------------------

std::vector<uint8_t> Kernel::CallList() {
  // Neither the stop nor the thread has changed since the last list, so the reply is this one code
  // without a list, and the frame handles sent before are still good.
  if (callListStop_ == stops_ && callListThread_ == thread_) return {3};
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kThreadReference, 6, O().Object(thread_).U32(0).U32(uint32_t(-1)), &r) != 0) return {kFailed};
  In in(r, vm_.sizes);
  uint32_t n = in.U32();
  struct F {
    uint64_t frame;
    jdwp::Location at;
  };
  std::vector<F> frames;
  // At most 256 frames are sent, counted from the innermost, so a runaway recursion does not flood
  // the reply.
  for (uint32_t i = 0; i < n && in.ok() && i < 256; ++i) {
    F f;
    f.frame = in.Frame();
    f.at = jdwp::ReadLocation(in);
    if (in.ok()) frames.push_back(f);
  }
  if (!in.ok() && frames.size() < 256) return {kFailed};
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  w.U8(0);
  w.U32(uint32_t(frames.size()));
  w.U8(0);  // the whole list is new
  for (const F& f : frames) {
    MethodInfo* m = Method(f.at.type, f.at.method);
    HandleEntry e;
    e.kind = HKind::kFrame;
    e.thread = thread_;
    e.frame = f.frame;
    e.location = f.at;
    // Ties the handle to this stop. DataList refuses it after the program, or an expression in it,
    // has run.
    e.stop = stops_;
    w.U32(uint32_t(f.frame));
    w.CountedString16(m ? m->name : "");
    w.CountedString16(TypeName(f.at.type));
    w.CountedString16(SourceFileOf(f.at.type));
    w.U32(uint32_t(LineOf(f.at.type, f.at.method, f.at.index)));
    w.U32(ClassIdOfType(f.at.type, f.at.tag));
    w.U32(NewHandle(e));
  }
  // Recorded after the list is complete, so a request that failed earlier is not answered with
  // "unchanged" the next time.
  callListStop_ = stops_;
  callListThread_ = thread_;
  return out;
}

std::vector<uint8_t> Kernel::ThreadList() {
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kVirtualMachine, 4, O(), &r) != 0) return {kFailed};
  In in(r, vm_.sizes);
  uint32_t n = in.U32();
  threads_.clear();
  for (uint32_t i = 0; i < n && in.ok(); ++i) threads_.push_back(in.Object());
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  w.U8(0);
  w.U32(uint32_t(threads_.size()));
  // Index 0 is reported when the current thread is not in the list, for example because it has
  // ended.
  uint32_t current = 0;
  for (uint32_t i = 0; i < threads_.size(); ++i)
    if (threads_[i] == thread_) current = i;
  w.U32(current);
  for (uint64_t t : threads_) {
    std::vector<uint8_t> nr, gr, gn;
    std::string name, group;
    if (Cmd(jdwp::kThreadReference, 1, O().Object(t), &nr) == 0) name = In(nr, vm_.sizes).String();
    if (Cmd(jdwp::kThreadReference, 5, O().Object(t), &gr) == 0) {
      uint64_t g = In(gr, vm_.sizes).Object();
      if (g && Cmd(jdwp::kThreadGroupReference, 1, O().Object(g), &gn) == 0) group = In(gn, vm_.sizes).String();
    }
    w.CountedString16(name.substr(0, 16383));
    w.CountedString16(group.substr(0, 16383));
  }
  return out;
}

// Gives the public class id for a class name or, when that is empty, for a source file. The class
// need not be loaded, so breakpoints can be prepared in advance.
std::vector<uint8_t> Kernel::SourceIndex(pf::ByteReader& in) {
  uint32_t fileLength = in.U32(), classLength = in.U32();
  std::string_view file = in.View(fileLength);
  in.U8();
  std::string_view cls = in.View(classLength);
  if (!in.ok()) return {kFailed};
  std::string name(cls);
  if (name.empty()) {
    std::string f(file);
    // "C:\src\Main.java" gives the class name "Main". The folder is not taken as a package, so a
    // class in a package has to be asked for by its class name.
    size_t slash = f.find_last_of("\\/");
    f = f.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = f.rfind('.');
    if (dot == std::string::npos) return {kFailed};
    name = f.substr(0, dot);
  }
  uint32_t id = ClassId(name);
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  w.U8(0);
  w.U32(1);
  w.U32(classes_[id - 1].type ? 1 : 0);  // 1 when the class is loaded
  w.CountedString16(classes_[id - 1].name);
  w.U32(id);
  return out;
}

// --- Expressions ------------------------------------------------------------------------------

uint64_t Kernel::NewString(const std::string& s) {
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kVirtualMachine, 11, O().String(s), &r) != 0) return 0;
  return In(r, vm_.sizes).Object();
}

// The class loader of the current thread's frame 0's class (0 for the boot loader).
uint64_t Kernel::FrameZeroLoader(uint64_t* thread, uint64_t* frame) {
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kThreadReference, 6, O().Object(thread_).U32(0).U32(1), &r) != 0) return 0;
  In in(r, vm_.sizes);
  if (in.U32() < 1) return 0;
  *frame = in.Frame();
  jdwp::Location at = jdwp::ReadLocation(in);
  *thread = thread_;
  std::vector<uint8_t> lr;
  if (!in.ok() || Cmd(jdwp::kReferenceType, 2, O().Type(at.type), &lr) != 0) return 0;
  return In(lr, vm_.sizes).Object();
}

// Defines a compiled expression in the running program and gives it an id for Evaluate. The steps
// build on each other: rename the class, define it through the current frame's loader so that it
// sees the same classes as the program, initialise it, then find $eval and the constants.
std::vector<uint8_t> Kernel::LoadExpression(pf::ByteReader& in) {
  uint32_t n = in.U32();
  const uint8_t* p = in.Bytes(n);
  if (!p) return {kFailed};
  std::vector<uint8_t> bytes(p, p + n);
  pf::Result<pf::classfile::ClassFile> cf = pf::classfile::Parse(bytes);
  if (!cf || cf->name != "$debug$") {
    Message(0, "The expression class is not a class $debug$");
    return {kFailed};
  }
  // Each evaluation's class gets a name of its own: the loader keeps every class it defined.
  std::string unique = "$debug$" + std::to_string(++exprSerial_);
  {
    // The class name's entry is the one UTF-8 constant "$debug$" (the compiler writes it once).
    std::vector<uint8_t> renamed;
    pf::ByteReader r(bytes);
    // The first 10 bytes of a class file are copied unchanged: 8 bytes of magic and version, then
    // the 2-byte count of the constant pool, which starts at offset 10.
    renamed.insert(renamed.end(), bytes.begin(), bytes.begin() + 10);
    r.Skip(8);
    const uint8_t* cnt = r.Bytes(2);
    if (!cnt) return {kFailed};
    uint16_t count = uint16_t(cnt[0] << 8 | cnt[1]);
    size_t at = 10;
    bool done = false;
    // Pool entries are numbered from 1, and the stored count is one more than the last number.
    // Renaming one entry's text leaves all numbers as they were, so nothing else in the file has
    // to be changed.
    for (uint16_t i = 1; i < count; ++i) {
      if (at + 3 > bytes.size()) return {kFailed};
      uint8_t tag = bytes[at];
      size_t size;
      switch (tag) {
        // The size of an entry with its tag byte. UTF-8 text has a 2-byte length in front. Long
        // and double constants take up two numbers, hence the extra step of i; without it the walk
        // would run past the end of the pool.
        case 1: size = 3 + size_t(bytes[at + 1] << 8 | bytes[at + 2]); break;
        case 3: case 4: size = 5; break;
        case 5: case 6: size = 9, ++i; break;
        case 7: case 8: case 16: case 19: case 20: size = 3; break;
        case 15: size = 4; break;
        default: size = 5; break;
      }
      if (at + size > bytes.size()) return {kFailed};
      if (!done && tag == 1 && size == 3 + 7 && std::memcmp(&bytes[at + 3], "$debug$", 7) == 0) {
        renamed.push_back(1);
        // The first expression becomes "$debug$1", so the length written here is 8, high byte
        // first.
        renamed.push_back(uint8_t(unique.size() >> 8));
        renamed.push_back(uint8_t(unique.size()));
        renamed.insert(renamed.end(), unique.begin(), unique.end());
        done = true;
      } else {
        renamed.insert(renamed.end(), bytes.begin() + long(at), bytes.begin() + long(at + size));
      }
      at += size;
    }
    renamed.insert(renamed.end(), bytes.begin() + long(at), bytes.end());
    bytes.swap(renamed);
  }
  uint64_t thread = 0, frame = 0;
  uint64_t loader = FrameZeroLoader(&thread, &frame);
  if (!loader) {
    Message(0, "The current frame's class has no class loader to define the expression in");
    return {kFailed};
  }
  // ClassLoader.defineClass(String, byte[], int, int), called through the agent.
  uint32_t loaderClassId = ClassId("java.lang.ClassLoader");
  uint64_t loaderType = classes_[loaderClassId - 1].type;
  uint64_t define = 0;
  for (MethodInfo& m : Type(loaderType).methods)
    if (m.name == "defineClass" && m.signature == "(Ljava/lang/String;[BII)Ljava/lang/Class;") define = m.id;
  std::vector<uint8_t> ar;
  uint64_t arrayType = 0;
  {
    std::vector<uint8_t> r;
    if (Cmd(jdwp::kVirtualMachine, 2, O().String("[B"), &r) == 0) {
      In i(r, vm_.sizes);
      // The agent's name for byte[] is "[B". Its type is needed to make an array in the VM that
      // carries the class's bytes.
      if (i.U32() > 0) i.U8(), arrayType = i.Type();
    }
  }
  if (!define || !arrayType) return {kFailed};
  if (Cmd(4 /* ArrayType */, 1, O().Type(arrayType).U32(uint32_t(bytes.size())), &ar) != 0) return {kFailed};
  In ai(ar, vm_.sizes);
  ai.U8();
  uint64_t array = ai.Object();
  Out set = O();
  // Fills the array from index 0. The agent takes the elements of a primitive array as raw bytes
  // without tags, so they are appended as they are.
  set.Object(array).U32(0).U32(uint32_t(bytes.size()));
  std::vector<uint8_t> body = set.bytes();
  body.insert(body.end(), bytes.begin(), bytes.end());
  uint64_t name = NewString(unique);
  if (!array || !name || vm_.Command(jdwp::kArrayReference, 3, body) != 0) return {kFailed};
  Out call = O();
  // The arguments follow in the order of defineClass: the name, the array, the offset 0 and the
  // length.
  call.Object(loader).Object(thread).Type(loaderType).Method(define).U32(4);
  jdwp::WriteValue(call, {'s', name});
  jdwp::WriteValue(call, {'[', array});
  jdwp::WriteValue(call, {'I', 0});
  jdwp::WriteValue(call, {'I', bytes.size()});
  call.U32(1);  // only this thread runs
  std::vector<uint8_t> cr;
  int err = Cmd(jdwp::kObjectReference, 6, call, &cr);
  ++stops_;  // the thread ran: frames are fetched again
  if (err != 0) return {kFailed};
  In ci(cr, vm_.sizes);
  jdwp::Value cls = jdwp::ReadValue(ci);
  // The answer to an invocation is the returned value, then a tag byte and the exception's object,
  // 0 when nothing was thrown. The calls below are read in the same way.
  ci.U8();
  uint64_t exception = ci.Object();
  if (!ci.ok() || exception || !cls.bits) {
    Message(0, "The virtual machine refused the expression class" +
                   (exception ? ": " + TypeName(ObjectType(exception)) : std::string()));
    return {kFailed};
  }
  // A defined class is not linked yet: Class.forName(name, true, loader) prepares and initialises it.
  {
    uint32_t classClassId = ClassId("java.lang.Class");
    uint64_t classType = classes_[classClassId - 1].type;
    uint64_t forName = 0;
    for (MethodInfo& m : Type(classType).methods)
      if (m.name == "forName" && m.signature == "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;") forName = m.id;
    Out fc = O();
    fc.Type(classType).Object(thread).Method(forName).U32(3);
    jdwp::WriteValue(fc, {'s', name});
    jdwp::WriteValue(fc, {'Z', 1});
    jdwp::WriteValue(fc, {'l', loader});
    fc.U32(1);
    std::vector<uint8_t> fr;
    if (!forName || Cmd(jdwp::kClassType, 3, fc, &fr) != 0) return {kFailed};
    In fi(fr, vm_.sizes);
    jdwp::ReadValue(fi);
    fi.U8();
    if (!fi.ok() || fi.Object()) return {kFailed};
  }
  std::vector<uint8_t> tr;
  // defineClass returned a java.lang.Class object. The agent's commands need the type that it
  // stands for.
  if (Cmd(jdwp::kClassObjectReference, 1, O().Object(cls.bits), &tr) != 0) return {kFailed};
  In ti(tr, vm_.sizes);
  ti.U8();
  ExprClass x;
  x.type = ti.Type();
  for (const pf::classfile::Method& m : cf->methods) {
    if (m.name != "$eval") continue;
    for (MethodInfo& vmm : Type(x.type).methods)
      if (vmm.name == "$eval") x.method = vmm.id;
    // The parameters, in slot order, with the names the compiler kept.
    std::vector<const pf::classfile::LocalVariable*> params;
    // Parameters are in scope from code index 0, while the method's other variables begin later.
    // In slot order they line up with the arguments that Evaluate has to send.
    for (const auto& l : m.locals)
      if (l.start == 0) params.push_back(&l);
    std::sort(params.begin(), params.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
    for (auto* l : params) x.params.push_back(l->name), x.paramTags.push_back(l->descriptor[0]);
  }
  // Constants the compiler wrote: the text, the line range, whether the expression is a statement.
  std::vector<uint8_t> fr;
  if (x.method && Cmd(jdwp::kReferenceType, 4, O().Type(x.type), &fr) == 0) {
    In fi(fr, vm_.sizes);
    uint32_t nf = fi.U32();
    for (uint32_t i = 0; i < nf && fi.ok(); ++i) {
      uint64_t id = fi.Field();
      std::string fname = fi.String();
      fi.String();
      fi.U32();
      std::vector<uint8_t> vr;
      // Fetched one by one, so a field that cannot be read is skipped and the others are still
      // taken.
      if (Cmd(jdwp::kReferenceType, 6, O().Type(x.type).U32(1).Field(id), &vr) != 0) continue;
      In vi(vr, vm_.sizes);
      vi.U32();
      jdwp::Value v = jdwp::ReadValue(vi);
      if (fname == "$text" && v.tag == 's' && v.bits) x.text = StringValue(v.bits);
      if (fname == "$first") x.first = int(v.bits);
      if (fname == "$last") x.last = int(v.bits);
      if (fname == "$void") x.isVoid = v.bits != 0;
    }
  }
  if (!x.method) return {kFailed};
  uint32_t id = nextExpr_++;
  exprs_[id] = x;
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  w.U8(0);
  w.U32(id);
  w.U32(1);
  return out;
}

// Runs a loaded expression on frame 0 of the current thread: it collects the frame's values, calls
// $eval with them, writes changed locals back and returns the result as one value block. HandleSet
// calls it too, for breakpoint conditions.
std::vector<uint8_t> Kernel::Evaluate(uint32_t id) {
  auto it = exprs_.find(id);
  if (it == exprs_.end() || !connected_) return {kFailed};
  const ExprClass x = it->second;
  std::vector<uint8_t> r;
  if (Cmd(jdwp::kThreadReference, 6, O().Object(thread_).U32(0).U32(1), &r) != 0) return {kFailed};
  In in(r, vm_.sizes);
  if (in.U32() < 1) return {kFailed};
  HandleEntry f;
  f.kind = HKind::kFrame;
  f.thread = thread_;
  f.frame = in.Frame();
  f.location = jdwp::ReadLocation(in);
  if (!in.ok()) return {kFailed};
  std::vector<Local> locals = VisibleLocals(f);
  std::vector<jdwp::Value> values;
  if (!locals.empty() && !FrameValues(f, locals, values)) return {kFailed};
  // Stays null when the frame has no object, as in a static method.
  jdwp::Value self{'L', 0};
  {
    std::vector<uint8_t> sr;
    if (Cmd(jdwp::kStackFrame, 3, O().Object(f.thread).Frame(f.frame), &sr) == 0) {
      In si(sr, vm_.sizes);
      self = jdwp::ReadValue(si);
    }
  }
  Out call = O();
  call.Type(x.type).Object(thread_).Method(x.method).U32(uint32_t(x.params.size()));
  // For each parameter, the position of the local it was filled from, so that values handed back
  // can find their slot. "$this" is marked with size_t(-1) because it cannot be assigned.
  std::vector<size_t> slots;
  for (size_t i = 0; i < x.params.size(); ++i) {
    const std::string& p = x.params[i];
    if (p == "$this") {
      jdwp::WriteValue(call, self);
      slots.push_back(size_t(-1));
      continue;
    }
    size_t k = 0;
    while (k < locals.size() && locals[k].name != p) ++k;
    if (k == locals.size()) return {kFailed};  // compiled for another frame
    jdwp::WriteValue(call, values[k]);
    slots.push_back(k);
  }
  // Only this thread runs during the call; the program's others stay stopped.
  call.U32(1);
  std::vector<uint8_t> cr;
  int err = Cmd(jdwp::kClassType, 3, call, &cr);
  // Counted even when the call failed, as the thread may have run. The engine's frame handles are
  // refused from here on, and the next call list is sent in full.
  ++stops_;
  if (err != 0) return {kFailed};
  In ci(cr, vm_.sizes);
  jdwp::Value v = jdwp::ReadValue(ci);
  ci.U8();
  uint64_t exception = ci.Object();
  if (!ci.ok()) return {kFailed};
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  // A throwing expression gives code 19 and the exception's text, and returns before any local is
  // written back. If toString() cannot be called, the class name stands in for the text.
  if (exception) {
    // The exception's own text: its toString(), called in the program.
    std::string text = TypeName(ObjectType(exception));
    uint32_t objectId = ClassId("java.lang.Object");
    uint64_t objectType = classes_[objectId - 1].type;
    for (MethodInfo& m : Type(objectType).methods) {
      if (m.name != "toString" || m.signature != "()Ljava/lang/String;") continue;
      Out ts = O();
      ts.Object(exception).Object(thread_).Type(objectType).Method(m.id).U32(0).U32(1);
      std::vector<uint8_t> tr;
      if (Cmd(jdwp::kObjectReference, 6, ts, &tr) == 0) {
        In ti(tr, vm_.sizes);
        jdwp::Value s = jdwp::ReadValue(ti);
        if (ti.ok() && s.tag == 's' && s.bits) text = StringValue(s.bits);
      }
    }
    w.U8(kException);
    w.U32(0);
    w.CountedString16(text.substr(0, 16383));
    return out;
  }
  // An assignment to a local: the method hands back its parameters' values in $out; those that
  // changed are written into the frame.
  {
    std::vector<uint8_t> fr;
    if (Cmd(jdwp::kReferenceType, 4, O().Type(x.type), &fr) == 0) {
      In fi(fr, vm_.sizes);
      uint32_t nf = fi.U32();
      for (uint32_t i = 0; i < nf && fi.ok(); ++i) {
        uint64_t fid = fi.Field();
        std::string fname = fi.String();
        fi.String();
        fi.U32();
        if (fname != "$out") continue;
        std::vector<uint8_t> vr;
        if (Cmd(jdwp::kReferenceType, 6, O().Type(x.type).U32(1).Field(fid), &vr) != 0) break;
        In vi(vr, vm_.sizes);
        vi.U32();
        jdwp::Value arr = jdwp::ReadValue(vi);
        if (!vi.ok() || !arr.bits) break;
        std::vector<uint8_t> ar;
        // The array holds one element per parameter in the order of the call, so element k belongs
        // to slots[k].
        if (Cmd(jdwp::kArrayReference, 2, O().Object(arr.bits).U32(0).U32(uint32_t(slots.size())), &ar) != 0) break;
        In ain(ar, vm_.sizes);
        ain.U8();
        uint32_t n = ain.U32();
        // The invocation ran the thread: its frame 0 has a new id.
        std::vector<uint8_t> nf;
        if (Cmd(jdwp::kThreadReference, 6, O().Object(thread_).U32(0).U32(1), &nf) != 0) break;
        In nfi(nf, vm_.sizes);
        nfi.U32();
        uint64_t frameNow = nfi.Frame();
        if (!nfi.ok()) break;
        Out setv = O();
        setv.Object(f.thread).Frame(frameNow);
        std::vector<std::pair<uint32_t, jdwp::Value>> changed;
        for (uint32_t k = 0; k < n && k < slots.size() && ain.ok(); ++k) {
          jdwp::Value nv = jdwp::ReadValue(ain);
          if (slots[k] == size_t(-1)) continue;
          std::string ignored;
          // The array holds objects, so a primitive comes back boxed. A one-letter signature marks
          // a primitive local, and unboxing gives its value the same tag as the old one.
          if (locals[slots[k]].signature.size() == 1) Unbox(nv, ignored);
          const jdwp::Value& old = values[slots[k]];
          // Untouched locals are left alone. An int x that went from 3 to 4 has equal tags and
          // different bits, and is written.
          if (nv.tag == old.tag && nv.bits != old.bits) changed.push_back({locals[slots[k]].slot, nv});
        }
        if (!changed.empty()) {
          setv.U32(uint32_t(changed.size()));
          for (auto& c : changed) {
            setv.U32(c.first);
            jdwp::WriteValue(setv, c.second);
          }
          Cmd(jdwp::kStackFrame, 2, setv);
        }
        break;
      }
    }
  }
  std::string typeText;
  // A statement has no value: the reply is code 0 with a count of 0.
  if (x.isVoid) {
    w.U8(0);
    w.U32(0);
    return out;
  }
  // The type shown is the primitive's name for a boxed result, otherwise the object's own class at
  // run time.
  if (!Unbox(v, typeText)) typeText = v.reference() && v.bits ? TypeName(ObjectType(v.bits)) : "null";
  w.U8(0);
  w.U32(1);
  ValueBlock(w, x.text, typeText, v);
  return out;
}

// Requests 14 and 19: the JDK's compiler or virtual machine run on the words given, not debugged;
// their output comes back as messages.
std::vector<uint8_t> Kernel::RunTool(const char* tool, pf::ByteReader& in) {
  in.U8();
  in.U8();
  const char* p = reinterpret_cast<const char*>(in.current());
  size_t n = strnlen(p, in.remaining());
  if (n == in.remaining()) return {kFailed};
  std::vector<std::string> words = pf::SplitCommandLine(std::string(p, n));
  std::string exe = pf::FindJdkTool(tool);
  if (exe.empty() || words.empty()) return {kFailed};
  // The tool's own name may lead; the words name files and class paths in the Windows form.
  std::string first = words[0];
  for (char& c : first) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The engine may send "javac A.java" or just "A.java". The name is dropped here, and the full
  // path of the tool found is put in front below.
  if (first == tool || first == std::string(tool) + ".exe") words.erase(words.begin());
  for (std::string& w : words) {
    // Options stay as written. A word with ';' is taken as a path list, and one with a backslash
    // or a drive letter such as "C:" as a single path.
    if (w.empty() || w[0] == '-') continue;
    if (w.find(';') != std::string::npos) w = pf::HostPathList(w);
    else if (w.find('\\') != std::string::npos || (w.size() > 1 && w[1] == ':')) w = Host(w);
  }
  words.insert(words.begin(), exe);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return {kFailed};
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::string line = pf::JoinCommandLine(words);
  std::string app = pf::ToWindows(exe);
  BOOL ok = CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, TRUE, PF_CREATE_TIED_TO_PARENT | CREATE_NO_WINDOW,
                           nullptr, nullptr, &si, &pi);
  CloseHandle(wr);
  if (!ok) {
    CloseHandle(rd);
    return {kFailed};
  }
  std::string pending;
  char buf[4096];
  DWORD got = 0;
  // Reads until the tool closes its output, and waits for the process afterwards. Waiting first
  // could hang, because a tool blocks once the pipe is full.
  while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got)
    for (DWORD i = 0; i < got; ++i) {
      if (buf[i] == '\n') Message(0, pending), pending.clear();
      else if (buf[i] != '\r') pending += buf[i];
    }
  if (!pending.empty()) Message(0, pending);
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return {uint8_t(code == 0 ? 0 : kFailed)};
}

// Reads an address given as decimal text. Empty text, trailing characters and zero are refused.
bool ParseAddress(const char* text, uint8_t** out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (*end || !v) return false;
  *out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(v));
  return true;
}

}  // namespace

PF_BEGIN_C

PFAPI BOOL SleuthJavaShareSemaphore(const char* name, HANDLE semaphore) {
  if (!name) return FALSE;
  std::lock_guard<std::mutex> g(g_tableLock);
  for (int i = 0; i < 7; ++i)
    if (std::strcmp(name, kSemNames[i]) == 0) {
      // Stored as it is, without a duplicate, so the caller has to keep the handle open while the
      // kernel runs. All seven names have to be shared before InitSleuthJavaKernel is called.
      g_table[i] = semaphore;
      return TRUE;
    }
  return FALSE;
}

PFAPI void SleuthJavaEndKernel(void) {
  // The lock keeps the kernel from closing the event between the test and the signal. Without a
  // running kernel nothing happens.
  std::lock_guard<std::mutex> g(g_tableLock);
  if (g_endEvent) SetEvent(g_endEvent);
}

// Runs the kernel on the calling thread and returns when it has ended: 1 after a full run, 0 if it
// could not start because of a bad address, a missing semaphore or a kernel already running.
PFAPI int InitSleuthJavaKernel(const char* ordinaryBuffer, const char* runtimeBuffer, const char* messageBuffer) {
  uint8_t *ord = nullptr, *rt = nullptr, *msg = nullptr;
  if (!ParseAddress(ordinaryBuffer, &ord) || !ParseAddress(runtimeBuffer, &rt) || !ParseAddress(messageBuffer, &msg))
    return 0;
  HANDLE sems[7];
  for (int i = 0; i < 7; ++i)
    if (!(sems[i] = Shared(i))) return 0;
  bool expected = false;
  if (!g_running.compare_exchange_strong(expected, true)) return 0;  // one kernel per process
  {
    std::lock_guard<std::mutex> g(g_tableLock);
    // A manual-reset event: once set it stays set, so the main loop, a waiting start and the
    // output thread all see it.
    g_endEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  {
    // The block ends the kernel's life before the event is closed, as its threads wait on that
    // event until they are joined.
    auto kernel = std::make_unique<Kernel>(ord, rt, msg, sems);
    kernel->Run();
  }
  {
    std::lock_guard<std::mutex> g(g_tableLock);
    CloseHandle(g_endEvent);
    g_endEvent = nullptr;
  }
  g_running = false;
  return 1;
}

PF_END_C
