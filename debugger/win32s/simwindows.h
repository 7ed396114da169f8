// The windows of the debugged program's thread, simulated: the program's own window procedures
// only note what reaches them. The debugged programs here (PE programs under the emulator, test
// programs) have no windows of the layer, so freezing, thawing and the message pump work on these.
// `WindowedDebuggee` is the window half of a Debuggee and runs the agent's message pump: a continue
// at the agent's pump routine does not run the program; the pump takes the thread's messages
// (frozen windows answer through the agent's freeze procedure) until 0x701 arrives, then reports
// the pump's breakpoint. A WM_PAINT posted to a window stands for the desktop uncovering it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "remoteagent.h"

namespace outpost {

class WindowedDebuggee : public Debuggee {
 public:
  // A window of the program's thread (its parent 0 for a top-level one), owned by `module`,
  // needing a paint of its whole client area.
  uint32_t AddWindow(const std::string& module, uint32_t parent = 0, Rect client = {0, 0, 200, 100});
  void DestroyWindow(uint32_t window);
  void SetAgent(RemoteAgent* agent) { agent_ = agent; }
  // What the program's own windows receive, one line each.
  std::function<void(const std::string&)> log;

  bool PollEvent(DebugEvent& ev) final;
  bool Continue() final;
  bool GetRegisters(Registers& r, FpuState& f) final;
  bool SetRegisters(const Registers& r, const FpuState& f) final;

  std::vector<uint32_t> TopWindows() override;
  std::vector<uint32_t> Children(uint32_t window) override;
  bool IsWindow(uint32_t window) override { return windows_.count(window) != 0; }
  std::string OwnerModule(uint32_t window) override;
  uint32_t WindowProc(uint32_t window) override;
  void SetWindowProc(uint32_t window, uint32_t proc) override;
  Rect UpdateRect(uint32_t window) override;
  void Invalidate(uint32_t window, const Rect& r, bool erase) override;
  void PostMessage(uint32_t window, uint32_t msg, uint32_t wParam, uint32_t lParam) override;
  void PostThreadNull() override;
  void ReleaseCapture() override {}
  uint16_t AgentCodeSelector() override { return 0x0167; }
  uint32_t PumpRoutine() override { return 0x7FFE0000; }

  bool pumping() const { return pumping_; }

 protected:
  // The program itself.
  virtual bool ProgramPoll(DebugEvent& ev) = 0;
  virtual bool ProgramContinue() = 0;
  virtual bool ProgramGetRegisters(Registers& r, FpuState& f) = 0;
  virtual bool ProgramSetRegisters(const Registers& r, const FpuState& f) = 0;
  uint32_t eventThread_ = 0, eventProcess_ = 0;

 private:
  struct Window {
    std::string module;
    uint32_t parent;
    uint32_t ownProc;
    uint32_t proc;
    Rect client;
    Rect update;
  };
  struct Message {
    uint32_t window, msg, wParam, lParam;
  };
  void Deliver(const Message& m);
  void PaintPending();
  static std::string Name(uint32_t msg);
  std::string Line(uint32_t window, const std::string& what);

  std::map<uint32_t, Window> windows_;
  std::deque<Message> queue_;
  uint32_t nextWindow_ = 0x0101;
  RemoteAgent* agent_ = nullptr;
  bool pumpAsked_ = false, pumping_ = false, pumpDone_ = false;
  Registers pumpRegs_;
  FpuState pumpFpu_;
};

}  // namespace outpost
