// The remote debug agent that debugs a program for a 16-bit front end (see remoteagent.h).
#include "remoteagent.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace outpost {

namespace {

void Put8(std::vector<uint8_t>& o, uint32_t v) { o.push_back(uint8_t(v)); }
// Numbers travel low byte first: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void PutZeros(std::vector<uint8_t>& o, size_t n) { o.insert(o.end(), n, 0); }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift; a plain int shifted by 24 could run into the sign bit.
// Reading byte by byte also means p needs no alignment.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// An address takes seven bytes: the tag at 0, the offset at 1 and the selector at 5. GetAddr reads
// the same layout.
void PutAddr(std::vector<uint8_t>& o, const RemoteAddr& a) {
  Put8(o, a.tag);
  Put32(o, a.offset);
  Put16(o, a.selector);
}
RemoteAddr GetAddr(const uint8_t* p) { return RemoteAddr{p[0], Get32(p + 1), Get16(p + 5)}; }

// A breakpoint entry is a seven-byte address followed by one code byte. The bytes 04 20 10 40 00
// 00 00 00 are tag 4, offset 0x401020, selector 0 and byte 0.
constexpr size_t kBptEntrySize = 8;
constexpr size_t kInternalBlockEntries = 32;
// The trap flag of EFLAGS: the processor raises a single-step exception after the next
// instruction.
constexpr uint32_t kTrapFlag = 0x100;
// Consecutive failed continues after which a run, step or pump loop gives up.
constexpr int kMaxFailedContinues = 16;

// The agent's main program looks for this same text to detect a running agent, so the two must
// stay equal.
const char* const kPresent = "AGENT IS PRESENT";
const char* const kPumping = "AGENT IS PUMPING";
const char* const kRunning = "AGENT IS RUNNING";

// The codes that stop a run or step and are reported. kHandled and kError are not among them:
// after those the loops in Go and Step continue the program again.
bool IsFinal(int16_t code) {
  switch (code) {
    case kStepDone:
    case kBreakpoint:
    case kEnded:
    case kOtherException:
    case kModuleLoaded:
    case kTrapRunning:
    case kWatchHit:
    case -103:
    case kModuleUnloaded:
      return true;
    default:
      return false;
  }
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 0x7F can be.
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The format must take exactly one number; text beyond 95 characters is cut.
std::string Format(const char* fmt, uint32_t v) {
  char b[96];
  snprintf(b, sizeof b, fmt, v);
  return b;
}

}  // namespace

// The header is 16 bytes: length at 0, command at 2, address at 3, count at 10 and four zero bytes
// at 12. The data is not written here.
void PutPacket(std::vector<uint8_t>& out, const Packet& p) {
  Put16(out, p.length);
  Put8(out, p.command);
  PutAddr(out, p.address);
  Put16(out, p.count);
  Put32(out, 0);
}

// A short buffer leaves the packet untouched. Otherwise old data is dropped, so a reused packet
// cannot carry the bytes of an earlier request.
bool GetPacket(const uint8_t* in, size_t n, Packet& p) {
  if (n < kPacketSize) return false;
  p.length = Get16(in);
  p.command = in[2];
  p.address = GetAddr(in + 3);
  p.count = Get16(in + 10);
  p.data.clear();
  return true;
}

// The layout is fixed: thread, valid and stopCode at 0, 4 and 8, process at 34, ten registers from
// 38, and six selectors from 78, each in a slot of 12 bytes, 150 bytes in all.
void PutRegRecord(std::vector<uint8_t>& o, const RegRecord& rec) {
  const size_t start = o.size();
  Put32(o, rec.thread);
  Put32(o, rec.valid);
  Put32(o, rec.stopCode);
  PutZeros(o, 22);
  Put32(o, rec.process);
  for (uint32_t v : {rec.r.eax, rec.r.ebx, rec.r.ecx, rec.r.edx, rec.r.esi, rec.r.edi, rec.r.ebp, rec.r.esp, rec.r.eip,
                     rec.r.eflags})
    Put32(o, v);
  for (uint16_t s : {rec.r.cs, rec.r.ds, rec.r.es, rec.r.fs, rec.r.gs, rec.r.ss}) {
    Put16(o, s);
    PutZeros(o, 10);
  }
  (void)start;
}

bool GetRegRecord(const uint8_t* in, size_t n, RegRecord& rec) {
  if (n < kRegRecordSize) return false;
  rec.thread = Get32(in);
  rec.valid = Get32(in + 4);
  rec.stopCode = Get32(in + 8);
  rec.process = Get32(in + 34);
  // The order must match PutRegRecord. The ninth register, eip, is read at 38 + 32 = 70, and the
  // last selector, ss, at 78 + 60 = 138.
  uint32_t* regs[] = {&rec.r.eax, &rec.r.ebx, &rec.r.ecx, &rec.r.edx, &rec.r.esi,
                      &rec.r.edi, &rec.r.ebp, &rec.r.esp, &rec.r.eip, &rec.r.eflags};
  for (int i = 0; i < 10; ++i) *regs[i] = Get32(in + 38 + 4 * i);
  uint16_t* segs[] = {&rec.r.cs, &rec.r.ds, &rec.r.es, &rec.r.fs, &rec.r.gs, &rec.r.ss};
  for (int i = 0; i < 6; ++i) *segs[i] = Get16(in + 78 + 12 * i);
  return true;
}

// Three words and eight zero bytes, so the register area begins at 14, where GetFpuRecord reads
// it.
void PutFpuRecord(std::vector<uint8_t>& o, const FpuState& f) {
  Put16(o, f.control);
  Put16(o, f.status);
  Put16(o, f.tag);
  PutZeros(o, 8);
  o.insert(o.end(), f.regs, f.regs + sizeof f.regs);
}

bool GetFpuRecord(const uint8_t* in, size_t n, FpuState& f) {
  if (n < kFpuRecordSize) return false;
  f.control = Get16(in);
  f.status = Get16(in + 2);
  f.tag = Get16(in + 4);
  memcpy(f.regs, in + 14, sizeof f.regs);
  return true;
}

RemoteAgent::RemoteAgent(FrontEndLink& link, Debuggee& program, AgentHost& host, uint32_t agentWindow)
    : link_(link), prog_(program), host_(host), agentWindow_(agentWindow) {}

// atoms_ remembers which names this agent has set. Setting one twice or withdrawing one that is
// not set does nothing, so callers need not check first.
void RemoteAgent::Atom(const std::string& name, bool on) {
  auto it = std::find(atoms_.begin(), atoms_.end(), name);
  if (on && it == atoms_.end()) {
    atoms_.push_back(name);
    host_.SetPresence(name, true);
  } else if (!on && it != atoms_.end()) {
    atoms_.erase(it);
    host_.SetPresence(name, false);
  }
}

bool RemoteAgent::Start(const std::string& commandLine) {
  // The front end's window handle in decimal; leading blanks and a sign allowed.
  size_t i = 0;
  while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
  bool negative = false;
  // Either sign is stepped over, but only a minus is remembered.
  if (i < commandLine.size() && (commandLine[i] == '-' || commandLine[i] == '+')) negative = commandLine[i++] == '-';
  uint32_t h = 0;
  while (i < commandLine.size() && isdigit(static_cast<unsigned char>(commandLine[i])))
    h = h * 10 + uint32_t(commandLine[i++] - '0');
  // The handle is negated as a 32-bit number, so -1 becomes 0xFFFFFFFF. A command line without
  // digits gives 0.
  if (negative) h = uint32_t(-int64_t(h));
  host_.CheckVersion();
  Atom(kPresent, true);
  ResetLook();
  if (!link_.IsFrontEndWindow(h)) {
    host_.MessageBox(Format("InitRemote: received invalid dbHandle (0x%X)", h), "Vantorix Win32s Remote");
    Atom(kPresent, false);
    return false;
  }
  frontEnd_ = h;
  // Hello goes out last, when the state is reset and the front end's window is known to be valid.
  link_.Hello(agentWindow_);
  return true;
}

// Serves one packet at a time until the link ends or Handle answers true. Each wait is limited, so
// an idle link just goes round again; both ways out withdraw all three presence names.
void RemoteAgent::Run() {
  for (;;) {
    Packet p;
    bool tooLong = false, ended = false;
    if (!link_.Receive(p, tooLong, ended, 100)) {
      if (ended) break;
      continue;
    }
    if (Handle(p, tooLong)) break;
  }
  Atom(kPresent, false);
  Atom(kPumping, false);
  Atom(kRunning, false);
}

void RemoteAgent::ResetLook() {
  // The look device is set up once; command 12 clears the flag to have it done again. The
  // breakpoint and module lists are emptied on every call.
  if (!lookInit_) {
    lookInit_ = true;
    lookAvailable_ = host_.InitLook();
    if (lookAvailable_) host_.ClearAllWatch();
  }
  blocks_.clear();
  modules_.clear();
  running_ = false;
}

// Tag 4 is already a linear address. Tag 3 is selector and 16-bit offset, packed for the host as
// selector 0x0137, offset 0x10 to 0x01370010; the null pointer 0:0 is refused, as are other tags.
// On false the caller's value is unchanged.
bool RemoteAgent::Flat(const RemoteAddr& a, uint32_t& flat) {
  if (a.tag == 4) {
    flat = a.offset;
    return true;
  }
  if (a.tag == 3) {
    if (a.selector == 0 && (a.offset & 0xFFFF) == 0) return false;
    flat = host_.SelToFlat(uint32_t(a.selector) << 16 | (a.offset & 0xFFFF));
    return true;
  }
  return false;
}

// Carries out one request and answers true only for command 51, which ends the agent. Run and step
// commands reply through ReportStop once the program stops, not from here.
bool RemoteAgent::Handle(const Packet& p, bool tooLong) {
  const uint8_t cmd = p.command;
  auto empty = [&] { Reply({}); };
  // A request beyond the agent's buffers is refused with an empty reply.
  if (tooLong) {
    empty();
    return false;
  }
  const std::vector<uint8_t>& d = p.data;
  switch (cmd) {
    case 8: {
      std::vector<uint8_t> r = {uint8_t(host_.CoprocessorPresent() ? 1 : 0), 0, 0, 0, uint8_t(lookAvailable_ ? 1 : 0),
                                uint8_t(host_.Processor386Or486() ? 2 : 0), 3};
      Reply(r);
      break;
    }
    case 9: {
      // The path ends at the first zero byte, or at the end of the data when there is none.
      std::string path(d.begin(), std::find(d.begin(), d.end(), uint8_t(0)));
      host_.SetDirectory(path);
      empty();
      break;
    }
    case 10:
      Load(p);
      break;
    case 12:
      EndProgram();
      // Must come before ResetLook, which would otherwise skip setting up the look device.
      lookInit_ = false;
      ResetLook();
      DiscardFrozen();
      Atom(kPresent, false);
      Atom(kPumping, false);
      Atom(kRunning, false);
      Atom(kPresent, true);
      break;
    case 13:
      // Commands 13 and 15 change only the agent's copies; the program gets them when
      // ContinueAndWait next sets its registers. A record that is too short is ignored but still
      // answered.
      if (d.size() >= kFpuRecordSize) GetFpuRecord(d.data(), d.size(), fpu_);
      empty();
      break;
    case 15:
      if (d.size() >= kRegRecordSize) GetRegRecord(d.data(), d.size(), regs_);
      empty();
      break;
    case 17: {
      uint32_t a = 0;
      if (Flat(p.address, a) && !d.empty()) prog_.Write(a, d.data(), d.size());
      empty();
      break;
    }
    case 18: {
      uint32_t a = 0;
      std::vector<uint8_t> r(p.count);
      // An address that cannot be resolved, a count above the limit or a failed read all give an
      // empty reply.
      if (!Flat(p.address, a) || p.count > kMaxData || !prog_.Read(a, r.data(), r.size())) r.clear();
      Reply(r);
      break;
    }
    case 19: {
      uint32_t a = 0;
      if (d.size() > kMaxExchange) {
        empty();
        break;
      }
      saved_.assign(d.size(), 0);
      // The new bytes are written only after the old ones could be read, since the reply has to
      // return what was replaced. If the address does not resolve, the reply is zeros of the same
      // length.
      if (Flat(p.address, a) && prog_.Read(a, saved_.data(), saved_.size())) prog_.Write(a, d.data(), d.size());
      Reply(saved_);
      break;
    }
    case 20: {
      // Swaps the code byte of each entry with the byte in memory, so the reply can be sent back
      // with command 21 to undo it. An incomplete entry at the end is dropped: 20 bytes count as
      // 16. An entry that cannot be read keeps its byte.
      std::vector<uint8_t> r = d;
      r.resize(r.size() / kBptEntrySize * kBptEntrySize);
      for (size_t i = 0; i + kBptEntrySize <= r.size(); i += kBptEntrySize) {
        RemoteAddr at = GetAddr(&r[i]);
        uint32_t a = 0;
        uint8_t found = 0;
        if (Flat(at, a) && prog_.Read(a, &found, 1)) {
          prog_.Write(a, &r[i + 7], 1);
          r[i + 7] = found;
        }
      }
      Reply(r);
      break;
    }
    case 21: {
      // Backwards, because an address may occur twice. If command 20 put 0xCC over 0x55 twice, the
      // entries came back with 0x55 and 0xCC; writing the second first leaves 0x55 in memory.
      for (size_t n = d.size() / kBptEntrySize; n-- > 0;) {
        uint32_t a = 0;
        if (Flat(GetAddr(&d[n * kBptEntrySize]), a)) prog_.Write(a, &d[n * kBptEntrySize + 7], 1);
      }
      empty();
      break;
    }
    case 22: {
      // The range's length comes in the address's selector field.
      uint8_t b = 0;
      const uint32_t a = p.address.offset, len = p.address.selector;
      // Only the two ends are probed: a length of 4 at 0x401020 reads 0x401020 and 0x401023.
      // Lengths 0 and 1 probe the first byte alone.
      bool ok = prog_.Read(a, &b, 1) && (len < 2 || prog_.Read(a + len - 1, &b, 1));
      Reply({uint8_t(ok ? 1 : 0)});
      break;
    }
    case 24:
      if (d.size() >= 21) {
        watchesOn_ = d[0] != 0;
        for (int i = 0; i < 5; ++i) watch_[i] = Get32(&d[1 + 4 * i]);
        // The first four values are offsets from the program's data segment and become linear with
        // the base of ds at the last stop. A zero stays zero, and the fifth value is not moved. Go
        // hands the block to the host.
        const uint32_t base = host_.BaseAddress(regs_.r.ds);
        for (int i = 0; i < 4; ++i)
          if (watch_[i]) watch_[i] += base;
      }
      empty();
      break;
    case 25: {
      std::vector<uint8_t> r;
      Put32(r, watch_[0]);
      Reply(r);
      break;
    }
    case 26:
      Go();
      break;
    case 27:
      Step(true);
      break;
    case 28:
    case 29:
      Step(false);
      break;
    case 33: {
      // Module ids start at 1, so missing data gives id 0, which matches none, and the reply is
      // just the closing zero.
      uint32_t id = d.size() >= 2 ? Get16(d.data()) : 0;
      std::vector<uint8_t> r;
      for (const Module& m : modules_)
        if (m.id == id) r.assign(m.name.begin(), m.name.end());
      r.push_back(0);
      Reply(r);
      break;
    }
    case 34: {
      std::vector<uint8_t> r;
      // Without modules the reply is empty, not a count of 0. Otherwise the count is followed by
      // eight bytes per module, the latest loaded first.
      if (!modules_.empty()) {
        Put16(r, uint32_t(modules_.size()));
        for (const Module& m : modules_) {
          Put32(r, m.id);
          Put32(r, m.base);
        }
      }
      Reply(r);
      break;
    }
    case 37:
      if (d.size() >= kBptEntrySize) {
        BptEntry e{GetAddr(d.data()), d[7]};
        // A new block is begun when the last one came from command 39 or holds 32 entries. Nothing
        // is written to the program yet; PlantAll does that for each run.
        if (blocks_.empty() || blocks_.back().external || blocks_.back().entries.size() >= kInternalBlockEntries)
          blocks_.push_back(BptBlock{false, {}});
        blocks_.back().entries.push_back(e);
      }
      empty();
      break;
    case 38:
    case 40:
      // Forgetting the entries is enough: breakpoint bytes are in memory only while Go waits, so
      // there is nothing to restore.
      blocks_.clear();
      empty();
      break;
    case 39: {
      // The entries travel inline after the count and the (unused) pointer field: the agent
      // never follows a pointer from a packet.
      if (d.size() >= 6) {
        const size_t n = Get16(d.data());
        BptBlock b{true, {}};
        // The count is not relied on alone; entries must also fit the data. A count of 3 with 22
        // bytes gives two, as 6 + 2 * 8 = 22.
        for (size_t i = 0; i < n && 6 + (i + 1) * kBptEntrySize <= d.size(); ++i) {
          const uint8_t* e = &d[6 + i * kBptEntrySize];
          b.entries.push_back(BptEntry{GetAddr(e), e[7]});
        }
        blocks_.push_back(std::move(b));
      }
      empty();
      break;
    }
    case 45:
      if (d.size() >= 12) {
        // Bytes 6 and 7 are skipped. While the pump is active the post waits for ThawWindows,
        // because a frozen window would swallow a command message.
        Queued q{Get16(d.data()), Get16(d.data() + 2), Get16(d.data() + 4), Get32(d.data() + 8)};
        // Only windows of the program being debugged.
        if (loaded_ && prog_.IsWindow(q.window)) {
          if (pumpActive_)
            queue_.push_back(q);
          else
            prog_.PostMessage(q.window, q.msg, q.wParam, q.lParam);
        }
      }
      empty();
      break;
    case 49: {
      uint32_t id = d.size() >= 2 ? Get16(d.data()) : 0, base = 0;
      for (const Module& m : modules_)
        if (m.id == id) base = m.base;
      std::vector<uint8_t> r;
      Put32(r, base);
      Reply(r);
      break;
    }
    case 50:
      EndProgram();
      break;
    case 51:
      EndProgram();
      return true;
    default:
      host_.MessageBox(Format("Unhandled message (0x%X)", cmd), "Vantorix Win32s Remote");
      return false;
  }
  // The reply is already out, so the pump does not hold up the front end. Commands that run, step
  // or end the program are left out, as they deal with the pump themselves.
  if (loaded_ && pumpActive_ && cmd != 26 && cmd != 27 && cmd != 28 && cmd != 29 && cmd != 51 && cmd != 12)
    PumpWhileStopped();
  return false;
}

void RemoteAgent::Load(const Packet& p) {
  std::string line(p.data.begin(), std::find(p.data.begin(), p.data.end(), uint8_t(0)));
  // Skip blanks and options; the next word is the program, the rest its arguments.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  size_t w = 0;
  while (w < words.size() && words[w][0] == '/') ++w;
  // A failed load answers with a record of the full size, -1 and then zeros.
  auto fail = [&] {
    std::vector<uint8_t> r;
    Put16(r, uint16_t(int16_t(-1)));
    PutZeros(r, kLoadRecordSize - 2);
    Reply(r);
  };
  if (w >= words.size()) return fail();
  std::string name = words[w];
  const size_t slash = name.find_last_of('\\');
  // The dot is looked for only behind the last backslash, so C:\MY.DIR\HELLO still gets its .EXE.
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) name += ".EXE";
  std::vector<std::string> args(words.begin() + long(w) + 1, words.end());
  const std::string path = host_.ResolveProgram(name);
  modules_.clear();
  nextModuleId_ = 1;
  if (path.empty() || !prog_.Create(path, args) || !WaitEvent() || event_.kind != DebugEvent::kCreateProcess)
    return fail();
  // The creation: record the process, then handle the events up to the first that is no module.
  processId_ = event_.processId;
  threadId_ = event_.threadId;
  processHandle_ = event_.processHandle;
  threadHandle_ = event_.threadHandle;
  // Kept now, because the events that follow overwrite event_.
  const uint32_t imageBase = event_.imageBase;
  loading_ = true;
  int16_t code = kModuleLoaded;
  bool readRegs = false;
  // Module loads keep the loop going and the first other event ends it. Only a breakpoint there,
  // with registers read, counts as loaded; an early exit, for one, is reported as -1.
  while (code == kModuleLoaded) {
    if (!prog_.Continue() || !WaitEvent()) {
      code = kError;
      break;
    }
    Registers r;
    // Read before HandleEvent, which moves eip back at a breakpoint; reading afterwards would lose
    // that correction.
    readRegs = prog_.GetRegisters(r, fpu_);
    if (readRegs) {
      regs_.r = r;
      regs_.valid = 1;
    }
    regs_.thread = threadHandle_;
    regs_.process = processHandle_;
    code = HandleEvent();
  }
  loading_ = false;
  std::vector<uint8_t> rec;
  const bool ok = code == kBreakpoint && readRegs;
  Put16(rec, uint16_t(int16_t(ok ? 0 : -1)));
  PutZeros(rec, 2);
  regs_.stopCode = uint32_t(int32_t(code));
  PutRegRecord(rec, regs_);
  PutFpuRecord(rec, fpu_);
  Put32(rec, imageBase);
  loaded_ = ok;
  Reply(rec);
}

// Returns only once there is an event. If the link ends meanwhile, the program is terminated and
// its exit event finishes the wait.
bool RemoteAgent::WaitEvent() {
  for (;;) {
    if (prog_.PollEvent(event_)) return true;
    // Between polls the agent's own messages: posts the front end made to the program's windows
    // go on; packets arriving now are dropped.
    uint32_t w, m, wp, lp;
    while (link_.TakeProgramPost(w, m, wp, lp))
      if (prog_.IsWindow(w)) prog_.PostMessage(w, m, wp, lp);
    Packet dropped;
    bool tooLong = false, ended = false;
    link_.Receive(dropped, tooLong, ended, 1);
    if (ended) {
      // Nobody is left to serve: the program is ended.
      prog_.Terminate();
    }
  }
}

// Turns event_ into a stop code and keeps the module list up to date. The registers must have been
// read beforehand, since a breakpoint corrects eip in regs_.
int16_t RemoteAgent::HandleEvent() {
  const DebugEvent& e = event_;
  switch (e.kind) {
    case DebugEvent::kExitProcess:
      loaded_ = false;
      // The exit is continued here, because callers stop at kEnded and would not continue it.
      prog_.Continue();
      return kEnded;
    case DebugEvent::kLoadDll: {
      uint32_t nameAt = 0;
      char name[129] = {};
      // The event gives the address of a pointer to the name, not of the name, and either may be
      // zero. The pointer is four bytes, as the program is 32-bit.
      bool named = e.nameAddress && prog_.Read(e.nameAddress, &nameAt, 4) && nameAt;
      if (named) {
        // As many of the 128 bytes as can be read.
        size_t n = 0;
        while (n < 128 && prog_.Read(nameAt + uint32_t(n), name + n, 1) && name[n]) ++n;
        name[n] = 0;
        named = n > 0;
      }
      // Placed in front because StopRecord takes the first module as the one just loaded.
      modules_.insert(modules_.begin(), Module{name, e.imageBase, nextModuleId_++});
      // This one module does not stop a program that is already running; during Load it is treated
      // like any other.
      if (named && loaded_ && !loading_ && Upper(name).find("COMDLG32") != std::string::npos) return kHandled;
      return kModuleLoaded;
    }
    case DebugEvent::kUnloadDll:
      for (auto it = modules_.begin(); it != modules_.end(); ++it)
        if (it->base == e.imageBase) {
          modules_.erase(it);
          break;
        }
      return kModuleUnloaded;
    case DebugEvent::kException:
      if (e.exceptionCode == 0x80000003u) {
        // The exception leaves eip behind the int3: a breakpoint at 0x401020 stops with 0x401021,
        // and the step back lets the restored instruction run. The pump's own breakpoint is
        // exempt. pumping_ covers the first pump after a stop, which runs before pumpActive_ is
        // set.
        if (!pumpActive_ && !pumping_) --regs_.r.eip;
        return kBreakpoint;
      }
      // The same exception serves steps and watches. Step leaves running_ false; under Go it is a
      // watch hit if watches are on.
      if (e.exceptionCode == 0x80000004u) return !running_ ? kStepDone : watchesOn_ ? kWatchHit : kTrapRunning;
      return kOtherException;
    case DebugEvent::kDebugString: {
      // The length is capped, and the text is then cut at its first zero byte. An empty or
      // unreadable string writes nothing.
      std::string s(std::min<size_t>(e.stringLength, kMaxDebugString), '\0');
      if (!s.empty() && prog_.Read(e.stringAddress, s.data(), s.size())) {
        s.resize(strnlen(s.c_str(), s.size()));
        for (char& c : s)
          if (c == '\r') c = ' ';
        host_.WriteString(s);
      }
      return kHandled;
    }
    case DebugEvent::kRip: {
      std::string t = Format("RIP event: error code 0x%0lX", e.ripError);
      static const char* kinds[] = {"Invalid parameter - application failure",
                                    "Invalid parameter - application failure possible",
                                    "Invalid parameter - application recovered"};
      if (e.ripType >= 1 && e.ripType <= 3) t += std::string("; ") + kinds[e.ripType - 1];
      host_.WriteString(t + "\n");
      // Go and Step count this as a failed continue, but the next event that is handled sets their
      // count back to 0.
      return kError;
    }
    case DebugEvent::kCreateThread:
    case DebugEvent::kExitThread:
    case DebugEvent::kCreateProcess:
      return kHandled;
    default:
      host_.MessageBox(Format("ProcessDebugEvent: unhandled event (0x%0lX)", e.kind), "Vantorix Win32s Remote");
      return kError;
  }
}

// If the registers cannot be read, the former values stay. The thread and process are those of the
// program's creation, whichever thread raised the event.
void RemoteAgent::ReadRegisters() {
  Registers r;
  if (prog_.GetRegisters(r, fpu_)) {
    regs_.r = r;
    regs_.valid = 1;
  }
  regs_.thread = threadHandle_;
  regs_.process = processHandle_;
}

int16_t RemoteAgent::ContinueAndWait() {
  // Everything changed in regs_ and fpu_ while stopped takes effect here: front end edits, the
  // trap flag, a corrected eip or the pump's address.
  prog_.SetRegisters(regs_.r, fpu_);
  if (!prog_.Continue()) return kError;
  if (!WaitEvent()) return kError;
  if (event_.kind != DebugEvent::kExitProcess) ReadRegisters();
  return HandleEvent();
}

void RemoteAgent::PlantAll() {
  for (BptBlock& b : blocks_)
    for (BptEntry& e : b.entries) {
      uint32_t a = 0;
      static const uint8_t cc = 0xCC;
      // The byte is saved immediately before it is overwritten, so code changed since the last run
      // is kept. An address that cannot be read gets no breakpoint.
      if (Flat(e.address, a) && prog_.Read(a, &e.byte, 1)) prog_.Write(a, &cc, 1);
    }
}

void RemoteAgent::RestoreAll() {
  // The newest block is restored first. An address held once in each of two blocks thus ends with
  // the byte the older one saved, the original.
  for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b)
    for (BptEntry& e : b->entries) {
      uint32_t a = 0;
      if (Flat(e.address, a)) prog_.Write(a, &e.byte, 1);
    }
}

void RemoteAgent::Go() {
  // Windows get their own procedures back before the program runs again.
  if (windowsFrozen_) ThawWindows();
  host_.ResetKeyboard();
  if (lookAvailable_) {
    if (watchesOn_)
      host_.SetDebugRegs(watch_);
    else
      host_.ClearAllWatch();
  }
  Atom(kRunning, true);
  running_ = true;
  int16_t code = kError;
  for (int failed = 0; failed < kMaxFailedContinues;) {
    // Breakpoints are planted for each wait and removed after it, before the result is looked at,
    // so every way out of the loop leaves the program's own code for the front end and the pump.
    PlantAll();
    code = ContinueAndWait();
    RestoreAll();
    if (IsFinal(code)) break;
    // Only failures in a row count; an event that was merely handled starts again at 0.
    failed = code == kError ? failed + 1 : 0;
  }
  Atom(kRunning, false);
  running_ = false;
  if (code != kWatchHit && lookAvailable_ && watchesOn_) host_.ClearAllWatch();
  ReportStop(code);
}

// No breakpoints are planted here, so the instruction under one runs as itself, where Go from that
// address would hit the int3 at once. With thenRun the program steps over it and then runs on with
// all of them planted.
void RemoteAgent::Step(bool thenRun) {
  if (windowsFrozen_) ThawWindows();
  host_.ResetKeyboard();
  Atom(kRunning, true);
  int16_t code = kError;
  for (int failed = 0; failed < kMaxFailedContinues;) {
    // Set anew each round, as reading the registers replaces eflags. It is cleared afterwards so
    // that neither the front end nor a following Go sees it.
    regs_.r.eflags |= kTrapFlag;
    code = ContinueAndWait();
    regs_.r.eflags &= ~kTrapFlag;
    if (IsFinal(code)) break;
    failed = code == kError ? failed + 1 : 0;
  }
  Atom(kRunning, false);
  // A step that stopped for another reason, such as the program's end, is reported and not run on.
  if (thenRun && code == kStepDone) return Go();
  ReportStop(code);
}

std::vector<uint8_t> RemoteAgent::StopRecord(int16_t code) {
  std::vector<uint8_t> r;
  Put16(r, uint16_t(code));
  std::vector<uint32_t> top = prog_.TopWindows();
  Put16(r, top.empty() ? 0 : top.front() & 0xFFFF);
  // The code appears twice, as 16 bits at the start and sign-extended in the register record: -1
  // is 0xFFFF and 0xFFFFFFFF.
  regs_.stopCode = uint32_t(int32_t(code));
  // A copy, because after a module load the thread field carries the module's id, which commands
  // 33 and 49 accept, and regs_ must keep the real thread.
  RegRecord rec = regs_;
  if (code == kModuleLoaded && !modules_.empty()) rec.thread = modules_.front().id;
  PutRegRecord(r, rec);
  PutFpuRecord(r, fpu_);
  return r;
}

void RemoteAgent::ReportStop(int16_t code) {
  host_.ResetKeyboard();
  // Freezing comes before the reply, so the front end finds the windows already frozen. The pump
  // comes after it and runs only if some window was frozen.
  if (code != kEnded && code != kModuleUnloaded) FreezeWindows();
  Reply(StopRecord(code));
  if (code != kEnded && code != kModuleUnloaded && !frozen_.empty()) {
    PumpWhileStopped();
    pumpActive_ = true;
  }
}

void RemoteAgent::EndProgram() {
  if (loaded_) {
    if (windowsFrozen_) ThawWindows();
    prog_.Terminate();
    // After Terminate the pending events still have to be continued one by one until the exit
    // arrives. Only failed continues count towards giving up.
    for (int failed = 0; loaded_ && failed < kMaxFailedContinues;) {
      if (!prog_.Continue() || !WaitEvent()) {
        ++failed;
        continue;
      }
      if (HandleEvent() == kEnded) break;
    }
    loaded_ = false;
  }
  // Sent even when no program was loaded, so the front end gets its answer in either case.
  link_.PostEnd();
}

// Freezing.

bool RemoteAgent::Excluded(uint32_t window) {
  std::string owner = Upper(prog_.OwnerModule(window).substr(0, 128));
  // The names are searched within the owner's path, so a directory in front does not matter. An
  // empty front end name is skipped, since it would be found in every path and nothing would be
  // frozen.
  for (std::string name : {std::string("USER.EXE"), std::string("KRNL386.EXE"), Upper(frontEndProgram),
                           std::string("ATRIUM.EXE")})
    if (!name.empty() && owner.find(name) != std::string::npos) return true;
  return false;
}

void RemoteAgent::FreezeTree(uint32_t window) {
  for (uint32_t c : prog_.Children(window)) FreezeTree(c);
  if (!prog_.IsWindow(window) || Excluded(window)) return;
  // A window frozen twice would have the freeze procedure recorded as its own and could not be
  // thawed.
  for (const Frozen& f : frozen_)
    if (f.window == window) return;
  frozen_.insert(frozen_.begin(), Frozen{window, prog_.WindowProc(window), prog_.UpdateRect(window)});
  prog_.SetWindowProc(window, Debuggee::kFreezeProc);
}

void RemoteAgent::FreezeWindows() {
  prog_.ReleaseCapture();
  for (uint32_t w : prog_.TopWindows()) FreezeTree(w);
  windowsFrozen_ = true;
}

uint32_t RemoteAgent::FreezeProc(uint32_t window, uint32_t msg, bool& useDefault) {
  useDefault = false;
  constexpr uint32_t kPaint = 0x000F, kClose = 0x0010, kCommand = 0x0111;
  if (msg == kPaint) {
    // The area is remembered because the white painting validates it; without the note the program
    // would not be asked to paint it after the thaw.
    Rect r = prog_.UpdateRect(window);
    if (!r.empty()) repaint_.insert(repaint_.begin(), Repaint{window, r});
    return 0;  // the Debuggee paints the area white and validates it
  }
  if (msg == kClose || msg == kCommand) return 0;
  useDefault = true;
  return 0;
}

void RemoteAgent::ThawTree(uint32_t window, bool& any) {
  for (uint32_t c : prog_.Children(window)) ThawTree(c, any);
  for (Frozen& f : frozen_)
    if (f.window == window && window != 0) {
      prog_.Invalidate(window, f.update, false);
      prog_.SetWindowProc(window, f.proc);
      // Zero marks the entry as done, so no window matches it again.
      f.window = 0;
    }
}

void RemoteAgent::ThawWindows() {
  bool any = false;
  for (uint32_t w : prog_.TopWindows()) ThawTree(w, any);
  any = !frozen_.empty();
  frozen_.clear();
  // Held posts go out in the order they came, after the procedures are back. Windows destroyed in
  // the meantime are skipped, here and for the repaints.
  for (const Queued& q : queue_)
    if (prog_.IsWindow(q.window)) prog_.PostMessage(q.window, q.msg, q.wParam, q.lParam);
  queue_.clear();
  for (const Repaint& r : repaint_)
    if (prog_.IsWindow(r.window)) prog_.Invalidate(r.window, r.rect, true);
  repaint_.clear();
  if (any) prog_.PostThreadNull();
  pumpActive_ = false;
}

// Forgets the lists without touching any window, for use when the program they belonged to has
// been ended.
void RemoteAgent::DiscardFrozen() {
  windowsFrozen_ = false;
  frozen_.clear();
  repaint_.clear();
  queue_.clear();
}

void RemoteAgent::PumpWhileStopped() {
  // The pump borrows the stopped thread: cs and eip point at the pump routine, and the saved
  // record goes back afterwards, so the next run resumes at the place of the stop. No breakpoints
  // are planted meanwhile.
  const RegRecord saved = regs_;
  regs_.r.cs = prog_.AgentCodeSelector();
  regs_.r.eip = prog_.PumpRoutine();
  Atom(kPumping, true);
  pumping_ = true;
  for (int failed = 0; failed < kMaxFailedContinues;) {
    int16_t code = ContinueAndWait();
    // The pump ends at its breakpoint; an ended program or a continue that keeps failing ends it too.
    if (code == kBreakpoint || code == kTrapRunning || code == kWatchHit || code == kEnded) break;
    failed = code == kError ? failed + 1 : 0;
  }
  pumping_ = false;
  Atom(kPumping, false);
  regs_ = saved;
}

}  // namespace outpost
