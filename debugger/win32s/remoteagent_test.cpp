// Tests of the remote debug agent: record layouts, commands, runs, steps and freezing.
#include "remoteagent.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "simwindows.h"

namespace {

using namespace outpost;

// A program of scripted events over a small memory: what it is asked to do is noted.
class ScriptedProgram final : public WindowedDebuggee {
 public:
  // Consumed from the front, one event for each successful poll. A test queues the events before
  // the command that will wait for them, because nothing else feeds this queue except `Terminate`.
  std::deque<DebugEvent> events;
  // An address is accessible only while it is a key here. Reads and writes fail at the first
  // address that is not one.
  std::map<uint32_t, uint8_t> memory;  // readable bytes
  std::vector<std::string> calls;      // "create ...", "write A=B", "continue", "terminate"
  Registers regs;
  bool createOk = true;
  uint32_t eipAfterContinue = 0;  // where a continue leaves the program (0: where it was)

  // The call is noted before `createOk` is looked at, so a refused start also appears in `calls`.
  // Each argument gets its own brackets, which shows where the command line was split.
  bool Create(const std::string& program, const std::vector<std::string>& args) override {
    std::string c = "create " + program;
    for (const auto& a : args) c += " [" + a + "]";
    calls.push_back(c);
    return createOk;
  }
  bool Terminate() override {
    calls.push_back("terminate");
    // Queues the exit event, so that whoever polls after the termination sees the process end.
    events.push_back(Ev(DebugEvent::kExitProcess));
    return true;
  }
  bool Read(uint32_t a, void* out, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      auto it = memory.find(a + uint32_t(i));
      if (it == memory.end()) return false;
      static_cast<uint8_t*>(out)[i] = it->second;
    }
    return true;
  }
  bool Write(uint32_t a, const void* in, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      // The check has to come before the assignment: `operator[]` would insert a missing address
      // and so make it readable from then on.
      if (!memory.count(a + uint32_t(i))) return false;
      memory[a + uint32_t(i)] = static_cast<const uint8_t*>(in)[i];
      char b[32];
      // One line per byte in upper-case hex, such as "write 1004=CC", so tests can compare the
      // exact order of the writes.
      snprintf(b, sizeof b, "write %X=%02X", a + unsigned(i), static_cast<const uint8_t*>(in)[i]);
      calls.push_back(b);
    }
    return true;
  }
  // Every scripted event carries process 1 and thread 2. `code` matters for exceptions only:
  // 0x80000003 is the Windows breakpoint exception and 0x80000004 the single step.
  static DebugEvent Ev(uint32_t kind, uint32_t code = 0) {
    DebugEvent e;
    e.kind = kind;
    e.processId = 1;
    e.threadId = 2;
    e.exceptionCode = code;
    return e;
  }

 protected:
  bool ProgramPoll(DebugEvent& e) override {
    if (events.empty()) return false;
    e = events.front();
    events.pop_front();
    return true;
  }
  bool ProgramContinue() override {
    calls.push_back("continue");
    // Stands in for the program having run. The value is not reset, so it applies to every later
    // continue as well.
    if (eipAfterContinue) regs.eip = eipAfterContinue;
    return true;
  }
  // The coprocessor state is left as the caller passed it; only the general registers are
  // scripted.
  bool ProgramGetRegisters(Registers& r, FpuState&) override {
    r = regs;
    return true;
  }
  bool ProgramSetRegisters(const Registers& r, const FpuState&) override {
    regs = r;
    return true;
  }
};

class FakeLink final : public FrontEndLink {
 public:
  // One element per reply, in order. An empty reply still adds an element, which lets a test tell
  // a refusal from no answer at all.
  std::vector<std::vector<uint8_t>> replies;
  int ends = 0;
  bool IsFrontEndWindow(uint32_t h) override { return h == 4242; }
  bool Hello(uint32_t) override { return true; }
  // Reports the link as ended at once. These tests do not go through the command loop; they pass
  // their packets straight to `Handle`.
  bool Receive(Packet&, bool&, bool& ended, int) override {
    ended = true;
    return false;
  }
  bool Reply(const std::vector<uint8_t>& d) override {
    replies.push_back(d);
    return true;
  }
  bool PostEnd() override {
    ++ends;
    return true;
  }
  // Each post holds window, message, wParam and lParam, in that order.
  std::deque<std::array<uint32_t, 4>> posts;
  bool TakeProgramPost(uint32_t& w, uint32_t& m, uint32_t& wp, uint32_t& lp) override {
    if (posts.empty()) return false;
    auto p = posts.front();
    posts.pop_front();
    w = p[0], m = p[1], wp = p[2], lp = p[3];
    return true;
  }
};

class FakeHost final : public AgentHost {
 public:
  std::vector<std::string> boxes;
  std::vector<std::string> presence;
  bool CheckVersion() override { return true; }
  uint32_t BaseAddress(uint16_t) override { return 0; }
  // Gives back the number it was given: 0x00401000 becomes 0x40 * 0x10000 + 0x1000 = 0x401000.
  uint32_t SelToFlat(uint32_t p) override { return (p >> 16) * 0x10000 + (p & 0xFFFF); }
  bool InitLook() override { return true; }
  void ClearAllWatch() override {}
  void SetDebugRegs(const uint32_t*) override {}
  void ResetKeyboard() override {}
  void WriteString(const std::string&) override {}
  void MessageBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  bool CoprocessorPresent() override { return true; }
  bool Processor386Or486() override { return true; }
  bool SetDirectory(const std::string&) override { return true; }
  void SetPresence(const std::string& n, bool on) override { presence.push_back((on ? "+" : "-") + n); }
  std::string ResolveProgram(const std::string& name) override { return "C:\\work\\" + name; }
};

// A `flat` of 0 means no address: the packet keeps tag 2, so address 0 cannot be asked for through
// this helper.
Packet Cmd(uint8_t code, std::vector<uint8_t> data = {}, uint32_t flat = 0, uint16_t count = 0) {
  Packet p;
  p.command = code;
  p.data = std::move(data);
  // Takes the size from `p.data`, since `data` has been moved from by now.
  p.length = uint16_t(p.data.size());
  if (flat) p.address = RemoteAddr{4, flat, 0};
  p.count = count;
  return p;
}

// Builds the 8 bytes of a breakpoint entry: tag 4 for a flat address, the offset low byte first, a
// zero selector, then the byte. `Entry(0x104, 0xCC)` gives 4, 4, 1, 0, 0, 0, 0, 0xCC.
std::vector<uint8_t> Entry(uint32_t flat, uint8_t byte) {
  return {4, uint8_t(flat), uint8_t(flat >> 8), uint8_t(flat >> 16), uint8_t(flat >> 24), 0, 0, byte};
}

// The agent keeps references to the three fakes, so they must be declared before it: they are then
// built first and destroyed last.
struct Fixture {
  ScriptedProgram prog;
  FakeLink link;
  FakeHost host;
  RemoteAgent agent{link, prog, host, 0x0F00};
  Fixture() {
    prog.SetAgent(&agent);
    // The leading blanks are deliberate: the handle must still be read as 4242, the only one
    // `FakeLink` accepts.
    EXPECT_TRUE(agent.Start("  4242"));
  }
  // Loads a program that stops at its start breakpoint after one module.
  void Load() {
    DebugEvent created = ScriptedProgram::Ev(DebugEvent::kCreateProcess);
    created.imageBase = 0x400000;
    prog.events.push_back(created);
    prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kLoadDll));
    prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kException, 0x80000003u));
    // One past 0x1000, where the processor stands after executing a one-byte breakpoint
    // instruction there.
    prog.regs.eip = 0x1001;
    agent.Handle(Cmd(10, {'p', 'r', 'o', 'g', 0}));
  }
  // The stop code is a signed 16-bit value, low byte first: 0xFC 0xFF makes 0xFFFC, which is -4.
  // Needs at least one reply, and that one not empty.
  int16_t LastStop() const { return int16_t(link.replies.back()[0] | link.replies.back()[1] << 8); }
  // The register record starts at byte 4 of the stop record and has EIP at its offset 70. The
  // sizes agree: 4 + 150 + 94 = 248.
  uint32_t LastEip() const {
    const auto& d = link.replies.back();
    return d[4 + 70] | d[4 + 71] << 8 | d[4 + 72] << 16 | uint32_t(d[4 + 73]) << 24;
  }
};

TEST(RemoteRecords, LayoutsAreByteExact) {
  RegRecord rec;
  rec.thread = 0x11223344;
  rec.process = 0x55667788;
  rec.r.eax = 0xA1;
  rec.r.eflags = 0xEF;
  rec.r.cs = 0x1B;
  rec.r.ss = 0x23;
  std::vector<uint8_t> out;
  PutRegRecord(out, rec);
  ASSERT_EQ(out.size(), kRegRecordSize);
  EXPECT_EQ(out[0], 0x44);
  EXPECT_EQ(out[34], 0x88);
  EXPECT_EQ(out[38], 0xA1);  // EAX
  EXPECT_EQ(out[74], 0xEF);  // EFLAGS
  EXPECT_EQ(out[78], 0x1B);  // CS
  // The selectors share bytes 78 to 149, room for 12 bytes apiece, so SS as the sixth lands at 78
  // + 5 * 12 = 138.
  EXPECT_EQ(out[138], 0x23);  // SS
  RegRecord back;
  ASSERT_TRUE(GetRegRecord(out.data(), out.size(), back));
  EXPECT_EQ(back.r.ss, 0x23);
  EXPECT_EQ(back.process, 0x55667788u);
  FpuState f;
  f.control = 0x037F;
  f.regs[79] = 9;
  out.clear();
  PutFpuRecord(out, f);
  ASSERT_EQ(out.size(), kFpuRecordSize);
  EXPECT_EQ(out[0], 0x7F);
  // The 80 register bytes close the record: 94 - 80 = 14 bytes come before them, so the last one
  // is at 14 + 79 = 93.
  EXPECT_EQ(out[93], 9);
  Packet p;
  p.length = 3;
  p.command = 18;
  p.address = RemoteAddr{4, 0x401000, 0};
  p.count = 4;
  out.clear();
  PutPacket(out, p);
  // Read as length 3, command 18, the 7-byte address (tag 4, offset 0x401000, selector 0), count 4
  // and a zero data pointer: 2 + 1 + 7 + 2 + 4 = 16 bytes.
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 0, 18, 4, 0, 0x10, 0x40, 0, 0, 0, 4, 0, 0, 0, 0, 0}));
}

TEST(RemoteAgentCommands, LoadParsesTheCommandLineAndReplies252Bytes) {
  struct Case {
    std::string line, created;
    int16_t status;
  } cases[] = {
      {"/opt prog a b", "create C:\\work\\prog.EXE [a] [b]", 0},
      {"  /x /y tool.com", "create C:\\work\\tool.com", 0},
      {"dir.x\\prog", "create C:\\work\\dir.x\\prog.EXE", 0},
  };
  // The lines show that leading words starting with a slash are dropped, that ".EXE" is added only
  // to a name without an extension, and that the dot in "dir.x" does not count as one.
  for (const Case& c : cases) {
    Fixture f;
    DebugEvent created = ScriptedProgram::Ev(DebugEvent::kCreateProcess);
    f.prog.events.push_back(created);
    f.prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kException, 0x80000003u));
    std::vector<uint8_t> d(c.line.begin(), c.line.end());
    // The command line travels with a terminating zero.
    d.push_back(0);
    f.agent.Handle(Cmd(10, d));
    ASSERT_FALSE(f.prog.calls.empty());
    EXPECT_EQ(f.prog.calls[0], c.created) << c.line;
    ASSERT_EQ(f.link.replies.size(), 1u);
    EXPECT_EQ(f.link.replies[0].size(), kLoadRecordSize);
    EXPECT_EQ(int16_t(f.link.replies[0][0] | f.link.replies[0][1] << 8), c.status);
  }
  Fixture f;
  f.prog.createOk = false;
  f.agent.Handle(Cmd(10, {'p', 0}));
  ASSERT_EQ(f.link.replies.size(), 1u);
  // A failed start is answered at full length too, with the error code -1 in front, whose low byte
  // is 0xFF.
  EXPECT_EQ(f.link.replies[0].size(), kLoadRecordSize);
  EXPECT_EQ(f.link.replies[0][0], 0xFF);
  EXPECT_FALSE(f.agent.loaded());
}

TEST(RemoteAgentCommands, UnknownCodesAndBadHandles) {
  Fixture f;
  f.agent.Handle(Cmd(99));
  // An unknown command is reported in a box on the agent's side and gets no reply.
  EXPECT_TRUE(f.link.replies.empty());
  ASSERT_EQ(f.host.boxes.size(), 1u);
  EXPECT_EQ(f.host.boxes[0], "Unhandled message (0x63)");
  // Command 51 ends the agent without a program.
  EXPECT_TRUE(f.agent.Handle(Cmd(51)));
  EXPECT_EQ(f.link.ends, 1);
  // Too much data is refused with an empty reply.
  f.agent.Handle(Cmd(17), true);
  EXPECT_TRUE(f.link.replies.back().empty());

  // Built by hand because the constructor of `Fixture` expects `Start` to succeed.
  ScriptedProgram prog;
  FakeLink link;
  FakeHost host;
  RemoteAgent agent(link, prog, host, 1);
  EXPECT_FALSE(agent.Start("77"));
  ASSERT_EQ(host.boxes.size(), 1u);
  // The box shows the handle in hex: 77 is 0x4D.
  EXPECT_EQ(host.boxes[0], "InitRemote: received invalid dbHandle (0x4D)");
}

TEST(RemoteAgentCommands, MemoryPlantingAndAccess) {
  Fixture f;
  for (uint32_t a = 0x100; a < 0x110; ++a) f.prog.memory[a] = uint8_t(a);
  // Plant: the unreadable entry keeps its byte and nothing is written there.
  std::vector<uint8_t> list = Entry(0x104, 0xCC);
  auto bad = Entry(0x9000, 0xCC);
  list.insert(list.end(), bad.begin(), bad.end());
  f.agent.Handle(Cmd(20, list));
  ASSERT_EQ(f.link.replies.back().size(), 16u);
  // The reply is the list sent, with each planted entry now holding the byte it replaced: 0x04 was
  // at 0x104. Byte 15 belongs to the entry that could not be read.
  EXPECT_EQ(f.link.replies.back()[7], 0x04);
  EXPECT_EQ(f.link.replies.back()[15], 0xCC);
  EXPECT_EQ(f.prog.memory[0x104], 0xCC);
  // Restore writes the entries last first.
  f.prog.calls.clear();
  auto e1 = Entry(0x101, 0xA1), e2 = Entry(0x102, 0xA2);
  std::vector<uint8_t> restore = e1;
  restore.insert(restore.end(), e2.begin(), e2.end());
  f.agent.Handle(Cmd(21, restore));
  // If an address were listed twice, going backwards would leave the byte of its first entry in
  // memory.
  EXPECT_EQ(f.prog.calls, (std::vector<std::string>{"write 102=A2", "write 101=A1"}));
  // Check access: length 1 tests only the first byte; 2 and more the last too.
  struct Access {
    uint32_t at;
    uint16_t len;
    uint8_t ok;
  } cases[] = {{0x10F, 1, 1}, {0x10F, 2, 0}, {0x100, 16, 1}, {0x100, 17, 0}, {0x200, 1, 0}};
  for (const Access& c : cases) {
    Packet p = Cmd(22, {}, c.at);
    // Command 22 carries the length in the selector field of the address. From 0x10F, a length of
    // 2 ends at 0x110, which is not mapped; from 0x100, 16 ends at 0x10F and passes, while 17 does
    // not.
    p.address.selector = c.len;
    f.agent.Handle(p);
    EXPECT_EQ(f.link.replies.back(), std::vector<uint8_t>{c.ok}) << std::hex << c.at << " " << c.len;
  }
  // Exchange: the bytes found come back; read failures give length 0.
  f.agent.Handle(Cmd(19, {1, 2}, 0x108));
  EXPECT_EQ(f.link.replies.back(), (std::vector<uint8_t>{8, 9}));
  EXPECT_EQ(f.prog.memory[0x109], 2);
  // Four bytes from 0x10E would run to 0x111. The first two are readable, but no partial result is
  // returned.
  f.agent.Handle(Cmd(18, {}, 0x10E, 4));
  EXPECT_TRUE(f.link.replies.back().empty());
}

TEST(RemoteAgentRun, BreakpointsPlantedAroundEachContinueAndTheStopMovesEipBack) {
  Fixture f;
  // The breakpoint addresses must be mapped, or planting there would fail and leave no write in
  // `calls`.
  for (uint32_t a = 0x1000; a < 0x1010; ++a) f.prog.memory[a] = 0x90;
  f.Load();
  ASSERT_TRUE(f.agent.loaded());
  f.agent.Handle(Cmd(37, Entry(0x1004, 0)));
  f.agent.Handle(Cmd(37, Entry(0x1008, 0)));
  // An external block after the internal one.
  std::vector<uint8_t> ext = {1, 0, 0, 0, 0, 0};
  auto e = Entry(0x100C, 0);
  ext.insert(ext.end(), e.begin(), e.end());
  f.agent.Handle(Cmd(39, ext));
  f.prog.calls.clear();
  f.prog.eipAfterContinue = 0x1005;  // after the 0xCC at 0x1004
  f.prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kException, 0x80000003u));
  f.agent.Handle(Cmd(26));
  // Planting goes through the blocks in order. Restoring starts with the newest block, so 0x100C
  // comes first, but keeps the order of the entries within a block.
  EXPECT_EQ(f.prog.calls, (std::vector<std::string>{"write 1004=CC", "write 1008=CC", "write 100C=CC", "continue",
                                                    "write 100C=90", "write 1004=90", "write 1008=90"}));
  EXPECT_EQ(f.LastStop(), kBreakpoint);
  // EIP goes back from 0x1005 to 0x1004, so that the instruction whose first byte was restored is
  // executed in full on the next run.
  EXPECT_EQ(f.LastEip(), 0x1004u);
  EXPECT_EQ(f.link.replies.back().size(), kStopRecordSize);
}

TEST(RemoteAgentRun, StepsAndModuleStops) {
  Fixture f;
  f.Load();
  // 28 and 29 alike: a step done is -3 with the trap flag cleared again.
  for (uint8_t code : {28, 29}) {
    f.prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kException, 0x80000004u));
    f.agent.Handle(Cmd(code));
    EXPECT_EQ(f.LastStop(), kStepDone);
    // `ProgramContinue` leaves the flags alone, so the bit found here must come from a register
    // write made for the step.
    EXPECT_EQ(f.prog.regs.eflags & 0x100, 0x100u) << "the step ran with the trap flag";
  }
  // A module loaded while running: -8 with its identifier in the record's first four bytes.
  DebugEvent dll = ScriptedProgram::Ev(DebugEvent::kLoadDll);
  dll.imageBase = 0x10000000;
  f.prog.events.push_back(dll);
  f.agent.Handle(Cmd(26));
  EXPECT_EQ(f.LastStop(), kModuleLoaded);
  // Module identifiers count up from 1, and the first went to the DLL in `Load`.
  EXPECT_EQ(f.link.replies.back()[4], 2);  // the second module
  // A trap while running without watches is -11; the process's end is -6.
  f.prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kException, 0x80000004u));
  f.agent.Handle(Cmd(26));
  // The same exception code gave -3 above: what differs is the command, a run instead of a step.
  EXPECT_EQ(f.LastStop(), kTrapRunning);
  f.prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kExitProcess));
  f.agent.Handle(Cmd(26));
  EXPECT_EQ(f.LastStop(), kEnded);
  EXPECT_FALSE(f.agent.loaded());
}

TEST(RemoteAgentFreeze, ExclusionsProceduresQueueAndThaw) {
  Fixture f;
  std::vector<std::string> log;
  f.prog.log = [&](const std::string& l) { log.push_back(l); };
  // Has to be set before the first freeze. It holds a bare file name, while the window's owner
  // below is a full path.
  f.agent.frontEndProgram = "FRONT.EXE";
  const uint32_t mine = f.prog.AddWindow("C:\\APP\\PROG.EXE");
  const uint32_t child = f.prog.AddWindow("C:\\APP\\PROG.EXE", mine);
  const uint32_t sys = f.prog.AddWindow("C:\\WINDOWS\\SYSTEM\\USER.EXE");
  const uint32_t krnl = f.prog.AddWindow("KRNL386.EXE");
  const uint32_t front = f.prog.AddWindow("C:\\BIN\\FRONT.EXE");
  const uint32_t gone = f.prog.AddWindow("PROG.EXE");
  f.Load();
  const uint32_t ownProc = 0x1000 + mine;
  // Queued before the step, because the pump runs until this message reaches it.
  f.link.posts.push_back({mine, kRemoteEnd, 0, 0});
  f.prog.events.push_back(ScriptedProgram::Ev(DebugEvent::kException, 0x80000003u));
  f.agent.Handle(Cmd(28));  // a step: its stop freezes and pumps (ended by the post)
  EXPECT_TRUE(f.agent.pumpActive());
  EXPECT_EQ(f.prog.WindowProc(mine), Debuggee::kFreezeProc);
  EXPECT_EQ(f.prog.WindowProc(child), Debuggee::kFreezeProc);
  for (uint32_t w : {sys, krnl, front}) EXPECT_NE(f.prog.WindowProc(w), Debuggee::kFreezeProc) << w;
  EXPECT_EQ(f.agent.frozenCount(), 3u);  // mine, its child, gone
  // Frozen windows refuse closing and commands.
  bool useDefault = true;
  // 0x10 is WM_CLOSE, 0x111 below is WM_COMMAND and 0x200 is WM_MOUSEMOVE. `useDefault` starts out
  // true, so finding it false proves that the procedure set it.
  EXPECT_EQ(f.agent.FreezeProc(mine, 0x10, useDefault), 0u);
  EXPECT_FALSE(useDefault);
  EXPECT_EQ(f.agent.FreezeProc(mine, 0x111, useDefault), 0u);
  EXPECT_FALSE(useDefault);
  f.agent.FreezeProc(mine, 0x200, useDefault);
  EXPECT_TRUE(useDefault);
  // A post while the pump is active waits; one to a window destroyed before the thaw is dropped.
  f.link.posts.push_back({mine, kRemoteEnd, 0, 0});
  // The data are a 16-bit window, a 16-bit message (0x0111), then wParam 3 and lParam 9 as 32-bit
  // values. The second post differs in its wParam of 4, which tells the two apart at the end.
  f.agent.Handle(Cmd(45, {uint8_t(mine), uint8_t(mine >> 8), 0x11, 0x01, 3, 0, 0, 0, 9, 0, 0, 0}));
  f.link.posts.push_back({mine, kRemoteEnd, 0, 0});
  f.agent.Handle(Cmd(45, {uint8_t(gone), uint8_t(gone >> 8), 0x11, 0x01, 4, 0, 0, 0, 9, 0, 0, 0}));
  f.prog.DestroyWindow(gone);
  log.clear();
  // (A module's unloading, the next event, stops without freezing; at the program's end its
  // windows would be gone.)
  f.prog.events.push_front(ScriptedProgram::Ev(DebugEvent::kUnloadDll));
  f.agent.Handle(Cmd(26));  // thaws, runs to the unloading
  EXPECT_EQ(f.LastStop(), kModuleUnloaded);
  EXPECT_EQ(f.prog.WindowProc(mine), ownProc);
  EXPECT_FALSE(f.agent.pumpActive());
  std::vector<std::string> commands;
  for (const auto& l : log)
    if (l.find("WM_COMMAND") != std::string::npos) commands.push_back(l);
  ASSERT_EQ(commands.size(), 1u);
  // The wParam 3 identifies the post to the surviving window; the one with 4 went to the destroyed
  // window.
  EXPECT_NE(commands[0].find("WM_COMMAND 0003"), std::string::npos) << commands[0];
}

}  // namespace
