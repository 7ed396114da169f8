// The remote debug agent: it debugs a program on behalf of a 16-bit front end that cannot do it
// itself. Commands arrive as 16-byte packets (with their data inline) over `FrontEndLink`; the
// program is reached through `Debuggee`. The agent keeps the program's windows usable while it is
// stopped: it freezes them (a freeze procedure paints them white and refuses commands and closing)
// and runs a message pump on the program's thread.
//
// Records travel byte by byte, little-endian, in the layouts below; no pointer ever travels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace outpost {

// Window messages of the exchange.
constexpr uint32_t kRemotePacket = 0x700;  // WM_REMOTE_PACKET
constexpr uint32_t kRemoteEnd = 0x701;     // the end of debugging (6767 / 676767)
constexpr uint32_t kEndWParam = 6767, kEndLParam = 676767;

// Buffer limits: command data, exchanged bytes, a debug string.
constexpr size_t kMaxData = 3084, kMaxExchange = 2052, kMaxDebugString = 512;

// Stop codes.
enum StopCode : int16_t {
  kHandled = 0,
  kError = -1,
  kStepDone = -3,
  kBreakpoint = -4,
  kEnded = -6,
  kOtherException = -7,
  kModuleLoaded = -8,
  kTrapRunning = -11,
  kWatchHit = -14,
  kModuleUnloaded = -104,
};

// An address as packets carry it (7 bytes): tag 3 = 16:16, 4 = flat, 2 = none.
struct RemoteAddr {
  uint8_t tag = 2;
  uint32_t offset = 0;
  uint16_t selector = 0;
};

// A command or reply packet; `data` is the data that the packet's data pointer refers to.
struct Packet {
  uint16_t length = 0;
  uint8_t command = 0;
  RemoteAddr address;
  uint16_t count = 0;
  std::vector<uint8_t> data;
};
constexpr size_t kPacketSize = 16;
void PutPacket(std::vector<uint8_t>& out, const Packet& p);       // the 16 bytes (data pointer 0)
bool GetPacket(const uint8_t* in, size_t n, Packet& p);            // the 16 bytes (data left empty)

// The stopped thread's registers (the Debuggee's view).
struct Registers {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0, eip = 0, eflags = 0;
  uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
};
struct FpuState {
  uint16_t control = 0, status = 0, tag = 0;
  uint8_t regs[80] = {};
};

// The register record (150 bytes) and the coprocessor record (94 bytes).
struct RegRecord {
  uint32_t thread = 0, valid = 0, stopCode = 0;
  uint32_t process = 0;
  Registers r;
};
constexpr size_t kRegRecordSize = 150, kFpuRecordSize = 94, kStopRecordSize = 248, kLoadRecordSize = 252;
void PutRegRecord(std::vector<uint8_t>& out, const RegRecord& rec);
bool GetRegRecord(const uint8_t* in, size_t n, RegRecord& rec);
void PutFpuRecord(std::vector<uint8_t>& out, const FpuState& f);
bool GetFpuRecord(const uint8_t* in, size_t n, FpuState& f);

// A debug event as the agent needs it.
struct DebugEvent {
  enum Kind : uint32_t {
    kException = 1,
    kCreateThread = 2,
    kCreateProcess = 3,
    kExitThread = 4,
    kExitProcess = 5,
    kLoadDll = 6,
    kUnloadDll = 7,
    kDebugString = 8,
    kRip = 9,
  };
  uint32_t kind = 0;
  uint32_t processId = 0, threadId = 0;
  uint32_t processHandle = 0, threadHandle = 0;  // of a created process
  uint32_t imageBase = 0;                        // created process, loaded or unloaded module
  uint32_t nameAddress = 0;                      // a loaded module: where the name's address is
  uint32_t exceptionCode = 0, exceptionAddress = 0;
  uint32_t stringAddress = 0, stringLength = 0;  // a debug string
  uint32_t ripError = 0, ripType = 0;
};

// A rectangle of a window's client area.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

// The program being debugged, with the windows of its thread.
class Debuggee {
 public:
  virtual ~Debuggee() = default;
  // Starts `program` (a resolved path) with its arguments, for debugging.
  virtual bool Create(const std::string& program, const std::vector<std::string>& args) = 0;
  // The next debug event, polled: false when none is there yet.
  virtual bool PollEvent(DebugEvent& ev) = 0;
  virtual bool Continue() = 0;
  virtual bool Terminate() = 0;
  virtual bool GetRegisters(Registers& r, FpuState& f) = 0;
  virtual bool SetRegisters(const Registers& r, const FpuState& f) = 0;
  // Moves all or nothing.
  virtual bool Read(uint32_t address, void* out, size_t n) = 0;
  virtual bool Write(uint32_t address, const void* in, size_t n) = 0;

  // Windows of the program's thread. A window's procedure is a token: the program's own, or the
  // agent's freeze procedure (kFreezeProc).
  static constexpr uint32_t kFreezeProc = 0xF0F0F0F0;
  virtual std::vector<uint32_t> TopWindows() = 0;
  virtual std::vector<uint32_t> Children(uint32_t window) = 0;
  virtual bool IsWindow(uint32_t window) = 0;
  virtual std::string OwnerModule(uint32_t window) = 0;
  virtual uint32_t WindowProc(uint32_t window) = 0;
  virtual void SetWindowProc(uint32_t window, uint32_t proc) = 0;
  virtual Rect UpdateRect(uint32_t window) = 0;  // without erasing
  virtual void Invalidate(uint32_t window, const Rect& r, bool erase) = 0;
  virtual void PostMessage(uint32_t window, uint32_t msg, uint32_t wParam, uint32_t lParam) = 0;
  virtual void PostThreadNull() = 0;
  virtual void ReleaseCapture() = 0;
  // The agent's code selector and the address of its pump routine: a continue with CS:EIP there
  // runs the pump on the program's thread (until 0x701 reaches it; then a breakpoint event).
  virtual uint16_t AgentCodeSelector() = 0;
  virtual uint32_t PumpRoutine() = 0;
};

// The link to the front end.
class FrontEndLink {
 public:
  virtual ~FrontEndLink() = default;
  // The handle names a window of the front end.
  virtual bool IsFrontEndWindow(uint32_t handle) = 0;
  // Posts WM_REMOTE_PACKET with the agent's window handle and 0 (the agent is there).
  virtual bool Hello(uint32_t agentWindow) = 0;
  // Waits up to `timeoutMs` for the next command packet (its data inline). False on time-out or
  // when the link ended (then `ended` is set). A request whose data exceed kMaxData comes with
  // `tooLong` set and no data.
  virtual bool Receive(Packet& p, bool& tooLong, bool& ended, int timeoutMs) = 0;
  // Posts a reply packet (length, command 7, no address, count 0) with its data.
  virtual bool Reply(const std::vector<uint8_t>& data) = 0;
  virtual bool PostEnd() = 0;  // message 0x701 with 6767 / 676767
  // Messages the front end posted to windows of the program (while the pump runs they are
  // delivered there); false when there is none.
  virtual bool TakeProgramPost(uint32_t& window, uint32_t& msg, uint32_t& wParam, uint32_t& lParam) = 0;
};

// The 16-bit services the agent reaches through the thunk library, and the agent's own boxes.
class AgentHost {
 public:
  virtual ~AgentHost() = default;
  virtual bool CheckVersion() = 0;
  virtual uint32_t BaseAddress(uint16_t selector) = 0;
  virtual uint32_t SelToFlat(uint32_t pointer) = 0;
  virtual bool InitLook() = 0;
  virtual void ClearAllWatch() = 0;
  virtual void SetDebugRegs(const uint32_t block[5]) = 0;
  virtual void ResetKeyboard() = 0;
  virtual void WriteString(const std::string& text) = 0;
  virtual void MessageBox(const std::string& text, const std::string& title) = 0;
  // The system's facts for command 8.
  virtual bool CoprocessorPresent() = 0;
  virtual bool Processor386Or486() = 0;
  virtual bool SetDirectory(const std::string& path) = 0;
  // The presence states ("AGENT IS PRESENT", "AGENT IS PUMPING", "AGENT IS RUNNING").
  virtual void SetPresence(const std::string& name, bool on) = 0;
  // Resolves a program name to its path (the agent gives the name with ".EXE" added).
  virtual std::string ResolveProgram(const std::string& name) = 0;
};

class RemoteAgent {
 public:
  RemoteAgent(FrontEndLink& link, Debuggee& program, AgentHost& host, uint32_t agentWindow);
  // Start with the command line's front-end handle: false (after the box) when it is no window.
  bool Start(const std::string& commandLine);
  // The command loop; returns after command 51 or when the link ended.
  void Run();
  // One command (the loop's step 2 and 3); true when it was 51.
  bool Handle(const Packet& p, bool tooLong = false);

  // What the tests look at.
  bool loaded() const { return loaded_; }
  bool pumpActive() const { return pumpActive_; }
  bool windowsFrozen() const { return windowsFrozen_; }
  size_t frozenCount() const { return frozen_.size(); }
  const std::vector<std::string>& presence() const { return atoms_; }

 private:
  struct Module {
    std::string name;
    uint32_t base;
    uint32_t id;
  };
  struct BptEntry {
    RemoteAddr address;
    uint8_t byte;
  };
  struct BptBlock {
    bool external;
    std::vector<BptEntry> entries;
  };
  struct Frozen {
    uint32_t window;
    uint32_t proc;
    Rect update;
  };
  struct Repaint {
    uint32_t window;
    Rect rect;
  };
  struct Queued {
    uint32_t window, msg, wParam, lParam;
  };

  bool Flat(const RemoteAddr& a, uint32_t& flat);
  void Reply(const std::vector<uint8_t>& data) { link_.Reply(data); }
  void Load(const Packet& p);
  int16_t HandleEvent();
  int16_t ContinueAndWait();
  bool WaitEvent();
  void Go();
  void Step(bool thenRun);
  void ReportStop(int16_t code);
  void EndProgram();
  void ResetLook();
  void PlantAll();
  void RestoreAll();
  void Atom(const std::string& name, bool on);
  void ReadRegisters();
  std::vector<uint8_t> StopRecord(int16_t code);

  // Freezing and the pump.
  void FreezeWindows();
  void FreezeTree(uint32_t window);
  void ThawWindows();
  void ThawTree(uint32_t window, bool& any);
  void DiscardFrozen();
  void PumpWhileStopped();
  bool Excluded(uint32_t window);

 public:
  // The freeze procedure of a frozen window (the Debuggee calls it for each message a frozen
  // window receives): the result, and whether the default window procedure should run instead.
  uint32_t FreezeProc(uint32_t window, uint32_t msg, bool& useDefault);
  // The front end's program file name, never frozen (a setting; empty: none).
  std::string frontEndProgram;

 private:
  FrontEndLink& link_;
  Debuggee& prog_;
  AgentHost& host_;
  uint32_t agentWindow_;
  uint32_t frontEnd_ = 0;
  std::vector<std::string> atoms_;
  // Program state.
  bool loaded_ = false, loading_ = false, running_ = false;
  bool lookAvailable_ = false, lookInit_ = false;
  DebugEvent event_;
  uint32_t processId_ = 0, threadId_ = 0, processHandle_ = 0, threadHandle_ = 0;
  RegRecord regs_;
  FpuState fpu_;
  std::vector<Module> modules_;  // newest first
  uint32_t nextModuleId_ = 1;
  std::vector<BptBlock> blocks_;
  bool watchesOn_ = false;
  uint32_t watch_[5] = {};
  std::vector<uint8_t> saved_;  // command 19's bytes
  // Freezing.
  std::vector<Frozen> frozen_;    // newest first
  std::vector<Repaint> repaint_;  // newest first
  std::vector<Queued> queue_;     // arrival order
  bool windowsFrozen_ = false, pumpActive_ = false, pumping_ = false;
  bool lastStopFroze_ = false;
};

}  // namespace outpost
