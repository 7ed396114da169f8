// outpost: the remote debug agent as a program. It is started by its front end with the front
// end's window handle as its command line and the link's socket in OUTPOST_LINK; it debugs the
// programs the front end names under the layer's debug API (PE programs under the emulator).
// The program's windows are simulated (PF_OUTPOST_WINDOWS: the owner modules of the windows a
// loaded program gets, separated by commas), and what reaches them is written on standard output,
// as are the agent's message boxes (it has no window to show them on).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "gangway.h"
#include "pf/atoms.h"
#include "pf/pathapi.h"
#include "pf/process.h"
#include "pf/w32dbg.h"
#include "remoteagent.h"
#include "remotelink.h"
#include "simwindows.h"

namespace {

using outpost::DebugEvent;

// Output to a pipe is block buffered, so without the flush a reader would see the lines late, or
// not at all if the process is killed.
void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// The program under the layer's debug API. Process and thread handles travel as their ids (the
// records hold 32 bits; a handle is a pointer here).
class EmulatedProgram final : public outpost::WindowedDebuggee {
 public:
  // The handles CreateProcessA returns are not used: process_ and the thread table are filled when
  // ProgramPoll sees the creation events, so for a first program Read, Write and Terminate fail
  // until then. The command line starts with the bare file name: C:\KIT\HELLO.EXE with arguments a
  // and b gives "HELLO.EXE a b". A path without a backslash is taken whole, since npos + 1 is 0.
  bool Create(const std::string& program, const std::vector<std::string>& args) override {
    std::string name = program.substr(program.find_last_of('\\') + 1);
    std::string line = name;
    for (const auto& a : args) line += " " + a;
    // The command line parameter is a writable buffer, so the text is copied with its terminating
    // zero instead of passing c_str().
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!w32dbg::CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                                nullptr, &si, &pi))
      return false;
    // The windows of the program's thread.
    if (const char* w = getenv("PF_OUTPOST_WINDOWS")) {
      // Splits at commas and skips empty names. HELLO.EXE,USER.EXE has 18 characters: the first
      // round takes 0 to 8, the second 10 to 17, then i is 19 and the loop ends.
      std::string s = w;
      size_t i = 0;
      while (i <= s.size()) {
        size_t j = s.find(',', i);
        if (j == std::string::npos) j = s.size();
        if (j > i) AddWindow(s.substr(i, j - i));
        i = j + 1;
      }
    }
    return true;
  }
  bool Terminate() override { return process_ && w32dbg::TerminateProcess(process_, 0); }
  // All or nothing: a read that delivers fewer than n bytes counts as failed, though some of the
  // buffer may already be filled.
  bool Read(uint32_t address, void* out, size_t n) override {
    SIZE_T done = 0;
    return process_ && w32dbg::ReadProcessMemory(process_, address, out, n, &done) && done == n;
  }
  bool Write(uint32_t address, const void* in, size_t n) override {
    SIZE_T done = 0;
    bool ok = process_ && w32dbg::WriteProcessMemory(process_, address, in, n, &done) && done == n;
    // The agent writes breakpoint bytes into code through here, so instructions fetched earlier
    // from this range must be dropped.
    if (ok) w32dbg::FlushInstructionCache(process_, address, n);
    return ok;
  }

 protected:
  // Takes one waiting event without blocking (timeout 0) and translates it. It also makes the
  // event's thread the current one: ProgramContinue and both register methods work on pid_ and
  // tid_ as set here.
  bool ProgramPoll(DebugEvent& e) override {
    w32dbg::DEBUG_EVENT ev{};
    if (!w32dbg::WaitForDebugEvent(&ev, 0)) return false;
    // Cleared first, so that fields the event kind does not set read as 0 and not as those of the
    // event before.
    e = DebugEvent{};
    e.kind = ev.dwDebugEventCode;
    e.processId = ev.dwProcessId;
    e.threadId = ev.dwThreadId;
    pid_ = ev.dwProcessId;
    tid_ = ev.dwThreadId;
    eventProcess_ = pid_;
    eventThread_ = tid_;
    switch (ev.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        process_ = ev.u.CreateProcessInfo.hProcess;
        threads_[tid_] = ev.u.CreateProcessInfo.hThread;
        e.processHandle = pid_;
        e.threadHandle = tid_;
        e.imageBase = ev.u.CreateProcessInfo.lpBaseOfImage;
        break;
      case CREATE_THREAD_DEBUG_EVENT:
        threads_[tid_] = ev.u.CreateThread.hThread;
        break;
      case EXIT_THREAD_DEBUG_EVENT:
        // From here on Thread() finds nothing for this id, so register access fails until an event
        // of a living thread arrives.
        threads_.erase(tid_);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        e.imageBase = ev.u.LoadDll.lpBaseOfDll;
        e.nameAddress = ev.u.LoadDll.lpImageName;
        break;
      case UNLOAD_DLL_DEBUG_EVENT:
        e.imageBase = ev.u.UnloadDll.lpBaseOfDll;
        break;
      case EXCEPTION_DEBUG_EVENT:
        e.exceptionCode = ev.u.Exception.ExceptionRecord.ExceptionCode;
        e.exceptionAddress = ev.u.Exception.ExceptionRecord.ExceptionAddress;
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        e.stringAddress = ev.u.DebugString.lpDebugStringData;
        e.stringLength = ev.u.DebugString.nDebugStringLength;
        break;
      case RIP_EVENT:
        e.ripError = ev.u.RipInfo.dwError;
        e.ripType = ev.u.RipInfo.dwType;
        break;
      default:
        break;
    }
    return true;
  }
  // The last event must be continued with the ids it came with; before any event pid_ is 0 and
  // this fails. DBG_CONTINUE marks an exception as handled, so the program's own handlers do not
  // get it.
  bool ProgramContinue() override { return pid_ && w32dbg::ContinueDebugEvent(pid_, tid_, DBG_CONTINUE); }
  bool ProgramGetRegisters(outpost::Registers& r, outpost::FpuState& f) override {
    HANDLE t = Thread();
    w32dbg::CONTEXT c{};
    // The flags must be set before the call, as they select which parts of the context are filled.
    c.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
    if (!t || !w32dbg::GetThreadContext(t, &c)) return false;
    // Positional initialization: the values must stand in the order of the fields of Registers.
    r = outpost::Registers{c.Eax, c.Ebx, c.Ecx, c.Edx, c.Esi, c.Edi, c.Ebp, c.Esp, c.Eip, c.EFlags,
                           uint16_t(c.SegCs), uint16_t(c.SegDs), uint16_t(c.SegEs), uint16_t(c.SegFs),
                           uint16_t(c.SegGs), uint16_t(c.SegSs)};
    f.control = uint16_t(c.FloatSave.ControlWord);
    f.status = uint16_t(c.FloatSave.StatusWord);
    f.tag = uint16_t(c.FloatSave.TagWord);
    memcpy(f.regs, c.FloatSave.RegisterArea, sizeof f.regs);
    return true;
  }
  bool ProgramSetRegisters(const outpost::Registers& r, const outpost::FpuState& f) override {
    HANDLE t = Thread();
    w32dbg::CONTEXT c{};
    c.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
    // The present context is read first so that what the two records do not carry, such as the
    // rest of the floating-point save area, goes back unchanged.
    if (!t || !w32dbg::GetThreadContext(t, &c)) return false;
    c.Eax = r.eax, c.Ebx = r.ebx, c.Ecx = r.ecx, c.Edx = r.edx, c.Esi = r.esi, c.Edi = r.edi;
    c.Ebp = r.ebp, c.Esp = r.esp, c.Eip = r.eip, c.EFlags = r.eflags;
    c.SegCs = r.cs, c.SegDs = r.ds, c.SegEs = r.es, c.SegFs = r.fs, c.SegGs = r.gs, c.SegSs = r.ss;
    c.FloatSave.ControlWord = f.control, c.FloatSave.StatusWord = f.status, c.FloatSave.TagWord = f.tag;
    memcpy(c.FloatSave.RegisterArea, f.regs, sizeof f.regs);
    return w32dbg::SetThreadContext(t, &c);
  }

 private:
  // The handle of the thread that raised the last event, or null before any event and after that
  // thread's exit.
  HANDLE Thread() {
    auto it = threads_.find(tid_);
    return it == threads_.end() ? nullptr : it->second;
  }
  HANDLE process_ = nullptr;
  DWORD pid_ = 0, tid_ = 0;
  std::map<DWORD, HANDLE> threads_;
};

// The 16-bit services through the thunk library, the layer's atoms and directories.
class Host final : public outpost::AgentHost {
 public:
  bool CheckVersion() override { return GangwayCheckVersion(); }
  uint32_t BaseAddress(uint16_t selector) override { return GangwayGetBaseAddress(selector); }
  uint32_t SelToFlat(uint32_t pointer) override { return GangwaySelToFlat(pointer); }
  bool InitLook() override { return GangwayInitPeerlineLook(); }
  void ClearAllWatch() override { GangwayClearAllWatch(); }
  void SetDebugRegs(const uint32_t block[5]) override {
    gangway::WatchBlock w{{block[0], block[1], block[2], block[3]}, block[4]};
    GangwaySet386DebugRegs(&w);
  }
  void ResetKeyboard() override { GangwayResetKeyboard(); }
  void WriteString(const std::string& text) override {
    GangwayWriteString(text.c_str());
    Say("debug screen: " + text);
  }
  void MessageBox(const std::string& text, const std::string& title) override { Say("box [" + title + "]: " + text); }
  // Both answers are fixed; command 8 of the agent passes them on as 1 and 0 in its reply.
  bool CoprocessorPresent() override { return true; }
  bool Processor386Or486() override { return false; }
  bool SetDirectory(const std::string& path) override {
    // A path not starting with a backslash names its drive first; the layer takes both at once.
    return SetCurrentDirectoryA(path.c_str());
  }
  void SetPresence(const std::string& name, bool on) override {
    if (on) {
      // Global atoms are counted. Adding only when the name is not found keeps the count at one,
      // so that a single delete takes the name away.
      if (!GlobalFindAtomA(name.c_str())) GlobalAddAtomA(name.c_str());
    } else if (ATOM a = GlobalFindAtomA(name.c_str())) {
      GlobalDeleteAtom(a);
    }
  }
  std::string ResolveProgram(const std::string& name) override {
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) return name;
    char dir[MAX_PATH] = {};
    if (!GetCurrentDirectoryA(sizeof dir, dir)) return name;
    std::string d = dir;
    if (!d.empty() && d.back() != '\\') d += '\\';
    return d + name;
  }
};

}  // namespace

// The exit code is 2 when there is no link, 1 when the front end's window handle is refused, and 0
// after a normal session or when another agent is already present.
int main(int argc, char** argv) {
  const char* linkPath = getenv("OUTPOST_LINK");
  if (!linkPath || !*linkPath) {
    fprintf(stderr, "outpost: OUTPOST_LINK names no link\n");
    return 2;
  }
  // A second agent ends at once.
  if (GlobalFindAtomA("AGENT IS PRESENT")) return 0;
  std::string error;
  auto link = outpost::AgentLink::Connect(linkPath, error);
  if (!link) {
    fprintf(stderr, "outpost: %s\n", error.c_str());
    return 2;
  }
  std::string commandLine;
  // The arguments are joined again with single blanks, because Start parses one command line
  // string.
  for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
  EmulatedProgram program;
  Host host;
  constexpr uint32_t kAgentWindow = 0x0F00;
  outpost::RemoteAgent agent(*link, program, host, kAgentWindow);
  // Program and agent refer to each other, so the program learns of its agent only once that is
  // built, and before Start lets any command in.
  program.SetAgent(&agent);
  program.log = Say;
  // The name keeps the front end's own windows from being frozen, so it has to be set before the
  // first stop.
  if (const char* fe = getenv("PF_OUTPOST_FRONTEND")) agent.frontEndProgram = fe;
  // On refusal Start has already withdrawn the presence name, so nothing is left to undo here.
  if (!agent.Start(commandLine)) return 1;
  agent.Run();
  return 0;
}
