// The simulated windows of the debugged program's thread (see simwindows.h).
#include "simwindows.h"

#include <cstdio>

namespace outpost {

namespace {
// Simulates a thread's windows and message queue, and stands between the agent and the program
// being debugged. Posted messages wait in the queue until Continue delivers them to the windows
// or, when the agent has pointed the registers at its pump routine, until PollEvent does so in the
// program's place. A pump run goes through SetRegisters, Continue, PollEvent until the end
// message, then GetRegisters, with three flags carrying its state between the calls. Each window's
// update rectangle records what still needs painting.
constexpr uint32_t kNull = 0x0000, kPaint = 0x000F, kClose = 0x0010, kCommand = 0x0111;

// An empty rectangle must not take part: joining 0,0,0,0 with 50,50,60,60 by plain minimum and
// maximum would give 0,0,60,60 instead of the second one.
Rect Union(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
}  // namespace

uint32_t WindowedDebuggee::AddWindow(const std::string& module, uint32_t parent, Rect client) {
  const uint32_t h = nextWindow_++;
  // The procedure address is made from the handle: the first window, 0x0101, gets 0x1101. The
  // update area starts as the whole client area, so the first PaintPending paints it.
  windows_[h] = Window{module, parent, 0x1000 + h, 0x1000 + h, client, client};
  return h;
}

void WindowedDebuggee::DestroyWindow(uint32_t window) {
  // Direct children go with their parent. erase returns the next entry, so the loop never steps on
  // from a removed one.
  for (auto it = windows_.begin(); it != windows_.end();)
    it = it->first == window || it->second.parent == window ? windows_.erase(it) : std::next(it);
}

std::vector<uint32_t> WindowedDebuggee::TopWindows() {
  std::vector<uint32_t> r;
  for (auto& [h, w] : windows_)
    if (!w.parent) r.push_back(h);
  return r;
}

// Handle 0 gives an empty list; without that test it would match the top-level windows, whose
// parent is 0.
std::vector<uint32_t> WindowedDebuggee::Children(uint32_t window) {
  std::vector<uint32_t> r;
  for (auto& [h, w] : windows_)
    if (w.parent == window && window) r.push_back(h);
  return r;
}

std::string WindowedDebuggee::OwnerModule(uint32_t window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second.module;
}

uint32_t WindowedDebuggee::WindowProc(uint32_t window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.proc;
}

void WindowedDebuggee::SetWindowProc(uint32_t window, uint32_t proc) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.proc = proc;
}

Rect WindowedDebuggee::UpdateRect(uint32_t window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? Rect{} : it->second.update;
}

// Areas add up until a paint clears them; an empty rectangle or an unknown window changes nothing
// and is not logged.
void WindowedDebuggee::Invalidate(uint32_t window, const Rect& r, bool erase) {
  auto it = windows_.find(window);
  if (it == windows_.end() || r.empty()) return;
  it->second.update = Union(it->second.update, r);
  if (log) log(Line(window, erase ? "invalidated, erasing" : "invalidated"));
}

void WindowedDebuggee::PostMessage(uint32_t window, uint32_t msg, uint32_t wParam, uint32_t lParam) {
  // A posted WM_PAINT stands for the desktop uncovering the window: its client area needs a paint.
  if (msg == kPaint) {
    auto it = windows_.find(window);
    if (it != windows_.end()) it->second.update = it->second.client;
  }
  queue_.push_back(Message{window, msg, wParam, lParam});
}

void WindowedDebuggee::PostThreadNull() { queue_.push_back(Message{0, kNull, 0, 0}); }

std::string WindowedDebuggee::Name(uint32_t msg) {
  switch (msg) {
    case kNull:
      return "WM_NULL";
    case kPaint:
      return "WM_PAINT";
    case kClose:
      return "WM_CLOSE";
    case kCommand:
      return "WM_COMMAND";
    default: {
      char b[16];
      snprintf(b, sizeof b, "0x%04X", msg);
      return b;
    }
  }
}

std::string WindowedDebuggee::Line(uint32_t window, const std::string& what) {
  char b[64];
  snprintf(b, sizeof b, "window %04X (%s): ", window, OwnerModule(window).c_str());
  return b + what;
}

void WindowedDebuggee::Deliver(const Message& m) {
  if (!m.window) {
    if (log) log("thread: " + Name(m.msg));
    return;
  }
  auto it = windows_.find(m.window);
  // The window may have been destroyed while its message was queued; such a message is dropped.
  if (it == windows_.end()) return;
  char args[40];
  snprintf(args, sizeof args, " %04X %08X", m.wParam & 0xFFFF, m.lParam);
  // A window set to the freeze procedure is answered by the agent; if no agent is set, the message
  // takes the ordinary path below.
  if (it->second.proc == kFreezeProc && agent_) {
    bool useDefault = false;
    const uint32_t result = agent_->FreezeProc(m.window, m.msg, useDefault);
    if (log) log(Line(m.window, "frozen, " + Name(m.msg) + args + (useDefault ? " to the default procedure" : " answered " + std::to_string(result))));
    if (m.msg == kClose && !useDefault) return;  // stays open
    if (m.msg == kPaint) {
      // Painted white: the area is valid again.
      it->second.update = Rect{};
      if (log) log(Line(m.window, "painted white"));
    }
    return;
  }
  if (log) log(Line(m.window, Name(m.msg) + args));
  // Clearing the area keeps PaintPending from painting the window again for the same damage.
  if (m.msg == kPaint) it->second.update = Rect{};
  if (m.msg == kClose) DestroyWindow(m.window);
}

void WindowedDebuggee::PaintPending() {
  // The handles are gathered before the first delivery, so the walk over the map does not depend
  // on what a delivery does to it; Deliver looks each one up again.
  std::vector<uint32_t> due;
  for (auto& [h, w] : windows_)
    if (!w.update.empty()) due.push_back(h);
  for (uint32_t h : due) Deliver(Message{h, kPaint, 0, 0});
}

bool WindowedDebuggee::SetRegisters(const Registers& r, const FpuState& f) {
  // Registers aimed at the pump are kept here and the program's own stay untouched. Setting any
  // other address withdraws the request.
  if (r.cs == AgentCodeSelector() && r.eip == PumpRoutine()) {
    pumpAsked_ = true;
    pumpRegs_ = r;
    pumpFpu_ = f;
    return true;
  }
  pumpAsked_ = false;
  return ProgramSetRegisters(r, f);
}

bool WindowedDebuggee::GetRegisters(Registers& r, FpuState& f) {
  if (pumpDone_) {
    r = pumpRegs_;
    // The breakpoint instruction is one byte long, so a pump at 0x7FFE0000 reports 0x7FFE0001.
    // This view lasts until the next Continue.
    r.eip = PumpRoutine() + 1;  // after the pump's breakpoint instruction
    f = pumpFpu_;
    return true;
  }
  return ProgramGetRegisters(r, f);
}

bool WindowedDebuggee::Continue() {
  pumpDone_ = false;
  if (pumpAsked_) {
    // The program's thread runs the pump: first a reply to a message sent to it (none is ever
    // waiting here), then its messages.
    pumping_ = true;
    if (log) log("pump: the program's thread runs the agent's pump");
    return true;
  }
  // The program runs: its windows take what was posted and paint what needs it.
  while (!queue_.empty()) {
    // Copied before the pop, which destroys the queue's entry. Messages posted during a delivery
    // are taken in this same loop.
    Message m = queue_.front();
    queue_.pop_front();
    Deliver(m);
  }
  PaintPending();
  return ProgramContinue();
}

bool WindowedDebuggee::PollEvent(DebugEvent& ev) {
  if (!pumping_) {
    if (!ProgramPoll(ev)) return false;
    // The windows of the program's thread end with its process, and what was posted to them.
    if (ev.kind == DebugEvent::kExitProcess) {
      windows_.clear();
      queue_.clear();
    }
    return true;
  }
  while (!queue_.empty()) {
    Message m = queue_.front();
    queue_.pop_front();
    // The end message counts whichever window it was posted to. Messages behind it stay queued,
    // and pending paints wait too, until the next continue.
    if (m.msg == kRemoteEnd) {
      pumping_ = false;
      pumpAsked_ = false;
      pumpDone_ = true;
      if (log) log("pump: ended at its breakpoint");
      ev = DebugEvent{};
      ev.kind = DebugEvent::kException;
      ev.processId = eventProcess_;
      ev.threadId = eventThread_;
      ev.exceptionCode = 0x80000003u;
      ev.exceptionAddress = PumpRoutine();
      return true;
    }
    Deliver(m);
  }
  PaintPending();
  // No end message yet: the pump stays active, and the next poll goes on with whatever has been
  // posted since.
  return false;
}

}  // namespace outpost
